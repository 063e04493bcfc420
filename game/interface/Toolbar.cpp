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

void CToolbar::SetHeightMode(uint32_t)
{
}

RESULT CToolbar::Save(CStream*)
{
    return eOK;
}

RESULT CToolbar::Restore(CStream*)
{
    return eOK;
}
