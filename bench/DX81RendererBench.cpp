// The reference frame (bench/ReferenceFrame.h) drawn the way the game draws it: through the Direct3D 8.1
// renderer and one C3DObject per quad, each an interface quad of vertex format 4 (creation flags 0x28010,
// render flags 0x20C29, a two-triangle strip) with its own state block, moved by its matrix, between the
// renderer's BeginScene and EndScene (which presents into memory).
#include "bench/ReferenceFrame.h"
#include "engine/3d/3DCamera.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/dx81/3DEngineDX81.h"
#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "tests/support/SoftwareScreen.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace reference_frame;
constexpr uint32_t kInterfaceQuad = 0x28010, kTexturedFlags = 0x20C29;

class CRendererScene
{
  public:
    explicit CRendererScene(int threads) : m_Screen(kWidth, kHeight, threads)
    {
        SSharedInfos& si = m_Screen.Infos();
        si.m_StencilShadow = {0, 0};
        // The built-in engine text: one point light in front of the scene.
        si.m_Lights[0].m_bCurrent = si.m_Lights[0].m_bEnabled = 1;
        si.m_Lights[0].m_dwType = 1;
        si.m_Lights[0].m_fPosZ = -5000.0f;
        si.m_Lights[0].m_fDiffuse = 2.0f;
        m_Screen.Load();
        m_pEngine = &m_Screen.Engine();

        C3DTexture* background = Texture(0x10, 1024, 768, BackgroundTexel);
        C3DTexture* sprite = Texture(82, 128, 128, SpriteTexel);
        C3DTexture* particle = Texture(210, 64, 64, ParticleTexel);

        ForEachQuad([&](EKind kind, float x, float y, float w, float h) {
            if (kind == EKind::Background)
                AddQuad(x, y, w, h, background, 0xFFFFFFFF);
            else if (kind == EKind::Sprite)
                AddQuad(x, y, w, h, sprite, 0xE0FFFFFF);
            else // additive textures fade with the colour word's alpha: 0x80 gives the factor 0xFF808080
                AddQuad(x, y, w, h, particle, 0x80FFFFFF);
        });
        // Each quad holds its own reference on its texture.
        for (C3DTexture* t : {background, sprite, particle})
            m_pEngine->DeleteTexture(t);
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
        const std::vector<uint8_t> pixels = PicturePixels(w, h, texel);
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

    CSoftwareScreen m_Screen;
    C3DEngineDX81* m_pEngine;
    std::vector<C3DObject*> m_Objects;
};

void BM_DX81RendererReferenceFrame(benchmark::State& state)
{
    CRendererScene scene(int(state.range(0)));
    RunFrames(state, [&] { scene.Frame(); });
}
} // namespace

BENCHMARK(BM_DX81RendererReferenceFrame)
    ->ArgName("threads")
    ->Apply(ThreadCurve)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
