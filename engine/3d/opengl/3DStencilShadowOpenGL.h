// OpenGL stencil shadows: each item's volume (built by the base from the mesh's silhouette) is counted into
// the stencil buffer, front faces up and back faces down, and every pixel left non-zero is darkened by the
// shadow colour's alpha (its red, green and blue do not take part). The stencil is cleared per item.
#pragma once

#include "engine/3d/3DStencilShadow.h"

class C3DStencilShadowOpenGL : public C3DStencilShadow
{
  public:
    explicit C3DStencilShadowOpenGL(SSharedInfos* sharedInfos);

    // Draws nothing for an item without side triangles; with SHOW_CONSTRUCT also the volume in white lines.
    void Render(uint32_t i) override;

  private:
    // The vertices of the whole triangles among count positions.
    void EmitTriangles(const float* positions, uint32_t count);
    // The same between one Begin and End.
    void DrawTriangles(const float* positions, uint32_t count);
};
