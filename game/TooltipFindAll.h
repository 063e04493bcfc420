// The collecting close-up (kind 0x2001): each zone shows its copy of a collection object of a level when
// that object is found, with the zone's text; once every zone that has an object is filled, the close-up
// runs its completion (text, actions, sound) once.
#pragma once

#include "game/Tooltip.h"

#include <vector>

struct SFindAllZone : STooltipZone
{
    int32_t m_nText = -1; // queued when the zone gets its object
};

// The click sound, then the completion.
struct SFindAllSounds : SCloseUpSounds
{
    int32_t m_nCompletionText = -1;
    SCloseUpActions m_Actions;
    uint16_t m_wCompletionSound = 0xFFFF;
};

class CTooltipFindAll : public CTooltip
{
  public:
    CTooltipFindAll(SSharedInfos* sharedInfos, uint16_t number);

    RESULT Free() override;
    // While not hidden the click sound, and the completion sound always.
    void PreloadSounds() override;
    RESULT AllocSoundRecord() override;
    RESULT AllocZones(uint32_t count) override;
    STooltipZone* GetZone(uint32_t i) override;
    // The base's, and the zone's text is queued on the close-up.
    int32_t StartObject(uint32_t level, uint32_t levelObject, uint8_t animate) override;
    // When every zone with an object holds it (waiting): the completion text queued, the actions run (the
    // level state with the current level's index), the completion sound; done.
    bool CheckAllFound() override;
    void RenderCloseUp() override;

    SFindAllSounds* Record() const
    {
        return static_cast<SFindAllSounds*>(m_pSoundRecord.get());
    }

    std::vector<SFindAllZone> m_Zones;

  protected:
    // The zone texts, the completion text, its five actions and its sound.
    bool ReadKindBody(CStream* stream) override;
    // The completion text.
    void WriteKindState(CBinaryWriter& writer) override;
    bool ReadKindState(CBinaryReader& reader) override;
};
