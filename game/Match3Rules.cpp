/*
 * Runs a match-three board, from reading its step to dealing, moves, scoring and saving. The flow
 * hangs on m_dwAnimation: a swap or a slid line leads to removal, removal to gravity and a fall,
 * and the fall either to another removal or to rest, with FinishAnimation choosing what follows.
 * Cell states go along with it, since matching counts only settled or already matched gems. Press,
 * Move, Release and ClickCell refuse input while something is animating. Update moves the time on,
 * and EndOfFrame then applies the finish rule and steps the popups that carry the points.
 */
#include "game/Match3Rules.h"

#include "base/BinaryIO.h"
#include "game/RandomSource.h"

#include <algorithm>
#include <cmath>

namespace
{
// Animation speeds, progress per tick.
constexpr float kSpeedSnapBack = 0.15f;
constexpr float kSpeedSwap = 0.15f;
// An animation ends once its progress passes 1. At one tick a frame a swap ends on the seventh, 7
// * 0.15 = 1.05, and a failed swap takes fourteen, enough for a way there and back at the same
// pace.
constexpr float kSpeedSwapFailed = 0.075f;
constexpr float kSpeedFall = 0.05f;
constexpr float kSpeedRemoval = 0.125f;
// The hint sparkle: particle texture 1, envelope 0, three seconds; its shape is the step's + 16.
constexpr uint32_t kSparkleTexture = 1;
constexpr uint32_t kSparkleEnvelope = 0;
constexpr float kSparkleLife = 3.0f;
// Bytes of a saved cell.
constexpr uint64_t kSavedCellBytes = 16;

// States without a speed get 0, so their progress stands still and they never end by themselves.
float AnimationSpeed(uint32_t animation)
{
    switch (animation)
    {
    case MATCH3_SNAP_BACK:
        return kSpeedSnapBack;
    case MATCH3_SWAPPING:
        return kSpeedSwap;
    case MATCH3_SWAP_FAILED:
        return kSpeedSwapFailed;
    case MATCH3_FALLING_IN:
        return kSpeedFall;
    case MATCH3_REMOVING:
        return kSpeedRemoval;
    default:
        return 0.0f;
    }
}
} // namespace

// Only the last read is tested, which relies on the reader failing every read after one that ran
// short. The same holds for the longer list in ReadMatch3Step.
bool ReadMatch3Level(CBinaryReader& r, SMatch3Level& level)
{
    r.U32(level.m_dwBackgroundObject);
    r.U32(level.m_dwBoardObject);
    r.F32(level.m_fAnchorX);
    return r.F32(level.m_fAnchorY);
}

// The reads follow the stored order, so none can be moved or left out, not even the unused fields.
// The values are checked only after the whole record is in.
bool ReadMatch3Step(CBinaryReader& r, SMatch3Step& s, uint32_t stepCount, uint32_t levelCount, const char16_t** reason)
{
    r.U8(s.m_nPictureColumns);
    r.U8(s.m_nPictureRows);
    r.U8(s.m_nColumns);
    r.U8(s.m_nRows);
    r.U8(s.m_nKinds);
    r.U8(s.m_nFirstKind);
    r.U8(s.m_nMoveFlags);
    r.U32(s.m_dwHighlightColor);
    r.Name(s.m_szPicture, false);
    r.U8(s.m_bDrawBoard);
    r.U8(s.m_nHintShape);
    r.F32(s.m_fHintDelay);
    r.U32(s.m_dwUnused13);
    r.I32(s.m_nNextStep);
    r.I32(s.m_nNextLevel);
    r.U32(s.m_dwUnused16);
    r.I32(s.m_nPointsPerGem);
    r.I32(s.m_nGoal);
    r.I32(s.m_nTutorialNumber);
    r.F32(s.m_fPopupSeconds);
    r.U16(s.m_wMoveSound);
    r.U16(s.m_wGoalSound);
    r.U16(s.m_wMatchSound);
    if (!r.U16(s.m_wHintReward))
        return RefusePart(reason, u"short");
    // These counts are used as divisors and sizes later: a kind count of 0 would break the wrap in
    // NewBoard, and a column count of 0 the split of an index into column and row.
    if (!s.m_nPictureColumns || !s.m_nPictureRows || !s.m_nColumns || !s.m_nRows || !s.m_nKinds)
        return RefusePart(reason, u"a count of 0");
    // Kinds are tile numbers of the picture. A picture of 4 by 2 has tiles 0 to 7, so first kind 5
    // with three kinds passes and with four is refused.
    if (uint32_t(s.m_nFirstKind) + s.m_nKinds > uint32_t(s.m_nPictureColumns) * s.m_nPictureRows)
        return RefusePart(reason, u"gem kinds beyond the picture");
    // No run can form on a board narrower and lower than three: the redeal for a board without moves would
    // never end.
    if (s.m_nColumns < 3 && s.m_nRows < 3)
        return RefusePart(reason, u"a board where no run can form");
    return CheckStepFlow(s.m_nNextStep, s.m_nNextLevel, stepCount, levelCount, reason);
}

CMatch3Rules::CMatch3Rules(IMiniGameHost& host, SSharedInfos* random, uint32_t& mode)
    : CMiniGameRules(host, random, mode, kMatch3Buttons)
{
}

// Three floats are copied, so the caller's array may go away afterwards.
void CMatch3Rules::SetPopupPosition(const float* position)
{
    std::copy(position, position + 3, m_vPopupPosition);
}

// The size test ties the cells to the bound step: after a change to a step of another size, the
// old cells do not count as a board until NewBoard has dealt one.
bool CMatch3Rules::Ready() const
{
    return m_pStep && m_pStep->m_nKinds != 0 && m_Cells.size() == size_t(Columns()) * Rows() && !m_Cells.empty();
}

