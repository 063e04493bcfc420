// The match-3 rules on a noting host with scripted random draws: dealing, runs, gravity, the possible-move
// scan, swaps, line slides, the animations' timing, the solve and skip buttons, the goal, the hint sparkle
// and the saved block.
#include "MiniGameTestSupport.h"

#include "base/BinaryIO.h"

#include <memory>

namespace
{
using namespace minigame_tests;

// Drives a match-3 rules object directly, without a window or real time: a test builds a step,
// writes a board as letters, makes a move or runs ticks, then reads the board back as letters.
// Random draws come from a scripted source and outside effects are recorded as text lines by a
// fake host, so both the result and the order of sounds, sparkles and rewards can be compared
// exactly. The rules keep a pointer to the fixture's step, so a later change to that step reaches
// them at once. Recorded calls pile up until a test clears them, which is why most checks follow a
// clear.
constexpr float kCell = 40.0f;

// Member order matters here: the rules are built from the host and the mode, so both are declared
// before them. The step comes later and is handed over in Use, once the members exist.
class CMatch3Test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Use(SMatch3StepFields{});
        // Deals draw from this unless a test says otherwise.
        Script({0x12345678, 0x9ABCDEF0, 0x55555555, 0xDEADBEEF});
    }
    void TearDown() override
    {
        // The random source is global and points into this fixture, so it is taken out before the
        // fixture's members are destroyed. Otherwise a later test could draw from freed memory.
        game_test::SetRandomSource(nullptr);
    }
    void Use(const SMatch3StepFields& fields)
    {
        m_Step = Match3Step(fields);
        // The address is passed, not a copy: Board and several tests change m_Step afterwards and
        // expect the rules to follow. Tests that call Use again overwrite the same object.
        m_Rules.SetStep(&m_Step);
        m_Rules.m_Geometry = SquareCells(kCell);
    }
    // The board from rows of letters: A, B, ... settled kinds F, F + 1, ...; lower case the same kinds
    // falling; the step takes the board's size.
    void Board(const std::vector<std::string>& rows)
    {
        // The size is written into the shared step before the cells are filled, because the rules
        // turn row and column into an index with it. Rows must be of equal length, since the first
        // one sets the column count.
        m_Step.m_nRows = uint8_t(rows.size());
        m_Step.m_nColumns = uint8_t(rows[0].size());
        m_Rules.m_Cells.clear();
        for (const std::string& row : rows)
            for (char c : row)
            {
                const bool falling = c >= 'a';
                // A letter is an offset from the step's first kind: with first kind 1, both C and
                // c become kind 3. The fall distance and the hint mark start at zero, so a test
                // that needs either sets it afterwards.
                m_Rules.m_Cells.push_back(SMatch3Cell{0.0f,
                                                      uint16_t(m_Step.m_nFirstKind + (falling ? c - 'a' : c - 'A')),
                                                      falling ? MATCH3_FALLING : MATCH3_SETTLED, 0});
            }
        // Ends any animation left by a deal or an earlier board, so a test that wants another
        // state has to set it after calling Board.
        m_Rules.m_dwAnimation = MATCH3_IDLE;
    }
    // The board as Board takes it, matched cells as "*".
    std::vector<std::string> Cells() const
    {
        std::vector<std::string> rows(m_Step.m_nRows);
        for (size_t i = 0; i < m_Rules.m_Cells.size(); ++i)
        {
            // A matched cell hides its kind behind the star, so a comparison of the text says
            // which gems were marked but not what they were.
            const SMatch3Cell& cell = m_Rules.m_Cells[i];
            const char kind = char(cell.m_wKind - m_Step.m_nFirstKind);
            rows[i / m_Step.m_nColumns] += cell.m_dwState == MATCH3_MATCHED   ? '*'
                                           : cell.m_dwState == MATCH3_FALLING ? char('a' + kind)
                                                                              : char('A' + kind);
        }
        return rows;
    }
    std::vector<std::string> Hints() const
    {
        std::vector<std::string> rows(m_Step.m_nRows);
        for (size_t i = 0; i < m_Rules.m_Cells.size(); ++i)
            rows[i / m_Step.m_nColumns] += m_Rules.m_Cells[i].m_bHint ? 'x' : '.';
        return rows;
    }
    void Script(std::vector<uint32_t> values)
    {
        // Assigning frees the previous source while it may still be installed, so the new one is
        // installed straight away, before anything draws. The values are used again from the start
        // when they run out.
        m_pScript = std::make_unique<game_test::CScriptedRandomSource>(std::move(values));
        game_test::SetRandomSource(m_pScript.get());
    }
    // The centre of cell (c, r) on screen.
    float X(uint32_t c) const
    {
        // With 40 pixel cells column 3 has its centre at (3 + 0.5) x 40 = 140, the x that the
        // sparkle test expects.
        return (float(c) + 0.5f) * kCell;
    }
    float Y(uint32_t r) const
    {
        return (float(r) + 0.5f) * kCell;
    }
    // One call is one update of a single tick, so phase lengths can be checked to the exact tick.
    // One large update would not show in which tick a phase ends.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            m_Rules.Update(1.0f);
    }

    CFakeHost m_Host;
    uint32_t m_dwMode = kMiniGameModePlaying;
    CMatch3Rules m_Rules{m_Host, nullptr, m_dwMode};
    SMatch3Step m_Step = {};
    std::unique_ptr<game_test::CScriptedRandomSource> m_pScript;
};

