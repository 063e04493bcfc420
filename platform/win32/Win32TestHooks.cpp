#include "platform/win32/Win32TestHooks.h"

#include "platform/win32/SingleInstance.h"
#include "platform/win32/WindowState.h"

#include <cstring>
#include <initializer_list>
#include <vector>

using namespace win32_detail;

void win32_test::SetMessageBoxHook(PFN_MESSAGE_BOX hook)
{
    State().m_pfMessageBoxHook = hook;
}

void win32_test::SetGammaRampHooks(PFN_GAMMA_RAMP get, PFN_GAMMA_RAMP set)
{
    State().m_pfGetGammaHook = get;
    State().m_pfSetGammaHook = set;
}

void win32_test::SetKeyDown(int virtualKey, bool down)
{
    for (uint8_t* table : {State().m_KeyAsync, State().m_KeyMessage})
    {
        uint8_t& entry = table[virtualKey & 0xFF];
        entry = down ? static_cast<uint8_t>(entry | 0x80) : static_cast<uint8_t>(entry & ~0x80);
    }
}

UINT win32_test::GetTimerPeriod(HWND hwnd, UINT_PTR id)
{
    for (const STimer& timer : State().m_Timers)
        if (timer.m_hWnd == hwnd && timer.m_nId == id)
            return timer.m_nPeriod;
    return 0;
}

void win32_test::SetDialogHook(PFN_DIALOG_HOOK hook)
{
    State().m_pfDialogHook = hook;
}

void win32_test::SetDialogShownHook(PFN_DIALOG_HOOK hook)
{
    State().m_pfDialogShownHook = hook;
}

void win32_test::SetShellExecuteHook(PFN_SHELL_EXECUTE hook)
{
    State().m_pfShellExecuteHook = hook;
}

int win32_test::GetRaiseCount()
{
    return State().m_nRaiseCount;
}

size_t win32_test::GetQueueLength()
{
    return State().m_Queue.size();
}

void win32_test::Reset()
{
    SState& state = State();
    std::vector<HWND> windows;
    for (auto& entry : state.m_Windows)
    {
        entry.second->m_pfWndProc = nullptr; // the procedures may belong to objects that are gone
        windows.push_back(entry.second->m_hWnd);
    }
    for (HWND hwnd : windows)
        DestroyWindow(hwnd);
    state.m_Windows.clear();
    state.m_bWindowMade = false;
    while (!state.m_Classes.empty())
        UnregisterClassW(state.m_Classes.front().m_strName.c_str(), nullptr);
    InstanceReleaseAll();
    state.m_Queue.clear();
    state.m_bQuit = false;
    state.m_nQuitCode = 0;
    state.m_Timers.clear();
    state.m_hActive = state.m_hFocus = state.m_hCapture = nullptr;
    memset(state.m_KeyAsync, 0, sizeof state.m_KeyAsync);
    memset(state.m_KeyMessage, 0, sizeof state.m_KeyMessage);
    state.m_dwMouseButtons = 0;
    state.m_ptCursor = POINT{0, 0};
    state.m_nCursorCount = 0;
    state.m_bCursorClipped = false;
    state.m_bModeSet = false;
    state.m_DCs.clear();
    state.m_pfMessageBoxHook = nullptr;
    state.m_pfGetGammaHook = state.m_pfSetGammaHook = nullptr;
    state.m_pfDialogHook = nullptr;
    state.m_pfDialogShownHook = nullptr;
    state.m_pfShellExecuteHook = nullptr;
    state.m_nRaiseCount = 0;
    if (state.m_bVideo)
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}
