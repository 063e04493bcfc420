#include "platform/dsound/Mmio.h"

#include "base/BinaryIO.h"
#include "base/HostPath.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

struct HMMIO__
{
    FILE* m_pFile = nullptr;
    int64_t m_nFileSize = 0;
    std::unique_ptr<char[]> m_pBuffer;
    MMIOINFO m_Info{};
};

namespace
{
int64_t Position(const HMMIO__* h)
{
    return int64_t(h->m_Info.lBufOffset) + (h->m_Info.pchNext - h->m_Info.pchBuffer);
}

// Refills the buffer from the given file offset; false on a read error (the end of the file is no error).
bool Refill(HMMIO__* h, int64_t offset)
{
    MMIOINFO& info = h->m_Info;
    info.lBufOffset = LONG(offset);
    info.pchNext = info.pchEndRead = info.pchBuffer;
    info.lDiskOffset = LONG(offset);
    if (offset >= h->m_nFileSize)
        return true;
    if (fseeko(h->m_pFile, off_t(offset), SEEK_SET) != 0)
        return false;
    size_t n = fread(info.pchBuffer, 1, size_t(info.cchBuffer), h->m_pFile);
    if (n == 0 && ferror(h->m_pFile))
        return false;
    info.pchEndRead = info.pchBuffer + n;
    info.lDiskOffset = LONG(offset + int64_t(n));
    return true;
}

// A position handed back by the caller must lie inside the valid part of this handle's buffer.
bool ValidNext(const HMMIO__* h, const MMIOINFO* info)
{
    return info->pchBuffer == h->m_Info.pchBuffer && info->pchNext >= h->m_Info.pchBuffer &&
           info->pchNext <= h->m_Info.pchEndRead;
}
} // namespace

HMMIO mmioOpenW(const char16_t* path, MMIOINFO* info, DWORD flags)
{
    auto fail = [info](MMRESULT why) -> HMMIO {
        if (info)
            info->wErrorRet = why;
        return nullptr;
    };
    if (!path || (flags & (MMIO_WRITE | MMIO_READWRITE | MMIO_CREATE)))
        return fail(MMSYSERR_INVALPARAM);

    std::unique_ptr<HMMIO__> h(new (std::nothrow) HMMIO__);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[MMIO_DEFAULTBUFFER]);
    if (!h || !buffer)
        return fail(MMIOERR_OUTOFMEMORY);
    FILE* file = OpenEngineFile(path, "rb");
    if (!file)
        return fail(MMIOERR_FILENOTFOUND);
    // Positions are 32-bit signed, as in the interface; larger files are not RIFF files anyway.
    int64_t size = -1;
    if (fseeko(file, 0, SEEK_END) == 0)
        size = int64_t(ftello(file));
    if (size < 0 || size > LONG_MAX || fseeko(file, 0, SEEK_SET) != 0)
    {
        fclose(file);
        return fail(MMIOERR_CANNOTOPEN);
    }

    h->m_pFile = file;
    h->m_nFileSize = size;
    h->m_pBuffer = std::move(buffer);
    MMIOINFO& state = h->m_Info;
    state.dwFlags = flags;
    state.cchBuffer = MMIO_DEFAULTBUFFER;
    state.pchBuffer = state.pchNext = state.pchEndRead = h->m_pBuffer.get();
    state.pchEndWrite = state.pchBuffer + state.cchBuffer;
    state.hmmio = h.get();
    if (info)
        info->wErrorRet = MMSYSERR_NOERROR;
    return h.release();
}

MMRESULT mmioClose(HMMIO hmmio, UINT)
{
    if (!hmmio)
        return MMSYSERR_INVALHANDLE;
    fclose(hmmio->m_pFile);
    delete hmmio;
    return MMSYSERR_NOERROR;
}

LONG mmioRead(HMMIO hmmio, HPSTR buffer, LONG count)
{
    if (!hmmio || count < 0 || (!buffer && count > 0))
        return -1;
    MMIOINFO& info = hmmio->m_Info;
    LONG done = 0;
    while (done < count)
    {
        if (info.pchNext == info.pchEndRead)
        {
            if (!Refill(hmmio, Position(hmmio)))
                return -1;
            if (info.pchNext == info.pchEndRead)
                break; // end of file
        }
        LONG n = LONG(info.pchEndRead - info.pchNext);
        if (n > count - done)
            n = count - done;
        memcpy(buffer + done, info.pchNext, size_t(n));
        info.pchNext += n;
        done += n;
    }
    return done;
}

