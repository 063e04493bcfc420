/*
 * Hands the mesh layer the layout of lit, textured vertices; of the attributes it knows, just the
 * second coordinate set is absent, so writes to that are skipped.
 */
#include "engine/3d/dx81/3DObjectDX81LitTex.h"

namespace
{
constexpr SVertexLayoutDX81 kLayout = {1,
                                       D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1,
                                       sizeof(SVertexDX81LitTex),
                                       offsetof(SVertexDX81LitTex, m_fPosition),
                                       offsetof(SVertexDX81LitTex, m_fNormal),
                                       offsetof(SVertexDX81LitTex, m_dwDiffuse),
                                       offsetof(SVertexDX81LitTex, m_dwSpecular),
                                       offsetof(SVertexDX81LitTex, m_fU),
                                       -1};
// Position 0x002, normal 0x010, diffuse 0x040, specular 0x080 and one coordinate set 0x100.
static_assert(kLayout.m_dwFVF == 0x1D2, "format 1 FVF");
} // namespace

C3DObjectDX81LitTex::C3DObjectDX81LitTex(SSharedInfos* sharedInfos) : C3DObjectDX81(sharedInfos, kLayout)
{
}
