// The rules of the match-3 game: a board of gems of K kinds; the player swaps two neighbours or slides a
// whole row or column with wrap-around, and every line of three or more equal gems goes for points. The
// gems above fall with a bouncing ease and new ones fall in from above; a board without a possible move is
// dealt again. The step ends when the score reaches its goal.
//
// The step's fields and the level's come from the level file (ReadMatch3Step, ReadMatch3Level); the rules
// hold the board and its animations, take the pointer and the buttons, and save their part of the current
// state. CLevelMatch3 draws them.
#pragma once

#include "game/MiniGameRules.h"

#include <cstdint>
#include <vector>

class CBinaryReader;
class CBinaryWriter;

// The move flags of a step.
constexpr uint8_t kMatch3LineSlide = 0x01; // rows and columns slide with wrap-around
constexpr uint8_t kMatch3HeldToOne = 0x02; // a slide moves one cell at most
constexpr uint8_t kMatch3Swap = 0x04;      // two neighbours swap

// The level's own fields, after the common level body.
struct SMatch3Level
{
    uint32_t m_dwBackgroundObject; // the scene object whose texture the frame and the board quad use
    uint32_t m_dwBoardObject;      // the scene object that gives the board's rectangle and texture rectangle
    float m_fAnchorX, m_fAnchorY;  // where the progress text goes, in scene units
};

// A step's own fields, in their file order.
struct SMatch3Step
{
    uint8_t m_nPictureColumns; // A: tiles across the gem picture
    uint8_t m_nPictureRows;    // B
    uint8_t m_nColumns;        // C: the board
    uint8_t m_nRows;           // R
    uint8_t m_nKinds;          // K: gem kinds dealt
    uint8_t m_nFirstKind;      // F: sprite of the first kind; kinds are F to F + K - 1
    uint8_t m_nMoveFlags;
    uint32_t m_dwHighlightColor; // of the selected gem
    char m_szPicture[260];       // the gem picture's packer name; empty keeps the texture
    uint8_t m_bDrawBoard;
    uint8_t m_nHintShape;  // the sparkle's shape is this + 16
    float m_fHintDelay;    // ticks of idling before a sparkle
    uint32_t m_dwUnused13; // kept
    int32_t m_nNextStep;   // -1 none
    int32_t m_nNextLevel;  // -1 none; the level count ends the game
    uint32_t m_dwUnused16; // kept
    int32_t m_nPointsPerGem;
    int32_t m_nGoal;
    int32_t m_nTutorialNumber; // what tutorial step 39 would show
    float m_fPopupSeconds;
    uint16_t m_wMoveSound, m_wGoalSound, m_wMatchSound; // 0xFFFF none
    uint16_t m_wHintReward;
};

// The bytes of a step's fields in the file, and of the level's.
constexpr uint32_t kMatch3StepBytes = 7 + 4 + 260 + 2 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 8;
constexpr uint32_t kMatch3LevelBytes = 16;

// Reads the level's fields.
bool ReadMatch3Level(CBinaryReader& r, SMatch3Level& level);
// Reads a step's fields and checks them: no count of 0, the kinds within the picture, a board where a run
// can form, and where it leads (CheckStepFlow). False, with why in reason, for a short or refused step.
bool ReadMatch3Step(CBinaryReader& r, SMatch3Step& step, uint32_t stepCount, uint32_t levelCount,
                    const char16_t** reason);

// A cell of the board, (c, r) at r x C + c.
enum EMatch3CellState : uint32_t
{
    MATCH3_FALLING = 0,
    MATCH3_SETTLED = 1,
    MATCH3_MATCHED = 2, // being removed
};
struct SMatch3Cell
{
    float m_fFall;      // how far above its place it is drawn (virtual units); 0 when settled
    uint16_t m_wKind;   // the sprite
    uint32_t m_dwState; // EMatch3CellState
    uint8_t m_bHint;    // set by the possible-move scan
};

enum EMatch3Animation : uint32_t
{
    MATCH3_IDLE = 0,
    MATCH3_SNAP_BACK = 1,   // a refused slide goes back
    MATCH3_SWAPPING = 2,    // a valid swap
    MATCH3_SWAP_FAILED = 3, // a refused swap, there and back
    MATCH3_FALLING_IN = 4,
    MATCH3_REMOVING = 5,
};

constexpr uint16_t kMatch3NoCell = 0xFFFF;
constexpr uint32_t kMatch3Buttons = 10;
// The tutorial table entry of the no-moves text.
constexpr uint32_t kMatch3NoMovesEntry = 49;

class CMatch3Rules : public CMiniGameRules
{
  public:
    CMatch3Rules(IMiniGameHost& host, SSharedInfos* random, uint32_t& mode);

    // The step being played (null: none; nothing then happens).
    void SetStep(const SMatch3Step* step)
    {
        m_pStep = step;
    }
    const SMatch3Step* Step() const
    {
        return m_pStep;
    }
    // Where score popups start (virtual units).
    void SetPopupPosition(const float* position);

