// datakit: the sample's match-3 and sliding-puzzle levels read back by the game's own levels (their bodies
// to the last byte), their gem and block pictures, and the mistakes of a mini-game description named.
#include "tests/datakit/SampleCopy.h"
#include "tests/game/MiniGameTestSupport.h"
#include "tools/datakit/MiniGameFiles.h"
#include "tools/datakit/SceneFiles.h"
#include "tools/datakit/ScenePictures.h"

#include "engine/core/GameState.h"
#include "engine/core/VectorStream.h"
#include "engine/world/ManagedWorld.h"
#include "game/LevelMatch3.h"
#include "game/LevelSliding.h"

#include <gtest/gtest.h>

namespace
{
class MiniGameRunTest : public CSampleRunTest
{
  protected:
    void SetUp() override
    {
        CSampleRunTest::SetUp();
        m_Infos.m_pGameState = &m_State;
    }
    // Level n as the world reads it: the header checked, then ReadRaw to the last byte.
    void Read(uint32_t n, CLevel& level)
    {
        CVectorStream stream(Entry(LevelRawName(n)));
        ASSERT_FALSE(stream.m_Bytes.empty()) << "level " << n;
        ASSERT_EQ(CheckRawFileHeader(stream, kRawFileVersion, "Grimholt"), RAW_HEADER_OK);
        ASSERT_EQ(level.ReadRaw(&stream), eOK) << "level " << n;
        EXPECT_EQ(stream.Remaining(), 0u) << "level " << n;
    }
    // A picture of the packer, decoded.
    void Picture(const std::string& name, CPicture& picture)
    {
        const std::vector<uint8_t> png = Entry(name);
        ASSERT_FALSE(png.empty()) << name;
        ASSERT_TRUE(picture.DecodePng(png)) << name;
    }
    static uint32_t Alpha(const CPicture& picture, uint32_t tileColumn, uint32_t tileRow)
    {
        return picture.Pixel(int(tileColumn * kMiniGameTile + kMiniGameTile / 2),
                             int(tileRow * kMiniGameTile + kMiniGameTile / 2)) >>
               24;
    }

    SGameState m_State{};
};
} // namespace

TEST_F(MiniGameRunTest, TheChestOfGemsIsAMatch3OfFiveKindsOnEightByEightThatLeadsToTheBox)
{
    CLevelMatch3 level(&m_Infos, 2);
    ASSERT_NO_FATAL_FAILURE(Read(2, level));
    EXPECT_EQ(level.m_dwObjectCount, 2u);
    EXPECT_EQ(level.Fields().m_dwBackgroundObject, 0u); // the chest
    EXPECT_EQ(level.Fields().m_dwBoardObject, 1u);
    EXPECT_EQ(level.Fields().m_fAnchorX, 512.0f);
    EXPECT_EQ(level.Fields().m_fAnchorY, 64.0f);
    EXPECT_EQ(level.m_pObjects[0].m_dwKind, 11u);
    EXPECT_EQ(level.m_pObjects[1].m_dwKind, 12u);
    ASSERT_EQ(level.ParamCount(), 1u);
    const SMatch3Step& s = *level.GameStep(0);
    EXPECT_EQ(s.m_nColumns, 8);
    EXPECT_EQ(s.m_nRows, 8);
    EXPECT_EQ(s.m_nPictureColumns, 4);
    EXPECT_EQ(s.m_nPictureRows, 2);
    EXPECT_EQ(s.m_nKinds, 5);
    EXPECT_EQ(s.m_nFirstKind, 0);
    EXPECT_EQ(s.m_nMoveFlags, kMatch3Swap | kMatch3LineSlide);
    EXPECT_EQ(s.m_dwHighlightColor, 0xFFFFFF80u);
    EXPECT_STREQ(s.m_szPicture, "levels/level_2/gems.png");
    EXPECT_EQ(s.m_bDrawBoard, 1);
    EXPECT_EQ(s.m_fHintDelay, 180.0f) << "six seconds in ticks";
    EXPECT_EQ(s.m_nNextStep, -1);
    EXPECT_EQ(s.m_nNextLevel, 3);
    EXPECT_EQ(s.m_nPointsPerGem, 10);
    EXPECT_EQ(s.m_nGoal, 150);
    EXPECT_EQ(s.m_fPopupSeconds, 1.0f);
    EXPECT_EQ(s.m_wMoveSound, SoundNumber("MOVE"));
    EXPECT_EQ(s.m_wGoalSound, SoundNumber("SOLVED"));
    EXPECT_EQ(s.m_wMatchSound, SoundNumber("MATCH"));
    EXPECT_EQ(s.m_wHintReward, 1);
    // The sheet: one gem a kind in the first five tiles, the rest clear.
    CPicture gems;
    ASSERT_NO_FATAL_FAILURE(Picture(s.m_szPicture, gems));
    EXPECT_EQ(gems.Width(), 256);
    EXPECT_EQ(gems.Height(), 128);
    for (uint32_t t = 0; t < 8; ++t)
        EXPECT_EQ(Alpha(gems, t % 4, t / 4) != 0, t < 5) << "tile " << t;
    EXPECT_NE(gems.Pixel(32, 32), gems.Pixel(96, 32)) << "each kind its own colour";
    level.Free();
}