// An independent check that compares kinds and ignores cell states, so it also sees runs among
// gems that are still falling, which FindMatches passes over. The bounds are written as x + 2 < c
// because c - 2 would wrap around for a board narrower than two cells.
bool HasRun(const CMatch3Rules& rules)
{
    const uint32_t c = rules.Columns(), r = rules.Rows();
    const auto kind = [&](uint32_t x, uint32_t y) { return rules.m_Cells[y * c + x].m_wKind; };
    for (uint32_t y = 0; y < r; ++y)
        for (uint32_t x = 0; x + 2 < c; ++x)
            if (kind(x, y) == kind(x + 1, y) && kind(x, y) == kind(x + 2, y))
                return true;
    for (uint32_t x = 0; x < c; ++x)
        for (uint32_t y = 0; y + 2 < r; ++y)
            if (kind(x, y) == kind(x, y + 1) && kind(x, y) == kind(x, y + 2))
                return true;
    return false;
}
} // namespace

TEST_F(CMatch3Test, ADealOfThreeKindsOrMoreNeverHoldsARun)
{
    // The sizes include a board three cells wide and one four high, where edge handling matters as
    // much as the inner cells. Sixty seeds for each pair of kinds and size make a missed
    // correction likely to show.
    for (uint8_t kinds : {3, 4, 6})
        for (auto [columns, rows] : {std::pair{8, 8}, {3, 9}, {11, 4}})
            for (uint32_t seed = 1; seed <= 60; ++seed)
            {
                SMatch3StepFields f;
                f.a = 4;
                f.b = 2;
                f.f = 1;
                f.k = kinds;
                f.c = uint8_t(columns);
                f.r = uint8_t(rows);
                Use(f);
                // The kind count is added so that the same seed number gives another sequence for
                // each number of kinds.
                CSeededSource source(seed * 7919 + kinds);
                CRandomScope scope(source);
                m_Rules.NewBoard(true);
                ASSERT_TRUE(m_Rules.Ready());
                EXPECT_FALSE(HasRun(m_Rules)) << int(kinds) << " kinds, seed " << seed;
                // Corrections must stay inside the step's kinds. With three kinds starting at 1, a
                // drawn 3 that has to change may become 1 or 2 but not 4.
                for (const SMatch3Cell& cell : m_Rules.m_Cells)
                    ASSERT_TRUE(cell.m_wKind >= 1 && cell.m_wKind < 1 + kinds);
            }
}

TEST_F(CMatch3Test, ADealStartsFallingFromAboveTheBoard)
{
    SMatch3StepFields f;
    f.c = 3;
    f.r = 4;
    Use(f);
    m_Rules.m_nScore = 70;
    // Stands for a sparkle left on the old board: the deal has to destroy it, as the recorded call
    // shows.
    m_Rules.m_dwSparkle = 5;
    // Four values serve twelve cells by repeating, and the deal takes them row by row: a b c, then
    // d a b, and so on. No three equal gems meet, so no draw is corrected.
    Script({Draw(0, 4), Draw(1, 4), Draw(2, 4), Draw(3, 4)});
    m_Rules.NewBoard(false);
    EXPECT_EQ(m_Rules.m_nScore, 70) << "a partial deal keeps the score";
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_FALLING_IN));
    EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"destroy 5"}));
    EXPECT_EQ(Cells(), (std::vector<std::string>{"abc", "dab", "cda", "bcd"}));
    // i / 3 is the row on this three-column board. Row 0 starts with a fall of 4.5 x 40 = 180
    // pixels and row 3 with 1.5 x 40 = 60.
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(m_Rules.m_Cells[i].m_fFall, (4.0f - float(i / 3) + 0.5f) * kCell) << i;
    m_Rules.NewBoard(true);
    EXPECT_EQ(m_Rules.m_nScore, 0);
}

