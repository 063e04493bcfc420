// Entering the sample's first level: its LoadMeshes (the display, collision and silhouette models from the
// packer, with their pictures decoded into textures) and Enter(14) (the step's first list onto the toolbar),
// on the game world loaded once with the Direct3D 8.1 renderer on the software device. Each round unloads
// the models again, so every round decodes its pictures afresh. Figure to reach: median at most 100 ms.
#include "bench/SampleWorld.h"
#include "game/LevelHiddenObjects.h"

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
    if (world->m_dwLevelCount == 0 || world->m_ppLevels[0]->m_dwKind != SCENE_KIND_LEVEL_HIDDEN_OBJECTS)
    {
        state.SkipWithError("the sample's level 0 is no hidden-object level");
        world->Unload();
        return;
    }
    CLevel* level = world->m_ppLevels[0];
    world->m_nCurrentLevel = 0;
    for (auto _ : state)
    {
        if (level->LoadMeshes() != eOK || level->Enter(14) != eOK)
        {
            state.SkipWithError("level 0 does not enter");
            break;
        }
        state.PauseTiming();
        level->Unload();
        state.ResumeTiming();
    }
    world->Unload();
    d3d8_test::ClearAll();
}
} // namespace

BENCHMARK(BM_LevelEnter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
