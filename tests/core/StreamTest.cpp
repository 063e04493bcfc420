#include "engine/core/FileStream.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/Packer.h"
#include "engine/core/PackerStream.h"
#include "tests/core/ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

TEST(Stream, ByteOrderHelpers)
{
    EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
    EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
}

TEST(MemoryStream, ReadsAllOrNothing)
{
    const uint8_t block[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    CMemoryStream s(STREAM_READ, block, sizeof block);
    ASSERT_EQ(s.Open(), eOK);
    uint8_t out[8];
    ASSERT_TRUE(s.Read(out, 4, 1));
    EXPECT_EQ(s.Remaining(), 6u);
    EXPECT_FALSE(s.Read(out, 8, 1)); // 6 left
    EXPECT_FALSE(s.Read(out, 2, 4));
    EXPECT_FALSE(s.Read(out, SIZE_MAX / 2 + 1, 2)); // the product overflows
    EXPECT_EQ(s.Remaining(), 6u);
    ASSERT_TRUE(s.Read(out, 1, 6));
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[5], 9);
    EXPECT_FALSE(s.Read(out, 1, 1));
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_FALSE(s.Seek(0, SEEK_SET));
    EXPECT_FALSE(s.Write(out, 1, 1));
    s.Close();
    EXPECT_FALSE(s.Read(out, 1, 1));
}

TEST(MemoryStream, OpenRefusesWritingAndEmptyBlocks)
{
    const uint8_t block[4] = {};
    EXPECT_EQ(CMemoryStream(STREAM_WRITE, block, 4).Open(), eFAILED);
    EXPECT_EQ(CMemoryStream(STREAM_READ, nullptr, 4).Open(), eFAILED);
    EXPECT_EQ(CMemoryStream(STREAM_READ, block, 0).Open(), eFAILED);
}

