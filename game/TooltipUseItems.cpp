/*
 * Lets the player use a carried level object on the zones of a close-up and counts down the uses
 * each zone has left. Open stores the item, OnClick finds the zone hit and hands it to UseItem or
 * RejectItem, and UseItem updates matching zones across the world's close-ups of this kind before
 * it tests this close-up's groups. Items travel as one packed number, with -1 for none. Zones must
 * be allocated before ReadKindBody, and both zones and groups must exist before a saved state is
 * read.
 */
#include "game/TooltipUseItems.h"

#include "base/BinaryIO.h"
#include "engine/3d/3DObject.h"
#include "engine/core/3DMath.h"
#include "engine/core/Log.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/media/SoundsManager.h"
#include "game/HiddenObjectsWorld.h"
#include "game/LevelHiddenObjects.h"
#include "game/interface/Hint.h"

#include <algorithm>
#include <new>

namespace
{
// A group's actions, in the order it runs them.
constexpr ECloseUpAction kGroupOrder[] = {CLOSE_UP_SET_LEVEL_STATE, CLOSE_UP_SHOW_OBJECTS, CLOSE_UP_HIDE_OBJECTS,
                                          CLOSE_UP_DISABLE_ITEMS, CLOSE_UP_ENABLE_ITEMS};
// The least a zone's part and a group take in the file: counts, uses, texts and sounds, five empty actions.
constexpr uint64_t kZonePartMinBytes = 2 + 2 + 4 + 2 + 4 + 2 + 4;
constexpr uint64_t kGroupMinBytes = 2 + 4 + kCloseUpActions + 2;
constexpr uint32_t kOverlayAccepting = 0xFF00FF00;
} // namespace

CTooltipUseItems::CTooltipUseItems(SSharedInfos* sharedInfos, uint16_t number) : CTooltip(sharedInfos, number)
{
    m_dwKind = SCENE_KIND_CLOSE_UP_USE_ITEMS;
}

RESULT CTooltipUseItems::Free()
{
    m_Zones.clear();
    m_Groups.clear();
    return CTooltip::Free();
}

RESULT CTooltipUseItems::AllocSoundRecord()
{
    return MakeSoundRecord<SUseItemsSounds>();
}

RESULT CTooltipUseItems::AllocZones(uint32_t count)
{
    m_Zones.assign(count, SUseItemsZone{});
    return eOK;
}

STooltipZone* CTooltipUseItems::GetZone(uint32_t i)
{
    return ZoneAt(m_Zones, i);
}

bool CTooltipUseItems::ReadKindBody(CStream* stream)
{
    CStreamSource source(*stream);
    CBinaryReader r(source);
    if (!r.CanHold(m_Zones.size(), kZonePartMinBytes))
        return false;
    for (SUseItemsZone& zone : m_Zones)
    {
        uint16_t keys = 0;
        if (!r.U16(keys) || !r.ArrayU32(zone.m_Keys, keys) || !r.U16(zone.m_wUses) || !r.I32(zone.m_nUseText) ||
            !r.U16(zone.m_wUseSound) || !r.I32(zone.m_nWrongText) || !r.U16(zone.m_wWrongSound) ||
            !r.I32(zone.m_nUsedUpText))
            return false;
    }
    uint32_t groups = 0;
    // The count is checked against the stream before the resize, so a damaged count fails here
    // instead of asking for a huge allocation.
    if (!r.U32(groups) || !r.CanHold(groups, kGroupMinBytes))
        return false;
    m_Groups.clear();
    m_Groups.resize(groups);
    for (uint32_t g = 0; g < groups; ++g)
    {
        SUseItemsGroup& group = m_Groups[g];
        uint16_t zones = 0;
        if (!r.U16(zones) || !r.ArrayU16(group.m_Zones, zones))
            return false;
        // UseItem indexes m_Zones with these numbers without a test of its own, so an index out of
        // range must fail the load here.
        for (uint16_t zone : group.m_Zones)
            if (zone >= m_Zones.size())
            {
                LogMessage(m_pSharedInfos->m_szLogPath, 1,
                           u"# CTooltipUseItems::ReadRaw failed! close-up %d: group %d names zone %d of %d !!!\n",
                           static_cast<int32_t>(m_wSceneNumber), static_cast<int32_t>(g), static_cast<int32_t>(zone),
                           static_cast<int32_t>(m_Zones.size()));
                return false;
            }
        group.m_wPending = 1;
        if (!r.I32(group.m_nText) || !group.m_Actions.Read(m_pSharedInfos, stream) || !r.U16(group.m_wSound))
            return false;
    }
    return true;
}

