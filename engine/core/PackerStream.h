// A read-only stream over the packer entry found last. Streams on one packer share its file, so each
// remembers its own entry and place: it reads only inside its entry, and seeks back to its place when
// something else (another stream, a lookup) moved the file since its last read.
#pragma once

#include "engine/core/PackerFile.h"
#include "engine/core/Stream.h"

class CPackerStream : public CStream
{
  public:
    // Takes the entry that the packer's last lookup found.
    CPackerStream(uint32_t flags, SPackerFile* packer);

    // eFAILED for the write flag or a closed packer.
    RESULT Open() override;
    // Forgets the packer; its file stays open.
    RESULT Close() override;
    // All or nothing: a read beyond the end of the entry is refused and consumes nothing.
    bool Read(void* buffer, size_t elementSize, size_t count) override;
    uint64_t Remaining() const override
    {
        return m_dwEntrySize - m_dwPosition;
    }

    SPackerFile* m_pPacker;
    uint64_t m_nEntryOffset; // the entry's first data byte in the packer file
    uint32_t m_dwEntrySize;
    uint32_t m_dwPosition; // bytes of the entry read so far
    uint64_t m_nMark;      // the packer's move count after this stream's last read (kNoMark: none)

    static constexpr uint64_t kNoMark = UINT64_MAX;
};
