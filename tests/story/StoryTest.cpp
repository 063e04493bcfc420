// The sample's story played by chapters through the game fixture, each from a fresh start of the game, and
// the full playthrough of every normal-mode chapter in one run.
#include "StoryChapters.h"

#include "StoryMiniGames.h"

#include "base/Text.h"
#include "engine/core/GameState.h"
#include "engine/core/Languages.h"
#include "game/LevelHiddenObjects.h"
#include "game/interface/Menus.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/SampleText.h"

#include <gtest/gtest.h>

using namespace story;

namespace
{
class CStoryChapters : public CStoryTest
{
  protected:
    // The meadow from New Game on; what its finds saw.
    std::shared_ptr<SFindRecord> PlayMeadow()
    {
        auto record = std::make_shared<SFindRecord>();
        EXPECT_TRUE(Play({{"new game", 900, StartAtLevel(0)}, MeadowChapter(record)}));
        return record;
    }
};

TEST_F(CStoryChapters, TheStartSkipsTheLogosNamesAPlayerAndStartsANewGame)
{
    auto black = std::make_shared<int>(0);
    EXPECT_TRUE(Play({StartWithBlackFade(SavedGamePath(), black)}));
    EXPECT_GT(*black, 0) << "frames of the fade to the menu";
    ExpectNoFailedLinesBut();
}

TEST_F(CStoryChapters, TheMeadowsObjectsAreFoundAtTheirCentres)
{
    const auto record = PlayMeadow();
    // The five hidden things in the scene's order, then the night's moon and mushroom.
    EXPECT_EQ(record->m_Found, (std::vector<uint32_t>{3, 4, 5, 6, 8, 1, 9}));
    EXPECT_EQ(record->m_Modes, (std::vector<uint32_t>{1, 0}));
    ASSERT_EQ(record->m_Lists.size(), 2u);
    EXPECT_EQ(record->m_Lists[0], (std::vector<uint32_t>{3, 4, 5, 6, 8}));
    EXPECT_GE(record->m_nPixelChecks, 5);
    ExpectNoFailedLinesBut();
}

TEST_F(CStoryChapters, TheCellarsFindsQuizCloseUpsAndDoorLeadToTheMatch3)
{
    auto record = std::make_shared<SFindRecord>();
    EXPECT_TRUE(Play({{"new game", 900, StartAtLevel(1)}, CellarChapter(record)}));
    // The candle, the key, the bottle and the clock.
    ASSERT_FALSE(record->m_Lists.empty());
    EXPECT_EQ(record->m_Lists[0].size(), 4u);
    ASSERT_GE(record->m_Found.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(record->m_Found.begin(), record->m_Found.begin() + 4), record->m_Lists[0]);
    ASSERT_GE(record->m_Modes.size(), 3u);
    EXPECT_EQ(std::vector<uint32_t>(record->m_Modes.begin(), record->m_Modes.begin() + 2),
              (std::vector<uint32_t>{1, kListKindQuiz}));
    EXPECT_EQ(record->m_Modes.back(), kListKindDoors);
    // Then the two treasures and the three gems; the iron key was used, not found by a click.
    EXPECT_EQ(record->m_Found.size(), 4u + 2u + 3u);
    ExpectNoFailedLinesBut();
}

// Twice from the start, the meadow gives the same finds in the same frames with the same pixels; on the
// OpenGL renderer its colours hold too.
TEST_F(CStoryChapters, TheMeadowRepeatsExactlyAndShowsTheSameColoursOnOpenGL)
{
    const auto first = PlayMeadow();
    ForgetPlayer();
    const auto second = PlayMeadow();
    EXPECT_FALSE(first->m_Frames.empty());
    EXPECT_EQ(first->m_Frames, second->m_Frames);
    EXPECT_EQ(first->m_Found, second->m_Found);
    EXPECT_EQ(first->m_wHints, second->m_wHints);
    m_Renderer = EGameRenderer::OpenGL;
    ForgetPlayer();
    const auto gl = PlayMeadow();
    EXPECT_EQ(gl->m_Found, first->m_Found);
    EXPECT_GE(gl->m_nPixelChecks, 5);
    ExpectNoFailedLinesBut();
}
TEST_F(CStoryChapters, TheDarkLevelIsBlackButWhereTheLightShowsTheScene)
{
    ASSERT_GE(DarkLevel(), 0);
    auto record = std::make_shared<SFindRecord>();
    EXPECT_TRUE(Play({{"new game", 900, StartAtLevel(DarkLevel())}, DarkChapter(record)}));
    EXPECT_EQ(record->m_nPixelChecks, 1);
    // Its four old things, then the two that rustle.
    EXPECT_EQ(record->m_Found.size(), 6u);
    ExpectNoFailedLinesBut();
}

TEST_F(CStoryChapters, TheLastLevelEndsTheGameWithTheSavedGameFinished)
{
    auto record = std::make_shared<SFindRecord>();
    auto black = std::make_shared<int>(0);
    EXPECT_TRUE(Play({{"new game", 900, StartAtLevel(LastLevel())}, LastChapter(record, SavedGamePath(), black)}));
    EXPECT_EQ(record->m_Found.size(), 6u);
    EXPECT_GT(*black, 0) << "frames of the end's fade";
    ExpectNoFailedLinesBut();
}

TEST_F(CStoryChapters, TimedModeFindsTheStarWhereTheLevelPutsIt)
{
    auto record = std::make_shared<STimedRecord>();
    EXPECT_TRUE(Play({TimedStarChapter(record)}));
    EXPECT_EQ(record->m_dwMode, uint32_t(GAME_MODE_TIMED));
    EXPECT_NE(record->m_wStar, 0xFFFF);
    EXPECT_NE(record->m_wNextStar, record->m_wStar) << "another place takes the star";
    // The star's seconds, less the few frames of its find.
    EXPECT_GT(record->m_dwSecondsPerStar, 0u);
    EXPECT_NEAR(record->m_fRemainingAfter - record->m_fRemainingBefore, record->m_dwSecondsPerStar * 30.0f, 60.0f);
    SSavedGame saved;
    EXPECT_TRUE(ReadSavedGame(SavedGamePath("timed"), saved));
    EXPECT_EQ(saved.m_nCurrentLevel, 0);
    ExpectNoFailedLinesBut();
}

TEST_F(CStoryChapters, ABonusGameFromTheMoreBonusScreenLeavesTheSavedGameUntouched)
{
    // The bonus games open to a player who finished the story.
    auto record = std::make_shared<SBonusRecord>();
    EXPECT_TRUE(Play({FinishedGameChapter(), BonusGameChapter(record, SavedGamePath())}));
    // Every mini-game of the story, in level order; the first played in the bonus mode.
    EXPECT_EQ(record->m_Offered, (std::vector<uint32_t>{2, 3, 4, 5}));
    EXPECT_EQ(record->m_nPlayed, 2);
    EXPECT_EQ(record->m_dwMode, uint32_t(GAME_MODE_BONUS));
    EXPECT_FALSE(record->m_strBefore.empty());
    EXPECT_TRUE(record->m_strAfter == record->m_strBefore) << "the normal game's saved game";
    ExpectNoFailedLinesBut();
}

TEST_F(CStoryChapters, TheOptionsLanguagePageChangesTheMenusLanguage)
{
    uint32_t german = 0;
    while (german < 12 && std::u16string(LanguageCode(german)) != u"de")
        ++german;
    ASSERT_LT(german, 12u);
    auto play = std::make_shared<std::u16string>();
    EXPECT_TRUE(Play({LanguageChapter(german, play)}));
    CSampleText de(HostFileText(std::string(GRIM_SAMPLE_DIR) + "/strings/de.params"), "strings/de.params");
    std::string expected;
    EXPECT_TRUE(de.String("TEXTS", "PLAY", expected));
    EXPECT_EQ(Utf16ToUtf8(*play), expected);
    ExpectNoFailedLinesBut();
}

TEST_F(CStoryChapters, AQuitWithASavedGameThenANewStartContinuesTheLevel)
{
    auto record = std::make_shared<SFindRecord>();
    auto quit = std::make_shared<SQuitRecord>();
    // The game ends the first run itself, before its last step.
    Play({{"new game", 900, StartAtLevel(1)}, QuitWithSavedGame(record, quit, 2)});
    EXPECT_TRUE(quit->m_bAnswered);
    ASSERT_EQ(record->m_Found.size(), 2u);
    SSavedGame saved;
    EXPECT_TRUE(ReadSavedGame(SavedGamePath(), saved));
    EXPECT_EQ(saved.m_nCurrentLevel, 1);
    EXPECT_EQ(saved.m_bFinished, 0);
    EXPECT_TRUE(Play({ContinueChapter(record, quit)}));
    EXPECT_EQ(quit->m_Left.size(), 2u) << "of the cellar's four things";
    ExpectNoFailedLinesBut();
}
} // namespace

