#include "base/BinaryIO.h"

#include <gtest/gtest.h>

TEST(BinaryIO, ReadsLittleEndianFields)
{
    const uint8_t bytes[] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF,
                             0x00, 0x00, 0xC0, 0x3F, 'n', 'a', 'm', 'e', 0, 'x'};
    CBinaryReader r(bytes, sizeof bytes);
    uint16_t a;
    uint32_t b;
    int32_t c;
    float f;
    char name[6];
    ASSERT_TRUE(r.U16(a) && r.U32(b) && r.I32(c) && r.F32(f) && r.Name(name));
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, 0x12345678u);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(f, 1.5f);
    EXPECT_STREQ(name, "name");
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(BinaryIO, RefusesCountsBeyondTheRemainingBytesBeforeAllocating)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    CBinaryReader r(bytes, sizeof bytes);
    std::vector<uint32_t> words;
    EXPECT_FALSE(r.ArrayU32(words, 3)); // 12 bytes asked, 8 left
    EXPECT_TRUE(words.empty());
    EXPECT_FALSE(r.Ok());
    uint8_t v;
    EXPECT_FALSE(r.U8(v)); // failures are sticky

    CBinaryReader huge(bytes, sizeof bytes);
    std::vector<float> floats;
    EXPECT_FALSE(huge.ArrayF32(floats, UINT64_MAX / 2)); // the product would overflow
    CBinaryReader exact(bytes, sizeof bytes);
    EXPECT_TRUE(exact.ArrayU32(words, 2));
    EXPECT_EQ(words[1], 0x08070605u);
}

TEST(BinaryIO, ShortReadFailsAndNameFieldNeedsItsTerminator)
{
    const uint8_t three[] = {1, 2, 3};
    CBinaryReader r(three, sizeof three);
    uint32_t w;
    EXPECT_FALSE(r.U32(w));

    const char field[4] = {'a', 'b', 'c', 'd'};
    CBinaryReader n(field, sizeof field);
    char out[8];
    EXPECT_FALSE(n.Name(out, sizeof out, 4));
    CBinaryReader lenient(field, sizeof field);
    EXPECT_TRUE(lenient.Name(out, sizeof out, 4, false));
    EXPECT_STREQ(out, "abcd");
}

TEST(BinaryIO, WriterRoundTripsThroughTheReader)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U8(7);
    w.I16(-2);
    w.U32(0xDEADBEEF);
    w.F64(-0.125);
    w.Name("abcdefgh", 4); // cut to three bytes and a terminator
    ASSERT_TRUE(w.Ok());
    ASSERT_EQ(sink.m_Bytes.size(), 1u + 2 + 4 + 8 + 4);

    CBinaryReader r(sink.m_Bytes.data(), sink.m_Bytes.size());
    uint8_t a;
    int16_t b;
    uint32_t c;
    double d;
    char name[4];
    ASSERT_TRUE(r.U8(a) && r.I16(b) && r.U32(c) && r.F64(d) && r.Name(name));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 0xDEADBEEFu);
    EXPECT_EQ(d, -0.125);
    EXPECT_STREQ(name, "abc");
}
