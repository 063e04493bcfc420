// datakit's files of the icon-grid screens: the ".moregames" and ".morebonus" tables of every language in both
// forms (read back with the engine's reader), the two pictures at their built-in names and sizes, the
// more-games file as the game reads it, and the description's problems named.
#include "tools/datakit/IconGridFiles.h"
#include "tests/datakit/SampleCopy.h"
#include "tools/datakit/GameFiles.h"
#include "tools/datakit/ScenePictures.h"
#include "tools/datakit/StringFiles.h"

#include "engine/core/Languages.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/ParamText.h"
#include "engine/media/StringsManager.h"

#include <gtest/gtest.h>

namespace
{
class IconGridFilesRun : public CSampleRunTest
{
  protected:
    // Gives false when the stream does not open or the table does not parse, so callers need to
    // assert on it before they use the table.
    bool ReadTable(const std::string& name, SStringTable& table)
    {
        const std::vector<uint8_t> bytes = Entry(name);
        // The stream works on the bytes of the local vector, which therefore has to live until the
        // table is read. The table itself is used after both are gone.
        CMemoryStream stream(STREAM_READ, bytes.data(), static_cast<uint32_t>(bytes.size()));
        return Succeeded(stream.Open()) && Succeeded(ReadStringTable(stream, table));
    }
};

// First checks the counts for each language in both forms, then compares single strings in the
// plain form of languages 0 and 1.
TEST_F(IconGridFilesRun, TheTablesOfEveryLanguageInBothForms)
{
    for (uint32_t language = 0; language < kLanguageCount; ++language)
        for (const bool indexed : {true, false})
        {
            // Adds the language and the form to any failure message inside the loop, which would
            // otherwise not tell which table was wrong.
            SCOPED_TRACE(std::to_string(language) + (indexed ? " indexed" : " plain"));
            SStringTable games, bonus;
            ASSERT_TRUE(ReadTable(StringTableName(language, ".moregames", indexed), games));
            ASSERT_TRUE(ReadTable(StringTableName(language, ".morebonus", indexed), bonus));
            // The title and the description of each of the 18 games; the four mini-games.
            EXPECT_EQ(games.Count(), 36u);
            EXPECT_EQ(bonus.Count(), 4u);
        }
    SStringTable games;
    ASSERT_TRUE(ReadTable(StringTableName(0, ".moregames", false), games));
    EXPECT_EQ(std::u16string(games.String(0)), u"Lanternfall|Abbey");
    EXPECT_EQ(std::u16string(games.String(1)), u"Light the abbey's lanterns and learn why the monks left.");
    // Titles stand at even numbers and descriptions at odd ones, so string 14 is the title of the
    // eighth game: 2 x 7.
    EXPECT_EQ(std::u16string(games.String(14)), u"Grimholt");
    SStringTable french;
    ASSERT_TRUE(ReadTable(StringTableName(1, ".moregames", false), french));
    EXPECT_EQ(std::u16string(french.String(0)), u"Lanternfall|Abbey") << "the games' names are the same everywhere";
    // Titles stay the same in French but descriptions do not; equal texts here would mean the
    // translation was not used.
    EXPECT_NE(std::u16string(french.String(1)), std::u16string(games.String(1)));
}

TEST_F(IconGridFilesRun, ThePicturesHaveTheirCellsAtTheBuiltInNames)
{
    CPicture games, bonus;
    ASSERT_TRUE(games.DecodePng(Entry("textures.Desktop/more_games.png")));
    ASSERT_TRUE(bonus.DecodePng(Entry("textures.Desktop/more_bonus.png")));
    // Four columns by eight rows give 32 cells, more than the 18 games need, so the picture's size
    // does not follow the number of games.
    EXPECT_EQ(games.Width(), 4 * kIconCellSize);
    EXPECT_EQ(games.Height(), 8 * kIconCellSize);
    EXPECT_EQ(bonus.Width(), 4 * kIconCellSize);
    EXPECT_EQ(bonus.Height(), 4 * kIconCellSize);
    // Samples the middle of a cell and takes the top byte of the pixel, its alpha. Only full
    // opacity counts as drawn.
    const auto opaque = [](const CPicture& p, int column, int row) {
        return (p.Pixel(column * kIconCellSize + kIconCellSize / 2, row * kIconCellSize + kIconCellSize / 2) >> 24) ==
               0xFF;
    };
    // Game 18 stands in column 1 of row 4; nothing is drawn beyond it.
    EXPECT_TRUE(opaque(games, 0, 0));
    // Cells fill row by row from zero: game 18 has index 17 = 4 x 4 + 1. Index 18, checked next,
    // is the first empty cell.
    EXPECT_TRUE(opaque(games, 1, 4));
    EXPECT_FALSE(opaque(games, 2, 4));
    EXPECT_FALSE(opaque(games, 3, 7));
    EXPECT_TRUE(opaque(bonus, 3, 0));
    // The four mini-games fill row 0, so index 4, the start of row 1, is empty.
    EXPECT_FALSE(opaque(bonus, 0, 1));
}

TEST_F(IconGridFilesRun, TheMoreGamesFileAsTheGameReadsIt)
{
    const std::vector<uint8_t> bytes = Entry(kMoreGamesEntry);
    ASSERT_FALSE(bytes.empty());
    // Pins the literal name, since the lookup above goes through the constant and would follow any
    // change to it.
    EXPECT_EQ(std::string(kMoreGamesEntry), "HiddenObjects.MoreGames.Win32.ini");
    CParamText param(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(param.GetBool(u"MORE_GAMES", u"ENABLE_MORE_GAMES", 0), 1);
    // The keys count from 1 to 18, unlike the string numbers and picture cells, which start at 0.
    for (int i = 1; i <= 18; ++i)
    {
        SCOPED_TRACE(i);
        const std::u16string key = u"MORE_GAMES_" + Utf8ToUtf16(std::to_string(i));
        // The default is 0, so a missing key fails like a disabled game.
        EXPECT_EQ(param.GetBool(u"MORE_GAMES", (key + u"_ENABLE").c_str(), 0), 1);
        char16_t url[260] = {};
        ASSERT_EQ(param.GetString(u"MORE_GAMES", (key + u"_URL").c_str(), u"", url, 260), eOK);
        const std::string address = Utf16ToUtf8(url);
        // Checks scheme and host together, at the start of the address only.
        EXPECT_EQ(address.rfind("https://games.grimholt.invalid/", 0), 0u) << address;
    }
}

TEST(IconGridFiles, TheDescriptionsProblemsAreNamed)
{
    // Besides bad values and unknown keys, the rows cover string names: a name may stand for one
    // string only, and renaming a text in en.params leaves MB_4 without one, which is reported
    // against the language file.
    const SBreakingEdit edits[] = {
        {"external/HiddenObjects.MoreGames.Win32.ini", "MORE_GAMES_3_ENABLE = 1", "MORE_GAMES_3_ENABLE = 2",
         "HiddenObjects.MoreGames.Win32.ini: [MORE_GAMES] MORE_GAMES_3_ENABLE: 2 is outside 0 to 1"},
        {"external/HiddenObjects.MoreGames.Win32.ini",
         "MORE_GAMES_3_URL = https:", "MORE_GAMES_3_URL = ftp:", "[MORE_GAMES] MORE_GAMES_3_URL: \"ftp:"},
        {"external/HiddenObjects.MoreGames.Win32.ini", "MORE_GAMES_3_URL", "MORE_GAMES_3_LINK",
         "[MORE_GAMES] MORE_GAMES_3_LINK: not a key of this section"},
        {"external/HiddenObjects.External.Desktop.ini", "TIMED_MODE_VERSION = 1\n",
         "TIMED_MODE_VERSION = 1\nWEB_SCORING_SALT = Ab1\n",
         "[WEB_SCORING] WEB_SCORING_SALT: \"Ab1\" is not three capital letters"},
        {"strings/strings.params", "STRING_3 = MG_2_ABOUT", "STRING_3 = MG_2",
         "strings/strings.params: [MOREGAMES] STRING_3: \"MG_2\" names another string already"},
        {"strings/strings.params", "STRING_3 = MB_4", "STRING_3 = MEADOW",
         "[MOREBONUS] STRING_3: \"MEADOW\" names another string already"},
        {"strings/en.params", "MB_4 = Jigsaw", "MB_5 = Jigsaw", "strings/en.params: [TEXTS] MB_4"},
    };
    ExpectEachEditNamed(edits);
}
} // namespace
