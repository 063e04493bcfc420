#include "engine/core/Random.h"

#include "engine/core/SharedInfos.h"
#include "platform/win32/Kernel.h"

namespace
{
uint32_t g_CrtState = 1; // the runtime's state before any srand
}

void CrtSrand(uint32_t seed)
{
    g_CrtState = seed;
}

int CrtRand()
{
    g_CrtState = g_CrtState * 214013u + 2531011u;
    return static_cast<int>((g_CrtState >> 16) & 0x7FFF);
}

void RandomSeed(SSharedInfos* infos, uint32_t seed)
{
    if (seed == 0)
    {
        CrtSrand(GetTickCount());
        seed = static_cast<uint32_t>(CrtRand());
    }
    uint32_t* mt = infos->m_MtState;
    mt[0] = seed;
    for (uint32_t i = 1; i < kMtStateWords; ++i)
        mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
    infos->m_wMtIndex = kMtStateWords;
}

uint32_t RandomNext(SSharedInfos* infos)
{
    uint32_t* mt = infos->m_MtState;
    if (infos->m_wMtIndex >= kMtStateWords)
    {
        for (int k = 0; k < kMtStateWords; ++k)
        {
            uint32_t y = (mt[k] & 0x80000000u) | (mt[(k + 1) % kMtStateWords] & 0x7FFFFFFFu);
            mt[k] = mt[(k + 397) % kMtStateWords] ^ (y >> 1) ^ ((y & 1) ? 0x9908B0DFu : 0u);
        }
        infos->m_wMtIndex = 0;
    }
    uint32_t y = mt[infos->m_wMtIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

uint32_t RandomTick()
{
    CrtSrand(GetTickCount());
    return static_cast<uint32_t>(CrtRand());
}

uint32_t RandomRange(SSharedInfos* infos, uint32_t n)
{
    return ScaleRandomRange(RandomNext(infos), n);
}

float RandomFloat(SSharedInfos* infos)
{
    return ScaleRandomFloat(RandomNext(infos));
}
