/*
 * Runs a level whose targets are groups of the level's scene, clicked for points, with play itself
 * held in one CShootRules member. Nearly all entry points reach the rules through Shoot(), which
 * first binds them to the current step, the scene and the view, so callers need not announce a
 * step change. The level part is read before the steps, because a step is checked against the
 * number of targets. BuildBoard tests the targets' objects against the scene, then lays out the
 * grid and loads the picture; StartStep repeats the last two for a later step and restarts the
 * rules. Time passes in Update and IsBusy, and Render draws from the rules' slots.
 */
#include "game/LevelShoot.h"

#include "base/BinaryIO.h"
#include "base/FloatConv.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "engine/core/3DMath.h"
#include "engine/core/Log.h"
#include "engine/media/PopupText.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"
#include "game/HiddenObjectsWorld.h"
#include "game/interface/Hint.h"
#include "game/interface/Toolbar.h"

#include <cstdlib>
#include <string_view>

namespace
{
// The first numbers run from 24 without gaps and start at the 24 given in kSpec. kTimerStep (25)
// and kSolveStep (28) name rows of this table, so renumbering a row means changing them too. Row
// 28 asks for no numbers because ShowTutorialStep formats its text itself.
const SMiniGameTutorialStep kTutorial[] = {
    {24, EMiniTutorialNumbers::HintReward, MINI_BUTTON_NONE, 0},
    {25, EMiniTutorialNumbers::StepNumber, MINI_BUTTON_NONE, 0},
    {26, EMiniTutorialNumbers::None, MINI_BUTTON_NONE, 1},
    {27, EMiniTutorialNumbers::None, MINI_BUTTON_PICTURE_RESTART, 0},
    {28, EMiniTutorialNumbers::None, MINI_BUTTON_PICTURE_SOLVE, 0},
    {29, EMiniTutorialNumbers::SkipMinutes, MINI_BUTTON_PICTURE_SKIP, 0},
};

// Entries 28 to 33 of the tutorial table; tutorial index 5; the target picture.
const SMiniGameSpec kSpec = {SCENE_KIND_LEVEL_SHOOT,
                             u"CLevelShoot",
                             5,
                             24,
                             kShootFirstDescribedStep,
                             4,
                             kTutorial,
                             uint32_t(sizeof(kTutorial) / sizeof(kTutorial[0])),
                             0,
                             0,
                             0,
                             1};

// Colours hold alpha in the top byte, then red, green and blue.
constexpr uint32_t kWhite = 0xFFFFFFFF;
// The scene objects drawn under the targets.
constexpr uint32_t kUnderKinds[] = {11, 13};
// The developer overlay: a hit target, one that scores when hit, one that does not.
constexpr uint32_t kOverlayHit = 0xFFFF9600;
constexpr uint32_t kOverlayScoring = 0xFF00FF00;
constexpr uint32_t kOverlayOther = 0xFFFF0000;
// The solve step numbers the solve points and the solve minutes.
constexpr uint32_t kSolveStep = 28;
// The never-shown step of the hint timer.
constexpr uint32_t kTimerStep = 25;
// Charges are counted in ticks, 30 to the second: 1800 / 60.
constexpr float kTicksPerMinute = 1800.0f;
} // namespace

CLevelShoot::CLevelShoot(SSharedInfos* sharedInfos, uint16_t levelNumber)
    : CLevelMiniGame(sharedInfos, levelNumber, kSpec)
{
}

// Each record is made as an SShootParam rather than the plain SLevelParam; the cast in GameStep
// depends on it.
RESULT CLevelShoot::AllocParams(uint32_t count)
{
    return MakeParams<SShootParam>(count);
}

// The static_cast holds only because AllocParams makes the records. An index without a record
// gives null, so callers test the result.
SShootStep* CLevelShoot::GameStep(uint32_t index)
{
    SLevelParam* p = GetParam(index);
    return p ? &static_cast<SShootParam*>(p)->m_Game : nullptr;
}

