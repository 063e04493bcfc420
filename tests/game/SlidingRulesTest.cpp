// The sliding-puzzle rules on a noting host: drag ranges, moves that overlap the piece's own cells, the
// solved test (the cells a piece leaves keep no flag), the exit and the skip, the easier layout, moves whose
// cells would leave the board, and the saved block.
#include "MiniGameTestSupport.h"

#include "base/BinaryIO.h"

namespace
{
using namespace minigame_tests;

constexpr float kCell = 40.0f;

// The piece kinds of these tests.
enum : uint16_t
{
    kLong = 0,   // two cells across, moves across
    kTall = 1,   // two cells down, moves down
    kSquare = 2, // one cell, moves both ways
    kStuck = 3,  // one cell, moves neither way
};

struct SPieceDef
{
    char m_cLetter;
    uint16_t m_wKind;
    bool m_bKey;
};

class CSlidingTest : public ::testing::Test
{
  protected:
    // A board of 4 x 4 from rows of letters ('.' empty), each letter a piece of defs anchored at its first
    // cell; targets marks the target cells with 't'. Tiles are the cells' indices.
    std::vector<SSlidingCell> Layout(const std::vector<std::string>& rows, const std::vector<SPieceDef>& defs,
                                     const std::vector<std::string>& targets = {})
    {
        std::vector<SSlidingCell> cells;
        for (uint32_t r = 0; r < rows.size(); ++r)
            for (uint32_t c = 0; c < rows[r].size(); ++c)
            {
                SSlidingCell cell = EmptyCell();
                for (uint16_t d = 0; d < defs.size(); ++d)
                {
                    if (defs[d].m_cLetter != rows[r][c])
                        continue;
                    int16_t ac = -1, ar = -1;
                    for (uint32_t i = 0; i < rows.size() * rows[0].size() && ac < 0; ++i)
                        if (rows[i / rows[0].size()][i % rows[0].size()] == rows[r][c])
                        {
                            ac = int16_t(i % rows[0].size());
                            ar = int16_t(i / rows[0].size());
                        }
                    cell = Piece(ac, ar, uint16_t(r * rows[0].size() + c), defs[d].m_wKind, uint16_t(d + 1),
                                 defs[d].m_bKey ? kSlidingKeyPiece : 0);
                }
                if (!targets.empty() && targets[r][c] == 't')
                    cell.m_wFlags |= kSlidingTarget;
                cells.push_back(cell);
            }
        return cells;
    }
    void Use(std::vector<SSlidingCell> start, std::vector<SSlidingCell> easier = {})
    {
        SSlidingStepFields f;
        f.kinds = {{{{0, 0}, {1, 0}}, kSlidingHorizontal},
                   {{{0, 0}, {0, 1}}, kSlidingVertical},
                   {{{0, 0}}, kSlidingHorizontal | kSlidingVertical},
                   {{{0, 0}}, 0}};
        f.start = std::move(start);
        f.easier = easier.empty() ? f.start : std::move(easier);
        f.nextStep = 1;
        m_Step = SlidingStep(f);
        m_Rules.SetStep(&m_Step);
        m_Rules.m_Geometry = SquareCells(kCell);
        m_Rules.ResetBoard(true);
    }
    // The live board as Layout takes it: each cell's piece letter by id ('A' for id 1), '.' empty.
    std::vector<std::string> Board() const
    {
        std::vector<std::string> rows(4);
        for (size_t i = 0; i < m_Rules.m_Board.size(); ++i)
        {
            const SSlidingCell& cell = m_Rules.m_Board[i];
            rows[i / 4] += cell.m_wTile == kSlidingEmpty ? '.' : char('A' + cell.m_wId - 1);
        }
        return rows;
    }
    float X(uint32_t c) const
    {
        return (float(c) + 0.5f) * kCell;
    }
    float Y(uint32_t r) const
    {
        return (float(r) + 0.5f) * kCell;
    }
    // A drag from the centre of cell (c, r) by (dx, dy), in two moves, then the release.
    void Drag(uint32_t c, uint32_t r, float dx, float dy)
    {
        m_Rules.Press(X(c), Y(r));
        m_Rules.Move(X(c) + dx / 2, Y(r) + dy / 2);
        m_Rules.Move(X(c) + dx, Y(r) + dy);
        m_Rules.Release();
    }

