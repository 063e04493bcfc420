// The read and write stream base: the same reader code serves a disk file, a memory block and a packer entry.
#pragma once

#include "base/BinaryIO.h"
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
    // Bytes that can still be read, so readers can check a count from the file before they allocate;
    // 0 in the base (a stream that cannot tell promises nothing).
    virtual uint64_t Remaining() const;

    uint32_t m_dwFlags;
};

// Closes and deletes a stream made for one read; harmless on null.
inline void CloseStream(CStream* stream)
{
    if (!stream)
        return;
    stream->Close();
    delete stream;
}

uint16_t SwapBytes16(uint16_t v);
uint32_t SwapBytes32(uint32_t v);

// Reverses every element of size 2 or 4 in place; other sizes are left alone.
void SwapElements(void* buffer, size_t elementSize, size_t count);

// elementSize x count in bytes, false when the product does not fit.
inline bool StreamByteCount(size_t elementSize, size_t count, size_t& bytes)
{
    return !__builtin_mul_overflow(elementSize, count, &bytes);
}

// Writes the bytes a block was built into in memory with one stream write (an empty block writes nothing):
// eOK, or eFAILED when the stream took less.
inline RESULT WriteSink(CStream* stream, const CVectorSink& sink)
{
    if (!stream)
        return eFAILED;
    return sink.m_Bytes.empty() || stream->Write(sink.m_Bytes.data(), 1, sink.m_Bytes.size()) ? eOK : eFAILED;
}

// Lets CBinaryReader read from any stream: CBinaryReader reader(source) over CStreamSource source(stream).
class CStreamSource : public IByteSource
{
  public:
    explicit CStreamSource(CStream& stream) : m_pStream(&stream)
    {
    }
    bool ReadBytes(void* out, size_t n) override
    {
        return m_pStream->Read(out, 1, n);
    }
    uint64_t Remaining() const override
    {
        return m_pStream->Remaining();
    }

  private:
    CStream* m_pStream;
};

// Lets CBinaryWriter write to any stream.
class CStreamSink : public IByteSink
{
  public:
    explicit CStreamSink(CStream& stream) : m_pStream(&stream)
    {
    }
    bool WriteBytes(const void* data, size_t n) override
    {
        return m_pStream->Write(data, 1, n);
    }

  private:
    CStream* m_pStream;
};
