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