// With first kind 5 and three kinds this draws 5, 6 or 7. It needs a step with at least one kind,
// which NewBoard and Ready() see to.
uint16_t CMatch3Rules::DrawKind()
{
    return uint16_t(m_pStep->m_nFirstKind + RandomBelow(m_pStep->m_nKinds));
}

void CMatch3Rules::PlaySound(uint16_t sound)
{
    m_Host.PlaySound(sound);
}

// The two drag fields form one state: both at -1 is no drag, both set is a press whose line is not
// chosen yet, and one set names the dragged column or row.
void CMatch3Rules::ClearDrag()
{
    m_nDragColumn = m_nDragRow = -1;
    m_fDragX = m_fDragY = 0.0f;
}

// A handle of 0 means no sparkle, so this can be called at any time and more than once.
void CMatch3Rules::DestroySparkle()
{
    if (m_dwSparkle)
        m_Host.DestroyEmitter(m_dwSparkle);
    m_dwSparkle = 0;
}

// ---- Dealing ----

void CMatch3Rules::NewBoard(bool full)
{
    // A full deal starts a step: it also clears popups and score and arms the finish rule again. A
    // deal that is not full, used by the restart button and for a board without moves, keeps the
    // score and the popups on their way.
    ClearDrag();
    m_bFinished = 0;
    m_wSelected = kMatch3NoCell;
    m_Mode = kMiniGameModePlaying;
    if (full)
    {
        // A popup of the step before would count in this one.
        ClearPopups();
        RearmFinishRule();
    }
    // With nothing to deal from, the empty cell list makes Ready() false, and the rest of the
    // rules then stand aside.
    if (!m_pStep || !m_pStep->m_nKinds)
    {
        m_Cells.clear();
        return;
    }
    // A board that allows both starts in swap mode.
    if (SwapAllowed())
    {
        // A mode's two buttons are a pair: the ON one shows that the mode is active, the other
        // offers to switch to it.
        Show(MINI_BUTTON_SWAP_ON, true);
        Show(MINI_BUTTON_SWAP, false);
    }
    if (LineSlideAllowed())
    {
        // The line mode is active at first only when swapping is not allowed; otherwise its button
        // offers the switch.
        Show(MINI_BUTTON_LINE_ON, !SwapAllowed());
        Show(MINI_BUTTON_LINE, SwapAllowed());
    }
    ResetButtons(full);
    GameRandomReseed(m_pRandom);

    const uint32_t columns = Columns(), rows = Rows();
    const uint32_t first = m_pStep->m_nFirstKind, kinds = m_pStep->m_nKinds;
    m_Cells.assign(size_t(columns) * rows, SMatch3Cell{});
    // Steps to the next kind and wraps within the allowed range: with kinds 5 to 7, 7 gives (7 - 5
    // + 1) % 3 + 5 = 5.
    const auto next = [first, kinds](uint16_t k) { return uint16_t((k - first + 1) % kinds + first); };
    const auto leftPair = [&](uint32_t c, uint32_t r, uint16_t k) {
        return c >= 2 && m_Cells[Index(c - 1, r)].m_wKind == k && m_Cells[Index(c - 2, r)].m_wKind == k;
    };
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
        {
            // Gems are dealt from the top left, so only the two to the left and the two above can
            // complete a run. The left is tested again because the step away from the upper pair
            // may land on the left one: with kinds 5 to 7, 6 6 on the left, 5 5 above and 5 drawn,
            // it goes to 6, then 7. Three kinds suffice to avoid every run; with fewer one may
            // stay, and it is removed after the fall.
            uint16_t k = DrawKind();
            if (leftPair(c, r, k))
                k = next(k);
            if (r >= 2 && m_Cells[Index(c, r - 1)].m_wKind == k && m_Cells[Index(c, r - 2)].m_wKind == k)
                k = next(k);
            if (leftPair(c, r, k))
                k = next(k);
            SMatch3Cell& cell = m_Cells[Index(c, r)];
            cell.m_wKind = k;
            cell.m_dwState = MATCH3_FALLING;
            // The distance still to fall. With eight rows of height 64 a gem of the top row starts
            // 8.5 * 64 = 544 above its place and one of the bottom row 96, so the board comes in
            // stretched out and closes up.
            cell.m_fFall = (float(rows - r) + 0.5f) * m_Geometry.m_fCellHeight;
        }
    if (full)
        m_nScore = 0;
    m_nTargetA = m_nTargetB = -1;
    // The deal ends in a fall, and it is the end of that fall in FinishAnimation that looks for
    // runs and possible moves for the first time.
    m_dwAnimation = MATCH3_FALLING_IN;
    m_fProgress = 0.0f;
    m_fSnapStart = 0.0f;
    m_fIdle = 0.0f;
    DestroySparkle();
}

// ---- Per frame ----

void CMatch3Rules::Update(float dt)
{
    // Set by FinishAnimation in an earlier frame, or restored with a saved game. The player keeps
    // the score through this new deal.
    if (m_bNoMoves)
    {
        NewBoard(false);
        m_bNoMoves = 0;
    }
    // The charges run on even while there is no board.
    UpdateCharges(dt);
    if (!Ready())
        return;
    // The hint timer also runs through a failed swap, which brings the player no further, but
    // stands still during the other animations. When it runs out during a drag it starts over
    // without a sparkle, so the next one is a full delay away.
    if (!m_bFinished && (m_dwAnimation == MATCH3_IDLE || m_dwAnimation == MATCH3_SWAP_FAILED))
    {
        m_fIdle += dt;
        if (m_fIdle > m_pStep->m_fHintDelay)
        {
            m_fIdle = 0.0f;
            if (m_nDragColumn < 0 && m_nDragRow < 0)
                SpawnHintSparkle();
        }
    }
    if (m_dwAnimation == MATCH3_IDLE)
        return;
    // What passes beyond 1 is dropped: FinishAnimation sets the progress back to 0, and the next
    // animation begins in full.
    m_fProgress += dt * AnimationSpeed(m_dwAnimation);
    if (m_fProgress > 1.0f)
        FinishAnimation();
}

