// What the presenting back ends (the software device and the OpenGL layer) need to know about a window:
// the client area the engine sees and where it lands in the real window. A fullscreen display mode is
// emulated on a desktop-fullscreen window: the engine sees exactly the requested size, and the frame is
// fitted to the physical window keeping its aspect ratio, with black bars around it.
#pragma once

#include "platform/win32/WinTypes.h"

struct SDL_Window;

struct SWindowPresentInfo
{
    SDL_Window* m_pWindow; // null when the handle has no real window (destroyed, or none in tests)
    int m_nClientWidth;    // the client area the engine sees
    int m_nClientHeight;
    int m_nOutputWidth; // the window's physical pixels
    int m_nOutputHeight;
    int m_nDestX, m_nDestY; // where the client area lands in the output; black outside it
    int m_nDestWidth, m_nDestHeight;
};

// Fills info for hwnd; false for a handle that is not a live window.
bool GetWindowPresentInfo(HWND hwnd, SWindowPresentInfo* info);
// Makes the window able to take an OpenGL context, once: its host window is re-created with OpenGL support,
// with the same title, place, size and state (the engine's handle stays). The attributes set with
// SDL_GL_SetAttribute beforehand choose the new host window's pixel format. False for a handle that is not a
// live window, or when the host cannot make such a window (the old one then stays).
bool MakeWindowOpenGL(HWND hwnd);
// The desktop's size; false when there is no display.
bool GetDesktopSize(int* width, int* height);
// The largest rectangle of the client's aspect ratio centred in an output of the given size.
void FitClientToOutput(int clientWidth, int clientHeight, int outputWidth, int outputHeight, int* x, int* y, int* w,
                       int* h);
