#include "game/interface/Flashlight.h"

RESULT CFlashlight::OnMouseDown(float, float)
{
    return eFAILED;
}

RESULT CFlashlight::OnMouseMove(float, float)
{
    return eFAILED;
}

RESULT CFlashlight::OnMouseUp(float, float)
{
    return eFAILED;
}

void CFlashlight::Reset()
{
}