// Binding on every call costs little and keeps the rules from working on the step before. Code
// that uses m_Rules directly, such as DrawTarget, depends on a caller having come through here
// first.
CShootRules& CLevelShoot::Shoot()
{
    m_Rules.SetLevel(&m_Fields);
    m_Rules.SetStep(GameStep(m_dwCurrentParam));
    m_Rules.SetScene(this);
    // Only a carrier for ViewOffset: the two offsets are taken from it and the rest is dropped.
    SBoardGeometry view;
    ViewOffset(view);
    const float offset[3] = {view.m_fOffsetX, view.m_fOffsetY, 0.0f};
    m_Rules.SetViewOffset(offset);
    // The solve popup starts at the hint timer's place, beside the menubar.
    CHiddenObjectsWorld* world = GameWorld();
    // The popup's height is the timer's y less two half-widths: a timer at 60 with a half-width of
    // 20 gives 20. Whatever is absent, the world, toolbar or hint, counts as 0.
    const CHint* hint = world ? world->m_pHint : nullptr;
    const float solveAt[3] = {world && world->m_pToolbar ? world->m_pToolbar->m_fMenubarWidth : 0.0f,
                              hint ? hint->m_vTimerPosition[1] - 2.0f * hint->m_fTimerHalfWidth : 0.0f, 0.0f};
    m_Rules.SetSolvePopupPosition(solveAt);
    return m_Rules;
}

// ---- The scene ----

const SSceneObject* CLevelShoot::TargetObject(uint32_t object)
{
    // The pointer leads into the level's own object array, so it must not be kept once the scene
    // is unloaded. An object past the end gives null.
    return m_pObjects && object < m_dwObjectCount ? &m_pObjects[object] : nullptr;
}

bool CLevelShoot::HitTest(uint32_t object, float x, float y)
{
    // The qualified name is needed: the three-argument HitTest of this class hides the scene's
    // function of that name. The two results passed as null are not wanted here.
    return Succeeded(CScene::HitTest(object, x, y, nullptr, nullptr));
}

// ---- The file part ----

bool CLevelShoot::ReadLevelPart(CBinaryReader& r)
{
    const char16_t* reason = nullptr;
    if (ReadShootLevel(r, m_Fields, &reason))
        return true;
    // A short part the caller reports.
    if (std::u16string_view(reason) != u"short")
        LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# CLevelShoot::ReadRaw failed! level %d: %s !!!\n",
                   static_cast<int32_t>(m_wSceneNumber), reason);
    return false;
}

// The step is read into a local record and moved into place only on success, so a refused step
// leaves the stored one as it was. The target count comes from m_Fields, which ReadLevelPart must
// have filled before.
bool CLevelShoot::ReadStepPart(CBinaryReader& r, uint32_t step, const char16_t** reason)
{
    SShootStep fields = {};
    SShootStep* target = GameStep(step);
    if (!target ||
        !ReadShootStep(r, fields, uint32_t(m_Fields.m_Targets.size()), ParamCount(), LevelCountForReading(), reason))
        return false;
    *target = std::move(fields);
    return true;
}

// The records themselves stay allocated; only their game parts are reset, so the loop can still
// use ParamCount. The picture records are dropped without touching the display object, unlike in
// RemovePicture.
void CLevelShoot::ClearGameParts()
{
    m_Fields = {};
    for (uint32_t i = 0; i < ParamCount(); ++i)
        if (SShootStep* step = GameStep(i))
            *step = {};
    // The rules hold a pointer to a step, and their slots hold indices into the target list
    // emptied above; both must go with it.
    m_Rules.SetStep(nullptr);
    m_Rules.m_Slots.clear();
    m_PicturedGroups.clear();
    m_Picture.clear();
}

// ---- Steps and the targets ----

