// Picture decoding: the decoder chosen by the name, PNG depths and colour types, row order per format and
// source, bounded reads of packer entries and files, JPEG failures, TGA and raw sizes, the power-of-two
// check, the shrink and the PNG writer.
#include "engine/3d/3DTextureRaw.h"
#include "engine/3d/PictureDecoders.h"
#include "engine/core/SharedInfos.h"
#include "tests/3d_media/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace
{
enum class ESource
{
    Memory,
    Packer,
    File
};
constexpr ESource kAllSources[] = {ESource::Memory, ESource::Packer, ESource::File};

class PictureTest : public ::testing::Test
{
  protected:
    PictureTest()
    {
        InitSharedInfos(m_Infos);
    }
    ~PictureTest() override
    {
        m_Raw.Free();
    }

    // Decodes bytes named name from one source into m_Raw (freed first).
    RESULT Load(ESource source, const std::string& name, const Bytes& bytes)
    {
        m_Raw.Free();
        switch (source)
        {
        case ESource::Memory:
            return m_Raw.MakeFromAddress(bytes.data(), uint32_t(bytes.size()), Utf8ToUtf16(name).c_str());
        case ESource::Packer: {
            SPackerFixture packer;
            if (!packer.Open(name, bytes))
                return eFILE_NOT_FOUND;
            RESULT r = m_Raw.LoadFromPacker(&packer.m_Packer);
            // The reader stays inside its entry.
            EXPECT_LE(uint64_t(ftello(packer.m_Packer.m_pFile)), packer.m_nEntryOffset + bytes.size()) << name;
            return r;
        }
        case ESource::File:
            m_Folder.Write(name, bytes);
            return m_Raw.LoadFromFile(m_Folder.Engine(name).c_str());
        }
        return eFAILED;
    }

    const uint8_t* Pixel(uint32_t x, uint32_t y) const
    {
        return m_Raw.GetPixels() + (size_t(y) * m_Raw.GetWidth() + x) * (m_Raw.GetBitsPerPixel() / 8);
    }

    SSharedInfos m_Infos;
    C3DTextureRaw m_Raw{&m_Infos};
    CTempFolder m_Folder;
};

Bytes PlainTga(uint16_t w, uint16_t h, const std::function<uint8_t(uint32_t, uint32_t)>& value)
{
    STgaBytes t;
    t.Header(2, w, h, 24);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            t.Pixel(value(x, y), uint8_t(value(x, y) + 1), uint8_t(value(x, y) + 2));
    return t.m_Bytes;
}

TEST_F(PictureTest, TheDecoderIsChosenByTheLastNameComponent)
{
    struct
    {
        const char16_t* name;
        EPictureFormat format;
    } const cases[] = {
        {u"a.tga", EPictureFormat::Tga},
        {u"A.TGA", EPictureFormat::Tga},
        {u"a.png", EPictureFormat::Png},
        {u"a.PNG", EPictureFormat::Png},
        {u"a.pngg", EPictureFormat::Png},
        {u"a.jpg", EPictureFormat::Jpeg},
        {u"a.JPG", EPictureFormat::Jpeg},
        {u"a.raw", EPictureFormat::Raw},
        {u"a.RAW", EPictureFormat::Raw},
        {u"a.jpg.png", EPictureFormat::Png},
        {u"a.tga.png", EPictureFormat::Tga},
        {u"a.png.raw", EPictureFormat::Png},
        {u"a.Png", EPictureFormat::None},
        {u"a.jpeg", EPictureFormat::None},
        {u"picture", EPictureFormat::None},
        {u"maps.png\\stone.jpg", EPictureFormat::Jpeg},
        {u"maps.tga/stone.raw", EPictureFormat::Raw},
        {u"a.tga\\b/c.jpg", EPictureFormat::Jpeg},
        {u"a.png/b\\c", EPictureFormat::None},
        {u"_raw.full.Win32/menu.png", EPictureFormat::Png},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureFormatFromName(c.name), c.format) << Utf16ToUtf8(c.name);

    // The name decides, not the content: a PNG named as a TGA is refused by the TGA reader.
    SPngFixture f;
    f.m_Rows = {Bytes{1, 2, 3}};
    const Bytes png = MakePng(f);
    EXPECT_EQ(m_Raw.MakeFromAddress(png.data(), uint32_t(png.size()), u"x.png"), eOK);
    m_Raw.Free();
    EXPECT_EQ(m_Raw.MakeFromAddress(png.data(), uint32_t(png.size()), u"x.tga"), eFAILED);
    EXPECT_EQ(m_Raw.MakeFromAddress(png.data(), uint32_t(png.size()), u"x.bmp"), eFAILED);
}

TEST_F(PictureTest, PngColourTypesAndDepthsGiveTheirBitsPerPixel)
{
    struct Case
    {
        const char* what;
        SPngFixture fixture;
        uint8_t bpp;
        Bytes firstPixel; // of the single row
    };
    auto fixture = [](int type, int depth, Bytes row, uint32_t width = 1) {
        SPngFixture f;
        f.m_nColorType = type;
        f.m_nDepth = depth;
        f.m_dwWidth = width;
        f.m_Rows = {row};
        return f;
    };
    std::vector<Case> cases;
    cases.push_back({"grey 8", fixture(PNG_COLOR_TYPE_GRAY, 8, {77}), 8, {77}});
    {
        SPngFixture f = fixture(PNG_COLOR_TYPE_GRAY, 8, {77});
        f.m_bGreyTrns = true;
        f.m_wTrnsGrey = 77;
        cases.push_back({"grey + tRNS", f, 16, {77, 0}});
    }
    {
        SPngFixture f = fixture(PNG_COLOR_TYPE_PALETTE, 8, {1});
        f.m_Palette = {{10, 20, 30}, {40, 50, 60}};
        cases.push_back({"palette", f, 24, {40, 50, 60}});
        f.m_Trns = {255, 128};
        cases.push_back({"palette + tRNS", f, 32, {40, 50, 60, 128}});
    }
    cases.push_back(
        {"rgb 16", fixture(PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}), 24, {0x12, 0x56, 0x9A}});
    // Eight 1-bit pixels in one byte, 1 expanded to 255.
    cases.push_back({"grey 1", fixture(PNG_COLOR_TYPE_GRAY, 1, {0x80}, 8), 8, {255}});
    cases.push_back({"grey alpha", fixture(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {9, 200}), 16, {9, 200}});
    cases.push_back({"rgba", fixture(PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4}), 32, {1, 2, 3, 4}});

    for (const Case& c : cases)
    {
        const Bytes png = MakePng(c.fixture);
        ASSERT_FALSE(png.empty()) << c.what;
        ASSERT_EQ(Load(ESource::Memory, "p.png", png), eOK) << c.what;
        EXPECT_EQ(m_Raw.GetBitsPerPixel(), c.bpp) << c.what;
        EXPECT_EQ(m_Raw.GetWidth(), c.fixture.m_dwWidth) << c.what;
        EXPECT_EQ(Bytes(m_Raw.GetPixels(), m_Raw.GetPixels() + c.firstPixel.size()), c.firstPixel) << c.what;
        if (c.fixture.m_nDepth == 1)
        {
            EXPECT_EQ(*Pixel(1, 0), 0) << c.what;
        }
    }
}

