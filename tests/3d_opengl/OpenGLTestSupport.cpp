#include "OpenGLTestSupport.h"

#include "engine/3d/3DCamera.h"

#include <GL/glew.h>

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
    C3DCamera* camera = renderer->GetCamera();
    camera->ResetView();
    camera->SetOrientation(si->m_dwOrientation);
    camera->SetViewport(0, 0, si->m_wRealWidth, si->m_wRealHeight);
}

CRecordedRenderer::CRecordedRenderer(uint16_t width, uint16_t height)
    : m_pSharedInfos(MakeSharedInfos(width, height, &m_Math)),
      m_pRenderer(std::make_unique<C3DEngineOpenGL>(m_pSharedInfos.get()))
{
    EXPECT_EQ(m_pRenderer->Attach(m_GL.Functions()), eOK);
    SetUpCamera(m_pRenderer.get(), m_pSharedInfos.get());
    m_GL.Clear();
}

CRecordedRenderer::~CRecordedRenderer()
{
    m_pRenderer->Unload();
    m_pRenderer.reset();
}

uint32_t SFrame::At(int x, int y) const
{
    const uint8_t* p = &m_Pixels[4 * (size_t(y) * m_nWidth + x)];
    return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

SFrame ReadFramebuffer(int width, int height)
{
    SFrame frame;
    frame.m_nWidth = width;
    frame.m_nHeight = height;
    std::vector<uint8_t> bottomUp(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFinish();
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    frame.m_Pixels.resize(bottomUp.size());
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(&bottomUp[size_t(height - 1 - y) * row], row, &frame.m_Pixels[size_t(y) * row]);
    return frame;
}

const char16_t* TestWindowClass()
{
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
    if (!m_hWnd)
        return;
    m_pRenderer = std::make_unique<C3DEngineOpenGL>(m_pSharedInfos.get());
    m_Result = m_pRenderer->Load(m_hWnd);
    if (m_Result == eOK)
        SetUpCamera(m_pRenderer.get(), m_pSharedInfos.get());
}

CLoadedRenderer::~CLoadedRenderer()
{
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

C3DObject* MakeScreenQuad(C3DEngine* renderer, uint32_t renderFlags, float x, float y, float w, float h,
                          uint32_t diffuse)
{
    C3DObject* quad = renderer->CreateObject(0x10, renderFlags);
    if (!quad || Failed(quad->Create(1, 4, 6)))
        return quad;
    quad->Lock();
    quad->SetVertex(0, x, y, 0.0f, diffuse, 0.0f, 0.0f, 0, 0, 0, 0);
    quad->SetVertex(1, x + w, y, 0.0f, diffuse, 1.0f, 0.0f, 0, 0, 0, 0);
    quad->SetVertex(2, x, y + h, 0.0f, diffuse, 0.0f, 1.0f, 0, 0, 0, 0);
    quad->SetVertex(3, x + w, y + h, 0.0f, diffuse, 1.0f, 1.0f, 0, 0, 0, 0);
    const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
    for (uint32_t i = 0; i < 6; ++i)
        quad->SetIndex(i, indices[i]);
    quad->SetPrimitiveGroup(0, 0, 4, 0, 6, 2, 1, 0, -1);
    quad->Unlock(1);
    return quad;
}
