#include "engine/3d/opengl/3DEngineOpenGL.h"

#include "engine/3d/opengl/3DCameraOpenGL.h"
#include "engine/3d/opengl/3DObjectIndexOpenGL.h"
#include "engine/3d/opengl/3DObjectOpenGL.h"
#include "engine/3d/opengl/3DShaderOpenGL.h"
#include "engine/3d/opengl/3DStencilShadowOpenGL.h"
#include "engine/3d/opengl/3DTextureOpenGL.h"
#include "engine/3d/opengl/GLFunctions.h"
#include "engine/core/3DMath.h"
#include "base/FormatText.h"
#include "engine/core/Log.h"
#include "engine/core/Modules.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

#include <cstring>
#include <new>

namespace
{
// The renderer's own row of the descriptor table.
constexpr uint32_t kRendererId = 4;

// One decimal number as "%d" reads it: blanks, a sign, digits; saturating instead of overflowing.
bool ReadNumber(const char*& s, int64_t* value)
{
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v')
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    if (*s < '0' || *s > '9')
        return false;
    int64_t n = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        n = n < (int64_t(1) << 40) ? n * 10 + (*s - '0') : n;
    *value = negative ? -n : n;
    return true;
}

// "%d.%d.%d" (fields 3) or "%d.%d" (fields 2) as the C library matches them.
bool MatchVersion(const char* s, int fields, int64_t* major, int64_t* minor)
{
    int64_t third;
    if (!ReadNumber(s, major) || *s++ != '.' || !ReadNumber(s, minor))
        return false;
    return fields == 2 || (*s++ == '.' && ReadNumber(s, &third));
}

uint32_t AsUnsigned(int64_t n)
{
    // What an int read by "%d" becomes when it is compared as unsigned.
    const int32_t clamped = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : int32_t(n);
    return uint32_t(clamped);
}
} // namespace

bool ParseGLVersion(const char* version, uint32_t* major, uint32_t* minor)
{
    if (!version)
        return false;
    int64_t a, b;
    if (!MatchVersion(version, 3, &a, &b) && !MatchVersion(version, 2, &a, &b))
        return false;
    *major = AsUnsigned(a);
    *minor = AsUnsigned(b);
    return true;
}

C3DEngineOpenGL::C3DEngineOpenGL(SSharedInfos* sharedInfos) : C3DEngine(sharedInfos)
{
    m_Data.m_pGL = GetIdleGLFunctions();
    m_Data.m_pRenderer = this;
    sharedInfos->m_pRendererData = &m_Data;
}

C3DEngineOpenGL::~C3DEngineOpenGL()
{
    if (m_Data.m_hGLRC)
        wglDeleteContext(m_Data.m_hGLRC);
    if (m_Data.m_hDC)
        ReleaseDC(m_Data.m_hWnd, m_Data.m_hDC);
    m_Data.m_pGL = GetIdleGLFunctions();
    if (m_pSharedInfos->m_pRendererData == &m_Data)
        m_pSharedInfos->m_pRendererData = nullptr;
}

RESULT C3DEngineOpenGL::NoDevice()
{
    SSharedInfos* si = m_pSharedInfos;
    FormatText(si->m_szErrorText, u"No compatible %s was found", g_RendererDescriptors[kRendererId].m_szLongName);
    LogMessage(si->m_szLogPath, 0, u"# C3DEngineDX81::Load failed! %s\n", si->m_szErrorText);
    si->m_LastResult = eNO_DEVICE;
    return eNO_DEVICE;
}

bool C3DEngineOpenGL::MakeContextCurrent()
{
    if (!wglMakeCurrent(m_Data.m_hDC, m_Data.m_hGLRC))
        return false;
    // The interval belongs to the window's surface, so it is set again on every window; a driver that
    // refuses it swaps as it likes.
    wglSwapIntervalEXT(m_pSharedInfos->m_bVSync ? 1 : 0);
    return true;
}