TEST_F(PictureTest, RowOrderFollowsTheFormatAndTheSource)
{
    // 1 x 2 pictures whose top row is bright and bottom row dark.
    SPngFixture f;
    f.m_nColorType = PNG_COLOR_TYPE_GRAY;
    f.m_dwHeight = 2;
    f.m_Rows = {Bytes{250}, Bytes{5}};
    const Bytes png = MakePng(f);
    const Bytes jpeg = MakeJpeg(1, 2, 1, Bytes{250, 5});
    // TGA and raw keep the stored order: the first stored row (bright) stays in buffer row 0.
    STgaBytes tga;
    tga.Header(2, 1, 2, 24);
    tga.Pixel(250, 250, 250);
    tga.Pixel(5, 5, 5);
    Bytes raw(kRawPictureBytes, 5);
    std::fill(raw.begin(), raw.begin() + 256 * 3, uint8_t(250));

    struct
    {
        const char* name;
        const Bytes& bytes;
        bool bottomFirst[3]; // memory, packer, file
    } const cases[] = {
        {"p.png", png, {true, true, true}},
        {"p.jpg", jpeg, {false, true, true}},
        {"p.tga", tga.m_Bytes, {false, false, false}},
        {"p.raw", raw, {false, false, false}},
    };
    for (const auto& c : cases)
        for (ESource s : kAllSources)
        {
            ASSERT_EQ(Load(s, c.name, c.bytes), eOK) << c.name << " source " << int(s);
            const uint8_t row0 = *Pixel(0, 0);
            const uint8_t row1 = *Pixel(0, 1);
            if (c.bottomFirst[int(s)])
                EXPECT_TRUE(row0 < 50 && row1 > 200) << c.name << " source " << int(s);
            else
                EXPECT_TRUE(row0 > 200 && row1 < 50) << c.name << " source " << int(s);
        }
}

