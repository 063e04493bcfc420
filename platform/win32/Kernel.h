// Kernel services: the performance counter, the tick count and sleeping.
#pragma once

#include "platform/win32/WinTypes.h"

// The monotonic counter and its frequency (counts per second). Both always succeed here.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount();
// Suspends the thread for the given milliseconds.
void Sleep(DWORD milliseconds);
