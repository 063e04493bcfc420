// TrueType rasterisation: the pixel size search, the atlas layout, the clipped blit and the glyph-cache
// files.
#include "tests/media_font/FontTestSupport.h"

#include "base/Text.h"
#include "engine/media/VesperFontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/3d/3DTextureRaw.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// A FreeType face of DejaVu Sans for the size search.
struct SFace
{
    SFace()
    {
        if (FT_Init_FreeType(&m_Library) == 0)
            FT_New_Face(m_Library, kDejaVuSans, 0, &m_Face);
    }
    ~SFace()
    {
        if (m_Face)
            FT_Done_Face(m_Face);
        if (m_Library)
            FT_Done_FreeType(m_Library);
    }
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
};

// The scaled bounding-box height of the face at a pixel size, in 26.6 units.
FT_Long ScaledHeight(FT_Face face, FT_UInt size)
{
    FT_Set_Pixel_Sizes(face, size, size);
    return FT_MulFix(face->bbox.yMax - face->bbox.yMin, face->size->metrics.y_scale);
}

TEST(FindCharSize, MatchesABruteForceSearchOnDejaVuSans)
{
    SFace face;
    ASSERT_NE(face.m_Face, nullptr) << "fonts-dejavu-core is needed";
    for (uint8_t charSize : {12, 30, 64})
    {
        // The largest size whose scaled height does not exceed the char size.
        FT_UInt expected = 0;
        for (FT_UInt s = 1; s <= 200; ++s)
            if (ScaledHeight(face.m_Face, s) <= FT_Long(charSize) * 64)
                expected = s;
        ASSERT_EQ(CVesperFont::FindCharSize(face.m_Face, charSize), eOK);
        EXPECT_EQ(face.m_Face->size->metrics.y_ppem, expected) << int(charSize);
        EXPECT_LE(FT_MulFix(face.m_Face->bbox.yMax - face.m_Face->bbox.yMin, face.m_Face->size->metrics.y_scale),
                  FT_Long(charSize) * 64);
    }
}

TEST(FindCharSize, RefusesFacesWithoutAHeightOrAnEmSize)
{
    SFace face;
    ASSERT_NE(face.m_Face, nullptr);
    const FT_BBox box = face.m_Face->bbox;
    face.m_Face->bbox.yMax = face.m_Face->bbox.yMin;
    EXPECT_EQ(CVesperFont::FindCharSize(face.m_Face, 30), eFAILED);
    face.m_Face->bbox.yMax = box.yMin - 1;
    EXPECT_EQ(CVesperFont::FindCharSize(face.m_Face, 30), eFAILED);
    face.m_Face->bbox = box;
    const FT_UShort em = face.m_Face->units_per_EM;
    face.m_Face->units_per_EM = 0;
    EXPECT_EQ(CVesperFont::FindCharSize(face.m_Face, 30), eFAILED);
    face.m_Face->units_per_EM = em;
    EXPECT_EQ(CVesperFont::FindCharSize(nullptr, 30), eFAILED);
    // Char size 0 ends at the smallest pixel size instead of running below it.
    EXPECT_EQ(CVesperFont::FindCharSize(face.m_Face, 0), eOK);
    EXPECT_EQ(face.m_Face->size->metrics.y_ppem, 1);
}

TEST(AtlasLayout, RowsBreakWhenACellNoLongerFits)
{
    const struct
    {
        std::vector<uint8_t> m_Widths;
        uint32_t m_dwRows;
    } cases[] = {
        {{}, 1},
        {{200, 200, 200, 200, 200, 14}, 1}, // exactly 1014 pixels stay on the row
        {{200, 200, 200, 200, 200, 15}, 2}, // one more starts a new row
        {{255, 255, 255, 255, 255}, 2},     // 1020 > 1014
        {{0, 0, 0}, 1},                     // cells that wrapped to 0 take no room
        {std::vector<uint8_t>(256, 10), 3}, // 101 cells of 10 per row
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountAtlasRows(c.m_Widths.data(), c.m_Widths.size()), c.m_dwRows);
}

TEST(AtlasLayout, HeightIsAPowerOfTwoFrom16)
{
    const std::pair<uint64_t, uint32_t> cases[] = {{0, 16},    {10, 16},       {16, 16},    {17, 32},
                                                   {300, 512}, {512, 512},     {513, 1024}, {32768, 32768},
                                                   {32769, 0}, {1ull << 40, 0}};
    for (const auto& [need, height] : cases)
        EXPECT_EQ(AtlasHeightFor(need), height) << need;
}

