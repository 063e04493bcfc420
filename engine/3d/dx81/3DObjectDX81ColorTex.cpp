/*
 * Gives the mesh layer the layout of coloured, textured vertices and swaps the camera step of its
 * drawing for the screen view.
 */
#include "engine/3d/dx81/3DObjectDX81ColorTex.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DEngine.h"

namespace
{
constexpr SVertexLayoutDX81 kLayout = {4,
                                       D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                                       sizeof(SVertexDX81ColorTex),
                                       offsetof(SVertexDX81ColorTex, m_fPosition),
                                       -1,
                                       offsetof(SVertexDX81ColorTex, m_dwDiffuse),
                                       -1,
                                       offsetof(SVertexDX81ColorTex, m_fU),
                                       -1};
// Position 0x002, diffuse 0x040 and one coordinate set 0x100.
static_assert(kLayout.m_dwFVF == 0x142, "format 4 FVF");
} // namespace

C3DObjectDX81ColorTex::C3DObjectDX81ColorTex(SSharedInfos* sharedInfos) : C3DObjectDX81(sharedInfos, kLayout)
{
}

void C3DObjectDX81ColorTex::ApplyCamera()
{
    // BindGeometry calls this before each draw; without an engine or camera, the device keeps its
    // present view.
    if (C3DCamera* camera = m_p3DEngine ? m_p3DEngine->GetCamera() : nullptr)
        camera->ApplyView();
}
