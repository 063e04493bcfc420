// The screenshot: the picture on the screen captured into a texture and drawn back as a full-screen quad
// whose alpha falls from 1 to 0 over a few frames (the cross-fade of a deferred screen-state change, and the
// dimmed scene behind a popup). The world makes one at start and owns it.
//
// Until the cross-fade itself is built this class keeps only its fields and its operations' places: Load
// remembers its argument, and nothing is captured or drawn.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;
class C3DObject;
class C3DTexture;

class CScreenshot : public CEngineObject
{
  public:
    explicit CScreenshot(SSharedInfos* sharedInfos);
    ~CScreenshot() override;

    // Nothing; 0.
    virtual RESULT Load();
    // Releases the quad and the texture; 0.
    virtual RESULT Unload();
    // Lowers the fade's opacity by one frame.
    virtual void Update();
    // Draws the fading quad while the opacity is not 0.
    virtual void Render();
    // Makes the texture and the quad for the current real screen size; the argument is kept for a later
    // re-creation (the world passes its resource word).
    virtual RESULT Load(uint32_t loadArgument);

    SSharedInfos* m_pSharedInfos;
    uint32_t m_dwLoadArgument = 1024;
    uint16_t m_wWidth = 0, m_wHeight = 0; // the real screen size at the last Load
    float m_fRatio = 0.0f;                // the current opacity, 1.0 down to 0.0
    float m_fSpeed = 0.0f;                // opacity lost per frame unit
    C3DObject* m_pObject = nullptr;
    C3DTexture* m_pTexture = nullptr;
};
