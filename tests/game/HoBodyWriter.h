// Hidden-object level bodies written field by field: the common level body of LevelBody, then each step's
// hidden-object part, then the level's picture sizes, shake bytes and occluder masks.
#pragma once

#include "LevelBodyWriter.h"

#include <array>

namespace level_tests
{
// One list record (list kinds 0 to 3).
struct SListFields
{
    uint8_t m_nBurstShape = 0;
    uint8_t m_nMarkerShape = 0;
    STextFields m_Start;
    STextFields m_End;
    uint8_t m_bRandomSubset = 0;
    uint32_t m_dwExtraSeconds = 0;
    uint8_t m_bFlashlight = 0;
    uint8_t m_nSpare = 0;
    uint8_t m_bKind8Member = 0;
    // WriteHoParam casts these three to uint32_t, which keeps the bit pattern, so -1 goes out as
    // 0xFFFFFFFF.
    int32_t m_nNextParam = -1;
    int32_t m_nNextLevel = -1;
    int32_t m_nNextListKind = -1;
    SActionEntries m_HideTooltips;
    SActionEntries m_ShowTooltips;
    std::vector<uint32_t> m_Explicit;
};

// One record per object. An empty one still takes three bytes, the flag and a 16-bit count of 0.
struct SLinkedFields
{
    uint8_t m_bNotListed = 0;
    std::vector<uint32_t> m_Entries;
};

// One record per object, the spare word and a 16-bit count before the entries, so four bytes when
// there are none.
struct SDependantFields
{
    uint16_t m_wSpare = 0;
    std::vector<uint32_t> m_Entries;
};

// The entry sizes of a quiz branch's actions: StartObject, ShowObjects, HideObjects, DisableItems,
// EnableItems, SetLevelState.
constexpr uint32_t kQuizEntrySizes[6] = {4, 2, 2, 2, 2, 2};

// WriteBranch writes m_Actions alone. The text before them and the next step, level and sound
// after them are written by WriteHoParam.
struct SBranchFields
{
    int32_t m_nText = -1;
    // Runs parallel to kQuizEntrySizes: action k is written with entry size k of that table, so
    // the two orders must stay the same.
    SActionEntries m_Actions[6];
    int32_t m_nNextParam = -1;
    int32_t m_nNextLevel = -1;
    uint16_t m_wSound = 0xFFFF;
};

struct SAnswerFields
{
    int32_t m_nLabel = -1;
    uint8_t m_bCorrect = 0;
    SBranchFields m_Right; // written only for an answer marked correct, apart from its next step, level, sound
    SBranchFields m_Wrong;
};

// One step's hidden-object part; the per-object tables default to zeros and empty records.
struct SHoParamFields
{
    uint32_t m_dwRevealLimit = 8;
    uint32_t m_dwRandomKeep = 0;
    uint32_t m_dwFirstListKind = 1;
    SActionEntries m_SetAlwaysWanted;
    int32_t m_nNextParam = -1;
    int32_t m_nNextLevel = -1;
    int32_t m_nNextListKind = -1;
    STextFields m_AlwaysWantedText;
    SActionEntries m_SetScreenSpace;
    // All four lists are written, used or not, and no count precedes them.
    SListFields m_Lists[4];
    // This and the next three tables go by object index. They may be shorter than the object list,
    // and entries beyond it are not written.
    std::vector<uint8_t> m_NoBurst;
    std::vector<uint8_t> m_Marker;
    std::vector<SLinkedFields> m_Linked;
    std::vector<SDependantFields> m_Dependants;
    uint16_t m_wKind8Sound = 0xFFFF;
    uint8_t m_nKind8MarkerShape = 0;
    uint8_t m_nKind8BurstShape = 0;
    int32_t m_nQuizQuestion = -1;
    uint32_t m_dwQuizLayout = 1;
    SAnswerFields m_Answers[4];
    std::array<uint16_t, 4> m_FindSounds = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::array<uint16_t, 4> m_CompleteSounds = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};

// The number of objects in m_Level fixes the length of every per-object table, here and in each
// step.
struct SHoLevelFields
{
    SLevelFields m_Level;                             // its m_Params are the common records, one per hidden-object part
    // HoBody writes no count for these, so the vector must be as long as m_Level.m_Params.
    std::vector<SHoParamFields> m_Ho;                 // one per step
    std::vector<std::array<float, 2>> m_PictureSizes; // when empty, (10, 20) for each object
    uint8_t m_bShake = 0;
    uint8_t m_bShakeDone = 0;
    // The number of masks goes out as one byte, so 255 is the most that can be written. Each mask
    // has its own 32-bit word count.
    std::vector<std::vector<uint32_t>> m_Masks;
};

// Without actions nothing at all is written, not even empty entries, so the fields that follow
// move up.
inline void WriteBranch(SBytes& b, const SBranchFields& branch, bool actions)
{
    if (actions)
        for (int k = 0; k < 6; ++k)
            WriteAction(b, branch.m_Actions[k], kQuizEntrySizes[k]);
}

// The order of the writes is the format: fields carry no tags or padding, so a field moved or
// resized here shifts everything after it.
inline void WriteHoParam(SBytes& b, const SHoParamFields& p, size_t objects)
{
    b.U32(p.m_dwRevealLimit).U32(p.m_dwRandomKeep).U32(p.m_dwFirstListKind);
    WriteAction(b, p.m_SetAlwaysWanted, 2);
    b.U32(uint32_t(p.m_nNextParam)).U32(uint32_t(p.m_nNextLevel)).U32(uint32_t(p.m_nNextListKind));
    WriteText(b, p.m_AlwaysWantedText);
    WriteAction(b, p.m_SetScreenSpace, 2);
    for (const SListFields& l : p.m_Lists)
    {
        b.U8(l.m_nBurstShape).U8(l.m_nMarkerShape);
        WriteText(b, l.m_Start);
        WriteText(b, l.m_End);
        b.U8(l.m_bRandomSubset).U32(l.m_dwExtraSeconds).U8(l.m_bFlashlight).U8(l.m_nSpare).U8(l.m_bKind8Member);
        b.U32(uint32_t(l.m_nNextParam)).U32(uint32_t(l.m_nNextLevel)).U32(uint32_t(l.m_nNextListKind));
        WriteAction(b, l.m_HideTooltips, 1);
        WriteAction(b, l.m_ShowTooltips, 1);
        // The count is cut to 16 bits while the loop writes every entry, so a list must stay
        // within 65535 entries.
        b.U16(uint16_t(l.m_Explicit.size()));
        for (uint32_t i : l.m_Explicit)
            b.U32(i);
    }
    // Counts objects, not vector entries, so the table always has one byte per object: with three
    // objects and m_NoBurst {1} it writes 1, 0, 0.
    for (size_t i = 0; i < objects; ++i)
        b.U8(i < p.m_NoBurst.size() ? p.m_NoBurst[i] : 0);
    for (size_t i = 0; i < objects; ++i)
        b.U8(i < p.m_Marker.size() ? p.m_Marker[i] : 0);
    for (size_t i = 0; i < objects; ++i)
    {
        const SLinkedFields linked = i < p.m_Linked.size() ? p.m_Linked[i] : SLinkedFields{};
        b.U8(linked.m_bNotListed).U16(uint16_t(linked.m_Entries.size()));
        for (uint32_t e : linked.m_Entries)
            b.U32(e);
    }
    for (size_t i = 0; i < objects; ++i)
    {
        const SDependantFields dependants = i < p.m_Dependants.size() ? p.m_Dependants[i] : SDependantFields{};
        b.U16(dependants.m_wSpare).U16(uint16_t(dependants.m_Entries.size()));
        for (uint32_t e : dependants.m_Entries)
            b.U32(e);
    }
    b.U16(p.m_wKind8Sound).U8(p.m_nKind8MarkerShape).U8(p.m_nKind8BurstShape);
    b.U32(uint32_t(p.m_nQuizQuestion)).U32(p.m_dwQuizLayout);
    for (const SAnswerFields& a : p.m_Answers)
    {
        // The right branch's text is written whatever m_bCorrect says. For an answer not marked
        // correct that branch takes 14 bytes: text 4, next step 4, next level 4, sound 2.
        b.U32(uint32_t(a.m_nLabel)).U8(a.m_bCorrect).U32(uint32_t(a.m_Right.m_nText));
        WriteBranch(b, a.m_Right, a.m_bCorrect != 0);
        b.U32(uint32_t(a.m_Right.m_nNextParam)).U32(uint32_t(a.m_Right.m_nNextLevel)).U16(a.m_Right.m_wSound);
        b.U32(uint32_t(a.m_Wrong.m_nText));
        WriteBranch(b, a.m_Wrong, true);
        b.U32(uint32_t(a.m_Wrong.m_nNextParam)).U32(uint32_t(a.m_Wrong.m_nNextLevel)).U16(a.m_Wrong.m_wSound);
    }
    for (uint16_t s : p.m_FindSounds)
        b.U16(s);
    for (uint16_t s : p.m_CompleteSounds)
        b.U16(s);
}

// The whole body of a hidden-object level.
inline std::vector<uint8_t> HoBody(const SHoLevelFields& l)
{
    SBytes b;
    // The common body has to come first, since the hidden-object parts are appended to the same
    // buffer.
    b.m_Bytes = LevelBody(l.m_Level);
    const size_t n = l.m_Level.m_Objects.size();
    for (const SHoParamFields& p : l.m_Ho)
        WriteHoParam(b, p, n);
    for (size_t i = 0; i < n; ++i)
    {
        // The default applies object by object: with one size given for three objects, the second
        // and third get (10, 20).
        const std::array<float, 2> size =
            i < l.m_PictureSizes.size() ? l.m_PictureSizes[i] : std::array<float, 2>{10, 20};
        b.F32(size[0]).F32(size[1]);
    }
    b.U8(l.m_bShake).U8(l.m_bShakeDone).U8(uint8_t(l.m_Masks.size()));
    for (const std::vector<uint32_t>& mask : l.m_Masks)
    {
        b.U32(uint32_t(mask.size()));
        for (uint32_t w : mask)
            b.U32(w);
    }
    return b.m_Bytes;
}
} // namespace level_tests
