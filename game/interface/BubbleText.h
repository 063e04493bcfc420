// The speech bubble behind the popup texts that a character speaks: a frame with an arrow under it. Until
// the bubble arrives it draws nothing.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class CBubbleText : public CWorldComponent
{
  public:
    explicit CBubbleText(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }

    // Lays the frame out around a text of that size, the arrow on the left or on the right.
    virtual void Layout(float textWidth, float textHeight, uint8_t arrowOnLeft);
    // Moves the bubble to a point given relative to the screen centre (3 floats).
    virtual void SetPosition(const float* position);
    virtual void RenderAlpha(uint32_t alpha);
};
