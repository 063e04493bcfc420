// The hidden-object level: its file part, the click and the find chain, the markers, drawing, hints and
// saved state. The list sequence, the quiz and the tutorial are in LevelHiddenObjectsLists.cpp.
#include "game/LevelHiddenObjects.h"

#include "base/BinaryIO.h"
#include "base/FloatConv.h"
#include "base/FormatText.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "engine/core/3DMath.h"
#include "engine/core/Log.h"
#include "engine/core/Stream.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/VesperFont.h"
#include "game/Action.h"
#include "game/HiddenObjectsWorld.h"
#include "game/RandomSource.h"
#include "game/Tooltip.h"
#include "game/interface/Borders.h"
#include "game/interface/Flashlight.h"
#include "game/interface/Hint.h"
#include "game/interface/Particules.h"
#include "game/interface/Toolbar.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// The silhouette object's two flag words.
constexpr uint32_t kSilhouetteFlags = 0x8010;
// Init passes this as the second argument of CreateObject, beside kSilhouetteFlags; the silhouette
// is the only object made with the pair.
constexpr uint32_t kSilhouetteRenderFlags = 0xC29;

// FindObject takes any source at or above the object count as "none" and starts the trail at the
// found object itself, so this value works only while a level holds no more than 0xFFFF objects.
constexpr uint32_t kNoSource = 0xFFFF;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// The developer overlay's colours.
constexpr uint32_t kOverlayOtherKind = 0xFF808080;
constexpr uint32_t kOverlayActive = 0xFFC8C800;
constexpr uint32_t kOverlayAlwaysWanted = 0xFFFF0000;
constexpr uint32_t kOverlayFinding = 0xFFFF9600;
constexpr uint32_t kOverlayOnStrip = 0xFF00FF00;
constexpr uint32_t kOverlayInactive = 0xFF0000FF;

// True when any bit of the mask is set, not when all are. Fading and CreateMarkers pass two flags
// joined by | and rely on this "either one" reading.
bool Has(const SSceneObject& o, uint32_t flag)
{
    return (o.m_dwFlags & flag) != 0;
}

// FindObject sets WAITING the moment an object is taken, while its fade still runs, so a second
// click or a hint can't pick the same object again.
bool Findable(const SSceneObject& o)
{
    return Has(o, SCENE_OBJECT_ACTIVE) && !Has(o, SCENE_OBJECT_WAITING);
}

bool Fading(const SSceneObject& o)
{
    return Has(o, SCENE_OBJECT_FADING_IN | SCENE_OBJECT_FADING_OUT);
}

// The entries of linked and dependant records name objects in their low 16 bits.
uint32_t EntryObject(uint32_t entry)
{
    return entry & 0xFFFF;
}

// The actions read themselves from the level file's stream, between the fields around them.
template <class T> bool ReadOne(SSharedInfos* si, CStream* stream, CAction*& slot)
{
    // The action draws on the same stream as the reader in ReadParamPart, so its place in the
    // chain of reads is its place in the file. Moving a call shifts every field read after it.
    return Succeeded(ReadAction<T>(si, stream, slot));
}

// A quiz branch's six actions in their file order.
bool ReadBranchActions(SSharedInfos* si, CStream* stream, SQuizBranch& branch)
{
    CAction** a = branch.m_pActions;
    // The && chain runs strictly left to right and stops at the first action that fails, so the
    // order of these lines is the file order and the slots after a failure are left as they were.
    return ReadOne<CActionStartObject>(si, stream, a[QUIZ_ACTION_START_OBJECT]) &&
           ReadOne<CActionShowObjects>(si, stream, a[QUIZ_ACTION_SHOW_OBJECTS]) &&
           ReadOne<CActionHideObjects>(si, stream, a[QUIZ_ACTION_HIDE_OBJECTS]) &&
           ReadOne<CActionDisableItems>(si, stream, a[QUIZ_ACTION_DISABLE_ITEMS]) &&
           ReadOne<CActionEnableItems>(si, stream, a[QUIZ_ACTION_ENABLE_ITEMS]) &&
           ReadOne<CActionSetLevelState>(si, stream, a[QUIZ_ACTION_SET_LEVEL_STATE]);
}

// Every entry names an object of the scene.
bool EntriesInRange(const std::vector<uint32_t>& entries, uint32_t objects, bool lowBits)
{
    // With lowBits the upper half of an entry is ignored; without it the whole value must be an
    // index. In a level of 10 objects the entry 0x00020005 passes with lowBits, as 5, and fails
    // without it, as 131077. An empty list passes. Later code indexes m_pObjects with these
    // entries unchecked and depends on this test.
    return std::all_of(entries.begin(), entries.end(),
                       [&](uint32_t e) { return (lowBits ? EntryObject(e) : e) < objects; });
}

// A u or v of the hit point kept inside [0, 1); NaN counts as 0.
float ClampUnit(float value)
{
    // Written as a negated comparison on purpose: NaN fails every comparison, so it takes this
    // branch together with the negative values.
    if (!(value >= 0.0f))
        return 0.0f;
    // The upper limit is the largest float below 1, so a hit exactly on the far edge still lands
    // on the last texel instead of one past it.
    return std::min(value, std::nextafter(1.0f, 0.0f));
}
} // namespace

CLevelHiddenObjects::CLevelHiddenObjects(SSharedInfos* sharedInfos, uint16_t levelNumber)
    : CLevel(sharedInfos, levelNumber)
{
    m_dwKind = SCENE_KIND_LEVEL_HIDDEN_OBJECTS;
}

// Releases the actions ReadParamPart read into this param: its own two, two for each list, and
// those in both branches of each answer. The right branch of an answer not marked correct had no
// actions read from the file, yet its slots pass through here too, as do those behind a read that
// stopped early.
SHiddenObjectsParam::~SHiddenObjectsParam()
{
    DeleteAction(m_pSetAlwaysWanted);
    DeleteAction(m_pSetScreenSpace);
    for (SHiddenObjectsList& list : m_Lists)
    {
        DeleteAction(list.m_pHideTooltips);
        DeleteAction(list.m_pShowTooltips);
    }
    for (SQuizAnswer& answer : m_Answers)
        for (SQuizBranch* branch : {&answer.m_Right, &answer.m_Wrong})
            for (CAction*& action : branch->m_pActions)
                DeleteAction(action);
}

CLevelHiddenObjects::~CLevelHiddenObjects() = default;

uint32_t CLevelHiddenObjects::LevelCount() const
{
    const CHiddenObjectsWorld* world = GameWorld();
    return world ? world->m_dwLevelCount : 0;
}

bool CLevelHiddenObjects::IsTimedMode() const
{
    // Without a game state the level counts as untimed; IsDeveloper answers false in the same
    // case.
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    return gs && gs->m_dwMode == GAME_MODE_TIMED;
}

bool CLevelHiddenObjects::IsDeveloper() const
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    return gs && gs->m_bDeveloper;
}

SHiddenObjectsParam* CLevelHiddenObjects::HoParam(uint32_t index)
{
    // The cast holds because AllocParams creates each param as a SHiddenObjectsParam. A null param
    // stays null through the cast, and ReadRaw tests for that.
    return static_cast<SHiddenObjectsParam*>(GetParam(index));
}

SHiddenObjectsList* CLevelHiddenObjects::CurrentList()
{
    // The mode doubles as the index into m_Lists. Modes from kItemKindCount up have no list and
    // give null, so callers must test the result before reading a flag such as m_bFlashlight.
    SHiddenObjectsParam* param = CurrentHoParam();
    return param && m_dwMode < kItemKindCount ? &param->m_Lists[m_dwMode] : nullptr;
}

// ---- Life ----

RESULT CLevelHiddenObjects::Init()
{
    if (Failed(CLevel::Init()))
        return eFAILED;
    // The level can't start without its silhouette object: no renderer and a failed creation both
    // end in eFAILED. LoadMeshes fills the object later.
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    m_pSilhouette = renderer ? renderer->CreateObject(kSilhouetteFlags, kSilhouetteRenderFlags) : nullptr;
    return m_pSilhouette ? eOK : eFAILED;
}