bool CLevelShoot::BuildGrid()
{
    // Everything that may be absent, the toolbar or the game state, goes in as a size of 0, and
    // ComputeGrid decides whether the grid can do without it.
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    CHiddenObjectsWorld* world = GameWorld();
    const float menubar = world && world->m_pToolbar ? world->m_pToolbar->m_fMenubarWidth : 0.0f;
    if (Shoot().ComputeGrid(m_pSharedInfos->m_wVirtualWidth, m_pSharedInfos->m_wVirtualHeight, menubar, m_fWidth,
                            m_fHeight, gs ? gs->m_fBackgroundTextureWidth : 0.0f,
                            gs ? gs->m_fBackgroundTextureHeight : 0.0f))
        return true;
    LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# CLevelShoot::BuildTargets failed! level %d: a size of 0 !!!\n",
               static_cast<int32_t>(m_wSceneNumber));
    return false;
}

// Only groups that ApplyPicture recorded are cleared; other groups keep their own textures. The
// group number is tested again because the display object may be gone.
void CLevelShoot::RemovePicture()
{
    for (uint32_t group : m_PicturedGroups)
        if (m_pDisplayObject && group < m_pDisplayObject->GetGroupCount())
            m_pDisplayObject->SetGroupTexture(nullptr, group, 0);
    m_PicturedGroups.clear();
    m_Picture.clear();
}

// m_Picture names what the shared texture holds, and an empty m_PicturedGroups means that it is
// not set on the targets yet. With steps that name "a", "b" and nothing, the first loads a and
// sets it on the groups, the second only loads b, and the third leaves b showing.
bool CLevelShoot::ApplyPicture(const SShootStep& step)
{
    // An empty name keeps what the groups show; every pictured group shows the one texture, so another
    // step's picture only loads into it.
    if (!step.m_szPicture[0] || m_Picture == step.m_szPicture || !m_pTextures[0] || !m_pDisplayObject)
        return true;
    if (Failed(LoadPicture(m_pTextures[0], step.m_szPicture, u"BuildTargets")))
        return false;
    // A group that refuses the texture is left out of the list but does not fail the step, so
    // RemovePicture later touches just the groups that took it.
    if (m_PicturedGroups.empty())
        for (const SShootTarget& target : m_Fields.m_Targets)
            if (Succeeded(m_pDisplayObject->SetGroupTexture(m_pTextures[0], target.m_dwObject, 0)))
                m_PicturedGroups.push_back(target.m_dwObject);
    m_Picture = step.m_szPicture;
    return true;
}

// The object check comes first, because the picture and the drawing code use the target's object
// as a group number. A level without a current step has nothing to build and succeeds.
RESULT CLevelShoot::BuildBoard()
{
    const SShootStep* step = GameStep(m_dwCurrentParam);
    if (!step)
        return eOK;
    // Each target is a group of both of the scene's objects.
    const uint32_t groups = m_pDisplayObject ? m_pDisplayObject->GetGroupCount() : 0;
    // The smaller count rules, since a target needs both an object and a display group: 40 objects
    // and 36 groups allow 0 to 35. Without a display object the limit is 0 and the first target is
    // refused.
    const uint32_t limit = std::min(m_dwObjectCount, groups);
    for (size_t i = 0; i < m_Fields.m_Targets.size(); ++i)
        if (m_Fields.m_Targets[i].m_dwObject >= limit)
        {
            LogMessage(m_pSharedInfos->m_szLogPath, 1,
                       u"# CLevelShoot::BuildTargets failed! level %d: target %d is object %d, not one of its %d "
                       u"objects !!!\n",
                       static_cast<int32_t>(m_wSceneNumber), static_cast<int32_t>(i),
                       static_cast<int32_t>(m_Fields.m_Targets[i].m_dwObject), static_cast<int32_t>(limit));
            return eFAILED;
        }
    // Forgetting the former picture makes ApplyPicture set it on the groups again; with the old
    // name kept, it would take the picture as already showing and return early.
    m_PicturedGroups.clear();
    m_Picture.clear();
    // The picture is not loaded when the grid fails.
    return BuildGrid() && ApplyPicture(*step) ? eOK : eFAILED;
}

