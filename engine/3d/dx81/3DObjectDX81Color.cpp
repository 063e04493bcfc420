/*
 * Describes the colour-only vertex to the shared mesh layer, which does the reading, writing and
 * drawing from these offsets; the -1 entries make setters skip and getters return zero.
 */
#include "engine/3d/dx81/3DObjectDX81Color.h"

namespace
{
constexpr SVertexLayoutDX81 kLayout = {3,
                                       D3DFVF_XYZ | D3DFVF_DIFFUSE,
                                       sizeof(SVertexDX81Color),
                                       offsetof(SVertexDX81Color, m_fPosition),
                                       -1,
                                       offsetof(SVertexDX81Color, m_dwDiffuse),
                                       -1,
                                       -1,
                                       -1};
// Position 0x002 plus diffuse 0x040.
static_assert(kLayout.m_dwFVF == 0x42, "format 3 FVF");
} // namespace

C3DObjectDX81Color::C3DObjectDX81Color(SSharedInfos* sharedInfos) : C3DObjectDX81(sharedInfos, kLayout)
{
}
