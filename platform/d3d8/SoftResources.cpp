#include "platform/d3d8/SoftResources.h"

#include "platform/d3d8/SoftDevice.h"
#include "platform/d3d8/TextureSampler.h"

#include <new>

// ---- Reference counting ----

CSoftResource::CSoftResource(CSoftDevice* device) : m_pDevice(device)
{
    m_pDevice->AddRefInternal();
}

CSoftResource::~CSoftResource() = default;

ULONG CSoftResource::AddRefOutside()
{
    if (!m_bHoldsDevice)
    {
        m_bHoldsDevice = true;
        m_pDevice->AddRefInternal();
    }
    return ++m_nRefs;
}

ULONG CSoftResource::ReleaseOutside()
{
    if (m_nRefs <= m_nInside)
        return m_nRefs; // nothing outside holds it: a stray Release changes nothing
    const ULONG left = --m_nRefs;
    if (left > m_nInside || !m_bHoldsDevice)
        return left;
    m_bHoldsDevice = false;
    CSoftDevice* device = m_pDevice;
    if (left == 0)
        delete this;
    // The device may go now, and with it the bindings that still hold this resource.
    device->Release();
    return left;
}

void CSoftResource::AddRefInside()
{
    ++m_nRefs;
    ++m_nInside;
}

void CSoftResource::ReleaseInside()
{
    if (m_nInside == 0)
        return;
    --m_nInside;
    if (--m_nRefs == 0)
        delete this;
}

// ---- Textures ----

CSoftTexture::CSoftTexture(CSoftDevice* device, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                           std::vector<uint8_t>&& bits)
    : CSoftResource(device), m_nWidth(width), m_nHeight(height), m_nFormat(format), m_nUsage(usage), m_nPool(pool),
      m_bits(std::move(bits)), m_surface(this)
{
}

CSoftTexture::~CSoftTexture()
{
    // Queued draws may still read the texels.
    Device()->TextureChanging();
}

HRESULT CSoftTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level != 0)
        return D3DERR_INVALIDCALL;
    AddRefOutside();
    *surface = &m_surface;
    return D3D_OK;
}

HRESULT CSoftTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (!locked || level != 0 || m_bLocked)
        return D3DERR_INVALIDCALL;
    UINT x = 0, y = 0;
    if (rect)
    {
        if (!RectInside(*rect, m_nWidth, m_nHeight))
            return D3DERR_INVALIDCALL;
        x = UINT(rect->left);
        y = UINT(rect->top);
    }
    if (flags & D3DLOCK_READONLY)
        Device()->FinishRendering();
    else
        TexelsChanging();
    m_bLocked = true;
    locked->Pitch = INT(Pitch());
    locked->pBits = m_bits.data() + size_t(y) * Pitch() + size_t(x) * BytesPerTexel();
    return D3D_OK;
}

HRESULT CSoftTexture::UnlockRect(UINT level)
{
    if (level != 0 || !m_bLocked)
        return D3DERR_INVALIDCALL;
    m_bLocked = false;
    return D3D_OK;
}

void CSoftTexture::TexelsChanging()
{
    Device()->TextureChanging();
    for (auto& image : m_sampling)
        image.reset();
}

const SSamplingImage* CSoftTexture::SamplingImage(bool wrapU, bool wrapV)
{
    std::unique_ptr<SSamplingImage>& image = m_sampling[(wrapU ? 1 : 0) | (wrapV ? 2 : 0)];
    if (!image)
    {
        std::unique_ptr<SSamplingImage> built(new (std::nothrow) SSamplingImage());
        if (!built)
            return nullptr;
        try
        {
            BuildSamplingImage(built.get(), m_nFormat, m_bits.data(), int(m_nWidth), int(m_nHeight), wrapU, wrapV);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr; // the stage reads white rather than failing the draw
        }
        image = std::move(built);
    }
    return image.get();
}

// ---- Surfaces ----

ULONG CSoftSurface::AddRef()
{
    return m_pTexture ? m_pTexture->AddRefOutside() : m_pDevice->AddRefBackBuffer();
}

ULONG CSoftSurface::Release()
{
    return m_pTexture ? m_pTexture->ReleaseOutside() : m_pDevice->ReleaseBackBuffer();
}

HRESULT CSoftSurface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    if (!m_pTexture)
    {
        m_pDevice->DescribeBackBuffer(desc);
        return D3D_OK;
    }
    desc->Format = m_pTexture->Format();
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = m_pTexture->Usage();
    desc->Pool = m_pTexture->Pool();
    desc->Size = m_pTexture->Pitch() * m_pTexture->Height();
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = m_pTexture->Width();
    desc->Height = m_pTexture->Height();
    return D3D_OK;
}

HRESULT CSoftSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    return m_pTexture ? m_pTexture->LockRect(0, locked, rect, flags) : m_pDevice->LockBackBuffer(locked, rect, flags);
}

HRESULT CSoftSurface::UnlockRect()
{
    return m_pTexture ? m_pTexture->UnlockRect(0) : m_pDevice->UnlockBackBuffer();
}
