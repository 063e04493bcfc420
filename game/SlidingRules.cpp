/*
 * Parses a sliding-block level and its steps, then plays a step on a live copy of one of its two
 * layouts. ResetBoard copies the layout in use into m_Board, and the pointer and board methods
 * refuse to act until that copy matches the step's size. Press works out how far the piece may go,
 * Move slides an offset within that range, and Release turns the offset into a whole-cell move and
 * tests for the solution. A solution starts the exit animation, which EndOfFrame advances until it
 * raises the finished flag for the finish rule. The layouts keep the target flags while the live
 * board carries the pieces, so the solution test needs both.
 */
#include "game/SlidingRules.h"

#include "base/BinaryIO.h"

#include <algorithm>
#include <cmath>

namespace
{
// The exit animation's progress per tick: 20 ticks.
constexpr float kExitSpeed = 0.05f;
// The smallest piece-kind record: its cell count and its move flags.
constexpr uint64_t kKindRecordMinBytes = 3;

// Takes the fields in the order WriteState writes them, six of 16 bits, which makes the 12 bytes
// of kSlidingCellBytes. No read is checked here; ReadLayout asks the reader once at the end.
void ReadCell(CBinaryReader& r, SSlidingCell& cell)
{
    r.I16(cell.m_nAnchorColumn);
    r.I16(cell.m_nAnchorRow);
    r.U16(cell.m_wTile);
    r.U16(cell.m_wKind);
    r.U16(cell.m_wId);
    r.U16(cell.m_wFlags);
}

// A cell with a piece shows a tile of the picture, has a kind of the step and its anchor on the board; an
// empty cell's other fields are never used.
bool CellFits(const SSlidingCell& cell, const SSlidingStep& step)
{
    if (cell.m_wTile == kSlidingEmpty)
        return true;
    // The product is taken in 32 bits, where even 65535 x 65535 fits. A picture of 4 x 3 tiles
    // accepts tiles 0 to 11.
    return uint32_t(cell.m_wTile) < uint32_t(step.m_wPictureColumns) * step.m_wPictureRows &&
           cell.m_wKind < step.m_Kinds.size() && cell.m_nAnchorColumn >= 0 && cell.m_nAnchorColumn < step.m_wColumns &&
           cell.m_nAnchorRow >= 0 && cell.m_nAnchorRow < step.m_wRows;
}

// A layout of C x R cells, each fitting the step.
bool ReadLayout(CBinaryReader& r, const SSlidingStep& step, std::vector<SSlidingCell>& layout)
{
    // The step's board size must be read before its layouts, since it alone tells how many cells
    // follow. The count is checked against the remaining bytes before the vector grows, so a
    // corrupt size is refused without a huge allocation.
    const uint64_t count = uint64_t(step.m_wColumns) * step.m_wRows;
    if (!r.CanHold(count, kSlidingCellBytes))
        return false;
    layout.assign(size_t(count), SSlidingCell{});
    for (SSlidingCell& cell : layout)
        ReadCell(r, cell);
    return r.Ok();
}

bool LayoutFits(const std::vector<SSlidingCell>& layout, const SSlidingStep& step)
{
    return std::all_of(layout.begin(), layout.end(), [&](const SSlidingCell& cell) { return CellFits(cell, step); });
}
} // namespace

bool ReadSlidingLevel(CBinaryReader& r, SSlidingLevel& level)
{
    r.U32(level.m_dwBackgroundObject);
    return r.U32(level.m_dwBoardObject);
}

