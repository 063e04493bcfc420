/*
 * Runs the part of a mini-game that lies outside its board: which buttons show, when the solve and
 * skip charges complete, what follows a finished game and how points enter the score. The
 * countdowns live in the host; UpdateCharges runs them down and swaps a charging button for its
 * ready one. FinishRuleHolds tells whether the end may be acted on, and RunFinishRule then acts
 * once, until RearmFinishRule clears its latch. A restore takes two calls, a read into the
 * caller's buffers and then an apply, so the rules stay unchanged until the second. The free
 * functions and SBoardGeometry keep no state of the game.
 */
#include "game/MiniGameRules.h"

#include "base/BinaryIO.h"
#include "game/RandomSource.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Where the bar shows the solve and the skip button, as parts of the virtual screen.
constexpr float kButtonX = 0.95f;
constexpr float kSolveButtonY = 0.77f;
constexpr float kSkipButtonY = 0.89f;
// The burst a button gets: particle texture 1, envelope 3, two seconds; its shape is the game state's.
constexpr uint32_t kBurstTexture = 1;
constexpr uint32_t kBurstEnvelope = 3;
constexpr float kBurstLife = 2.0f;
} // namespace

bool RefusePart(const char16_t** reason, const char16_t* why)
{
    if (reason)
        *reason = why;
    return false;
}

bool CheckStepFlow(int32_t nextStep, int32_t nextLevel, uint32_t stepCount, uint32_t levelCount,
                   const char16_t** reason)
{
    if (nextStep != -1 && (nextStep < 0 || uint32_t(nextStep) >= stepCount))
        return RefusePart(reason, u"a next step that is not a step of the level");
    // With 10 levels, 10 passes as the end of the game and 11 is refused, whereas a next step must
    // stay strictly below its count.
    if (levelCount != kUncheckedLevels && nextLevel != -1 && (nextLevel < 0 || uint32_t(nextLevel) > levelCount))
        return RefusePart(reason, u"a next level that is not a level of the game");
    return true;
}

uint32_t WrapLine(int64_t value, uint32_t n)
{
    // The remainder takes the sign of the value: -1 on a line of 5 gives -1, which the next line
    // lifts to 4. An n of 0 would divide by zero.
    const int64_t m = value % int64_t(n);
    return uint32_t(m < 0 ? m + n : m);
}

int32_t ReleaseSteps(float offset, float cellSize)
{
    // The negated comparison also turns away a cell size that is NaN.
    if (!(cellSize > 0.0f) || !std::isfinite(offset))
        return 0;
    const double cells = std::fabs(double(offset)) / cellSize;
    if (!(cells > 0.5))
        return 0;
    // Halves go down: 1.5 gives 1, 1.6 gives 2.
    const double n = std::min(std::ceil(cells - 0.5), double(std::numeric_limits<int32_t>::max()));
    // The size was capped at the largest int32_t, so both the cast and the negation fit. An offset
    // of -32 with cells of 20 is 1.6 cells, ceil(1.1) gives 2, and the result is -2.
    return offset < 0.0f ? -int32_t(n) : int32_t(n);
}

float PhaseStep(float dt, float seconds)
{
    if (!(seconds > 0.0f) || !std::isfinite(seconds))
        return std::numeric_limits<float>::infinity();
    // 30 ticks make a second: one tick of a two-second phase is 1/60 of it.
    return dt / 30.0f / seconds;
}

// ---- Board geometry ----

void SBoardGeometry::CellCentre(uint32_t column, uint32_t row, float* out) const
{
    out[0] = m_fOriginX + float(column) * m_fCellWidth + m_fCellWidth / 2.0f + m_fOffsetX;
    out[1] = m_fOriginY + float(row) * m_fCellHeight + m_fCellHeight / 2.0f + m_fOffsetY;
    out[2] = 0.0f;
}

bool SBoardGeometry::HitCell(float x, float y, uint32_t columns, uint32_t rows, uint32_t& column, uint32_t& row) const
{
    if (!(m_fCellWidth > 0.0f) || !(m_fCellHeight > 0.0f))
        return false;
    const float left = m_fOriginX + m_fOffsetX, top = m_fOriginY + m_fOffsetY;
    for (uint32_t c = 0; c < columns; ++c)
    {
        // Neighbouring cells compute their common edge with the same expression, so they meet
        // without a gap or overlap. A point exactly on the edge belongs to neither.
        const float x0 = left + float(c) * m_fCellWidth, x1 = left + float(c + 1) * m_fCellWidth;
        if (!(x > x0 && x < x1))
            continue;
        for (uint32_t r = 0; r < rows; ++r)
        {
            const float y0 = top + float(r) * m_fCellHeight, y1 = top + float(r + 1) * m_fCellHeight;
            if (y > y0 && y < y1)
            {
                column = c;
                row = r;
                return true;
            }
        }
        // Columns do not overlap, so once x lies in this one no later column can match.
        return false;
    }
    return false;
}

