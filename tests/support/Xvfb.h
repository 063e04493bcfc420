// An X server of the test's own: Xvfb on the first free display, which it names on a pipe once it accepts
// clients. Display() is empty when it did not start.
#pragma once

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class CXvfb
{
  public:
    CXvfb()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Without -noreset the server resets whenever its last client leaves, and a client connecting
        // meanwhile is refused.
        char program[] = "Xvfb", displayFd[] = "-displayfd", fd[] = "3", screen[] = "-screen", number[] = "0",
             size[] = "800x600x24", listen[] = "-nolisten", tcp[] = "tcp", noReset[] = "-noreset";
        char* argv[] = {program, displayFd, fd, screen, number, size, listen, tcp, noReset, nullptr};
        if (posix_spawnp(&m_nPid, program, &actions, nullptr, argv, environ) != 0)
            m_nPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string display;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (m_nPid > 0 && poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            display += c;
        close(fds[0]);
        if (!display.empty())
            m_strDisplay = ":" + display;
    }
    ~CXvfb()
    {
        if (m_nPid > 0)
        {
            kill(m_nPid, SIGTERM);
            waitpid(m_nPid, nullptr, 0);
        }
    }
    CXvfb(const CXvfb&) = delete;
    CXvfb& operator=(const CXvfb&) = delete;

    const std::string& Display() const
    {
        return m_strDisplay;
    }

  private:
    pid_t m_nPid = -1;
    std::string m_strDisplay;
};