// The deal's three corrections leave runs of two kinds: left pair A A and upper pair B B at one cell turn a
// drawn A into B, then A, then B again, under the B B.
TEST_F(CMatch3Test, ADealOfTwoKindsCanLeaveARunAndOfOneKindIsAllOneRun)
{
    SMatch3StepFields f;
    f.c = 3;
    f.r = 3;
    f.k = 2;
    Use(f);
    const uint32_t a = Draw(0, 2), b = Draw(1, 2);
    // Eight values land as drawn. The ninth, an a, would follow a a in its row and ends as b,
    // which completes b b b in the last column.
    Script({b, a, b, a, b, b, a, a, a});
    m_Rules.NewBoard(true);
    EXPECT_EQ(Cells(), (std::vector<std::string>{"bab", "abb", "aab"}));
    EXPECT_TRUE(HasRun(m_Rules));

    // With a single kind a correction has no other kind to turn to, so the deal must still finish
    // and leave the runs in place.
    f.k = 1;
    Use(f);
    m_Rules.NewBoard(true);
    EXPECT_EQ(Cells(), (std::vector<std::string>{"aaa", "aaa", "aaa"}));
    // Once settled (20 ticks), every gem is in a run.
    Ticks(20);
    EXPECT_EQ(Cells(), (std::vector<std::string>{"***", "***", "***"}));
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_REMOVING));
}

TEST_F(CMatch3Test, RunsOfThreeOrMoreAreMarkedOnceEach)
{
    // The count is in cells, not runs: the L shape has two runs of three sharing a corner and
    // gives 3 + 3 - 1 = 5.
    const struct
    {
        std::vector<std::string> board, marked;
        uint32_t count;
    } cases[] = {
        {{"AAAB", "BCDC"}, {"***B", "BCDC"}, 3},
        {{"AAAA", "BCDC"}, {"****", "BCDC"}, 4},
        {{"AAABBB", "CDCDCD"}, {"******", "CDCDCD"}, 6},
        {{"ABC", "ABD", "ACC"}, {"*BC", "*BD", "*CC"}, 3},
        // L, T and cross shapes share a cell, counted once.
        {{"ABC", "ADC", "AAA"}, {"*BC", "*DC", "***"}, 5},
        {{"AAA", "BAC", "DAB"}, {"***", "B*C", "D*B"}, 5},
        {{"BAC", "AAA", "DAB"}, {"B*C", "***", "D*B"}, 5},
        // A falling gem is passed over without ending the run, and is not marked.
        {{"AAbA", "CDCD"}, {"**b*", "CDCD"}, 3},
        {{"AAB", "CDC"}, {"AAB", "CDC"}, 0},
    };
    for (const auto& c : cases)
    {
        // The same rules object serves all cases, so the calls are cleared to keep one case's
        // match sound out of the next comparison.
        m_Host.m_Calls.clear();
        Board(c.board);
        EXPECT_EQ(m_Rules.FindMatches(), c.count) << c.board[0];
        EXPECT_EQ(Cells(), c.marked) << c.board[0];
        if (c.count != 0)
        {
            EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"sound 3"})) << "the match sound";
            // Popups of earlier cases are still in the list because Board does not clear them, so
            // the newest is read from the back. It is worth ten points a gem: six marked gems give
            // 60.
            ASSERT_FALSE(m_Rules.Popups().empty());
            EXPECT_EQ(m_Rules.Popups().back().m_nPoints, int32_t(c.count) * 10);
        }
    }
}

TEST_F(CMatch3Test, GravityDropsTheGemsIntoTheGapsAndNewOnesComeFromAsFarAbove)
{
    Board({"AB", "CD", "EA", "BC"});
    // Column 0 loses C and E, column 1 loses A.
    m_Rules.m_Cells[2].m_dwState = m_Rules.m_Cells[4].m_dwState = m_Rules.m_Cells[5].m_dwState = MATCH3_MATCHED;
    // The draws show the filling order: column by column, and from the lowest gap upwards. The
    // first value, d, lands in row 1 of column 0, then c in row 0 above it, then b at the top of
    // column 1.
    Script({Draw(3, 4), Draw(2, 4), Draw(1, 4)});
    m_Rules.ApplyGravity();
    EXPECT_EQ(Cells(), (std::vector<std::string>{"cb", "db", "ad", "BC"}));
    // Falls are stored in pixels; dividing by the cell size gives whole rows to compare.
    const auto fall = [&](uint32_t c, uint32_t r) { return m_Rules.m_Cells[r * 2 + c].m_fFall / kCell; };
    // A falls two rows, the two new gems of column 0 start two rows above their places.
    EXPECT_EQ(fall(0, 2), 2.0f);
    EXPECT_EQ(fall(0, 1), 2.0f);
    EXPECT_EQ(fall(0, 0), 2.0f);
    // B drops from row 0 to row 1 past one gap, and the new gem above it starts just one row
    // higher. The distance follows the gaps of its own column, not those of its neighbour.
    EXPECT_EQ(fall(1, 1), 1.0f);
    EXPECT_EQ(fall(1, 0), 1.0f);
    // The bottom row lies below the gaps, so it does not fall and stays settled, shown by its
    // capital letters.
    EXPECT_EQ(fall(0, 3), 0.0f);
}