TEST_F(MiniGameRunTest, TheLockedBoxIsASlidingPuzzleWhoseRedBarReachesTheLockInThreeMoves)
{
    CLevelSliding level(&m_Infos, 3);
    ASSERT_NO_FATAL_FAILURE(Read(3, level));
    EXPECT_EQ(level.Fields().m_dwBackgroundObject, 0u);
    EXPECT_EQ(level.Fields().m_dwBoardObject, 1u);
    ASSERT_EQ(level.ParamCount(), 1u);
    const SSlidingStep& s = *level.GameStep(0);
    EXPECT_EQ(s.m_wColumns, 4);
    EXPECT_EQ(s.m_wRows, 4);
    EXPECT_EQ(s.m_nNextLevel, 4) << "on to the jigsaw";
    EXPECT_EQ(s.m_dwStartExit, uint32_t(SLIDING_EXIT_RIGHT));
    EXPECT_EQ(s.m_wSolvedSound, SoundNumber("SOLVED"));
    // Three pieces: the key bar (K, across), the post (B, down), the stone (C, both ways).
    ASSERT_EQ(s.m_Kinds.size(), 3u);
    const SSlidingCell& key = s.m_Start[4];
    EXPECT_EQ(key.m_wFlags, kSlidingKeyPiece);
    EXPECT_EQ(key.m_wTile, 'K' - 'A');
    EXPECT_EQ(key.m_wId, 'K' - 'A' + 1);
    EXPECT_EQ(s.m_Start[5].m_nAnchorColumn, 0) << "anchored at the bar's first cell";
    const SSlidingKind& bar = s.m_Kinds[key.m_wKind];
    ASSERT_EQ(bar.m_Shape.size(), 2u);
    EXPECT_EQ(bar.m_Shape[1].m_nColumn, 1);
    EXPECT_EQ(bar.m_nMoveFlags, kSlidingHorizontal);
    EXPECT_EQ(s.m_Kinds[s.m_Start[2].m_wKind].m_nMoveFlags, kSlidingVertical);
    EXPECT_EQ(s.m_Start[6].m_wFlags, kSlidingTarget) << "the post stands on the first target";
    EXPECT_EQ(s.m_Start[7].m_wFlags, kSlidingTarget);
    EXPECT_EQ(s.m_Start[0].m_wTile, kSlidingEmpty);
    EXPECT_EQ(s.m_Easier[10].m_wId, 'B' - 'A' + 1) << "the easier layout has the post out of the way";
    // Only the three pieces' tiles get quads; the key's is red.
    std::vector<uint16_t> used;
    for (uint16_t t = 0; t < s.m_TileMask.size(); ++t)
        if (s.m_TileMask[t])
            used.push_back(t);
    EXPECT_EQ(used, (std::vector<uint16_t>{1, 2, 10}));
    CPicture blocks;
    ASSERT_NO_FATAL_FAILURE(Picture(s.m_szPicture, blocks));
    EXPECT_EQ(blocks.Width(), 256);
    EXPECT_EQ(blocks.Height(), 256);
    EXPECT_EQ(Alpha(blocks, 0, 0), 0u);
    EXPECT_EQ(Alpha(blocks, 2, 2), 255u);
    EXPECT_EQ(blocks.Pixel(2 * 64 + 32, 2 * 64 + 32) & 0xFFFFFF, 0xD83C30u);

    // The rules solve it: the stone aside, the post down, the bar to the lock.
    minigame_tests::CFakeHost host;
    uint32_t mode = kMiniGameModePlaying;
    CSlidingRules rules(host, nullptr, mode);
    rules.SetStep(&s);
    rules.ResetBoard(true);
    EXPECT_FALSE(rules.CanMoveBy(4, 1, 0)) << "the post bars the way";
    EXPECT_TRUE(rules.MovePiece(14, -1, 0));
    EXPECT_TRUE(rules.CanMoveBy(2, 0, 2));
    EXPECT_TRUE(rules.MovePiece(2, 0, 2));
    EXPECT_TRUE(rules.CanMoveBy(4, 2, 0));
    EXPECT_TRUE(rules.MovePiece(4, 2, 0));
    EXPECT_TRUE(rules.IsSolved());
    level.Free();
}