    // ---- Play ----
    // Deals a board: full at the start of a step (the score and both charges start anew), partial for the
    // restart button and a board without moves (the score stays).
    void NewBoard(bool full);
    // Every frame: the redeal of a board without moves, the charges, the idle hint, the animation.
    void Update(float dt);
    // The level's end-of-frame work: the finish rule, then the score popups.
    void EndOfFrame(float dt, bool levelHeld);
    // The line drag; each ignored in door mode and while an animation runs.
    void Press(float x, float y);
    void Move(float x, float y);
    void Release();
    // A click on the board in swap mode; true when a swap started.
    bool ClickCell(float x, float y);
    // A button of the in-game bar; true when its code did something.
    bool PressButton(uint32_t code);
    // 1 while the line slide is on, 0 while the swap is on, -1 when the level's own answer holds.
    int32_t CanPan() const;
    bool Animating() const
    {
        return m_dwAnimation != MATCH3_IDLE;
    }

    // ---- The board's rules ----
    // Marks every run of three or more; the cells newly marked (a popup, the goal test and the match sound
    // when there are any).
    uint32_t FindMatches();
    // The goal reached (once): finished, the goal sound, the hint reward. True then.
    bool CheckGoal();
    // The settled gems fall into the gaps; the removed ones come back above as new gems.
    void ApplyGravity();
    // Marks the cells that one move could put into a run; how many.
    uint32_t CountPossibleMoves();
    // Whether kind placed at (c, r) makes a run along its row or its column (as asked), cells p and q
    // (indices, -1 none) left out.
    bool MakesRun(uint16_t kind, uint32_t column, uint32_t row, int32_t p, int32_t q, bool alongRow,
                  bool alongColumn) const;
    // Whether the column (or row) line rotated by shift cells would hold a run.
    bool LineSlideMakesRun(bool column, uint32_t line, int32_t shift) const;
    // The solve button: every gem of the most common kind goes.
    void Solve();

    // ---- Saved state ----
    // The block after the level's current state: the cells, the animation, score, flags, selection, then
    // the buttons and the countdowns.
    void WriteState(CBinaryWriter& w);
    // Reads the block for the current step; a short block or a value out of range changes nothing.
    bool ReadState(CBinaryReader& r);

    // ---- Tutorial ----
    // Whether the tutorial passes over a step (38 to 46) for this game step.
    static bool IsTutorialStepPassed(const SMatch3Step& step, uint32_t tutorialStep);

    uint32_t Columns() const
    {
        return m_pStep ? m_pStep->m_nColumns : 0;
    }
    uint32_t Rows() const
    {
        return m_pStep ? m_pStep->m_nRows : 0;
    }
    // A board matching the step.
    bool Ready() const;
    bool LineSlideAllowed() const
    {
        return m_pStep && (m_pStep->m_nMoveFlags & kMatch3LineSlide);
    }
    bool SwapAllowed() const
    {
        return m_pStep && (m_pStep->m_nMoveFlags & kMatch3Swap);
    }
    bool HeldToOne() const
    {
        return m_pStep && (m_pStep->m_nMoveFlags & kMatch3HeldToOne);
    }

    std::vector<SMatch3Cell> m_Cells;
    uint32_t m_dwAnimation = MATCH3_IDLE;
    float m_fProgress = 0.0f;    // of the animation, 0 to 1
    int32_t m_nTargetA = -1;     // the swapped cells, or the snapping column (A) or row (B)
    int32_t m_nTargetB = -1;
    float m_fSnapStart = 0.0f;   // the offset a snap-back starts from
    float m_fIdle = 0.0f;        // ticks without a move, for the hint
    uint32_t m_dwSparkle = 0;    // the hint sparkle's emitter, 0 none
    int32_t m_nScore = 0;
    uint8_t m_bNoMoves = 0;
    uint16_t m_wSelected = kMatch3NoCell;
    int32_t m_nDragColumn = -1, m_nDragRow = -1; // the drag's candidates
    float m_fDragX = 0.0f, m_fDragY = 0.0f;
    float m_fLastX = 0.0f, m_fLastY = 0.0f;

  private:
    uint32_t Index(uint32_t column, uint32_t row) const
    {
        return row * Columns() + column;
    }
    // The kind of a new gem: F + floor(random x K / 2^32).
    uint16_t DrawKind();
    void ClearDrag();
    void DestroySparkle();
    void PlaySound(uint16_t sound);
    // The settled cells of the column (or row) in order, with the line rotated by shift.
    void StartSwap(uint32_t a, uint32_t b, bool valid);
    void StartSnapBack(bool column, uint32_t line, float offset);
    void RotateLine(bool column, uint32_t line, int32_t shift);
    void SpawnHintSparkle();
    void FinishAnimation();

    const SMatch3Step* m_pStep = nullptr;
    float m_vPopupPosition[3] = {};
};
