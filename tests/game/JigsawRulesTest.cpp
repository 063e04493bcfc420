// The jigsaw's rules without a renderer: the shuffle per move kind and its bounds, the solved test, the
// moves by click and by drag, the modes, the finish waiting for the picture view, and the saved block.
#include "ShootJigsawSupport.h"

#include "base/BinaryIO.h"
#include "game/JigsawRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace
{
using namespace shoot_jigsaw_tests;
using TJournal = std::vector<std::string>;

// The fixed values at the end come back in the expected journals: "sound 7" for a move, "sound 8"
// and "hints 2" for a solved board, "pending step 1" for the finish. A hole of -1 means the board
// has no hole tile.
SJigsawStep Step(uint8_t columns, uint8_t rows, uint16_t moves, int16_t hole = -1, uint8_t length = 4)
{
    SJigsawStep s{};
    s.m_nColumns = columns;
    s.m_nRows = rows;
    s.m_HiddenColumns.assign(columns, 0);
    s.m_HiddenRows.assign(rows, 0);
    s.m_nHoleTile = hole;
    s.m_wMoveFlags = moves;
    s.m_nShuffleLength = length;
    s.m_nNextStep = 1;
    s.m_nNextLevel = -1;
    s.m_wMoveSound = 7;
    s.m_wSolvedSound = 8;
    s.m_wHintReward = 2;
    return s;
}

// Values that look random enough: the generator's own stand-in is a script, so draws stay reproducible.
std::vector<uint32_t> Noise(uint32_t seed, size_t count = 4096)
{
    std::vector<uint32_t> v(count);
    // A xorshift generator started at zero yields zeros for ever; the + 1 keeps seed 0 away from
    // that state.
    uint32_t x = seed * 2654435761u + 1;
    for (uint32_t& value : v)
    {
        // These three steps can each be undone, so a state that is not zero never becomes zero.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        value = x;
    }
    return v;
}

// Runs the rules against a host that notes what they ask of it, with a script supplying the random
// draws. A test usually calls Use, then Shuffle to set the board up for play, then SetHomes to
// replace the drawn order with a known one, and Take to drop the notes made so far.
class JigsawRulesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Script(Noise(99));
    }
    void TearDown() override
    {
        m_pScript.reset();
    }
    void Script(std::vector<uint32_t> values)
    {
        // Drops the old script before the new one is built. Assignment alone would build the new
        // one first, and the two would exist side by side for a moment.
        m_pScript.reset();
        m_pScript = std::make_unique<CScript>(std::move(values));
    }
    void Use(const SJigsawStep& step)
    {
        // The step is copied into the fixture before its address is passed on, so that
        // Use(Step(...)) does not leave the rules pointing at a temporary.
        m_Step = step;
        m_Rules.SetStep(&m_Step);
        // Cells of 100 x 100 from (0, 0).
        m_Rules.m_Geometry.m_fCellWidth = m_Rules.m_Geometry.m_fCellHeight = 100.0f;
    }
    // The home of every position, in order.
    std::vector<uint16_t> Homes() const
    {
        std::vector<uint16_t> homes;
        for (const SJigsawTile& t : m_Rules.m_Tiles)
            homes.push_back(t.m_wHome);
        return homes;
    }
    // Starts from fresh tiles, so turns, mirroring and drag marks are cleared too; a test that
    // wants them sets them afterwards. The selection and a running animation are not touched. The
    // list must hold columns x rows homes.
    void SetHomes(const std::vector<uint16_t>& homes)
    {
        m_Rules.m_Tiles.assign(homes.size(), SJigsawTile{});
        for (size_t p = 0; p < homes.size(); ++p)
            m_Rules.m_Tiles[p].m_wHome = homes[p];
    }
    // Centre of cell (c, r).
    static float X(uint32_t c)
    {
        // Cells are square and start at 0, so the tests use the same function for y: X(2) is 250
        // across or down.
        return 100.0f * float(c) + 50.0f;
    }
    // Stops as soon as the animation is over. The limit of ten keeps one that never ends from
    // hanging the test, and it is enough for a slide, which is shown below to end after more than
    // 6 and at most 7 units.
    void Animate()
    {
        for (int i = 0; i < 10 && m_Rules.Animating(); ++i)
            m_Rules.Update(1.0f);
    }

    // Members are initialised in the order of their declaration, so m_Host and m_dwMode have to
    // stand before m_Rules, whose initialiser takes both.
    CNotingHost m_Host;
    uint32_t m_dwMode = kMiniGameModePlaying;
    CJigsawRules m_Rules{m_Host, nullptr, m_dwMode};
    SJigsawStep m_Step{};
    std::unique_ptr<CScript> m_pScript;
};

// Takes a copy because it sorts. After sorting, value i must stand at index i, so a home used
// twice shows up: {0, 0, 2} fails at index 1.
bool IsPermutation(std::vector<uint16_t> homes)
{
    std::sort(homes.begin(), homes.end());
    for (size_t i = 0; i < homes.size(); ++i)
        if (homes[i] != i)
            return false;
    return true;
}

