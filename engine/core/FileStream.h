// A stream over a disk file, opened through the engine's path boundary.
#pragma once

#include "engine/core/Stream.h"
#include "base/Text.h"

#include <cstdio>

class CFileStream : public CStream
{
  public:
    CFileStream(uint32_t flags, const char16_t* path);
    ~CFileStream() override;

    // Read and write "r+b", read "rb", write "wb"; eFAILED when the file does not open.
    RESULT Open() override;
    RESULT Close() override;
    // false when fewer than count elements were read (what was read is consumed).
    bool Read(void* buffer, size_t elementSize, size_t count) override;
    // With the write-swap flag, 2- and 4-byte elements are swapped on the way out; the caller's buffer
    // is never changed.
    bool Write(const void* buffer, size_t elementSize, size_t count) override;
    bool Seek(long offset, int origin) override;
    long Tell() override;
    // From the size taken at Open and the position kept as the stream reads, writes and seeks, so the
    // many small reads of a field-by-field reader cost no system call.
    uint64_t Remaining() const override;

    char16_t m_szPath[kMaxPathChars];
    uint32_t m_dwStart; // always 0 on this build
    FILE* m_pFile;
    uint64_t m_nSize;     // the file's size: at Open, then as writes extend it
    uint64_t m_nPosition; // where the next read or write begins

  private:
    // Moves the position past bytes written, extending the size; returns bytes.
    size_t Wrote(size_t bytes);
};
