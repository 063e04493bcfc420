// datakit's credits and legal tables: the description's shared and per-language lines and what it refuses,
// and the sample's tables of every language in both forms, read back with the engine's reader.
#include "tools/datakit/CreditsFiles.h"
#include "tests/datakit/SampleCopy.h"
#include "tools/datakit/GlyphTable.h"
#include "tools/datakit/StringFiles.h"

#include "base/Text.h"
#include "engine/core/Packer.h"
#include "engine/core/PackerStream.h"
#include "engine/media/StringsManager.h"

#include <gtest/gtest.h>

namespace
{
std::string Description(const std::string& credits, const std::string& legals)
{
    return "[CREDITS]\n" + credits + "\n[LEGALS]\n" + legals + "\n";
}

std::string AllErrors(const CSampleText& t)
{
    std::string all;
    for (const std::string& e : t.Errors())
        all += e + "\n";
    return all;
}

TEST(CreditsTexts, ALanguageReplacesTheSharedLinesItGives)
{
    CSampleText t(Description("COUNT = 3\nLINE_0 = Grimholt\nLINE_1 =\nLINE_2 = Thanks\nFR_LINE_2 = Merci",
                              "COUNT = 2\nLINE_0 = @https://a.invalid/\nLINE_1 = @"),
                  "credits.params");
    SCreditsTexts texts;
    ASSERT_TRUE(ReadCreditsTexts(t, texts)) << AllErrors(t);
    EXPECT_TRUE(t.CheckKnownKeys()) << AllErrors(t);
    EXPECT_EQ(texts.m_Credits[0], (std::vector<std::u16string>{u"Grimholt", u"", u"Thanks"}));
    EXPECT_EQ(texts.m_Credits[1], (std::vector<std::u16string>{u"Grimholt", u"", u"Merci"}));
    EXPECT_EQ(texts.m_Credits[11], texts.m_Credits[0]);
    EXPECT_EQ(texts.m_Legals[5], (std::vector<std::u16string>{u"@https://a.invalid/", u"@"}));
}

TEST(CreditsTexts, WhatTheGameCouldNotShowIsRefusedWithItsKey)
{
    const std::string longLine(2100, 'x');
    const struct
    {
        const char* m_szName;
        std::string m_Credits;
        const char* m_szMessage;
    } cases[] = {
        {"a line beyond the count", "COUNT = 1\nLINE_0 = a\nDE_LINE_1 = b", "DE_LINE_1: the section has lines 0 to 0"},
        {"a language the game does not have", "COUNT = 1\nLINE_0 = a\nXX_LINE_0 = b", "XX_LINE_0: names no language"},
        {"a missing line", "COUNT = 2\nLINE_0 = a", "LINE_1"},
        {"credits beyond 4096 characters", "COUNT = 2\nLINE_0 = " + longLine + "\nLINE_1 = " + longLine,
         "EN: the credits are longer than 4096 characters"},
    };
    for (const auto& c : cases)
    {
        CSampleText t(Description(c.m_Credits, "COUNT = 1\nLINE_0 = a"), "credits.params");
        SCreditsTexts texts;
        EXPECT_FALSE(ReadCreditsTexts(t, texts)) << c.m_szName;
        EXPECT_NE(AllErrors(t).find(c.m_szMessage), std::string::npos) << c.m_szName << ": " << AllErrors(t);
    }
    // Exactly 4096 characters with the line ends fit.
    CSampleText t(Description("COUNT = 2\nLINE_0 = " + std::string(2047, 'x') + "\nLINE_1 = " + std::string(2047, 'y'),
                              "COUNT = 1\nLINE_0 = a"),
                  "credits.params");
    SCreditsTexts texts;
    EXPECT_TRUE(ReadCreditsTexts(t, texts)) << AllErrors(t);
}

class CreditsRunTest : public ::testing::Test, protected CSampleCopy
{
};

std::vector<std::u16string> ReadEntry(SPackerFile& packer, const std::string& name)
{
    std::vector<std::u16string> strings;
    if (PackerFindEntry(Utf8ToUtf16(name).c_str(), &packer) != eOK)
    {
        ADD_FAILURE() << name << " is missing";
        return strings;
    }
    CPackerStream stream(STREAM_READ, &packer);
    EXPECT_EQ(stream.Open(), eOK);
    SStringTable table;
    EXPECT_EQ(ReadStringTable(stream, table), eOK) << name;
    stream.Close();
    for (uint32_t i = 0; i < table.Count(); ++i)
        strings.emplace_back(table.String(i));
    return strings;
}

TEST_F(CreditsRunTest, EveryLanguageHasBothTablesInBothFormsWithALinkAndAnEmptyLink)
{
    CDataKit kit(Sample(), Data());
    ASSERT_TRUE(kit.Run()) << (kit.Errors().empty() ? "" : kit.Errors()[0]);
    const CGlyphTable* glyphs = kit.GlyphTable();
    ASSERT_NE(glyphs, nullptr);
    SPackerFile packer{};
    ASSERT_EQ(PackerOpen(&packer, Utf8ToUtf16(kit.PackerPath()).c_str()), eOK);
    for (uint32_t language = 0; language < kLanguageCount; ++language)
        for (const char* part : {".credits_main", ".copyrights"})
        {
            const std::vector<std::u16string> plain = ReadEntry(packer, StringTableName(language, part, false));
            const std::vector<std::u16string> indexed = ReadEntry(packer, StringTableName(language, part, true));
            ASSERT_EQ(plain.size(), indexed.size()) << language << part;
            for (size_t i = 0; i < plain.size(); ++i)
            {
                std::u16string encoded;
                EXPECT_TRUE(glyphs->Encode(plain[i], encoded));
                EXPECT_EQ(indexed[i], encoded) << language << part << " line " << i;
            }
            size_t characters = 0;
            for (const std::u16string& line : plain)
                characters += line.size() + 1;
            EXPECT_LE(characters, 4096u);
            if (std::string(part) == ".copyrights")
            {
                EXPECT_EQ(std::count(plain.begin(), plain.end(), u"@https://www.grimholt.invalid/legal/"), 1)
                    << language;
                EXPECT_EQ(std::count(plain.begin(), plain.end(), u"@"), 1) << language;
            }
            else
                EXPECT_EQ(plain.front(), u"Grimholt") << language;
        }
    EXPECT_EQ(ReadEntry(packer, StringTableName(1, ".credits_main", false))[2], u"Un jeu de Vyx Adventure");
    PackerClose(&packer);
}
} // namespace