// Seven kinds of move with 40 seeds each. Whatever the draws, the board must end up unsolved, with
// every tile still present once.
TEST_F(JigsawRulesTest, EachMoveKindShufflesTheBoardOutOfItsSolvedStateWithOnlyItsOwnChanges)
{
    struct SCase
    {
        uint16_t m_wMoves;
        int16_t m_nHole;
        // These say what a shuffle may change, not what it must: a true flag also accepts a board
        // without that change.
        bool m_bTurns, m_bMirrors, m_bPermutes;
    } cases[] = {
        {kJigsawHoleSlides | kJigsawHorizontal | kJigsawVertical, 8, false, false, true},
        {kJigsawHoleSlides | kJigsawHorizontal, 0, false, false, true},
        {kJigsawHoleSlides | kJigsawLineShifts | kJigsawHorizontal | kJigsawVertical, -1, false, false, true},
        {kJigsawSwaps, -1, false, false, true},
        {kJigsawTurns, -1, true, false, false},
        {kJigsawMirroring, -1, false, true, false},
        {kJigsawSwaps | kJigsawTurns | kJigsawMirroring, -1, true, true, true},
    };
    for (const SCase& c : cases)
        for (uint32_t seed = 1; seed <= 40; ++seed)
        {
            SCOPED_TRACE(testing::Message() << "moves " << c.m_wMoves << " seed " << seed);
            Use(Step(3, 3, c.m_wMoves, c.m_nHole));
            // A new script for each seed makes every run independent of how many draws the one
            // before used.
            Script(Noise(seed));
            ASSERT_TRUE(m_Rules.Shuffle(true));
            EXPECT_FALSE(m_Rules.IsSolved());
            EXPECT_TRUE(IsPermutation(Homes()));
            bool turned = false, mirrored = false, moved = false;
            for (size_t p = 0; p < m_Rules.m_Tiles.size(); ++p)
            {
                turned |= m_Rules.m_Tiles[p].m_nTurns != 0;
                mirrored |= m_Rules.m_Tiles[p].m_bMirrored != 0;
                moved |= m_Rules.m_Tiles[p].m_wHome != p;
            }
            // Each line reads as "if this change was seen, the case allows it". With several moves
            // on, the draws may leave one kind out, so its absence is no failure.
            EXPECT_TRUE(c.m_bTurns || !turned);
            EXPECT_TRUE(c.m_bMirrors || !mirrored);
            EXPECT_TRUE(c.m_bPermutes || !moved);
            EXPECT_FALSE(m_Rules.Animating());
        }
}

TEST_F(JigsawRulesTest, HoleSlidesOnlyUseTheAllowedAxis)
{
    // Horizontal only, hole tile 4 in the middle row: the hole stays in row 1.
    Use(Step(3, 3, kJigsawHoleSlides | kJigsawHorizontal, 4));
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        Script(Noise(seed));
        m_Rules.Shuffle(true);
        // Positions count row by row, so in three columns the positions 3, 4 and 5 divide to row
        // 1.
        EXPECT_EQ(m_Rules.HolePosition() / 3, 1);
        const std::vector<uint16_t> homes = Homes();
        // The outer rows must keep their own tiles in place, since any vertical slide would have
        // carried a tile across rows.
        EXPECT_TRUE((std::vector<uint16_t>{homes[0], homes[1], homes[2], homes[6], homes[7], homes[8]} ==
                     std::vector<uint16_t>{0, 1, 2, 6, 7, 8}));
    }
}

