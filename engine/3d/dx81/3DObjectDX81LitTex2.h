// Meshes of vertex format 2: format 1 with a second coordinate set.
#pragma once

#include "engine/3d/dx81/3DObjectDX81.h"

#include <cstddef>

struct SVertexDX81LitTex2
{
    float m_fPosition[3];
    float m_fNormal[3];
    uint32_t m_dwDiffuse; // ARGB
    uint32_t m_dwSpecular;
    float m_fU, m_fV;
    float m_fU2, m_fV2;
};
static_assert(sizeof(SVertexDX81LitTex2) == 48, "format 2 vertices are 48 bytes");
static_assert(offsetof(SVertexDX81LitTex2, m_fNormal) == 12 && offsetof(SVertexDX81LitTex2, m_dwDiffuse) == 24 &&
                  offsetof(SVertexDX81LitTex2, m_dwSpecular) == 28 && offsetof(SVertexDX81LitTex2, m_fU) == 32 &&
                  offsetof(SVertexDX81LitTex2, m_fV) == 36 && offsetof(SVertexDX81LitTex2, m_fU2) == 40 &&
                  offsetof(SVertexDX81LitTex2, m_fV2) == 44,
              "format 2 vertex layout");

class C3DObjectDX81LitTex2 : public C3DObjectDX81
{
  public:
    explicit C3DObjectDX81LitTex2(SSharedInfos* sharedInfos);
};
