// A read-only stream over a memory block that it does not own (static resources).
#pragma once

#include "engine/core/Stream.h"

class CMemoryStream : public CStream
{
  public:
    CMemoryStream(uint32_t flags, const void* block, uint32_t size);

    // eFAILED for the write flag, a null block or a size of 0.
    RESULT Open() override;
    // Forgets the block (the owner frees it).
    RESULT Close() override;
    // All or nothing: with fewer bytes left than asked for, false and nothing is consumed.
    bool Read(void* buffer, size_t elementSize, size_t count) override;
    uint64_t Remaining() const override
    {
        return m_dwRemaining;
    }

    const uint8_t* m_pCursor;
    uint32_t m_dwRemaining;
};
