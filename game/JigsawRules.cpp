/*
 * Runs a tile puzzle on a grid: it reads a step's settings, shuffles the board, turns clicks,
 * drags and buttons into moves, and saves or restores the result. The tiles lie in one vector,
 * position = row * columns + column, and each keeps the index of its home; the hole is itself a
 * tile, so a slide is a swap. Clicks and drags do nothing until Shuffle, SolveAll or ReadState has
 * filled that vector for the current step. A click changes the tiles at once, but if it starts an
 * animation, the solved check waits until Update ends it; flips and drags are checked immediately.
 */
#include "game/JigsawRules.h"

#include "base/BinaryIO.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bytes of a saved tile.
constexpr uint64_t kSavedTileBytes = 6;
// Can't collide with a real position: columns and rows are read as single bytes, so the last
// position of the largest board is 255 * 255 - 1 = 65024.
constexpr uint16_t kNoSelection = 0xFFFF;

// Ties the move flag of a mode to its two buttons: m_dwOn shows while the mode is on, m_dwChoose
// while it can be picked. StartModes and ChooseMode show exactly one of the pair for each mode the
// step allows.
struct SModeButtons
{
    uint16_t m_wMoves;
    uint32_t m_dwOn, m_dwChoose;
};
// In the order in which a new shuffle looks for the mode that is on.
constexpr SModeButtons kModes[] = {
    {kJigsawSwaps, MINI_BUTTON_SWAP_ON, MINI_BUTTON_SWAP},
    {kJigsawHoleSlides, MINI_BUTTON_LINE_ON, MINI_BUTTON_LINE},
    {kJigsawTurns, MINI_BUTTON_ROTATE_ON, MINI_BUTTON_ROTATE},
    {kJigsawMirroring, MINI_BUTTON_FLIP_ON, MINI_BUTTON_FLIP},
};
} // namespace

bool ReadJigsawLevel(CBinaryReader& r, SJigsawLevel& level)
{
    r.U32(level.m_dwBackgroundObject);
    return r.U32(level.m_dwBoardObject);
}

// The order of the reads is the layout of the data. Within a run of reads only the last result is
// tested, which counts on a reader that has run short failing on the later reads too. On refusal,
// s may be left partly filled.
bool ReadJigsawStep(CBinaryReader& r, SJigsawStep& s, uint32_t stepCount, uint32_t levelCount, const char16_t** reason)
{
    r.U8(s.m_nColumns);
    if (!r.U8(s.m_nRows))
        return RefusePart(reason, u"short");
    // Both counts size the arrays read next, and later code divides positions by the column count,
    // so 0 can't be let through.
    if (!s.m_nColumns || !s.m_nRows)
        return RefusePart(reason, u"a count of 0");
    if (!r.ArrayU8(s.m_HiddenColumns, s.m_nColumns) || !r.ArrayU8(s.m_HiddenRows, s.m_nRows))
        return RefusePart(reason, u"short");
    r.I16(s.m_nHoleTile);
    r.U16(s.m_wMoveFlags);
    r.U32(s.m_dwHighlightColor);
    r.U8(s.m_nShuffleLength);
    r.Name(s.m_szPicture, false);
    r.Name(s.m_szMirroredPicture, false);
    r.U8(s.m_bDrawBoard);
    r.I32(s.m_nNextStep);
    r.I32(s.m_nNextLevel);
    r.U32(s.m_dwUnused14);
    r.U16(s.m_wMoveSound);
    r.U16(s.m_wSolvedSound);
    if (!r.U16(s.m_wHintReward))
        return RefusePart(reason, u"short");
    // -1 means a board without a hole. A board of 4 columns and 3 rows accepts -1 to 11; the
    // product is taken in 32 bits, so large boards don't overflow the comparison.
    if (s.m_nHoleTile < -1 || s.m_nHoleTile >= int32_t(s.m_nColumns) * s.m_nRows)
        return RefusePart(reason, u"a hole tile that is not a tile of the board");
    return CheckStepFlow(s.m_nNextStep, s.m_nNextLevel, stepCount, levelCount, reason);
}

