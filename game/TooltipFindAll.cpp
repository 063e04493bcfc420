/*
 * Fills the zones of a collecting close-up as level objects are found and fires its completion
 * once no zone with an object is still open. AllocZones and AllocSoundRecord must run before
 * ReadKindBody, which reads into what they made. StartObject adds the zone's text to the base's
 * work, and CheckAllFound reads the objects' waiting flags instead of keeping a count of its own.
 */
#include "game/TooltipFindAll.h"

#include "base/BinaryIO.h"
#include "engine/core/Stream.h"
#include "engine/media/SoundsManager.h"
#include "game/HiddenObjectsWorld.h"

#include <new>

namespace
{
// The completion's order: the objects first, then the level state (with the current level's index).
constexpr ECloseUpAction kCompletionOrder[] = {CLOSE_UP_SHOW_OBJECTS, CLOSE_UP_HIDE_OBJECTS, CLOSE_UP_DISABLE_ITEMS,
                                               CLOSE_UP_ENABLE_ITEMS};
} // namespace

CTooltipFindAll::CTooltipFindAll(SSharedInfos* sharedInfos, uint16_t number) : CTooltip(sharedInfos, number)
{
    m_dwKind = SCENE_KIND_CLOSE_UP_FIND_ALL;
}

RESULT CTooltipFindAll::Free()
{
    m_Zones.clear();
    return CTooltip::Free();
}

RESULT CTooltipFindAll::AllocSoundRecord()
{
    return MakeSoundRecord<SFindAllSounds>();
}

RESULT CTooltipFindAll::AllocZones(uint32_t count)
{
    m_Zones.assign(count, SFindAllZone{});
    return eOK;
}

STooltipZone* CTooltipFindAll::GetZone(uint32_t i)
{
    return ZoneAt(m_Zones, i);
}

bool CTooltipFindAll::ReadKindBody(CStream* stream)
{
    SFindAllSounds* record = Record();
    CStreamSource source(*stream);
    CBinaryReader r(source);
    // The number of texts is not in the stream here: one is read for each zone that AllocZones
    // made.
    for (SFindAllZone& zone : m_Zones)
        if (!r.I32(zone.m_nText))
            return false;
    return r.I32(record->m_nCompletionText) && record->m_Actions.Read(m_pSharedInfos, stream) &&
           r.U16(record->m_wCompletionSound);
}

void CTooltipFindAll::WriteKindState(CBinaryWriter& writer)
{
    // Without a record -1 is still written, as ReadKindState reads one value in either case.
    writer.I32(Record() ? Record()->m_nCompletionText : -1);
}

bool CTooltipFindAll::ReadKindState(CBinaryReader& reader)
{
    int32_t text = -1;
    if (!reader.I32(text))
        return false;
    if (SFindAllSounds* record = Record())
        record->m_nCompletionText = text;
    return true;
}

void CTooltipFindAll::PreloadSounds()
{
    CSoundsManager* sounds = Sounds();
    const SFindAllSounds* record = Record();
    if (!sounds || !record)
        return;
    if (!m_bHidden && record->m_wClickSound != 0xFFFF)
        sounds->AddSound(record->m_wClickSound, 0);
    if (record->m_wCompletionSound != 0xFFFF)
        sounds->AddSound(record->m_wCompletionSound, 0);
}

int32_t CTooltipFindAll::StartObject(uint32_t level, uint32_t levelObject, uint8_t animate)
{
    const int32_t zone = FindZoneIndex(level, levelObject);
    const int32_t z = CTooltip::StartObject(level, levelObject, animate);
    // The text needs both a zone for the object and a base call that gave no negative index; -1
    // means no text.
    if (z >= 0 && zone >= 0 && m_Zones[static_cast<size_t>(zone)].m_nText != -1)
        QueueText(m_Zones[static_cast<size_t>(zone)].m_nText);
    return z;
}

bool CTooltipFindAll::CheckAllFound()
{
    SFindAllSounds* record = Record();
    if (!record || !m_pObjects)
        return false;
    // A zone without an object is skipped, so a close-up where no zone has one completes at once.
    // An object index past the count blocks the completion, and testing it first keeps the array
    // access in range.
    for (const SFindAllZone& zone : m_Zones)
        if (zone.m_wObject != kNoZoneObject &&
            (zone.m_wObject >= m_dwObjectCount || !(m_pObjects[zone.m_wObject].m_dwFlags & SCENE_OBJECT_WAITING)))
            return false;
    if (record->m_nCompletionText != -1)
        QueueText(record->m_nCompletionText);
    record->m_Actions.Run(kCompletionOrder, 4, -1);
    CHiddenObjectsWorld* world = GameWorld();
    const ECloseUpAction state = CLOSE_UP_SET_LEVEL_STATE;
    // Run apart from the other actions because it takes the level index, or -1 without a world.
    record->m_Actions.Run(&state, 1, world ? world->m_nCurrentLevel : -1);
    PlayListedSound(record->m_wCompletionSound);
    m_bDone = 1;
    return true;
}

void CTooltipFindAll::RenderCloseUp()
{
    CTooltip::RenderCloseUp();
    RenderOverlay();
}
