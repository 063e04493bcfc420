// The paged font: the charset reader from every source and its refusals, page textures, drawing by page
// and MapCharacters.
#include "tests/media_font/FontTestSupport.h"

#include "engine/core/MemoryStream.h"
#include "engine/core/Packer.h"
#include "engine/core/ParamText.h"
#include "engine/media/VesperPagedFont.h"
#include "tools/pak/PackerWriter.h"

#include <gtest/gtest.h>

namespace
{
// Two pages: page 0 with letters 1 unit wide at char size 16, page 1 with char size 32 (so its 32-pixel
// glyphs are 1 unit wide too, and its 64-pixel "A" slot 2 units).
std::vector<STestPage> TwoPages()
{
    // Page 0 leaves its char size at the default, which the first test below reads back as 16, so
    // a 16-pixel rectangle measures 1 unit.
    STestPage p0, p1;
    p0.m_dwValueA = 0x11111111;
    p0.m_dwValueB = 0x22222222;
    p0.m_Characters = {u'x', u'y', u'z'};
    // Each letter gets its own left edge, a step of 1/64 from the one before, so a test can tell
    // which entry it was given: "C" is 2/64.
    for (uint32_t c = u'A'; c <= u'Z'; ++c)
        p0.m_Rects[c] = RectOfWidth(16, float(c - u'A') / 64.0f);
    p0.m_Rects[10] = RectOfWidth(16); // a line feed stays a line feed whatever the page holds
    p1.m_dwValueA = 7;
    p1.m_dwValueB = 8;
    p1.m_Characters = {0x3042, 0x3044};
    p1.m_nCharSize = 32;
    p1.m_fAtlasHeight = 512;
    // The left edges 0.5 and 0.75 do not lie on page 0's "A" and "B", so a lookup that falls back
    // to page 0 shows up at once.
    p1.m_Rects[0x41] = RectOfWidth(64, 0.5f);
    p1.m_Rects[0x42] = RectOfWidth(32, 0.75f);
    return {p0, p1};
}

// Gives each test a font already loaded with the two pages. The world is declared before the font
// because the font's initialiser takes pointers from it; members die in reverse order, so the font
// also goes first.
class PagedFont : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The capacity counts quads for each page, not for the whole font: two pages give a mesh
        // of 2 * 1024 * 6 vertices.
        ASSERT_EQ(m_Font.Create(FONT_SCREEN, 1024), eOK);
        // The last argument is the number of textures the file announces. It limits what
        // SetCharsetTextures and SetPageTexture accept later.
        m_File = CharsetFile(TwoPages(), 2);
        ASSERT_EQ(m_Font.MakeCharsetFromAddress(m_File.data(), uint32_t(m_File.size())), eOK);
    }
    void TearDown() override
    {
        m_Font.Release();
    }
    // Draws at scale 1 with a line height of 10 and keeps the pen's end position in m_End. The
    // result refers to the recorder's live list, so the next call clears what an earlier one
    // returned.
    const std::vector<SDraw>& Render(const std::u16string& text, D3DVECTOR at = {0, 0, 0})
    {
        Recording(m_Font)->m_Drawn.clear();
        m_End = m_Font.RenderText(text.c_str(), at, 0, 0xFFFFFFFF, 1.0f, 10.0f, nullptr, nullptr, 0);
        return Recording(m_Font)->m_Drawn;
    }
    // Looks mainly at values of page 1, so a reader that replaced or dropped only part of the old
    // charset is noticed.
    void ExpectTwoPages()
    {
        EXPECT_EQ(m_Font.GetPageCount(), 2u);
        EXPECT_EQ(m_Font.GetTextureCount(), 2u);
        // The high byte of a code is its page and the low byte its slot: 0x141 is slot 0x41 of
        // page 1.
        EXPECT_EQ(m_Font.GetGlyphRect(0x141)->m_fLeft, 0.5f);
        EXPECT_EQ(m_Font.GetGlyphInfo(1)->m_nCharSize, 32);
    }
    std::vector<uint8_t> m_File;
    D3DVECTOR m_End{};
    S3DTestWorld m_World;
    CVesperPagedFont m_Font{&m_World.m_Infos, m_World.m_pEngine};
};

