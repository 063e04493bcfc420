// In a helper process that plays a running copy: handles its messages until another copy asks it to raise
// its window (then reports "raised"), for 10 s at most.
#pragma once

#include "platform/win32/Win32TestHooks.h"
#include "platform/win32/WinUser.h"
#include "tests/support/HelperProcess.h"

inline bool HelperWaitUntilRaised(bool pumpMessages = true)
{
    for (int i = 0; i < 1000; ++i)
    {
        MSG msg;
        while (pumpMessages && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (win32_test::GetRaiseCount() > 0)
        {
            HelperReport("raised");
            return true;
        }
        usleep(10000);
    }
    return false;
}
