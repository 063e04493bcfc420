// The Direct3D 8.1 renderer's camera: hands the shared record's projections and views to the device, sets
// the device viewport and the display gamma ramp.
#pragma once

#include "engine/3d/3DCamera.h"
#include "engine/3d/GammaRamp.h"

class C3DCameraDX81 : public C3DCamera
{
  public:
    explicit C3DCameraDX81(SSharedInfos* sharedInfos);

    // The perspective projection and the view (the inverse of the camera matrix).
    void ApplyProjection() override;
    // The screen projection and the screen view.
    void ApplyView() override;
    // Builds the ramp from the shared gamma level and corrections and gives it to the device; eOK.
    RESULT ApplyGammaRamp() override;
    // The device viewport, its depth range from the near and far view distances; eOK (a viewport the
    // device refuses leaves the previous one).
    RESULT SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
    // Direct3D 8 has no scissor rectangle: eFAILED, nothing changes.
    RESULT SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) override;

    const SGammaRamp& GetGammaRamp() const
    {
        return m_Ramp;
    }

  private:
    SGammaRamp m_Ramp{};
};
