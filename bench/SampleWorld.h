// The game world as the program entry has it before its Load, on the sample data set the build makes beside
// the game, with the Direct3D 8.1 renderer on the software device presenting into memory: what the
// benchmarks that load or play the sample start from.
#pragma once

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

namespace bench
{
constexpr uint16_t kWidth = 1024, kHeight = 768;
inline const HWND kWindow = reinterpret_cast<HWND>(uintptr_t{0x5EED});

// The data set the build makes beside the game.
inline std::string SampleData()
{
    return GRIM_SAMPLE_DATA_DIR;
}

inline bool SampleDataBuilt()
{
    return std::filesystem::exists(SampleData() + "/Grimholt_full_Win32.pak");
}

// The software device's window: presents land in memory at the virtual size.
inline void SetUpSoftwareWindow()
{
    SWindowPresentInfo info{};
    info.m_nClientWidth = info.m_nOutputWidth = info.m_nDestWidth = kWidth;
    info.m_nClientHeight = info.m_nOutputHeight = info.m_nDestHeight = kHeight;
    d3d8_test::ClearAll();
    d3d8_test::SetFakeWindow(kWindow, info);
}

// The engine's and the game's built-in parameter texts, as the program entry reads them.
struct SBuiltinParams
{
    std::string m_EngineText{BuiltinEngineParamText()}, m_GameText{BuiltinGameParamText()};
    CParamText m_Engine{m_EngineText.data(), static_cast<uint32_t>(m_EngineText.size())};
    CParamText m_Game{m_GameText.data(), static_cast<uint32_t>(m_GameText.size())};
};

// A world with its parameters, modules, options and data folder; null when it cannot be prepared.
inline std::unique_ptr<CHiddenObjectsWorld> PrepareWorld(SBuiltinParams& params)
{
    auto world = std::make_unique<CHiddenObjectsWorld>();
    const std::u16string packer = Utf8ToUtf16(SampleData() + "/Grimholt_full_Win32.pak");
    if (world->SetParameters(&params.m_Engine, &params.m_Game, nullptr, packer.c_str(), 0, PackerFindEntry, nullptr) !=
        eOK)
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

// The world's Load as the program entry calls it.
inline RESULT LoadWorld(CHiddenObjectsWorld& world)
{
    return world.Load(kWindow, kWidth, kHeight, 32, 0, 0, 1, 1, world.m_pSharedInfos->m_szDataFolder, 0xFFFF, 0xFFFF);
}
// The world loaded on the software window for a benchmark; null, with the benchmark skipped, when the data
// set is not built or the world does not load.
inline std::unique_ptr<CHiddenObjectsWorld> LoadSampleWorld(benchmark::State& state, SBuiltinParams& params)
{
    if (!SampleDataBuilt())
    {
        state.SkipWithError("the sample data set is not built");
        return nullptr;
    }
    SetUpSoftwareWindow();
    std::unique_ptr<CHiddenObjectsWorld> world = PrepareWorld(params);
    if (!world || LoadWorld(*world) != eOK)
    {
        state.SkipWithError("the world does not load");
        return nullptr;
    }
    return world;
}
} // namespace bench
