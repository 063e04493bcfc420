// The mini-game chapters of the story, each from a fresh start of the game: New Game, then the level asked
// for once level 0 plays, then the game solved through its rules until its last step leads on.
#include "StoryMiniGames.h"

#include <gtest/gtest.h>

using namespace story;

namespace
{
class CStoryMiniGames : public CStoryTest
{
  protected:
    std::shared_ptr<SMiniGameRecord> PlayLevel(int32_t level, SChapter (*chapter)(std::shared_ptr<SMiniGameRecord>))
    {
        auto record = std::make_shared<SMiniGameRecord>();
        // A player who used some hints before: the rewards show below the most a player holds.
        record->m_nStartHints = 3;
        EXPECT_TRUE(Play({{"new game", 900, StartAtLevel(level)}, chapter(record)}));
        EXPECT_TRUE(record->m_bEnded);
        ExpectNoFailedLinesBut();
        return record;
    }
};

TEST_F(CStoryMiniGames, TheChestsGemsAreSwappedToTheGoal)
{
    const auto record = PlayLevel(2, Match3Chapter);
    EXPECT_GE(record->m_nMoves, 2);
    EXPECT_GE(record->m_nPixelChecks, 64) << "every cell of the first still board";
    EXPECT_EQ(record->m_Steps, (std::vector<uint32_t>{0}));
    EXPECT_EQ(record->m_dwReward, 1u);
}

TEST_F(CStoryMiniGames, TheBoxsKeyPieceIsDraggedToItsLock)
{
    const auto record = PlayLevel(3, SlidingChapter);
    // The stone aside, the post down, the bar to the lock.
    EXPECT_EQ(record->m_nMoves, 3);
    EXPECT_EQ(record->m_wHintsAfter, 4);
    EXPECT_GE(record->m_nPixelChecks, 8);
    EXPECT_EQ(record->m_dwReward, 1u);
}

TEST_F(CStoryMiniGames, ThePaintingsTilesArePutHomeStepByStep)
{
    const auto record = PlayLevel(4, JigsawChapter);
    EXPECT_EQ(record->m_Steps, (std::vector<uint32_t>{0, 1}));
    EXPECT_GE(record->m_nMoves, 2);
    // Both shuffled boards and both picture views.
    EXPECT_GE(record->m_nPixelChecks, 8 + 16 + 8 + 16);
    EXPECT_EQ(record->m_dwReward, 2u);
}

TEST_F(CStoryMiniGames, TheGallerysLanternsAreHitToEachGoal)
{
    const auto record = PlayLevel(5, ShootChapter);
    EXPECT_EQ(record->m_Steps, (std::vector<uint32_t>{0, 1}));
    // Three lanterns reach the first goal, four the second.
    EXPECT_GE(record->m_nMoves, 7);
    EXPECT_EQ(record->m_nHits, record->m_nMoves) << "every click at a lantern's drawn place hits it";
    EXPECT_GE(record->m_nPixelChecks, 7) << "each lantern before its hit";
    EXPECT_EQ(record->m_dwReward, 2u);
    EXPECT_EQ(record->m_wHintsAfter, 5);
}
} // namespace
