#include "engine/core/TimerFactor.h"

#include "engine/core/SharedInfos.h"
#include "platform/win32/Kernel.h"

RESULT CTimerFactor::Init()
{
    LARGE_INTEGER now, frequency;
    if (!QueryPerformanceCounter(&now) || !QueryPerformanceFrequency(&frequency))
        return eFAILED;
    m_nLastCount = now.QuadPart;
    m_nFrequency = frequency.QuadPart;
    return eOK;
}

RESULT CTimerFactor::Update()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // A counter that went backwards counts from 0.
    int64_t counts = now.QuadPart >= m_nLastCount ? now.QuadPart - m_nLastCount : now.QuadPart;
    double delta = m_nFrequency > 0 ? static_cast<double>(counts) / (static_cast<double>(m_nFrequency) * (1.0 / 30.0))
                                    : 0.0;
    m_pSharedInfos->m_dFrameDelta = delta;
    if (delta != 0.0)
        m_pSharedInfos->m_dFps = 30.0 / delta;
    m_nLastCount = now.QuadPart;
    return eOK;
}
