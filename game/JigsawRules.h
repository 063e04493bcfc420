// The rules of the jigsaw: a picture cut into C x R tiles that a shuffle of random moves mixes up; the player
// puts it back with the same kinds of move: sliding tiles into a hole (one tile left out), shifting whole rows
// and columns with wrap-around, swapping two tiles, turning a tile by a quarter, or mirroring it. Once every
// tile is home, unturned and unmirrored, the finished picture shows in the level menu and the step ends.
//
// The step's fields and the level's come from the level file (ReadJigsawStep, ReadJigsawLevel); the rules
// hold the tiles and the move in progress, take the pointer and the buttons, and save their part of the
// current state. CLevelJigsaw draws them.
#pragma once

#include "game/MiniGameRules.h"

#include <cstdint>
#include <vector>

class CBinaryReader;
class CBinaryWriter;

// The move flags of a step.
constexpr uint16_t kJigsawHoleSlides = 0x01; // the hole or line mode: tiles slide into the hole
constexpr uint16_t kJigsawHorizontal = 0x02; // moves along rows
constexpr uint16_t kJigsawVertical = 0x04;   // moves along columns
constexpr uint16_t kJigsawLineShifts = 0x08; // with hole slides: rows and columns shift with wrap-around instead
constexpr uint16_t kJigsawSwaps = 0x10;
constexpr uint16_t kJigsawTurns = 0x20;
constexpr uint16_t kJigsawMirroring = 0x40;

// The level's own fields, after the common level body.
struct SJigsawLevel
{
    uint32_t m_dwBackgroundObject; // the scene object whose texture the frame and the board quad use
    uint32_t m_dwBoardObject;      // the scene object that gives the board's rectangle and texture rectangle
};

// A step's own fields, in their file order.
struct SJigsawStep
{
    uint8_t m_nColumns;                   // C
    uint8_t m_nRows;                      // R
    std::vector<uint8_t> m_HiddenColumns; // C flags: not 0 hides the column in the picture view
    std::vector<uint8_t> m_HiddenRows;    // R flags
    int16_t m_nHoleTile;                  // the tile left out as the hole; -1 none
    uint16_t m_wMoveFlags;
    uint32_t m_dwHighlightColor; // of the selected tile
    uint8_t m_nShuffleLength;    // random moves per shuffle round
    char m_szPicture[260];       // packer names; empty keeps the texture
    char m_szMirroredPicture[260];
    uint8_t m_bDrawBoard;
    int32_t m_nNextStep;                   // -1 none
    int32_t m_nNextLevel;                  // -1 none; the level count ends the game
    uint32_t m_dwUnused14;                 // kept
    uint16_t m_wMoveSound, m_wSolvedSound; // 0xFFFF none
    uint16_t m_wHintReward;
};

// The bytes of the level's fields, and of a step's without its C + R flags.
constexpr uint32_t kJigsawLevelBytes = 8;
constexpr uint32_t kJigsawStepBytes = 2 + 2 + 2 + 4 + 1 + 260 + 260 + 1 + 4 + 4 + 4 + 6;

bool ReadJigsawLevel(CBinaryReader& r, SJigsawLevel& level);
// Reads a step's fields and checks them: C and R not 0, the hole tile -1 or a tile of the board, a next step
// below stepCount and a next level up to levelCount (unchecked when levelCount is kUncheckedLevels). False,
// with why in reason, for a short or refused step.
bool ReadJigsawStep(CBinaryReader& r, SJigsawStep& step, uint32_t stepCount, uint32_t levelCount,
                    const char16_t** reason);

// A board position's tile, (c, r) at r x C + c.
struct SJigsawTile
{
    uint16_t m_wHome;    // the picture tile shown here: tile t is home at position t
    uint8_t m_bMirrored; // 0 or 1
    uint8_t m_nTurns;    // quarter turns, 0 to 3
    uint8_t m_nDrag;     // EJigsawDrag: where a hole slide by dragging moves it
    uint8_t m_nUnused;
};
enum EJigsawDrag : uint8_t
{
    JIGSAW_DRAG_UP = 1,
    JIGSAW_DRAG_DOWN = 2,
    JIGSAW_DRAG_LEFT = 4,
    JIGSAW_DRAG_RIGHT = 8,
};

enum EJigsawAnimation : uint32_t
{
    JIGSAW_STILL = 0,
    JIGSAW_SLIDING = 1, // a tile slides into the hole
    JIGSAW_SWAPPING = 2,
    JIGSAW_TURNING = 3,
};

constexpr uint32_t kJigsawButtons = 14;
// The animations' progress per tick (about 7 ticks each).
constexpr float kJigsawAnimationSpeed = 0.15f;
// The bound of every draw loop of the shuffle (a move kind, a hole direction, a second swap position) and of
// its rounds.
constexpr uint32_t kJigsawShuffleTries = 64;

class CJigsawRules : public CMiniGameRules
{
  public:
    CJigsawRules(IMiniGameHost& host, SSharedInfos* random, uint32_t& mode);

    // The step being played (null: none; nothing then happens).
    void SetStep(const SJigsawStep* step)
    {
        m_pStep = step;
    }
    const SJigsawStep* Step() const
    {
        return m_pStep;
    }

