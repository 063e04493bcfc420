#include "base/Text.h"

#include <gtest/gtest.h>

TEST(Text, Utf8Utf16RoundTripsIncludingSurrogatePairs)
{
    const std::string samples[] = {"", "plain ASCII", "\xc3\xa9t\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac",
                                   "\xf0\x9f\x8e\xb2 die", "\xd0\x9f\xd1\x80\xd0\xb8"};
    for (const std::string& s : samples)
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);

    std::u16string dice = Utf8ToUtf16("\xf0\x9f\x8e\xb2");
    ASSERT_EQ(dice.size(), 2u);
    EXPECT_EQ(dice[0], 0xD83C);
    EXPECT_EQ(dice[1], 0xDFB2);
}

TEST(Text, MalformedInputBecomesReplacementCharacters)
{
    EXPECT_EQ(Utf8ToUtf16("a\xff" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xc0\xaf"), u"\uFFFD");              // overlong
    EXPECT_EQ(Utf8ToUtf16("\xe6\x97"), u"\uFFFD");              // cut short
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd"); // lone surrogate
}

TEST(Text, BoundedConversionsNeverSplitASequence)
{
    char out[4];
    EXPECT_EQ(Utf16ToUtf8(out, sizeof out, u"a\u00e9\u00e9"), 3u); // 'a' + one 2-byte sequence
    EXPECT_STREQ(out, "a\xc3\xa9");
    char16_t w[3];
    EXPECT_EQ(Utf8ToUtf16(w, 3, "x\xf0\x9f\x8e\xb2"), 1u); // the pair does not fit after 'x'
    EXPECT_EQ(w[0], u'x');
    EXPECT_EQ(w[1], 0);
}

TEST(Text, EngineWideningSignExtendsAndNarrowingKeepsTheLowByte)
{
    char16_t w[8];
    NarrowToWide("A\xe9", w, 8);
    EXPECT_EQ(w[0], u'A');
    EXPECT_EQ(w[1], 0xFFE9);
    EXPECT_EQ(w[2], 0);

    char n[8];
    const char16_t wide[] = {u'B', 0x01E9, 0xFFE9, 0};
    WideToNarrow(wide, n, 8);
    EXPECT_EQ(n[0], 'B');
    EXPECT_EQ(static_cast<unsigned char>(n[1]), 0xE9);
    EXPECT_EQ(static_cast<unsigned char>(n[2]), 0xE9);
    EXPECT_EQ(n[3], 0);

    // Parameter text widens by zero extension instead.
    BytesToWide("\xe9z", static_cast<size_t>(-1), w, 8);
    EXPECT_EQ(w[0], 0x00E9);
    EXPECT_EQ(w[1], u'z');
}

TEST(Text, EngineConversionsReportACutAndNarrowLongTextsWhole)
{
    // A request longer than a path buffer (the web-scoring signature covers the whole of it).
    std::u16string wide(461, u'a');
    wide[0] = 0x0141;
    wide.back() = u'z';
    const std::string whole = WideToNarrow(wide.c_str());
    ASSERT_EQ(whole.size(), 461u);
    EXPECT_EQ(static_cast<unsigned char>(whole[0]), 0x41);
    EXPECT_EQ(whole.back(), 'z');
    EXPECT_EQ(WideToNarrow(nullptr), "");

    char large[462];
    EXPECT_TRUE(WideToNarrow(wide.c_str(), large));
    EXPECT_EQ(std::string(large), whole);
    char path[kMaxPathChars];
    EXPECT_FALSE(WideToNarrow(wide.c_str(), path));
    EXPECT_EQ(StrLenA(path), kMaxPathChars - 1); // what fits is kept, terminated

    // Exactly full fits; one more is a cut.
    char four[4];
    EXPECT_TRUE(WideToNarrow(u"abc", four));
    EXPECT_FALSE(WideToNarrow(u"abcd", four));
    EXPECT_STREQ(four, "abc");
    EXPECT_TRUE(WideToNarrow(nullptr, four));
    EXPECT_FALSE(WideToNarrow(u"", four, 0));

    char16_t w[4];
    EXPECT_TRUE(NarrowToWide("abc", w));
    EXPECT_FALSE(NarrowToWide("abcd", w));
    EXPECT_EQ(std::u16string(w), u"abc");
    const std::string narrow(300, 'n');
    char16_t longer[301];
    EXPECT_TRUE(NarrowToWide(narrow.c_str(), longer));
    EXPECT_EQ(WStrLen(longer), 300u);
}

TEST(Text, CopyConcatenateAndCompareRespectCapacity)
{
    char16_t b[6];
    EXPECT_EQ(WStrCopy(b, u"abcdefgh"), 5u);
    EXPECT_EQ(WStrCompare(b, u"abcde"), 0);
    WStrCopy(b, u"ab");
    EXPECT_EQ(WStrCat(b, u"cdefg"), 5u);
    EXPECT_EQ(WStrCompare(b, u"abcde"), 0);
    EXPECT_EQ(WStrCompareNoCase(u"Data_Full", u"data_FULL"), 0);
    EXPECT_LT(WStrCompare(u"a", u"b"), 0);
    EXPECT_EQ(WStrNCompareNoCase(u"TEXTURES/x", u"textures/y", 9), 0);
    EXPECT_EQ(WStrLen(nullptr), 0u);
    EXPECT_EQ(WStrCopy(b, 0, u"x"), 0u);
}
