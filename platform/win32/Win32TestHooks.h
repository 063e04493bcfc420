// Test-only control of the window layer.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>

namespace win32_test
{
using PFN_MESSAGE_BOX = int (*)(HWND owner, const char16_t* text, const char16_t* caption, UINT type);
using PFN_GAMMA_RAMP = BOOL (*)(HDC dc, LPVOID ramp);

// Replaces the message box: the hook is called instead of showing it (nullptr to show boxes again).
void SetMessageBoxHook(PFN_MESSAGE_BOX hook);
// Replaces the display's gamma ramp: GetDeviceGammaRamp and SetDeviceGammaRamp call the hooks instead (nullptr
// for the display again).
void SetGammaRampHooks(PFN_GAMMA_RAMP get, PFN_GAMMA_RAMP set);
// Holds a key down or lets it go, for both GetKeyState and GetAsyncKeyState, as if the host had said so.
void SetKeyDown(int virtualKey, bool down);
// The period of a window timer in milliseconds; 0 when there is no such timer.
UINT GetTimerPeriod(HWND hwnd, UINT_PTR id);
// How many raise requests from other copies this process has served.
int GetRaiseCount();
// The number of posted messages waiting.
size_t GetQueueLength();
// Back to a fresh process: every window destroyed without telling its procedure, every class unregistered
// (releasing its single-instance lock), the queue, WM_QUIT, timers, key and button state, capture, cursor
// clip and counter, the display mode, the message-box hook and the gamma-ramp hooks cleared.
void Reset();
} // namespace win32_test