RESULT C3DEngineOpenGL::Load(HWND window)
{
    SSharedInfos* si = m_pSharedInfos;
    if (Failed(
            SetDisplayMode(window, si->m_wVirtualWidth, si->m_wVirtualHeight, si->m_bFullscreen, si->m_nColorDepth, 0)))
        return eFAILED;

    if (!m_Data.m_hGLRC)
        m_Data.m_hGLRC = wglCreateContext(m_Data.m_hDC);
    if (!m_Data.m_hGLRC || !MakeContextCurrent())
        return NoDevice();
    // GLEW loads the GL entry points before it looks for a GLX display, which EGL contexts (SDL's offscreen
    // driver, Wayland) do not have: that answer still leaves every entry point loaded.
    const GLenum glew = glewInit();
    if (glew != GLEW_OK && glew != GLEW_ERROR_NO_GLX_DISPLAY)
        return NoDevice();
    m_Data.m_bGlewReady = 1;

    if (RESULT r = Attach(GetGLFunctions()); Failed(r))
        return r;
    return Failed(C3DEngine::Load(window)) ? eFAILED : eOK;
}

RESULT C3DEngineOpenGL::Attach(const SGLFunctions* functions)
{
    SSharedInfos* si = m_pSharedInfos;
    m_Data.m_pGL = functions ? functions : GetIdleGLFunctions();
    const SGLFunctions& gl = *m_Data.m_pGL;

    if (!m_pCamera)
    {
        m_pCamera = new (std::nothrow) C3DCameraOpenGL(si);
        if (!m_pCamera)
        {
            si->m_LastResult = eOUT_OF_MEMORY;
            return eOUT_OF_MEMORY;
        }
        if (Failed(m_pCamera->Init()))
            return eFAILED;
    }

    const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    LogMessage(si->m_szLogPath, 0, u"# OpenGL implementation (%S)\n", version ? version : "");
    uint32_t major, minor;
    m_Data.m_bGL14 = 0;
    if (ParseGLVersion(version, &major, &minor))
        m_Data.m_bGL14 = major > 1 || (major == 1 && minor >= 4);
    const char* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    m_Data.m_bMultitexture = extensions && std::strstr(extensions, "GL_ARB_multitexture") ? 1 : 0;

    gl.Fogi(GL_FOG_MODE, GL_LINEAR);
    gl.Hint(GL_FOG_HINT, GL_NICEST);
    gl.ShadeModel(GL_SMOOTH);
    gl.Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    gl.Enable(GL_POINT_SMOOTH);
    gl.TexEnvf(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, 1.0f);

    GLint size = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    const uint32_t limit = size > 0 ? uint32_t(size) : 0;
    si->m_dwMaxTextureWidth = si->m_dwMaxTextureHeight = limit;
    si->m_dwTextureWidthLimit = si->m_dwTextureHeightLimit = limit;
    return eOK;
}

RESULT C3DEngineOpenGL::Unload()
{
    RESULT result = eOK;
    if (Failed(ReleaseDeviceObjects(0)))
        result = eFAILED;
    if (m_Data.m_hGLRC)
    {
        if (!wglDeleteContext(m_Data.m_hGLRC))
            result = eFAILED;
        m_Data.m_hGLRC = nullptr;
    }
    // Without a context the resources' releases are no GL calls; every resource is released all the same.
    m_Data.m_pGL = GetIdleGLFunctions();
    if (Failed(C3DEngine::Unload()))
        result = eFAILED;
    return result;
}

RESULT C3DEngineOpenGL::SetupPixelFormat(HWND window)
{
    SSharedInfos* si = m_pSharedInfos;
    HDC dc = GetDC(window);
    if (!dc)
    {
        si->m_LastResult = eNO_DEVICE;
        return eNO_DEVICE;
    }
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_STEREO_DONTCARE;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cRedBits = 8;
    pfd.cRedShift = 16;
    pfd.cGreenBits = 8;
    pfd.cGreenShift = 8;
    pfd.cBlueBits = 8;
    pfd.cBlueShift = 0;
    pfd.cAccumBits = 64;
    pfd.cAccumRedBits = 16;
    pfd.cAccumGreenBits = 16;
    pfd.cAccumBlueBits = 16;
    pfd.cDepthBits = 32;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    RESULT result = eFAILED;
    const int format = ChoosePixelFormat(dc, &pfd);
    if (format && SetPixelFormat(dc, format, &pfd))
    {
        DescribePixelFormat(dc, format, sizeof pfd, &pfd);
        // Palette-based displays are not served.
        if (!(pfd.dwFlags & PFD_NEED_PALETTE) && pfd.iPixelType == PFD_TYPE_RGBA)
            result = eOK;
    }
    ReleaseDC(window, dc);
    return result;
}