CJigsawRules::CJigsawRules(IMiniGameHost& host, SSharedInfos* random, uint32_t& mode)
    : CMiniGameRules(host, random, mode, kJigsawButtons)
{
}

// The size test catches tiles that don't fit the current step's board; the code that indexes
// m_Tiles by row and column relies on it.
bool CJigsawRules::Ready() const
{
    return m_pStep && !m_Tiles.empty() && m_Tiles.size() == Count();
}

// Shifting a 32-bit draw right by 30 keeps its top two bits, a number from 0 to 3. RandomMove uses
// it for the kind of move, for the direction and for choosing between column and row.
uint32_t CJigsawRules::DrawQuarter()
{
    return Random() >> 30;
}

// Lays out the solved board with fresh tiles and drops the drag. The selection and the animation
// are left alone, so a caller that may have either must reset it itself, as SolveAll does.
void CJigsawRules::PutHome()
{
    m_Tiles.assign(Count(), SJigsawTile{});
    for (uint32_t p = 0; p < m_Tiles.size(); ++p)
        m_Tiles[p].m_wHome = uint16_t(p);
    m_nDragColumn = m_nDragRow = -1;
    m_fDragX = m_fDragY = 0.0f;
}

void CJigsawRules::ClearDrag()
{
    m_nDragColumn = m_nDragRow = -1;
    m_fDragX = m_fDragY = 0.0f;
    for (SJigsawTile& tile : m_Tiles)
        tile.m_nDrag = 0;
}

// m_nHoleTile names the hole by its home, not by where it is now, so the current position has to
// be searched for. The result is -1 when there is no step, no hole or no such tile; callers test
// for it before using it as an index.
int32_t CJigsawRules::HolePosition() const
{
    if (!m_pStep || m_pStep->m_nHoleTile < 0)
        return -1;
    for (uint32_t p = 0; p < m_Tiles.size(); ++p)
        if (m_Tiles[p].m_wHome == uint16_t(m_pStep->m_nHoleTile))
            return int32_t(p);
    return -1;
}

bool CJigsawRules::IsSolved() const
{
    if (!Ready())
        return false;
    for (uint32_t p = 0; p < m_Tiles.size(); ++p)
    {
        const SJigsawTile& tile = m_Tiles[p];
        // The hole's home position is skipped, so turns or mirroring the shuffle gave the hole
        // tile don't keep the board unsolved. Without a hole, m_nHoleTile is -1, which equals no
        // p, and every position is tested.
        if (int32_t(p) != m_pStep->m_nHoleTile && (tile.m_wHome != p || tile.m_bMirrored || tile.m_nTurns))
            return false;
    }
    return true;
}

// ---- Shuffle ----

void CJigsawRules::StartModes()
{
    // A mode of an earlier step that this one does not allow must not stay on.
    for (uint32_t code = MINI_BUTTON_LINE_ON; code <= MINI_BUTTON_FLIP; ++code)
        Show(code, false);
    // The first allowed mode of kModes starts on, the later ones are offered. With swaps and turns
    // allowed, the swap mode shows its on button and the rotate mode its choose button.
    bool on = false;
    for (const SModeButtons& mode : kModes)
        if (Allows(mode.m_wMoves))
        {
            Show(mode.m_dwOn, !on);
            Show(mode.m_dwChoose, on);
            on = true;
        }
}

// Starts the step afresh and returns whether the board is ready to play. False means there is no
// step or the board still came out solved; a step without move flags returns true with its tiles
// at home. One round may not be enough because moves can cancel out: a hole slid left and then
// right is back where it began.
bool CJigsawRules::Shuffle(bool full)
{
    m_bFinished = 0;
    m_nSelected = -1;
    m_Mode = kMiniGameModePlaying;
    RearmFinishRule();
    m_dwAnimation = JIGSAW_STILL;
    m_nAnimationFrom = m_nAnimationTo = -1;
    m_fProgress = 0.0f;
    if (!m_pStep)
    {
        m_Tiles.clear();
        return false;
    }
    StartModes();
    ResetButtons(full);
    // The random moves must start from a full, solved board: RandomMove refuses a board that is
    // not Ready, and mixing by the allowed moves alone keeps the result reachable from the
    // solution.
    PutHome();
    if (!m_pStep->m_wMoveFlags)
        return true;
    // Rounds of random moves until the board is no longer solved; a board the allowed moves cannot mix (or a
    // shuffle length of 0) gives up after the last round.
    for (uint32_t round = 0; round < kJigsawShuffleTries && IsSolved(); ++round)
        for (uint32_t move = 0; move < m_pStep->m_nShuffleLength; ++move)
            RandomMove();
    return !IsSolved();
}

