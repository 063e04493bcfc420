#include "engine/3d/opengl/3DTextureOpenGL.h"

#include "engine/3d/opengl/3DEngineOpenGL.h"
#include "engine/3d/opengl/GLFunctions.h"

#include <utility>

namespace
{
struct SUploadFormat
{
    GLint m_nInternal;
    GLenum m_nFormat;
};

// The formats by depth; false for a depth this renderer does not upload.
bool UploadFormat(uint8_t bitsPerPixel, uint32_t textureFlags, SUploadFormat* out)
{
    switch (bitsPerPixel)
    {
    case 8:
        *out = (textureFlags & TEXTURE_ALPHA) ? SUploadFormat{GL_ALPHA8, GL_ALPHA} : SUploadFormat{1, GL_LUMINANCE};
        return true;
    case 16:
        *out = {2, GL_LUMINANCE_ALPHA};
        return true;
    case 24:
        *out = {3, GL_RGB};
        return true;
    case 32:
        *out = {4, GL_RGBA};
        return true;
    default:
        return false;
    }
}

GLint MinFilter(uint32_t flags)
{
    if (flags & TEXTURE_MIN_NEAREST)
        return GL_NEAREST;
    if (flags & TEXTURE_MIN_LINEAR)
        return GL_LINEAR;
    if ((flags & TEXTURE_MIN_MIPMAP) && !(flags & TEXTURE_PROJECTED))
        return GL_LINEAR_MIPMAP_LINEAR;
    return GL_LINEAR;
}

GLint MagFilter(uint32_t flags)
{
    return (flags & TEXTURE_MAG_NEAREST) ? GL_NEAREST : GL_LINEAR;
}

uint32_t PowerOfTwoAtLeast(uint32_t n)
{
    uint32_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// Eye planes of the light-projection mode.
constexpr GLfloat kPlaneS[4] = {-0.9783f, -0.4678f, -0.7288f, 1603.1221f};
constexpr GLfloat kPlaneT[4] = {-0.9234f, -0.0419f, 0.9234f, 1603.1221f};
constexpr GLfloat kPlaneR[4] = {-0.2495f, -0.9357f, 0.2495f, 3205.3083f};
constexpr GLfloat kPlaneQ[4] = {-0.2495f, -0.9357f, 0.2495f, 3206.2441f};
} // namespace

C3DTextureOpenGL::C3DTextureOpenGL(SSharedInfos* sharedInfos) : C3DTexture(sharedInfos)
{
}

C3DTextureOpenGL::~C3DTextureOpenGL()
{
    DeleteTexture();
}

void C3DTextureOpenGL::DeleteTexture()
{
    if (m_dwTexture)
    {
        const GLuint name = m_dwTexture;
        OpenGLData(m_pSharedInfos)->m_pGL->DeleteTextures(1, &name);
    }
    m_dwTexture = 0;
}

RESULT C3DTextureOpenGL::Release()
{
    if (Failed(C3DTexture::Release()))
        return eFAILED;
    DeleteTexture();
    return eOK;
}

RESULT C3DTextureOpenGL::Apply(uint32_t renderFlags, uint32_t stage)
{
    const SOpenGLRendererData* data = OpenGLData(m_pSharedInfos);
    const SGLFunctions& gl = *data->m_pGL;
    if (m_pSharedInfos->m_AlphaBlending.m_bCurrent && (renderFlags & 0x8) && (m_dwTextureFlags & TEXTURE_ALPHA))
    {
        gl.Enable(GL_BLEND);
        gl.Enable(GL_ALPHA_TEST);
    }
    else
    {
        gl.Disable(GL_BLEND);
        gl.Disable(GL_ALPHA_TEST);
    }
    gl.BlendFunc(GL_SRC_ALPHA, (m_dwTextureFlags & TEXTURE_ADDITIVE) ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    if (data->m_bMultitexture)
        gl.ActiveTextureARB(GL_TEXTURE0_ARB + stage);
    gl.Enable(GL_TEXTURE_2D);
    gl.BindTexture(GL_TEXTURE_2D, m_dwTexture);
    gl.Disable(GL_TEXTURE_GEN_S);
    gl.Disable(GL_TEXTURE_GEN_T);
    gl.Disable(GL_TEXTURE_GEN_R);
    gl.Disable(GL_TEXTURE_GEN_Q);

    if (m_dwTextureFlags & TEXTURE_REPLACE)
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    else if (m_dwTextureFlags & TEXTURE_INTERPOLATE)
    {
        // previous x vertex colour + texture x (1 - vertex colour); the alpha combiner keeps its defaults.
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_TEXTURE);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_PRIMARY_COLOR_ARB);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, GL_SRC_COLOR);
    }
    else if (m_dwTextureFlags & TEXTURE_PROJECTED)
        ApplyProjected();
    else
    {
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        // These act only in combine mode.
        gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
    }
    return eOK;
}