LONG mmioSeek(HMMIO hmmio, LONG offset, int origin)
{
    if (!hmmio)
        return -1;
    int64_t target;
    switch (origin)
    {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = Position(hmmio) + offset;
        break;
    case SEEK_END:
        target = hmmio->m_nFileSize + offset;
        break;
    default:
        return -1;
    }
    if (target < 0 || target > LONG_MAX)
        return -1;
    MMIOINFO& info = hmmio->m_Info;
    if (target >= info.lBufOffset && target <= info.lBufOffset + (info.pchEndRead - info.pchBuffer))
        info.pchNext = info.pchBuffer + (target - info.lBufOffset);
    else
    {
        // The buffer is refilled from the new position on the next read.
        info.lBufOffset = info.lDiskOffset = LONG(target);
        info.pchNext = info.pchEndRead = info.pchBuffer;
    }
    return LONG(target);
}

MMRESULT mmioDescend(HMMIO hmmio, MMCKINFO* ck, const MMCKINFO* parent, UINT flags)
{
    if (!hmmio || !ck)
        return MMSYSERR_INVALPARAM;
    const FOURCC wantedId = ck->ckid;
    const FOURCC wantedType = ck->fccType;
    const int64_t end = parent ? int64_t(parent->dwDataOffset) + parent->cksize : hmmio->m_nFileSize;

    // Every pass moves at least one header forward, so the search ends at the end of the file or parent.
    for (;;)
    {
        const int64_t start = Position(hmmio);
        uint8_t header[8];
        if (start + 8 > end || mmioRead(hmmio, reinterpret_cast<HPSTR>(header), 8) != 8)
            return MMIOERR_CHUNKNOTFOUND;
        const FOURCC id = ReadLE32(header);
        const DWORD size = ReadLE32(header + 4);
        FOURCC type = 0;
        if (id == FOURCC_RIFF || id == FOURCC_LIST)
        {
            uint8_t form[4];
            if (mmioRead(hmmio, reinterpret_cast<HPSTR>(form), 4) != 4)
                return MMIOERR_CHUNKNOTFOUND;
            type = ReadLE32(form);
        }

        bool match;
        if (flags & MMIO_FINDCHUNK)
            match = id == wantedId;
        else if (flags & MMIO_FINDRIFF)
            match = id == FOURCC_RIFF && type == wantedType;
        else if (flags & MMIO_FINDLIST)
            match = id == FOURCC_LIST && type == wantedType;
        else
            match = true;
        if (match)
        {
            ck->ckid = id;
            ck->cksize = size;
            ck->fccType = type;
            ck->dwDataOffset = DWORD(start + 8);
            ck->dwFlags = 0;
            return MMSYSERR_NOERROR;
        }

        const int64_t next = start + 8 + int64_t(size) + (size & 1);
        if (next > end || next > LONG_MAX || mmioSeek(hmmio, LONG(next), SEEK_SET) < 0)
            return MMIOERR_CHUNKNOTFOUND;
    }
}

MMRESULT mmioAscend(HMMIO hmmio, MMCKINFO* ck, UINT)
{
    if (!hmmio || !ck)
        return MMSYSERR_INVALPARAM;
    const int64_t next = int64_t(ck->dwDataOffset) + ck->cksize + (ck->cksize & 1);
    if (next > LONG_MAX || mmioSeek(hmmio, LONG(next), SEEK_SET) < 0)
        return MMIOERR_CANNOTSEEK;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioGetInfo(HMMIO hmmio, MMIOINFO* info, UINT)
{
    if (!hmmio || !info)
        return MMSYSERR_INVALPARAM;
    *info = hmmio->m_Info;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO hmmio, const MMIOINFO* info, UINT)
{
    if (!hmmio || !info || !ValidNext(hmmio, info))
        return MMSYSERR_INVALPARAM;
    hmmio->m_Info.pchNext = info->pchNext;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO hmmio, MMIOINFO* info, UINT flags)
{
    if (!hmmio || !info || flags != MMIO_READ || !ValidNext(hmmio, info))
        return MMSYSERR_INVALPARAM;
    if (!Refill(hmmio, hmmio->m_Info.lDiskOffset))
        return MMIOERR_CANNOTREAD;
    *info = hmmio->m_Info;
    return MMSYSERR_NOERROR;
}
