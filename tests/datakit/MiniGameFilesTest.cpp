// datakit: the sample's match-3, sliding-puzzle, jigsaw and shooting-gallery levels read back by the game's own
// levels (their bodies to the last byte), their pictures, and the mistakes of a mini-game description named.
#include "tools/datakit/MiniGameFiles.h"
#include "tests/datakit/SampleCopy.h"
#include "tests/game/MiniGameTestSupport.h"
#include "tools/datakit/SceneFiles.h"
#include "tools/datakit/ScenePictures.h"

#include "engine/core/GameState.h"
#include "engine/core/VectorStream.h"
#include "engine/world/ManagedWorld.h"
#include "game/LevelJigsaw.h"
#include "game/LevelMatch3.h"
#include "game/LevelShoot.h"
#include "game/LevelSliding.h"

#include <gtest/gtest.h>

namespace
{
// Each test here runs the whole datakit on a fresh copy of the sample, then lets the game's own
// classes load what the run packed. Read hands a level entry to the level class under test,
// Picture decodes an image named by a loaded step, and the test compares the results with values
// the sample describes. The base fixture supplies the copy, the open packer and m_Infos, which the
// levels share with the game state kept here. Steps are borrowed from a loaded level, so a test
// frees the level after its last use of them. The last two tests of the file need no such run and
// do without the fixture.
class MiniGameRunTest : public CSampleRunTest
{
  protected:
    void SetUp() override
    {
        // The base goes first because it initialises m_Infos and opens the packer. Should its run
        // fail, its assertion leaves the base method alone and this one carries on, but gtest then
        // skips the test body.
        CSampleRunTest::SetUp();
        m_Infos.m_pGameState = &m_State;
    }
    // Level n as the world reads it: the header checked, then ReadRaw to the last byte.
    void Read(uint32_t n, CLevel& level)
    {
        // Entry returns no bytes for a name the packer does not hold, so the next assertion tells
        // a missing level from one that cannot be read.
        CVectorStream stream(Entry(LevelRawName(n)));
        ASSERT_FALSE(stream.m_Bytes.empty()) << "level " << n;
        // This must come before ReadRaw, which expects the stream to stand at the body, behind the
        // header. A failed ASSERT returns from this helper and not from the test, which is why the
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(CheckRawFileHeader(stream, kRawFileVersion, "Grimholt"), RAW_HEADER_OK);
        ASSERT_EQ(level.ReadRaw(&stream), eOK) << "level " << n;
        // Bytes left over would mean that the packer wrote a longer layout than the game reads,
        // even though ReadRaw succeeded.
        EXPECT_EQ(stream.Remaining(), 0u) << "level " << n;
    }
    // A picture of the packer, decoded.
    void Picture(const std::string& name, CPicture& picture)
    {
        const std::vector<uint8_t> png = Entry(name);
        ASSERT_FALSE(png.empty()) << name;
        ASSERT_TRUE(picture.DecodePng(png)) << name;
    }
    // Samples the middle of a tile, where a gem and a block both have colour, and shifts the pixel
    // down to its top byte, the alpha. With tiles of 64 pixels, tile (2, 2) is sampled at (160,
    // 160).
    static uint32_t Alpha(const CPicture& picture, uint32_t tileColumn, uint32_t tileRow)
    {
        return picture.Pixel(int(tileColumn * kMiniGameTile + kMiniGameTile / 2),
                             int(tileRow * kMiniGameTile + kMiniGameTile / 2)) >>
               24;
    }
    // The level a step's NEXT_LEVEL names in the copy's description, END being the level count: levels may
    // be added after the one checked.
    int32_t DescribedNextLevel(const std::string& file, const char* step)
    {
        std::string text, word;
        EXPECT_TRUE(ReadHostFile(Sample() + "/" + file, text)) << file;
        CSampleText level(text, file);
        EXPECT_TRUE(level.String(step, "NEXT_LEVEL", word)) << file << " " << step;
        // Any word other than END has to be a number: std::stoi throws on a word such as NONE, so
        // callers ask about steps that do lead to a level.
        if (word != "END")
            return int32_t(std::stoi(word));
        EXPECT_TRUE(ReadHostFile(Sample() + "/sample.params", text));
        CSampleText sample(text, "sample.params");
        int64_t count = -1;
        EXPECT_TRUE(sample.Int("LEVELS", "COUNT", 1, 1000, count));
        return int32_t(count);
    }