void C3DTextureOpenGL::ApplyProjected()
{
    const SGLFunctions& gl = *OpenGLData(m_pSharedInfos)->m_pGL;
    const SSharedInfos* si = m_pSharedInfos;
    // The light's projection and view are worked out on the current matrix, which is then given back: the
    // mesh being drawn keeps its own transform.
    gl.PushMatrix();
    GLfloat projection[16], view[16];
    gl.LoadIdentity();
    gl.Perspective(si->m_fFov, 1.0, si->m_fViewNear, si->m_fViewFar);
    gl.GetFloatv(GL_MODELVIEW_MATRIX, projection);
    gl.LoadIdentity();
    const SLightInfos& light = si->m_Lights[0];
    gl.LookAt(light.m_fPosX, light.m_fPosY, light.m_fPosZ, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    gl.GetFloatv(GL_MODELVIEW_MATRIX, view);
    gl.PopMatrix();

    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
    const struct
    {
        GLenum m_nCoord, m_nGen;
        const GLfloat* m_pPlane;
    } coords[4] = {{GL_S, GL_TEXTURE_GEN_S, kPlaneS},
                   {GL_T, GL_TEXTURE_GEN_T, kPlaneT},
                   {GL_R, GL_TEXTURE_GEN_R, kPlaneR},
                   {GL_Q, GL_TEXTURE_GEN_Q, kPlaneQ}};
    for (const auto& c : coords)
    {
        gl.TexGeni(c.m_nCoord, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        gl.TexGenfv(c.m_nCoord, GL_EYE_PLANE, c.m_pPlane);
        gl.Enable(c.m_nGen);
    }
}

void C3DTextureOpenGL::Bind(uint32_t)
{
    OpenGLData(m_pSharedInfos)->m_pGL->BindTexture(GL_TEXTURE_2D, m_dwTexture);
}

RESULT C3DTextureOpenGL::CopyFromBackBuffer(uint8_t update, uint8_t screenSize, uint8_t grey, int32_t level)
{
    const SGLFunctions& gl = *OpenGLData(m_pSharedInfos)->m_pGL;
    gl.Enable(GL_TEXTURE_2D);
    Bind(0);
    uint32_t width = PowerOfTwoAtLeast(screenSize ? m_pSharedInfos->m_wRealWidth : m_wWidth);
    uint32_t height = PowerOfTwoAtLeast(screenSize ? m_pSharedInfos->m_wRealHeight : m_wHeight);
    const uint32_t orientation = m_pSharedInfos->m_dwOrientation;
    if (orientation == 3 || orientation == 4)
        std::swap(width, height);
    if (update)
        gl.CopyTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, 0, 0, GLsizei(width), GLsizei(height));
    else
        gl.CopyTexImage2D(GL_TEXTURE_2D, level, grey ? GL_LUMINANCE : GL_RGB, 0, 0, GLsizei(width), GLsizei(height), 0);
    return eOK;
}

uint32_t C3DTextureOpenGL::GetPixel(float, float)
{
    return 0;
}

RESULT C3DTextureOpenGL::CreateFromPixels(uint16_t width, uint16_t height, uint8_t bitsPerPixel, const uint8_t* pixels,
                                          const char16_t* name)
{
    SUploadFormat format;
    if (!pixels || !UploadFormat(bitsPerPixel, m_dwTextureFlags, &format))
        return eFAILED;
    m_nBitsPerPixel = bitsPerPixel;
    m_wWidth = width;
    m_wHeight = height;

    const SGLFunctions& gl = *OpenGLData(m_pSharedInfos)->m_pGL;
    DeleteTexture();
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    m_dwTexture = texture;
    if (!texture)
        return eFAILED;
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (m_dwKindFlags & 0x2) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (m_dwKindFlags & 0x4) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(m_dwTextureFlags));
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, MagFilter(m_dwTextureFlags));
    // Picture rows are packed: a row of 2 RGB pixels is 6 bytes, not padded to 8.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (gl.Build2DMipmaps(GL_TEXTURE_2D, format.m_nInternal, width, height, format.m_nFormat, GL_UNSIGNED_BYTE,
                          pixels) != 0)
    {
        Release();
        return eFAILED;
    }
    C3DTexture::CreateFromPixels(width, height, bitsPerPixel, pixels, name);
    return eOK;
}