RESULT CLevelHiddenObjects::Free()
{
    m_Masks.clear();
    m_PictureSizes.clear();
    // The object goes back to the engine that made it, before the base class frees its own part.
    // Clearing the pointer lets a second Free, or an Unload after it, pass over the silhouette.
    if (m_pSilhouette)
    {
        m_pSilhouette->GetEngine()->DeleteObject(m_pSilhouette);
        m_pSilhouette = nullptr;
    }
    return CLevel::Free();
}

RESULT CLevelHiddenObjects::AllocParams(uint32_t count)
{
    // HoParam's static_cast depends on the params being made with this type.
    return MakeParams<SHiddenObjectsParam>(count);
}

RESULT CLevelHiddenObjects::LoadMeshes()
{
    if (Failed(CLevel::LoadMeshes()))
        return eFAILED;
    return LoadLevelModel(m_pSilhouette, u".sil.3dx");
}

RESULT CLevelHiddenObjects::Unload()
{
    // The base result is kept and returned at the end, so the silhouette is released even when the
    // base unload fails. The object itself stays for the next LoadMeshes; only Free deletes it.
    const RESULT result = CLevel::Unload();
    if (m_pSilhouette)
        m_pSilhouette->Release();
    return result;
}

// ---- The file part ----

RESULT CLevelHiddenObjects::ReadRaw(CStream* stream)
{
    // The file holds the base part, then one step part for each param, then the level part. The
    // base must come first: the two parts read here size their tables by m_dwObjectCount and loop
    // over ParamCount(), and neither part stores these numbers itself.
    if (Failed(CLevel::ReadRaw(stream)))
        return eFAILED;
    for (uint32_t i = 0; i < ParamCount(); ++i)
        if (!HoParam(i) || !ReadParamPart(stream, *HoParam(i)))
        {
            LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# CLevelHiddenObjects::ReadRaw level %d: bad step part\n",
                       static_cast<int32_t>(m_wSceneNumber));
            return eFAILED;
        }
    if (!ReadLevelPart(stream))
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# CLevelHiddenObjects::ReadRaw level %d: bad level part\n",
                   static_cast<int32_t>(m_wSceneNumber));
        return eFAILED;
    }
    return eOK;
}

// Reads one step in strict file order and returns false at the first field that fails, which makes
// ReadRaw reject the level. Fields, actions and text groups alternate on one stream, so no read
// may be moved or dropped. The run-time tables at the end are not in the file; they are built from
// what was read.
bool CLevelHiddenObjects::ReadParamPart(CStream* stream, SHiddenObjectsParam& p)
{
    SSharedInfos* si = m_pSharedInfos;

    CStreamSource source(*stream);
    CBinaryReader r(source);
    const uint32_t n = m_dwObjectCount;

    if (!r.U32(p.m_dwRevealLimit) || !r.U32(p.m_dwRandomKeep) || !r.U32(p.m_dwFirstListKind) ||
        !ReadOne<CActionSetAlwaysWanted>(si, stream, p.m_pSetAlwaysWanted) || !r.I32(p.m_nNextParam) ||
        !r.I32(p.m_nNextLevel) || !r.I32(p.m_nNextListKind) || !ReadTextGroup(r, p.m_AlwaysWantedText) ||
        !ReadOne<CActionSetScreenSpace>(si, stream, p.m_pSetScreenSpace))
        return false;

    for (SHiddenObjectsList& list : p.m_Lists)
    {
        uint16_t count = 0;
        // The explicit entries are checked as whole object indices, unlike the linked and
        // dependant entries below, which carry other data above their low 16 bits.
        if (!r.U8(list.m_nBurstShape) || !r.U8(list.m_nMarkerShape) || !ReadTextGroup(r, list.m_Start) ||
            !ReadTextGroup(r, list.m_End) || !r.U8(list.m_bRandomSubset) || !r.U32(list.m_dwExtraSeconds) ||
            !r.U8(list.m_bFlashlight) || !r.U8(list.m_nSpare) || !r.U8(list.m_bKind8Member) ||
            !r.I32(list.m_nNextParam) || !r.I32(list.m_nNextLevel) || !r.I32(list.m_nNextListKind) ||
            !ReadOne<CActionHideTooltips>(si, stream, list.m_pHideTooltips) ||
            !ReadOne<CActionShowTooltips>(si, stream, list.m_pShowTooltips) || !r.U16(count) ||
            !r.ArrayU32(list.m_Explicit, count) || !EntriesInRange(list.m_Explicit, n, false))
            return false;
    }

    // Two byte tables of n, then n linked and n dependant records of at least 3 and 4 bytes.
    if (!r.CanHold(n, 9) || !r.ArrayU8(p.m_NoBurst, n) || !r.ArrayU8(p.m_Marker, n))
        return false;
    // Sizing comes after the CanHold test, so an object count too large for the remaining data
    // fails before memory is taken for it. The 9 bytes are 1 + 1 for the two tables, 3 for a
    // linked record and 4 for a dependant record.
    p.m_Linked.resize(n);
    for (SLinkedObjects& linked : p.m_Linked)
    {
        uint16_t count = 0;
        if (!r.U8(linked.m_bNotListed) || !r.U16(count) || !r.ArrayU32(linked.m_Entries, count) ||
            !EntriesInRange(linked.m_Entries, n, true))
            return false;
    }
    // Asked again because linked records with entries take more than their minimum of 3 bytes and
    // may have used up what the first test counted on. The 4 bytes are the spare word and the
    // count of an empty record.
    if (!r.CanHold(n, 4))
        return false;
    p.m_Dependants.resize(n);
    for (SDependants& dependants : p.m_Dependants)
    {
        uint16_t count = 0;
        if (!r.U16(dependants.m_wSpare) || !r.U16(count) || !r.ArrayU32(dependants.m_Entries, count) ||
            !EntriesInRange(dependants.m_Entries, n, true))
            return false;
    }

    if (!r.U16(p.m_wKind8Sound) || !r.U8(p.m_nKind8MarkerShape) || !r.U8(p.m_nKind8BurstShape) ||
        !r.I32(p.m_nQuizQuestion) || !r.U32(p.m_dwQuizLayout))
        return false;
    for (SQuizAnswer& answer : p.m_Answers)
    {
        // The right text index comes before the right actions, and it is present even for an
        // answer not marked correct; only the actions are optional.
        if (!r.I32(answer.m_nLabel) || !r.U8(answer.m_bCorrect) || !r.I32(answer.m_Right.m_nText))
            return false;
        // Only an answer marked correct carries right actions.
        if (answer.m_bCorrect && !ReadBranchActions(si, stream, answer.m_Right))
            return false;
        if (!r.I32(answer.m_Right.m_nNextParam) || !r.I32(answer.m_Right.m_nNextLevel) ||
            !r.U16(answer.m_Right.m_wSound) || !r.I32(answer.m_Wrong.m_nText))
            return false;
        // The wrong branch has its six actions in the file for every answer, whether it is marked
        // correct or not.
        if (!ReadBranchActions(si, stream, answer.m_Wrong) || !r.I32(answer.m_Wrong.m_nNextParam) ||
            !r.I32(answer.m_Wrong.m_nNextLevel) || !r.U16(answer.m_Wrong.m_wSound))
            return false;
    }
    for (uint16_t& sound : p.m_wFindSounds)
        if (!r.U16(sound))
            return false;
    for (uint16_t& sound : p.m_wCompleteSounds)
        if (!r.U16(sound))
            return false;

    // Both tables get one slot per object here, since the marker code indexes them directly.
    // FlightDone is later saved with the game; the handles are not, and CreateMarkers fills them
    // anew.
    p.m_FlightDone.assign(n, 0);
    p.m_MarkerHandles.assign(n, kNoEmitter);
    // Each object's counter starts at the number of entries naming it, so it toggles once all of them are
    // found (ApplyFlagChanges counts one back up for each found object it releases again).
    p.m_DependencyCounters.assign(n, 0);
    // If objects 3 and 5 both name object 7, its counter starts at 2; finding 3 leaves 1, and
    // finding 5 leaves 0 and toggles it. An entry listed twice counts twice here and is counted
    // down twice in FindObject, so the sums still meet. The cap keeps a 16-bit counter from
    // wrapping to 0.
    for (const SDependants& dependants : p.m_Dependants)
        for (uint32_t e : dependants.m_Entries)
            if (p.m_DependencyCounters[EntryObject(e)] < 0xFFFF)
                ++p.m_DependencyCounters[EntryObject(e)];
    return true;
}

