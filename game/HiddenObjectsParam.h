// The step record of a hidden-object level (kind 0x4001): the common record, then the lists the step
// plays. GetParam of a hidden-object level gives these records. The world reads the list chain and tunes
// the timed-mode seconds at load; the hidden-object level completes the record with the rest of its part.
#pragma once

#include "game/Level.h"

#include <cstdint>

// The list kinds: 0 to 3 the item kinds, 6 door mode, 7 the quiz, 14 the same list again.
constexpr uint32_t kListKindDoors = 6;
constexpr uint32_t kListKindQuiz = 7;
constexpr uint32_t kListKindSame = 14;

struct SHiddenObjectsList
{
    uint32_t m_dwExtraSeconds; // timed mode: the seconds given with the list
    int32_t m_nNextParam;      // what follows the list; -1 none
    int32_t m_nNextLevel;
    int32_t m_nNextListKind;
};

struct SHiddenObjectsParam : SLevelParam
{
    uint32_t m_dwRevealLimit;
    uint32_t m_dwRandomKeep;
    uint32_t m_dwFirstListKind; // the list kind the step starts with
    SHiddenObjectsList m_Lists[kItemKindCount];
};