    // m_Infos keeps a plain pointer to this state, so it lives in the fixture and outlasts the
    // level objects, which are locals of the test bodies.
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
    // Asserted rather than expected, because the next line dereferences the first step.
    ASSERT_EQ(level.ParamCount(), 1u);
    // A reference into the level's own data, not a copy: the picture name is still read from it
    // below, so Free has to stay at the end.
    const SMatch3Step& s = *level.GameStep(0);
    EXPECT_EQ(s.m_nColumns, 8);
    EXPECT_EQ(s.m_nRows, 8);
    EXPECT_EQ(s.m_nPictureColumns, 4);
    EXPECT_EQ(s.m_nPictureRows, 2);
    EXPECT_EQ(s.m_nKinds, 5);
    EXPECT_EQ(s.m_nFirstKind, 0);
    // The equality is on the whole mask, so a further move flag would fail it as well as a missing
    // one.
    EXPECT_EQ(s.m_nMoveFlags, kMatch3Swap | kMatch3LineSlide);
    EXPECT_EQ(s.m_dwHighlightColor, 0xFFFFFF80u);
    EXPECT_STREQ(s.m_szPicture, "levels/level_2/gems.png");
    EXPECT_EQ(s.m_bDrawBoard, 1);
    // The description counts in seconds and the step in ticks: 6 seconds at 30 ticks a second are
    // 180.
    EXPECT_EQ(s.m_fHintDelay, 180.0f) << "six seconds in ticks";
    // -1 means that no step follows, so the level named on the next line comes after this one.
    EXPECT_EQ(s.m_nNextStep, -1);
    EXPECT_EQ(s.m_nNextLevel, 3);
    EXPECT_EQ(s.m_nPointsPerGem, 10);
    EXPECT_EQ(s.m_nGoal, 150);
    EXPECT_EQ(s.m_fPopupSeconds, 1.0f);
    // Sounds are looked up by name in the copy's sound list, so renumbering that list does not
    // break the test. A name that is not there gives -1.
    EXPECT_EQ(s.m_wMoveSound, SoundNumber("MOVE"));
    EXPECT_EQ(s.m_wGoalSound, SoundNumber("SOLVED"));
    EXPECT_EQ(s.m_wMatchSound, SoundNumber("MATCH"));
    EXPECT_EQ(s.m_wHintReward, 1);
    // The sheet: one gem a kind in the first five tiles, the rest clear.
    CPicture gems;
    ASSERT_NO_FATAL_FAILURE(Picture(s.m_szPicture, gems));
    // Four columns of 64 pixels make 256 and two rows make 128, both powers of two as the game's
    // pictures must be.
    EXPECT_EQ(gems.Width(), 256);
    EXPECT_EQ(gems.Height(), 128);
    for (uint32_t t = 0; t < 8; ++t)
        EXPECT_EQ(Alpha(gems, t % 4, t / 4) != 0, t < 5) << "tile " << t;
    // The centres of tiles 0 and 1: 32 is half a tile, and 96 is one tile further.
    EXPECT_NE(gems.Pixel(32, 32), gems.Pixel(96, 32)) << "each kind its own colour";
    level.Free();
}

// Checks the loaded fields first, then plays the puzzle with the game's rules, so the layout is
// shown to be solvable as well as correctly stored.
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
    // Cells are numbered row by row, so on this board of four columns cell 4 is column 0 of row 1,
    // where the bar KK begins.
    const SSlidingCell& key = s.m_Start[4];
    EXPECT_EQ(key.m_wFlags, kSlidingKeyPiece);
    // A piece's letter gives both its tile and its id: K is 10 letters after A, hence tile 10,
    // while ids start at 1 and make it 11.
    EXPECT_EQ(key.m_wTile, 'K' - 'A');
    EXPECT_EQ(key.m_wId, 'K' - 'A' + 1);
    EXPECT_EQ(s.m_Start[5].m_nAnchorColumn, 0) << "anchored at the bar's first cell";
    const SSlidingKind& bar = s.m_Kinds[key.m_wKind];
    // The shape lists cells as offsets from the anchor. The bar has two, and the second, one
    // column to the right, is checked on the next line.
    ASSERT_EQ(bar.m_Shape.size(), 2u);
    EXPECT_EQ(bar.m_Shape[1].m_nColumn, 1);
    EXPECT_EQ(bar.m_nMoveFlags, kSlidingHorizontal);
    EXPECT_EQ(s.m_Kinds[s.m_Start[2].m_wKind].m_nMoveFlags, kSlidingVertical);
    // The flag belongs to the cell and not to the piece on it. Cells 6 and 7, columns 2 and 3 of
    // row 1, are where the bar has to end.
    EXPECT_EQ(s.m_Start[6].m_wFlags, kSlidingTarget) << "the post stands on the first target";
    EXPECT_EQ(s.m_Start[7].m_wFlags, kSlidingTarget);
    EXPECT_EQ(s.m_Start[0].m_wTile, kSlidingEmpty);
    // Cell 10 is column 2 of row 2, below the bar's row.
    EXPECT_EQ(s.m_Easier[10].m_wId, 'B' - 'A' + 1) << "the easier layout has the post out of the way";
    // Only the three pieces' tiles get quads; the key's is red.
    std::vector<uint16_t> used;
    // The mask is indexed by tile number, so the list comes out in ascending order: B is 1, C is 2
    // and K is 10.
    for (uint16_t t = 0; t < s.m_TileMask.size(); ++t)
        if (s.m_TileMask[t])
            used.push_back(t);
    EXPECT_EQ(used, (std::vector<uint16_t>{1, 2, 10}));
    CPicture blocks;
    ASSERT_NO_FATAL_FAILURE(Picture(s.m_szPicture, blocks));
    EXPECT_EQ(blocks.Width(), 256);
    EXPECT_EQ(blocks.Height(), 256);
    EXPECT_EQ(Alpha(blocks, 0, 0), 0u);
    // The key's tile 10 on a sheet four tiles wide: 10 / 4 gives row 2 and 10 % 4 gives column 2.
    EXPECT_EQ(Alpha(blocks, 2, 2), 255u);
    // The mask drops the alpha, already checked above, and leaves red, green and blue.
    EXPECT_EQ(blocks.Pixel(2 * 64 + 32, 2 * 64 + 32) & 0xFFFFFF, 0xD83C30u);

