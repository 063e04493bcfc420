// datakit's fonts: the description's section keys, the glyph-code table, the charset pages, and whole runs
// whose font files are read back by the engine's own fonts.
#include "tools/datakit/FontFiles.h"
#include "tests/datakit/SampleCopy.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/FontFaces.h"
#include "tools/datakit/GlyphTable.h"
#include "tools/datakit/SampleStrings.h"
#include "tools/datakit/SampleText.h"
#include "tools/datakit/ToolRenderer.h"

#include "base/FormatText.h"
#include "base/Text.h"
#include "engine/3d/3DTextureRaw.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/Packer.h"
#include "engine/core/ParamText.h"
#include "engine/core/SharedInfos.h"
#include "engine/media/VesperPagedFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace
{
TEST(SampleTextKeys, AreTheKeysTheEnginesParserFindsInTheFirstSectionOfThatName)
{
    CSampleText text("[A]\nX = 1\n Y Z = 2\n; C = 3\nP/Q = 4\nR\n[B]\nW = 5\n[A]\nV = 6\n", "test");
    EXPECT_EQ(text.Keys("A"), (std::vector<std::string>{"X", "YZ"}));
    EXPECT_EQ(text.Keys("B"), (std::vector<std::string>{"W"}));
    EXPECT_TRUE(text.Keys("C").empty());
    // A listed key is one the parser reads.
    std::string value;
    EXPECT_TRUE(text.String("A", "YZ", value));
    EXPECT_EQ(value, "2");
}

const char* const kTable = "[CODES]\n"
                           "000A = U+000A\n"
                           "000D = U+000D\n"
                           "0020 = U+0020-U+007E\n"
                           "0141 = \xC5\x82\xE6\xB0\xB4 U+00E9\n"; // ł, 水, é

TEST(GlyphTable, GivesEachCharacterOfARunTheCodesFromTheKeyOn)
{
    CGlyphTable table;
    std::vector<std::string> errors;
    ASSERT_TRUE(table.Read(kTable, "glyphs", errors)) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(table.Code(u'\n'), 0x0A);
    EXPECT_EQ(table.Code(u'A'), 0x41);
    EXPECT_EQ(table.Code(u'ł'), 0x141);
    EXPECT_EQ(table.Code(u'水'), 0x142);
    EXPECT_EQ(table.Code(u'é'), 0x143);
    EXPECT_EQ(table.Code(u'ü'), -1);
    EXPECT_EQ(table.Code(u'\t'), -1);
    EXPECT_EQ(table.PageCount(), 2u);
    EXPECT_EQ(table.Codes().size(), 2u + 95u + 3u);

    std::u16string out, missing;
    EXPECT_TRUE(table.Encode(u"A\u00E9\n\u6C34", out, &missing));
    EXPECT_EQ(out, (std::u16string{0x41, 0x143, 0x0A, 0x142}));
    EXPECT_FALSE(table.Encode(u"\u00FCA\u00FC\u00E4", out, &missing));
    EXPECT_EQ(missing, u"\u00FC\u00E4");
}

TEST(GlyphTable, RefusesEveryTableThatWouldMisencodeText)
{
    const struct
    {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"0141 = \xC5\x82", "0142 = \xC3\xA4\n0141 = \xC5\x82", "code 0142 is given twice"},
        {"\xE6\xB0\xB4", "A", "U+0041 'A' already has code 0041"},
        {"000A = U+000A\n", "", "U+000A must have the code 000A"},
        {"000D = U+000D\n", "0130 = U+000D\n", "U+000D must have the code 000D"},
        {"000A = U+000A", "000A = U+000B", "[CODES] 000A: code 000A is a control code"},
        {"0141 =", "0005 =", "[CODES] 0005: code 0005 is a control code"},
        {"0141 =", "0000 =", "code 0000 is a control code"},
        {"0141 =", "14G =", "[CODES] 14G: the key is not a code"},
        {"0141 =", "10000 =", "the key is not a code"},
        {"0141 =", "FFFF =", "the run goes past code FFFF"},
        {"U+00E9", "U+00G9", "\"U+00G9\" is not U+XXXX"},
        {"U+00E9", "U+00E9-U+00E0", "runs backwards"},
        {"U+00E9", "U+D800", "not made of 16-bit characters"},
        {"U+00E9", "U+1F600", "not made of 16-bit characters"},
        {"\xE6\xB0\xB4", "\xE6\xB0", "is not UTF-8"},
        {"\xC5\x82\xE6\xB0\xB4 U+00E9", "", "[CODES] 0141: gives no character"},
        {"0141 = \xC5\x82", "0141 = \xC3\xA4\n0141 = \xC5\x82", "[CODES] 0141: given twice"},
        {"[CODES]", "[CODE]", "the table gives no code"},
    };
    for (const auto& c : cases)
    {
        std::string text = kTable;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, strlen(c.from), c.to);
        CGlyphTable table;
        std::vector<std::string> errors;
        EXPECT_FALSE(table.Read(text, "glyphs", errors)) << c.to;
        EXPECT_TRUE(table.Codes().empty()) << c.to;
        ASSERT_FALSE(errors.empty()) << c.to;
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << c.to << " gives " << errors[0];
    }
}