TEST_F(PagedFont, HandMadeFileFillsPagesGlyphsInfosAndTheMesh)
{
    ExpectTwoPages();
    const SCharsetPage* p0 = m_Font.GetPage(0);
    const SCharsetPage* p1 = m_Font.GetPage(1);
    ASSERT_TRUE(p0 && p1);
    EXPECT_EQ(p0->m_dwValueA, 0x11111111u);
    EXPECT_EQ(p0->m_dwValueB, 0x22222222u);
    ASSERT_EQ(p0->m_dwCharacterCount, 3u);
    EXPECT_EQ(p0->m_pCharacters[2], u'z');
    EXPECT_EQ(p1->m_dwValueA, 7u);
    ASSERT_EQ(p1->m_dwCharacterCount, 2u);
    EXPECT_EQ(p1->m_pCharacters[1], 0x3044);
    // The index equal to the page count is the first one refused.
    EXPECT_EQ(m_Font.GetPage(2), nullptr);
    // Entry c is code c, on every page, control codes included.
    EXPECT_EQ(m_Font.GetGlyphRect(u'C')->m_fLeft, 2.0f / 64.0f);
    EXPECT_EQ(m_Font.GetGlyphRect(0x142)->m_fLeft, 0.75f);
    EXPECT_GT(m_Font.GetGlyphRect(10)->m_fRight, 0.0f);
    // 0x200 is slot 0 of page 2, which the font does not have.
    EXPECT_EQ(m_Font.GetGlyphRect(0x200), nullptr);
    EXPECT_EQ(m_Font.GetGlyphInfo(0)->m_nCharSize, 16);
    EXPECT_EQ(m_Font.GetGlyphInfo(1)->m_fAtlasHeight, 512.0f);
    // One group of capacity quads per page.
    EXPECT_EQ(m_Font.GetMesh()->GetGroupCount(), 2u);
    // A quad takes six vertices, two triangles that share none, so the mesh holds 12288.
    EXPECT_EQ(m_Font.GetMesh()->GetVertexCount(), 2u * 1024 * 6);
}

TEST_F(PagedFont, FileAndPackerSourcesReadTheSameCharset)
{
    CTempFolder folder;
    folder.Write("main.charset", m_File);
    CVesperPagedFont fromFile(&m_World.m_Infos, m_World.m_pEngine);
    ASSERT_EQ(fromFile.Create(FONT_SCREEN, 8), eOK);
    ASSERT_EQ(fromFile.LoadCharsetFromFile(folder.Engine("main.charset").c_str()), eOK);
    EXPECT_EQ(fromFile.GetGlyphRect(0x141)->m_fLeft, 0.5f);
    // The same file with a capacity of 8 gives 96 vertices: the mesh size comes from Create and
    // the page count together.
    EXPECT_EQ(fromFile.GetMesh()->GetVertexCount(), 2u * 8 * 6);
    fromFile.Release();

    CPackerWriter writer;
    ASSERT_TRUE(writer.AddData("fonts/main.charset", m_File.data(), m_File.size()));
    ASSERT_TRUE(writer.Write(folder.Host("data.pak")));
    SPackerFile packer{};
    ASSERT_EQ(PackerOpen(&packer, folder.Engine("data.pak").c_str()), eOK);
    // The entry has to be found before loading, since LoadCharsetFromPacker receives only the
    // packer and no name.
    ASSERT_EQ(PackerFindEntry(u"fonts/main.charset", &packer), eOK);
    CVesperPagedFont fromPacker(&m_World.m_Infos, m_World.m_pEngine);
    ASSERT_EQ(fromPacker.Create(FONT_SCREEN, 8), eOK);
    EXPECT_EQ(fromPacker.LoadCharsetFromPacker(&packer), eOK);
    EXPECT_EQ(fromPacker.GetPage(1)->m_pCharacters[0], 0x3042);
    PackerClose(&packer);
    fromPacker.Release();
    EXPECT_EQ(m_Font.LoadCharsetFromFile(folder.Engine("missing.charset").c_str()), eFAILED);
}