    // The rules solve it: the stone aside, the post down, the bar to the lock.
    minigame_tests::CFakeHost host;
    uint32_t mode = kMiniGameModePlaying;
    CSlidingRules rules(host, nullptr, mode);
    // The step has to be set before the board is reset from it. It is borrowed from the level, so
    // the rules must not be used after Free.
    rules.SetStep(&s);
    rules.ResetBoard(true);
    // The arguments are a cell of the piece, then the columns and rows to move by. One column to
    // the right would put the bar's front on cell 6, which the post holds.
    EXPECT_FALSE(rules.CanMoveBy(4, 1, 0)) << "the post bars the way";
    // The stone goes from cell 14 to cell 13. Without this move the post could not come down,
    // since its lower end needs cell 14.
    EXPECT_TRUE(rules.MovePiece(14, -1, 0));
    EXPECT_TRUE(rules.CanMoveBy(2, 0, 2));
    // The post leaves cells 2 and 6 for cells 10 and 14, two rows down, which clears the bar's
    // row.
    EXPECT_TRUE(rules.MovePiece(2, 0, 2));
    EXPECT_TRUE(rules.CanMoveBy(4, 2, 0));
    // The bar moves from cells 4 and 5 to cells 6 and 7, the two targets, and that solves the
    // puzzle.
    EXPECT_TRUE(rules.MovePiece(4, 2, 0));
    EXPECT_TRUE(rules.IsSolved());
    level.Free();
}

