// What the test hooks scripted, as the device reads it. Empty (and free) outside tests.
#pragma once

#include "platform/d3d8/D3D8.h"
#include "platform/win32/WindowSurface.h"

namespace d3d8_hooks
{
bool CreateFails();
// True with the scripted result for this device type and behaviour flags.
bool CreateDeviceResult(D3DDEVTYPE type, DWORD flags, HRESULT* result);
bool NextCooperativeLevel(HRESULT* result);
bool NextResetResult(HRESULT* result);
bool NextPresentResult(HRESULT* result);
void ApplyCapsOverride(D3DCAPS8* caps);
bool FakeWindow(HWND hwnd, SWindowPresentInfo* info);
void RecordCreateParameters(const D3DPRESENT_PARAMETERS& pp);
void RecordResetParameters(const D3DPRESENT_PARAMETERS& pp);
} // namespace d3d8_hooks
