#include "engine/3d/opengl/3DCameraOpenGL.h"

#include "engine/3d/opengl/3DEngineOpenGL.h"
#include "engine/3d/opengl/GLFunctions.h"

#include <algorithm>
#include <cstdint>

C3DCameraOpenGL::C3DCameraOpenGL(SSharedInfos* sharedInfos) : C3DCamera(sharedInfos)
{
}

void C3DCameraOpenGL::ApplyProjection()
{
    const SGLFunctions& gl = *OpenGLData(m_pSharedInfos)->m_pGL;
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixf(m_pSharedInfos->m_matProjection);
}

void C3DCameraOpenGL::ApplyView()
{
    const SGLFunctions& gl = *OpenGLData(m_pSharedInfos)->m_pGL;
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixf(m_pSharedInfos->m_matScreenProjection);
}

RESULT C3DCameraOpenGL::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    OpenGLData(m_pSharedInfos)->m_pGL->Viewport(GLint(x), GLint(y), GLsizei(width), GLsizei(height));
    return eOK;
}

RESULT C3DCameraOpenGL::ClearScissor()
{
    OpenGLData(m_pSharedInfos)->m_pGL->Disable(GL_SCISSOR_TEST);
    return eOK;
}

RESULT C3DCameraOpenGL::SetScissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const SGLFunctions& gl = *OpenGLData(m_pSharedInfos)->m_pGL;
    // In 64 bits: the rectangle comes from callers' arithmetic and may lie far outside the screen.
    const int64_t bottom = int64_t(m_pSharedInfos->m_wVirtualHeight) - y - height;
    gl.Scissor(x, GLint(std::clamp<int64_t>(bottom, INT32_MIN, INT32_MAX)), width, height);
    gl.Enable(GL_SCISSOR_TEST);
    return eOK;
}
