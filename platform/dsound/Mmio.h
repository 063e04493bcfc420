// The multimedia file calls the WAV reader uses: buffered reading of RIFF files, walking their chunks as
// the Windows mmio functions do. Only reading is supported; every handle has its own I/O buffer, whether
// or not MMIO_ALLOCBUF was asked for.
#pragma once

#include "platform/win32/WinTypes.h"

using FOURCC = DWORD;
using MMRESULT = UINT;
using HPSTR = char*;

struct HMMIO__;
using HMMIO = HMMIO__*;

constexpr FOURCC MakeFourCC(char a, char b, char c, char d)
{
    return FOURCC(BYTE(a)) | (FOURCC(BYTE(b)) << 8) | (FOURCC(BYTE(c)) << 16) | (FOURCC(BYTE(d)) << 24);
}
#define mmioFOURCC(a, b, c, d) MakeFourCC(a, b, c, d)

constexpr FOURCC FOURCC_RIFF = MakeFourCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = MakeFourCC('L', 'I', 'S', 'T');

// Open flags.
constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_READWRITE = 0x00000002;
constexpr DWORD MMIO_CREATE = 0x00001000;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;
// Descend flags.
constexpr UINT MMIO_FINDCHUNK = 0x0010;
constexpr UINT MMIO_FINDRIFF = 0x0020;
constexpr UINT MMIO_FINDLIST = 0x0040;

constexpr LONG MMIO_DEFAULTBUFFER = 8192;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MMIOERR_BASE = 256;
constexpr MMRESULT MMIOERR_FILENOTFOUND = MMIOERR_BASE + 1;
constexpr MMRESULT MMIOERR_OUTOFMEMORY = MMIOERR_BASE + 2;
constexpr MMRESULT MMIOERR_CANNOTOPEN = MMIOERR_BASE + 3;
constexpr MMRESULT MMIOERR_CANNOTREAD = MMIOERR_BASE + 5;
constexpr MMRESULT MMIOERR_CANNOTSEEK = MMIOERR_BASE + 7;
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = MMIOERR_BASE + 9;

// The state of a file's I/O buffer, as mmioGetInfo hands it out. Data is read directly from pchNext up to
// pchEndRead; mmioAdvance refills the buffer and mmioSetInfo gives the read position back.
struct MMIOINFO
{
    DWORD dwFlags;
    MMRESULT wErrorRet; // why mmioOpen failed
    LONG cchBuffer;     // size of the I/O buffer
    HPSTR pchBuffer;    // start of the I/O buffer
    HPSTR pchNext;      // next byte to read
    HPSTR pchEndRead;   // one past the last valid byte
    HPSTR pchEndWrite;  // one past the buffer (reading handles never write)
    LONG lBufOffset;    // file offset of the buffer's first byte
    LONG lDiskOffset;   // file offset of the next byte the buffer will be refilled from
    HMMIO hmmio;
};

// One chunk: its id and size, the form type of a RIFF or LIST chunk, and the file offset of its data (for
// RIFF and LIST chunks the data starts with the form type).
struct MMCKINFO
{
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset;
    DWORD dwFlags;
};

// PCM wave formats. Format records are read field by field; the struct layout is not a file layout.
constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX
{
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize; // extra format bytes that follow the record in a file
};

// Opens a file for reading (flags: MMIO_READ, optionally MMIO_ALLOCBUF; writing is refused). The path is
// an engine path. Null on failure, with the reason in info->wErrorRet when info is given.
HMMIO mmioOpenW(const char16_t* path, MMIOINFO* info, DWORD flags);
// Closes the file and frees its buffer.
MMRESULT mmioClose(HMMIO hmmio, UINT flags);
// Reads up to count bytes: the count read, 0 at the end of the file, -1 on an error.
LONG mmioRead(HMMIO hmmio, HPSTR buffer, LONG count);
// Moves the read position (SEEK_SET, SEEK_CUR, SEEK_END): the new position, or -1.
LONG mmioSeek(HMMIO hmmio, LONG offset, int origin);
// Reads the chunk header at the read position, or searches (MMIO_FINDCHUNK by id, MMIO_FINDRIFF and
// MMIO_FINDLIST by form type) from there, within parent when given, skipping each chunk and its pad byte.
// The read position ends at the chunk's data (after the form type of a RIFF or LIST chunk).
MMRESULT mmioDescend(HMMIO hmmio, MMCKINFO* ck, const MMCKINFO* parent, UINT flags);
// Moves the read position past the end of a chunk entered with mmioDescend, pad byte included.
MMRESULT mmioAscend(HMMIO hmmio, MMCKINFO* ck, UINT flags);
// Copies the I/O buffer state out, for reading the buffer directly.
MMRESULT mmioGetInfo(HMMIO hmmio, MMIOINFO* info, UINT flags);
// Takes back the read position of a state from mmioGetInfo or mmioAdvance.
MMRESULT mmioSetInfo(HMMIO hmmio, const MMIOINFO* info, UINT flags);
// Refills the I/O buffer with the bytes that follow it (flags MMIO_READ) and updates info; at the end of
// the file the buffer comes back empty (pchNext == pchEndRead).
MMRESULT mmioAdvance(HMMIO hmmio, MMIOINFO* info, UINT flags);