    CFakeHost m_Host;
    uint32_t m_dwMode = kMiniGameModePlaying;
    CSlidingRules m_Rules{m_Host, nullptr, m_dwMode};
    SSlidingStep m_Step;
};

const std::vector<SPieceDef> kPieces = {
    {'A', kLong, true}, {'B', kTall, false}, {'C', kSquare, false}, {'D', kStuck, false}};
// A target the tests' moves never cover (a layout without one would be solved by any move).
const std::vector<std::string> kFarTarget = {"....", "....", "....", "t..."};
} // namespace

TEST_F(CSlidingTest, ThePieceCanBeDraggedAsFarAsFreeCellsLetIt)
{
    Use(Layout({".AA.", "B...", "B.C.", "...D"}, kPieces, kFarTarget));
    int32_t minX, maxX, minY, maxY;
    m_Rules.GetDragRange(1, minX, maxX, minY, maxY);
    EXPECT_EQ(std::vector<int32_t>({minX, maxX, minY, maxY}), std::vector<int32_t>({-1, 1, 0, 0}));
    m_Rules.GetDragRange(8, minX, maxX, minY, maxY);
    EXPECT_EQ(std::vector<int32_t>({minX, maxX, minY, maxY}), std::vector<int32_t>({0, 0, -1, 1}));
    m_Rules.GetDragRange(10, minX, maxX, minY, maxY);
    EXPECT_EQ(std::vector<int32_t>({minX, maxX, minY, maxY}), std::vector<int32_t>({-1, 1, -1, 1}));
    // The press keeps the range in screen units and takes the axes that have one.
    m_Rules.Press(X(1), Y(0));
    EXPECT_EQ(m_Rules.m_nDragH, 1);
    EXPECT_EQ(m_Rules.m_nDragV, -1);
    EXPECT_FLOAT_EQ(m_Rules.m_fMinX, -kCell);
    EXPECT_FLOAT_EQ(m_Rules.m_fMaxX, kCell);
    // A drag beyond the range stops at its end.
    m_Rules.Move(X(1) + 30.0f, Y(0));
    m_Rules.Move(X(1) + 100.0f, Y(0));
    EXPECT_FLOAT_EQ(m_Rules.m_fDragX, kCell);
    m_Rules.Release();
    // A piece that moves neither way is never a candidate.
    m_Rules.Press(X(3), Y(3));
    EXPECT_EQ(m_Rules.DraggedCell(), -1);
    m_Host.m_Calls.clear();
    m_Rules.Release();
    EXPECT_TRUE(m_Host.m_Calls.empty()) << "no candidate, no move sound";
}

TEST_F(CSlidingTest, AMoveOverThePiecesOwnCellsKeepsItWholeAndTheRoundingOfTheRelease)
{
    Use(Layout({"AA..", "....", "....", "...."}, kPieces, kFarTarget));
    Drag(0, 0, 60.0f, 0.0f); // 1.5 cells: one
    EXPECT_EQ(Board(), (std::vector<std::string>{".AA.", "....", "....", "...."}));
    EXPECT_EQ(m_Rules.m_Board[1].m_nAnchorColumn, 1);
    EXPECT_EQ(m_Rules.m_Board[2].m_nAnchorColumn, 1);
    EXPECT_EQ(m_Rules.m_Board[1].m_wTile, 0) << "the tiles go with the piece";
    EXPECT_EQ(m_Rules.m_Board[2].m_wTile, 1);
    EXPECT_EQ(m_Rules.m_Board[0].m_wFlags, 0) << "the cell left holds no flag";
    Drag(1, 0, -1.6f * kCell, 0.0f); // back by one: the range ends there
    EXPECT_EQ(Board(), (std::vector<std::string>{"AA..", "....", "....", "...."}));
    Drag(0, 0, 64.0f, 0.0f); // 1.6 cells: two
    EXPECT_EQ(Board(), (std::vector<std::string>{"..AA", "....", "....", "...."}));
    // Less than half a cell snaps back without a move; the move sound plays all the same.
    m_Host.m_Calls.clear();
    Drag(2, 0, -19.0f, 0.0f);
    EXPECT_EQ(Board(), (std::vector<std::string>{"..AA", "....", "....", "...."}));
    EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"sound 1"}));
}