// Makes one random move of a kind the step allows and returns whether the board was touched. It
// skips animation, sound and the solved check, which belong to the player's moves.
bool CJigsawRules::RandomMove()
{
    if (!Ready())
        return false;
    const uint32_t columns = Columns(), rows = Rows(), count = Count();
    // A break below leaves only the switch, so a kind that is not allowed leads to another draw.
    // The tries are bounded because a step may allow nothing that works on its board.
    for (uint32_t k = 0; k < kJigsawShuffleTries; ++k)
        switch (DrawQuarter())
        {
        case 0:
            if (m_pStep->m_nHoleTile >= 0 && Allows(kJigsawHoleSlides))
            {
                // The hole is found here because Shuffle has just put all tiles home and
                // ReadJigsawStep refuses a hole index beyond the board.
                const uint32_t hole = uint32_t(HolePosition());
                const uint32_t c = hole % columns, r = hole / columns;
                for (uint32_t d = 0; d < kJigsawShuffleTries; ++d)
                {
                    // 0 is up, 1 down, 2 left, 3 right. With 4 columns and the hole at position 5
                    // (column 1, row 1), a 3 swaps it with position 6.
                    const uint32_t direction = DrawQuarter();
                    const bool vertical = direction < 2;
                    if (!Allows(vertical ? kJigsawVertical : kJigsawHorizontal))
                        continue;
                    const int32_t dc = direction == 2 ? -1 : direction == 3 ? 1 : 0;
                    const int32_t dr = direction == 0 ? -1 : direction == 1 ? 1 : 0;
                    // Signed arithmetic lets column 0 minus 1 become -1, which the next test
                    // rejects, instead of wrapping to a huge unsigned number.
                    const int64_t nc = int64_t(c) + dc, nr = int64_t(r) + dr;
                    if (nc < 0 || nr < 0 || nc >= columns || nr >= rows)
                        continue;
                    std::swap(m_Tiles[hole], m_Tiles[uint32_t(nr) * columns + uint32_t(nc)]);
                    return true;
                }
                return false;
            }
            if (LineShifts())
            {
                // A line of one cell has nothing to shift.
                const uint32_t which = DrawQuarter();
                if (which < 2 && Allows(kJigsawVertical) && rows > 1)
                {
                    const uint32_t column = RandomBelow(columns);
                    // The shift runs from 1 to rows - 1, so it never brings the column back to
                    // where it was: 3 rows give 1 or 2. The rows > 1 test also keeps the range
                    // from being 0.
                    ShiftColumn(column, int32_t(1 + RandomBelow(rows - 1)));
                    return true;
                }
                if (which >= 2 && Allows(kJigsawHorizontal) && columns > 1)
                {
                    const uint32_t row = RandomBelow(rows);
                    ShiftRow(row, int32_t(1 + RandomBelow(columns - 1)));
                    return true;
                }
            }
            break;
        case 1:
            if (Allows(kJigsawSwaps))
            {
                const uint32_t a = RandomBelow(count);
                // Swapping a tile with itself would change nothing, so b is drawn again until it
                // differs. On a board of one tile it can't, and the bounded loop ends in false.
                for (uint32_t d = 0; d < kJigsawShuffleTries; ++d)
                    if (const uint32_t b = RandomBelow(count); b != a)
                    {
                        std::swap(m_Tiles[a], m_Tiles[b]);
                        return true;
                    }
                return false;
            }
            break;
        case 2:
            if (Allows(kJigsawTurns))
            {
                SJigsawTile& tile = m_Tiles[RandomBelow(count)];
                tile.m_nTurns = uint8_t((tile.m_nTurns + 1) % 4);
                return true;
            }
            break;
        default:
            if (Allows(kJigsawMirroring))
            {
                m_Tiles[RandomBelow(count)].m_bMirrored ^= 1;
                return true;
            }
            break;
        }
    return false;
}

