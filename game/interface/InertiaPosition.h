// Drag inertia: records the last few pointer movements of a drag with their timing and, after the release,
// hands out a displacement per frame that slows down by a fixed ratio. The world drags the level view and
// scrolls the credits and legal pages with it; the toolbar drags its over-long entry.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

class CTimer;

// One recorded movement: the time since the previous one and how far the pointer went.
struct SInertiaSample
{
    uint64_t m_nElapsed; // microseconds
    float m_fDx, m_fDy;
};

class CInertiaPosition : public CWorldComponent
{
  public:
    explicit CInertiaPosition(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }
    ~CInertiaPosition() override;

    // Reads DRAGGING_INERTIA's decay ratio and test distance and makes the stopwatch.
    RESULT Load() override;
    // Deletes the stopwatch.
    RESULT Unload() override;

    // A drag starts at (x, y): no glide, no samples, the stopwatch from now. eFAILED (callers ignore it).
    virtual RESULT BeginDrag(float x, float y);
    // The pointer is at (x, y): one more sample of the movement and its time. eFAILED.
    virtual RESULT Drag(float x, float y);
    // The release at (x, y): the glide's speed from the recorded samples. eFAILED.
    virtual RESULT EndDrag(float x, float y);
    // This frame's displacement (x, y, 0); each call slows the glide by the decay ratio.
    virtual D3DVECTOR GetStep();
    // The glide ends at once.
    virtual void Stop();

    // Fields, in order.
    CTimer* m_pStopwatch = nullptr;
    float m_fSpeedX = 0.0f, m_fSpeedY = 0.0f; // units per tick of 1/30 s
    SInertiaSample m_Samples[4] = {};
    uint8_t m_nSampleCounter = 0; // samples since the drag began; the ring slot is the counter mod 4
    float m_fTestDistance = 30.0f;
    float m_fDecayRatio = 0.95f;
    float m_fSpeedFactor = 30.0f;
    float m_fLastX = 0.0f, m_fLastY = 0.0f;

  private:
    // Microseconds since the stopwatch started; 0 without one.
    uint64_t Elapsed();
};
