#include "platform/gl/WinGL.h"

#include "platform/win32/WinUser.h"
#include "platform/win32/WindowSurface.h"

#include <SDL.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <new>
#include <set>

// A rendering context: SDL's context, the window it is current on and the offscreen framebuffer that stands
// for an emulated display mode's screen.
struct HGLRC__
{
    SDL_GLContext m_pContext = nullptr;
    HWND m_hWnd = nullptr;        // the window it was last made current on
    bool m_bCanOffscreen = false; // the driver has framebuffer objects
    bool m_bOffscreen = false;    // frames go to the framebuffer below
    GLuint m_nFramebuffer = 0;    // colour RGBA8, depth 24 and stencil 8, the client area's size
    GLuint m_nColorBuffer = 0;
    GLuint m_nDepthStencilBuffer = 0;
    int m_nWidth = 0, m_nHeight = 0; // of the framebuffer
};

namespace
{
// The framebuffer-object entry points (OpenGL 3.0 and GL_ARB_framebuffer_object), loaded once.
struct SFramebufferFunctions
{
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;

    bool Complete() const
    {
        return GenFramebuffers && DeleteFramebuffers && BindFramebuffer && GenRenderbuffers && DeleteRenderbuffers &&
               BindRenderbuffer && RenderbufferStorage && FramebufferRenderbuffer && CheckFramebufferStatus &&
               BlitFramebuffer;
    }
};

SFramebufferFunctions g_Fbo;
bool g_bFboLoaded = false;
std::set<HGLRC> g_Contexts;

// The one pixel format every window offers.
constexpr int kPixelFormat = 1;

// SDL unloads the GL library with the last GL window, which would take the contexts with it (Alt+Enter
// destroys the window before it makes the next one). The layer keeps its own hold for the process's life.
bool HoldGLLibrary()
{
    static const bool held = SDL_GL_LoadLibrary(nullptr) == 0;
    return held;
}

template <class F> void LoadFunction(F& f, const char* name)
{
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

void LoadFramebufferFunctions()
{
    if (g_bFboLoaded)
        return;
    g_bFboLoaded = true;
    LoadFunction(g_Fbo.GenFramebuffers, "glGenFramebuffers");
    LoadFunction(g_Fbo.DeleteFramebuffers, "glDeleteFramebuffers");
    LoadFunction(g_Fbo.BindFramebuffer, "glBindFramebuffer");
    LoadFunction(g_Fbo.GenRenderbuffers, "glGenRenderbuffers");
    LoadFunction(g_Fbo.DeleteRenderbuffers, "glDeleteRenderbuffers");
    LoadFunction(g_Fbo.BindRenderbuffer, "glBindRenderbuffer");
    LoadFunction(g_Fbo.RenderbufferStorage, "glRenderbufferStorage");
    LoadFunction(g_Fbo.FramebufferRenderbuffer, "glFramebufferRenderbuffer");
    LoadFunction(g_Fbo.CheckFramebufferStatus, "glCheckFramebufferStatus");
    LoadFunction(g_Fbo.BlitFramebuffer, "glBlitFramebuffer");
}

// Whether the context current now has framebuffer objects with a packed depth-stencil format.
bool CurrentContextHasFramebuffers()
{
    if (!g_Fbo.Complete())
        return false;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version && version[0] >= '3' && version[0] <= '9' && version[1] == '.')
        return true;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, "GL_ARB_framebuffer_object");
}

HGLRC Registered(HGLRC context)
{
    return context && g_Contexts.count(context) ? context : nullptr;
}

// The live window of a device context, with what presenting into it needs.
bool WindowOfDC(HDC dc, HWND* hwnd, SWindowPresentInfo* info)
{
    *hwnd = dc ? WindowFromDC(dc) : nullptr;
    return *hwnd && GetWindowPresentInfo(*hwnd, info) && info->m_pWindow;
}

bool IsGLWindow(const SWindowPresentInfo& info)
{
    return (SDL_GetWindowFlags(info.m_pWindow) & SDL_WINDOW_OPENGL) != 0;
}

void FreeFramebuffer(HGLRC context)
{
    if (context->m_nFramebuffer)
        g_Fbo.DeleteFramebuffers(1, &context->m_nFramebuffer);
    if (context->m_nColorBuffer)
        g_Fbo.DeleteRenderbuffers(1, &context->m_nColorBuffer);
    if (context->m_nDepthStencilBuffer)
        g_Fbo.DeleteRenderbuffers(1, &context->m_nDepthStencilBuffer);
    context->m_nFramebuffer = context->m_nColorBuffer = context->m_nDepthStencilBuffer = 0;
    context->m_nWidth = context->m_nHeight = 0;
}

