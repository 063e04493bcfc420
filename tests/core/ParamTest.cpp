/*
 * Fixes the rules by which parameter texts are read. CParamText takes a text with its length,
 * finds a key by section and name, and turns the value into a number, string or path, answering
 * with the caller's default when nothing usable is found. The first tests go through that grammar
 * and the getters on small texts; later ones wrap the two built-in texts and check their contents,
 * and the last load a text from a file and from a packer entry.
 */
#include "engine/core/BuiltinParams.h"
#include "engine/core/Packer.h"
#include "engine/core/PackerStream.h"
#include "engine/core/ParamText.h"
#include "engine/core/ParamTextFromFile.h"
#include "engine/core/ParamTextFromPacker.h"
#include "tests/core/ResourceTestSupport.h"
#include "tools/pak/PackerWriter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Parses the text with a new CParamText and returns one value. The default "<missing>" sets a key
// that was not found apart from one whose value is empty; a caller that needs the result code as
// well passes a pointer.
std::u16string Get(const std::string& text, const char16_t* section, const char16_t* key, RESULT* result = nullptr)
{
    CParamText param(text.data(), static_cast<uint32_t>(text.size()));
    char16_t out[kParamLineChars];
    RESULT r = param.GetString(section, key, u"<missing>", out, kParamLineChars);
    if (result)
        *result = r;
    return out;
}

struct SGrammarCase
{
    const char* m_szWhat;
    // A std::string, not a pointer, so that a text can be built at run time and hold zero bytes.
    // The zero byte row passes the length 8 (3 + 1 + 3 + 1), without which the text would stop
    // after "[S]".
    std::string m_Text;
    const char16_t* m_szSection;
    const char16_t* m_szKey;
    std::u16string m_Expected; // u"<missing>" when the key must not be found
};

std::string Long(size_t n, char c)
{
    return std::string(n, c);
}
} // namespace

TEST(ParamText, GrammarTable)
{
    // The mark counts as text at the start of the first line. On a comment line it does no harm,
    // since that line holds nothing to find, but before a header it stands in front of the bracket
    // and the section is not found.
    const std::string bom = "\xEF\xBB\xBF";
    // The long rows count against 4094 characters. "K=" takes 2, leaving 4092 for the value, so
    // 5000 letters come back as 4092. "X=" and 4092 letters fill the line exactly, which puts
    // "K=tail" right at the cut, where it would be found if the rest were read as a new line. 2 +
    // 4091 + 1 is 4094 and keeps its z; 2 + 4092 + 1 is one more and loses it.
    const SGrammarCase cases[] = {
        {"plain key", "[S]\nK=V\n", u"S", u"K", u"V"},
        {"blanks and tabs anywhere in the key", "[S]\n F O\tG _ENABLE \t= 0\n", u"S", u"FOG_ENABLE", u"0"},
        {"FOG_ENABLED is not FOG_ENABLE", "[S]\nFOG_ENABLED = 1\nFOG_ENABLE = 0\n", u"S", u"FOG_ENABLE", u"0"},
        {"FOG_ENABLE is not FOG", "[S]\nFOG_ENABLE = 1\n", u"S", u"FOG", u"<missing>"},
        {"keys match case", "[S]\nk=1\n", u"S", u"K", u"<missing>"},
        {"// comment line", "[S]\n//K=1\n", u"S", u"K", u"<missing>"},
        {"; comment line", "[S]\n;K=1\n", u"S", u"K", u"<missing>"},
        {"slash before the equals sign", "[S]\nK/x=1\nK=2\n", u"S", u"K", u"2"},
        {"a key spelled with a slash never matches", "[S]\nA/B=1\n", u"S", u"A/B", u"<missing>"},
        {"nor one with a semicolon", "[S]\nA;B=1\n", u"S", u"A;B", u"<missing>"},
        {"comment after the value belongs to it", "[S]\nK = 1 // one\n", u"S", u"K", u"1 // one"},
        {"leading blanks skipped, trailing kept", "[S]\nK = \t v \t\n", u"S", u"K", u"v \t"},
        {"first key wins", "[S]\nK=first\nK=second\n", u"S", u"K", u"first"},
        {"empty lines skipped", "[S]\n\n\n\nK=V\n", u"S", u"K", u"V"},
        {"key before any section", "K=V\n[S]\n", u"S", u"K", u"<missing>"},
        {"key of the next section", "[A]\n[B]\nK=1\n", u"A", u"K", u"<missing>"},
        {"a later section of the same name is never reached", "[A]\nX=1\n[B]\n[A]\nK=2\n", u"A", u"K", u"<missing>"},
        {"a duplicate header ends the section", "[A]\n[A]\nK=1\n", u"A", u"K", u"<missing>"},
        {"only a line starting with [ ends it", "[A]\n [B]\nK=1\n", u"A", u"K", u"1"},
        {"blanks in the header", " \t[ A B ]\t\nK=1\n", u"AB", u"K", u"1"},
        {"other text before [", "x[S]\nK=1\n", u"S", u"K", u"<missing>"},
        {"section names match case", "[s]\nK=1\n", u"S", u"K", u"<missing>"},
        {"section name must be whole", "[SS]\nK=1\n", u"S", u"K", u"<missing>"},
        {"text after ] is ignored", "[S] trailing\nK=1\n", u"S", u"K", u"1"},
        {"CRLF", "[S]\r\nK=V\r\n", u"S", u"K", u"V"},
        {"lone CR", "[S]\rK=V\r", u"S", u"K", u"V"},
        {"zero byte ends a line", std::string("[S]\0K=V\0", 8), u"S", u"K", u"V"},
        {"no final line end", "[S]\nK=V", u"S", u"K", u"<missing>"},
        {"no line end at all", "[S]K=V", u"S", u"K", u"<missing>"},
        {"BOM before a comment line", bom + "// c\n[S]\nK=V\n", u"S", u"K", u"V"},
        {"BOM before a header spoils it", bom + "[S]\nK=V\n", u"S", u"K", u"<missing>"},
        {"high bytes are zero-extended", "[S]\nK=\xE9\xFF\n", u"S", u"K", u"\u00E9\u00FF"},
        {"high bytes in names", "[\xC9]\n\xE9=1\n", u"\u00C9", u"\u00E9", u"1"},
        // A 4094-character line buffer: the cut line keeps its start, and its tail is never a line.
        {"over-long line is cut", "[S]\nK=" + Long(5000, 'a') + "\n", u"S", u"K", std::u16string(4092, u'a')},
        {"tail of a cut line is not a line", "[S]\nX=" + Long(4092, 'a') + "K=tail\nK=real\n", u"S", u"K", u"real"},
        {"a line that fills the buffer is whole", "[S]\nK=" + Long(4091, 'b') + "z\n", u"S", u"K",
         std::u16string(4091, u'b') + u"z"},
        {"one character more is cut", "[S]\nK=" + Long(4092, 'b') + "z\n", u"S", u"K", std::u16string(4092, u'b')},
    };
    for (const SGrammarCase& c : cases)
        EXPECT_EQ(Get(c.m_Text, c.m_szSection, c.m_szKey), c.m_Expected) << c.m_szWhat;
}

