// Window classes and windows over SDL windows: creation, showing, activation and focus, rectangles,
// properties and device contexts.
#include "base/Text.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/WindowState.h"
#include "platform/win32/WindowSurface.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace win32_detail
{
namespace
{
// Handles that are not windows of ours: fixed values below the first window id.
HWND const kDesktopWindow = reinterpret_cast<HWND>(uintptr_t(0x10));
HDC const kScreenDC = reinterpret_cast<HDC>(uintptr_t(0x20));
HCURSOR const kArrowCursor = reinterpret_cast<HCURSOR>(uintptr_t(0x30));
HICON const kProgramIcon = reinterpret_cast<HICON>(uintptr_t(0x40));
HGDIOBJ const kBlackBrush = reinterpret_cast<HGDIOBJ>(uintptr_t(0x50));

uintptr_t HandleValue(const void* handle)
{
    return reinterpret_cast<uintptr_t>(handle);
}

SClass* FindClass(const char16_t* name)
{
    if (!name || IS_INTRESOURCE(name))
        return nullptr;
    for (SClass& c : State().m_Classes)
        if (SameName(c.m_strName, name))
            return &c;
    return nullptr;
}

bool IsFullscreenStyle(DWORD style)
{
    return (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION && !(style & WS_CHILD);
}

void SendSize(HWND hwnd)
{
    SWindow* window = LookupWindow(hwnd);
    if (!window || window->m_bMinimized || window->m_nWidth <= 0 || window->m_nHeight <= 0)
        return;
    window->m_bSized = true;
    SendToWindow(hwnd, WM_SIZE, window->m_bMaximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(window->m_nWidth), static_cast<WORD>(window->m_nHeight)));
}

// Shows a hidden window; the first show sends WM_SIZE, and unless asked not to, the window is activated.
void ShowHidden(HWND hwnd, bool activate)
{
    SWindow* window = LookupWindow(hwnd);
    if (!window)
        return;
    window->m_bVisible = true;
    SDL_ShowWindow(window->m_pSdlWindow);
    if (activate)
        ActivateWindow(hwnd);
    window = LookupWindow(hwnd);
    if (window && !window->m_bSized)
        SendSize(hwnd);
}

void Minimize(HWND hwnd)
{
    SWindow* window = LookupWindow(hwnd);
    if (!window || window->m_bMinimized)
        return;
    window->m_bMinimized = true;
    window->m_bVisible = true;
    SDL_MinimizeWindow(window->m_pSdlWindow);
    // A minimised window gives up the activation, as on Win32.
    DeactivateWindow(hwnd);
}

void Restore(HWND hwnd, bool activate)
{
    SWindow* window = LookupWindow(hwnd);
    if (!window)
        return;
    bool wasMinimized = window->m_bMinimized;
    bool wasMaximized = window->m_bMaximized;
    window->m_bMinimized = false;
    window->m_bMaximized = false;
    window->m_bVisible = true;
    SDL_ShowWindow(window->m_pSdlWindow);
    if (wasMinimized || wasMaximized)
        SDL_RestoreWindow(window->m_pSdlWindow);
    if (activate)
        ActivateWindow(hwnd);
    window = LookupWindow(hwnd);
    if (window && (wasMinimized || !window->m_bSized))
        SendSize(hwnd);
}

// Resizes the client area the engine sees; a windowed host window follows it.
void ResizeClient(HWND hwnd, int width, int height)
{
    SWindow* window = LookupWindow(hwnd);
    if (!window)
        return;
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == window->m_nWidth && height == window->m_nHeight)
        return;
    window->m_nWidth = width;
    window->m_nHeight = height;
    if (!window->m_bFullscreen)
        SDL_SetWindowSize(window->m_pSdlWindow, width, height);
    if (window->m_bVisible)
        SendSize(hwnd);
}

void DestroyRemote(SWindow* window)
{
    if (window->m_nRemoteSocket >= 0)
        close(window->m_nRemoteSocket);
    State().m_Windows.erase(HandleValue(window->m_hWnd));
}
} // namespace

