/*
 * Reads a level and its steps from the level file, runs what a step does when it is entered or
 * reset, and handles the texts, ambient sounds, stars, doors, tutorial steps and saved games that
 * levels share. Derived levels own the real step type: this class reaches steps only through
 * m_pfParamAt and frees them through m_pfDeleteParams. m_dwCurrentParam chooses the step that the
 * queries and the frame work use, and a level may have no steps at all, so a null step is an
 * expected case. The two loading methods parse this class's block into locals and apply it only
 * once it was read whole. LoadState has to run before LoadCurrentState, because it chooses the
 * step and clears the current star.
 */
#include "game/Level.h"

#include "base/BinaryIO.h"
#include "base/FloatConv.h"
#include "base/Text.h"
#include "engine/3d/3DObject.h"
#include "engine/core/3DMath.h"
#include "engine/core/Log.h"
#include "engine/core/Modules.h"
#include "engine/core/Param.h"
#include "engine/core/Stream.h"
#include "engine/media/PopupText.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"
#include "game/Action.h"
#include "game/HiddenObjectsWorld.h"
#include "game/RandomSource.h"
#include "game/SceneModel.h"
#include "game/ScreenTimer.h"
#include "game/Tooltip.h"
#include "game/interface/Hint.h"
#include "game/interface/Particules.h"
#include "game/interface/Stars.h"
#include "game/interface/Toolbar.h"

#include <algorithm>
#include <cmath>
#include <limits>

const char16_t* const kItemKindCodes[kItemKindCount + 1] = {u"XO", u"HO", u"CO", u"BO", u"BT"};

namespace
{
// Bytes of a door record, of a star record in saved games, of a step's ten saved pairs.
constexpr uint64_t kDoorBytes = 8;
// Three position floats, the flags and the fade, 4 bytes each: 12 + 4 + 4 = 20. It must follow
// what SaveCurrentState writes, since LoadCurrentState checks the star count against the bytes
// left with it.
constexpr uint64_t kStarBytes = 20;
// A pair is a 32-bit value and a byte. The three text groups take two pairs each, the two hints
// and the two spares one each: 6 + 2 + 2 = 10 pairs, 50 bytes a step.
constexpr uint64_t kSavedPairBytes = 10 * 5;
// Draws a star place gets before it keeps the last one, however close to the others it lies.
constexpr uint32_t kStarPlaceDraws = 1000;
// Draws PickNextStar makes before it takes the place after the current one.
constexpr uint32_t kStarPickDraws = 64;
// 2 pi / 2^32: a 32-bit random value to an angle.
constexpr float kAngleScale = 1.4629181e-9f;
constexpr double kTwoToMinus32 = 1.0 / 4294967296.0;

// The entry orders in which Enter and Reset run the step's actions.
constexpr uint32_t kEnterOrder[] = {LEVEL_ENTER_HIDE_TOOLTIPS, LEVEL_ENTER_SHOW_TOOLTIPS, LEVEL_ENTER_SHOW_OBJECTS,
                                    LEVEL_ENTER_HIDE_OBJECTS,  LEVEL_ENTER_DISABLE_ITEMS, LEVEL_ENTER_ENABLE_ITEMS};
// The level state is set last, so the step's other actions have all run before another step may be
// chosen. This is not the file's order: ReadParam finds SetLevelState third.
constexpr uint32_t kResetOrder[] = {LEVEL_RESET_HIDE_TOOLTIPS,  LEVEL_RESET_SHOW_TOOLTIPS, LEVEL_RESET_SHOW_OBJECTS,
                                    LEVEL_RESET_HIDE_OBJECTS,   LEVEL_RESET_DISABLE_ITEMS, LEVEL_RESET_ENABLE_ITEMS,
                                    LEVEL_RESET_SET_LEVEL_STATE};

constexpr uint32_t kFades = SCENE_OBJECT_FADING_IN | SCENE_OBJECT_FADING_OUT;

// Without a game state the callers still get a mode. It is meant to match none of the playing
// modes, so Enter then queues its text but runs no actions.
uint32_t GameMode(const SSharedInfos* si)
{
    return si->m_pGameState ? si->m_pGameState->m_dwMode : GAME_MODE_NONE;
}

// A draw in [low, high] from a 32-bit random value.
float Spread(SSharedInfos* si, float low, float high)
{
    // The sum is made in double and rounded to float at the end, which is why high itself can come
    // out. With low 2, high 6 and a random value of 0x80000000 the result is 2 + 0.5 x 4 = 4.
    return static_cast<float>(low + GameRandomNext(si) * double(high - low) * kTwoToMinus32);
}

// The colour word of white at fade (0..1) alpha.
uint32_t WhiteAt(float fade)
{
    // The alpha goes into the top byte: fade 1 gives 255 and 0xFFFFFFFF, fade 0 gives 0x00FFFFFF.
    // The conversion wraps instead of clamping, so the fade has to stay within 0 to 1; UpdateStars
    // clamps star fades for this.
    return (uint32_t(FloatToIntWrap<uint8_t>(fade * 255.0f)) << 24) | 0x00FFFFFFu;
}

bool Fading(uint32_t flags)
{
    return (flags & kFades) != 0;
}

// The ten saved pairs of a step, as they are applied once the whole block was read.
struct SSavedTexts
{
    SLevelTextGroup m_Intro, m_Enter, m_Leave;
    SLevelHint m_EnterHint, m_LeaveHint;
    SLevelSparePair m_EnterSpare, m_LeaveSpare;
};

// Reads in exactly the order of WriteSavedTexts. Nothing is checked here: a short read shows in
// the reader's state, which LoadState tests once after the last step.
void ReadSavedTexts(CBinaryReader& r, SSavedTexts& t)
{
    ReadTextGroup(r, t.m_Intro);
    ReadTextGroup(r, t.m_Enter);
    ReadHintPair(r, t.m_EnterHint);
    ReadSparePair(r, t.m_EnterSpare);
    ReadTextGroup(r, t.m_Leave);
    ReadHintPair(r, t.m_LeaveHint);
    ReadSparePair(r, t.m_LeaveSpare);
}

// The step's m_Spare group is not among the saved ones; after a load it keeps the values it has
// from the level file.
void WriteSavedTexts(CBinaryWriter& w, const SLevelParam& p)
{
    WriteTextGroup(w, p.m_Intro);
    WriteTextGroup(w, p.m_Enter);
    WriteHintPair(w, p.m_EnterHint);
    WriteSparePair(w, p.m_EnterSpare);
    WriteTextGroup(w, p.m_Leave);
    WriteHintPair(w, p.m_LeaveHint);
    WriteSparePair(w, p.m_LeaveSpare);
}
} // namespace

// One layout serves the level file and saved games: 4 + 1 + 4 + 1 = 10 bytes. Only the last read's
// result is returned, which relies on a reader that has failed once staying failed.
bool ReadTextGroup(CBinaryReader& reader, SLevelTextGroup& group)
{
    reader.I32(group.m_nText);
    reader.U8(group.m_bRepeat);
    reader.U32(group.m_dwSpare);
    return reader.U8(group.m_bShown);
}

void WriteTextGroup(CBinaryWriter& writer, const SLevelTextGroup& group)
{
    writer.I32(group.m_nText);
    writer.U8(group.m_bRepeat);
    writer.U32(group.m_dwSpare);
    writer.U8(group.m_bShown);
}

// Five bytes, as in a spare pair; kSavedPairBytes counts on both sizes, so a field added here
// changes the saved block and its check.
bool ReadHintPair(CBinaryReader& reader, SLevelHint& hint)
{
    reader.I32(hint.m_nText);
    return reader.U8(hint.m_bClear);
}

void WriteHintPair(CBinaryWriter& writer, const SLevelHint& hint)
{
    writer.I32(hint.m_nText);
    writer.U8(hint.m_bClear);
}