TEST_F(PictureTest, JpegPackerEntryIsDecodedWithinItsSizeOnly)
{
    Bytes pixels(16 * 16 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7);
    const Bytes jpeg = MakeJpeg(16, 16, 3, pixels);
    // Followed by the start of another JPEG: a reader that ran past the entry would see a second image.
    Bytes after = MakeJpeg(8, 8, 1, Bytes(64, 0));
    after.resize(20000, 0x11);

    SPackerFixture packer;
    ASSERT_TRUE(packer.Open("p.jpg", jpeg, after));
    ASSERT_EQ(m_Raw.LoadFromPacker(&packer.m_Packer), eOK);
    EXPECT_EQ(m_Raw.GetWidth(), 16);
    EXPECT_EQ(m_Raw.GetBitsPerPixel(), 24);
    EXPECT_LE(uint64_t(ftello(packer.m_Packer.m_pFile)), packer.m_nEntryOffset + jpeg.size());
    const Bytes whole(m_Raw.GetPixels(), m_Raw.GetPixels() + 16 * 16 * 3);
    m_Raw.Free();

    // Cut before its end-of-image marker, the entry still ends where its size says: the decoder gets an
    // end-of-image marker there, never the next entry's bytes, and gives the same picture.
    Bytes cut(jpeg.begin(), jpeg.end() - 2);
    SPackerFixture truncated;
    ASSERT_TRUE(truncated.Open("p.jpg", cut, after));
    ASSERT_EQ(m_Raw.LoadFromPacker(&truncated.m_Packer), eOK);
    EXPECT_LE(uint64_t(ftello(truncated.m_Packer.m_pFile)), truncated.m_nEntryOffset + cut.size());
    EXPECT_EQ(Bytes(m_Raw.GetPixels(), m_Raw.GetPixels() + 16 * 16 * 3), whole);
}

TEST_F(PictureTest, EmptyAndCorruptJpegsFailAndTheProcessLives)
{
    Bytes jpeg = MakeJpeg(8, 8, 1, Bytes(64, 128));
    Bytes corruptMarker = jpeg;
    corruptMarker[3] ^= 0xFF; // the first marker's length, now past everything
    Bytes headerOnly(jpeg.begin(), jpeg.begin() + 30);
    const Bytes cases[] = {
        Bytes{},                                         // empty
        Bytes{0x00, 0x01, 0x02, 0x03, 0x04, 0x05},       // not a JPEG
        Bytes{0xFF, 0xD8},                               // start of image only
        Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0xFF}, // a frame header without its fields
        corruptMarker,
        headerOnly,
    };
    int i = 0;
    for (const Bytes& bytes : cases)
    {
        for (ESource s : kAllSources)
        {
            const Bytes& data = bytes;
            // An empty memory block needs an address, or there is nothing to point at.
            uint8_t dummy = 0;
            RESULT r = s == ESource::Memory && data.empty() ? m_Raw.MakeFromAddress(&dummy, 0, u"e.jpg")
                                                            : Load(s, "e.jpg", data);
            EXPECT_EQ(r, eFAILED) << "case " << i << " source " << int(s);
            EXPECT_EQ(m_Raw.GetPixels(), nullptr);
        }
        ++i;
    }
}

