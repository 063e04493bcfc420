#include "ParityRenderers.h"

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

std::unique_ptr<CParityRenderer> MakeDirect3DParityRenderer(uint16_t, uint16_t)
{
    // The Direct3D 8.1 renderer is not in this build yet.
    return nullptr;
}