TEST_F(CMatch3Test, ThePossibleMoveScanMarksWhatOneMoveCanPutIntoARun)
{
    // An x marks the gem that a move would bring into a run, not the gem it trades places with.
    const struct
    {
        uint8_t flags;
        std::vector<std::string> board, hints;
    } cases[] = {
        // A swap of the last A with the B beside it; the B going there makes nothing.
        {kMatch3Swap, {"AABA", "CDEC", "EBCD"}, {"...x", "....", "...."}},
        {kMatch3Swap, {"ABCD", "BCDA", "CDAB"}, {"....", "....", "...."}},
        // A slide held to one cell moves like a swap.
        {kMatch3LineSlide | kMatch3HeldToOne, {"AABA", "CDEC", "EBCD"}, {"...x", "....", "...."}},
        // A free slide brings any gem of a line anywhere in it: the A of row 2 under the two of column 0, the
        // C of row 1 between the two of column 2.
        {kMatch3LineSlide, {"ABCD", "ACDB", "BDCA"}, {"....", ".x..", "...x"}},
        // And runs through the wrap-around: the last B with the first two.
        {kMatch3LineSlide, {"BBCDAB"}, {".....x"}},
    };
    for (const auto& c : cases)
    {
        // The flags go straight into the shared step, so no new deal is needed before the scan.
        m_Step.m_nMoveFlags = c.flags;
        Board(c.board);
        const uint32_t marked = m_Rules.CountPossibleMoves();
        EXPECT_EQ(Hints(), c.hints) << c.board[0];
        uint32_t expected = 0;
        for (const std::string& row : c.hints)
            expected += uint32_t(std::count(row.begin(), row.end(), 'x'));
        // The returned count must agree with the marks, since a count of zero is what makes the
        // rules deal a new board.
        EXPECT_EQ(marked, expected) << c.board[0];
    }
}

TEST_F(CMatch3Test, ABoardWithoutMovesShowsItsTextAndIsDealtAgainWithTheScoreKept)
{
    SMatch3StepFields f;
    f.c = 4;
    f.r = 3;
    Use(f);
    Board({"abcd", "bcda", "cdab"});
    // Set after Board, which leaves the board idle. The twentieth tick then ends the fall, settles
    // the gems and runs the scan for moves.
    m_Rules.m_dwAnimation = MATCH3_FALLING_IN;
    m_Rules.m_nScore = 40;
    Ticks(20);
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_IDLE));
    EXPECT_EQ(m_Host.Calls("text"), (std::vector<std::string>{"text 1049"}));
    // The new deal waits for the next update: this flag carries the finding over from the tick
    // that showed the text.
    EXPECT_EQ(m_Rules.m_bNoMoves, 1);
    Script({Draw(0, 4), Draw(1, 4)});
    Ticks(1);
    EXPECT_EQ(m_Rules.m_bNoMoves, 0);
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_FALLING_IN));
    // Two repeating draws give a b a b in each row. In the third row a would complete a column of
    // three and moves on to b, and b likewise to c, which gives b c b c.
    EXPECT_EQ(Cells(), (std::vector<std::string>{"abab", "abab", "bcbc"}));
    EXPECT_EQ(m_Rules.m_nScore, 40);
}

TEST_F(CMatch3Test, AValidSwapExchangesTheGemsAndItsRunsGoAfterSevenTicks)
{
    m_Rules.NewBoard(false); // the mode buttons
    Board({"AABA", "CDEC", "EBCD"});
    m_Rules.m_dwSparkle = 4;
    // Drops what the deal recorded, so the comparison below starts with the first click.
    m_Host.m_Calls.clear();
    EXPECT_FALSE(m_Rules.ClickCell(X(3), Y(0))) << "a selection only";
    EXPECT_EQ(m_Rules.m_wSelected, 3);
    EXPECT_TRUE(m_Rules.ClickCell(X(2), Y(0)));
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_SWAPPING));
    // The cells change places as soon as the swap is accepted; the animation that follows only
    // shows it. Runs are not marked until it ends, so the row still reads as letters here.
    EXPECT_EQ(Cells()[0], "AAAB");
    EXPECT_EQ(m_Rules.m_wSelected, kMatch3NoCell);
    // The sparkle goes before the move sound, and the whole pair of clicks gives one sound.
    EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"destroy 4", "sound 1"}));
    Ticks(6);
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_SWAPPING));
    Ticks(1);
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_REMOVING));
    EXPECT_EQ(Cells()[0], "***B");
    // The removal takes nine ticks, then the new gems fall for twenty.
    Script({Draw(2, 4)});
    // The script has to be in place before the ninth tick, when gravity draws the new gems.
    Ticks(8);
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_REMOVING));
    Ticks(1);
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_FALLING_IN));
    Ticks(19);
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_FALLING_IN));
    Ticks(1);
    // What follows depends on the gems that fell in: another run is removed, otherwise the board
    // rests. So the test asserts just that the fall has ended.
    EXPECT_NE(m_Rules.m_dwAnimation, uint32_t(MATCH3_FALLING_IN));
}

