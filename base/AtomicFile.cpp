#include "base/AtomicFile.h"
#include "base/AtomicFileTestHooks.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The step a test asked to fail, and how; at most one at a time.
std::atomic<int> g_nFailStep{-1};
std::atomic<int> g_nFailError{0};

// True when the test seam fails this step now (errno is then set).
bool SeamFails(atomic_file_test::EStep step)
{
    int expected = static_cast<int>(step);
    if (g_nFailStep.load() != expected || !g_nFailStep.compare_exchange_strong(expected, -1))
        return false;
    errno = g_nFailError.load();
    return true;
}

const char kTempSuffix[] = ".tmp";
const size_t kTempLetters = 6;
const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Whether name is one of our temporary files of leaf: leaf, ".tmp" and six letters or digits.
bool IsTempNameOf(const char* name, const std::string& leaf)
{
    const std::string s = name;
    const size_t head = leaf.size() + sizeof kTempSuffix - 1;
    if (s.size() != head + kTempLetters || s.compare(0, leaf.size(), leaf) != 0 ||
        s.compare(leaf.size(), sizeof kTempSuffix - 1, kTempSuffix) != 0)
        return false;
    for (size_t i = head; i < s.size(); ++i)
        if (!IsLetter(s[i]))
            return false;
    return true;
}

// Removes the temporary files of leaf whose writers are gone. A live writer holds a lock on its file; a
// killed one lost it with its process. Only regular files of this user are touched, never through a link.
void RemoveStaleTempFiles(const std::string& folder, const std::string& leaf)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir))
    {
        if (!IsTempNameOf(entry->d_name, leaf))
            continue;
        const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened, named;
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            unlinkat(dirFd, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

// The folder of a host path, and its last part.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string LeafOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six letters for a temporary name; O_EXCL makes the name safe, these only make collisions rare.
std::string TempLetters()
{
    static std::atomic<uint64_t> counter{0};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t x = (uint64_t(now.tv_sec) << 30) ^ uint64_t(now.tv_nsec) ^ (uint64_t(getpid()) << 40) ^
                 (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    // splitmix64's finaliser spreads every input bit over the letters.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    std::string letters;
    for (size_t i = 0; i < kTempLetters; ++i, x /= sizeof kLetters - 1)
        letters += kLetters[x % (sizeof kLetters - 1)];
    return letters;
}
} // namespace

CAtomicFile::~CAtomicFile()
{
    Abort();
}

bool CAtomicFile::Open(const std::string& path, unsigned mode)
{
    Abort();
    m_bFailed = true;
    m_nError = 0;
    if (path.empty() || path.back() == '/')
    {
        errno = EINVAL;
        return false;
    }
    m_Path = path;
    RemoveStaleTempFiles(FolderOf(path), LeafOf(path));

    if (SeamFails(atomic_file_test::EStep::Create))
        return false;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string temp = path + kTempSuffix + TempLetters();
        // The mode goes through the umask here, as for any file the user creates.
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // Until it is locked the new file looks stale to another writer, which may remove it; then try again.
        struct stat st;
        const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (!locked || fstat(fd, &st) != 0 || st.st_nlink == 0)
        {
            close(fd);
            continue;
        }
        m_Fd = fd;
        m_TempPath = temp;
        m_bFailed = false;
        return true;
    }
    errno = EEXIST;
    return false;
}

bool CAtomicFile::Write(const void* data, size_t size)
{
    if (m_Fd < 0 || m_bFailed)
        return false;
    auto p = static_cast<const char*>(data);
    if (SeamFails(atomic_file_test::EStep::Write))
    {
        m_bFailed = true;
        m_nError = errno;
        return false;
    }
    while (size)
    {
        ssize_t n = ::write(m_Fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            m_bFailed = true;
            m_nError = n < 0 ? errno : EIO;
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
        const int error = m_nError ? m_nError : EBADF;
        Abort();
        errno = error;
        return false;
    }
    // Renamed while still open, so the lock covers the temporary file until it has its final name. After a
    // good fsync, close has nothing left to report.
    const bool ok = !SeamFails(atomic_file_test::EStep::Sync) && fsync(m_Fd) == 0 &&
                    !SeamFails(atomic_file_test::EStep::Rename) && rename(m_TempPath.c_str(), m_Path.c_str()) == 0;
    if (!ok)
    {
        const int error = errno;
        Abort();
        errno = error;
        return false;
    }
    close(m_Fd);
    m_Fd = -1;
    m_TempPath.clear();
    // Make the rename itself durable.
    const int dirFd = open(FolderOf(m_Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0)
    {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

void CAtomicFile::Abort()
{
    // Unlinked before it is closed, so the file never stands there unlocked.
    if (!m_TempPath.empty())
    {
        unlink(m_TempPath.c_str());
        m_TempPath.clear();
    }
    if (m_Fd >= 0)
    {
        close(m_Fd);
        m_Fd = -1;
    }
}

bool AtomicWriteFile(const std::string& path, const void* data, size_t size, unsigned mode)
{
    CAtomicFile file;
    return file.Open(path, mode) && file.Write(data, size) && file.Commit();
}

void atomic_file_test::FailNext(EStep step, int error)
{
    g_nFailError = error;
    g_nFailStep = static_cast<int>(step);
}

void atomic_file_test::Reset()
{
    g_nFailStep = -1;
}
