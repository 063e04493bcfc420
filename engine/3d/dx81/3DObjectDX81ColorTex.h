// Meshes of vertex format 4: position, diffuse colour, one coordinate set. These are the interface quads,
// drawn through the camera's screen projection in virtual pixels.
#pragma once

#include "engine/3d/dx81/3DObjectDX81.h"

#include <cstddef>

struct SVertexDX81ColorTex
{
    float m_fPosition[3];
    uint32_t m_dwDiffuse; // ARGB
    float m_fU, m_fV;
};
static_assert(sizeof(SVertexDX81ColorTex) == 24, "format 4 vertices are 24 bytes");
static_assert(offsetof(SVertexDX81ColorTex, m_dwDiffuse) == 12 && offsetof(SVertexDX81ColorTex, m_fU) == 16 &&
                  offsetof(SVertexDX81ColorTex, m_fV) == 20,
              "format 4 vertex layout");

class C3DObjectDX81ColorTex : public C3DObjectDX81
{
  public:
    explicit C3DObjectDX81ColorTex(SSharedInfos* sharedInfos);

    // The camera's screen projection and screen view.
    void ApplyCamera() override;
};