// The fields depend on those before them: the picture's size gives the length of the tile mask,
// the board's size that of both layouts. On a refusal the step may be left partly filled, so a
// caller must not use it.
bool ReadSlidingStep(CBinaryReader& r, SSlidingStep& s, uint32_t stepCount, uint32_t levelCount,
                     const char16_t** reason)
{
    if (!r.U16(s.m_wPictureColumns) || !r.U16(s.m_wPictureRows))
        return RefusePart(reason, u"short");
    if (!s.m_wPictureColumns || !s.m_wPictureRows)
        return RefusePart(reason, u"a count of 0");
    const uint64_t tiles = uint64_t(s.m_wPictureColumns) * s.m_wPictureRows;
    if (!r.ArrayU16(s.m_TileMask, tiles))
        return RefusePart(reason, u"short");
    uint16_t kinds = 0;
    // The kinds vary in length, so only their smallest size can be checked here; each shape's own
    // count is checked again when it is reached.
    if (!r.U16(kinds) || !r.CanHold(kinds, kKindRecordMinBytes))
        return RefusePart(reason, u"short");
    s.m_Kinds.assign(kinds, SSlidingKind{});
    for (SSlidingKind& kind : s.m_Kinds)
    {
        uint16_t cells = 0;
        if (!r.U16(cells) || !r.CanHold(cells, kSlidingShapeCellBytes))
            return RefusePart(reason, u"short");
        kind.m_Shape.assign(cells, SSlidingOffset{});
        for (SSlidingOffset& offset : kind.m_Shape)
        {
            // Bytes 0-1 the column, 4-5 the row; the others are not used.
            r.I16(offset.m_nColumn);
            r.Skip(2);
            r.I16(offset.m_nRow);
            // With this skip a record takes 2 + 2 + 2 + 6 = 12 bytes, the kSlidingShapeCellBytes
            // that the count was checked with.
            r.Skip(6);
        }
        if (!r.U8(kind.m_nMoveFlags))
            return RefusePart(reason, u"short");
    }
    if (!r.U16(s.m_wColumns) || !r.U16(s.m_wRows))
        return RefusePart(reason, u"short");
    if (!s.m_wColumns || !s.m_wRows)
        return RefusePart(reason, u"a count of 0");
    if (!ReadLayout(r, s, s.m_Start) || !r.U32(s.m_dwStartExit) || !ReadLayout(r, s, s.m_Easier) ||
        !r.U32(s.m_dwEasierExit))
        return RefusePart(reason, u"short");
    r.Name(s.m_szPicture, false);
    r.I32(s.m_nNextStep);
    r.I32(s.m_nNextLevel);
    r.U32(s.m_dwUnused15);
    r.U16(s.m_wMoveSound);
    r.U16(s.m_wSolvedSound);
    if (!r.U16(s.m_wHintReward))
        return RefusePart(reason, u"short");
    // Play indexes the kinds and the picture by these cells, so both layouts are checked, not just
    // the one a step starts with.
    if (!LayoutFits(s.m_Start, s) || !LayoutFits(s.m_Easier, s))
        return RefusePart(reason, u"a layout cell with a tile, a kind or an anchor out of range");
    return CheckStepFlow(s.m_nNextStep, s.m_nNextLevel, stepCount, levelCount, reason);
}

CSlidingRules::CSlidingRules(IMiniGameHost& host, SSharedInfos* random, uint32_t& mode)
    : CMiniGameRules(host, random, mode, kSlidingButtons)
{
}

bool CSlidingRules::Ready() const
{
    // The size test catches a board left from a step of another size: after SetStep, a 30-cell
    // board is not ready for a 6 x 6 step until ResetBoard copies the new layout.
    return m_pStep && !m_Board.empty() && m_Board.size() == size_t(Columns()) * Rows();
}

// Needs a step: the pointer is used unchecked, so callers test m_pStep or Ready() first.
const std::vector<SSlidingCell>& CSlidingRules::Layout() const
{
    return m_bEasier ? m_pStep->m_Easier : m_pStep->m_Start;
}

uint32_t CSlidingRules::ExitDirection() const
{
    return m_pStep ? (m_bEasier ? m_pStep->m_dwEasierExit : m_pStep->m_dwStartExit) : 0;
}

// Null stands for every reason a cell has no piece to move: no matching board, an index beyond it,
// an empty cell or an unknown kind. The pointer leads into the step's own list, so it must not
// outlive the step.
const SSlidingKind* CSlidingRules::KindOf(uint32_t cell) const
{
    if (!Ready() || cell >= m_Board.size() || m_Board[cell].m_wTile == kSlidingEmpty)
        return nullptr;
    const uint16_t kind = m_Board[cell].m_wKind;
    return kind < m_pStep->m_Kinds.size() ? &m_pStep->m_Kinds[kind] : nullptr;
}

void CSlidingRules::ClearDrag()
{
    m_nDragH = m_nDragV = -1;
    m_fDragX = m_fDragY = 0.0f;
    m_fMinX = m_fMaxX = m_fMinY = m_fMaxY = 0.0f;
}

// ---- Play ----

void CSlidingRules::ResetBoard(bool full)
{
    // m_bEasier is left as it is, so a restart after the solve button deals the easier layout
    // again.
    m_bFinished = 0;
    m_bSolved = 0;
    m_fProgress = 0.0f;
    m_Mode = kMiniGameModePlaying;
    ClearDrag();
    if (full)
        RearmFinishRule();
    if (m_pStep)
        m_Board = Layout();
    else
        m_Board.clear();
    ResetButtons(full);
}

