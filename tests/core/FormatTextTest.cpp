#include "base/FormatText.h"

#include "base/Text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace
{
std::string U8(const char16_t* s)
{
    return Utf16ToUtf8(s);
}

enum class ETestEnum : int16_t
{
    Minus = -3,
};
} // namespace

// Each row formats one conversion with one argument and compares the UTF-8 of the result.
TEST(FormatText, WindowsConversionsTable)
{
    char16_t b[256];
    struct Row
    {
        std::string got, want;
    };
    const Row rows[] = {
        {(FormatText(b, u"%d", -42), U8(b)), "-42"},
        {(FormatText(b, u"%i", 7u), U8(b)), "7"},
        {(FormatText(b, u"%u", -1), U8(b)), "4294967295"},
        {(FormatText(b, u"%x", 255), U8(b)), "ff"},
        {(FormatText(b, u"%X", 0xBEEFu), U8(b)), "BEEF"},
        {(FormatText(b, u"%#x", 26), U8(b)), "0x1a"},
        {(FormatText(b, u"%05d", -42), U8(b)), "-0042"},
        {(FormatText(b, u"%-5d|", 42), U8(b)), "42   |"},
        {(FormatText(b, u"%+d", 5), U8(b)), "+5"},
        {(FormatText(b, u"%03d", 2), U8(b)), "002"},
        {(FormatText(b, u"%.3d", 7), U8(b)), "007"},
        {(FormatText(b, u"%*d", 4, 9), U8(b)), "   9"},
        {(FormatText(b, u"%hd", 70000), U8(b)), "4464"},
        {(FormatText(b, u"%I64d", -5000000000LL), U8(b)), "-5000000000"},
        {(FormatText(b, u"%lld", 1LL << 40), U8(b)), "1099511627776"},
        {(FormatText(b, u"%d", true), U8(b)), "1"},
        {(FormatText(b, u"%d", ETestEnum::Minus), U8(b)), "-3"},
        {(FormatText(b, u"%d", static_cast<unsigned char>(200)), U8(b)), "200"},
        {(FormatText(b, u"%c", u'\u00e9'), U8(b)), "\xc3\xa9"},
        {(FormatText(b, u"%c", 65), U8(b)), "A"},
        {(FormatText(b, u"%s", u"wide"), U8(b)), "wide"},
        {(FormatText(b, u"%S", "narrow"), U8(b)), "narrow"},
        {(FormatText(b, u"%hs", "narrow"), U8(b)), "narrow"},
        {(FormatText(b, u"%ls", u"wide"), U8(b)), "wide"},
        {(FormatText(b, u"%-6s|", u"ab"), U8(b)), "ab    |"},
        {(FormatText(b, u"%6s", u"ab"), U8(b)), "    ab"},
        {(FormatText(b, u"%.2s", u"abcdef"), U8(b)), "ab"},
        {(FormatText(b, u"%s", std::u16string(u"str")), U8(b)), "str"},
        {(FormatText(b, u"%s", static_cast<const char16_t*>(nullptr)), U8(b)), "(null)"},
        {(FormatText(b, u"%S", static_cast<const char*>(nullptr)), U8(b)), "(null)"},
        {(FormatText(b, u"%f", 1.5), U8(b)), "1.500000"},
        {(FormatText(b, u"%.2f", 3.14159f), U8(b)), "3.14"},
        {(FormatText(b, u"%8.3f|", -2.5), U8(b)), "  -2.500|"},
        {(FormatText(b, u"%g", 0.0001), U8(b)), "0.0001"},
        {(FormatText(b, u"%e", 12345.0), U8(b)), "1.234500e+04"},
        {(FormatText(b, u"%p", reinterpret_cast<void*>(0x1234)), U8(b)), "0000000000001234"},
        {(FormatText(b, u"100%%"), U8(b)), "100%"},
        {(FormatText(b, u"# CWorld::Load failed! %s\n", u"x"), U8(b)), "# CWorld::Load failed! x\n"},
        {(FormatText(b, u"v%d,%03d", 2, 51), U8(b)), "v2,051"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.got, r.want);
}

TEST(FormatText, MismatchedOrMissingArgumentsPrintNothing)
{
    char16_t b[256];
    FormatText(b, u"[%s]", 42); // an int where a string is expected
    EXPECT_EQ(U8(b), "[]");
    FormatText(b, u"[%d]", u"text");
    EXPECT_EQ(U8(b), "[]");
    FormatText(b, u"[%S]", u"wide given to narrow");
    EXPECT_EQ(U8(b), "[]");
    FormatText(b, u"[%f]", 3);
    EXPECT_EQ(U8(b), "[]");
    // A mismatched argument is still used up, so later conversions stay in step.
    FormatText(b, u"%s-%d", 1, 2);
    EXPECT_EQ(U8(b), "-2");
}

// A translated string table entry may carry any conversions; none of them can crash or write past the buffer.
TEST(FormatText, FormatFromDataIsHarmless)
{
    char16_t b[64];
    int n = FormatText(b, u"%s %n %d %s %s %f %c %p %x %y %", u"only one");
    EXPECT_EQ(U8(b), "only one" + std::string(10, ' '));
    EXPECT_EQ(n, static_cast<int>(WStrLen(b)));
    // Huge widths from data are bounded by the buffer.
    n = FormatText(b, u"%999999999d", 1);
    EXPECT_EQ(n, 63);
    EXPECT_EQ(b[63], 0);
    FormatText(b, u"%*s", 5, 6); // a width argument followed by a mismatched value
    EXPECT_EQ(U8(b), "");
}

TEST(FormatText, TruncatesToCapacityAndAlwaysTerminates)
{
    char16_t b[8];
    int n = FormatText(b, u"%s", u"0123456789");
    EXPECT_EQ(n, 7);
    EXPECT_EQ(U8(b), "0123456");
    n = FormatText(b, u"%d%d%d", 12345, 67890, 1);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(U8(b), "1234567");
    char16_t one[1] = {u'x'};
    EXPECT_EQ(FormatText(one, 1, u"abc"), 0);
    EXPECT_EQ(one[0], 0);
    const size_t none = 0;
    EXPECT_EQ(FormatText(b, none, u"abc"), 0);
}

TEST(FormatText, NarrowTwinUsesNarrowMeanings)
{
    char b[64];
    FormatTextA(b, "%s/%S/%d/%.1f", "eight", u"wide", -1, 0.25);
    EXPECT_STREQ(b, "eight/wide/-1/0.2");
    FormatTextA(b, "[%s]", u"wide where narrow is expected");
    EXPECT_STREQ(b, "[]");
}

TEST(FormatText, FloatsIgnoreTheProcessLocale)
{
    // Whatever locale the desktop asks for, a decimal point stays a point.
    const char* old = setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    if (setlocale(LC_NUMERIC, "de_DE.UTF-8") || setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    {
        char16_t b[32];
        FormatText(b, u"%.1f", 1.5);
        EXPECT_EQ(U8(b), "1.5");
    }
    setlocale(LC_NUMERIC, saved.c_str());
}
