/*
 * Shows a puzzle of sliding blocks and passes its input to one CSlidingRules member. Play, input,
 * saving and drawing go through Sliding(), which binds the rules to the current step and puts the
 * current view offset into their geometry. BuildBoard fills the rest of that geometry from the
 * step's record, and Render places the blocks by it. Dragging arrives as mouse down, move and up,
 * while the clicks only serve the bar's buttons. Update and IsBusy both pass the frame's time to
 * the rules, for different parts of their work.
 */
#include "game/LevelSliding.h"

#include "base/BinaryIO.h"
#include "base/FloatConv.h"

namespace
{
// The step numbers run from 31 to 35, the two bounds given in kSpec, and each lies four below its
// text entry: step 31 uses entry 35.
const SMiniGameTutorialStep kTutorial[] = {
    {31, EMiniTutorialNumbers::HintReward, MINI_BUTTON_NONE, 0},
    {32, EMiniTutorialNumbers::None, MINI_BUTTON_NONE, 1},
    {33, EMiniTutorialNumbers::None, MINI_BUTTON_PICTURE_RESTART, 0},
    {34, EMiniTutorialNumbers::SolveMinutes, MINI_BUTTON_PICTURE_SOLVE, 0},
    {35, EMiniTutorialNumbers::SkipMinutes, MINI_BUTTON_PICTURE_SKIP, 0},
};

// Entries 35 to 39 of the tutorial table; tutorial index 6. No frame: nothing is drawn outside the board.
const SMiniGameSpec kSpec = {SCENE_KIND_LEVEL_SLIDING, u"CLevelSliding", 6, 31, 35, 4, kTutorial,
                             uint32_t(sizeof(kTutorial) / sizeof(kTutorial[0])), 1, 0, 1, 1};

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kUnderKinds[] = {11};
} // namespace

CLevelSliding::CLevelSliding(SSharedInfos* sharedInfos, uint16_t levelNumber)
    : CLevelMiniGame(sharedInfos, levelNumber, kSpec)
{
}

// The records are made as SSlidingParam, which GameStep relies on for its cast.
RESULT CLevelSliding::AllocParams(uint32_t count)
{
    return MakeParams<SSlidingParam>(count);
}

SSlidingStep* CLevelSliding::GameStep(uint32_t index)
{
    SLevelParam* p = GetParam(index);
    return p ? &static_cast<SSlidingParam*>(p)->m_Game : nullptr;
}

// The offset goes straight into the rules' geometry because this board can be panned: an offset
// from an earlier frame would make presses and drawing miss the cells.
CSlidingRules& CLevelSliding::Sliding()
{
    m_Rules.SetStep(GameStep(m_dwCurrentParam));
    ViewOffset(m_Rules.m_Geometry);
    return m_Rules;
}

// ---- The file part ----

bool CLevelSliding::ReadLevelPart(CBinaryReader& r)
{
    return ReadSlidingLevel(r, m_Fields);
}

// Read into a local record and moved over only when the whole step is accepted, so a failed read
// does not leave a half-filled step.
bool CLevelSliding::ReadStepPart(CBinaryReader& r, uint32_t step, const char16_t** reason)
{
    SSlidingStep fields;
    SSlidingStep* target = GameStep(step);
    if (!target || !ReadSlidingStep(r, fields, ParamCount(), LevelCountForReading(), reason))
        return false;
    *target = std::move(fields);
    return true;
}

void CLevelSliding::ClearGameParts()
{
    m_Fields = {};
    for (uint32_t i = 0; i < ParamCount(); ++i)
        if (SSlidingStep* step = GameStep(i))
            *step = SSlidingStep{};
    // The rules must not keep pointing at a step that was just reset, and an empty board keeps the
    // old blocks from being drawn.
    m_Rules.SetStep(nullptr);
    m_Rules.m_Board.clear();
}

// ---- Steps and the board ----

RESULT CLevelSliding::BuildBoard()
{
    const SSlidingStep* step = GameStep(m_dwCurrentParam);
    if (!step)
        return eOK;
    // The specification borrows the step's mask and picture name rather than owning them, so it
    // serves only for the call below.
    const SBoardSpec spec{m_Fields.m_dwBoardObject, m_Fields.m_dwBackgroundObject, step->m_wColumns,
                          step->m_wRows,           step->m_wPictureColumns,      step->m_wPictureRows,
                          step->m_TileMask.data(), step->m_szPicture};
    return BuildBoardGeometry(spec, m_Rules.m_Geometry);
}

// The easier setting is cleared before the reset, so a new step does not inherit it from the step
// before. While the level is not shown, the geometry is left alone and has to come from a later
// BuildBoard.
RESULT CLevelSliding::StartStep()
{
    CSlidingRules& rules = Sliding();
    rules.m_bEasier = 0;
    rules.ResetBoard(true);
    return m_bShown ? BuildBoard() : eOK;
}

// ---- Play ----

void CLevelSliding::Update()
{
    Sliding().Update(static_cast<float>(m_pSharedInfos->m_dFrameDelta));
}

