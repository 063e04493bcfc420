// WinINet over libcurl. Each request runs on a multi handle of its own, driven from the calling thread:
// InternetOpenUrlW drives it until the final headers are in, InternetReadFile until the asked bytes are.
// Body bytes wait in a small buffer; when it is full the transfer is paused, so a large answer never
// piles up in memory.
#include "platform/wininet/WinInet.h"
#include "platform/wininet/WinInetTestHooks.h"

#include "base/Text.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr DWORD kDefaultConnectMs = 10000;
constexpr DWORD kDefaultTotalMs = 30000;
constexpr long kMaxRedirects = 5;
// Body bytes buffered ahead of the reader before the transfer pauses.
constexpr size_t kPendingLimit = 64 * 1024;
// Longest wait inside one poll; curl shortens it to its own next time-out.
constexpr int kPollMs = 1000;

std::atomic<DWORD> g_ConnectMs{kDefaultConnectMs};
std::atomic<DWORD> g_TotalMs{kDefaultTotalMs};
std::mutex g_CaLock; // guards the test settings below
std::string g_CaFile;
bool g_bCanned = false;
std::string g_Canned;

enum class EHandleKind
{
    Session,
    Request,
};

struct SInternetHandle
{
    explicit SInternetHandle(EHandleKind kind) : m_Kind(kind)
    {
    }
    virtual ~SInternetHandle() = default;
    EHandleKind m_Kind;
};

struct SSession : SInternetHandle
{
    SSession() : SInternetHandle(EHandleKind::Session)
    {
    }
    std::string m_Agent; // UTF-8
};

struct SRequest : SInternetHandle
{
    SRequest() : SInternetHandle(EHandleKind::Request)
    {
    }
    ~SRequest() override
    {
        if (m_pMulti && m_pEasy)
            curl_multi_remove_handle(m_pMulti, m_pEasy);
        if (m_pEasy)
            curl_easy_cleanup(m_pEasy);
        if (m_pMulti)
            curl_multi_cleanup(m_pMulti);
        for (int fd : m_CannedPeers)
            close(fd);
        if (m_nCannedListen >= 0)
            close(m_nCannedListen);
    }

    CURL* m_pEasy = nullptr;
    CURLM* m_pMulti = nullptr;

    // Body bytes received and not yet read.
    std::string m_Pending;
    size_t m_ReadPos = 0;
    bool m_bPaused = false;

    // Header block being received: its status and whether it names a Location.
    long m_BlockStatus = 0;
    bool m_bBlockHasLocation = false;
    // The final response's headers are complete.
    bool m_bHeadersDone = false;
    long m_Status = 0;

    bool m_bDone = false;
    CURLcode m_Result = CURLE_OK;

    // A canned response (test hook): the bytes, the local socket that answers with them and the
    // connections it accepted.
    bool m_bCanned = false;
    std::string m_Canned;
    std::string m_CannedName;
    int m_nCannedListen = -1;
    std::vector<int> m_CannedPeers;

    size_t PendingBytes() const
    {
        return m_Pending.size() - m_ReadPos;
    }
};

// Live handles, so that a stale or foreign handle is refused instead of followed.
std::mutex g_HandleLock;
std::unordered_set<SInternetHandle*> g_Handles;

bool RegisterHandle(SInternetHandle* handle)
{
    std::lock_guard<std::mutex> lock(g_HandleLock);
    try
    {
        g_Handles.insert(handle);
    }
    catch (...)
    {
        return false;
    }
    return true;
}

template <class T> T* FindHandle(HINTERNET handle, EHandleKind kind)
{
    std::lock_guard<std::mutex> lock(g_HandleLock);
    auto it = g_Handles.find(static_cast<SInternetHandle*>(handle));
    if (it == g_Handles.end() || (*it)->m_Kind != kind)
        return nullptr;
    return static_cast<T*>(*it);
}

bool CurlReady()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

bool StartsWithNoCase(const char16_t* s, const char16_t* prefix)
{
    size_t n = WStrLen(prefix);
    return WStrNLen(s, n) == n && WStrNCompareNoCase(s, prefix, n) == 0;
}

