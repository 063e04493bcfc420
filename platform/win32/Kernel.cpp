#include "platform/win32/Kernel.h"
#include "platform/win32/KernelTestHooks.h"

#include <cerrno>
#include <ctime>

namespace
{
const LONGLONG* g_pFakeCounter = nullptr;
LONGLONG g_FakeFrequency = 0;
bool g_bFailCounter = false;
const DWORD* g_pFakeTicks = nullptr;

LONGLONG MonotonicNanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<LONGLONG>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}
} // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count || g_bFailCounter)
        return FALSE;
    count->QuadPart = g_pFakeCounter ? *g_pFakeCounter : MonotonicNanoseconds();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency || g_bFailCounter)
        return FALSE;
    frequency->QuadPart = g_pFakeCounter ? g_FakeFrequency : 1000000000LL;
    return TRUE;
}

DWORD GetTickCount()
{
    if (g_pFakeTicks)
        return *g_pFakeTicks;
    return static_cast<DWORD>(MonotonicNanoseconds() / 1000000LL);
}

void Sleep(DWORD milliseconds)
{
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
    {
    }
}

void kernel_test::SetPerformanceCounter(const LONGLONG* counter, LONGLONG frequency, bool failCounter)
{
    g_pFakeCounter = counter;
    g_FakeFrequency = frequency;
    g_bFailCounter = failCounter;
}

void kernel_test::SetTickCount(const DWORD* ticks)
{
    g_pFakeTicks = ticks;
}
