/*
 * Runs a picture puzzle level by passing mouse, frame and save calls to one rules object, m_Rules,
 * and by drawing the tiles it holds. These calls reach it through Jigsaw(), which first points the
 * rules at the current step, so a change of m_dwCurrentParam takes effect on the next call.
 * Starting a step rebuilds the board if the loaded one does not fit and then shuffles. Drawing
 * works on that same tile list, with drags and animations added as offsets that are never written
 * back.
 */
#include "game/LevelJigsaw.h"

#include "base/BinaryIO.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "engine/core/Log.h"

namespace
{
// The leading numbers run from 14 to 23 without a gap and kSpec repeats both ends, so a change
// here needs one there. The row count follows by itself through sizeof.
const SMiniGameTutorialStep kTutorial[] = {
    {14, EMiniTutorialNumbers::HintReward, MINI_BUTTON_NONE, 0},
    {15, EMiniTutorialNumbers::None, MINI_BUTTON_NONE, 1},
    {16, EMiniTutorialNumbers::None, MINI_BUTTON_PICTURE_SWAP, 0},
    {17, EMiniTutorialNumbers::None, MINI_BUTTON_PICTURE_SLIDE, 0},
    {18, EMiniTutorialNumbers::None, MINI_BUTTON_PICTURE_SLIDE, 0},
    {19, EMiniTutorialNumbers::None, MINI_BUTTON_PICTURE_ROTATE, 0},
    {20, EMiniTutorialNumbers::None, MINI_BUTTON_PICTURE_FLIP, 0},
    {21, EMiniTutorialNumbers::None, MINI_BUTTON_PICTURE_RESTART, 0},
    {22, EMiniTutorialNumbers::SolveMinutes, MINI_BUTTON_PICTURE_SOLVE, 0},
    {23, EMiniTutorialNumbers::SkipMinutes, MINI_BUTTON_PICTURE_SKIP, 0},
};

// Entries 18 to 27 of the tutorial table; tutorial index 4; the picture and the mirrored picture.
const SMiniGameSpec kSpec = {SCENE_KIND_LEVEL_JIGSAW,
                             u"CLevelJigsaw",
                             4,
                             14,
                             23,
                             4,
                             kTutorial,
                             uint32_t(sizeof(kTutorial) / sizeof(kTutorial[0])),
                             1,
                             1,
                             1,
                             2};

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr float kQuarterTurn = 1.5707964f;
// The scene objects drawn under the tiles, and those kept from the drawing over them.
constexpr uint32_t kUnderKinds[] = {11};
// Kind 11 is listed here too because it has already been drawn below the tiles; without it the
// second pass would paint it over them.
constexpr uint32_t kNotOverKinds[] = {4, 6, 11, 12};

// The board key and the texture loading share this test, so a mirrored picture that is named but
// not allowed by the move flags neither loads nor forces a rebuild.
bool MirroredPictureWanted(const SJigsawStep& step)
{
    return (step.m_wMoveFlags & kJigsawMirroring) && step.m_szMirroredPicture[0];
}
} // namespace

CLevelJigsaw::CLevelJigsaw(SSharedInfos* sharedInfos, uint16_t levelNumber)
    : CLevelMiniGame(sharedInfos, levelNumber, kSpec)
{
}

RESULT CLevelJigsaw::AllocParams(uint32_t count)
{
    return MakeParams<SJigsawParam>(count);
}

// The cast relies on AllocParams making every param an SJigsawParam. The result is null when
// GetParam finds no param, and callers have to check for that.
SJigsawStep* CLevelJigsaw::GameStep(uint32_t index)
{
    SLevelParam* p = GetParam(index);
    return p ? &static_cast<SJigsawParam*>(p)->m_Game : nullptr;
}

CJigsawRules& CLevelJigsaw::Jigsaw()
{
    // Set again on each call, since the current param can change between calls and ClearGameParts
    // leaves the rules without a step.
    m_Rules.SetStep(GameStep(m_dwCurrentParam));
    ViewOffset(m_Rules.m_Geometry);
    return m_Rules;
}

// ---- The file part ----

bool CLevelJigsaw::ReadLevelPart(CBinaryReader& r)
{
    return ReadJigsawLevel(r, m_Fields);
}

