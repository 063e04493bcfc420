#include "engine/3d/opengl/3DStencilShadowOpenGL.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/opengl/3DEngineOpenGL.h"
#include "engine/3d/opengl/GLFunctions.h"

C3DStencilShadowOpenGL::C3DStencilShadowOpenGL(SSharedInfos* sharedInfos) : C3DStencilShadow(sharedInfos)
{
}

void C3DStencilShadowOpenGL::EmitTriangles(const float* positions, uint32_t count)
{
    if (!positions)
        return;
    const SGLFunctions& gl = *OpenGLData(m_pSharedInfos)->m_pGL;
    // Whole triangles only.
    const uint32_t n = count / 3 * 3;
    for (uint32_t k = 0; k < n; ++k)
        gl.Vertex3f(positions[3 * k], positions[3 * k + 1], positions[3 * k + 2]);
}

void C3DStencilShadowOpenGL::DrawTriangles(const float* positions, uint32_t count)
{
    const SGLFunctions& gl = *OpenGLData(m_pSharedInfos)->m_pGL;
    gl.Begin(GL_TRIANGLES);
    EmitTriangles(positions, count);
    gl.End();
}

void C3DStencilShadowOpenGL::Render(uint32_t i)
{
    const SShadowItem* item = GetItem(i);
    if (!item || item->m_dwSideCount == 0 || !item->m_pSideVertices)
        return;
    SOpenGLRendererData* data = OpenGLData(m_pSharedInfos);
    const SGLFunctions& gl = *data->m_pGL;
    C3DCamera* camera = data->m_pRenderer ? data->m_pRenderer->GetCamera() : nullptr;
    const bool caps = item->m_dwCapCount != 0 && item->m_pCapVertices;

    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LESS);
    gl.DepthMask(GL_TRUE);
    gl.Disable(GL_COLOR_MATERIAL);
    gl.Disable(GL_TEXTURE_2D);

    // The volumes are in world coordinates: the view alone, no model matrix.
    if (camera)
        camera->ApplyProjection();
    gl.MatrixMode(GL_MODELVIEW);
    gl.PushMatrix();

    gl.CullFace(GL_FRONT);
    gl.Enable(GL_CULL_FACE);
    gl.Disable(GL_LIGHTING);
    gl.DepthMask(GL_FALSE);
    gl.DepthFunc(GL_LEQUAL);
    gl.Enable(GL_STENCIL_TEST);
    gl.Clear(GL_STENCIL_BUFFER_BIT);
    gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl.StencilFunc(GL_ALWAYS, 1, 0xFFFFFFFF);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.Color4f(0.0f, 0.0f, 0.0f, 0.0f);

    // Counting: up through one winding, down through the other.
    gl.FrontFace(GL_CCW);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    DrawTriangles(item->m_pSideVertices, item->m_dwSideCount);
    if (caps)
        DrawTriangles(item->m_pCapVertices, item->m_dwCapCount);
    gl.FrontFace(GL_CW);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    DrawTriangles(item->m_pSideVertices, item->m_dwSideCount);
    if (caps)
        DrawTriangles(item->m_pCapVertices, item->m_dwCapCount);

    // Darkening: one screen quad over every pixel whose count is not zero, scaling it by A / 255.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.Disable(GL_DEPTH_TEST);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.StencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFF);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gl.FrontFace(GL_CCW);
    if (camera)
        camera->ApplyView();
    gl.MatrixMode(GL_MODELVIEW);
    gl.PushMatrix();
    gl.LoadIdentity();
    gl.Color4f(0.0f, 0.0f, 0.0f, 1.0f - float(m_dwShadowColor >> 24) * kByteToFloat);
    const GLint w = m_pSharedInfos->m_wVirtualWidth;
    const GLint h = m_pSharedInfos->m_wVirtualHeight;
    gl.Begin(GL_QUADS);
    gl.Vertex2i(0, 0);
    gl.Vertex2i(w, 0);
    gl.Vertex2i(w, h);
    gl.Vertex2i(0, h);
    gl.End();
    gl.PopMatrix();

    gl.Enable(GL_DEPTH_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Disable(GL_BLEND);
    gl.DepthFunc(GL_LESS);
    gl.DepthMask(GL_TRUE);

    if (m_bShowConstruct)
    {
        if (camera)
            camera->ApplyProjection();
        gl.MatrixMode(GL_MODELVIEW);
        gl.Disable(GL_LIGHT0);
        gl.Disable(GL_CULL_FACE);
        gl.FrontFace(GL_CW);
        gl.CullFace(GL_BACK);
        gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
        gl.Begin(GL_TRIANGLES);
        EmitTriangles(item->m_pSideVertices, item->m_dwSideCount);
        EmitTriangles(item->m_pCapVertices, item->m_dwCapCount);
        gl.End();
        gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    gl.PopMatrix();
}