// Two steps of one level cut the same painting differently. The first uses a gap and no mirrored
// picture, the second has no gap and needs one, so between them they cover both forms of the
// optional fields.
TEST_F(MiniGameRunTest, ThePaintingIsAJigsawOfHoleSlidesThenOfSwapsTurnsAndMirroredPieces)
{
    CLevelJigsaw level(&m_Infos, 4);
    ASSERT_NO_FATAL_FAILURE(Read(4, level));
    EXPECT_EQ(level.m_dwObjectCount, 2u);
    EXPECT_EQ(level.Fields().m_dwBackgroundObject, 0u); // the box
    EXPECT_EQ(level.Fields().m_dwBoardObject, 1u);
    EXPECT_EQ(level.m_pObjects[0].m_dwKind, 11u);
    EXPECT_EQ(level.m_pObjects[1].m_dwKind, 12u);
    ASSERT_EQ(level.ParamCount(), 2u);
    // The gap: a 3 x 3 cut whose last piece is left out, slid across and down.
    const SJigsawStep& holes = *level.GameStep(0);
    EXPECT_EQ(holes.m_nColumns, 3);
    EXPECT_EQ(holes.m_nRows, 3);
    // One entry per column, all zero. The length matters too, as the vector comparison fails on a
    // list of the wrong size.
    EXPECT_EQ(holes.m_HiddenColumns, std::vector<uint8_t>(3, 0));
    EXPECT_EQ(holes.m_HiddenRows, std::vector<uint8_t>(3, 0));
    // Tiles count from 0 row by row, so 8 is the last of the nine. The step without a gap stores
    // -1 instead.
    EXPECT_EQ(holes.m_nHoleTile, 8);
    EXPECT_EQ(holes.m_wMoveFlags, kJigsawHoleSlides | kJigsawHorizontal | kJigsawVertical);
    EXPECT_EQ(holes.m_dwHighlightColor, 0xFFFFFF80u) << "the default";
    EXPECT_EQ(holes.m_nShuffleLength, 40);
    EXPECT_STREQ(holes.m_szPicture, "levels/level_4/painting.png");
    EXPECT_STREQ(holes.m_szMirroredPicture, "");
    EXPECT_EQ(holes.m_bDrawBoard, 1);
    // The steps form a chain: this one names step 1 and no level, while the last one names a level
    // and no step.
    EXPECT_EQ(holes.m_nNextStep, 1);
    EXPECT_EQ(holes.m_nNextLevel, -1);
    EXPECT_EQ(holes.m_dwUnused14, 0u);
    EXPECT_EQ(holes.m_wMoveSound, SoundNumber("MOVE"));
    EXPECT_EQ(holes.m_wSolvedSound, SoundNumber("SOLVED"));
    EXPECT_EQ(holes.m_wHintReward, 1);
    // The finer cut: no gap; swaps, turns and turning over, with the mirrored picture.
    const SJigsawStep& pieces = *level.GameStep(1);
    EXPECT_EQ(pieces.m_nColumns, 4);
    EXPECT_EQ(pieces.m_nRows, 4);
    EXPECT_EQ(pieces.m_HiddenColumns, std::vector<uint8_t>(4, 0));
    EXPECT_EQ(pieces.m_HiddenRows, std::vector<uint8_t>(4, 0));
    EXPECT_EQ(pieces.m_nHoleTile, -1);
    EXPECT_EQ(pieces.m_wMoveFlags, kJigsawSwaps | kJigsawTurns | kJigsawMirroring);
    EXPECT_EQ(pieces.m_dwHighlightColor, 0xFFFFE080u);
    EXPECT_EQ(pieces.m_nShuffleLength, 12);
    EXPECT_STREQ(pieces.m_szPicture, holes.m_szPicture);
    EXPECT_STREQ(pieces.m_szMirroredPicture, "levels/level_4/painting_mirrored.png");
    EXPECT_EQ(pieces.m_bDrawBoard, 1);
    EXPECT_EQ(pieces.m_nNextStep, -1);
    EXPECT_EQ(pieces.m_nNextLevel, DescribedNextLevel("levels/level_4.params", "STEP_1"));
    EXPECT_EQ(pieces.m_wMoveSound, SoundNumber("MOVE"));
    EXPECT_EQ(pieces.m_wSolvedSound, SoundNumber("SOLVED"));
    EXPECT_EQ(pieces.m_wHintReward, 1);
    // The picture fills the board's box; the mirrored one turns each 128-pixel piece over left to right
    // in its place.
    CPicture painting, mirrored;
    ASSERT_NO_FATAL_FAILURE(Picture(pieces.m_szPicture, painting));
    ASSERT_NO_FATAL_FAILURE(Picture(pieces.m_szMirroredPicture, mirrored));
    ASSERT_EQ(painting.Width(), 512);
    ASSERT_EQ(painting.Height(), 512);
    ASSERT_EQ(mirrored.Width(), 512);
    ASSERT_EQ(mirrored.Height(), 512);
    // Two counts that need each other: the first shows that the mirrored picture is right, the
    // second that the painting is uneven enough for mirroring to be noticed at all.
    size_t mismatches = 0, asymmetric = 0;
    for (int y = 0; y < 512; y += 3)
        for (int x = 0; x < 512; ++x)
        {
            // Finds the column's counterpart within the same piece. For x = 130, piece 1 starts at
            // 128 and the offset is 2, so the result is 128 + 127 - 2 = 253.
            const int turned = (x / 128) * 128 + 127 - x % 128;
            mismatches += mirrored.Pixel(turned, y) != painting.Pixel(x, y);
            // Compares the painting with itself. If this stayed at 0, a plain copy of the painting
            // would pass as the mirrored picture.
            asymmetric += painting.Pixel(turned, y) != painting.Pixel(x, y);
        }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(asymmetric, 1000u) << "a piece turned over shows otherwise";
    level.Free();
}

