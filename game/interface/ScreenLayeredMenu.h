// A layered 3D menu (the intro and the outro menu): layers of a scene that fly in, slide and follow the
// pointer. Until the layered menus arrive it reads its scene body, loads no model, draws nothing and ends
// every animation at once.
#pragma once

#include "engine/3d/Scene.h"

#include <cstdint>

class CScreenLayeredMenu : public CScene
{
  public:
    // index: 0 the intro menu, 1 the outro menu (the n of "%s_menu_%d.raw").
    CScreenLayeredMenu(SSharedInfos* sharedInfos, uint16_t index);

    // The menu's raw body ("%s_menu_%d.raw").
    RESULT ReadRaw(CStream* stream) override;
    RESULT LoadMeshes() override;
    RESULT Unload() override;

    // The animation time back to 0.
    virtual void ResetAnimation();
    // 1 when the slow (fly-in) or the fast (slide) animation is over.
    virtual uint32_t StepSlow();
    virtual uint32_t StepFast();
    virtual void EaseIn();
    virtual void EaseOut();
    virtual void RenderSlide();
    // The layers offset by the pointer parallax, leaving out the animated layers (skipA) or the ones that
    // do not follow the pointer (skipB).
    virtual void RenderFromCamera(uint8_t skipA, uint8_t skipB);

    float m_vCamera[3] = {}; // the pointer parallax the layers follow
};