// Each case leaves the shuffle nothing that can change the board, either through its size, its
// axes, its hole or its length. The shuffle must give up within a bounded number of draws and
// return false instead of retrying for ever.
TEST_F(JigsawRulesTest, ABoardTheAllowedMovesCannotMixStaysSolvedAndTheShuffleEnds)
{
    struct SCase
    {
        const char* m_pName;
        SJigsawStep m_Step;
    } cases[] = {
        {"1 x 1 with swaps", Step(1, 1, kJigsawSwaps)},
        {"one row with vertical line shifts", Step(4, 1, kJigsawHoleSlides | kJigsawLineShifts | kJigsawVertical)},
        {"hole slides along neither axis", Step(3, 3, kJigsawHoleSlides, 0)},
        {"hole slides without a hole tile", Step(3, 3, kJigsawHoleSlides | kJigsawHorizontal | kJigsawVertical)},
        {"a shuffle length of 0", Step(3, 3, kJigsawSwaps, -1, 0)},
        {"line shifts without hole slides", Step(3, 3, kJigsawLineShifts | kJigsawHorizontal)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        Use(c.m_Step);
        Script(Noise(7, 1000003));
        EXPECT_FALSE(m_Rules.Shuffle(true));
        EXPECT_TRUE(m_Rules.IsSolved());
        // 64 rounds of at most 255 moves, each at most 64 kinds of 65 draws.
        EXPECT_LE(m_pScript->Draws(), size_t(64) * 255 * 64 * 65);
        // Being solved is not the same as being finished: the shuffle itself does not report the
        // board.
        EXPECT_EQ(m_Rules.m_bFinished, 0);
    }
}

// With no move flags Shuffle returns true without drawing, unlike the boards above, which have
// moves but cannot be mixed and give false.
TEST_F(JigsawRulesTest, AStepWithoutMovesIsNotShuffled)
{
    Use(Step(2, 1, 0));
    Script({0});
    EXPECT_TRUE(m_Rules.Shuffle(true));
    EXPECT_EQ(m_pScript->Draws(), 0u);
    EXPECT_TRUE(m_Rules.IsSolved());
    EXPECT_EQ(m_Rules.m_bFinished, 0);
    // No mode is on, so a click moves nothing; the skip still ends the step, without a reward.
    m_Host.Take();
    EXPECT_FALSE(m_Rules.ClickTile(X(0), X(0)));
    EXPECT_TRUE(m_Rules.PressButton(MINI_BUTTON_SKIP));
    // There is no "hints 2" here, although the step carries a hint reward of 2: skipping does not
    // earn it.
    EXPECT_EQ(m_Host.Take(), (TJournal{"level menu", "sound 8"}));
    EXPECT_EQ(m_Rules.m_bFinished, 1);
}

TEST_F(JigsawRulesTest, ABoardTheShuffleLeftSolvedReportsTheFirstMoveThatLeavesItSolved)
{
    // A shuffle length of 0 moves nothing: the board plays solved, unreported until a move.
    Use(Step(2, 1, kJigsawTurns, -1, 0));
    EXPECT_FALSE(m_Rules.Shuffle(true));
    m_Host.Take();
    // Four quarter turns bring the tile back to 0: its count goes 1, 2, 3, 0.
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(m_Rules.ClickTile(X(1), X(0)));
        // On the fourth click the count is already back at 0, but the report waits for the end of
        // the animation, so this holds in every round.
        EXPECT_EQ(m_Rules.m_bFinished, 0);
        Animate();
    }
    EXPECT_EQ(m_Rules.m_bFinished, 1);
    const TJournal journal = m_Host.Take();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "level menu"), 1);
}

TEST_F(JigsawRulesTest, TheSolvedTestIgnoresTheHoleTilesOwnPosition)
{
    Use(Step(2, 2, kJigsawSwaps, 3));
    SetHomes({0, 1, 2, 3});
    // Position 3 holds the hole tile, so a turn and a mirroring there must not count. The same
    // marks on position 2 do count, one at a time.
    m_Rules.m_Tiles[3].m_nTurns = 2;
    m_Rules.m_Tiles[3].m_bMirrored = 1;
    EXPECT_TRUE(m_Rules.IsSolved());
    m_Rules.m_Tiles[2].m_nTurns = 1;
    EXPECT_FALSE(m_Rules.IsSolved());
    m_Rules.m_Tiles[2].m_nTurns = 0;
    m_Rules.m_Tiles[2].m_bMirrored = 1;
    EXPECT_FALSE(m_Rules.IsSolved());
    // SetHomes also clears the mirroring left on position 2, so the exchanged homes are the one
    // reason for the board to be unsolved.
    SetHomes({1, 0, 2, 3});
    EXPECT_FALSE(m_Rules.IsSolved());
    // Without a hole every position counts.
    Use(Step(2, 2, kJigsawSwaps));
    SetHomes({0, 1, 2, 3});
    // The same position that was passed over when it held the hole now decides the result.
    m_Rules.m_Tiles[3].m_nTurns = 1;
    EXPECT_FALSE(m_Rules.IsSolved());
}

TEST_F(JigsawRulesTest, TheModeButtonsStartOnTheFirstAllowedModeAndSwitch)
{
    Use(Step(3, 3, kJigsawHoleSlides | kJigsawHorizontal | kJigsawVertical, 8));
    {
        Script(Noise(3));
        m_Rules.Shuffle(true);
    }
    // A mode has two button codes, one for on and one for off, and just one of the pair is shown.
    EXPECT_TRUE(m_Rules.IsShown(MINI_BUTTON_LINE_ON));
    EXPECT_FALSE(m_Rules.IsShown(MINI_BUTTON_LINE));
    EXPECT_EQ(m_Rules.CanPan(), 1);

    // A later step with swaps, turns and mirroring: the hole mode of the step before is gone.
    Use(Step(3, 3, kJigsawSwaps | kJigsawTurns | kJigsawMirroring));
    {
        Script(Noise(4));
        m_Rules.Shuffle(true);
    }
    uint32_t shown[kMiniGameMaxButtons];
    // ShownButtons fills the array and returns how many entries it used; the rest is not
    // initialised and must not be compared.
    const uint32_t n = m_Rules.ShownButtons(shown);
    EXPECT_EQ(std::vector<uint32_t>(shown, shown + n),
              (std::vector<uint32_t>{MINI_BUTTON_RESTART, MINI_BUTTON_SOLVE_CHARGING, MINI_BUTTON_SKIP_CHARGING,
                                     MINI_BUTTON_SWAP_ON, MINI_BUTTON_ROTATE, MINI_BUTTON_FLIP}));
    EXPECT_EQ(m_Rules.CanPan(), 0);
    m_Host.Take();
    // Switching to mirroring has to turn swapping off as well: SWAP_ON goes back to SWAP while
    // FLIP becomes FLIP_ON.
    ASSERT_TRUE(m_Rules.PressButton(MINI_BUTTON_FLIP));
    EXPECT_TRUE(m_Rules.IsShown(MINI_BUTTON_FLIP_ON));
    EXPECT_TRUE(m_Rules.IsShown(MINI_BUTTON_SWAP));
    EXPECT_TRUE(m_Rules.IsShown(MINI_BUTTON_ROTATE));
    EXPECT_FALSE(m_Rules.IsShown(MINI_BUTTON_SWAP_ON));
    EXPECT_FALSE(m_Rules.IsShown(MINI_BUTTON_FLIP));
    EXPECT_EQ(m_Host.Take(), TJournal{"sound 7"});
    // The on-buttons and the charging buttons do nothing.
    for (uint32_t code : {MINI_BUTTON_FLIP_ON, MINI_BUTTON_SOLVE_CHARGING, MINI_BUTTON_SKIP_CHARGING, MINI_BUTTON_NONE})
        EXPECT_FALSE(m_Rules.PressButton(code));
}