// Every broken file is offered to the same loaded font, which must come through each refusal with
// its pages, infos and mesh as they were.
TEST_F(PagedFont, RefusedFilesKeepThePreviousPages)
{
    std::vector<STestPage> one(1);
    one[0].m_Characters = {1, 2, 3};
    const std::vector<uint8_t> valid = CharsetFile(one, 1);
    std::vector<uint8_t> hugePages = valid, hugeCount = valid, truncated = valid, cutInRecord = valid;
    // The page count lies at byte 2 and the first page record starts at byte 10. A count this
    // large no longer fits 32 bits once multiplied by the 12 fixed bytes of a record.
    WriteLE32(hugePages.data() + 2, 0xFFFFFFFF);
    WriteLE32(hugeCount.data() + 10 + 8, 0x7FFFFFFF); // the page's character count
    // The infos end the file, so losing one byte leaves the last of them incomplete.
    truncated.pop_back();
    // Keeps the 10-byte header, the 12 fixed bytes of the record and only three bytes of its
    // character list.
    cutInRecord.resize(10 + 12 + 3);
    // A page number is the high byte of a 16-bit code, so codes reach 256 pages at most; this is
    // one more.
    std::vector<STestPage> many(257);
    const struct
    {
        const char* m_pszCase;
        std::vector<uint8_t> m_Bytes;
    } cases[] = {
        {"version 5", CharsetFile(one, 1, 5)},
        {"version 7", CharsetFile(one, 1, 7)},
        {"page count 0xFFFFFFFF", hugePages},
        {"257 pages", CharsetFile(many, 1)},
        {"more textures than pages", CharsetFile(one, 2)},
        {"character count beyond the file", hugeCount},
        {"truncated infos", truncated},
        {"truncated page record", cutInRecord},
        {"empty", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pszCase);
        // Accepts any negative result, because the kind of error is not part of what is tested
        // here.
        EXPECT_LT(m_Font.MakeCharsetFromAddress(c.m_Bytes.data(), uint32_t(c.m_Bytes.size())), 0);
        ExpectTwoPages();
        EXPECT_EQ(m_Font.GetMesh()->GetGroupCount(), 2u);
    }
    // The same file unbroken reads, and replaces the pages.
    EXPECT_EQ(m_Font.MakeCharsetFromAddress(valid.data(), uint32_t(valid.size())), eOK);
    EXPECT_EQ(m_Font.GetPageCount(), 1u);
    // The mesh follows the new page count, so the second group is gone.
    EXPECT_EQ(m_Font.GetMesh()->GetGroupCount(), 1u);
}

TEST_F(PagedFont, CodeOfPageOneDrawsFromGroupOneWithPageOnesInfo)
{
    const std::vector<SDraw>& drawn = Render(u"\u0141");
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].m_Groups.size(), 2u);
    // A group without glyphs still appears in the draw, with nothing to draw.
    EXPECT_EQ(drawn[0].m_Groups[0].m_Record.m_nPrimitiveCount, 0);
    const SDrawnGroup& g1 = drawn[0].m_Groups[1];
    // Page 1's vertices start after the whole capacity of page 0, at 1024 * 6 = 6144, however few
    // quads page 0 uses.
    EXPECT_EQ(g1.m_Record.m_nBaseVertex, 1024 * 6);
    EXPECT_EQ(g1.m_Record.m_nStartIndex, 1024 * 6);
    EXPECT_EQ(g1.m_Record.m_nVertexCount, 6);
    EXPECT_EQ(g1.m_Record.m_nIndexCount, 6);
    EXPECT_EQ(g1.m_Record.m_nPrimitiveCount, 2);
    ASSERT_EQ(g1.m_Vertices.size(), 6u);
    // 64 atlas pixels at char size 32: 2 units, where page 0's size would give 4.
    EXPECT_FLOAT_EQ(g1.m_Vertices[1].x - g1.m_Vertices[0].x, 2.0f);
    EXPECT_FLOAT_EQ(g1.m_Vertices[0].u, 0.5f);
    // Drawing from x = 0 puts the first vertex at 0.5, and the end keeps that half unit: 0.5 + 2.
    // MeasureText below returns the bare width of 2.
    EXPECT_FLOAT_EQ(m_End.x, 2.5f);
    EXPECT_FLOAT_EQ(m_Font.MeasureText(u"\u0141", 1, 10).x, 2.0f);
}

