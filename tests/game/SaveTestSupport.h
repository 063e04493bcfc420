// What the saved-game and options tests share: little-endian fields appended one by one, as a test writes a
// file by hand.
#pragma once

#include "engine/core/GameState.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace game_tests
{
struct SFields
{
    std::vector<uint8_t> m_Bytes;
    SFields& U8(uint8_t v)
    {
        m_Bytes.push_back(v);
        return *this;
    }
    SFields& U16(uint16_t v)
    {
        return U8(uint8_t(v)).U8(uint8_t(v >> 8));
    }
    SFields& U32(uint32_t v)
    {
        return U16(uint16_t(v)).U16(uint16_t(v >> 16));
    }
    SFields& I32(int32_t v)
    {
        return U32(static_cast<uint32_t>(v));
    }
    SFields& F32(float f)
    {
        uint32_t v;
        memcpy(&v, &f, 4);
        return U32(v);
    }
    SFields& Time(const SLevelTime& t)
    {
        return F32(t.m_fTicks).U8(t.m_nMinutes).U8(t.m_nHours);
    }
    // A text field of units UTF-16 units: the text, then zero units.
    SFields& Text(const std::u16string& text, size_t units)
    {
        for (size_t i = 0; i < units; ++i)
            U16(i < text.size() ? text[i] : 0);
        return *this;
    }
    SFields& Append(const std::vector<uint8_t>& bytes)
    {
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
};
} // namespace game_tests