// ---- Saved state ----

void CTooltipUseItems::WriteKindState(CBinaryWriter& writer)
{
    // No counts are written. ReadKindState takes them from m_Zones and m_Groups, so the order and
    // both sizes must match at load.
    writer.I32(m_nSelectedItem);
    for (const SUseItemsZone& zone : m_Zones)
        writer.U16(zone.m_wUses);
    for (const SUseItemsGroup& group : m_Groups)
        writer.U16(group.m_wPending);
}

bool CTooltipUseItems::ReadKindState(CBinaryReader& reader)
{
    int32_t item = -1;
    std::vector<uint16_t> uses, pending;
    // All values go to locals first, so a state that is too short leaves the close-up as it was.
    if (!reader.I32(item) || !reader.ArrayU16(uses, m_Zones.size()) || !reader.ArrayU16(pending, m_Groups.size()))
        return false;
    m_nSelectedItem = CheckedItem(item);
    for (size_t i = 0; i < m_Zones.size(); ++i)
        m_Zones[i].m_wUses = uses[i];
    for (size_t g = 0; g < m_Groups.size(); ++g)
        m_Groups[g].m_wPending = pending[g];
    return true;
}

int32_t CTooltipUseItems::CheckedItem(int32_t item) const
{
    if (item == -1)
        return -1;
    const CHiddenObjectsWorld* world = GameWorld();
    // Item 196613 is 0x00030005: level 3, object 5. It passes if level 3 exists and has more than
    // five objects. The early return for -1 matters, as -1 would split into level 65535 and object
    // 65535.
    const uint32_t level = static_cast<uint32_t>(item) >> 16, object = static_cast<uint32_t>(item) & 0xFFFF;
    const CLevel* scene =
        world && world->m_ppLevels && level < world->m_dwLevelCount ? world->m_ppLevels[level] : nullptr;
    if (scene && object < scene->m_dwObjectCount)
        return item;
    LogMessage(m_pSharedInfos->m_szLogPath, 0,
               u"# CTooltipUseItems::LoadState: close-up %d: the selected item %d is no level object !!!\n",
               static_cast<int32_t>(m_wSceneNumber), item);
    return -1;
}

// ---- Items ----

bool CTooltipUseItems::ZoneAcceptsKey(uint32_t zone, uint32_t item)
{
    return zone < m_Zones.size() && Accepts(m_Zones[zone], static_cast<int32_t>(item));
}

bool CTooltipUseItems::Accepts(const SUseItemsZone& zone, int32_t item)
{
    return std::find(zone.m_Keys.begin(), zone.m_Keys.end(), static_cast<uint32_t>(item)) != zone.m_Keys.end();
}

int32_t CTooltipUseItems::AcceptingZone(uint32_t object, int32_t item) const
{
    for (size_t z = 0; z < m_Zones.size(); ++z)
        if (m_Zones[z].m_wObject == object && Accepts(m_Zones[z], item))
            return static_cast<int32_t>(z);
    return -1;
}

bool CTooltipUseItems::Open(int32_t item)
{
    CTooltip::Open(item);
    // The base has been called either way; -1 leaves an earlier selected item in place.
    if (item == -1)
        return false;
    m_nSelectedItem = item;
    return true;
}

