// A write stream that replaces a disk file atomically: the bytes go to a temporary file beside it and only
// Close puts them in place, so the old file stays whole until the new one is complete. A stream deleted or
// aborted without a successful Close leaves the old file as it was.
#pragma once

#include "base/AtomicFile.h"
#include "base/Text.h"
#include "engine/core/Stream.h"

class CAtomicFileStream : public CStream
{
  public:
    // path is an engine path; the file is private to the user.
    CAtomicFileStream(uint32_t flags, const char16_t* path);
    ~CAtomicFileStream() override;

    // Starts the temporary file; eFAILED without the write flag, with the read or the write-swap flag, or when
    // it cannot be made.
    RESULT Open() override;
    // Commits: eOK once the new file stands in place of the old one, eFAILED (the old file kept) otherwise,
    // and after any failed write.
    RESULT Close() override;
    // Drops what was written; the old file stays.
    void Abort();
    bool Write(const void* buffer, size_t elementSize, size_t count) override;
    long Tell() override
    {
        return static_cast<long>(m_nWritten);
    }

    char16_t m_szPath[kMaxPathChars];

  private:
    CAtomicFile m_File;
    bool m_bOpen = false;
    uint64_t m_nWritten = 0;
};