bool ReadSparePair(CBinaryReader& reader, SLevelSparePair& pair)
{
    reader.U32(pair.m_dwValue);
    return reader.U8(pair.m_bFlag);
}

void WriteSparePair(CBinaryWriter& writer, const SLevelSparePair& pair)
{
    writer.U32(pair.m_dwValue);
    writer.U8(pair.m_bFlag);
}

// A step owns its actions and its door sound array. The array comes from new[] in ReadParam, hence
// delete[], which accepts null for a level without doors. This also cleans up a step whose reading
// stopped halfway.
SLevelParam::~SLevelParam()
{
    for (CAction*& action : m_pEnterActions)
        DeleteAction(action);
    for (CAction*& action : m_pResetActions)
        DeleteAction(action);
    delete[] m_pDoorSounds;
}

CLevel::CLevel(SSharedInfos* sharedInfos, uint16_t levelNumber) : CScene(sharedInfos, levelNumber)
{
    m_dwKind = SCENE_KIND_LEVEL;
}

CLevel::~CLevel()
{
    FreeParams();
}

// The steps are deleted through a function pointer, not a virtual method, because the destructor
// calls this too: by then the derived part is gone and a virtual call would no longer reach it.
// Clearing the pointer makes a second call harmless, as after Free and then the destructor.
void CLevel::FreeParams()
{
    if (m_pParams)
        m_pfDeleteParams(m_pParams);
    m_pParams = nullptr;
    m_dwParamsMade = 0;
}

CHiddenObjectsWorld* CLevel::GameWorld() const
{
    return ::GameWorld(m_pSharedInfos);
}

// ---- Lifetime ----

RESULT CLevel::Init()
{
    if (Failed(CScene::Init()))
        return eFAILED;
    // Without game parameters or without the entry the star table is empty, and PlaceStars and
    // PickNextStar then leave at once. kNoStar tells LoadMeshes that the places still have to be
    // drawn.
    const CParam* game = m_pSharedInfos->m_pGameParam;
    const int32_t count = game ? game->GetInt(u"STARS", u"STARS_COUNT_PER_LEVEL", 0) : 0;
    m_Stars.assign(static_cast<uint16_t>(count), SLevelStar{});
    m_wCurrentStar = kNoStar;
    return eOK;
}

RESULT CLevel::Free()
{
    // m_dwSceneValue is the step count. It goes to 0 along with the steps, so that GetParam
    // answers null from here on.
    FreeParams();
    m_dwSceneValue = 0;
    m_Doors.clear();
    return CScene::Free();
}

RESULT CLevel::ReadRaw(CStream* stream)
{
    if (Failed(CScene::ReadRaw(stream)))
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    uint32_t count = 0, initial = 0, doors = 0;
    // The door count is held against the bytes left before the table is allocated, so a damaged
    // count cannot ask for a huge one: 3 doors need 24 more bytes.
    if (!r.U32(count) || !r.U32(initial) || !r.U32(doors) || !r.CanHold(doors, kDoorBytes))
        return eFAILED;
    CHiddenObjectsWorld* world = GameWorld();
    m_Doors.assign(doors, SLevelDoor{});
    for (uint32_t k = 0; k < doors; ++k)
    {
        SLevelDoor& door = m_Doors[k];
        if (!r.U32(door.m_dwObject) || !r.U32(door.m_dwTarget))
            return eFAILED;
        // The level count itself is the end of the game; beyond it there is no level to go to.
        if (world && door.m_dwTarget > world->m_dwLevelCount)
        {
            LogMessage(m_pSharedInfos->m_szLogPath, 1,
                       u"# CLevel::ReadRaw failed! level %d: door %d leads to level %d of %d !!!\n",
                       static_cast<int32_t>(m_wSceneNumber), static_cast<int32_t>(k),
                       static_cast<int32_t>(door.m_dwTarget), static_cast<int32_t>(world->m_dwLevelCount));
            return eFAILED;
        }
    }
    // With 3 steps the initial step may be 0, 1 or 2. A level without steps passes whatever its
    // initial field holds, and starts with step 0, which GetParam answers with null.
    if (count != 0 && initial >= count)
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# CLevel::ReadRaw failed! level %d: initial step %d of %d !!!\n",
                   static_cast<int32_t>(m_wSceneNumber), static_cast<int32_t>(initial), static_cast<int32_t>(count));
        return eFAILED;
    }
    // Every step record holds at least its fixed fields and its door sounds.
    m_dwSceneValue = 0;
    m_dwCurrentParam = count != 0 ? initial : 0;
    // Each door adds a 16-bit sound to every step: with 2 doors a step needs at least 4 bytes more
    // than kLevelParamMinBytes.
    if (!r.CanHold(count, kLevelParamMinBytes + 2 * uint64_t(doors)))
        return eFAILED;
    if (count != 0 && Failed(AllocParams(count)))
        return eFAILED;
    // The count is set only after the allocation succeeded, so a failed one leaves a level with 0
    // steps. It must be set before the loop, because GetParam refuses any index not below it.
    m_dwSceneValue = count;
    for (uint32_t i = 0; i < count; ++i)
    {
        SLevelParam* param = GetParam(i);
        if (!param || Failed(ReadParam(stream, *param, doors)))
            return eFAILED;
    }
    // Added last, so that a level that failed to load does not count in the total.
    if (SGameState* gs = m_pSharedInfos->m_pGameState)
        gs->m_dwLevelParamTotal += count;
    return eOK;
}

