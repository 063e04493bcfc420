#include "game/interface/InertiaPosition.h"

#include "engine/core/3DMath.h"
#include "engine/core/Param.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Timer.h"

#include <new>

namespace
{
constexpr uint32_t kRingSlots = 4;
// The counter never comes back to 0 (which would read as a drag without samples): past 255 it goes on at
// 252, the same ring slot as 256 would be, so a long drag keeps its latest samples.
constexpr uint8_t kLastCounter = 255;
constexpr uint8_t kCounterAfterLast = 252;
} // namespace

CInertiaPosition::~CInertiaPosition()
{
    delete m_pStopwatch;
}

RESULT CInertiaPosition::Load()
{
    const CParam* game = m_pSharedInfos->m_pGameParam;
    m_fDecayRatio = game ? game->GetFloat(u"DRAGGING_INERTIA", u"DRAGGING_SPEED_DEC_RATIO", 0.95f) : 0.95f;
    m_fTestDistance = game ? game->GetFloat(u"DRAGGING_INERTIA", u"DRAGGING_TEST_REF", 30.0f) : 30.0f;
    m_fSpeedFactor = 30.0f;
    delete m_pStopwatch;
    m_pStopwatch = new (std::nothrow) CTimer;
    if (!m_pStopwatch)
    {
        m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
        return eOUT_OF_MEMORY;
    }
    return eOK;
}

RESULT CInertiaPosition::Unload()
{
    delete m_pStopwatch;
    m_pStopwatch = nullptr;
    return eOK;
}

uint64_t CInertiaPosition::Elapsed()
{
    if (!m_pStopwatch)
        return 0;
    const int64_t elapsed = m_pStopwatch->Elapsed();
    return elapsed > 0 ? static_cast<uint64_t>(elapsed) : 0;
}

RESULT CInertiaPosition::BeginDrag(float x, float y)
{
    m_fSpeedX = m_fSpeedY = 0.0f;
    m_fLastX = x;
    m_fLastY = y;
    m_nSampleCounter = 0;
    if (m_pStopwatch)
        m_pStopwatch->Start();
    return eFAILED;
}

RESULT CInertiaPosition::Drag(float x, float y)
{
    m_fSpeedX = m_fSpeedY = 0.0f;
    m_Samples[m_nSampleCounter % kRingSlots] = {Elapsed(), x - m_fLastX, y - m_fLastY};
    m_nSampleCounter =
        m_nSampleCounter == kLastCounter ? kCounterAfterLast : static_cast<uint8_t>(m_nSampleCounter + 1);
    m_fLastX = x;
    m_fLastY = y;
    if (m_pStopwatch)
        m_pStopwatch->Start();
    return eFAILED;
}

RESULT CInertiaPosition::EndDrag(float x, float y)
{
    // A release without a move still counts its one movement, so a click alone never glides.
    if (m_nSampleCounter == 0)
    {
        m_Samples[0] = {Elapsed(), x - m_fLastX, y - m_fLastY};
        m_nSampleCounter = 1;
    }
    const uint32_t n = m_nSampleCounter > 3 ? kRingSlots : m_nSampleCounter;
    if (n <= 1)
        return eFAILED;
    // The ring's first n - 1 slots, whichever samples they hold.
    const uint32_t count = n - 1;
    uint64_t elapsed = 0;
    float mean[2] = {0.0f, 0.0f};
    for (uint32_t i = 0; i < count; ++i)
    {
        elapsed += m_Samples[i].m_nElapsed;
        mean[0] += m_Samples[i].m_fDx;
        mean[1] += m_Samples[i].m_fDy;
    }
    elapsed /= count;
    mean[0] /= static_cast<float>(count);
    mean[1] /= static_cast<float>(count);
    C3DMath* math = m_pSharedInfos->m_p3DMath;
    const float length = math ? math->Vec2Length(mean) : 0.0f;
    if (!(length > m_fTestDistance))
        return eFAILED;
    // The mean movement times the mean interval in seconds times the factor: with one move per frame the
    // interval is the frame's, and the glide goes on at about the drag's pace per tick.
    const float seconds = static_cast<float>(static_cast<double>(elapsed) * 0.000001);
    m_fSpeedX = mean[0] * seconds * m_fSpeedFactor;
    m_fSpeedY = mean[1] * seconds * m_fSpeedFactor;
    return eFAILED;
}

D3DVECTOR CInertiaPosition::GetStep()
{
    if (m_fSpeedX == 0.0f && m_fSpeedY == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    const float delta = static_cast<float>(m_pSharedInfos->m_dFrameDelta);
    const D3DVECTOR step = {m_fSpeedX * delta, m_fSpeedY * delta, 0.0f};
    // Once per call, whatever the frame's length.
    m_fSpeedX *= m_fDecayRatio;
    m_fSpeedY *= m_fDecayRatio;
    return step;
}

void CInertiaPosition::Stop()
{
    m_fSpeedX = m_fSpeedY = 0.0f;
}
