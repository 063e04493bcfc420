// The full-screen pictures between and behind the other screens: the intro logos, the loading screens, a
// level's picture, the black layer of fades and the penalty overlay. Until the background screens arrive
// it loads no picture and draws nothing; it only knows which intro logo comes first and ends each logo at
// once.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class CBackground : public CWorldComponent
{
  public:
    explicit CBackground(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }

    // The first intro logo with a name decides the first logo shown (2 when none has one).
    RESULT Load() override;

    // Logo n into the logo texture: eOK when a new picture was loaded.
    virtual RESULT ShowLogo();
    virtual RESULT ShowLogo2();
    virtual RESULT ShowLogo3();
    virtual RESULT ShowLogo4();
    virtual void FreeLogo();
    virtual void RenderLogo();
    // 1 when the logo has been shown long enough (the Restart form then starts the next logo's time).
    virtual uint32_t StepLogoTimer();
    virtual uint32_t StepLogoTimerRestart();
    // Ends the current logo at the next step; eFAILED, which callers ignore.
    virtual RESULT SkipLogo();
    virtual void ShuffleLoadingMirrors();
    // The level picture shown while a level loads and behind its popups.
    virtual RESULT SetDialogBackground(const char* pictureName);
    // Whether a level picture is loaded to stand behind a popup's text.
    virtual bool HasDialogBackground();
    virtual void RenderPenaltyOverlay();
    virtual void RenderBlackFade(uint32_t alpha);
    virtual void RenderWaitScreen();
    virtual void RenderOverlays(uint8_t small, uint8_t big, uint8_t black, uint8_t picture);

    float m_fLogoTimer = 0.0f;
    uint32_t m_dwCurrentLogo = 2; // 0 to 3
    uint8_t m_bSplash1 = 0;       // a splash picture stands for logo 1
    uint8_t m_bSplash2 = 0;
};