TEST(AtlasLayout, CellWidthsKeepEightBits)
{
    const std::pair<int64_t, uint8_t> cases[] = {{0, 10},       {(100 << 6) + 63, 110}, {245 << 6, 255}, {246 << 6, 0},
                                                 {255 << 6, 9}, {300 << 6, 54},         {-(3 << 6), 7}};
    for (const auto& [advance, width] : cases)
        EXPECT_EQ(AtlasCellWidth(advance), width) << advance;
}

TEST(AtlasLayout, BlitIsClippedToTheAtlas)
{
    // A 4 x 3 glyph whose pixels are 1 to 12, row by row from the top, into a 1024 x 16 atlas kept between
    // guard bytes.
    const uint32_t H = 16;
    const size_t guard = 4096;
    const uint8_t glyph[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    uint8_t upsideDown[12];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            upsideDown[(2 - r) * 4 + c] = glyph[r * 4 + c];
    for (bool negativePitch : {false, true})
    {
        std::vector<uint8_t> memory(guard + 1024 * H + guard, 0xEE);
        uint8_t* atlas = memory.data() + guard;
        std::fill(atlas, atlas + 1024 * H, 0);
        auto blit = [&](int64_t left, int64_t top) {
            if (negativePitch)
                BlitCoverage(upsideDown, -4, 4, 3, left, top, atlas, H); // bottom row first
            else
                BlitCoverage(glyph, 4, 4, 3, left, top, atlas, H);
        };
        auto at = [&](int64_t column, int64_t y) { return atlas[size_t(H - y) * 1024 + size_t(column)]; };
        blit(-2, 0);    // past the left edge and above row 1
        blit(1022, 15); // past the right edge and below the last row
        blit(100, 100); // entirely below
        blit(-100, 5);  // entirely left
        blit(2000, 5);  // entirely right
        blit(500, -50); // entirely above
        for (size_t i = 0; i < guard; ++i)
        {
            ASSERT_EQ(memory[i], 0xEE) << "before, " << i;
            ASSERT_EQ(memory[guard + 1024 * H + i], 0xEE) << "after, " << i;
        }
        // Row 0 of the first glyph is clipped (y = 0 has no buffer row); its rows 1 and 2 keep columns 0, 1.
        EXPECT_EQ(at(0, 1), 7);
        EXPECT_EQ(at(1, 1), 8);
        EXPECT_EQ(at(0, 2), 11);
        EXPECT_EQ(at(1, 2), 12);
        // The second keeps columns 1022 and 1023 of its rows at y = 15 and 16.
        EXPECT_EQ(at(1022, 15), 1);
        EXPECT_EQ(at(1023, 15), 2);
        EXPECT_EQ(at(1022, 16), 5);
        EXPECT_EQ(at(1023, 16), 6);
        size_t written = 0;
        for (size_t i = 0; i < 1024 * H; ++i)
            written += atlas[i] != 0;
        EXPECT_EQ(written, 8u);
    }
}

class TrueTypeFont : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Face = ReadHostFile(kDejaVuSans);
        ASSERT_FALSE(m_Face.empty()) << "fonts-dejavu-core is needed";
        ASSERT_EQ(m_Font.Create(FONT_SCREEN, 1024), eOK);
    }
    void TearDown() override
    {
        m_Font.Release();
    }
    CFakeTexture* Atlas()
    {
        return static_cast<CFakeTexture*>(m_Font.GetTexture(0));
    }
    std::vector<uint8_t> m_Face;
    S3DTestWorld m_World;
    CVesperFont m_Font{&m_World.m_Infos, m_World.m_pEngine};
};

