#include "engine/media/CursorOverlay.h"

CCursorOverlay::CCursorOverlay(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
{
}

CCursorOverlay::~CCursorOverlay() = default;

RESULT CCursorOverlay::Unload()
{
    return eOK;
}

void CCursorOverlay::Render()
{
}

RESULT CCursorOverlay::Make(uint32_t flags)
{
    m_dwFlags = flags;
    return eOK;
}
