// Single instance across processes: the lock file, the socket, and copies that die or are still starting.
#include "PlatformTestWindow.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/RaiseWait.h"
#include "tests/support/RuntimeDir.h"

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace
{
constexpr const char16_t* kInstanceClass = u"Grimholt Instance Test";

LRESULT PlainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::string RuntimePath(const char* extension)
{
    return std::string(getenv("XDG_RUNTIME_DIR")) + "/Grimholt Instance Test" + extension;
}

HWND MakeInstanceWindow()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainWndProc;
    wc.lpszClassName = kInstanceClass;
    RegisterClassW(&wc);
    return CreateWindowExW(0, kInstanceClass, u"first copy", 0x06CA0000, 0, 0, 320, 200, GetDesktopWindow(), nullptr,
                           nullptr, nullptr);
}

// The other copy, in a child process.
TEST(InstanceHelper, Run)
{
    const char* mode = HelperMode();
    if (!mode)
        GTEST_SKIP() << "runs only as the helper of another test";
    std::string m = mode;
    if (m == "lock-only")
        FindWindowW(kInstanceClass, nullptr); // holds the lock like a copy still loading, no window yet
    else
    {
        HWND hwnd = MakeInstanceWindow();
        ASSERT_NE(hwnd, nullptr);
        ShowWindow(hwnd, SW_SHOW);
    }
    HelperReport("ready");
    // A copy that holds the lock without answering never handles its messages.
    EXPECT_EQ(HelperWaitUntilRaised(m == "serve"), m == "serve");
}

class CSingleInstanceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        win32_test::Reset();
    }
    void TearDown() override
    {
        win32_test::Reset();
    }
};

TEST_F(CSingleInstanceTest, SecondCopyAsksTheFirstToRaiseItsWindow)
{
    CHelperProcess first("InstanceHelper.Run", "serve");
    ASSERT_TRUE(first.Started());
    ASSERT_EQ(first.ReadLine(), "ready");
    HWND other = FindWindowW(kInstanceClass, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(IsWindow(other));
    EXPECT_TRUE(SetForegroundWindow(other));
    ShowWindow(other, SW_SHOW);
    EXPECT_EQ(first.ReadLine(), "raised");
    EXPECT_EQ(first.Wait(), 0);
}

TEST_F(CSingleInstanceTest, KilledCopyLeavesNoBlockingLock)
{
    CHelperProcess first("InstanceHelper.Run", "hold");
    ASSERT_EQ(first.ReadLine(), "ready");
    first.Kill();
    struct stat info;
    ASSERT_EQ(stat(RuntimePath(".sock").c_str(), &info), 0); // the dead copy's socket file is still there
    EXPECT_EQ(FindWindowW(kInstanceClass, nullptr), nullptr);

    // This copy holds the lock now, and answers on a fresh socket once its window exists.
    int probe = open(RuntimePath(".lock").c_str(), O_RDWR);
    ASSERT_GE(probe, 0);
    EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
    close(probe);
    ASSERT_NE(MakeInstanceWindow(), nullptr);
    int client = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, RuntimePath(".sock").c_str());
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(client);
}

TEST_F(CSingleInstanceTest, CopyStillStartingIsNotWaitedFor)
{
    CHelperProcess starting("InstanceHelper.Run", "lock-only");
    ASSERT_EQ(starting.ReadLine(), "ready");
    EXPECT_EQ(FindWindowW(kInstanceClass, nullptr), nullptr);
}

TEST_F(CSingleInstanceTest, UnregisteringTheClassReleasesTheLock)
{
    ASSERT_NE(MakeInstanceWindow(), nullptr);
    DestroyWindow(FindWindowW(kInstanceClass, nullptr));
    ASSERT_TRUE(UnregisterClassW(kInstanceClass, nullptr));
    int probe = open(RuntimePath(".lock").c_str(), O_RDWR);
    ASSERT_GE(probe, 0);
    EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0);
    close(probe);
    struct stat info;
    EXPECT_NE(stat(RuntimePath(".sock").c_str(), &info), 0);
}

TEST_F(CSingleInstanceTest, LinkPlantedAsTheLockIsNotFollowed)
{
    std::string target = std::string(getenv("XDG_RUNTIME_DIR")) + "/elsewhere";
    ASSERT_EQ(symlink(target.c_str(), RuntimePath(".lock").c_str()), 0);
    EXPECT_EQ(FindWindowW(kInstanceClass, nullptr), nullptr);
    struct stat info;
    EXPECT_NE(stat(target.c_str(), &info), 0); // nothing was created through the link
    unlink(RuntimePath(".lock").c_str());
}
} // namespace