RESULT CLevel::ReadParam(CStream* stream, SLevelParam& p, uint32_t doorCount)
{
    // This reader and the actions take turns on the same stream: the actions read straight from it
    // and r goes on where they stopped. That works only as long as a reader takes no bytes beyond
    // those it was asked for.
    CStreamSource source(*stream);
    CBinaryReader r(source);
    // The single results are not looked at; the check on the enter text stands for all fields up
    // to there. It has to come before the actions, which read from the stream themselves.
    r.U8(p.m_bMisclickFree);
    r.U32(p.m_dwZoomMode);
    r.U8(p.m_bHandlesDrag);
    r.U8(p.m_bDragInverted);
    r.U8(p.m_bHudHidden);
    r.U8(p.m_bToolbarHidden);
    r.F32(p.m_fExtraZoom);
    r.F32(p.m_fToolbarSpeed);
    r.U8(p.m_bStartEdgeFlipped);
    r.U16(p.m_wIntroSound);
    ReadTextGroup(r, p.m_Intro);
    r.Name(p.m_szPicture, false);
    if (!ReadTextGroup(r, p.m_Enter))
        return eFAILED;

    // The file's order of actions is neither the index order nor the order in which they run;
    // kEnterOrder sets the latter. After one failure the rest are skipped, since the stream
    // position means nothing any more. Actions already made stay in the step, whose destructor
    // deletes them.
    RESULT read = ReadAction<CActionShowObjects>(m_pSharedInfos, stream, p.m_pEnterActions[LEVEL_ENTER_SHOW_OBJECTS]);
    if (Succeeded(read))
        read = ReadAction<CActionHideObjects>(m_pSharedInfos, stream, p.m_pEnterActions[LEVEL_ENTER_HIDE_OBJECTS]);
    if (Succeeded(read))
        read = ReadAction<CActionDisableItems>(m_pSharedInfos, stream, p.m_pEnterActions[LEVEL_ENTER_DISABLE_ITEMS]);
    if (Succeeded(read))
        read = ReadAction<CActionEnableItems>(m_pSharedInfos, stream, p.m_pEnterActions[LEVEL_ENTER_ENABLE_ITEMS]);
    if (Succeeded(read))
        read = ReadAction<CActionHideTooltips>(m_pSharedInfos, stream, p.m_pEnterActions[LEVEL_ENTER_HIDE_TOOLTIPS]);
    if (Succeeded(read))
        read = ReadAction<CActionShowTooltips>(m_pSharedInfos, stream, p.m_pEnterActions[LEVEL_ENTER_SHOW_TOOLTIPS]);
    if (Failed(read))
        return eFAILED;

    ReadTextGroup(r, p.m_Spare);
    r.U16(p.m_wStepSound);
    if (!ReadTextGroup(r, p.m_Leave))
        return eFAILED;

    // Same scheme for the reset actions, seven of them, with SetLevelState in the middle of the
    // file's order although it runs last.
    CAction** reset = p.m_pResetActions;
    read = ReadAction<CActionHideTooltips>(m_pSharedInfos, stream, reset[LEVEL_RESET_HIDE_TOOLTIPS]);
    if (Succeeded(read))
        read = ReadAction<CActionShowTooltips>(m_pSharedInfos, stream, reset[LEVEL_RESET_SHOW_TOOLTIPS]);
    if (Succeeded(read))
        read = ReadAction<CActionSetLevelState>(m_pSharedInfos, stream, reset[LEVEL_RESET_SET_LEVEL_STATE]);
    if (Succeeded(read))
        read = ReadAction<CActionShowObjects>(m_pSharedInfos, stream, reset[LEVEL_RESET_SHOW_OBJECTS]);
    if (Succeeded(read))
        read = ReadAction<CActionHideObjects>(m_pSharedInfos, stream, reset[LEVEL_RESET_HIDE_OBJECTS]);
    if (Succeeded(read))
        read = ReadAction<CActionDisableItems>(m_pSharedInfos, stream, reset[LEVEL_RESET_DISABLE_ITEMS]);
    if (Succeeded(read))
        read = ReadAction<CActionEnableItems>(m_pSharedInfos, stream, reset[LEVEL_RESET_ENABLE_ITEMS]);
    if (Failed(read))
        return eFAILED;

    // The delays are stored in ticks.
    for (SAmbientSound& a : p.m_Ambient)
    {
        r.F32(a.m_fMinDelay);
        r.F32(a.m_fMaxDelay);
        r.U16(a.m_wSound);
        r.U8(a.m_bOnce);
    }
    if (!r.Ok() || !r.CanHold(doorCount, 2))
        return eFAILED;
    if (doorCount != 0)
    {
        // Entry k belongs to door k of m_Doors, which OnDoorClick and PreloadSounds rely on. The
        // array starts zeroed, and a failed allocation is reported through m_LastResult instead of
        // an exception.
        p.m_pDoorSounds = new (std::nothrow) uint16_t[doorCount]();
        if (!p.m_pDoorSounds)
        {
            m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
            return eFAILED;
        }
        for (uint32_t k = 0; k < doorCount; ++k)
            r.U16(p.m_pDoorSounds[k]);
    }
    r.U8(p.m_bDoorKind8);
    return r.Ok() ? eOK : eFAILED;
}

// The base class has no step type to allocate, so a level with steps fails to load unless a
// derived class replaces this. The replacement must leave m_pParams, m_dwParamsMade and the two
// function pointers set, as GetParam and FreeParams work from them.
RESULT CLevel::AllocParams(uint32_t)
{
    return eFAILED;
}

// An index must lie below both the steps made and the step count. The lookup goes through
// m_pfParamAt because derived steps are larger than SLevelParam, so plain pointer arithmetic would
// land in the wrong place.
SLevelParam* CLevel::GetParam(uint32_t index)
{
    return m_pParams && index < m_dwParamsMade && index < m_dwSceneValue ? m_pfParamAt(m_pParams, index) : nullptr;
}

// ---- Models ----

RESULT CLevel::LoadLevelModel(C3DObject* object, const char16_t* suffix)
{
    char16_t name[260];
    if (!object || Failed(FormatSceneModelName(*this, u"level", suffix, name)))
        return eFAILED;
    return LoadObject(object, name);
}

RESULT CLevel::LoadMeshes()
{
    if (Failed(LoadLevelModel(m_pDisplayObject, u".obj.3dx")) ||
        Failed(LoadLevelModel(m_pCollisionObject, u".col.3dx")))
        return eFAILED;
    // Places are drawn only while no star is current. A star restored by LoadCurrentState
    // therefore keeps its saved place when the meshes are loaded afterwards.
    if (!IsStarDisabled() && m_wCurrentStar == kNoStar)
        PlaceStars();
    return CScene::LoadMeshes();
}

RESULT CLevel::Unload()
{
    return UnloadSceneModels(*this);
}

// ---- Frame work that the derived levels replace ----

void CLevel::Update()
{
}

void CLevel::Render()
{
}

RESULT CLevel::OnMouseDown(float, float)
{
    return eFAILED;
}

RESULT CLevel::OnMouseMove(float, float, uint32_t)
{
    return eFAILED;
}

RESULT CLevel::OnMouseUp(float, float)
{
    return eFAILED;
}

RESULT CLevel::OnClick(float, float)
{
    return eFAILED;
}

// ---- Queries ----

uint32_t CLevel::GetZoomMode()
{
    const SLevelParam* p = CurrentParam();
    return p ? p->m_dwZoomMode : CScene::GetZoomMode();
}

bool CLevel::IsQuizMode()
{
    return false;
}

// Zero means that the level has no ratio of its own; CanPan and PlaceStars then take the game
// state's m_fMaxZoomRatio.
float CLevel::GetZoomRatio()
{
    return 0.0f;
}

float CLevel::GetToolbarSpeed()
{
    const SLevelParam* p = CurrentParam();
    return p ? p->m_fToolbarSpeed : CScene::GetToolbarSpeed();
}

bool CLevel::IsMisclickFree()
{
    const SLevelParam* p = CurrentParam();
    return p && p->m_bMisclickFree;
}

bool CLevel::HandlesDrag()
{
    const SLevelParam* p = CurrentParam();
    return p && p->m_bHandlesDrag;
}

bool CLevel::IsDragInverted()
{
    const SLevelParam* p = CurrentParam();
    return p && p->m_bDragInverted;
}

bool CLevel::IsHudHidden()
{
    const SLevelParam* p = CurrentParam();
    return p && p->m_bHudHidden;
}

bool CLevel::IsToolbarHidden()
{
    const SLevelParam* p = CurrentParam();
    return p && p->m_bToolbarHidden;
}

// There is no flag of its own for this: a step that hides the HUD also pauses the hint.
bool CLevel::IsHintPaused()
{
    const SLevelParam* p = CurrentParam();
    return p && p->m_bHudHidden;
}

bool CLevel::IsHintDisabled()
{
    // The qualified call keeps to this class's rule, so a derived level that replaces IsHintPaused
    // does not change this answer.
    return CLevel::IsHintPaused() || m_dwMode == kLevelModeDoors;
}

bool CLevel::IsStartEdgeFlipped()
{
    const SLevelParam* p = CurrentParam();
    return p && p->m_bStartEdgeFlipped;
}

bool CLevel::PinsViewX()
{
    return false;
}

bool CLevel::PinsViewY()
{
    return false;
}

uint32_t CLevel::GetTutorialIndex()
{
    return 8;
}

bool CLevel::AlwaysShowTutorial()
{
    return false;
}

// Stars are off unless a derived level says otherwise. While this is true, Enter gives a hint in
// normal mode when the player has none, because no star can bring one.
bool CLevel::IsStarDisabled()
{
    return true;
}

bool CLevel::IsTimedStarDisabled()
{
    return true;
}

bool CLevel::IsHintEnabled()
{
    return true;
}

bool CLevel::CanPan()
{
    // Panning needs a picture larger than the view. With a ratio of 0 and m_fMaxZoomRatio 2 the
    // answer is true; a ratio of exactly 1, or no ratio and no game state, gives false.
    if (HandlesDrag() || GetZoomMode() != 0)
        return false;
    const float ratio = GetZoomRatio();
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    return (ratio != 0.0f ? ratio : gs ? gs->m_fMaxZoomRatio : 1.0f) != 1.0f;
}

// ---- Texts, hints, actions and sounds ----