bool CLevelHiddenObjects::ReadLevelPart(CStream* stream)
{
    CStreamSource source(*stream);
    CBinaryReader r(source);
    const uint32_t n = m_dwObjectCount;
    if (!r.CanHold(n, 8))
        return false;
    // Eight bytes per object, a width and a height, were checked for just above, so the table is
    // not allocated for a count the data can't fill.
    m_PictureSizes.assign(n, SPictureSize{});
    for (SPictureSize& size : m_PictureSizes)
        if (!r.F32(size.m_fWidth) || !r.F32(size.m_fHeight))
            return false;
    uint8_t masks = 0;
    if (!r.U8(m_bShake) || !r.U8(m_bShakeDone) || !r.U8(masks))
        return false;
    // The mask count is a single byte, so a level has at most 255 masks. Each mask brings its own
    // word count, which is not compared with any texture size here; OccluderAbsorbs checks the bit
    // against the words at each click.
    m_Masks.assign(masks, {});
    for (std::vector<uint32_t>& mask : m_Masks)
    {
        uint32_t words = 0;
        if (!r.U32(words) || !r.ArrayU32(mask, words))
            return false;
    }
    return true;
}

// ---- The click ----

bool CLevelHiddenObjects::HitBoth(uint32_t object)
{
    // The object must lie under both the press point and the current pointer position. Pressing on
    // one object and letting go over another therefore finds neither.
    const SSharedInfos* si = m_pSharedInfos;
    return Succeeded(HitTest(object, si->m_fMousePressX, si->m_fMousePressY, nullptr, nullptr)) &&
           Succeeded(HitTest(object, si->m_fMouseX, si->m_fMouseY, nullptr, nullptr));
}

// An occluder hit at both points absorbs the click where its mask is set under the release point. No
// texture, no mask, a mask index or bit beyond the level's masks: clear there.
bool CLevelHiddenObjects::OccluderAbsorbs(uint32_t object)
{
    const SSharedInfos* si = m_pSharedInfos;
    float u = 0.0f, v = 0.0f;
    // Only the second test fills u and v, so the mask is looked up at the release point while the
    // press point merely has to hit the object.
    if (Failed(HitTest(object, si->m_fMousePressX, si->m_fMousePressY, nullptr, nullptr)) ||
        Failed(HitTest(object, si->m_fMouseX, si->m_fMouseY, &u, &v)))
        return false;
    C3DTexture* texture = m_pDisplayObject ? m_pDisplayObject->GetGroupTexture(object, 0) : nullptr;
    const uint32_t maskIndex = m_pObjects[object].m_nMaskIndex;
    if (!texture || maskIndex >= m_Masks.size())
        return false;
    const uint32_t w = texture->GetWidth(), h = texture->GetHeight();
    const std::vector<uint32_t>& mask = m_Masks[maskIndex];
    if (w == 0 || h == 0 || mask.empty())
        return false;
    // The clamp keeps u and v inside the texture, and the min with w - 1 and h - 1 holds the last
    // column and row even if the product rounds up to the full size.
    const uint32_t column = std::min<uint32_t>(FloatToIntClamp<uint32_t>(w * ClampUnit(u)), w - 1);
    const uint32_t row = std::min<uint32_t>(FloatToIntClamp<uint32_t>(h * ClampUnit(v)), h - 1);
    // One bit per texel, 32 to a word, with the rows stored in the opposite order to v. For a 64 x
    // 32 texture, u = 0.5 and v = 0.25 give column 32 and row 8, so the bit is (31 - 8) * 64 + 32
    // = 1504: word 47, bit 0. The 64-bit product keeps large textures from overflowing.
    const uint64_t bit = uint64_t(h - 1 - row) * w + column;
    if (bit / 32 >= mask.size())
        return false;
    return (mask[size_t(bit / 32)] >> (bit % 32)) & 1;
}

bool CLevelHiddenObjects::IsOnStrip(uint32_t object, const SHiddenObjectsParam& param)
{
    CHiddenObjectsWorld* world = GameWorld();
    CToolbar* toolbar = world ? world->m_pToolbar : nullptr;
    if (!toolbar)
        return false;
    // An object counts as wanted when its own key is on the strip or the key of an object linked
    // to it is. This lets the player click a part of a group whose listed entry is another part.
    // Without a toolbar nothing is on the strip.
    if (toolbar->GetObjectState(m_pObjects[object].m_dwKey))
        return true;
    for (uint32_t e : param.m_Linked[object].m_Entries)
        if (toolbar->GetObjectState(m_pObjects[EntryObject(e)].m_dwKey))
            return true;
    return false;
}

bool CLevelHiddenObjects::IsCandidate(uint32_t object, const SHiddenObjectsParam& param)
{
    const SSceneObject& o = m_pObjects[object];
    if (!Findable(o))
        return false;
    const SHiddenObjectsList* list = m_dwMode < kItemKindCount ? &param.m_Lists[m_dwMode] : nullptr;
    const bool every = o.m_dwKind == kObjectKindEveryList;
    // The kind must equal the mode, except that kind-8 objects also pass in modes above 3 and in
    // lists that set m_bKind8Member.
    if (o.m_dwKind != m_dwMode && !(every && (m_dwMode > 3 || (list && list->m_bKind8Member))))
        return false;
    // An object of the right kind must still be asked for: always wanted, of the every-list kind,
    // or on the strip. Anything else is passed over and the click goes on to the objects behind
    // it.
    return Has(o, SCENE_OBJECT_ALWAYS_WANTED) || every || IsOnStrip(object, param);
}

void CLevelHiddenObjects::DestroyMarker(SHiddenObjectsParam& param, uint32_t object)
{
    CHiddenObjectsWorld* world = GameWorld();
    if (world && world->m_pParticules)
        world->m_pParticules->DestroyEmitter(param.m_MarkerHandles[object]);
    // Clearing the handle stops Update from moving a dead emitter. FlightDone is what keeps
    // CreateMarkers from giving the object a new marker, also after a saved game is loaded, as
    // SaveState stores it.
    param.m_MarkerHandles[object] = kNoEmitter;
    param.m_FlightDone[object] = 1;
}