TEST_F(JigsawRulesTest, AClickSlidesATileBesideTheHoleIntoIt)
{
    // 3 x 3, hole tile 4 at the centre.
    Use(Step(3, 3, kJigsawHoleSlides | kJigsawHorizontal | kJigsawVertical, 4));
    m_Rules.Shuffle(true);
    SetHomes({0, 1, 2, 3, 4, 5, 6, 7, 8});
    // Hole tile 4 now stands at position 5 and tile 5 at position 4, one slide away from the
    // solved order.
    std::swap(m_Rules.m_Tiles[4], m_Rules.m_Tiles[5]); // the hole at (2, 1)
    m_Host.Take();

    // Not beside the hole: nothing; the hole itself: nothing.
    EXPECT_FALSE(m_Rules.ClickTile(X(0), X(0)));
    // This cell is the hole, at column 2, row 1.
    EXPECT_FALSE(m_Rules.ClickTile(X(2), X(1)));
    // The tile left of the hole slides right into it.
    ASSERT_TRUE(m_Rules.ClickTile(X(1), X(1)));
    EXPECT_EQ(m_Rules.m_dwAnimation, JIGSAW_SLIDING);
    EXPECT_EQ(m_Rules.m_nAnimationFrom, 4);
    EXPECT_EQ(m_Rules.m_nAnimationTo, 5);
    // The tiles change places when the slide starts, not when it ends; the animation then runs
    // from position 4 to 5 over a board that is already solved.
    EXPECT_EQ(m_Rules.HolePosition(), 4);
    EXPECT_EQ(m_Host.Take(), TJournal{"sound 7"});
    // Clicks wait for the animation; its end reports the solved board once.
    EXPECT_FALSE(m_Rules.ClickTile(X(1), X(0)));
    // The slide lasts longer than 6 units, and the 1 added next brings it to its end.
    m_Rules.Update(6.0f);
    EXPECT_TRUE(m_Rules.Animating());
    m_Rules.Update(1.0f);
    EXPECT_FALSE(m_Rules.Animating());
    EXPECT_EQ(m_Rules.m_bFinished, 1);
    EXPECT_EQ(m_Host.Take(), (TJournal{"level menu", "hints 2", "sound 8"}));
}

TEST_F(JigsawRulesTest, ASlideIntoTheHoleFollowsTheAllowedAxes)
{
    struct SCase
    {
        uint16_t m_wAxes;
        uint32_t m_dwC, m_dwR;
        bool m_bSlides;
    } cases[] = {
        {kJigsawVertical, 1, 0, true},    // above the hole
        {kJigsawVertical, 1, 2, true},    // below
        {kJigsawVertical, 0, 1, false},   // left, but horizontal moves are not allowed
        {kJigsawHorizontal, 0, 1, true},  // left
        {kJigsawHorizontal, 2, 1, true},  // right
        {kJigsawHorizontal, 1, 0, false}, // above, vertical not allowed
        {kJigsawHorizontal | kJigsawVertical, 0, 0, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_wAxes << " at " << c.m_dwC << "," << c.m_dwR);
        Use(Step(3, 3, kJigsawHoleSlides | c.m_wAxes, 4));
        m_Rules.Shuffle(true);
        // The solved order puts hole tile 4 in the centre, so the cells clicked are above, below,
        // left, right or diagonal to it.
        SetHomes({0, 1, 2, 3, 4, 5, 6, 7, 8});
        EXPECT_EQ(m_Rules.ClickTile(X(c.m_dwC), X(c.m_dwR)), c.m_bSlides);
        // After a slide the hole stands where the clicked tile was: a click at column 1, row 2
        // gives 2 * 3 + 1 = 7. A refused click leaves it at 4.
        EXPECT_EQ(m_Rules.HolePosition(), c.m_bSlides ? int32_t(c.m_dwR * 3 + c.m_dwC) : 4);
    }
}