// Without an item the base handles the click. Otherwise eOK means that the item was used or a tab
// was hit. A refusal, an occluder or a miss gives eFAILED, and of these three the occluder alone
// leaves the close-up open.
RESULT CTooltipUseItems::OnClick(float x, float y)
{
    if (m_nSelectedItem == -1)
        return CTooltip::OnClick(x, y);
    // A hidden close-up takes no click, with an item or without.
    if (m_bHidden || !m_pObjects)
        return eFAILED;
    const int32_t item = m_nSelectedItem;
    const uint32_t level = static_cast<uint32_t>(item) >> 16, levelObject = static_cast<uint32_t>(item) & 0xFFFF;
    CHiddenObjectsWorld* world = GameWorld();
    PlaceCollision();
    int32_t refused = -1, refusedZone = -1;
    // Objects are tried from the last to the first, so where several lie under the click the later
    // one has the first say.
    for (uint32_t e = m_dwObjectCount; e-- > 0;)
    {
        const SSceneObject& o = m_pObjects[e];
        if (!(o.m_dwFlags & SCENE_OBJECT_VISIBLE) || !HitBoth(e))
            continue;
        if (o.m_dwKind == kCloseUpKindZone)
        {
            const int32_t zone = AcceptingZone(e, item);
            CLevel* current = CurrentHiddenObjectsLevel();
            // An item of another level is not used even on a zone that accepts it. As zone is not
            // negative, that is no refusal either, and the search goes on.
            if (zone >= 0 && current && world && static_cast<int32_t>(level) == world->m_nCurrentLevel)
            {
                UseItem(e, static_cast<uint32_t>(zone), level, levelObject, static_cast<uint32_t>(item));
                Close();
                static_cast<CLevelHiddenObjects*>(current)->FindObject(levelObject, 0, 0xFFFF);
                m_nSelectedItem = -1;
                return eOK;
            }
            // A refusal is just noted, since an object further down may still accept the item. The
            // first refusing object that has a zone is kept, with its lowest zone index. Once one
            // is noted, an occluder no longer ends the search.
            if (zone < 0 && refused < 0)
                for (size_t z = 0; z < m_Zones.size() && refusedZone < 0; ++z)
                    if (m_Zones[z].m_wObject == e)
                    {
                        refused = static_cast<int32_t>(e);
                        refusedZone = static_cast<int32_t>(z);
                    }
        }
        else if (o.m_dwKind == kCloseUpKindTab)
        {
            Close();
            return eOK;
        }
        else if (o.m_dwKind == kCloseUpKindOccluder && refused < 0)
            return eFAILED;
    }
    // The item stays selected.
    if (refused >= 0)
        RejectItem(static_cast<uint32_t>(refused), static_cast<uint32_t>(refusedZone));
    Close();
    return eFAILED;
}

RESULT CTooltipUseItems::UseItem(uint32_t, uint32_t zone, uint32_t, uint32_t, uint32_t item)
{
    CLevel* level = CurrentHiddenObjectsLevel();
    CHiddenObjectsWorld* world = GameWorld();
    if (!level || !world)
        return eOK;
    for (uint32_t c = 0; world->m_ppCloseUps && c < world->m_dwCloseUpCount; ++c)
    {
        CTooltip* closeUp = world->m_ppCloseUps[c];
        if (!closeUp || closeUp->m_dwKind != SCENE_KIND_CLOSE_UP_USE_ITEMS)
            continue;
        auto* items = static_cast<CTooltipUseItems*>(closeUp);
        for (size_t z = 0; z < items->m_Zones.size(); ++z)
        {
            SUseItemsZone& target = items->m_Zones[z];
            if (target.m_wObject == kNoZoneObject)
                continue;
            // The walk does not stop at a match, so a key listed twice in a zone takes two uses.
            for (uint32_t key : target.m_Keys)
            {
                if (key != item)
                    continue;
                // The test for 0 keeps the unsigned count from wrapping to 65535. With 2 uses
                // left, the first use gives 1 and the object stays; the second gives 0 and clears
                // its visible and fading flags.
                if (target.m_wUses != 0 && --target.m_wUses == 0 && target.m_wObject < items->m_dwObjectCount)
                    items->m_pObjects[target.m_wObject].m_dwFlags &=
                        ~(SCENE_OBJECT_VISIBLE | SCENE_OBJECT_FADING_IN | SCENE_OBJECT_FADING_OUT);
                if (items == this && z == zone)
                {
                    // Chosen after the countdown, so the use that brings the zone to 0 can give
                    // the used-up text; with none set it falls back on the use text.
                    const int32_t text =
                        target.m_wUses == 0 && target.m_nUsedUpText != -1 ? target.m_nUsedUpText : target.m_nUseText;
                    if (text != -1)
                        level->QueueText(text);
                    PlayListedSound(target.m_wUseSound);
                }
            }
        }
    }
    for (SUseItemsGroup& group : m_Groups)
    {
        // An empty zone list satisfies all_of, so a group without zones fires on the first use. A
        // zone that had 0 uses from the start counts as used up.
        if (!group.m_wPending || !std::all_of(group.m_Zones.begin(), group.m_Zones.end(),
                                              [&](uint16_t z) { return m_Zones[z].m_wUses == 0; }))
            continue;
        // Cleared before the effects and written to the saved state, so a group that has fired
        // stays quiet after a load.
        group.m_wPending = 0;
        if (group.m_nText != -1)
            level->QueueText(group.m_nText);
        group.m_Actions.Run(kGroupOrder, kCloseUpActions, -1);
        PlayListedSound(group.m_wSound);
    }
    return eOK;
}