// Picks one of the gems that CountPossibleMoves marked, each with the same chance. Without marked
// gems nothing is shown.
void CMatch3Rules::SpawnHintSparkle()
{
    uint32_t marked = 0;
    for (const SMatch3Cell& cell : m_Cells)
        marked += cell.m_bHint ? 1 : 0;
    if (marked == 0)
        return;
    uint32_t m = 1 + RandomBelow(marked);
    // The counter goes down only on marked gems, because the first test skips the rest: with four
    // marked and 3 drawn, the third one in board order gets the sparkle.
    for (uint32_t i = 0; i < m_Cells.size(); ++i)
    {
        if (!m_Cells[i].m_bHint || --m != 0)
            continue;
        float at[3];
        m_Geometry.CellCentre(i % Columns(), i / Columns(), at);
        // The sparkle before it goes first, as only one handle is kept.
        DestroySparkle();
        m_dwSparkle =
            m_Host.SpawnStar(at, kSparkleTexture, uint32_t(m_pStep->m_nHintShape) + 16, kSparkleEnvelope, kSparkleLife);
        return;
    }
}

// Chooses what follows the animation that just ended. A line that snapped back or a swap that
// failed leaves the hint timer as it is, since the board has not changed.
void CMatch3Rules::FinishAnimation()
{
    const uint32_t animation = m_dwAnimation;
    if (animation != MATCH3_SNAP_BACK && animation != MATCH3_SWAP_FAILED)
        m_fIdle = 0.0f;
    switch (animation)
    {
    case MATCH3_SWAPPING:
        // The cells were exchanged when the swap began and the move was found valid then, so
        // FindMatches has a run to mark.
        m_dwAnimation = MATCH3_REMOVING;
        FindMatches();
        break;
    case MATCH3_FALLING_IN:
        // Settling comes before the search, because FindMatches passes over cells that are still
        // falling.
        for (SMatch3Cell& cell : m_Cells)
            if (cell.m_dwState == MATCH3_FALLING)
            {
                cell.m_dwState = MATCH3_SETTLED;
                cell.m_fFall = 0.0f;
            }
        if (FindMatches() != 0)
            m_dwAnimation = MATCH3_REMOVING;
        else
        {
            m_dwAnimation = MATCH3_IDLE;
            // A board at rest must offer a move. If none is left the text is queued and the new
            // deal waits for the next Update; the count also renews the hint marks.
            if (CountPossibleMoves() == 0)
            {
                m_Host.QueueText(m_Host.TutorialText(kMatch3NoMovesEntry));
                m_bNoMoves = 1;
            }
        }
        break;
    case MATCH3_REMOVING:
        // ApplyGravity puts the gems into their final cells at once; the fall that follows only
        // brings their offsets down to 0.
        m_dwAnimation = MATCH3_FALLING_IN;
        ApplyGravity();
        break;
    default:
        m_dwAnimation = MATCH3_IDLE;
        break;
    }
    m_fProgress = 0.0f;
    m_fSnapStart = 0.0f;
}

// The finish rule goes before the popups. A popup that reaches the goal calls CheckGoal from
// StepPopups, so the rule can act on it in the next frame at the earliest.
void CMatch3Rules::EndOfFrame(float dt, bool levelHeld)
{
    if (!m_pStep)
        return;
    if (FinishRuleHolds(levelHeld, true))
        RunFinishRule(m_pStep->m_nNextStep, m_pStep->m_nNextLevel);
    StepPopups(dt, m_nScore, m_pStep->m_nGoal, [this] { return CheckGoal(); });
}

// ---- The board's rules ----

uint32_t CMatch3Rules::FindMatches()
{
    // Marks every gem in a run of three or more, pays for them in one popup, and returns how many
    // were newly marked. The points are not added to the score here; the popup carries them.
    if (!Ready())
        return 0;
    const uint32_t columns = Columns(), rows = Rows();
    uint32_t marked = 0;
    std::vector<uint32_t> run;
    // One line: cells still falling are passed over without ending the run.
    const auto walk = [&](uint32_t length, auto cellAt) {
        run.clear();
        uint16_t kind = 0;
        for (uint32_t i = 0; i < length; ++i)
        {
            const uint32_t index = cellAt(i);
            const SMatch3Cell& cell = m_Cells[index];
            // Gems already matched still take part, so one gem can belong to a run along its row
            // and another along its column.
            if (cell.m_dwState != MATCH3_SETTLED && cell.m_dwState != MATCH3_MATCHED)
                continue;
            if (run.empty() || cell.m_wKind != kind)
            {
                // Another kind ends the run, and this cell begins the next one.
                run.assign(1, index);
                kind = cell.m_wKind;
            }
            else
                run.push_back(index);
            if (run.size() < 3)
                continue;
            // From the third gem on, the whole run is gone over again, but only new marks count: a
            // run of four marks three and then one. Two runs of three that share a gem give five,
            // not six.
            for (uint32_t k : run)
                if (m_Cells[k].m_dwState != MATCH3_MATCHED)
                {
                    m_Cells[k].m_dwState = MATCH3_MATCHED;
                    ++marked;
                }
        }
    };
    for (uint32_t r = 0; r < rows; ++r)
        walk(columns, [&](uint32_t i) { return Index(i, r); });
    for (uint32_t c = 0; c < columns; ++c)
        walk(rows, [&](uint32_t i) { return Index(c, i); });
    if (marked != 0)
    {
        // Five gems at 10 points make a popup of 50. The product is taken in 64 bits, so that a
        // large value is limited to INT32_MAX instead of overflowing.
        const int64_t points = int64_t(marked) * m_pStep->m_nPointsPerGem;
        AddPopup(m_vPopupPosition, AddPoints(0, points, INT32_MAX), m_pStep->m_fPopupSeconds);
        CheckGoal();
        PlaySound(m_pStep->m_wMatchSound);
    }
    return marked;
}