bool CLevelJigsaw::ReadStepPart(CBinaryReader& r, uint32_t step, const char16_t** reason)
{
    // Parsed into a local first, so a failed read leaves the stored step as it was.
    SJigsawStep fields = {};
    SJigsawStep* target = GameStep(step);
    if (!target || !ReadJigsawStep(r, fields, ParamCount(), LevelCountForReading(), reason))
        return false;
    *target = std::move(fields);
    return true;
}

void CLevelJigsaw::ClearGameParts()
{
    m_Fields = {};
    for (uint32_t i = 0; i < ParamCount(); ++i)
        if (SJigsawStep* step = GameStep(i))
            *step = {};
    m_Rules.SetStep(nullptr);
    m_Rules.m_Tiles.clear();
    // An empty key matches no step, so the next step started while the level is shown builds its
    // board again.
    m_BuiltFor.clear();
}

// ---- Steps and the board ----

std::string CLevelJigsaw::BoardKey(const SJigsawStep& step) const
{
    // A step of 4 columns and 3 rows with picture "a" gives "4x3:a", and "4x3:a:b" when mirrored
    // picture "b" is wanted. Anything else in a step that should force a rebuild has to be added
    // here.
    std::string key = std::to_string(step.m_nColumns) + "x" + std::to_string(step.m_nRows) + ":" + step.m_szPicture;
    if (MirroredPictureWanted(step))
        key += std::string(":") + step.m_szMirroredPicture;
    return key;
}

RESULT CLevelJigsaw::BuildBoard()
{
    const SJigsawStep* step = GameStep(m_dwCurrentParam);
    if (!step)
        return eOK;
    // The picture is cut into the board's own C x R tiles.
    const SBoardSpec spec{m_Fields.m_dwBoardObject,
                          m_Fields.m_dwBackgroundObject,
                          step->m_nColumns,
                          step->m_nRows,
                          step->m_nColumns,
                          step->m_nRows,
                          nullptr,
                          step->m_szPicture};
    // Cleared before the work and set only after everything has loaded, so a build that fails
    // halfway is tried again instead of passing for a finished one.
    m_BuiltFor.clear();
    if (Failed(BuildBoardGeometry(spec, m_Rules.m_Geometry)))
        return eFAILED;
    // Without its own picture the second texture stays empty: mirrored tiles then show white.
    if (MirroredPictureWanted(*step) && m_pTextures[1] &&
        Failed(LoadPicture(m_pTextures[1], step->m_szMirroredPicture, u"BuildBoard")))
        return eFAILED;
    m_BuiltFor = BoardKey(*step);
    return eOK;
}

RESULT CLevelJigsaw::StartStep()
{
    CJigsawRules& rules = Jigsaw();
    const SJigsawStep* step = rules.Step();
    // A new step keeps the meshes: one of other sizes or pictures needs its board again.
    if (step && m_bShown && m_BuiltFor != BoardKey(*step) && Failed(BuildBoard()))
        return eFAILED;
    // The shuffle runs in every case; only the message depends on the step having moves. A failed
    // shuffle does not fail the start.
    if (!rules.Shuffle(true) && step && step->m_wMoveFlags)
        LogMessage(m_pSharedInfos->m_szLogPath, 1,
                   u"# CLevelJigsaw::Enter level %d step %d: the shuffle cannot mix the board, it starts solved !!!\n",
                   static_cast<int32_t>(m_wSceneNumber), static_cast<int32_t>(m_dwCurrentParam));
    return eOK;
}

void CLevelJigsaw::SolveStep()
{
    Jigsaw().SolveAll();
}

// ---- Play ----

void CLevelJigsaw::Update()
{
    Jigsaw().Update(static_cast<float>(m_pSharedInfos->m_dFrameDelta));
}

// Called for its side effect: it ends the frame in the rules, telling them whether the button is
// still held. The result is always 0, so a running animation shows up only through ClickBlocked.
int32_t CLevelJigsaw::IsBusy()
{
    Jigsaw().EndOfFrame(m_bHeld != 0);
    return 0;
}

RESULT CLevelJigsaw::OnMouseDown(float x, float y)
{
    Jigsaw().Press(x, y);
    return eOK;
}

RESULT CLevelJigsaw::OnMouseMove(float x, float y, uint32_t)
{
    Jigsaw().Move(x, y);
    return eOK;
}

RESULT CLevelJigsaw::OnMouseUp(float, float)
{
    Jigsaw().Release();
    return eOK;
}

bool CLevelJigsaw::ClickBlocked()
{
    return Jigsaw().Animating();
}

