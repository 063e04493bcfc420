// The rules of the sliding-block puzzle: pieces of one or more cells lie on a grid; the player drags a piece
// along the axes its kind allows, as far as free cells let it; once the key piece covers every target cell
// it slides out of the board and fades, and the step ends. A charged solve button replaces the puzzle by an
// easier layout (without the hint reward).
//
// The step's fields come from the level file (ReadSlidingStep); the rules hold the live board, take the
// pointer and the buttons, and save their part of the current state. CLevelSliding draws them.
#pragma once

#include "game/MiniGameRules.h"

#include <cstdint>
#include <vector>

class CBinaryReader;
class CBinaryWriter;

// A cell of a layout or of the live board, (c, r) at r x C + c.
struct SSlidingCell
{
    int16_t m_nAnchorColumn; // of the piece that covers the cell; -1 empty
    int16_t m_nAnchorRow;
    uint16_t m_wTile; // of the block picture; 0xFFFF empty
    uint16_t m_wKind; // into the step's piece kinds
    uint16_t m_wId;   // the same in every cell of one piece
    uint16_t m_wFlags;
};
constexpr uint16_t kSlidingEmpty = 0xFFFF;
constexpr uint16_t kSlidingKeyPiece = 0x8000; // the cell belongs to the key piece
constexpr uint16_t kSlidingTarget = 0x4000;   // in the layouts: the key piece must cover the cell

// A piece kind: its cells from the anchor and the axes it moves along.
struct SSlidingOffset
{
    int16_t m_nColumn, m_nRow;
};
constexpr uint8_t kSlidingHorizontal = 0x01;
constexpr uint8_t kSlidingVertical = 0x02;
struct SSlidingKind
{
    std::vector<SSlidingOffset> m_Shape;
    uint8_t m_nMoveFlags;
};

// Where the key piece leaves the board.
enum ESlidingExit : uint32_t
{
    SLIDING_EXIT_UP = 1,
    SLIDING_EXIT_DOWN = 2,
    SLIDING_EXIT_LEFT = 3,
    SLIDING_EXIT_RIGHT = 4,
};

struct SSlidingLevel
{
    uint32_t m_dwBackgroundObject; // the scene object whose texture the board quad uses
    uint32_t m_dwBoardObject;      // the scene object that gives the board's rectangle and texture rectangle
};

// A step's own fields, in their file order.
struct SSlidingStep
{
    uint16_t m_wPictureColumns = 0; // A: tiles across the block picture
    uint16_t m_wPictureRows = 0;    // B
    std::vector<uint16_t> m_TileMask; // A x B: non-zero for a tile that is used
    std::vector<SSlidingKind> m_Kinds;
    uint16_t m_wColumns = 0; // C: the board
    uint16_t m_wRows = 0;    // R
    std::vector<SSlidingCell> m_Start;
    uint32_t m_dwStartExit = 0;
    std::vector<SSlidingCell> m_Easier;
    uint32_t m_dwEasierExit = 0;
    char m_szPicture[260] = {}; // the block picture's packer name; empty keeps the texture
    int32_t m_nNextStep = -1;
    int32_t m_nNextLevel = -1;
    uint32_t m_dwUnused15 = 0;
    uint16_t m_wMoveSound = 0xFFFF, m_wSolvedSound = 0xFFFF;
    uint16_t m_wHintReward = 0;
};

constexpr uint32_t kSlidingLevelBytes = 8;
constexpr uint32_t kSlidingCellBytes = 12;
constexpr uint32_t kSlidingShapeCellBytes = 12;
constexpr uint32_t kSlidingButtons = 6;

