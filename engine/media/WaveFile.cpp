#include "engine/media/WaveFile.h"

#include "base/BinaryIO.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{
constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
} // namespace

CWaveFile::~CWaveFile()
{
    Close();
}

RESULT CWaveFile::Close()
{
    if (m_hmmio)
    {
        mmioClose(m_hmmio, 0);
        m_hmmio = nullptr;
    }
    if (!m_bFromMemory)
    {
        m_pFormat.reset();
        m_FormatExtra.clear();
    }
    return eOK;
}

RESULT CWaveFile::OpenMemory(const uint8_t* data, uint32_t size)
{
    Close();
    if (!data)
        return eFAILED;
    m_bFromMemory = true;
    m_pData = m_pDataCursor = data;
    m_dwDataSize = m_dwSize = size;
    return eOK;
}

RESULT CWaveFile::Open(const char16_t* path)
{
    Close();
    m_pFormat.reset();
    m_FormatExtra.clear();
    m_bFromMemory = false;
    m_dwSize = 0;

    m_hmmio = mmioOpenW(path, nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (!m_hmmio)
        return eFAILED;
    if (Failed(ReadFormat()))
    {
        mmioClose(m_hmmio, 0);
        m_hmmio = nullptr;
        return eFAILED;
    }
    if (Failed(ResetFile()))
        return eFAILED;
    m_dwSize = m_ck.cksize;
    return m_dwSize == 0 ? eFAILED : eOK;
}

RESULT CWaveFile::ReadFormat()
{
    if (mmioDescend(m_hmmio, &m_ckRiff, nullptr, 0) != MMSYSERR_NOERROR || m_ckRiff.ckid != FOURCC_RIFF ||
        m_ckRiff.fccType != kWave)
        return eFAILED;

    MMCKINFO ckIn{};
    ckIn.ckid = kFmt;
    if (mmioDescend(m_hmmio, &ckIn, &m_ckRiff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || ckIn.cksize < 16)
        return eFAILED;

    uint8_t pcm[16];
    if (mmioRead(m_hmmio, reinterpret_cast<HPSTR>(pcm), 16) != 16)
        return eFAILED;
    std::unique_ptr<WAVEFORMATEX> format(new (std::nothrow) WAVEFORMATEX{});
    if (!format)
        return eFAILED;
    format->wFormatTag = ReadLE16(pcm);
    format->nChannels = ReadLE16(pcm + 2);
    format->nSamplesPerSec = ReadLE32(pcm + 4);
    format->nAvgBytesPerSec = ReadLE32(pcm + 8);
    format->nBlockAlign = ReadLE16(pcm + 12);
    format->wBitsPerSample = ReadLE16(pcm + 14);

    std::vector<uint8_t> extra;
    if (format->wFormatTag != WAVE_FORMAT_PCM)
    {
        uint8_t cb[2];
        if (mmioRead(m_hmmio, reinterpret_cast<HPSTR>(cb), 2) != 2)
            return eFAILED;
        format->cbSize = ReadLE16(cb);
        extra.resize(format->cbSize);
        if (format->cbSize &&
            mmioRead(m_hmmio, reinterpret_cast<HPSTR>(extra.data()), LONG(format->cbSize)) != LONG(format->cbSize))
            return eFAILED;
    }

    if (mmioAscend(m_hmmio, &ckIn, 0) != MMSYSERR_NOERROR)
        return eFAILED;
    m_pFormat = std::move(format);
    m_FormatExtra = std::move(extra);
    return eOK;
}

RESULT CWaveFile::ResetFile()
{
    if (m_bFromMemory)
    {
        m_pDataCursor = m_pData;
        return eOK;
    }
    if (!m_hmmio || mmioSeek(m_hmmio, LONG(m_ckRiff.dwDataOffset + 4), SEEK_SET) == -1)
        return eFAILED;
    m_ck = MMCKINFO{};
    m_ck.ckid = kData;
    if (mmioDescend(m_hmmio, &m_ck, &m_ckRiff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return eFAILED;

    // A data chunk may claim more than the file holds (a cut or forged file): keep what is there.
    const LONG end = mmioSeek(m_hmmio, 0, SEEK_END);
    if (end < 0 || mmioSeek(m_hmmio, LONG(m_ck.dwDataOffset), SEEK_SET) < 0)
        return eFAILED;
    const uint32_t left = uint32_t(end) > m_ck.dwDataOffset ? uint32_t(end) - m_ck.dwDataOffset : 0;
    m_ck.cksize = std::min(m_ck.cksize, left);
    return eOK;
}

RESULT CWaveFile::Read(uint8_t* buffer, uint32_t size, uint32_t* bytesRead)
{
    if (!bytesRead || (!buffer && size > 0))
        return eFAILED;
    *bytesRead = 0;

    if (m_bFromMemory)
    {
        const uint32_t left = uint32_t(m_pData + m_dwDataSize - m_pDataCursor);
        const uint32_t n = std::min(size, left);
        if (n)
            memcpy(buffer, m_pDataCursor, n);
        m_pDataCursor += n;
        *bytesRead = n;
        return eOK;
    }

    if (!m_hmmio)
        return eFAILED;
    MMIOINFO info;
    if (mmioGetInfo(m_hmmio, &info, 0) != MMSYSERR_NOERROR)
        return eFAILED;
    size = std::min(size, m_ck.cksize);
    m_ck.cksize -= size;

    uint32_t done = 0;
    while (done < size)
    {
        if (info.pchNext == info.pchEndRead)
        {
            if (mmioAdvance(m_hmmio, &info, MMIO_READ) != MMSYSERR_NOERROR || info.pchNext == info.pchEndRead)
                return eFAILED;
        }
        const uint32_t n = std::min(size - done, uint32_t(info.pchEndRead - info.pchNext));
        memcpy(buffer + done, info.pchNext, n);
        info.pchNext += n;
        done += n;
    }
    if (mmioSetInfo(m_hmmio, &info, 0) != MMSYSERR_NOERROR)
        return eFAILED;
    *bytesRead = size;
    return eOK;
}