void SBoardGeometry::Clamp(float& x, float& y, uint32_t columns, uint32_t rows) const
{
    const float left = m_fOriginX + m_fOffsetX, top = m_fOriginY + m_fOffsetY;
    const float right = left + float(columns) * m_fCellWidth, bottom = top + float(rows) * m_fCellHeight;
    // A point from outside lands exactly on the edge, which HitCell counts as in no cell.
    x = std::max(left, std::min(x, right));
    y = std::max(top, std::min(y, bottom));
}

// ---- The rules ----

CMiniGameRules::CMiniGameRules(IMiniGameHost& host, SSharedInfos* random, uint32_t& mode, uint32_t buttonCount)
    : m_Host(host), m_pRandom(random), m_Mode(mode), m_dwButtonCount(std::min(buttonCount, kMiniGameMaxButtons))
{
}

bool CMiniGameRules::IsShown(uint32_t code) const
{
    // Codes beyond the game's own buttons, such as the tutorial pictures or MINI_BUTTON_NONE, read
    // as hidden instead of running past m_Buttons.
    return code < m_dwButtonCount && m_Buttons[code] != 0;
}

void CMiniGameRules::Show(uint32_t code, bool shown)
{
    if (code < m_dwButtonCount)
        m_Buttons[code] = shown ? 1 : 0;
}

uint32_t CMiniGameRules::ShownButtons(uint32_t* out) const
{
    uint32_t n = 0;
    for (uint32_t code = 0; code < m_dwButtonCount; ++code)
        if (m_Buttons[code])
            out[n++] = code;
    return n;
}

void CMiniGameRules::ResetButtons(bool full)
{
    Show(MINI_BUTTON_RESTART, true);
    Show(MINI_BUTTON_UNUSED, false);
    // A reset that is not full leaves the solve and skip buttons as they were, so a charge already
    // earned is kept.
    if (!full)
        return;
    // Only the buttons change here. The countdowns need StartCountdowns as well: with a countdown
    // at 0, UpdateCharges skips the charge and its charging button would stay.
    Show(MINI_BUTTON_SOLVE, false);
    Show(MINI_BUTTON_SKIP, false);
    Show(MINI_BUTTON_SOLVE_CHARGING, true);
    Show(MINI_BUTTON_SKIP_CHARGING, true);
}

void CMiniGameRules::StartCountdowns()
{
    m_Host.Countdown(MINI_GAME_SOLVE) = m_Host.Charge(MINI_GAME_SOLVE);
    m_Host.Countdown(MINI_GAME_SKIP) = m_Host.Charge(MINI_GAME_SKIP);
}

void CMiniGameRules::UpdateCharges(float dt)
{
    const struct
    {
        EMiniGameCharge m_Charge;
        uint32_t m_dwReady, m_dwCharging;
    } charges[2] = {{MINI_GAME_SOLVE, MINI_BUTTON_SOLVE, MINI_BUTTON_SOLVE_CHARGING},
                    {MINI_GAME_SKIP, MINI_BUTTON_SKIP, MINI_BUTTON_SKIP_CHARGING}};
    for (const auto& c : charges)
    {
        // A reference into the host, so the subtraction below changes the stored countdown itself.
        float& countdown = m_Host.Countdown(c.m_Charge);
        if (!(countdown > 0.0f))
            continue;
        countdown -= dt;
        // Reaching exactly 0 counts too, or the button would never come.
        if (countdown > 0.0f)
            continue;
        // The overshoot is dropped, and the exact 0 makes later frames skip this charge, so the
        // burst comes once per charge.
        countdown = 0.0f;
        Show(c.m_dwReady, true);
        Show(c.m_dwCharging, false);
        BurstAtButton(c.m_dwReady);
    }
}

void CMiniGameRules::RestartSolveCharge()
{
    Show(MINI_BUTTON_SOLVE, false);
    Show(MINI_BUTTON_SOLVE_CHARGING, true);
    m_Host.Countdown(MINI_GAME_SOLVE) = m_Host.Charge(MINI_GAME_SOLVE);
}

