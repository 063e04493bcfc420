/*
 * Moves integers, floats, names and arrays between byte streams and memory in little-endian order.
 * Wider reads are built from narrower ones and end in Raw, which compares the request with what
 * the source still holds and sets the sticky failure flag. Writes end in CBinaryWriter::Bytes,
 * which keeps the same kind of flag. A value read is stored only after all its bytes have arrived,
 * so a failed scalar read leaves the caller's variable unchanged.
 */
#include "base/BinaryIO.h"

bool CSpanSource::ReadBytes(void* out, size_t n)
{
    // m_nPos never passes m_nSize, so the subtraction cannot wrap, whereas m_nPos + n could. With
    // 10 bytes and position 8, n = 3 fails and the position stays at 8.
    if (n > m_nSize - m_nPos)
        return false;
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (n)
        memcpy(out, m_pData + m_nPos, n);
    m_nPos += n;
    return true;
}

bool CVectorSink::WriteBytes(const void* data, size_t n)
{
    auto p = static_cast<const uint8_t*>(data);
    m_Bytes.insert(m_Bytes.end(), p, p + n);
    return true;
}

// ---- reader ----

bool CBinaryReader::Raw(void* out, size_t n)
{
    if (!m_bOk)
        return false;
    if (n > m_pSource->Remaining() || !m_pSource->ReadBytes(out, n))
        return Fail();
    return true;
}

bool CBinaryReader::U8(uint8_t& v)
{
    return Raw(&v, 1);
}

bool CBinaryReader::I8(int8_t& v)
{
    uint8_t b;
    if (!Raw(&b, 1))
        return false;
    v = static_cast<int8_t>(b);
    return true;
}

bool CBinaryReader::U16(uint16_t& v)
{
    uint8_t b[2];
    if (!Raw(b, 2))
        return false;
    v = ReadLE16(b);
    return true;
}

bool CBinaryReader::I16(int16_t& v)
{
    uint16_t u;
    if (!U16(u))
        return false;
    v = static_cast<int16_t>(u);
    return true;
}

bool CBinaryReader::U32(uint32_t& v)
{
    uint8_t b[4];
    if (!Raw(b, 4))
        return false;
    v = ReadLE32(b);
    return true;
}

bool CBinaryReader::I32(int32_t& v)
{
    uint32_t u;
    if (!U32(u))
        return false;
    v = static_cast<int32_t>(u);
    return true;
}

bool CBinaryReader::U64(uint64_t& v)
{
    uint32_t lo, hi;
    // The low word comes first in the stream. If only the high word is missing, the low four bytes
    // are already consumed.
    if (!U32(lo) || !U32(hi))
        return false;
    v = (uint64_t(hi) << 32) | lo;
    return true;
}

bool CBinaryReader::F32(float& v)
{
    uint32_t u;
    if (!U32(u))
        return false;
    memcpy(&v, &u, 4);
    return true;
}

bool CBinaryReader::F64(double& v)
{
    uint64_t u;
    if (!U64(u))
        return false;
    memcpy(&v, &u, 8);
    return true;
}

bool CBinaryReader::Bytes(void* out, size_t n)
{
    return Raw(out, n);
}

bool CBinaryReader::Skip(uint64_t n)
{
    if (!m_bOk)
        return false;
    if (n > m_pSource->Remaining())
        return Fail();
    // IByteSource has no seek, so skipped bytes are read and dropped in pieces: 600 bytes go as
    // 256, 256 and 88.
    uint8_t scratch[256];
    while (n)
    {
        size_t k = n < sizeof scratch ? static_cast<size_t>(n) : sizeof scratch;
        if (!m_pSource->ReadBytes(scratch, k))
            return Fail();
        n -= k;
    }
    return true;
}

