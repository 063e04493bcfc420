// The game world's start: its Load through the 35 load steps on the sample data set, as the program entry
// calls it, with the Direct3D 8.1 renderer on the software device (presenting into memory) and the built-in
// parameters. The intro logos and menus that follow are not part of it. Figure to reach: median at most
// 500 ms.
#include "base/Text.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/Modules.h"
#include "engine/core/Packer.h"
#include "engine/core/ParamText.h"
#include "game/HiddenObjectsWorld.h"
#include "platform/d3d8/D3D8TestHooks.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr uint16_t kWidth = 1024, kHeight = 768;
const HWND kWindow = reinterpret_cast<HWND>(uintptr_t{0x5EED});

// The data set the build makes beside the game.
std::string SampleData()
{
    return GRIM_SAMPLE_DATA_DIR;
}

// A world as the program entry has it before its Load: parameters, modules, options and the data folder.
std::unique_ptr<CHiddenObjectsWorld> PrepareWorld(CParam& engine, CParam& game)
{
    auto world = std::make_unique<CHiddenObjectsWorld>();
    const std::u16string packer = Utf8ToUtf16(SampleData() + "/Grimholt_full_Win32.pak");
    if (world->SetParameters(&engine, &game, nullptr, packer.c_str(), 0, PackerFindEntry, nullptr) != eOK)
        return nullptr;
    SSharedInfos* si = world->m_pSharedInfos;
    RegisterRenderDX81(si);
    if (ValidPlatform(2, 0, 0, 0, si) != eOK)
        return nullptr;
    world->m_dwPlatformIndex = PLATFORM_WIN32;
    world->m_bForceCharsetFont = 1;
    world->LoadOptions(u"Grimholt");
    WStrCopy(si->m_szDataFolder, Utf8ToUtf16(SampleData() + "/").c_str());
    return world;
}

void BM_WorldLoad(benchmark::State& state)
{
    if (!std::filesystem::exists(SampleData() + "/Grimholt_full_Win32.pak"))
    {
        state.SkipWithError("the sample data set is not built");
        return;
    }
    const std::string engineText(BuiltinEngineParamText()), gameText(BuiltinGameParamText());
    CParamText engine(engineText.data(), static_cast<uint32_t>(engineText.size()));
    CParamText game(gameText.data(), static_cast<uint32_t>(gameText.size()));
    SWindowPresentInfo info{};
    info.m_nClientWidth = info.m_nOutputWidth = info.m_nDestWidth = kWidth;
    info.m_nClientHeight = info.m_nOutputHeight = info.m_nDestHeight = kHeight;
    for (auto _ : state)
    {
        state.PauseTiming();
        d3d8_test::ClearAll();
        d3d8_test::SetFakeWindow(kWindow, info);
        std::unique_ptr<CHiddenObjectsWorld> world = PrepareWorld(engine, game);
        if (!world)
        {
            state.SkipWithError("the world cannot be prepared");
            return;
        }
        state.ResumeTiming();
        const RESULT result = world->Load(kWindow, kWidth, kHeight, 32, 0, 0, 1, 1,
                                          world->m_pSharedInfos->m_szDataFolder, 0xFFFF, 0xFFFF);
        state.PauseTiming();
        if (result != eOK)
        {
            const std::string reason = "the world's Load failed: " + Utf16ToUtf8(world->m_pSharedInfos->m_szErrorText);
            state.SkipWithError(reason.c_str());
            world->Unload();
            return;
        }
        world->Unload();
        world.reset();
        state.ResumeTiming();
    }
    d3d8_test::ClearAll();
}
} // namespace

BENCHMARK(BM_WorldLoad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
