// Random numbers: one MT19937 generator whose state lives in the shared record, and the C runtime's
// generator with the Windows constants, which the engine uses to seed it.
#pragma once

#include <cstdint>

struct SSharedInfos;

// Seeds the generator; seed 0 takes one from the clock (CrtSrand(GetTickCount()), then CrtRand()).
void RandomSeed(SSharedInfos* infos, uint32_t seed);
// The next 32-bit output.
uint32_t RandomNext(SSharedInfos* infos);
// CrtSrand(GetTickCount()), then CrtRand(): a 15-bit value, used as a seed source.
uint32_t RandomTick();

// A value in [0, n): (uint64_t)RandomNext * n >> 32.
uint32_t RandomRange(SSharedInfos* infos, uint32_t n);
// A float in [0, 1) from the top 24 bits, so it never reaches 1.0.
float RandomFloat(SSharedInfos* infos);
// The two scalings of a 32-bit value, for callers that draw their values elsewhere.
inline uint32_t ScaleRandomRange(uint32_t value, uint32_t n)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(value) * n) >> 32);
}
inline float ScaleRandomFloat(uint32_t value)
{
    return static_cast<float>(value >> 8) * (1.0f / 16777216.0f);
}

// The Windows C runtime generator: RAND_MAX 32767, state x 214013 + 2531011.
constexpr int kCrtRandMax = 32767;
void CrtSrand(uint32_t seed);
int CrtRand();
