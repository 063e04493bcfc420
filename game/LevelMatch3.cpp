/*
 * Connects the match-3 rules to the level: input and clicks go into the rules, and drawing reads
 * their cells, animation and score back out. Calls into the rules normally go through Match3(),
 * which first points them at the current step and refreshes the view offset and popup position.
 * Reading a level file fills the level fields and the steps' game parts, BuildBoard() turns the
 * current step's sizes into geometry and sprite tiles, and StartStep() then begins a new board.
 * The sizes last built are remembered, so a step of equal sizes keeps the meshes.
 */
#include "game/LevelMatch3.h"

#include "base/BinaryIO.h"

#include <cmath>

namespace
{
// A row holds a step, the numbers its text is formatted with, the button drawn with it and the
// star flag. TutorialStep() finds rows by step value, not by position.
const SMiniGameTutorialStep kTutorial[] = {
    {38, EMiniTutorialNumbers::HintReward, MINI_BUTTON_NONE, 0},
    {39, EMiniTutorialNumbers::StepNumber, MINI_BUTTON_NONE, 0},
    {40, EMiniTutorialNumbers::None, MINI_BUTTON_NONE, 1},
    {41, EMiniTutorialNumbers::None, MINI_BUTTON_PICTURE_SWAP, 0},
    {42, EMiniTutorialNumbers::None, MINI_BUTTON_PICTURE_SLIDE, 0},
    {43, EMiniTutorialNumbers::None, MINI_BUTTON_PICTURE_SLIDE, 0},
    {44, EMiniTutorialNumbers::None, MINI_BUTTON_PICTURE_RESTART, 0},
    {45, EMiniTutorialNumbers::SolveMinutes, MINI_BUTTON_PICTURE_SOLVE, 0},
    {46, EMiniTutorialNumbers::SkipMinutes, MINI_BUTTON_PICTURE_SKIP, 0},
};

// Entries 40 to 48 of the tutorial table; tutorial index 7.
const SMiniGameSpec kSpec = {SCENE_KIND_LEVEL_MATCH3, u"CLevelMatch3", 7, 38, 46, 2, kTutorial,
                             uint32_t(sizeof(kTutorial) / sizeof(kTutorial[0])), 1, 1, 1, 1};

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr float kTwoPi = 6.2831855f;
// The scene objects drawn under the gems, and those kept from the drawing over them.
constexpr uint32_t kUnderKinds[] = {11};
// Kind 11 is in both lists because it is already drawn under the gems and must not be drawn again
// over them.
constexpr uint32_t kNotOverKinds[] = {4, 6, 11, 12};

// The bounce ease of the falling gems.
float Bounce(float d)
{
    // Render() passes progress multiplied by up to nearly 2, so values past 1 are normal here and
    // mean that the gem has landed.
    if (d < 0.0f)
        return 0.0f;
    if (d > 1.0f)
        return 1.0f;
    // Four parabolas of equal curvature meet at 4/11, 8/11 and 10/11, where the value is 1, the
    // moment a gem touches down.
    if (d < 0.36363637f)
        return 7.5625f * d * d;
    if (d < 0.72727275f)
    {
        // Moves d to the middle of this hop, 6/11. For d = 0.5 that gives -0.04545, and the result
        // is 7.5625 * 0.002066 + 0.75, about 0.766.
        d -= 0.54545456f;
        return 7.5625f * d * d + 0.75f;
    }
    if (d < 0.90909094f)
    {
        d -= 0.8181818f;
        return 7.5625f * d * d + 0.9375f;
    }
    d -= 0.95454544f;
    return 7.5625f * d * d + 0.984375f;
}

std::array<uint32_t, 4> BoardSizes(const SMatch3Step& step)
{
    return {step.m_nColumns, step.m_nRows, step.m_nPictureColumns, step.m_nPictureRows};
}
} // namespace

CLevelMatch3::CLevelMatch3(SSharedInfos* sharedInfos, uint16_t levelNumber)
    : CLevelMiniGame(sharedInfos, levelNumber, kSpec)
{
}

// The records must be SMatch3Param, because GameStep() downcasts them without a check.
RESULT CLevelMatch3::AllocParams(uint32_t count)
{
    return MakeParams<SMatch3Param>(count);
}

SMatch3Step* CLevelMatch3::GameStep(uint32_t index)
{
    SLevelParam* p = GetParam(index);
    return p ? &static_cast<SMatch3Param*>(p)->m_Game : nullptr;
}