// While the level is not shown, the picture is left to BuildBoard, which applies it too. The
// restart comes last, so that it finds the new step's grid, and a failure before it leaves the
// rules' play state alone.
RESULT CLevelShoot::StartStep()
{
    CShootRules& rules = Shoot();
    const SShootStep* step = rules.Step();
    // A new step keeps the meshes: its grid and its picture may differ from the step before's.
    if (step && (!BuildGrid() || (m_bShown && !ApplyPicture(*step))))
        return eFAILED;
    rules.Restart(true);
    return eOK;
}

RESULT CLevelShoot::Unload()
{
    // The picture comes off first, so that no group still refers to the shared texture when the
    // base unloads.
    RemovePicture();
    // The result is kept rather than tested, so the popups are cleared even when the base fails.
    const RESULT result = CLevelMiniGame::Unload();
    m_Rules.ClearPopups();
    return result;
}

// ---- Play ----

void CLevelShoot::Update()
{
    Shoot().Update(static_cast<float>(m_pSharedInfos->m_dFrameDelta));
}

// This query also does work: it hands the frame's time to the rules, so a second call in one frame
// would advance them twice. The answer 0 means that the level never asks the caller to wait.
int32_t CLevelShoot::IsBusy()
{
    Shoot().EndOfFrame(static_cast<float>(m_pSharedInfos->m_dFrameDelta), m_bHeld != 0);
    return 0;
}

bool CLevelShoot::ClickBlocked()
{
    return Shoot().m_bFinished != 0;
}

// eFAILED tells the caller that the click was not used, which here means that ClickTarget refused
// it.
RESULT CLevelShoot::OnGameClick(uint32_t button, float x, float y)
{
    CShootRules& rules = Shoot();
    // A button of the bar takes the click, even one that does nothing.
    if (button != MINI_BUTTON_NONE)
    {
        rules.PressButton(button);
        return eOK;
    }
    return rules.ClickTarget(x, y) ? eOK : eFAILED;
}

bool CLevelShoot::CanPan()
{
    return false;
}

// The base's sounds are asked for even when the world, its audio or the step is absent; just the
// game's own sounds are then left out.
void CLevelShoot::PreloadSounds()
{
    CLevelMiniGame::PreloadSounds();
    CHiddenObjectsWorld* world = GameWorld();
    const SShootStep* step = GameStep(m_dwCurrentParam);
    if (!world || !WorldAudio(m_pSharedInfos) || !world->m_pSoundsManager || !step)
        return;
    CSoundsManager& sounds = *world->m_pSoundsManager;
    const auto add = [&sounds](uint16_t sound) {
        if (sound != kNoSound)
            sounds.AddSound(sound, 0);
    };
    // The targets belong to the level and their types to the step, so both lengths bound the loop.
    // A target leads to its type and that to the sound: target 2 of type 1 adds
    // m_Types[1].m_wHitSound. Disabled targets add nothing, and a type shared by several targets
    // is passed on once for each.
    for (size_t i = 0; i < m_Fields.m_Targets.size() && i < step->m_TargetTypes.size(); ++i)
        if (m_Fields.m_Targets[i].m_dwEnabled)
            add(step->m_Types[step->m_TargetTypes[i]].m_wHitSound);
    add(step->m_wMoveSound);
    add(step->m_wMissSound);
    add(step->m_wGoalSound);
}

uint32_t CLevelShoot::StepSounds(uint16_t*)
{
    // PreloadSounds names them: the hit sounds may be more than the common list holds.
    return 0;
}

uint32_t CLevelShoot::HintReward()
{
    const SShootStep* step = GameStep(m_dwCurrentParam);
    return step ? step->m_wHintReward : 0;
}

// The number offered to the tutorial text is the step's solve points, 0 without a step.
int32_t CLevelShoot::TutorialNumber()
{
    const SShootStep* step = GameStep(m_dwCurrentParam);
    return step ? step->m_nSolvePoints : 0;
}

// ---- Saved state ----

void CLevelShoot::WriteGameState(CBinaryWriter& w)
{
    Shoot().WriteState(w);
}

