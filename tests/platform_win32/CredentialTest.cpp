// The credential store: generic credentials kept, replaced and forgotten, through the test's memory store and
// through a real Secret Service (a private session bus running gnome-keyring), and no wait when no bus is
// there to ask.
#include "platform/win32/CredentialTestHooks.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/WinCred.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include "base/Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <sys/stat.h>

namespace
{
constexpr const char16_t* kTarget = u"Grimholt Test/Grimholt/alice";

BOOL Write(const char16_t* target, const std::string& secret)
{
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = const_cast<LPWSTR>(target);
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
    credential.CredentialBlob = reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()));
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    return CredWriteW(&credential, 0);
}

// The secret stored under target, or the error as "error N".
std::string Read(const char16_t* target)
{
    CREDENTIALW* credential = nullptr;
    if (!CredReadW(target, CRED_TYPE_GENERIC, 0, &credential))
        return "error " + std::to_string(GetLastError());
    std::string secret(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
    const bool named = Utf16ToUtf8(credential->TargetName) == Utf16ToUtf8(target);
    CredFree(credential);
    return named ? secret : "misnamed";
}

std::string Delete(const char16_t* target)
{
    return CredDeleteW(target, CRED_TYPE_GENERIC, 0) ? "deleted" : "error " + std::to_string(GetLastError());
}

// Every step a store goes through, one line each, so a real store and the memory store are held to one script.
std::vector<std::string> RunScript()
{
    std::vector<std::string> lines;
    lines.push_back(Read(kTarget));
    lines.push_back(Write(kTarget, "first") ? "written" : "error " + std::to_string(GetLastError()));
    lines.push_back(Read(kTarget));
    lines.push_back(Write(kTarget, std::string("se\0cond", 7)) ? "written" : "error");
    lines.push_back(Read(kTarget));
    lines.push_back(Read(u"Grimholt Test/Grimholt/bob"));
    lines.push_back(Delete(kTarget));
    lines.push_back(Read(kTarget));
    lines.push_back(Delete(kTarget));
    return lines;
}

const std::vector<std::string> kKeptScript = {
    "error 1168", "written", "first",      "written",    std::string("se\0cond", 7),
    "error 1168", "deleted", "error 1168", "error 1168",
};
} // namespace

TEST(Credentials, AStoreKeepsReplacesAndForgetsACredential)
{
    cred_test::UseMemoryStore();
    EXPECT_EQ(RunScript(), kKeptScript);
    cred_test::Reset();
}

TEST(Credentials, RefusesWhatIsNotAGenericCredential)
{
    cred_test::UseMemoryStore();
    CREDENTIALW credential{};
    credential.Type = 2;
    credential.TargetName = const_cast<LPWSTR>(kTarget);
    EXPECT_FALSE(CredWriteW(&credential, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    credential.Type = CRED_TYPE_GENERIC;
    credential.CredentialBlobSize = CRED_MAX_CREDENTIAL_BLOB_SIZE + 1;
    std::vector<BYTE> big(credential.CredentialBlobSize);
    credential.CredentialBlob = big.data();
    EXPECT_FALSE(CredWriteW(&credential, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CREDENTIALW* read = nullptr;
    EXPECT_FALSE(CredReadW(kTarget, 2, 0, &read));
    EXPECT_FALSE(CredReadW(u"", CRED_TYPE_GENERIC, 0, &read));
    EXPECT_EQ(read, nullptr);
    cred_test::Reset();
}

TEST(Credentials, WithoutASessionBusNothingWaits)
{
    CTempFolder runtime;
    CScopedEnv env;
    env.Set("DBUS_SESSION_BUS_ADDRESS", nullptr);
    env.Set("XDG_RUNTIME_DIR", runtime.Host("").c_str());
    // Far longer than the calls may take, so only a real wait would show.
    cred_test::SetServiceTimeout(5000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Read(kTarget), "error 1312");
    EXPECT_FALSE(Write(kTarget, "secret"));
    EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_LOGON_SESSION);
    EXPECT_EQ(Delete(kTarget), "error 1312");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    cred_test::Reset();
}

// A line of bytes as hexadecimal digits, and back: a secret may hold a zero byte.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes)
        hex += {digits[c >> 4], digits[c & 15]};
    return hex;
}

std::string Unhex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The real store, in a child on a private session bus: the bus, its keyring and their files live in a
// temporary home, and the keyring is unlocked with a password given on its standard input, so nothing can
// ask the user. Where the keyring cannot start, the child shows what the store does without a service.
TEST(Credentials, ASecretServiceKeepsTheCredential)
{
    if (const char* mode = HelperMode())
    {
        if (std::string(mode) == "secret-service")
            for (const std::string& line : RunScript())
                HelperReport(Hex(line).c_str());
        else
        {
            HelperReport("no service");
            HelperReport(Hex(Read(kTarget)).c_str());
            HelperReport(Write(kTarget, "x") ? "written" : "refused");
        }
        HelperReport("end");
        return;
    }
    CTempFolder home;
    std::filesystem::create_directories(home.Host("run"));
    chmod(home.Host("run").c_str(), 0700);
    const std::string script =
        "if printf 'keyring password' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 3>&-; "
        "then GRIM_HELPER_MODE=secret-service exec \"$0\" \"$1\"; "
        "else GRIM_HELPER_MODE=no-service exec \"$0\" \"$1\"; fi";
    CHelperProcess child("Credentials.ASecretServiceKeepsTheCredential", nullptr,
                         {"dbus-run-session", "--", "sh", "-c", script},
                         {{"HOME", home.Host("")},
                          {"XDG_RUNTIME_DIR", home.Host("run")},
                          {"XDG_DATA_HOME", home.Host("data")},
                          {"DBUS_SESSION_BUS_ADDRESS", ""}});
    ASSERT_TRUE(child.Started());
    std::vector<std::string> lines;
    for (std::string line = child.ReadLine(30000); !line.empty() && line != "end"; line = child.ReadLine(30000))
        lines.push_back(line);
    EXPECT_EQ(child.Wait(30000), 0);
    ASSERT_FALSE(lines.empty()) << "the child reported nothing";
    if (lines[0] == "no service")
    {
        std::cout << "[ NOTE     ] gnome-keyring-daemon did not start on the private session bus; the store's path "
                     "without a service ran instead\n";
        EXPECT_EQ(lines, (std::vector<std::string>{"no service", Hex("error 1312"), "refused"}));
        return;
    }
    std::vector<std::string> read;
    for (const std::string& line : lines)
        read.push_back(Unhex(line));
    EXPECT_EQ(read, kKeptScript);
}