TEST_F(MiniGameRunTest, TheFairIsAShootingGalleryOfLanternsAndBatsAtTheirPlacesThenInAGrid)
{
    CLevelShoot level(&m_Infos, 5);
    ASSERT_NO_FATAL_FAILURE(Read(5, level));
    // The targets in the order of TARGETS, each its object's centre and radius; none disabled.
    EXPECT_EQ(level.m_dwObjectCount, 7u);
    EXPECT_EQ(level.m_pObjects[0].m_dwKind, 11u); // the fair, drawn under them
    // The corners of the target boxes with the smallest x and y. Half of a 128-unit side is added
    // to get the centre, so the first target lies at (224, 184).
    const float boxes[6][2] = {{160, 120}, {448, 220}, {736, 120}, {160, 420}, {448, 480}, {736, 420}};
    const std::vector<SShootTarget>& targets = level.Fields().m_Targets;
    ASSERT_EQ(targets.size(), 6u);
    for (uint32_t i = 0; i < 6; ++i)
    {
        // Object 0 is the background, so target i is object i + 1.
        const SSceneObject& object = level.m_pObjects[i + 1];
        EXPECT_EQ(targets[i].m_dwObject, i + 1) << i;
        EXPECT_EQ(targets[i].m_dwEnabled, 1u) << i;
        EXPECT_EQ(object.m_dwKind, 20u) << i;
        EXPECT_EQ(object.m_vCentre[0], boxes[i][0] + 64.0f) << i;
        EXPECT_EQ(object.m_vCentre[1], boxes[i][1] + 64.0f) << i;
        EXPECT_EQ(object.m_fRadius, 64.0f) << i;
        // The game keeps a target's position apart from its object, so the two must agree. The
        // third coordinate stays 0.
        EXPECT_EQ(targets[i].m_vPosition[0], object.m_vCentre[0]) << i;
        EXPECT_EQ(targets[i].m_vPosition[1], object.m_vCentre[1]) << i;
        EXPECT_EQ(targets[i].m_vPosition[2], 0.0f) << i;
    }
    EXPECT_EQ(level.Fields().m_fAnchorX, 512.0f);
    EXPECT_EQ(level.Fields().m_fAnchorY, 48.0f);
    ASSERT_EQ(level.ParamCount(), 2u);
    const SShootStep& places = *level.GameStep(0);
    const SShootStep& grid = *level.GameStep(1);
    // What both rounds share: two types, the lantern described, the bat not; the restart text.
    for (const SShootStep* s : {&places, &grid})
    {
        // Serves only to label failures: true is the round at the targets' own places, false the
        // grid.
        const bool first = s == &places;
        EXPECT_EQ(s->m_nMinInterval, 1) << first;
        EXPECT_EQ(s->m_nMaxInterval, 2) << first;
        EXPECT_EQ(s->m_nMinStay, 2) << first;
        EXPECT_EQ(s->m_dwUnused11, 0u) << first;
        EXPECT_EQ(s->m_dwUnused14, 0u) << first;
        EXPECT_EQ(s->m_nLowerBound, -20) << first;
        EXPECT_EQ(s->m_nSolvePoints, 10) << first;
        EXPECT_EQ(s->m_fSolveSeconds, 1.0f) << first;
        EXPECT_EQ(s->m_wMoveSound, SoundNumber("MOVE")) << first;
        EXPECT_EQ(s->m_wMissSound, SoundNumber("MISS")) << first;
        // The two types are indexed right below, so a wrong count has to stop the test here.
        ASSERT_EQ(s->m_Types.size(), 2u) << first;
        const SShootType& lantern = s->m_Types[0];
        EXPECT_EQ(lantern.m_nHitPoints, 10);
        // The lantern gives 10 points when hit and costs 5 when it gets away. The bat turns this
        // round: hitting it costs 5 and letting it go costs nothing.
        EXPECT_EQ(lantern.m_nEscapePoints, -5);
        EXPECT_EQ(lantern.m_nBurstShape, 1);
        EXPECT_EQ(lantern.m_wHitSound, SoundNumber("MATCH"));
        EXPECT_EQ(lantern.m_fFadeInSeconds, 0.5f);
        EXPECT_EQ(lantern.m_fFadeOutSeconds, 0.5f);
        EXPECT_EQ(lantern.m_nDescription, TextNumber("SHOOT_LANTERN"));
        // An index into the targets and not an object number: lantern_a is target 0 but object 1.
        EXPECT_EQ(lantern.m_nTutorialTarget, 0) << "lantern_a";
        EXPECT_EQ(lantern.m_nUnused8, 0);
        EXPECT_EQ(lantern.m_dwUnused9, 0u);
        EXPECT_EQ(lantern.m_nUnused10, 0);
        const SShootType& bat = s->m_Types[1];
        EXPECT_EQ(bat.m_nHitPoints, -5);
        EXPECT_EQ(bat.m_nEscapePoints, 0);
        EXPECT_EQ(bat.m_nBurstShape, 2);
        EXPECT_EQ(bat.m_wHitSound, SoundNumber("MISS"));
        // -1 stands for no description text.
        EXPECT_EQ(bat.m_nDescription, -1);
        // One type index per target, in target order: the third and the fifth are bats, the other
        // four lanterns.
        EXPECT_EQ(s->m_TargetTypes, (std::vector<uint8_t>{0, 0, 1, 0, 1, 0})) << first;
        EXPECT_EQ(s->m_nRestartText, TextNumber("SHOOT_RESTART")) << first;
        EXPECT_EQ(s->m_nUnused26, 0) << first;
        EXPECT_EQ(s->m_dwUnused27, 0u) << first;
        EXPECT_EQ(s->m_bNoRestartText, 0) << first;
        EXPECT_EQ(s->m_wHintReward, 1) << first;
    }
    // At their own places, with their own pictures, on to the grid; then 3 x 2 slots 40 units down, every
    // target painted.
    const struct
    {
        // A reference into the level, so the table may be used only until Free. The rows below are
        // filled by position, so a new field needs its value at the same place in both.
        const SShootStep& m_Step;
        uint8_t m_bGrid, m_nColumns, m_nRows;
        float m_fOffset;
        const char* m_pszPicture;
        uint8_t m_nWaveBound, m_nMaxStay;
        int32_t m_nGoal;
        // Kept as a name and turned into a number by SoundNumber in the loop, as the other sounds
        // are.
        const char* m_pszGoalSound;
        int32_t m_nNextStep, m_nNextLevel;
    } rounds[] = {
        {places, 0, 0, 0, 0.0f, "", 3, 4, 30, "SOLVED", 1, -1},
        {grid, 1, 3, 2, 40.0f, "levels/level_5/target.png", 4, 3, 40, "LEVEL_DONE", -1,
         DescribedNextLevel("levels/level_5.params", "STEP_1")},
    };
    for (const auto& round : rounds)
    {
        const SShootStep& s = round.m_Step;
        EXPECT_EQ(s.m_bGridMode, round.m_bGrid);
        // The cast makes the label readable: a uint8_t is streamed as a character, and 0 or 1
        // would print as a control character.
        EXPECT_EQ(s.m_nGridColumns, round.m_nColumns) << int(round.m_bGrid);
        EXPECT_EQ(s.m_nGridRows, round.m_nRows) << int(round.m_bGrid);
        EXPECT_EQ(s.m_fGridOffset, round.m_fOffset) << int(round.m_bGrid);
        EXPECT_STREQ(s.m_szPicture, round.m_pszPicture) << int(round.m_bGrid);
        EXPECT_EQ(s.m_nWaveBound, round.m_nWaveBound) << int(round.m_bGrid);
        EXPECT_EQ(s.m_nMaxStay, round.m_nMaxStay) << int(round.m_bGrid);
        EXPECT_EQ(s.m_nGoal, round.m_nGoal) << int(round.m_bGrid);
        EXPECT_EQ(s.m_wGoalSound, SoundNumber(round.m_pszGoalSound)) << int(round.m_bGrid);
        EXPECT_EQ(s.m_nNextStep, round.m_nNextStep) << int(round.m_bGrid);
        EXPECT_EQ(s.m_nNextLevel, round.m_nNextLevel) << int(round.m_bGrid);
    }
    // The painted target: red and white rings, clear at the corners.
    CPicture target;
    ASSERT_NO_FATAL_FAILURE(Picture(grid.m_szPicture, target));
    EXPECT_EQ(target.Width(), 128);
    EXPECT_EQ(target.Height(), 128);
    // This point is about 88 pixels from the centre, well outside a disc that fits a square of
    // 128.
    EXPECT_EQ(target.Pixel(2, 2) >> 24, 0u);
    EXPECT_EQ(target.Pixel(64, 64) >> 24, 255u);
    // 18 pixels above the centre lies in a ring of the other colour.
    EXPECT_NE(target.Pixel(64, 64), target.Pixel(64, 64 - 18)) << "the rings alternate";
    level.Free();
}