bool CLevelShoot::ReadGameState(CBinaryReader& r)
{
    // Shoot() binds the current step before the state is read, so m_dwCurrentParam must be set by
    // then.
    return Shoot().ReadState(r);
}

// ---- Drawing ----

void CLevelShoot::DrawTarget(C3DObject* object, uint32_t slot, uint32_t color)
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    // The slot must hold a target: a free slot's marker is no index into m_Targets, and Render
    // passes such slots over. The same code serves the display and the collision object, because a
    // target has the same group number in both.
    const SShootTarget& target = m_Fields.m_Targets[m_Rules.m_Slots[slot].m_nTarget];
    if (!object || !gs || target.m_dwObject >= object->GetGroupCount())
        return;
    object->UseOwnMatrix();
    object->SetMatrix(gs->m_matLevelView);
    if (m_Rules.Step()->m_bGridMode)
    {
        // Moved so that the target shows in its slot.
        float at[3];
        m_Rules.SlotPosition(slot, at);
        // The object moves by the difference between slot and target: a target modelled at (300,
        // 200) with its slot at (120, 80) moves the whole object by (-180, -120), and only the
        // target's group is then drawn.
        const float moved[3] = {at[0] - target.m_vPosition[0], at[1] - target.m_vPosition[1],
                                at[2] - target.m_vPosition[2]};
        object->SetPosition(moved);
    }
    object->SetColor(color);
    object->RenderGroup(target.m_dwObject);
}

// The order of the calls is the layering: scene objects, targets, progress text, popups, developer
// overlay, then the buttons or doors. A board that is not ready still gets its scene, popups and
// buttons.
void CLevelShoot::Render()
{
    CShootRules& rules = Shoot();
    const SShootStep* step = rules.Step();
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    // The 2 is the length of kUnderKinds and must change with it.
    RenderSceneObjects(kUnderKinds, 2, false);
    if (step && rules.Ready())
    {
        for (uint32_t i = 0; i < rules.m_Slots.size(); ++i)
        {
            const SShootSlot& slot = rules.m_Slots[i];
            if (slot.m_nTarget == kShootFreeSlot)
                continue;
            // A target that is fully shown ignores its progress; in the other states the progress
            // is the opacity. A progress of 0.2 gives alpha 51, so the colour becomes 0x33FFFFFF,
            // and the clamp keeps larger values within the byte.
            const uint32_t alpha =
                slot.m_dwState == SHOOT_SHOWN ? 255u : FloatToIntClamp<uint8_t>(slot.m_fProgress * 255.0f);
            DrawTarget(m_pDisplayObject, i, (alpha << 24) | 0x00FFFFFFu);
        }
        RenderProgress(rules.m_nScore, step->m_nGoal, m_Fields.m_fAnchorX, m_Fields.m_fAnchorY);
    }
    RenderPopups();
    if (step && rules.Ready() && gs && gs->m_bDeveloper && gs->m_bDeveloperOverlay)
        for (uint32_t i = 0; i < rules.m_Slots.size(); ++i)
        {
            const SShootSlot& slot = rules.m_Slots[i];
            if (slot.m_nTarget == kShootFreeSlot)
                continue;
            // The hit state goes before the points, so a target just hit shows the hit colour
            // whatever its type. Hit points of 0 or below count as not scoring.
            const uint32_t color = slot.m_dwState == SHOOT_HIT                     ? kOverlayHit
                                   : rules.TypeOf(slot.m_nTarget).m_nHitPoints > 0 ? kOverlayScoring
                                                                                   : kOverlayOther;
            DrawTarget(m_pCollisionObject, i, color);
        }
    RenderButtonsOrDoors();
}

// ---- Tutorial ----

bool CLevelShoot::AlwaysShowTutorial()
{
    return true;
}

bool CLevelShoot::IsTutorialStepUsed(uint32_t step)
{
    return CShootRules::IsTutorialStepPassed(step);
}

