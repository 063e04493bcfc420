#include "engine/core/Stream.h"

#include <cstring>

uint16_t SwapBytes16(uint16_t v)
{
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

uint32_t SwapBytes32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

void SwapElements(void* buffer, size_t elementSize, size_t count)
{
    auto* p = static_cast<uint8_t*>(buffer);
    if (elementSize == 2)
        for (size_t i = 0; i < count; ++i, p += 2)
        {
            uint16_t v;
            memcpy(&v, p, 2);
            v = SwapBytes16(v);
            memcpy(p, &v, 2);
        }
    else if (elementSize == 4)
        for (size_t i = 0; i < count; ++i, p += 4)
        {
            uint32_t v;
            memcpy(&v, p, 4);
            v = SwapBytes32(v);
            memcpy(p, &v, 4);
        }
}

bool CStream::Read(void* buffer, size_t elementSize, size_t count)
{
    SwapBytes(buffer, elementSize, count);
    return true;
}

bool CStream::Write(const void*, size_t, size_t)
{
    return false;
}

bool CStream::Seek(long, int)
{
    return false;
}

long CStream::Tell()
{
    return 0;
}

bool CStream::SwapBytes(void* buffer, size_t elementSize, size_t count)
{
    if (!(m_dwFlags & STREAM_SWAP_READ) || (elementSize != 2 && elementSize != 4) || !buffer)
        return false;
    SwapElements(buffer, elementSize, count);
    return true;
}

uint64_t CStream::Remaining() const
{
    return 0;
}
