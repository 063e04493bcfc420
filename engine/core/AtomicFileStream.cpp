#include "engine/core/AtomicFileStream.h"

#include "base/HostPath.h"

CAtomicFileStream::CAtomicFileStream(uint32_t flags, const char16_t* path) : CStream(flags)
{
    WStrCopy(m_szPath, path);
}

CAtomicFileStream::~CAtomicFileStream()
{
    Abort();
}

RESULT CAtomicFileStream::Open()
{
    if (m_bOpen || !(m_dwFlags & STREAM_WRITE) || (m_dwFlags & (STREAM_READ | STREAM_SWAP_WRITE)) || !m_szPath[0])
        return eFAILED;
    if (!m_File.Open(ResolveHostPath(m_szPath, true), kPrivateFileMode))
        return eFAILED;
    m_bOpen = true;
    m_nWritten = 0;
    return eOK;
}

RESULT CAtomicFileStream::Close()
{
    if (!m_bOpen)
        return eFAILED;
    m_bOpen = false;
    return m_File.Commit() ? eOK : eFAILED;
}

void CAtomicFileStream::Abort()
{
    m_File.Abort();
    m_bOpen = false;
}

bool CAtomicFileStream::Write(const void* buffer, size_t elementSize, size_t count)
{
    size_t bytes;
    if (!m_bOpen || !StreamByteCount(elementSize, count, bytes) || (bytes && !buffer) || !m_File.Write(buffer, bytes))
        return false;
    m_nWritten += bytes;
    return true;
}