bool CLevel::UseText(SLevelTextGroup& group)
{
    // A text index of -1 means no text. A text that does not repeat is marked as shown on its
    // first use; the mark is saved with the game, so it does not come back after a load.
    if (group.m_bShown || group.m_nText == -1)
        return false;
    if (!group.m_bRepeat)
        group.m_bShown = 1;
    return true;
}

bool CLevel::QueueTextGroup(SLevelTextGroup& group)
{
    if (!UseText(group))
        return false;
    QueueText(group.m_nText);
    return true;
}

// Unlike a text, a hint is handed on without a test for -1 and without being marked as used, so
// each entry of the step in normal or timed mode sets it again.
void CLevel::HandHint(const SLevelHint& hint)
{
    if (CHiddenObjectsWorld* world = GameWorld())
        world->SetHintTextIndex(hint.m_nText, hint.m_bClear);
}

// The entries of order are indices into actions; a slot without an action is skipped. The array
// pointer stays that of the starting step, even if an action chooses another one.
void CLevel::RunActions(CAction* const* actions, const uint32_t* order, uint32_t count, int32_t value)
{
    for (uint32_t i = 0; i < count; ++i)
        if (CAction* action = actions[order[i]])
            action->Execute(value);
}

// Enter and Reset call this right after their actions, so that each close-up not yet done is
// checked against the state those actions left.
void CLevel::CheckCloseUps()
{
    CHiddenObjectsWorld* world = GameWorld();
    for (uint32_t i = 0; world && world->m_ppCloseUps && i < world->m_dwCloseUpCount; ++i)
        if (CTooltip* closeUp = world->m_ppCloseUps[i]; closeUp && !closeUp->m_bDone)
            closeUp->CheckAllFound();
}

namespace
{
// The sounds manager of a world that plays sounds; null without an audio module.
CSoundsManager* AudibleSounds(const SSharedInfos* si, const CHiddenObjectsWorld* world)
{
    return world && WorldAudio(si) ? world->m_pSoundsManager : nullptr;
}

// The list entry a sound index plays (entry 0 beyond the list) is marked in use again when it is loaded.
void MarkAskedAgain(CSoundsManager& sounds, uint16_t index)
{
    // With 5 sounds, index 7 marks entry 0. An empty list has no entry 0 to fall back on, so it
    // has to leave first.
    if (sounds.m_nSounds == 0)
        return;
    SSoundEntry& entry = sounds.m_pSounds[index < sounds.m_nSounds ? index : 0];
    if (entry.m_dwState != SOUND_NOT_LOADED)
        entry.m_dwState = SOUND_ASKED_AGAIN;
}
} // namespace

void CLevel::PlayListedSound(uint16_t index)
{
    CSoundsManager* sounds = AudibleSounds(m_pSharedInfos, GameWorld());
    if (!sounds || index == kNoSound)
        return;
    // The mark is set even when the volume is 0, so a muted sound still counts as in use.
    MarkAskedAgain(*sounds, index);
    if (CSound* sound = sounds->ListedSound(index); sound && sounds->m_fVolume != 0.0f)
        sound->Play();
}

void CLevel::PreloadSounds()
{
    CSoundsManager* sounds = AudibleSounds(m_pSharedInfos, GameWorld());
    const SLevelParam* p = CurrentParam();
    // Bonus mode loads nothing ahead, in line with UpdateAmbientSounds, which plays no ambient
    // sound there.
    if (!sounds || !p || GameMode(m_pSharedInfos) == GAME_MODE_BONUS)
        return;
    if (p->m_wStepSound != kNoSound)
        sounds->AddSound(p->m_wStepSound, 0);
    for (const SAmbientSound& a : p->m_Ambient)
        if (a.m_wSound != kNoSound)
            sounds->AddSound(a.m_wSound, a.m_bOnce);
    for (size_t k = 0; p->m_pDoorSounds && k < m_Doors.size(); ++k)
        if (p->m_pDoorSounds[k] != kNoSound)
            sounds->AddSound(p->m_pDoorSounds[k], 0);
}

// ---- Steps ----

RESULT CLevel::Enter(uint32_t reason)
{
    SLevelParam* p = CurrentParam();
    CHiddenObjectsWorld* world = GameWorld();
    if (!p || !world)
    {
        // A level without steps is read but has nothing to play.
        LogMessage(m_pSharedInfos->m_szLogPath, 0, u"# CLevel::Enter level %d has no step %d\n",
                   static_cast<int32_t>(m_wSceneNumber), static_cast<int32_t>(m_dwCurrentParam));
        return eFAILED;
    }
    const uint32_t mode = GameMode(m_pSharedInfos);
    // Done for every reason of entry, not only a new step: it hides the timer and lets go of the
    // hold that SetFinished sets.
    if (mode == GAME_MODE_TIMED)
        CLevel::StopTimer();
    // Texts, hints and actions belong to a real start of the step. With another reason they are
    // left out, while the ambient delays are still drawn anew and the particles cleared.
    if (reason == kEnterStep && mode != GAME_MODE_BONUS)
    {
        QueueTextGroup(p->m_Enter);
        if (mode == GAME_MODE_NORMAL || mode == GAME_MODE_TIMED)
        {
            HandHint(p->m_EnterHint);
            RunActions(p->m_pEnterActions, kEnterOrder, kLevelEnterActions, -1);
            CheckCloseUps();
        }
    }
    // Only the waiting times start over. m_bDone is left alone, so a sound that has had its turn
    // stays silent until Reset or RearmAmbientSounds clears the mark.
    for (uint32_t k = 0; k < 2; ++k)
    {
        m_AmbientTimers[k].m_fElapsed = 0.0f;
        DrawAmbientDelay(*p, k);
    }
    CHint* hint = world->m_pHint;
    if (mode != GAME_MODE_BONUS && hint)
    {
        if (reason == kEnterStep && mode == GAME_MODE_TIMED)
        {
            // Timed mode moves the star at each new step, and the player never starts one without
            // a hint.
            if (!IsTimedStarDisabled())
                PickNextStar();
            if (hint->m_wCount == 0)
                hint->AddHints(1);
        }
        else if (reason == kEnterStep && mode == GAME_MODE_NORMAL)
        {
            if (!IsStarDisabled())
            {
                // A star appears only when hints run low: with a threshold of 1, a count of 0 or 1
                // picks a star and a count of 2 does not. OnHintUsed applies the same rule later
                // in the step.
                if (hint->m_wCount <= hint->m_wStarThreshold)
                    PickNextStar();
            }
            else if (hint->m_wCount == 0)
                hint->AddHints(1);
        }
        hint->SetEnabled(IsHintEnabled() ? 1 : 0);
    }
    if (world->m_pParticules)
        world->m_pParticules->Clear();
    return eOK;
}

void CLevel::Reset()
{
    // A finished level skips its reset actions, yet its sounds and objects are still put back
    // below.
    if (SLevelParam* p = CurrentParam(); p && !m_bFinished)
    {
        RunActions(p->m_pResetActions, kResetOrder, kLevelResetActions, -1);
        CheckCloseUps();
    }
    // SetLevelState may have chosen another step.
    if (SLevelParam* p = CurrentParam())
        for (uint32_t k = 0; k < 2; ++k)
        {
            m_AmbientTimers[k].m_fElapsed = 0.0f;
            DrawAmbientDelay(*p, k);
            // Unlike Enter, a reset lets both ambient sounds play again, including those that play
            // once.
            p->m_Ambient[k].m_bDone = 0;
        }
    for (uint32_t i = 0; m_pObjects && i < m_dwObjectCount; ++i)
    {
        SSceneObject& o = m_pObjects[i];
        // A running fade is completed first, so that the flags tested next are settled ones.
        FinishFade(o);
        // A waiting object of kind 1 becomes active again and its visible bit is flipped: one that
        // ended hidden shows again, one that ended shown is hidden. The flip comes after the other
        // bits are set and cleared, and works only because a waiting object is handled once, as
        // its waiting bit goes too.
        if (o.m_dwKind == 1 && (o.m_dwFlags & SCENE_OBJECT_WAITING))
            o.m_dwFlags =
                ((o.m_dwFlags | SCENE_OBJECT_ACTIVE) & ~(SCENE_OBJECT_WAITING | kFades)) ^ SCENE_OBJECT_VISIBLE;
        o.m_dwFlags &= ~(SCENE_OBJECT_ALWAYS_WANTED | SCENE_OBJECT_SCREEN_SPACE);
    }
    m_wCurrentStar = kNoStar;
}