TEST_F(CSlidingTest, TheFirstMoveAcrossOrDownChoosesTheAxis)
{
    Use(Layout({"....", ".C..", "....", "...."}, kPieces, kFarTarget));
    m_Rules.Press(X(1), Y(1));
    EXPECT_EQ(m_Rules.m_nDragH, 5);
    EXPECT_EQ(m_Rules.m_nDragV, 5);
    m_Rules.Move(X(1) + 2.0f, Y(1) + 10.0f); // down wins
    EXPECT_EQ(m_Rules.m_nDragH, -1);
    m_Rules.Move(X(1) + 40.0f, Y(1) + 10.0f); // and stays: across moves nothing now
    EXPECT_FLOAT_EQ(m_Rules.m_fDragX, 0.0f);
    EXPECT_FLOAT_EQ(m_Rules.m_fDragY, 10.0f);
    m_Rules.Move(X(1) + 40.0f, Y(1) + 45.0f);
    m_Rules.Release();
    EXPECT_EQ(Board(), (std::vector<std::string>{"....", "....", ".C..", "...."}));
}

TEST_F(CSlidingTest, TheKeyPieceOverEveryTargetSolvesThePuzzleWithItsRewardAndExit)
{
    Use(Layout({"AA..", "....", "....", "...."}, kPieces, {"..tt", "....", "....", "...."}));
    EXPECT_FALSE(m_Rules.IsSolved());
    m_Host.m_Calls.clear();
    Drag(0, 0, 64.0f, 0.0f);
    EXPECT_EQ(m_Rules.m_bSolved, 1);
    EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"sound 1", "hints 3", "sound 4"}));
    // No input during the exit; it takes twenty ticks, then the finish rule moves on.
    Drag(2, 0, -64.0f, 0.0f);
    EXPECT_EQ(Board(), (std::vector<std::string>{"..AA", "....", "....", "...."}));
    EXPECT_FALSE(m_Rules.PressButton(MINI_BUTTON_RESTART));
    for (int tick = 0; tick < 19; ++tick)
        m_Rules.EndOfFrame(1.0f, false);
    EXPECT_EQ(m_Rules.m_bFinished, 0);
    m_Rules.EndOfFrame(1.0f, false);
    EXPECT_EQ(m_Rules.m_bFinished, 1);
    EXPECT_EQ(m_Rules.m_fProgress, 0.0f);
    m_Rules.EndOfFrame(1.0f, false);
    EXPECT_EQ(m_Host.Calls("pending"), (std::vector<std::string>{"pending step 1"}));
}

// A key piece that covers the targets one after another is no longer taken for one that covers them all:
// the cells it leaves keep no key flag.
TEST_F(CSlidingTest, ATargetTheKeyPieceLeftIsNoLongerCovered)
{
    const std::vector<SPieceDef> pieces = {{'A', kSquare, true}};
    Use(Layout({"....", "....", "....", "A..."}, pieces, {"....", "....", "....", "t..t"}));
    m_Host.m_Calls.clear();
    Drag(0, 3, 3.0f * kCell, 0.0f);
    EXPECT_EQ(Board()[3], "...A");
    EXPECT_FALSE(m_Rules.IsSolved());
    EXPECT_EQ(m_Rules.m_bSolved, 0);
    EXPECT_EQ(m_Rules.m_Board[12].m_wFlags, 0) << "the key's flag left with it";
    // The starting layout covering every target is not seen until a move.
    Use(Layout({"....", "....", "....", "AA.."}, {{'A', kLong, true}}, {"....", "....", "....", "tt.."}));
    EXPECT_EQ(m_Rules.m_bSolved, 0);
    Drag(0, 3, 19.0f, 0.0f);
    EXPECT_EQ(m_Rules.m_bSolved, 0) << "no move, no test";
    Drag(0, 3, 40.0f, 0.0f);
    Drag(1, 3, -40.0f, 0.0f);
    EXPECT_EQ(m_Rules.m_bSolved, 1);
}