// The files of the faces the sample description names.
SCharsetFaces SampleFaces()
{
    std::string text;
    EXPECT_TRUE(ReadHostFile(std::string(GRIM_SAMPLE_DIR) + "/sample.params", text));
    CSampleText sample(text, "sample.params");
    SCharsetFaces faces;
    EXPECT_TRUE(ReadFontFace(sample, "FONTS", "LATIN_FACE", faces.m_Latin));
    EXPECT_TRUE(ReadFontFace(sample, "FONTS", "EAST_ASIAN_FACE", faces.m_EastAsian));
    EXPECT_TRUE(sample.Errors().empty()) << sample.Errors()[0];
    return faces;
}

bool IsEmpty(const SGlyphRect& r)
{
    return r.m_fLeft == 0 && r.m_fTop == 0 && r.m_fRight == 0 && r.m_fBottom == 0;
}

// Pixel bounds of a rectangle on a page.
struct SPixels
{
    int64_t left, top, right, bottom;
};
SPixels Pixels(const SGlyphRect& r, const SGlyphInfo& info)
{
    return {std::llround(r.m_fLeft * info.m_fAtlasWidth), std::llround(r.m_fTop * info.m_fAtlasHeight),
            std::llround(r.m_fRight * info.m_fAtlasWidth), std::llround(r.m_fBottom * info.m_fAtlasHeight)};
}

// The lowest row with coverage inside a glyph's rectangle, counted from its top; -1 when it is blank.
int64_t LowestInkRow(const SCharsetPageImage& page, uint32_t slot)
{
    const SPixels p = Pixels(page.m_Rects[slot], page.m_Info);
    int64_t lowest = -1;
    for (int64_t y = p.top; y < p.bottom; ++y)
        for (int64_t x = p.left; x < p.right; ++x)
            if (page.m_Coverage[size_t(y) * kFontAtlasWidth + size_t(x)])
                lowest = y - p.top;
    return lowest;
}

class CharsetPagesTest : public ::testing::Test
{
  protected:
    // Page 1 mixes a Latin letter, a Cyrillic one, an ideograph and a Hangul syllable.
    void SetUp() override
    {
        const std::string text = std::string(kTable).replace(std::string(kTable).find("0141"), std::string::npos,
                                                             "0141 = U+0126 U+0416 U+6C34 U+AC00\n");
        std::vector<std::string> errors;
        ASSERT_TRUE(m_Table.Read(text, "glyphs", errors));
        std::string error;
        ASSERT_TRUE(RasteriseCharset(m_Table, SampleFaces(), 32, 3, m_Pages, error)) << error;
        ASSERT_EQ(m_Pages.size(), 2u);
    }
    CGlyphTable m_Table;
    std::vector<SCharsetPageImage> m_Pages;
};