void CLevel::StopTimer()
{
    if (CHiddenObjectsWorld* world = GameWorld(); world && world->m_pTimer)
        world->m_pTimer->Hide();
    m_bHeld = 0;
}

// The finished mark makes Reset pass over the step's reset actions. The hold is separate, and
// StopTimer can release it without undoing the finish.
void CLevel::SetFinished()
{
    m_bFinished = 1;
    m_bHeld = 1;
}

void CLevel::OnLastParamDone()
{
    CHiddenObjectsWorld* world = GameWorld();
    if (!world)
        return;
    CSoundsManager* sounds = AudibleSounds(m_pSharedInfos, world);
    // Ambient sounds are stopped whatever the volume, so that none runs on after the game's end.
    // Without audio this part falls away and the game still finishes.
    if (const SLevelParam* p = CurrentParam(); sounds && p)
        for (const SAmbientSound& a : p->m_Ambient)
        {
            if (a.m_wSound == kNoSound)
                continue;
            MarkAskedAgain(*sounds, a.m_wSound);
            if (CSound* sound = sounds->ListedSound(a.m_wSound))
                sound->Stop();
        }
    world->FinishGame(0);
}

int32_t CLevel::IsBusy()
{
    return 0;
}

void CLevel::OnLeave()
{
}

int32_t CLevel::OnHintCharged()
{
    return 0;
}

void CLevel::OnHintUsed()
{
    CHiddenObjectsWorld* world = GameWorld();
    const CHint* hint = world ? world->m_pHint : nullptr;
    const uint32_t mode = GameMode(m_pSharedInfos);
    // In timed mode with timed stars a found star already picks its successor, so using a hint
    // moves nothing there. Otherwise the count must have dropped to the threshold: with a
    // threshold of 0, going from 1 hint to 0 brings a star and going from 3 to 2 does not.
    if (hint && (IsTimedStarDisabled() || mode == GAME_MODE_NORMAL) && hint->m_wCount <= hint->m_wStarThreshold &&
        !IsStarDisabled())
        PickNextStar();
}

// ---- Pending texts ----

uint32_t CLevel::QueueText(int32_t stringIndex)
{
    return m_PendingTexts.Queue(stringIndex);
}

int32_t CLevel::PeekText() const
{
    return m_PendingTexts.Peek();
}

void CLevel::PopText()
{
    m_PendingTexts.Pop();
}

int32_t CLevel::GetIntroText(int32_t param)
{
    // -1 stands for the current step. The text found is kept in m_nIntroText, so later calls still
    // return it although UseText gives a one-time text only once. In bonus mode the kept value is
    // returned unchanged.
    SLevelParam* p = GetParam(param == -1 ? m_dwCurrentParam : static_cast<uint32_t>(param));
    if (p && GameMode(m_pSharedInfos) != GAME_MODE_BONUS && UseText(p->m_Intro))
        m_nIntroText = p->m_Intro.m_nText;
    return m_nIntroText;
}

// ---- Ambient sounds ----

void CLevel::DrawAmbientDelay(const SLevelParam& param, uint32_t k)
{
    // Equal bounds give exactly that delay; otherwise each wait is drawn afresh between them.
    const SAmbientSound& a = param.m_Ambient[k];
    m_AmbientTimers[k].m_fNextDelay = Spread(m_pSharedInfos, a.m_fMinDelay, a.m_fMaxDelay);
}

void CLevel::UpdateAmbientSounds()
{
    SLevelParam* p = CurrentParam();
    CSoundsManager* sounds = AudibleSounds(m_pSharedInfos, GameWorld());
    if (!p || !sounds || GameMode(m_pSharedInfos) == GAME_MODE_BONUS)
        return;
    for (uint32_t k = 0; k < 2; ++k)
    {
        SAmbientSound& a = p->m_Ambient[k];
        SAmbientTimer& t = m_AmbientTimers[k];
        if (a.m_bDone || a.m_wSound == kNoSound)
            continue;
        // m_dFrameDelta is added to a time compared with delays in ticks, so both must be in
        // ticks. The two timers count independently.
        t.m_fElapsed += static_cast<float>(m_pSharedInfos->m_dFrameDelta);
        if (!(t.m_fElapsed > t.m_fNextDelay))
            continue;
        CSound* sound = sounds->ListedSound(a.m_wSound);
        // A sound that is muted or still playing is not started, but its wait begins again all the
        // same; it is not made up for later.
        if (sound && sounds->m_fVolume != 0.0f && !sound->IsPlaying())
            sound->Play();
        // Equal bounds also mean a single play: with both at 300 the sound comes once, on the
        // first frame past 300 ticks, and then rests until a reset.
        if (a.m_bOnce || a.m_fMinDelay == a.m_fMaxDelay)
            a.m_bDone = 1;
        DrawAmbientDelay(*p, k);
        t.m_fElapsed = 0.0f;
    }
}

void CLevel::RearmAmbientSounds()
{
    SLevelParam* p = CurrentParam();
    // Only sounds marked to play once are armed again. One that stopped because its two delays are
    // equal stays done.
    for (uint32_t k = 0; p && k < 2; ++k)
        if (p->m_Ambient[k].m_bDone && p->m_Ambient[k].m_bOnce)
        {
            p->m_Ambient[k].m_bDone = 0;
            m_AmbientTimers[k] = SAmbientTimer{};
        }
}

// ---- Stars ----