TEST_F(TrueTypeFont, AtlasCellsLieInsideTheAtlasAndNeverOverlap)
{
    ASSERT_EQ(m_Font.MakeTTFFromAddress(u"DejaVuSans.ttf", m_Face.data(), uint32_t(m_Face.size()), 30, 3), eOK);
    CFakeTexture* atlas = Atlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetWidth(), 1024);
    EXPECT_EQ(atlas->GetBitsPerPixel(), 16); // luminance and alpha
    EXPECT_EQ(atlas->GetKindFlags(), kFontTextureKind);
    EXPECT_EQ(atlas->GetTextureFlags(), kFontTextureFlags);
    EXPECT_EQ(m_World.m_pEngine->GetTextureRefCount(atlas), 1);
    const uint32_t H = atlas->GetHeight();
    EXPECT_EQ(H & (H - 1), 0u);
    const SGlyphInfo* info = m_Font.GetGlyphInfo(0);
    EXPECT_EQ(info->m_nCharSize, 30);
    EXPECT_EQ(info->m_fAtlasWidth, 1024.0f);
    EXPECT_EQ(info->m_fAtlasHeight, float(H));

    // Cells in pixels: 10 pixels of margin left and above, inside the atlas, pairwise apart.
    struct SCell
    {
        float l, t, r, b;
    };
    std::vector<SCell> cells;
    for (uint32_t code = 32; code < 256; ++code)
    {
        const SGlyphRect* g = m_Font.GetGlyphRect(code);
        const SCell c{g->m_fLeft * 1024, g->m_fTop * H, g->m_fRight * 1024, g->m_fBottom * H};
        EXPECT_GE(c.l, 10.0f) << code;
        EXPECT_GE(c.t, 10.0f) << code;
        EXPECT_LE(c.r, 1024.0f) << code;
        EXPECT_LE(c.b, float(H)) << code;
        EXPECT_GT(c.b, c.t) << code;
        cells.push_back(c);
    }
    for (size_t i = 0; i < cells.size(); ++i)
        for (size_t j = i + 1; j < cells.size(); ++j)
        {
            const bool apart = cells[i].r <= cells[j].l || cells[j].r <= cells[i].l || cells[i].b <= cells[j].t ||
                               cells[j].b <= cells[i].t;
            EXPECT_TRUE(apart) << i + 32 << " and " << j + 32;
        }
    for (uint32_t code = 0; code < 32; ++code)
        EXPECT_EQ(m_Font.GetGlyphRect(code)->m_fRight, 0.0f) << code;
    EXPECT_EQ(m_Font.GetGlyphRect(256), nullptr);

    // The picture: white everywhere with the coverage as alpha; top rows empty (row y from the top is buffer
    // row H - y), ink inside the cell of "A".
    const std::vector<uint8_t>& px = atlas->m_Pixels;
    ASSERT_EQ(px.size(), size_t(1024) * H * 2);
    auto alpha = [&](uint32_t x, uint32_t y) { return px[(size_t(H - y) * 1024 + x) * 2 + 1]; };
    for (size_t i = 0; i < px.size(); i += 2)
        ASSERT_EQ(px[i], 255) << "luminance of pixel " << i / 2;
    for (uint32_t y = 1; y < 10; ++y)
        for (uint32_t x = 0; x < 1024; ++x)
            ASSERT_EQ(alpha(x, y), 0) << x << "," << y;
    const SGlyphRect* a = m_Font.GetGlyphRect(u'A');
    uint32_t ink = 0;
    for (uint32_t y = uint32_t(a->m_fTop * H); y < uint32_t(a->m_fBottom * H); ++y)
        for (uint32_t x = uint32_t(a->m_fLeft * 1024); x < uint32_t(a->m_fRight * 1024); ++x)
            ink += alpha(x, y);
    EXPECT_GT(ink, 255u * 20);
}

TEST_F(TrueTypeFont, CharSize255BuildStaysInsideTheAtlas)
{
    // The largest cells: glyphs reach past their cells (the sanitizers watch the writes; the clipping itself
    // is checked on hand-placed glyphs above).
    ASSERT_EQ(m_Font.MakeTTFFromAddress(u"DejaVuSans.ttf", m_Face.data(), uint32_t(m_Face.size()), 255, 3), eOK);
    CFakeTexture* atlas = Atlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->m_Pixels.size(), size_t(1024) * atlas->GetHeight() * 2);
    EXPECT_EQ(m_Font.GetGlyphInfo(0)->m_nCharSize, 255);
}

TEST_F(TrueTypeFont, UnusableFacesChangeNothing)
{
    const std::vector<uint8_t> garbage(1000, 0x5A);
    EXPECT_EQ(m_Font.MakeTTFFromAddress(u"x.ttf", garbage.data(), uint32_t(garbage.size()), 30, 3), eFAILED);
    EXPECT_EQ(m_Font.MakeTTFFromAddress(u"x.ttf", nullptr, 0, 30, 3), eFAILED);
    EXPECT_EQ(m_Font.LoadTTFFromFile(u"/nonexistent/face.ttf", 30, 3), eFAILED);
    EXPECT_EQ(m_Font.GetTexture(0), nullptr);
    EXPECT_EQ(m_Font.GetGlyphRect(u'A')->m_fRight, 0.0f);
    EXPECT_EQ(m_Font.GetGlyphInfo(0)->m_nCharSize, 0);
    EXPECT_EQ(m_World.m_pEngine->m_nTexturesAlive, 0);
}