// Rotates one column; a positive shift moves tiles toward higher rows, and those pushed off one
// end return at the other. With 3 rows and a shift of 1, rows 0, 1, 2 go to rows 1, 2, 0.
void CJigsawRules::ShiftColumn(uint32_t column, int32_t shift)
{
    const uint32_t columns = Columns(), rows = Rows();
    if (!Ready() || column >= columns)
        return;
    // The new order is built aside, since writing straight into m_Tiles would overwrite tiles not
    // yet read.
    std::vector<SJigsawTile> line(rows);
    for (uint32_t j = 0; j < rows; ++j)
        line[WrapLine(int64_t(j) + shift, rows)] = m_Tiles[j * columns + column];
    for (uint32_t j = 0; j < rows; ++j)
        m_Tiles[j * columns + column] = line[j];
}

void CJigsawRules::ShiftRow(uint32_t row, int32_t shift)
{
    const uint32_t columns = Columns();
    if (!Ready() || row >= Rows())
        return;
    std::vector<SJigsawTile> line(columns);
    for (uint32_t i = 0; i < columns; ++i)
        line[WrapLine(int64_t(i) + shift, columns)] = m_Tiles[row * columns + i];
    std::copy(line.begin(), line.end(), m_Tiles.begin() + std::ptrdiff_t(row) * columns);
}

// Moves the hole along its row or column to target; a target on neither, or off the board, changes
// nothing. With 4 columns, the hole at 4 and target 6, it swaps 4 with 5, then 5 with 6: the tiles
// of 5 and 6 end at 4 and 5, the hole at 6.
void CJigsawRules::MoveHoleTo(uint32_t target)
{
    const int32_t hole = HolePosition();
    const uint32_t columns = Columns();
    if (hole < 0 || target >= m_Tiles.size())
        return;
    const uint32_t hc = uint32_t(hole) % columns, hr = uint32_t(hole) / columns;
    const uint32_t tc = target % columns, tr = target / columns;
    if (hc != tc && hr != tr)
        return;
    // One cell at a time from the hole toward target: each tile steps into the hole behind it.
    const int32_t step = hr == tr ? (tc > hc ? 1 : -1) : (tr > hr ? int32_t(columns) : -int32_t(columns));
    for (int64_t p = hole; p != int64_t(target); p += step)
        std::swap(m_Tiles[uint32_t(p)], m_Tiles[uint32_t(p + step)]);
}

// ---- Per frame ----

void CJigsawRules::Update(float dt)
{
    // Runs before the early return because the charges go on whether or not a tile is animating.
    UpdateCharges(dt);
    if (!Animating())
        return;
    m_fProgress += dt * kJigsawAnimationSpeed;
    if (!(m_fProgress > 1.0f))
        return;
    m_dwAnimation = JIGSAW_STILL;
    m_nAnimationFrom = m_nAnimationTo = -1;
    m_fProgress = 0.0f;
    // The tiles were already changed when the click started the animation; checking only now lets
    // the last move be seen before the solved board is announced.
    CheckSolved();
}

void CJigsawRules::EndOfFrame(bool levelHeld)
{
    if (m_pStep && FinishRuleHolds(levelHeld, true))
        RunFinishRule(m_pStep->m_nNextStep, m_pStep->m_nNextLevel);
}

void CJigsawRules::CheckSolved()
{
    // A board solved once shows its picture once.
    if (m_bFinished || !IsSolved())
        return;
    m_bFinished = 1;
    OnSolved(true);
}

// Needs a step. CheckSolved gets here only through IsSolved, which requires one, and PressButton
// tests for it first. Skipping passes false, so it earns no hints.
void CJigsawRules::OnSolved(bool reward)
{
    m_Host.ShowLevelMenu();
    if (reward)
        m_Host.AddHints(m_pStep->m_wHintReward);
    m_Host.PlaySound(m_pStep->m_wSolvedSound);
}