RESULT CLevelJigsaw::OnGameClick(uint32_t button, float x, float y)
{
    CJigsawRules& rules = Jigsaw();
    // A button of the bar takes the click, even one that does nothing.
    if (button != MINI_BUTTON_NONE)
    {
        rules.PressButton(button);
        return eOK;
    }
    // A tile click the rules refuse comes back as eFAILED, whereas a button click never does.
    return rules.ClickTile(x, y) ? eOK : eFAILED;
}

bool CLevelJigsaw::CanPan()
{
    // The rules answer in three ways: above zero allows panning, zero forbids it, and a negative
    // value leaves the choice to the base class.
    const int32_t pan = Jigsaw().CanPan();
    return pan >= 0 ? pan != 0 : CLevel::CanPan();
}

bool CLevelJigsaw::IsTutorialStepUsed(uint32_t step)
{
    const SJigsawStep* game = GameStep(m_dwCurrentParam);
    return game && CJigsawRules::IsTutorialStepPassed(*game, step);
}

// The caller's array needs room for two entries. Without a step it is left untouched and the count
// is 0.
uint32_t CLevelJigsaw::StepSounds(uint16_t* out)
{
    const SJigsawStep* step = GameStep(m_dwCurrentParam);
    if (!step)
        return 0;
    out[0] = step->m_wMoveSound;
    out[1] = step->m_wSolvedSound;
    return 2;
}

uint32_t CLevelJigsaw::HintReward()
{
    const SJigsawStep* step = GameStep(m_dwCurrentParam);
    return step ? step->m_wHintReward : 0;
}

// ---- Saved state ----

void CLevelJigsaw::WriteGameState(CBinaryWriter& w)
{
    Jigsaw().WriteState(w);
}

// The state is read into the rules of the current step, so m_dwCurrentParam has to be right before
// this call.
bool CLevelJigsaw::ReadGameState(CBinaryReader& r)
{
    return Jigsaw().ReadState(r);
}

// ---- Drawing ----

void CLevelJigsaw::DrawTile(uint32_t position, float dx, float dy, float extraAngle)
{
    // The position is a place on the board, while m_wHome picks the mesh group, that is the piece
    // of picture shown there. With 4 columns, position 5 is column 1, row 1; if its tile has home
    // 2, group 2 is drawn there. Nothing is checked here: the caller must ensure a step and a
    // valid position.
    const SJigsawTile& tile = m_Rules.m_Tiles[position];
    const uint32_t columns = m_Rules.Columns();
    float at[3];
    m_Rules.m_Geometry.CellCentre(position % columns, position / columns, at);
    at[0] += dx;
    at[1] += dy;
    // The texture is set before each draw because a group keeps the last one given, and the tile
    // may have been mirrored since.
    if (m_pSprite && tile.m_wHome < m_pSprite->GetGroupCount())
        m_pSprite->SetGroupTexture(m_pTextures[tile.m_bMirrored ? 1 : 0], tile.m_wHome, 0);
    const uint32_t color = int32_t(position) == m_Rules.m_nSelected ? m_Rules.Step()->m_dwHighlightColor : kWhite;
    DrawSprite(tile.m_wHome, at, 1.0f, float(tile.m_nTurns) * kQuarterTurn + extraAngle, color);
}

