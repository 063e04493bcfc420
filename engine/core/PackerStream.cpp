#include "engine/core/PackerStream.h"

#include <sys/types.h>

CPackerStream::CPackerStream(uint32_t flags, SPackerFile* packer)
    : CStream(flags), m_pPacker(packer), m_nEntryOffset(packer ? packer->m_nEntryOffset : 0),
      m_dwEntrySize(packer ? packer->m_dwSize : 0), m_dwPosition(0), m_nMark(kNoMark)
{
}

RESULT CPackerStream::Open()
{
    if ((m_dwFlags & STREAM_WRITE) || !m_pPacker || !m_pPacker->m_pFile)
        return eFAILED;
    return eOK;
}

RESULT CPackerStream::Close()
{
    m_pPacker = nullptr;
    return eOK;
}

bool CPackerStream::Read(void* buffer, size_t elementSize, size_t count)
{
    size_t bytes;
    if (!m_pPacker || !m_pPacker->m_pFile || !StreamByteCount(elementSize, count, bytes) ||
        bytes > m_dwEntrySize - m_dwPosition || (bytes && !buffer))
        return false;
    FILE* file = m_pPacker->m_pFile;
    // Field-by-field readers make many small reads: seek only when something moved the file since our last
    // read, which the packer's move count tells without a call into the file.
    if (m_pPacker->m_nMoves != m_nMark &&
        fseeko(file, static_cast<off_t>(m_nEntryOffset + m_dwPosition), SEEK_SET) != 0)
        return false;
    const bool whole = fread(buffer, 1, bytes, file) == bytes;
    m_nMark = ++m_pPacker->m_nMoves;
    if (!whole)
    {
        m_nMark = kNoMark; // the file stopped somewhere inside the read
        return false;
    }
    m_dwPosition += static_cast<uint32_t>(bytes);
    return CStream::Read(buffer, elementSize, count);
}
