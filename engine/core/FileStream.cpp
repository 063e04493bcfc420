#include "engine/core/FileStream.h"

#include "base/HostPath.h"

#include <cstring>
#include <sys/stat.h>

CFileStream::CFileStream(uint32_t flags, const char16_t* path) : CStream(flags), m_dwStart(0), m_pFile(nullptr)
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
    return m_pFile ? eOK : eFAILED;
}

RESULT CFileStream::Close()
{
    if (m_pFile && m_szPath[0])
    {
        fclose(m_pFile);
        m_pFile = nullptr;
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
    if (fread(buffer, elementSize, count, m_pFile) < count)
        return false;
    return CStream::Read(buffer, elementSize, count);
}

bool CFileStream::Write(const void* buffer, size_t elementSize, size_t count)
{
    size_t bytes;
    if (!m_pFile || !StreamByteCount(elementSize, count, bytes) || (bytes && !buffer))
        return false;
    if (!(m_dwFlags & STREAM_SWAP_WRITE) || (elementSize != 2 && elementSize != 4))
        return fwrite(buffer, 1, bytes, m_pFile) == bytes;
    // Swap a copy, a block at a time, so the caller's data stays as it was and nothing is allocated.
    uint8_t block[4096];
    const size_t perBlock = sizeof block / elementSize;
    auto* p = static_cast<const uint8_t*>(buffer);
    for (size_t done = 0; done < count;)
    {
        size_t n = count - done < perBlock ? count - done : perBlock;
        memcpy(block, p + done * elementSize, n * elementSize);
        SwapElements(block, elementSize, n);
        if (fwrite(block, elementSize, n, m_pFile) != n)
            return false;
        done += n;
    }
    return true;
}

bool CFileStream::Seek(long offset, int origin)
{
    return m_pFile && fseek(m_pFile, offset, origin) == 0;
}

long CFileStream::Tell()
{
    return m_pFile ? ftell(m_pFile) : 0;
}

uint64_t CFileStream::Remaining() const
{
    struct stat st;
    if (!m_pFile || fstat(fileno(m_pFile), &st) != 0)
        return 0;
    off_t pos = ftello(m_pFile);
    if (pos < 0 || pos >= st.st_size)
        return 0;
    return static_cast<uint64_t>(st.st_size - pos);
}