TEST_F(CMatch3Test, ARefusedSwapGoesThereAndBackWithoutChangingTheBoard)
{
    m_Rules.NewBoard(false);
    Board({"ABCD", "BCDA", "CDAB"});
    m_Host.m_Calls.clear();
    m_Rules.ClickCell(X(0), Y(0));
    EXPECT_TRUE(m_Rules.ClickCell(X(1), Y(0)));
    // Swapping A and B in the top row makes no run, so the cells keep their places and only the
    // animation moves.
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_SWAP_FAILED));
    EXPECT_EQ(Cells()[0], "ABCD");
    EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"sound 1"}));
    // The way there and the way back take seven ticks each, 14 together, so tick 13 is still
    // inside the animation.
    Ticks(13);
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_SWAP_FAILED));
    Ticks(1);
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_IDLE));
    EXPECT_EQ(Cells(), (std::vector<std::string>{"ABCD", "BCDA", "CDAB"}));
    // The same cell twice clears the selection; a cell that is no neighbour is selected instead.
    EXPECT_FALSE(m_Rules.ClickCell(X(0), Y(0)));
    EXPECT_FALSE(m_Rules.ClickCell(X(0), Y(0)));
    EXPECT_EQ(m_Rules.m_wSelected, kMatch3NoCell);
    m_Rules.ClickCell(X(0), Y(0));
    EXPECT_FALSE(m_Rules.ClickCell(X(2), Y(1)));
    // Cells are numbered row by row: column 2 of row 1 on a board of four columns is 1 x 4 + 2 =
    // 6.
    EXPECT_EQ(m_Rules.m_wSelected, 6);
    // The board is 160 by 120 pixels. A click beyond it is ignored and leaves the selection as it
    // was.
    EXPECT_FALSE(m_Rules.ClickCell(500.0f, 500.0f)) << "outside the board";
    EXPECT_EQ(m_Rules.m_wSelected, 6);
}

TEST_F(CMatch3Test, ABoardAllowingBothStartsInSwapModeAndTheModeButtonsSwitch)
{
    SMatch3StepFields f;
    f.flags = kMatch3Swap | kMatch3LineSlide;
    Use(f);
    m_Rules.NewBoard(true);
    // Digit n of the string is button code n, so one comparison covers the whole set. Switching
    // modes flips digits 6 to 9 and leaves the first six alone.
    const auto shown = [&] {
        std::string s;
        for (uint32_t code = 0; code < kMatch3Buttons; ++code)
            s += m_Rules.IsShown(code) ? '1' : '0';
        return s;
    };
    EXPECT_EQ(shown(), "1001010110");
    EXPECT_EQ(m_Rules.CanPan(), 0);
    m_Host.m_Calls.clear();
    EXPECT_TRUE(m_Rules.PressButton(MINI_BUTTON_LINE));
    EXPECT_EQ(shown(), "1001011001");
    EXPECT_EQ(m_Rules.CanPan(), 1);
    EXPECT_TRUE(m_Rules.PressButton(MINI_BUTTON_SWAP));
    EXPECT_EQ(shown(), "1001010110");
    EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"sound 1", "sound 1"}));
    // In swap mode codes 3, 5 and 8 are shown yet take no press, while 6 and 1 are hidden. Being
    // visible is therefore not enough for a button to act.
    for (uint32_t code : {3u, 5u, 6u, 8u, 1u})
        EXPECT_FALSE(m_Rules.PressButton(code)) << code;

    f.flags = kMatch3LineSlide;
    Use(f);
    // A separate rules object has no mode left over from the presses above, so the buttons it
    // shows come from its own first deal.
    CMatch3Rules lineOnly(m_Host, nullptr, m_dwMode);
    lineOnly.SetStep(&m_Step);
    lineOnly.NewBoard(true);
    EXPECT_TRUE(lineOnly.IsShown(MINI_BUTTON_LINE_ON));
    EXPECT_FALSE(lineOnly.IsShown(MINI_BUTTON_SWAP_ON) || lineOnly.IsShown(MINI_BUTTON_SWAP));
}

