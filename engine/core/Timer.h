// A microsecond stopwatch on the performance counter (drag inertia uses it).
#pragma once

#include "engine/core/EngineObject.h"

#include <cstdint>

class CTimer : public CEngineObject
{
  public:
    CTimer();
    // Starts timing from now.
    void Start();
    // Microseconds since Start; a counter that went backwards counts from 0.
    int64_t Elapsed();

  private:
    int64_t m_nCountsPerMicrosecond;
    int64_t m_nStart = 0;
    int64_t m_nLast = 0;
};