TEST_F(JigsawRulesTest, DraggingTilesTowardTheHoleMovesTheRunBetweenThem)
{
    // One row of four, hole tile 0 at the left: tiles 1 to 3 drag left into it.
    Use(Step(4, 1, kJigsawHoleSlides | kJigsawHorizontal | kJigsawVertical, 0));
    m_Rules.Shuffle(true);
    SetHomes({0, 1, 2, 3});
    m_Host.Take();

    // Grabs the tile at position 2. The hole is at 0, so positions 1 and 2 form the run that
    // moves, and position 3 lies outside it.
    m_Rules.Press(X(2), 50.0f);
    EXPECT_EQ(m_Rules.m_nDragColumn, 2);
    EXPECT_EQ(m_Rules.m_nDragRow, 0);
    EXPECT_EQ(m_Rules.m_Tiles[0].m_nDrag, 0);
    EXPECT_EQ(m_Rules.m_Tiles[1].m_nDrag, JIGSAW_DRAG_LEFT);
    EXPECT_EQ(m_Rules.m_Tiles[2].m_nDrag, JIGSAW_DRAG_LEFT);
    EXPECT_EQ(m_Rules.m_Tiles[3].m_nDrag, 0);
    // The offset stays within one cell.
    m_Rules.Move(X(2) - 40.0f, 50.0f);
    // The pointer is now 140 left of the press, and the offset is held at one cell, 100.
    m_Rules.Move(X(2) - 140.0f, 50.0f);
    EXPECT_FLOAT_EQ(m_Rules.m_fDragX, -100.0f);
    m_Rules.Release();
    // An offset of 100 is more than half a cell, so tiles 1 and 2 each move one place left and the
    // hole comes out at position 2, where the drag began.
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{1, 2, 0, 3}));
    EXPECT_EQ(m_Rules.HolePosition(), 2);
    EXPECT_EQ(m_Host.Take(), TJournal{"sound 7"});
    EXPECT_EQ(m_Rules.m_nDragColumn, -1);
    EXPECT_EQ(m_Rules.m_Tiles[1].m_nDrag, 0);

    // Half a cell or less moves nothing, and neither does dragging away from the hole; the sound still plays.
    struct
    {
        uint32_t m_dwColumn;
        // The hole is at position 2. Column 3 is dragged toward it by exactly half a cell, which
        // is not enough; column 1 is dragged away from it by 80.
        float m_fDx;
    } drags[] = {{3, -50.0f}, {1, -80.0f}};
    for (const auto& d : drags)
    {
        m_Rules.Press(X(d.m_dwColumn), 50.0f);
        m_Rules.Move(X(d.m_dwColumn) + d.m_fDx, 50.0f);
        m_Rules.Release();
        EXPECT_EQ(Homes(), (std::vector<uint16_t>{1, 2, 0, 3}));
        EXPECT_EQ(m_Host.Take(), TJournal{"sound 7"});
    }
    // Back: the tiles left of the hole drag right into it, and the board is solved again.
    m_Rules.Press(X(0), 50.0f);
    EXPECT_EQ(m_Rules.m_Tiles[0].m_nDrag, JIGSAW_DRAG_RIGHT);
    EXPECT_EQ(m_Rules.m_Tiles[1].m_nDrag, JIGSAW_DRAG_RIGHT);
    // 70 is past half a cell, so the two marked tiles move.
    m_Rules.Move(X(0) + 70.0f, 50.0f);
    m_Rules.Release();
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{0, 1, 2, 3}));
    // A drag ends without an animation to wait for, so the solved board is reported within
    // Release, after the move sound.
    EXPECT_EQ(m_Host.Take(), (TJournal{"sound 7", "level menu", "hints 2", "sound 8"}));
}

TEST_F(JigsawRulesTest, DraggingVerticallyMarksTheColumnAndSlidesDown)
{
    // 1 x 3, hole tile 2 at the bottom: the top tiles drag down.
    Use(Step(1, 3, kJigsawHoleSlides | kJigsawVertical, 2));
    m_Rules.Shuffle(true);
    SetHomes({0, 1, 2});
    m_Rules.Press(50.0f, X(0));
    EXPECT_EQ(m_Rules.m_Tiles[0].m_nDrag, JIGSAW_DRAG_DOWN);
    EXPECT_EQ(m_Rules.m_Tiles[1].m_nDrag, JIGSAW_DRAG_DOWN);
    // Horizontal moves are not allowed, so the drag goes to the y offset whatever its shape.
    m_Rules.Move(80.0f, X(0) + 60.0f);
    // The pointer moved 30 across and 60 down; the 30 is dropped.
    EXPECT_FLOAT_EQ(m_Rules.m_fDragX, 0.0f);
    EXPECT_FLOAT_EQ(m_Rules.m_fDragY, 60.0f);
    m_Rules.Release();
    // Both tiles moved one row down and hole tile 2 went from the bottom to the top.
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{2, 0, 1}));
}

