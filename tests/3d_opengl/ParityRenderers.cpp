#include "ParityRenderers.h"

#include "engine/3d/dx81/3DEngineDX81.h"
#include "platform/d3d8/D3D8TestHooks.h"

namespace
{
class COpenGLParityRenderer : public CParityRenderer
{
  public:
    COpenGLParityRenderer(uint16_t width, uint16_t height) : m_Loaded(width, height)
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

std::unique_ptr<CParityRenderer> MakeOpenGLParityRenderer(uint16_t width, uint16_t height)
{
    auto renderer = std::make_unique<COpenGLParityRenderer>(width, height);
    if (!renderer->Loaded())
        return nullptr;
    return renderer;
}

namespace
{
// The Direct3D 8.1 renderer on the software device, on a window of SDL's offscreen driver.
class CDirect3DParityRenderer : public CParityRenderer
{
  public:
    CDirect3DParityRenderer(uint16_t width, uint16_t height) : m_pSharedInfos(MakeSharedInfos(width, height, &m_Math))
    {
        m_hWnd = MakeTestWindow(width, height);
        m_pSharedInfos->m_hWnd = m_hWnd;
        m_pRenderer = std::make_unique<C3DEngineDX81>(m_pSharedInfos.get());
        m_bLoaded = m_hWnd && m_pRenderer->Load(m_hWnd) == eOK;
        if (m_bLoaded)
        {
            m_pRenderer->FogingInit();
            m_pRenderer->PointSpriteInit();
            m_pRenderer->LightingInit(-1);
            SetUpCamera(m_pRenderer.get(), m_pSharedInfos.get());
        }
    }
    ~CDirect3DParityRenderer() override
    {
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
        for (uint32_t argb : pixels)
            frame.m_Pixels.insert(frame.m_Pixels.end(),
                                  {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)});
        return frame;
    }

  private:
    C3DMath m_Math;
    std::unique_ptr<SSharedInfos> m_pSharedInfos;
    HWND m_hWnd = nullptr;
    std::unique_ptr<C3DEngineDX81> m_pRenderer;
    bool m_bLoaded = false;
};
} // namespace

std::unique_ptr<CParityRenderer> MakeDirect3DParityRenderer(uint16_t width, uint16_t height)
{
    auto renderer = std::make_unique<CDirect3DParityRenderer>(width, height);
    if (!renderer->Loaded())
        return nullptr;
    return renderer;
}