void CSlidingRules::Update(float dt)
{
    UpdateCharges(dt);
}

void CSlidingRules::EndOfFrame(float dt, bool levelHeld)
{
    if (!m_pStep)
        return;
    // The rule comes before the animation, so a finish raised further down is first seen by the
    // rule in the next call.
    if (FinishRuleHolds(levelHeld, true))
    {
        RunFinishRule(m_pStep->m_nNextStep, m_pStep->m_nNextLevel);
        return;
    }
    if (!m_bSolved)
        return;
    // dt counts ticks: a frame of 2 ticks adds 0.1. m_bSolved stays set at the end, which keeps
    // the pointer and the buttons blocked.
    m_fProgress += dt * kExitSpeed;
    if (m_fProgress > 1.0f)
    {
        m_bFinished = 1;
        m_fProgress = 0.0f;
    }
}

void CSlidingRules::Press(float x, float y)
{
    if (InDoorMode() || m_bSolved || !Ready())
        return;
    // Clearing before the hit test means a press on an empty cell or beside the board leaves
    // nothing dragged.
    ClearDrag();
    uint32_t c = 0, r = 0;
    if (m_Geometry.HitCell(x, y, Columns(), Rows(), c, r))
    {
        const uint32_t cell = r * Columns() + c;
        if (KindOf(cell))
        {
            int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
            GetDragRange(cell, minX, maxX, minY, maxY);
            // The range turns from cells into virtual units: -2 to 1 cells of width 50 allow
            // offsets from -100 to 50.
            m_fMinX = float(minX) * m_Geometry.m_fCellWidth;
            m_fMaxX = float(maxX) * m_Geometry.m_fCellWidth;
            m_fMinY = float(minY) * m_Geometry.m_fCellHeight;
            m_fMaxY = float(maxY) * m_Geometry.m_fCellHeight;
            // A piece free on both axes becomes the candidate of both, and Move settles on one. A
            // piece that is stuck becomes neither, so Release then stays silent.
            if (minX != 0 || maxX != 0)
                m_nDragH = int32_t(cell);
            if (minY != 0 || maxY != 0)
                m_nDragV = int32_t(cell);
        }
    }
    m_fLastX = x;
    m_fLastY = y;
}

void CSlidingRules::Move(float x, float y)
{
    if (InDoorMode() || m_bSolved || !Ready())
        return;
    m_Geometry.Clamp(x, y, Columns(), Rows());
    const float dx = x - m_fLastX, dy = y - m_fLastY;
    // The last point is updated even when nothing is dragged, so each call measures only the
    // motion since the previous one.
    m_fLastX = x;
    m_fLastY = y;
    const int32_t dragged = DraggedCell();
    const SSlidingKind* kind = dragged >= 0 ? KindOf(uint32_t(dragged)) : nullptr;
    if (!kind)
        return;
    const bool rangeX = m_fMinX != 0.0f || m_fMaxX != 0.0f, rangeY = m_fMinY != 0.0f || m_fMaxY != 0.0f;
    // The first motion taken locks the axis by dropping the other candidate, so a drag never turns
    // a corner into cells GetDragRange did not test. With both axes open, the larger motion
    // decides and a tie goes to the vertical.
    if ((kind->m_nMoveFlags & kSlidingHorizontal) && rangeX && m_nDragH >= 0 && std::fabs(dx) > std::fabs(dy))
    {
        m_nDragV = -1;
        // The offset stops at the range's ends: at 30 in a range of -100 to 50, a motion of 40
        // gives 50, not 70.
        m_fDragX = std::max(m_fMinX, std::min(m_fDragX + dx, m_fMaxX));
    }
    else if ((kind->m_nMoveFlags & kSlidingVertical) && rangeY && m_nDragV >= 0)
    {
        m_nDragH = -1;
        m_fDragY = std::max(m_fMinY, std::min(m_fDragY + dy, m_fMaxY));
    }
}

