#include "game/interface/Toolbar.h"

void CToolbar::UpdateMenubarButtons()
{
}

void CToolbar::RenderFrame()
{
}

void CToolbar::RenderObjects()
{
}

void CToolbar::RenderMenubarBackground()
{
}

void CToolbar::RenderMenubar()
{
}

void CToolbar::LayoutTexts()
{
}

uint32_t CToolbar::GetObjectCount()
{
    return 0;
}

RESULT CToolbar::OnMouseDown(float, float)
{
    return eFAILED;
}

RESULT CToolbar::OnMouseMove(float, float, const float*)
{
    return eFAILED;
}

RESULT CToolbar::OnMouseUp(float, float)
{
    return eFAILED;
}

RESULT CToolbar::OnClick()
{
    return eFAILED;
}

RESULT CToolbar::HitTest(float, float)
{
    return eFAILED;
}
