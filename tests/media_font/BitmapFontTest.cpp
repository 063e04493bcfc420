// The bitmap font: a character-grid picture whose cells the FONT keys of a parameter file name.
#include "tests/media_font/FontTestSupport.h"

#include "engine/core/ParamText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class BitmapFont : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(m_Font.Create(FONT_SCREEN, 64), eOK);
        m_World.m_pEngine->m_KnownPictures.insert(u"grid.png");
    }
    void TearDown() override
    {
        m_Font.Release();
    }
    void ExpectCell(char16_t code, float l, float t, float r, float b)
    {
        const SGlyphRect* g = m_Font.GetGlyphRect(code);
        EXPECT_FLOAT_EQ(g->m_fLeft, l) << char(code);
        EXPECT_FLOAT_EQ(g->m_fTop, t) << char(code);
        EXPECT_FLOAT_EQ(g->m_fRight, r) << char(code);
        EXPECT_FLOAT_EQ(g->m_fBottom, b) << char(code);
    }
    S3DTestWorld m_World;
    CVesperFont m_Font{&m_World.m_Infos, m_World.m_pEngine};
};

TEST_F(BitmapFont, KeysNameTheCellsCountedFromOne)
{
    const std::string text = "[FONT]\nNB_COL=16\nNB_ROW=16\nMAJ_A=16.16\nMIN_b=2.3\nVIRGULE=4.1\n2POINTS=5.2\n"
                             "}=7.7\n\\=3.3\n\"=9.1\nSPACE=none\n";
    CParamText param(text.data(), uint32_t(text.size()));
    m_Font.SetGlyphRect(u' ', {0.5f, 0.5f, 0.75f, 0.75f});
    m_Font.SetGlyphRect(u'^', {0.5f, 0.5f, 0.75f, 0.75f});
    ASSERT_EQ(m_Font.LoadTextureFromFile(&param, u"grid.png"), eOK);
    EXPECT_NE(m_Font.GetTexture(0), nullptr);
    const float c = 1.0f / 16;
    ExpectCell(u'A', 0.9375f, 0.9375f, 1.0f, 1.0f); // the lower-right cell
    ExpectCell(u'b', c, 2 * c, 2 * c, 3 * c);
    ExpectCell(u',', 3 * c, 0, 4 * c, c);
    ExpectCell(u':', 4 * c, c, 5 * c, 2 * c);
    ExpectCell(u'{', 6 * c, 6 * c, 7 * c, 7 * c); // both braces share one key
    ExpectCell(u'}', 6 * c, 6 * c, 7 * c, 7 * c);
    ExpectCell(u'\\', 2 * c, 2 * c, 3 * c, 3 * c);
    ExpectCell(u'"', 8 * c, 0, 9 * c, c);
    ExpectCell(u'B', 0, 0, c, c); // a missing key: the upper-left cell
    ExpectCell(u'0', 0, 0, c, c);
    ExpectCell(u' ', 0.5f, 0.5f, 0.75f, 0.75f); // a value without "." keeps the cell
    ExpectCell(u'^', 0.5f, 0.5f, 0.75f, 0.75f); // no key at all
    ExpectCell(u'~', 0, 0, 0, 0);
    ExpectCell(127, 0, 0, 0, 0);
}

TEST_F(BitmapFont, CellSizeDividesTheGridInto256)
{
    // 256 div 8 is 32, so a cell is 1/32 of the picture; counts outside 1 to 256 are held to that range.
    const std::string text = "[FONT]\nNB_COL=8\nNB_ROW=1000\nMAJ_A=2.2\n";
    CParamText param(text.data(), uint32_t(text.size()));
    ASSERT_EQ(m_Font.MakeTextureFromAddress(&param, u"grid.png", "x", 1), eOK);
    ExpectCell(u'A', 1.0f / 32, 1.0f, 2.0f / 32, 2.0f);
    const std::string zero = "[FONT]\nNB_COL=0\nNB_ROW=-5\nMAJ_A=2.2\n";
    CParamText zeroParam(zero.data(), uint32_t(zero.size()));
    ASSERT_EQ(m_Font.MakeTextureFromAddress(&zeroParam, u"grid.png", "x", 1), eOK);
    ExpectCell(u'A', 1.0f / 256, 1.0f / 256, 2.0f / 256, 2.0f / 256);
}

TEST_F(BitmapFont, APictureThatDoesNotLoadFailsWithoutTouchingTheCells)
{
    const std::string text = "[FONT]\nMAJ_A=3.3\n";
    CParamText param(text.data(), uint32_t(text.size()));
    EXPECT_EQ(m_Font.LoadTextureFromFile(&param, u"other.png"), eFAILED);
    EXPECT_EQ(m_Font.LoadTextureFromPacker(&param, nullptr), eFAILED);
    EXPECT_EQ(m_Font.MakeTextureFromAddress(&param, u"grid.png", nullptr, 0), eFAILED);
    ExpectCell(u'A', 0, 0, 0, 0);
    EXPECT_EQ(m_Font.GetTexture(0), nullptr);
}
} // namespace