void CSlidingRules::Release()
{
    if (InDoorMode() || m_bSolved || !Ready())
        return;
    const int32_t dragged = DraggedCell();
    int32_t dx = 0, dy = 0;
    // The axis lock leaves at most one offset non-zero. It must exceed half a cell to count: with
    // cells 50 high, 25 lets the piece fall back.
    if (std::fabs(m_fDragY) > m_Geometry.m_fCellHeight / 2.0f)
        dy = ReleaseSteps(m_fDragY, m_Geometry.m_fCellHeight);
    else if (std::fabs(m_fDragX) > m_Geometry.m_fCellWidth / 2.0f)
        dx = ReleaseSteps(m_fDragX, m_Geometry.m_fCellWidth);
    const bool moved = dragged >= 0 && (dx != 0 || dy != 0) && MovePiece(uint32_t(dragged), dx, dy);
    // The sound answers the end of any drag, including one whose piece falls back to its place.
    if (dragged >= 0)
        m_Host.PlaySound(m_pStep->m_wMoveSound);
    // Only a real move can solve the puzzle, so a layout is not tested when it is dealt.
    if (moved && IsSolved())
    {
        m_bSolved = 1;
        if (!m_bEasier)
            m_Host.AddHints(m_pStep->m_wHintReward);
        m_Host.PlaySound(m_pStep->m_wSolvedSound);
    }
    ClearDrag();
}

bool CSlidingRules::PressButton(uint32_t code)
{
    if (!m_pStep || InDoorMode() || m_bSolved)
        return false;
    switch (code)
    {
    case MINI_BUTTON_RESTART:
        ResetBoard(false);
        break;
    case MINI_BUTTON_SOLVE:
        // The easier layout, for the rest of the step.
        m_bEasier = 1;
        Show(MINI_BUTTON_SOLVE, false);
        Show(MINI_BUTTON_SOLVE_CHARGING, false);
        BurstAtButton(MINI_BUTTON_SOLVE);
        // m_bEasier must be set by now, because ResetBoard chooses the layout by it.
        ResetBoard(false);
        break;
    case MINI_BUTTON_SKIP:
        // Finishes without setting m_bSolved, so no exit animation runs.
        m_bFinished = 1;
        break;
    default:
        return false;
    }
    m_Host.PlaySound(m_pStep->m_wMoveSound);
    return true;
}

// ---- The board's rules ----

bool CSlidingRules::CanMoveBy(uint32_t cell, int32_t dx, int32_t dy) const
{
    const SSlidingKind* kind = KindOf(cell);
    if (!kind)
        return false;
    const SSlidingCell& piece = m_Board[cell];
    const int64_t columns = Columns(), rows = Rows();
    // The piece's place comes from its anchor and its kind's shape, not from the board cells that
    // carry its id, so MovePiece has to keep the anchors right. Only the destination is tested; a
    // longer way must be tried cell by cell, as GetDragRange does.
    for (const SSlidingOffset& o : kind->m_Shape)
    {
        const int64_t c = int64_t(piece.m_nAnchorColumn) + o.m_nColumn + dx;
        const int64_t r = int64_t(piece.m_nAnchorRow) + o.m_nRow + dy;
        if (c < 0 || c >= columns || r < 0 || r >= rows)
            return false;
        const SSlidingCell& there = m_Board[size_t(r * columns + c)];
        // Cells with the piece's own id count as free, else a two-cell piece could not shift by
        // one onto its own second cell.
        if (there.m_wTile != kSlidingEmpty && there.m_wId != piece.m_wId)
            return false;
    }
    return true;
}

void CSlidingRules::GetDragRange(uint32_t cell, int32_t& minX, int32_t& maxX, int32_t& minY, int32_t& maxY) const
{
    minX = maxX = minY = maxY = 0;
    const SSlidingKind* kind = KindOf(cell);
    if (!kind)
        return;
    const SSlidingCell& piece = m_Board[cell];
    const int32_t anchorC = piece.m_nAnchorColumn, anchorR = piece.m_nAnchorRow;
    const int32_t columns = int32_t(Columns()), rows = int32_t(Rows());
    // The walks stop at the first place where the whole piece does not fit.
    if (kind->m_nMoveFlags & kSlidingHorizontal)
    {
        // On an empty row of 6, a piece with offsets 0 and 1 anchored at column 2 gets minX -2. To
        // the right it fits at 3 and 4 but would reach column 6 from 5, so maxX is 2. Zero is
        // always within the range.
        for (int32_t c = anchorC - 1; c >= 0 && CanMoveBy(cell, c - anchorC, 0); --c)
            --minX;
        for (int32_t c = anchorC + 1; c <= columns - 1 && CanMoveBy(cell, c - anchorC, 0); ++c)
            ++maxX;
    }
    if (kind->m_nMoveFlags & kSlidingVertical)
    {
        for (int32_t r = anchorR - 1; r >= 0 && CanMoveBy(cell, 0, r - anchorR); --r)
            --minY;
        for (int32_t r = anchorR + 1; r <= rows - 1 && CanMoveBy(cell, 0, r - anchorR); ++r)
            ++maxY;
    }
}

