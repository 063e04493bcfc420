#include "platform/win32/CredentialTestHooks.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/WinCred.h"

#include "base/Text.h"

#include <libsecret/secret.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
// The test's memory store, when it asked for one.
struct SMemoryStore
{
    bool m_bUsed = false;
    bool m_bNoService = false;
    bool m_bRefuseWrites = false;
    std::map<std::u16string, std::vector<unsigned char>> m_Credentials;
};

std::mutex g_StoreMutex;
SMemoryStore g_MemoryStore;
std::atomic<unsigned> g_nTimeoutMs{500};

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// The schema of our items: one attribute, the credential's target name.
const SecretSchema* CredentialSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.grimholt.Win32.GenericCredential";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "target";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

// Whether a session bus is there to ask: without one GLib would try to start one, which can take long.
bool SessionBusKnown()
{
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && address[0])
        return true;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || !runtime[0])
        return false;
    struct stat st;
    return stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Cancels what runs under it once its time is up, so a service that does not answer (or would ask the user)
// never holds the caller longer than that.
class CDeadline
{
  public:
    explicit CDeadline(unsigned milliseconds)
        : m_pCancellable(g_cancellable_new()), m_Thread([this, milliseconds] {
              std::unique_lock<std::mutex> lock(m_Mutex);
              if (!m_Condition.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_bDone; }))
                  g_cancellable_cancel(m_pCancellable);
          })
    {
    }
    ~CDeadline()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bDone = true;
        }
        m_Condition.notify_all();
        m_Thread.join();
        g_object_unref(m_pCancellable);
    }
    CDeadline(const CDeadline&) = delete;
    CDeadline& operator=(const CDeadline&) = delete;

    GCancellable* Cancellable() const
    {
        return m_pCancellable;
    }

  private:
    GCancellable* m_pCancellable;
    std::mutex m_Mutex;
    std::condition_variable m_Condition;
    bool m_bDone = false;
    std::thread m_Thread; // last: it uses the members above
};

// The service with a session for secrets, or null when none answers in time.
SecretService* OpenService(GCancellable* cancellable)
{
    if (!SessionBusKnown())
        return nullptr;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
    if (error)
        g_error_free(error);
    return service;
}

// The attribute table of a target, for searches and stores.
GHashTable* TargetAttributes(const std::string& target)
{
    return secret_attributes_build(CredentialSchema(), "target", target.c_str(), nullptr);
}

void Wipe(std::vector<unsigned char>& bytes)
{
    if (!bytes.empty())
        explicit_bzero(bytes.data(), bytes.size());
}

// One answer of a store: the blob, or the Win32 error.
struct SAnswer
{
    DWORD m_dwError = ERROR_SUCCESS;
    std::vector<unsigned char> m_Blob;
};

SAnswer ServiceRead(const std::string& target)
{
    SAnswer answer;
    CDeadline deadline(g_nTimeoutMs);
    SecretService* service = OpenService(deadline.Cancellable());
    if (!service)
    {
        answer.m_dwError = ERROR_NO_SUCH_LOGON_SESSION;
        return answer;
    }
    GHashTable* attributes = TargetAttributes(target);
    GError* error = nullptr;
    // Locked items are not unlocked: that would ask the user.
    GList* items = secret_service_search_sync(
        service, CredentialSchema(), attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), deadline.Cancellable(), &error);
    answer.m_dwError = error ? ERROR_NO_SUCH_LOGON_SESSION : ERROR_NOT_FOUND;
    if (error)
        g_error_free(error);
    for (GList* item = items; item && answer.m_dwError == ERROR_NOT_FOUND; item = item->next)
    {
        auto* secretItem = static_cast<SecretItem*>(item->data);
        if (secret_item_get_locked(secretItem))
            continue;
        if (SecretValue* value = secret_item_get_secret(secretItem))
        {
            gsize length = 0;
            const auto* data = reinterpret_cast<const unsigned char*>(secret_value_get(value, &length));
            if (data && length <= CRED_MAX_CREDENTIAL_BLOB_SIZE)
            {
                answer.m_Blob.assign(data, data + length);
                answer.m_dwError = ERROR_SUCCESS;
            }
            secret_value_unref(value);
        }
    }
    g_list_free_full(items, g_object_unref);
    g_hash_table_unref(attributes);
    g_object_unref(service);
    return answer;
}