SState& State()
{
    static SState state;
    return state;
}

bool EnsureVideo()
{
    SState& state = State();
    if (state.m_bVideoTried)
        return state.m_bVideo;
    state.m_bVideoTried = true;
    // The engine decides what losing the focus does to a fullscreen window, and when the program ends.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A window surface is the window system's own framebuffer, never a hidden GL renderer that would share
    // the window with the OpenGL renderer's context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    state.m_bVideo = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!state.m_bVideo)
    {
        fprintf(stderr, "# No window can be shown: %s\n", SDL_GetError());
        return false;
    }
    // Where no display answers, SDL falls back on a driver that shows nothing. A program nobody can see is
    // no use to the player, so that driver is taken only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
    if (invisible && !SDL_GetHint(SDL_HINT_VIDEODRIVER))
    {
        const char* x11 = getenv("DISPLAY");
        const char* wayland = getenv("WAYLAND_DISPLAY");
        if ((!x11 || !x11[0]) && (!wayland || !wayland[0]))
            fprintf(stderr, "# No display: neither DISPLAY nor WAYLAND_DISPLAY is set, so no window can be shown "
                            "(SDL_VIDEODRIVER=offscreen runs without one).\n");
        else
            fprintf(stderr,
                    "# No display could be opened (DISPLAY=\"%s\", WAYLAND_DISPLAY=\"%s\"), so no window "
                    "can be shown.\n",
                    x11 ? x11 : "", wayland ? wayland : "");
        fflush(stderr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        state.m_bVideo = false;
    }
    return state.m_bVideo;
}

bool SameName(const std::u16string& a, const char16_t* b)
{
    return b && WStrCompareNoCase(a.c_str(), b) == 0;
}

SWindow* LookupAnyWindow(HWND hwnd)
{
    auto& windows = State().m_Windows;
    auto it = windows.find(HandleValue(hwnd));
    if (it == windows.end() || it->second->m_bDestroying)
        return nullptr;
    return it->second.get();
}

SWindow* LookupWindow(HWND hwnd)
{
    SWindow* window = LookupAnyWindow(hwnd);
    return window && !window->m_bRemote ? window : nullptr;
}

SWindow* LookupSdlWindow(uint32_t sdlWindowId)
{
    if (sdlWindowId == 0)
        return nullptr;
    for (auto& entry : State().m_Windows)
        if (entry.second->m_nSdlId == sdlWindowId && !entry.second->m_bRemote && !entry.second->m_bDestroying)
            return entry.second.get();
    return nullptr;
}

SWindow* FirstWindowOfClass(const char16_t* className)
{
    for (auto& entry : State().m_Windows)
    {
        SWindow* window = entry.second.get();
        if (!window->m_bRemote && !window->m_bDestroying && (!className || SameName(window->m_strClass, className)))
            return window;
    }
    return nullptr;
}

LRESULT SendToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    SWindow* window = LookupWindow(hwnd);
    if (!window || !window->m_pfWndProc)
        return 0;
    WNDPROC proc = window->m_pfWndProc; // the window may be gone when the procedure returns
    return proc(hwnd, message, wParam, lParam);
}

void SetFocusWindow(HWND hwnd)
{
    SState& state = State();
    if (state.m_hFocus == hwnd)
        return;
    HWND old = state.m_hFocus;
    state.m_hFocus = hwnd;
    if (old)
        SendToWindow(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && State().m_hFocus == hwnd)
        SendToWindow(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

void ActivateWindow(HWND hwnd)
{
    SState& state = State();
    SWindow* window = LookupWindow(hwnd);
    if (!window || state.m_hActive == hwnd)
        return;
    HWND old = state.m_hActive;
    state.m_hActive = hwnd;
    if (SWindow* previous = LookupWindow(old))
        SendToWindow(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, previous->m_bMinimized ? 1 : 0),
                     reinterpret_cast<LPARAM>(hwnd));
    window = LookupWindow(hwnd);
    if (!window || state.m_hActive != hwnd)
        return;
    SendToWindow(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, window->m_bMinimized ? 1 : 0), reinterpret_cast<LPARAM>(old));
    if (state.m_hActive == hwnd)
        SetFocusWindow(hwnd);
}