// Tries to make the clicked object the one waiting for an item in its close-up. False means there
// is no such close-up or it didn't open, and OnClick then finds the object at once. On success the
// find is held back, and m_pFlightCloseUp and m_nFlightObject remember the pair until FindObject
// clears them.
bool CLevelHiddenObjects::SelectForCloseUp(uint32_t object)
{
    CHiddenObjectsWorld* world = GameWorld();
    SHiddenObjectsParam* param = CurrentHoParam();
    const SSceneObject& o = m_pObjects[object];
    const uint32_t link = o.m_wCloseUpLink;
    // The link is 1-based, with 0 for "no close-up", so link 1 means m_ppCloseUps[0]. Testing for
    // 0 first keeps link - 1 from wrapping around.
    if (!world || !param || link == 0 || link - 1 >= world->m_dwCloseUpCount || !world->m_ppCloseUps)
        return false;
    CTooltip* closeUp = world->m_ppCloseUps[link - 1];
    // The close-up is told who opened it in one number: scene in the upper 16 bits, object in the
    // lower. Scene 5 and object 12 give 0x0005000C. Open comes last in the condition, so it runs
    // only for a visible close-up of the right kind.
    if (!closeUp || closeUp->m_bHidden || closeUp->m_dwKind != SCENE_KIND_CLOSE_UP_USE_ITEMS ||
        !closeUp->Open(static_cast<int32_t>(uint32_t(m_wSceneNumber) << 16 | object)))
        return false;
    m_pFlightCloseUp = closeUp;
    // The selected object wears a marker while it waits for its use; door mode takes the kind-8 shape.
    const bool doors = m_dwMode == kListKindDoors;
    // A marker the object already has is kept; spawning another would overwrite the handle and
    // leave the first emitter with no one to destroy it.
    if (!param->m_MarkerHandles[object] && (m_dwMode < kItemKindCount || doors) && world->m_pParticules)
    {
        const uint32_t shape = doors ? param->m_nKind8MarkerShape : param->m_Lists[m_dwMode].m_nMarkerShape;
        const D3DVECTOR at{o.m_vTarget[0], o.m_vTarget[1], o.m_vTarget[2]};
        param->m_MarkerHandles[object] = world->m_pParticules->SpawnPulse(at, 2, shape + 16, 3, 4.0f, 0, kWhite,
                                                                          m_pSharedInfos->m_pGameState->m_matLevelView);
    }
    // Only one object is selected at a time, so the marker of the previous one goes when a
    // different object is chosen. Selecting the same object again leaves its marker alone.
    if (m_nFlightObject >= 0 && static_cast<uint32_t>(m_nFlightObject) != object &&
        static_cast<uint32_t>(m_nFlightObject) < m_dwObjectCount)
        DestroyMarker(*param, static_cast<uint32_t>(m_nFlightObject));
    m_nFlightObject = static_cast<int32_t>(object);
    return true;
}

RESULT CLevelHiddenObjects::OnClick(float x, float y)
{
    // While the level is busy or an always-wanted object is still in transition, the click is
    // swallowed as handled, so no second find can start on top of the first. A running shake does
    // the same below.
    if (m_bBusy || m_nTransitionObject >= 0)
        return eOK;
    if (m_dwMode == kListKindQuiz)
        return eFAILED;
    if (m_bShake && m_fShakeTimer > 0.0f)
        return eOK;
    if (Succeeded(HitTestStar(x, y)))
        return eOK;
    SHiddenObjectsParam* param = CurrentHoParam();
    if (!param || !m_pObjects)
        return eFAILED;
    // A hit object goes to its close-up if it has one that opens, and is found directly otherwise.
    // Either way the click counts as handled.
    const auto take = [&](uint32_t i) {
        if (!SelectForCloseUp(i))
            FindObject(i, 0, kNoSource);
        return eOK;
    };
    const bool doors = m_dwMode == kListKindDoors;
    // In door mode kind-8 objects get the click before the doors, so one lying over a door can
    // still be taken.
    if (doors && param->m_bDoorKind8)
        for (uint32_t i = m_dwObjectCount; i-- > 0;)
        {
            const SSceneObject& o = m_pObjects[i];
            if (o.m_dwKind == kObjectKindEveryList && Findable(o) && HitBoth(i))
                return take(i);
        }
    // No kind-8 object was hit: the doors may still take the click.
    if (Succeeded(OnDoorClick(x, y)))
        return eOK;
    if (doors)
        return eFAILED;
    // RenderScene draws in rising order, so walking down from the last object tests the topmost
    // one first. An occluder whose mask absorbs the click ends the search, which keeps objects
    // behind its solid parts out of reach; through its clear parts the search goes on.
    for (uint32_t i = m_dwObjectCount; i-- > 0;)
    {
        if (m_pObjects[i].m_dwKind == kObjectKindOccluder)
        {
            if (OccluderAbsorbs(i))
                return eFAILED;
            continue;
        }
        if (IsCandidate(i, *param) && HitBoth(i))
            return take(i);
    }
    return eFAILED;
}

// ---- Finding ----

void CLevelHiddenObjects::ToggleWithFade(SSceneObject& o)
{
    StartToggleFade(o);
}

void CLevelHiddenObjects::BurstPoint(uint32_t object, float* point) const
{
    // The object's centre moved by the menu parallax, as DrawOffset moves the drawn object when no
    // shake runs, so the burst appears where the player sees the object.
    const SSceneObject& o = m_pObjects[object];
    const float* parallax = m_pSharedInfos->m_pGameState->m_vMenuParallax;
    point[0] = parallax[0] * o.m_fParallaxX + o.m_vCentre[0];
    point[1] = parallax[1] * o.m_fParallaxY + o.m_vCentre[1];
    point[2] = o.m_vCentre[2];
}

// Carries out one find: sound, fade, strip, particles, then the linked and the dependant objects.
// A direct find passes linked 0 and kNoSource. For each linked object it calls itself once with
// linked 1 and the first object as source, which mutes the sounds and follows no further links, so
// groups that name each other can't recurse without end.
void CLevelHiddenObjects::FindObject(uint32_t index, uint8_t linked, uint32_t source)
{
    SHiddenObjectsParam* param = CurrentHoParam();
    CHiddenObjectsWorld* world = GameWorld();
    if (!param || !world || index >= m_dwObjectCount)
        return;
    SGameState* gs = m_pSharedInfos->m_pGameState;
    CParticules* particules = world->m_pParticules;
    CToolbar* toolbar = world->m_pToolbar;
    // Any find ends the wait for an item, so OnHintUsed no longer sends its hint to the old
    // close-up.
    m_pFlightCloseUp = nullptr;
    m_nFlightObject = -1;
    SSceneObject& o = m_pObjects[index];
    const uint32_t kind = o.m_dwKind;
    float p[3];
    BurstPoint(index, p);

    if (kind == kObjectKindEveryList)
    {
        if (!linked)
            PlayListedSound(param->m_wKind8Sound);
        ToggleWithFade(o);
        o.m_dwFlags |= SCENE_OBJECT_WAITING;
        if (!param->m_NoBurst[index] && particules)
            particules->ExplosionUp(D3DVECTOR{p[0], p[1], p[2]}, 1, param->m_nKind8BurstShape + 4u, 3, 1.0f, kWhite,
                                    gs->m_matLevelView);
    }
    else
    {
        if (!linked && kind < kItemKindCount)
            PlayListedSound(param->m_wFindSounds[kind]);
        CTooltip* zoneCloseUp = nullptr;
        int32_t zone = -1;
        const bool alwaysWanted = Has(o, SCENE_OBJECT_ALWAYS_WANTED);
        if (alwaysWanted)
        {
            // The visibility is noted before the fade starts to change the flags; SaveState keeps
            // it together with the transition object.
            m_bTransitionWasVisible = Has(o, SCENE_OBJECT_VISIBLE) ? 1 : 0;
            ToggleWithFade(o);
            o.m_dwFlags |= SCENE_OBJECT_WAITING;
            // From here on OnClick swallows clicks, for as long as this index is not negative.
            m_nTransitionObject = static_cast<int32_t>(index);
        }
        else
        {
            ToggleWithFade(o);
            o.m_dwFlags |= SCENE_OBJECT_WAITING;
            // A collection object shows its own copy in the close-ups that take it; the last one shown is
            // where its trail flies.
            for (uint32_t c = 0; kind == 2 && world->m_ppCloseUps && c < world->m_dwCloseUpCount; ++c)
            {
                CTooltip* closeUp = world->m_ppCloseUps[c];
                if (!closeUp)
                    continue;
                // StartObject is called on every close-up, hidden ones too, so each can take its
                // copy; the hidden ones are only passed over as a target for the trail.
                const int32_t z = closeUp->StartObject(m_wSceneNumber, index, 1);
                if (z >= 0 && !closeUp->m_bHidden)
                {
                    zoneCloseUp = closeUp;
                    zone = z;
                }
            }
        }
        // RemoveObject stands before the !linked test because a linked object must leave the strip
        // as well; only the complete sound is limited to direct finds. Its second argument is 0
        // while the toolbar is hidden.
        if (!param->m_Linked[index].m_bNotListed && toolbar &&
            toolbar->RemoveObject(o.m_dwKey, IsToolbarHidden() ? 0 : 1) && !linked && kind < kItemKindCount)
            PlayListedSound(param->m_wCompleteSounds[kind]);

        if (kind < kItemKindCount && !param->m_NoBurst[index] && particules)
        {
            const SHiddenObjectsList& list = param->m_Lists[kind];
            if (kind == 2 && zoneCloseUp && static_cast<uint32_t>(zone) < zoneCloseUp->m_dwObjectCount)
            {
                C3DMath* math = m_pSharedInfos->m_p3DMath;
                // A linked object's trail starts at the object the player clicked; a direct find
                // has no valid source and starts at itself.
                const uint32_t from = source < m_dwObjectCount ? source : index;
                float start[3];
                math->Vec3TransformCoord(start, m_pObjects[from].m_vCentre, gs->m_matLevelView);
                start[0] += gs->m_vMenuParallax[0] * o.m_fParallaxX;
                start[1] += gs->m_vMenuParallax[1] * o.m_fParallaxY;
                const SSharedInfos* si = m_pSharedInfos;
                // The larger of the two ratios makes the background cover the whole screen. With a
                // virtual screen of 1024 x 768 and a background of 1024 x 600 the ratios are 1 and
                // 1.28, so d is 1.28. The close-up's coordinates are scaled by it and moved right
                // by the menu bar, unless the HUD is hidden.
                const float d = std::max(si->m_wVirtualWidth / gs->m_fBackgroundTextureWidth,
                                         si->m_wVirtualHeight / gs->m_fBackgroundTextureHeight);
                const float side = IsHudHidden() ? 0.0f : (toolbar ? toolbar->m_fMenubarWidth : 0.0f);
                const float* centre = zoneCloseUp->m_pObjects[zone].m_vCentre;
                const D3DVECTOR target{side + d * (zoneCloseUp->m_fPanelX + centre[0]), d * centre[1], d * centre[2]};
                particules->AddTrail(D3DVECTOR{start[0], start[1], start[2]}, target, 1, list.m_nBurstShape + 4u, 2,
                                     1.0f, kWhite, nullptr);
            }
            else
            {
                // An always-wanted object bursts with the param's own shape, which is saved state,
                // instead of the shape of its list.
                const uint32_t shape = alwaysWanted ? param->m_nBurstShape : list.m_nBurstShape;
                particules->ExplosionUp(D3DVECTOR{p[0], p[1], p[2]}, 1, shape + 4, 3, 1.0f, kWhite, gs->m_matLevelView);
            }
        }
    }

    if (!linked)
        for (uint32_t e : param->m_Linked[index].m_Entries)
        {
            const uint32_t other = EntryObject(e);
            // A linked collection object waits until the toolbar's list is done.
            if (m_pObjects[other].m_dwKind != 2 || (toolbar && toolbar->GetObjectCount() == 0))
                FindObject(other, 1, index);
        }
    for (uint32_t e : param->m_Dependants[index].m_Entries)
    {
        // The test for 0 comes before the decrement, so a counter already at 0 neither wraps to
        // 65535 nor toggles its object a second time. Linked objects pass through here too, so
        // each of them counts for its own dependants.
        uint16_t& counter = param->m_DependencyCounters[EntryObject(e)];
        if (counter != 0 && --counter == 0)
            ToggleWithFade(m_pObjects[EntryObject(e)]);
    }
    if (param->m_MarkerHandles[index])
        DestroyMarker(*param, index);
}