TEST(ParamText, LineTests)
{
    uint32_t position = 99;
    EXPECT_TRUE(IniMatchKey(u"AB", u" A B\t=1\n", 8, &position));
    // Index of the equals sign: blank, A, blank, B and tab fill 0 to 4. The start value 99 shows
    // that the function wrote it.
    EXPECT_EQ(position, 5u);
    EXPECT_FALSE(IniMatchKey(u"AB", u"A=1\n", 4, &position));
    EXPECT_FALSE(IniMatchKey(u"A", u"A\n", 2, &position)); // no equals sign
    EXPECT_TRUE(IniMatchSection(u"S", u"[S]\r", 4));
    EXPECT_FALSE(IniMatchSection(u"S", u"[S\n", 3)); // no closing bracket
    char16_t value[4];
    // The 1 is the index of the equals sign, as IniMatchKey reports it. Reading starts after it
    // and skips blanks; a buffer of 4 holds three characters and the terminating zero.
    IniGetValue(u"K=  abcdef\r\n", 1, value, 4);
    EXPECT_EQ(std::u16string(value), u"abc");
}

namespace
{
// Shared by the integer and float tests, which ask the same text for different types. The rows
// cover signs, values beyond a type's range, text after the number and no number at all. MISSING
// has no line here, so asking for it gives the default.
const std::string kTyped = "[G]\n"
                           "INT = 42\n"
                           "PLUS = +5\n"
                           "NEG = -17\n"
                           "HUGE = 99999999999\n"
                           "HUGENEG = -99999999999\n"
                           "BYTE = 300\n"
                           "SHORT = 70000\n"
                           "MINUS1 = -1\n"
                           "COMMENTED = 1 // one\n"
                           "WORD = true\n"
                           "HEX = 0x10\n"
                           "EMPTY =\n"
                           "FLOAT = 1.5\n"
                           "FLOATNEG = -1000.0\n"
                           "FLOATEXP = 2.5e3\n"
                           "FLOATDOT = .25\n"
                           "FLOATTRAIL = 3.25xyz\n"
                           "FLOATBADEXP = 7e\n"
                           "FLOATJUNK = abc\n"
                           "FLOATINF = inf\n"
                           "FLOATNAN = nan\n"
                           "FLOATBIG = 1e300\n"
                           "FLOATCOMMA = 1,5\n";
}

