#include "engine/3d/dx81/3DTextureDX81.h"

#include "engine/3d/3DEngine.h"
#include "engine/3d/dx81/3DEngineDX81.h"
#include "engine/3d/dx81/3DObjectDX81.h"
#include "platform/d3d8/D3DX8.h"

#include <cmath>
#include <cstring>

namespace
{
// Copies one picture row into one texture row in the device's byte order.
void ConvertRow(uint8_t bitsPerPixel, const uint8_t* src, uint8_t* dst, uint32_t width)
{
    switch (bitsPerPixel)
    {
    case 8: // luminance = the byte, opaque
        for (uint32_t x = 0; x < width; ++x)
        {
            dst[2 * x] = src[x];
            dst[2 * x + 1] = 0xFF;
        }
        break;
    case 16: // luminance, alpha: already A8L8's order
        std::memcpy(dst, src, size_t(width) * 2);
        break;
    case 24: // R, G, B -> B, G, R, X
        for (uint32_t x = 0; x < width; ++x, src += 3, dst += 4)
        {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = 0xFF;
        }
        break;
    default: // 32: R, G, B, A -> B, G, R, A
        for (uint32_t x = 0; x < width; ++x, src += 4, dst += 4)
        {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = src[3];
        }
        break;
    }
}

DWORD FilterOf(uint32_t textureFlags)
{
    if (textureFlags & TEXTURE_MAG_POINT)
        return D3DTEXF_POINT;
    if (textureFlags & TEXTURE_MAG_LINEAR)
        return D3DTEXF_LINEAR;
    if ((textureFlags & TEXTURE_MAG_ANISOTROPIC) && !(textureFlags & TEXTURE_NO_ANISOTROPIC))
        return D3DTEXF_ANISOTROPIC;
    return D3DTEXF_LINEAR;
}
} // namespace

C3DTextureDX81::C3DTextureDX81(SSharedInfos* sharedInfos) : C3DTexture(sharedInfos)
{
}

C3DTextureDX81::~C3DTextureDX81()
{
    ReleaseDeviceTexture();
}

void C3DTextureDX81::ReleaseDeviceTexture()
{
    if (m_pTexture)
    {
        m_pTexture->Release();
        m_pTexture = nullptr;
    }
}

RESULT C3DTextureDX81::Release()
{
    ReleaseDeviceTexture();
    return C3DTexture::Release();
}

RESULT C3DTextureDX81::Apply(uint32_t f, uint32_t stage)
{
    IDirect3DDevice8* d = DeviceDX81(m_pSharedInfos);
    if (!d)
        return eFAILED;
    const uint32_t flags = m_dwTextureFlags;

    const bool alpha = (f & RENDER_ALPHA) && (flags & TEXTURE_ALPHA) && m_pSharedInfos->m_AlphaBlending.m_bCurrent;
    d->SetRenderState(D3DRS_ALPHATESTENABLE, alpha);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, alpha);

    if (flags & TEXTURE_ADDITIVE)
    {
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        if (f & RENDER_COLOR_FACTOR)
        {
            // Additive textures fade with the mesh's alpha: the factor becomes an opaque grey of that level.
            DWORD factor = 0;
            d->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
            const DWORD level = factor >> 24;
            d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000u | (level << 16) | (level << 8) | level);
        }
    }
    else
    {
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }

    if (f & RENDER_COLOR_FACTOR)
    {
        d->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(stage, D3DTSS_COLORARG0, D3DTA_CURRENT);
        d->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        d->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG0, D3DTA_CURRENT);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    }
    else if ((flags & TEXTURE_ADD_INVERSE) && !(flags & TEXTURE_ADD_INVERSE_BIT))
    {
        // current + texture x (1 - diffuse), alpha left as it is.
        d->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
        d->SetTextureStageState(stage, D3DTSS_COLORARG0, D3DTA_CURRENT);
        d->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE | D3DTA_COMPLEMENT);
        d->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG0, D3DTA_CURRENT);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    }
    else
    {
        d->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(stage, D3DTSS_COLORARG0, D3DTA_CURRENT);
        d->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG0, D3DTA_CURRENT);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }

    d->SetTextureStageState(stage, D3DTSS_ADDRESSU,
                            (m_dwKindFlags & TEXTURE_WRAP_U) ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
    d->SetTextureStageState(stage, D3DTSS_ADDRESSV,
                            (m_dwKindFlags & TEXTURE_WRAP_V) ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);

    d->SetTextureStageState(stage, D3DTSS_MINFILTER, (flags & TEXTURE_MIN_POINT) ? D3DTEXF_POINT : D3DTEXF_LINEAR);
    const DWORD filter = FilterOf(flags);
    d->SetTextureStageState(stage, D3DTSS_MAGFILTER, filter);
    d->SetTextureStageState(stage, D3DTSS_MIPFILTER, filter);

    return FAILED(d->SetTexture(stage, m_pTexture)) ? eFAILED : eOK;
}