// Adds to the base class's flag changes the undoing of dependencies, the reverse of the last loop
// in FindObject. The result is true when the base changed something or a dependant object was
// toggled back here.
bool CLevelHiddenObjects::ApplyFlagChanges(uint32_t eventKey, uint32_t skipped)
{
    bool result = CLevel::ApplyFlagChanges(eventKey, skipped);
    SHiddenObjectsParam* param = CurrentHoParam();
    const uint32_t n = FlagObjectCount();
    if (!param)
        return result;
    // A found object released again counts once more for each object depending on it; those it had
    // revealed go back.
    for (uint32_t i = 0; i < n; ++i)
    {
        const SSceneObject& o = m_pObjects[i];
        // The snapshot tells which objects changed; unchanged ones and the one the caller asked to
        // skip are left out.
        if (i == skipped || o.m_dwFlags == m_pFlagsSnapshot[i])
            continue;
        // Only a fade that has not reached its end counts: below 1 going in, above 0 going out. A
        // change of flags without a running fade leaves the counters alone.
        const bool fading = (Has(o, SCENE_OBJECT_FADING_IN) && o.m_fFade < 1.0f) ||
                            (Has(o, SCENE_OBJECT_FADING_OUT) && o.m_fFade > 0.0f);
        if (!fading)
            continue;
        for (uint32_t e : param->m_Dependants[i].m_Entries)
        {
            uint16_t& counter = param->m_DependencyCounters[EntryObject(e)];
            // A counter at 0 means the dependant was already toggled, so it is toggled back before
            // the count rises to 1. At 1 or more it had not been toggled yet and only the count
            // changes. The test must come before the increment.
            if (counter == 0)
            {
                ToggleWithFade(m_pObjects[EntryObject(e)]);
                result = true;
            }
            if (counter < 0xFFFF)
                ++counter;
        }
    }
    return result;
}

// ---- Markers ----

void CLevelHiddenObjects::CreateMarkers()
{
    SHiddenObjectsParam* param = CurrentHoParam();
    CHiddenObjectsWorld* world = GameWorld();
    if (!param)
        return;
    // The old handles are dropped without destroying their emitters, so those must be gone
    // already. LoadCurrentState clears all particles just before calling this.
    std::fill(param->m_MarkerHandles.begin(), param->m_MarkerHandles.end(), kNoEmitter);
    CParticules* particules = world ? world->m_pParticules : nullptr;
    if (!particules)
        return;
    const SHiddenObjectsList* list = CurrentList();
    for (uint32_t i = 0; i < m_dwObjectCount; ++i)
    {
        const SSceneObject& o = m_pObjects[i];
        // FlightDone keeps objects whose marker was once destroyed from getting another.
        if (!param->m_Marker[i] || param->m_FlightDone[i] || param->m_MarkerHandles[i])
            continue;
        const bool every = o.m_dwKind == kObjectKindEveryList;
        uint32_t shape = 0;
        // Door mode marks only visible kind-8 objects, and only when the step has them. In other
        // modes an object of the mode's own kind takes the list's shape, and a kind-8 object that
        // belongs to the mode and is visible or fading in takes the kind-8 shape.
        if (m_dwMode == kListKindDoors)
        {
            if (!every || !param->m_bDoorKind8 || !Has(o, SCENE_OBJECT_VISIBLE))
                continue;
            shape = param->m_nKind8MarkerShape;
        }
        else if (list && o.m_dwKind == m_dwMode)
            shape = list->m_nMarkerShape;
        else if (every && (m_dwMode > 3 || (list && list->m_bKind8Member)) &&
                 Has(o, SCENE_OBJECT_VISIBLE | SCENE_OBJECT_FADING_IN))
            shape = param->m_nKind8MarkerShape;
        else
            continue;
        const D3DVECTOR at{o.m_vTarget[0], o.m_vTarget[1], o.m_vTarget[2]};
        param->m_MarkerHandles[i] =
            particules->SpawnPulse(at, 2, shape + 16, 3, 4.0f, 1, kWhite, m_pSharedInfos->m_pGameState->m_matLevelView);
    }
}

// ---- Per frame ----

bool CLevelHiddenObjects::Shaking() const
{
    return m_bShake && m_fShakeTimer > 0.0f;
}