RESULT C3DEngineOpenGL::SetDisplayMode(HWND window, uint16_t width, uint16_t height, uint8_t fullscreen,
                                       uint8_t colorDepth, uint8_t restore)
{
    SSharedInfos* si = m_pSharedInfos;
    const HWND previous = m_Data.m_hWnd;
    m_Data.m_hWnd = window;
    if (!window)
    {
        si->m_LastResult = eNOT_REGISTERED;
        return eNOT_REGISTERED;
    }
    if (fullscreen)
    {
        DEVMODEW mode{};
        mode.dmSize = sizeof mode;
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        mode.dmBitsPerPel = colorDepth;
        mode.dmPelsWidth = width;
        mode.dmPelsHeight = height;
        // A mode the display refuses is no error: the game goes on in a window.
        if (ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL)
            fullscreen = 0;
    }
    if (Failed(SetupPixelFormat(window)))
        return eFAILED;
    // A device context still held from the previous window is given back first.
    if (m_Data.m_hDC)
        ReleaseDC(previous, m_Data.m_hDC);
    m_Data.m_hDC = GetDC(window);
    if (!m_Data.m_hDC || (m_Data.m_hGLRC && !MakeContextCurrent()))
    {
        si->m_LastResult = eNO_DEVICE;
        return eNO_DEVICE;
    }
    return Failed(C3DEngine::SetDisplayMode(window, width, height, fullscreen, colorDepth, restore)) ? eFAILED : eOK;
}

RESULT C3DEngineOpenGL::ReleaseDeviceObjects(uint8_t release)
{
    if (Failed(C3DEngine::ReleaseDeviceObjects(release)))
        return eFAILED;
    if (m_pSharedInfos->m_bFullscreen)
        ChangeDisplaySettingsW(nullptr, 0);
    if (!wglMakeCurrent(nullptr, nullptr))
        return eFAILED;
    if (m_Data.m_hDC)
        ReleaseDC(m_Data.m_hWnd, m_Data.m_hDC);
    m_Data.m_hDC = nullptr;
    return eOK;
}

RESULT C3DEngineOpenGL::SetLight(uint32_t index)
{
    SSharedInfos* si = m_pSharedInfos;
    if (index >= uint32_t(kLightCount))
        return eFAILED;
    const SGLFunctions& gl = *m_Data.m_pGL;
    SLightInfos& light = si->m_Lights[index];
    const GLenum id = GL_LIGHT0 + index;
    if (!light.m_bEnabled)
    {
        gl.Disable(id);
        return eOK;
    }
    gl.Enable(id);
    const GLfloat ambient[4] = {light.m_fAmbient, light.m_fAmbient, light.m_fAmbient, 1.0f};
    const GLfloat diffuse[4] = {light.m_fDiffuse, light.m_fDiffuse, light.m_fDiffuse, 1.0f};
    const GLfloat specular[4] = {light.m_fSpecular, light.m_fSpecular, light.m_fSpecular, 1.0f};
    gl.Lightfv(id, GL_AMBIENT, ambient);
    gl.Lightfv(id, GL_DIFFUSE, diffuse);
    gl.Lightfv(id, GL_SPECULAR, specular);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    gl.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, 25.0f);
    const GLfloat emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    gl.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    gl.Lightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
    gl.Lightf(id, GL_LINEAR_ATTENUATION, 0.0f);
    gl.Lightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);

    GLfloat position[4];
    if (light.m_dwType)
    {
        light.m_fExtra[0] = light.m_fExtra[1] = light.m_fExtra[2] = 0.0f;
        position[0] = light.m_fPosX;
        position[1] = light.m_fPosY;
        position[2] = light.m_fPosZ;
        position[3] = 1.0f;
    }
    else
    {
        // A directional light shines from its position towards the origin; GL takes the direction to it.
        const float p[3] = {light.m_fPosX, light.m_fPosY, light.m_fPosZ};
        si->m_p3DMath->Vec3Normalize(light.m_fExtra, p);
        position[0] = light.m_fExtra[0];
        position[1] = light.m_fExtra[1];
        position[2] = light.m_fExtra[2];
        position[3] = 0.0f;
    }
    gl.Lightfv(id, GL_POSITION, position);
    return eOK;
}