// The current step can change between calls, so the step pointer is set again on each one. With no
// current step it becomes null, and callers that need a step must test for that.
CMatch3Rules& CLevelMatch3::Match3()
{
    m_Rules.SetStep(GameStep(m_dwCurrentParam));
    ViewOffset(m_Rules.m_Geometry);
    float at[3];
    PopupPosition(m_Fields.m_fAnchorX, m_Fields.m_fAnchorY, at);
    m_Rules.SetPopupPosition(at);
    return m_Rules;
}

// ---- The file part ----

bool CLevelMatch3::ReadLevelPart(CBinaryReader& r)
{
    return ReadMatch3Level(r, m_Fields);
}

bool CLevelMatch3::ReadStepPart(CBinaryReader& r, uint32_t step, const char16_t** reason)
{
    // Reading goes into a local first, so a step that fails halfway leaves the stored one as it
    // was.
    SMatch3Step fields = {};
    SMatch3Step* target = GameStep(step);
    if (!target || !ReadMatch3Step(r, fields, ParamCount(), LevelCountForReading(), reason))
        return false;
    *target = fields;
    return true;
}

// Resets the step records in place. The emptied m_BuiltFor equals no step's sizes, so StartStep()
// on a shown level will build the board again.
void CLevelMatch3::ClearGameParts()
{
    m_Fields = {};
    for (uint32_t i = 0; i < ParamCount(); ++i)
        if (SMatch3Step* step = GameStep(i))
            *step = {};
    m_Rules.SetStep(nullptr);
    m_Rules.m_Cells.clear();
    m_BuiltFor.reset();
}

// ---- Steps and the board ----

RESULT CLevelMatch3::BuildBoard()
{
    const SMatch3Step* step = GameStep(m_dwCurrentParam);
    if (!step)
        return eOK;
    const SBoardSpec spec{m_Fields.m_dwBoardObject, m_Fields.m_dwBackgroundObject, step->m_nColumns,
                          step->m_nRows,           step->m_nPictureColumns,      step->m_nPictureRows,
                          nullptr,                 step->m_szPicture};
    // Forgotten before building, since a failed build may already have overwritten part of the
    // geometry; the old sizes would then claim a board that is no longer there.
    m_BuiltFor.reset();
    if (Failed(BuildBoardGeometry(spec, m_Rules.m_Geometry)))
        return eFAILED;
    m_BuiltFor = BoardSizes(*step);
    return eOK;
}

RESULT CLevelMatch3::StartStep()
{
    CMatch3Rules& rules = Match3();
    const SMatch3Step* step = rules.Step();
    // A new step keeps the meshes: one of other sizes needs its board again.
    if (step && m_bShown && m_BuiltFor != BoardSizes(*step) && Failed(BuildBoard()))
        return eFAILED;
    // Comes after the rebuild, so the new board starts on geometry that fits the step.
    rules.NewBoard(true);
    return eOK;
}

// ---- Play ----

void CLevelMatch3::Update()
{
    Match3().Update(static_cast<float>(m_pSharedInfos->m_dFrameDelta));
}

int32_t CLevelMatch3::IsBusy()
{
    // This query also does work: it runs the rules' end-of-frame part with the frame's time, so an
    // extra call in a frame would advance them twice.
    Match3().EndOfFrame(static_cast<float>(m_pSharedInfos->m_dFrameDelta), m_bHeld != 0);
    return 0;
}

RESULT CLevelMatch3::OnMouseDown(float x, float y)
{
    Match3().Press(x, y);
    return eOK;
}

RESULT CLevelMatch3::OnMouseMove(float x, float y, uint32_t)
{
    Match3().Move(x, y);
    return eOK;
}

RESULT CLevelMatch3::OnMouseUp(float, float)
{
    Match3().Release();
    return eOK;
}

bool CLevelMatch3::ClickBlocked()
{
    return Match3().Animating();
}

RESULT CLevelMatch3::OnGameClick(uint32_t button, float x, float y)
{
    CMatch3Rules& rules = Match3();
    // A button of the bar takes the click, even one that does nothing.
    if (button != MINI_BUTTON_NONE)
    {
        rules.PressButton(button);
        return eOK;
    }
    // A click that ClickCell() does not take is reported as a failure, as OnClick() reports a
    // blocked one.
    return rules.ClickCell(x, y) ? eOK : eFAILED;
}

bool CLevelMatch3::CanPan()
{
    // The rules answer in three ways: positive allows panning, 0 forbids it, and a negative value
    // leaves the decision to CLevel.
    const int32_t pan = Match3().CanPan();
    return pan >= 0 ? pan != 0 : CLevel::CanPan();
}

