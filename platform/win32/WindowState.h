// The window layer's own state, shared by its implementation files. Not for engine code: the engine reaches
// windows only through WinUser.h and WindowSurface.h.
#pragma once

#include "platform/win32/WinUser.h"

#include <SDL.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace win32_detail
{
struct SWindow
{
    HWND m_hWnd = nullptr;
    // A window of another copy of the program, reached through its single-instance socket.
    bool m_bRemote = false;
    int m_nRemoteSocket = -1;

    SDL_Window* m_pSdlWindow = nullptr;
    uint32_t m_nSdlId = 0;
    std::u16string m_strClass;
    WNDPROC m_pfWndProc = nullptr;
    DWORD m_dwStyle = 0;
    int m_nX = 0, m_nY = 0;          // the window's position in screen coordinates
    int m_nWidth = 0, m_nHeight = 0; // the client area the engine sees
    bool m_bFullscreen = false;      // popup style: shown on a desktop-fullscreen host window
    bool m_bVisible = false;
    bool m_bMinimized = false;
    bool m_bMaximized = false;
    bool m_bSized = false;       // WM_SIZE was sent once (the first show sends it)
    bool m_bDestroySent = false; // WM_DESTROY is being delivered
    bool m_bDestroying = false;  // gone for every call
    std::vector<std::pair<std::u16string, HANDLE>> m_Props;
};

struct SClass
{
    std::u16string m_strName;
    WNDCLASSW m_Class;
    ATOM m_Atom;
};

struct STimer
{
    HWND m_hWnd;
    UINT_PTR m_nId;
    UINT m_nPeriod;
    DWORD m_dwDue; // GetTickCount time of the next WM_TIMER
    TIMERPROC m_pfProc;
};

using PFN_MESSAGE_BOX = int (*)(HWND owner, const char16_t* text, const char16_t* caption, UINT type);
using PFN_GAMMA_RAMP = BOOL (*)(HDC dc, LPVOID ramp);
using PFN_DIALOG_HOOK = void (*)(HWND dialog);
using PFN_SHELL_EXECUTE = void (*)(const char16_t* address);

struct SState
{
    bool m_bVideoTried = false;
    bool m_bVideo = false;
    bool m_bWindowMade = false; // a window of this process was created: key state comes from its messages
    uintptr_t m_nNextHandle = 0x10000;
    std::map<uintptr_t, std::unique_ptr<SWindow>> m_Windows;
    std::vector<SClass> m_Classes;
    ATOM m_nNextAtom = 0xC000;

    std::deque<MSG> m_Queue;
    bool m_bQuit = false;
    int m_nQuitCode = 0;
    std::vector<STimer> m_Timers;
    UINT_PTR m_nNextThreadTimer = 0x7FFF;

    HWND m_hActive = nullptr;
    HWND m_hFocus = nullptr;
    HWND m_hCapture = nullptr;
    uint8_t m_KeyAsync[256] = {};   // 0x80 down, 0x01 toggled; as host events arrive
    uint8_t m_KeyMessage[256] = {}; // the same, as key messages are retrieved
    WPARAM m_dwMouseButtons = 0;    // MK_ bits of the buttons held
    POINT m_ptCursor = {0, 0};      // the last pointer position, in screen coordinates

    int m_nCursorCount = 0;
    bool m_bCursorClipped = false;
    RECT m_rcCursorClip = {};
    bool m_bModeSet = false;
    int m_nModeWidth = 0, m_nModeHeight = 0;

    std::map<uintptr_t, HWND> m_DCs;
    uintptr_t m_nNextDC = 0x100;

    PFN_MESSAGE_BOX m_pfMessageBoxHook = nullptr;
    PFN_GAMMA_RAMP m_pfGetGammaHook = nullptr;
    PFN_GAMMA_RAMP m_pfSetGammaHook = nullptr;
    PFN_DIALOG_HOOK m_pfDialogHook = nullptr;         // runs a dialog instead of its window
    PFN_DIALOG_HOOK m_pfDialogShownHook = nullptr;    // called once a dialog's window is on the screen
    PFN_SHELL_EXECUTE m_pfShellExecuteHook = nullptr; // receives the addresses ShellExecuteExW would open
    int m_nRaiseCount = 0;
};

SState& State();
// Brings up SDL's video (once); false when there is no display (said on standard error).
bool EnsureVideo();
// A live window of this process, else null.
SWindow* LookupWindow(HWND hwnd);
// A live window of this process or of another copy.
SWindow* LookupAnyWindow(HWND hwnd);
SWindow* LookupSdlWindow(uint32_t sdlWindowId);
// The first live top-level window of the class, or of any class for null.
SWindow* FirstWindowOfClass(const char16_t* className);
// Calls the window procedure at once, as a sent message; 0 for a window that is gone.
LRESULT SendToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Activation and focus, with the messages Win32 sends for them.
void ActivateWindow(HWND hwnd);
void DeactivateWindow(HWND hwnd);
void SetFocusWindow(HWND hwnd);
// The host changed a window's size, minimised or restored it.
void OnHostResized(SWindow* window, int width, int height);
void OnHostMinimized(SWindow* window);
void OnHostRestored(SWindow* window);
void OnHostMaximized(SWindow* window);
void OnHostMoved(SWindow* window, int x, int y);
// A request from another copy: 'R' raises the class's window, 'S' shows it.
void OnInstanceRequest(const std::u16string& className, char command);

// Host window coordinates to the client area the engine sees (for a fullscreen window, through the fitted
// rectangle). The result may lie outside the client area.
void HostToClient(const SWindow* window, int hostX, int hostY, int* clientX, int* clientY);

// Message queue helpers (Message.cpp).
void PostToQueue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool atFront = false);
// Removes every queued message and timer of a window being destroyed.
void ForgetWindowMessages(HWND hwnd);
void TranslateHostEvent(const SDL_Event& event);

// Case-insensitive (ASCII) comparison of class and property names.
bool SameName(const std::u16string& a, const char16_t* b);
} // namespace win32_detail