TEST_F(CharsetPagesTest, CellsAreOneCharSizeHighAndNeverOverlapOrLeaveTheAtlas)
{
    for (const SCharsetPageImage& page : m_Pages)
    {
        const SGlyphInfo& info = page.m_Info;
        EXPECT_EQ(info.m_nCharSize, 32);
        EXPECT_EQ(info.m_fAtlasWidth, 1024.0f);
        const uint32_t height = uint32_t(info.m_fAtlasHeight);
        EXPECT_TRUE(height >= 16 && (height & (height - 1)) == 0) << height;
        ASSERT_EQ(page.m_Coverage.size(), size_t(1024) * height);
        std::vector<SPixels> cells;
        for (const SGlyphRect& r : page.m_Rects)
        {
            if (IsEmpty(r))
                continue;
            const SPixels p = Pixels(r, info);
            EXPECT_GE(p.left, 0);
            EXPECT_LE(p.right, 1024);
            EXPECT_GE(p.top, 0);
            EXPECT_LE(p.bottom, int64_t(height));
            EXPECT_EQ(p.bottom - p.top, 32); // every quad shows one cell
            EXPECT_GE(p.right - p.left, 3);  // at least the space size
            for (const SPixels& q : cells)
                EXPECT_FALSE(p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom);
            cells.push_back(p);
        }
        // Every pixel of coverage lies in a cell's rows (nothing is cut off above or below when drawn) and
        // beside its quad, within the margin between cells.
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < 1024; ++x)
            {
                if (!page.m_Coverage[size_t(y) * 1024 + x])
                    continue;
                const bool inCell = std::any_of(cells.begin(), cells.end(), [&](const SPixels& p) {
                    return int64_t(y) >= p.top && int64_t(y) < p.bottom && int64_t(x) >= p.left - 10 &&
                           int64_t(x) < p.right + 10;
                });
                ASSERT_TRUE(inCell) << x << "," << y;
            }
    }
    // Slots without a character, and the control codes, have no glyph.
    EXPECT_TRUE(IsEmpty(m_Pages[0].m_Rects[0x0A]));
    EXPECT_TRUE(IsEmpty(m_Pages[0].m_Rects[0x1F]));
    EXPECT_FALSE(IsEmpty(m_Pages[0].m_Rects[0x20])); // a blank still has its width
    EXPECT_TRUE(IsEmpty(m_Pages[1].m_Rects[0x40]));
}

TEST_F(CharsetPagesTest, PagesShareOneBaselineAndEachScriptIsDrawn)
{
    // H on page 0 and H-bar on page 1 stand on the same row of their cells, so a line mixing pages is level.
    const int64_t h = LowestInkRow(m_Pages[0], 'H');
    ASSERT_GT(h, 0);
    EXPECT_EQ(LowestInkRow(m_Pages[1], 0x41), h);
    EXPECT_EQ(LowestInkRow(m_Pages[0], 'E'), h);
    // The ideograph and the syllable come from the east-Asian face, which the Latin one lacks.
    EXPECT_GT(LowestInkRow(m_Pages[1], 0x43), 0);
    EXPECT_GT(LowestInkRow(m_Pages[1], 0x44), 0);
    // The page's characters by slot: slots before the first one used hold spaces.
    ASSERT_EQ(m_Pages[1].m_Characters.size(), 0x45u);
    EXPECT_EQ(m_Pages[1].m_Characters[0], u' ');
    EXPECT_EQ(m_Pages[1].m_Characters[0x42], u'\u0416');
    EXPECT_EQ(m_Pages[0].m_Characters[0x0A], u'\n');
}

TEST_F(CharsetPagesTest, TheEnginesPagedFontReadsTheCharsetFileBack)
{
    SSharedInfos infos;
    InitSharedInfos(infos);
    CVesperPagedFont font(&infos, nullptr);
    const std::vector<uint8_t> bytes = CharsetFileBytes(m_Pages);
    ASSERT_EQ(font.MakeCharsetFromAddress(bytes.data(), uint32_t(bytes.size())), eOK);
    EXPECT_EQ(font.GetPageCount(), 2u);
    EXPECT_EQ(font.GetTextureCount(), 2u);
    for (uint32_t code : {0x41u, 0x141u, 0x143u})
        EXPECT_EQ(std::memcmp(font.GetGlyphRect(code), &m_Pages[code >> 8].m_Rects[code & 0xFF], sizeof(SGlyphRect)), 0)
            << code;
    EXPECT_EQ(font.GetGlyphInfo(1)->m_fAtlasHeight, m_Pages[1].m_Info.m_fAtlasHeight);
    // Encoding with the table and mapping with the charset give the text back.
    std::u16string encoded;
    ASSERT_TRUE(m_Table.Encode(u"A\u0126 \u6C34\u0416", encoded));
    std::u16string mapped = encoded;
    font.MapCharacters(mapped.data());
    EXPECT_EQ(mapped, u"A\u0126 \u6C34\u0416");
    // A glyph is its advance and the space size wide: H-bar is wider than I at any scale.
    std::u16string i;
    m_Table.Encode(u"I", i);
    EXPECT_GT(font.MeasureText(encoded.substr(1, 1).c_str(), 32, 32).x, font.MeasureText(i.c_str(), 32, 32).x);
    font.Release();
}

