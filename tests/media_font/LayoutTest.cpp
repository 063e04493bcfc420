// MeasureText, AlignText and WrapText as tables, on a font whose glyph widths are whole units.
#include "tests/media_font/FontTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Char size 16 on a 1024-wide atlas: 16 atlas pixels are one unit at scale 1. Letters, the space, "!",
// "|" and the guillemets are 1 unit wide, "W" 3 units; everything else has no glyph.
class Layout : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(m_Font.Create(FONT_SCREEN, 1024), eOK);
        std::map<uint32_t, SGlyphRect> rects;
        for (uint32_t c = u'a'; c <= u'z'; ++c)
            rects[c] = RectOfWidth(16);
        for (uint32_t c : {u' ', u'!', u'|', u'\u00AB', u'\u00BB'})
            rects[c] = RectOfWidth(16);
        rects[u'W'] = RectOfWidth(48);
        const std::vector<uint8_t> file = GlyphFile(rects, 16);
        ASSERT_EQ(m_Font.MakeGlyphTableFromAddress(file.data(), uint32_t(file.size())), eOK);
    }
    void TearDown() override
    {
        m_Font.Release();
    }
    std::u16string Wrap(const std::u16string& text, uint16_t width, uint32_t capacity = 64, char16_t breakChar = u' ')
    {
        std::u16string out(capacity ? capacity : 1, u'#');
        const uint32_t n = m_Font.WrapText(1.0f, 0.0f, text.c_str(), out.data(), capacity, width, breakChar, u"\u00AB",
                                           u"!?:;,.\"')]}\u00BB");
        EXPECT_EQ(out[n], 0);
        out.resize(n);
        return out;
    }
    S3DTestWorld m_World;
    CVesperFont m_Font{&m_World.m_Infos, m_World.m_pEngine};
};

TEST_F(Layout, MeasureText)
{
    const struct
    {
        const char16_t* m_pszText;
        float m_fScale, m_fLineHeight;
        float m_fWidth, m_fHeight;
    } cases[] = {
        {u"", 1, 10, 0, 10},
        {u"ab", 1, 10, 2, 10},
        {u"ab\nc", 1, 10, 2, 20},          // two letters, a line feed and one letter
        {u"ab\n", 1, 10, 2, 20},           // a trailing line feed counts a line too
        {u"a\nWa", 1, 10, 4, 20},          // the widest line wins
        {u"a\rb", 1, 10, 2, 10},           // carriage returns are skipped
        {u"a\u0001\u007Fb", 1, 10, 2, 10}, // characters without a glyph have no width
        {u"a\u0100\uFFFFb", 1, 10, 2, 10}, // nor do codes beyond the table
        {u"a|b", 1, 10, 3, 10},            // the line-feed symbol is a glyph here: callers turn it into a line feed
        {u"ab", 2.5f, 10, 5, 10},
        {u"ab", -2, 10, -4, 10},   // widths use |scale|, the result takes its sign
        {u"ab\nc", 1, -10, 2, 20}, // the height is never negative
    };
    for (const auto& c : cases)
    {
        const D3DVECTOR size = m_Font.MeasureText(c.m_pszText, c.m_fScale, c.m_fLineHeight);
        EXPECT_FLOAT_EQ(size.x, c.m_fWidth) << std::string(c.m_pszText, c.m_pszText + 2);
        EXPECT_FLOAT_EQ(size.y, c.m_fHeight);
        EXPECT_EQ(size.z, 0.0f);
    }
    EXPECT_FLOAT_EQ(m_Font.MeasureText(nullptr, 1, 10).y, 10.0f);
}

TEST_F(Layout, AlignText)
{
    const struct
    {
        uint32_t m_dwFlags;
        D3DVECTOR m_Position, m_Size, m_Expected;
    } cases[] = {
        {0, {100, 50, 7}, {20, 10, 0}, {100, 50, 7}},
        {0x10000, {100, 50, 7}, {20, 10, 0}, {100, 50, 7}}, // only the low 16 bits align
        {TEXT_CENTER_X, {100, 50, 7}, {20, 10, 0}, {90, 50, 7}},
        {TEXT_CENTER_Y, {100, 50, 0}, {20, 10, 0}, {100, 45, 0}},
        {TEXT_SCREEN_CENTER_X, {0, 0, 0}, {24, 10, 0}, {500, 0, 0}},
        {TEXT_SCREEN_CENTER_Y, {0, 0, 0}, {24, 10, 0}, {0, 379, 0}},
        {TEXT_ALIGN_RIGHT, {-10, 0, 0}, {200, 20, 0}, {814, 0, 0}},
        {TEXT_ALIGN_RIGHT, {0, 0, 0}, {200, 20, 30}, {854, 0, 0}},
        {TEXT_CENTER_X | TEXT_SCREEN_CENTER_X, {100, 0, 0}, {20, 10, 0}, {90, 0, 0}},   // 1 wins over 4
        {TEXT_SCREEN_CENTER_X | TEXT_ALIGN_RIGHT, {0, 0, 0}, {24, 10, 0}, {500, 0, 0}}, // 4 over 0x10
        {TEXT_CENTER_Y | TEXT_SCREEN_CENTER_Y, {0, 100, 0}, {24, 10, 0}, {0, 95, 0}},   // 2 over 8
        {TEXT_SWAP_AXES | TEXT_SCREEN_CENTER_X, {0, 0, 0}, {24, 10, 0}, {372, 0, 0}},   // x uses the height
        {TEXT_SWAP_AXES | TEXT_SCREEN_CENTER_Y, {0, 0, 0}, {24, 10, 0}, {0, 507, 0}},   // y the width
    };
    for (const auto& c : cases)
    {
        const D3DVECTOR r = m_Font.AlignText(c.m_Position, c.m_dwFlags, c.m_Size);
        EXPECT_FLOAT_EQ(r.x, c.m_Expected.x) << std::hex << c.m_dwFlags;
        EXPECT_FLOAT_EQ(r.y, c.m_Expected.y) << std::hex << c.m_dwFlags;
        EXPECT_FLOAT_EQ(r.z, c.m_Expected.z) << std::hex << c.m_dwFlags;
    }
}

