// Keeps a present that asks for the vertical retrace from returning faster than the display refreshes: where
// SDL's vsync does not block (a virtual display such as Xvfb), what is left of the refresh period is slept
// out, so a game loop that relies on the present to wait does not spin a whole core.
#pragma once

#include <cstdint>
#include <functional>

class CFramePacer
{
  public:
    // A monotonic clock in nanoseconds, and a sleep of that many nanoseconds.
    using NowFunction = std::function<uint64_t()>;
    using SleepFunction = std::function<void(uint64_t)>;

    // Paces on the steady clock with the thread sleep.
    CFramePacer();
    CFramePacer(NowFunction now, SleepFunction sleep);

    // Called after a present that asked for vsync on a display of refreshHz (0 or less: unknown, 60 is
    // taken). Sleeps until one refresh period after the previous one when the present came back early.
    void AfterVsyncPresent(int refreshHz);
    // Called after a present without vsync: nothing waits, and the next vsync present starts afresh.
    void AfterImmediatePresent();

  private:
    NowFunction m_pfNow;
    SleepFunction m_pfSleep;
    uint64_t m_nLast = 0; // when the previous vsync present's period began
    bool m_bHasLast = false;
};
