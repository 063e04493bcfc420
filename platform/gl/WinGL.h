// The window-system part of OpenGL that the OpenGL renderer calls: pixel formats, rendering contexts and the
// buffer swap, shaped like WGL and GDI, over SDL2's OpenGL context. OpenGL itself (and GLEW for its entry
// points) is called directly.
//
// A window offers one pixel format: RGBA with 8 bits per channel, a 24-bit depth and an 8-bit stencil buffer,
// double buffered, without accumulation buffer, in the compatibility profile. Setting it makes the window
// GL-capable. A context made current on a window draws either straight into it or, when the client area the
// engine sees differs from the window's pixels (an emulated fullscreen mode), into an offscreen framebuffer of
// the client area's size with the same depth and stencil buffers; SwapBuffers then scales that frame into the
// window keeping its aspect ratio, with black bars. A context outlives its windows: made current on a new
// window (Alt+Enter makes one), it keeps its textures and lists.
#pragma once

#include "platform/win32/WinTypes.h"

struct HGLRC__;
using HGLRC = HGLRC__*;

// The pixel format descriptor, in its 40-byte layout.
struct PIXELFORMATDESCRIPTOR
{
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "PIXELFORMATDESCRIPTOR keeps its 40-byte layout");

// dwFlags.
constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
constexpr DWORD PFD_STEREO = 0x00000002;
constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
constexpr DWORD PFD_NEED_PALETTE = 0x00000080;
constexpr DWORD PFD_STEREO_DONTCARE = 0x80000000;
// iPixelType and iLayerType.
constexpr BYTE PFD_TYPE_RGBA = 0;
constexpr BYTE PFD_TYPE_COLORINDEX = 1;
constexpr BYTE PFD_MAIN_PLANE = 0;

// The number (1 or more) of the window's pixel format closest to the request; 0 when none can draw OpenGL
// into a window in RGBA.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor);
// Gives the device context's window the pixel format; a window keeps the first format it was given.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
// Describes pixel format number format into descriptor (when it is given and size is large enough); returns
// the number of formats, 0 for a format that does not exist.
int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* descriptor);
// Shows the frame drawn into the current context's window.
BOOL SwapBuffers(HDC dc);

// A new rendering context for the device context's window, which must have a pixel format; the context that
// was current stays current.
HGLRC wglCreateContext(HDC dc);
// Makes the context current on the device context's window; (null, null) makes no context current.
BOOL wglMakeCurrent(HDC dc, HGLRC context);
// Deletes a context and everything it holds; when it was current, none is current afterwards.
BOOL wglDeleteContext(HGLRC context);
// The context current on this thread, null when none.
HGLRC wglGetCurrentContext();
// Swaps wait for interval vertical blanks (0: never wait) in the current context; FALSE when the driver
// refuses the interval.
BOOL wglSwapIntervalEXT(int interval);
