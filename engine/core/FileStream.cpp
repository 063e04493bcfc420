#include "engine/core/FileStream.h"

#include "base/HostPath.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

CFileStream::CFileStream(uint32_t flags, const char16_t* path)
    : CStream(flags), m_dwStart(0), m_pFile(nullptr), m_nSize(0), m_nPosition(0)
{
    WStrCopy(m_szPath, path);
}

CFileStream::~CFileStream()
{
    Close();
}

RESULT CFileStream::Open()
{
    const char* mode = nullptr;
    if ((m_dwFlags & STREAM_READ) && (m_dwFlags & STREAM_WRITE))
        mode = "r+b";
    else if (m_dwFlags & STREAM_READ)
        mode = "rb";
    else if (m_dwFlags & STREAM_WRITE)
        mode = "wb";
    if (!mode || m_pFile)
        return eFAILED;
    m_pFile = OpenEngineFile(m_szPath, mode);
    if (!m_pFile)
        return eFAILED;
    struct stat st;
    m_nSize = fstat(fileno(m_pFile), &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    m_nPosition = 0;
    return eOK;
}

RESULT CFileStream::Close()
{
    if (m_pFile && m_szPath[0])
    {
        fclose(m_pFile);
        m_pFile = nullptr;
        m_nSize = m_nPosition = 0;
    }
    return eOK;
}

bool CFileStream::Read(void* buffer, size_t elementSize, size_t count)
{
    size_t bytes;
    if (!m_pFile || !StreamByteCount(elementSize, count, bytes) || (bytes && !buffer))
        return false;
    if (bytes == 0)
        return CStream::Read(buffer, elementSize, 0);
    const size_t got = fread(buffer, 1, bytes, m_pFile);
    m_nPosition += got;
    if (got < bytes)
        return false;
    return CStream::Read(buffer, elementSize, count);
}

bool CFileStream::Write(const void* buffer, size_t elementSize, size_t count)
{
    size_t bytes;
    if (!m_pFile || !StreamByteCount(elementSize, count, bytes) || (bytes && !buffer))
        return false;
    if (!(m_dwFlags & STREAM_SWAP_WRITE) || (elementSize != 2 && elementSize != 4))
        return Wrote(fwrite(buffer, 1, bytes, m_pFile)) == bytes;
    // Swap a copy, a block at a time, so the caller's data stays as it was and nothing is allocated.
    uint8_t block[4096];
    const size_t perBlock = sizeof block / elementSize;
    auto* p = static_cast<const uint8_t*>(buffer);
    for (size_t done = 0; done < count;)
    {
        size_t n = count - done < perBlock ? count - done : perBlock;
        memcpy(block, p + done * elementSize, n * elementSize);
        SwapElements(block, elementSize, n);
        if (Wrote(fwrite(block, 1, n * elementSize, m_pFile)) != n * elementSize)
            return false;
        done += n;
    }
    return true;
}

size_t CFileStream::Wrote(size_t bytes)
{
    m_nPosition += bytes;
    m_nSize = std::max(m_nSize, m_nPosition);
    return bytes;
}

bool CFileStream::Seek(long offset, int origin)
{
    if (!m_pFile || fseek(m_pFile, offset, origin) != 0)
        return false;
    const off_t here = ftello(m_pFile);
    m_nPosition = here > 0 ? static_cast<uint64_t>(here) : 0;
    return true;
}

long CFileStream::Tell()
{
    return m_pFile ? static_cast<long>(m_nPosition) : 0;
}

uint64_t CFileStream::Remaining() const
{
    return m_pFile && m_nPosition < m_nSize ? m_nSize - m_nPosition : 0;
}
