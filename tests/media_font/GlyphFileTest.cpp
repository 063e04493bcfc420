// The .glyph reader from every source, its refusals, and the glyph textures of the cache pair.
#include "tests/media_font/FontTestSupport.h"

#include "engine/core/MemoryStream.h"
#include "engine/core/Packer.h"
#include "tools/pak/PackerWriter.h"

#include <gtest/gtest.h>

namespace
{
class GlyphTable : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(m_Font.Create(FONT_SCREEN, 1024), eOK);
    }
    void TearDown() override
    {
        m_Font.Release();
    }
    // The file every test starts from: a few codes at both ends of the record range.
    std::map<uint32_t, SGlyphRect> m_Rects{{32, {0.01f, 0.02f, 0.03f, 0.04f}},
                                           {65, {0.5f, 0.25f, 0.625f, 0.375f}},
                                           {255, {0.75f, 0.5f, 0.875f, 0.625f}},
                                           {256, {0.1f, 0.1f, 0.2f, 0.2f}},
                                           {287, {0.3f, 0.3f, 0.4f, 0.4f}}};
    S3DTestWorld m_World;
    CVesperFont m_Font{&m_World.m_Infos, m_World.m_pEngine};
};

void ExpectRect(const SGlyphRect* actual, const SGlyphRect& expected)
{
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(actual->m_fLeft, expected.m_fLeft);
    EXPECT_EQ(actual->m_fTop, expected.m_fTop);
    EXPECT_EQ(actual->m_fRight, expected.m_fRight);
    EXPECT_EQ(actual->m_fBottom, expected.m_fBottom);
}

TEST_F(GlyphTable, HandMadeFileFillsCodes32To255AndTheInfo)
{
    const std::vector<uint8_t> bytes = GlyphFile(m_Rects, 30, 1024.0f, 512.0f);
    ASSERT_EQ(bytes.size(), 4110u);
    ASSERT_EQ(m_Font.MakeGlyphTableFromAddress(bytes.data(), uint32_t(bytes.size())), eOK);
    ExpectRect(m_Font.GetGlyphRect(32), m_Rects[32]);
    ExpectRect(m_Font.GetGlyphRect(65), m_Rects[65]);
    ExpectRect(m_Font.GetGlyphRect(255), m_Rects[255]);
    ExpectRect(m_Font.GetGlyphRect(66), {0, 0, 0, 0});
    // Records 224 to 255 (codes 256 to 287) are read and dropped; codes below 32 never get a glyph.
    EXPECT_EQ(m_Font.GetGlyphRect(256), nullptr);
    ExpectRect(m_Font.GetGlyphRect(31), {0, 0, 0, 0});
    ExpectRect(m_Font.GetGlyphRect(10), {0, 0, 0, 0});
    const SGlyphInfo* info = m_Font.GetGlyphInfo(0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_nCharSize, 30);
    EXPECT_EQ(info->m_fAtlasWidth, 1024.0f);
    EXPECT_EQ(info->m_fAtlasHeight, 512.0f);
}

TEST_F(GlyphTable, RefusedFilesLeaveTheTableAsItWas)
{
    const std::vector<uint8_t> good = GlyphFile(m_Rects, 30);
    ASSERT_EQ(m_Font.MakeGlyphTableFromAddress(good.data(), uint32_t(good.size())), eOK);

    std::vector<uint8_t> otherRects = GlyphFile({{65, {0.9f, 0.9f, 1.0f, 1.0f}}}, 12);
    std::vector<uint8_t> shorter(otherRects.begin(), otherRects.end() - 1), longer = otherRects;
    longer.push_back(0);
    const struct
    {
        const char* m_pszCase;
        std::vector<uint8_t> m_Bytes;
    } cases[] = {
        {"4109 bytes", shorter},
        {"4111 bytes", longer},
        {"empty", {}},
        {"version 1", GlyphFile({{65, {0.9f, 0.9f, 1.0f, 1.0f}}}, 12, 1024, 256, 1)},
        {"version 3", GlyphFile({{65, {0.9f, 0.9f, 1.0f, 1.0f}}}, 12, 1024, 256, 3)},
    };
    CTempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pszCase);
        EXPECT_EQ(m_Font.MakeGlyphTableFromAddress(c.m_Bytes.empty() ? nullptr : c.m_Bytes.data(),
                                                   uint32_t(c.m_Bytes.size())),
                  eFAILED);
        // The size check holds for files and packer entries too.
        folder.Write("bad.glyph", c.m_Bytes);
        EXPECT_EQ(m_Font.LoadGlyphTableFromFile(folder.Engine("bad.glyph").c_str()), eFAILED);
        CPackerWriter writer;
        ASSERT_TRUE(writer.AddData("fonts/bad.glyph", c.m_Bytes.data(), c.m_Bytes.size()));
        ASSERT_TRUE(writer.Write(folder.Host("bad.pak")));
        SPackerFile packer{};
        ASSERT_EQ(PackerOpen(&packer, folder.Engine("bad.pak").c_str()), eOK);
        ASSERT_EQ(PackerFindEntry(u"fonts/bad.glyph", &packer), eOK);
        EXPECT_EQ(m_Font.LoadGlyphTableFromPacker(&packer), eFAILED);
        PackerClose(&packer);
        ExpectRect(m_Font.GetGlyphRect(65), m_Rects[65]);
        EXPECT_EQ(m_Font.GetGlyphInfo(0)->m_nCharSize, 30);
    }
    EXPECT_EQ(m_Font.LoadGlyphTableFromFile(folder.Engine("missing.glyph").c_str()), eFAILED);
}

