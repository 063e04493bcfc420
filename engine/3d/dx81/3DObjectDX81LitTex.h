// Meshes of vertex format 1: position, normal, diffuse and specular colours, one coordinate set.
#pragma once

#include "engine/3d/dx81/3DObjectDX81.h"

#include <cstddef>

// The device reads these bytes directly, and an FVF code fixes the order of attributes, so members
// can't be swapped or inserted.
struct SVertexDX81LitTex
{
    float m_fPosition[3];
    float m_fNormal[3];
    uint32_t m_dwDiffuse; // ARGB
    uint32_t m_dwSpecular;
    float m_fU, m_fV;
};
static_assert(sizeof(SVertexDX81LitTex) == 40, "format 1 vertices are 40 bytes");
// Two vectors of 12 bytes put the colours at 24 and 28, and the coordinates follow at 32 and 36.
static_assert(offsetof(SVertexDX81LitTex, m_fNormal) == 12 && offsetof(SVertexDX81LitTex, m_dwDiffuse) == 24 &&
                  offsetof(SVertexDX81LitTex, m_dwSpecular) == 28 && offsetof(SVertexDX81LitTex, m_fU) == 32 &&
                  offsetof(SVertexDX81LitTex, m_fV) == 36,
              "format 1 vertex layout");

class C3DObjectDX81LitTex : public C3DObjectDX81
{
  public:
    explicit C3DObjectDX81LitTex(SSharedInfos* sharedInfos);
};
