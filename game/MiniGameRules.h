// What the rules of the four mini-games share: the in-game buttons, the game's finished flag, the two charges
// with their bursts, the finish rule that leads to the next step, the next level, the end of the game, the
// bonus-mode end or door mode, the score popups, the board's cells on screen and the saved tail of the
// current state (buttons and countdowns). The rules know nothing of the renderer: they reach the world
// through IMiniGameHost and draw their random numbers through the game's random source.
#pragma once

#include "game/MiniGameHost.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CBinaryReader;
class CBinaryWriter;
struct SSharedInfos;

// The in-game button codes: 0 to 13 the playing buttons, 14 to 20 the pictures of the tutorial steps.
enum EMiniGameButton : uint32_t
{
    MINI_BUTTON_RESTART = 0,
    MINI_BUTTON_UNUSED = 1,
    MINI_BUTTON_SOLVE = 2,
    MINI_BUTTON_SOLVE_CHARGING = 3,
    MINI_BUTTON_SKIP = 4,
    MINI_BUTTON_SKIP_CHARGING = 5,
    MINI_BUTTON_LINE_ON = 6,
    MINI_BUTTON_LINE = 7,
    MINI_BUTTON_SWAP_ON = 8,
    MINI_BUTTON_SWAP = 9,
    MINI_BUTTON_ROTATE_ON = 10,
    MINI_BUTTON_ROTATE = 11,
    MINI_BUTTON_FLIP_ON = 12,
    MINI_BUTTON_FLIP = 13,
    MINI_BUTTON_PICTURE_RESTART = 14,
    MINI_BUTTON_PICTURE_SOLVE = 15,
    MINI_BUTTON_PICTURE_SKIP = 16,
    MINI_BUTTON_PICTURE_SLIDE = 17,
    MINI_BUTTON_PICTURE_SWAP = 18,
    MINI_BUTTON_PICTURE_ROTATE = 19,
    MINI_BUTTON_PICTURE_FLIP = 20,
    MINI_BUTTON_NONE = 30, // the in-game bar's answer when no button was hit
};
constexpr uint32_t kMiniGameMaxButtons = 14;

// The level mode of a mini-game: played, or door mode once the game is over with nowhere to go.
constexpr uint32_t kMiniGameModePlaying = 14;
constexpr uint32_t kMiniGameModeDoors = 6;
// The screen state of the level menu, which a finished game waits for (except the shooting gallery).
constexpr int32_t kMiniGameLevelMenuState = 34;
constexpr uint32_t kMiniGameBonusMode = 2;

// Where a finished step leads, as its file gives it: a next step (-1 none) below stepCount, and a next level
// (-1 none) up to levelCount, which ends the game; levelCount kUncheckedLevels leaves the level unchecked
// (a level read outside a game world). False, with why in reason, otherwise.
constexpr uint32_t kUncheckedLevels = 0xFFFFFFFF;
bool CheckStepFlow(int32_t nextStep, int32_t nextLevel, uint32_t stepCount, uint32_t levelCount,
                   const char16_t** reason);
// A refused file part: why goes to reason (when there is one); always false.
bool RefusePart(const char16_t** reason, const char16_t* why);
// A line position moved by a signed shift, wrapped onto a line of n (not 0) places.
uint32_t WrapLine(int64_t value, uint32_t n);

// The cells a released drag moves: the offset's size in cells rounded to the nearest whole number with
// halves going down (1.5 cells give 1, 1.6 give 2), with the offset's sign; 0 for at most half a cell and
// for a cell of no size.
int32_t ReleaseSteps(float offset, float cellSize);
// The progress a phase that lasts seconds makes in dt ticks; a duration that is 0, negative or not finite
// gives an infinite step, which ends the phase at the next frame whatever dt is.
float PhaseStep(float dt, float seconds);

// The board's cells on the virtual screen: cell (c, r) spans origin + offset + (c, r) x cell size, the
// offset being the level view's translation.
struct SBoardGeometry
{
    float m_fCellWidth = 0.0f, m_fCellHeight = 0.0f;
    float m_fOriginX = 0.0f, m_fOriginY = 0.0f;
    float m_fOffsetX = 0.0f, m_fOffsetY = 0.0f;

    // The centre of cell (c, r), z 0.
    void CellCentre(uint32_t column, uint32_t row, float* out) const;
    // The cell whose rectangle strictly contains (x, y) on a board of columns x rows; false outside.
    bool HitCell(float x, float y, uint32_t columns, uint32_t rows, uint32_t& column, uint32_t& row) const;
    // (x, y) kept inside the board's rectangle.
    void Clamp(float& x, float& y, uint32_t columns, uint32_t rows) const;
};

// A score change waiting to be counted: its life falls from 1 to below 0 over its duration.
struct SScorePopup
{
    float m_fLife;
    float m_fSeconds;
    float m_vPosition[3];
    int32_t m_nPoints;
};

