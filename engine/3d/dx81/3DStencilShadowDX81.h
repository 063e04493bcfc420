// Stencil shadows on Direct3D 8.1: each item's volume is drawn into the stencil buffer (front faces
// increment, back faces decrement), then a screen-sized quad multiplies every pixel with a non-zero stencil
// value by the shadow colour.
#pragma once

#include "engine/3d/3DStencilShadow.h"
#include "platform/d3d8/D3D8.h"

// A vertex of the screen quad: pre-transformed position and colour.
struct SScreenVertexDX81
{
    float m_fX, m_fY, m_fZ, m_fRhw;
    uint32_t m_dwDiffuse;
};
static_assert(sizeof(SScreenVertexDX81) == 20, "screen quad vertices are 20 bytes");

class C3DStencilShadowDX81 : public C3DStencilShadow
{
  public:
    explicit C3DStencilShadowDX81(SSharedInfos* sharedInfos);
    ~C3DStencilShadowDX81() override;

    // The base Init, then the screen quad over the virtual size; eFAILED when the quad cannot be made.
    RESULT Init(uint32_t itemCount, uint32_t shadowColor) override;
    // Releases the screen quad, then the items' arrays.
    RESULT Release() override;
    // Draws item i's volume into the stencil buffer and darkens the pixels inside it; nothing for an item
    // without side triangles.
    void Render(uint32_t i) override;

    IDirect3DVertexBuffer8* GetScreenQuad() const
    {
        return m_pScreen;
    }

  private:
    void ReleaseScreenQuad();
    // The side and cap triangles of an item, as position lists.
    void DrawVolume(IDirect3DDevice8* device, const SShadowItem& item);

    IDirect3DVertexBuffer8* m_pScreen = nullptr;
};