TEST_F(CMatch3Test, ALineSlideThatMakesARunRotatesTheLineAndOneThatDoesNotSnapsBack)
{
    SMatch3StepFields f;
    f.flags = kMatch3LineSlide;
    Use(f);
    m_Rules.NewBoard(true);
    Board({"ABCD", "CDAB", "BAAD"});
    m_Host.m_Calls.clear();
    // Column 0 up by one: its A lands beside the two of row 2.
    m_Rules.Press(X(0), Y(1));
    m_Rules.Move(X(0), Y(1) - 10.0f); // the first move decides: the column
    EXPECT_EQ(m_Rules.m_nDragRow, -1);
    m_Rules.Move(X(0), Y(1) - 30.0f);
    // The drag is measured from the press point, so the ten pixels that chose the column are part
    // of the thirty.
    EXPECT_FLOAT_EQ(m_Rules.m_fDragY, -30.0f);
    m_Rules.Move(X(0) + 30.0f, Y(1) - 30.0f); // sideways moves do not move a column
    EXPECT_FLOAT_EQ(m_Rules.m_fDragX, 0.0f);
    // Thirty of forty pixels is more than half a cell and rounds to one whole step upwards. Column
    // 0 turns from A C B into C B A.
    m_Rules.Release();
    EXPECT_EQ(Cells(), (std::vector<std::string>{"CBCD", "BDAB", "***D"}));
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_REMOVING));
    // The match sound comes first because the runs are looked for during the release, before the
    // move sound is played.
    EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"sound 3", "sound 1"}));

    // Row 0 to the right by one (1.1 cells): no run; it snaps back from where it was released.
    Board({"ABCD", "CDAB", "BAAD"});
    m_Host.m_Calls.clear();
    m_Rules.Press(X(1), Y(0));
    m_Rules.Move(X(1) + 10.0f, Y(0));
    m_Rules.Move(X(1) + 44.0f, Y(0));
    m_Rules.Release();
    EXPECT_EQ(Cells(), (std::vector<std::string>{"ABCD", "CDAB", "BAAD"}));
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_SNAP_BACK));
    // A first target of -1 says that a row is snapping back, and the second target is its number.
    // The start is the released 44 pixels, not the rounded 40, so the line does not jump.
    EXPECT_EQ(m_Rules.m_nTargetA, -1);
    EXPECT_EQ(m_Rules.m_nTargetB, 0);
    EXPECT_FLOAT_EQ(m_Rules.m_fSnapStart, 44.0f);
    EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"sound 1"}));
    Ticks(7);
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_IDLE));

    // Half a cell moves nothing, tests nothing, animates nothing; the move sound still plays.
    m_Host.m_Calls.clear();
    m_Rules.Press(X(1), Y(0));
    m_Rules.Move(X(1) + 20.0f, Y(0));
    m_Rules.Release();
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_IDLE));
    EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"sound 1"}));
}

TEST_F(CMatch3Test, ASlideHeldToOneCellGoesNoFurther)
{
    SMatch3StepFields f;
    f.flags = kMatch3LineSlide | kMatch3HeldToOne;
    Use(f);
    m_Rules.NewBoard(true);
    Board({"ABCD", "CDAB", "BAAD"});
    m_Rules.Press(X(1), Y(0));
    m_Rules.Move(X(1) + 10.0f, Y(0));
    m_Rules.Move(X(3), Y(0));
    // The pointer went 140 - 60 = 80 pixels to the right, and the drag stops at one cell, 40.
    EXPECT_FLOAT_EQ(m_Rules.m_fDragX, kCell);
    EXPECT_TRUE(m_Rules.LineSlideMakesRun(true, 0, -1)) << "column 0 up by one: A A A in row 2";
    EXPECT_FALSE(m_Rules.LineSlideMakesRun(false, 0, 1));
    // The hold limits the drag, not this test: it takes the shift it is given, so two and three
    // cells can still be asked about.
    EXPECT_TRUE(m_Rules.LineSlideMakesRun(false, 1, 2)) << "row 1 right by two: its D between the two of column 3";
    // Three to the right in a row of four is one to the left: B A A D becomes A A D B, which makes
    // no run.
    EXPECT_FALSE(m_Rules.LineSlideMakesRun(false, 2, 3));
}

TEST_F(CMatch3Test, TheSolveButtonRemovesTheCommonestKindAndRestartsItsCharge)
{
    m_Rules.NewBoard(true);
    Board({"ABAB", "BCBC", "CACA"});
    // Puts the pair of buttons in the charged state by hand, instead of waiting for the countdown.
    m_Rules.Show(MINI_BUTTON_SOLVE, true);
    m_Rules.Show(MINI_BUTTON_SOLVE_CHARGING, false);
    m_Host.m_Calls.clear();
    EXPECT_TRUE(m_Rules.PressButton(MINI_BUTTON_SOLVE));
    // A, B and C four each: the lowest goes.
    EXPECT_EQ(Cells(), (std::vector<std::string>{"*B*B", "BCBC", "C*C*"}));
    EXPECT_EQ(m_Rules.m_dwAnimation, uint32_t(MATCH3_REMOVING));
    ASSERT_EQ(m_Rules.Popups().size(), 1u);
    // Four gems at ten points each. The removal is scored like a match but plays the button sound
    // in place of the match sound.
    EXPECT_EQ(m_Rules.Popups()[0].m_nPoints, 40);
    EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"sound 1"}));
    EXPECT_FALSE(m_Rules.IsShown(MINI_BUTTON_SOLVE));
    EXPECT_TRUE(m_Rules.IsShown(MINI_BUTTON_SOLVE_CHARGING));
    EXPECT_EQ(m_Host.m_Countdowns[MINI_GAME_SOLVE], 1800.0f);
}