TEST_F(PagedFont, LineMixingTwoPagesFillsEachGroupSeparately)
{
    const std::vector<SDraw>& drawn = Render(u"A\u0142B\u0141C");
    ASSERT_EQ(drawn.size(), 1u);
    const SDrawnGroup &g0 = drawn[0].m_Groups[0], &g1 = drawn[0].m_Groups[1];
    // Three letters of page 0 make 3 * 6 vertices, and the two codes of page 1 make 2 * 6,
    // although they alternate in the text.
    EXPECT_EQ(g0.m_Record.m_nVertexCount, 18);
    EXPECT_EQ(g0.m_Record.m_nPrimitiveCount, 6);
    EXPECT_EQ(g1.m_Record.m_nVertexCount, 12);
    EXPECT_EQ(g1.m_Record.m_nPrimitiveCount, 4);
    // The pen runs on across the pages: A (1), 0x142 (1), B (1), 0x141 (2), C (1).
    const float starts0[3] = {0.5f, 2.5f, 5.5f}, starts1[2] = {1.5f, 3.5f};
    // Vertex 6 * i is the first one of quad i within its group.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(g0.m_Vertices[size_t(6 * i)].x, starts0[i]) << i;
    for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ(g1.m_Vertices[size_t(6 * i)].x, starts1[i]) << i;
    EXPECT_FLOAT_EQ(m_End.x, 6.5f);
}

TEST_F(PagedFont, CodesBeyondThePagesAreNeitherDrawnNorMeasured)
{
    // 0x0541 asks for page 5 and 0xFFFF for page 255, while the font has pages 0 and 1.
    const std::u16string text = u"A\u0541\uFFFFB\nC";
    const std::vector<SDraw>& drawn = Render(text);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].Quads(), 3u);
    EXPECT_FLOAT_EQ(m_End.y, 20.0f); // the text still reaches its end
    const D3DVECTOR size = m_Font.MeasureText(text.c_str(), 1, 10);
    // The widest line is "AB" at 1 + 1 units; the two unknown codes between them add nothing.
    EXPECT_FLOAT_EQ(size.x, 2.0f);
    EXPECT_FLOAT_EQ(size.y, 20.0f);
    char16_t out[16];
    // Wrapping keeps the unknown codes in its output even though they have no width: four codes go
    // in and the same four come out, with no break added.
    EXPECT_EQ(m_Font.WrapText(1, 0, u"A\u0541\u0541B", out, 16, 2, u' ', nullptr, nullptr), 4u);
    EXPECT_EQ(std::u16string(out), u"A\u0541\u0541B");
    // A line feed is a line feed even where page 0 has a rectangle for it.
    EXPECT_FLOAT_EQ(m_Font.MeasureText(u"A\nB", 1, 10).y, 20.0f);
}

TEST_F(PagedFont, LongTextIsDrawnInChunksOnOneLine)
{
    std::u16string text;
    // Even positions take page 1 and odd ones page 0, so both groups fill at the same pace.
    for (int i = 0; i < 1500; ++i)
        text += (i % 2) ? u'A' : char16_t(0x142);
    const std::vector<SDraw>& drawn = Render(text, {0, 40, 0});
    // The 1024 quads of a chunk are counted over all pages: the first draw ends with each group
    // only half full at 512 quads, and 1500 - 1024 = 476 remain.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].Quads(), 1024u);
    EXPECT_EQ(drawn[1].Quads(), 476u);
    EXPECT_EQ(drawn[0].m_Groups[0].m_Record.m_nVertexCount, 512 * 6);
    EXPECT_EQ(drawn[0].m_Groups[1].m_Record.m_nVertexCount, 512 * 6);
    // Character 1024 is at an even position, so it opens the second chunk in page 1's group, at
    // 0.5 + 1024.
    EXPECT_FLOAT_EQ(drawn[1].m_Groups[1].m_Vertices[0].x, 1024.5f);
    EXPECT_FLOAT_EQ(m_End.x, 1500.5f);
    // Starting at 40, one line of 10 ends at 50: the break between chunks does not count as a new
    // line.
    EXPECT_FLOAT_EQ(m_End.y, 50.0f);
}

