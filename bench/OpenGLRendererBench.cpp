// The software device's reference frame drawn through the OpenGL renderer, as the interface code draws: 1024 x 768,
// an opaque full-screen bilinear background, 60 alpha-blended 128 x 128 objects and 300 additive 32 x 32
// particles (from a 64 x 64 texture), each a format-4 quad mesh whose colour word is its texture factor, then the
// swap; the frame is finished before the next one starts. Without a display it runs on SDL's offscreen driver, so
// Mesa's llvmpipe draws; llvmpipe reads its thread count once per process, so each count runs in a child process.
#include "bench/FrameChild.h"
#include "bench/ReferenceFrame.h"
#include "engine/3d/3DCamera.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/opengl/3DEngineOpenGL.h"
#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "platform/win32/WinUser.h"
#include "tests/support/ScreenQuad.h"

#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
using reference_frame::kHeight;
using reference_frame::kWidth;

// Interface quads: states per draw, stage-0 texture, the colour word as the only colour.
constexpr uint32_t kQuadFlags = 0x400 | 0x800 | 0x20000;
constexpr uint32_t kBlended = 0x8;
// Linear filtering with alpha by the mesh's flag; 0x80 adds.
constexpr uint32_t kTextureFlags = 0x52;
constexpr uint32_t kAdditive = 0x80;

class CReferenceScene
{
  public:
    CReferenceScene()
    {
        // Headless machines draw on SDL's offscreen driver; a display given by the caller is used as it is.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"GrimholtOpenGLBench";
        RegisterClassW(&wc);
        m_hWnd = CreateWindowExW(0, wc.lpszClassName, u"bench", WS_CAPTION, 0, 0, kWidth, kHeight, GetDesktopWindow(),
                                 nullptr, nullptr, nullptr);
        ShowWindow(m_hWnd, SW_SHOW);

        m_pSharedInfos = std::make_unique<SSharedInfos>();
        SSharedInfos* si = m_pSharedInfos.get();
        InitSharedInfos(*si);
        si->m_p3DMath = &m_Math;
        si->m_wVirtualWidth = si->m_wRealWidth = kWidth;
        si->m_wVirtualHeight = si->m_wRealHeight = kHeight;
        si->m_nColorDepth = 32;
        si->m_dwOrientation = 1;
        si->m_fViewNear = 1.0f;
        si->m_fViewFar = 20000.0f;
        si->m_fScreenNear = -1000.0f;
        si->m_fScreenFar = 1000.0f;
        si->m_fFov = 45.0f;
        si->m_AlphaBlending = {1, 1};
        si->m_AlwaysOn = {1, 1};
        si->m_dwClearColor = 0xFF000000;
        m_Math.MatrixIdentity(si->m_matView);
        m_Math.MatrixIdentity(si->m_matViewInverse);

        m_pRenderer = std::make_unique<C3DEngineOpenGL>(si);
        m_bReady = m_hWnd && m_pRenderer->Load(m_hWnd) == eOK;
        if (!m_bReady)
            return;
        C3DCamera* camera = m_pRenderer->GetCamera();
        camera->SetOrientation(1);
        camera->SetViewport(0, 0, kWidth, kHeight);

        using namespace reference_frame;
        m_pBackground = MakeTexture(1024, 768, kTextureFlags, BackgroundTexel);
        m_pSprite = MakeTexture(128, 128, kTextureFlags, SpriteTexel);
        m_pParticle = MakeTexture(64, 64, kTextureFlags | kAdditive, ParticleTexel);
        ForEachQuad([&](EKind kind, float x, float y, float w, float h) {
            if (kind == EKind::Background)
                AddQuad(x, y, w, h, m_pBackground, 0, 0xFFFFFFFF);
            else if (kind == EKind::Sprite)
                AddQuad(x, y, w, h, m_pSprite, kBlended, 0xE0FFFFFF);
            else
                AddQuad(x, y, w, h, m_pParticle, kBlended, 0xFF808080);
        });
    }

    ~CReferenceScene()
    {
        if (m_pRenderer)
            m_pRenderer->Unload();
        m_pRenderer.reset();
        if (m_hWnd)
            DestroyWindow(m_hWnd);
    }

    bool Ready() const
    {
        return m_bReady;
    }

    void Frame()
    {
        m_pRenderer->BeginScene();
        for (C3DObject* quad : m_Quads)
            quad->Render();
        m_pRenderer->EndScene();
        glFinish();
    }

  private:
    template <class F> C3DTexture* MakeTexture(int w, int h, uint32_t flags, F texel)
    {
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const uint32_t argb = texel(x, y);
                uint8_t* p = &pixels[4 * (size_t(y) * w + x)];
                p[0] = uint8_t(argb >> 16);
                p[1] = uint8_t(argb >> 8);
                p[2] = uint8_t(argb);
                p[3] = uint8_t(argb >> 24);
            }
        C3DTexture* texture = m_pRenderer->CreateTexture(0, flags);
        texture->CreateFromPixels(uint16_t(w), uint16_t(h), 32, pixels.data(), nullptr);
        return texture;
    }

    void AddQuad(float x, float y, float w, float h, C3DTexture* texture, uint32_t blended, uint32_t factor)
    {
        C3DObject* quad = MakeScreenQuad(m_pRenderer.get(), kQuadFlags | blended, 0, 0, w, h, 0xFFFFFFFF, 0.5f);
        quad->SetTexture(texture, 0);
        quad->SetColor(factor);
        const float position[3] = {x, y, 0.0f};
        quad->SetPosition(position);
        m_Quads.push_back(quad);
    }

    C3DMath m_Math;
    HWND m_hWnd = nullptr;
    std::unique_ptr<SSharedInfos> m_pSharedInfos;
    std::unique_ptr<C3DEngineOpenGL> m_pRenderer;
    bool m_bReady = false;
    C3DTexture *m_pBackground = nullptr, *m_pSprite = nullptr, *m_pParticle = nullptr;
    std::vector<C3DObject*> m_Quads;
};

// llvmpipe with n threads (0: its default, all the machine's), drawn in a child process per count.
void BM_OpenGLRendererReferenceFrame(benchmark::State& state)
{
    const int threads = int(state.range(0));
    CFrameChild child;
    if (!child.Start("opengl", {"LP_NUM_THREADS=" + std::to_string(threads)}))
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    double cpu = 0;
    for (auto _ : state)
    {
        double wall, frameCpu;
        if (!child.Frame(&wall, &frameCpu))
        {
            state.SkipWithError("the drawing process ended");
            break;
        }
        state.SetIterationTime(wall);
        cpu += frameCpu;
    }
    reference_frame::SetCpuPerFrame(state, cpu);
    state.SetItemsProcessed(state.iterations());
}
} // namespace

int RunOpenGLFrameChild()
{
    CReferenceScene scene;
    return ServeFrames(scene.Ready(), [&] { scene.Frame(); });
}

BENCHMARK(BM_OpenGLRendererReferenceFrame)
    ->ArgName("threads")
    ->Apply(reference_frame::OneAndAllThreads)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