// True only for the call that finishes the step. The finished flag stops later calls, so the goal
// sound and the hint reward come once even though this is called after each match and from the
// popups.
bool CMatch3Rules::CheckGoal()
{
    if (!m_pStep || m_bFinished || m_nScore < m_pStep->m_nGoal)
        return false;
    m_bFinished = 1;
    PlaySound(m_pStep->m_wGoalSound);
    m_Host.AddHints(m_pStep->m_wHintReward);
    return true;
}

// Works in two passes: first the remaining gems sink and the removed ones rise to the top of their
// column, then the removed ones become new gems. It expects each gem that stays to be settled and
// each that goes to be matched.
void CMatch3Rules::ApplyGravity()
{
    if (!Ready())
        return;
    const uint32_t columns = Columns(), rows = Rows();
    const float h = m_Geometry.m_fCellHeight;
    for (uint32_t c = 0; c < columns; ++c)
    {
        // k is the lowest place not yet filled. It moves up only when a settled gem takes it, so
        // it never lies above j.
        int64_t k = int64_t(rows) - 1;
        for (int64_t j = int64_t(rows) - 1; j >= 0; --j)
        {
            if (m_Cells[Index(c, uint32_t(j))].m_dwState != MATCH3_SETTLED)
                continue;
            if (j != k)
            {
                SMatch3Cell& moving = m_Cells[Index(c, uint32_t(j))];
                // The state and the distance are set before the exchange, so they travel with the
                // gem. With five rows and rows 3 and 4 removed, the gem of row 2 goes to row 4 and
                // falls two cells.
                moving.m_dwState = MATCH3_FALLING;
                moving.m_fFall = float(k - j) * h;
                std::swap(m_Cells[Index(c, uint32_t(j))], m_Cells[Index(c, uint32_t(k))]);
            }
            --k;
        }
    }
    // The removed gems are at the top now; each comes back as a new gem as far above as were removed.
    for (uint32_t c = 0; c < columns; ++c)
    {
        uint32_t n = 0;
        for (int64_t row = int64_t(rows) - 1; row >= 0; --row)
        {
            SMatch3Cell& cell = m_Cells[Index(c, uint32_t(row))];
            if (cell.m_dwState != MATCH3_MATCHED)
                continue;
            ++n;
            cell.m_dwState = MATCH3_FALLING;
            // In the same example rows 1 and 0 get new gems. Row 1 counts 1 and falls (1 + 1)
            // cells, row 0 counts 2 and falls (0 + 2), so both come down level with the gems below
            // them.
            cell.m_fFall = float(row + n) * h;
            cell.m_wKind = DrawKind();
        }
    }
}

// Tells whether a gem of this kind would complete a run if it stood at (column, row). The board is
// not changed; p and q are the two cells that exchange gems. The flags choose the directions that
// count.
bool CMatch3Rules::MakesRun(uint16_t kind, uint32_t column, uint32_t row, int32_t p, int32_t q, bool alongRow,
                            bool alongColumn) const
{
    const int64_t columns = Columns(), rows = Rows();
    // Cells of kind next to (column, row) one way, at most two, passing over cells that are not settled.
    const auto count = [&](int64_t dc, int64_t dr) {
        uint32_t n = 0;
        for (int64_t c = column + dc, r = row + dr; n < 2 && c >= 0 && c < columns && r >= 0 && r < rows;
             c += dc, r += dr)
        {
            const int64_t index = r * columns + c;
            // What lies at p or q is about to change places, so its present kind must not count,
            // and the line ends there.
            if (index == p || index == q)
                break;
            const SMatch3Cell& cell = m_Cells[size_t(index)];
            if (cell.m_dwState != MATCH3_SETTLED)
                continue;
            if (cell.m_wKind != kind)
                break;
            ++n;
        }
        return n;
    };
    // The placed gem is the third of the run, so two neighbours are enough, on one side or one on
    // each. Two equal gems to the left and one to the right give 3 and also pass.
    return (alongRow && count(-1, 0) + count(1, 0) >= 2) || (alongColumn && count(0, -1) + count(0, 1) >= 2);
}