bool StartsWithNoCase(const char* s, size_t length, const char* prefix)
{
    size_t n = std::strlen(prefix);
    if (length < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (ToLowerAsciiA(s[i]) != prefix[i])
            return false;
    return true;
}

// The address as sent: UTF-8, with every byte that cannot stand in a request line percent-encoded from
// the path on. The authority is left to curl, which refuses what is not a host.
std::string RequestAddress(const char16_t* url)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string utf8 = Utf16ToUtf8(url);
    size_t authority = utf8.find("://");
    authority = (authority == std::string::npos) ? 0 : authority + 3;
    size_t path = utf8.find_first_of("/?#", authority);
    if (path == std::string::npos)
        return utf8;

    std::string out(utf8, 0, path);
    out.reserve(utf8.size() + 16);
    for (size_t i = path; i < utf8.size(); ++i)
    {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c <= 0x20 || c >= 0x7F)
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

long ParseStatus(const char* line, size_t length)
{
    // "HTTP/1.1 200 OK": the three digits after the first space.
    const char* end = line + length;
    const char* p = std::find(line, end, ' ');
    while (p < end && *p == ' ')
        ++p;
    long status = 0;
    int digits = 0;
    for (; p < end && digits < 3 && *p >= '0' && *p <= '9'; ++p, ++digits)
        status = status * 10 + (*p - '0');
    return digits == 3 ? status : 0;
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user)
{
    SRequest* request = static_cast<SRequest*>(user);
    size_t length = size * count;
    if (StartsWithNoCase(data, length, "http/"))
    {
        request->m_BlockStatus = ParseStatus(data, length);
        request->m_bBlockHasLocation = false;
    }
    else if (StartsWithNoCase(data, length, "location:"))
    {
        // curl follows a redirect (any 3xx, 304 too) only to a Location that is not blank.
        for (size_t i = 9; i < length; ++i)
            if (data[i] != ' ' && data[i] != '\t' && data[i] != '\r' && data[i] != '\n')
                request->m_bBlockHasLocation = true;
    }
    else if ((length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n'))
    {
        // End of a block. Interim answers and redirects that curl follows are not the response.
        long status = request->m_BlockStatus;
        bool followed = status >= 300 && status < 400 && request->m_bBlockHasLocation;
        if (status >= 200 && !followed)
        {
            request->m_Status = status;
            request->m_bHeadersDone = true;
        }
    }
    return length;
}

size_t OnBodyBytes(char* data, size_t size, size_t count, void* user)
{
    SRequest* request = static_cast<SRequest*>(user);
    size_t length = size * count;
    if (request->PendingBytes() >= kPendingLimit)
    {
        // curl keeps these bytes and hands them over again once the reader has caught up.
        request->m_bPaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    try
    {
        if (request->m_ReadPos == request->m_Pending.size())
        {
            request->m_Pending.clear();
            request->m_ReadPos = 0;
        }
        request->m_Pending.append(data, length);
    }
    catch (...)
    {
        return 0; // curl ends the transfer with a write error
    }
    request->m_bHeadersDone = true;
    return length;
}

// A canned response (test hook) comes over a local socket of the request's own, in the abstract namespace
// (no file): curl connects to it as to a server, and each connection, once made, is accepted and handed
// the bytes, then its sending side is closed. The accepted ends stay open until the request goes, so
// what curl sends does not fail.
bool ListenForCanned(SRequest& request)
{
    static std::atomic<unsigned> s_nNext{0};
    request.m_CannedName = "grim-canned-" + std::to_string(getpid()) + "-" + std::to_string(s_nNext++);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (request.m_CannedName.size() + 1 >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path + 1, request.m_CannedName.data(), request.m_CannedName.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + request.m_CannedName.size());
    request.m_nCannedListen = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return request.m_nCannedListen >= 0 &&
           bind(request.m_nCannedListen, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
           listen(request.m_nCannedListen, 4) == 0;
}

int SendCanned(void* user, char*, char*, int, int)
{
    SRequest* request = static_cast<SRequest*>(user);
    const int peer = accept4(request->m_nCannedListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        return CURL_PREREQFUNC_ABORT;
    try
    {
        request->m_CannedPeers.push_back(peer);
    }
    catch (...)
    {
        close(peer);
        return CURL_PREREQFUNC_ABORT;
    }
    const std::string& bytes = request->m_Canned;
    for (size_t sent = 0; sent < bytes.size();)
    {
        const ssize_t n = send(peer, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    shutdown(peer, SHUT_WR);
    return CURL_PREREQFUNC_OK;
}

// Lets the transfer make progress once: reads what the sockets hold, then, when nothing changed that the
// caller waits for, sleeps until a socket or a curl time-out wakes it.
template <class Ready> void Drive(SRequest& request, Ready ready)
{
    int running = 0;
    if (curl_multi_perform(request.m_pMulti, &running) != CURLM_OK)
    {
        request.m_bDone = true;
        request.m_Result = CURLE_FAILED_INIT;
        return;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(request.m_pMulti, &queued))
    {
        if (message->msg == CURLMSG_DONE && message->easy_handle == request.m_pEasy)
        {
            request.m_bDone = true;
            request.m_Result = message->data.result;
        }
    }
    if (request.m_bDone || ready())
        return;
    curl_multi_poll(request.m_pMulti, nullptr, 0, kPollMs, nullptr);
}

bool Configure(SRequest& request, const SSession& session, const std::string& address)
{
    CURL* easy = request.m_pEasy;
    bool ok = true;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };

    set(CURLOPT_URL, address.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    // As WinINet does by default, an https request is never redirected to plain http: the address may
    // carry a password, which must not then travel in clear.
    bool secure = StartsWithNoCase(address.c_str(), address.size(), "https://");
    set(CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_PATH_AS_IS, 1L); // "." and ".." segments go out as given
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(g_ConnectMs.load()));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(g_TotalMs.load()));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L); // a proxy's CONNECT answer is not the response
    set(CURLOPT_HEADERFUNCTION, OnHeaderLine);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&request));
    set(CURLOPT_WRITEFUNCTION, OnBodyBytes);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&request));
    if (!session.m_Agent.empty())
        set(CURLOPT_USERAGENT, session.m_Agent.c_str());
    {
        std::lock_guard<std::mutex> lock(g_CaLock);
        if (!g_CaFile.empty())
        {
            set(CURLOPT_CAINFO, g_CaFile.c_str());
            set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        }
        request.m_bCanned = g_bCanned;
        request.m_Canned = g_Canned;
    }
    if (request.m_bCanned)
    {
        ok = ok && ListenForCanned(request);
        set(CURLOPT_ABSTRACT_UNIX_SOCKET, request.m_CannedName.c_str());
        set(CURLOPT_PREREQFUNCTION, SendCanned);
        set(CURLOPT_PREREQDATA, static_cast<void*>(&request));
        set(CURLOPT_FORBID_REUSE, 1L); // every connection (a redirect's too) is a new one, answered anew
        set(CURLOPT_PROXY, "");        // nor is the environment's proxy asked
    }
    return ok;
}
} // namespace

