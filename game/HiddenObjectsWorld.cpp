#include "game/HiddenObjectsWorld.h"

#include <new>

RESULT CHiddenObjectsWorld::OnMessage(MSG* message)
{
    CManagedWorld::OnMessage(message);
    return eOK;
}

void CHiddenObjectsWorld::OnBeforeOptions(uint32_t)
{
}

RESULT CHiddenObjectsWorld::LoadOptions(const char16_t* applicationName)
{
    SetResourceMode(0x2422, u"Vyx Adventure", applicationName, u"Data_full_Win32\\", 0);
    return eFAILED;
}

RESULT CHiddenObjectsWorld::SaveOptions()
{
    return eFAILED;
}

RESULT CHiddenObjectsWorld::OnMouseDown(float, float, uint32_t)
{
    return eOK;
}

RESULT CHiddenObjectsWorld::OnMouseMove(float, float, uint32_t)
{
    return eOK;
}

RESULT CHiddenObjectsWorld::OnMouseReset()
{
    return eOK;
}

RESULT CHiddenObjectsWorld::OnMouseUp(float, float, uint32_t)
{
    return eOK;
}

RESULT CHiddenObjectsWorld::OnPinch(float, float, float, float)
{
    return eOK;
}

RESULT CHiddenObjectsWorld::OnMouseWheel(float)
{
    return eOK;
}

CManagedWorld* CreateGameWorld()
{
    return new (std::nothrow) CHiddenObjectsWorld;
}
