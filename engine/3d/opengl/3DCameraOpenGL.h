// The OpenGL renderer's camera: the projections go to GL's projection matrix, the viewport to glViewport, and
// it keeps a scissor rectangle; it has no gamma ramp.
#pragma once

#include "engine/3d/3DCamera.h"

class C3DCameraOpenGL : public C3DCamera
{
  public:
    explicit C3DCameraOpenGL(SSharedInfos* sharedInfos);

    // The perspective projection into GL_PROJECTION.
    void ApplyProjection() override;
    // The screen projection into GL_PROJECTION.
    void ApplyView() override;
    RESULT SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
    RESULT ClearScissor() override;
    // The rectangle is given top-down in virtual pixels; GL counts rows from the bottom.
    RESULT SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) override;
};