// EndOfFrame runs inside this query, so it should be asked once a frame; the answer is 0 whatever
// the rules are doing.
int32_t CLevelSliding::IsBusy()
{
    Sliding().EndOfFrame(static_cast<float>(m_pSharedInfos->m_dFrameDelta), m_bHeld != 0);
    return 0;
}

// Press, move and release answer eOK whether or not a block was taken; the rules alone know if a
// drag is under way.
RESULT CLevelSliding::OnMouseDown(float x, float y)
{
    Sliding().Press(x, y);
    return eOK;
}

RESULT CLevelSliding::OnMouseMove(float x, float y, uint32_t)
{
    Sliding().Move(x, y);
    return eOK;
}

// The release point is not passed on: the rules settle the block from the last press or move.
RESULT CLevelSliding::OnMouseUp(float, float)
{
    Sliding().Release();
    return eOK;
}

// Blocked from the moment the puzzle is solved, not only once it is finished, so no button acts
// while the key piece is still sliding out.
bool CLevelSliding::ClickBlocked()
{
    return Sliding().m_bSolved != 0;
}

RESULT CLevelSliding::OnGameClick(uint32_t button, float, float)
{
    // The board takes no clicks; a button of the bar takes it, even one that does nothing.
    if (button == MINI_BUTTON_NONE)
        return eFAILED;
    Sliding().PressButton(button);
    return eOK;
}

bool CLevelSliding::CanPan()
{
    return true;
}

bool CLevelSliding::IsTutorialStepUsed(uint32_t step)
{
    return CSlidingRules::IsTutorialStepPassed(step);
}

// The caller's array needs room for two sounds; the return value says how many were written.
uint32_t CLevelSliding::StepSounds(uint16_t* out)
{
    const SSlidingStep* step = GameStep(m_dwCurrentParam);
    if (!step)
        return 0;
    out[0] = step->m_wMoveSound;
    out[1] = step->m_wSolvedSound;
    return 2;
}

uint32_t CLevelSliding::HintReward()
{
    const SSlidingStep* step = GameStep(m_dwCurrentParam);
    return step ? step->m_wHintReward : 0;
}

// ---- Saved state ----

void CLevelSliding::WriteGameState(CBinaryWriter& w)
{
    Sliding().WriteState(w);
}

bool CLevelSliding::ReadGameState(CBinaryReader& r)
{
    return Sliding().ReadState(r);
}

// ---- Drawing ----

void CLevelSliding::Render()
{
    CSlidingRules& rules = Sliding();
    RenderSceneObjects(kUnderKinds, 1, false);
    if (rules.Ready())
    {
        const uint32_t columns = rules.Columns();
        const SBoardGeometry& g = rules.m_Geometry;
        const int32_t dragged = rules.DraggedCell();
        // DraggedCell is negative without a drag. The id read below is used only while dragging,
        // so its default 0 need not be an unused id.
        const bool dragging = dragged >= 0 && size_t(dragged) < rules.m_Board.size();
        const uint16_t draggedId = dragging ? rules.m_Board[size_t(dragged)].m_wId : 0;
        const float t = rules.m_fProgress;
        const uint32_t exit = rules.ExitDirection();
        for (uint32_t i = 0; i < rules.m_Board.size(); ++i)
        {
            const SSlidingCell& cell = rules.m_Board[i];
            const bool key = (cell.m_wFlags & kSlidingKeyPiece) != 0;
            // The key piece has left once the puzzle is finished.
            if (cell.m_wTile == kSlidingEmpty || (rules.m_bFinished && key))
                continue;
            float at[3];
            // Cells are stored row by row: on a board five wide, index 7 is column 2 of row 1.
            g.CellCentre(i % columns, i / columns, at);
            // A block covers all cells with its id, so each of them gets the drag offset and the
            // block moves as one.
            if (dragging && cell.m_wId == draggedId)
            {
                at[0] += rules.m_fDragX;
                at[1] += rules.m_fDragY;
            }
            uint32_t color = kWhite;
            // Between solved and finished the key piece moves one cell width outward while it
            // fades. With a width of 64, a progress of 0.2 and the exit on the right, it stands
            // 12.8 further right with an alpha of 204. Up is the negative direction.
            if (rules.m_bSolved && key)
            {
                const float d = t * g.m_fCellWidth;
                at[0] += exit == SLIDING_EXIT_LEFT ? -d : exit == SLIDING_EXIT_RIGHT ? d : 0.0f;
                at[1] += exit == SLIDING_EXIT_UP ? -d : exit == SLIDING_EXIT_DOWN ? d : 0.0f;
                color = (uint32_t(FloatToIntClamp<uint8_t>((1.0f - t) * 255.0f)) << 24) | 0x00FFFFFFu;
            }
            DrawSprite(cell.m_wTile, at, 1.0f, 0.0f, color);
        }
    }
    RenderButtonsOrDoors();
}

void CLevelSliding::RenderLevelMenu()
{
    RenderBoardQuad();
}