TEST_F(CSlidingTest, TheSkipButtonFinishesAtOnceAndTheKeyPieceIsGone)
{
    Use(Layout({"AA..", "....", "....", "...."}, kPieces, {"..tt", "....", "....", "...."}));
    m_Host.m_Calls.clear();
    EXPECT_TRUE(m_Rules.PressButton(MINI_BUTTON_SKIP));
    EXPECT_EQ(m_Rules.m_bFinished, 1);
    EXPECT_EQ(m_Rules.m_bSolved, 0);
    EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"sound 1"}));
    m_Rules.EndOfFrame(1.0f, false);
    EXPECT_EQ(m_Host.m_Calls.back(), "pending step 1");
}

TEST_F(CSlidingTest, TheEasierLayoutReplacesThePuzzleForTheStepAndGivesNoReward)
{
    Use(Layout({"AA..", "B...", "B...", "...."}, kPieces, {"..tt", "....", "....", "...."}),
        Layout({".AA.", "....", "....", "...."}, kPieces, {"..tt", "....", "....", "...."}));
    m_Rules.Show(MINI_BUTTON_SOLVE, true);
    m_Rules.Show(MINI_BUTTON_SOLVE_CHARGING, false);
    m_Host.m_Calls.clear();
    EXPECT_TRUE(m_Rules.PressButton(MINI_BUTTON_SOLVE));
    EXPECT_EQ(m_Rules.m_bEasier, 1);
    EXPECT_FALSE(m_Rules.IsShown(MINI_BUTTON_SOLVE) || m_Rules.IsShown(MINI_BUTTON_SOLVE_CHARGING));
    EXPECT_EQ(Board(), (std::vector<std::string>{".AA.", "....", "....", "...."}));
    EXPECT_EQ(m_Host.m_Calls,
              (std::vector<std::string>{"burst 950,770 texture 1 group 6 envelope 3 life 20", "sound 1"}));
    // The restart keeps the easier layout.
    Drag(1, 0, -40.0f, 0.0f);
    m_Rules.PressButton(MINI_BUTTON_RESTART);
    EXPECT_EQ(Board(), (std::vector<std::string>{".AA.", "....", "....", "...."}));
    m_Host.m_Calls.clear();
    Drag(1, 0, 40.0f, 0.0f);
    EXPECT_EQ(m_Rules.m_bSolved, 1);
    EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"sound 1", "sound 4"})) << "no hints";
}

TEST_F(CSlidingTest, APieceWhoseCellsWouldLeaveTheBoardDoesNotMove)
{
    // One piece in two cells whose kind has one cell: its range lets it move right, its second cell cannot.
    std::vector<SSlidingCell> cells = Layout({"..CC", "....", "....", "...."}, kPieces);
    cells[3].m_nAnchorColumn = 2;
    Use(cells);
    int32_t minX, maxX, minY, maxY;
    m_Rules.GetDragRange(2, minX, maxX, minY, maxY);
    EXPECT_EQ(maxX, 1);
    m_Host.m_Calls.clear();
    Drag(2, 0, 40.0f, 0.0f);
    EXPECT_EQ(Board(), (std::vector<std::string>{"..CC", "....", "....", "...."}));
    EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"sound 1"}));
    EXPECT_FALSE(m_Rules.MovePiece(2, 2, 0));
}

