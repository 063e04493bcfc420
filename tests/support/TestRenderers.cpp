/*
 * Brings up a complete renderer for a test and turns what it drew into a comparable picture. A
 * shared record is filled first, then a window is made, the engine is built on the record and
 * loaded on the window, and the camera is set last from the sizes in that record. The two factory
 * functions wrap this sequence behind CTestRenderer and give null when the window or the load
 * fails. Both read-back paths end in the same top-down RGBA layout, although OpenGL delivers rows
 * bottom-up and the Direct3D device delivers packed ARGB. Teardown unloads and frees the engine
 * before its window is destroyed.
 */
#include "tests/support/TestRenderers.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/dx81/3DEngineDX81.h"
#include "platform/d3d8/D3D8TestHooks.h"
// The test windows take the single-instance lock and socket: in a runtime folder of the program's own,
// removed when it ends, they never stay behind in the temporary folder.
#include "tests/support/RuntimeDir.h"

#include <GL/glew.h>

#include <algorithm>

// The record keeps the math pointer without owning it, so the helper must outlive the record. It
// must also be non-null, since the identity matrices at the end are written through it.
std::unique_ptr<SSharedInfos> MakeSharedInfos(uint16_t width, uint16_t height, C3DMath* math)
{
    auto si = std::make_unique<SSharedInfos>();
    InitSharedInfos(*si);
    si->m_p3DMath = math;
    si->m_wVirtualWidth = si->m_wRealWidth = width;
    si->m_wVirtualHeight = si->m_wRealHeight = height;
    si->m_nColorDepth = 32;
    si->m_dwOrientation = 1;
    si->m_nRenderMode = 1;
    si->m_fViewNear = 1.0f;
    si->m_fViewFar = 20000.0f;
    si->m_fScreenNear = -1000.0f;
    si->m_fScreenFar = 1000.0f;
    si->m_fFov = 45.0f;
    si->m_Lighting = {1, 1};
    si->m_Specular = {1, 1};
    si->m_AlphaBlending = {1, 1};
    si->m_StencilShadow = {1, 1};
    si->m_AlwaysOn = {1, 1};
    si->m_fPointSpriteMax = 10.0f;
    si->m_fPointSpriteAtten[0] = 1.0f;
    // The built-in engine text's lights: a point light behind the camera, the second one off.
    si->m_Lights[0] = {1, 1, 1, 0.0f, 0.0f, -5000.0f, {}, 2.0f, 0.7f, 0.03f, 1.0f, 1.0f, 1.0f};
    si->m_Lights[1] = {0, 0, 1, 0.0f, 0.0f, 0.0f, {}, 0.04f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    si->m_Fog.m_dwColor = 0xFFD4DDEE;
    si->m_Fog.m_fStart = 1000.0f;
    si->m_Fog.m_fEnd = 2000.0f;
    si->m_Fog.m_fDensity = 1.0f;
    math->MatrixIdentity(si->m_matProjection);
    math->MatrixIdentity(si->m_matScreenProjection);
    math->MatrixIdentity(si->m_matView);
    math->MatrixIdentity(si->m_matViewInverse);
    math->MatrixIdentity(si->m_matExtra);
    return si;
}

void SetUpCamera(C3DEngine* renderer, SSharedInfos* si)
{
    // The viewport comes from the real size in the record, so this has to run after the record is
    // filled and the engine has loaded.
    C3DCamera* camera = renderer->GetCamera();
    camera->ResetView();
    camera->SetOrientation(si->m_dwOrientation);
    camera->SetViewport(0, 0, si->m_wRealWidth, si->m_wRealHeight);
}

uint32_t SFrame::At(int x, int y) const
{
    // There is no range check: x must lie in 0 to width - 1 and y in 0 to height - 1. In a frame
    // 100 wide, (2, 1) starts at byte 4 * (1 * 100 + 2) = 408.
    const uint8_t* p = &m_Pixels[4 * (size_t(y) * m_nWidth + x)];
    // The stored bytes 11 22 33 FF (red, green, blue, alpha) give 0xFF112233.
    return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

SFrame ReadFramebuffer(int width, int height)
{
    SFrame frame;
    frame.m_nWidth = width;
    frame.m_nHeight = height;
    std::vector<uint8_t> bottomUp(size_t(width) * height * 4);
    // The row arithmetic below assumes width * 4 bytes per row with no padding. An alignment of 8
    // left set elsewhere would pad rows of odd width and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFinish();
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    frame.m_Pixels.resize(bottomUp.size());
    const size_t row = size_t(width) * 4;
    // OpenGL returns the bottom row first. With a height of 3, output row 0 is copied from row 2,
    // row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(&bottomUp[size_t(height - 1 - y) * row], row, &frame.m_Pixels[size_t(y) * row]);
    return frame;
}

const char16_t* TestWindowClass()
{
    // The initialiser of a static local runs once, so later calls reuse the name without
    // registering the class again.
    static const char16_t* name = [] {
        static const char16_t kName[] = u"GrimholtOpenGLTest";
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = kName;
        RegisterClassW(&wc);
        return kName;
    }();
    return name;
}

HWND MakeTestWindow(int width, int height, bool fullscreen)
{
    const DWORD style = fullscreen ? WS_POPUP : (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    HWND hwnd = CreateWindowExW(0, TestWindowClass(), u"OpenGL test", style, 0, 0, width, height, GetDesktopWindow(),
                                nullptr, nullptr, nullptr);
    if (hwnd)
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

CLoadedRenderer::CLoadedRenderer(uint16_t width, uint16_t height, bool fullscreen)
    : m_pSharedInfos(MakeSharedInfos(width, height, &m_Math))
{
    m_pSharedInfos->m_bFullscreen = fullscreen;
    m_hWnd = MakeTestWindow(width, height, fullscreen);
    // Without a window the engine is never created and m_Result keeps eFAILED, so Loaded() answers
    // false and the destructor finds a null renderer.
    if (!m_hWnd)
        return;
    m_pRenderer = std::make_unique<C3DEngineOpenGL>(m_pSharedInfos.get());
    m_Result = m_pRenderer->Load(m_hWnd);
    if (m_Result == eOK)
        SetUpCamera(m_pRenderer.get(), m_pSharedInfos.get());
}

CLoadedRenderer::~CLoadedRenderer()
{
    // Unload runs even after a failed Load, and while the window still exists. The window goes
    // last because the engine was loaded on it.
    if (m_pRenderer)
        m_pRenderer->Unload();
    m_pRenderer.reset();
    if (m_hWnd)
        DestroyWindow(m_hWnd);
}

SFrame CLoadedRenderer::ReadFrame() const
{
    return ReadFramebuffer(m_pSharedInfos->m_wRealWidth, m_pSharedInfos->m_wRealHeight);
}

namespace
{
class COpenGLTestRenderer : public CTestRenderer
{
  public:
    COpenGLTestRenderer(uint16_t width, uint16_t height) : m_Loaded(width, height)
    {
    }
    bool Loaded() const
    {
        return m_Loaded.Loaded();
    }
    const char* Name() const override
    {
        return "OpenGL";
    }
    C3DEngine* Engine() override
    {
        return m_Loaded.m_pRenderer.get();
    }
    SSharedInfos* SharedInfos() override
    {
        return m_Loaded.m_pSharedInfos.get();
    }
    SFrame ReadFrame() override
    {
        return m_Loaded.ReadFrame();
    }

  private:
    CLoadedRenderer m_Loaded;
};
} // namespace

std::unique_ptr<CTestRenderer> MakeOpenGLTestRenderer(uint16_t width, uint16_t height)
{
    auto renderer = std::make_unique<COpenGLTestRenderer>(width, height);
    // Returning null also destroys the half-built renderer here, which takes its window down with
    // it.
    if (!renderer->Loaded())
        return nullptr;
    return renderer;
}

namespace
{
// The Direct3D 8.1 renderer on the software device, on a window of SDL's offscreen driver.
class CDirect3DTestRenderer : public CTestRenderer
{
  public:
    CDirect3DTestRenderer(uint16_t width, uint16_t height) : m_pSharedInfos(MakeSharedInfos(width, height, &m_Math))
    {
        m_hWnd = MakeTestWindow(width, height);
        m_pSharedInfos->m_hWnd = m_hWnd;
        m_pRenderer = std::make_unique<C3DEngineDX81>(m_pSharedInfos.get());
        // The && skips Load when no window was made, so m_bLoaded stays false for either failure.
        m_bLoaded = m_hWnd && m_pRenderer->Load(m_hWnd) == eOK;
        if (m_bLoaded)
        {
            m_pRenderer->FogingInit();
            m_pRenderer->PointSpriteInit();
            m_pRenderer->LightingInit(-1);
            SetUpCamera(m_pRenderer.get(), m_pSharedInfos.get());
        }
    }
    ~CDirect3DTestRenderer() override
    {
        // No null check is needed: the constructor creates the engine even when the window failed.
        m_pRenderer->Unload();
        m_pRenderer.reset();
        if (m_hWnd)
            DestroyWindow(m_hWnd);
    }
    bool Loaded() const
    {
        return m_bLoaded;
    }
    const char* Name() const override
    {
        return "Direct3D";
    }
    C3DEngine* Engine() override
    {
        return m_pRenderer.get();
    }
    SSharedInfos* SharedInfos() override
    {
        return m_pSharedInfos.get();
    }
    SFrame ReadFrame() override
    {
        std::vector<uint32_t> pixels;
        SFrame frame;
        d3d8_test::ReadBackBuffer(DeviceDX81(m_pSharedInfos.get()), &pixels, &frame.m_nWidth, &frame.m_nHeight);
        // Each 0xAARRGGBB value is split into the byte order SFrame keeps: 0xFF112233 becomes 11
        // 22 33 FF, which At() joins back to 0xFF112233.
        for (uint32_t argb : pixels)
            frame.m_Pixels.insert(frame.m_Pixels.end(),
                                  {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)});
        return frame;
    }

  private:
    // Declared before the record, which holds a pointer to it: members are built in this order and
    // destroyed in reverse, so the math helper outlives the record.
    C3DMath m_Math;
    std::unique_ptr<SSharedInfos> m_pSharedInfos;
    HWND m_hWnd = nullptr;
    std::unique_ptr<C3DEngineDX81> m_pRenderer;
    bool m_bLoaded = false;
};
} // namespace

std::unique_ptr<CTestRenderer> MakeDirect3DTestRenderer(uint16_t width, uint16_t height)
{
    auto renderer = std::make_unique<CDirect3DTestRenderer>(width, height);
    if (!renderer->Loaded())
        return nullptr;
    return renderer;
}