TEST_F(CMatch3Test, TheGoalFinishesOnceWithItsSoundAndHintsThenTheStepMovesOn)
{
    SMatch3StepFields f;
    f.goal = 50;
    f.nextStep = 1;
    Use(f);
    m_Rules.NewBoard(true);
    // Frames of 7.5 ticks: a popup of one second ends in its fifth.
    Board({"AAAB", "CDCD", "DCDC"});
    // The points are held by a popup and reach the score when it ends, so the score does not
    // change here.
    m_Rules.FindMatches(); // 30 points
    m_Rules.EndOfFrame(7.5f, false);
    m_Rules.EndOfFrame(7.5f, false);
    Board({"AAAA", "CDCD", "DCDC"});
    m_Rules.FindMatches(); // 40 points
    m_Host.m_Calls.clear();
    for (int frame = 0; frame < 3; ++frame)
        m_Rules.EndOfFrame(7.5f, false);
    // This is the fifth frame of the first popup, so its 30 points are in. The second popup has
    // had three frames.
    EXPECT_EQ(m_Rules.m_nScore, 30);
    EXPECT_EQ(m_Rules.m_bFinished, 0);
    m_Rules.EndOfFrame(7.5f, false);
    EXPECT_EQ(m_Rules.m_nScore, 30);
    m_Rules.EndOfFrame(7.5f, false);
    // 30 + 40 would be 70; the goal of 50 cuts it. The sound and the hints come in the same frame.
    EXPECT_EQ(m_Rules.m_nScore, 50) << "capped at the goal";
    EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"sound 2", "hints 2"}));
    // The next frame the finish rule moves on, once.
    m_Rules.EndOfFrame(7.5f, false);
    m_Rules.EndOfFrame(7.5f, false);
    EXPECT_EQ(m_Host.Calls("pending"), (std::vector<std::string>{"pending step 1"}));
    EXPECT_EQ(m_Host.Calls("hints").size(), 1u);
}

TEST_F(CMatch3Test, TheSkipButtonFinishesTheStepWithoutAReward)
{
    SMatch3StepFields f;
    f.nextLevel = 2;
    Use(f);
    m_Rules.NewBoard(true);
    m_Host.m_Calls.clear();
    EXPECT_TRUE(m_Rules.PressButton(MINI_BUTTON_SKIP));
    // The press marks the step as done, and the end of the frame asks for the next level. No goal
    // sound and no hints are recorded.
    m_Rules.EndOfFrame(1.0f, false);
    EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"sound 1", "pending level 2"}));
}

TEST_F(CMatch3Test, AnIdleBoardSparklesOnAGemThatCanMove)
{
    m_Rules.NewBoard(true);
    Board({"AABA", "CDEC", "EBCD"});
    // The scan must run after Board, which clears the hint marks. With cell 3 as the one marked
    // gem, the sparkle can only appear at 140,20 whatever is drawn.
    ASSERT_EQ(m_Rules.CountPossibleMoves(), 1u);
    m_Host.m_Calls.clear();
    Ticks(90);
    EXPECT_TRUE(m_Host.Calls("star").empty()) << "at the delay, not beyond";
    Ticks(1);
    EXPECT_EQ(m_Host.Calls("star"), (std::vector<std::string>{"star 1 at 140,20 group 17 life 3"}));
    EXPECT_EQ(m_Rules.m_dwSparkle, 1u);
    Ticks(91);
    // The old sparkle is destroyed before the new one is made, so the new star is the last call.
    EXPECT_EQ(m_Host.m_Calls.back(), "star 2 at 140,20 group 17 life 3");
    EXPECT_EQ(m_Host.Calls("destroy"), (std::vector<std::string>{"destroy 1"}));
    // A drag going on waits.
    m_Step.m_nMoveFlags |= kMatch3LineSlide;
    m_Rules.Press(X(0), Y(0));
    Ticks(91);
    EXPECT_EQ(m_Host.Calls("star").size(), 2u);
}