void CLevelJigsaw::Render()
{
    CJigsawRules& rules = Jigsaw();
    const SJigsawStep* step = rules.Step();
    RenderSceneObjects(kUnderKinds, 1, false);
    if (step && step->m_bDrawBoard)
        RenderSceneObject(m_Fields.m_dwBoardObject);
    if (step && rules.Ready())
    {
        const uint32_t columns = rules.Columns(), rows = rules.Rows();
        const SBoardGeometry& g = rules.m_Geometry;
        const int32_t hole = rules.HolePosition();
        const bool animating = rules.Animating();
        const bool line = rules.LineMode(), holeMode = rules.HoleMode();
        const float ox = rules.m_fDragX, oy = rules.m_fDragY;
        for (uint32_t p = 0; p < rules.m_Tiles.size(); ++p)
        {
            // The hole stays empty, and the places taking part in an animation are left for the
            // block after the loop, or they would appear twice.
            if (int32_t(p) == hole ||
                (animating && (int32_t(p) == rules.m_nAnimationFrom || int32_t(p) == rules.m_nAnimationTo)))
                continue;
            const uint32_t c = p % columns, r = p / columns;
            float dx = 0.0f, dy = 0.0f;
            if (line)
            {
                // A shift needs exactly one of drag column and drag row to be set; with both set
                // nothing moves. So dx and dy are never both nonzero here, and the copies below
                // can pass 0 for the other axis.
                dy = int32_t(c) == rules.m_nDragColumn && rules.m_nDragRow < 0 ? oy : 0.0f;
                dx = int32_t(r) == rules.m_nDragRow && rules.m_nDragColumn < 0 ? ox : 0.0f;
            }
            else if (holeMode)
            {
                // Each tile carries the directions it may be dragged in. With only the left flag,
                // a drag of -3 moves it by -3 and a drag of +3 leaves it in place.
                const uint8_t drag = rules.m_Tiles[p].m_nDrag;
                if (((drag & JIGSAW_DRAG_UP) && oy < 0.0f) || ((drag & JIGSAW_DRAG_DOWN) && oy > 0.0f))
                    dy = oy;
                if (((drag & JIGSAW_DRAG_LEFT) && ox < 0.0f) || ((drag & JIGSAW_DRAG_RIGHT) && ox > 0.0f))
                    dx = ox;
            }
            DrawTile(p, dx, dy, 0.0f);
            // The shifted line's wrap-around copy, one board length away.
            if (line && dx != 0.0f)
                DrawTile(p, dx + (dx < 0.0f ? 1.0f : -1.0f) * float(columns) * g.m_fCellWidth, 0.0f, 0.0f);
            // With 4 rows of height 10 and dy = -3, the top tile slides 3 over the upper edge and
            // its copy at +37 fills the gap at the bottom.
            if (line && dy != 0.0f)
                DrawTile(p, 0.0f, dy + (dy < 0.0f ? 1.0f : -1.0f) * float(rows) * g.m_fCellHeight, 0.0f);
        }
        if (animating)
        {
            const float t = rules.m_fProgress;
            const int32_t from = rules.m_nAnimationFrom, to = rules.m_nAnimationTo;
            // The extra angle is a full quarter turn back at progress 0 and nothing at 1, so
            // m_nTurns must already include the new turn while it is animated.
            if (rules.m_dwAnimation == JIGSAW_TURNING && from >= 0)
                DrawTile(uint32_t(from), 0.0f, 0.0f, t * kQuarterTurn - kQuarterTurn);
            else if (from >= 0 && to >= 0)
                // Each tile arrives from the other place; the hole a slide leaves behind is not drawn.
                for (const auto& [own, other] : {std::pair{from, to}, std::pair{to, from}})
                {
                    if (own == hole)
                        continue;
                    float here[3], there[3];
                    g.CellCentre(uint32_t(own) % columns, uint32_t(own) / columns, here);
                    g.CellCentre(uint32_t(other) % columns, uint32_t(other) / columns, there);
                    // The tiles have already changed places in the list, so the offset shrinks to
                    // zero. For own centre 10, other centre 30 and t = 0.25 it is 0.75 * 20 = 15,
                    // which draws the tile at 25.
                    DrawTile(uint32_t(own), (1.0f - t) * (there[0] - here[0]), (1.0f - t) * (there[1] - here[1]), 0.0f);
                }
        }
    }
    // The frame hides the copies outside the board.
    RenderFrame();
    RenderSceneObjects(kNotOverKinds, 4, true);
    RenderButtonsOrDoors();
}

// Shows the solved picture, not the state of play: each piece is drawn at its home place with the
// first texture, whatever m_Tiles holds.
void CLevelJigsaw::RenderLevelMenu()
{
    CJigsawRules& rules = Jigsaw();
    const SJigsawStep* step = rules.Step();
    RenderBoardQuad();
    if (!step)
        return;
    const uint32_t columns = rules.Columns(), rows = rules.Rows();
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
        {
            // Here the piece number equals its place, for example column 1, row 2 of 4 columns is
            // 9. The hole tile and hidden columns or rows stay blank, so the board quad shows
            // through.
            const uint32_t t = c + r * columns;
            if (int32_t(t) == step->m_nHoleTile || step->m_HiddenColumns[c] || step->m_HiddenRows[r])
                continue;
            float at[3];
            rules.m_Geometry.CellCentre(c, r, at);
            if (m_pSprite && t < m_pSprite->GetGroupCount())
                m_pSprite->SetGroupTexture(m_pTextures[0], t, 0);
            DrawSprite(t, at, 1.0f, 0.0f, kWhite);
        }
}