TEST_F(JigsawRulesTest, LineShiftsDragAWholeRowOrColumnWithWrapAround)
{
    // No hole tile is given. The hole slide flag is still needed, since line shifts without it do
    // not move anything, as the shuffle cases above show.
    Use(Step(3, 3, kJigsawHoleSlides | kJigsawLineShifts | kJigsawHorizontal | kJigsawVertical));
    m_Rules.Shuffle(true);
    SetHomes({0, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_TRUE(m_Rules.LineMode());
    m_Host.Take();

    // The first move chooses the column; 1.6 cells down give 2, with wrap-around.
    m_Rules.Press(X(1), X(0));
    m_Rules.Move(X(1) + 2.0f, X(0) + 60.0f);
    // 2 across against 60 down makes this a column drag, so no row is set.
    EXPECT_EQ(m_Rules.m_nDragRow, -1);
    m_Rules.Move(X(1) + 90.0f, X(0) + 160.0f);
    // The direction stays as first chosen: the pointer is now 90 across, yet the x offset is 0. A
    // line may also be dragged further than one cell, unlike a run toward the hole.
    EXPECT_FLOAT_EQ(m_Rules.m_fDragX, 0.0f);
    EXPECT_FLOAT_EQ(m_Rules.m_fDragY, 160.0f);
    m_Rules.Release();
    // Column 1 held 1, 4, 7 from the top. 1.6 cells round to 2, and two down with wrap-around
    // gives 4, 7, 1.
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{0, 4, 2, 3, 7, 5, 6, 1, 8}));
    EXPECT_EQ(m_Host.Take(), TJournal{"sound 7"});

    // Then the middle row 1.5 cells left: halves go down, so one cell.
    m_Rules.Press(X(2), X(1));
    m_Rules.Move(X(2) - 50.0f, X(1));
    m_Rules.Move(X(2) - 150.0f, X(1));
    m_Rules.Release();
    // The middle row held 3, 7, 5 after the column shift; one cell left gives 7, 5, 3.
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{0, 4, 2, 7, 5, 3, 6, 1, 8}));

    // The direct shifts wrap both ways.
    SetHomes({0, 1, 2, 3, 4, 5, 6, 7, 8});
    // In a row of three, -4 comes to one cell left, so 0, 1, 2 becomes 1, 2, 0.
    m_Rules.ShiftRow(0, -4);
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{1, 2, 0, 3, 4, 5, 6, 7, 8}));
    // Column 2 now holds 0, 5, 8 from the top, and 4 comes to one cell down, giving 8, 0, 5.
    m_Rules.ShiftColumn(2, 4);
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{1, 2, 8, 3, 4, 0, 6, 7, 5}));
}

TEST_F(JigsawRulesTest, SwapsSelectThenExchangeWithAnAnimation)
{
    Use(Step(2, 2, kJigsawSwaps | kJigsawTurns));
    m_Rules.Shuffle(true);
    SetHomes({1, 0, 2, 3});
    m_Host.Take();

    // The first click just selects, so it returns false; true is kept for clicks that change the
    // board.
    EXPECT_FALSE(m_Rules.ClickTile(X(0), X(0)));
    EXPECT_EQ(m_Rules.m_nSelected, 0);
    // The selected tile again: the selection goes.
    EXPECT_FALSE(m_Rules.ClickTile(X(0), X(0)));
    EXPECT_EQ(m_Rules.m_nSelected, -1);
    EXPECT_FALSE(m_Rules.ClickTile(X(0), X(0)));
    ASSERT_TRUE(m_Rules.ClickTile(X(1), X(0)));
    EXPECT_EQ(m_Rules.m_dwAnimation, JIGSAW_SWAPPING);
    EXPECT_EQ(m_Rules.m_nAnimationFrom, 0);
    EXPECT_EQ(m_Rules.m_nAnimationTo, 1);
    EXPECT_EQ(m_Rules.m_nSelected, -1);
    // The homes are exchanged at once, but the finish waits for the animation.
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{0, 1, 2, 3}));
    EXPECT_EQ(m_Rules.m_bFinished, 0);
    EXPECT_EQ(m_Host.Take(), TJournal{"sound 7"});
    Animate();
    EXPECT_EQ(m_Rules.m_bFinished, 1);

    // A selection is dropped when the mode changes, and a click in turn mode turns.
    m_Rules.Shuffle(false);
    SetHomes({0, 1, 2, 3});
    EXPECT_FALSE(m_Rules.ClickTile(X(1), X(1)));
    ASSERT_TRUE(m_Rules.PressButton(MINI_BUTTON_ROTATE));
    EXPECT_EQ(m_Rules.m_nSelected, -1);
    ASSERT_TRUE(m_Rules.ClickTile(X(1), X(1)));
    EXPECT_EQ(m_Rules.m_dwAnimation, JIGSAW_TURNING);
    EXPECT_EQ(m_Rules.m_Tiles[3].m_nTurns, 1);
    Animate();
    // Together with the turn above these make four, which brings the tile back to 0.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(m_Rules.ClickTile(X(1), X(1)));
        Animate();
    }
    EXPECT_EQ(m_Rules.m_Tiles[3].m_nTurns, 0);
    EXPECT_EQ(m_Rules.m_bFinished, 1);
}