// Returns the number of gems that can begin a move, not the number of moves, and leaves their
// marks in m_bHint for the sparkle. FinishAnimation takes 0 as a board without moves.
uint32_t CMatch3Rules::CountPossibleMoves()
{
    if (!Ready())
        return 0;
    for (SMatch3Cell& cell : m_Cells)
        cell.m_bHint = 0;
    const uint32_t columns = Columns(), rows = Rows();
    const auto kindAt = [&](uint32_t index) { return m_Cells[index].m_wKind; };
    // q's kind at p makes a run: q can move there; and p's at q.
    const auto test = [&](uint32_t pc, uint32_t pr, uint32_t qc, uint32_t qr, bool alongRow, bool alongColumn) {
        // Both directions of an exchange are tried, and the mark goes to the gem that would
        // complete the run, wherever it stands now.
        const uint32_t p = Index(pc, pr), q = Index(qc, qr);
        if (MakesRun(kindAt(q), pc, pr, int32_t(p), int32_t(q), alongRow, alongColumn))
            m_Cells[q].m_bHint = 1;
        if (MakesRun(kindAt(p), qc, qr, int32_t(p), int32_t(q), alongRow, alongColumn))
            m_Cells[p].m_bHint = 1;
    };
    const bool freeSlide = LineSlideAllowed() && !HeldToOne();
    // A slide held to one place is tested as an exchange of neighbours, just like a swap. Only the
    // right and lower neighbours are tried, since each pair is tested both ways.
    if (SwapAllowed() || (LineSlideAllowed() && HeldToOne()))
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c)
            {
                if (c + 1 < columns)
                    test(c, r, c + 1, r, true, true);
                if (r + 1 < rows)
                    test(c, r, c, r + 1, true, true);
            }
    if (freeSlide)
    {
        // A slide can bring any cell of a line to any place of it: runs across the line.
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t a = 0; a < columns; ++a)
                for (uint32_t b = a + 1; b < columns; ++b)
                    test(a, r, b, r, false, true);
        // A slide of a column changes which of its gems stands in each row, so only runs along the
        // rows count here. Along the column itself the order stays the same except at the wrap,
        // which is handled below.
        for (uint32_t c = 0; c < columns; ++c)
            for (uint32_t a = 0; a < rows; ++a)
                for (uint32_t b = a + 1; b < rows; ++b)
                    test(c, a, c, b, true, false);
        // Runs along a line through its wrap-around.
        if (columns > 3)
            for (uint32_t r = 0; r < rows; ++r)
            {
                // A row 6 6 5 7 6 becomes 6 6 6 5 7 when slid by one, so its last gem is marked;
                // the mirrored case marks the first. A line of three is left out, as all three
                // would already be a run.
                const uint16_t last = kindAt(Index(columns - 1, r)), head = kindAt(Index(0, r));
                if (kindAt(Index(0, r)) == last && kindAt(Index(1, r)) == last)
                    m_Cells[Index(columns - 1, r)].m_bHint = 1;
                if (kindAt(Index(columns - 2, r)) == head && kindAt(Index(columns - 1, r)) == head)
                    m_Cells[Index(0, r)].m_bHint = 1;
            }
        if (rows > 3)
            for (uint32_t c = 0; c < columns; ++c)
            {
                const uint16_t last = kindAt(Index(c, rows - 1)), head = kindAt(Index(c, 0));
                if (kindAt(Index(c, 0)) == last && kindAt(Index(c, 1)) == last)
                    m_Cells[Index(c, rows - 1)].m_bHint = 1;
                if (kindAt(Index(c, rows - 2)) == head && kindAt(Index(c, rows - 1)) == head)
                    m_Cells[Index(c, 0)].m_bHint = 1;
            }
    }
    // Counted at the end, because the tests above may mark one gem several times.
    uint32_t marked = 0;
    for (const SMatch3Cell& cell : m_Cells)
        marked += cell.m_bHint ? 1 : 0;
    return marked;
}

// Tries a slide without changing the board, so that Release can decide between keeping it and
// snapping back. A shift to the right or down is positive.
bool CMatch3Rules::LineSlideMakesRun(bool column, uint32_t line, int32_t shift) const
{
    if (!Ready())
        return false;
    const uint32_t columns = Columns(), rows = Rows();
    const uint32_t length = column ? rows : columns;
    if (line >= (column ? columns : rows))
        return false;
    // The line as the release would leave it: the cell at i goes to i + shift.
    std::vector<const SMatch3Cell*> moved(length);
    // The sum is taken in 64 bits with its sign, so a shift of -1 from place 0 is -1 and wraps to
    // the last place. In a line of five, place 4 shifted by 1 goes to 0.
    for (uint32_t i = 0; i < length; ++i)
        moved[WrapLine(int64_t(i) + shift, length)] = &m_Cells[column ? Index(line, i) : Index(i, line)];
    const auto settled = [](const SMatch3Cell* cell, uint16_t kind) {
        return cell->m_dwState == MATCH3_SETTLED && cell->m_wKind == kind;
    };
    // Along the line.
    for (uint32_t i = 0; i + 2 < length; ++i)
    {
        // The kind comes from the first of the three, so for that gem the test only asks whether
        // it is settled.
        const uint16_t kind = moved[i]->m_wKind;
        if (settled(moved[i], kind) && settled(moved[i + 1], kind) && settled(moved[i + 2], kind))
            return true;
    }
    // Across it, with the neighbouring lines as they are.
    const uint32_t across = column ? columns : rows;
    for (uint32_t i = 0; i < length; ++i)
    {
        const SMatch3Cell* cell = moved[i];
        if (cell->m_dwState != MATCH3_SETTLED)
            continue;
        // Reaches only into the other lines; the cell on the slid line itself is the moved gem,
        // counted by the 1 that n starts with.
        const auto at = [&](int64_t other) {
            return &m_Cells[column ? Index(uint32_t(other), i) : Index(i, uint32_t(other))];
        };
        uint32_t n = 1;
        for (int64_t k = int64_t(line) - 1; k >= 0 && settled(at(k), cell->m_wKind); --k)
            ++n;
        for (int64_t k = int64_t(line) + 1; k < int64_t(across) && settled(at(k), cell->m_wKind); ++k)
            ++n;
        if (n >= 3)
            return true;
    }
    return false;
}

