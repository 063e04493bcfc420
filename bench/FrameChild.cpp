/*
 * Runs frames in a second process started from this same executable, passing requests and results
 * over two pipes. Start spawns the child and waits for one status byte; each Frame then sends one
 * byte and blocks until two doubles return, so the sides move in lockstep. ServeFrames is the
 * child's end and must keep to the same descriptors and message layout. Stop tells the child to
 * quit and reaps it.
 */
#include "bench/FrameChild.h"
#include "bench/ReferenceFrame.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// The child's ends of the two pipes.
constexpr int kRequestFd = 3, kReplyFd = 4;
constexpr char kFrame = 'F', kQuit = 'Q', kReady = 'R', kFailed = 'E';

// Moves all of size bytes through fd, retrying short and interrupted transfers; false when the other end is gone.
template <class F> bool Transfer(F move, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0)
    {
        ssize_t n = move(p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero from read is end of file, so a message cut short counts as failure, never as a
        // partial result.
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    return Transfer([fd](char* p, size_t n) { return write(fd, p, n); }, const_cast<void*>(data), size);
}

bool ReadAll(int fd, void* data, size_t size)
{
    return Transfer([fd](char* p, size_t n) { return read(fd, p, n); }, data, size);
}
} // namespace

CFrameChild::~CFrameChild()
{
    Stop();
}

bool CFrameChild::Start(const std::string& name, const std::vector<std::string>& environment)
{
    Stop();
    int request[2], reply[2];
    if (pipe(request) != 0)
        return false;
    if (pipe(reply) != 0)
    {
        close(request[0]);
        close(request[1]);
        return false;
    }
    // The environment with the given variables in place of any of the same name.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        bool replaced = false;
        for (const std::string& v : environment)
        {
            const size_t eq = v.find('=');
            // Comparing up to and including the '=' matches whole names only: "LP_NUM_THREADS=1"
            // compares 15 characters, so a longer name with that beginning is kept. Each given
            // entry must hold an '='.
            replaced |= std::strncmp(*e, v.c_str(), eq + 1) == 0;
        }
        if (!replaced)
            env.emplace_back(*e);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    // These pointers aim into env's strings, so env must not change from here until the spawn.
    std::vector<char*> envp;
    for (std::string& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    std::string exe = "/proc/self/exe", flag = kFrameChildFlag, child = name;
    char* argv[] = {exe.data(), flag.data(), child.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, request[0], kRequestFd);
    posix_spawn_file_actions_adddup2(&actions, reply[1], kReplyFd);
    const int spawned = posix_spawn(&m_nPid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its copies of the child's ends; while it held reply[1], a read from a dead
    // child would block instead of reaching end of file.
    close(request[0]);
    close(reply[1]);
    m_nToChild = request[1];
    m_nFromChild = reply[0];
    if (spawned != 0)
    {
        // A failed spawn leaves the pid unspecified, so it is reset before Stop could wait on it.
        m_nPid = -1;
        Stop();
        return false;
    }
    char status = 0;
    if (!ReadAll(m_nFromChild, &status, 1) || status != kReady)
    {
        Stop();
        return false;
    }
    return true;
}

bool CFrameChild::Frame(double* wallSeconds, double* cpuSeconds)
{
    double times[2];
    if (m_nPid < 0 || !WriteAll(m_nToChild, &kFrame, 1) || !ReadAll(m_nFromChild, times, sizeof times))
        return false;
    *wallSeconds = times[0];
    *cpuSeconds = times[1];
    return true;
}

void CFrameChild::Stop()
{
    if (m_nToChild >= 0)
    {
        WriteAll(m_nToChild, &kQuit, 1);
        close(m_nToChild);
    }
    if (m_nFromChild >= 0)
        close(m_nFromChild);
    // Resetting the descriptors and the pid makes a repeated Stop do nothing.
    m_nToChild = m_nFromChild = -1;
    if (m_nPid > 0)
    {
        int status;
        while (waitpid(m_nPid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
    m_nPid = -1;
}

int ServeFrames(bool ready, const std::function<void()>& frame)
{
    // With the signal ignored, writing to a closed pipe returns an error, which ends the loop
    // below with 1.
    signal(SIGPIPE, SIG_IGN);
    if (!WriteAll(kReplyFd, ready ? &kReady : &kFailed, 1) || !ready)
        return 1;
    char request;
    while (ReadAll(kRequestFd, &request, 1) && request == kFrame)
    {
        const double cpu0 = reference_frame::ProcessCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        // Braced initialisers run left to right, so wall time is taken before the CPU reading;
        // Frame reads them in this order.
        const double times[2] = {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                                 reference_frame::ProcessCpuSeconds() - cpu0};
        if (!WriteAll(kReplyFd, times, sizeof times))
            return 1;
    }
    return 0;
}
