// The display: the emulated display mode, the gamma ramp, the pointer's confinement and capture, the cursor.
#include "platform/win32/WindowState.h"
#include "platform/win32/WindowSurface.h"

#include <algorithm>

namespace
{
using namespace win32_detail;

// The window a device context's gamma calls act on.
SWindow* GammaWindow(HDC dc)
{
    if (HWND hwnd = WindowFromDC(dc))
        return LookupWindow(hwnd);
    SState& state = State();
    if (SWindow* active = LookupWindow(state.m_hActive); active && active->m_bVisible)
        return active;
    for (auto& entry : state.m_Windows)
    {
        SWindow* window = entry.second.get();
        if (!window->m_bRemote && !window->m_bDestroying && window->m_bVisible)
            return window;
    }
    return nullptr;
}

// Confines the pointer to the part of the rectangle (screen coordinates) that lies over our window.
void ApplyClip()
{
    SState& state = State();
    for (auto& entry : state.m_Windows)
    {
        SWindow* window = entry.second.get();
        if (window->m_bRemote || window->m_bDestroying || !window->m_pSdlWindow)
            continue;
        if (!state.m_bCursorClipped)
        {
            SDL_SetWindowMouseRect(window->m_pSdlWindow, nullptr);
            continue;
        }
        RECT clip = state.m_rcCursorClip;
        int left = std::max<int>(clip.left - window->m_nX, 0);
        int top = std::max<int>(clip.top - window->m_nY, 0);
        int right = std::min<int>(clip.right - window->m_nX, window->m_nWidth);
        int bottom = std::min<int>(clip.bottom - window->m_nY, window->m_nHeight);
        if (right <= left || bottom <= top)
        {
            SDL_SetWindowMouseRect(window->m_pSdlWindow, nullptr);
            continue;
        }
        SDL_Rect host{left, top, right - left, bottom - top};
        SWindowPresentInfo info;
        if (window->m_bFullscreen && GetWindowPresentInfo(window->m_hWnd, &info) && window->m_nWidth > 0 &&
            window->m_nHeight > 0)
        {
            // Client coordinates to the fitted rectangle, then to host window coordinates.
            int windowWidth, windowHeight;
            SDL_GetWindowSize(window->m_pSdlWindow, &windowWidth, &windowHeight);
            double toHostX = info.m_nOutputWidth > 0 ? double(windowWidth) / info.m_nOutputWidth : 1.0;
            double toHostY = info.m_nOutputHeight > 0 ? double(windowHeight) / info.m_nOutputHeight : 1.0;
            double sx = double(info.m_nDestWidth) / window->m_nWidth;
            double sy = double(info.m_nDestHeight) / window->m_nHeight;
            host.x = static_cast<int>((info.m_nDestX + left * sx) * toHostX);
            host.y = static_cast<int>((info.m_nDestY + top * sy) * toHostY);
            host.w = std::max(1, static_cast<int>((right - left) * sx * toHostX));
            host.h = std::max(1, static_cast<int>((bottom - top) * sy * toHostY));
        }
        SDL_SetWindowMouseRect(window->m_pSdlWindow, &host);
    }
}
} // namespace

LONG ChangeDisplaySettingsW(DEVMODEW* mode, DWORD flags)
{
    SState& state = State();
    if (!mode)
    {
        state.m_bModeSet = false;
        return DISP_CHANGE_SUCCESSFUL;
    }
    const DWORD size = DM_PELSWIDTH | DM_PELSHEIGHT;
    if ((mode->dmFields & size) != size || mode->dmPelsWidth == 0 || mode->dmPelsHeight == 0 ||
        mode->dmPelsWidth > 0x7FFF || mode->dmPelsHeight > 0x7FFF)
        return DISP_CHANGE_BADMODE;
    if ((mode->dmFields & DM_BITSPERPEL) && mode->dmBitsPerPel != 16 && mode->dmBitsPerPel != 24 &&
        mode->dmBitsPerPel != 32)
        return DISP_CHANGE_BADMODE;
    if (flags & CDS_FULLSCREEN)
    {
        state.m_bModeSet = true;
        state.m_nModeWidth = static_cast<int>(mode->dmPelsWidth);
        state.m_nModeHeight = static_cast<int>(mode->dmPelsHeight);
    }
    return DISP_CHANGE_SUCCESSFUL;
}

BOOL GetDeviceGammaRamp(HDC dc, LPVOID ramp)
{
    SWindow* window = GammaWindow(dc);
    if (!window || !ramp)
        return FALSE;
    Uint16* entries = static_cast<Uint16*>(ramp);
    return SDL_GetWindowGammaRamp(window->m_pSdlWindow, entries, entries + 256, entries + 512) == 0 ? TRUE : FALSE;
}

BOOL SetDeviceGammaRamp(HDC dc, LPVOID ramp)
{
    SWindow* window = GammaWindow(dc);
    if (!window || !ramp)
        return FALSE;
    const Uint16* entries = static_cast<const Uint16*>(ramp);
    return SDL_SetWindowGammaRamp(window->m_pSdlWindow, entries, entries + 256, entries + 512) == 0 ? TRUE : FALSE;
}

BOOL ClipCursor(const RECT* rect)
{
    SState& state = State();
    if (rect)
    {
        if (state.m_bCursorClipped && state.m_rcCursorClip.left == rect->left &&
            state.m_rcCursorClip.top == rect->top && state.m_rcCursorClip.right == rect->right &&
            state.m_rcCursorClip.bottom == rect->bottom)
            return TRUE; // WM_SETCURSOR asks again on every move
        state.m_bCursorClipped = true;
        state.m_rcCursorClip = *rect;
    }
    else
    {
        if (!state.m_bCursorClipped)
            return TRUE;
        state.m_bCursorClipped = false;
    }
    ApplyClip();
    return TRUE;
}

BOOL GetClipCursor(RECT* rect)
{
    if (!rect)
        return FALSE;
    SState& state = State();
    if (state.m_bCursorClipped)
        *rect = state.m_rcCursorClip;
    else
        SetRect(rect, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return TRUE;
}

HWND SetCapture(HWND hwnd)
{
    SState& state = State();
    HWND old = state.m_hCapture;
    if (!LookupWindow(hwnd))
        return old;
    state.m_hCapture = hwnd;
    // Only possible while one of our windows has the focus; mouse messages follow the capture either way.
    SDL_CaptureMouse(SDL_TRUE);
    return old;
}

BOOL ReleaseCapture()
{
    SState& state = State();
    if (state.m_hCapture)
    {
        state.m_hCapture = nullptr;
        SDL_CaptureMouse(SDL_FALSE);
    }
    return TRUE;
}

HWND GetCapture()
{
    return State().m_hCapture;
}

int ShowCursor(BOOL show)
{
    SState& state = State();
    state.m_nCursorCount += show ? 1 : -1;
    if (state.m_bVideo)
        SDL_ShowCursor(state.m_nCursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return state.m_nCursorCount;
}