TEST(ParamText, IntegerGetters)
{
    CParamText p(kTyped.data(), static_cast<uint32_t>(kTyped.size()));
    struct
    {
        const char16_t* m_szKey;
        int32_t m_nInt;
        // The low 8 bits of the integer: 300 - 256 = 44, and -17 becomes 256 - 17 = 239.
        uint8_t m_nByte;
        // The low 16 bits: 70000 - 65536 = 4464, and -17 becomes 65536 - 17 = 65519.
        uint16_t m_nShort;
        // A nonzero integer becomes 1, judged before narrowing: HUGENEG has a low byte of 0 and
        // still gives 1. A default is handed back as it is, so EMPTY gives 7, not 1.
        uint8_t m_bBool;
    } cases[] = {
        {u"INT", 42, 42, 42, 1},
        {u"PLUS", 5, 5, 5, 1},
        {u"NEG", -17, 239, 65519, 1},
        {u"HUGE", INT32_MAX, 0xFF, 0xFFFF, 1}, // saturated, then the low bits
        {u"HUGENEG", INT32_MIN, 0x00, 0x0000, 1},
        {u"BYTE", 300, 44, 300, 1},
        {u"SHORT", 70000, 0x70, 4464, 1},
        {u"MINUS1", -1, 255, 65535, 1},
        {u"COMMENTED", 1, 1, 1, 1},
        {u"WORD", 0, 0, 0, 0}, // no digits: 0, not the default
        {u"HEX", 0, 0, 0, 0},
        {u"EMPTY", -7, 7, 7, 7}, // empty value: the default
        {u"MISSING", -7, 7, 7, 7},
    };
    for (const auto& c : cases)
    {
        // Conversion stops at the first character that cannot belong to a decimal number, so "1 //
        // one" gives 1 and "0x10" gives 0 from its leading zero.
        EXPECT_EQ(p.GetInt(u"G", c.m_szKey, -7), c.m_nInt) << Utf16ToUtf8(c.m_szKey);
        EXPECT_EQ(p.GetByte(u"G", c.m_szKey, 7), c.m_nByte) << Utf16ToUtf8(c.m_szKey);
        EXPECT_EQ(p.GetShort(u"G", c.m_szKey, 7), c.m_nShort) << Utf16ToUtf8(c.m_szKey);
        EXPECT_EQ(p.GetBool(u"G", c.m_szKey, 7), c.m_bBool) << Utf16ToUtf8(c.m_szKey);
    }
}

TEST(ParamText, FloatGetters)
{
    // Reading ends where the number ends: "3.25xyz" gives 3.25, and "7e" gives 7 because no digits
    // follow the e. The words inf and nan give 0 like "abc", and "0x10" gives 0, not 16.
    CParamText p(kTyped.data(), static_cast<uint32_t>(kTyped.size()));
    struct
    {
        const char16_t* m_szKey;
        double m_dValue;
    } cases[] = {
        {u"FLOAT", 1.5},       {u"FLOATNEG", -1000.0}, {u"FLOATEXP", 2500.0}, {u"FLOATDOT", 0.25},
        {u"FLOATTRAIL", 3.25}, {u"FLOATBADEXP", 7.0},  {u"FLOATJUNK", 0.0},   {u"FLOATINF", 0.0},
        {u"FLOATNAN", 0.0},    {u"HEX", 0.0},          {u"FLOATCOMMA", 1.0},  {u"COMMENTED", 1.0},
        {u"EMPTY", 9.5},       {u"MISSING", 9.5},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(p.GetDouble(u"G", c.m_szKey, 9.5), c.m_dValue) << Utf16ToUtf8(c.m_szKey);
        // Exact comparison works because the values in the table, such as 3.25 and 1.5, have exact
        // binary forms in both types.
        EXPECT_EQ(p.GetFloat(u"G", c.m_szKey, 9.5f), static_cast<float>(c.m_dValue)) << Utf16ToUtf8(c.m_szKey);
    }
    EXPECT_EQ(p.GetDouble(u"G", u"FLOATBIG", 0.0), 1e300);
    // 1e300 fits a double but lies beyond the largest float, about 3.4e38, so narrowing gives
    // infinity instead of a clamped value.
    EXPECT_EQ(p.GetFloat(u"G", u"FLOATBIG", 0.0f), std::numeric_limits<float>::infinity());
}

