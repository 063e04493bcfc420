/*
 * Supplies the D3DX helpers for the software device: texture creation, surface copying with
 * scaling, and shader assembly that fails for every input. A surface copy validates its arguments,
 * finishes pending drawing, reads the source rectangle into a temporary ARGB array, and then
 * writes the destination either pixel for pixel or through filter weights worked out separately
 * for each axis. SSurfaceAccess and WritePixel hide whether a surface is a texture or a back
 * buffer, so the copying code handles both alike.
 */
#include "platform/d3d8/D3DX8.h"

#include "platform/d3d8/RefCounted.h"
#include "platform/d3d8/SoftDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// A block of bytes with a reference count.
class CD3DXBuffer final : public CRefCounted<ID3DXBuffer>
{
  public:
    explicit CD3DXBuffer(std::vector<uint8_t>&& bytes) : m_bytes(std::move(bytes))
    {
    }

    void* GetBufferPointer() override
    {
        return m_bytes.data();
    }
    DWORD GetBufferSize() override
    {
        return DWORD(m_bytes.size());
    }

  private:
    // Private, so a buffer can't be put on the stack or deleted from outside; its lifetime is left
    // to the reference count.
    ~CD3DXBuffer() override = default;
    std::vector<uint8_t> m_bytes;
};

// Copies the text with its terminating zero, so the buffer can be read as a C string and its size
// is one more than the text length. Running out of memory gives null instead of an exception.
ID3DXBuffer* MakeTextBuffer(const char* text)
{
    try
    {
        std::vector<uint8_t> bytes(text, text + std::strlen(text) + 1);
        return new CD3DXBuffer(std::move(bytes));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// Each output is optional. Those supplied are written even though the call fails, so callers don't
// see stale pointers; errors receives the message, or null if memory ran out.
HRESULT RefuseShader(LPD3DXBUFFER* constants, LPD3DXBUFFER* compiled, LPD3DXBUFFER* errors)
{
    if (constants)
        *constants = nullptr;
    if (compiled)
        *compiled = nullptr;
    if (errors)
        *errors = MakeTextBuffer("ps.1.x shaders are not supported: the software device runs no pixel shaders\n");
    return D3DXERR_INVALIDDATA;
}

// A surface's pixels as 32-bit ARGB, in and out.
struct SSurfaceAccess
{
    // The texture wins if set; otherwise the back buffer of backBufferDevice is used. Both are
    // plain pointers without a reference, so the surface must outlive this object.
    CSoftTexture* texture = nullptr;
    CSoftDevice* backBufferDevice = nullptr;
    UINT width = 0, height = 0;

    explicit SSurfaceAccess(IDirect3DSurface8* surface)
    {
        CSoftSurface* s = static_cast<CSoftSurface*>(surface);
        texture = s->Texture();
        backBufferDevice = s->BackBufferDevice();
        if (texture)
        {
            width = texture->Width();
            height = texture->Height();
        }
        else if (backBufferDevice)
        {
            width = backBufferDevice->Width();
            height = backBufferDevice->Height();
        }
    }

    uint32_t Read(UINT x, UINT y) const
    {
        if (texture)
        {
            const UINT bpp = texture->BytesPerTexel();
            // Rows are Pitch bytes apart, which need not equal width times texel size. With a
            // pitch of 64 and 2-byte texels, pixel (3, 2) starts at byte 2 * 64 + 3 * 2 = 134.
            return TexelToArgb(texture->Format(), texture->Bits() + size_t(y) * texture->Pitch() + size_t(x) * bpp);
        }
        // The back buffer has no padding between rows, so the width serves as the row step.
        return backBufferDevice->BackBufferPixel(size_t(y) * width + x);
    }
};

// A null rectangle means the whole surface. One that fails RectInside is refused rather than
// clipped, and *out is then left unset.
bool CheckRect(const RECT* r, UINT width, UINT height, RECT* out)
{
    if (!r)
    {
        *out = {0, 0, LONG(width), LONG(height)};
        return true;
    }
    if (!RectInside(*r, width, height))
        return false;
    *out = *r;
    return true;
}

// One axis of a box filter: for each destination pixel the source pixels it covers and how much of each.
struct STap
{
    // Counts from the left or top of the source rectangle, not of the surface.
    int index;
    double weight;
};

// Weights are divided by scale so that they add up to 1 for each destination pixel. Going from 3
// to 2 gives a scale of 1.5: pixel 0 covers 0 to 1.5 and takes 2/3 of source 0 and 1/3 of source
// 1, and pixel 1 takes 1/3 of source 1 and 2/3 of source 2. When enlarging by a whole factor, each
// pixel has a single tap, so source pixels simply repeat.
std::vector<std::vector<STap>> BoxTaps(int src, int dst)
{
    std::vector<std::vector<STap>> taps(static_cast<size_t>(dst));
    const double scale = double(src) / dst;
    for (int d = 0; d < dst; ++d)
    {
        double a = d * scale, b = (d + 1) * scale;
        // The check against src keeps rounding in b from producing an index past the last source
        // pixel.
        for (int s = int(std::floor(a)); s < b && s < src; ++s)
        {
            double w = std::min<double>(b, s + 1) - std::max<double>(a, s);
            if (w > 0)
                taps[size_t(d)].push_back({s, w / scale});
        }
    }
    return taps;
}

// One axis of a bilinear filter, sampling at pixel centres and clamping at the edges.
std::vector<std::vector<STap>> LinearTaps(int src, int dst)
{
    std::vector<std::vector<STap>> taps(static_cast<size_t>(dst));
    for (int d = 0; d < dst; ++d)
    {
        // Maps the destination centre into source coordinates. Going from 2 to 4, pixel 0 lands on
        // -0.25 and is clamped to 0, while pixel 1 lands on 0.25 and mixes 3/4 of source 0 with
        // 1/4 of source 1.
        double p = (d + 0.5) * src / dst - 0.5;
        p = std::clamp(p, 0.0, double(src - 1));
        int i = int(std::floor(p));
        double f = p - i;
        taps[size_t(d)].push_back({i, 1.0 - f});
        // At the last source pixel the clamp leaves f at 0, so no neighbour beyond the edge is
        // read.
        if (f > 0 && i + 1 < src)
            taps[size_t(d)].push_back({i + 1, f});
    }
    return taps;
}

// Picks the source pixel under each destination centre, (d + 0.5) * src / dst, in whole numbers to
// avoid rounding trouble. Going from 4 to 2 selects pixels 1 and 3. The result stays below src
// because 2d + 1 is less than 2 * dst.
std::vector<std::vector<STap>> PointTaps(int src, int dst)
{
    std::vector<std::vector<STap>> taps(static_cast<size_t>(dst));
    for (int d = 0; d < dst; ++d)
        taps[size_t(d)].push_back({int((int64_t(2 * d + 1) * src) / (2 * int64_t(dst))), 1.0});
    return taps;
}

void WritePixel(const SSurfaceAccess& dst, UINT x, UINT y, uint32_t argb)
{
    if (dst.texture)
    {
        uint8_t* p = dst.texture->Bits() + size_t(y) * dst.texture->Pitch() + size_t(x) * dst.texture->BytesPerTexel();
        switch (dst.texture->Format())
        {
        case D3DFMT_A8L8: {
            // Colour collapses to one weighted brightness byte, stored before alpha. Opaque red,
            // 0xFFFF0000, gives 0.2126 * 255 = 54.2, so the bytes are 54 and 255.
            double l = 0.2126 * ((argb >> 16) & 255) + 0.7152 * ((argb >> 8) & 255) + 0.0722 * (argb & 255);
            p[0] = uint8_t(std::clamp(int(l + 0.5), 0, 255));
            p[1] = uint8_t(argb >> 24);
            break;
        }
        case D3DFMT_X8R8G8B8:
            // The format has no alpha, so its spare byte is filled as opaque before the shared
            // copy below.
            argb |= 0xFF000000u;
            [[fallthrough]];
        default:
            std::memcpy(p, &argb, 4);
            break;
        }
        return;
    }
    // Back buffer pixels are stored opaque whatever alpha the source had.
    dst.backBufferDevice->BackBufferData()[size_t(y) * dst.width + x] = argb | 0xFF000000u;
}
} // namespace

HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture8** texture)
{
    if (!device || !texture)
        return D3DERR_INVALIDCALL;
    // One level of exactly the size asked for; D3DX takes 0 as 1.
    return static_cast<CSoftDevice*>(device)->CreateTexture(width ? width : 1, height ? height : 1, format, usage, pool,
                                                            texture);
}

