// Test-only control of the window layer.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace win32_test
{
using PFN_MESSAGE_BOX = int (*)(HWND owner, const char16_t* text, const char16_t* caption, UINT type);
using PFN_GAMMA_RAMP = BOOL (*)(HDC dc, LPVOID ramp);
using PFN_DIALOG_HOOK = void (*)(HWND dialog);
using PFN_SHELL_EXECUTE = void (*)(const char16_t* address);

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
// Runs every dialog without its window: once WM_INITDIALOG has run, the hook works the controls through the
// dialog calls and ends the dialog with ClickDialogButton or CloseDialog (a dialog it leaves open ends with
// -1). nullptr shows dialogs again.
void SetDialogHook(PFN_DIALOG_HOOK hook);
// Called from the dialog's loop once its window is on the screen.
void SetDialogShownHook(PFN_DIALOG_HOOK hook);
// ShellExecuteExW hands the address it accepted to the hook instead of opening it (nullptr to open pages
// again).
void SetShellExecuteHook(PFN_SHELL_EXECUTE hook);
// Presses a push button as the user would (through the window when it is shown): the procedure receives
// WM_COMMAND with the button's id and BN_CLICKED.
void ClickDialogButton(HWND dialog, int id);
// The window's close box: the procedure receives WM_COMMAND with IDCANCEL, as the dialog manager sends it.
void CloseDialog(HWND dialog);
// The lines of a drop-down list.
std::vector<std::u16string> GetDialogListLines(HWND dialog, int id);
// The title of the dialog's window on the screen, when it is shown and mapped; empty otherwise.
std::u16string GetDialogWindowTitle(HWND dialog);
// Back to a fresh process: every window destroyed without telling its procedure, every class unregistered
// (releasing its single-instance lock), the queue, WM_QUIT, timers, key and button state, capture, cursor
// clip and counter, the display mode, the message-box, dialog, gamma-ramp and shell hooks cleared.
void Reset();
} // namespace win32_test
