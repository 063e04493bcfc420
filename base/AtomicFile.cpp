#include "base/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

CAtomicFile::~CAtomicFile()
{
    Abort();
}

bool CAtomicFile::Open(const std::string& path)
{
    Abort();
    if (path.empty())
        return false;
    m_Path = path;
    m_bFailed = false;
    std::vector<char> name(path.begin(), path.end());
    const char suffix[] = ".tmpXXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix); // with its terminator
    m_Fd = mkstemp(name.data());
    if (m_Fd < 0)
    {
        m_bFailed = true;
        return false;
    }
    m_TempPath = name.data();
    // mkstemp makes the file 0600: options and saved games are private to their user.
    return true;
}

bool CAtomicFile::Write(const void* data, size_t size)
{
    if (m_Fd < 0 || m_bFailed)
        return false;
    auto p = static_cast<const char*>(data);
    while (size)
    {
        ssize_t n = ::write(m_Fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            m_bFailed = true;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CAtomicFile::Commit()
{
    if (m_Fd < 0 || m_bFailed)
    {
        Abort();
        return false;
    }
    bool ok = fsync(m_Fd) == 0;
    ok = (close(m_Fd) == 0) && ok;
    m_Fd = -1;
    if (ok)
        ok = rename(m_TempPath.c_str(), m_Path.c_str()) == 0;
    if (!ok)
    {
        unlink(m_TempPath.c_str());
        m_TempPath.clear();
        return false;
    }
    m_TempPath.clear();
    // Make the rename itself durable.
    size_t slash = m_Path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : m_Path.substr(0, slash));
    int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0)
    {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

void CAtomicFile::Abort()
{
    if (m_Fd >= 0)
    {
        close(m_Fd);
        m_Fd = -1;
    }
    if (!m_TempPath.empty())
    {
        unlink(m_TempPath.c_str());
        m_TempPath.clear();
    }
}

bool AtomicWriteFile(const std::string& path, const void* data, size_t size)
{
    CAtomicFile file;
    return file.Open(path) && file.Write(data, size) && file.Commit();
}