TEST_F(CSlidingTest, SavingStoresTheFinishedFlagOnlyAfterTheExitAndNeverChangesIt)
{
    Use(Layout({"AA..", "....", "....", "...."}, kPieces, {"..tt", "....", "....", "...."}));
    const auto savedFinished = [&] {
        const std::vector<uint8_t> saved = Saved(m_Rules);
        EXPECT_EQ(saved.size(), 16u * 12 + 2 + 6 + 8);
        return saved[16 * 12 + 1];
    };
    // During the exit: unfinished.
    Drag(0, 0, 64.0f, 0.0f);
    ASSERT_EQ(m_Rules.m_bSolved, 1);
    EXPECT_EQ(savedFinished(), 0);
    EXPECT_EQ(m_Rules.m_bSolved, 1);
    EXPECT_EQ(m_Rules.m_bFinished, 0);
    // After it: finished.
    for (int tick = 0; tick < 20; ++tick)
        m_Rules.EndOfFrame(1.0f, true);
    ASSERT_EQ(m_Rules.m_bFinished, 1);
    EXPECT_EQ(savedFinished(), 1);
    // After a skip: unfinished again, and the live flag stays set.
    m_Rules.ResetBoard(false);
    m_Rules.PressButton(MINI_BUTTON_SKIP);
    EXPECT_EQ(savedFinished(), 0);
    EXPECT_EQ(m_Rules.m_bFinished, 1);
}

TEST_F(CSlidingTest, TheSavedBlockComesBackAndABadOneChangesNothing)
{
    Use(Layout({".AA.", "B...", "B.C.", "...D"}, kPieces, kFarTarget));
    Drag(2, 2, 40.0f, 0.0f);
    m_Rules.m_bEasier = 1;
    m_Host.m_Countdowns[0] = 12.0f;
    m_Host.m_Countdowns[1] = 34.0f;
    m_Rules.Show(MINI_BUTTON_SKIP, true);
    const std::vector<uint8_t> saved = Saved(m_Rules);

    CSlidingRules restored(m_Host, nullptr, m_dwMode);
    restored.SetStep(&m_Step);
    m_Host.m_Countdowns[0] = m_Host.m_Countdowns[1] = 0.0f;
    {
        CBinaryReader r(saved.data(), saved.size());
        ASSERT_TRUE(restored.ReadState(r));
    }
    ASSERT_EQ(restored.m_Board.size(), 16u);
    for (size_t i = 0; i < 16; ++i)
    {
        const SSlidingCell &a = restored.m_Board[i], &b = m_Rules.m_Board[i];
        EXPECT_TRUE(a.m_nAnchorColumn == b.m_nAnchorColumn && a.m_nAnchorRow == b.m_nAnchorRow &&
                    a.m_wTile == b.m_wTile && a.m_wKind == b.m_wKind && a.m_wId == b.m_wId && a.m_wFlags == b.m_wFlags)
            << i;
    }
    EXPECT_EQ(restored.m_bEasier, 1);
    EXPECT_TRUE(restored.IsShown(MINI_BUTTON_SKIP));
    EXPECT_EQ(m_Host.m_Countdowns[0], 12.0f);
    EXPECT_EQ(m_Host.m_Countdowns[1], 34.0f);

    // Cell 1 holds a piece: a tile beyond the picture, a kind beyond the step's, an anchor off the board.
    const auto patched = [&](size_t at, uint16_t value) {
        std::vector<uint8_t> b = saved;
        b[at] = uint8_t(value);
        b[at + 1] = uint8_t(value >> 8);
        return b;
    };
    const std::vector<std::vector<uint8_t>> bad = {patched(12 + 4, 16), patched(12 + 6, 4), patched(12 + 0, 4),
                                                   patched(12 + 2, 0xFFFF)};
    for (size_t i = 0; i < bad.size(); ++i)
    {
        CSlidingRules target(m_Host, nullptr, m_dwMode);
        target.SetStep(&m_Step);
        CBinaryReader r(bad[i].data(), bad[i].size());
        EXPECT_FALSE(target.ReadState(r)) << i;
        EXPECT_TRUE(target.m_Board.empty()) << i;
    }
    // An empty cell's other fields are never used: the board's own empty cells come back.
    EXPECT_EQ(m_Rules.m_Board[10].m_wTile, kSlidingEmpty);
    for (size_t n = 0; n < saved.size(); ++n)
    {
        CSlidingRules target(m_Host, nullptr, m_dwMode);
        target.SetStep(&m_Step);
        CBinaryReader r(saved.data(), n);
        EXPECT_FALSE(target.ReadState(r)) << n << " bytes";
        EXPECT_TRUE(target.m_Board.empty()) << n;
    }
}
