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
