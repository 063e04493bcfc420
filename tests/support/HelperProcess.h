// Runs one test of the same program in a child process (a second copy of the game, a copy that gets killed),
// with GRIM_HELPER_MODE naming what it should do. The child reports on its file descriptor 3.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

class CHelperProcess
{
  public:
    CHelperProcess(const char* testName, const char* mode) : CHelperProcess(testName, mode, {}, {})
    {
    }
    // Started through a launcher (its program, found on PATH, and arguments before the test program's path
    // and filter), with variables set (an empty value unsets one). A null mode sets no GRIM_HELPER_MODE.
    CHelperProcess(const char* testName, const char* mode, const std::vector<std::string>& launcher,
                   const std::vector<std::pair<std::string, std::string>>& variables)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        std::string filter = std::string("--gtest_filter=") + testName;
        std::vector<std::string> assignments;
        if (mode)
            assignments.push_back(std::string("GRIM_HELPER_MODE=") + mode);
        for (const auto& [name, value] : variables)
            if (!value.empty())
                assignments.push_back(name + "=" + value);
        const auto replaced = [&variables](const char* entry) {
            if (strncmp(entry, "GRIM_HELPER_MODE=", 17) == 0)
                return true;
            for (const auto& variable : variables)
                if (strncmp(entry, variable.first.c_str(), variable.first.size()) == 0 &&
                    entry[variable.first.size()] == '=')
                    return true;
            return false;
        };
        std::vector<char*> env;
        for (char** e = environ; *e; ++e)
            if (!replaced(*e))
                env.push_back(*e);
        for (std::string& assignment : assignments)
            env.push_back(assignment.data());
        env.push_back(nullptr);
        std::string exe = "/proc/self/exe";
        if (!launcher.empty())
        {
            // The launcher runs the program by its real path.
            char path[4096];
            const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
            exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : exe;
        }
        std::vector<std::string> args = launcher;
        args.push_back(exe);
        args.push_back(filter);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        // The child's own test report is of no interest here.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&m_nPid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0)
            m_nPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_nRead = fds[0];
    }
    ~CHelperProcess()
    {
        Kill();
        if (m_nRead >= 0)
            close(m_nRead);
    }

    // The next line the child writes, or "" when none comes within the time.
    std::string ReadLine(int timeoutMs = 10000)
    {
        std::string line;
        while (m_nRead >= 0)
        {
            pollfd p{m_nRead, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0)
                return "";
            char c;
            if (read(m_nRead, &c, 1) != 1)
                return "";
            if (c == '\n')
                return line;
            line += c;
        }
        return line;
    }

    // The child's exit code, or -1 when it did not end in time (it is then killed).
    int Wait(int timeoutMs = 10000)
    {
        for (int waited = 0; m_nPid > 0 && waited < timeoutMs; waited += 10)
        {
            int status;
            if (waitpid(m_nPid, &status, WNOHANG) == m_nPid)
            {
                m_nPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        Kill();
        return -1;
    }

    void Kill()
    {
        if (m_nPid > 0)
        {
            kill(m_nPid, SIGKILL);
            waitpid(m_nPid, nullptr, 0);
            m_nPid = -1;
        }
    }

    bool Started() const
    {
        return m_nPid > 0;
    }

  private:
    pid_t m_nPid = -1;
    int m_nRead = -1;
};

// In the child: what GRIM_HELPER_MODE asks for, or null in a normal test run.
inline const char* HelperMode()
{
    return getenv("GRIM_HELPER_MODE");
}

inline void HelperReport(const char* line)
{
    std::string text = std::string(line) + "\n";
    (void)!write(3, text.data(), text.size());
}
