// Reading a menu slider as the player sees it: which knobs are lit, and where the pointer must be for a value.
#pragma once

#include "engine/3d/3DEngine.h"
#include "engine/3d/Container.h"

#include <cstdint>

namespace menus_test
{
// The knobs lit (white) of a slider element, knob 0 included.
inline int LitKnobs(C3DContainer* slider)
{
    int lit = 0;
    CList& knobs = slider->GetChildren();
    for (uintptr_t v = knobs.GetFirst(); v; v = knobs.GetNext())
        lit += reinterpret_cast<C3DContainer*>(v)->GetColor() == 0xFFFFFFFF;
    return lit;
}

// The x of the middle of slider cell c (0 to 10): the knobs' span widened by two knob half widths a side
// (5 with the built-in BUTTONS_SLIDER_WIDTH of 10).
inline float SliderCellX(C3DContainer* slider, int c, float knobHalfWidth = 5.0f)
{
    float bounds[4];
    slider->GetChildrenBounds(bounds, CONTAINER_KIND_OBJECT);
    const float left = bounds[0] - 2 * knobHalfWidth, right = bounds[2] + 2 * knobHalfWidth;
    return left + (right - left) * (static_cast<float>(c) + 0.5f) / 11.0f;
}
} // namespace menus_test
