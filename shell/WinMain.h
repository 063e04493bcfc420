// The program entry: the one place that knows the order in which the program comes up and goes down, the
// main loop that drives one frame at a time, and the main window's procedure.
#pragma once

#include "platform/win32/WinTypes.h"

constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 51;
// Relative to the working folder, which is the executable's.
inline constexpr const char16_t* kDataFolder = u"Data_full_Win32\\";
inline constexpr const char16_t* kWindowClassName = u"Vyx Adventure";

// The wide Win32 entry: 0 after a normal end, -1 after any refusal or failure. Only the emptiness of the
// command line matters: an empty one allows a single running copy.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand);
// Hands every message of the main window to the world attached as "pWorld"; with a frame timer, WM_TIMER
// runs the frame.
LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
