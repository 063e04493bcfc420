// The countdown of timed mode: a framed picture with the remaining time as "%02d:%02d", fading in when
// started (100 ticks) and out when hidden (10 ticks). The levels start, extend and stop it; the world steps
// it every frame of play and ends the step when it runs out.
//
// Its raw body ("%s_timer_%d.raw") follows the scene body: the text's place (x, y), a spare word and the
// text size, which places the text at (x, y) moved by an eighth of the size.
#pragma once

#include "engine/3d/Scene.h"

#include <cstdint>

// The timer's states.
enum ETimerState : uint32_t
{
    TIMER_SHOWN = 0,
    TIMER_HIDDEN = 1,
    TIMER_FADING_IN = 2,
    TIMER_FADING_OUT = 3,
};

// UpdateTimer's answer when the time ran out.
constexpr uint32_t kTimerRanOut = 2;

class CScreenTimer : public CScene
{
  public:
    CScreenTimer(SSharedInfos* sharedInfos, uint16_t number);

    RESULT Init() override;
    RESULT Free() override;
    // The model "%s_timer_%d.obj.3dx" (application name) into the display object, then the scene's.
    RESULT LoadMeshes() override;
    // Not shown, and both models' contents released.
    RESULT Unload() override;
    // The scene's state, then the fade progress, the state and the remaining time.
    RESULT SaveState(CStream* stream) override;
    RESULT LoadState(CStream* stream) override;
    // The scene body, then the text's place, the spare word and the text size.
    RESULT ReadRaw(CStream* stream) override;
    // The frame and the remaining time, with the fade's alpha.
    void Render() override;

    // Steps the fade and, while shown or fading in, the countdown: kTimerRanOut in the frame the time runs
    // out (once, until Start or AddSeconds gives time again), else 0.
    virtual uint32_t UpdateTimer();
    // The countdown from seconds; a hidden or fading-out timer fades in from where it stands.
    virtual void Start(uint32_t seconds);
    virtual void AddSeconds(uint32_t seconds);
    // A shown or fading-in timer fades out.
    virtual void Hide();

    // The frame through the timer view with alpha (0 to 255).
    void RenderFrame(uint32_t alpha);
    // The whole seconds, taken as a 16-bit value, as minutes and seconds at the text's place.
    void RenderText(float seconds, uint32_t alpha);
    // Both: the tutorial shows 99 seconds at alpha 255.
    void RenderAt(float seconds, uint32_t alpha);

    float Remaining() const
    {
        return m_fRemaining;
    }

    float m_vText[3] = {}; // where the text stands, before the view; z stays 0
    uint32_t m_dwSpare = 0;
    float m_fTextSize = 0.0f;
    uint32_t m_dwState = TIMER_HIDDEN;
    float m_fAlpha = 0.0f;     // 0..1, from the state each update
    float m_fRemaining = 0.0f; // ticks
    // The fade progress is the scene's progress.
    uint8_t m_bRanOut = 0; // the run-out was answered; Start and AddSeconds re-arm it
};

// The timer's text for whole seconds taken as 16 bits: "%02d:%02d" of minutes and seconds (the minutes are
// not carried into hours).
void FormatTimerText(float seconds, char16_t (&text)[16]);