void CLevel::PlaceStars()
{
    CHiddenObjectsWorld* world = GameWorld();
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    // One place is not enough, since PickNextStar needs another place to move to; both methods use
    // the same limit of two.
    if (!world || !gs || !world->m_pStars || m_Stars.size() < 2)
        return;
    const CStars& stars = *world->m_pStars;
    // The margin of half a star's width keeps the whole star inside the picture.
    const float m = stars.m_fHalfWidth;
    float xmin = m, xmax = gs->m_fBackgroundTextureWidth - m;
    float ymin = m, ymax = gs->m_fBackgroundTextureHeight - m;

    float zoom = GetZoomRatio();
    if (zoom == 0.0f)
        zoom = gs->m_fMaxZoomRatio;
    if (GetZoomMode() != 0 || zoom == 1.0f)
    {
        // The whole picture is on screen: the places avoid the bands the fit crops on either side.
        const float vw = m_pSharedInfos->m_wVirtualWidth, vh = m_pSharedInfos->m_wVirtualHeight;
        const bool toolbarHidden = IsToolbarHidden(), hudHidden = IsHudHidden();
        const float bar = toolbarHidden || !world->m_pToolbar ? 0.0f : world->m_pToolbar->BarHeight();
        const float side = hudHidden || !world->m_pToolbar ? 0.0f : world->m_pToolbar->m_fMenubarWidth;
        // rx and ry compare the room on screen with the picture's size; the larger becomes 1 and
        // the other its share of it. For example 0.5 and 0.75 turn into 0.667 and 1, which leaves
        // bands in x only.
        float rx = (vw - side) / m_fWidth, ry = (vh - bar) / m_fHeight;
        if (rx != 1.0f && ry != 1.0f)
        {
            if (rx > ry)
            {
                ry = ry / rx;
                rx = 1.0f;
            }
            else
            {
                rx = rx / ry;
                ry = 1.0f;
            }
        }
        const float s = world->FitZoom(m_fWidth, m_fHeight, toolbarHidden, hudHidden);
        // A picture without width or height makes the ratios infinite or undefined; the limits
        // then stay at the plain margin. The bands are in screen units, and dividing by s brings
        // them to picture units, in which star positions are kept.
        if (s > 0.0f && std::isfinite(s) && std::isfinite(rx) && std::isfinite(ry))
        {
            const float dx = (1.0f - rx) * vw / s, dy = (1.0f - ry) * vh / s;
            xmin += dx;
            xmax -= dx;
            ymin += dy;
            ymax -= dy;
        }
    }

    C3DMath* math = m_pSharedInfos->m_p3DMath;
    // Twice the reach keeps the click areas of two stars from overlapping, so one click cannot fit
    // both.
    const float spacing = 2.0f * stars.m_fReach;
    for (size_t i = 0; i < m_Stars.size(); ++i)
    {
        SLevelStar& star = m_Stars[i];
        star.m_dwFlags =
            (star.m_dwFlags | SCENE_OBJECT_ACTIVE | SCENE_OBJECT_VISIBLE) & ~(SCENE_OBJECT_WAITING | kFades);
        star.m_fFade = 0.0f;
        float point[3] = {0.0f, 0.0f, 0.0f};
        // A rectangle too small for the stars at that spacing keeps the last point drawn.
        for (uint32_t draw = 0; draw < kStarPlaceDraws; ++draw)
        {
            point[0] = Spread(m_pSharedInfos, xmin, xmax);
            point[1] = Spread(m_pSharedInfos, ymin, ymax);
            // The first star has no neighbours, so the distance stays infinite and its first draw
            // is taken. Later stars are measured only against those already placed.
            float nearest = std::numeric_limits<float>::infinity();
            for (size_t j = 0; j < i; ++j)
            {
                const float d[3] = {point[0] - m_Stars[j].m_vPosition[0], point[1] - m_Stars[j].m_vPosition[1],
                                    -m_Stars[j].m_vPosition[2]};
                nearest = std::min(nearest, math->Vec3Length(d));
            }
            if (nearest >= spacing)
                break;
        }
        star.m_vPosition[0] = point[0];
        star.m_vPosition[1] = point[1];
        star.m_vPosition[2] = 0.0f;
    }
}

void CLevel::PickNextStar()
{
    const uint32_t count = StarCount();
    // With fewer than two places there is no other place to move the star to.
    if (count < 2)
        return;
    uint32_t k = GameRandomRange(m_pSharedInfos, count);
    // Draws again while the same place comes up, so that the star visibly moves. If all draws
    // fail, the next place is taken, with 4 of 5 wrapping round to 0. With no current star the
    // first draw always counts.
    for (uint32_t draw = 1; k == m_wCurrentStar && draw < kStarPickDraws; ++draw)
        k = GameRandomRange(m_pSharedInfos, count);
    if (k == m_wCurrentStar)
        k = (k + 1) % count;
    m_wCurrentStar = static_cast<uint16_t>(k);
    SLevelStar& star = m_Stars[k];
    // Visible is cleared because UpdateStars sets it when the fade-in ends; until then RenderStar
    // goes by the fading flag. Clearing the waiting flag lets a place be used again, as
    // HitTestStar turns waiting stars away.
    star.m_dwFlags = (star.m_dwFlags & ~(SCENE_OBJECT_VISIBLE | kFades | SCENE_OBJECT_WAITING)) | SCENE_OBJECT_ACTIVE |
                     SCENE_OBJECT_FADING_IN;
    star.m_fFade = 0.0f;
    m_fStarAngle = static_cast<float>(GameRandomNext(m_pSharedInfos)) * kAngleScale;
}

void CLevel::UpdateStars()
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!gs || IsStarDisabled() || m_wCurrentStar == kNoStar)
        return;
    const float delta = static_cast<float>(m_pSharedInfos->m_dFrameDelta);
    // All places are updated, not just the current one: in timed mode the star moves on while the
    // place just hit is still fading out.
    for (SLevelStar& star : m_Stars)
    {
        if ((star.m_dwFlags & SCENE_OBJECT_FADING_OUT) && star.m_fFade > 0.0f)
        {
            star.m_fFade -= delta * gs->m_fObjectFadeOutSpeed;
            if (star.m_fFade < 0.0f)
            {
                star.m_fFade = 0.0f;
                star.m_dwFlags &= ~(SCENE_OBJECT_VISIBLE | kFades);
            }
        }
        else if ((star.m_dwFlags & SCENE_OBJECT_FADING_IN) && star.m_fFade < 1.0f)
        {
            star.m_fFade += delta * gs->m_fStarFadeInSpeed;
            if (star.m_fFade > 1.0f)
            {
                star.m_fFade = 1.0f;
                star.m_dwFlags = (star.m_dwFlags | SCENE_OBJECT_VISIBLE) & ~kFades;
            }
        }
    }
}

void CLevel::StarScreenPosition(const SLevelStar& star, float* out) const
{
    // Zoom first, then the view's translation: with a translation of 100 and a zoom of 0.5, a star
    // at 400 lands at 300. The game state is used without a test, so callers must have checked it,
    // as the two drawing methods and HitTestStar do.
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    const CHiddenObjectsWorld* world = GameWorld();
    const float zoom = world ? world->m_fZoom : 1.0f;
    float t[3];
    m_pSharedInfos->m_p3DMath->MatrixGetTranslation(t, gs->m_matLevelView);
    for (int c = 0; c < 3; ++c)
        out[c] = t[c] + zoom * star.m_vPosition[c];
}

void CLevel::RenderStar()
{
    CHiddenObjectsWorld* world = GameWorld();
    C3DObject* object = world && world->m_pStars ? world->m_pStars->m_pObject : nullptr;
    // The bound test also turns away kNoStar, which lies beyond any index in use. Without it
    // m_Stars would be read out of range.
    if (!object || !m_pSharedInfos->m_pGameState || IsStarDisabled() || m_wCurrentStar >= StarCount())
        return;
    const SLevelStar& star = m_Stars[m_wCurrentStar];
    if (!Fading(star.m_dwFlags) && !(star.m_dwFlags & SCENE_OBJECT_VISIBLE))
        return;
    float position[3];
    StarScreenPosition(star, position);
    object->UseOwnMatrix();
    object->SetMatrix(m_pSharedInfos->m_pGameState->m_matLevelView);
    object->Rotate(m_fStarAngle);
    object->SetPosition(position);
    object->SetColor(Fading(star.m_dwFlags) ? WhiteAt(star.m_fFade) : 0xFFFFFFFFu);
    object->Render();
}

void CLevel::RenderStarMarker()
{
    CHiddenObjectsWorld* world = GameWorld();
    C3DObject* object = world && world->m_pStars ? world->m_pStars->m_pObject : nullptr;
    // This marker asks neither whether stars are disabled nor how far a fade has come: a chosen
    // star that was not found yet is marked in opaque blue.
    if (!object || !m_pSharedInfos->m_pGameState || m_wCurrentStar >= StarCount())
        return;
    const SLevelStar& star = m_Stars[m_wCurrentStar];
    if (star.m_dwFlags & SCENE_OBJECT_WAITING)
        return;
    float position[3];
    StarScreenPosition(star, position);
    object->UseOwnMatrix();
    object->SetMatrix(m_pSharedInfos->m_pGameState->m_matLevelView);
    object->SetPosition(position);
    object->SetColor(0xFF0000FFu);
    // Untextured: the texture stage is off for this one draw.
    const uint32_t renderFlags = object->GetRenderFlags();
    object->SetFlags(object->GetFlags(), renderFlags & ~RENDER_TEXTURE_STAGE_0);
    object->Render();
    // The object is the one that RenderStar and RenderStarAt draw with, so the texture stage must
    // come back on for them.
    object->SetFlags(object->GetFlags(), renderFlags);
}