void DeactivateWindow(HWND hwnd)
{
    SState& state = State();
    if (!hwnd || state.m_hActive != hwnd)
        return;
    state.m_hActive = nullptr;
    SWindow* window = LookupWindow(hwnd);
    if (window)
        SendToWindow(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, window->m_bMinimized ? 1 : 0), 0);
    if (state.m_hFocus == hwnd)
        SetFocusWindow(nullptr);
}

void OnHostResized(SWindow* window, int width, int height)
{
    // A fullscreen window keeps the client size the engine asked for; the host window only fits it.
    if (window->m_bFullscreen || width <= 0 || height <= 0)
        return;
    if (width == window->m_nWidth && height == window->m_nHeight)
        return;
    window->m_nWidth = width;
    window->m_nHeight = height;
    if (window->m_bVisible)
        SendSize(window->m_hWnd);
}

void OnHostMinimized(SWindow* window)
{
    window->m_bMinimized = true;
}

void OnHostRestored(SWindow* window)
{
    bool wasMinimized = window->m_bMinimized;
    bool wasMaximized = window->m_bMaximized;
    window->m_bMinimized = false;
    window->m_bMaximized = false;
    if (wasMinimized || wasMaximized)
        SendSize(window->m_hWnd);
}

void OnHostMaximized(SWindow* window)
{
    window->m_bMinimized = false;
    window->m_bMaximized = true;
}

void OnHostMoved(SWindow* window, int x, int y)
{
    if (window->m_bFullscreen)
        return;
    window->m_nX = x;
    window->m_nY = y;
}

void OnInstanceRequest(const std::u16string& className, char command)
{
    SWindow* window = FirstWindowOfClass(className.c_str());
    if (!window)
        return;
    HWND hwnd = window->m_hWnd;
    if (command == 'R')
    {
        ++State().m_nRaiseCount;
        if (window->m_bMinimized || !window->m_bVisible)
            Restore(hwnd, true);
        if (SWindow* raised = LookupWindow(hwnd))
            SDL_RaiseWindow(raised->m_pSdlWindow);
    }
    else if (command == 'S')
        ShowWindow(hwnd, SW_SHOW);
}

void HostToClient(const SWindow* window, int hostX, int hostY, int* clientX, int* clientY)
{
    *clientX = hostX;
    *clientY = hostY;
    if (!window->m_bFullscreen || !window->m_pSdlWindow)
        return;
    int windowWidth = 0, windowHeight = 0, outputWidth = 0, outputHeight = 0;
    SDL_GetWindowSize(window->m_pSdlWindow, &windowWidth, &windowHeight);
    SDL_GetWindowSizeInPixels(window->m_pSdlWindow, &outputWidth, &outputHeight);
    if (windowWidth <= 0 || windowHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return;
    int destX, destY, destWidth, destHeight;
    FitClientToOutput(window->m_nWidth, window->m_nHeight, outputWidth, outputHeight, &destX, &destY, &destWidth,
                      &destHeight);
    if (destWidth <= 0 || destHeight <= 0)
        return;
    // Host coordinates to output pixels, then through the fitted rectangle; floor keeps the bars outside.
    long long px = static_cast<long long>(hostX) * outputWidth / windowWidth - destX;
    long long py = static_cast<long long>(hostY) * outputHeight / windowHeight - destY;
    auto floorDiv = [](long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    *clientX = static_cast<int>(floorDiv(px * window->m_nWidth, destWidth));
    *clientY = static_cast<int>(floorDiv(py * window->m_nHeight, destHeight));
}
} // namespace win32_detail

using namespace win32_detail;

ATOM RegisterClassW(const WNDCLASSW* windowClass)
{
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
        IS_INTRESOURCE(windowClass->lpszClassName) || !windowClass->lpszClassName[0] ||
        FindClass(windowClass->lpszClassName))
        return 0;
    SState& state = State();
    SClass c;
    c.m_strName = windowClass->lpszClassName;
    c.m_Class = *windowClass;
    c.m_Class.lpszClassName = nullptr; // the name lives in m_strName
    c.m_Class.lpszMenuName = nullptr;
    c.m_Atom = state.m_nNextAtom++;
    if (state.m_nNextAtom == 0)
        state.m_nNextAtom = 0xC000;
    state.m_Classes.push_back(c);
    InstanceAcquire(c.m_strName);
    return c.m_Atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    SClass* c = FindClass(className);
    if (!c || FirstWindowOfClass(className))
        return FALSE;
    std::u16string name = c->m_strName;
    auto& classes = State().m_Classes;
    classes.erase(classes.begin() + (c - classes.data()));
    InstanceRelease(name);
    return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name)
{
    return name ? kArrowCursor : nullptr;
}

