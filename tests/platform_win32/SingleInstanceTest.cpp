// Single instance across processes: the lock file, the socket, and copies that die or are still starting.
#include "PlatformTestWindow.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/RaiseWait.h"
#include "tests/support/RuntimeDir.h"

#include <functional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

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

sockaddr_un SocketAddress()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, RuntimePath(".sock").c_str());
    return address;
}

// A process of another user (nobody), forked: it runs its part, says whether that worked, and stays until
// it is let go. It makes only system calls, so forking this threaded process is safe.
class COtherUser
{
  public:
    static constexpr uid_t kUid = 65534;

    explicit COtherUser(const std::function<bool()>& part)
    {
        if (pipe(m_Ready) != 0 || pipe(m_Release) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            char ok = setgid(kUid) == 0 && setuid(kUid) == 0 && part() ? 1 : 0;
            (void)!write(m_Ready[1], &ok, 1);
            char done;
            (void)!read(m_Release[0], &done, 1);
            _exit(0);
        }
        char ok = 0;
        m_bWorked = m_Pid > 0 && read(m_Ready[0], &ok, 1) == 1 && ok == 1;
    }
    ~COtherUser()
    {
        if (m_Pid > 0)
        {
            char done = 1;
            (void)!write(m_Release[1], &done, 1);
            waitpid(m_Pid, nullptr, 0);
        }
        for (int fd : {m_Ready[0], m_Ready[1], m_Release[0], m_Release[1]})
            if (fd >= 0)
                close(fd);
    }
    bool Worked() const
    {
        return m_bWorked;
    }

  private:
    int m_Ready[2] = {-1, -1}, m_Release[2] = {-1, -1};
    pid_t m_Pid = -1;
    bool m_bWorked = false;
};

// The runtime folder opened to other users for the length of a test.
class COpenRuntimeFolder
{
  public:
    explicit COpenRuntimeFolder(mode_t mode)
    {
        chmod(getenv("XDG_RUNTIME_DIR"), mode);
    }
    ~COpenRuntimeFolder()
    {
        chmod(getenv("XDG_RUNTIME_DIR"), 0700);
        unlink(RuntimePath(".lock").c_str());
        unlink(RuntimePath(".sock").c_str());
    }
};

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
    // Every test starts from an empty runtime folder, also when several run in one process.
    void SetUp() override
    {
        win32_test::Reset();
        unlink(RuntimePath(".lock").c_str());
        unlink(RuntimePath(".sock").c_str());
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
// Where other users can reach the lock and the socket (the shared temporary folder), none of them may raise
// this copy's window or pass for a running copy of ours.
TEST_F(CSingleInstanceTest, RequestsFromAnotherUserAreIgnored)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process as another user";
    COpenRuntimeFolder open(0711);
    HWND hwnd = MakeInstanceWindow();
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    ASSERT_EQ(chmod(RuntimePath(".sock").c_str(), 0777), 0);
    const sockaddr_un address = SocketAddress();
    auto raise = [&address]() {
        int client = socket(AF_UNIX, SOCK_STREAM, 0);
        bool sent = connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                    send(client, "R", 1, MSG_NOSIGNAL) == 1;
        close(client);
        return sent;
    };
    auto pump = []() {
        for (int i = 0; i < 10; ++i)
        {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            usleep(10000);
        }
    };
    {
        COtherUser stranger(raise);
        ASSERT_TRUE(stranger.Worked());
    }
    pump();
    EXPECT_EQ(win32_test::GetRaiseCount(), 0);
    ASSERT_TRUE(raise()); // the same request from this user is served
    pump();
    EXPECT_EQ(win32_test::GetRaiseCount(), 1);
}

TEST_F(CSingleInstanceTest, AnotherUsersLockOrSocketIsNoCopyOfOurs)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process as another user";
    const std::string lockPath = RuntimePath(".lock");
    const sockaddr_un address = SocketAddress();
    auto listenOn = [&address]() {
        int server = socket(AF_UNIX, SOCK_STREAM, 0);
        return bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(server, 4) == 0;
    };
    {
        // A lock file of its own under our name, locked, and a socket beside it.
        COpenRuntimeFolder open(0777);
        COtherUser squatter([&]() {
            int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0666);
            return lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0 && listenOn();
        });
        ASSERT_TRUE(squatter.Worked());
        EXPECT_EQ(FindWindowW(kInstanceClass, nullptr), nullptr);
    }
    win32_test::Reset();
    {
        // Our own lock file, held by it through a descriptor it got hold of, and its socket.
        COpenRuntimeFolder open(0777);
        int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(lock, 0);
        COtherUser squatter([&]() { return flock(lock, LOCK_EX | LOCK_NB) == 0 && listenOn(); });
        close(lock);
        ASSERT_TRUE(squatter.Worked());
        EXPECT_EQ(FindWindowW(kInstanceClass, nullptr), nullptr);
    }
}
} // namespace
