// A layered 3D menu, the animated picture behind the main menu (the intro menu, index 0) and behind the
// end-of-game menu (the outro menu, index 1): a model whose primitive groups are flat layers of a picture,
// each drawn with its own scale and parallax, so that the layers fly in, settle and then follow the pointer.
//
// Calling order: constructor -> Init -> ReadRaw (its raw file, at load) -> LoadMeshes and Unload as the
// menu opens and closes (the model is in memory only while shown) -> ResetAnimation, then per frame one of
// the Step and Render operations -> Free -> destructor.
#pragma once

#include "engine/3d/Scene.h"

#include <cstdint>

// One layer: the menu model's group that is the layer, whether the animations and the pointer leave it out,
// its scale and how far it follows the parallax.
struct SMenuLayer
{
    int32_t m_nGroup;
    uint8_t m_bSkipOnAnimation;
    uint8_t m_bSkipOnPointer;
    float m_fScale; // drawn at factor x scale + 1
    float m_fDx;    // offset = parallax x dx, y dy
    float m_fDy;
};

// Bytes of one layer record in the raw body (group, two bytes, two bytes of padding, scale, dx, dy), and of
// what follows the records (x offset, y offset, flags).
constexpr uint32_t kMenuLayerFileBytes = 20;
constexpr uint32_t kMenuTailFileBytes = 12;

class CScreenLayeredMenu : public CScene
{
  public:
    // index: 0 the intro menu, 1 the outro menu (the n of "%s_menu_%d.raw").
    CScreenLayeredMenu(SSharedInfos* sharedInfos, uint16_t index);
    // Frees the layers.
    ~CScreenLayeredMenu() override;

    // Frees the layers, then the scene's objects; eFAILED when the scene's Free fails.
    RESULT Free() override;
    // The model "%s_menu_%d.obj.3dx" (raw prefix, index) into the display object, then shown; eFAILED when
    // the model does not load.
    RESULT LoadMeshes() override;
    // Not shown, then the model's contents go.
    RESULT Unload() override;
    // The scene's body, then the layer count, the layer records, the base offset and the flags; a count whose
    // records do not fit the rest of the stream fails before anything is allocated.
    RESULT ReadRaw(CStream* stream) override;
    // The menu never zooms.
    float GetZoomRatio() override;
    float GetToolbarSpeed() override;

    // The animation time back to 0.
    virtual void ResetAnimation();
    // 1 once the fly-in time (0.01 a tick, 100 ticks) or the slide time (0.5 a tick, 2 ticks) passes 1, the
    // time then starting again at 0; else 0.
    virtual uint32_t StepSlow();
    virtual uint32_t StepFast();
    // The fly-in: each layer grows from scale 1 to 1 + its scale (EaseIn), or shrinks from 1 + 2 x its scale
    // to 1 + its scale (EaseOut); layers that skip animations are left out.
    virtual void EaseIn();
    virtual void EaseOut();
    // The settle: each layer slides towards its offset at the slide vector.
    virtual void RenderSlide();
    // The menu: the layers offset by the pointer parallax of the game state, leaving out the layers that skip
    // animations (skipA) or the ones that do not follow the pointer (skipB).
    virtual void RenderFromCamera(uint8_t skipA, uint8_t skipB);
    // Each layer in file order but those left out by the skip bytes or whose group the model lacks: at the
    // level view, moved by (x offset + offset x dx, y offset + offset y dy), scaled by factor x scale + 1.
    void RenderLayers(const float* offset, float factor, uint8_t skipA, uint8_t skipB);

    SMenuLayer* m_pLayers = nullptr; // m_dwLayerCount records
    uint32_t m_dwLayerCount = 0;
    float m_vCamera[3] = {}; // the slide vector: the pointer parallax when the fly-in ended
    float m_fOffsetX = 0.0f; // the menu's base position
    float m_fOffsetY = 0.0f;
    uint32_t m_dwFlags = 0; // read and kept

  private:
    void FreeLayers();
    uint32_t Step(float rate);
};