TEST_F(GlyphTable, StreamThatEndsInsideTheTableChangesNothing)
{
    const std::vector<uint8_t> good = GlyphFile(m_Rects, 30);
    ASSERT_EQ(m_Font.MakeGlyphTableFromAddress(good.data(), uint32_t(good.size())), eOK);
    const std::vector<uint8_t> other = GlyphFile({{65, {0.9f, 0.9f, 1.0f, 1.0f}}}, 12);
    for (uint32_t cut : {0u, 1000u, 4096u, 4107u})
    {
        CMemoryStream stream(STREAM_READ, other.data() + 2, cut);
        stream.Open();
        EXPECT_EQ(m_Font.ReadGlyphTable(&stream), eFAILED) << cut;
        ExpectRect(m_Font.GetGlyphRect(65), m_Rects[65]);
        EXPECT_EQ(m_Font.GetGlyphInfo(0)->m_nCharSize, 30);
    }
}

TEST_F(GlyphTable, FileAndPackerSourcesReadTheSameTable)
{
    const std::vector<uint8_t> bytes = GlyphFile(m_Rects, 30);
    CTempFolder folder;
    folder.Write("main.glyph", bytes);
    CVesperFont fromFile(&m_World.m_Infos, m_World.m_pEngine);
    ASSERT_EQ(fromFile.Create(FONT_SCREEN, 16), eOK);
    EXPECT_EQ(fromFile.LoadGlyphTableFromFile(folder.Engine("main.glyph").c_str()), eOK);
    ExpectRect(fromFile.GetGlyphRect(65), m_Rects[65]);
    fromFile.Release();

    CPackerWriter writer;
    ASSERT_TRUE(writer.AddData("fonts/main.glyph", bytes.data(), bytes.size()));
    ASSERT_TRUE(writer.AddData("fonts/main.png", "png", 3));
    ASSERT_TRUE(writer.Write(folder.Host("data.pak")));
    SPackerFile packer{};
    ASSERT_EQ(PackerOpen(&packer, folder.Engine("data.pak").c_str()), eOK);
    // The two entries share the packer file: each is looked up and read on its own, as the loaders do.
    m_World.m_pEngine->m_KnownPictures.insert(u"fonts/main.png");
    ASSERT_EQ(PackerFindEntry(u"fonts/main.png", &packer), eOK);
    EXPECT_EQ(m_Font.LoadGlyphFromPacker(&packer, nullptr), eOK);
    ASSERT_EQ(PackerFindEntry(u"fonts/main.glyph", &packer), eOK);
    EXPECT_EQ(m_Font.LoadGlyphFromPacker(nullptr, &packer), eOK);
    PackerClose(&packer);
    ExpectRect(m_Font.GetGlyphRect(255), m_Rects[255]);
    C3DTexture* atlas = m_Font.GetTexture(0);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetKindFlags(), kFontTextureKind);
    EXPECT_EQ(atlas->GetTextureFlags(), kFontTextureFlags);
    // The slot holds the one reference the font keeps.
    EXPECT_EQ(m_World.m_pEngine->GetTextureRefCount(atlas), 1);
}

TEST_F(GlyphTable, PairStopsAtTheFirstFailingStep)
{
    const std::vector<uint8_t> bytes = GlyphFile(m_Rects, 30);
    CTempFolder folder;
    folder.Write("main.glyph", bytes);
    // The atlas picture does not load: the table is not read.
    EXPECT_EQ(m_Font.LoadGlyphFromFile(folder.Engine("main.png").c_str(), folder.Engine("main.glyph").c_str()),
              eFAILED);
    EXPECT_EQ(m_Font.GetGlyphInfo(0)->m_nCharSize, 0);
    m_World.m_pEngine->m_KnownPictures.insert(folder.Engine("main.png"));
    EXPECT_EQ(m_Font.LoadGlyphFromFile(folder.Engine("main.png").c_str(), folder.Engine("main.glyph").c_str()), eOK);
    EXPECT_EQ(m_Font.GetGlyphInfo(0)->m_nCharSize, 30);
    EXPECT_NE(m_Font.GetTexture(0), nullptr);
}
} // namespace
