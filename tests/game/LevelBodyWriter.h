// Level file bodies written field by field, as the level file lays them out: the scene body, the step
// count, the initial step, the doors, then each step's common record. A derived level's part follows; its
// tests append it to what LevelBody gives.
#pragma once

#include "tests/3d_scene/SceneTestSupport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace level_tests
{
// A text group: text, repeat, spare, shown.
struct STextFields
{
    int32_t m_nText = -1;
    uint8_t m_bRepeat = 0;
    uint32_t m_dwSpare = 0;
    uint8_t m_bShown = 0;
};

// An action's entries; the writer gives each its class's entry size.
using SActionEntries = std::vector<uint32_t>;

// The entry sizes of the enter actions (ShowObjects, HideObjects, DisableItems, EnableItems, HideTooltips,
// ShowTooltips) and of the reset actions (HideTooltips, ShowTooltips, SetLevelState, ShowObjects,
// HideObjects, DisableItems, EnableItems), in file order.
constexpr uint32_t kEnterEntrySizes[6] = {2, 2, 2, 2, 1, 1};
constexpr uint32_t kResetEntrySizes[7] = {1, 1, 2, 2, 2, 2, 2};

inline void WriteAction(SBytes& b, const SActionEntries& entries, uint32_t entrySize)
{
    b.U8(static_cast<uint8_t>(entries.size()));
    for (uint32_t e : entries)
    {
        if (entrySize == 1)
            b.U8(static_cast<uint8_t>(e));
        else if (entrySize == 2)
            b.U16(static_cast<uint16_t>(e));
        else
            b.U32(e);
    }
}

inline void WriteText(SBytes& b, const STextFields& t)
{
    b.U32(static_cast<uint32_t>(t.m_nText)).U8(t.m_bRepeat).U32(t.m_dwSpare).U8(t.m_bShown);
}

struct SAmbientFields
{
    float m_fMinDelay = 0.0f; // ticks
    float m_fMaxDelay = 0.0f;
    uint16_t m_wSound = 0xFFFF;
    uint8_t m_bOnce = 0;
};

// One common step record.
struct SParamFields
{
    uint8_t m_bMisclickFree = 0;
    uint32_t m_dwZoomMode = 0;
    uint8_t m_bHandlesDrag = 0;
    uint8_t m_bDragInverted = 0;
    uint8_t m_bHudHidden = 0;
    uint8_t m_bToolbarHidden = 0;
    float m_fExtraZoom = 0.0f;
    float m_fToolbarSpeed = 1.0f;
    uint8_t m_bStartEdgeFlipped = 0;
    uint16_t m_wIntroSound = 0xFFFF;
    STextFields m_Intro;
    std::string m_strPicture;
    STextFields m_Enter;
    SActionEntries m_EnterActions[6];
    STextFields m_Spare;
    uint16_t m_wStepSound = 0xFFFF;
    STextFields m_Leave;
    SActionEntries m_ResetActions[7];
    SAmbientFields m_Ambient[2];
    // One per door; when empty, 0xFFFF for each door of the level.
    std::vector<uint16_t> m_DoorSounds;
    uint8_t m_bDoorKind8 = 0;
};

inline void WriteCommonParam(SBytes& b, const SParamFields& p, size_t doorCount)
{
    b.U8(p.m_bMisclickFree).U32(p.m_dwZoomMode).U8(p.m_bHandlesDrag).U8(p.m_bDragInverted).U8(p.m_bHudHidden);
    b.U8(p.m_bToolbarHidden).F32(p.m_fExtraZoom).F32(p.m_fToolbarSpeed).U8(p.m_bStartEdgeFlipped).U16(p.m_wIntroSound);
    WriteText(b, p.m_Intro);
    for (size_t i = 0; i < 260; ++i)
        b.U8(i < p.m_strPicture.size() ? static_cast<uint8_t>(p.m_strPicture[i]) : 0);
    WriteText(b, p.m_Enter);
    for (int k = 0; k < 6; ++k)
        WriteAction(b, p.m_EnterActions[k], kEnterEntrySizes[k]);
    WriteText(b, p.m_Spare);
    b.U16(p.m_wStepSound);
    WriteText(b, p.m_Leave);
    for (int k = 0; k < 7; ++k)
        WriteAction(b, p.m_ResetActions[k], kResetEntrySizes[k]);
    for (const SAmbientFields& a : p.m_Ambient)
        b.F32(a.m_fMinDelay).F32(a.m_fMaxDelay).U16(a.m_wSound).U8(a.m_bOnce);
    if (p.m_DoorSounds.empty())
        for (size_t k = 0; k < doorCount; ++k)
            b.U16(0xFFFF);
    for (uint16_t sound : p.m_DoorSounds)
        b.U16(sound);
    b.U8(p.m_bDoorKind8);
}

struct SLevelFields
{
    float m_fWidth = 1024.0f;
    float m_fHeight = 768.0f;
    uint32_t m_dwSceneValue = 0; // replaced by the step count
    std::vector<SObjectFields> m_Objects;
    std::vector<uint16_t> m_Order; // when empty, 0 to n - 1
    uint32_t m_dwInitialParam = 0;
    std::vector<std::pair<uint32_t, uint32_t>> m_Doors; // object, target level
    std::vector<SParamFields> m_Params;
    // Written instead of the real counts, for bodies that lie about them.
    std::optional<uint32_t> m_ParamCount;
    std::optional<uint32_t> m_DoorCount;
};

// The scene body and the common level body.
inline std::vector<uint8_t> LevelBody(const SLevelFields& l)
{
    std::vector<uint16_t> order = l.m_Order;
    if (order.empty())
        for (size_t i = 0; i < l.m_Objects.size(); ++i)
            order.push_back(static_cast<uint16_t>(i));
    SBytes b;
    b.m_Bytes = SceneBody(l.m_fWidth, l.m_fHeight, l.m_dwSceneValue, l.m_Objects, order);
    b.U32(l.m_ParamCount.value_or(static_cast<uint32_t>(l.m_Params.size())));
    b.U32(l.m_dwInitialParam);
    b.U32(l.m_DoorCount.value_or(static_cast<uint32_t>(l.m_Doors.size())));
    for (const auto& [object, target] : l.m_Doors)
        b.U32(object).U32(target);
    for (const SParamFields& p : l.m_Params)
        WriteCommonParam(b, p, l.m_Doors.size());
    return b.m_Bytes;
}

// An object of the scene body.
inline SObjectFields Object(uint32_t kind, uint32_t flags, uint32_t key = 0)
{
    SObjectFields o;
    o.m_dwKind = kind;
    o.m_dwFlags = flags;
    o.m_dwKey = key;
    return o;
}
} // namespace level_tests