RESULT C3DEngineOpenGL::FogingInit()
{
    const SSharedInfos* si = m_pSharedInfos;
    const SGLFunctions& gl = *m_Data.m_pGL;
    const uint32_t c = si->m_Fog.m_dwColor;
    gl.Fogfv(GL_FOG_COLOR, ColorFloats(c).m_f);
    gl.Fogf(GL_FOG_START, si->m_Fog.m_fStart);
    gl.Fogf(GL_FOG_END, si->m_Fog.m_fEnd);
    gl.Fogf(GL_FOG_DENSITY, si->m_Fog.m_fDensity);
    return eOK;
}

RESULT C3DEngineOpenGL::PointSpriteInit()
{
    const SSharedInfos* si = m_pSharedInfos;
    const SGLFunctions& gl = *m_Data.m_pGL;
    if (!m_Data.m_bGL14 || !gl.PointParameterfv || !gl.PointParameterf)
        return eOK;
    gl.PointParameterfv(GL_POINT_DISTANCE_ATTENUATION, si->m_fPointSpriteAtten);
    gl.PointParameterf(GL_POINT_SIZE_MAX, si->m_fPointSpriteMax);
    gl.PointParameterf(GL_POINT_SIZE_MIN, si->m_fPointSpriteMin);
    return eOK;
}

RESULT C3DEngineOpenGL::BeginScene()
{
    Clear();
    const SGLFunctions& gl = *m_Data.m_pGL;
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadMatrixf(m_pSharedInfos->m_matViewInverse);
    if (m_pCamera)
        m_pCamera->ApplyProjection();
    FogingInit();
    LightingInit(-1);
    C3DEngine::BeginScene();
    return eOK;
}

RESULT C3DEngineOpenGL::EndScene()
{
    SwapBuffers(m_Data.m_hDC);
    C3DEngine::EndScene();
    return eOK;
}

void C3DEngineOpenGL::Clear()
{
    const SGLFunctions& gl = *m_Data.m_pGL;
    const uint32_t c = m_pSharedInfos->m_dwClearColor;
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LESS);
    gl.DepthMask(GL_TRUE);
    const SColorFloats color = ColorFloats(c);
    gl.ClearColor(color.m_f[0], color.m_f[1], color.m_f[2], color.m_f[3]);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

RESULT C3DEngineOpenGL::CheckCaps()
{
    return eOK;
}

C3DObject* C3DEngineOpenGL::NewObject(uint32_t format)
{
    SSharedInfos* si = m_pSharedInfos;
    switch (format)
    {
    case 1:
        return new (std::nothrow) C3DObjectOpenGLLitTex(si);
    case 2:
        return new (std::nothrow) C3DObjectOpenGLLitTex2(si);
    case 3:
        return new (std::nothrow) C3DObjectOpenGLColor(si);
    case 4:
        return new (std::nothrow) C3DObjectOpenGLColorTex(si);
    default:
        return nullptr;
    }
}

C3DObjectIndex* C3DEngineOpenGL::NewObjectIndex(uint32_t type)
{
    if (type == INDEX_16)
        return new (std::nothrow) C3DObjectIndex16OpenGL(m_pSharedInfos);
    if (type == INDEX_32)
        return new (std::nothrow) C3DObjectIndex32OpenGL(m_pSharedInfos);
    return nullptr;
}

C3DTexture* C3DEngineOpenGL::NewTexture()
{
    return new (std::nothrow) C3DTextureOpenGL(m_pSharedInfos);
}

C3DShader* C3DEngineOpenGL::NewShader()
{
    return new (std::nothrow) C3DShaderOpenGL(m_pSharedInfos);
}

C3DStencilShadow* C3DEngineOpenGL::NewStencilShadow()
{
    return new (std::nothrow) C3DStencilShadowOpenGL(m_pSharedInfos);
}

CEngineObject* CreateRendererOpenGL(SSharedInfos* sharedInfos)
{
    return new (std::nothrow) C3DEngineOpenGL(sharedInfos);
}