HICON LoadIconW(HINSTANCE, LPCWSTR name)
{
    return name ? kProgramIcon : nullptr;
}

HGDIOBJ GetStockObject(int object)
{
    return object == BLACK_BRUSH ? kBlackBrush : nullptr;
}

HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU, HINSTANCE, LPVOID)
{
    SClass* c = FindClass(className);
    if (!c || (style & WS_CHILD) || (parent && parent != kDesktopWindow && !LookupWindow(parent)))
        return nullptr;
    if (!EnsureVideo())
        return nullptr;
    SState& state = State();
    auto window = std::make_unique<SWindow>();
    window->m_strClass = c->m_strName;
    window->m_pfWndProc = c->m_Class.lpfnWndProc;
    window->m_dwStyle = style;
    window->m_bFullscreen = IsFullscreenStyle(style);
    window->m_nWidth = width == CW_USEDEFAULT ? 640 : std::max(width, 1);
    window->m_nHeight = height == CW_USEDEFAULT ? 480 : std::max(height, 1);
    window->m_nX = x == CW_USEDEFAULT ? 0 : x;
    window->m_nY = y == CW_USEDEFAULT ? 0 : y;

    Uint32 flags = SDL_WINDOW_HIDDEN;
    int hostX = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : x;
    int hostY = y == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : y;
    if (window->m_bFullscreen)
    {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        hostX = hostY = SDL_WINDOWPOS_UNDEFINED;
    }
    else if (style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    std::string utf8Title = Utf16ToUtf8(title ? title : u"");
    window->m_pSdlWindow =
        SDL_CreateWindow(utf8Title.c_str(), hostX, hostY, window->m_nWidth, window->m_nHeight, flags);
    if (!window->m_pSdlWindow)
        return nullptr;
    window->m_nSdlId = SDL_GetWindowID(window->m_pSdlWindow);
    state.m_bWindowMade = true;
    HWND hwnd = reinterpret_cast<HWND>(state.m_nNextHandle);
    state.m_nNextHandle += 4;
    window->m_hWnd = hwnd;
    state.m_Windows[HandleValue(hwnd)] = std::move(window);
    // The copy that holds the class's lock answers other copies from now on.
    InstanceListen(c->m_strName);
    if (style & WS_VISIBLE)
        ShowHidden(hwnd, true);
    return LookupWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd)
{
    SState& state = State();
    SWindow* window = LookupAnyWindow(hwnd);
    if (!window || window->m_bDestroySent)
        return FALSE;
    if (window->m_bRemote)
    {
        DestroyRemote(window);
        return TRUE;
    }
    // As on Win32: the window is hidden and deactivated, told it is destroyed, then its timers, queued
    // messages, device contexts and capture go with it.
    if (window->m_bVisible)
    {
        window->m_bVisible = false;
        SDL_HideWindow(window->m_pSdlWindow);
    }
    DeactivateWindow(hwnd);
    if (state.m_hFocus == hwnd)
        SetFocusWindow(nullptr);
    window = LookupWindow(hwnd);
    if (!window || window->m_bDestroySent)
        return TRUE; // destroyed by its own deactivation
    window->m_bDestroySent = true;
    SendToWindow(hwnd, WM_DESTROY, 0, 0);
    window = LookupWindow(hwnd);
    if (!window)
        return TRUE;
    window->m_bDestroying = true;
    ForgetWindowMessages(hwnd);
    for (auto it = state.m_DCs.begin(); it != state.m_DCs.end();)
        it = it->second == hwnd ? state.m_DCs.erase(it) : std::next(it);
    if (state.m_hCapture == hwnd)
        ReleaseCapture();
    if (state.m_hActive == hwnd)
        state.m_hActive = nullptr;
    if (state.m_hFocus == hwnd)
        state.m_hFocus = nullptr;
    // A renderer that a presenter made on this window goes first: SDL does not free every kind of renderer
    // with its window, and one left behind would point at a window that no longer exists.
    if (SDL_Renderer* renderer = SDL_GetRenderer(window->m_pSdlWindow))
        SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window->m_pSdlWindow);
    state.m_Windows.erase(HandleValue(hwnd));
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    return LookupAnyWindow(hwnd) ? TRUE : FALSE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    SWindow* window = LookupWindow(hwnd);
    if (!window)
        return FALSE;
    SDL_SetWindowTitle(window->m_pSdlWindow, Utf16ToUtf8(text ? text : u"").c_str());
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int command)
{
    SWindow* window = LookupAnyWindow(hwnd);
    if (!window)
        return FALSE;
    if (window->m_bRemote)
    {
        if (command != SW_HIDE && command != SW_MINIMIZE)
            InstanceSend(window->m_nRemoteSocket, 'S');
        return TRUE;
    }
    BOOL wasVisible = window->m_bVisible ? TRUE : FALSE;
    switch (command)
    {
    case SW_HIDE:
        if (window->m_bVisible)
        {
            window->m_bVisible = false;
            SDL_HideWindow(window->m_pSdlWindow);
            DeactivateWindow(hwnd);
        }
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        Minimize(hwnd);
        break;
    case SW_MAXIMIZE:
        window->m_bMaximized = true;
        if (!window->m_bVisible)
            ShowHidden(hwnd, true);
        if (SWindow* shown = LookupWindow(hwnd))
            SDL_MaximizeWindow(shown->m_pSdlWindow);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        if (window->m_bMinimized || window->m_bMaximized)
            Restore(hwnd, true);
        else if (!window->m_bVisible)
            ShowHidden(hwnd, true);
        else
            ActivateWindow(hwnd);
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        if (!window->m_bVisible)
            ShowHidden(hwnd, false);
        break;
    default: // SW_SHOW and anything else: shown in its current state
        if (!window->m_bVisible)
            ShowHidden(hwnd, true);
        else
            ActivateWindow(hwnd);
        break;
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd)
{
    return LookupWindow(hwnd) ? TRUE : FALSE;
}

HWND SetFocus(HWND hwnd)
{
    SState& state = State();
    HWND old = state.m_hFocus;
    if (!hwnd)
    {
        SetFocusWindow(nullptr);
        return old;
    }
    if (!LookupWindow(hwnd))
        return nullptr;
    if (state.m_hActive != hwnd)
        ActivateWindow(hwnd);
    else
        SetFocusWindow(hwnd);
    return old;
}

HWND GetFocus()
{
    return State().m_hFocus;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    SWindow* window = LookupAnyWindow(hwnd);
    if (!window)
        return FALSE;
    if (window->m_bRemote)
        return InstanceSend(window->m_nRemoteSocket, 'R') ? TRUE : FALSE;
    SDL_RaiseWindow(window->m_pSdlWindow);
    ActivateWindow(hwnd);
    return TRUE;
}

BOOL IsIconic(HWND hwnd)
{
    SWindow* window = LookupWindow(hwnd);
    return window && window->m_bMinimized ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    if (!rect)
        return FALSE;
    if (hwnd == kDesktopWindow)
    {
        SetRect(rect, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return TRUE;
    }
    SWindow* window = LookupWindow(hwnd);
    if (!window)
        return FALSE;
    SetRect(rect, window->m_nX, window->m_nY, window->m_nX + window->m_nWidth, window->m_nY + window->m_nHeight);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    if (!rect || !GetWindowRect(hwnd, rect))
        return FALSE;
    SetRect(rect, 0, 0, rect->right - rect->left, rect->bottom - rect->top);
    return TRUE;
}

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL)
{
    // The host's window manager draws the frame outside the client area.
    return rect ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int width, int height, UINT flags)
{
    SWindow* window = LookupWindow(hwnd);
    if (!window)
        return FALSE;
    if (!(flags & SWP_NOMOVE))
    {
        window->m_nX = x;
        window->m_nY = y;
        if (!window->m_bFullscreen)
            SDL_SetWindowPosition(window->m_pSdlWindow, x, y);
    }
    if (!(flags & SWP_NOSIZE))
        ResizeClient(hwnd, width, height);
    if (flags & SWP_SHOWWINDOW)
    {
        if (SWindow* shown = LookupWindow(hwnd); shown && !shown->m_bVisible)
            ShowHidden(hwnd, !(flags & SWP_NOACTIVATE));
    }
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

int GetSystemMetrics(int index)
{
    if (index != SM_CXSCREEN && index != SM_CYSCREEN)
        return 0;
    SState& state = State();
    if (state.m_bModeSet)
        return index == SM_CXSCREEN ? state.m_nModeWidth : state.m_nModeHeight;
    int width = 0, height = 0;
    if (!GetDesktopSize(&width, &height))
        return 0;
    return index == SM_CXSCREEN ? width : height;
}

HWND GetDesktopWindow()
{
    return kDesktopWindow;
}

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data)
{
    SWindow* window = LookupWindow(hwnd);
    if (!window || !name || IS_INTRESOURCE(name))
        return FALSE;
    for (auto& prop : window->m_Props)
        if (SameName(prop.first, name))
        {
            prop.second = data;
            return TRUE;
        }
    window->m_Props.emplace_back(name, data);
    return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name)
{
    SWindow* window = LookupWindow(hwnd);
    if (!window || !name || IS_INTRESOURCE(name))
        return nullptr;
    for (auto& prop : window->m_Props)
        if (SameName(prop.first, name))
            return prop.second;
    return nullptr;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name)
{
    SWindow* window = LookupWindow(hwnd);
    if (!window || !name || IS_INTRESOURCE(name))
        return nullptr;
    for (auto it = window->m_Props.begin(); it != window->m_Props.end(); ++it)
        if (SameName(it->first, name))
        {
            HANDLE data = it->second;
            window->m_Props.erase(it);
            return data;
        }
    return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR title)
{
    if (!className || IS_INTRESOURCE(className))
        return nullptr;
    if (SWindow* window = FirstWindowOfClass(className))
    {
        if (!title)
            return window->m_hWnd;
        for (auto& entry : State().m_Windows)
        {
            SWindow* w = entry.second.get();
            if (!w->m_bRemote && !w->m_bDestroying && SameName(w->m_strClass, className) && w->m_pSdlWindow &&
                Utf8ToUtf16(SDL_GetWindowTitle(w->m_pSdlWindow)) == title)
                return w->m_hWnd;
        }
        return nullptr;
    }
    std::u16string name = className;
    if (InstanceAcquire(name) != EInstanceLock::Busy)
        return nullptr; // no other copy holds the lock (this one does now), or nothing can be known
    int socket = InstanceConnect(name);
    if (socket < 0)
        return nullptr; // the other copy is still starting, or it died and left its socket file
    SState& state = State();
    auto window = std::make_unique<SWindow>();
    HWND hwnd = reinterpret_cast<HWND>(state.m_nNextHandle);
    state.m_nNextHandle += 4;
    window->m_hWnd = hwnd;
    window->m_bRemote = true;
    window->m_nRemoteSocket = socket;
    window->m_strClass = name;
    state.m_Windows[HandleValue(hwnd)] = std::move(window);
    return hwnd;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE)
        DestroyWindow(hwnd);
    return 0;
}