TEST(ParamText, FloatValueIsCutToTheNarrowingBuffer)
{
    // 259 characters survive the narrowing: the exponent after them is lost.
    const std::string text = "[G]\nF = 1" + std::string(258, '0') + "e-258\n";
    CParamText p(text.data(), static_cast<uint32_t>(text.size()));
    // The digit 1 and 258 zeros are exactly 259 characters, read as 1e258. With "e-258" still
    // attached the result would be 1.
    EXPECT_DOUBLE_EQ(p.GetDouble(u"G", u"F", 0.0), 1e258);
}

TEST(ParamText, FloatsIgnoreTheProcessLocale)
{
    // A German desktop writes 1,5; the parameter texts still mean 1.5. The locale must exist (setup-deps
    // generates it): without it this test cannot show anything, so it fails.
    ASSERT_EQ(setenv("LC_ALL", "de_DE.UTF-8", 1), 0);
    // Takes the locale from the environment, so LC_ALL has to be set before this call.
    const char* set = setlocale(LC_ALL, "");
    ASSERT_NE(set, nullptr) << "the de_DE.UTF-8 locale is missing (scripts/setup-deps generates it)";
    EXPECT_STREQ(localeconv()->decimal_point, ",");
    const std::string text = "[G]\nA = 1.5\nB = -1000.0\n";
    CParamText p(text.data(), static_cast<uint32_t>(text.size()));
    const float a = p.GetFloat(u"G", u"A", 0.0f);
    const double b = p.GetDouble(u"G", u"B", 0.0);
    // Both values are read while the German locale is active and compared after the process is
    // back in "C", so later tests do not run with the decimal comma, whatever the comparisons
    // give.
    setlocale(LC_ALL, "C");
    unsetenv("LC_ALL");
    EXPECT_EQ(a, 1.5f);
    EXPECT_EQ(b, -1000.0);
}

TEST(ParamText, StringGetter)
{
    const std::string text = "[S]\nEMPTY =\nLONG = abcdef\n";
    CParamText p(text.data(), static_cast<uint32_t>(text.size()));
    char16_t out[16] = u"junk";
    // An empty value counts as found here: eOK and an empty string, where the number getters and
    // GetPath fall back to the default.
    EXPECT_EQ(p.GetString(u"S", u"EMPTY", u"def", out, 16), eOK);
    EXPECT_EQ(std::u16string(out), u"");
    EXPECT_EQ(p.GetString(u"S", u"MISSING", u"def", out, 16), eFAILED);
    EXPECT_EQ(std::u16string(out), u"def");
    EXPECT_EQ(p.GetString(u"S", u"MISSING", nullptr, out, 16), eFAILED);
    EXPECT_EQ(std::u16string(out), u"");
    char16_t small[4];
    // The length counts the terminating zero, so 4 leaves three characters. Cutting a value is
    // still eOK, and a default is cut in the same way.
    EXPECT_EQ(p.GetString(u"S", u"LONG", u"", small, 4), eOK);
    EXPECT_EQ(std::u16string(small), u"abc");
    EXPECT_EQ(p.GetString(u"S", u"MISSING", u"defaults", small, 4), eFAILED);
    EXPECT_EQ(std::u16string(small), u"def");
}

TEST(ParamText, PathGetter)
{
    const std::string text = "[S]\nEMPTY =\nFILE = a/b.png\n";
    CParamText p(text.data(), static_cast<uint32_t>(text.size()));
    char16_t out[32];
    // Resets the buffer before each call, so "untouched" afterwards means that GetPath wrote
    // nothing.
    auto path = [&](const char16_t* key, const char16_t* def, const char16_t* prefix, uint32_t length = 32) {
        WStrCopy(out, u"untouched");
        RESULT r = p.GetPath(u"S", key, def, out, length, prefix);
        return std::make_pair(r, std::u16string(out));
    };
    using R = std::pair<RESULT, std::u16string>;
    EXPECT_EQ(path(u"FILE", u"d.png", u"Data\\"), R(eOK, u"Data\\a/b.png"));
    EXPECT_EQ(path(u"FILE", u"d.png", nullptr), R(eOK, u"a/b.png"));
    // Falling back to the default still puts the prefix in front, but reports eFAILED, so the code
    // tells a configured path from a default one.
    EXPECT_EQ(path(u"EMPTY", u"d.png", u"Data\\"), R(eFAILED, u"Data\\d.png"));
    EXPECT_EQ(path(u"MISSING", u"d.png", u"Data\\"), R(eFAILED, u"Data\\d.png"));
    EXPECT_EQ(path(u"MISSING", u"", u"Data\\"), R(eFAILED, u"untouched"));
    // Without a default there is no path to build, so the buffer is left alone, prefix included.
    EXPECT_EQ(path(u"MISSING", nullptr, u"Data\\"), R(eFAILED, u"untouched"));
    EXPECT_EQ(path(u"EMPTY", nullptr, u"Data\\"), R(eFAILED, u"untouched"));
    // The prefix uses part of the length: 5 characters of "Data\", 2 of the value and the
    // terminating zero make 8.
    EXPECT_EQ(path(u"FILE", u"", u"Data\\", 8), R(eOK, u"Data\\a/"));
    // The prefix may be the output buffer itself.
    WStrCopy(out, u"Data\\");
    // Works as long as the prefix is not overwritten before it has been used; a GetPath that
    // cleared its output first would lose it.
    EXPECT_EQ(p.GetPath(u"S", u"FILE", u"", out, 32, out), eOK);
    EXPECT_EQ(std::u16string(out), u"Data\\a/b.png");
}