RESULT CLevel::HitTestStar(float x, float y)
{
    CHiddenObjectsWorld* world = GameWorld();
    if (!world || !world->m_pStars || !m_pSharedInfos->m_pGameState || IsStarDisabled() ||
        m_wCurrentStar >= StarCount())
        return eFAILED;
    SLevelStar& star = m_Stars[m_wCurrentStar];
    // The waiting flag marks a star already found. It is set on a hit below, so a second click
    // during the fade-out earns nothing.
    if ((star.m_dwFlags & SCENE_OBJECT_WAITING) || !(star.m_dwFlags & SCENE_OBJECT_ACTIVE))
        return eFAILED;
    float p[3];
    StarScreenPosition(star, p);
    const float d[3] = {p[0] - x, p[1] - y, p[2]};
    if (m_pSharedInfos->m_p3DMath->Vec3Length(d) > world->m_pStars->m_fReach)
        return eFAILED;
    // A star still fading in turns straight to its fade out.
    star.m_dwFlags = (star.m_dwFlags & ~SCENE_OBJECT_FADING_IN) | SCENE_OBJECT_FADING_OUT | SCENE_OBJECT_WAITING;
    star.m_fFade = 1.0f;
    world->m_pStars->PlaySound();
    // In timed mode the reward is time, and the next star appears at once. The early return keeps
    // the hint from being given as well. In other cases the star brings a hint, and the next one
    // waits for OnHintUsed or a new step.
    if (GameMode(m_pSharedInfos) == GAME_MODE_TIMED && !IsTimedStarDisabled())
    {
        if (world->m_pTimer)
            world->m_pTimer->AddSeconds(m_pSharedInfos->m_pGameState->m_dwSecondsPerStar);
        PickNextStar();
        return eOK;
    }
    if (world->m_pHint)
        world->m_pHint->AddHints(1);
    return eOK;
}

void CLevel::RenderStarAt(float y)
{
    CHiddenObjectsWorld* world = GameWorld();
    C3DObject* object = world && world->m_pStars ? world->m_pStars->m_pObject : nullptr;
    if (!object)
        return;
    // The index is checked before the table is read; a platform outside the table gets the larger
    // star.
    const bool embedded =
        world->m_dwPlatformIndex < kPlatformKindCount && g_PlatformKinds[world->m_dwPlatformIndex].m_dwKind == 1;
    const float position[3] = {m_pSharedInfos->m_wVirtualWidth * 0.5f, y, 0.0f};
    object->UseOwnMatrix();
    object->Identity();
    object->Scale(embedded ? 1.33f : 3.0f);
    object->SetPosition(position);
    object->SetColor(0xFFFFFFFFu);
    object->Render();
}

void CLevel::RenderStarTutorial()
{
    const float vh = m_pSharedInfos->m_wVirtualHeight;
    RenderStarAt(0.4f * vh);
    CHiddenObjectsWorld* world = GameWorld();
    if (!world || !world->m_pTutorialPopup || !world->m_pFont || !world->m_pTutorialPopup->GetText())
        return;
    std::u16string text = world->m_pTutorialPopup->GetText();
    const char16_t pageBreak = world->m_pStringsManager ? world->m_pStringsManager->m_Symbols['#'] : u'#';
    const size_t at = text.find(pageBreak);
    // The second part is cut only when a break was found: npos + 1 wraps to 0 and would repeat the
    // whole text. "ab#cd" gives "ab" and "cd"; a text without a break goes whole into the first
    // part.
    const std::u16string parts[2] = {text.substr(0, at), at == std::u16string::npos ? u"" : text.substr(at + 1)};
    // The star is drawn at 0.4 of the height, between the two parts: with a height of 1000 they
    // start at 150 and 500 and the star sits at 400.
    const float heights[2] = {0.15f * vh, 0.5f * vh};
    for (int i = 0; i < 2; ++i)
        world->m_pFont->RenderText(parts[i].c_str(), D3DVECTOR{0.0f, heights[i], 0.0f}, 4, 0xFFFFFFFFu,
                                   static_cast<float>(world->m_GameFontSize[0]),
                                   static_cast<float>(world->m_GameFontSize[1]), nullptr, nullptr, 0);
}

void CLevel::RenderTutorialPopup()
{
    if (CHiddenObjectsWorld* world = GameWorld(); world && world->m_pTutorialPopup)
        world->m_pTutorialPopup->Render();
}

// ---- Doors ----

RESULT CLevel::OnDoorClick(float, float)
{
    if (m_dwMode != kLevelModeDoors || !m_pObjects)
        return eFAILED;
    const SSharedInfos* si = m_pSharedInfos;
    // Later objects are tried first because RenderDoorItems draws in rising order, so the door on
    // top gets the click. Both the current mouse position and the point of the press must hit the
    // same door; the arguments are not used.
    for (uint32_t i = m_dwObjectCount; i-- > 0;)
    {
        const SSceneObject& o = m_pObjects[i];
        if (o.m_dwKind != kLevelModeDoors || !(o.m_dwFlags & SCENE_OBJECT_ACTIVE) ||
            (o.m_dwFlags & SCENE_OBJECT_WAITING) ||
            Failed(HitTest(i, si->m_fMouseX, si->m_fMouseY, nullptr, nullptr)) ||
            Failed(HitTest(i, si->m_fMousePressX, si->m_fMousePressY, nullptr, nullptr)))
            continue;
        const auto door =
            std::find_if(m_Doors.begin(), m_Doors.end(), [i](const SLevelDoor& d) { return d.m_dwObject == i; });
        // A door object without a door record takes the click and leads nowhere.
        if (door == m_Doors.end())
            return eOK;
        const SLevelParam* p = CurrentParam();
        // The iterator's distance from the start is the door's number, which is also its place in
        // the step's sound array. The object number i would be the wrong index.
        if (p && p->m_pDoorSounds)
            PlayListedSound(p->m_pDoorSounds[door - m_Doors.begin()]);
        CHiddenObjectsWorld* world = GameWorld();
        if (!world)
            return eOK;
        // A target equal to the level count is the end of the game, the one value beyond the last
        // level that ReadRaw lets through.
        if (door->m_dwTarget == world->m_dwLevelCount)
            OnLastParamDone();
        else
            world->SetPendingLevel(static_cast<int32_t>(door->m_dwTarget));
        return eOK;
    }
    return eFAILED;
}

void CLevel::RenderDoorItems()
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!m_pDisplayObject || !m_pObjects || !gs)
        return;
    m_pDisplayObject->UseOwnMatrix();
    // Object i is drawn by mesh group i, so the loop stops at the smaller of the two counts.
    const uint32_t groups = std::min(m_dwObjectCount, m_pDisplayObject->GetGroupCount());
    for (uint32_t i = 0; i < groups; ++i)
    {
        const SSceneObject& o = m_pObjects[i];
        if (o.m_dwKind != kLevelModeDoors || (!Fading(o.m_dwFlags) && !(o.m_dwFlags & SCENE_OBJECT_VISIBLE)))
            continue;
        const float offset[3] = {o.m_fParallaxX * gs->m_vMenuParallax[0], o.m_fParallaxY * gs->m_vMenuParallax[1],
                                 0.0f};
        // The matrix is set anew for each door, or the parallax offsets of the doors before it
        // would add up.
        m_pDisplayObject->SetMatrix(gs->m_matLevelView);
        m_pDisplayObject->Translate(offset);
        m_pDisplayObject->SetColor(Fading(o.m_dwFlags) ? WhiteAt(o.m_fFade) : 0xFFFFFFFFu);
        m_pDisplayObject->RenderGroup(i);
    }
}

// ---- Tutorial ----

uint32_t CLevel::GetFirstTutorialStep()
{
    return 0;
}

uint32_t CLevel::GetLastTutorialStep()
{
    return 0;
}

bool CLevel::IsTutorialStepUsed(uint32_t)
{
    return false;
}

