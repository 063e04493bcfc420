/*
 * Runs the shared life of a sliding close-up panel: loading, saving, the slide, drawing and tab
 * clicks. Opening and closing change the state, and the per-frame update then moves the progress
 * and rebuilds the display object's matrix. Drawing uses that matrix, and the overlay and the hit
 * tests copy it to the collision object first, so the update has to come before both. The kind
 * hooks here fail, find nothing or do nothing, so a raw body loads just for a derived kind that
 * supplies its sound record, zones and body.
 */
#include "game/Tooltip.h"

#include "base/BinaryIO.h"
#include "base/FloatConv.h"
#include "engine/3d/3DObject.h"
#include "engine/core/3DMath.h"
#include "engine/core/GameState.h"
#include "engine/core/Log.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/media/SoundsManager.h"
#include "engine/world/World.h"
#include "game/Action.h"
#include "game/HiddenObjectsWorld.h"
#include "game/Level.h"
#include "game/SceneModel.h"
#include "game/interface/Particules.h"
#include "game/interface/Toolbar.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kOverlayOther = 0xFF808080;
// The sine's quarter turn, as the slide eases in and out.
constexpr float kQuarterTurn = 1.5707964f;
// Bytes of a zone's common part in the raw body.
constexpr uint64_t kZoneBytes = 6;

// One matching bit is enough, so a mask of two flags asks for either of them.
bool Has(const SSceneObject& o, uint32_t flags)
{
    return (o.m_dwFlags & flags) != 0;
}

// A waiting object refuses clicks even when active; StartObject sets that flag on the copies it
// shows.
bool Clickable(const SSceneObject& o)
{
    return Has(o, SCENE_OBJECT_ACTIVE) && !Has(o, SCENE_OBJECT_WAITING);
}

} // namespace

// ---- Actions ----

bool SCloseUpActions::Read(SSharedInfos* sharedInfos, CStream* stream)
{
    // The file order: SetLevelState, ShowObjects, HideObjects, DisableItems, EnableItems.
    const auto read = [&](ECloseUpAction slot, auto* kind) {
        using T = std::remove_pointer_t<decltype(kind)>;
        CAction* action = nullptr;
        const RESULT result = ReadAction<T>(sharedInfos, stream, action);
        // The slot takes the pointer before the result is checked, so whatever a failing read
        // leaves in it is still owned and freed.
        m_pActions[slot].reset(action);
        return Succeeded(result);
    };
    // The null pointers carry nothing but the action's type into the lambda. The chain stops at
    // the first failure, leaving later slots untouched, and its order has to match the stream.
    return read(CLOSE_UP_SET_LEVEL_STATE, static_cast<CActionSetLevelState*>(nullptr)) &&
           read(CLOSE_UP_SHOW_OBJECTS, static_cast<CActionShowObjects*>(nullptr)) &&
           read(CLOSE_UP_HIDE_OBJECTS, static_cast<CActionHideObjects*>(nullptr)) &&
           read(CLOSE_UP_DISABLE_ITEMS, static_cast<CActionDisableItems*>(nullptr)) &&
           read(CLOSE_UP_ENABLE_ITEMS, static_cast<CActionEnableItems*>(nullptr));
}

void SCloseUpActions::Run(const ECloseUpAction* order, uint32_t count, int32_t value) const
{
    // The order is the caller's and may differ from the file's or leave slots out. Each entry has
    // to be below kCloseUpActions, as it indexes the array directly.
    for (uint32_t i = 0; i < count; ++i)
        if (CAction* action = m_pActions[order[i]].get())
            action->Execute(value);
}

// ---- Lifetime ----

CTooltip::CTooltip(SSharedInfos* sharedInfos, uint16_t number) : CScene(sharedInfos, number)
{
    m_dwKind = SCENE_KIND_CLOSE_UP;
}

CTooltip::~CTooltip() = default;

RESULT CTooltip::Init()
{
    if (Failed(CScene::Init()))
        return eFAILED;
    const SSharedInfos* si = m_pSharedInfos;
    const SGameState* gs = si->m_pGameState;
    m_fFitScale = 1.0f;
    // The larger ratio makes the background cover the screen both ways: a 1366 by 768 screen with
    // a 1024 by 768 texture gives 1.334 and 1, so 1.334. Without a positive texture size the scale
    // stays 1, and the slide can still divide by it.
    if (gs && gs->m_fBackgroundTextureWidth > 0.0f && gs->m_fBackgroundTextureHeight > 0.0f)
        m_fFitScale = std::max(si->m_wVirtualWidth / gs->m_fBackgroundTextureWidth,
                               si->m_wVirtualHeight / gs->m_fBackgroundTextureHeight);
    for (C3DObject* object : {m_pDisplayObject, m_pCollisionObject})
    {
        object->UseOwnMatrix();
        object->Identity();
        object->Scale(m_fFitScale);
    }
    return eOK;
}