TEST_F(PagedFont, CharsetTexturesGoToTheirPagesGroups)
{
    C3DTexture* t0 = m_World.m_pEngine->CreateTexture(kFontTextureKind, kFontTextureFlags);
    C3DTexture* t1 = m_World.m_pEngine->CreateTexture(kFontTextureKind, kFontTextureFlags);
    C3DTexture* t2 = m_World.m_pEngine->CreateTexture(kFontTextureKind, kFontTextureFlags);
    C3DTexture* three[3] = {t0, t1, t2};
    // More than the file announced: nothing changes.
    EXPECT_EQ(m_Font.SetCharsetTextures(three, 3), eFAILED);
    EXPECT_EQ(m_Font.GetTexture(0), nullptr);
    EXPECT_EQ(m_Font.GetTexture(1), nullptr);
    EXPECT_EQ(m_Font.SetCharsetTextures(three, 2), eOK);
    EXPECT_EQ(m_Font.GetTexture(0), t0);
    EXPECT_EQ(m_Font.GetTexture(1), t1);
    // Each group holds its own reference beside the creator's.
    EXPECT_EQ(m_World.m_pEngine->GetTextureRefCount(t0), 2);
    // Gives up the creator's references. The first two textures live on through the groups, and
    // the third was never set on the font.
    for (C3DTexture* t : three)
        m_World.m_pEngine->DeleteTexture(t);
    EXPECT_EQ(m_World.m_pEngine->GetTextureRefCount(t1), 1);
    const std::vector<SDraw>& drawn = Render(u"A\u0141");
    EXPECT_EQ(drawn[0].m_Groups[0].m_pTexture, t0);
    EXPECT_EQ(drawn[0].m_Groups[1].m_pTexture, t1);

    // Cloning shares both pages' textures.
    CVesperPagedFont copy(&m_World.m_Infos, m_World.m_pEngine);
    ASSERT_EQ(copy.Clone(&m_Font, 32), eOK);
    EXPECT_EQ(copy.GetTexture(1), t1);
    // The clone's group takes a reference of its own to the same texture, and releasing the clone
    // gives it back.
    EXPECT_EQ(m_World.m_pEngine->GetTextureRefCount(t1), 2);
    EXPECT_EQ(copy.GetPage(1)->m_pCharacters[1], 0x3044);
    EXPECT_EQ(copy.GetGlyphRect(0x141)->m_fLeft, 0.5f);
    EXPECT_EQ(copy.GetMesh()->GetVertexCount(), 2u * 32 * 6);
    copy.Release();
    EXPECT_EQ(m_World.m_pEngine->GetTextureRefCount(t1), 1);
    // A paged font is cloned only from a paged font.
    CVesperFont plain(&m_World.m_Infos, m_World.m_pEngine);
    ASSERT_EQ(plain.Create(FONT_SCREEN, 8), eOK);
    EXPECT_EQ(copy.Clone(&plain, 8), eFAILED);
    // A plain font takes the first page of a paged one, and nothing from a paged font without pages.
    EXPECT_EQ(plain.Clone(&m_Font, 8), eOK);
    EXPECT_EQ(plain.GetTexture(0), t0);
    EXPECT_EQ(plain.GetGlyphRect(u'C')->m_fLeft, 2.0f / 64.0f);
    // A plain font has a single page of 256 entries, so codes from 0x100 up have no rectangle.
    EXPECT_EQ(plain.GetGlyphRect(0x141), nullptr);
    CVesperPagedFont empty(&m_World.m_Infos, m_World.m_pEngine);
    ASSERT_EQ(empty.Create(FONT_SCREEN, 8), eOK);
    // A charset without pages is a valid file; it only leaves nothing for a plain font to take.
    const std::vector<uint8_t> none = CharsetFile({}, 0);
    ASSERT_EQ(empty.MakeCharsetFromAddress(none.data(), uint32_t(none.size())), eOK);
    EXPECT_EQ(plain.Clone(&empty, 8), eFAILED);
    empty.Release();
    plain.Release();
}

TEST_F(PagedFont, PagesServeTheCharsetsOfEitherWordAndTakeTheirTexturesOneByOne)
{
    // Page 1's words are 7 and 8: character sets 1, 2 and 4 from the first, 8 from the second.
    EXPECT_TRUE(m_Font.PageServesCharset(1, 4));
    EXPECT_TRUE(m_Font.PageServesCharset(1, 8));
    // One shared bit is enough: 16 is in neither word, but 8 is in the second.
    EXPECT_TRUE(m_Font.PageServesCharset(1, 16 | 8));
    EXPECT_FALSE(m_Font.PageServesCharset(1, 16));
    // An empty mask shares no bit with any word, so it matches no page.
    EXPECT_FALSE(m_Font.PageServesCharset(0, 0));
    EXPECT_FALSE(m_Font.PageServesCharset(2, 0xFFFFFFFF)); // no such page

    C3DTexture* t = m_World.m_pEngine->CreateTexture(kFontTextureKind, kFontTextureFlags);
    EXPECT_EQ(m_Font.SetPageTexture(2, t), eFAILED); // beyond the two pictures the file announced
    ASSERT_EQ(m_Font.SetPageTexture(1, t), eOK);
    EXPECT_EQ(m_Font.GetTexture(0), nullptr);
    EXPECT_EQ(m_Font.GetTexture(1), t);
    EXPECT_EQ(m_World.m_pEngine->GetTextureRefCount(t), 2); // the group's and the creator's
    // A null texture clears the page and gives back the group's reference.
    ASSERT_EQ(m_Font.SetPageTexture(1, nullptr), eOK);
    EXPECT_EQ(m_Font.GetTexture(1), nullptr);
    EXPECT_EQ(m_World.m_pEngine->GetTextureRefCount(t), 1);
    m_World.m_pEngine->DeleteTexture(t);
    // With the group's reference already gone, the creator's was the last one, so nothing stays
    // alive.
    EXPECT_EQ(m_World.m_pEngine->m_nTexturesAlive, 0);
}