TEST(CharsetPages, EachPageServesTheLanguagesWhoseTextsItDraws)
{
    // Page 0 Latin, page 1 a Latin letter and an ideograph, page 2 Cyrillic, page 3 unused.
    CGlyphTable table;
    std::vector<std::string> errors;
    ASSERT_TRUE(table.Read("[CODES]\n000A = U+000A\n000D = U+000D\n0020 = U+0020-U+007E\n00A0 = U+00A0-U+00FF\n"
                           "0100 = \xC5\x82\xE6\xB0\xB4\n0200 = U+0416\n0300 = U+0417\n",
                           "glyphs", errors))
        << (errors.empty() ? "" : errors[0]);
    SSampleStrings strings;
    strings.m_Game[0] = {u"Hello"};         // en
    strings.m_Game[1] = {u"\u0142a"};       // fr: a letter of page 1
    strings.m_Game[6] = {u"\u6C34"};        // ch: the ideograph of page 1
    strings.m_Game[8] = {u"\u0416!\u2603"}; // ru: page 2, page 0 and a character without a code
    strings.m_Commons = {u"OK"};
    EXPECT_EQ(PageCharsetBits(table, strings, 4), (std::vector<uint32_t>{1 | 2 | 4 | 8 | 16, 1 | 8, 2, 0}));
    // Codes beyond the pages asked for are left out.
    EXPECT_EQ(PageCharsetBits(table, strings, 2), (std::vector<uint32_t>{31, 9}));
    // A character every language shows makes its page everyone's.
    strings.m_Commons.push_back(u"\u0417");
    EXPECT_EQ(PageCharsetBits(table, strings, 4)[3], 31u);

    // Both words of every page carry its bits, as the engine's reader sees them.
    std::vector<SCharsetPageImage> pages(4);
    const uint32_t bits[4] = {31, 9, 2, 0};
    for (size_t p = 0; p < pages.size(); ++p)
        pages[p].m_dwCharsetBits = bits[p];
    const std::vector<uint8_t> bytes = CharsetFileBytes(pages);
    SSharedInfos infos;
    InitSharedInfos(infos);
    CVesperPagedFont font(&infos, nullptr);
    ASSERT_EQ(font.MakeCharsetFromAddress(bytes.data(), uint32_t(bytes.size())), eOK);
    for (uint32_t p = 0; p < 4; ++p)
    {
        EXPECT_EQ(font.GetPage(p)->m_dwValueA, bits[p]) << p;
        EXPECT_EQ(font.GetPage(p)->m_dwValueB, bits[p]) << p;
    }
    EXPECT_TRUE(font.PageServesCharset(1, 8));
    EXPECT_FALSE(font.PageServesCharset(1, 2));
    EXPECT_FALSE(font.PageServesCharset(3, 31));
    font.Release();
}

TEST(CharsetPages, ACharacterNeitherFaceHasIsNamed)
{
    CGlyphTable table;
    std::vector<std::string> errors;
    ASSERT_TRUE(table.Read(std::string(kTable) + "0200 = U+0378\n", "glyphs", errors));
    std::vector<SCharsetPageImage> pages;
    std::string error;
    EXPECT_FALSE(RasteriseCharset(table, SampleFaces(), 32, 3, pages, error));
    EXPECT_NE(error.find("neither face has a glyph for U+0378"), std::string::npos) << error;
    SCharsetFaces wrong = SampleFaces();
    wrong.m_EastAsian = std::string(GRIM_SAMPLE_DIR) + "/sample.params";
    EXPECT_FALSE(RasteriseCharset(table, wrong, 32, 3, pages, error));
    EXPECT_NE(error.find("sample.params: not a face FreeType opens"), std::string::npos) << error;
}