TEST(ParamText, EmptyAndNullTextsAnswerDefaults)
{
    // A null text counts as empty even with a length of 100, so the pointer must be checked before
    // the length is used.
    CParamText empty(nullptr, 100);
    EXPECT_EQ(empty.GetInt(u"S", u"K", 5), 5);
    char16_t out[8];
    EXPECT_EQ(empty.GetString(u"S", u"K", u"d", out, 8), eFAILED);
    EXPECT_EQ(std::u16string(out), u"d");
    const char text[] = "[S]\nK=1\n";
    // The key is there in memory, but the length of 0 hides it: the length decides, not the
    // terminating zero.
    CParamText zero(text, 0);
    EXPECT_EQ(zero.GetInt(u"S", u"K", 5), 5);
    EXPECT_EQ(CParamText(text, 8).GetInt(nullptr, u"K", 5), 5);
    EXPECT_EQ(CParamText(text, 8).Reserved3(nullptr, nullptr, nullptr), eFAILED);
}

// ---- the built-in texts ----

namespace
{
// Collects the names of lines whose first character is an opening bracket, in text order and with
// repeats, so comparing the list shows a section that was added, moved or doubled. "[FOG]" has its
// closing bracket at index 4, so 4 - 1 = 3 characters are taken from index 1. Unlike the reader,
// it does not remove blanks before or inside the brackets.
std::vector<std::string> Headers(std::string_view text)
{
    std::vector<std::string> headers;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line[0] == '[')
            headers.emplace_back(line.substr(1, line.find(']') - 1));
        start = end + 1;
    }
    return headers;
}

CParamText Wrap(std::string_view text)
{
    return CParamText(text.data(), static_cast<uint32_t>(text.size()));
}
} // namespace

TEST(BuiltinParams, BothStartWithAByteOrderMarkAndACommentAndEndWithALineEnd)
{
    for (std::string_view text : {BuiltinEngineParamText(), BuiltinGameParamText()})
    {
        ASSERT_GT(text.size(), 5u);
        // Three bytes of mark and two slashes. The comment line keeps the mark away from the first
        // header, which would otherwise not be found, as the grammar table shows.
        EXPECT_EQ(text.substr(0, 5), "\xEF\xBB\xBF//");
        // A last line without a line end is not read, so the final key would be lost.
        EXPECT_EQ(text.back(), '\n');
    }
}

