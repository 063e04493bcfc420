#include "game/interface/InertiaPosition.h"

RESULT CInertiaPosition::BeginDrag(float, float)
{
    return eFAILED;
}

RESULT CInertiaPosition::Drag(float, float)
{
    return eFAILED;
}

RESULT CInertiaPosition::EndDrag(float, float)
{
    return eFAILED;
}

D3DVECTOR CInertiaPosition::GetStep()
{
    return {0.0f, 0.0f, 0.0f};
}

void CInertiaPosition::Stop()
{
}