// A JPEG of a few bytes written field by field: a quantisation table, a one-component baseline frame of the
// given size and a scan header; the library's standard Huffman tables stand in for the missing ones.
Bytes TinyJpeg(uint16_t width, uint16_t height)
{
    Bytes b{0xFF, 0xD8};
    auto segment = [&b](uint8_t marker, const Bytes& fields) {
        b.insert(b.end(), {0xFF, marker, uint8_t((fields.size() + 2) >> 8), uint8_t(fields.size() + 2)});
        b.insert(b.end(), fields.begin(), fields.end());
    };
    Bytes table{0x00};
    table.insert(table.end(), 64, 1);
    segment(0xDB, table);
    segment(0xC0, {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 1, 1, 0x11, 0});
    segment(0xDA, {1, 1, 0x00, 0, 63, 0});
    return b;
}

void WriteBE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

// CRC-32 as PNG chunks carry it.
uint32_t PngCrc(const uint8_t* data, size_t n)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

TEST_F(PictureTest, PicturesBeyondTheSizeBoundsAreRefusedBeforeAnythingIsAllocated)
{
    SLogFile log(m_Infos);
    // 40000 x 40000 pixels claimed by 94 bytes; the decoder would have asked for 1.5 GB and more.
    const Bytes hugeJpeg = TinyJpeg(40000, 40000);
    EXPECT_LT(hugeJpeg.size(), 100u);
    // A PNG of one pixel whose header, checksum and all, now says 40000 x 40000.
    SPngFixture onePixel;
    onePixel.m_Rows = {Bytes{1, 2, 3}};
    Bytes hugePng = MakePng(onePixel);
    WriteBE32(hugePng.data() + 16, 40000);
    WriteBE32(hugePng.data() + 20, 40000);
    WriteBE32(hugePng.data() + 29, PngCrc(hugePng.data() + 12, 17));
    // A run-length TGA whose packets could fill 8193 x 8 pixels.
    STgaBytes wideTga;
    wideTga.Header(10, 8193, 8, 24);
    for (int k = 0; k < 8193 * 8 / 128 + 1; ++k)
    {
        wideTga.U8(0xFF);
        wideTga.Pixel(1, 2, 3);
    }
    struct
    {
        const char* name;
        Bytes bytes;
        const char* line;
    } const cases[] = {
        {"huge.jpg", hugeJpeg, "DecodeJpeg refused a picture of 40000 x 40000 pixels"},
        {"wide.jpg", TinyJpeg(8193, 8), "DecodeJpeg refused a picture of 8193 x 8 pixels"},
        {"huge.png", hugePng, "DecodePng refused a picture of 40000 x 40000 pixels"},
        {"wide.tga", wideTga.m_Bytes, "DecodeTga refused a picture of 8193 x 8 pixels"},
    };
    for (const auto& c : cases)
        for (ESource s : kAllSources)
        {
            EXPECT_EQ(Load(s, c.name, c.bytes), eFAILED) << c.name << " source " << int(s);
            EXPECT_EQ(m_Raw.GetPixels(), nullptr);
            EXPECT_NE(log.Text().find(c.line), std::string::npos) << c.name;
        }
    // At the bound a picture decodes.
    for (ESource s : kAllSources)
    {
        ASSERT_EQ(Load(s, "bound.jpg", MakeJpeg(8192, 8, 1, Bytes(8192 * 8, 77))), eOK) << int(s);
        EXPECT_EQ(m_Raw.GetWidth(), 8192);
    }
}