void C3DTextureDX81::Bind(uint32_t stage)
{
    if (IDirect3DDevice8* d = DeviceDX81(m_pSharedInfos))
        d->SetTexture(stage, m_pTexture);
}

RESULT C3DTextureDX81::CopyFromBackBuffer(uint8_t, uint8_t, uint8_t, int32_t)
{
    IDirect3DDevice8* d = DeviceDX81(m_pSharedInfos);
    if (!d || !m_pTexture)
        return eFAILED;
    IDirect3DSurface8* target = nullptr;
    IDirect3DSurface8* level = nullptr;
    RESULT result = eFAILED;
    if (SUCCEEDED(d->GetRenderTarget(&target)) && SUCCEEDED(m_pTexture->GetSurfaceLevel(0, &level)) &&
        SUCCEEDED(D3DXLoadSurfaceFromSurface(level, nullptr, nullptr, target, nullptr, nullptr,
                                             D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, 0)))
        result = eOK;
    if (level)
        level->Release();
    if (target)
        target->Release();
    return result;
}

uint32_t C3DTextureDX81::GetPixel(float u, float v)
{
    // Outside the picture (and NaN) there is no texel to read.
    if (!(u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f) || !m_pTexture || m_wWidth == 0 || m_wHeight == 0)
        return 0;
    // In double precision the product stays below the size for every u below 1.
    const uint32_t x = uint32_t(double(m_wWidth) * u);
    const uint32_t y = uint32_t(double(m_wHeight) * v);
    D3DLOCKED_RECT locked;
    if (FAILED(m_pTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return 0;
    const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
    uint32_t argb;
    if (m_nBitsPerPixel <= 16)
    {
        const uint8_t* texel = row + 2 * size_t(x);
        const uint32_t l = texel[0];
        argb = (uint32_t(texel[1]) << 24) | (l << 16) | (l << 8) | l;
    }
    else
    {
        std::memcpy(&argb, row + 4 * size_t(x), 4);
        if (m_nBitsPerPixel == 24)
            argb |= 0xFF000000u;
    }
    if (FAILED(m_pTexture->UnlockRect(0)))
        return 0;
    return argb;
}

RESULT C3DTextureDX81::CreateFromPixels(uint16_t width, uint16_t height, uint8_t bitsPerPixel, const uint8_t* pixels,
                                        const char16_t* name)
{
    ReleaseDeviceTexture();
    D3DFORMAT format;
    switch (bitsPerPixel)
    {
    case 8:
    case 16:
        // 8-bit pictures are opaque luminance whatever the texture flags.
        format = D3DFMT_A8L8;
        break;
    case 24:
        format = D3DFMT_X8R8G8B8;
        break;
    case 32:
        format = D3DFMT_A8R8G8B8;
        break;
    default:
        C3DTexture::Release();
        return eFAILED;
    }
    IDirect3DDevice8* d = DeviceDX81(m_pSharedInfos);
    const bool hasPixels = width && height;
    if (!d || (hasPixels && !pixels) ||
        FAILED(D3DXCreateTexture(d, width, height, 1, 0, format, D3DPOOL_MANAGED, &m_pTexture)))
    {
        m_pTexture = nullptr;
        C3DTexture::Release();
        return eFAILED;
    }
    D3DLOCKED_RECT locked;
    if (FAILED(m_pTexture->LockRect(0, &locked, nullptr, 0)))
    {
        Release();
        return eFAILED;
    }
    // The picture keeps its bottom row first; the texture wants its top row first.
    const size_t srcPitch = size_t(width) * (bitsPerPixel / 8);
    uint8_t* dst = static_cast<uint8_t*>(locked.pBits);
    for (uint32_t y = 0; hasPixels && y < height; ++y, dst += locked.Pitch)
        ConvertRow(bitsPerPixel, pixels + size_t(height - 1 - y) * srcPitch, dst, width);
    if (FAILED(m_pTexture->UnlockRect(0)))
    {
        Release();
        return eFAILED;
    }
    m_nBitsPerPixel = bitsPerPixel;
    m_wWidth = width;
    m_wHeight = height;
    return C3DTexture::CreateFromPixels(width, height, bitsPerPixel, pixels, name);
}