// Tests only the board's edges: a foreign piece at the destination would be overwritten. Callers
// must pass a move within GetDragRange, as Release does through the limited offset.
bool CSlidingRules::MovePiece(uint32_t cell, int32_t dx, int32_t dy)
{
    if (!Ready() || cell >= m_Board.size() || m_Board[cell].m_wTile == kSlidingEmpty)
        return false;
    const uint16_t id = m_Board[cell].m_wId;
    const int64_t columns = Columns(), rows = Rows();
    std::vector<uint32_t> cells;
    // All cells are collected and tested before the first is written, which is what leaves the
    // board untouched on a refusal.
    for (uint32_t i = 0; i < m_Board.size(); ++i)
    {
        if (m_Board[i].m_wTile == kSlidingEmpty || m_Board[i].m_wId != id)
            continue;
        // Every cell must land on the board, or the piece does not move at all.
        const int64_t c = int64_t(i % columns) + dx, r = int64_t(i / columns) + dy;
        if (c < 0 || c >= columns || r < 0 || r >= rows)
            return false;
        cells.push_back(i);
    }
    // Old and new places may overlap, so the moved cells are taken from a copy: a piece on columns
    // 2 and 3 moving right by one writes 3 and 4, and column 3 has already been emptied.
    const std::vector<SSlidingCell> before = m_Board;
    // The cells left behind are empty, flags included: a key-piece flag left there would count as covering
    // a target the piece no longer covers.
    for (uint32_t i : cells)
        m_Board[i] = SSlidingCell{-1, -1, kSlidingEmpty, kSlidingEmpty, kSlidingEmpty, 0};
    for (uint32_t i : cells)
    {
        SSlidingCell moved = before[i];
        // Each cell carries its own copy of the anchor, and all must shift with the piece, since
        // CanMoveBy starts from whichever cell was pressed.
        moved.m_nAnchorColumn = int16_t(moved.m_nAnchorColumn + dx);
        moved.m_nAnchorRow = int16_t(moved.m_nAnchorRow + dy);
        const int64_t c = int64_t(i % columns) + dx, r = int64_t(i / columns) + dy;
        m_Board[size_t(r * columns + c)] = moved;
    }
    return true;
}

bool CSlidingRules::IsSolved() const
{
    if (!Ready())
        return false;
    const std::vector<SSlidingCell>& layout = Layout();
    for (size_t i = 0; i < layout.size() && i < m_Board.size(); ++i)
        if ((layout[i].m_wFlags & kSlidingTarget) && !(m_Board[i].m_wFlags & kSlidingKeyPiece))
            return false;
    return true;
}

// ---- Saved state ----

void CSlidingRules::WriteState(CBinaryWriter& w)
{
    // No cell count is written; ReadState takes it from the step, so a block fits only a step with
    // the same board size.
    for (const SSlidingCell& cell : m_Board)
    {
        w.I16(cell.m_nAnchorColumn);
        w.I16(cell.m_nAnchorRow);
        w.U16(cell.m_wTile);
        w.U16(cell.m_wKind);
        w.U16(cell.m_wId);
        w.U16(cell.m_wFlags);
    }
    w.U8(m_bEasier);
    // A puzzle saved during its exit is saved unfinished; the live flag stays as it is.
    w.U8(m_bFinished && m_bSolved ? 1 : 0);
    WriteButtonsAndCountdowns(w);
}

bool CSlidingRules::ReadState(CBinaryReader& r)
{
    if (!m_pStep)
        return false;
    // Everything is read into locals and checked first; the live state changes only once the last
    // read has succeeded.
    std::vector<SSlidingCell> board;
    if (!ReadLayout(r, *m_pStep, board) || !LayoutFits(board, *m_pStep))
        return false;
    uint8_t easier = 0, finished = 0;
    uint8_t buttons[kMiniGameMaxButtons] = {};
    float countdowns[2] = {};
    r.U8(easier);
    r.U8(finished);
    if (!ReadButtonsAndCountdowns(r, buttons, countdowns))
        return false;
    m_Board = std::move(board);
    m_bEasier = easier;
    m_bFinished = finished;
    // The exit animation does not resume: a state saved during it returns as an unfinished board
    // with the key piece on its targets.
    m_bSolved = 0;
    m_fProgress = 0.0f;
    ClearDrag();
    ApplyButtonsAndCountdowns(buttons, countdowns);
    RearmFinishRule();
    return true;
}