// (Re)makes the offscreen framebuffer at the given size; false when the driver cannot.
bool MakeFramebuffer(HGLRC context, int width, int height)
{
    if (context->m_nFramebuffer && context->m_nWidth == width && context->m_nHeight == height)
        return true;
    FreeFramebuffer(context);
    g_Fbo.GenFramebuffers(1, &context->m_nFramebuffer);
    g_Fbo.GenRenderbuffers(1, &context->m_nColorBuffer);
    g_Fbo.GenRenderbuffers(1, &context->m_nDepthStencilBuffer);
    g_Fbo.BindRenderbuffer(GL_RENDERBUFFER, context->m_nColorBuffer);
    g_Fbo.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    g_Fbo.BindRenderbuffer(GL_RENDERBUFFER, context->m_nDepthStencilBuffer);
    g_Fbo.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    g_Fbo.BindRenderbuffer(GL_RENDERBUFFER, 0);
    g_Fbo.BindFramebuffer(GL_FRAMEBUFFER, context->m_nFramebuffer);
    g_Fbo.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, context->m_nColorBuffer);
    g_Fbo.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, context->m_nDepthStencilBuffer);
    g_Fbo.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  context->m_nDepthStencilBuffer);
    if (g_Fbo.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        g_Fbo.BindFramebuffer(GL_FRAMEBUFFER, 0);
        FreeFramebuffer(context);
        return false;
    }
    context->m_nWidth = width;
    context->m_nHeight = height;
    return true;
}

// Points the current context's drawing at the window or, for an emulated mode, at a framebuffer of the
// client area's size. The window's size may change between frames, so this runs after every swap too.
void SelectFramebuffer(HGLRC context, const SWindowPresentInfo& info)
{
    const bool emulated = info.m_nClientWidth > 0 && info.m_nClientHeight > 0 &&
                          (info.m_nClientWidth != info.m_nOutputWidth || info.m_nClientHeight != info.m_nOutputHeight);
    if (emulated && context->m_bCanOffscreen && MakeFramebuffer(context, info.m_nClientWidth, info.m_nClientHeight))
    {
        g_Fbo.BindFramebuffer(GL_FRAMEBUFFER, context->m_nFramebuffer);
        context->m_bOffscreen = true;
        return;
    }
    if (context->m_bOffscreen)
        g_Fbo.BindFramebuffer(GL_FRAMEBUFFER, 0);
    context->m_bOffscreen = false;
}

// Scales the offscreen frame into the window's fitted rectangle, black around it.
void PresentFramebuffer(HGLRC context, const SWindowPresentInfo& info)
{
    // The blit obeys the scissor test and the clear the colour mask; both belong to the renderer.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g_Fbo.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    g_Fbo.BindFramebuffer(GL_READ_FRAMEBUFFER, context->m_nFramebuffer);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The fitted rectangle is given from the top; the window's rows count from the bottom.
    const int y0 = info.m_nOutputHeight - info.m_nDestY - info.m_nDestHeight;
    const bool sameSize = info.m_nDestWidth == context->m_nWidth && info.m_nDestHeight == context->m_nHeight;
    g_Fbo.BlitFramebuffer(0, 0, context->m_nWidth, context->m_nHeight, info.m_nDestX, y0,
                          info.m_nDestX + info.m_nDestWidth, y0 + info.m_nDestHeight, GL_COLOR_BUFFER_BIT,
                          sameSize ? GL_NEAREST : GL_LINEAR);
    g_Fbo.BindFramebuffer(GL_FRAMEBUFFER, context->m_nFramebuffer);
    glPopAttrib();
}

HGLRC CurrentContext()
{
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (!current)
        return nullptr;
    for (HGLRC context : g_Contexts)
        if (context->m_pContext == current)
            return context;
    return nullptr;
}

