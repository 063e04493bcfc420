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

// Writes the fields of a body, noting where each starts when marks are asked for.
struct SMarkedBytes
{
    SBytes& m_Bytes;
    TMarks* m_pMarks;

    // A field begins here; for fields the caller writes itself.
    SMarkedBytes& Field()
    {
        if (m_pMarks)
            m_pMarks->push_back(m_Bytes.m_Bytes.size());
        return *this;
    }
    SMarkedBytes& U8(uint8_t v)
    {
        Field().m_Bytes.U8(v);
        return *this;
    }
    SMarkedBytes& U16(uint16_t v)
    {
        Field().m_Bytes.U16(v);
        return *this;
    }
    SMarkedBytes& U32(uint32_t v)
    {
        Field().m_Bytes.U32(v);
        return *this;
    }
    SMarkedBytes& F32(float v)
    {
        Field().m_Bytes.F32(v);
        return *this;
    }
    // A name in its fixed field of 260 bytes.
    SMarkedBytes& Name(const std::string& name)
    {
        Field();
        for (size_t i = 0; i < 260; ++i)
            m_Bytes.U8(i < name.size() ? uint8_t(name[i]) : 0);
        return *this;
    }
};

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
    SMarkedBytes w{b, marks};
    w.U8(s.m_nColumns).U8(s.m_nRows);
    w.Field();
    for (size_t i = 0; i < s.m_nColumns; ++i)
        b.U8(i < s.m_HiddenColumns.size() ? s.m_HiddenColumns[i] : 0);
    w.Field();
    for (size_t i = 0; i < s.m_nRows; ++i)
        b.U8(i < s.m_HiddenRows.size() ? s.m_HiddenRows[i] : 0);
    w.U16(uint16_t(s.m_nHoleTile)).U16(s.m_wMoveFlags).U32(s.m_dwHighlight).U8(s.m_nShuffleLength);
    w.Name(s.m_strPicture).Name(s.m_strMirrored).U8(s.m_bDrawBoard);
    w.U32(uint32_t(s.m_nNextStep)).U32(uint32_t(s.m_nNextLevel)).U32(s.m_dwUnused);
    w.U16(s.m_wMoveSound).U16(s.m_wSolvedSound).U16(s.m_wHintReward);
}

// The jigsaw's level fields: the background object, then the board object.
inline void WriteJigsawLevel(SBytes& b, uint32_t background, uint32_t board, TMarks* marks = nullptr)
{
    SMarkedBytes{b, marks}.U32(background).U32(board);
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
    SMarkedBytes w{b, marks};
    w.U32(countWritten != 0xFFFFFFFF ? countWritten : uint32_t(targets.size()));
    for (const SShootTargetFields& t : targets)
        w.U32(t.m_dwObject).U32(t.m_dwEnabled);
    for (const SShootTargetFields& t : targets)
        for (float c : t.m_vPosition)
            w.F32(c);
    w.F32(anchorX).F32(anchorY);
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
    std::vector<SShootTypeFields> m_Types = std::vector<SShootTypeFields>(1); // one type of default fields
    std::vector<uint8_t> m_TargetTypes; // when empty, type 0 for each target
    int32_t m_nRestartText = -1;
    uint8_t m_nUnused26 = 0;
    uint32_t m_dwUnused27 = 0;
    uint8_t m_bNoRestartText = 0;
    uint16_t m_wHintReward = 1;
};

inline void WriteShootStep(SBytes& b, const SShootStepFields& s, size_t targetCount, TMarks* marks = nullptr)
{
    SMarkedBytes w{b, marks};
    w.U8(s.m_bGrid).U8(s.m_nColumns).U8(s.m_nRows).F32(s.m_fGridOffset).Name(s.m_strPicture);
    w.U8(s.m_nMinInterval).U8(s.m_nMaxInterval).U8(s.m_nWaveBound).U8(s.m_nMinStay).U8(s.m_nMaxStay);
    w.U32(s.m_dwUnused11).U32(uint32_t(s.m_nNextStep)).U32(uint32_t(s.m_nNextLevel)).U32(s.m_dwUnused14);
    w.U32(uint32_t(s.m_nGoal)).U32(uint32_t(s.m_nSolvePoints)).U32(uint32_t(s.m_nLowerBound));
    w.F32(s.m_fSolveSeconds).U16(s.m_wMoveSound).U16(s.m_wMissSound).U16(s.m_wGoalSound);
    w.U8(uint8_t(s.m_Types.size()));
    for (const SShootTypeFields& t : s.m_Types)
    {
        w.U32(uint32_t(t.m_nEscape)).U32(uint32_t(t.m_nHit)).U8(t.m_nBurst).U16(t.m_wHitSound);
        w.F32(t.m_fFadeIn).F32(t.m_fFadeOut).U32(uint32_t(t.m_nDescription));
        w.U8(t.m_nUnused8).U32(t.m_dwUnused9).U8(t.m_nUnused10).U8(t.m_nTutorialTarget);
    }
    for (size_t i = 0; i < targetCount; ++i)
        w.U8(i < s.m_TargetTypes.size() ? s.m_TargetTypes[i] : 0);
    w.U32(uint32_t(s.m_nRestartText)).U8(s.m_nUnused26).U32(s.m_dwUnused27).U8(s.m_bNoRestartText);
    w.U16(s.m_wHintReward);
}
} // namespace shoot_jigsaw_tests