TEST(BuiltinParams, EngineText)
{
    EXPECT_EQ(Headers(BuiltinEngineParamText()),
              (std::vector<std::string>{"WORLD", "CAMERA", "LIGHT", "POINT_SPRITE", "TEXT", "FOG", "WIREFRAME",
                                        "GAMMA_CORRECTION", "STENCIL_SHADOW"}));
    CParamText p = Wrap(BuiltinEngineParamText());
    struct
    {
        const char16_t* m_szSection;
        const char16_t* m_szKey;
        const char16_t* m_szValue;
    } keys[] = {
        {u"WORLD", u"ASK_ME_ON_START", u"0"},
        {u"WORLD", u"FULLSCREEN", u"1"},
        {u"WORLD", u"COLOR_DEPTH", u"32"},
        {u"WORLD", u"V_SYNC_ENABLE", u"1"},
        {u"WORLD", u"WIDTH", u"1024"},
        {u"WORLD", u"HEIGHT", u"768"},
        {u"WORLD", u"RESIZABLE", u"0"},
        {u"WORLD", u"SSE_ENABLE", u"0"},
        {u"WORLD", u"FRAME_TIMER", u"0"},
        {u"WORLD", u"SLEEP_TIMER", u"0"}, // the second line (15) is never reached
        {u"CAMERA", u"VIEW_NEAR_DISTANCE", u"1.0"},
        {u"CAMERA", u"VIEW_FAR_DISTANCE", u"20000.0"},
        {u"CAMERA", u"VIEW_NEAR_DISTANCE_SCREEN", u"-1000.0"},
        {u"CAMERA", u"VIEW_FAR_DISTANCE_SCREEN", u"1000.0"},
        {u"CAMERA", u"VIEW_DEG_FIELD", u"45.0"},
        {u"LIGHT", u"LIGHT_1_ENABLE", u"1"},
        {u"LIGHT", u"LIGHT_1_POS_X", u"0.0"},
        {u"LIGHT", u"LIGHT_1_POS_Y", u"0.0"},
        {u"LIGHT", u"LIGHT_1_POS_Z", u"-5000.0"},
        {u"LIGHT", u"LIGHT_1_DIFFUSE", u"2.0"},
        {u"LIGHT", u"LIGHT_1_SPECULAR", u"0.7"},
        {u"LIGHT", u"LIGHT_1_AMBIENT", u"0.03"},
        {u"LIGHT", u"MATERIAL_1_DIFFUSE", u"1.0"},
        {u"LIGHT", u"MATERIAL_1_SPECULAR", u"1.0"},
        {u"LIGHT", u"MATERIAL_1_AMBIENT", u"1.0"},
        {u"LIGHT", u"LIGHT_2_ENABLE", u"0"},
        {u"LIGHT", u"LIGHT_2_TYPE", u"1"},
        {u"LIGHT", u"LIGHT_2_POS_X", u"0.0"},
        {u"LIGHT", u"LIGHT_2_POS_Y", u"0.0"},
        {u"LIGHT", u"LIGHT_2_POS_Z", u"0.0"},
        {u"LIGHT", u"LIGHT_2_DIFFUSE", u"0.04"},
        {u"LIGHT", u"LIGHT_2_SPECULAR", u"0.0"},
        {u"LIGHT", u"LIGHT_2_AMBIENT", u"0.0"},
        {u"LIGHT", u"MATERIAL_2_DIFFUSE", u"1.0"},
        {u"LIGHT", u"MATERIAL_2_SPECULAR", u"1.0"},
        {u"LIGHT", u"MATERIAL_2_AMBIENT", u"1.0"},
        {u"LIGHT", u"ALPHA_ENABLE", u"1"},
        {u"LIGHT", u"LIGHTING_ENABLE", u"1"},
        {u"LIGHT", u"SPECULAR_ENABLE", u"1"},
        {u"LIGHT", u"COLOR_CLEAR_A", u"0"},
        {u"LIGHT", u"COLOR_CLEAR_R", u"0"},
        {u"LIGHT", u"COLOR_CLEAR_G", u"0"},
        {u"LIGHT", u"COLOR_CLEAR_B", u"0"},
        {u"LIGHT", u"AMBIENT_COLOR_A", u"0"},
        {u"LIGHT", u"AMBIENT_COLOR_R", u"0"},
        {u"LIGHT", u"AMBIENT_COLOR_G", u"0"},
        {u"LIGHT", u"AMBIENT_COLOR_B", u"0"},
        {u"POINT_SPRITE", u"MIN_SIZE", u"0.0"},
        {u"POINT_SPRITE", u"MAX_SIZE", u"10.0"},
        {u"POINT_SPRITE", u"ATTENUATION_0", u"1.0"},
        {u"POINT_SPRITE", u"ATTENUATION_1", u"0.0"},
        {u"POINT_SPRITE", u"ATTENUATION_2", u"0.0"},
        {u"TEXT", u"TEXT_ENABLE", u"1"},
        {u"TEXT", u"COLOR_TEXT_A", u"0"},
        {u"TEXT", u"COLOR_TEXT_R", u"0"},
        {u"TEXT", u"COLOR_TEXT_G", u"255"},
        {u"TEXT", u"COLOR_TEXT_B", u"255"},
        {u"FOG", u"FOG_ENABLE", u"0"},
        {u"FOG", u"FOG_START", u"1000.0"},
        {u"FOG", u"FOG_END", u"2000.0"},
        {u"FOG", u"FOG_DENSITY", u"1.0"},
        {u"FOG", u"FOG_COLOR_A", u"255"},
        {u"FOG", u"FOG_COLOR_R", u"212"},
        {u"FOG", u"FOG_COLOR_G", u"221"},
        {u"FOG", u"FOG_COLOR_B", u"238"},
        {u"WIREFRAME", u"RENDER_WIREFRAME_ENABLE", u"0"},
        {u"WIREFRAME", u"WIREFRAME_COLOR_A", u"0"},
        {u"WIREFRAME", u"WIREFRAME_COLOR_R", u"0"},
        {u"WIREFRAME", u"WIREFRAME_COLOR_G", u"150"},
        {u"WIREFRAME", u"WIREFRAME_COLOR_B", u"0"},
        {u"GAMMA_CORRECTION", u"GAMMA_CORRECTION_ENABLE", u"0"},
        {u"GAMMA_CORRECTION", u"GAMMA_INITIAL", u"128"},
        {u"GAMMA_CORRECTION", u"GAMMA_CORRECT_RED", u"0"},
        {u"GAMMA_CORRECTION", u"GAMMA_CORRECT_GREEN", u"0"},
        {u"GAMMA_CORRECTION", u"GAMMA_CORRECT_BLUE", u"0"},
        {u"STENCIL_SHADOW", u"SHOW_CONSTRUCT", u"0"},
        {u"STENCIL_SHADOW", u"STENCIL_SHADOW", u"1"},
        {u"STENCIL_SHADOW", u"SHADOW_COLOR_FACTOR", u"30"},
    };
    for (const auto& k : keys)
    {
        char16_t out[64];
        EXPECT_EQ(p.GetString(k.m_szSection, k.m_szKey, u"<missing>", out, 64), eOK) << Utf16ToUtf8(k.m_szKey);
        EXPECT_EQ(std::u16string(out), k.m_szValue) << Utf16ToUtf8(k.m_szKey);
    }
    // SLEEP_TIMER stands twice in the text and the first line wins; 99 would mean that neither was
    // found.
    EXPECT_EQ(p.GetInt(u"WORLD", u"SLEEP_TIMER", 99), 0);
    // The comment after LIGHT_1_TYPE: 1 for the integer getter, the whole text for the string getter.
    EXPECT_EQ(p.GetInt(u"LIGHT", u"LIGHT_1_TYPE", 0), 1);
    char16_t type[64];
    p.GetString(u"LIGHT", u"LIGHT_1_TYPE", u"", type, 64);
    EXPECT_EQ(std::u16string(type).substr(0, 5), u"1 // ");
    EXPECT_FLOAT_EQ(p.GetFloat(u"CAMERA", u"VIEW_NEAR_DISTANCE_SCREEN", 0.0f), -1000.0f);
    EXPECT_EQ(p.GetBool(u"FOG", u"FOG_ENABLE", 1), 0);
}