RESULT CTooltip::Free()
{
    m_pSoundRecord.reset();
    // A zero count makes the zone searches end at once after the kind's zones are gone.
    m_dwZoneCount = 0;
    return CScene::Free();
}

// ---- The raw body ----

RESULT CTooltip::ReadRaw(CStream* stream)
{
    if (!stream || Failed(CScene::ReadRaw(stream)))
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    uint8_t hidden = 0;
    uint32_t state = 0, zones = 0;
    float panelX = 0.0f;
    uint16_t click = 0;
    // The fields go into locals first, so a short read leaves this class's members as they were.
    if (!r.U8(hidden) || !r.U32(state) || !r.F32(panelX) || !r.U32(zones) || !r.U16(click))
        return eFAILED;
    m_bHidden = hidden;
    m_dwState = state;
    m_fPanelX = panelX;
    // The record has to exist before the click sound can be stored in it.
    if (Failed(AllocSoundRecord()))
        return eFAILED;
    m_pSoundRecord->m_wClickSound = click;
    // The count is checked against the bytes left before anything is allocated, so a damaged count
    // can't ask for a huge table. Each zone is three 16-bit values: 100 zones need 600 bytes.
    if (!r.CanHold(zones, kZoneBytes) || Failed(AllocZones(zones)))
        return eFAILED;
    m_dwZoneCount = zones;
    for (uint32_t i = 0; i < zones; ++i)
    {
        STooltipZone* zone = GetZone(i);
        if (!zone || !r.U16(zone->m_wObject) || !r.U16(zone->m_wLevel) || !r.U16(zone->m_wLevelObject))
            return eFAILED;
        // StartObject uses this number as an index into the object table. With 5 objects, 4 passes
        // and 5 fails, while kNoZoneObject passes as a zone without an object.
        if (zone->m_wObject != kNoZoneObject && zone->m_wObject >= m_dwObjectCount)
        {
            LogMessage(m_pSharedInfos->m_szLogPath, 1,
                       u"# CTooltip::ReadRaw failed! close-up %d: zone %d is object %d of %d !!!\n",
                       static_cast<int32_t>(m_wSceneNumber), static_cast<int32_t>(i),
                       static_cast<int32_t>(zone->m_wObject), static_cast<int32_t>(m_dwObjectCount));
            return eFAILED;
        }
    }
    // The kind's part follows the zones in the same stream, so they have to be read completely
    // first.
    if (!ReadKindBody(stream))
        return eFAILED;

    // The models load now and stay for the whole game.
    char16_t name[260];
    if (Failed(FormatSceneModelName(*this, u"tooltip", u".obj.3dx", name)) ||
        Failed(LoadObject(m_pDisplayObject, name)))
        return eFAILED;
    if (Failed(FormatSceneModelName(*this, u"tooltip", u".col.3dx", name)) ||
        Failed(LoadObject(m_pCollisionObject, name)))
        return eFAILED;
    return eOK;
}

bool CTooltip::ReadKindBody(CStream*)
{
    return false;
}

RESULT CTooltip::AllocSoundRecord()
{
    return eFAILED;
}

SCloseUpSounds* CTooltip::GetSoundRecord()
{
    return m_pSoundRecord.get();
}

RESULT CTooltip::AllocZones(uint32_t)
{
    return eFAILED;
}

uint32_t CTooltip::GetZoneCount()
{
    return m_dwZoneCount;
}

STooltipZone* CTooltip::GetZone(uint32_t)
{
    return nullptr;
}

bool CTooltip::ZoneAcceptsKey(uint32_t, uint32_t)
{
    return false;
}

// ---- Saved state ----

RESULT CTooltip::SaveState(CStream* stream)
{
    if (Failed(CScene::SaveState(stream)))
        return eFAILED;
    // The body is gathered in memory and handed to the stream in one piece. Its order has to match
    // LoadState: 10 bytes of fixed fields, then the texts, so two pending texts bring it to 22
    // before the kind's part.
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U8(m_bDone);
    w.U8(m_bHidden);
    w.F32(m_fProgress);
    w.U32(m_dwState);
    m_PendingTexts.Write(w);
    WriteKindState(w);
    return WriteSink(stream, sink);
}