// Every normal-mode chapter in order in one run, from the logos to the end of the game: what a game carries
// from level to level goes with it.
class CStoryPlaythrough : public CStoryTest
{
};

TEST_F(CStoryPlaythrough, EveryChapterInOrderFromTheLogosToTheEndOfTheGame)
{
    auto meadow = std::make_shared<SFindRecord>(), cellar = std::make_shared<SFindRecord>(),
         dark = std::make_shared<SFindRecord>(), last = std::make_shared<SFindRecord>();
    auto black = std::make_shared<int>(0);
    EXPECT_TRUE(Play({StartWithBlackFade(SavedGamePath(), black), MeadowChapter(meadow), CellarChapter(cellar),
                      Match3Chapter(), SlidingChapter(), JigsawChapter(), ShootChapter(), DarkChapter(dark),
                      LastChapter(last, SavedGamePath(), black)}));
    EXPECT_EQ(meadow->m_Found.size(), 7u);
    EXPECT_EQ(cellar->m_Found.size(), 9u);
    EXPECT_EQ(dark->m_Found.size(), 6u);
    EXPECT_EQ(last->m_Found.size(), 6u);
    // Every level's time is kept in the finished game.
    SSavedGame saved;
    ASSERT_TRUE(ReadSavedGame(SavedGamePath(), saved));
    EXPECT_EQ(saved.m_bFinished, 1);
    ASSERT_EQ(saved.m_LevelTimes.size(), size_t(LastLevel() + 1));
    for (size_t n = 0; n < saved.m_LevelTimes.size(); ++n)
    {
        EXPECT_FALSE(saved.m_LevelTimes[n].IsNone()) << "level " << n;
        EXPECT_GT(saved.m_LevelTimes[n].Seconds(), 0.0) << "level " << n;
    }
    EXPECT_GT(saved.m_PlayTime.Seconds(), 0.0);
    ExpectNoFailedLinesBut();
}
