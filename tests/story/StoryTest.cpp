// The sample's story played by chapters through the game fixture, each from a fresh start of the game, and
// the full playthrough of every normal-mode chapter in one run.
#include "StoryChapters.h"

#include "game/LevelHiddenObjects.h"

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
    EXPECT_TRUE(Play({StartChapter(SavedGamePath())}));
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
} // namespace