TEST_F(JigsawRulesTest, MirroringHasNoAnimationSoTheSolvedTestFollowsAtOnce)
{
    Use(Step(2, 1, kJigsawMirroring));
    m_Rules.Shuffle(true);
    SetHomes({0, 1});
    // One mirrored tile in an otherwise solved board, so a single click solves it.
    m_Rules.m_Tiles[1].m_bMirrored = 1;
    m_Host.Take();
    ASSERT_TRUE(m_Rules.ClickTile(X(1), X(0)));
    EXPECT_FALSE(m_Rules.Animating());
    EXPECT_EQ(m_Rules.m_Tiles[1].m_bMirrored, 0);
    EXPECT_EQ(m_Rules.m_bFinished, 1);
    // All of this is noted inside ClickTile, without a call of Update.
    EXPECT_EQ(m_Host.Take(), (TJournal{"sound 7", "level menu", "hints 2", "sound 8"}));
    // Solved once, shown once.
    ASSERT_TRUE(m_Rules.ClickTile(X(0), X(0)));
    // The second click undoes the first, so the board is solved again, but the report is not
    // repeated.
    ASSERT_TRUE(m_Rules.ClickTile(X(0), X(0)));
    EXPECT_EQ(m_Host.Take(), (TJournal{"sound 7", "sound 7"}));
}

TEST_F(JigsawRulesTest, TheFinishWaitsWhileTheLevelMenuShowsOrComes)
{
    Use(Step(2, 1, kJigsawSwaps));
    m_Rules.Shuffle(true);
    m_Host.Take();
    ASSERT_TRUE(m_Rules.PressButton(MINI_BUTTON_SKIP));
    EXPECT_EQ(m_Host.Take(), (TJournal{"level menu", "sound 8"}));
    EXPECT_TRUE(m_Rules.IsSolved());
    // The next three calls are each held back for a different reason: first what the skip left in
    // the host, then the host's state, then the argument. The step is handed on when none of them
    // applies.
    m_Rules.EndOfFrame(false);
    EXPECT_TRUE(m_Host.Take().empty());
    m_Host.m_nPending = 0;
    m_Host.m_nState = 34;
    m_Rules.EndOfFrame(false);
    EXPECT_TRUE(m_Host.Take().empty());
    m_Host.m_nState = 33;
    m_Rules.EndOfFrame(true); // the level holds itself
    EXPECT_TRUE(m_Host.Take().empty());
    m_Rules.EndOfFrame(false);
    // The 1 is the step's m_nNextStep. It is passed on once, so the next frame notes nothing.
    EXPECT_EQ(m_Host.Take(), TJournal{"pending step 1"});
    m_Rules.EndOfFrame(false);
    EXPECT_TRUE(m_Host.Take().empty());
}

TEST_F(JigsawRulesTest, TheSolveButtonShowsThePictureAndStays)
{
    Use(Step(2, 2, kJigsawSwaps));
    m_Rules.Shuffle(true);
    m_Host.Take();
    // After a shuffle the charging form of this button is shown instead, so the test brings up the
    // usable one by hand.
    m_Rules.Show(MINI_BUTTON_SOLVE, true);
    ASSERT_TRUE(m_Rules.PressButton(MINI_BUTTON_SOLVE));
    EXPECT_EQ(m_Host.Take(), (TJournal{"level menu", "sound 7"}));
    EXPECT_TRUE(m_Rules.IsShown(MINI_BUTTON_SOLVE));
    // Looking at the picture does not count as solving the board.
    EXPECT_EQ(m_Rules.m_bFinished, 0);
}

