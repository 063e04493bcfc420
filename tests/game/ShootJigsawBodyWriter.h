// The jigsaw's and the shooting gallery's parts of the level file written field by field, as the file lays
// them out: the level's fields after the common level body, then each step's. Each writer can note where
// every field starts, so a test can cut the body at each of them.
#pragma once

#include "tests/3d_scene/SceneTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace shoot_jigsaw_tests
{
// Where each field of a body starts.
using TMarks = std::vector<size_t>;

inline void Mark(TMarks* marks, const SBytes& b)
{
    if (marks)
        marks->push_back(b.m_Bytes.size());
}

inline void WriteName(SBytes& b, const std::string& name)
{
    for (size_t i = 0; i < 260; ++i)
        b.U8(i < name.size() ? uint8_t(name[i]) : 0);
}

struct SJigsawStepFields
{
    uint8_t m_nColumns = 2, m_nRows = 2;
    std::vector<uint8_t> m_HiddenColumns, m_HiddenRows; // when empty, C or R zeros
    int16_t m_nHoleTile = -1;
    uint16_t m_wMoveFlags = 0x10;
    uint32_t m_dwHighlight = 0xFFFF8000;
    uint8_t m_nShuffleLength = 5;
    std::string m_strPicture, m_strMirrored;
    uint8_t m_bDrawBoard = 1;
    int32_t m_nNextStep = -1, m_nNextLevel = -1;
    uint32_t m_dwUnused = 0;
    uint16_t m_wMoveSound = 0xFFFF, m_wSolvedSound = 0xFFFF, m_wHintReward = 0;
};

inline void WriteJigsawStep(SBytes& b, const SJigsawStepFields& s, TMarks* marks = nullptr)
{
    Mark(marks, b);
    b.U8(s.m_nColumns);
    Mark(marks, b);
    b.U8(s.m_nRows);
    Mark(marks, b);
    for (size_t i = 0; i < s.m_nColumns; ++i)
        b.U8(i < s.m_HiddenColumns.size() ? s.m_HiddenColumns[i] : 0);
    Mark(marks, b);
    for (size_t i = 0; i < s.m_nRows; ++i)
        b.U8(i < s.m_HiddenRows.size() ? s.m_HiddenRows[i] : 0);
    Mark(marks, b);
    b.U16(uint16_t(s.m_nHoleTile));
    Mark(marks, b);
    b.U16(s.m_wMoveFlags);
    Mark(marks, b);
    b.U32(s.m_dwHighlight);
    Mark(marks, b);
    b.U8(s.m_nShuffleLength);
    Mark(marks, b);
    WriteName(b, s.m_strPicture);
    Mark(marks, b);
    WriteName(b, s.m_strMirrored);
    Mark(marks, b);
    b.U8(s.m_bDrawBoard);
    Mark(marks, b);
    b.U32(uint32_t(s.m_nNextStep));
    Mark(marks, b);
    b.U32(uint32_t(s.m_nNextLevel));
    Mark(marks, b);
    b.U32(s.m_dwUnused);
    Mark(marks, b);
    b.U16(s.m_wMoveSound);
    Mark(marks, b);
    b.U16(s.m_wSolvedSound);
    Mark(marks, b);
    b.U16(s.m_wHintReward);
}

// The jigsaw's level fields: the background object, then the board object.
inline void WriteJigsawLevel(SBytes& b, uint32_t background, uint32_t board, TMarks* marks = nullptr)
{
    Mark(marks, b);
    b.U32(background);
    Mark(marks, b);
    b.U32(board);
}

struct SShootTargetFields
{
    uint32_t m_dwObject = 0;
    uint32_t m_dwEnabled = 1;
    float m_vPosition[3] = {};
};

inline void WriteShootLevel(SBytes& b, const std::vector<SShootTargetFields>& targets, float anchorX, float anchorY,
                            TMarks* marks = nullptr, uint32_t countWritten = 0xFFFFFFFF)
{
    Mark(marks, b);
    b.U32(countWritten != 0xFFFFFFFF ? countWritten : uint32_t(targets.size()));
    for (const SShootTargetFields& t : targets)
    {
        Mark(marks, b);
        b.U32(t.m_dwObject);
        Mark(marks, b);
        b.U32(t.m_dwEnabled);
    }
    for (const SShootTargetFields& t : targets)
        for (float c : t.m_vPosition)
        {
            Mark(marks, b);
            b.F32(c);
        }
    Mark(marks, b);
    b.F32(anchorX);
    Mark(marks, b);
    b.F32(anchorY);
}

struct SShootTypeFields
{
    int32_t m_nEscape = -1, m_nHit = 2;
    uint8_t m_nBurst = 1;
    uint16_t m_wHitSound = 0xFFFF;
    float m_fFadeIn = 0.5f, m_fFadeOut = 0.5f;
    int32_t m_nDescription = -1;
    uint8_t m_nUnused8 = 0;
    uint32_t m_dwUnused9 = 0;
    uint8_t m_nUnused10 = 0;
    uint8_t m_nTutorialTarget = 0;
};

struct SShootStepFields
{
    uint8_t m_bGrid = 0, m_nColumns = 0, m_nRows = 0;
    float m_fGridOffset = 0.0f;
    std::string m_strPicture;
    uint8_t m_nMinInterval = 1, m_nMaxInterval = 2, m_nWaveBound = 3, m_nMinStay = 1, m_nMaxStay = 2;
    uint32_t m_dwUnused11 = 0;
    int32_t m_nNextStep = -1, m_nNextLevel = -1;
    uint32_t m_dwUnused14 = 0;
    int32_t m_nGoal = 10, m_nSolvePoints = 5, m_nLowerBound = -5;
    float m_fSolveSeconds = 1.0f;
    uint16_t m_wMoveSound = 0xFFFF, m_wMissSound = 0xFFFF, m_wGoalSound = 0xFFFF;
    std::vector<SShootTypeFields> m_Types{SShootTypeFields{}};
    std::vector<uint8_t> m_TargetTypes; // when empty, type 0 for each target
    int32_t m_nRestartText = -1;
    uint8_t m_nUnused26 = 0;
    uint32_t m_dwUnused27 = 0;
    uint8_t m_bNoRestartText = 0;
    uint16_t m_wHintReward = 1;
};

inline void WriteShootStep(SBytes& b, const SShootStepFields& s, size_t targetCount, TMarks* marks = nullptr)
{
    Mark(marks, b);
    b.U8(s.m_bGrid);
    Mark(marks, b);
    b.U8(s.m_nColumns);
    Mark(marks, b);
    b.U8(s.m_nRows);
    Mark(marks, b);
    b.F32(s.m_fGridOffset);
    Mark(marks, b);
    WriteName(b, s.m_strPicture);
    for (uint8_t v : {s.m_nMinInterval, s.m_nMaxInterval, s.m_nWaveBound, s.m_nMinStay, s.m_nMaxStay})
    {
        Mark(marks, b);
        b.U8(v);
    }
    for (uint32_t v : {s.m_dwUnused11, uint32_t(s.m_nNextStep), uint32_t(s.m_nNextLevel), s.m_dwUnused14,
                       uint32_t(s.m_nGoal), uint32_t(s.m_nSolvePoints), uint32_t(s.m_nLowerBound)})
    {
        Mark(marks, b);
        b.U32(v);
    }
    Mark(marks, b);
    b.F32(s.m_fSolveSeconds);
    for (uint16_t v : {s.m_wMoveSound, s.m_wMissSound, s.m_wGoalSound})
    {
        Mark(marks, b);
        b.U16(v);
    }
    Mark(marks, b);
    b.U8(uint8_t(s.m_Types.size()));
    for (const SShootTypeFields& t : s.m_Types)
    {
        Mark(marks, b);
        b.U32(uint32_t(t.m_nEscape));
        Mark(marks, b);
        b.U32(uint32_t(t.m_nHit));
        Mark(marks, b);
        b.U8(t.m_nBurst);
        Mark(marks, b);
        b.U16(t.m_wHitSound);
        Mark(marks, b);
        b.F32(t.m_fFadeIn);
        Mark(marks, b);
        b.F32(t.m_fFadeOut);
        Mark(marks, b);
        b.U32(uint32_t(t.m_nDescription));
        Mark(marks, b);
        b.U8(t.m_nUnused8);
        Mark(marks, b);
        b.U32(t.m_dwUnused9);
        Mark(marks, b);
        b.U8(t.m_nUnused10);
        Mark(marks, b);
        b.U8(t.m_nTutorialTarget);
    }
    for (size_t i = 0; i < targetCount; ++i)
    {
        Mark(marks, b);
        b.U8(i < s.m_TargetTypes.size() ? s.m_TargetTypes[i] : 0);
    }
    Mark(marks, b);
    b.U32(uint32_t(s.m_nRestartText));
    Mark(marks, b);
    b.U8(s.m_nUnused26);
    Mark(marks, b);
    b.U32(s.m_dwUnused27);
    Mark(marks, b);
    b.U8(s.m_bNoRestartText);
    Mark(marks, b);
    b.U16(s.m_wHintReward);
}
} // namespace shoot_jigsaw_tests
