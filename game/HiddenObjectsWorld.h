// The game's world. It stands on the managed world: the options and the game itself arrive with the game
// world proper; until then it opens the window, runs the frame loop and reads no options file.
#pragma once

#include "engine/world/ManagedWorld.h"

class CHiddenObjectsWorld : public CManagedWorld
{
  public:
    CHiddenObjectsWorld() = default;
    ~CHiddenObjectsWorld() override = default;

    // The managed world's handling, then 0, so the window procedure goes on with its default processing.
    RESULT OnMessage(MSG* message) override;
    void OnBeforeOptions(uint32_t flag) override;
    // Sets the resource mode (packer for resources and font pages); there is no options file to read, so
    // eFAILED, and the parameters' size and mode stand.
    RESULT LoadOptions(const char16_t* applicationName) override;
    // Nothing to write; eFAILED.
    RESULT SaveOptions() override;
    // The pointer has no game to go to yet; 0.
    RESULT OnMouseDown(float x, float y, uint32_t id) override;
    RESULT OnMouseMove(float x, float y, uint32_t id) override;
    RESULT OnMouseReset() override;
    RESULT OnMouseUp(float x, float y, uint32_t id) override;
    RESULT OnPinch(float x1, float y1, float x2, float y2) override;
    RESULT OnMouseWheel(float step) override;
};

// Allocates and constructs the game's world; null when memory runs out.
CManagedWorld* CreateGameWorld();
