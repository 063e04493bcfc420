// The reference frame of the software-device benchmark drawn the way the game draws it: through the
// Direct3D 8.1 renderer and one C3DObject per sprite, each an interface quad of vertex format 4 (creation
// flags 0x28010, render flags 0x20C29, a two-triangle strip) with its own state block, moved by its matrix:
// an opaque 1024 x 768 background, 60 alpha-blended 128 x 128 sprites and 300 additive 32 x 32 particles
// from a 64 x 64 texture, between the renderer's BeginScene and EndScene (which presents into memory).
#include "engine/3d/3DCamera.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/dx81/3DEngineDX81.h"
#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "platform/d3d8/D3D8TestHooks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr uint16_t kWidth = 1024, kHeight = 768;
constexpr uint32_t kInterfaceQuad = 0x28010, kTexturedFlags = 0x20C29;

HWND BenchWindow()
{
    return reinterpret_cast<HWND>(uintptr_t{0xBE7C});
}

class CRendererScene
{
  public:
    explicit CRendererScene(int threads)
    {
        InitSharedInfos(m_Infos);
        SSharedInfos& si = m_Infos;
        si.m_p3DMath = &m_Math;
        si.m_wVirtualWidth = si.m_wRealWidth = kWidth;
        si.m_wVirtualHeight = si.m_wRealHeight = kHeight;
        si.m_nColorDepth = 32;
        si.m_dwOrientation = 1;
        si.m_hWnd = BenchWindow();
        for (float* m :
             {si.m_matProjection, si.m_matScreenProjection, si.m_matView, si.m_matViewInverse, si.m_matExtra})
            m_Math.MatrixIdentity(m);
        si.m_fViewNear = 1.0f;
        si.m_fViewFar = 20000.0f;
        si.m_fScreenNear = -1000.0f;
        si.m_fScreenFar = 1000.0f;
        si.m_fFov = 45.0f;
        for (SRenderSwitch* s : {&si.m_Lighting, &si.m_Specular, &si.m_AlphaBlending, &si.m_AlwaysOn})
            s->m_bCurrent = s->m_bParam = 1;
        // The built-in engine text: one point light in front of the scene.
        si.m_Lights[0].m_bCurrent = si.m_Lights[0].m_bEnabled = 1;
        si.m_Lights[0].m_dwType = 1;
        si.m_Lights[0].m_fPosZ = -5000.0f;
        si.m_Lights[0].m_fDiffuse = 2.0f;

        SWindowPresentInfo info{};
        info.m_nClientWidth = info.m_nOutputWidth = info.m_nDestWidth = kWidth;
        info.m_nClientHeight = info.m_nOutputHeight = info.m_nDestHeight = kHeight;
        d3d8_test::SetFakeWindow(BenchWindow(), info);

        m_pEngine = new C3DEngineDX81(&si);
        m_pEngine->Load(BenchWindow());
        m_pEngine->FogingInit();
        m_pEngine->PointSpriteInit();
        m_pEngine->LightingInit(-1);
        C3DCamera* camera = m_pEngine->GetCamera();
        camera->ResetView();
        camera->SetOrientation(1);
        camera->SetViewport(0, 0, kWidth, kHeight);
        d3d8_test::SetRasterThreads(m_pEngine->GetData().m_pDevice, threads);

        C3DTexture* background = Texture(0x10, 1024, 768, [](int x, int y) {
            return 0xFF000000u | (uint32_t(x & 255) << 16) | (uint32_t(y & 255) << 8) | uint32_t((x ^ y) & 255);
        });
        C3DTexture* sprite = Texture(82, 128, 128, [](int x, int y) {
            int dx = x - 64, dy = y - 64;
            int a = std::max(0, 255 - (dx * dx + dy * dy) / 16);
            return (uint32_t(a) << 24) | 0x00C08040u | uint32_t((x * 2) & 255);
        });
        C3DTexture* particle = Texture(210, 64, 64, [](int x, int y) {
            int dx = x - 32, dy = y - 32;
            int v = std::max(0, 255 - (dx * dx + dy * dy) / 4);
            return (uint32_t(v) << 24) | uint32_t(v) * 0x010101u;
        });

        AddQuad(0, 0, 1024, 768, background, 0xFFFFFFFF);
        for (int i = 0; i < 60; ++i)
            AddQuad(std::fmod(37.31f * i, 896.0f), std::fmod(53.17f * i, 640.0f), 128, 128, sprite, 0xE0FFFFFF);
        // Additive textures fade with the colour word's alpha: 0x80 gives the factor 0xFF808080.
        for (int i = 0; i < 300; ++i)
            AddQuad(std::fmod(91.7f * i, 992.0f), std::fmod(61.3f * i, 736.0f), 32, 32, particle, 0x80FFFFFF);
        // Each quad holds its own reference on its texture.
        for (C3DTexture* t : {background, sprite, particle})
            m_pEngine->DeleteTexture(t);
    }

    ~CRendererScene()
    {
        m_pEngine->Unload();
        delete m_pEngine;
        d3d8_test::ClearAll();
    }

    void Frame()
    {
        if (m_pEngine->BeginScene() < 0)
            return;
        for (C3DObject* o : m_Objects)
            o->Render();
        m_pEngine->EndScene();
    }

  private:
    // A 32-bit picture whose texel (x, y) counts rows from the top, as the raw-device frame draws it.
    template <class F> C3DTexture* Texture(uint32_t textureFlags, uint16_t w, uint16_t h, F texel)
    {
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const uint32_t argb = texel(x, y);
                uint8_t* p = &pixels[(size_t(h - 1 - y) * w + size_t(x)) * 4]; // the picture's rows bottom-up
                p[0] = uint8_t(argb >> 16);
                p[1] = uint8_t(argb >> 8);
                p[2] = uint8_t(argb);
                p[3] = uint8_t(argb >> 24);
            }
        C3DTexture* t = m_pEngine->CreateTexture(0, textureFlags);
        t->CreateFromPixels(w, h, 32, pixels.data(), nullptr);
        return t;
    }

    void AddQuad(float x, float y, float w, float h, C3DTexture* texture, uint32_t color)
    {
        C3DObject* o = m_pEngine->CreateObject(kInterfaceQuad, kTexturedFlags);
        o->Create(1, 4, 4);
        o->Lock();
        o->SetVertex(0, 0, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
        o->SetVertex(1, w, 0, 0, 0xFFFFFFFF, 1, 0, 0, 0, 0, 0);
        o->SetVertex(2, 0, h, 0, 0xFFFFFFFF, 0, 1, 0, 0, 0, 0);
        o->SetVertex(3, w, h, 0, 0xFFFFFFFF, 1, 1, 0, 0, 0, 0);
        o->FillIndices();
        o->SetPrimitiveGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, CULL_CCW, -1);
        o->Unlock(1);
        o->SetTexture(texture, 0);
        o->SetColor(color);
        const float position[3] = {x, y, 0.0f};
        o->SetPosition(position);
        m_Objects.push_back(o);
    }

    C3DMath m_Math;
    SSharedInfos m_Infos;
    C3DEngineDX81* m_pEngine = nullptr;
    std::vector<C3DObject*> m_Objects;
};

void BM_DX81RendererReferenceFrame(benchmark::State& state)
{
    CRendererScene scene(int(state.range(0)));
    for (auto _ : state)
        scene.Frame();
    state.SetItemsProcessed(state.iterations());
}

int AllThreads()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}
} // namespace

BENCHMARK(BM_DX81RendererReferenceFrame)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(AllThreads())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