bool ReadSlidingLevel(CBinaryReader& r, SSlidingLevel& level);
// Reads a step's fields and checks them: no count of 0; in both layouts, every cell with a piece shows a
// tile of the picture, has a kind of the step and its anchor on the board; a next step below stepCount and
// a next level up to levelCount (unchecked for kUncheckedLevels, as for the match-3). Every count is checked
// against what remains before anything is allocated. False, with why in reason, for a short or refused step.
bool ReadSlidingStep(CBinaryReader& r, SSlidingStep& step, uint32_t stepCount, uint32_t levelCount,
                     const char16_t** reason);

class CSlidingRules : public CMiniGameRules
{
  public:
    CSlidingRules(IMiniGameHost& host, SSharedInfos* random, uint32_t& mode);

    void SetStep(const SSlidingStep* step)
    {
        m_pStep = step;
    }
    const SSlidingStep* Step() const
    {
        return m_pStep;
    }

    // ---- Play ----
    // The board from the layout in use: full at the start of a step (both charges start anew), partial for
    // the restart and the easier-layout buttons.
    void ResetBoard(bool full);
    // Every frame: the charges.
    void Update(float dt);
    // The level's end-of-frame work: the exit animation while the finish rule may not act, else the rule.
    void EndOfFrame(float dt, bool levelHeld);
    // The piece drag; each ignored in door mode and while the exit animation runs.
    void Press(float x, float y);
    void Move(float x, float y);
    void Release();
    // A button of the in-game bar (ignored in door mode and during the exit); true when it did something.
    bool PressButton(uint32_t code);

    // ---- The board's rules ----
    // Whether the piece covering cell fits when moved by (dx, dy): each of its kind's cells on the board
    // and free or its own.
    bool CanMoveBy(uint32_t cell, int32_t dx, int32_t dy) const;
    // The range the piece covering cell can be dragged over, in cells from where it is.
    void GetDragRange(uint32_t cell, int32_t& minX, int32_t& maxX, int32_t& minY, int32_t& maxY) const;
    // Moves every cell of the piece covering cell by (dx, dy); false, changing nothing, when a cell would
    // leave the board.
    bool MovePiece(uint32_t cell, int32_t dx, int32_t dy);
    // Every target cell of the layout in use is covered by the key piece.
    bool IsSolved() const;

    // The layout in use and where its key piece leaves.
    const std::vector<SSlidingCell>& Layout() const;
    uint32_t ExitDirection() const;
    // The cell whose piece is dragged: the horizontal candidate's, else the vertical one's; -1 none.
    int32_t DraggedCell() const
    {
        return m_nDragH >= 0 ? m_nDragH : m_nDragV;
    }
    bool Ready() const;
    uint32_t Columns() const
    {
        return m_pStep ? m_pStep->m_wColumns : 0;
    }
    uint32_t Rows() const
    {
        return m_pStep ? m_pStep->m_wRows : 0;
    }

    // ---- Saved state ----
    // The live board, the easier-layout flag, the finished flag as (finished and solved), the buttons and
    // the countdowns. The live flags stay as they are.
    void WriteState(CBinaryWriter& w);
    // Reads the block for the current step; a short block or a value out of range changes nothing.
    bool ReadState(CBinaryReader& r);

    static bool IsTutorialStepPassed(uint32_t tutorialStep)
    {
        return tutorialStep == 32; // the stars: a mini-game has none
    }

    std::vector<SSlidingCell> m_Board;
    uint8_t m_bEasier = 0;
    uint8_t m_bSolved = 0; // the exit animation runs
    int32_t m_nDragH = -1, m_nDragV = -1; // the drag's candidates (cell indices)
    float m_fDragX = 0.0f, m_fDragY = 0.0f;
    float m_fLastX = 0.0f, m_fLastY = 0.0f;
    float m_fMinX = 0.0f, m_fMaxX = 0.0f, m_fMinY = 0.0f, m_fMaxY = 0.0f; // the drag range, virtual units
    float m_fProgress = 0.0f; // of the exit animation

  private:
    void ClearDrag();
    const SSlidingKind* KindOf(uint32_t cell) const;

    const SSlidingStep* m_pStep = nullptr;
};
