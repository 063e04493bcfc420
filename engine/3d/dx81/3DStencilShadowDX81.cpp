#include "engine/3d/dx81/3DStencilShadowDX81.h"

#include "engine/3d/dx81/3DEngineDX81.h"

#include <cstring>

namespace
{
constexpr DWORD kScreenFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr UINT kPositionStride = 3 * sizeof(float);
} // namespace

C3DStencilShadowDX81::C3DStencilShadowDX81(SSharedInfos* sharedInfos) : C3DStencilShadow(sharedInfos)
{
}

C3DStencilShadowDX81::~C3DStencilShadowDX81()
{
    ReleaseScreenQuad();
}

void C3DStencilShadowDX81::ReleaseScreenQuad()
{
    if (m_pScreen)
    {
        m_pScreen->Release();
        m_pScreen = nullptr;
    }
}

RESULT C3DStencilShadowDX81::Init(uint32_t itemCount, uint32_t shadowColor)
{
    const RESULT result = C3DStencilShadow::Init(itemCount, shadowColor);
    if (Failed(result))
        return result;
    ReleaseScreenQuad();
    IDirect3DDevice8* d = DeviceDX81(m_pSharedInfos);
    if (!d || FAILED(d->CreateVertexBuffer(4 * sizeof(SScreenVertexDX81), D3DUSAGE_WRITEONLY, kScreenFVF,
                                           D3DPOOL_MANAGED, &m_pScreen)))
    {
        m_pScreen = nullptr;
        return eFAILED;
    }
    BYTE* data = nullptr;
    if (FAILED(m_pScreen->Lock(0, 0, &data, 0)))
    {
        ReleaseScreenQuad();
        return eFAILED;
    }
    // A strip over the whole virtual screen, opaque black; rhw 1 keeps it a plain screen-space quad.
    const float w = float(m_pSharedInfos->m_wVirtualWidth), h = float(m_pSharedInfos->m_wVirtualHeight);
    const SScreenVertexDX81 quad[4] = {{0.0f, h, 0.0f, 1.0f, 0xFF000000u},
                                       {0.0f, 0.0f, 0.0f, 1.0f, 0xFF000000u},
                                       {w, h, 0.0f, 1.0f, 0xFF000000u},
                                       {w, 0.0f, 0.0f, 1.0f, 0xFF000000u}};
    std::memcpy(data, quad, sizeof quad);
    m_pScreen->Unlock();
    return eOK;
}

RESULT C3DStencilShadowDX81::Release()
{
    ReleaseScreenQuad();
    return C3DStencilShadow::Release();
}

void C3DStencilShadowDX81::DrawVolume(IDirect3DDevice8* d, const SShadowItem& item)
{
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, item.m_dwSideCount / 3, item.m_pSideVertices, kPositionStride);
    if (item.m_dwCapCount)
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, item.m_dwCapCount / 3, item.m_pCapVertices, kPositionStride);
}

void C3DStencilShadowDX81::Render(uint32_t i)
{
    const SShadowItem* item = GetItem(i);
    IDirect3DDevice8* d = DeviceDX81(m_pSharedInfos);
    if (!item || item->m_dwSideCount == 0 || !item->m_pSideVertices || !d)
        return;

    const D3DMATRIX world = MatrixDX81(m_matWorld);
    d->SetTransform(D3DTS_WORLD, &world);

    // The volume writes only the stencil buffer, tested against the scene's depth.
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d->SetRenderState(D3DRS_ALPHAREF, 1);
    d->SetTexture(0, nullptr);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu);
    d->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    d->SetRenderState(D3DRS_STENCILREF, 1);

    // Faces towards the viewer count up...
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetVertexShader(D3DFVF_XYZ);
    DrawVolume(d, *item);

    // ...faces away from it count down: what stays non-zero lies inside the volume.
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECRSAT);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    d->SetVertexShader(D3DFVF_XYZ);
    DrawVolume(d, *item);

    // Darken: destination x shadow colour wherever the stencil is not zero.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_TEXTUREFACTOR, m_dwShadowColor);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    d->SetRenderState(D3DRS_STENCILREF, 0);
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetVertexShader(kScreenFVF);
    if (m_pScreen)
    {
        d->SetStreamSource(0, m_pScreen, sizeof(SScreenVertexDX81));
        d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }

    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);

    if (m_bShowConstruct)
    {
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        d->SetVertexShader(D3DFVF_XYZ);
        DrawVolume(d, *item);
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    }
}