void CJigsawRules::SolveAll()
{
    if (!m_pStep)
        return;
    PutHome();
    // A move under way would draw tiles that are no longer there.
    m_dwAnimation = JIGSAW_STILL;
    m_nAnimationFrom = m_nAnimationTo = -1;
    m_fProgress = 0.0f;
    m_nSelected = -1;
    ClearDrag();
    // Set directly rather than through CheckSolved, so solving this way shows no menu, plays no
    // sound and gives no hints, and a later check doesn't announce the board either.
    m_bFinished = IsSolved() ? 1 : 0;
}

// ---- Buttons ----

void CJigsawRules::ChooseMode(uint32_t chooseCode)
{
    for (const SModeButtons& mode : kModes)
        if (Allows(mode.m_wMoves))
        {
            const bool chosen = mode.m_dwChoose == chooseCode;
            Show(mode.m_dwOn, chosen);
            Show(mode.m_dwChoose, !chosen);
        }
    // A tile picked for a swap must not survive the change of mode: ClickTile refuses other clicks
    // outside swap mode while one is selected.
    m_nSelected = -1;
}

bool CJigsawRules::PressButton(uint32_t code)
{
    if (!m_pStep || InDoorMode() || Animating())
        return false;
    switch (code)
    {
    case MINI_BUTTON_RESTART:
        Shuffle(false);
        m_Host.PlaySound(m_pStep->m_wMoveSound);
        return true;
    case MINI_BUTTON_SOLVE:
        // The picture to look at; the button stays.
        m_Host.ShowLevelMenu();
        m_Host.PlaySound(m_pStep->m_wMoveSound);
        return true;
    case MINI_BUTTON_SKIP:
        // No animation needs stopping here, because the button is refused while one runs.
        PutHome();
        m_nSelected = -1;
        m_bFinished = 1;
        OnSolved(false);
        return true;
    case MINI_BUTTON_LINE:
    case MINI_BUTTON_SWAP:
    case MINI_BUTTON_ROTATE:
    case MINI_BUTTON_FLIP:
        ChooseMode(code);
        m_Host.PlaySound(m_pStep->m_wMoveSound);
        return true;
    default:
        return false;
    }
}

// Gives 1 in the modes where tiles can be dragged, 0 in those that work by clicks alone, and -1
// when no mode is on.
int32_t CJigsawRules::CanPan() const
{
    if (HoleOrLineMode())
        return 1;
    if (SwapMode() || TurnMode() || MirrorMode())
        return 0;
    return -1;
}

// ---- Clicks ----

void CJigsawRules::StartAnimation(uint32_t animation, int32_t from, int32_t to)
{
    m_dwAnimation = animation;
    m_nAnimationFrom = from;
    m_nAnimationTo = to;
    m_fProgress = 0.0f;
}

// Swaps the tile with the hole if they share an edge in an allowed direction. Comparing row and
// column separately matters: with 4 columns, positions 3 and 4 are consecutive but lie at opposite
// ends of two rows, so they are refused.
bool CJigsawRules::SlideIntoHole(uint32_t position)
{
    const int32_t hole = HolePosition();
    if (hole < 0)
        return false;
    const uint32_t columns = Columns();
    const uint32_t c = position % columns, r = position / columns;
    const uint32_t hc = uint32_t(hole) % columns, hr = uint32_t(hole) / columns;
    const bool vertical = Allows(kJigsawVertical) && hc == c && (hr + 1 == r || r + 1 == hr);
    const bool horizontal = Allows(kJigsawHorizontal) && hr == r && (hc + 1 == c || c + 1 == hc);
    if (!vertical && !horizontal)
        return false;
    std::swap(m_Tiles[position], m_Tiles[uint32_t(hole)]);
    StartAnimation(JIGSAW_SLIDING, int32_t(position), hole);
    return true;
}