namespace wininet_test
{
void SetTimeouts(DWORD connectMs, DWORD totalMs)
{
    g_ConnectMs = connectMs ? connectMs : kDefaultConnectMs;
    g_TotalMs = totalMs ? totalMs : kDefaultTotalMs;
}

void SetCaFile(const char* path)
{
    std::lock_guard<std::mutex> lock(g_CaLock);
    g_CaFile = path ? path : "";
}

void SetCannedResponse(const void* bytes, size_t size)
{
    std::lock_guard<std::mutex> lock(g_CaLock);
    g_bCanned = bytes != nullptr;
    g_Canned.assign(bytes ? static_cast<const char*>(bytes) : "", bytes ? size : 0);
}
} // namespace wininet_test

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR /*proxy*/, LPCWSTR /*proxyBypass*/, DWORD flags)
{
    if (accessType != INTERNET_OPEN_TYPE_PRECONFIG || flags != 0 || !CurlReady())
        return nullptr;
    SSession* session = new (std::nothrow) SSession;
    if (!session)
        return nullptr;
    try
    {
        if (agent)
            session->m_Agent = Utf16ToUtf8(agent);
    }
    catch (...)
    {
        delete session;
        return nullptr;
    }
    if (!RegisterHandle(session))
    {
        delete session;
        return nullptr;
    }
    return session;
}

