#include "platform/d3d8/FramePacer.h"

#include <chrono>
#include <thread>

CFramePacer::CFramePacer()
    : CFramePacer(
          [] {
              return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
          },
          [](uint64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); })
{
}

CFramePacer::CFramePacer(NowFunction now, SleepFunction sleep) : m_pfNow(std::move(now)), m_pfSleep(std::move(sleep))
{
}

void CFramePacer::AfterVsyncPresent(int refreshHz)
{
    const uint64_t period = 1000000000u / uint64_t(refreshHz > 0 ? refreshHz : 60);
    const uint64_t now = m_pfNow();
    // A present that really waited comes back about one period after the last; only one that is clearly
    // early (by more than an eighth of a period, well above the retrace's jitter) is paced.
    if (m_bHasLast && now >= m_nLast && now - m_nLast < period - period / 8)
    {
        m_pfSleep(m_nLast + period - now);
        // The next period starts where this one ends, so sleeping late does not slow the cadence.
        m_nLast += period;
    }
    else
        m_nLast = now;
    m_bHasLast = true;
}

void CFramePacer::AfterImmediatePresent()
{
    m_bHasLast = false;
}