// Starts from plain TEST because ExpectEachEditNamed makes a new copy of the sample for each edit.
// The edits therefore never add up, and each error comes from its own row.
TEST(MiniGameFilesRun, TheMistakesOfAMiniGameDescriptionAreNamedWithTheirKeys)
{
    // A row holds the file, the text to find, its replacement and a part of the expected error.
    // The first match alone is replaced, so the text must pick out the intended step. The numbers
    // sit just past a limit: nine kinds from 0 need tile 8 of a sheet whose 4 x 2 tiles end at 7,
    // three picture columns make 192 pixels, and two picture rows leave 8 tiles where piece K
    // needs number 10.
    const SBreakingEdit cases[] = {
        {"levels/level_2.params", "KINDS = 5", "KINDS = 9",
         "levels/level_2.params: [STEP_0] KINDS: the gem kinds FIRST_KIND to FIRST_KIND + KINDS - 1"},
        {"levels/level_2.params", "PICTURE_COLUMNS = 4", "PICTURE_COLUMNS = 3",
         "[STEP_0] GEM_PICTURE: 3 x 2 tiles of 64 pixels are no power-of-two picture"},
        {"levels/level_2.params", "COLUMNS = 8\nROWS = 8", "COLUMNS = 2\nROWS = 2",
         "[STEP_0] COLUMNS: no run of three can form"},
        {"levels/level_2.params", "SWAP = 1\nLINE_SLIDE = 1", "SWAP = 0", "[STEP_0] SWAP: the player needs a move"},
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
        {"levels/level_4.params", "HOLE = 8", "HOLE = 9",
         "levels/level_4.params: [STEP_0] HOLE: \"9\" is not a tile of the board (0 to 8) or NONE"},
        {"levels/level_4.params", "MOVES = HOLE ACROSS DOWN", "MOVES = LINES ACROSS",
         "[STEP_0] MOVES: LINES come with HOLE (the hole or line mode)"},
        {"levels/level_4.params", "MOVES = SWAP TURN MIRROR", "MOVES = SWAP TURN",
         "[STEP_1] MIRRORED_PICTURE: only a step with MIRROR shows it"},
        {"levels/level_4.params", "HEIGHT = 512", "HEIGHT = 500",
         "[STEP_0] JIGSAW_PICTURE: 512 x 500 pixels are no power-of-two picture"},
        {"levels/level_5.params", "TARGET_TYPES = 0 0 1 0 1 0", "TARGET_TYPES = 0 0 1",
         "levels/level_5.params: [STEP_0] TARGET_TYPES: needs one type per target (6)"},
        {"levels/level_5.params", "TUTORIAL_TARGET = lantern_a", "TUTORIAL_TARGET = fair",
         "[STEP_0_TYPE_0] TUTORIAL_TARGET: \"fair\" is not one of TARGETS"},
        {"levels/level_5.params", "TEXT_X = 512",
         "DISABLED = lantern_a lantern_b bat_a lantern_c bat_b lantern_d\nTEXT_X = 512",
         "[SHOOTING] DISABLED: no wave could bring a target"},
        {"levels/level_5.params", "MIN_STAY = 2\nMAX_STAY = 4", "MIN_STAY = 5\nMAX_STAY = 4",
         "[STEP_0] MIN_STAY: is above MAX_STAY"},
        {"levels/level_5.params", "WAVE_SIZE = 3", "WAVE_SIZE = 1", "[STEP_0] WAVE_SIZE: 1 is outside 2 to 255"},
        {"levels/level_5.params", "FADE_IN = 0.5", "FADE_IN = 0",
         "[STEP_0_TYPE_0] FADE_IN: must be above 0 and at most 60 seconds"},
    };
    // The number of rows is deduced from the array, so a case can be added without changing a
    // count. Each one costs a whole datakit run.
    ExpectEachEditNamed(cases);
}