void CLevelHiddenObjects::DrawOffset(const SSceneObject& o, float* offset) const
{
    const float* parallax = m_pSharedInfos->m_pGameState->m_vMenuParallax;
    if (Shaking())
    {
        // One sway that starts and ends at rest.
        const float t = m_fShakeTimer;
        // The inner cosine runs the phase through one full turn, unevenly in time. With t = 1 the
        // phase is 2 pi and with t = 0 it is 0, both giving a sway of 0; t = 2/3 gives pi, the
        // zero crossing between the two swings. The clamp holds sway plus parallax within the
        // range -1 to 1.
        const float w = std::clamp(std::cos((1.0f - std::cos(t * 1.5707964f)) * 6.2831855f - 1.5707964f) + parallax[0],
                                   -1.0f, 1.0f);
        offset[0] = w * o.m_fParallaxX;
        // The sway is purely sideways: the vertical parallax is left out while it lasts.
        offset[1] = 0.0f;
    }
    else
    {
        offset[0] = parallax[0] * o.m_fParallaxX;
        offset[1] = parallax[1] * o.m_fParallaxY;
    }
    offset[2] = 0.0f;
}

void CLevelHiddenObjects::Update()
{
    CHiddenObjectsWorld* world = GameWorld();
    if (!world)
        return;
    if (world->m_pBorders)
        world->m_pBorders->Update();
    const SHiddenObjectsList* list = CurrentList();
    if (list && list->m_bFlashlight && world->m_pFlashlight)
        world->m_pFlashlight->Update();
    SHiddenObjectsParam* param = CurrentHoParam();
    if (!param || !world->m_pParticules)
        return;
    for (uint32_t i = 0; i < m_dwObjectCount; ++i)
    {
        if (!param->m_MarkerHandles[i])
            continue;
        // Markers get the same offset as the drawn object, so they stay on it during parallax and
        // shake. The depth is left as it was at creation.
        const SSceneObject& o = m_pObjects[i];
        float offset[3];
        DrawOffset(o, offset);
        world->m_pParticules->SetEmitterPosition(
            param->m_MarkerHandles[i],
            D3DVECTOR{o.m_vTarget[0] + offset[0], o.m_vTarget[1] + offset[1], o.m_vTarget[2]});
    }
}

int32_t CLevelHiddenObjects::UpdateObjectFades()
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    const float step = static_cast<float>(m_pSharedInfos->m_dFrameDelta) * gs->m_fObjectFadeOutSpeed;
    bool fading = false;
    for (uint32_t i = 0; m_pObjects && i < m_dwObjectCount; ++i)
    {
        SSceneObject& o = m_pObjects[i];
        // Doors and hidden-B objects are not stepped here. StepFade must run for each of the
        // others in every frame, so the loop notes the result and goes on instead of stopping at
        // the first running fade.
        if (o.m_dwKind != kObjectKindDoor && o.m_dwKind != kObjectKindHiddenB && StepFade(o, step))
            fading = true;
    }
    // The shake timer falls by 0.025 per unit of frame delta, so a value of 1 lasts 40 units.
    // Stopping at 0 is what ends Shaking and lets OnClick accept clicks again.
    m_fShakeTimer = std::max(0.0f, m_fShakeTimer - static_cast<float>(m_pSharedInfos->m_dFrameDelta) * 0.025f);
    // A running fade is reported only while the toolbar is shown; with it hidden the result is 0
    // even though objects are still fading.
    return fading && !IsToolbarHidden() ? 3 : 0;
}

// ---- Drawing ----

void CLevelHiddenObjects::DrawGroup(C3DObject* display, uint32_t object)
{
    const SSceneObject& o = m_pObjects[object];
    // Fading is tested before visible, so a running fade decides the alpha whatever the visible
    // flag says: fade 0 gives 0x00FFFFFF, fade 1 full white. An object neither fading nor visible
    // is not drawn.
    if (Fading(o))
        display->SetColor((uint32_t(FloatToIntClamp<uint8_t>(o.m_fFade * 255.0f)) << 24) | 0x00FFFFFF);
    else if (Has(o, SCENE_OBJECT_VISIBLE))
        display->SetColor(kWhite);
    else
        return;
    display->RenderGroup(object);
}

void CLevelHiddenObjects::RenderScene()
{
    C3DObject* display = m_pDisplayObject;
    if (!display || !m_pObjects)
        return;
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    display->UseOwnMatrix();
    // Objects and model groups share one index, and the smaller count keeps the loop inside both.
    const uint32_t n = std::min(m_dwObjectCount, display->GetGroupCount());
    for (uint32_t i = 0; i < n; ++i)
    {
        const SSceneObject& o = m_pObjects[i];
        if (o.m_dwKind == kObjectKindHiddenA || o.m_dwKind == kObjectKindDoor || o.m_dwKind == kObjectKindHiddenB ||
            Has(o, SCENE_OBJECT_SCREEN_SPACE))
            continue;
        float offset[3];
        DrawOffset(o, offset);
        // The matrix is set again for each object because Translate adds to it; without this the
        // offsets would pile up from one object to the next. Screen-space objects are left for
        // Render, which uses another view.
        display->SetMatrix(gs->m_matLevelView);
        display->Translate(offset);
        DrawGroup(display, i);
    }
}

void CLevelHiddenObjects::Render()
{
    CHiddenObjectsWorld* world = GameWorld();
    C3DObject* display = m_pDisplayObject;
    if (!world || !display || !m_pObjects)
        return;
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    // In any other mode the scene is not drawn, but the borders and the screen-space objects still
    // are.
    if (m_dwMode < kItemKindCount || m_dwMode == kListKindQuiz)
        RenderScene();
    else if (m_dwMode == kListKindDoors)
    {
        RenderScene();
        RenderDoorItems();
    }
    if (world->m_pBorders)
        world->m_pBorders->Render();
    const SHiddenObjectsList* list = CurrentList();
    if (list && list->m_bFlashlight && world->m_pFlashlight)
        world->m_pFlashlight->Render();
    const uint32_t n = std::min(m_dwObjectCount, display->GetGroupCount());
    // Drawn after the borders and the flashlight, so these objects lie on top of both. They use
    // the overlay view and get no parallax or sway.
    display->UseOwnMatrix();
    for (uint32_t i = 0; i < n; ++i)
        if (Has(m_pObjects[i], SCENE_OBJECT_SCREEN_SPACE))
        {
            display->SetMatrix(gs->m_matOverlayView);
            DrawGroup(display, i);
        }

    // Everything below, the star marker included, is drawn only with both developer flags set.
    if (!gs->m_bDeveloper || !gs->m_bDeveloperLevels)
        return;
    SHiddenObjectsParam* param = CurrentHoParam();
    C3DObject* collision = m_pCollisionObject;
    if (collision && param)
    {
        const uint32_t groups = std::min(m_dwObjectCount, collision->GetGroupCount());
        collision->UseOwnMatrix();
        for (uint32_t i = 0; i < groups; ++i)
        {
            const SSceneObject& o = m_pObjects[i];
            uint32_t color = kOverlayOtherKind;
            if (m_dwMode == kListKindDoors && o.m_dwKind == kObjectKindDoor && Has(o, SCENE_OBJECT_ACTIVE))
                color = kOverlayActive;
            else if (o.m_dwKind == m_dwMode)
            {
                // The order decides which colour wins: an always-wanted object shows as such even
                // while it is being found, and one being found is shown so even if its key is
                // still on the strip.
                if (Has(o, SCENE_OBJECT_ALWAYS_WANTED))
                    color = kOverlayAlwaysWanted;
                else if (Has(o, SCENE_OBJECT_WAITING) || Fading(o))
                    color = kOverlayFinding;
                else if (world->m_pToolbar && world->m_pToolbar->GetObjectState(o.m_dwKey))
                    color = kOverlayOnStrip;
                else
                    color = Has(o, SCENE_OBJECT_ACTIVE) ? kOverlayActive : kOverlayInactive;
            }
            float offset[3];
            DrawOffset(o, offset);
            // The collision groups use the same view choice as the visible ones, so the overlay
            // lies over what it describes.
            collision->SetMatrix(Has(o, SCENE_OBJECT_SCREEN_SPACE) ? gs->m_matOverlayView : gs->m_matLevelView);
            collision->Translate(offset);
            collision->SetColor(color);
            collision->RenderGroup(i);
        }
    }
    if (gs->m_bDeveloperAllLevels && world->m_pFont)
    {
        C3DMath* math = m_pSharedInfos->m_p3DMath;
        for (uint32_t i = 0; i < m_dwObjectCount; ++i)
        {
            const SSceneObject& o = m_pObjects[i];
            int32_t number = -1;
            // Objects of the mode's kind are labelled with their key, doors with their object
            // index. Key 0 means no label, and a key above 0x7FFFFFFF turns negative in the cast
            // and is skipped as well.
            if (o.m_dwKind == m_dwMode && o.m_dwKey != 0)
                number = static_cast<int32_t>(o.m_dwKey);
            else if (o.m_dwKind == kObjectKindDoor)
                number = static_cast<int32_t>(i);
            if (number < 0)
                continue;
            char16_t text[16];
            FormatText(text, u"%d", number);
            float at[3];
            math->Vec3TransformCoord(at, o.m_vCentre, gs->m_matLevelView);
            world->m_pFont->RenderText(text, D3DVECTOR{at[0], at[1], 0.0f}, TEXT_CENTER_X | TEXT_CENTER_Y, kWhite,
                                       static_cast<float>(world->m_GameFontSize[0]),
                                       static_cast<float>(world->m_GameFontSize[1]), nullptr, nullptr, 0);
        }
    }
    RenderStarMarker();
}

