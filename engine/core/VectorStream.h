// A read-write stream over a byte vector that it owns: writes append, reads are all or nothing from a cursor,
// as the engine's memory and packer streams read. The game keeps a copy of a saved game in memory with it.
#pragma once

#include "engine/core/Stream.h"

#include <cstdint>
#include <vector>

class CVectorStream : public CStream
{
  public:
    // Empty, for reading and writing.
    CVectorStream() : CStream(STREAM_READ | STREAM_WRITE)
    {
    }
    // Over bytes, for reading.
    explicit CVectorStream(std::vector<uint8_t> bytes) : CStream(STREAM_READ), m_Bytes(std::move(bytes))
    {
    }

    RESULT Open() override
    {
        return eOK;
    }
    RESULT Close() override
    {
        return eOK;
    }
    // All or nothing: with fewer bytes left than asked for, false and nothing is consumed.
    bool Read(void* buffer, size_t elementSize, size_t count) override;
    // Appends; false without the write flag or when memory runs out.
    bool Write(const void* buffer, size_t elementSize, size_t count) override;
    // Moves the read cursor inside the bytes.
    bool Seek(long offset, int origin) override;
    long Tell() override
    {
        return static_cast<long>(m_nPos);
    }
    uint64_t Remaining() const override
    {
        return m_Bytes.size() - m_nPos;
    }

    std::vector<uint8_t> m_Bytes;
    size_t m_nPos = 0; // where the next read begins
};
