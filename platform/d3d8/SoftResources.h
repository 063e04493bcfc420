// The software device's resources: vertex and index buffers, textures and surfaces, all in system memory.
#pragma once

#include "platform/d3d8/D3D8.h"

#include <cstdint>
#include <memory>
#include <vector>

class CSoftDevice;

// Reference counting shared by the resources. The count AddRef and Release return includes the device's own
// holds (stage, stream and index bindings, state blocks). While anyone outside the device holds the resource,
// the resource holds one reference on its device; a resource held only by the device holds none, so bindings
// never keep a device alive and the device's memory goes with its last outside reference.
class CSoftResource
{
  public:
    explicit CSoftResource(CSoftDevice* device);
    CSoftResource(const CSoftResource&) = delete;
    CSoftResource& operator=(const CSoftResource&) = delete;

    ULONG AddRefOutside();
    // Frees the resource at 0; a return above 0 may still free it when the last device reference goes.
    ULONG ReleaseOutside();
    // The device's own holds.
    void AddRefInside();
    void ReleaseInside();

    CSoftDevice* Device() const
    {
        return m_pDevice;
    }

  protected:
    virtual ~CSoftResource();

  private:
    CSoftDevice* m_pDevice;
    ULONG m_nRefs = 1;
    ULONG m_nInside = 0;
    bool m_bHoldsDevice = true;
};

// Vertex and index buffers: plain byte arrays, locked any number of times. Interface is the buffer's
// Direct3D interface, served here for both kinds.
template <class Interface> class CSoftBuffer : public Interface, public CSoftResource
{
  public:
    CSoftBuffer(CSoftDevice* device, std::vector<uint8_t>&& bytes) : CSoftResource(device), m_bytes(std::move(bytes))
    {
    }

    ULONG AddRef() override
    {
        return AddRefOutside();
    }
    ULONG Release() override
    {
        return ReleaseOutside();
    }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD) override
    {
        if (!data)
            return D3DERR_INVALIDCALL;
        *data = nullptr;
        // Size 0 maps from the offset to the end.
        if (offset > m_bytes.size() || (size != 0 && uint64_t(offset) + size > m_bytes.size()))
            return D3DERR_INVALIDCALL;
        ++m_nLocks;
        *data = m_bytes.data() + offset;
        return D3D_OK;
    }
    HRESULT Unlock() override
    {
        if (m_nLocks == 0)
            return D3DERR_INVALIDCALL;
        --m_nLocks;
        return D3D_OK;
    }

    const uint8_t* Bytes() const
    {
        return m_bytes.data();
    }
    size_t Size() const
    {
        return m_bytes.size();
    }

  private:
    std::vector<uint8_t> m_bytes;
    int m_nLocks = 0;
};

class CSoftVertexBuffer final : public CSoftBuffer<IDirect3DVertexBuffer8>
{
  public:
    using CSoftBuffer::CSoftBuffer;
};

class CSoftIndexBuffer final : public CSoftBuffer<IDirect3DIndexBuffer8>
{
  public:
    CSoftIndexBuffer(CSoftDevice* device, std::vector<uint8_t>&& bytes, D3DFORMAT format)
        : CSoftBuffer(device, std::move(bytes)), m_nIndexSize(format == D3DFMT_INDEX32 ? 4 : 2)
    {
    }

    // 2 or 4.
    UINT IndexSize() const
    {
        return m_nIndexSize;
    }
    size_t IndexCount() const
    {
        return Size() / m_nIndexSize;
    }

  private:
    UINT m_nIndexSize;
};

// A texture as the rasteriser reads it: 32-bit ARGB (X8R8G8B8 with alpha 255, A8L8 expanded) with a one-texel
// border holding what the address modes read beyond the edges, so bilinear reads of two neighbours never
// leave the image.
struct SSamplingImage
{
    std::vector<uint32_t> texels;
    int width = 0, height = 0;        // the texture's size
    int pitch = 0;                    // texels per row, width + 2
    const uint32_t* origin = nullptr; // texel (0, 0)
    bool wrapU = false, wrapV = false;
};

class CSoftTexture;

// A surface: a texture's level or the device's back buffer. A level surface shares its texture's count.
class CSoftSurface final : public IDirect3DSurface8
{
  public:
    explicit CSoftSurface(CSoftTexture* texture) : m_pTexture(texture)
    {
    }
    explicit CSoftSurface(CSoftDevice* device) : m_pDevice(device)
    {
    }

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    CSoftTexture* Texture() const
    {
        return m_pTexture;
    }
    CSoftDevice* BackBufferDevice() const
    {
        return m_pDevice;
    }

  private:
    CSoftTexture* m_pTexture = nullptr;
    CSoftDevice* m_pDevice = nullptr;
};

class CSoftTexture final : public IDirect3DTexture8, public CSoftResource
{
  public:
    CSoftTexture(CSoftDevice* device, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                 std::vector<uint8_t>&& bits);

    ULONG AddRef() override
    {
        return AddRefOutside();
    }
    ULONG Release() override
    {
        return ReleaseOutside();
    }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    UINT Width() const
    {
        return m_nWidth;
    }
    UINT Height() const
    {
        return m_nHeight;
    }
    D3DFORMAT Format() const
    {
        return m_nFormat;
    }
    UINT BytesPerTexel() const
    {
        return m_nFormat == D3DFMT_A8L8 ? 2 : 4;
    }
    UINT Pitch() const
    {
        return m_nWidth * BytesPerTexel();
    }
    DWORD Usage() const
    {
        return m_nUsage;
    }
    D3DPOOL Pool() const
    {
        return m_nPool;
    }
    const uint8_t* Bits() const
    {
        return m_bits.data();
    }
    uint8_t* Bits()
    {
        return m_bits.data();
    }

    // The image for the given address modes, built on first use after each change of the texels.
    const SSamplingImage* SamplingImage(bool wrapU, bool wrapV);
    // The texels are about to change (a writing lock, a surface copy): queued draws finish first.
    void TexelsChanging();

  private:
    ~CSoftTexture() override;

    UINT m_nWidth, m_nHeight;
    D3DFORMAT m_nFormat;
    DWORD m_nUsage;
    D3DPOOL m_nPool;
    std::vector<uint8_t> m_bits;
    bool m_bLocked = false;
    CSoftSurface m_surface;
    std::unique_ptr<SSamplingImage> m_sampling[4];
};

// The texel of a texture format as 32-bit ARGB.
inline uint32_t TexelToArgb(D3DFORMAT format, const uint8_t* p)
{
    switch (format)
    {
    case D3DFMT_A8L8:
        return (uint32_t(p[1]) << 24) | (uint32_t(p[0]) * 0x010101u);
    case D3DFMT_X8R8G8B8:
        return 0xFF000000u | uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    default:
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
}

// Whether a lock or copy rectangle is not empty and lies inside a width x height surface.
inline bool RectInside(const RECT& r, UINT width, UINT height)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && UINT(r.right) <= width &&
           UINT(r.bottom) <= height;
}