TEST(MiniGameFilesRun, TheMistakesOfAMiniGameDescriptionAreNamedWithTheirKeys)
{
    const SBreakingEdit cases[] = {
        {"levels/level_2.params", "KINDS = 5", "KINDS = 9",
         "levels/level_2.params: [STEP_0] KINDS: the gem kinds FIRST_KIND to FIRST_KIND + KINDS - 1"},
        {"levels/level_2.params", "PICTURE_COLUMNS = 4", "PICTURE_COLUMNS = 3",
         "[STEP_0] GEM_PICTURE: 3 x 2 tiles of 64 pixels are no power-of-two picture"},
        {"levels/level_2.params", "COLUMNS = 8\nROWS = 8", "COLUMNS = 2\nROWS = 2",
         "[STEP_0] COLUMNS: no run of three can form"},
        {"levels/level_2.params", "SWAP = 1\nLINE_SLIDE = 1", "SWAP = 0",
         "[STEP_0] SWAP: the player needs a move"},
        {"levels/level_2.params", "BOARD = board", "BOARD = bord", "[MATCH3] BOARD: \"bord\" names no object"},
        {"levels/level_3.params", "PIECE_K = KEY ACROSS", "PIECE_K = ACROSS",
         "levels/level_3.params: [STEP_0]: no piece is the KEY piece"},
        {"levels/level_3.params", "START = ..B. KKB.", "START = ..B. KKB..",
         "[STEP_0] START: \"KKB..\": each row needs COLUMNS cells (4)"},
        {"levels/level_3.params", "EASIER = .... KK..", "EASIER = .... KKK.",
         "[STEP_0] EASIER: piece K has another shape in each layout"},
        {"levels/level_3.params", "PICTURE_ROWS = 4", "PICTURE_ROWS = 2",
         "[STEP_0] PICTURE_COLUMNS: piece K needs tile 10 of the picture (it has 8)"},
        {"levels/level_3.params", "NEXT_LEVEL = 4", "NEXT_LEVEL = 9", "[STEP_0] NEXT_LEVEL: \"9\" is not NONE"},
    };
    ExpectEachEditNamed(cases);
}

TEST(MiniGamePictures, EachColouredTileIsAGemOrABlockAndTheOthersStayClear)
{
    SMiniGamePictureDesc desc;
    desc.m_dwColumns = 2;
    desc.m_dwRows = 2;
    desc.m_TileColors = {0xFF3C8CE0, 0, 0, 0xFFE0403C};
    for (bool gems : {true, false})
    {
        desc.m_bGems = gems;
        CPicture picture;
        ASSERT_TRUE(DrawMiniGamePicture(desc, picture));
        EXPECT_EQ(picture.Width(), 128);
        EXPECT_EQ(picture.Height(), 128);
        EXPECT_EQ(picture.Pixel(32, 32) >> 24, 255u) << gems;
        EXPECT_EQ(picture.Pixel(96, 32) >> 24, 0u) << gems;
        EXPECT_EQ(picture.Pixel(32, 96) >> 24, 0u) << gems;
        EXPECT_EQ(picture.Pixel(96, 96) >> 24, 255u) << gems;
        // A gem leaves its tile's corners clear; a block fills them.
        EXPECT_EQ(picture.Pixel(66, 66) >> 24 != 0, !gems);
    }
}
