// Test-only control of the kernel clock.
#pragma once

#include "platform/win32/WinTypes.h"

namespace kernel_test
{
// Replaces the performance counter: each QueryPerformanceCounter returns *counter, and the frequency is
// frequency. Pass nullptr to return to the real clock. failCounter makes both queries fail.
void SetPerformanceCounter(const LONGLONG* counter, LONGLONG frequency, bool failCounter = false);
// Replaces GetTickCount's reading (nullptr for the real one).
void SetTickCount(const DWORD* ticks);
// Replaces Sleep: the hook is called with the milliseconds instead of sleeping (nullptr to sleep again).
void SetSleepHook(void (*hook)(DWORD milliseconds));
// MoveFileW takes the way of file systems that cannot rename without replacing (a second name, then the old
// one removed), as if renameat2 had refused its flag.
void SetMoveByLink(bool byLink);
} // namespace kernel_test
