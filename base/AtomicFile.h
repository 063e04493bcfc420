// Saved data is never lost: a file is written to a temporary file beside it, flushed to the disk and
// renamed over the old one. Until Commit succeeds the old file is untouched; any failure leaves it as it was.
//
// The temporary file is NAME.tmpXXXXXX, locked while its writer lives, so a writer killed before its rename
// leaves a file that the next write of NAME recognises as stale and removes.
#pragma once

#include <cstddef>
#include <string>

// Options and saved games are private to their user; data files are for every user of the machine. Both are
// applied under the process umask.
constexpr unsigned kPrivateFileMode = 0600;
constexpr unsigned kSharedFileMode = 0644;

class CAtomicFile
{
  public:
    CAtomicFile() = default;
    ~CAtomicFile(); // an uncommitted file is abandoned
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Starts writing the host file at path (its folder must exist) with the given permission bits, after
    // removing what killed writers of the same path left behind. On failure errno tells why.
    bool Open(const std::string& path, unsigned mode = kPrivateFileMode);
    // Appends bytes; after a failure every later call fails too.
    bool Write(const void* data, size_t size);
    // Flushes, syncs and renames the temporary file over the target. False keeps the old file; errno tells why.
    bool Commit();
    // Drops the temporary file.
    void Abort();

  private:
    std::string m_Path;
    std::string m_TempPath;
    int m_Fd = -1;
    bool m_bFailed = false;
    int m_nError = 0; // errno of the first failed write
};

// Writes a whole file atomically; on failure errno tells why.
bool AtomicWriteFile(const std::string& path, const void* data, size_t size, unsigned mode = kPrivateFileMode);
