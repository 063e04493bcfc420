// The Direct3D 8.1 renderer on the software device: present parameters, the device attempts, device loss
// and reset, fog, lights, capabilities and its module.
#include "tests/support/DX81TestWorld.h"

#include "base/Text.h"
#include "engine/3d/3DCamera.h"
#include "engine/3d/dx81/3DObjectDX81.h"
#include "engine/core/Modules.h"
#include "platform/win32/KernelTestHooks.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
std::vector<DWORD> g_Sleeps;
void RecordSleep(DWORD ms)
{
    g_Sleeps.push_back(ms);
}

class EngineTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_Sleeps.clear();
        kernel_test::SetSleepHook(RecordSleep);
    }
    void TearDown() override
    {
        kernel_test::SetSleepHook(nullptr);
    }
    const SRendererDataDX81& Data()
    {
        return m_World.Engine().GetData();
    }
    CDX81TestWorld m_World;
};

DWORD RenderState(IDirect3DDevice8* device, D3DRENDERSTATETYPE state)
{
    DWORD value = 0;
    device->GetRenderState(state, &value);
    return value;
}

// ---- Present parameters ----

struct SPresentCase
{
    const char* name;
    uint8_t fullscreen, depth, vsync;
    D3DFORMAT format;
    D3DSWAPEFFECT swap;
    UINT interval;
};

class PresentParametersTest : public EngineTest, public ::testing::WithParamInterface<SPresentCase>
{
};