TEST(BuiltinParams, GameText)
{
    // Lookup matches section names exactly, so names such as COLLSION_RATIO, PARTICULES and QUIZZ
    // have to be kept in just this spelling by the text and by code that asks for them.
    EXPECT_EQ(
        Headers(BuiltinGameParamText()),
        (std::vector<std::string>{"PATH",         "CAMERA",      "COLLSION_RATIO", "TEXTURES",   "MAIN_FONT",
                                  "LEGALS",       "LOGOS_INTRO", "LOGOS_CREDITS",  "LOADING",    "DRAGGING_INERTIA",
                                  "TOUCH_SCREEN", "ABUSE",       "BORDER",         "TOOLBAR",    "MENUBAR",
                                  "HINT",         "MINI_GAMES",  "STARS",          "PARTICULES", "FLASHLIGHT",
                                  "BUBBLE_TEXT",  "QUIZZ",       "MENU_DIALOG",    "MUSIC",      "MORE_BONUS",
                                  "MORE_GAMES",   "DEVELOPER",   "WEB_SCORING"}));
    CParamText p = Wrap(BuiltinGameParamText());
    char16_t name[32];
    EXPECT_EQ(p.GetString(u"PATH", u"APP_NAME", u"", name, 32), eOK);
    EXPECT_EQ(std::u16string(name), u"Grimholt");
    EXPECT_EQ(p.GetInt(u"CAMERA", u"DEFAULT_WIN32_WIDTH", 0), 1024);
    EXPECT_EQ(p.GetInt(u"CAMERA", u"DEFAULT_WIN32_HEIGHT", 0), 768);
    EXPECT_EQ(p.GetBool(u"CAMERA", u"DEFAULT_WIN32_FULLSCREEN", 0), 1);
    EXPECT_EQ(p.GetFloat(u"CAMERA", u"SPEED_FACTOR", 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(p.GetFloat(u"TEXTURES", u"SCREENSHOT_FADE_RATIO_SPEED", 0.0f), 0.075f);
    EXPECT_EQ(p.GetInt(u"MAIN_FONT", u"LOAD_FONT_TYPE", 0), 1);
    EXPECT_EQ(p.GetInt(u"MAIN_FONT", u"POPUP_TEXT_SIZE_BORDER", 100), 200);
    for (const char16_t* key :
         {u"MAIN_FONT_TTF_CHAR_SIZE_REF", u"MAIN_FONT_TTF_SPACE_SIZE_REF", u"MAIN_FONT_TTF_FILE_PATH",
          u"MAIN_FONT_GLYPH_TEXTURE_PATH", u"MAIN_FONT_GLYPH_FILE_PATH", u"MAIN_FONT_CHARSET_FILE_PATH",
          u"MAIN_FONT_CHARSET_TEXTURE_PATH"})
    {
        char16_t value[64];
        EXPECT_EQ(p.GetString(u"MAIN_FONT", key, u"", value, 64), eOK) << Utf16ToUtf8(key);
        EXPECT_NE(value[0], 0) << Utf16ToUtf8(key);
    }
    char16_t music[64];
    // The default would give "Data_full_Win32\music.wav" and eFAILED, so the sounds folder and eOK
    // show that the value was used.
    EXPECT_EQ(p.GetPath(u"MUSIC", u"MUSIC_FILE_NAME", u"music.wav", music, 64, u"Data_full_Win32\\"), eOK);
    EXPECT_EQ(std::u16string(music), u"Data_full_Win32\\sounds/music.wav");
}

// ---- the owning variants ----

TEST(ParamTextFromFile, ReadsTheWholeFileAndAMissingOneGivesDefaults)
{
    CTempFolder folder;
    folder.Write("params.ini", "[S]\r\nK = 12\r\n");
    CParamTextFromFile file(folder.Engine("params.ini").c_str());
    EXPECT_EQ(file.GetInt(u"S", u"K", 0), 12);
    // The constructor gives no result to check; a file that cannot be opened, like an empty one,
    // behaves as a text without keys.
    CParamTextFromFile missing(folder.Engine("absent.ini").c_str());
    EXPECT_EQ(missing.GetInt(u"S", u"K", 3), 3);
    folder.Write("empty.ini", "");
    EXPECT_EQ(CParamTextFromFile(folder.Engine("empty.ini").c_str()).GetInt(u"S", u"K", 4), 4);
}

TEST(ParamTextFromPacker, ReadsItsEntryAndLeavesOtherReadersAlone)
{
    CTempFolder folder;
    CPackerWriter writer;
    ASSERT_TRUE(writer.AddData("HiddenObjects.External.Desktop.ini", "[S]\nK = 7\n", 10));
    ASSERT_TRUE(writer.AddData("other.bin", "0123456789", 10));
    ASSERT_TRUE(writer.Write(folder.Host("p.pak")));
    SPackerFile packer{};
    ASSERT_EQ(PackerOpen(&packer, folder.Engine("p.pak").c_str()), eOK);

    // A reader halfway through another entry when the parameter file is read.
    ASSERT_EQ(PackerFindEntry(u"other.bin", &packer), eOK);
    // Works on the same packer as the parameter object below, so reading the one must not shift
    // the position of the other.
    CPackerStream other(STREAM_READ, &packer);
    ASSERT_EQ(other.Open(), eOK);
    char head[4];
    ASSERT_TRUE(other.Read(head, 1, 4));

    CParamTextFromPacker param(u"hiddenobjects.external.desktop.ini", PackerFindEntry, &packer);
    EXPECT_EQ(param.GetInt(u"S", u"K", 0), 7);
    char rest[6];
    // Four bytes were read before, so the next is '4'; had the parameter object's reading moved
    // this stream, other bytes would come.
    ASSERT_TRUE(other.Read(rest, 1, 6));
    EXPECT_EQ(std::string(rest, 6), "456789");

    CParamTextFromPacker missing(u"HiddenObjects.MoreGames.en.ini", PackerFindEntry, &packer);
    EXPECT_EQ(missing.GetInt(u"S", u"K", 2), 2);
    // Without a lookup function no entry can be read, and the getters answer defaults.
    CParamTextFromPacker noLookup(u"other.bin", nullptr, &packer);
    EXPECT_EQ(noLookup.GetInt(u"S", u"K", 2), 2);
    PackerClose(&packer);
    // After PackerClose the same structure is passed again; construction has to cope with it, and
    // the getters still answer defaults.
    CParamTextFromPacker closed(u"other.bin", PackerFindEntry, &packer);
    EXPECT_EQ(closed.GetInt(u"S", u"K", 2), 2);
}
