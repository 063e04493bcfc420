// Entering each level of the sample's story: its LoadMeshes (the display, collision and silhouette models
// from the packer, with their pictures decoded into textures, or a mini-game's board and pieces) and
// Enter(kEnterStep) (a hidden-object step's first list onto the toolbar, a mini-game's deal), on the game world
// loaded once with the Direct3D 8.1 renderer on the software device. Each round unloads the models again, so
// every round decodes its pictures afresh. Figure to reach: median at most 100 ms for every level.
#include "bench/SampleWorld.h"
#include "game/Level.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace bench;

void BM_LevelEnter(benchmark::State& state)
{
    SBuiltinParams params;
    std::unique_ptr<CHiddenObjectsWorld> world = LoadSampleWorld(state, params);
    if (!world)
        return;
    const auto index = uint32_t(state.range(0));
    if (index >= world->m_dwLevelCount)
    {
        state.SkipWithError("the sample has no such level");
        world->Unload();
        return;
    }
    CLevel* level = world->m_ppLevels[index];
    world->m_nCurrentLevel = int32_t(index);
    for (auto _ : state)
    {
        if (level->LoadMeshes() != eOK || level->Enter(kEnterStep) != eOK)
        {
            state.SkipWithError("the level does not enter");
            break;
        }
        state.PauseTiming();
        level->Unload();
        state.ResumeTiming();
    }
    world->Unload();
    d3d8_test::ClearAll();
}

// One run per level the sample's packer holds (level 0 alone when there is no packer: it reports why).
void EveryLevel(benchmark::internal::Benchmark* b)
{
    const uint32_t count = SampleLevelCount();
    for (uint32_t i = 0; i < (count ? count : 1); ++i)
        b->Arg(int64_t(i));
}
} // namespace

BENCHMARK(BM_LevelEnter)
    ->ArgName("level")
    ->Apply(EveryLevel)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