// Returns true only when the click changed the board. In swap mode the first click just selects a
// tile and returns false; the second swaps the two, or drops the selection if it hits the same
// tile.
bool CJigsawRules::ClickTile(float x, float y)
{
    uint32_t c = 0, r = 0;
    if (InDoorMode() || Animating() || !Ready() || !m_Geometry.HitCell(x, y, Columns(), Rows(), c, r))
        return false;
    const int32_t p = int32_t(r * Columns() + c);
    // HolePosition gives -1 on a board without a hole, which never equals a position.
    if (p == HolePosition())
        return false;
    if (p == m_nSelected)
    {
        m_nSelected = -1;
        return false;
    }
    if (m_nSelected >= 0)
    {
        if (!SwapMode())
            return false;
        if (!Allows(kJigsawSwaps))
        {
            m_nSelected = p;
            return false;
        }
        std::swap(m_Tiles[uint32_t(m_nSelected)], m_Tiles[uint32_t(p)]);
        StartAnimation(JIGSAW_SWAPPING, m_nSelected, p);
    }
    else if (HoleOrLineMode() && m_pStep->m_nHoleTile >= 0 && Allows(kJigsawHoleSlides))
    {
        if (!SlideIntoHole(uint32_t(p)))
            return false;
    }
    else if (SwapMode() && Allows(kJigsawSwaps))
    {
        m_nSelected = p;
        return false;
    }
    else if (TurnMode() && Allows(kJigsawTurns))
    {
        SJigsawTile& tile = m_Tiles[uint32_t(p)];
        tile.m_nTurns = uint8_t((tile.m_nTurns + 1) % 4);
        StartAnimation(JIGSAW_TURNING, p, p);
    }
    else if (MirrorMode() && Allows(kJigsawMirroring))
        m_Tiles[uint32_t(p)].m_bMirrored ^= 1;
    else
        return false;
    m_Host.PlaySound(m_pStep->m_wMoveSound);
    // Mirroring has no animation, so nothing would check the board later. Slides, swaps and turns
    // are left to Update.
    if (!Animating())
        CheckSolved();
    m_nSelected = -1;
    return true;
}

// ---- Dragging ----

void CJigsawRules::MarkHoleDrag(uint32_t column, uint32_t row)
{
    // With the hole in row 0 and the pressed tile in row 2 of the same column, the tiles of rows 1
    // and 2 are marked to go up. These are the tiles MoveHoleTo moves if the drag is released far
    // enough.
    const int32_t hole = HolePosition();
    if (hole < 0)
        return;
    const uint32_t columns = Columns();
    const uint32_t hc = uint32_t(hole) % columns, hr = uint32_t(hole) / columns;
    // The tiles from the hole's neighbour to the pressed one, on the pressed tile's column or row; a hole
    // right beside the pressed tile gives that tile alone.
    if (hc == column && hr < row)
        for (uint32_t j = hr + 1; j <= row; ++j)
            m_Tiles[j * columns + column].m_nDrag |= JIGSAW_DRAG_UP;
    else if (hc == column && hr > row)
        for (uint32_t j = row; j < hr; ++j)
            m_Tiles[j * columns + column].m_nDrag |= JIGSAW_DRAG_DOWN;
    else if (hr == row && hc < column)
        for (uint32_t i = hc + 1; i <= column; ++i)
            m_Tiles[row * columns + i].m_nDrag |= JIGSAW_DRAG_LEFT;
    else if (hr == row && hc > column)
        for (uint32_t i = column; i < hc; ++i)
            m_Tiles[row * columns + i].m_nDrag |= JIGSAW_DRAG_RIGHT;
}

void CJigsawRules::Press(float x, float y)
{
    if (InDoorMode() || Animating() || !Ready())
        return;
    // Comes before the hit test, so a press beside the board or on the hole leaves no drag behind,
    // and Release then plays no sound and moves nothing.
    ClearDrag();
    uint32_t c = 0, r = 0;
    if (!m_Geometry.HitCell(x, y, Columns(), Rows(), c, r) || int32_t(r * Columns() + c) == HolePosition())
        return;
    m_nDragColumn = int32_t(c);
    m_nDragRow = int32_t(r);
    if (HoleMode())
        MarkHoleDrag(c, r);
    m_fDragX = m_fDragY = 0.0f;
    m_fLastX = x;
    m_fLastY = y;
}