HDC GetDC(HWND hwnd)
{
    if (!hwnd)
        return kScreenDC;
    if (!LookupWindow(hwnd))
        return nullptr;
    SState& state = State();
    uintptr_t id = state.m_nNextDC;
    state.m_nNextDC += 4;
    if (state.m_nNextDC >= 0x10000)
        state.m_nNextDC = 0x100;
    state.m_DCs[id] = hwnd;
    return reinterpret_cast<HDC>(id);
}

int ReleaseDC(HWND, HDC dc)
{
    if (dc == kScreenDC)
        return 1;
    return State().m_DCs.erase(HandleValue(dc)) ? 1 : 0;
}

HWND WindowFromDC(HDC dc)
{
    auto& dcs = State().m_DCs;
    auto it = dcs.find(HandleValue(dc));
    return it == dcs.end() ? nullptr : it->second;
}

bool GetWindowPresentInfo(HWND hwnd, SWindowPresentInfo* info)
{
    SWindow* window = LookupWindow(hwnd);
    if (!window || !info)
        return false;
    SWindowPresentInfo result{};
    result.m_pWindow = window->m_pSdlWindow;
    result.m_nClientWidth = window->m_nWidth;
    result.m_nClientHeight = window->m_nHeight;
    SDL_GetWindowSizeInPixels(window->m_pSdlWindow, &result.m_nOutputWidth, &result.m_nOutputHeight);
    if (window->m_bFullscreen)
        FitClientToOutput(result.m_nClientWidth, result.m_nClientHeight, result.m_nOutputWidth, result.m_nOutputHeight,
                          &result.m_nDestX, &result.m_nDestY, &result.m_nDestWidth, &result.m_nDestHeight);
    else
    {
        // Windowed, the frame is stretched over the client area per axis.
        result.m_nDestWidth = result.m_nOutputWidth;
        result.m_nDestHeight = result.m_nOutputHeight;
    }
    *info = result;
    return true;
}