class FontRunTest : public ::testing::Test, protected CSampleCopy
{
  protected:
    // A MAIN_FONT value of the engine's built-in game parameters.
    static std::u16string MainFont(const char16_t* key)
    {
        const std::string_view text = BuiltinGameParamText();
        CParamText param(text.data(), uint32_t(text.size()));
        char16_t value[kMaxPathChars];
        EXPECT_EQ(param.GetString(u"MAIN_FONT", key, u"", value, kMaxPathChars), eOK) << Utf16ToUtf8(key);
        return value;
    }
};

TEST_F(FontRunTest, TheEnginesFontsLoadWhatTheSampleBuildsAndDrawEveryCharacterOfIt)
{
    CDataKit kit(Sample(), Data());
    ASSERT_TRUE(kit.Run()) << (kit.Errors().empty() ? "" : kit.Errors()[0]);
    SPackerFile packer{};
    ASSERT_EQ(PackerOpen(&packer, Utf8ToUtf16(kit.PackerPath()).c_str()), eOK);
    SSharedInfos& infos = *kit.SharedInfos();

    // Font types 0 and 1: the face itself, and its glyph cache under the names the engine asks for.
    ASSERT_EQ(PackerFindEntry(MainFont(u"MAIN_FONT_TTF_FILE_PATH").c_str(), &packer), eOK);
    EXPECT_EQ(packer.m_dwSize, std::filesystem::file_size(SampleFaces().m_Latin));
    CToolRenderer renderer(&infos);
    CVesperFont cache(&infos, &renderer);
    ASSERT_EQ(cache.Create(FONT_SCREEN, 16), eOK);
    ASSERT_EQ(PackerFindEntry(MainFont(u"MAIN_FONT_GLYPH_FILE_PATH").c_str(), &packer), eOK);
    ASSERT_EQ(cache.LoadGlyphTableFromPacker(&packer), eOK);
    EXPECT_FALSE(IsEmpty(*cache.GetGlyphRect(u'\u00E9')));
    C3DTextureRaw atlas(&infos);
    ASSERT_EQ(PackerFindEntry(MainFont(u"MAIN_FONT_GLYPH_TEXTURE_PATH").c_str(), &packer), eOK);
    ASSERT_EQ(atlas.LoadFromPacker(&packer), eOK);
    EXPECT_EQ(atlas.GetWidth(), 1024);
    EXPECT_EQ(float(atlas.GetHeight()), cache.GetGlyphInfo(0)->m_fAtlasHeight);
    atlas.Free();
    cache.Release();

    // Font type 2: the charset, then one picture per page named as the engine names them.
    CVesperPagedFont paged(&infos, nullptr);
    ASSERT_EQ(PackerFindEntry(MainFont(u"MAIN_FONT_CHARSET_FILE_PATH").c_str(), &packer), eOK);
    ASSERT_EQ(paged.LoadCharsetFromPacker(&packer), eOK);
    const uint32_t pages = paged.GetPageCount();
    EXPECT_GE(pages, 5u);
    EXPECT_EQ(paged.GetTextureCount(), pages);
    const std::u16string pattern = MainFont(u"MAIN_FONT_CHARSET_TEXTURE_PATH");
    for (uint32_t p = 0; p <= pages; ++p)
    {
        char16_t name[kMaxPathChars];
        FormatText(name, kMaxPathChars, pattern.c_str(), p);
        const RESULT found = PackerFindEntry(name, &packer);
        EXPECT_EQ(found, p < pages ? eOK : eFAILED) << Utf16ToUtf8(name);
        if (p == pages || Failed(found))
            continue;
        C3DTextureRaw picture(&infos);
        ASSERT_EQ(picture.LoadFromPacker(&packer), eOK) << p;
        EXPECT_EQ(picture.GetWidth(), 1024);
        EXPECT_EQ(float(picture.GetHeight()), paged.GetGlyphInfo(p)->m_fAtlasHeight);
        EXPECT_EQ(picture.GetBitsPerPixel(), 32);
        picture.Free();
    }
    PackerClose(&packer);

    // Every text of every language, encoded with the table, is drawn glyph by glyph, and the charset maps
    // it back to itself; so is everything the game formats or the player types.
    SSampleStrings strings;
    CGlyphTable table;
    ASSERT_TRUE(ReadSampleStrings(kit, strings));
    ASSERT_TRUE(ReadSampleGlyphTable(kit, table));
    EXPECT_EQ(strings.m_Names.size(), 147u);
    for (uint32_t language = 0; language < kLanguageCount; ++language)
        for (const std::u16string& text : strings.m_Game[language])
        {
            std::u16string encoded;
            ASSERT_TRUE(table.Encode(text, encoded)) << Utf16ToUtf8(text);
            for (const char16_t code : encoded)
                EXPECT_FALSE(IsEmpty(*paged.GetGlyphRect(code))) << Utf16ToUtf8(text);
            std::u16string mapped = encoded;
            paged.MapCharacters(mapped.data());
            EXPECT_EQ(mapped, text);
        }
    for (const char16_t c : FontCharacters(strings))
    {
        ASSERT_GE(table.Code(c), 0) << DescribeCharacter(c);
        EXPECT_FALSE(IsEmpty(*paged.GetGlyphRect(uint32_t(table.Code(c))))) << DescribeCharacter(c);
    }

    // The language reload keeps a page for a language when its character-set words say so: every page that
    // draws a language's texts serves it, the Latin page serves every language, and the pages of one script
    // serve its languages alone.
    for (uint32_t language = 0; language < kLanguageCount; ++language)
    {
        const uint32_t bits = g_Languages[language].m_dwCharsetBits;
        for (const std::u16string& text : strings.m_Game[language])
            for (const char16_t c : text)
                EXPECT_TRUE(paged.PageServesCharset(uint32_t(table.Code(c)) >> 8, bits))
                    << DescribeCharacter(c) << " of language " << language;
        EXPECT_TRUE(paged.PageServesCharset(uint32_t(table.Code(u'0')) >> 8, bits)) << language;
    }
    const struct
    {
        char16_t m_Character;
        uint32_t m_dwBits; // the character sets its page serves
    } scripts[] = {{u'\uAC00', 16}, {u'\u6C34', 4 | 8}, {u'\u3042', 4 | 8}};
    for (const auto& s : scripts)
    {
        const uint32_t page = uint32_t(table.Code(s.m_Character)) >> 8;
        EXPECT_EQ(paged.GetPage(page)->m_dwValueA, s.m_dwBits) << DescribeCharacter(s.m_Character);
        EXPECT_EQ(paged.GetPage(page)->m_dwValueB, s.m_dwBits) << DescribeCharacter(s.m_Character);
    }
    paged.Release();
}