TEST_F(Layout, SceneTextAlignsOnlyOnItsPosition)
{
    CVesperFont scene(&m_World.m_Infos, m_World.m_pEngine);
    ASSERT_EQ(scene.Create(FONT_SCENE, 16), eOK);
    const D3DVECTOR p{100, 50, 0}, s{20, 10, 0};
    const D3DVECTOR screen = scene.AlignText(p, TEXT_SCREEN_CENTER_X | TEXT_SCREEN_CENTER_Y, s);
    EXPECT_FLOAT_EQ(screen.x, 100);
    EXPECT_FLOAT_EQ(screen.y, 50);
    const D3DVECTOR centred = scene.AlignText(p, TEXT_CENTER_X | TEXT_CENTER_Y, s);
    EXPECT_FLOAT_EQ(centred.x, 90);
    EXPECT_FLOAT_EQ(centred.y, 45);
    scene.Release();
}

TEST_F(Layout, WrapText)
{
    const struct
    {
        const char16_t* m_pszSource;
        uint16_t m_wWidth;
        const char16_t* m_pszExpected;
    } cases[] = {
        {u"aa bb cc", 5, u"aa bb\ncc"}, // the space before cc becomes the line feed
        {u"aa bb cc", 8, u"aa bb cc"},
        {u"aa !bb", 4, u"aa !\nbb"},            // no break before "!"
        {u"\u00AB aa bb", 4, u"\u00AB aa\nbb"}, // none right after the left guillemet
        {u"abcdefg", 3, u"abc\ndef\ng"},        // a word longer than the line is cut before the overflow
        {u"ab ", 10, u"ab"},                    // a break character that ends the text is dropped
        {u"ab  ", 10, u"ab "},
        {u"aaaa\naaaa", 4, u"aaaa\naaaa"}, // line feeds start the count again
        {u"aa bb\ncc dd", 5, u"aa bb\ncc dd"},
        {u"W", 2, u"W"}, // wider than the line: a line of its own
        {u"aWa", 2, u"a\nW\na"},
        {u"W W", 2, u"W\nW"},
        {u"a\u0001\u0001\u0001a", 1, u"a\u0001\u0001\u0001\na"}, // characters without a glyph add nothing
        {u"", 5, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wrap(c.m_pszSource, c.m_wWidth), std::u16string(c.m_pszExpected))
            << std::string(c.m_pszSource, c.m_pszSource + std::char_traits<char16_t>::length(c.m_pszSource));
}

TEST_F(Layout, WrapTextStopsAtTheDestinationCapacity)
{
    // Forced breaks near the end of the buffer: what does not fit is cut, the text stays terminated.
    EXPECT_EQ(Wrap(u"abcdef", 2, 6), u"ab\ncd");
    EXPECT_EQ(Wrap(u"abcdef", 2, 7), u"ab\ncd\n");
    EXPECT_EQ(Wrap(u"abcdef", 2, 9), u"ab\ncd\nef");
    EXPECT_EQ(Wrap(u"aa bb cc", 5, 4), u"aa ");
    EXPECT_EQ(Wrap(u"aa bb cc", 5, 1), u"");
    char16_t untouched = u'#';
    EXPECT_EQ(m_Font.WrapText(1, 0, u"ab", &untouched, 0, 5, u' ', nullptr, nullptr), 0u);
    EXPECT_EQ(untouched, u'#');
}

TEST_F(Layout, WrapTextWithoutABreakCharacterBreaksAnywhere)
{
    // Languages written without spaces wrap with the break character 0.
    EXPECT_EQ(Wrap(u"aa bb", 3, 64, 0), u"aa \nbb");
    EXPECT_EQ(Wrap(u"aa bb", 3, 64, u' '), u"aa\nbb");
}
} // namespace