bool CBinaryReader::Name(char* out, size_t outCap, size_t fieldSize, bool requireTerminator)
{
    // A zero capacity leaves no room for the terminator. The size is checked here because the
    // vector below is allocated from it.
    if (outCap == 0 || !CanHold(fieldSize, 1))
        return Fail();
    std::vector<char> field(fieldSize);
    if (fieldSize && !Raw(field.data(), fieldSize))
        return false;
    size_t len = 0;
    while (len < fieldSize && field[len])
        ++len;
    if (requireTerminator && len == fieldSize)
        return Fail();
    // Too long a name is cut, not refused: "ABCDEF" with outCap 4 gives "ABC".
    if (len >= outCap)
        len = outCap - 1;
    memcpy(out, field.data(), len);
    out[len] = 0;
    return true;
}

bool CBinaryReader::CanHold(uint64_t count, uint64_t elementSize) const
{
    if (!m_bOk)
        return false;
    // Dividing first keeps the product below from wrapping: 2^62 elements of 4 bytes would come
    // out as 0 and seem to fit.
    if (elementSize && count > UINT64_MAX / elementSize)
        return false;
    return count * elementSize <= m_pSource->Remaining();
}

// Checks the total before resizing, then reads element by element so each gets its byte order
// handled. If the source fails midway, out keeps its full new size with only the leading elements
// read.
template <class T, class ReadOne>
static bool ReadArray(CBinaryReader& r, std::vector<T>& out, uint64_t count, ReadOne readOne)
{
    if (!r.CanHold(count, sizeof(T)))
        return r.Fail();
    out.resize(static_cast<size_t>(count));
    for (auto& v : out)
        if (!readOne(v))
            return false;
    return true;
}

bool CBinaryReader::ArrayU8(std::vector<uint8_t>& out, uint64_t count)
{
    if (!CanHold(count, 1))
        return Fail();
    out.resize(static_cast<size_t>(count));
    return count == 0 || Raw(out.data(), out.size());
}

bool CBinaryReader::ArrayU16(std::vector<uint16_t>& out, uint64_t count)
{
    return ReadArray(*this, out, count, [this](uint16_t& v) { return U16(v); });
}

bool CBinaryReader::ArrayU32(std::vector<uint32_t>& out, uint64_t count)
{
    return ReadArray(*this, out, count, [this](uint32_t& v) { return U32(v); });
}

bool CBinaryReader::ArrayF32(std::vector<float>& out, uint64_t count)
{
    return ReadArray(*this, out, count, [this](float& v) { return F32(v); });
}

// ---- writer ----

bool CBinaryWriter::Bytes(const void* data, size_t n)
{
    if (!m_bOk)
        return false;
    // Empty writes succeed without reaching the sink, so data may be null when n is 0.
    if (n && !m_pSink->WriteBytes(data, n))
        m_bOk = false;
    return m_bOk;
}

bool CBinaryWriter::U8(uint8_t v)
{
    return Bytes(&v, 1);
}

bool CBinaryWriter::U16(uint16_t v)
{
    uint8_t b[2];
    WriteLE16(b, v);
    return Bytes(b, 2);
}

bool CBinaryWriter::U32(uint32_t v)
{
    uint8_t b[4];
    WriteLE32(b, v);
    return Bytes(b, 4);
}

bool CBinaryWriter::U64(uint64_t v)
{
    return U32(static_cast<uint32_t>(v)) && U32(static_cast<uint32_t>(v >> 32));
}

bool CBinaryWriter::F32(float v)
{
    uint32_t u;
    memcpy(&u, &v, 4);
    return U32(u);
}

bool CBinaryWriter::F64(double v)
{
    uint64_t u;
    memcpy(&u, &v, 8);
    return U64(u);
}

bool CBinaryWriter::Name(const char* text, size_t fieldSize)
{
    std::vector<char> field(fieldSize, 0);
    if (text && fieldSize)
    {
        size_t len = 0;
        // Stops one short of the field so a zero byte always remains: "ABCDE" in a field of 4 is
        // stored as A, B, C, 0.
        while (len + 1 < fieldSize && text[len])
            ++len;
        memcpy(field.data(), text, len);
    }
    return Bytes(field.data(), fieldSize);
}