TEST_P(PresentParametersTest, FollowTheModeAndVsync)
{
    const SPresentCase& c = GetParam();
    SSharedInfos& si = m_World.Infos();
    si.m_bFullscreen = c.fullscreen;
    si.m_nColorDepth = c.depth;
    si.m_bVSync = c.vsync;
    ASSERT_EQ(m_World.Load(), eOK);
    ASSERT_EQ(d3d8_test::CreateDeviceParameters().size(), 1u);
    const D3DPRESENT_PARAMETERS& pp = d3d8_test::CreateDeviceParameters()[0];
    EXPECT_EQ(pp.BackBufferWidth, CDX81TestWorld::kWidth);
    EXPECT_EQ(pp.BackBufferHeight, CDX81TestWorld::kHeight);
    EXPECT_EQ(pp.BackBufferFormat, c.format);
    EXPECT_EQ(pp.BackBufferCount, 1u);
    EXPECT_EQ(pp.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(pp.Windowed, c.fullscreen ? FALSE : TRUE);
    EXPECT_EQ(pp.hDeviceWindow, TestWindow());
    EXPECT_EQ(pp.SwapEffect, c.swap);
    EXPECT_EQ(pp.EnableAutoDepthStencil, TRUE);
    EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(pp.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
    EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(pp.FullScreen_PresentationInterval, c.interval);
}

// The desktop format of the software device is X8R8G8B8.
INSTANTIATE_TEST_SUITE_P(Modes, PresentParametersTest,
                         ::testing::Values(SPresentCase{"WindowedVsync", 0, 32, 1, D3DFMT_X8R8G8B8,
                                                        D3DSWAPEFFECT_COPY_VSYNC, D3DPRESENT_INTERVAL_DEFAULT},
                                           SPresentCase{"Windowed16NoVsync", 0, 16, 0, D3DFMT_X8R8G8B8,
                                                        D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_DEFAULT},
                                           SPresentCase{"Fullscreen16NoVsync", 1, 16, 0, D3DFMT_R5G6B5,
                                                        D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_IMMEDIATE},
                                           SPresentCase{"Fullscreen32Vsync", 1, 32, 1, D3DFMT_X8R8G8B8,
                                                        D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_ONE}),
                         [](const ::testing::TestParamInfo<SPresentCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Device attempts ----

struct SAttemptCase
{
    const char* name;
    std::vector<std::pair<D3DDEVTYPE, DWORD>> failing; // CreateDevice refuses these
    RESULT result;
    uint32_t kind;
    size_t attempts; // CreateDevice calls made
};

class DeviceAttemptTest : public EngineTest, public ::testing::WithParamInterface<SAttemptCase>
{
};

constexpr DWORD kHw = D3DCREATE_HARDWARE_VERTEXPROCESSING, kMixed = D3DCREATE_MIXED_VERTEXPROCESSING,
                kSw = D3DCREATE_SOFTWARE_VERTEXPROCESSING;

TEST_P(DeviceAttemptTest, HalThenReferenceInOrder)
{
    const SAttemptCase& c = GetParam();
    for (const auto& f : c.failing)
        d3d8_test::SetCreateDeviceResult(f.first, f.second, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(m_World.Load(), c.result);
    EXPECT_EQ(d3d8_test::CreateDeviceParameters().size(), c.attempts);
    if (c.result == eOK)
    {
        EXPECT_EQ(Data().m_dwDeviceKind, c.kind);
        EXPECT_EQ(Data().m_bReference, c.kind >= DEVICE_KIND_REF ? 1 : 0);
        ASSERT_NE(m_World.Device(), nullptr);
    }
    else
    {
        EXPECT_EQ(m_World.Infos().m_LastResult, eNO_DEVICE);
        EXPECT_EQ(m_World.Device(), nullptr);
    }
}

// The first two attempts both ask for hardware processing while the option bytes are clear.
INSTANTIATE_TEST_SUITE_P(
    Attempts, DeviceAttemptTest,
    ::testing::Values(
        SAttemptCase{"HalHardware", {}, eOK, 0x101, 1},
        SAttemptCase{"HalMixed", {{D3DDEVTYPE_HAL, kHw}}, eOK, 0x102, 3},
        SAttemptCase{"HalSoftware", {{D3DDEVTYPE_HAL, kHw}, {D3DDEVTYPE_HAL, kMixed}}, eOK, 0x104, 4},
        SAttemptCase{
            "RefHardware", {{D3DDEVTYPE_HAL, kHw}, {D3DDEVTYPE_HAL, kMixed}, {D3DDEVTYPE_HAL, kSw}}, eOK, 0x201, 5},
        SAttemptCase{"RefMixed",
                     {{D3DDEVTYPE_HAL, kHw}, {D3DDEVTYPE_HAL, kMixed}, {D3DDEVTYPE_HAL, kSw}, {D3DDEVTYPE_REF, kHw}},
                     eOK,
                     0x202,
                     7},
        SAttemptCase{"RefSoftware",
                     {{D3DDEVTYPE_HAL, kHw},
                      {D3DDEVTYPE_HAL, kMixed},
                      {D3DDEVTYPE_HAL, kSw},
                      {D3DDEVTYPE_REF, kHw},
                      {D3DDEVTYPE_REF, kMixed}},
                     eOK,
                     0x204,
                     8},
        SAttemptCase{"NoDevice",
                     {{D3DDEVTYPE_HAL, kHw},
                      {D3DDEVTYPE_HAL, kMixed},
                      {D3DDEVTYPE_HAL, kSw},
                      {D3DDEVTYPE_REF, kHw},
                      {D3DDEVTYPE_REF, kMixed},
                      {D3DDEVTYPE_REF, kSw}},
                     eNO_DEVICE,
                     0,
                     8}),
    [](const ::testing::TestParamInfo<SAttemptCase>& info) { return std::string(info.param.name); });

// The Direct3D object counts itself and every live device.
ULONG D3DReferences(IDirect3D8* d3d)
{
    d3d->AddRef();
    return d3d->Release();
}

TEST_F(EngineTest, DeviceFailingItsCooperativeTestIsReleasedBeforeTheNextAttempt)
{
    d3d8_test::QueueCooperativeLevel({D3DERR_DEVICELOST});
    ASSERT_EQ(m_World.Load(), eOK);
    EXPECT_EQ(d3d8_test::CreateDeviceParameters().size(), 2u);
    EXPECT_EQ(Data().m_dwDeviceKind, 0x101u);
    EXPECT_EQ(D3DReferences(Data().m_pD3D), 2u); // the object and the one device kept
}

TEST_F(EngineTest, LoadFailures)
{
    EXPECT_EQ(m_World.Engine().Load(nullptr), eNOT_REGISTERED);
    EXPECT_EQ(m_World.Infos().m_LastResult, eNOT_REGISTERED);

    d3d8_test::SetCreateFails(true);
    EXPECT_EQ(m_World.Engine().Load(TestWindow()), eNO_DEVICE);
    EXPECT_EQ(m_World.Infos().m_LastResult, eNO_DEVICE);
    EXPECT_EQ(std::u16string(m_World.Infos().m_szErrorText), u"No compatible DirectX 8.1 was found");
}

TEST_F(EngineTest, LoadStoresTheTextureLimitsAndMakesTheCameraAndStateBlock)
{
    d3d8_test::SCapsOverride caps;
    caps.maxTextureWidth = 2048;
    caps.maxTextureHeight = 1024;
    d3d8_test::OverrideCaps(caps);
    ASSERT_EQ(m_World.Load(), eOK);
    const SSharedInfos& si = m_World.Infos();
    EXPECT_EQ(si.m_dwMaxTextureWidth, 2048u);
    EXPECT_EQ(si.m_dwMaxTextureHeight, 1024u);
    EXPECT_EQ(si.m_dwTextureWidthLimit, 2048u);
    EXPECT_EQ(si.m_dwTextureHeightLimit, 1024u);
    EXPECT_NE(m_World.Engine().GetCamera(), nullptr);
    EXPECT_NE(Data().m_dwStateBlock, 0u);
    EXPECT_EQ(Data().m_DesktopMode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(si.m_pRendererData, &Data());
}

TEST_F(EngineTest, RendererModuleIsRegisteredAsId2)
{
    SSharedInfos si;
    InitSharedInfos(si);
    RegisterRenderDX81(&si);
    ASSERT_NE(si.m_pRegistry[MODULE_3D], nullptr);
    SModuleEntry* entry = si.m_pRegistry[MODULE_3D][0];
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_pDescriptor->m_dwId, 2u);
    CEngineObject* module = entry->m_pfCreate(&si);
    EXPECT_NE(dynamic_cast<C3DEngineDX81*>(module), nullptr);
    EXPECT_EQ(si.m_pRendererData, &static_cast<C3DEngineDX81*>(module)->GetData());
    entry->m_pfDestroy(module);
    EXPECT_EQ(si.m_pRendererData, nullptr);
    ModuleRegistry::Free(&si);
}

// ---- Display mode and device loss ----

struct SResetCase
{
    const char* name;
    std::vector<HRESULT> resets;      // scripted Reset results
    std::vector<HRESULT> cooperative; // scripted cooperative-level answers
    RESULT result;
    size_t sleeps;
};

class ResetRetryTest : public EngineTest, public ::testing::WithParamInterface<SResetCase>
{
};

TEST_P(ResetRetryTest, WaitsUntilTheDeviceCanBeReset)
{
    const SResetCase& c = GetParam();
    ASSERT_EQ(m_World.Load(), eOK);
    for (HRESULT r : c.resets)
        d3d8_test::QueueResetResult(r);
    for (HRESULT r : c.cooperative)
        d3d8_test::QueueCooperativeLevel({r});
    EXPECT_EQ(m_World.Engine().SetDisplayMode(TestWindow(), 32, 24, 0, 32, 1), c.result);
    EXPECT_EQ(g_Sleeps.size(), c.sleeps);
    for (DWORD ms : g_Sleeps)
        EXPECT_EQ(ms, 100u);
    EXPECT_EQ(d3d8_test::ResetParameters().size(), c.resets.empty() ? 1u : 2u);
    if (c.result == eOK)
    {
        int w = 0, h = 0;
        std::vector<uint32_t> pixels;
        d3d8_test::ReadBackBuffer(m_World.Device(), &pixels, &w, &h);
        EXPECT_EQ(w, 32);
        EXPECT_EQ(h, 24);
        EXPECT_EQ(m_World.Infos().m_wVirtualWidth, 32);
        EXPECT_NE(Data().m_dwStateBlock, 0u);
    }
}

constexpr HRESULT kLost = D3DERR_DEVICELOST, kNotReset = D3DERR_DEVICENOTRESET;

INSTANTIATE_TEST_SUITE_P(
    Retries, ResetRetryTest,
    ::testing::Values(SResetCase{"FirstResetWorks", {}, {}, eOK, 0},
                      SResetCase{"LostTwiceThenResettable", {kLost}, {kLost, kLost, kNotReset}, eOK, 2},
                      SResetCase{"StillLostAfterTenWaits",
                                 {kLost, kLost},
                                 {kLost, kLost, kLost, kLost, kLost, kLost, kLost, kLost, kLost, kLost},
                                 eNO_DEVICE,
                                 10},
                      SResetCase{"SecondResetFails", {kLost, kLost}, {}, eNO_DEVICE, 0}),
    [](const ::testing::TestParamInfo<SResetCase>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, SetDisplayModeWithoutWindowIsRefused)
{
    ASSERT_EQ(m_World.Load(), eOK);
    EXPECT_EQ(m_World.Engine().SetDisplayMode(nullptr, 32, 24, 0, 32, 1), eNOT_REGISTERED);
    EXPECT_TRUE(d3d8_test::ResetParameters().empty());
}

TEST_F(EngineTest, LostDeviceSkipsFramesAndIsResetOnce)
{
    ASSERT_EQ(m_World.Load(), eOK);
    C3DObject* quad = m_World.Quad(0x421, 0, 0, 64, 48, 0xFF20C040);
    auto* mesh = static_cast<C3DObjectDX81*>(quad);
    const DWORD before = mesh->GetStateBlock();
    ASSERT_NE(before, 0u);

    d3d8_test::QueueCooperativeLevel({kLost, kLost, kNotReset, D3D_OK});
    int skipped = 0, drawn = 0;
    for (int frame = 0; frame < 4; ++frame)
    {
        if (m_World.Engine().BeginScene() < 0)
        {
            ++skipped;
            continue;
        }
        quad->Render();
        EXPECT_EQ(m_World.Engine().EndScene(), eOK);
        ++drawn;
    }
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(g_Sleeps, (std::vector<DWORD>{100, 100}));
    ASSERT_EQ(d3d8_test::ResetParameters().size(), 1u);
    // The reset went back to the virtual size; the object recorded a new block and draws as before.
    EXPECT_EQ(d3d8_test::ResetParameters()[0].BackBufferWidth, CDX81TestWorld::kWidth);
    const DWORD after = mesh->GetStateBlock();
    EXPECT_NE(after, 0u);
    EXPECT_NE(after, before);
    d3d8_test::SStateBlockView view;
    EXPECT_FALSE(d3d8_test::GetStateBlock(m_World.Device(), before, &view));
    EXPECT_TRUE(d3d8_test::GetStateBlock(m_World.Device(), after, &view));
    EXPECT_EQ(Pixel(m_World.BackBuffer(), 10, 10), 0x20C040u);
    m_World.Engine().DeleteObject(quad);
}

TEST_F(EngineTest, FailedPresentIsHandledAndReported)
{
    ASSERT_EQ(m_World.Load(), eOK);
    d3d8_test::QueuePresentResult(kLost);
    ASSERT_EQ(m_World.Engine().BeginScene(), eOK);
    EXPECT_EQ(m_World.Engine().EndScene(), eFAILED);
    EXPECT_EQ(g_Sleeps, (std::vector<DWORD>{100}));
    EXPECT_EQ(m_World.Engine().HandleDeviceError(E_FAIL), eFAILED);
}

// ---- Fog, lights, capabilities ----

struct SFogCase
{
    const char* name;
    DWORD rasterCaps;
    uint8_t fogInUse;
    bool statesSet;     // colour, range and density given to the device
    uint8_t tableFog;   // the shared table-fog flag afterwards
    uint8_t fogEnabled; // both fog bytes afterwards
};

class FogTest : public EngineTest, public ::testing::WithParamInterface<SFogCase>
{
};

TEST_P(FogTest, FollowsTheFogCapabilities)
{
    const SFogCase& c = GetParam();
    d3d8_test::SCapsOverride caps;
    caps.rasterCaps = c.rasterCaps;
    d3d8_test::OverrideCaps(caps);
    ASSERT_EQ(m_World.Engine().Load(TestWindow()), eOK);
    SFogInfos& fog = m_World.Infos().m_Fog;
    fog.m_bEnabled = fog.m_bCurrent = c.fogInUse;
    fog.m_dwColor = 0xFFD4DDEE;
    fog.m_fStart = 1000.0f;
    fog.m_fEnd = 2000.0f;
    fog.m_fDensity = 0.5f;
    fog.m_dwMode = D3DFOG_LINEAR;
    EXPECT_EQ(m_World.Engine().FogingInit(), eOK);
    IDirect3DDevice8* d = m_World.Device();
    float start;
    const DWORD startBits = RenderState(d, D3DRS_FOGSTART);
    std::memcpy(&start, &startBits, 4);
    EXPECT_EQ(RenderState(d, D3DRS_FOGCOLOR) == 0xFFD4DDEE, c.statesSet);
    EXPECT_EQ(start == 1000.0f, c.statesSet);
    EXPECT_EQ(fog.m_bTableFog, c.tableFog);
    EXPECT_EQ(fog.m_bEnabled, c.fogEnabled);
    EXPECT_EQ(fog.m_bCurrent, c.fogEnabled);
    if (c.fogEnabled)
    {
        EXPECT_EQ(RenderState(d, D3DRS_FOGVERTEXMODE), DWORD(D3DFOG_NONE));
        EXPECT_EQ(RenderState(d, D3DRS_FOGTABLEMODE), DWORD(D3DFOG_LINEAR));
    }
    EXPECT_EQ(Data().m_bWFog, (c.rasterCaps & D3DPRASTERCAPS_WFOG) ? 1 : 0);
}

constexpr DWORD kTable = D3DPRASTERCAPS_FOGTABLE, kW = D3DPRASTERCAPS_WFOG, kZ = D3DPRASTERCAPS_ZFOG;

INSTANTIATE_TEST_SUITE_P(Caps, FogTest,
                         ::testing::Values(SFogCase{"NoFogCaps", D3DPRASTERCAPS_ZTEST, 1, false, 1, 0},
                                           SFogCase{"TableAndWFog", kTable | kW, 1, true, 1, 1},
                                           SFogCase{"WFogWithoutTable", kW, 1, true, 0, 0},
                                           SFogCase{"TableAndZFogWithoutW", kTable | kZ, 1, false, 1, 0},
                                           SFogCase{"FogNotInUse", kTable | kW, 0, false, 1, 0}),
                         [](const ::testing::TestParamInfo<SFogCase>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, DirectionalLightShinesFromItsPositionTowardsTheOrigin)
{
    SLightInfos& light = m_World.Infos().m_Lights[0];
    light.m_bCurrent = light.m_bEnabled = 1;
    light.m_dwType = 0;
    light.m_fPosX = 0.0f;
    light.m_fPosY = 0.0f;
    light.m_fPosZ = -5000.0f;
    light.m_fDiffuse = 2.0f;
    light.m_fSpecular = 0.7f;
    light.m_fAmbient = 0.03f;
    SLightInfos& point = m_World.Infos().m_Lights[1];
    point.m_bCurrent = point.m_bEnabled = 1;
    point.m_dwType = 1;
    point.m_fPosX = 3.0f;
    ASSERT_EQ(m_World.Load(), eOK); // LightingInit(-1) sets both

    D3DLIGHT8 l;
    bool enabled = false;
    ASSERT_TRUE(d3d8_test::GetLight(m_World.Device(), 0, &l, &enabled));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(l.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(l.Direction.x, 0.0f);
    EXPECT_FLOAT_EQ(l.Direction.y, 0.0f);
    EXPECT_FLOAT_EQ(l.Direction.z, 1.0f);
    EXPECT_FLOAT_EQ(light.m_fExtra[2], 1.0f); // written back into the light record
    EXPECT_FLOAT_EQ(l.Position.z, -5000.0f);
    EXPECT_FLOAT_EQ(l.Diffuse.r, 2.0f);
    EXPECT_FLOAT_EQ(l.Diffuse.b, 2.0f);
    EXPECT_FLOAT_EQ(l.Diffuse.a, 0.0f);
    EXPECT_FLOAT_EQ(l.Specular.g, 0.7f);
    EXPECT_FLOAT_EQ(l.Ambient.r, 0.03f);
    EXPECT_EQ(l.Range, std::sqrt(FLT_MAX));
    EXPECT_EQ(l.Attenuation0, 1.0f);

    ASSERT_TRUE(d3d8_test::GetLight(m_World.Device(), 1, &l, &enabled));
    EXPECT_EQ(l.Type, D3DLIGHT_POINT);
    EXPECT_EQ(l.Direction.x, 0.0f);
    EXPECT_FLOAT_EQ(l.Position.x, 3.0f);

    // A light switched off is only disabled; what the device had stays.
    point.m_bCurrent = 0;
    point.m_fPosX = 9.0f;
    EXPECT_EQ(m_World.Engine().SetLight(1), eOK);
    ASSERT_TRUE(d3d8_test::GetLight(m_World.Device(), 1, &l, &enabled));
    EXPECT_FALSE(enabled);
    EXPECT_FLOAT_EQ(l.Position.x, 3.0f);
    EXPECT_EQ(m_World.Engine().SetLight(2), eFAILED);
}

TEST_F(EngineTest, CheckCapsNeedsTheShadowStencilOperations)
{
    const DWORD all = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
                      D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
    const struct
    {
        DWORD caps;
        RESULT result;
    } cases[] = {{all, eOK},
                 {all & ~D3DSTENCILCAPS_INCRSAT, eOK},
                 {all & ~D3DSTENCILCAPS_DECR, eFAILED},
                 {all & ~D3DSTENCILCAPS_KEEP, eFAILED}};
    for (const auto& c : cases)
    {
        CDX81TestWorld world;
        d3d8_test::SCapsOverride caps;
        caps.stencilCaps = c.caps;
        d3d8_test::OverrideCaps(caps);
        ASSERT_EQ(world.Load(), eOK);
        EXPECT_EQ(world.Engine().CheckCaps(), c.result) << std::hex << c.caps;
    }
}

TEST_F(EngineTest, BeginSceneClearsAndSetsTheFrameUp)
{
    m_World.Infos().m_dwClearColor = 0x00336699;
    ASSERT_EQ(m_World.Load(), eOK);
    const std::vector<uint32_t> pixels = m_World.Frame([] {});
    EXPECT_EQ(Pixel(pixels, 0, 0), 0x336699u);
    EXPECT_EQ(Pixel(pixels, 63, 47), 0x336699u);
    // The perspective projection is current after BeginScene.
    const D3DMATRIX projection = d3d8_test::GetTransform(m_World.Device(), D3DTS_PROJECTION);
    EXPECT_EQ(std::memcmp(projection.m, m_World.Infos().m_matProjection, sizeof projection.m), 0);
}

TEST_F(EngineTest, UnloadWithListedResourcesReleasesEverything)
{
    ASSERT_EQ(m_World.Load(), eOK);
    m_World.Quad(0x20C29, 0, 0, 8, 8, 0xFFFFFFFF);
    C3DTexture* texture = m_World.Texture(0, 82, 4, 4, 0xFFFFFFFF);
    ASSERT_NE(texture, nullptr);
    m_World.Engine().CreateStencilShadow(1, 0x80000000);
    m_World.Engine().CreateShader(0, 0);
    // The device outlives its own Release while the resources still hold it; the leak checker sees the rest.
    EXPECT_EQ(m_World.Engine().Unload(), eOK);
    EXPECT_EQ(m_World.Device(), nullptr);
    EXPECT_EQ(m_World.Engine().GetCamera(), nullptr);
}
} // namespace