RESULT CTooltip::LoadState(CStream* stream)
{
    if (Failed(CScene::LoadState(stream)))
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    uint8_t done = 0, hidden = 0;
    float slide = 0.0f;
    uint32_t state = 0;
    std::vector<int32_t> texts;
    // The kind's part is read before the members below are set, so a ReadKindState override still
    // sees the old done, hidden, slide and state values.
    if (!r.U8(done) || !r.U8(hidden) || !r.F32(slide) || !r.U32(state) || !CTextQueue::Read(r, texts) ||
        !ReadKindState(r))
        return eFAILED;
    m_bDone = done;
    m_bHidden = hidden;
    m_fProgress = slide;
    m_dwState = state;
    m_PendingTexts.Assign(texts);
    return eOK;
}

void CTooltip::WriteKindState(CBinaryWriter&)
{
}

bool CTooltip::ReadKindState(CBinaryReader&)
{
    return true;
}

bool CTooltip::ApplyFlagChanges(uint32_t, uint32_t skipped)
{
    const uint32_t n = FlagObjectCount();
    // The whole flag word is replaced, which also drops fade and waiting bits set since the
    // snapshot. A skipped index of n or more spares no object.
    for (uint32_t i = 0; i < n; ++i)
        if (i != skipped)
            m_pObjects[i].m_dwFlags = m_pFlagsSnapshot[i];
    return false;
}

// ---- The world around it ----

CHiddenObjectsWorld* CTooltip::GameWorld() const
{
    return ::GameWorld(m_pSharedInfos);
}

CLevel* CTooltip::CurrentHiddenObjectsLevel() const
{
    CHiddenObjectsWorld* world = GameWorld();
    CLevel* level = world ? world->CurrentLevel() : nullptr;
    return level && level->m_dwKind == SCENE_KIND_LEVEL_HIDDEN_OBJECTS ? level : nullptr;
}

float CTooltip::SideOffset() const
{
    CHiddenObjectsWorld* world = GameWorld();
    if (!world || !world->m_pToolbar)
        return 0.0f;
    CLevel* level = world->CurrentLevel();
    // With no current level the menubar counts as shown and its width still applies.
    return level && level->IsHudHidden() ? 0.0f : world->m_pToolbar->m_fMenubarWidth;
}

CSoundsManager* CTooltip::Sounds() const
{
    CHiddenObjectsWorld* world = GameWorld();
    return world && WorldAudio(m_pSharedInfos) ? world->m_pSoundsManager : nullptr;
}

void CTooltip::PlayListedSound(uint16_t index)
{
    if (CSoundsManager* sounds = Sounds(); sounds && index != 0xFFFF)
        sounds->PlaySound(index);
}

void CTooltip::PlayClickSound()
{
    if (m_pSoundRecord)
        PlayListedSound(m_pSoundRecord->m_wClickSound);
}

uint32_t CTooltip::QueueText(int32_t stringIndex)
{
    return m_PendingTexts.Queue(stringIndex);
}

int32_t CTooltip::PeekText() const
{
    return m_PendingTexts.Peek();
}

void CTooltip::PopText()
{
    m_PendingTexts.Pop();
}

// ---- Opening and closing ----

bool CTooltip::IsOpen()
{
    // Opening counts as open and closing as closed, so a tab click in the middle of a slide turns
    // it round.
    return m_dwState == CLOSE_UP_OPEN || m_dwState == CLOSE_UP_OPENING;
}

bool CTooltip::Open(int32_t)
{
    // The progress is kept, so reopening a closing panel carries on from where it stands.
    if (m_dwState == CLOSE_UP_CLOSED || m_dwState == CLOSE_UP_CLOSING)
        m_dwState = CLOSE_UP_OPENING;
    // One close-up is open at a time.
    CHiddenObjectsWorld* world = GameWorld();
    // Close starts the other panel's slide and returns, so one slides out while this one slides
    // in.
    for (uint32_t i = 0; world && world->m_ppCloseUps && i < world->m_dwCloseUpCount; ++i)
        if (CTooltip* other = world->m_ppCloseUps[i]; other && other != this && other->IsOpen())
            other->Close();
    return false;
}

void CTooltip::Close()
{
    if (m_dwState == CLOSE_UP_OPEN || m_dwState == CLOSE_UP_OPENING)
        m_dwState = CLOSE_UP_CLOSING;
}

void CTooltip::CloseNow()
{
    // The progress goes back to 0 so the next opening starts from the edge. The display matrix
    // keeps its old place until the next update.
    m_fProgress = 0.0f;
    m_dwState = CLOSE_UP_CLOSED;
}

// ---- Zones ----