// The pixel format every window offers.
void DescribeFormat(PIXELFORMATDESCRIPTOR* pfd)
{
    std::memset(pfd, 0, sizeof *pfd);
    pfd->nSize = sizeof *pfd;
    pfd->nVersion = 1;
    pfd->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd->iPixelType = PFD_TYPE_RGBA;
    pfd->cColorBits = 32;
    pfd->cRedBits = 8;
    pfd->cRedShift = 16;
    pfd->cGreenBits = 8;
    pfd->cGreenShift = 8;
    pfd->cBlueBits = 8;
    pfd->cBlueShift = 0;
    pfd->cAlphaBits = 8;
    pfd->cAlphaShift = 24;
    pfd->cDepthBits = 24;
    pfd->cStencilBits = 8;
    pfd->iLayerType = PFD_MAIN_PLANE;
}
} // namespace

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor)
{
    if (!descriptor || !WindowFromDC(dc))
        return 0;
    const DWORD needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if (descriptor->iPixelType != PFD_TYPE_RGBA || (descriptor->dwFlags & needed) != needed)
        return 0;
    return kPixelFormat;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*)
{
    HWND hwnd = WindowFromDC(dc);
    if (!hwnd || format != kPixelFormat || !HoldGLLibrary())
        return FALSE;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, 0);
    return MakeWindowOpenGL(hwnd) ? TRUE : FALSE;
}

int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* descriptor)
{
    if (!WindowFromDC(dc) || format != kPixelFormat)
        return 0;
    if (descriptor && size >= sizeof *descriptor)
        DescribeFormat(descriptor);
    return kPixelFormat;
}

BOOL SwapBuffers(HDC dc)
{
    HWND hwnd;
    SWindowPresentInfo info;
    if (!WindowOfDC(dc, &hwnd, &info) || !IsGLWindow(info))
        return FALSE;
    HGLRC context = CurrentContext();
    const bool ours = context && context->m_hWnd == hwnd;
    if (ours && context->m_bOffscreen)
        PresentFramebuffer(context, info);
    SDL_GL_SwapWindow(info.m_pWindow);
    if (ours && GetWindowPresentInfo(hwnd, &info))
        SelectFramebuffer(context, info);
    return TRUE;
}

HGLRC wglCreateContext(HDC dc)
{
    HWND hwnd;
    SWindowPresentInfo info;
    if (!WindowOfDC(dc, &hwnd, &info) || !IsGLWindow(info))
        return nullptr;
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext created = SDL_GL_CreateContext(info.m_pWindow);
    if (!created)
        return nullptr;
    HGLRC context = new (std::nothrow) HGLRC__;
    if (!context)
    {
        SDL_GL_DeleteContext(created);
        SDL_GL_MakeCurrent(previousWindow, previous);
        return nullptr;
    }
    context->m_pContext = created;
    // SDL made the new context current: the driver's abilities are read from it.
    LoadFramebufferFunctions();
    context->m_bCanOffscreen = CurrentContextHasFramebuffers();
    g_Contexts.insert(context);
    SDL_GL_MakeCurrent(previousWindow, previous);
    return context;
}

BOOL wglMakeCurrent(HDC dc, HGLRC context)
{
    if (!context)
    {
        // Nothing current (or no video at all) is already the state asked for.
        if (!SDL_GL_GetCurrentContext())
            return TRUE;
        return SDL_GL_MakeCurrent(nullptr, nullptr) == 0 ? TRUE : FALSE;
    }
    if (!Registered(context))
        return FALSE;
    HWND hwnd;
    SWindowPresentInfo info;
    if (!WindowOfDC(dc, &hwnd, &info) || !IsGLWindow(info))
        return FALSE;
    if (SDL_GL_MakeCurrent(info.m_pWindow, context->m_pContext) != 0)
        return FALSE;
    context->m_hWnd = hwnd;
    SelectFramebuffer(context, info);
    return TRUE;
}

BOOL wglDeleteContext(HGLRC context)
{
    if (!Registered(context))
        return FALSE;
    if (SDL_GL_GetCurrentContext() == context->m_pContext)
        SDL_GL_MakeCurrent(nullptr, nullptr);
    // The framebuffer and everything else the context holds go with it.
    SDL_GL_DeleteContext(context->m_pContext);
    g_Contexts.erase(context);
    delete context;
    return TRUE;
}

HGLRC wglGetCurrentContext()
{
    return CurrentContext();
}

BOOL wglSwapIntervalEXT(int interval)
{
    if (!CurrentContext())
        return FALSE;
    return SDL_GL_SetSwapInterval(interval) == 0 ? TRUE : FALSE;
}