TEST(Stream, ReadSwapReversesTwoAndFourByteElements)
{
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct
    {
        uint32_t m_dwFlags;
        size_t m_nElement, m_nCount;
        std::vector<uint8_t> m_Expected;
    } cases[] = {
        {STREAM_READ | STREAM_SWAP_READ, 2, 4, {2, 1, 4, 3, 6, 5, 8, 7}},
        {STREAM_READ | STREAM_SWAP_READ, 4, 2, {4, 3, 2, 1, 8, 7, 6, 5}},
        {STREAM_READ | STREAM_SWAP_READ, 8, 1, {1, 2, 3, 4, 5, 6, 7, 8}},
        {STREAM_READ | STREAM_SWAP_READ, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {STREAM_READ, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& c : cases)
    {
        CMemoryStream s(c.m_dwFlags, block, sizeof block);
        ASSERT_EQ(s.Open(), eOK);
        std::vector<uint8_t> out(8);
        ASSERT_TRUE(s.Read(out.data(), c.m_nElement, c.m_nCount));
        EXPECT_EQ(out, c.m_Expected) << c.m_dwFlags << " " << c.m_nElement;
    }
    CMemoryStream s(STREAM_READ | STREAM_SWAP_READ, block, sizeof block);
    uint8_t two[2] = {1, 2};
    EXPECT_TRUE(s.SwapBytes(two, 2, 1));
    EXPECT_FALSE(s.SwapBytes(two, 3, 1));
    EXPECT_FALSE(CMemoryStream(STREAM_READ, block, 8).SwapBytes(two, 2, 1));
}

TEST(FileStream, WriteSwapLeavesTheCallersBufferAndSwapsTheFile)
{
    CTempFolder folder;
    // More than one block of the internal copy.
    std::vector<uint32_t> values(3000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 0x01020304u + static_cast<uint32_t>(i);
    const std::vector<uint32_t> original = values;
    {
        CFileStream out(STREAM_WRITE | STREAM_SWAP_WRITE, folder.Engine("w.bin").c_str());
        ASSERT_EQ(out.Open(), eOK);
        ASSERT_TRUE(out.Write(values.data(), 4, values.size()));
        const uint16_t word = 0xAABB;
        ASSERT_TRUE(out.Write(&word, 2, 1));
        const uint8_t odd[3] = {1, 2, 3};
        ASSERT_TRUE(out.Write(odd, 3, 1)); // other sizes go out as they are
        out.Close();
    }
    EXPECT_EQ(values, original);
    std::ifstream in(folder.Host("w.bin"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), values.size() * 4 + 2 + 3);
    for (size_t i = 0; i < values.size(); ++i)
    {
        const uint32_t v = values[i];
        ASSERT_EQ(bytes[4 * i], uint8_t(v >> 24)) << i;
        ASSERT_EQ(bytes[4 * i + 3], uint8_t(v)) << i;
    }
    const size_t tail = values.size() * 4;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + tail, bytes.end()), (std::vector<uint8_t>{0xAA, 0xBB, 1, 2, 3}));

    // Reading it back with the read swap restores the values.
    CFileStream back(STREAM_READ | STREAM_SWAP_READ, folder.Engine("w.bin").c_str());
    ASSERT_EQ(back.Open(), eOK);
    EXPECT_EQ(back.Remaining(), bytes.size());
    std::vector<uint32_t> read(values.size());
    ASSERT_TRUE(back.Read(read.data(), 4, read.size()));
    EXPECT_EQ(read, values);
    EXPECT_EQ(back.Tell(), static_cast<long>(tail));
    ASSERT_TRUE(back.Seek(-3, SEEK_END));
    uint8_t last[4];
    EXPECT_FALSE(back.Read(last, 1, 4));
}

TEST(FileStream, OpenModes)
{
    CTempFolder folder;
    EXPECT_EQ(CFileStream(STREAM_READ, folder.Engine("absent.bin").c_str()).Open(), eFAILED);
    EXPECT_EQ(CFileStream(0, folder.Engine("x.bin").c_str()).Open(), eFAILED);
    folder.Write("rw.bin", "abcd");
    CFileStream rw(STREAM_READ | STREAM_WRITE, folder.Engine("rw.bin").c_str());
    ASSERT_EQ(rw.Open(), eOK); // "r+b": the file keeps its bytes
    char c;
    ASSERT_TRUE(rw.Read(&c, 1, 1));
    EXPECT_EQ(c, 'a');
    ASSERT_TRUE(rw.Seek(0, SEEK_CUR));
    ASSERT_TRUE(rw.Write("X", 1, 1));
    rw.Close();
    std::ifstream in(folder.Host("rw.bin"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "aXcd");
}

TEST(FileStream, RemainingFollowsReadsWritesAndSeeks)
{
    CTempFolder folder;
    folder.Write("r.bin", "0123456789");
    CFileStream rw(STREAM_READ | STREAM_WRITE, folder.Engine("r.bin").c_str());
    EXPECT_EQ(rw.Remaining(), 0u); // not open
    ASSERT_EQ(rw.Open(), eOK);
    EXPECT_EQ(rw.Remaining(), 10u);
    char b[16];
    ASSERT_TRUE(rw.Read(b, 2, 2));
    EXPECT_EQ(rw.Remaining(), 6u);
    EXPECT_FALSE(rw.Read(b, 4, 2)); // a short read consumes what it got
    EXPECT_EQ(rw.Remaining(), 0u);
    EXPECT_EQ(rw.Tell(), 10);
    ASSERT_TRUE(rw.Seek(-4, SEEK_END));
    EXPECT_EQ(rw.Remaining(), 4u);
    ASSERT_TRUE(rw.Write("abcdef", 1, 6)); // two bytes over and two past the end
    EXPECT_EQ(rw.Tell(), 12);
    EXPECT_EQ(rw.Remaining(), 0u);
    ASSERT_TRUE(rw.Seek(3, SEEK_SET));
    EXPECT_EQ(rw.Remaining(), 9u);
    EXPECT_FALSE(rw.Seek(-20, SEEK_CUR)); // a failed seek keeps the place
    EXPECT_EQ(rw.Tell(), 3);
    ASSERT_TRUE(rw.Seek(5, SEEK_END)); // beyond the end: nothing to read until something is written
    EXPECT_EQ(rw.Remaining(), 0u);
    ASSERT_TRUE(rw.Seek(0, SEEK_SET));
    ASSERT_TRUE(rw.Read(b, 1, 12));
    EXPECT_EQ(std::string(b, 12), "012345abcdef");
    rw.Close();
    EXPECT_EQ(rw.Remaining(), 0u);

    // A new file grows with its writes, swapped ones included.
    CFileStream out(STREAM_WRITE | STREAM_SWAP_WRITE, folder.Engine("w.bin").c_str());
    ASSERT_EQ(out.Open(), eOK);
    const uint32_t words[3] = {1, 2, 3};
    ASSERT_TRUE(out.Write(words, 4, 3));
    ASSERT_TRUE(out.Seek(2, SEEK_SET));
    EXPECT_EQ(out.Remaining(), 10u);
    EXPECT_EQ(out.Tell(), 2);
}

namespace
{
struct STwoEntries
{
    STwoEntries()
    {
        SPackerBytes p;
        p.Entry("a.bin", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
        p.Entry("b.bin", "efgh");
        m_Folder.Write("t.pak", p.m_Bytes);
        m_Opened = PackerOpen(&m_Packer, m_Folder.Engine("t.pak").c_str());
    }
    ~STwoEntries()
    {
        PackerClose(&m_Packer);
    }
    CTempFolder m_Folder;
    SPackerFile m_Packer{};
    RESULT m_Opened;
};
} // namespace

TEST(PackerStream, ReadsOnlyItsEntry)
{
    STwoEntries t;
    ASSERT_EQ(t.m_Opened, eOK);
    ASSERT_EQ(PackerFindEntry(u"a.bin", &t.m_Packer), eOK);
    CPackerStream s(STREAM_READ, &t.m_Packer);
    ASSERT_EQ(s.Open(), eOK);
    uint8_t out[16];
    EXPECT_FALSE(s.Read(out, 1, 9)); // one byte more than the entry: refused, nothing consumed
    ASSERT_TRUE(s.Read(out, 1, 6));
    EXPECT_EQ(s.Remaining(), 2u);
    EXPECT_FALSE(s.Read(out, 4, 1));
    ASSERT_TRUE(s.Read(out, 2, 1));
    EXPECT_EQ(out[0], 7);
    EXPECT_FALSE(s.Read(out, 1, 1)); // never into the next entry
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_FALSE(s.Seek(0, SEEK_SET));
}

TEST(PackerStream, IsIndependentOfALookupMadeWhileItReads)
{
    STwoEntries t;
    ASSERT_EQ(PackerFindEntry(u"a.bin", &t.m_Packer), eOK);
    CPackerStream a(STREAM_READ | STREAM_SWAP_READ, &t.m_Packer);
    ASSERT_EQ(a.Open(), eOK);
    uint16_t first;
    ASSERT_TRUE(a.Read(&first, 2, 1));
    EXPECT_EQ(first, 0x0102); // bytes 01 02 swapped from little-endian 0x0201

    // A nested lookup and a whole read of another entry in between.
    ASSERT_EQ(PackerFindEntry(u"B.BIN", &t.m_Packer), eOK);
    CPackerStream b(STREAM_READ, &t.m_Packer);
    ASSERT_EQ(b.Open(), eOK);
    char text[4];
    ASSERT_TRUE(b.Read(text, 1, 4));
    EXPECT_EQ(std::string(text, 4), "efgh");

    // The first stream goes on where it was, through the binary reader.
    CStreamSource source(a);
    CBinaryReader reader(source);
    uint16_t second;
    uint32_t third;
    ASSERT_TRUE(reader.U16(second));
    ASSERT_TRUE(reader.U32(third));
    EXPECT_EQ(second, 0x0403);
    EXPECT_EQ(third, 0x08070605u);
    std::vector<uint8_t> tooMany;
    EXPECT_FALSE(reader.ArrayU8(tooMany, 1)); // the entry is used up
}

TEST(PackerStream, StreamsOnOneEntryKeepTheirOwnPlaces)
{
    STwoEntries t;
    ASSERT_EQ(PackerFindEntry(u"a.bin", &t.m_Packer), eOK);
    CPackerStream a(STREAM_READ, &t.m_Packer), b(STREAM_READ, &t.m_Packer);
    ASSERT_EQ(a.Open(), eOK);
    ASSERT_EQ(b.Open(), eOK);
    uint8_t x[3];
    ASSERT_TRUE(a.Read(x, 1, 3));
    EXPECT_EQ(x[2], 3);
    ASSERT_TRUE(b.Read(x, 1, 2));
    EXPECT_EQ(x[1], 2);
    ASSERT_TRUE(a.Read(x, 1, 1));
    EXPECT_EQ(x[0], 4);
    ASSERT_TRUE(b.Read(x, 1, 1));
    EXPECT_EQ(x[0], 3);
    // A stream made anew (here in the place of the last one) starts at its entry's beginning.
    for (int i = 0; i < 2; ++i)
    {
        CPackerStream again(STREAM_READ, &t.m_Packer);
        ASSERT_EQ(again.Open(), eOK);
        ASSERT_TRUE(again.Read(x, 1, 2));
        EXPECT_EQ(x[0], 1) << i;
    }
}

TEST(PackerStream, OpenRefusesWritingAndClosedPackers)
{
    STwoEntries t;
    ASSERT_EQ(PackerFindEntry(u"a.bin", &t.m_Packer), eOK);
    EXPECT_EQ(CPackerStream(STREAM_WRITE, &t.m_Packer).Open(), eFAILED);
    EXPECT_EQ(CPackerStream(STREAM_READ, nullptr).Open(), eFAILED);
    CPackerStream s(STREAM_READ, &t.m_Packer);
    ASSERT_EQ(s.Open(), eOK);
    s.Close();
    uint8_t b;
    EXPECT_FALSE(s.Read(&b, 1, 1));
    PackerClose(&t.m_Packer);
    EXPECT_EQ(CPackerStream(STREAM_READ, &t.m_Packer).Open(), eFAILED);
}
