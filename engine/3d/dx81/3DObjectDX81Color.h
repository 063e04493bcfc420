// Meshes of vertex format 3: position and diffuse colour. Their creation flag also makes them point objects.
#pragma once

#include "engine/3d/dx81/3DObjectDX81.h"

#include <cstddef>

struct SVertexDX81Color
{
    float m_fPosition[3];
    uint32_t m_dwDiffuse; // ARGB
};
static_assert(sizeof(SVertexDX81Color) == 16, "format 3 vertices are 16 bytes");
static_assert(offsetof(SVertexDX81Color, m_dwDiffuse) == 12, "format 3 vertex layout");

class C3DObjectDX81Color : public C3DObjectDX81
{
  public:
    explicit C3DObjectDX81Color(SSharedInfos* sharedInfos);
};