bool CLevelShoot::HasNextTutorialStep()
{
    // Past the common steps none is passed over.
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    // The bound takes in the closing text: with three described types, the first described step
    // and the two after it show types, and the one after those is the last. The base answers for
    // the common steps first.
    return CLevelMiniGame::HasNextTutorialStep() ||
           (gs && gs->m_dwTutorialStep + 1 <= kShootFirstDescribedStep + Shoot().DescribedCount());
}

// This method never raises the step number. It lets the base try, then shows the step that the
// game state holds after that call.
RESULT CLevelShoot::NextTutorialStep()
{
    if (Succeeded(CLevelMiniGame::NextTutorialStep()))
        return eOK;
    SGameState* gs = m_pSharedInfos->m_pGameState;
    // Greater than, not equal: the step at exactly the described count is the closing text and
    // must still be shown.
    if (!gs || gs->m_dwTutorialStep > kShootFirstDescribedStep + Shoot().DescribedCount())
        return eFAILED;
    ShowTutorialStep();
    return eOK;
}

// The test before the subtraction keeps the unsigned difference from wrapping for a common step.
// The second described step, for example, asks for described type 1.
int32_t CLevelShoot::DescribedTypeOf(uint32_t tutorialStep)
{
    return tutorialStep < kShootFirstDescribedStep ? -1
                                                   : Shoot().DescribedType(tutorialStep - kShootFirstDescribedStep);
}

void CLevelShoot::ShowTutorialStep()
{
    CHiddenObjectsWorld* world = GameWorld();
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    CShootRules& rules = Shoot();
    const SShootStep* step = rules.Step();
    if (!world || !world->m_pTutorialPopup || !gs || !step)
        return;
    const uint32_t tutorialStep = gs->m_dwTutorialStep;
    // The solve step lies among the common ones but its text takes two numbers of this game, so it
    // is handled below; the other common steps go to the base.
    if (tutorialStep != kSolveStep && tutorialStep < kShootFirstDescribedStep)
    {
        CLevelMiniGame::ShowTutorialStep();
        return;
    }
    const CStringsManager* strings = world->m_pStringsManager;
    const auto text = [strings](int32_t index) { return strings ? strings->GetString(index) : u"MISSING STRING !!!"; };
    CPopupText* popup = world->m_pTutorialPopup;
    const int32_t described = DescribedTypeOf(tutorialStep);
    // The rules are told which type is being explained; -1 means none, as on the solve step and
    // the closing text.
    rules.m_nDescribed = described;
    if (tutorialStep == kSolveStep)
    {
        // The text entry lies four above the step number, the same offset as in kSpec: step 28
        // uses entry 32.
        const int32_t index = m_Host.TutorialText(kSolveStep + 4);
        // A charge of 9000 ticks is shown as 5 minutes.
        const int32_t minutes = FloatToIntClamp<int32_t>(m_Host.Charge(MINI_GAME_SOLVE) / kTicksPerMinute);
        popup->Format(index, text(index), {step->m_nSolvePoints, minutes});
    }
    else if (described >= 0)
    {
        // The description receives sizes without sign: a type that costs 50 points shows 50, and
        // its wording has to say whether they are gained or lost.
        const SShootType& type = step->m_Types[uint32_t(described)];
        popup->Format(type.m_nDescription, text(type.m_nDescription),
                      {std::abs(type.m_nHitPoints), std::abs(type.m_nEscapePoints)});
    }
    else
    {
        const int32_t index = m_Host.TutorialText(kShootClosingEntry);
        popup->SetText(index, text(index));
    }
    popup->ShowNextChunk(1);
}

