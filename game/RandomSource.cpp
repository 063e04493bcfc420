/*
 * Funnels the game's draws through GameRandomNext, so a source set with SetRandomSource also feeds
 * the range and float versions, at one draw per call.
 */
#include "game/RandomSource.h"

#include "engine/core/Random.h"

namespace
{
IGameRandomSource* g_pSource = nullptr;
} // namespace

uint32_t GameRandomNext(SSharedInfos* sharedInfos)
{
    return g_pSource ? g_pSource->Next() : RandomNext(sharedInfos);
}

uint32_t GameRandomRange(SSharedInfos* sharedInfos, uint32_t n)
{
    return ScaleRandomRange(GameRandomNext(sharedInfos), n);
}

float GameRandomFloat(SSharedInfos* sharedInfos)
{
    return ScaleRandomFloat(GameRandomNext(sharedInfos));
}

void GameRandomReseed(SSharedInfos* sharedInfos)
{
    if (!g_pSource)
        RandomSeed(sharedInfos, RandomTick());
}

void game_test::SetRandomSource(IGameRandomSource* source)
{
    // Only the pointer is kept: the source must outlive its use here.
    g_pSource = source;
}