TEST(PagedFontPageNames, ComeFromTheTexturePathKeyFormattedWithThePageNumber)
{
    const struct
    {
        // Null means that no parameter object is passed at all; the name then comes from the same
        // default pattern as when the key is absent.
        const char* m_pszParams;
        uint32_t m_dwPage;
        const char16_t* m_pszName;
    } cases[] = {
        {"[MAIN_FONT]\nMAIN_FONT_CHARSET_TEXTURE_PATH = fonts/page.%d.png\n", 1, u"fonts/page.1.png"},
        {"[MAIN_FONT]\nMAIN_FONT_CHARSET_TEXTURE_PATH = p%03d.png\n", 12, u"p012.png"},
        {"[MAIN_FONT]\nOTHER = x\n", 0, u"charset.0.png"},
        {nullptr, 255, u"charset.255.png"},
        // A pattern from data that asks for text gets nothing for it.
        {"[MAIN_FONT]\nMAIN_FONT_CHARSET_TEXTURE_PATH = page%s.png\n", 3, u"page.png"},
    };
    for (const auto& c : cases)
    {
        // The text is declared before the parameter object, so it outlives it.
        const std::string text = c.m_pszParams ? c.m_pszParams : "";
        const CParamText param(text.data(), uint32_t(text.size()));
        char16_t name[kMaxPathChars];
        CVesperPagedFont::FormatPageName(c.m_pszParams ? &param : nullptr, c.m_dwPage, name);
        EXPECT_EQ(std::u16string(name), c.m_pszName) << text;
    }
}

TEST_F(PagedFont, MapCharactersUsesThePagesCharacters)
{
    // The explicit zero ends the text for MapCharacters, which works in place and takes no length.
    // 0x0002 is slot 2 of page 0, "z", and 0x0101 is slot 1 of page 1, 0x3044.
    std::u16string text = {0x0002, 0x0003, 0x0101, 0x0102, 0x0500, u'\0'};
    // Slot 3 equals page 0's character count, slot 2 of page 1 is beyond its two characters and page 5
    // does not exist: those stay.
    m_Font.MapCharacters(text.data());
    EXPECT_EQ(text[0], u'z');
    EXPECT_EQ(text[1], 0x0003);
    EXPECT_EQ(text[2], 0x3044);
    EXPECT_EQ(text[3], 0x0102);
    EXPECT_EQ(text[4], 0x0500);
    // A null text is accepted and ignored.
    m_Font.MapCharacters(nullptr);
}

TEST(PagedFontWithoutMesh, ReadsTablesAndMeasures)
{
    S3DTestWorld world;
    // With no engine and no call to Create the font has no mesh, yet reading the tables and
    // measuring do not need one.
    CVesperPagedFont font(&world.m_Infos, nullptr);
    const std::vector<uint8_t> file = CharsetFile(TwoPages(), 1);
    ASSERT_EQ(font.MakeCharsetFromAddress(file.data(), uint32_t(file.size())), eOK);
    // "A" and "B" give 1 unit each at char size 16, and 0x141 gives 64 / 32 = 2, so the sum is 4.
    EXPECT_FLOAT_EQ(font.MeasureText(u"AB\u0141", 1, 10).x, 4.0f);
    // Textures are held by the mesh groups, so without a mesh even an empty list is refused.
    EXPECT_EQ(font.SetCharsetTextures(nullptr, 0), eFAILED);
    font.Release();
}
} // namespace
