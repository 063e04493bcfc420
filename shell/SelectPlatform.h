// The platform dialog: lets the user choose the renderer, the screen and the other modules at start-up. Its
// choices go into the in-memory selection only; nothing is written to a file, so "Don't ask me again !"
// lasts for the run.
#pragma once

#include "engine/core/ResultCodes.h"
#include "platform/win32/WinDialog.h"

struct SPlatformSelection;
class CParam;
class CWorld;

// The dialog's controls (resource 1002).
constexpr int kPlatformDialogResource = 1002;
constexpr int IDC_RENDERER_LIST = 1000;
constexpr int IDC_AUDIO_LIST = 1001;
constexpr int IDC_INPUT_LIST = 1002;
constexpr int IDC_COLOR_DEPTH_LIST = 1003;
constexpr int IDC_NETWORK_LIST = 1004;
constexpr int IDC_DONT_ASK_AGAIN = 1019;
constexpr int IDC_RESOLUTION_LIST = 1027;
constexpr int IDC_FULLSCREEN = 1028;
constexpr int IDC_FORCE_SETTINGS = 1029;

// The selection's dialog-control flags: what is disabled, and the OK button's other text.
constexpr uint32_t DIALOG_DISABLE_DONT_ASK = 0x1;
constexpr uint32_t DIALOG_DISABLE_INPUT = 0x2;
constexpr uint32_t DIALOG_DISABLE_AUDIO = 0x4;
constexpr uint32_t DIALOG_DISABLE_NETWORK = 0x8;
constexpr uint32_t DIALOG_DISABLE_RENDERER = 0x10;
constexpr uint32_t DIALOG_DISABLE_RESOLUTION = 0x20;
constexpr uint32_t DIALOG_DISABLE_COLOR_DEPTH = 0x40;
constexpr uint32_t DIALOG_DISABLE_FULLSCREEN = 0x80;
constexpr uint32_t DIALOG_SAVE_AND_EXIT = 0x200;

// Shows the dialog over a copy of the selection; 0 with the choices written back when it ends with its OK
// button, eFAILED with the selection unchanged otherwise (EXIT, the close box, no display).
RESULT SelectPlatform(SPlatformSelection* selection, CParam* engineParam, CWorld* world);
// The dialog's procedure: WM_INITDIALOG fills the controls from the selection its lParam points to; OK
// stores the choices in that selection.
INT_PTR SelectPlatformDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
