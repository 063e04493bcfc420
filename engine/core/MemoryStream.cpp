#include "engine/core/MemoryStream.h"

#include <cstring>

CMemoryStream::CMemoryStream(uint32_t flags, const void* block, uint32_t size)
    : CStream(flags), m_pCursor(static_cast<const uint8_t*>(block)), m_dwRemaining(block ? size : 0)
{
}

RESULT CMemoryStream::Open()
{
    if ((m_dwFlags & STREAM_WRITE) || !m_pCursor || m_dwRemaining == 0)
        return eFAILED;
    return eOK;
}

RESULT CMemoryStream::Close()
{
    m_pCursor = nullptr;
    m_dwRemaining = 0;
    return eOK;
}

bool CMemoryStream::Read(void* buffer, size_t elementSize, size_t count)
{
    size_t bytes;
    if (!StreamByteCount(elementSize, count, bytes) || bytes > m_dwRemaining || (bytes && !buffer))
        return false;
    if (bytes)
        memcpy(buffer, m_pCursor, bytes);
    m_pCursor += bytes;
    m_dwRemaining -= static_cast<uint32_t>(bytes);
    return CStream::Read(buffer, elementSize, count);
}