void CMiniGameRules::BurstAtButton(uint32_t code)
{
    // Codes other than skip get the solve button's place.
    const float y = code == MINI_BUTTON_SKIP ? kSkipButtonY : kSolveButtonY;
    const float position[3] = {kButtonX * m_Host.ScreenWidth(), y * m_Host.ScreenHeight(), 0.0f};
    m_Host.ExplosionAround(position, kBurstTexture, uint32_t(m_Host.ButtonBurstShape()) + 4, kBurstEnvelope,
                           kBurstLife);
}

bool CMiniGameRules::FinishRuleHolds(bool levelHeld, bool waitForLevelMenu) const
{
    // The latch of RunFinishRule is not looked at, so this can stay true after the rule has acted.
    if (m_Host.LevelBusy() != 0 || m_Host.CloseUpBusy() != 0 || !m_bFinished || levelHeld)
        return false;
    return !waitForLevelMenu ||
           (m_Host.ScreenState() != kMiniGameLevelMenuState && m_Host.PendingScreenState() != kMiniGameLevelMenuState);
}

void CMiniGameRules::RunFinishRule(int32_t nextStep, int32_t nextLevel)
{
    if (m_bFinishRuleDone)
        return;
    // Set before the host is called, so a nested call returns at once.
    m_bFinishRuleDone = 1;
    // The order is the priority: bonus mode ignores both targets, and a next level wins over a
    // next step.
    if (m_Host.GameMode() == kMiniGameBonusMode)
        m_Host.ShowMoreBonus();
    else if (nextLevel != -1)
    {
        if (uint32_t(nextLevel) == m_Host.LevelCount())
            m_Host.OnLastParamDone();
        else
            m_Host.SetPendingLevel(nextLevel);
    }
    else if (nextStep != -1)
        m_Host.SetPendingParam(nextStep);
    else
        m_Mode = kMiniGameModeDoors;
}

void CMiniGameRules::AddPopup(const float* position, int32_t points, float seconds)
{
    // The points do not touch the score yet; StepPopups adds them when the life drops below 0. The
    // position is copied, so the caller's array may go away.
    m_Popups.push_back(SScorePopup{1.0f, seconds, {position[0], position[1], position[2]}, points});
}

int32_t CMiniGameRules::AddPoints(int32_t score, int64_t points, int32_t cap)
{
    // Summed in 64 bits so that two large int32_t values cannot overflow. A score of 950 plus 100
    // with a cap of 1000 gives 1000; a score already above the cap is brought down to it.
    const int64_t sum = std::max<int64_t>(int64_t(score) + points, std::numeric_limits<int32_t>::min());
    return int32_t(std::min<int64_t>(sum, cap));
}

void CMiniGameRules::WriteButtonsAndCountdowns(CBinaryWriter& w)
{
    // ReadButtonsAndCountdowns must keep this order: a byte per button, then solve, then skip. The
    // number of bytes follows m_dwButtonCount, so a block reads back correctly only with the same
    // button count.
    for (uint32_t code = 0; code < m_dwButtonCount; ++code)
        w.U8(m_Buttons[code]);
    w.F32(m_Host.Countdown(MINI_GAME_SOLVE));
    w.F32(m_Host.Countdown(MINI_GAME_SKIP));
}

bool CMiniGameRules::ReadButtonsAndCountdowns(CBinaryReader& r, uint8_t* buttons, float* countdowns)
{
    for (uint32_t code = 0; code < m_dwButtonCount; ++code)
        r.U8(buttons[code]);
    r.F32(countdowns[0]);
    return r.F32(countdowns[1]);
}

void CMiniGameRules::ApplyButtonsAndCountdowns(const uint8_t* buttons, const float* countdowns)
{
    // The buffer must hold m_dwButtonCount bytes. The finished flag and the finish latch are not
    // part of this block and stay as they are.
    std::copy(buttons, buttons + m_dwButtonCount, m_Buttons);
    m_Host.Countdown(MINI_GAME_SOLVE) = countdowns[0];
    m_Host.Countdown(MINI_GAME_SKIP) = countdowns[1];
}

uint32_t CMiniGameRules::Random()
{
    return GameRandomNext(m_pRandom);
}

uint32_t CMiniGameRules::RandomBelow(uint32_t n)
{
    return GameRandomRange(m_pRandom, n);
}