TEST_F(JigsawRulesTest, TheDevelopersSolvePutsEveryTileHome)
{
    Use(Step(3, 2, kJigsawSwaps | kJigsawTurns | kJigsawMirroring));
    Script(Noise(5));
    m_Rules.Shuffle(true);
    // Selects a tile, so that SolveAll has a selection to drop.
    m_Rules.ClickTile(X(0), X(0));
    m_Rules.SolveAll();
    EXPECT_EQ(Homes(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(m_Rules.m_bFinished, 1);
    EXPECT_EQ(m_Rules.m_nSelected, -1);
    EXPECT_FALSE(m_Rules.Animating());
}

TEST_F(JigsawRulesTest, TheTutorialPassesOverTheStepsOfMovesTheStepDoesNotAllow)
{
    const uint16_t hole = kJigsawHoleSlides | kJigsawHorizontal;
    struct SCase
    {
        uint16_t m_wMoves;
        // The steps from 14 to 23 that are shown. 14, 21, 22 and 23 appear for every case. Hole
        // slides add 17, line shifts with them put 18 in its place, and line shifts alone add
        // nothing.
        std::vector<uint32_t> m_Shown;
    } cases[] = {
        {0, {14, 21, 22, 23}},
        {hole, {14, 17, 21, 22, 23}},
        {hole | kJigsawLineShifts, {14, 18, 21, 22, 23}},
        {kJigsawLineShifts, {14, 21, 22, 23}},
        {kJigsawSwaps | kJigsawTurns | kJigsawMirroring, {14, 16, 19, 20, 21, 22, 23}},
    };
    for (const SCase& c : cases)
    {
        std::vector<uint32_t> shown;
        for (uint32_t step = 14; step <= 23; ++step)
            if (!CJigsawRules::IsTutorialStepPassed(Step(2, 2, c.m_wMoves), step))
                shown.push_back(step);
        EXPECT_EQ(shown, c.m_Shown) << c.m_wMoves;
    }
}

// ---- Saved state ----

TEST_F(JigsawRulesTest, TheSavedBlockRoundTripsFieldByField)
{
    Use(Step(2, 2, kJigsawSwaps | kJigsawTurns | kJigsawMirroring));
    m_Rules.Shuffle(true);
    SetHomes({3, 2, 1, 0});
    m_Rules.m_Tiles[1].m_nTurns = 3;
    m_Rules.m_Tiles[2].m_bMirrored = 1;
    m_Rules.m_nSelected = 2;
    m_Host.m_Countdowns[0] = 12.5f;
    m_Host.m_Countdowns[1] = 99.0f;
    const std::vector<uint8_t> bytes = Saved(m_Rules);
    // Four tiles of 6 bytes, the solved byte, two bytes for the selection, 14 button bytes and 8
    // for the two countdowns: 49 in all.
    ASSERT_EQ(bytes.size(), 4u * 6 + 1 + 2 + 14 + 8);
    // Position 1: home 2, not mirrored, three turns.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 6, bytes.begin() + 12), (std::vector<uint8_t>{2, 0, 0, 3, 0, 0}));
    EXPECT_EQ(bytes[24], 0);                       // solved
    // The selection is stored low byte first.
    EXPECT_EQ(bytes[25] | (bytes[26] << 8), 2);    // the selection
    // The button bytes start at 24 + 1 + 2 = 27 and are indexed by button code.
    EXPECT_EQ(bytes[27 + MINI_BUTTON_SWAP_ON], 1); // the buttons

    CNotingHost host;
    uint32_t mode = kMiniGameModePlaying;
    CJigsawRules restored(host, nullptr, mode);
    // The step must be set before reading, because the size of its board decides how many tiles
    // the block has to hold.
    restored.SetStep(&m_Step);
    CBinaryReader r(bytes.data(), bytes.size());
    ASSERT_TRUE(restored.ReadState(r));
    EXPECT_EQ(r.Remaining(), 0u);
    // Saving again and comparing all bytes also covers the fields that are not checked one by one.
    EXPECT_EQ(Saved(restored), bytes);
    EXPECT_EQ(restored.m_nSelected, 2);
    EXPECT_FLOAT_EQ(host.m_Countdowns[0], 12.5f);
    EXPECT_FLOAT_EQ(host.m_Countdowns[1], 99.0f);
}

TEST_F(JigsawRulesTest, AHostileSavedBlockIsRefusedAndChangesNothing)
{
    Use(Step(2, 2, kJigsawSwaps));
    m_Rules.Shuffle(true);
    SetHomes({0, 1, 2, 3});
    const std::vector<uint8_t> good = Saved(m_Rules);
    struct SCase
    {
        const char* m_pName;
        // Offsets into the block: tile 0 has its home at 0, mirroring at 2 and turns at 3, and the
        // selection starts at 25 after four tiles and the solved byte. On a 2 x 2 board homes and
        // selections end at 3, so 4 is the first value out of range.
        size_t m_nAt;
        uint8_t m_nValue;
    } cases[] = {
        {"a home beyond the board", 0, 4},
        {"mirrored 2", 2, 2},
        {"four turns", 3, 4},
        {"a selection beyond", 25, 4},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        std::vector<uint8_t> bytes = good;
        bytes[c.m_nAt] = c.m_nValue;
        // Clears the high byte as well, so the selection reads as exactly 4 whatever was saved
        // there.
        if (c.m_nAt == 25)
            bytes[26] = 0;
        // The saved block has no turn on this tile, so a reader that stored tiles before checking
        // the whole block would reset the 1 to 0.
        m_Rules.m_Tiles[1].m_nTurns = 1;
        CBinaryReader r(bytes.data(), bytes.size());
        EXPECT_FALSE(m_Rules.ReadState(r));
        EXPECT_EQ(m_Rules.m_Tiles[1].m_nTurns, 1);
    }
    // Tries every shorter length, from an empty block to one byte short.
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        CBinaryReader r(good.data(), cut);
        EXPECT_FALSE(m_Rules.ReadState(r)) << cut;
    }
    // A block of another step's size does not fit this one.
    Use(Step(3, 2, kJigsawSwaps));
    CBinaryReader r(good.data(), good.size());
    EXPECT_FALSE(m_Rules.ReadState(r));
}
} // namespace