TEST(FontRun, ATextOrTableTheFontsCannotServeFailsTheKitAndNamesTheProblem)
{
    const SBreakingEdit cases[] = {
        {"strings/jp.params", "BOOK = \xE6\x9C\xAC", "BOOK = \xE6\x9C\xAC\xE6\xA3\x9A",
         "no code to characters the game shows: U+68DA '\xE6\xA3\x9A'"},
        {"strings/fr.params", "HINT = Indice\n", "", "strings/fr.params: [TEXTS] HINT: missing"},
        {"strings/de.params", "HINT = Tipp", "HNT = Tipp", "[TEXTS] HNT: no string of strings/strings.params"},
        {"strings/sv.params", "NO = Nej", "NO = Nej\xC3", "[TEXTS] NO: the text is not UTF-8"},
        {"strings/strings.params", "STRING_18 = NO", "STRING_18 = YES", "\"YES\" names another string already"},
        {"fonts/glyphs.params", "000A = U+000A\n", "", "U+000A must have the code 000A"},
        {"sample.params", "LATIN_FACE = DejaVu Sans", "LATIN_FACE = DejaVu Sans Nowhere",
         "sample.params: [FONTS] LATIN_FACE: fontconfig finds no font of the family \"DejaVu Sans Nowhere\" (Debian "
         "package fonts-dejavu-core)"},
    };
    ExpectEachEditNamed(cases);
}
} // namespace
