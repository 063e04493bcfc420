// A managed world with nothing of a game: the game's operations answer without doing anything, so tests
// (and fuzz targets) can lend its resources, renderer and managers to the objects they drive.
#pragma once

#include "engine/world/ManagedWorld.h"

class CBareManagedWorld : public CManagedWorld
{
  public:
    void OnBeforeOptions(uint32_t) override
    {
    }
    RESULT LoadOptions(const char16_t*) override
    {
        return eFAILED;
    }
    RESULT SaveOptions() override
    {
        return eFAILED;
    }
    RESULT OnMouseDown(float, float, uint32_t) override
    {
        return eOK;
    }
    RESULT OnMouseMove(float, float, uint32_t) override
    {
        return eOK;
    }
    RESULT OnMouseReset() override
    {
        return eOK;
    }
    RESULT OnMouseUp(float, float, uint32_t) override
    {
        return eOK;
    }
    RESULT OnPinch(float, float, float, float) override
    {
        return eOK;
    }
    RESULT OnMouseWheel(float) override
    {
        return eOK;
    }
};
