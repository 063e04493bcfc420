// Saved data is never lost: a file is written to a temporary file beside it, flushed to the disk and
// renamed over the old one. Until Commit succeeds the old file is untouched; any failure leaves it as it was.
#pragma once

#include <cstddef>
#include <string>

class CAtomicFile
{
  public:
    CAtomicFile() = default;
    ~CAtomicFile(); // an uncommitted file is abandoned
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Starts writing the host file at path (its folder must exist).
    bool Open(const std::string& path);
    // Appends bytes; after a failure every later call fails too.
    bool Write(const void* data, size_t size);
    // Flushes, syncs and renames the temporary file over the target. False keeps the old file.
    bool Commit();
    // Drops the temporary file.
    void Abort();

  private:
    std::string m_Path;
    std::string m_TempPath;
    int m_Fd = -1;
    bool m_bFailed = false;
};

// Writes a whole file atomically.
bool AtomicWriteFile(const std::string& path, const void* data, size_t size);