    // ---- Play ----
    // The tiles home, then shuffled: full at the start of a step (both charges' buttons start anew), partial
    // for the restart button. False when the shuffle could not leave the board unsolved (it then plays as a
    // step without moves: the first move reports it solved).
    bool Shuffle(bool full);
    // Every frame: the charges, the animation and its end.
    void Update(float dt);
    // The level's end-of-frame work: the finish rule, which waits while the level menu shows or comes.
    void EndOfFrame(bool levelHeld);
    // Hole slides and line shifts by dragging; each ignored in door mode and while an animation runs.
    void Press(float x, float y);
    void Move(float x, float y);
    void Release();
    // A click on the board: swap, slide into the hole, turn or mirror; true when a move was made.
    bool ClickTile(float x, float y);
    // A button of the in-game bar; true when its code did something.
    bool PressButton(uint32_t code);
    // 1 while the hole or line mode is on, 0 while another mode is, -1 when the level's own answer holds.
    int32_t CanPan() const;
    // The developer's solve: every tile home, and the solved flag the board check's answer.
    void SolveAll();

    // ---- The board's rules ----
    // Every position but the hole tile's own holds its home tile, not mirrored and not turned.
    bool IsSolved() const;
    // The position holding the hole tile; -1 without one.
    int32_t HolePosition() const;
    // One random move of the kinds the step allows; false when its draws found none within their bounds.
    bool RandomMove();
    // The column shifted down (the row to the right) by shift cells, with wrap-around; negative goes up (left).
    void ShiftColumn(uint32_t column, int32_t shift);
    void ShiftRow(uint32_t row, int32_t shift);
    // The tiles between the hole and position target, which lies in the hole's row or column, move one cell
    // toward the hole; the hole ends at target.
    void MoveHoleTo(uint32_t target);

    // ---- Saved state ----
    // The block after the level's current state: the tiles, the solved flag, the selection, then the buttons
    // and the countdowns.
    void WriteState(CBinaryWriter& w);
    // Reads the block for the current step; a short block or a value out of range changes nothing.
    bool ReadState(CBinaryReader& r);

    // ---- Tutorial ----
    // Whether the tutorial passes over a step (14 to 23) for this game step.
    static bool IsTutorialStepPassed(const SJigsawStep& step, uint32_t tutorialStep);

    uint32_t Columns() const
    {
        return m_pStep ? m_pStep->m_nColumns : 0;
    }
    uint32_t Rows() const
    {
        return m_pStep ? m_pStep->m_nRows : 0;
    }
    // Tiles matching the step.
    bool Ready() const;
    bool Allows(uint16_t moves) const
    {
        return m_pStep && (m_pStep->m_wMoveFlags & moves) == moves;
    }
    bool LineShifts() const
    {
        return Allows(kJigsawHoleSlides | kJigsawLineShifts);
    }
    // The modes by their on-buttons: hole or line, swap, turn, mirror.
    bool HoleOrLineMode() const
    {
        return IsShown(MINI_BUTTON_LINE_ON);
    }
    bool LineMode() const
    {
        return HoleOrLineMode() && LineShifts();
    }
    bool HoleMode() const
    {
        return HoleOrLineMode() && Allows(kJigsawHoleSlides) && !LineShifts();
    }
    bool SwapMode() const
    {
        return IsShown(MINI_BUTTON_SWAP_ON);
    }
    bool TurnMode() const
    {
        return IsShown(MINI_BUTTON_ROTATE_ON);
    }
    bool MirrorMode() const
    {
        return IsShown(MINI_BUTTON_FLIP_ON);
    }
    bool Animating() const
    {
        return m_dwAnimation != JIGSAW_STILL;
    }

    std::vector<SJigsawTile> m_Tiles;
    int32_t m_nSelected = -1; // the selected position
    uint32_t m_dwAnimation = JIGSAW_STILL;
    int32_t m_nAnimationFrom = -1, m_nAnimationTo = -1;
    float m_fProgress = 0.0f;                    // of the animation, 0 to 1
    int32_t m_nDragColumn = -1, m_nDragRow = -1; // the drag's candidates
    float m_fDragX = 0.0f, m_fDragY = 0.0f;
    float m_fLastX = 0.0f, m_fLastY = 0.0f;

  private:
    uint32_t Count() const
    {
        return Columns() * Rows();
    }
    // floor(random / 2^30): a draw of 0 to 3.
    uint32_t DrawQuarter();
    // Every tile home, unturned and unmirrored, and no drag.
    void PutHome();
    void ClearDrag();
    // The mode buttons as a new shuffle starts them: the first allowed mode of swap, hole or line, turn,
    // mirror is on, every other allowed one can be chosen.
    void StartModes();
    void ChooseMode(uint32_t chooseCode);
    void StartAnimation(uint32_t animation, int32_t from, int32_t to);
    bool SlideIntoHole(uint32_t position);
    // The drag flags of a press in hole mode: the tiles between the hole and the pressed one.
    void MarkHoleDrag(uint32_t column, uint32_t row);
    // The hole slide a release asks for; true when tiles moved.
    bool ReleaseHoleSlide();
    bool ReleaseLineShift();
    // After a move without animation, or at an animation's end: a solved board shows the picture.
    void CheckSolved();
    void OnSolved(bool reward);

    const SJigsawStep* m_pStep = nullptr;
};