// The line is built in a copy first, since writing in place would overwrite gems not moved yet.
// Whole cells move, so the state and the hint mark stay with their gem.
void CMatch3Rules::RotateLine(bool column, uint32_t line, int32_t shift)
{
    const uint32_t length = column ? Rows() : Columns();
    std::vector<SMatch3Cell> copy(length);
    for (uint32_t i = 0; i < length; ++i)
        copy[WrapLine(int64_t(i) + shift, length)] = m_Cells[column ? Index(line, i) : Index(i, line)];
    for (uint32_t i = 0; i < length; ++i)
        m_Cells[column ? Index(line, i) : Index(i, line)] = copy[i];
}

// Removes all gems of the most common kind as if they had matched. The rest then follows the
// ordinary path of removal and fall.
void CMatch3Rules::Solve()
{
    if (!Ready())
        return;
    const uint32_t tiles = uint32_t(m_pStep->m_nPictureColumns) * m_pStep->m_nPictureRows;
    // At least one counter is kept, so that the search for the largest has something to point at.
    std::vector<uint32_t> counts(std::max<uint32_t>(tiles, 1), 0);
    for (const SMatch3Cell& cell : m_Cells)
        if (cell.m_wKind < counts.size())
            ++counts[cell.m_wKind];
    // The most common kind; the lowest on a tie.
    const uint16_t kind = uint16_t(std::max_element(counts.begin(), counts.end()) - counts.begin());
    uint32_t marked = 0;
    for (SMatch3Cell& cell : m_Cells)
        if (cell.m_wKind == kind)
        {
            cell.m_dwState = MATCH3_MATCHED;
            ++marked;
        }
    m_dwAnimation = MATCH3_REMOVING;
    if (marked != 0)
    {
        // Twelve gems at 10 points give a popup of 120. No match sound is played here; PressButton
        // plays the move sound after this.
        AddPopup(m_vPopupPosition, AddPoints(0, int64_t(marked) * m_pStep->m_nPointsPerGem, INT32_MAX),
                 m_pStep->m_fPopupSeconds);
        CheckGoal();
    }
}

// ---- Input ----

void CMatch3Rules::Press(float x, float y)
{
    // A press only notes the cell, with both column and row set, because the direction is not
    // known yet. A press beside the board leaves no line to drag.
    if (InDoorMode() || Animating() || !LineSlideAllowed() || !Ready())
        return;
    uint32_t c = 0, r = 0;
    if (m_Geometry.HitCell(x, y, Columns(), Rows(), c, r))
    {
        m_nDragColumn = int32_t(c);
        m_nDragRow = int32_t(r);
    }
    else
        m_nDragColumn = m_nDragRow = -1;
    m_fDragX = m_fDragY = 0.0f;
    m_fLastX = x;
    m_fLastY = y;
}

void CMatch3Rules::Move(float x, float y)
{
    // Unlike Press, this asks for the line mode to be active, so in swap mode a press never turns
    // into a slide.
    if (InDoorMode() || Animating() || !LineSlideAllowed() || !Ready() || !IsShown(MINI_BUTTON_LINE_ON))
        return;
    // The pointer is held to the board, so a drag that leaves it stops growing at the edge.
    m_Geometry.Clamp(x, y, Columns(), Rows());
    const float dx = x - m_fLastX, dy = y - m_fLastY;
    m_fLastX = x;
    m_fLastY = y;
    if (m_nDragColumn >= 0 && m_nDragRow >= 0)
    {
        // The first move decides which line is dragged.
        if (std::fabs(dy) >= std::fabs(dx))
        {
            m_nDragRow = -1;
            m_fDragY += dy;
        }
        else
        {
            m_nDragColumn = -1;
            m_fDragX += dx;
        }
    }
    else if (m_nDragRow >= 0 && m_fDragX != 0.0f)
        m_fDragX += dx;
    else if (m_nDragColumn >= 0 && m_fDragY != 0.0f)
        m_fDragY += dy;
    if (HeldToOne())
    {
        // Where a slide may go one place only, a drag of 90 on cells 64 wide stays at 64.
        const float w = m_Geometry.m_fCellWidth, h = m_Geometry.m_fCellHeight;
        m_fDragX = std::max(-w, std::min(m_fDragX, w));
        m_fDragY = std::max(-h, std::min(m_fDragY, h));
    }
    // The sparkle stands at a fixed place and would no longer lie on its gem.
    DestroySparkle();
}

void CMatch3Rules::Release()
{
    if (InDoorMode() || Animating() || !LineSlideAllowed() || !Ready())
        return;
    // Remembered before ClearDrag, because the sound at the end is played for each press that took
    // a line or a cell, even when nothing moved.
    const bool candidate = m_nDragColumn >= 0 || m_nDragRow >= 0;
    const float w = m_Geometry.m_fCellWidth, h = m_Geometry.m_fCellHeight;
    bool column = false;
    uint32_t line = 0;
    int32_t shift = 0;
    float offset = 0.0f;
    // The line must have gone more than half a cell: at a height of 64 a drag of 33 counts and one
    // of 32 does not. Below that the shift stays 0 and the drag is simply dropped.
    if (m_nDragColumn >= 0 && std::fabs(m_fDragY) > h / 2.0f)
    {
        column = true;
        line = uint32_t(m_nDragColumn);
        shift = ReleaseSteps(m_fDragY, h);
        offset = m_fDragY;
    }
    else if (m_nDragRow >= 0 && std::fabs(m_fDragX) > w / 2.0f)
    {
        line = uint32_t(m_nDragRow);
        shift = ReleaseSteps(m_fDragX, w);
        offset = m_fDragX;
    }
    if (shift != 0)
    {
        // The slide is tested before the board changes. A good one goes directly to removal,
        // because the drag has already shown the movement; a poor one is animated back from where
        // it was let go.
        if (LineSlideMakesRun(column, line, shift))
        {
            RotateLine(column, line, shift);
            m_dwAnimation = MATCH3_REMOVING;
            FindMatches();
        }
        else
            StartSnapBack(column, line, offset);
        m_wSelected = kMatch3NoCell;
    }
    if (candidate)
        PlaySound(m_pStep->m_wMoveSound);
    ClearDrag();
}

