// The item close-up (kind 0x2002): a level object linked to it is picked up with a click and becomes its
// selected item (the close-up opens); a click on a zone that accepts the item uses it there, every zone of
// every item close-up that accepts it loses a use, the level finds the object, and each group whose zones
// are all used up fires once. A zone that does not accept it says so.
#pragma once

#include "game/Tooltip.h"

#include <vector>

struct SUseItemsZone : STooltipZone
{
    std::vector<uint32_t> m_Keys; // accepted items: level number << 16 | object index
    uint16_t m_wUses = 0;         // uses left; at 0 the zone object is hidden
    int32_t m_nUseText = -1;
    uint16_t m_wUseSound = 0xFFFF;
    int32_t m_nWrongText = -1;
    uint16_t m_wWrongSound = 0xFFFF;
    int32_t m_nUsedUpText = -1;
};

struct SUseItemsGroup
{
    std::vector<uint16_t> m_Zones; // zone indices
    uint16_t m_wPending = 1;       // 0 once the group has fired
    int32_t m_nText = -1;
    SCloseUpActions m_Actions;
    uint16_t m_wSound = 0xFFFF;
};

// The click sound alone.
struct SUseItemsSounds : SCloseUpSounds
{
};

class CTooltipUseItems : public CTooltip
{
  public:
    CTooltipUseItems(SSharedInfos* sharedInfos, uint16_t number);

    RESULT Free() override;
    // With a selected item, the item's use (or refusal) on the zone clicked; else the base's click.
    RESULT OnClick(float x, float y) override;
    // While not hidden: each zone's use and wrong sounds and each group's sound.
    void PreloadSounds() override;
    RESULT AllocSoundRecord() override;
    RESULT AllocZones(uint32_t count) override;
    STooltipZone* GetZone(uint32_t i) override;
    bool ZoneAcceptsKey(uint32_t zone, uint32_t item) override;
    // The base's; an item other than -1 becomes the selected item, and the answer is true.
    bool Open(int32_t item) override;
    // The hint's sparkle on the first object with a zone that accepts the selected item.
    void ShowHint() override;
    void RenderCloseUp() override;
    // Only while the current level is a hidden-object level: every accepting zone of every item close-up
    // loses a use, the clicked zone's text and sound, then each pending group whose zones are all used up
    // fires.
    RESULT UseItem(uint32_t zoneObject, uint32_t zone, uint32_t level, uint32_t levelObject, uint32_t item) override;
    // The zone's wrong text and sound.
    RESULT RejectItem(uint32_t zoneObject, uint32_t zone) override;

    // Whether zone accepts item (one of its keys is it).
    static bool Accepts(const SUseItemsZone& zone, int32_t item);
    // The first zone of object that accepts item, or -1.
    int32_t AcceptingZone(uint32_t object, int32_t item) const;

    int32_t m_nSelectedItem = -1; // level number << 16 | object index, -1 none
    std::vector<SUseItemsZone> m_Zones;
    std::vector<SUseItemsGroup> m_Groups;

  protected:
    // The zones' keys, uses, texts and sounds, then the groups.
    bool ReadKindBody(CStream* stream) override;
    // The selected item, each zone's uses left and each group's pending word.
    void WriteKindState(CBinaryWriter& writer) override;
    bool ReadKindState(CBinaryReader& reader) override;
    // The zones that accept the selected item show green.
    uint32_t OverlayColor(uint32_t object) override;

  private:
    // A selected item of a saved game that names no object of a level: none.
    int32_t CheckedItem(int32_t item) const;
};
