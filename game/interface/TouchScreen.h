// The touch marks: a fading mark where the player presses and drags. Until the marks arrive none is shown.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class CTouchScreen : public CWorldComponent
{
  public:
    explicit CTouchScreen(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }

    // The marks' half width, colour (ARGB) and the parameter naming their picture; 0 when made.
    virtual RESULT Init(float halfWidth, uint32_t color, const char16_t* section, const char16_t* key);
    // Shows a mark at (x, y): mark 1 for a non-zero mark, else mark 0.
    virtual void Touch(float x, float y, uint32_t mark);
};