int32_t CTooltip::FindZoneIndex(uint32_t level, uint32_t levelObject)
{
    for (uint32_t i = 0; i < m_dwZoneCount; ++i)
    {
        const STooltipZone* zone = GetZone(i);
        // A zone without an object is passed over even if its level numbers match, so FindZone
        // can't return kNoZoneObject as an object.
        if (zone && zone->m_wObject != kNoZoneObject && zone->m_wLevel == level && zone->m_wLevelObject == levelObject)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CTooltip::FindZone(uint32_t level, uint32_t levelObject)
{
    const int32_t i = FindZoneIndex(level, levelObject);
    // GetZone isn't checked again: FindZoneIndex has just had a zone from it for this index.
    return i < 0 ? -1 : GetZone(static_cast<uint32_t>(i))->m_wObject;
}

int32_t CTooltip::StartObject(uint32_t level, uint32_t levelObject, uint8_t animate)
{
    const int32_t z = FindZone(level, levelObject);
    // FindZone is virtual, so its answer is checked against the table again before use.
    if (z < 0 || static_cast<uint32_t>(z) >= m_dwObjectCount)
        return -1;
    SSceneObject& o = m_pObjects[z];
    if (animate)
        StartToggleFade(o);
    else
        o.m_dwFlags = (o.m_dwFlags ^ SCENE_OBJECT_VISIBLE) & ~(SCENE_OBJECT_FADING_IN | SCENE_OBJECT_FADING_OUT);
    o.m_dwFlags |= SCENE_OBJECT_WAITING;
    // The state is set without going through Open, so other open close-ups stay open.
    if (!m_bHidden && m_dwState != CLOSE_UP_OPEN)
        m_dwState = CLOSE_UP_OPENING;
    return z;
}

bool CTooltip::CheckAllFound()
{
    return false;
}

void CTooltip::ShowHint()
{
}

RESULT CTooltip::UseItem(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
{
    return eOK;
}

RESULT CTooltip::RejectItem(uint32_t, uint32_t)
{
    return eOK;
}

// ---- Per frame ----

int32_t CTooltip::UpdateCloseUp()
{
    const float delta = static_cast<float>(m_pSharedInfos->m_dFrameDelta);
    bool busy = false;
    // The eased position, 0 at the edge and 1 fully open.
    float s = 0.0f;
    switch (m_dwState)
    {
    case CLOSE_UP_OPEN:
        s = 1.0f;
        break;
    case CLOSE_UP_OPENING:
        m_fProgress += delta * kCloseUpSlideSpeed;
        // The clamp keeps the sine within its quarter turn. The frame that arrives still reports
        // busy, so the final position counts as a change.
        if (m_fProgress >= 1.0f)
        {
            m_fProgress = 1.0f;
            m_dwState = CLOSE_UP_OPEN;
        }
        // The sine is steep near 0 and flat near 1, so the panel starts fast and settles gently: a
        // progress of 0.5 already gives 0.71 of the way.
        s = std::sin(m_fProgress * kQuarterTurn);
        busy = true;
        break;
    case CLOSE_UP_CLOSING:
        m_fProgress -= delta * kCloseUpSlideSpeed;
        if (m_fProgress <= 0.0f)
        {
            m_fProgress = 0.0f;
            m_dwState = CLOSE_UP_CLOSED;
        }
        s = std::sin(m_fProgress * kQuarterTurn);
        busy = true;
        break;
    default: // closed
        break;
    }

    const SGameState* gs = m_pSharedInfos->m_pGameState;
    // Without a game state the step is 0.
    const float step = delta * (gs ? gs->m_fObjectFadeOutSpeed : 0.0f);
    for (uint32_t i = 0; m_pObjects && i < m_dwObjectCount; ++i)
        if (StepFade(m_pObjects[i], step))
            busy = true;

    if (C3DObject* display = m_pDisplayObject)
    {
        // The menubar width is in screen units and the panel x in scene units, so the width is
        // divided by the scale applied below. With width 100, scale 1.25, panel x 40 and s 0.5, x
        // is 40 + 20 = 60, or 75 on screen.
        const float x = SideOffset() * s / m_fFitScale + s * m_fPanelX;
        const float offset[3] = {x, 0.0f, 0.0f};
        display->UseOwnMatrix();
        display->Identity();
        display->Scale(m_fFitScale);
        display->Translate(offset);
    }
    return busy ? 3 : 0;
}

void CTooltip::RenderObjects()
{
    C3DObject* display = m_pDisplayObject;
    if (!display || !m_pObjects)
        return;
    display->UseOwnMatrix();
    // Object i is drawn as model group i; the smaller count keeps both lookups in range.
    const uint32_t n = std::min(m_dwObjectCount, display->GetGroupCount());
    for (uint32_t i = 0; i < n; ++i)
    {
        const SSceneObject& o = m_pObjects[i];
        // Fading is tested before visible so that an object with both flags is drawn with its
        // fade. The fade becomes the alpha byte over white: 0.2 gives 51, so 0x33FFFFFF.
        if (Has(o, SCENE_OBJECT_FADING_IN | SCENE_OBJECT_FADING_OUT))
            display->SetColor((uint32_t(FloatToIntClamp<uint8_t>(o.m_fFade * 255.0f)) << 24) | 0x00FFFFFF);
        else if (Has(o, SCENE_OBJECT_VISIBLE))
            display->SetColor(kWhite);
        else
            continue;
        display->RenderGroup(i);
    }
}

void CTooltip::RenderCloseUp()
{
    if (!m_bHidden)
        RenderObjects();
}

uint32_t CTooltip::OverlayColor(uint32_t object)
{
    // The caller has to make sure the object table exists and the index is inside it, as
    // RenderOverlay does.
    const SSceneObject& o = m_pObjects[object];
    if (!Has(o, SCENE_OBJECT_VISIBLE))
        return kOverlayOther;
    switch (o.m_dwKind)
    {
    case kCloseUpKindZone:
        return 0xFFC8C800;
    case kCloseUpKindTab:
        return kWhite;
    default:
        return kOverlayOther;
    }
}

void CTooltip::RenderOverlay()
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    C3DObject* collision = m_pCollisionObject;
    if (m_bHidden || !gs || !gs->m_bDeveloper || !gs->m_bDeveloperLevels || !collision || !m_pObjects)
        return;
    PlaceCollision();
    const uint32_t n = std::min(m_dwObjectCount, collision->GetGroupCount());
    for (uint32_t i = 0; i < n; ++i)
    {
        collision->SetColor(OverlayColor(i));
        collision->RenderGroup(i);
    }
}

void CTooltip::RenderPreview(uint8_t showPosition)
{
    C3DObject* display = m_pDisplayObject;
    if (!display)
        return;
    // This is the update's offset with s fixed at 1 or 0, leaving state and progress alone. The
    // matrix stays at the preview's place until the next update, and a hidden close-up is drawn
    // too.
    const float offset[3] = {showPosition ? SideOffset() / m_fFitScale + m_fPanelX : 0.0f, 0.0f, 0.0f};
    display->UseOwnMatrix();
    display->Identity();
    display->Scale(m_fFitScale);
    display->Translate(offset);
    RenderObjects();
}

// ---- Clicks ----

void CTooltip::PlaceCollision()
{
    if (m_pDisplayObject && m_pCollisionObject)
    {
        m_pCollisionObject->UseOwnMatrix();
        // The update moves the display object alone, so without this copy hits would be tested at
        // an outdated place.
        m_pCollisionObject->SetMatrix(m_pDisplayObject->GetMatrix());
    }
}

bool CTooltip::HitBoth(uint32_t object)
{
    const SSharedInfos* si = m_pSharedInfos;
    // Both points have to hit, so pressing on the tab and dragging off it, or the reverse, doesn't
    // count as a click.
    return Succeeded(HitTest(object, si->m_fMousePressX, si->m_fMousePressY, nullptr, nullptr)) &&
           Succeeded(HitTest(object, si->m_fMouseX, si->m_fMouseY, nullptr, nullptr));
}

RESULT CTooltip::OnClickClosed(float, float)
{
    if (m_bHidden || IsOpen() || !m_pObjects)
        return eFAILED;
    PlaceCollision();
    for (uint32_t i = 0; i < m_dwObjectCount; ++i)
    {
        const SSceneObject& o = m_pObjects[i];
        if (o.m_dwKind == kCloseUpKindTab && Clickable(o) && HitBoth(i))
        {
            Open(-1);
            PlayClickSound();
            // A click taken here must not go on to OnClick: the state is already opening, so the
            // same tab would close the panel again.
            return eOK;
        }
    }
    return eFAILED;
}

RESULT CTooltip::OnClick(float, float)
{
    CHiddenObjectsWorld* world = GameWorld();
    // Objects still flying in: the close-up stays open for them.
    if (m_bHidden || !IsOpen() || !m_pObjects ||
        (world && world->m_pParticules && !world->m_pParticules->IsTrailListEmpty()))
        return eFAILED;
    PlaceCollision();
    for (uint32_t i = 0; i < m_dwObjectCount; ++i)
    {
        const SSceneObject& o = m_pObjects[i];
        if (o.m_dwKind == kCloseUpKindTab && Clickable(o) && HitBoth(i))
        {
            Close();
            PlayClickSound();
            return eOK;
        }
    }
    return eFAILED;
}
