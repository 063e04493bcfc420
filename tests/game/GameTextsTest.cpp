// The credits and legal texts from hand-made string tables, on a world with a font whose glyphs are whole
// units wide: the credits table read as one text up to its capacity, the extra credits appended within it,
// the legal lines with their links, the word breaks of the languages written without spaces, and the
// tables refused.
#include "tests/media_strings/StringsTestSupport.h"
#include "tests/support/MediaWorldTest.h"

#include "engine/core/BuiltinParams.h"
#include "engine/core/Log.h"
#include "engine/core/ResourceLoading.h"
#include "game/HiddenObjectsWorld.h"

#include <algorithm>

namespace
{
// A function-local static, so the lines outlive each test and SetUp has to empty them. ObserveLine
// fills the vector and Logged searches it.
std::vector<std::string>& Lines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Keeps the line exactly as the log hands it over, prefix and line feed included. The level and
// the context pointer are ignored.
void ObserveLine(const char16_t* line, uint8_t, void*)
{
    Lines().push_back(Utf16ToUtf8(line));
}

// The stored lines are raw, so the "# " and the line feed are put back around the wanted text. The
// whole line has to match; a part of a longer message does not count.
bool Logged(const std::string& line)
{
    return std::find(Lines().begin(), Lines().end(), "# " + line + "\n") != Lines().end();
}

// These names are both the keys under which a test stores its table and the names quoted in the
// expected log messages. The "en" part belongs to language 0.
const char16_t* const kCredits = u"strings/_strings.en.credits_main.utf8.ucs2.raw";
const char16_t* const kLegals = u"strings/_strings.en.copyrights.utf8.ucs2.raw";

class CGameTextsTest : public TMediaWorldTest<CHiddenObjectsWorld>
{
  protected:
    // The base fixture goes first because the rest adjusts the world it prepared. A test then
    // stores a table in Blocks(), calls a loader of the world and reads the outcome from the
    // world's fields and from Lines().
    void SetUp() override
    {
        TMediaWorldTest::SetUp();
        // Blocks and lines are shared by the tests of this program, so a table or message left by
        // the previous test could make the next one pass or fail wrongly.
        Blocks().clear();
        Lines().clear();
        log_test::SetObserver(ObserveLine, nullptr);
        UseWholeUnitFont();
        SetGameParameters(std::string(BuiltinGameParamText()));
        // GetBlock becomes the source of static resources, and the resource word below puts
        // RES__STATIC above its low twelve bits, so the loaders take their tables from Blocks().
        Infos()->pfGetResStatic = GetBlock;
        m_World.m_dwResourceWord = (RES__STATIC << 12) | 0x422;
        m_World.m_wPopupBorder = 24;
        // With glyphs a whole number of units wide, a size of 10 gives round line widths, which
        // the word break test counts on.
        m_World.m_GameFontSize[0] = m_World.m_GameFontSize[1] = 10;
        SGameState* gs = m_World.GameState();
        gs->m_LegalFontSize[0] = gs->m_LegalFontSize[1] = 10.0f;
    }
    void TearDown() override
    {
        // The observer is global. It is taken out before the base fixture ends the world, so the
        // lines of that teardown are not gathered and later tests start without it.
        log_test::SetObserver(nullptr, nullptr);
        TMediaWorldTest::TearDown();
    }
    // Walks the list with its built-in position, which GetFirst resets and GetNext advances until
    // it returns 0. The result points at the list's own entries, so read them before the next
    // Load_Legals replaces them.
    std::vector<const SLegalLine*> LegalLines()
    {
        std::vector<const SLegalLine*> lines;
        for (uintptr_t line = m_World.m_listLegals.GetFirst(); line; line = m_World.m_listLegals.GetNext())
            lines.push_back(reinterpret_cast<const SLegalLine*>(line));
        return lines;
    }
};

TEST_F(CGameTextsTest, ACreditsTableOfExactly4096CharactersLoadsAsOneTerminatedText)
{
    // 2000 + "|" + 2000, then 93: with the two nulls 4096 characters.
    const std::u16string first = std::u16string(2000, u'a') + u"|" + std::u16string(2000, u'b');
    Blocks()[kCredits] = Table({first, std::u16string(93, u'c')});
    // The filler shows which units the read wrote: a zero at index 4096 can only come from the
    // read, since the buffer held 'Z' there before.
    std::vector<char16_t> buffer(kCreditsTextCapacity + 1, u'Z');
    ASSERT_EQ(m_World.ReadTextFile(kCredits, buffer.data()), eOK);
    EXPECT_EQ(buffer[2000], u'\n') << "the line symbol";
    EXPECT_EQ(buffer[4001], u'\n') << "a string's end";
    EXPECT_EQ(buffer[4002], u'c');
    EXPECT_EQ(buffer[4095], 0) << "the last unit stays";
    EXPECT_EQ(buffer[4096], 0);

    ASSERT_EQ(m_World.OnWhoisTextEx(0), eOK);
    ASSERT_NE(m_World.m_pCreditsText, nullptr);
    // WStrNLen stops at the capacity when it meets no null, so a smaller result proves that the
    // wrapped text ends inside its buffer.
    EXPECT_LT(WStrNLen(m_World.m_pCreditsText, kCreditsTextCapacity), kCreditsTextCapacity);
    EXPECT_GT(m_World.m_fTextBlockHeight, 0.0f);
    EXPECT_EQ(m_World.m_fCreditsScroll, 768.0f) << "below the screen";
    EXPECT_EQ(m_World.m_bCreditsFirstFrame, 1);
}

TEST_F(CGameTextsTest, ACreditsTableOf4097CharactersIsTooBig)
{
    // 4001 + 1 + 94 + 1 = 4097 characters with the two nulls, one more than the table that still
    // loads.
    Blocks()[kCredits] = Table({std::u16string(4001, u'a'), std::u16string(94, u'c')});
    std::vector<char16_t> buffer(kCreditsTextCapacity + 1, u'Z');
    EXPECT_EQ(m_World.ReadTextFile(kCredits, buffer.data()), eFAILED);
    EXPECT_TRUE(Logged("CHiddenObjectsWorld::OnWhoisTextEx failed! \"strings/_strings.en.credits_main.utf8.ucs2.raw\" "
                       "is too big !!!"));
    EXPECT_EQ(m_World.OnWhoisTextEx(0), eFAILED);
}

TEST_F(CGameTextsTest, CreditsTablesThatCannotBeRead)
{
    // SetUp left Blocks() empty, so this first read finds no table at all. The cases below store
    // one that is present but malformed.
    std::vector<char16_t> buffer(kCreditsTextCapacity + 1, u'Z');
    EXPECT_EQ(m_World.ReadTextFile(kCredits, buffer.data()), eFAILED);
    EXPECT_TRUE(Logged("CHiddenObjectsWorld::OnWhoisTextEx failed! \"strings/_strings.en.credits_main.utf8.ucs2.raw\" "
                       "is missing !!!"));
    // Ten characters said, four there.
    Blocks()[kCredits] = TableBytes(10, 0, u"abcd", {});
    EXPECT_EQ(m_World.ReadTextFile(kCredits, buffer.data()), eFAILED);
    // A character size other than 2.
    Blocks()[kCredits] = TableBytes(4, 1, std::u16string(u"abc\0", 4), {0}, 4);
    EXPECT_EQ(m_World.ReadTextFile(kCredits, buffer.data()), eFAILED);
    // A text without its final null is still one terminated text.
    Blocks()[kCredits] = TableBytes(3, 0, u"ab|", {});
    // The table declares no strings and still loads: the credits are read as one run of
    // characters. A "|" becomes a line feed except in the last unit, which is why it survives
    // here.
    ASSERT_EQ(m_World.ReadTextFile(kCredits, buffer.data()), eOK);
    EXPECT_EQ(std::u16string(buffer.data()), u"ab|") << "the last unit is not a line";
}

TEST_F(CGameTextsTest, TheExtraCreditsAreAppendedOnlyUpToTheCapacity)
{
    std::string game(BuiltinGameParamText());
    const std::string section = "[LOGOS_CREDITS]\n";
    ASSERT_NE(game.find(section), std::string::npos);
    // The key goes directly below its section's header so that it belongs to that section. Its
    // value "extra" becomes part of the table name used further down.
    game.insert(game.find(section) + section.size(), "EXTRA_CREDITS_NAME_WIN32 = extra\n");
    SetGameParameters(game);
    // Small enough that nothing wraps.
    m_World.GameState()->m_LegalFontSize[0] = 0.001f;
    Blocks()[kCredits] = Table({std::u16string(4000, u'a')});
    ASSERT_EQ(m_World.OnWhoisTextEx(0), eOK);
    EXPECT_EQ(std::u16string(m_World.m_pCreditsText), std::u16string(4000, u'a')) << "without its file, no extra";

    Blocks()[u"strings/_strings.en.extra.utf8.ucs2.raw"] = Table({std::u16string(500, u'b')});
    // The extra text starts where the main text's null stood, at index 4000. That leaves 95 of the
    // 500 letters before the final null at index 4095.
    ASSERT_EQ(m_World.OnWhoisTextEx(0), eOK);
    // 4096 units joined; the wrapped text, terminated within the credits buffer, holds 4095 of them.
    EXPECT_EQ(std::u16string(m_World.m_pCreditsText), std::u16string(4000, u'a') + std::u16string(95, u'b'));
}

TEST_F(CGameTextsTest, LegalLinesWithLinksAndALinkToNowhere)
{
    // The same four lines run twice, once as plain characters and once as glyph codes under the
    // ".indexed" table name, and must give the same flags, addresses and line counts.
    for (const bool indexed : {false, true})
    {
        SCOPED_TRACE(indexed ? "indexed" : "plain");
        const char16_t* name = kLegals;
        std::vector<std::u16string> lines = {u"Plain words", u"@https://a.invalid/x", u"@", u"two|lines"};
        if (indexed)
        {
            UseIndexedSymbols();
            name = u"strings/_strings.en.copyrights.utf8.indexed.ucs2.raw";
            for (std::u16string& line : lines)
                line = Indexed(line);
        }
        Blocks()[name] = Table(lines);
        // Both fields start away from their expected results, so the checks at the end prove that
        // the load itself resets the scroll and the first-frame flag.
        m_World.m_fCreditsScroll = 50.0f;
        m_World.m_bCreditsFirstFrame = 0;
        ASSERT_EQ(m_World.Load_Legals(0), eOK);
        const std::vector<const SLegalLine*> read = LegalLines();
        ASSERT_EQ(read.size(), 4u);
        EXPECT_EQ(read[0]->m_bLink, 0);
        EXPECT_EQ(read[1]->m_bLink, 1);
        // The leading "@" marks a link and is dropped from both copies. The shown text stays in
        // the table's encoding, while the address has to be turned back into characters to be
        // usable.
        EXPECT_EQ(std::u16string(read[1]->m_szAddress), u"https://a.invalid/x") << "characters, not glyph codes";
        EXPECT_EQ(std::u16string(read[1]->m_szText),
                  indexed ? Indexed(u"https://a.invalid/x") : u"https://a.invalid/x");
        EXPECT_EQ(read[2]->m_bLink, 1) << "\"@\" alone";
        EXPECT_EQ(read[2]->m_szAddress[0], 0);
        EXPECT_EQ(read[3]->m_bLink, 0);
        EXPECT_EQ(read[3]->m_dwLines, 2u);
        EXPECT_EQ(read[0]->m_dwLines, 1u);
        float height = 0.0f;
        for (const SLegalLine* line : read)
            height += line->m_fHeight;
        EXPECT_GT(read[3]->m_fHeight, read[0]->m_fHeight);
        // The comparison is exact: the block is the plain sum of its lines' heights, with nothing
        // added between them.
        EXPECT_EQ(m_World.m_fTextBlockHeight, height);
        EXPECT_EQ(m_World.m_fCreditsScroll, 0.0f);
        EXPECT_EQ(m_World.m_bCreditsFirstFrame, 1);
    }
}

TEST_F(CGameTextsTest, LanguagesWrittenWithoutSpacesBreakAnywhere)
{
    // 898 units at 10 a character: 89 characters a line.
    std::u16string words;
    for (int i = 0; i < 30; ++i)
        words += u"word ";
    Blocks()[kLegals] = Table({words});
    Blocks()[u"strings/_strings.jp.copyrights.utf8.ucs2.raw"] = Table({words});
    // Loads the language's table and returns its first legal line up to the first line feed. The
    // 30 words make 150 characters, far more than fit on one line, so a feed is expected.
    const auto firstLine = [&](uint32_t language) {
        EXPECT_EQ(m_World.Load_Legals(language), eOK);
        const std::vector<const SLegalLine*> read = LegalLines();
        const std::u16string text = read.empty() ? u"" : read[0]->m_szText;
        return text.substr(0, text.find(u'\n'));
    };
    const std::u16string english = firstLine(0);
    EXPECT_LE(english.size(), 89u);
    EXPECT_EQ(english.substr(english.size() - 4), u"word") << "at a space";
    EXPECT_EQ(firstLine(5).size(), 89u) << "inside a word";
}

TEST_F(CGameTextsTest, LegalTablesThatAreRefusedLeaveNoLines)
{
    // A good table is loaded first, so that the empty list after the refusal shows the old lines
    // were dropped and not merely that none were added.
    Blocks()[kLegals] = Table({u"a", u"b"});
    ASSERT_EQ(m_World.Load_Legals(0), eOK);
    ASSERT_EQ(LegalLines().size(), 2u);
    // An offset at the text's end names no string.
    Blocks()[kLegals] = TableBytes(3, 2, std::u16string(u"ab\0", 3), {0, 3});
    EXPECT_EQ(m_World.Load_Legals(0), eFAILED);
    EXPECT_TRUE(LegalLines().empty());
    EXPECT_TRUE(Logged("CHiddenObjectsWorld::Load_Legals failed! \"strings/_strings.en.copyrights.utf8.ucs2.raw\" is "
                       "not a string table !!!"));
    Blocks().clear();
    EXPECT_EQ(m_World.Load_Legals(0), eFAILED);
    EXPECT_TRUE(Logged(
        "CHiddenObjectsWorld::Load_Legals failed! \"strings/_strings.en.copyrights.utf8.ucs2.raw\" is missing !!!"));
    EXPECT_EQ(m_World.Load_Legals(12), eFAILED) << "no such language";
}
} // namespace
