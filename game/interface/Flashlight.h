// The flashlight of the dark-room lists: the scene is black but for a lit square that follows the pointer.
// It lights up on a press, stays lit while the pointer moves, and dims after FLASHLIGHT_SECONDS_SHOWED
// seconds without movement. Positions are virtual screen units; the light is drawn at the level view's scale.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class C3DObject;

// The light's states.
enum EFlashlightState : uint32_t
{
    FLASHLIGHT_LIGHTING_UP = 0,
    FLASHLIGHT_LIT = 1,
    FLASHLIGHT_GOING_DARK = 2,
    FLASHLIGHT_DARK = 3,
};

class CFlashlight : public CWorldComponent
{
  public:
    explicit CFlashlight(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }

    // The light (a black ring around the lit square) and the mask over the square, sized from section
    // FLASHLIGHT; eFAILED at the first failure.
    RESULT Load() override;
    RESULT Unload() override;
    // Places the light, steps its level by state and its idle time, and shades the mask by the level.
    void Update() override;
    // The light, then the mask.
    void Render() override;
    // Inside the play area: the light moves to the press, lighting up again unless it is lit and near it.
    // eFAILED always, so that the click goes on to the level.
    virtual RESULT OnMouseDown(float x, float y);
    // Inside the play area: the light follows the pointer and its idle time starts again; eFAILED.
    virtual RESULT OnMouseMove(float x, float y);
    virtual RESULT OnMouseUp(float x, float y);
    // Draws the light fully lit at a position (3 floats), for the tutorial; its state does not change.
    void RenderAt(const float* position);
    // Dark, at the middle of the background picture, when a level starts.
    virtual void Reset();

    // The play area: right of the menubar and above the toolbar, each unless the level hides it.
    bool InPlayArea(float x, float y) const;

    C3DObject* m_pLight = nullptr;
    C3DObject* m_pMask = nullptr;
    float m_fReach = 32.0f;               // a press farther than this from the lit light lights it up anew
    float m_fIdleRate = 1.0f / 90.0f;     // of the idle time, per tick
    uint32_t m_dwState = FLASHLIGHT_DARK; // EFlashlightState
    float m_fLevel = 0.0f;                // 0 dark to 1 lit
    float m_fIdleTimer = 0.0f;            // 1 after a move, down to 0
    float m_vPosition[3] = {};

  private:
    // The light's matrix: the level view's, placed at position.
    void PlaceLight(const float* position);
    void StepLevel(float delta);
    void StepIdle(float delta);
};
