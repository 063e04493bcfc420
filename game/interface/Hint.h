// The hint button of the play screen: a round timer that charges over TIMER_CHARGE_SECONDS with the number
// of hints left written on it, and the sparkle that shows the player where an object is when a hint is used.
// The world reads its raw body ("%s_menu_hint.raw": the sound index), charges and draws it in play, offers
// it a click before the level and keeps its record in the saved game; the levels enable it, add hints and
// place the sparkle.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class C3DCallbackContainer;
class C3DObject;
class CStream;

// The timer's pictures: 0 to 14 filling up, 15 the disabled look.
constexpr uint8_t kHintTimerFull = 14;
constexpr uint32_t kHintTimerDisabled = 15;
// The count of a hint not set yet, and the sound index of none.
constexpr uint16_t kHintCountUnset = 0xFFFF;
constexpr uint16_t kHintNoSound = 0xFFFF;
// The saved record: enabled, timer, count.
constexpr uint32_t kHintSavedBytes = 7;

// What the sparkle is doing.
enum EHintSparkleState : uint32_t
{
    HINT_SPARKLE_IDLE = 0,
    HINT_SPARKLE_FADE_IN = 1,
    HINT_SPARKLE_SHOWN = 2,
    HINT_SPARKLE_FADE_OUT = 3,
};

class CHint : public CWorldComponent
{
  public:
    explicit CHint(SSharedInfos* sharedInfos);
    // Deletes nothing of the renderer's: Unload does.
    ~CHint() override;
    CHint(const CHint&) = delete;
    CHint& operator=(const CHint&) = delete;

    // The HINT keys of both parameter files, the timer's sixteen pictures, the sparkle and the counter;
    // eFAILED when any of them cannot be made.
    RESULT Load() override;
    // Deletes both objects and the counter.
    RESULT Unload() override;

    // The raw body ("%s_menu_hint.raw"): a 32-bit word whose low 16 bits are the sound index; eFAILED when
    // its 4 bytes cannot be read.
    virtual RESULT ReadRaw(CStream* stream);
    // Asks the sounds manager to prepare the sound (with an audio module, when there is one).
    virtual RESULT LoadSound();
    // Per frame: the sparkle's fades and place, and the timer that charges the next hint.
    virtual void UpdateSparkle();
    virtual void UpdateTimer();
    // The timer and the count (y 0: at its own place, else centred across the screen at height y); the
    // sparkle unless it is idle.
    virtual void RenderTimer(float y);
    virtual void RenderSparkle();
    // The tutorial's row of timer pictures 6, 10 and 14 at a quarter, a half and three quarters of the width.
    virtual void RenderTimerStrip(float y);
    // Starts the sparkle at target (x, y, radius), moved by the pointer parallax times the two factors; a
    // set flag draws it over the interface. The charge restarts and the hint sound plays.
    virtual void ShowAt(const float* target, float parallaxX, float parallaxY, uint8_t flag);
    // count more hints, at most the maximum.
    virtual void AddHints(uint32_t count);
    // Charged at once (frame 14) while hints are left.
    virtual void FillTimer();
    virtual void ResetTimer();
    virtual void SetEnabled(uint8_t enabled);
    // A click offered before the level: eOK when it used a hint (the timer was charged, or the developer flag
    // is set, and both the press and the pointer lie strictly inside the timer), else eFAILED.
    virtual RESULT OnClick();
    // A sparkle fading in or shown fades out.
    virtual void FadeOut();
    // The sparkle goes idle.
    virtual void Hide();
    // The hint's record of the saved game. Restore takes nothing unless the whole record reads and its timer
    // is finite and not negative; a count of 0xFFFF becomes the start count.
    virtual RESULT Save(CStream* stream);
    virtual RESULT Restore(CStream* stream);

    // The text of the counter now ("%d" of the count).
    const char16_t* CounterText() const
    {
        return m_szCounter;
    }

    // Fields, in order.
    uint8_t m_bEnabled = 1;
    uint8_t m_nTimerFrame = 0;        // 0 to 14, the picture of the charging timer
    float m_fChargeDuration = 300.0f; // ticks; 0 charges at once
    float m_fTimer = 0.0f;            // ticks charged so far
    float m_fTimerHalfWidth = 16.0f;
    float m_vTimerPosition[3] = {0.0f, 0.0f, 0.0f};
    C3DObject* m_pTimerObject = nullptr; // 16 quads, the cells of a 4 x 4 sheet
    C3DObject* m_pSparkle = nullptr;
    uint32_t m_dwSparkleState = HINT_SPARKLE_IDLE;
    float m_fSparkleAngle = 0.0f; // radians
    float m_fSparkleProgress = 0.0f;
    float m_fFadeInSpeed = 0.1f, m_fRenderingSpeed = 0.01f, m_fFadeOutSpeed = 0.1f;
    float m_vTarget[3] = {0.0f, 0.0f, 0.0f};
    float m_fParallaxFactorX = 0.0f, m_fParallaxFactorY = 0.0f;
    uint8_t m_bOnTop = 0;          // the flag given with the target: drawn over the interface
    uint16_t m_wMaxCount = 9;      // HINT_MAX_COUNT
    uint16_t m_wStarThreshold = 8; // HINT_MIN_STAR: a level shows its star while the count is at most this
    uint16_t m_wStartCount = 9;    // HINT_START_COUNT
    uint16_t m_wCount = kHintCountUnset;
    uint16_t m_wSound = kHintNoSound; // into the sound list
    C3DCallbackContainer* m_pCounter = nullptr;

  private:
    // The counter's text from the count, in the paged font's codes when that font is used.
    void BuildCounterText();
    // The timer's picture for the charge so far.
    void SetFrameFromTimer();
    void RenderTimerPicture(uint32_t picture, float x, float y);

    char16_t m_szCounter[16] = {};
};
