// The full-screen pictures that the screen states draw between and behind the other screens: the intro logos
// (or the splash pictures of the data folder), the background of the loading screens, a level's picture, a
// black layer for fades, the two loading indicators and the coloured penalty overlay. It has no per-frame
// work of its own: the world calls its operations by state.
//
// The screen object's four groups each cover the screen: 0 the logo (white), 1 the penalty overlay (the
// background picture tinted), 2 the level picture (white), 3 the black layer (the background picture drawn
// black). The loading object's groups are the small (0) and the big (1) indicator.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class C3DObject;
class C3DTexture;

class CBackground : public CWorldComponent
{
  public:
    explicit CBackground(SSharedInfos* sharedInfos);
    // Nothing of its own: the renderer owns the objects and textures until Unload.
    ~CBackground() override;

    // Both objects, the three textures, the logo duration; checks that every configured intro logo names a
    // picture, looks for the splash pictures and preloads the first logo. eFAILED at the first failure.
    RESULT Load() override;
    // Detaches the level picture, deletes both objects and the textures still held.
    RESULT Unload() override;

    // Logo n into the logo texture: eOK when a new picture was loaded; eFAILED when there is nothing to show,
    // that logo is already the current one or the picture does not load.
    virtual RESULT ShowLogo();
    virtual RESULT ShowLogo2();
    virtual RESULT ShowLogo3();
    virtual RESULT ShowLogo4();
    // Lets the logo texture go once the intro is over; later calls do nothing.
    virtual void FreeLogo();
    virtual void RenderLogo();
    // 1 when the logo timer, after the frame's delta, exceeds the logo duration (the timer keeps running);
    // the Restart form then starts it again at 0.
    virtual uint32_t StepLogoTimer();
    virtual uint32_t StepLogoTimerRestart();
    // Ends the current logo at the next step; eFAILED, which callers ignore.
    virtual RESULT SkipLogo();
    // Chooses again, for each indicator whose random byte is set, whether it is drawn mirrored.
    virtual void ShuffleLoadingMirrors();
    // The level picture shown while a level loads and behind its popups; eOK without loading when the
    // texture already holds that picture, eFAILED when it cannot be loaded.
    virtual RESULT SetDialogBackground(const char* pictureName);
    // Whether the level picture texture holds a named picture (to stand behind a popup's text).
    virtual bool HasDialogBackground();
    virtual void RenderPenaltyOverlay();
    // The black layer with alpha (0 to 255).
    virtual void RenderBlackFade(uint32_t alpha);
    // Opaque black, then the big loading indicator.
    virtual void RenderWaitScreen();
    // In this order: the level picture (when it has a name), the black layer, the small and the big indicator.
    virtual void RenderOverlays(uint8_t small, uint8_t big, uint8_t black, uint8_t picture);

    float m_fLogoTimer = 0.0f; // ticks since the current logo started
    C3DObject* m_pScreen = nullptr;
    C3DObject* m_pLoading = nullptr;
    uint8_t m_bSmallRandom = 1; // LOADING_SMALL_ENABLE_RANDOM
    uint8_t m_bBigRandom = 1;
    uint32_t m_dwPenaltyColor = 0xFFFF0000; // ARGB
    C3DTexture* m_pBackgroundTexture = nullptr;
    C3DTexture* m_pPictureTexture = nullptr;
    uint32_t m_dwCurrentLogo = 2; // 0 to 3
    C3DTexture* m_pLogoTexture = nullptr;
    float m_fLogoDuration = 90.0f; // ticks
    uint8_t m_bSplash1 = 0;        // a splash picture stands for logo 1
    uint8_t m_bSplash2 = 0;

  private:
    // ShowLogo for logo 0 to 3.
    RESULT ShowLogoAt(uint32_t logo);
    // The picture of logo 0 to 3 into the logo texture: its splash file when it has one, else the picture
    // LOGOS_INTRO "LOGO_TEXTURE_<name>" names.
    RESULT LoadLogo(uint32_t logo);
    bool HasSplash(uint32_t logo) const;
    // The indicator's texture coordinates, mirrored or as drawn.
    void SetIndicatorUV(uint32_t indicator, bool mirrored);
    void RenderScreenGroup(uint32_t group, uint32_t color);
};

// The file name of splash picture n (1 or 2) for a virtual screen of width x height:
// "splashscreen_%d_%dx%d.jpg", looked for in the data folder.
void FormatSplashName(char16_t (&out)[64], uint32_t splash, uint32_t width, uint32_t height);