void CJigsawRules::Move(float x, float y)
{
    if (InDoorMode() || Animating() || !Ready())
        return;
    m_Geometry.Clamp(x, y, Columns(), Rows());
    const float dx = x - m_fLastX, dy = y - m_fLastY;
    m_fLastX = x;
    m_fLastY = y;
    if (!HoleOrLineMode() || !Allows(kJigsawHoleSlides))
        return;
    const bool line = LineShifts();
    const bool horizontal = Allows(kJigsawHorizontal), vertical = Allows(kJigsawVertical);
    if (m_nDragColumn >= 0 && m_nDragRow >= 0)
    {
        // For line shifts the first movement picks the axis. A mostly horizontal one clears
        // m_nDragColumn, so only the row remains dragged, and a vertical one clears m_nDragRow.
        // For the hole both stay set, because ReleaseHoleSlide needs the pressed tile's full
        // position.
        if (horizontal && std::fabs(dx) > std::fabs(dy))
        {
            m_fDragX += dx;
            if (line)
                m_nDragColumn = -1;
        }
        else if (vertical)
        {
            m_fDragY += dy;
            if (line)
                m_nDragRow = -1;
        }
    }
    else if (m_nDragColumn >= 0 || m_nDragRow >= 0)
    {
        // One of the two was cleared, so the axis is settled: movement counts only along the
        // direction that already has a drag.
        if (horizontal && m_fDragX != 0.0f)
            m_fDragX += dx;
        else if (vertical && m_fDragY != 0.0f)
            m_fDragY += dy;
    }
    // Tiles pushed toward the hole travel one cell at most, whereas a line may be dragged further.
    // With cells 64 wide, a drag of 100 is held at 64.
    if (!line)
    {
        m_fDragX = std::clamp(m_fDragX, -m_Geometry.m_fCellWidth, m_Geometry.m_fCellWidth);
        m_fDragY = std::clamp(m_fDragY, -m_Geometry.m_fCellHeight, m_Geometry.m_fCellHeight);
    }
}

// Turns the drag into a number of whole cells and rotates the dragged line by it. Since Move
// clears the column or the row once the axis is picked, only the line that was really dragged is
// shifted.
bool CJigsawRules::ReleaseLineShift()
{
    if (const int32_t n = ReleaseSteps(m_fDragY, m_Geometry.m_fCellHeight); m_nDragColumn >= 0 && n != 0)
    {
        ShiftColumn(uint32_t(m_nDragColumn), n);
        return true;
    }
    if (const int32_t n = ReleaseSteps(m_fDragX, m_Geometry.m_fCellWidth); m_nDragRow >= 0 && n != 0)
    {
        ShiftRow(uint32_t(m_nDragRow), n);
        return true;
    }
    return false;
}

bool CJigsawRules::ReleaseHoleSlide()
{
    const int32_t hole = HolePosition();
    if (hole < 0 || m_nDragColumn < 0 || m_nDragRow < 0)
        return false;
    const uint32_t columns = Columns();
    const int32_t hc = hole % int32_t(columns), hr = hole / int32_t(columns);
    const int32_t pc = m_nDragColumn, pr = m_nDragRow;
    const uint32_t pressed = uint32_t(pr) * columns + uint32_t(pc);
    // The drag must pass half a cell and point from the pressed tile toward the hole. With cells
    // 64 wide, the hole in column 1 and the pressed tile in column 3 of that row, a drag of -40
    // moves the hole to column 3 and the tiles of columns 2 and 3 one to the left.
    if (Allows(kJigsawHorizontal) && std::fabs(m_fDragX) > m_Geometry.m_fCellWidth / 2.0f && pr == hr)
    {
        if ((m_fDragX < 0.0f && pc > hc) || (m_fDragX > 0.0f && pc < hc))
        {
            MoveHoleTo(pressed);
            return true;
        }
        // There is no need to try the vertical case: the pressed tile is in the hole's row and is
        // not the hole, so it can't be in the hole's column as well.
        return false;
    }
    if (Allows(kJigsawVertical) && std::fabs(m_fDragY) > m_Geometry.m_fCellHeight / 2.0f && pc == hc &&
        ((m_fDragY < 0.0f && pr > hr) || (m_fDragY > 0.0f && pr < hr)))
    {
        MoveHoleTo(pressed);
        return true;
    }
    return false;
}

