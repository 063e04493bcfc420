#include "engine/3d/dx81/3DObjectDX81LitTex2.h"

namespace
{
constexpr SVertexLayoutDX81 kLayout = {2,
                                       D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2,
                                       sizeof(SVertexDX81LitTex2),
                                       offsetof(SVertexDX81LitTex2, m_fPosition),
                                       offsetof(SVertexDX81LitTex2, m_fNormal),
                                       offsetof(SVertexDX81LitTex2, m_dwDiffuse),
                                       offsetof(SVertexDX81LitTex2, m_dwSpecular),
                                       offsetof(SVertexDX81LitTex2, m_fU),
                                       offsetof(SVertexDX81LitTex2, m_fU2)};
static_assert(kLayout.m_dwFVF == 0x2D2, "format 2 FVF");
} // namespace

C3DObjectDX81LitTex2::C3DObjectDX81LitTex2(SSharedInfos* sharedInfos) : C3DObjectDX81(sharedInfos, kLayout)
{
}
