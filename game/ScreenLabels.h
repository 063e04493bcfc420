// The labels: the speaking characters' pictures that the popup texts slide in beside their text. Each label
// is one primitive group of the display model, the distance it slides, the place where a popup puts its
// text, and the side it comes from (1 the left, 3 the right; other sides do not slide).
//
// Its raw body ("%s_labels_%d.raw") follows the scene body: the label count, then 22 bytes per label:
// group (4), width (2), position x, y, z (4 each), side (4).
#pragma once

#include "engine/3d/Scene.h"

#include <cstdint>
#include <vector>

struct SScreenLabel
{
    uint32_t m_dwGroup;   // the display group that draws it
    uint16_t m_wWidth;    // how far it slides, in scene units
    float m_vPosition[3]; // where a popup places its text
    int32_t m_nSide;      // 1 from the left, 3 from the right
};

// Bytes of one label in the raw body.
constexpr uint64_t kScreenLabelBytes = 22;

class CScreenLabels : public CScene
{
  public:
    CScreenLabels(SSharedInfos* sharedInfos, uint16_t number);

    RESULT Init() override;
    // The labels, then the scene's.
    RESULT Free() override;
    // The model "%s_labels_%d.obj.3dx" (application name) into the display object, then the scene's.
    RESULT LoadMeshes() override;
    // Not shown, and both models' contents released.
    RESULT Unload() override;
    RESULT SaveState(CStream* stream) override;
    RESULT SaveCurrentState(CStream* stream) override;
    RESULT LoadState(CStream* stream) override;
    RESULT LoadCurrentState(CStream* stream) override;
    // The scene body, then the labels; eFAILED on a short read or a count beyond the bytes left.
    RESULT ReadRaw(CStream* stream) override;

    virtual uint32_t GetLabelCount();
    // Of a label below the count: its side (1 slides in from the left, 3 from the right), its width (the
    // distance it slides) and where a popup places its text (3 floats); 0 beyond the count.
    virtual int32_t GetLabelSide(uint32_t label);
    virtual uint16_t GetLabelWidth(uint32_t label);
    virtual void GetLabelPosition(uint32_t label, float* position);
    // Draws a label through the background fit, slid in by progress (0 out of sight, 1 in place); nothing
    // for a label beyond the count (-1 among them).
    virtual void RenderLabel(uint32_t label, float progress);

    std::vector<SScreenLabel> m_Labels;
};