RESULT CTooltipUseItems::RejectItem(uint32_t, uint32_t zone)
{
    if (zone >= m_Zones.size())
        return eOK;
    const SUseItemsZone& z = m_Zones[zone];
    // Queued on the level, not on the close-up, which OnClick closes straight after.
    if (CLevel* level = CurrentHiddenObjectsLevel(); level && z.m_nWrongText != -1)
        level->QueueText(z.m_nWrongText);
    PlayListedSound(z.m_wWrongSound);
    return eOK;
}

// ---- Sounds, hint and drawing ----

void CTooltipUseItems::PreloadSounds()
{
    CSoundsManager* sounds = Sounds();
    if (!sounds || m_bHidden)
        return;
    const auto add = [&](uint16_t sound) {
        if (sound != 0xFFFF)
            sounds->AddSound(sound, 0);
    };
    for (const SUseItemsZone& zone : m_Zones)
    {
        add(zone.m_wUseSound);
        add(zone.m_wWrongSound);
    }
    for (const SUseItemsGroup& group : m_Groups)
        add(group.m_wSound);
}

void CTooltipUseItems::ShowHint()
{
    CHiddenObjectsWorld* world = GameWorld();
    if (!world || !world->m_pHint || !m_pObjects || !m_pDisplayObject || m_nSelectedItem == -1)
        return;
    for (uint32_t i = 0; i < m_dwObjectCount; ++i)
    {
        if (AcceptingZone(i, m_nSelectedItem) < 0)
            continue;
        float t[3];
        m_pSharedInfos->m_p3DMath->MatrixGetTranslation(t, m_pDisplayObject->GetMatrix());
        const SSceneObject& o = m_pObjects[i];
        // The object's centre is shifted by the display object's translation and, in x, back by
        // the side offset: centre 100, translation 20 and offset 5 give 115. The third value
        // starts from the radius, not from a centre.
        const float target[3] = {o.m_vCentre[0] + t[0] - SideOffset(), o.m_vCentre[1] + t[1], o.m_fRadius + t[2]};
        world->m_pHint->ShowAt(target, 0.0f, 0.0f, 1);
        return;
    }
}

uint32_t CTooltipUseItems::OverlayColor(uint32_t object)
{
    // The same zone test as for a click, but without OnClick's check of the item's level.
    if (m_nSelectedItem != -1 && AcceptingZone(object, m_nSelectedItem) >= 0)
        return kOverlayAccepting;
    return CTooltip::OverlayColor(object);
}

void CTooltipUseItems::RenderCloseUp()
{
    CTooltip::RenderCloseUp();
    RenderOverlay();
}
