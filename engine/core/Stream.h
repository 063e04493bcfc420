// The read and write stream base: the same reader code serves a disk file, a memory block and a packer entry.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstddef>
#include <cstdint>

enum EStreamFlags : uint32_t
{
    STREAM_READ = 0x1,
    STREAM_WRITE = 0x2,
    STREAM_SWAP_READ = 0x10,  // reverse the bytes of 2- and 4-byte elements after each read
    STREAM_SWAP_WRITE = 0x20, // reverse them on write (the caller's buffer is left as it was)
};

class CStream : public CEngineObject
{
  public:
    explicit CStream(uint32_t flags) : m_dwFlags(flags)
    {
    }

    // Opens the underlying file, block or entry: 0 or eFAILED.
    virtual RESULT Open() = 0;
    virtual RESULT Close() = 0;
    // Reads count elements of elementSize bytes; false when fewer are available. The base applies the
    // read swap; derived streams read first, then call it.
    virtual bool Read(void* buffer, size_t elementSize, size_t count);
    // Writes count elements; false in the base.
    virtual bool Write(const void* buffer, size_t elementSize, size_t count);
    // fseek-style; false in the base.
    virtual bool Seek(long offset, int origin);
    // The position; 0 in the base.
    virtual long Tell();
    // Reverses each element of size 2 or 4 in place when the read-swap flag is set; true when it swapped.
    virtual bool SwapBytes(void* buffer, size_t elementSize, size_t count);

    uint32_t m_dwFlags;
};

uint16_t SwapBytes16(uint16_t v);
uint32_t SwapBytes32(uint32_t v);