void CJigsawRules::Release()
{
    if (InDoorMode() || Animating() || !Ready())
        return;
    const bool candidate = m_nDragColumn >= 0 || m_nDragRow >= 0;
    bool moved = false;
    if (LineMode())
        moved = ReleaseLineShift();
    else if (HoleMode())
        moved = ReleaseHoleSlide();
    // The sound answers any press that took hold of a tile, even if the board did not change.
    if (candidate)
        m_Host.PlaySound(m_pStep->m_wMoveSound);
    if (moved)
    {
        // A dragged move starts no animation, so the board is checked here and not in Update.
        CheckSolved();
        m_nSelected = -1;
    }
    ClearDrag();
}

// ---- Saved state ----

void CJigsawRules::WriteState(CBinaryWriter& w)
{
    for (const SJigsawTile& tile : m_Tiles)
    {
        w.U16(tile.m_wHome);
        w.U8(tile.m_bMirrored);
        w.U8(tile.m_nTurns);
        w.U8(tile.m_nDrag);
        w.U8(0);
    }
    w.U8(m_bFinished);
    w.U16(m_nSelected < 0 ? kNoSelection : uint16_t(m_nSelected));
    WriteButtonsAndCountdowns(w);
}

// Needs the step the state was saved with, as that gives the tile count. Everything is read into
// locals and checked first, so a refused state leaves the current board as it was.
bool CJigsawRules::ReadState(CBinaryReader& r)
{
    if (!m_pStep)
        return false;
    const uint32_t count = Count();
    // Tested before the vector is allocated: 24 tiles need 144 bytes.
    if (!r.CanHold(count, kSavedTileBytes))
        return false;
    std::vector<SJigsawTile> tiles(count);
    for (SJigsawTile& tile : tiles)
    {
        r.U16(tile.m_wHome);
        r.U8(tile.m_bMirrored);
        r.U8(tile.m_nTurns);
        r.U8(tile.m_nDrag);
        if (!r.U8(tile.m_nUnused))
            return false;
        // Values out of range are refused here because later code takes them as they are; turns,
        // for instance, count 0 to 3.
        if (tile.m_wHome >= count || tile.m_bMirrored > 1 || tile.m_nTurns > 3)
            return false;
    }
    uint8_t solved = 0;
    uint16_t selected = kNoSelection;
    uint8_t buttons[kMiniGameMaxButtons] = {};
    float countdowns[2] = {};
    r.U8(solved);
    r.U16(selected);
    if (!ReadButtonsAndCountdowns(r, buttons, countdowns))
        return false;
    if (selected != kNoSelection && selected >= count)
        return false;

    m_Tiles = std::move(tiles);
    m_bFinished = solved;
    m_nSelected = selected == kNoSelection ? -1 : int32_t(selected);
    ApplyButtonsAndCountdowns(buttons, countdowns);
    // Not saved: the animation and the drag.
    m_dwAnimation = JIGSAW_STILL;
    m_nAnimationFrom = m_nAnimationTo = -1;
    m_fProgress = 0.0f;
    // The drag marks were read only to keep the layout. No press is under way after loading, so
    // they are cleared.
    ClearDrag();
    RearmFinishRule();
    return true;
}

// ---- Tutorial ----

bool CJigsawRules::IsTutorialStepPassed(const SJigsawStep& step, uint32_t tutorialStep)
{
    const uint16_t moves = step.m_wMoveFlags;
    const bool holeSlides = moves & kJigsawHoleSlides;
    // Line shifts count only together with hole slides and then replace them. With both flags, 17
    // is passed and 18 is not; with hole slides alone it is the reverse.
    const bool lineShifts = holeSlides && (moves & kJigsawLineShifts);
    switch (tutorialStep)
    {
    case 15: // the stars: a mini-game has none
        return true;
    case 16:
        return !(moves & kJigsawSwaps);
    case 17:
        return !holeSlides || lineShifts;
    case 18:
        return !lineShifts;
    case 19:
        return !(moves & kJigsawTurns);
    case 20:
        return !(moves & kJigsawMirroring);
    default:
        return false;
    }
}
