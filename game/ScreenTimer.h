// The countdown of timed mode: a framed picture with the remaining time, fading in when started and out
// when hidden. Until the timer arrives it reads its scene body and loads its model, stays hidden and never
// runs out.
#pragma once

#include "engine/3d/Scene.h"

#include <cstdint>

// The timer's states.
enum ETimerState : uint32_t
{
    TIMER_SHOWN = 0,
    TIMER_HIDDEN = 1,
    TIMER_FADING_IN = 2,
    TIMER_FADING_OUT = 3,
};

class CScreenTimer : public CScene
{
  public:
    CScreenTimer(SSharedInfos* sharedInfos, uint16_t number);

    RESULT Init() override;
    RESULT Free() override;
    // The model "%s_timer_%d.obj.3dx" (application name) into the display object, then the scene's.
    RESULT LoadMeshes() override;
    RESULT Unload() override;
    RESULT SaveState(CStream* stream) override;
    RESULT LoadState(CStream* stream) override;
    // The timer's raw body ("%s_timer_%d.raw").
    RESULT ReadRaw(CStream* stream) override;
    // The frame and the remaining time.
    void Render() override;

    // Steps the countdown: 2 when the time ran out, else 0.
    virtual uint32_t UpdateTimer();
    virtual void Start(uint32_t seconds);
    virtual void AddSeconds(uint32_t seconds);
    virtual void Hide();

    float Remaining() const
    {
        return m_fRemaining;
    }

    uint32_t m_dwState = TIMER_HIDDEN;
    float m_fRemaining = 0.0f; // ticks
};