TEST_F(TrueTypeFont, FailedAtlasTextureKeepsTheNewTableAndDropsTheTexture)
{
    m_World.m_pEngine->m_bFailNextTexture = true;
    EXPECT_EQ(m_Font.MakeTTFFromAddress(u"DejaVuSans.ttf", m_Face.data(), uint32_t(m_Face.size()), 30, 3), eFAILED);
    EXPECT_GT(m_Font.GetGlyphRect(u'A')->m_fRight, 0.0f);
    EXPECT_EQ(m_Font.GetGlyphInfo(0)->m_nCharSize, 30);
    EXPECT_EQ(m_Font.GetTexture(0), nullptr);
}

TEST_F(TrueTypeFont, GlyphFilesReadBackAsTheFontThatMadeThem)
{
    CTempFolder folder;
    folder.Write("Face.ttf", m_Face);
    const std::u16string ttf = folder.Engine("Face.ttf");
    CVesperFont tool(&m_World.m_Infos, m_World.m_pEngine);
    ASSERT_EQ(tool.Create(FONT_SCREEN, 16), eOK);
    const RESULT written = tool.MakeGlyphFilesFromTTF(ttf.c_str(), 30, 3);
    ASSERT_EQ(m_Font.LoadTTFFromFile(ttf.c_str(), 30, 3), eOK);
    const uint32_t H = Atlas()->GetHeight();
    // The tool sets the info only.
    EXPECT_EQ(tool.GetGlyphInfo(0)->m_fAtlasHeight, float(H));
    EXPECT_EQ(tool.GetTexture(0), nullptr);
    EXPECT_EQ(tool.GetGlyphRect(u'A')->m_fRight, 0.0f);

    const std::string suffix = ".1024x" + std::to_string(H) + ".30.3";
    const std::string glyph = folder.Host("Face.ttf" + suffix + ".glyph");
    const std::string png = folder.Host("Face.ttf" + suffix + ".png");
    EXPECT_EQ(std::filesystem::file_size(glyph), 4110u);
    EXPECT_EQ(written, eOK);

    // The picture is white with the coverage as alpha; its row r (from the top) is the atlas row that top
    // row r of the glyphs was blitted to, so decoded (bottom-first) row k holds atlas row k + 1.
    C3DTextureRaw picture(&m_World.m_Infos);
    ASSERT_EQ(picture.LoadFromFile(Utf8ToUtf16(png).c_str()), eOK);
    ASSERT_EQ(picture.GetWidth(), 1024);
    ASSERT_EQ(picture.GetHeight(), H);
    ASSERT_EQ(picture.GetBitsPerPixel(), 32);
    const std::vector<uint8_t>& atlas = Atlas()->m_Pixels;
    ASSERT_EQ(atlas.size(), size_t(1024) * H * 2);
    size_t covered = 0, mismatched = 0;
    for (uint32_t k = 0; k < H; ++k)
        for (uint32_t x = 0; x < 1024; ++x)
        {
            const uint8_t* px = picture.GetPixels() + (size_t(k) * 1024 + x) * 4;
            const uint8_t want = k + 1 < H ? atlas[(size_t(k + 1) * 1024 + x) * 2 + 1] : 0;
            mismatched += px[0] != 255 || px[1] != 255 || px[2] != 255 || px[3] != want;
            covered += want != 0;
        }
    picture.Free();
    EXPECT_EQ(mismatched, 0u);
    EXPECT_GT(covered, 0u);

    CVesperFont reader(&m_World.m_Infos, m_World.m_pEngine);
    ASSERT_EQ(reader.Create(FONT_SCREEN, 16), eOK);
    ASSERT_EQ(reader.LoadGlyphTableFromFile(Utf8ToUtf16(glyph).c_str()), eOK);
    for (uint32_t code = 0; code < 256; ++code)
    {
        const SGlyphRect *a = reader.GetGlyphRect(code), *b = m_Font.GetGlyphRect(code);
        EXPECT_EQ(a->m_fLeft, b->m_fLeft) << code;
        EXPECT_EQ(a->m_fTop, b->m_fTop) << code;
        EXPECT_EQ(a->m_fRight, b->m_fRight) << code;
        EXPECT_EQ(a->m_fBottom, b->m_fBottom) << code;
    }
    EXPECT_EQ(reader.GetGlyphInfo(0)->m_nCharSize, 30);
    EXPECT_EQ(reader.GetGlyphInfo(0)->m_fAtlasHeight, float(H));
    reader.Release();
    tool.Release();
}
} // namespace