HINTERNET InternetOpenUrlW(HINTERNET internet, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD /*flags*/,
                           uintptr_t /*context*/)
{
    SSession* session = FindHandle<SSession>(internet, EHandleKind::Session);
    if (!session || !url || (headers && headersLength != 0))
        return nullptr;
    if (!StartsWithNoCase(url, u"http://") && !StartsWithNoCase(url, u"https://"))
        return nullptr;

    SRequest* request = new (std::nothrow) SRequest;
    if (!request)
        return nullptr;
    try
    {
        request->m_pEasy = curl_easy_init();
        request->m_pMulti = curl_multi_init();
        if (!request->m_pEasy || !request->m_pMulti || !Configure(*request, *session, RequestAddress(url)) ||
            curl_multi_add_handle(request->m_pMulti, request->m_pEasy) != CURLM_OK)
        {
            delete request;
            return nullptr;
        }
    }
    catch (...)
    {
        delete request;
        return nullptr;
    }

    while (!request->m_bHeadersDone && !request->m_bDone)
        Drive(*request, [request] { return request->m_bHeadersDone; });
    // A failure before the final headers means no answer. One after them (a body cut short) is the reads'
    // to tell, however quickly the transfer ended. A transfer that ended well has had its headers,
    // whatever the header parse made of them.
    if (request->m_bDone && request->m_Result != CURLE_OK && !request->m_bHeadersDone)
    {
        delete request;
        return nullptr;
    }
    if (!request->m_bHeadersDone)
    {
        long status = 0;
        curl_easy_getinfo(request->m_pEasy, CURLINFO_RESPONSE_CODE, &status);
        request->m_Status = status;
        request->m_bHeadersDone = true;
    }
    if (!RegisterHandle(request))
    {
        delete request;
        return nullptr;
    }
    return request;
}

BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD bytesToRead, DWORD* bytesRead)
{
    SRequest* request = FindHandle<SRequest>(file, EHandleKind::Request);
    if (!request || !bytesRead || (!buffer && bytesToRead != 0))
        return FALSE;
    *bytesRead = 0;

    char* out = static_cast<char*>(buffer);
    DWORD copied = 0;
    while (copied < bytesToRead)
    {
        size_t take = std::min<size_t>(request->PendingBytes(), bytesToRead - copied);
        if (take != 0)
        {
            std::memcpy(out + copied, request->m_Pending.data() + request->m_ReadPos, take);
            request->m_ReadPos += take;
            copied += static_cast<DWORD>(take);
            continue;
        }
        if (request->m_bDone)
            break;
        if (request->m_bPaused)
        {
            request->m_bPaused = false;
            curl_easy_pause(request->m_pEasy, CURLPAUSE_CONT); // may hand over the held bytes at once
            continue;
        }
        Drive(*request, [request] { return request->PendingBytes() != 0; });
    }
    *bytesRead = copied;
    if (copied == 0 && request->m_bDone && request->m_Result != CURLE_OK)
        return FALSE;
    return TRUE;
}

BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* bufferLength, DWORD* /*index*/)
{
    SRequest* r = FindHandle<SRequest>(request, EHandleKind::Request);
    if (!r || infoLevel != (HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER) || !buffer || !bufferLength ||
        *bufferLength < sizeof(DWORD))
        return FALSE;
    DWORD status = static_cast<DWORD>(r->m_Status);
    std::memcpy(buffer, &status, sizeof(status));
    *bufferLength = sizeof(DWORD);
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET internet)
{
    SInternetHandle* handle = static_cast<SInternetHandle*>(internet);
    {
        std::lock_guard<std::mutex> lock(g_HandleLock);
        if (g_Handles.erase(handle) == 0)
            return FALSE;
    }
    delete handle;
    return TRUE;
}
