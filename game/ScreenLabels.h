// The labels: the speaking characters' pictures that the popup texts slide in beside their text. Until
// the labels arrive it reads its scene body and loads its model, and holds no label.
#pragma once

#include "engine/3d/Scene.h"

#include <cstdint>

class CScreenLabels : public CScene
{
  public:
    CScreenLabels(SSharedInfos* sharedInfos, uint16_t number);

    RESULT Init() override;
    RESULT Free() override;
    // The model "%s_labels_%d.obj.3dx" (application name) into the display object, then the scene's.
    RESULT LoadMeshes() override;
    RESULT Unload() override;
    RESULT SaveState(CStream* stream) override;
    RESULT SaveCurrentState(CStream* stream) override;
    RESULT LoadState(CStream* stream) override;
    RESULT LoadCurrentState(CStream* stream) override;
    // The labels' raw body ("%s_labels_%d.raw").
    RESULT ReadRaw(CStream* stream) override;

    virtual uint32_t GetLabelCount();
    // Of a label below the count: its side (1 slides in from the left, 3 from the right), its width (the
    // distance it slides) and where a popup places its text (3 floats).
    virtual int32_t GetLabelSide(uint32_t label);
    virtual uint16_t GetLabelWidth(uint32_t label);
    virtual void GetLabelPosition(uint32_t label, float* position);
    // Draws a label slid in by progress (0 out of sight, 1 in place).
    virtual void RenderLabel(uint32_t label, float progress);
};