DWORD ServiceWrite(const std::string& target, const unsigned char* blob, size_t size)
{
    CDeadline deadline(g_nTimeoutMs);
    SecretService* service = OpenService(deadline.Cancellable());
    if (!service)
        return ERROR_NO_SUCH_LOGON_SESSION;
    DWORD result = ERROR_NO_SUCH_LOGON_SESSION;
    GError* error = nullptr;
    // Only an unlocked default collection takes the item; a locked or missing one would ask the user.
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, deadline.Cancellable(), &error);
    if (error)
    {
        g_error_free(error);
        error = nullptr;
    }
    if (collection && !secret_collection_get_locked(collection))
    {
        GHashTable* attributes = TargetAttributes(target);
        SecretValue* value = secret_value_new(reinterpret_cast<const gchar*>(blob), static_cast<gssize>(size),
                                              "application/octet-stream");
        if (secret_service_store_sync(service, CredentialSchema(), attributes, SECRET_COLLECTION_DEFAULT,
                                      target.c_str(), value, deadline.Cancellable(), &error))
            result = ERROR_SUCCESS;
        if (error)
            g_error_free(error);
        secret_value_unref(value);
        g_hash_table_unref(attributes);
    }
    if (collection)
        g_object_unref(collection);
    g_object_unref(service);
    return result;
}

DWORD ServiceDelete(const std::string& target)
{
    CDeadline deadline(g_nTimeoutMs);
    SecretService* service = OpenService(deadline.Cancellable());
    if (!service)
        return ERROR_NO_SUCH_LOGON_SESSION;
    GHashTable* attributes = TargetAttributes(target);
    GError* error = nullptr;
    const gboolean removed =
        secret_service_clear_sync(service, CredentialSchema(), attributes, deadline.Cancellable(), &error);
    const DWORD result = removed ? ERROR_SUCCESS : (error ? ERROR_NO_SUCH_LOGON_SESSION : ERROR_NOT_FOUND);
    if (error)
        g_error_free(error);
    g_hash_table_unref(attributes);
    g_object_unref(service);
    return result;
}
} // namespace

BOOL CredWriteW(const CREDENTIALW* credential, DWORD)
{
    if (!credential || credential->Type != CRED_TYPE_GENERIC || !credential->TargetName || !credential->TargetName[0] ||
        credential->CredentialBlobSize > CRED_MAX_CREDENTIAL_BLOB_SIZE ||
        (credential->CredentialBlobSize && !credential->CredentialBlob))
        return Fail(ERROR_INVALID_PARAMETER);
    const unsigned char* blob = credential->CredentialBlob;
    const size_t size = credential->CredentialBlobSize;
    {
        std::lock_guard<std::mutex> lock(g_StoreMutex);
        if (g_MemoryStore.m_bUsed)
        {
            if (g_MemoryStore.m_bNoService || g_MemoryStore.m_bRefuseWrites)
                return Fail(ERROR_NO_SUCH_LOGON_SESSION);
            auto& stored = g_MemoryStore.m_Credentials[credential->TargetName];
            Wipe(stored);
            stored.assign(blob, blob + size);
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        }
    }
    const DWORD result = ServiceWrite(Utf16ToUtf8(credential->TargetName), blob, size);
    return result == ERROR_SUCCESS ? (SetLastError(ERROR_SUCCESS), TRUE) : Fail(result);
}

