// Result codes: signed 32-bit, 0 for success, every failure with the top bit set (test with r < 0).
#pragma once

#include <cstdint>

using RESULT = int32_t;

constexpr RESULT eOK = 0;
constexpr RESULT eFAILED = static_cast<RESULT>(0x80000001u);
constexpr RESULT eOUT_OF_MEMORY = static_cast<RESULT>(0x80000002u);
constexpr RESULT eNOT_REGISTERED = static_cast<RESULT>(0x80000006u);
constexpr RESULT eNO_DEVICE = static_cast<RESULT>(0x80000007u);
constexpr RESULT eMISSING_FILE = static_cast<RESULT>(0x80000009u);
constexpr RESULT eTEXTURE_NOT_CREATED = static_cast<RESULT>(0x8100000Au);
constexpr RESULT eFILE_NOT_FOUND = static_cast<RESULT>(0x8100000Bu);
constexpr RESULT eTEXTURE_NOT_POW2 = static_cast<RESULT>(0x8100000Cu);
constexpr RESULT eTEXTURE_NOT_POW2_ADDRESS = static_cast<RESULT>(0x8300000Cu);
constexpr RESULT ePACKER_NOT_FOUND = static_cast<RESULT>(0x8400000Bu);
constexpr RESULT eFILE_NOT_WRITABLE = static_cast<RESULT>(0x8500000Bu);

inline bool Failed(RESULT r)
{
    return r < 0;
}
inline bool Succeeded(RESULT r)
{
    return r >= 0;
}
