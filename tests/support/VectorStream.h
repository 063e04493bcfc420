// A stream over a byte vector for the tests that read and write engine files in memory.
#pragma once

#include "engine/core/Stream.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Reads and writes a byte vector; reads are all or nothing, as the engine's memory and packer streams.
class CVectorStream : public CStream
{
  public:
    CVectorStream() : CStream(STREAM_READ | STREAM_WRITE)
    {
    }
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
    bool Read(void* buffer, size_t elementSize, size_t count) override
    {
        const size_t n = elementSize * count;
        if (n > m_Bytes.size() - m_nPos)
            return false;
        // As the engine's streams, an empty read may come with no buffer.
        if (n != 0)
            std::memcpy(buffer, m_Bytes.data() + m_nPos, n);
        m_nPos += n;
        return true;
    }
    bool Write(const void* buffer, size_t elementSize, size_t count) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(buffer);
        m_Bytes.insert(m_Bytes.end(), p, p + elementSize * count);
        return true;
    }
    uint64_t Remaining() const override
    {
        return m_Bytes.size() - m_nPos;
    }

    std::vector<uint8_t> m_Bytes;
    size_t m_nPos = 0;
};
