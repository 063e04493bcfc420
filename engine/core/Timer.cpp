#include "engine/core/Timer.h"

#include "platform/win32/Kernel.h"

CTimer::CTimer()
{
    LARGE_INTEGER frequency;
    m_nCountsPerMicrosecond = QueryPerformanceFrequency(&frequency) ? frequency.QuadPart / 1000000 : 0;
}

void CTimer::Start()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    m_nStart = now.QuadPart;
}

int64_t CTimer::Elapsed()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    m_nLast = now.QuadPart;
    int64_t counts = m_nLast >= m_nStart ? m_nLast - m_nStart : m_nLast;
    // A counter slower than 1 MHz has no whole counts per microsecond: scale through the frequency instead.
    if (m_nCountsPerMicrosecond > 0)
        return counts / m_nCountsPerMicrosecond;
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
        return 0;
    return static_cast<int64_t>(static_cast<double>(counts) * 1000000.0 / static_cast<double>(frequency.QuadPart));
}
