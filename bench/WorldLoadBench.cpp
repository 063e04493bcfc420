// The game world's start: its Load through the 35 load steps on the complete sample data set (every level
// of the story prepared), as the program entry calls it, with the Direct3D 8.1 renderer on the software device
// (presenting into memory) and the built-in parameters. The intro logos and menus that follow are not part of it.
// Figure to reach: median at most 500 ms.
#include "bench/SampleWorld.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace bench;

void BM_WorldLoad(benchmark::State& state)
{
    if (!SampleDataBuilt())
    {
        state.SkipWithError("the sample data set is not built");
        return;
    }
    SBuiltinParams params;
    for (auto _ : state)
    {
        state.PauseTiming();
        SetUpSoftwareWindow();
        std::unique_ptr<CHiddenObjectsWorld> world = PrepareWorld(params);
        if (!world)
        {
            state.SkipWithError("the world cannot be prepared");
            return;
        }
        state.ResumeTiming();
        const RESULT result = LoadWorld(*world);
        state.PauseTiming();
        if (result != eOK)
        {
            const std::string reason = "the world's Load failed: " + Utf16ToUtf8(world->m_pSharedInfos->m_szErrorText);
            state.SkipWithError(reason.c_str());
            world->Unload();
            return;
        }
        // Every level of the story was prepared.
        if (world->m_dwLevelCount != SampleLevelCount())
        {
            state.SkipWithError("the world did not prepare every level of the sample");
            world->Unload();
            return;
        }
        state.counters["levels"] = double(world->m_dwLevelCount);
        world->Unload();
        world.reset();
        state.ResumeTiming();
    }
    d3d8_test::ClearAll();
}
} // namespace

BENCHMARK(BM_WorldLoad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