class CMiniGameRules
{
  public:
    // mode is the level's mode field, which the rules set to door mode; random is what the game's random
    // source draws from (may be null while a scripted source is set). buttonCount: the game's button codes.
    CMiniGameRules(IMiniGameHost& host, SSharedInfos* random, uint32_t& mode, uint32_t buttonCount);
    virtual ~CMiniGameRules() = default;
    CMiniGameRules(const CMiniGameRules&) = delete;
    CMiniGameRules& operator=(const CMiniGameRules&) = delete;

    // ---- Buttons ----
    bool IsShown(uint32_t code) const;
    void Show(uint32_t code, bool shown);
    uint32_t ButtonCount() const
    {
        return m_dwButtonCount;
    }
    // The codes of the shown buttons, in order; out holds kMiniGameMaxButtons. Their count.
    uint32_t ShownButtons(uint32_t* out) const;
    // Restart shown and the unused button hidden; a full reset also starts both charges anew (solve and skip
    // hidden, their charging buttons shown).
    void ResetButtons(bool full);

    // ---- Charges ----
    // Both countdowns at their full charges.
    void StartCountdowns();
    // Every frame: a countdown above 0 counts down by the frame delta; once it reaches 0 its button shows
    // with a burst. A countdown at 0 (or below) does not count.
    void UpdateCharges(float dt);
    // The solve countdown from its full charge again, the solve button hidden.
    void RestartSolveCharge();
    // The burst a button gets when it becomes available, at its place on the bar.
    void BurstAtButton(uint32_t code);

    // ---- The finish rule ----
    // Whether the rule may act: the world is not busy, the game is finished and the level does not hold,
    // and, unless the game does not wait for it, the level menu is neither shown nor coming.
    bool FinishRuleHolds(bool levelHeld, bool waitForLevelMenu) const;
    // The bonus-mode end, the next level (or the end of the game), the next step, else door mode. It acts
    // once per finished game: the world's moves take frames to happen, and a leave text must not be queued
    // again every frame until they do.
    void RunFinishRule(int32_t nextStep, int32_t nextLevel);
    // The finish rule may act again (a new step or a restored state).
    void RearmFinishRule()
    {
        m_bFinishRuleDone = 0;
    }
    bool InDoorMode() const
    {
        return m_Mode == kMiniGameModeDoors;
    }

    // ---- Score popups ----
    void AddPopup(const float* position, int32_t points, float seconds);
    // Each popup's life falls; one that ends adds its points to score (never above cap) and goes; then, out
    // of door mode, test() says whether the game changed state, and the popups after it wait for later
    // frames.
    template <class FTest> void StepPopups(float dt, int32_t& score, int32_t cap, FTest test);
    const std::vector<SScorePopup>& Popups() const
    {
        return m_Popups;
    }
    void ClearPopups()
    {
        m_Popups.clear();
    }

    // ---- Saved state ----
    // The button bytes and the two countdowns, which end every game's current-state block.
    void WriteButtonsAndCountdowns(CBinaryWriter& w);
    // Read into the given places (the caller applies them once its whole block is read).
    bool ReadButtonsAndCountdowns(CBinaryReader& r, uint8_t* buttons, float* countdowns);
    void ApplyButtonsAndCountdowns(const uint8_t* buttons, const float* countdowns);

    // A 32-bit random value, from the game's random source.
    uint32_t Random();
    // floor(random x n / 2^32).
    uint32_t RandomBelow(uint32_t n);
    // The score after adding points, kept within the 32-bit range and never above cap.
    static int32_t AddPoints(int32_t score, int64_t points, int32_t cap);

    IMiniGameHost& m_Host;
    SSharedInfos* m_pRandom;
    uint32_t& m_Mode;
    uint8_t m_bFinished = 0; // the game's finished flag
    uint8_t m_Buttons[kMiniGameMaxButtons] = {};
    SBoardGeometry m_Geometry;

  protected:
    uint32_t m_dwButtonCount;
    uint8_t m_bFinishRuleDone = 0;
    std::vector<SScorePopup> m_Popups;
};

template <class FTest> void CMiniGameRules::StepPopups(float dt, int32_t& score, int32_t cap, FTest test)
{
    for (std::size_t i = 0; i < m_Popups.size();)
    {
        SScorePopup& popup = m_Popups[i];
        popup.m_fLife -= PhaseStep(dt, popup.m_fSeconds);
        if (!(popup.m_fLife < 0.0f))
        {
            ++i;
            continue;
        }
        score = AddPoints(score, popup.m_nPoints, cap);
        m_Popups.erase(m_Popups.begin() + static_cast<std::ptrdiff_t>(i));
        if (!InDoorMode() && test())
            return;
    }
}
