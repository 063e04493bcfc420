// The frame clock: once per frame it stores in the shared record how much time passed since the previous
// frame, in units of 1/30 second, and the frame rate.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;

class CTimerFactor : public CEngineObject
{
  public:
    explicit CTimerFactor(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
    {
    }

    // Takes the first reading: 0, or eFAILED without a performance counter.
    RESULT Init();
    // Stores the delta since the last reading and makes now the last reading. Also called after long
    // steps inside a frame, so the time they took is not counted.
    RESULT Update();

    SSharedInfos* m_pSharedInfos;

  private:
    int64_t m_nLastCount = 0;
    int64_t m_nFrequency = 0;
};
