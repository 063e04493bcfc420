// The step record of a hidden-object level (kind 0x4001): the common record, then the lists the step
// plays, the objects' per-step tables, the always-wanted outcome and the quiz. GetParam of a hidden-object
// level gives these records. The world reads the list chain and tunes the timed-mode seconds at load.
#pragma once

#include "game/Level.h"

#include <cstdint>
#include <vector>

// The list kinds: 0 to 3 the item kinds, 6 door mode, 7 the quiz, 14 the same list again (or, entering,
// the start of the step).
constexpr uint32_t kListKindDoors = 6;
constexpr uint32_t kListKindQuiz = 7;
constexpr uint32_t kListKindSame = 14;

// Object kinds of a hidden-object level beyond the item kinds.
constexpr uint32_t kObjectKindHiddenA = 5; // neither drawn by the scene pass nor found
constexpr uint32_t kObjectKindDoor = 6;
constexpr uint32_t kObjectKindEveryList = 8;
constexpr uint32_t kObjectKindHiddenB = 10;
constexpr uint32_t kObjectKindOccluder = 11;

constexpr uint32_t kQuizAnswerCount = 4;
constexpr uint8_t kNoAnswer = 255;

struct SHiddenObjectsList
{
    uint8_t m_nMarkerShape; // the markers' pulse shape (plus 16)
    uint8_t m_nBurstShape;  // the find burst's shape (plus 4)
    SLevelHint m_Hint;      // runtime: handed to the world's hint text when the list starts
    SLevelSparePair m_Spare;
    SLevelTextGroup m_Start;   // queued when the list starts
    SLevelTextGroup m_End;     // queued when the list ends or is left
    uint8_t m_bRandomSubset;   // keep only the step's random keep count of the objects, in random order
    uint32_t m_dwExtraSeconds; // timed mode: the seconds given with the list
    uint8_t m_bFlashlight;
    uint8_t m_nSpare;
    uint8_t m_bKind8Member; // objects of kind 8 belong to this list
    int32_t m_nNextParam;   // what follows the list; -1 none
    int32_t m_nNextLevel;
    int32_t m_nNextListKind;
    CAction* m_pHideTooltips; // run when the list is left
    CAction* m_pShowTooltips;
    std::vector<uint32_t> m_Explicit; // when not empty, the list's objects in their order
};

// Found together with their object; a not-listed object never reaches the toolbar.
struct SLinkedObjects
{
    uint8_t m_bNotListed;
    std::vector<uint32_t> m_Entries; // low 16 bits: object index
};

// Objects that toggle once every object naming them is found.
struct SDependants
{
    uint16_t m_wSpare;
    std::vector<uint32_t> m_Entries; // low 16 bits: object index
};

// The actions of a quiz branch, in file order.
enum EQuizAction : uint32_t
{
    QUIZ_ACTION_START_OBJECT,
    QUIZ_ACTION_SHOW_OBJECTS,
    QUIZ_ACTION_HIDE_OBJECTS,
    QUIZ_ACTION_DISABLE_ITEMS,
    QUIZ_ACTION_ENABLE_ITEMS,
    QUIZ_ACTION_SET_LEVEL_STATE,
    QUIZ_ACTION_COUNT
};

struct SQuizBranch
{
    int32_t m_nText;                        // queued when the branch is taken; -1 none
    CAction* m_pActions[QUIZ_ACTION_COUNT]; // the right branch of an answer not marked correct has none
    int32_t m_nNextParam;
    int32_t m_nNextLevel;
    uint16_t m_wSound;
};

struct SQuizAnswer
{
    uint8_t m_bCorrect;
    int32_t m_nLabel; // game string shown; -1: the answer does not exist
    SQuizBranch m_Right;
    SQuizBranch m_Wrong;
};

struct SHiddenObjectsParam : SLevelParam
{
    // Deletes the step's own actions (the common record deletes its thirteen).
    ~SHiddenObjectsParam();

    uint32_t m_dwRevealLimit; // toolbar entries shown at once
    uint32_t m_dwRandomKeep;  // objects a random list keeps
    uint32_t m_dwFirstListKind;
    // Per object (the scene's object count each).
    std::vector<uint8_t> m_NoBurst;
    std::vector<uint8_t> m_FlightDone; // runtime, cleared when a list starts
    std::vector<uint8_t> m_Marker;
    std::vector<uint32_t> m_MarkerHandles; // runtime emitter ids, 0 none
    // The always-wanted outcome.
    CAction* m_pSetAlwaysWanted; // run when the step starts
    CAction* m_pSetScreenSpace;
    int32_t m_nNextParam;
    int32_t m_nNextLevel;
    int32_t m_nNextListKind;
    SLevelTextGroup m_AlwaysWantedText;
    uint8_t m_nBurstShape; // runtime
    SHiddenObjectsList m_Lists[kItemKindCount];
    std::vector<SLinkedObjects> m_Linked;
    std::vector<SDependants> m_Dependants;
    std::vector<uint16_t> m_DependencyCounters; // runtime
    uint16_t m_wKind8Sound;
    uint8_t m_nKind8MarkerShape;
    uint8_t m_nKind8BurstShape;
    int32_t m_nQuizQuestion; // game string, -1 none
    uint32_t m_dwQuizLayout; // 1 one column, else two
    SQuizAnswer m_Answers[kQuizAnswerCount];
    uint16_t m_wFindSounds[kItemKindCount];
    uint16_t m_wCompleteSounds[kItemKindCount];
};