BOOL CredReadW(LPCWSTR targetName, DWORD type, DWORD, PCREDENTIALW* credential)
{
    if (!credential || type != CRED_TYPE_GENERIC || !targetName || !targetName[0])
        return Fail(ERROR_INVALID_PARAMETER);
    *credential = nullptr;
    SAnswer answer;
    bool memory = false;
    {
        std::lock_guard<std::mutex> lock(g_StoreMutex);
        if (g_MemoryStore.m_bUsed)
        {
            memory = true;
            const auto found = g_MemoryStore.m_Credentials.find(targetName);
            if (g_MemoryStore.m_bNoService)
                answer.m_dwError = ERROR_NO_SUCH_LOGON_SESSION;
            else if (found == g_MemoryStore.m_Credentials.end())
                answer.m_dwError = ERROR_NOT_FOUND;
            else
                answer.m_Blob = found->second;
        }
    }
    if (!memory)
        answer = ServiceRead(Utf16ToUtf8(targetName));
    if (answer.m_dwError != ERROR_SUCCESS)
        return Fail(answer.m_dwError);

    // One block: the record, the target name and the blob, so CredFree frees it at once.
    const size_t nameUnits = WStrLen(targetName) + 1;
    const size_t nameBytes = nameUnits * sizeof(char16_t);
    const size_t total = sizeof(CREDENTIALW) + nameBytes + answer.m_Blob.size();
    auto* block = static_cast<unsigned char*>(calloc(1, total));
    if (!block)
    {
        Wipe(answer.m_Blob);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    auto* record = reinterpret_cast<CREDENTIALW*>(block);
    record->Type = CRED_TYPE_GENERIC;
    record->Persist = CRED_PERSIST_LOCAL_MACHINE;
    record->TargetName = reinterpret_cast<LPWSTR>(block + sizeof(CREDENTIALW));
    memcpy(record->TargetName, targetName, nameBytes);
    record->CredentialBlobSize = static_cast<DWORD>(answer.m_Blob.size());
    record->CredentialBlob = block + sizeof(CREDENTIALW) + nameBytes;
    if (!answer.m_Blob.empty())
        memcpy(record->CredentialBlob, answer.m_Blob.data(), answer.m_Blob.size());
    Wipe(answer.m_Blob);
    *credential = record;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CredDeleteW(LPCWSTR targetName, DWORD type, DWORD)
{
    if (type != CRED_TYPE_GENERIC || !targetName || !targetName[0])
        return Fail(ERROR_INVALID_PARAMETER);
    {
        std::lock_guard<std::mutex> lock(g_StoreMutex);
        if (g_MemoryStore.m_bUsed)
        {
            if (g_MemoryStore.m_bNoService)
                return Fail(ERROR_NO_SUCH_LOGON_SESSION);
            const auto found = g_MemoryStore.m_Credentials.find(targetName);
            if (found == g_MemoryStore.m_Credentials.end())
                return Fail(ERROR_NOT_FOUND);
            Wipe(found->second);
            g_MemoryStore.m_Credentials.erase(found);
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        }
    }
    const DWORD result = ServiceDelete(Utf16ToUtf8(targetName));
    return result == ERROR_SUCCESS ? (SetLastError(ERROR_SUCCESS), TRUE) : Fail(result);
}

void CredFree(void* buffer)
{
    if (!buffer)
        return;
    auto* record = static_cast<CREDENTIALW*>(buffer);
    if (record->CredentialBlob && record->CredentialBlobSize)
        explicit_bzero(record->CredentialBlob, record->CredentialBlobSize);
    free(buffer);
}

void cred_test::UseMemoryStore(bool noService, bool refuseWrites)
{
    std::lock_guard<std::mutex> lock(g_StoreMutex);
    g_MemoryStore.m_bUsed = true;
    g_MemoryStore.m_bNoService = noService;
    g_MemoryStore.m_bRefuseWrites = refuseWrites;
}

void cred_test::Reset()
{
    std::lock_guard<std::mutex> lock(g_StoreMutex);
    for (auto& credential : g_MemoryStore.m_Credentials)
        Wipe(credential.second);
    g_MemoryStore = SMemoryStore();
    g_nTimeoutMs = 500;
}

std::vector<std::pair<std::string, std::vector<unsigned char>>> cred_test::MemoryCredentials()
{
    std::lock_guard<std::mutex> lock(g_StoreMutex);
    std::vector<std::pair<std::string, std::vector<unsigned char>>> all;
    for (const auto& [target, blob] : g_MemoryStore.m_Credentials)
        all.emplace_back(Utf16ToUtf8(target), blob);
    return all;
}

void cred_test::SetServiceTimeout(unsigned milliseconds)
{
    g_nTimeoutMs = milliseconds;
}
