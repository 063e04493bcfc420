// Field-by-field little-endian reading and writing of binary files. Files are outside input:
// every count and length is checked against the bytes that remain before anything is allocated.
// Failures are sticky, so a reader can take a whole record and test Ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Where a reader takes its bytes from.
class IByteSource
{
  public:
    virtual ~IByteSource() = default;
    // Reads exactly n bytes or fails without consuming what it could not deliver in full.
    virtual bool ReadBytes(void* out, size_t n) = 0;
    // Bytes left to read; sources that cannot tell report what they can still promise.
    virtual uint64_t Remaining() const = 0;
};

// Where a writer puts its bytes.
class IByteSink
{
  public:
    virtual ~IByteSink() = default;
    // Writes all n bytes or fails.
    virtual bool WriteBytes(const void* data, size_t n) = 0;
};

// A source over a block of memory that it does not own.
class CSpanSource : public IByteSource
{
  public:
    CSpanSource(const void* data, size_t size) : m_pData(static_cast<const uint8_t*>(data)), m_nSize(data ? size : 0)
    {
    }
    bool ReadBytes(void* out, size_t n) override;
    uint64_t Remaining() const override
    {
        return m_nSize - m_nPos;
    }
    size_t Position() const
    {
        return m_nPos;
    }

  private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
};

// A sink that appends to a byte vector.
class CVectorSink : public IByteSink
{
  public:
    bool WriteBytes(const void* data, size_t n) override;
    std::vector<uint8_t> m_Bytes;
};

class CBinaryReader
{
  public:
    explicit CBinaryReader(IByteSource& source) : m_pSource(&source)
    {
    }
    // Reads from a memory block.
    CBinaryReader(const void* data, size_t size) : m_Span(data, size), m_pSource(&m_Span)
    {
    }
    CBinaryReader(const CBinaryReader&) = delete;
    CBinaryReader& operator=(const CBinaryReader&) = delete;

    bool U8(uint8_t& v);
    bool I8(int8_t& v);
    bool U16(uint16_t& v);
    bool I16(int16_t& v);
    bool U32(uint32_t& v);
    bool I32(int32_t& v);
    bool U64(uint64_t& v);
    bool F32(float& v);
    bool F64(double& v);
    bool Bytes(void* out, size_t n);
    bool Skip(uint64_t n);

    // A fixed-size 8-bit name field of fieldSize bytes, copied into out (capacity outCap, always terminated).
    // With requireTerminator the field must hold a zero byte, else the read fails.
    bool Name(char* out, size_t outCap, size_t fieldSize, bool requireTerminator = true);
    template <size_t N> bool Name(char (&out)[N], bool requireTerminator = true)
    {
        return Name(out, N, N, requireTerminator);
    }

    // count elements of elementSize bytes each (little-endian words of that size), refused before any
    // allocation when count x elementSize exceeds what remains.
    bool CanHold(uint64_t count, uint64_t elementSize) const;
    bool ArrayU8(std::vector<uint8_t>& out, uint64_t count);
    bool ArrayU16(std::vector<uint16_t>& out, uint64_t count);
    bool ArrayU32(std::vector<uint32_t>& out, uint64_t count);
    bool ArrayF32(std::vector<float>& out, uint64_t count);

    uint64_t Remaining() const
    {
        return m_pSource->Remaining();
    }
    bool Ok() const
    {
        return m_bOk;
    }
    // Marks the read as failed (a reader that found a value out of its range).
    bool Fail()
    {
        m_bOk = false;
        return false;
    }

  private:
    bool Raw(void* out, size_t n);

    CSpanSource m_Span{nullptr, 0};
    IByteSource* m_pSource;
    bool m_bOk = true;
};

class CBinaryWriter
{
  public:
    explicit CBinaryWriter(IByteSink& sink) : m_pSink(&sink)
    {
    }
    bool U8(uint8_t v);
    bool U16(uint16_t v);
    bool I16(int16_t v)
    {
        return U16(static_cast<uint16_t>(v));
    }
    bool U32(uint32_t v);
    bool I32(int32_t v)
    {
        return U32(static_cast<uint32_t>(v));
    }
    bool U64(uint64_t v);
    bool F32(float v);
    bool F64(double v);
    bool Bytes(const void* data, size_t n);
    // A fixed-size 8-bit field: the text, cut to fieldSize - 1 bytes, then zero bytes to fill it.
    bool Name(const char* text, size_t fieldSize);
    bool Ok() const
    {
        return m_bOk;
    }

  private:
    IByteSink* m_pSink;
    bool m_bOk = true;
};

// Little-endian accessors for code that already holds the bytes.
inline uint16_t ReadLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void WriteLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void WriteLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
