// The game world as the program entry has it before its Load, on the sample data set the build makes beside
// the game, with the Direct3D 8.1 renderer on the software device presenting into memory (or the OpenGL
// renderer on a window of SDL's offscreen driver, where Mesa's llvmpipe draws): what the benchmarks that
// load or play the sample start from.
#pragma once

#include "base/FormatText.h"
#include "base/Text.h"
#include "bench/ReferenceFrame.h"
#include "engine/3d/3DEngine.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/Modules.h"
#include "engine/core/Packer.h"
#include "engine/core/ParamText.h"
#include "game/HiddenObjectsWorld.h"
#include "platform/d3d8/D3D8TestHooks.h"
#include "platform/win32/WinUser.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace bench
{
constexpr uint16_t kWidth = 1024, kHeight = 768;
inline const HWND kWindow = reinterpret_cast<HWND>(uintptr_t{0x5EED});

enum class ERenderer
{
    Direct3D, // Direct3D 8.1 on the software device
    OpenGL,   // OpenGL on SDL's offscreen driver
};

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
    // The window layer picks its video driver once per process, so the OpenGL runs' offscreen driver is asked
    // for before any world starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SWindowPresentInfo info{};
    info.m_nClientWidth = info.m_nOutputWidth = info.m_nDestWidth = kWidth;
    info.m_nClientHeight = info.m_nOutputHeight = info.m_nDestHeight = kHeight;
    d3d8_test::ClearAll();
    d3d8_test::SetFakeWindow(kWindow, info);
}

// The levels of the sample's story: as many as its packer holds level files, 0 when it does not open.
inline uint32_t SampleLevelCount()
{
    SPackerFile packer{};
    if (Failed(PackerOpen(&packer, Utf8ToUtf16(SampleData() + "/Grimholt_full_Win32.pak").c_str())))
        return 0;
    // The game's names of its raw files.
    char16_t prefix[64], name[96];
    FormatText(prefix, u"_raw.%s.%s/", u"full", g_PlatformKinds[PLATFORM_WIN32].m_szName);
    uint32_t count = 0;
    while (FormatText(name, u"%s_level_%d.raw", prefix, int32_t(count)), Succeeded(PackerFindEntry(name, &packer)))
        ++count;
    PackerClose(&packer);
    return count;
}

// A shown window of SDL's offscreen driver for the OpenGL renderer (a display given by the caller is used
// as it is); null when none can be made.
inline HWND MakeOpenGLWindow()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"GrimholtSampleBench";
    RegisterClassW(&wc); // a second registration fails harmlessly
    HWND window = CreateWindowExW(0, wc.lpszClassName, u"bench", WS_CAPTION, 0, 0, kWidth, kHeight, GetDesktopWindow(),
                                  nullptr, nullptr, nullptr);
    if (window)
        ShowWindow(window, SW_SHOW);
    return window;
}

// The engine's and the game's built-in parameter texts, as the program entry reads them.
struct SBuiltinParams
{
    std::string m_EngineText{BuiltinEngineParamText()}, m_GameText{BuiltinGameParamText()};
    CParamText m_Engine{m_EngineText.data(), static_cast<uint32_t>(m_EngineText.size())};
    CParamText m_Game{m_GameText.data(), static_cast<uint32_t>(m_GameText.size())};
};

// A world with its parameters, modules, options and data folder; null when it cannot be prepared.
inline std::unique_ptr<CHiddenObjectsWorld> PrepareWorld(SBuiltinParams& params,
                                                         ERenderer renderer = ERenderer::Direct3D)
{
    auto world = std::make_unique<CHiddenObjectsWorld>();
    const std::u16string packer = Utf8ToUtf16(SampleData() + "/Grimholt_full_Win32.pak");
    if (world->SetParameters(&params.m_Engine, &params.m_Game, nullptr, packer.c_str(), 0, PackerFindEntry, nullptr) !=
        eOK)
        return nullptr;
    SSharedInfos* si = world->m_pSharedInfos;
    const bool direct3D = renderer == ERenderer::Direct3D;
    if (direct3D)
        RegisterRenderDX81(si);
    else
        RegisterRenderGL(si);
    if (ValidPlatform(direct3D ? 2 : 4, 0, 0, 0, si) != eOK)
        return nullptr;
    world->m_dwPlatformIndex = PLATFORM_WIN32;
    world->m_bForceCharsetFont = 1;
    world->LoadOptions(u"Grimholt");
    WStrCopy(si->m_szDataFolder, Utf8ToUtf16(SampleData() + "/").c_str());
    return world;
}

// The world's Load as the program entry calls it.
inline RESULT LoadWorld(CHiddenObjectsWorld& world, HWND window = kWindow)
{
    return world.Load(window, kWidth, kHeight, 32, 0, 0, 1, 1, world.m_pSharedInfos->m_szDataFolder, 0xFFFF, 0xFFFF);
}
// The world loaded for a benchmark: on the software window, or for OpenGL on window; null, with the
// benchmark skipped, when the data set is not built or the world does not load.
inline std::unique_ptr<CHiddenObjectsWorld> LoadSampleWorld(benchmark::State& state, SBuiltinParams& params,
                                                            HWND window = nullptr)
{
    if (!SampleDataBuilt())
    {
        state.SkipWithError("the sample data set is not built");
        return nullptr;
    }
    SetUpSoftwareWindow();
    std::unique_ptr<CHiddenObjectsWorld> world = PrepareWorld(params, window ? ERenderer::OpenGL : ERenderer::Direct3D);
    if (!world || LoadWorld(*world, window ? window : kWindow) != eOK)
    {
        state.SkipWithError("the world does not load");
        return nullptr;
    }
    return world;
}

// One whole frame as the program runs it: the world's Update, the renderer's BeginScene, the world's Render
// and EndScene, which presents.
inline void RunFrame(CHiddenObjectsWorld& world)
{
    world.Update();
    C3DEngine* renderer = world.m_p3DEngine;
    if (renderer->BeginScene() >= 0)
    {
        world.Render();
        renderer->EndScene();
    }
}

// A frame's runs: on one rasteriser thread and on all, in real time, five repetitions reported by their
// aggregates.
inline void OnOneAndAllThreads(benchmark::internal::Benchmark* b)
{
    b->ArgName("threads");
    reference_frame::OneAndAllThreads(b);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}
} // namespace bench
