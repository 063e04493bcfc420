// The flashlight: the dark layer with a lit circle that follows the pointer in lists played under it.
// Until the flashlight arrives it is never lit and draws nothing.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

class CFlashlight : public CWorldComponent
{
  public:
    explicit CFlashlight(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }

    virtual RESULT OnMouseDown(float x, float y);
    virtual RESULT OnMouseMove(float x, float y);
    virtual RESULT OnMouseUp(float x, float y);
    // Back to its first state when a level starts.
    virtual void Reset();
};
