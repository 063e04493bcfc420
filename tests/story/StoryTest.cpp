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
};

TEST_F(CStoryChapters, TheStartSkipsTheLogosNamesAPlayerAndStartsANewGame)
{
    EXPECT_TRUE(Play({StartChapter(SavedGamePath())}));
    ExpectNoFailedLinesBut();
}

TEST_F(CStoryChapters, TheMeadowsObjectsAreFoundAtTheirCentres)
{
    auto record = std::make_shared<SFindRecord>();
    EXPECT_TRUE(Play({{"new game", 900, StartAtLevel(0)}, MeadowChapter(record)}));
    // The five hidden things in the scene's order, then the night's moon and mushroom.
    EXPECT_EQ(record->m_Found, (std::vector<uint32_t>{3, 4, 5, 6, 8, 1, 9}));
    EXPECT_EQ(record->m_Modes, (std::vector<uint32_t>{1, 0}));
    ASSERT_EQ(record->m_Lists.size(), 2u);
    EXPECT_EQ(record->m_Lists[0], (std::vector<uint32_t>{3, 4, 5, 6, 8}));
    EXPECT_GE(record->m_nPixelChecks, 5);
    ExpectNoFailedLinesBut();
}
} // namespace
