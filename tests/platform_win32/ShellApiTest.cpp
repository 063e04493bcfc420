// The shell's web-page opening: only web addresses pass the rule, the structure and the verb are checked, the
// test hook receives what would open and the reset clears it, and a browser that cannot be started is a
// failure.
#include "platform/win32/ShellApi.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Win32TestHooks.h"
#include "platform/win32/WinUser.h"
#include "tests/support/ScopedEnv.h"

#include "base/Text.h"

#include <gtest/gtest.h>

namespace
{
std::vector<std::string>& Opened()
{
    static std::vector<std::string> opened;
    return opened;
}

void NoteOpened(const char16_t* address)
{
    Opened().push_back(Utf16ToUtf8(address));
}

SHELLEXECUTEINFOW Info(const char16_t* address)
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = u"open";
    info.lpFile = address;
    info.nShow = SW_SHOW;
    return info;
}

class ShellApi : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        win32_test::Reset();
        Opened().clear();
        win32_test::SetShellExecuteHook(NoteOpened);
    }
    void TearDown() override
    {
        win32_test::Reset();
    }
};

TEST_F(ShellApi, OnlyWebAddressesOfAddressCharactersPass)
{
    const struct
    {
        const char16_t* m_szAddress;
        bool m_bOpenable;
    } rows[] = {
        {u"https://a.b/c", true},
        {u"HTTP://a.b", true},
        {u"http://x", true},
        {u"https://a.b/p?q=1&r=%7E#top", true},
        {u"http://", false},
        {u"https:/a.b", false},
        {u"www.a.b", false}, // the world says it as http:// first
        {u"file:///bin/sh", false},
        {u"C:\\x.exe", false},
        {u"javascript:alert(1)", false},
        {u"", false},
        {nullptr, false},
        {u" http://a.b", false},
        {u"http://a.b c", false},
        {u"http://a.b/\"x", false},
        {u"http://a.b/`id`", false},
        {u"http://a.b/<x>", false},
        {u"http://a.b/\\x", false},
        {u"http://a.b/^x", false},
        {u"http://a.b/{x}", false},
        {u"http://a.b/x|y", false},
        {u"http://a.b/\t", false},
        {u"http://a.b/\x7F", false},
        {u"http://a.b/\u00E9", false},
    };
    for (const auto& row : rows)
    {
        const std::string name = row.m_szAddress ? Utf16ToUtf8(row.m_szAddress) : "(null)";
        EXPECT_EQ(IsOpenableWebAddress(row.m_szAddress), row.m_bOpenable) << name;
        Opened().clear();
        SHELLEXECUTEINFOW info = Info(row.m_szAddress);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(ShellExecuteExW(&info), row.m_bOpenable ? TRUE : FALSE) << name;
        EXPECT_EQ(Opened(), row.m_bOpenable ? std::vector<std::string>{name} : std::vector<std::string>{}) << name;
        if (!row.m_bOpenable)
        {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << name;
        }
    }
}

TEST_F(ShellApi, TheStructureAndTheVerbAreChecked)
{
    SHELLEXECUTEINFOW info = Info(u"https://a.invalid/");
    info.cbSize = sizeof info - 4;
    EXPECT_FALSE(ShellExecuteExW(&info));
    EXPECT_FALSE(ShellExecuteExW(nullptr));
    info = Info(u"https://a.invalid/");
    info.lpVerb = u"print";
    EXPECT_FALSE(ShellExecuteExW(&info));
    EXPECT_TRUE(Opened().empty());
    // No verb means open.
    info.lpVerb = nullptr;
    info.hProcess = &info;
    EXPECT_TRUE(ShellExecuteExW(&info));
    EXPECT_EQ(info.hProcess, nullptr) << "no process is handed back";
    EXPECT_EQ(Opened(), std::vector<std::string>{"https://a.invalid/"});
}

TEST_F(ShellApi, TheResetClearsTheHookAndABrowserThatCannotStartIsAFailure)
{
    win32_test::Reset();
    // No xdg-open on this path: the page cannot open, and the hook no longer sees it.
    CScopedEnv env;
    env.Set("PATH", "/nonexistent-grimholt-path");
    SHELLEXECUTEINFOW info = Info(u"https://a.invalid/");
    EXPECT_FALSE(ShellExecuteExW(&info));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(Opened().empty());
}
} // namespace