// The timer step draws the hint timer along with the popup, common steps go to the base, and later
// ones show either a target type or the popup alone. Without a game state the step counts as 0 and
// so goes to the base.
void CLevelShoot::RenderTutorialStep()
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    const uint32_t tutorialStep = gs ? gs->m_dwTutorialStep : 0;
    if (tutorialStep == kTimerStep)
    {
        if (CHiddenObjectsWorld* world = GameWorld(); world && world->m_pHint)
            world->m_pHint->RenderTimer(0.0f);
        RenderTutorialPopup();
        return;
    }
    if (tutorialStep < kShootFirstDescribedStep)
    {
        CLevelMiniGame::RenderTutorialStep();
        return;
    }
    const int32_t described = DescribedTypeOf(tutorialStep);
    // RenderDescribedType draws the popup's text itself in its own places, so the ordinary popup
    // is not drawn beside it.
    if (described < 0)
        RenderTutorialPopup();
    else
        RenderDescribedType(uint32_t(described));
}

// Called with a type from DescribedTypeOf, which has also bound the rules to the current step
// through Shoot(); that is why m_Rules is used directly here.
void CLevelShoot::RenderDescribedType(uint32_t type)
{
    CHiddenObjectsWorld* world = GameWorld();
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    const SShootStep* step = m_Rules.Step();
    if (!world || !gs || !step)
        return;
    const SShootType& t = step->m_Types[type];
    const float vw = m_pSharedInfos->m_wVirtualWidth, vh = m_pSharedInfos->m_wVirtualHeight;
    // The type's tutorial target, placed so that its own place comes to a quarter down the middle.
    const SShootTarget& target = m_Fields.m_Targets[t.m_nTutorialTarget];
    if (m_pDisplayObject && target.m_dwObject < m_pDisplayObject->GetGroupCount())
    {
        // On a view of 1024 by 768 the place is (512, 192), so a target modelled at (100, 300)
        // moves by (412, -108). Its depth is cancelled to 0.
        const float moved[3] = {0.5f * vw - target.m_vPosition[0], 0.25f * vh - target.m_vPosition[1],
                                -target.m_vPosition[2]};
        m_pDisplayObject->UseOwnMatrix();
        m_pDisplayObject->SetMatrix(gs->m_matLevelView);
        m_pDisplayObject->SetPosition(moved);
        m_pDisplayObject->SetColor(kWhite);
        m_pDisplayObject->RenderGroup(target.m_dwObject);
    }
    // The first line of the description; with escape points the second line below it.
    if (!world->m_pFont || !world->m_pTutorialPopup || !world->m_pTutorialPopup->GetText())
        return;
    // The popup holds the text with its numbers filled in by ShowTutorialStep; the copy is cut
    // into lines here and the popup keeps its own.
    const std::u16string text = world->m_pTutorialPopup->GetText();
    // A line ends at a newline or at the character that the strings manager maps the bar sign to;
    // without the manager the bar itself is looked for.
    const char16_t marker = world->m_pStringsManager ? char16_t(world->m_pStringsManager->m_Symbols[u'|']) : u'|';
    const size_t end = text.find_first_of(std::u16string{u'\n', marker});
    // A text without a line end gives npos, and the whole text becomes the first line.
    const std::u16string first = text.substr(0, end);
    const auto draw = [&](const std::u16string& line, float y) {
        world->m_pFont->RenderText(line.c_str(), D3DVECTOR{0.0f, y, 0.0f}, gs->m_wPopupTextFlags,
                                   static_cast<uint32_t>(world->m_GameFontSize[2]),
                                   static_cast<float>(world->m_GameFontSize[0]),
                                   static_cast<float>(world->m_GameFontSize[1]), nullptr, nullptr, 0);
    };
    // One line stands at 0.15 of the height; two stand evenly about it at 0.075 and 0.225, which
    // is 57.6 and 172.8 on a height of 768.
    if (t.m_nEscapePoints == 0)
    {
        draw(first, 0.15f * vh);
        return;
    }
    draw(first, 0.075f * vh);
    if (end == std::u16string::npos)
        return;
    const size_t next = text.find_first_of(std::u16string{u'\n', marker}, end + 1);
    // Only the second line is cut out, and anything after it is dropped: in "ab|cd|ef" the ends
    // are at 2 and 5, so two characters from 3 give "cd".
    draw(text.substr(end + 1, next == std::u16string::npos ? std::u16string::npos : next - end - 1), 0.225f * vh);
}
