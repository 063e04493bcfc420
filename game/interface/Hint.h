// The hint button: its recharging timer, the count of hints and the sparkle that shows where a hint
// points. Until the hint arrives it never charges, holds no hint and draws nothing.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class CStream;

class CHint : public CWorldComponent
{
  public:
    explicit CHint(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }

    // The raw body ("%s_menu_hint.raw").
    virtual RESULT ReadRaw(CStream* stream);
    // Prepares the hint's sound.
    virtual RESULT LoadSound();
    // Per frame: the sparkle, and the timer that charges the next hint.
    virtual void UpdateSparkle();
    virtual void UpdateTimer();
    // The timer and the count (y 0: at its own place); the sparkle unless it is idle.
    virtual void RenderTimer(float y);
    virtual void RenderSparkle();
    // The tutorial's row of timer pictures at height y.
    virtual void RenderTimerStrip(float y);
    // Starts the sparkle at target (x, y, radius), moved by the parallax with the two factors.
    virtual void ShowAt(const float* target, float parallaxX, float parallaxY, uint8_t flag);
    virtual void AddHints(uint32_t count);
    virtual void ResetTimer();
    virtual void SetEnabled(uint8_t enabled);
    // eOK when the click used a hint.
    virtual RESULT OnClick();
    // The sparkle goes idle.
    virtual void Hide();

    uint32_t m_dwCount = 0;        // hints held
    uint16_t m_wStarThreshold = 8; // HINT_MIN_STAR: a level shows its star while the count is at most this
    uint8_t m_bOnTop = 0;          // drawn over the interface instead of under it
};