// Passes over the steps for which IsTutorialStepUsed is true. One sweep is enough because i moves
// the same way as s: if 16 and 17 are passed over, going up from 16 ends at 18 and going down from
// 17 at 15. A result of first - 1 or last + 1 means that no step is left.
int64_t CLevel::SkipTutorialSteps(int64_t s, bool down)
{
    const int64_t first = GetFirstTutorialStep(), last = GetLastTutorialStep();
    if (down)
    {
        for (int64_t i = last; i >= first; --i)
            if (s == i && IsTutorialStepUsed(static_cast<uint32_t>(i)))
                --s;
    }
    else
    {
        for (int64_t i = first; i <= last; ++i)
            if (s == i && IsTutorialStepUsed(static_cast<uint32_t>(i)))
                ++s;
    }
    return s;
}

RESULT CLevel::BeginTutorial(const uint8_t*, uint32_t)
{
    SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!gs)
        return eFAILED;
    gs->m_dwTutorialStep = GetFirstTutorialStep();
    ShowTutorialStep();
    return eOK;
}

bool CLevel::HasPreviousTutorialStep()
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    // The signed 64-bit sum matters: from step 0 it gives -1, which is below the first step, where
    // an unsigned value would wrap to a huge one.
    return gs && SkipTutorialSteps(int64_t(gs->m_dwTutorialStep) - 1, true) >= int64_t(GetFirstTutorialStep());
}

RESULT CLevel::PreviousTutorialStep()
{
    SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!gs)
        return eFAILED;
    const int64_t s = SkipTutorialSteps(int64_t(gs->m_dwTutorialStep) - 1, true);
    gs->m_dwTutorialStep = static_cast<uint32_t>(s);
    if (s < int64_t(GetFirstTutorialStep()))
        return eFAILED;
    ShowTutorialStep();
    return eOK;
}

bool CLevel::HasNextTutorialStep()
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    return gs && SkipTutorialSteps(int64_t(gs->m_dwTutorialStep) + 1, false) <= int64_t(GetLastTutorialStep());
}

RESULT CLevel::NextTutorialStep()
{
    SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!gs)
        return eFAILED;
    const int64_t s = SkipTutorialSteps(int64_t(gs->m_dwTutorialStep) + 1, false);
    // Stored before the range test, so after eFAILED the game state holds the step past the last
    // one and no step is shown.
    gs->m_dwTutorialStep = static_cast<uint32_t>(s);
    if (s > int64_t(GetLastTutorialStep()))
        return eFAILED;
    ShowTutorialStep();
    return eOK;
}

void CLevel::ShowTutorialStep()
{
}

void CLevel::RenderTutorialStep()
{
}

void CLevel::RenderLevelMenu()
{
}

// ---- Saved games ----

RESULT CLevel::SaveState(CStream* stream)
{
    if (Failed(CScene::SaveState(stream)))
        return eFAILED;
    // This class's part is gathered in memory first, so a step that cannot be reached fails the
    // save before any of that part goes to the stream.
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U32(m_dwMode);
    w.U32(m_dwCurrentParam);
    w.I32(m_nIntroText);
    m_PendingTexts.Write(w);
    w.U8(m_bFinished);
    w.U8(m_bHeld);
    // The count lets LoadState recognise a saved game made with other level data.
    w.U32(ParamCount());
    for (uint32_t i = 0; i < ParamCount(); ++i)
    {
        SLevelParam* p = GetParam(i);
        if (!p)
            return eFAILED;
        WriteSavedTexts(w, *p);
    }
    return WriteSink(stream, sink);
}

RESULT CLevel::LoadState(CStream* stream)
{
    if (Failed(CScene::LoadState(stream)))
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    uint32_t mode = 0, current = 0, count = 0;
    int32_t intro = -1;
    std::vector<int32_t> texts;
    uint8_t finished = 0, held = 0;
    if (!r.U32(mode) || !r.U32(current) || !r.I32(intro) || !CTextQueue::Read(r, texts) || !r.U8(finished) ||
        !r.U8(held) || !r.U32(count))
        return eFAILED;
    // A saved game of other level data: its steps are not this level's.
    if (count != ParamCount() || (count != 0 && current >= count) || !r.CanHold(count, kSavedPairBytes))
        return eFAILED;
    // All steps are read into this list first; a block that ends early leaves the level's own
    // fields as they were. The base scene has already taken its part by then.
    std::vector<SSavedTexts> saved(count);
    for (SSavedTexts& t : saved)
        ReadSavedTexts(r, t);
    if (!r.Ok())
        return eFAILED;

    m_dwMode = mode;
    m_dwCurrentParam = current;
    m_nIntroText = intro;
    m_PendingTexts.Assign(texts);
    m_bFinished = finished;
    m_bHeld = held;
    for (uint32_t i = 0; i < count; ++i)
    {
        SLevelParam* p = GetParam(i);
        if (!p)
            return eFAILED;
        const SSavedTexts& t = saved[i];
        p->m_Intro = t.m_Intro;
        p->m_Enter = t.m_Enter;
        p->m_EnterHint = t.m_EnterHint;
        p->m_EnterSpare = t.m_EnterSpare;
        p->m_Leave = t.m_Leave;
        p->m_LeaveHint = t.m_LeaveHint;
        p->m_LeaveSpare = t.m_LeaveSpare;
    }
    // The block holds no star, so none is current until LoadCurrentState restores it or
    // PickNextStar chooses one.
    m_wCurrentStar = kNoStar;
    return eOK;
}

RESULT CLevel::SaveCurrentState(CStream* stream)
{
    if (Failed(CScene::SaveCurrentState(stream)))
        return eFAILED;
    CVectorSink sink;
    CBinaryWriter w(sink);
    const SLevelParam* p = CurrentParam();
    for (uint32_t k = 0; k < 2; ++k)
    {
        w.F32(m_AmbientTimers[k].m_fElapsed);
        w.F32(m_AmbientTimers[k].m_fNextDelay);
        // Without a step a 0 is written to keep the layout fixed. The block takes 2 x 9 bytes for
        // the timers, 4 for the two star numbers and 20 for each star: 82 bytes with 3 stars.
        w.U8(p ? p->m_Ambient[k].m_bDone : 0);
    }
    w.U16(StarCount());
    w.U16(m_wCurrentStar);
    for (const SLevelStar& star : m_Stars)
    {
        for (float c : star.m_vPosition)
            w.F32(c);
        w.U32(star.m_dwFlags);
        w.F32(star.m_fFade);
    }
    return WriteSink(stream, sink);
}

RESULT CLevel::LoadCurrentState(CStream* stream)
{
    if (Failed(CScene::LoadCurrentState(stream)))
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    SAmbientTimer timers[2] = {};
    uint8_t done[2] = {};
    for (uint32_t k = 0; k < 2; ++k)
    {
        r.F32(timers[k].m_fElapsed);
        r.F32(timers[k].m_fNextDelay);
        r.U8(done[k]);
    }
    uint16_t count = 0, current = kNoStar;
    if (!r.U16(count) || !r.U16(current) || !r.CanHold(count, kStarBytes))
        return eFAILED;
    // Either no star or one within the saved table: with 3 stars 0 to 2 pass. The test is against
    // the saved count, since that table is the one put in place.
    if (current != kNoStar && current >= count)
        return eFAILED;
    // A saved star table of another size replaces the level's.
    std::vector<SLevelStar> stars(count);
    for (SLevelStar& star : stars)
    {
        for (float& c : star.m_vPosition)
            r.F32(c);
        r.U32(star.m_dwFlags);
        r.F32(star.m_fFade);
    }
    if (!r.Ok())
        return eFAILED;
    // The done marks go to the step that is current now, so LoadState must already have chosen the
    // step they were saved for.
    SLevelParam* p = CurrentParam();
    for (uint32_t k = 0; k < 2; ++k)
    {
        m_AmbientTimers[k] = timers[k];
        if (p)
            p->m_Ambient[k].m_bDone = done[k];
    }
    m_Stars = std::move(stars);
    m_wCurrentStar = current;
    return eOK;
}