TEST_F(PictureTest, TgaPlainAndRunLength)
{
    // Plain 2 x 1, 32 bits: B, G, R, A in the file become R, G, B, A.
    STgaBytes plain;
    plain.Header(2, 2, 1, 32);
    for (uint8_t v : {1, 2, 3, 4, 5, 6, 7, 8})
        plain.U8(v);
    for (ESource s : kAllSources)
    {
        ASSERT_EQ(Load(s, "p.tga", plain.m_Bytes), eOK);
        EXPECT_EQ(Bytes(m_Raw.GetPixels(), m_Raw.GetPixels() + 8), (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
    }

    // Run-length 3 x 2: a run of 4, then a raw packet of 2. Exactly 6 pixels fit.
    auto runLength = [](uint8_t lastRawCount) {
        STgaBytes t;
        t.Header(10, 3, 2, 24);
        t.U8(0x80 + 3); // run of 4
        t.Pixel(9, 8, 7);
        t.U8(uint8_t(lastRawCount - 1));
        for (uint8_t k = 0; k < lastRawCount; ++k)
            t.Pixel(k, k, k);
        return t.m_Bytes;
    };
    for (ESource s : kAllSources)
    {
        ASSERT_EQ(Load(s, "r.tga", runLength(2)), eOK);
        EXPECT_EQ(Bytes(Pixel(0, 0), Pixel(0, 0) + 3), (Bytes{9, 8, 7}));
        EXPECT_EQ(Bytes(Pixel(0, 1), Pixel(0, 1) + 3), (Bytes{9, 8, 7}));
        EXPECT_EQ(Bytes(Pixel(2, 1), Pixel(2, 1) + 3), (Bytes{1, 1, 1}));
        // One pixel more in the last packet overflows the picture.
        EXPECT_EQ(Load(s, "r.tga", runLength(3)), eFAILED);
        // One pixel less leaves it incomplete.
        EXPECT_EQ(Load(s, "r.tga", runLength(1)), eFAILED);
    }

    struct
    {
        const char* what;
        Bytes bytes;
    } refusals[] = {
        {"16 bits",
         [] {
             STgaBytes t;
             t.Header(2, 1, 1, 16);
             t.U16(0);
             return t.m_Bytes;
         }()},
        {"width 0",
         [] {
             STgaBytes t;
             t.Header(2, 0, 1, 24);
             t.Pixel(0, 0, 0);
             return t.m_Bytes;
         }()},
        {"colour-mapped",
         [] {
             STgaBytes t;
             t.Header(1, 1, 1, 24);
             t.Pixel(0, 0, 0);
             return t.m_Bytes;
         }()},
        {"short header", Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
        // Pixel bytes beyond what follows the header: refused before a 16 GB buffer is asked for.
        {"plain too large",
         [] {
             STgaBytes t;
             t.Header(2, 65535, 65535, 32);
             t.Pixel(1, 2, 3);
             return t.m_Bytes;
         }()},
        {"plain one byte short",
         [] {
             Bytes b = PlainTga(2, 2, [](uint32_t, uint32_t) { return 1; });
             b.pop_back();
             return b;
         }()},
        {"run-length too large",
         [] {
             STgaBytes t;
             t.Header(10, 65535, 65535, 32);
             t.U8(0xFF);
             t.Pixel(1, 2, 3);
             t.U8(0);
             return t.m_Bytes;
         }()},
    };
    for (const auto& r : refusals)
        for (ESource s : kAllSources)
            EXPECT_EQ(Load(s, "bad.tga", r.bytes), eFAILED) << r.what << " source " << int(s);
}

TEST_F(PictureTest, RawPicturesMustHaveTheirExactSize)
{
    for (ESource s : kAllSources)
    {
        EXPECT_EQ(Load(s, "p.raw", Bytes(kRawPictureBytes - 1, 1)), eFAILED);
        EXPECT_EQ(Load(s, "p.raw", Bytes(kRawPictureBytes + 1, 1)), eFAILED);
        ASSERT_EQ(Load(s, "p.raw", Bytes(kRawPictureBytes, 1)), eOK);
        EXPECT_EQ(m_Raw.GetWidth(), 256);
        EXPECT_EQ(m_Raw.GetHeight(), 256);
        EXPECT_EQ(m_Raw.GetBitsPerPixel(), 24);
    }
}

TEST_F(PictureTest, PicturesAboveTheDeviceMaximumAreShrunkByAveraging)
{
    m_Infos.m_dwMaxTextureWidth = 4;
    m_Infos.m_dwMaxTextureHeight = 4;
    // 8 x 2 becomes 4 x 2: each pixel the mean of 2 x 1 sources, channel by channel.
    ASSERT_EQ(
        Load(ESource::Memory, "a.tga", PlainTga(8, 2, [](uint32_t x, uint32_t y) { return uint8_t(10 * x + y); })),
        eOK);
    EXPECT_EQ(m_Raw.GetWidth(), 4);
    EXPECT_EQ(m_Raw.GetHeight(), 2);
    EXPECT_EQ(*Pixel(1, 1), (21 + 31) / 2);
    EXPECT_EQ(Pixel(1, 1)[2], (23 + 33) / 2);

    // 8 x 8 becomes 4 x 4 over 2 x 2 blocks, the remainder dropped: (1 + 2 + 2 + 2) / 4 = 1.
    ASSERT_EQ(Load(ESource::Memory, "b.tga",
                   PlainTga(8, 8, [](uint32_t x, uint32_t y) { return uint8_t(x == 0 && y == 0 ? 1 : 2); })),
              eOK);
    EXPECT_EQ(m_Raw.GetWidth(), 4);
    EXPECT_EQ(*Pixel(0, 0), 1);
    EXPECT_EQ(*Pixel(1, 0), 2);

    // Within the maximum, or with a size that is not a power of two, nothing changes.
    ASSERT_EQ(Load(ESource::Memory, "c.tga", PlainTga(4, 4, [](uint32_t, uint32_t) { return 3; })), eOK);
    EXPECT_EQ(m_Raw.GetWidth(), 4);
    ASSERT_EQ(Load(ESource::Memory, "d.tga", PlainTga(6, 4, [](uint32_t, uint32_t) { return 3; })), eOK);
    EXPECT_EQ(m_Raw.GetWidth(), 6);
    m_Infos.m_dwMaxTextureWidth = 3; // a maximum that is not a power of two is ignored
    ASSERT_EQ(Load(ESource::Memory, "e.tga", PlainTga(8, 2, [](uint32_t, uint32_t) { return 3; })), eOK);
    EXPECT_EQ(m_Raw.GetWidth(), 8);
}

TEST_F(PictureTest, PowerOfTwoCheckNamesItsSourceAndNeverHidesADecodeFailure)
{
    const Bytes picture = PlainTga(640, 480, [](uint32_t x, uint32_t) { return uint8_t(x); });
    m_Infos.m_dwMaxTextureWidth = 512;
    m_Infos.m_dwMaxTextureHeight = 512;
    m_Infos.m_bTexturePow2 = 1;
    EXPECT_EQ(Load(ESource::File, "p.tga", picture), eTEXTURE_NOT_POW2);
    EXPECT_EQ(m_Infos.m_LastResult, eTEXTURE_NOT_POW2);
    EXPECT_EQ(Load(ESource::Packer, "p.tga", picture), eTEXTURE_NOT_POW2);
    EXPECT_EQ(Load(ESource::Memory, "p.tga", picture), eTEXTURE_NOT_POW2_ADDRESS);
    EXPECT_EQ(m_Infos.m_LastResult, eTEXTURE_NOT_POW2_ADDRESS);
    // A picture that does not decode reports the decode failure.
    for (ESource s : kAllSources)
        EXPECT_EQ(Load(s, "bad.tga", Bytes{1, 2, 3}), eFAILED);

    m_Infos.m_bTexturePow2 = 0;
    ASSERT_EQ(Load(ESource::File, "p.tga", picture), eOK);
    EXPECT_EQ(m_Raw.GetWidth(), 640) << "not a power of two: not shrunk";
    EXPECT_EQ(m_Raw.GetHeight(), 480);
}

TEST_F(PictureTest, MissingAndUnreadableSources)
{
    EXPECT_EQ(m_Raw.LoadFromFile(m_Folder.Engine("none.png").c_str()), eFILE_NOT_FOUND);
    EXPECT_EQ(m_Infos.m_LastResult, eFILE_NOT_FOUND);
    // A width beyond the 16-bit fields is refused.
    SPngFixture wide;
    wide.m_nColorType = PNG_COLOR_TYPE_GRAY;
    wide.m_nDepth = 1;
    wide.m_dwWidth = 70000;
    wide.m_Rows = {Bytes((70000 + 7) / 8, 0)};
    EXPECT_EQ(Load(ESource::Memory, "w.png", MakePng(wide)), eFAILED);
    // A PNG cut short fails in every source.
    SPngFixture f;
    f.m_dwWidth = 4;
    f.m_Rows = {Bytes(12, 1)};
    Bytes png = MakePng(f);
    png.resize(png.size() - 20);
    for (ESource s : kAllSources)
        EXPECT_EQ(Load(s, "cut.png", png), eFAILED);
}

TEST_F(PictureTest, SaveToPngWritesRowZeroFirstAndClosesItsFile)
{
    const uint8_t pixels[2 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_EQ(m_Raw.CreateCopy(2, 2, 24, pixels), eOK);
    const std::u16string path = m_Folder.Engine("out.png");
    ASSERT_EQ(m_Raw.SaveToPNG(path.c_str()), eOK);
    m_Raw.Free();
    // Read back, row 0 of the file lands at the bottom.
    C3DTextureRaw back(&m_Infos);
    ASSERT_EQ(back.LoadFromFile(path.c_str()), eOK);
    EXPECT_EQ(back.GetBitsPerPixel(), 24);
    EXPECT_EQ(Bytes(back.GetPixels(), back.GetPixels() + 12), (Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
    back.Free();

    ASSERT_EQ(m_Raw.CreateCopy(2, 2, 24, pixels), eOK);
    EXPECT_EQ(m_Raw.SaveToPNG(m_Folder.Engine("out.bmp").c_str()), eFAILED);
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Host("out.bmp")));
    EXPECT_EQ(m_Raw.SaveToPNG(m_Folder.Engine("missing/out.png").c_str()), eFILE_NOT_WRITABLE);
    EXPECT_EQ(m_Infos.m_LastResult, eFILE_NOT_WRITABLE);

    // A write error inside the library: the file is still closed.
    std::filesystem::create_symlink("/dev/full", m_Folder.Host("full.png"));
    const int before = CountOpenFiles();
    EXPECT_EQ(m_Raw.SaveToPNG(m_Folder.Engine("full.png").c_str()), eFAILED);
    EXPECT_EQ(CountOpenFiles(), before);
    m_Raw.Free();

    // A depth the writer does not know is refused before the file is opened, so it is not emptied.
    m_Folder.Write("keep.png", std::string("old"));
    ASSERT_EQ(m_Raw.CreateCopy(1, 1, 12, pixels), eOK);
    EXPECT_EQ(m_Raw.SaveToPNG(m_Folder.Engine("keep.png").c_str()), eFAILED);
    EXPECT_EQ(std::filesystem::file_size(m_Folder.Host("keep.png")), 3u);
}
} // namespace