// ---- Pointer ----

RESULT CLevelHiddenObjects::OnMouseDown(float x, float y)
{
    // Pointer events matter to this level only while the current list uses the flashlight. In all
    // other cases this handler and the two after it return eFAILED and do nothing.
    const SHiddenObjectsList* list = CurrentList();
    CHiddenObjectsWorld* world = GameWorld();
    if (!list || !list->m_bFlashlight || !world || !world->m_pFlashlight)
        return eFAILED;
    return world->m_pFlashlight->OnMouseDown(x, y);
}

RESULT CLevelHiddenObjects::OnMouseMove(float x, float y, uint32_t)
{
    const SHiddenObjectsList* list = CurrentList();
    CHiddenObjectsWorld* world = GameWorld();
    if (!list || !list->m_bFlashlight || !world || !world->m_pFlashlight)
        return eFAILED;
    return world->m_pFlashlight->OnMouseMove(x, y);
}

RESULT CLevelHiddenObjects::OnMouseUp(float x, float y)
{
    const SHiddenObjectsList* list = CurrentList();
    CHiddenObjectsWorld* world = GameWorld();
    if (!list || !list->m_bFlashlight || !world || !world->m_pFlashlight)
        return eFAILED;
    return world->m_pFlashlight->OnMouseUp(x, y);
}

// ---- Queries ----

bool CLevelHiddenObjects::IsQuizMode()
{
    return m_dwMode == kListKindQuiz;
}

bool CLevelHiddenObjects::IsHintPaused()
{
    const CHiddenObjectsWorld* world = GameWorld();
    // No world or toolbar counts as paused too, which also lets the null tests guard the read of
    // m_dwRunningCount.
    return IsHudHidden() || !world || !world->m_pToolbar || world->m_pToolbar->m_dwRunningCount == 0;
}

bool CLevelHiddenObjects::IsHintDisabled()
{
    return IsHintPaused() || m_dwMode == kListKindDoors;
}

bool CLevelHiddenObjects::IsStarDisabled()
{
    return m_dwMode == kListKindDoors;
}

bool CLevelHiddenObjects::IsTimedStarDisabled()
{
    return false;
}

bool CLevelHiddenObjects::PinsViewY()
{
    // A shaking level pins the view whatever the mode. Otherwise flashlight lists, door mode and
    // dragging pin it, unless the start edge is flipped.
    if (m_bShake)
        return true;
    const SHiddenObjectsList* list = CurrentList();
    if ((list && list->m_bFlashlight) || m_dwMode == kListKindDoors || HandlesDrag())
        return !IsStartEdgeFlipped();
    return false;
}

bool CLevelHiddenObjects::CanPan()
{
    const SHiddenObjectsList* list = CurrentList();
    // A flashlight list allows panning even where the base class would refuse it.
    return (list && list->m_bFlashlight) || CLevel::CanPan();
}

// ---- Sounds ----

void CLevelHiddenObjects::PreloadSounds()
{
    CLevel::PreloadSounds();
    CHiddenObjectsWorld* world = GameWorld();
    SHiddenObjectsParam* param = CurrentHoParam();
    CSoundsManager* sounds = world ? world->m_pSoundsManager : nullptr;
    if (!sounds || !param)
        return;
    const auto add = [&](uint16_t sound) {
        if (sound != kNoSound)
            sounds->AddSound(sound, 0);
    };
    for (const SQuizAnswer& answer : param->m_Answers)
    {
        add(answer.m_Right.m_wSound);
        add(answer.m_Wrong.m_wSound);
    }
    // The sounds of every kind are asked for, not just those of the current list, since a step can
    // pass through several lists and a linked or kind-8 find may come in any of them.
    for (uint32_t kind = 0; kind < kItemKindCount; ++kind)
    {
        add(param->m_wFindSounds[kind]);
        add(param->m_wCompleteSounds[kind]);
    }
    add(param->m_wKind8Sound);
}

void CLevelHiddenObjects::Reset()
{
    CLevel::Reset();
    CHiddenObjectsWorld* world = GameWorld();
    SHiddenObjectsParam* param = CurrentHoParam();
    CSoundsManager* sounds = world ? world->m_pSoundsManager : nullptr;
    if (!sounds || !param || !WorldAudio(m_pSharedInfos))
        return;
    // The sounds this step plays stay loaded through the sweep that follows.
    const auto keep = [&](uint16_t sound) {
        // Only sounds already in some loaded or asked-for state are marked. A sound that is not
        // loaded stays so, as this step only holds on to sounds and doesn't request new ones.
        if (sound != kNoSound && sound < sounds->m_nSounds && sounds->m_pSounds[sound].m_dwState != SOUND_NOT_LOADED)
            sounds->m_pSounds[sound].m_dwState = SOUND_ASKED_AGAIN;
    };
    if (IsQuizMode() && m_nSelectedAnswer < kQuizAnswerCount)
    {
        const SQuizAnswer& answer = param->m_Answers[m_nSelectedAnswer];
        // After a quiz the chosen answer decides the next level. The sound of the first door
        // leading there is kept as well, with m_pDoorSounds read by the same index as m_Doors.
        const int32_t target = answer.m_bCorrect ? answer.m_Right.m_nNextLevel : answer.m_Wrong.m_nNextLevel;
        for (size_t d = 0; d < m_Doors.size(); ++d)
            if (static_cast<int32_t>(m_Doors[d].m_dwTarget) == target)
            {
                if (param->m_pDoorSounds)
                    keep(param->m_pDoorSounds[d]);
                break;
            }
    }
    for (uint32_t kind = 0; kind < kItemKindCount; ++kind)
    {
        keep(param->m_wFindSounds[kind]);
        keep(param->m_wCompleteSounds[kind]);
    }
}

// ---- Hints ----

