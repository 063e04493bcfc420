// The screenshot: the picture on the screen captured into a texture and drawn back as a full-screen quad
// whose alpha falls from 1 to 0 over a few frames (the cross-fade of a deferred screen-state change, and the
// dimmed scene behind a popup). The world makes one at start and owns it.
//
// The quad object has four groups, one per screen orientation; the texture has the real screen size, or the
// next powers of two on renderers that need them (the quad then shows only the captured part).
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;
class C3DObject;
class C3DTexture;

// The quad group that draws the capture for a camera orientation (1 to 4); -1 for any other.
int32_t ScreenshotGroupForOrientation(uint32_t orientation);
// Whether the selected renderer's textures must have power-of-two sizes (the OpenGL family).
bool RendererNeedsPowerOfTwo(const SSharedInfos* sharedInfos);
// The smallest power of two not below value (value itself when it is one); 0 for 0.
uint32_t RoundUpToPowerOfTwo(uint32_t value);

class CScreenshot : public CEngineObject
{
  public:
    explicit CScreenshot(SSharedInfos* sharedInfos);
    ~CScreenshot() override;

    // Nothing; 0.
    virtual RESULT Load();
    // Releases the quad and the texture; 0.
    virtual RESULT Unload();
    // Lowers the fade's opacity by one frame (the frame delta times the speed), down to 0.
    virtual void Update();
    // Draws the fading quad while the opacity is not 0.
    virtual void Render();
    // Makes the texture and the quad for the current real screen size; the argument is kept for a later
    // re-creation (the world passes its resource word). eFAILED when the renderer gives no texture or
    // object or the texture cannot be made; what was made stays for Unload.
    virtual RESULT Load(uint32_t loadArgument);

    // Draws the captured picture once with alpha (0 to 255), whatever the fade; eOK, or 0 without a quad.
    RESULT SetAlpha(uint32_t alpha);
    // Copies the frame drawn so far into the texture (the four arguments go to the texture's copy unchanged)
    // and restarts the fade at full opacity, re-making the texture first when the real screen size changed.
    // The frame clock restarts, so the capture's time does not count in the next frame. eFAILED when there
    // is nothing to copy into (the fade then does not start).
    RESULT Capture(uint8_t update, uint8_t screenSize, uint8_t grey, int32_t level);

    SSharedInfos* m_pSharedInfos;
    uint32_t m_dwLoadArgument = 1024;
    uint16_t m_wWidth = 0, m_wHeight = 0; // the real screen size at the last Load
    float m_fRatio = 0.0f;                // the current opacity, 1.0 down to 0.0
    float m_fSpeed = 0.0f;                // opacity lost per frame unit
    C3DObject* m_pObject = nullptr;
    C3DTexture* m_pTexture = nullptr;
};