// Draws from a hand-made description, without a packer or a sample, to check both tile shapes on
// one small sheet.
TEST(MiniGamePictures, EachColouredTileIsAGemOrABlockAndTheOthersStayClear)
{
    SMiniGamePictureDesc desc;
    desc.m_dwColumns = 2;
    desc.m_dwRows = 2;
    // One colour per tile, row by row, with alpha in the top byte. The zeros leave tiles 1 and 2
    // without a picture, so the coloured ones are 0 and 3, on the diagonal.
    desc.m_TileColors = {0xFF3C8CE0, 0, 0, 0xFFE0403C};
    for (bool gems : {true, false})
    {
        desc.m_bGems = gems;
        CPicture picture;
        ASSERT_TRUE(DrawMiniGamePicture(desc, picture));
        EXPECT_EQ(picture.Width(), 128);
        EXPECT_EQ(picture.Height(), 128);
        // The centres of the four tiles in order: (32, 32) and (96, 96) are coloured in both
        // shapes, the other two clear.
        EXPECT_EQ(picture.Pixel(32, 32) >> 24, 255u) << gems;
        EXPECT_EQ(picture.Pixel(96, 32) >> 24, 0u) << gems;
        EXPECT_EQ(picture.Pixel(32, 96) >> 24, 0u) << gems;
        EXPECT_EQ(picture.Pixel(96, 96) >> 24, 255u) << gems;
        // A gem leaves its tile's corners clear; a block fills them.
        EXPECT_EQ(picture.Pixel(66, 66) >> 24 != 0, !gems);
    }
}