TEST_F(CMatch3Test, TheSavedBlockComesBackAndABadOneChangesNothing)
{
    m_Rules.NewBoard(true);
    Board({"AABA", "CDCD", "DCDC"});
    // The values from here on differ from those of a fresh object, so a field that is not restored
    // shows up as a difference.
    m_Rules.m_Cells[5].m_fFall = 12.5f;
    m_Rules.m_Cells[6].m_dwState = MATCH3_MATCHED;
    m_Rules.m_Cells[7].m_bHint = 1;
    m_Rules.m_dwAnimation = MATCH3_SWAP_FAILED;
    m_Rules.m_nTargetA = 2;
    m_Rules.m_nTargetB = 3;
    m_Rules.m_fSnapStart = -3.0f;
    m_Rules.m_nScore = 77;
    m_Rules.m_bFinished = 1;
    m_Rules.m_wSelected = 11;
    m_Host.m_Countdowns[0] = 100.0f;
    m_Host.m_Countdowns[1] = 200.0f;
    const std::vector<uint8_t> saved = Saved(m_Rules);
    // Twelve cells of 16 bytes, 24 bytes of board state, one byte for each of the ten buttons and
    // two countdowns of four bytes: 192 + 24 + 10 + 8 = 234.
    ASSERT_EQ(saved.size(), 12u * 16 + 24 + 10 + 8);

    CMatch3Rules restored(m_Host, nullptr, m_dwMode);
    // The step comes before the read, because the limits for kinds, cells and columns are taken
    // from it.
    restored.SetStep(&m_Step);
    {
        CBinaryReader r(saved.data(), saved.size());
        ASSERT_TRUE(restored.ReadState(r));
    }
    ASSERT_EQ(restored.m_Cells.size(), 12u);
    for (size_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ(restored.m_Cells[i].m_wKind, m_Rules.m_Cells[i].m_wKind) << i;
        EXPECT_EQ(restored.m_Cells[i].m_dwState, m_Rules.m_Cells[i].m_dwState) << i;
        EXPECT_EQ(restored.m_Cells[i].m_fFall, m_Rules.m_Cells[i].m_fFall) << i;
        EXPECT_EQ(restored.m_Cells[i].m_bHint, m_Rules.m_Cells[i].m_bHint) << i;
    }
    EXPECT_EQ(restored.m_dwAnimation, uint32_t(MATCH3_SWAP_FAILED));
    EXPECT_EQ(restored.m_nTargetA, 2);
    EXPECT_EQ(restored.m_nTargetB, 3);
    EXPECT_EQ(restored.m_fSnapStart, -3.0f);
    EXPECT_EQ(restored.m_nScore, 77);
    EXPECT_EQ(restored.m_bFinished, 1);
    EXPECT_EQ(restored.m_wSelected, 11);
    for (uint32_t code = 0; code < kMatch3Buttons; ++code)
        EXPECT_EQ(restored.IsShown(code), m_Rules.IsShown(code)) << code;

    // Hostile blocks: each value out of range, and every shorter block.
    const auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = saved;
        std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
        return b;
    };
    const size_t tail = 12 * 16;
    // Numbers are little-endian, so FE FF FF FF is a second target of -2. A first target of -1 is
    // valid while a row snaps back, so that case also patches the animation before it to a swap.
    const std::vector<std::vector<uint8_t>> bad = {
        patched(4, {8, 0}),               // kind 8: the picture has 4 x 2 tiles
        patched(4, {0xFF, 0xFF}),         // kind -1
        patched(8, {3, 0, 0, 0}),         // cell state 3
        patched(tail, {6, 0, 0, 0}),      // animation 6
        patched(tail + 4, {12, 0, 0, 0}), // target A beyond the cells
        patched(tail + 8, {0xFE, 0xFF, 0xFF, 0xFF}),
        patched(tail, {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), // a swap without its first cell
        patched(tail, {1, 0, 0, 0, 4, 0, 0, 0}),             // snapping back column 4 of 4
        patched(tail + 22, {12, 0}),                         // selection beyond the cells
    };
    for (size_t i = 0; i < bad.size(); ++i)
    {
        CMatch3Rules target(m_Host, nullptr, m_dwMode);
        target.SetStep(&m_Step);
        // A score no block here holds: if it survives together with the empty board, the failed
        // read stored nothing before it had checked the whole block.
        target.m_nScore = -5;
        CBinaryReader r(bad[i].data(), bad[i].size());
        EXPECT_FALSE(target.ReadState(r)) << i;
        EXPECT_EQ(target.m_nScore, -5) << i;
        EXPECT_TRUE(target.m_Cells.empty()) << i;
    }
    // Cuts the block at each length from 0 up to one byte short, so a missing end of the
    // countdowns must be refused just like a missing cell.
    for (size_t n = 0; n < saved.size(); ++n)
    {
        CMatch3Rules target(m_Host, nullptr, m_dwMode);
        target.SetStep(&m_Step);
        CBinaryReader r(saved.data(), n);
        EXPECT_FALSE(target.ReadState(r)) << n << " bytes";
        EXPECT_TRUE(target.m_Cells.empty()) << n;
    }
}