void CLevelHiddenObjects::OnHintUsed()
{
    CLevel::OnHintUsed();
    CHiddenObjectsWorld* world = GameWorld();
    SHiddenObjectsParam* param = CurrentHoParam();
    if (!world || !param)
        return;
    // With a close-up open for the selected object, the hint belongs to that close-up and the
    // scene gets none.
    if (m_pFlightCloseUp && m_pFlightCloseUp->IsOpen())
    {
        m_pFlightCloseUp->ShowHint();
        return;
    }
    CToolbar* toolbar = world->m_pToolbar;
    // Used for both the count and the pick, which must agree: if the second pass accepted fewer
    // objects than were counted, picked could run past the end.
    const auto hintable = [&](const SSceneObject& o) {
        return o.m_dwKind == m_dwMode && Findable(o) && toolbar && toolbar->GetObjectState(o.m_dwKey);
    };
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_dwObjectCount; ++i)
        count += hintable(m_pObjects[i]) ? 1 : 0;
    // No object of the mode's kind on the strip: nothing to point at.
    if (count == 0)
        return;
    // k is counted down over the hintable objects only, because && skips the decrement for the
    // rest. With k = 2 the third hintable object is picked, and each has its own value of k.
    uint32_t k = GameRandomRange(m_pSharedInfos, count);
    uint32_t picked = 0;
    for (; picked < m_dwObjectCount; ++picked)
        if (hintable(m_pObjects[picked]) && k-- == 0)
            break;
    const SSceneObject& o = m_pObjects[picked];
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (gs->m_bDeveloper)
        toolbar->MarkObjectFound(o.m_dwKey);
    if (world->m_pHint)
    {
        // The third component carries the object's radius, not a depth.
        const float point[3] = {o.m_vCentre[0], o.m_vCentre[1], o.m_fRadius};
        world->m_pHint->ShowAt(point, o.m_fParallaxX, o.m_fParallaxY, 0);
    }
    const SHiddenObjectsList* list = CurrentList();
    if (list && list->m_bFlashlight && world->m_pFlashlight)
    {
        const float s = world->FitZoom(m_fWidth, m_fHeight, IsToolbarHidden(), IsHudHidden());
        const float side = IsHudHidden() ? 0.0f : toolbar->m_fMenubarWidth;
        // The flashlight works in screen coordinates, so the centre is scaled by the zoom and
        // moved right by the menu bar. With a bar of 100 and a zoom of 0.5, a centre at (400, 300)
        // becomes (300, 150). The toolbar can't be null here, since hintable requires it.
        world->m_pFlashlight->OnMouseDown(side + o.m_vCentre[0] * s, o.m_vCentre[1] * s);
    }
    const float half = m_pSharedInfos->m_wVirtualHeight * 0.5f;
    // Vertically the target is not the object but a value far beyond the top or bottom, chosen by
    // the half the object lies in. With a virtual height of 768 an object at y = 500 gets 65535
    // and one at y = 200 gets -65535.
    const float target[3] = {o.m_vCentre[0], o.m_vCentre[1] > half ? 65535.0f : -65535.0f, o.m_fRadius};
    world->StartAutoCentre(target[0], target[1], target[2], -1.0f);
    // All close-ups are closed, so none covers the object the hint points at.
    for (uint32_t c = 0; world->m_ppCloseUps && c < world->m_dwCloseUpCount; ++c)
        if (world->m_ppCloseUps[c])
            world->m_ppCloseUps[c]->Close();
}

// ---- Saved state ----

RESULT CLevelHiddenObjects::SaveState(CStream* stream)
{
    if (!stream || Failed(CLevel::SaveState(stream)))
        return eFAILED;
    // This part is gathered in memory and written in one go. LoadState reads the same fields in
    // the same order, so the two must be changed together.
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.I32(m_nTransitionObject);
    w.U8(m_bBusy);
    w.U8(m_bTransitionWasVisible);
    w.U32(ParamCount());
    for (uint32_t i = 0; i < ParamCount(); ++i)
    {
        const SHiddenObjectsParam& p = *HoParam(i);
        WriteTextGroup(w, p.m_AlwaysWantedText);
        w.U8(p.m_nBurstShape);
        for (const SHiddenObjectsList& list : p.m_Lists)
        {
            WriteHintPair(w, list.m_Hint);
            WriteSparePair(w, list.m_Spare);
            WriteTextGroup(w, list.m_Start);
            WriteTextGroup(w, list.m_End);
        }
        // Neither table has its length written: both hold one entry per object, and LoadState
        // reads as many as the loaded level has.
        w.Bytes(p.m_FlightDone.data(), p.m_FlightDone.size());
        for (uint16_t counter : p.m_DependencyCounters)
            w.U16(counter);
    }
    return WriteSink(stream, sink);
}

RESULT CLevelHiddenObjects::LoadState(CStream* stream)
{
    // The quiz selection is not saved, so it is reset first, even if the load then fails.
    m_nSelectedAnswer = kNoAnswer;
    m_bAnswerPending = 0;
    if (!stream || Failed(CLevel::LoadState(stream)))
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    int32_t transition = -1;
    uint8_t busy = 0, wasVisible = 0;
    uint32_t count = 0;
    // The transition must be -1 or a valid object index, as it is later used as one, and the param
    // count must match the loaded level. The base class has already taken over its own state by
    // this point.
    if (!r.I32(transition) || !r.U8(busy) || !r.U8(wasVisible) || !r.U32(count) || count != ParamCount() ||
        (transition != -1 && (transition < 0 || static_cast<uint32_t>(transition) >= m_dwObjectCount)))
        return eFAILED;
    // Read whole into copies first, so a short or hostile block changes nothing of this part.
    struct SRestored
    {
        SLevelTextGroup m_AlwaysWantedText;
        uint8_t m_nBurstShape;
        SHiddenObjectsList m_Lists[kItemKindCount];
        std::vector<uint8_t> m_FlightDone;
        std::vector<uint16_t> m_Counters;
    };
    const uint32_t n = m_dwObjectCount;
    std::vector<SRestored> restored(count);
    for (SRestored& p : restored)
    {
        if (!ReadTextGroup(r, p.m_AlwaysWantedText) || !r.U8(p.m_nBurstShape))
            return eFAILED;
        for (SHiddenObjectsList& list : p.m_Lists)
            if (!ReadHintPair(r, list.m_Hint) || !ReadSparePair(r, list.m_Spare) || !ReadTextGroup(r, list.m_Start) ||
                !ReadTextGroup(r, list.m_End))
                return eFAILED;
        if (!r.ArrayU8(p.m_FlightDone, n) || !r.ArrayU16(p.m_Counters, n))
            return eFAILED;
    }
    m_nTransitionObject = transition;
    m_bBusy = busy;
    m_bTransitionWasVisible = wasVisible;
    for (uint32_t i = 0; i < count; ++i)
    {
        SHiddenObjectsParam& p = *HoParam(i);
        SRestored& from = restored[i];
        p.m_AlwaysWantedText = from.m_AlwaysWantedText;
        p.m_nBurstShape = from.m_nBurstShape;
        for (uint32_t k = 0; k < kItemKindCount; ++k)
        {
            // Only the four saved members are copied. Assigning the whole list would overwrite the
            // explicit entries and the two tooltip actions from the level file, whose pointers the
            // param's destructor still has to release.
            SHiddenObjectsList& list = p.m_Lists[k];
            list.m_Hint = from.m_Lists[k].m_Hint;
            list.m_Spare = from.m_Lists[k].m_Spare;
            list.m_Start = from.m_Lists[k].m_Start;
            list.m_End = from.m_Lists[k].m_End;
        }
        // The vectors can be moved because restored is discarded afterwards. Both were read with
        // exactly one entry per object, which the direct indexing elsewhere needs.
        p.m_FlightDone = std::move(from.m_FlightDone);
        p.m_DependencyCounters = std::move(from.m_Counters);
    }
    return eOK;
}

RESULT CLevelHiddenObjects::SaveCurrentState(CStream* stream)
{
    return CLevel::SaveCurrentState(stream);
}

RESULT CLevelHiddenObjects::LoadCurrentState(CStream* stream)
{
    if (Failed(CLevel::LoadCurrentState(stream)))
        return eFAILED;
    const SHiddenObjectsParam* param = CurrentHoParam();
    // A step whose question is -1 has no quiz to set up again. The progress goes back to 0 first,
    // so the quiz starts from its beginning.
    if (IsQuizMode() && param && param->m_nQuizQuestion != -1)
    {
        m_fProgress = 0.0f;
        QuizSetup();
    }
    CHiddenObjectsWorld* world = GameWorld();
    // The particles must be cleared before CreateMarkers, which forgets the old handles; in the
    // opposite order the new markers would be wiped out as well.
    if (world && world->m_pParticules)
        world->m_pParticules->Clear();
    CreateMarkers();
    return eOK;
}
