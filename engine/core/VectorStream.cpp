#include "engine/core/VectorStream.h"

#include <cstdio>
#include <cstring>
#include <new>

bool CVectorStream::Read(void* buffer, size_t elementSize, size_t count)
{
    size_t bytes;
    if (!StreamByteCount(elementSize, count, bytes) || bytes > m_Bytes.size() - m_nPos || (bytes && !buffer))
        return false;
    if (bytes)
        memcpy(buffer, m_Bytes.data() + m_nPos, bytes);
    m_nPos += bytes;
    return CStream::Read(buffer, elementSize, count);
}

bool CVectorStream::Write(const void* buffer, size_t elementSize, size_t count)
{
    size_t bytes;
    if (!(m_dwFlags & STREAM_WRITE) || !StreamByteCount(elementSize, count, bytes) || (bytes && !buffer))
        return false;
    const size_t at = m_Bytes.size();
    try
    {
        const auto* p = static_cast<const uint8_t*>(buffer);
        m_Bytes.insert(m_Bytes.end(), p, p + bytes);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    if (m_dwFlags & STREAM_SWAP_WRITE)
        SwapElements(m_Bytes.data() + at, elementSize, count);
    return true;
}

bool CVectorStream::Seek(long offset, int origin)
{
    long base = 0;
    if (origin == SEEK_CUR)
        base = static_cast<long>(m_nPos);
    else if (origin == SEEK_END)
        base = static_cast<long>(m_Bytes.size());
    else if (origin != SEEK_SET)
        return false;
    long to;
    if (__builtin_add_overflow(base, offset, &to) || to < 0 || static_cast<unsigned long>(to) > m_Bytes.size())
        return false;
    m_nPos = static_cast<size_t>(to);
    return true;
}
