// The close-ups as their descriptions give them beside their scene: the panel's slide, the zones (the level
// objects a collecting close-up shows, the items an item close-up takes), the item close-up's groups, the
// collecting close-up's completion, their texts, sounds and actions; and the close-up body the game reads
// after the scene body.
//
// Texts are named by the game table's names, sounds by their sound-list section, the close-up's own objects
// by their NAME and level objects as level:NAME; datakit turns them into the numbers the file holds.
#pragma once

#include "tools/datakit/DataKit.h"
#include "tools/datakit/SampleScene.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CSampleText;

// The five actions of a completion or a group, in file order: SetLevelState (level pairs), ShowObjects,
// HideObjects, DisableItems, EnableItems (object references).
using SCloseUpActionsDesc = std::array<std::vector<uint32_t>, 5>;

struct STooltipZoneDesc
{
    uint16_t m_wObject = 0xFFFF; // the close-up's object, 0xFFFF none
    uint16_t m_wLevel = 0xFFFF, m_wLevelObject = 0xFFFF;
    // A collecting close-up's zone.
    int32_t m_nText = -1;
    // An item close-up's zone.
    std::vector<uint32_t> m_Items; // level number << 16 | object index
    uint16_t m_wUses = 1;
    int32_t m_nUseText = -1, m_nWrongText = -1, m_nUsedUpText = -1;
    uint16_t m_wUseSound = 0xFFFF, m_wWrongSound = 0xFFFF;
};

struct SCloseUpGroupDesc
{
    std::vector<uint16_t> m_Zones;
    int32_t m_nText = -1;
    SCloseUpActionsDesc m_Actions;
    uint16_t m_wSound = 0xFFFF;
};

struct SCloseUpDesc
{
    uint32_t m_dwKind = 0; // SCENE_KIND_CLOSE_UP_FIND_ALL or SCENE_KIND_CLOSE_UP_USE_ITEMS
    uint8_t m_bHidden = 0;
    uint32_t m_dwState = 1; // closed
    float m_fPanelX = 0.0f;
    uint16_t m_wClickSound = 0xFFFF;
    std::vector<STooltipZoneDesc> m_Zones;
    // The collecting close-up's completion.
    int32_t m_nCompletionText = -1;
    SCloseUpActionsDesc m_Completion;
    uint16_t m_wCompletionSound = 0xFFFF;
    // The item close-up's groups.
    std::vector<SCloseUpGroupDesc> m_Groups;
};

// What a level offers the close-ups: its objects' names and kinds (by index), which close-up each links to,
// and its step count.
struct SLevelNames
{
    std::vector<std::string> m_Objects;
    std::vector<uint32_t> m_Kinds;
    std::vector<uint16_t> m_Links;
    uint32_t m_dwSteps = 0;
};

// What a close-up's description may name beyond itself.
struct SCloseUpContext
{
    uint32_t m_dwCloseUp = 0;
    const std::vector<std::string>* m_pTextNames = nullptr;  // the game table, by index
    const std::vector<std::string>* m_pSoundNames = nullptr; // the sound list, by entry
    const std::vector<SLevelNames>* m_pLevels = nullptr;     // the game's levels, by number
};

// Reads the close-up's part of its description (the scene's is read already): [CLOSE_UP], [ZONE_n] and, for
// an item close-up, [GROUP_n]. Problems go to the text; false when this part added one.
bool ReadCloseUpDesc(CSampleText& text, const SSceneDesc& scene, const SCloseUpContext& context, uint32_t kind,
                     SCloseUpDesc& out);
// The close-up body after the scene body: hidden, state, panel x, the zones with the click sound, then the
// kind's part.
std::vector<uint8_t> CloseUpBodyBytes(const SCloseUpDesc& closeUp);

// The packer names of close-up n's files, and the folder of its pictures ("closeups/closeup_n").
std::string CloseUpRawName(uint32_t closeUp);
std::string CloseUpDisplayModelName(const std::string& applicationName, uint32_t closeUp);
std::string CloseUpCollisionModelName(const std::string& applicationName, uint32_t closeUp);
std::string CloseUpTextureFolder(uint32_t closeUp);

// The close-ups of [CLOSE_UPS], as sample.params gives them: each one's description file and kind.
using SSampleCloseUp = SSampleScene;
bool ReadSampleCloseUps(CDataKit& kit, std::vector<SSampleCloseUp>& closeUps);

// The close-ups of [CLOSE_UPS]: for close-up n its raw file (the scene body and the close-up body), the
// pictures of its objects, its display and collision models.
bool BuildCloseUps(CDataKit& kit);