bool MakeWindowOpenGL(HWND hwnd)
{
    SWindow* window = LookupWindow(hwnd);
    if (!window || window->m_bRemote || !window->m_pSdlWindow)
        return false;
    SDL_Window* old = window->m_pSdlWindow;
    const Uint32 oldFlags = SDL_GetWindowFlags(old);
    if (oldFlags & SDL_WINDOW_OPENGL)
        return true;
    // The host chooses a window's pixel format when it makes the window, so the window is made again.
    const Uint32 kept = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE | SDL_WINDOW_BORDERLESS |
                        SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED;
    const Uint32 flags =
        (oldFlags & kept) | SDL_WINDOW_OPENGL | (window->m_bVisible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    int x, y, w, h;
    SDL_GetWindowPosition(old, &x, &y);
    SDL_GetWindowSize(old, &w, &h);
    if (oldFlags & SDL_WINDOW_FULLSCREEN_DESKTOP)
    {
        x = y = SDL_WINDOWPOS_UNDEFINED;
        w = window->m_nWidth;
        h = window->m_nHeight;
    }
    const std::string title = SDL_GetWindowTitle(old);
    SDL_Window* replacement = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
    if (!replacement)
        return false;
    if (oldFlags & SDL_WINDOW_INPUT_FOCUS)
        SDL_RaiseWindow(replacement);
    if (SDL_Renderer* renderer = SDL_GetRenderer(old))
        SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(old);
    window->m_pSdlWindow = replacement;
    window->m_nSdlId = SDL_GetWindowID(replacement);
    return true;
}

bool GetDesktopSize(int* width, int* height)
{
    if (!width || !height || !EnsureVideo())
        return false;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return false;
    *width = mode.w;
    *height = mode.h;
    return true;
}
