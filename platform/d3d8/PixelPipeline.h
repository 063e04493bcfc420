// The per-pixel stage: texture stages, specular, alpha test, stencil and depth, blending and the colour write.
#pragma once

#include "platform/d3d8/RasterTypes.h"

// Works out the stage count and which interpolated colours the state reads.
void FinishPixelState(SPixelState* s);

// Shades pixels x0..x1-1 of row y, all covered by the primitive.
void ShadeSpan(const SPrimitive& p, const SPixelState& s, const SRenderTarget& rt, int y, int x0, int x1);