// The meaning of the targets differs here from a swap: A is the column or -1, B the row or -1, and
// ReadState checks them that way. The offset has to be saved because Release clears the drag right
// after.
void CMatch3Rules::StartSnapBack(bool column, uint32_t line, float offset)
{
    m_dwAnimation = MATCH3_SNAP_BACK;
    m_nTargetA = column ? int32_t(line) : -1;
    m_nTargetB = column ? -1 : int32_t(line);
    m_fSnapStart = offset;
}

// True only when a swap begins, even one that will fail; choosing or dropping a gem returns false.
bool CMatch3Rules::ClickCell(float x, float y)
{
    if (InDoorMode() || Animating() || !Ready() || !SwapAllowed() || !IsShown(MINI_BUTTON_SWAP_ON))
        return false;
    uint32_t c = 0, r = 0;
    if (!m_Geometry.HitCell(x, y, Columns(), Rows(), c, r))
        return false;
    const uint32_t f = Index(c, r);
    // A second click on the chosen gem lets it go.
    if (f == m_wSelected)
    {
        m_wSelected = kMatch3NoCell;
        return false;
    }
    // An index beyond the board counts as no choice, which also keeps it from being used below.
    if (m_wSelected == kMatch3NoCell || m_wSelected >= m_Cells.size())
    {
        m_wSelected = uint16_t(f);
        return false;
    }
    const uint32_t s = m_wSelected, sc = s % Columns(), sr = s / Columns();
    // The shared row or column must be tested too: on a board five wide, cells 4 and 5 follow each
    // other but lie at the end of one row and the start of the next.
    const bool neighbours = (sr == r && (sc + 1 == c || c + 1 == sc)) || (sc == c && (sr + 1 == r || r + 1 == sr));
    if (!neighbours)
    {
        m_wSelected = uint16_t(f);
        return false;
    }
    const uint16_t fKind = m_Cells[f].m_wKind, sKind = m_Cells[s].m_wKind;
    // Each gem is tried at the other's place. Two of one kind are refused first, since their
    // exchange would leave the board as it was.
    const bool valid = fKind != sKind && (MakesRun(fKind, sc, sr, int32_t(f), int32_t(s), true, true) ||
                                          MakesRun(sKind, c, r, int32_t(f), int32_t(s), true, true));
    StartSwap(s, f, valid);
    return true;
}

// A valid swap changes the cells at once and the animation only shows the way, so a game saved in
// between already holds the new order. A failed one leaves the cells alone and ends in rest.
void CMatch3Rules::StartSwap(uint32_t a, uint32_t b, bool valid)
{
    if (valid)
    {
        std::swap(m_Cells[a], m_Cells[b]);
        m_dwAnimation = MATCH3_SWAPPING;
    }
    else
        m_dwAnimation = MATCH3_SWAP_FAILED;
    m_nTargetA = int32_t(a);
    m_nTargetB = int32_t(b);
    m_wSelected = kMatch3NoCell;
    // After a failed swap the hint is still true, so its sparkle stays.
    if (valid)
        DestroySparkle();
    PlaySound(m_pStep->m_wMoveSound);
    ClearDrag();
}

bool CMatch3Rules::PressButton(uint32_t code)
{
    if (!m_pStep)
        return false;
    switch (code)
    {
    case MINI_BUTTON_RESTART:
        // The score survives a restart by the button, as this is not a full deal.
        NewBoard(false);
        PlaySound(m_pStep->m_wMoveSound);
        // A solve charge that is still running keeps its time; only one standing at 0 under the
        // charging button begins again.
        if (IsShown(MINI_BUTTON_SOLVE_CHARGING) && m_Host.Countdown(MINI_GAME_SOLVE) == 0.0f)
            RestartSolveCharge();
        return true;
    case MINI_BUTTON_SOLVE:
        Solve();
        PlaySound(m_pStep->m_wMoveSound);
        RestartSolveCharge();
        return true;
    case MINI_BUTTON_SKIP:
        // Skipping ends the step without CheckGoal, so there is neither goal sound nor hint
        // reward.
        m_bFinished = 1;
        PlaySound(m_pStep->m_wMoveSound);
        return true;
    case MINI_BUTTON_LINE:
    case MINI_BUTTON_SWAP: {
        // Both codes set both pairs of buttons, with opposite values, so exactly one mode is
        // active afterwards. A pair is touched only when the step allows its mode.
        const bool line = code == MINI_BUTTON_LINE;
        if (LineSlideAllowed())
        {
            Show(MINI_BUTTON_LINE_ON, line);
            Show(MINI_BUTTON_LINE, !line);
        }
        if (SwapAllowed())
        {
            Show(MINI_BUTTON_SWAP_ON, !line);
            Show(MINI_BUTTON_SWAP, line);
        }
        // A drag belongs to the line mode and a chosen gem to the swap mode, so neither may
        // outlive the switch.
        ClearDrag();
        m_wSelected = kMatch3NoCell;
        PlaySound(m_pStep->m_wMoveSound);
        return true;
    }
    default:
        return false;
    }
}

