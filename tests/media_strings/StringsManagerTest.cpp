// The string-table reader, the joined tables and their lookups, the symbols, the line-break rules, the
// language probe and where the tables are looked for.
#include "StringsTestSupport.h"

#include "base/Text.h"
#include "engine/core/Languages.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/Packer.h"
#include "engine/media/StringsManager.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "tools/pak/PackerWriter.h"

#include <cstdlib>
#include <optional>

using namespace std::string_literals;

namespace
{
// The language table file names of a language, plain or indexed.
std::u16string TableName(const char16_t* code, const char16_t* part, bool indexed = false)
{
    return std::u16string(u"strings/_strings.") + code + part +
           (indexed ? u".utf8.indexed.ucs2.raw" : u".utf8.ucs2.raw");
}

RESULT Read(const Bytes& bytes, SStringTable& table)
{
    CMemoryStream stream(STREAM_READ, bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(stream.Open(), eOK);
    return ReadStringTable(stream, table);
}

// Sets LC_ALL for one test, so that the system language is the one given (a desktop's LANGUAGE list would
// come first, so it is set aside, or set to the list given).
class CSystemLocale
{
  public:
    explicit CSystemLocale(const char* locale, const char* languageList = nullptr)
    {
        m_Env.Set("LC_ALL", locale);
        m_Env.Set("LANGUAGE", languageList);
    }

  private:
    CScopedEnv m_Env;
};

TEST(StringTable, AHandMadeTableReadsFieldByField)
{
    // "Hi", "Olá" and "", each ended by a null; little-endian throughout.
    const Bytes bytes = {
        2,                             // character size
        8,   0, 0,   0,                // N
        2,                             // offset size
        3,   0, 0,   0,                // S
        'H', 0, 'i', 0, 0,    0,       // "Hi"
        'O', 0, 'l', 0, 0xE1, 0, 0, 0, // "Olá"
        0,   0,                        // ""
        0,   0, 3,   0, 7,    0,       // the offsets 0, 3, 7
    };
    SStringTable table;
    ASSERT_EQ(Read(bytes, table), eOK);
    ASSERT_EQ(table.Count(), 3u);
    EXPECT_EQ(std::u16string(table.String(0)), u"Hi");
    EXPECT_EQ(std::u16string(table.String(1)), u"Ol\u00E1");
    EXPECT_EQ(std::u16string(table.String(2)), u"");
    EXPECT_EQ(table.m_Text.size(), 8u);
}

TEST(StringTable, ATableThatCannotBeReadWholeIsRefused)
{
    const std::u16string text = u"ab\0cd\0"s;
    const Bytes good = TableBytes(6, 2, text, {0, 3});
    struct SCase
    {
        const char* m_szWhat;
        Bytes m_Bytes;
    };
    Bytes truncatedText(good.begin(), good.begin() + 10 + 7);
    Bytes truncatedOffsets(good.begin(), good.end() - 1);
    Bytes truncatedHeader(good.begin(), good.begin() + 7);
    const SCase cases[] = {
        {"a character size of 1", TableBytes(6, 2, text, {0, 3}, 1, 2)},
        {"an offset size of 4", TableBytes(6, 2, text, {0, 3}, 2, 4)},
        {"an offset equal to the count", TableBytes(6, 2, text, {0, 6})},
        {"an offset beyond the count", TableBytes(6, 2, text, {0, 0xFFFF})},
        {"a text without its last terminator", TableBytes(5, 2, u"ab\0cd"s, {0, 3})},
        {"strings without text", TableBytes(0, 2, u"", {0, 0})},
        {"a count beyond the file", TableBytes(0xFFFFFFFF, 2, text, {0, 3})},
        {"a string count beyond the file", TableBytes(6, 0x7FFFFFFF, text, {0, 3})},
        {"text cut short", truncatedText},
        {"offsets cut short", truncatedOffsets},
        {"a header cut short", truncatedHeader},
        {"only the character size", {2}},
    };
    SStringTable table;
    ASSERT_EQ(Read(good, table), eOK);
    for (const SCase& c : cases)
    {
        EXPECT_EQ(Read(c.m_Bytes, table), eFAILED) << c.m_szWhat;
        EXPECT_EQ(table.Count(), 0u) << c.m_szWhat;
        EXPECT_TRUE(table.m_Text.empty()) << c.m_szWhat;
    }
}

TEST(StringTable, ATableWithoutStringsReadsAsEmpty)
{
    SStringTable table;
    EXPECT_EQ(Read(TableBytes(3, 0, u"abc", {}), table), eOK);
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_TRUE(table.m_Text.empty());
}

TEST(Languages, TheSystemLanguageFromTheWindowsLanguageId)
{
    const struct
    {
        uint16_t m_wId;
        uint32_t m_dwLanguage;
    } cases[] = {
        {0x0409, 0},  {0x0809, 0},  {0x040C, 1},  {0x140C, 1},  {0x180C, 0}, {0x000A, 2}, {0x040A, 2},
        {0x0C0A, 2},  {0x500A, 2},  {0x540A, 0},  {0x0007, 3},  {0x1407, 3}, {0x0810, 4}, {0x0411, 5},
        {0x0804, 6},  {0x1004, 6},  {0x1404, 0},  {0x0412, 7},  {0x0419, 8}, {0x0413, 9}, {0x0813, 0},
        {0x0416, 10}, {0x0816, 10}, {0x041D, 11}, {0x081D, 11}, {0x0415, 0}, {0x0000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageIndexFromLangId(c.m_wId), c.m_dwLanguage) << std::hex << c.m_wId;
    {
        CSystemLocale swedish("sv_SE.UTF-8");
        EXPECT_EQ(GetSystemLanguageIndex(), 11u);
    }
    // The desktop's list before the locale: Polish is not the game's, German is.
    CSystemLocale listed("sv_SE.UTF-8", "pl_PL:de_CH:fr");
    EXPECT_EQ(GetSystemLanguageIndex(), 3u);
}

class StringsManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        UseBlocks(m_World);
        m_World.m_pStringsManager = &m_Strings;
    }
    void TearDown() override
    {
        m_World.m_pStringsManager = nullptr;
    }

    // Both tables of a language, in the plain form.
    void Give(const char16_t* code, const std::vector<std::u16string>& own, const std::vector<std::u16string>& commons,
              bool indexed = false)
    {
        Blocks()[TableName(code, u"", indexed)] = Table(own);
        Blocks()[TableName(code, u".commons", indexed)] = Table(commons);
    }
    std::u16string String(int32_t index) const
    {
        return m_Strings.GetString(index);
    }

    CBareManagedWorld m_World;
    CStringsManager m_Strings{m_World.m_pSharedInfos};
};

TEST_F(StringsManagerTest, TheJoinedTableHasTheLanguagesStringsThenTheCommonOnes)
{
    std::vector<std::u16string> own, commons;
    for (int i = 0; i < 100; ++i)
        own.push_back(u"game " + Utf8ToUtf16(std::to_string(i)));
    for (int i = 0; i < 20; ++i)
        commons.push_back(u"common " + Utf8ToUtf16(std::to_string(i)));
    Give(u"fr", own, commons);
    ASSERT_EQ(m_Strings.OnRawLanguage(0, u"strings/", 1), eOK);
    EXPECT_EQ(m_Strings.m_nLanguage, 1u);
    EXPECT_EQ(m_Strings.m_nStrings, 120u);
    EXPECT_EQ(m_Strings.m_nCommonStrings, 20u);
    EXPECT_EQ(String(0), u"game 0");
    EXPECT_EQ(String(99), u"game 99");
    EXPECT_EQ(String(100), u"common 0");
    EXPECT_EQ(String(110), u"common 10");
    EXPECT_EQ(std::u16string(m_Strings.GetGameString(99)), u"game 99");
    // The commons offset 0 became the index just after the language table's last string.
    size_t ownText = 0;
    for (const std::u16string& s : own)
        ownText += s.size() + 1;
    EXPECT_EQ(m_Strings.m_pOffsets[100], ownText);

    for (const int32_t index : {110, 119})
        EXPECT_EQ(std::u16string(m_Strings.GetGameString(index)), u"MISSING GAME STRING !!!") << index;
    for (const int32_t index : {120, -1, 0x7FFFFFFF})
    {
        EXPECT_EQ(String(index), u"MISSING STRING !!!") << index;
        EXPECT_EQ(std::u16string(m_Strings.GetGameString(index)), u"MISSING GAME STRING !!!") << index;
    }
    m_Strings.Unload();
    EXPECT_EQ(String(0), u"MISSING STRING !!!");
}

TEST_F(StringsManagerTest, AFailedLoadKeepsTheTableItHad)
{
    Give(u"en", {u"Lantern", u"Book"}, {u"Grimholt"});
    ASSERT_EQ(m_Strings.OnRawLanguage(0, u"strings/", 0), eOK);

    // The language text is 65535 characters long, so the commons text starts at offset 0xFFFF: only its
    // first string can be addressed.
    const std::u16string longText(0xFFFE, u'x');
    const struct
    {
        const char* m_szWhat;
        const char16_t* m_szCode;
        std::optional<Bytes> m_Own, m_Commons;
    } cases[] = {
        {"no language table", u"fr", std::nullopt, Table({u"c"})},
        {"no commons table", u"es", Table({u"a"}), std::nullopt},
        {"a refused language table", u"de", TableBytes(2, 1, u"ab", {0}), Table({u"c"})},
        {"a refused commons table", u"it", Table({u"a"}), TableBytes(2, 2, u"c\0"s, {0, 2})},
        {"a joined offset beyond 16 bits", u"jp", Table({longText}), Table({u"a", u"b"})},
    };
    for (const auto& c : cases)
    {
        Blocks().erase(TableName(c.m_szCode, u""));
        Blocks().erase(TableName(c.m_szCode, u".commons"));
        if (c.m_Own)
            Blocks()[TableName(c.m_szCode, u"")] = *c.m_Own;
        if (c.m_Commons)
            Blocks()[TableName(c.m_szCode, u".commons")] = *c.m_Commons;
        uint32_t language = 0;
        while (WStrCompare(LanguageCode(language), c.m_szCode) != 0)
            ++language;
        EXPECT_EQ(m_Strings.OnRawLanguage(0, u"strings/", language), eFAILED) << c.m_szWhat;
        EXPECT_EQ(m_Strings.m_nStrings, 3u) << c.m_szWhat;
        EXPECT_EQ(m_Strings.m_nCommonStrings, 1u) << c.m_szWhat;
        EXPECT_EQ(String(1), u"Book") << c.m_szWhat;
        EXPECT_EQ(String(2), u"Grimholt") << c.m_szWhat;
        // The requested language is the current one all the same.
        EXPECT_EQ(m_Strings.m_nLanguage, language) << c.m_szWhat;
    }
    // A language index beyond the table changes nothing.
    EXPECT_EQ(m_Strings.OnRawLanguage(0, u"strings/", 13), eFAILED);
    EXPECT_EQ(m_Strings.m_nLanguage, 5u);

    // The joined offset 0xFFFF itself is the last one that fits.
    Give(u"ko", {longText}, {u"a"});
    ASSERT_EQ(m_Strings.OnRawLanguage(0, u"strings/", 7), eOK);
    EXPECT_EQ(m_Strings.m_pOffsets[1], 0xFFFF);
    EXPECT_EQ(String(1), u"a");
}

TEST_F(StringsManagerTest, TheFontTypeChoosesTheIndexedOrThePlainTables)
{
    Give(u"ru", {u"indexed"}, {u"c"}, true);
    Give(u"ru", {u"plain"}, {u"c"}, false);
    ASSERT_EQ(m_Strings.OnRawLanguage(2, u"strings/", 8), eOK);
    EXPECT_EQ(String(0), u"indexed");
    for (const int32_t mode : {0, 1, 3})
    {
        ASSERT_EQ(m_Strings.OnRawLanguage(mode, u"strings/", 12), eOK);
        EXPECT_EQ(String(0), u"plain");
    }
    // A table in an empty language table's place has no strings, and the commons start the joined table.
    Blocks()[TableName(u"ru", u"")] = TableBytes(0, 0, u"", {});
    ASSERT_EQ(m_Strings.OnRawLanguage(0, u"strings/", 12), eOK);
    EXPECT_EQ(m_Strings.m_nStrings, 1u);
    EXPECT_EQ(String(0), u"c");
    EXPECT_EQ(std::u16string(m_Strings.GetGameString(0)), u"MISSING GAME STRING !!!");
}

TEST_F(StringsManagerTest, PlainFontsUseTheBuiltInSymbols)
{
    ASSERT_EQ(m_Strings.OnRawSymbols(0, u"strings/"), eOK);
    const uint16_t* builtin = BuiltinSymbols();
    EXPECT_EQ(0, memcmp(m_Strings.m_Symbols, builtin, sizeof m_Strings.m_Symbols));
    for (const uint32_t c : {10u, 13u, 32u, 65u, 126u, 161u, 163u, 165u, 171u, 181u, 185u, 233u, 255u})
        EXPECT_EQ(builtin[c], c) << c;
    for (const uint32_t c : {0u, 9u, 127u, 128u, 160u, 164u, 166u, 168u, 180u, 182u, 184u})
        EXPECT_EQ(builtin[c], 32u) << c;
    EXPECT_EQ(builtin[256], 0u);

    char16_t text[] = u"\u0080\u00E9a\u0100\u4E2D";
    m_Strings.EncodeText(text);
    // 0x80 is drawn as a space; é is itself; a character beyond the table, or one whose entry would end the
    // text, stays.
    EXPECT_EQ(std::u16string(text), u" \u00E9a\u0100\u4E2D");
    char16_t space[] = u" x ";
    m_Strings.DecodeText(space);
    EXPECT_EQ(std::u16string(space), u" x ");
}

TEST_F(StringsManagerTest, ThePagedFontsSymbolsComeFromTheSymbolFile)
{
    // Every character takes the code 0x1000 + c, and the line-break characters codes of their own.
    std::u16string symbols;
    for (uint32_t c = 0; c < 257; ++c)
        symbols += char16_t(0x1000 + c);
    symbols[u'!'] = 0x0221;
    Blocks()[u"strings/_symbols.utf8.indexed.ucs2.raw"] = TableBytes(257, 0, symbols, {});
    ASSERT_EQ(m_Strings.OnRawSymbols(2, u"strings/"), eOK);
    EXPECT_EQ(m_Strings.m_Symbols[u'A'], 0x1041);
    EXPECT_EQ(m_Strings.m_Symbols[256], 0x1100);

    char16_t text[] = u"A|\u0100\u0101\u4E2D!";
    m_Strings.EncodeText(text);
    EXPECT_EQ(std::u16string(text), u"\u1041\u107C\u1100\u0101\u4E2D\u0221");
    // Decoding gives the built-in character of each entry: 256 has none, so its code stays; so do codes no
    // entry holds.
    m_Strings.DecodeText(text);
    EXPECT_EQ(std::u16string(text), u"A|\u1100\u0101\u4E2D!");

    ASSERT_EQ(m_Strings.SetLineBreakRules(2), eOK);
    EXPECT_EQ(std::u16string(m_Strings.m_NoBreakAfter), u"\u10AB");
    EXPECT_EQ(std::u16string(m_Strings.m_NoBreakBefore),
              u"\u0221\u103F\u103A\u103B\u102C\u102E\u1022\u1027\u1029\u105D\u107D\u10BB");
    ASSERT_EQ(m_Strings.SetLineBreakRules(0), eOK);
    EXPECT_EQ(std::u16string(m_Strings.m_NoBreakAfter), u"\u00AB");
    EXPECT_EQ(std::u16string(m_Strings.m_NoBreakBefore), u"!?:;,.\"')]}\u00BB");

    // A symbol file that is not whole leaves the symbols as they were.
    const struct
    {
        const char* m_szWhat;
        std::optional<Bytes> m_Bytes;
    } refused[] = {
        {"no symbol file", std::nullopt},
        {"256 entries", TableBytes(256, 0, symbols.substr(0, 256), {})},
        {"257 announced, 200 there", TableBytes(257, 0, symbols.substr(0, 200), {})},
        {"a character size of 1", TableBytes(257, 0, symbols, {}, 1, 2)},
    };
    for (const auto& c : refused)
    {
        Blocks().erase(u"strings/_symbols.utf8.indexed.ucs2.raw");
        if (c.m_Bytes)
            Blocks()[u"strings/_symbols.utf8.indexed.ucs2.raw"] = *c.m_Bytes;
        EXPECT_EQ(m_Strings.OnRawSymbols(2, u"strings/"), eFAILED) << c.m_szWhat;
        EXPECT_EQ(m_Strings.m_Symbols[u'A'], 0x1041) << c.m_szWhat;
        EXPECT_EQ(m_Strings.m_Symbols[256], 0x1100) << c.m_szWhat;
    }
}

TEST_F(StringsManagerTest, TheProbeFindsTheLanguagesWithBothTablesAndPicksOne)
{
    const struct
    {
        const char* m_szWhat;
        std::vector<const char16_t*> m_Present; // both tables
        std::vector<const char16_t*> m_OwnOnly; // no commons table
        uint32_t m_dwCurrent;
        const char* m_szLocale;
        uint32_t m_dwExpected;
        uint8_t m_nFound;
    } cases[] = {
        {"the current language kept", {u"en", u"de", u"ko"}, {}, 3, "fr_FR.UTF-8", 3, 3},
        {"the system language", {u"en", u"fr", u"jp"}, {}, 3, "ja_JP.UTF-8", 5, 3},
        {"the first found", {u"de", u"fr"}, {u"sv"}, 11, "sv_SE.UTF-8", 1, 2},
        {"without commons a language is not found", {u"it"}, {u"en", u"nl"}, 0, "nl_NL", 4, 1},
        {"nothing found: the system language", {}, {u"pt"}, 6, "pt_BR", 10, 0},
        {"all twelve",
         {u"en", u"fr", u"es", u"de", u"it", u"jp", u"ch", u"ko", u"ru", u"nl", u"pt", u"sv"},
         {},
         7,
         "C",
         7,
         12},
    };
    for (const auto& c : cases)
    {
        CSystemLocale locale(c.m_szLocale);
        Blocks().clear();
        for (const char16_t* code : c.m_Present)
            Give(code, {u"a"}, {u"b"});
        for (const char16_t* code : c.m_OwnOnly)
            Blocks()[TableName(code, u"")] = Table({u"a"});
        m_Strings.m_nLanguage = c.m_dwCurrent;
        m_Strings.m_bLanguageFound[0] = 1; // left by an earlier probe
        EXPECT_EQ(m_Strings.ProbeLanguages(0, u"strings/"), eOK);
        EXPECT_EQ(m_Strings.m_nLanguage, c.m_dwExpected) << c.m_szWhat;
        EXPECT_EQ(m_Strings.m_bLanguageFound[kLanguageCount], c.m_nFound) << c.m_szWhat;
        for (uint32_t language = 0; language < kLanguageCount; ++language)
        {
            bool present = false;
            for (const char16_t* code : c.m_Present)
                present = present || WStrCompare(code, LanguageCode(language)) == 0;
            EXPECT_EQ(m_Strings.m_bLanguageFound[language], present ? 1 : 0) << c.m_szWhat << " " << language;
        }
    }
    // Found in one form is not found in the other.
    Blocks().clear();
    Give(u"en", {u"a"}, {u"b"}, true);
    m_Strings.ProbeLanguages(0, u"strings/");
    EXPECT_EQ(m_Strings.m_bLanguageFound[kLanguageCount], 0);
    m_Strings.ProbeLanguages(2, u"strings/");
    EXPECT_EQ(m_Strings.m_bLanguageFound[kLanguageCount], 1);
}

TEST_F(StringsManagerTest, ANewManagerSpeaksTheSystemLanguage)
{
    CSystemLocale german("de_AT.UTF-8");
    CStringsManager strings(m_World.m_pSharedInfos);
    EXPECT_EQ(strings.m_nLanguage, 3u);
    EXPECT_EQ(strings.m_nStrings, 0u);
    EXPECT_EQ(strings.m_pText, nullptr);
    EXPECT_EQ(std::u16string(strings.GetString(0)), u"MISSING STRING !!!");
}

// With an external packer open, the string tables are looked for there only; the symbol file falls back to
// the main packer. In file mode the names are files of the data folder.
TEST(StringsManagerSources, TablesStayInTheExternalPackerTheSymbolFileDoesNot)
{
    CTempFolder folder;
    const Bytes symbols = TableBytes(257, 0, std::u16string(257, u'\u0300'), {});
    CPackerWriter main, external;
    const auto add = [](CPackerWriter& packer, const std::u16string& name, const Bytes& bytes) {
        ASSERT_TRUE(packer.AddData(Utf16ToUtf8(name), bytes.data(), bytes.size()));
    };
    add(main, TableName(u"en", u"", true), Table({u"main"}));
    add(main, TableName(u"en", u".commons", true), Table({u"c"}));
    add(main, TableName(u"fr", u"", true), Table({u"main"}));
    add(main, TableName(u"fr", u".commons", true), Table({u"c"}));
    add(main, u"strings/_symbols.utf8.indexed.ucs2.raw", symbols);
    add(external, TableName(u"fr", u"", true), Table({u"external"}));
    add(external, TableName(u"fr", u".commons", true), Table({u"c"}));
    ASSERT_TRUE(main.Write(folder.Host("main.pak")));
    ASSERT_TRUE(external.Write(folder.Host("external.pak")));

    CBareManagedWorld world;
    ASSERT_EQ(
        world.SetParameters(nullptr, nullptr, nullptr, folder.Engine("main.pak").c_str(), 0, PackerFindEntry, nullptr),
        eOK);
    world.SetResourceMode(0x2422, u"Grimholt Test", u"Grimholt", u"", 0);
    CStringsManager strings(world.m_pSharedInfos);
    ASSERT_EQ(strings.OnRawLanguage(2, u"strings/", 1), eOK);
    EXPECT_EQ(std::u16string(strings.GetString(0)), u"main");

    ASSERT_EQ(world.LoadExternalPacker(folder.Engine("external.pak").c_str()), eOK);
    ASSERT_EQ(strings.OnRawLanguage(2, u"strings/", 1), eOK);
    EXPECT_EQ(std::u16string(strings.GetString(0)), u"external");
    EXPECT_EQ(strings.OnRawLanguage(2, u"strings/", 0), eFAILED);
    strings.ProbeLanguages(2, u"strings/");
    EXPECT_EQ(strings.m_bLanguageFound[0], 0);
    EXPECT_EQ(strings.m_bLanguageFound[1], 1);
    ASSERT_EQ(strings.OnRawSymbols(2, u"strings/"), eOK);
    EXPECT_EQ(strings.m_Symbols[65], 0x0300);

    // File mode: the data folder, the folder and the file name.
    folder.Write("data/strings/_strings.sv.utf8.ucs2.raw", Table({u"fil"}));
    folder.Write("data/strings/_strings.sv.commons.utf8.ucs2.raw", Table({u"c"}));
    world.SetResourceMode(RES__FILE << 12, u"Grimholt Test", u"Grimholt", folder.Engine("data/").c_str(), 0);
    ASSERT_EQ(strings.OnRawLanguage(0, u"strings/", 11), eOK);
    EXPECT_EQ(std::u16string(strings.GetString(0)), u"fil");
    world.Unload();
}
} // namespace