bool CLevelMatch3::IsTutorialStepUsed(uint32_t step)
{
    const SMatch3Step* game = GameStep(m_dwCurrentParam);
    return game && CMatch3Rules::IsTutorialStepPassed(*game, step);
}

uint32_t CLevelMatch3::StepSounds(uint16_t* out)
{
    const SMatch3Step* step = GameStep(m_dwCurrentParam);
    if (!step)
        return 0;
    // PreloadSounds() supplies a buffer of 8 and skips kNoSound entries, so unset sounds can be
    // passed on as they are.
    out[0] = step->m_wMoveSound;
    out[1] = step->m_wGoalSound;
    out[2] = step->m_wMatchSound;
    return 3;
}

uint32_t CLevelMatch3::HintReward()
{
    const SMatch3Step* step = GameStep(m_dwCurrentParam);
    return step ? step->m_wHintReward : 0;
}

int32_t CLevelMatch3::TutorialNumber()
{
    const SMatch3Step* step = GameStep(m_dwCurrentParam);
    return step ? step->m_nTutorialNumber : 0;
}

// ---- Saved state ----

void CLevelMatch3::WriteGameState(CBinaryWriter& w)
{
    Match3().WriteState(w);
}

bool CLevelMatch3::ReadGameState(CBinaryReader& r)
{
    return Match3().ReadState(r);
}

// ---- Drawing ----

void CLevelMatch3::DrawCell(uint32_t index, float dx, float dy, float scale, uint32_t color)
{
    // Uses m_Rules directly and relies on Render() having refreshed it through Match3(). Cells are
    // stored row by row: with 8 columns, index 19 is column 3, row 2.
    const uint32_t columns = m_Rules.Columns();
    float at[3];
    m_Rules.m_Geometry.CellCentre(index % columns, index / columns, at);
    at[0] += dx;
    at[1] += dy;
    DrawSprite(m_Rules.m_Cells[index].m_wKind, at, scale, 0.0f, color);
}