// Three answers: 1 while lines are slid, 0 while gems are swapped, and -1 when neither mode is
// active and the caller has to decide.
int32_t CMatch3Rules::CanPan() const
{
    if (IsShown(MINI_BUTTON_LINE_ON))
        return 1;
    if (IsShown(MINI_BUTTON_SWAP_ON))
        return 0;
    return -1;
}

// ---- Saved state ----

void CMatch3Rules::WriteState(CBinaryWriter& w)
{
    // Each cell takes 4 + 2 + 2 + 4 + 1 + 1 + 2 = 16 bytes, zeros filling the gaps, which must
    // agree with kSavedCellBytes and the reads in ReadState. The number of cells is not written;
    // the reader takes it from the step.
    for (const SMatch3Cell& cell : m_Cells)
    {
        w.F32(cell.m_fFall);
        w.I16(int16_t(cell.m_wKind));
        w.U16(0);
        w.U32(cell.m_dwState);
        w.U8(cell.m_bHint);
        w.U8(0);
        w.U16(0);
    }
    w.U32(m_dwAnimation);
    w.I32(m_nTargetA);
    w.I32(m_nTargetB);
    w.F32(m_fSnapStart);
    w.I32(m_nScore);
    w.U8(m_bFinished);
    w.U8(m_bNoMoves);
    w.U16(m_wSelected);
    WriteButtonsAndCountdowns(w);
}

// Everything goes into locals and is checked before the first member changes, so a refused state
// leaves the running game as it was. The right step must be bound already, as it sets the size of
// the board.
bool CMatch3Rules::ReadState(CBinaryReader& r)
{
    if (!m_pStep)
        return false;
    const uint32_t columns = Columns(), rows = Rows(), count = columns * rows;
    const uint32_t tiles = uint32_t(m_pStep->m_nPictureColumns) * m_pStep->m_nPictureRows;
    // Asked before the cells are allocated: a board of 8 by 8 needs 1024 bytes.
    if (!r.CanHold(count, kSavedCellBytes))
        return false;
    std::vector<SMatch3Cell> cells(count);
    for (SMatch3Cell& cell : cells)
    {
        int16_t kind = 0;
        uint16_t pad16 = 0;
        uint8_t pad8 = 0;
        r.F32(cell.m_fFall);
        r.I16(kind);
        r.U16(pad16);
        r.U32(cell.m_dwState);
        r.U8(cell.m_bHint);
        r.U8(pad8);
        if (!r.U16(pad16))
            return false;
        // Kinds are held to the tiles of the picture, not to the kinds that the step deals.
        if (kind < 0 || uint32_t(kind) >= tiles || cell.m_dwState > MATCH3_MATCHED)
            return false;
        cell.m_wKind = uint16_t(kind);
    }
    uint32_t animation = 0;
    int32_t a = -1, b = -1, score = 0;
    float snap = 0.0f;
    uint8_t finished = 0, noMoves = 0;
    uint16_t selected = kMatch3NoCell;
    uint8_t buttons[kMiniGameMaxButtons] = {};
    float countdowns[2] = {};
    r.U32(animation);
    r.I32(a);
    r.I32(b);
    r.F32(snap);
    r.I32(score);
    r.U8(finished);
    r.U8(noMoves);
    r.U16(selected);
    if (!ReadButtonsAndCountdowns(r, buttons, countdowns) || animation > MATCH3_REMOVING)
        return false;
    // The targets name cells, or the snapping column and row.
    const auto within = [](int32_t v, uint32_t n) { return v >= -1 && v < int64_t(n); };
    // -1 stands for no target, so it is allowed here; the tests below are stricter where an
    // animation needs its targets.
    if (!within(a, count) || !within(b, count))
        return false;
    if (animation == MATCH3_SNAP_BACK && (!within(a, columns) || !within(b, rows)))
        return false;
    // Both swap animations name two cells, so -1 is refused for either.
    if ((animation == MATCH3_SWAPPING || animation == MATCH3_SWAP_FAILED) && (a < 0 || b < 0))
        return false;
    if (selected != kMatch3NoCell && selected >= count)
        return false;

    // Nothing from here on can fail, so the members change together.
    m_Cells = std::move(cells);
    m_dwAnimation = animation;
    m_nTargetA = a;
    m_nTargetB = b;
    m_fSnapStart = snap;
    m_nScore = score;
    m_bFinished = finished;
    m_bNoMoves = noMoves;
    m_wSelected = selected;
    ApplyButtonsAndCountdowns(buttons, countdowns);
    // Not saved: the animation's progress, the idle timer, the popups and the drag.
    m_fProgress = 0.0f;
    // An animation that was under way when the game was saved starts again from its beginning.
    m_fIdle = 0.0f;
    ClearPopups();
    ClearDrag();
    DestroySparkle();
    RearmFinishRule();
    return true;
}

// True means that the tutorial leaves the step out. Step 41 belongs to swapping, 42 to free slides
// and 43 to slides held to one place: a step that only allows swaps shows 41 and passes over the
// other two.
bool CMatch3Rules::IsTutorialStepPassed(const SMatch3Step& step, uint32_t tutorialStep)
{
    const bool line = step.m_nMoveFlags & kMatch3LineSlide, held = step.m_nMoveFlags & kMatch3HeldToOne;
    switch (tutorialStep)
    {
    case 39: // its number is never shown
    case 40: // the stars: a mini-game has none
        return true;
    case 41:
        return !(step.m_nMoveFlags & kMatch3Swap);
    case 42:
        return !(line && !held);
    case 43:
        return !held;
    default:
        return false;
    }
}
