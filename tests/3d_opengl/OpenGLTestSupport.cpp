#include "OpenGLTestSupport.h"

#include "engine/3d/3DCamera.h"

#include <GL/glew.h>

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