void CLevelMatch3::Render()
{
    CMatch3Rules& rules = Match3();
    const SMatch3Step* step = rules.Step();
    RenderSceneObjects(kUnderKinds, 1, false);
    if (step && step->m_bDrawBoard)
        RenderSceneObject(m_Fields.m_dwBoardObject);
    if (step && rules.Ready())
    {
        const uint32_t columns = rules.Columns(), rows = rules.Rows();
        const SBoardGeometry& g = rules.m_Geometry;
        const float t = rules.m_fProgress;
        const uint32_t animation = rules.m_dwAnimation;
        // A negative target means none. While snapping back, m_nTargetA is a column and m_nTargetB
        // a row; during a swap both are cell indices.
        const auto inLine = [](int32_t target, uint32_t at) { return target >= 0 && uint32_t(target) == at; };
        const bool lineSlide = rules.LineSlideAllowed();
        // The settled gems not taking part in the animation, with the dragged line moved.
        for (uint32_t i = 0; i < rules.m_Cells.size(); ++i)
        {
            const uint32_t c = i % columns, r = i / columns;
            // Falling and matched gems belong to the second loop; drawing them here as well would
            // show them twice.
            if (rules.m_Cells[i].m_dwState != MATCH3_SETTLED)
                continue;
            if (animation == MATCH3_SNAP_BACK && (inLine(rules.m_nTargetA, c) || inLine(rules.m_nTargetB, r)))
                continue;
            if ((animation == MATCH3_SWAPPING || animation == MATCH3_SWAP_FAILED) &&
                (inLine(rules.m_nTargetA, i) || inLine(rules.m_nTargetB, i)))
                continue;
            const float dx = lineSlide && inLine(rules.m_nDragRow, r) ? rules.m_fDragX : 0.0f;
            const float dy = lineSlide && inLine(rules.m_nDragColumn, c) ? rules.m_fDragY : 0.0f;
            DrawCell(i, dx, dy, 1.0f, i == rules.m_wSelected ? step->m_dwHighlightColor : kWhite);
            // The wrap-around copy of a dragged line, one board length away.
            if (dx != 0.0f)
                DrawCell(i, dx + (dx < 0.0f ? 1.0f : -1.0f) * float(columns) * g.m_fCellWidth, 0.0f, 1.0f, kWhite);
            // With 6 rows of height 50 and dy = 20, the copy sits at 20 - 300 = -280. The gem of
            // the last row, pushed out at one end, thus comes back in at row 0.
            if (dy != 0.0f)
                DrawCell(i, 0.0f, dy + (dy < 0.0f ? 1.0f : -1.0f) * float(rows) * g.m_fCellHeight, 1.0f, kWhite);
        }
        // A second pass, so that moving gems are drawn over the settled ones.
        for (uint32_t i = 0; i < rules.m_Cells.size() && animation != MATCH3_IDLE; ++i)
        {
            const uint32_t c = i % columns, r = i / columns;
            const SMatch3Cell& cell = rules.m_Cells[i];
            switch (animation)
            {
            case MATCH3_SNAP_BACK: {
                // Runs from m_fSnapStart down to 0: a start of 40 at t = 0.25 leaves 30. The copy
                // lies on the side opposite to the offset, as during the drag.
                const float offset = (1.0f - t) * rules.m_fSnapStart;
                const float copy = offset < 0.0f ? 1.0f : -1.0f;
                if (inLine(rules.m_nTargetA, c))
                {
                    DrawCell(i, 0.0f, offset, 1.0f, kWhite);
                    DrawCell(i, 0.0f, offset + copy * float(rows) * g.m_fCellHeight, 1.0f, kWhite);
                }
                else if (inLine(rules.m_nTargetB, r))
                {
                    DrawCell(i, offset, 0.0f, 1.0f, kWhite);
                    DrawCell(i, offset + copy * float(columns) * g.m_fCellWidth, 0.0f, 1.0f, kWhite);
                }
                break;
            }
            case MATCH3_SWAPPING:
            case MATCH3_SWAP_FAILED: {
                const int32_t other = inLine(rules.m_nTargetA, i)   ? rules.m_nTargetB
                                      : inLine(rules.m_nTargetB, i) ? rules.m_nTargetA
                                                                    : -1;
                if (other < 0 || uint32_t(other) >= rules.m_Cells.size())
                    break;
                // A good swap starts each gem at its partner's place (w = 1) and brings it home (w
                // = 0), which suits cells whose contents are already exchanged. A failed one goes
                // from 0 to 1 at t = 0.5 and back to 0, so the gems visit each other's place and
                // return.
                const float w = animation == MATCH3_SWAPPING ? 1.0f - t : (1.0f - std::cos(kTwoPi * t)) / 2.0f;
                float own[3], there[3];
                g.CellCentre(c, r, own);
                g.CellCentre(uint32_t(other) % columns, uint32_t(other) / columns, there);
                DrawCell(i, w * (there[0] - own[0]), w * (there[1] - own[1]), 1.0f, kWhite);
                break;
            }
            case MATCH3_FALLING_IN:
                if (cell.m_dwState == MATCH3_FALLING)
                {
                    // Cells further along the rows and columns run faster, which staggers the
                    // landings. On an 8 x 8 board cell (0, 0) has factor 1 and lands at t = 1,
                    // while cell (7, 7) has 1.875 and lands at about t = 0.53.
                    const float d = t * (1.0f + (float(r) / float(rows) + float(c) / float(columns)) / 2.0f);
                    DrawCell(i, 0.0f, -cell.m_fFall * (1.0f - Bounce(d)), 1.0f, kWhite);
                }
                break;
            case MATCH3_REMOVING:
                if (cell.m_dwState == MATCH3_MATCHED)
                    DrawCell(i, 0.0f, 0.0f, 1.0f - t, kWhite);
                break;
            default:
                break;
            }
        }
    }
    // The frame hides the copies outside the board.
    RenderFrame();
    // Follows the frame, whose background picture would otherwise cover these objects.
    RenderSceneObjects(kNotOverKinds, 4, true);
    RenderButtonsOrDoors();
    if (step)
        RenderProgress(rules.m_nScore, step->m_nGoal, m_Fields.m_fAnchorX, m_Fields.m_fAnchorY);
    RenderPopups();
}

void CLevelMatch3::RenderLevelMenu()
{
    CMatch3Rules& rules = Match3();
    RenderBoardQuad();
    const uint32_t columns = rules.Columns(), rows = rules.Rows();
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
        {
            float at[3];
            rules.m_Geometry.CellCentre(c, r, at);
            // Tile numbers follow the board's columns, not the cells' gem kinds. DrawSprite()
            // skips numbers beyond the picture's tiles, so a 3 x 4 picture fills the first 12
            // cells and leaves the rest bare.
            DrawSprite(c + r * columns, at, 1.0f, 0.0f, kWhite);
        }
}