namespace
{
// Copies or scales one rectangle into another. The steps are ordered so that arguments are checked
// before any drawing is flushed, and the source is fully read before the destination changes.
HRESULT LoadSurface(IDirect3DSurface8* destSurface, const RECT* destRect, IDirect3DSurface8* srcSurface,
                    const RECT* srcRect, DWORD filter, D3DCOLOR colorKey)
{
    if (!destSurface || !srcSurface)
        return D3DERR_INVALIDCALL;
    SSurfaceAccess src(srcSurface), dst(destSurface);
    RECT sr, dr;
    if (!CheckRect(srcRect, src.width, src.height, &sr) || !CheckRect(destRect, dst.width, dst.height, &dr))
        return D3DERR_INVALIDCALL;
    // The default becomes a triangle filter, which the code below handles with the box weights.
    // The dither flag has no effect, as only the low 16 bits are looked at.
    if (filter == D3DX_DEFAULT)
        filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
    const DWORD kind = filter & 0xFFFF;
    if (kind < D3DX_FILTER_NONE || kind > D3DX_FILTER_BOX)
        return D3DERR_INVALIDCALL;

    // Everything drawn so far lands in the back buffer first; the destination may be read by queued draws.
    CSoftDevice* device = src.texture ? src.texture->Device() : src.backBufferDevice;
    device->FinishRendering();
    CSoftDevice* destDevice = dst.texture ? dst.texture->Device() : dst.backBufferDevice;
    // Surfaces may belong to two devices, each with its own pending drawing; the same device need
    // not be finished twice.
    if (destDevice != device)
        destDevice->FinishRendering();

    const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    // Working from a copy lets source and destination overlap, even within one surface, without
    // reading pixels already overwritten.
    std::vector<uint32_t> pixels(size_t(sw) * size_t(sh));
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
        {
            uint32_t c = src.Read(UINT(sr.left + x), UINT(sr.top + y));
            // A key of 0 turns keying off. Otherwise all 32 bits must match, alpha included: key
            // 0xFFFF00FF does not remove a pixel of 0x00FF00FF.
            pixels[size_t(y) * sw + x] = (colorKey != 0 && c == colorKey) ? 0u : c;
        }
    // Must come before the first write so the texture can react while its old texels are still in
    // place.
    if (dst.texture)
        dst.texture->TexelsChanging();

    if (kind == D3DX_FILTER_NONE)
    {
        // No scaling: what the source does not cover is transparent black.
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x)
                WritePixel(dst, UINT(dr.left + x), UINT(dr.top + y),
                           (x < sw && y < sh) ? pixels[size_t(y) * sw + x] : 0u);
        return D3D_OK;
    }
    // The filters are separable: one list per column and one per row suffice, and their products
    // give the weight of each source pixel.
    std::vector<std::vector<STap>> tx, ty;
    if (kind == D3DX_FILTER_POINT)
        tx = PointTaps(sw, dw), ty = PointTaps(sh, dh);
    else if (kind == D3DX_FILTER_LINEAR)
        tx = LinearTaps(sw, dw), ty = LinearTaps(sh, dh);
    else
        tx = BoxTaps(sw, dw), ty = BoxTaps(sh, dh);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
        {
            double acc[4] = {0, 0, 0, 0};
            for (const STap& a : ty[size_t(y)])
                for (const STap& b : tx[size_t(x)])
                {
                    uint32_t c = pixels[size_t(a.index) * sw + b.index];
                    double w = a.weight * b.weight;
                    // Channels run from blue at k = 0 to alpha at k = 3 and are averaged
                    // independently, without weighting colour by alpha. Pixels removed by the key
                    // therefore darken their neighbours: equal parts of 0xFFFFFFFF and 0 make
                    // 127.5 per channel, which rounds to 0x80808080.
                    for (int k = 0; k < 4; ++k)
                        acc[k] += w * ((c >> (8 * k)) & 255);
                }
            uint32_t out = 0;
            for (int k = 0; k < 4; ++k)
                out |= uint32_t(std::clamp(int(std::floor(acc[k] + 0.5)), 0, 255)) << (8 * k);
            WritePixel(dst, UINT(dr.left + x), UINT(dr.top + y), out);
        }
    return D3D_OK;
}

} // namespace

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface8* destSurface, const PALETTEENTRY*, const RECT* destRect,
                                   IDirect3DSurface8* srcSurface, const PALETTEENTRY*, const RECT* srcRect,
                                   DWORD filter, D3DCOLOR colorKey)
{
    // Keeps allocation failures from leaving the API as exceptions. The pixel copy and the weight
    // lists are allocated before the first pixel is written, so running out of memory there leaves
    // the destination's pixels unchanged.
    try
    {
        return LoadSurface(destSurface, destRect, srcSurface, srcRect, filter, colorKey);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}

HRESULT D3DXAssembleShader(const void* srcData, UINT srcDataLen, DWORD, LPD3DXBUFFER* constants, LPD3DXBUFFER* compiled,
                           LPD3DXBUFFER* errors)
{
    if (!srcData || srcDataLen == 0)
    {
        // On this path only compiled is cleared; constants and errors keep what the caller had in
        // them.
        if (compiled)
            *compiled = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return RefuseShader(constants, compiled, errors);
}

HRESULT D3DXAssembleShaderFromFileW(LPCWSTR srcFile, DWORD, LPD3DXBUFFER* constants, LPD3DXBUFFER* compiled,
                                    LPD3DXBUFFER* errors)
{
    // Only the pointer is checked. The file is never opened, so a missing file and an existing one
    // give the same refusal.
    if (!srcFile)
    {
        if (compiled)
            *compiled = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return RefuseShader(constants, compiled, errors);
}
