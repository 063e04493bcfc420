/*
 * Implements a Direct3D device that renders in software. Setters check their arguments, then write
 * to m_state or, between BeginStateBlock and EndStateBlock, to the block being recorded. A draw
 * turns m_state into a pixel state, hands the vertices to m_vertices, and that feeds m_raster,
 * which may still be drawing when the call returns. Two jobs are put off: a whole depth-stencil
 * clear, and copying the pixels back after Present swapped the back buffer away. Code that reads
 * or replaces the buffers must therefore flush first and settle whichever of the two it depends
 * on.
 */
#include "platform/d3d8/SoftDevice.h"

#include "platform/d3d8/PixelPipeline.h"
#include "platform/d3d8/SoftDirect3D.h"
#include "platform/d3d8/TestHookState.h"
#include "platform/win32/WindowSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace
{
constexpr UINT kMaxBackBufferSize = 8192;
constexpr UINT kMaxTextureSize = 8192;
constexpr DWORD kMaxActiveLights = 8;
// 1,048,575 primitives. The draw calls refuse more, so a triangle list needs at most 3,145,725
// vertices and the vertex counts stay far inside 32 bits.
constexpr DWORD kMaxPrimitiveCount = 0x000FFFFF;
constexpr DWORD kMaxStreamStride = 255;
constexpr float kMaxPointSize = 256.0f;

// Threads for a new device: GRIM_SOFTWARE_THREADS when set, else the machine's, at most 8.
int DefaultThreadCount()
{
    // Text without a leading number, zero and negative values fall through to the machine's count.
    // "4x" counts as 4, and 200 is cut to 64.
    if (const char* env = std::getenv("GRIM_SOFTWARE_THREADS"))
    {
        char* end = nullptr;
        long n = std::strtol(env, &end, 10);
        if (end != env && n >= 1)
            return int(std::min(n, 64L));
    }
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
    // thread.
    unsigned hw = std::thread::hardware_concurrency();
    return int(std::clamp(hw, 1u, 8u));
}

// Tells whether the value is one of the eight stencil operations. BuildPixelState replaces the
// others with D3DSTENCILOP_KEEP, so an odd render state leaves the stencil alone instead of
// failing the draw.
bool IsStencilOp(DWORD v)
{
    return v >= D3DSTENCILOP_KEEP && v <= D3DSTENCILOP_DECR;
}

// Present parameters this device accepts; fills in the count and, windowed, a zero size from the window.
HRESULT CheckPresentParameters(D3DPRESENT_PARAMETERS* pp, HWND focusWindow)
{
    // The checks run on the caller's values and nothing is written until the last one has passed,
    // so refused parameters come back unchanged.
    if (pp->BackBufferFormat != D3DFMT_X8R8G8B8 && pp->BackBufferFormat != D3DFMT_R5G6B5)
        return D3DERR_INVALIDCALL;
    if (pp->BackBufferCount > 1 || pp->MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    if (pp->SwapEffect < D3DSWAPEFFECT_DISCARD || pp->SwapEffect > D3DSWAPEFFECT_COPY_VSYNC)
        return D3DERR_INVALIDCALL;
    if (pp->EnableAutoDepthStencil && pp->AutoDepthStencilFormat != D3DFMT_D24S8)
        return D3DERR_INVALIDCALL;
    if (!pp->Windowed)
    {
        UINT interval = pp->FullScreen_PresentationInterval;
        if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
            interval != D3DPRESENT_INTERVAL_IMMEDIATE)
            return D3DERR_INVALIDCALL;
    }
    UINT width = pp->BackBufferWidth, height = pp->BackBufferHeight;
    if (width == 0 || height == 0)
    {
        // A zero width or height is taken from the window on its own: 0 by 480 in a window 800
        // wide becomes 800 by 480. Full screen has no such fallback and is refused.
        SWindowPresentInfo info;
        HWND window = pp->hDeviceWindow ? pp->hDeviceWindow : focusWindow;
        if (!pp->Windowed || !(d3d8_hooks::FakeWindow(window, &info) || GetWindowPresentInfo(window, &info)))
            return D3DERR_INVALIDCALL;
        // A client area with no width or height still gives one pixel, so the back buffer is not
        // empty.
        if (width == 0)
            width = UINT(std::max(info.m_nClientWidth, 1));
        if (height == 0)
            height = UINT(std::max(info.m_nClientHeight, 1));
    }
    // The limit also applies to sizes taken from the window. At 8192 by 8192 a buffer takes
    // 268,435,456 bytes, which still fits the 32-bit sizes used elsewhere in the device.
    if (width > kMaxBackBufferSize || height > kMaxBackBufferSize)
        return D3DERR_INVALIDCALL;
    pp->BackBufferWidth = width;
    pp->BackBufferHeight = height;
    // A count of 0 was accepted above and is reported back as the one back buffer there is.
    pp->BackBufferCount = 1;
    return D3D_OK;
}

// Multiplying by 257 repeats the byte in both halves of the 16-bit entry: 0x80 becomes 0x8080 and
// 255 becomes 65535, so the whole range is covered.
D3DGAMMARAMP IdentityRamp()
{
    D3DGAMMARAMP r;
    for (int i = 0; i < 256; ++i)
        r.red[i] = r.green[i] = r.blue[i] = WORD(i * 257);
    return r;
}

// Looks at the high bytes alone because Present uses nothing else of an entry. A ramp that differs
// only in its low bytes changes no pixel, so it counts as identity and Present can take the
// cheaper swap.
bool IsIdentityRamp(const D3DGAMMARAMP& r)
{
    for (int i = 0; i < 256; ++i)
        if ((r.red[i] >> 8) != i || (r.green[i] >> 8) != i || (r.blue[i] >> 8) != i)
            return false;
    return true;
}

// Keeps the top 5, 6 and 5 bits and fills the freed low bits with the highest kept ones, so 0 and
// 255 stay exact. Red 135 becomes 16 and then 128 + 4 = 132; green 135 becomes 33 and then 132 + 2
// = 134.
inline uint32_t QuantizeTo565(uint32_t c)
{
    uint32_t r = (c >> 19) & 31, g = (c >> 10) & 63, b = (c >> 3) & 31;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// Runs a call that may allocate; running out of memory is reported, never thrown past the device.
template <class F> HRESULT Guarded(F&& call)
{
    // Only bad_alloc is turned into a result; another exception passes through. Whatever the call
    // changed before the throw stays changed, so allocate before touching device state.
    try
    {
        return call();
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}

// Every value from D3DTEXF_LINEAR up counts as linear, including anisotropic and the cubic
// filters; D3DTEXF_NONE and D3DTEXF_POINT are left as point sampling.
bool IsLinearFilter(DWORD f)
{
    return f == D3DTEXF_LINEAR || f == D3DTEXF_ANISOTROPIC || f > D3DTEXF_ANISOTROPIC;
}

// Starts loading the first bytes of a buffer just bound: a mesh's small buffers have mostly left the cache since
// the last frame, and the draw that reads them follows a few calls later.
void PrefetchStart(const uint8_t* bytes, size_t size)
{
    PrefetchBytes(bytes, std::min<size_t>(size, 256));
}
} // namespace

void FillDeviceCaps(D3DCAPS8* c, D3DDEVTYPE type)
{
    // Everything starts at zero, so a capability not set below is reported as missing. When the
    // device learns or loses a feature, this list and the argument checks in the setters must
    // change together.
    std::memset(c, 0, sizeof *c);
    c->DeviceType = type;
    c->AdapterOrdinal = 0;
    c->Caps2 = D3DCAPS2_FULLSCREENGAMMA;
    c->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    c->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
                 D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
    c->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                           D3DPMISCCAPS_COLORWRITEENABLE;
    // No fog of any kind: the renderer then turns fog off itself.
    c->RasterCaps = D3DPRASTERCAPS_ZTEST;
    c->ZCmpCaps = D3DPCMPCAPS_ALL;
    c->AlphaCmpCaps = D3DPCMPCAPS_ALL;
    c->SrcBlendCaps = D3DPBLENDCAPS_ALL;
    c->DestBlendCaps = D3DPBLENDCAPS_ALL;
    c->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
    c->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA;
    c->TextureFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_INDEPENDENTUV;
    c->LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP;
    c->MaxTextureWidth = kMaxTextureSize;
    c->MaxTextureHeight = kMaxTextureSize;
    c->MaxTextureRepeat = 0;
    // Equal to the largest side, so even an 8192 by 1 texture is within the limit; CreateTexture
    // checks no ratio either.
    c->MaxTextureAspectRatio = kMaxTextureSize;
    c->MaxAnisotropy = 1;
    c->MaxVertexW = 1e10f;
    c->GuardBandLeft = float(-kGuardBand);
    c->GuardBandTop = float(-kGuardBand);
    c->GuardBandRight = float(kGuardBand);
    c->GuardBandBottom = float(kGuardBand);
    c->StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
                     D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
    // The low bits of FVFCaps hold the number of texture coordinate sets, here two.
    c->FVFCaps = 2 & D3DFVFCAPS_TEXCOORDCOUNTMASK;
    c->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                       D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_MULTIPLYADD;
    c->MaxTextureBlendStages = kStages;
    c->MaxSimultaneousTextures = kStages;
    c->VertexProcessingCaps = D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                              D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    // ApplyLightEnable enforces the same constant.
    c->MaxActiveLights = kMaxActiveLights;
    c->MaxPointSize = kMaxPointSize;
    c->MaxPrimitiveCount = kMaxPrimitiveCount;
    c->MaxVertexIndex = 0x00FFFFFF;
    c->MaxStreams = 1;
    c->MaxStreamStride = kMaxStreamStride;
    c->VertexShaderVersion = 0;
    c->PixelShaderVersion = 0; // no pixel shaders
}

// ---- Creation, references, reset ----

CSoftDevice::CSoftDevice(CSoftDirect3D* d3d, D3DDEVTYPE type, HWND focusWindow)
    : m_pD3D(d3d), m_nType(type), m_hFocusWindow(focusWindow), m_backBufferSurface(this)
{
    // The device keeps the Direct3D object alive; the destructor gives this reference back as its
    // last step.
    m_pD3D->AddRef();
    m_gamma = IdentityRamp();
    m_raster.SetThreadCount(DefaultThreadCount());
}

CSoftDevice::~CSoftDevice()
{
    // Queued primitives may still use bound textures and the buffers, so drawing ends before
    // anything is dropped. The recording and the bindings go next, while the device their
    // resources belong to is still whole.
    m_raster.Flush();
    m_pRecording.reset();
    UnbindAll();
    m_presenter.Release();
    m_pD3D->Release();
}

HRESULT CSoftDevice::Create(CSoftDirect3D* d3d, D3DDEVTYPE type, HWND focusWindow, D3DPRESENT_PARAMETERS* pp,
                            CSoftDevice** device)
{
    // This fills sizes into the caller's own structure, so the caller sees the size chosen from
    // the window even if a later step fails.
    HRESULT hr = CheckPresentParameters(pp, focusWindow);
    if (FAILED(hr))
        return hr;
    CSoftDevice* d = new (std::nothrow) CSoftDevice(d3d, type, focusWindow);
    if (!d)
        return E_OUTOFMEMORY;
    hr = d->Configure(*pp);
    if (FAILED(hr))
    {
        // Dropping the creator's reference runs the destructor, which also returns the reference
        // taken on the Direct3D object. The caller's pointer is written only on success.
        d->Release();
        return hr;
    }
    *device = d;
    return D3D_OK;
}

HRESULT CSoftDevice::Configure(const D3DPRESENT_PARAMETERS& pp)
{
    const size_t pixels = size_t(pp.BackBufferWidth) * pp.BackBufferHeight;
    try
    {
        // Opaque black. The buffers are allocated before the parameters and size are stored, so
        // m_pp, m_nWidth and m_nHeight change only once the memory is there.
        m_backBuffer.assign(pixels, 0xFF000000u);
        m_presented.clear();
        m_presented.shrink_to_fit();
        // A depth-stencil cell has depth in its upper 24 bits and stencil in the lower 8, so this
        // start value is the farthest depth with stencil 0.
        if (pp.EnableAutoDepthStencil)
            m_depthStencil.assign(pixels, 0xFFFFFF00u);
        else
        {
            // An empty vector is how the rest of the device knows that there is no depth-stencil
            // buffer.
            m_depthStencil.clear();
            m_depthStencil.shrink_to_fit();
        }
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    m_pp = pp;
    m_nWidth = pp.BackBufferWidth;
    m_nHeight = pp.BackBufferHeight;
    m_bPresented = false;
    // m_presented was just emptied, so a flag left set would make RestoreBackBuffer copy from a
    // buffer with no pixels. A pending depth clear belongs to the old buffer and is dropped as
    // well.
    m_bBackBufferHandedOver = false;
    m_bDepthClearPending = false;
    // The vectors may have moved to other memory, and the rasterizer holds plain pointers into
    // them.
    RetargetRasterizer();
    ResetDeviceState(&m_state, pp.EnableAutoDepthStencil != 0, m_nWidth, m_nHeight);
    m_bPixelDirty = true;
    return D3D_OK;
}

// Points the rasterizer at the current storage of both buffers; SetTarget flushes first. It must
// run after every swap or reallocation of m_backBuffer or m_depthStencil. The pitch is in pixels,
// unlike the byte pitch given out by LockBackBuffer.
void CSoftDevice::RetargetRasterizer()
{
    SRenderTarget target;
    target.color = m_backBuffer.data();
    target.depthStencil = m_depthStencil.empty() ? nullptr : m_depthStencil.data();
    target.pitch = int(m_nWidth);
    target.width = int(m_nWidth);
    target.height = int(m_nHeight);
    m_raster.SetTarget(target);
}

void CSoftDevice::UnbindAll()
{
    for (auto& t : m_state.textures)
        ReplaceInside<CSoftTexture>(&t, nullptr);
    ReplaceInside<CSoftVertexBuffer>(&m_state.stream, nullptr);
    ReplaceInside<CSoftIndexBuffer>(&m_state.indices, nullptr);
    // Forces a rebuild at the next draw. Comparing pointers is not enough, since a new texture may
    // get the address of one that was just released.
    m_bPixelDirty = true;
}

HRESULT CSoftDevice::TestCooperativeLevel()
{
    HRESULT scripted;
    // A scripted result wins over the device's own state.
    if (d3d8_hooks::NextCooperativeLevel(&scripted))
        return scripted;
    return m_bNeedsReset ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT CSoftDevice::GetDeviceCaps(D3DCAPS8* caps)
{
    if (!caps)
        return D3DERR_INVALIDCALL;
    FillDeviceCaps(caps, m_nType);
    d3d8_hooks::ApplyCapsOverride(caps);
    return D3D_OK;
}

// Each failure after the null check sets m_bNeedsReset. Until a Reset succeeds,
// TestCooperativeLevel then asks for one, Present reports a lost device, and valid clears and
// draws succeed without doing anything.
HRESULT CSoftDevice::Reset(D3DPRESENT_PARAMETERS* pp)
{
    if (!pp)
        return D3DERR_INVALIDCALL;
    d3d8_hooks::RecordResetParameters(*pp);
    HRESULT hr;
    // Only a scripted failure ends the call here; a scripted success goes on to the real reset.
    if (d3d8_hooks::NextResetResult(&hr) && FAILED(hr))
    {
        m_bNeedsReset = true;
        return hr;
    }
    // The back buffer cannot change while someone holds it.
    if (m_nBackBufferRefs > 0)
    {
        m_bNeedsReset = true;
        return D3DERR_INVALIDCALL;
    }
    // The work is done on a copy, so the caller's structure receives the filled-in values only
    // after the whole reset has succeeded.
    D3DPRESENT_PARAMETERS checked = *pp;
    hr = CheckPresentParameters(&checked, m_hFocusWindow);
    if (FAILED(hr))
    {
        m_bNeedsReset = true;
        return hr;
    }
    // Finishes drawing while the old buffers and textures still exist. An unfinished recording is
    // thrown away, but finished state blocks keep their tokens across a reset.
    m_raster.Flush();
    m_bInScene = false;
    m_pRecording.reset();
    UnbindAll();
    hr = Configure(checked);
    if (FAILED(hr))
    {
        m_bNeedsReset = true;
        return hr;
    }
    *pp = checked;
    m_bNeedsReset = false;
    return D3D_OK;
}

HWND CSoftDevice::DeviceWindow() const
{
    return m_pp.hDeviceWindow ? m_pp.hDeviceWindow : m_hFocusWindow;
}

// ---- Present and the back buffer ----

uint32_t CSoftDevice::BackBufferPixel(size_t index) const
{
    // The unused top byte is forced to opaque, since drawing and locking may leave anything there.
    uint32_t c = m_backBuffer[index] | 0xFF000000u;
    return m_pp.BackBufferFormat == D3DFMT_R5G6B5 ? QuantizeTo565(c) : c;
}

HRESULT CSoftDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                             const RGNDATA* dirtyRegion)
{
    return Guarded([&]() -> HRESULT {
        // Only whole frames to the device's own window are supported, so a rectangle, another
        // window or a dirty region is refused.
        if (sourceRect || destRect || destWindowOverride || dirtyRegion)
            return D3DERR_INVALIDCALL;
        HRESULT scripted;
        // A scripted failure returns before the flush and the swap, so the back buffer is as it
        // was and the frame can be presented again.
        if (d3d8_hooks::NextPresentResult(&scripted) && FAILED(scripted))
            return scripted;
        if (m_bNeedsReset)
            return D3DERR_DEVICELOST;
        m_raster.Flush();
        // If nothing was drawn since the last Present, the newest pixels are still in m_presented.
        // Without this copy a second Present would swap an older frame to the front.
        RestoreBackBuffer();

        const bool fullscreen = !m_pp.Windowed;
        // The ramp works in full screen only; windowed, a ramp that was set is kept but not
        // applied.
        const bool gamma = fullscreen && !IsIdentityRamp(m_gamma);
        const bool quantize = m_pp.BackBufferFormat == D3DFMT_R5G6B5;
        const size_t count = m_backBuffer.size();
        m_presented.resize(count);
        if (!gamma && !quantize)
        {
            // The shown frame is the back buffer itself: the two swap, and the back buffer gets its pixels back
            // from the shown frame only when something reads it or draws on it before clearing it whole (so it
            // keeps its pixels, whatever the swap effect, while a frame that starts with a Clear copies nothing).
            m_backBuffer.swap(m_presented);
            m_bBackBufferHandedOver = true;
            // The swap exchanged the storage of the two vectors, so the rasterizer would otherwise
            // draw into the frame being shown.
            RetargetRasterizer();
        }
        else
            for (size_t i = 0; i < count; ++i)
            {
                // Here the shown frame is a converted copy, so the back buffer keeps its own
                // pixels and needs no restoring. Quantising comes first and its result indexes the
                // ramp, whose high byte becomes the output.
                uint32_t c = BackBufferPixel(i);
                if (gamma)
                    c = 0xFF000000u | (uint32_t(m_gamma.red[(c >> 16) & 255] >> 8) << 16) |
                        (uint32_t(m_gamma.green[(c >> 8) & 255] >> 8) << 8) | (m_gamma.blue[c & 255] >> 8);
                m_presented[i] = c;
            }
        // Set even without a window, so PresentedFrame can return the frame from memory.
        m_bPresented = true;
        m_nPresentedWidth = int(m_nWidth);
        m_nPresentedHeight = int(m_nHeight);

        SWindowPresentInfo info{};
        const HWND window = DeviceWindow();
        m_bPresentedToWindow = window && (d3d8_hooks::FakeWindow(window, &info) || GetWindowPresentInfo(window, &info));
        // In full screen only D3DPRESENT_INTERVAL_ONE waits for the display; the default interval
        // does not. Windowed, the swap effect decides.
        m_bLastVsync =
            m_bPresentedToWindow && (fullscreen ? m_pp.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_ONE
                                                : m_pp.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC);
        if (m_bPresentedToWindow)
        {
            m_presentInfo = info;
            // A window SDL cannot draw into still has its frame in memory; that is no device loss.
            if (info.m_pWindow)
                m_presenter.Show(info, m_presented.data(), int(m_nWidth), int(m_nHeight), m_bLastVsync);
        }
        return D3D_OK;
    });
}

bool CSoftDevice::PresentedFrame(std::vector<uint32_t>* pixels, int* width, int* height) const
{
    // False before the first Present and again after a Reset; the outputs are then left untouched.
    if (!m_bPresented)
        return false;
    if (m_bPresentedToWindow)
    {
        // Rebuilds what the window shows from the window data saved at Present, so the result has
        // the window's output size, not the back buffer's, and a later resize does not change it.
        ComposePresentedFrame(m_presented.data(), m_nPresentedWidth, m_nPresentedHeight, m_presentInfo, pixels);
        *width = m_presentInfo.m_nOutputWidth;
        *height = m_presentInfo.m_nOutputHeight;
        return true;
    }
    *pixels = m_presented;
    *width = m_nPresentedWidth;
    *height = m_nPresentedHeight;
    return true;
}

HRESULT CSoftDevice::GetRenderTarget(IDirect3DSurface8** renderTarget)
{
    if (!renderTarget)
        return D3DERR_INVALIDCALL;
    AddRefBackBuffer();
    *renderTarget = &m_backBufferSurface;
    return D3D_OK;
}

// The back buffer has a count of its own, and only its first reference takes one on the device.
// Two GetRenderTarget calls thus add one device reference, returned when the second surface
// reference goes. While the count is above zero, Reset is refused.
ULONG CSoftDevice::AddRefBackBuffer()
{
    if (m_nBackBufferRefs++ == 0)
        ++m_nRefs;
    return m_nBackBufferRefs;
}

ULONG CSoftDevice::ReleaseBackBuffer()
{
    if (m_nBackBufferRefs == 0)
        return 0;
    // The result is kept in a local because the Release below may destroy this object, after which
    // no member may be read.
    ULONG left = --m_nBackBufferRefs;
    if (left == 0)
        Release(); // may delete this device
    return left;
}

HRESULT CSoftDevice::LockBackBuffer(D3DLOCKED_RECT* locked, const RECT* rect, DWORD)
{
    // One lock at a time, and only when the present parameters asked for a lockable back buffer.
    if (!locked || m_bBackBufferLocked || !(m_pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER))
        return D3DERR_INVALIDCALL;
    LONG x = 0, y = 0;
    if (rect)
    {
        if (!RectInside(*rect, m_nWidth, m_nHeight))
            return D3DERR_INVALIDCALL;
        x = rect->left;
        y = rect->top;
    }
    // The caller may read as well as write, so queued drawing and pixels still held by m_presented
    // must be in the back buffer before its address is given out.
    FinishRendering();
    m_bBackBufferLocked = true;
    // The pitch is in bytes while the offset below counts pixels. At width 640 the pitch is 2560,
    // and a rectangle at left 10, top 2 starts 2 * 640 + 10 = 1290 pixels in.
    locked->Pitch = INT(m_nWidth * 4);
    locked->pBits = m_backBuffer.data() + size_t(y) * m_nWidth + size_t(x);
    return D3D_OK;
}

HRESULT CSoftDevice::UnlockBackBuffer()
{
    if (!m_bBackBufferLocked)
        return D3DERR_INVALIDCALL;
    m_bBackBufferLocked = false;
    return D3D_OK;
}

void CSoftDevice::DescribeBackBuffer(D3DSURFACE_DESC* d) const
{
    // Rendering is at 32 bits; a 5-6-5 back buffer is quantised when it is shown or copied.
    d->Format = D3DFMT_X8R8G8B8;
    d->Type = D3DRTYPE_SURFACE;
    d->Usage = D3DUSAGE_RENDERTARGET;
    d->Pool = D3DPOOL_DEFAULT;
    d->Size = m_nWidth * m_nHeight * 4;
    d->MultiSampleType = D3DMULTISAMPLE_NONE;
    d->Width = m_nWidth;
    d->Height = m_nHeight;
}

void CSoftDevice::SetGammaRamp(DWORD, const D3DGAMMARAMP* ramp)
{
    // A null ramp keeps the old one. A new ramp shows from the next Present on.
    if (ramp)
        m_gamma = *ramp;
}

void CSoftDevice::FinishRendering()
{
    // This must come before the flush: it only queues the clear, and the flush then carries it
    // out.
    ClearDepthStencilNow();
    m_raster.Flush();
    RestoreBackBuffer();
}

// While m_bBackBufferHandedOver is set, the newest pixels are in m_presented and m_backBuffer
// holds an older frame. This copies them back once; anything that reads the back buffer or draws
// over part of it needs this first.
void CSoftDevice::RestoreBackBuffer()
{
    if (!m_bBackBufferHandedOver)
        return;
    m_bBackBufferHandedOver = false;
    // Workers must be done with the target before its bytes are overwritten.
    m_raster.Flush();
    std::memcpy(m_backBuffer.data(), m_presented.data(), m_backBuffer.size() * 4);
}

// Queues the put-off clear over the whole surface. The mask limits it to the bits that were asked
// for, so a depth-only clear leaves the stencil values.
void CSoftDevice::ClearDepthStencilNow()
{
    if (!m_bDepthClearPending)
        return;
    m_bDepthClearPending = false;
    m_raster.Clear({0, 0, int(m_nWidth), int(m_nHeight)}, false, 0, m_nDepthClearMask, m_nDepthClearValue);
}

void CSoftDevice::TextureChanging()
{
    // Queued primitives still sample the old texels, so they are drawn before the texture changes.
    // The dirty mark makes the next draw fetch the sampling image again.
    m_raster.Flush();
    m_bPixelDirty = true;
}

// ---- Scenes and Clear ----

HRESULT CSoftDevice::BeginScene()
{
    if (m_bInScene)
        return D3DERR_INVALIDCALL;
    // The flag only gates the draw calls; Clear and Present do not look at it.
    m_bInScene = true;
    return D3D_OK;
}

HRESULT CSoftDevice::EndScene()
{
    if (!m_bInScene)
        return D3DERR_INVALIDCALL;
    // Nothing is flushed here, so primitives of this scene may still be queued or drawing
    // afterwards.
    m_bInScene = false;
    return D3D_OK;
}

HRESULT CSoftDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    return Guarded([&]() -> HRESULT {
        if ((count > 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
            return D3DERR_INVALIDCALL;
        // Asking for depth or stencil without such a buffer fails the whole call, including its
        // colour part.
        if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && m_depthStencil.empty())
            return D3DERR_INVALIDCALL;
        if (m_bNeedsReset)
            return D3D_OK;
        const D3DVIEWPORT8& vp = m_state.viewport;
        const SRect viewport{int(vp.X), int(vp.Y), int(vp.X + vp.Width), int(vp.Y + vp.Height)};
        uint32_t dsMask = 0, dsValue = 0;
        if (flags & D3DCLEAR_ZBUFFER)
        {
            // Not-a-number clears to depth 0. The sum is done in double because float cannot hold
            // a half next to a 24-bit value.
            double d = std::isnan(z) ? 0.0 : std::clamp(double(z), 0.0, 1.0);
            dsMask |= 0xFFFFFF00u;
            // Rounds to the nearest of 16,777,215 steps and moves it above the stencil byte. Depth
            // 0.5 gives 8388608, stored as 0x80000000; depth 1 gives 0xFFFFFF00, the value
            // Configure starts with.
            dsValue |= uint32_t(std::floor(d * 16777215.0 + 0.5)) << 8;
        }
        if (flags & D3DCLEAR_STENCIL)
        {
            dsMask |= 0xFFu;
            dsValue |= stencil & 0xFFu;
        }
        const bool target = flags & D3DCLEAR_TARGET;
        const uint32_t colorValue = 0xFF000000u | (color & 0x00FFFFFFu);
        // Only a clear without rectangles counts as whole. A rectangle list that happens to cover
        // the surface takes the slower path.
        const bool whole = count == 0 && viewport.x0 <= 0 && viewport.y0 <= 0 && viewport.x1 >= int(m_nWidth) &&
                           viewport.y1 >= int(m_nHeight);
        // A whole-surface colour clear makes the pixels a Present handed over unneeded.
        if (target && whole)
            m_bBackBufferHandedOver = false;
        else if (target)
            RestoreBackBuffer();
        // A partial clear first queues the pending whole one, which would otherwise run later and
        // wipe out what the partial clear wrote.
        if (dsMask && whole)
        {
            // Depth and stencil are cleared on the first draw that reads or writes them, or never.
            if (!m_bDepthClearPending)
                m_nDepthClearMask = m_nDepthClearValue = 0;
            // Successive whole clears merge into one. Depth 1 followed by stencil 3 gives mask
            // 0xFFFFFFFF and value 0xFFFFFF03; clearing the same bits twice keeps the later value.
            m_bDepthClearPending = true;
            m_nDepthClearMask |= dsMask;
            m_nDepthClearValue = (m_nDepthClearValue & ~dsMask) | dsValue;
            // The depth part is now taken care of, so the code below clears only colour.
            dsMask = 0;
        }
        else if (dsMask)
            ClearDepthStencilNow();
        if (count == 0)
        {
            if (target || dsMask)
                m_raster.Clear(viewport, target, colorValue, dsMask, dsValue);
            return D3D_OK;
        }
        for (DWORD i = 0; i < count; ++i)
        {
            // Rectangles are cut to the viewport: x from 600 to 700 becomes 600 to 640 in a
            // viewport ending at 640.
            const D3DRECT& r = rects[i];
            SRect rect{int(std::max<LONG>(r.x1, viewport.x0)), int(std::max<LONG>(r.y1, viewport.y0)),
                       int(std::min<LONG>(r.x2, viewport.x1)), int(std::min<LONG>(r.y2, viewport.y1))};
            m_raster.Clear(rect, target, colorValue, dsMask, dsValue);
        }
        return D3D_OK;
    });
}

// ---- State ----

void CSoftDevice::ApplyRenderState(DWORD state, DWORD value)
{
    m_state.renderStates[state] = value;
    // Touched means that a value was written and may be unchanged, so the next draw compares.
    // Dirty is stronger and makes it rebuild without comparing.
    m_bPixelTouched = true;
}

void CSoftDevice::ApplyStageState(DWORD stage, DWORD type, DWORD value)
{
    m_state.stageStates[stage][type] = value;
    m_bPixelTouched = true;
}

void CSoftDevice::ApplyTexture(DWORD stage, CSoftTexture* texture)
{
    ReplaceInside(&m_state.textures[stage], texture);
    m_bPixelTouched = true;
}

void CSoftDevice::ApplyTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX& m)
{
    // A transform type without a slot is ignored.
    if (D3DMATRIX* slot = m_state.Transform(type))
        *slot = m;
}

void CSoftDevice::ApplyLight(DWORD index, const D3DLIGHT8& light)
{
    // Creates the slot on first use and replaces only the light's values, so a light that is
    // already on stays on.
    m_state.lights[index].light = light;
}

HRESULT CSoftDevice::ApplyLightEnable(DWORD index, bool enable)
{
    auto it = m_state.lights.find(index);
    // The limit applies only to a light being switched on. Enabling one that is already on
    // succeeds even with eight active, and disabling is not limited.
    if (enable && !(it != m_state.lights.end() && it->second.enabled))
    {
        DWORD enabled = 0;
        for (const auto& entry : m_state.lights)
            enabled += entry.second.enabled ? 1 : 0;
        if (enabled >= kMaxActiveLights)
            return D3DERR_INVALIDCALL;
    }
    // Enabling or disabling an index that was never set creates it with the default light.
    if (it == m_state.lights.end())
        it = m_state.lights.emplace(index, SLightSlot{DefaultLight(), false}).first;
    it->second.enabled = enable;
    return D3D_OK;
}

void CSoftDevice::ApplyStream(CSoftVertexBuffer* buffer, UINT stride)
{
    ReplaceInside(&m_state.stream, buffer);
    m_state.stride = stride;
    if (buffer)
        PrefetchStart(buffer->Bytes(), buffer->Size());
}

void CSoftDevice::ApplyIndices(CSoftIndexBuffer* buffer, UINT baseVertex)
{
    ReplaceInside(&m_state.indices, buffer);
    m_state.baseVertex = baseVertex;
    if (buffer)
        PrefetchStart(buffer->Bytes(), buffer->Size());
}

HRESULT CSoftDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    return Guarded([&]() -> HRESULT {
        if (state >= D3DRS_COUNT)
            return D3DERR_INVALIDCALL;
        // While a block is being recorded the value goes there alone: the device's own state does
        // not change, and GetRenderState still returns the old value.
        if (m_pRecording)
            m_pRecording->RecordRenderState(state, value);
        else
            ApplyRenderState(state, value);
        return D3D_OK;
    });
}

HRESULT CSoftDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (state >= D3DRS_COUNT || !value)
        return D3DERR_INVALIDCALL;
    *value = m_state.renderStates[state];
    return D3D_OK;
}

HRESULT CSoftDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    return Guarded([&]() -> HRESULT {
        if (stage >= D3DSTAGE_COUNT || type >= D3DTSS_COUNT)
            return D3DERR_INVALIDCALL;
        if (m_pRecording)
            m_pRecording->RecordStageState(stage, type, value);
        else
            ApplyStageState(stage, type, value);
        return D3D_OK;
    });
}

HRESULT CSoftDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture)
{
    return Guarded([&]() -> HRESULT {
        if (stage >= D3DSTAGE_COUNT)
            return D3DERR_INVALIDCALL;
        CSoftTexture* t = static_cast<CSoftTexture*>(static_cast<IDirect3DTexture8*>(texture));
        // A texture belonging to another device is refused; null is allowed and unbinds the stage.
        if (t && t->Device() != this)
            return D3DERR_INVALIDCALL;
        if (m_pRecording)
            m_pRecording->RecordTexture(stage, t);
        else
            ApplyTexture(stage, t);
        return D3D_OK;
    });
}

HRESULT CSoftDevice::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix)
{
    return Guarded([&]() -> HRESULT {
        if (!matrix || (type != D3DTS_WORLD && type != D3DTS_VIEW && type != D3DTS_PROJECTION))
            return D3DERR_INVALIDCALL;
        if (m_pRecording)
            m_pRecording->RecordTransform(type, *matrix);
        else
            ApplyTransform(type, *matrix);
        return D3D_OK;
    });
}

HRESULT CSoftDevice::SetViewport(const D3DVIEWPORT8* viewport)
{
    // The sums are made in 64 bits so that they cannot wrap: X = 0xFFFFFFFF with Width = 2 would
    // be 1 in 32 bits and pass.
    return Guarded([&]() -> HRESULT {
        // As Direct3D 8: a rectangle beyond the render target or a depth range outside 0..1 (or reversed, or
        // not a number) is refused and the viewport stays as it was.
        if (!viewport || uint64_t(viewport->X) + viewport->Width > m_nWidth ||
            uint64_t(viewport->Y) + viewport->Height > m_nHeight ||
            !(viewport->MinZ >= 0.0f && viewport->MinZ <= viewport->MaxZ && viewport->MaxZ <= 1.0f))
            return D3DERR_INVALIDCALL;
        if (m_pRecording)
            m_pRecording->RecordViewport(*viewport);
        else
            m_state.viewport = *viewport;
        return D3D_OK;
    });
}

HRESULT CSoftDevice::SetMaterial(const D3DMATERIAL8* material)
{
    return Guarded([&]() -> HRESULT {
        if (!material)
            return D3DERR_INVALIDCALL;
        if (m_pRecording)
            m_pRecording->RecordMaterial(*material);
        else
            m_state.material = *material;
        return D3D_OK;
    });
}

HRESULT CSoftDevice::SetLight(DWORD index, const D3DLIGHT8* light)
{
    return Guarded([&]() -> HRESULT {
        if (!light)
            return D3DERR_INVALIDCALL;
        const D3DLIGHT8& l = *light;
        // Directional and point lights; spot lights are not drawn by this device.
        if (l.Type != D3DLIGHT_DIRECTIONAL && l.Type != D3DLIGHT_POINT)
            return D3DERR_INVALIDCALL;
        // The first test is written so that a range that is not a number fails too. The upper
        // limit, about 1.84e19, is the largest range whose square still fits a float.
        if (!(l.Range >= 0.0f) || l.Range > std::sqrt(3.402823466e+38f) || l.Attenuation0 < 0.0f ||
            l.Attenuation1 < 0.0f || l.Attenuation2 < 0.0f)
            return D3DERR_INVALIDCALL;
        // A zero direction cannot be scaled to unit length.
        if (l.Type == D3DLIGHT_DIRECTIONAL && l.Direction.x == 0.0f && l.Direction.y == 0.0f && l.Direction.z == 0.0f)
            return D3DERR_INVALIDCALL;
        if (m_pRecording)
            m_pRecording->RecordLight(index, l);
        else
            ApplyLight(index, l);
        return D3D_OK;
    });
}

HRESULT CSoftDevice::LightEnable(DWORD index, BOOL enable)
{
    return Guarded([&]() -> HRESULT {
        // The limit on active lights is not checked while recording; it is looked at when the
        // block is applied.
        if (m_pRecording)
        {
            m_pRecording->RecordLightEnable(index, enable != FALSE);
            return D3D_OK;
        }
        return ApplyLightEnable(index, enable != FALSE);
    });
}

HRESULT CSoftDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride)
{
    return Guarded([&]() -> HRESULT {
        // There is one stream. A stride of 0 is accepted here and refused by the draw calls that
        // read the stream.
        if (stream != 0 || stride > kMaxStreamStride)
            return D3DERR_INVALIDCALL;
        CSoftVertexBuffer* b = static_cast<CSoftVertexBuffer*>(buffer);
        if (b && b->Device() != this)
            return D3DERR_INVALIDCALL;
        if (m_pRecording)
            m_pRecording->RecordStream(b, stride);
        else
            ApplyStream(b, stride);
        return D3D_OK;
    });
}

HRESULT CSoftDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex)
{
    return Guarded([&]() -> HRESULT {
        CSoftIndexBuffer* b = static_cast<CSoftIndexBuffer*>(buffer);
        if (b && b->Device() != this)
            return D3DERR_INVALIDCALL;
        if (m_pRecording)
            m_pRecording->RecordIndices(b, baseVertex);
        else
            ApplyIndices(b, baseVertex);
        return D3D_OK;
    });
}

HRESULT CSoftDevice::SetVertexShader(DWORD handle)
{
    return Guarded([&]() -> HRESULT {
        // Only FVF codes: programmable vertex shaders do not exist on this device.
        if (FvfVertexSize(handle) == 0)
            return D3DERR_INVALIDCALL;
        if (m_pRecording)
            m_pRecording->RecordVertexShader(handle);
        else
            m_state.fvf = handle;
        return D3D_OK;
    });
}

HRESULT CSoftDevice::CreatePixelShader(const DWORD* function, DWORD* handle)
{
    if (handle)
        *handle = 0;
    // PixelShaderVersion is 0: the device runs no pixel shaders, so it makes none.
    (void)function;
    return D3DERR_INVALIDCALL;
}

HRESULT CSoftDevice::SetPixelShader(DWORD handle)
{
    // Only 0, meaning no shader, can be set, in line with CreatePixelShader making none.
    if (handle != 0)
        return D3DERR_INVALIDCALL;
    if (m_pRecording)
        m_pRecording->RecordPixelShader(0);
    else
        m_state.pixelShader = 0;
    return D3D_OK;
}

HRESULT CSoftDevice::DeletePixelShader(DWORD)
{
    return D3DERR_INVALIDCALL;
}

// ---- State blocks ----

CSoftDevice::SBlockSlot* CSoftDevice::BlockSlot(DWORD token)
{
    return LookupStateBlock(token) ? &m_blocks[(token & 0xFFFFFu) - 1] : nullptr;
}

CStateBlock* CSoftDevice::LookupStateBlock(DWORD token) const
{
    // A token has the slot number plus one in its low 20 bits and the slot's generation in the
    // upper 12: slot 2 in generation 1 is 0x100003. Token 0 is thus no block, and the token of a
    // deleted block stops matching once its slot is reused.
    const uint32_t slot = (token & 0xFFFFFu);
    const uint32_t generation = token >> 20;
    if (slot == 0 || slot > m_blocks.size())
        return nullptr;
    const SBlockSlot& s = m_blocks[slot - 1];
    return s.block && s.generation == generation ? s.block.get() : nullptr;
}

const CStateBlock* CSoftDevice::FindStateBlock(DWORD token) const
{
    return LookupStateBlock(token);
}

HRESULT CSoftDevice::BeginStateBlock()
{
    if (m_pRecording)
        return D3DERR_INVALIDCALL;
    m_pRecording.reset(new (std::nothrow) CStateBlock());
    return m_pRecording ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT CSoftDevice::EndStateBlock(DWORD* token)
{
    return Guarded([&]() -> HRESULT {
        if (!m_pRecording || !token)
            return D3DERR_INVALIDCALL;
        uint32_t slot;
        if (!m_freeBlocks.empty())
        {
            // Slots of deleted blocks are reused before the table grows.
            slot = m_freeBlocks.back();
            m_freeBlocks.pop_back();
        }
        else
        {
            // Keeps the slot number plus one inside the token's 20 bits. The recording is still
            // open after this failure.
            if (m_blocks.size() >= 0xFFFFEu)
                return E_OUTOFMEMORY;
            m_blocks.emplace_back();
            slot = uint32_t(m_blocks.size() - 1);
        }
        SBlockSlot& s = m_blocks[slot];
        s.next = 0;
        // The generation counts up in 12 bits and skips 0, so 0xFFF is followed by 1. An old token
        // could match again only after its slot had been reused 4095 times.
        s.generation = (s.generation + 1) & 0xFFFu;
        if (s.generation == 0)
            s.generation = 1;
        // Moving the block out leaves m_pRecording empty, which is what ends the recording.
        s.block = std::move(m_pRecording);
        *token = (s.generation << 20) | (slot + 1);
        ++m_nRefs; // a live state block holds the device
        return D3D_OK;
    });
}

HRESULT CSoftDevice::ApplyStateBlock(DWORD token)
{
    return Guarded([&]() -> HRESULT {
        CStateBlock* b = LookupStateBlock(token);
        if (!b || m_pRecording)
            return D3DERR_INVALIDCALL;
        // Meshes apply their blocks in the same order frame after frame, each after the frame's pixels have pushed
        // it out of the cache: the lists of the block expected next are fetched now, the block after that
        // itself, so that neither waits for memory when its turn comes.
        if (SBlockSlot* last = BlockSlot(m_nLastApplied))
            last->next = token;
        m_nLastApplied = token;
        // With blocks A, B and C applied in turn, the first round stores B as A's next and C as
        // B's. Applying A again then fetches B's lists and C's object. A remembered token whose
        // block was deleted fails the lookup and is skipped, so a wrong guess costs only the
        // prefetch.
        if (SBlockSlot* next = BlockSlot(m_blocks[(token & 0xFFFFFu) - 1].next))
        {
            next->block->Prefetch();
            if (const SBlockSlot* after = BlockSlot(next->next))
                PrefetchBytes(after->block.get(), sizeof(CStateBlock));
        }
        // The values were checked when they were recorded, so they go straight to the Apply
        // functions. Pixel settings only get marked as touched, and the next draw finds out
        // whether anything differs.
        for (const auto& e : b->renderStates)
            ApplyRenderState(e.first, e.second);
        for (const auto& e : b->stageStates)
            ApplyStageState(e.stage, e.type, e.value);
        for (const auto& e : b->textures)
            ApplyTexture(e.first, e.second);
        for (const auto& e : b->transforms)
            ApplyTransform(e.type, e.matrix);
        if (b->hasViewport)
            m_state.viewport = b->viewport;
        if (b->hasMaterial)
            m_state.material = b->material;
        for (const auto& e : b->lights)
            ApplyLight(e.first, e.second);
        for (const auto& e : b->lightEnables)
            ApplyLightEnable(e.first, e.second);
        if (b->hasStream)
            ApplyStream(b->stream, b->stride);
        if (b->hasIndices)
            ApplyIndices(b->indices, b->baseVertex);
        if (b->hasVertexShader)
            m_state.fvf = b->vertexShader;
        if (b->hasPixelShader)
            m_state.pixelShader = b->pixelShader;
        return D3D_OK;
    });
}

HRESULT CSoftDevice::CaptureStateBlock(DWORD token)
{
    return Guarded([&]() -> HRESULT {
        CStateBlock* b = LookupStateBlock(token);
        if (!b || m_pRecording)
            return D3DERR_INVALIDCALL;
        b->Capture(m_state);
        return D3D_OK;
    });
}

HRESULT CSoftDevice::DeleteStateBlock(DWORD token)
{
    CStateBlock* b = LookupStateBlock(token);
    if (!b)
        return D3DERR_INVALIDCALL;
    const uint32_t slot = (token & 0xFFFFFu) - 1;
    // Taking the block out of its slot makes the token invalid at once, before any reference is
    // dropped.
    std::unique_ptr<CStateBlock> gone = std::move(m_blocks[slot].block);
    try
    {
        m_freeBlocks.push_back(slot);
    }
    catch (const std::bad_alloc&)
    {
        // The slot is simply not reused.
    }
    gone.reset(); // drops the block's references first, while the device is still whole
    Release();    // may delete this device
    return D3D_OK;
}

// ---- Resources ----

HRESULT CSoftDevice::CreateVertexBuffer(UINT length, DWORD, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // Only system memory and managed buffers exist here, so nothing has to be recreated after a
    // Reset. The usage flags are ignored.
    if (length == 0 || (pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    // A vertex format of 0 leaves the contents open. Otherwise it must be one the device can read,
    // and the buffer must hold at least one vertex.
    if (fvf != 0 && (FvfVertexSize(fvf) == 0 || length < FvfVertexSize(fvf)))
        return D3DERR_INVALIDCALL;
    return Guarded([&]() -> HRESULT {
        // The contents start as zeros. If memory runs out, the caller's pointer stays null from
        // above.
        std::vector<uint8_t> bytes(length, 0);
        *buffer = new CSoftVertexBuffer(this, std::move(bytes));
        return D3D_OK;
    });
}

HRESULT CSoftDevice::CreateIndexBuffer(UINT length, DWORD, D3DFORMAT format, D3DPOOL pool,
                                       IDirect3DIndexBuffer8** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || (pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_MANAGED) ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    return Guarded([&]() -> HRESULT {
        std::vector<uint8_t> bytes(length, 0);
        *buffer = new CSoftIndexBuffer(this, std::move(bytes), format);
        return D3D_OK;
    });
}

HRESULT CSoftDevice::CreateTexture(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                                   IDirect3DTexture8** texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize)
        return D3DERR_INVALIDCALL;
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && format != D3DFMT_A8L8)
        return D3DERR_INVALIDCALL;
    if ((pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_MANAGED) ||
        (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
        return D3DERR_INVALIDCALL;
    // Widened before multiplying. The largest texture, 8192 by 8192 at 4 bytes, takes 268,435,456
    // bytes; D3DFMT_A8L8 takes half of that.
    const size_t bytes = size_t(width) * height * (format == D3DFMT_A8L8 ? 2 : 4);
    return Guarded([&]() -> HRESULT {
        std::vector<uint8_t> bits(bytes, 0);
        *texture = new CSoftTexture(this, width, height, format, usage, pool, std::move(bits));
        return D3D_OK;
    });
}

// ---- Drawing ----

void CSoftDevice::UpdatePixelState()
{
    // A flush makes the rasterizer forget its states, so an index from before it no longer refers
    // to anything, even if no setting has changed.
    const bool flushed = m_nPixelFlush != m_raster.FlushCount();
    if (!m_bPixelTouched && !m_bPixelDirty && !flushed)
        return;
    // The settings are compared as a whole when a draw needs them: a mesh's state block sets most of its states
    // to what they are, and some (the texture, the blend factors) to what the mesh sets again before it draws.
    // A texture that goes away marks the state dirty (TextureChanging), so a new one at its address is never
    // taken for it.
    SPixelInputs& in = m_pixelInputs;
    if (m_bPixelDirty || flushed || std::memcmp(in.renderStates, m_state.renderStates, sizeof in.renderStates) ||
        std::memcmp(in.stageStates, m_state.stageStates, sizeof in.stageStates) ||
        !std::equal(in.textures, in.textures + kStages, m_state.textures))
    {
        BuildPixelState();
        std::memcpy(in.renderStates, m_state.renderStates, sizeof in.renderStates);
        std::memcpy(in.stageStates, m_state.stageStates, sizeof in.stageStates);
        std::copy(m_state.textures, m_state.textures + kStages, in.textures);
        m_bPixelDirty = false;
    }
    m_nPixelIndex = m_raster.AddState(m_pixel);
    // Stored beside the index, so that the next draw can tell whether the index is still valid.
    m_nPixelFlush = m_raster.FlushCount();
    m_bPixelTouched = false;
}

void CSoftDevice::BuildPixelState()
{
    const DWORD* rs = m_state.renderStates;
    SPixelState& s = m_pixel;
    // Starts from the defaults, so nothing from the previous state stays behind, such as the image
    // of a stage that no longer uses a texture.
    s = SPixelState();
    for (int st = 0; st < kStages; ++st)
    {
        const DWORD* ts = m_state.stageStates[st];
        SStagePixelState& stage = s.stage[st];
        stage.colorOp = ts[D3DTSS_COLOROP];
        stage.alphaOp = ts[D3DTSS_ALPHAOP];
        stage.colorArg[0] = ts[D3DTSS_COLORARG0];
        stage.colorArg[1] = ts[D3DTSS_COLORARG1];
        stage.colorArg[2] = ts[D3DTSS_COLORARG2];
        stage.alphaArg[0] = ts[D3DTSS_ALPHAARG0];
        stage.alphaArg[1] = ts[D3DTSS_ALPHAARG1];
        stage.alphaArg[2] = ts[D3DTSS_ALPHAARG2];
        stage.minLinear = IsLinearFilter(ts[D3DTSS_MINFILTER]);
        stage.magLinear = IsLinearFilter(ts[D3DTSS_MAGFILTER]);
    }
    s.textureFactor = rs[D3DRS_TEXTUREFACTOR];
    s.alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0;
    s.alphaFunc = rs[D3DRS_ALPHAFUNC];
    s.alphaRef = rs[D3DRS_ALPHAREF] & 0xFF;
    s.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    s.srcBlend = rs[D3DRS_SRCBLEND];
    s.destBlend = rs[D3DRS_DESTBLEND];
    // Without a depth-stencil buffer both tests are off whatever the render states say, and Draw
    // then has no clear to settle.
    const bool depth = !m_depthStencil.empty();
    s.depthTest = depth && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    s.depthWrite = rs[D3DRS_ZWRITEENABLE] != 0;
    s.depthFunc = rs[D3DRS_ZFUNC];
    s.stencil = depth && rs[D3DRS_STENCILENABLE] != 0;
    s.stencilFunc = rs[D3DRS_STENCILFUNC];
    s.stencilFail = IsStencilOp(rs[D3DRS_STENCILFAIL]) ? rs[D3DRS_STENCILFAIL] : D3DSTENCILOP_KEEP;
    s.stencilZFail = IsStencilOp(rs[D3DRS_STENCILZFAIL]) ? rs[D3DRS_STENCILZFAIL] : D3DSTENCILOP_KEEP;
    s.stencilPass = IsStencilOp(rs[D3DRS_STENCILPASS]) ? rs[D3DRS_STENCILPASS] : D3DSTENCILOP_KEEP;
    s.stencilRef = rs[D3DRS_STENCILREF] & 0xFF;
    s.stencilMask = rs[D3DRS_STENCILMASK] & 0xFF;
    s.stencilWriteMask = rs[D3DRS_STENCILWRITEMASK] & 0xFF;
    const DWORD cw = rs[D3DRS_COLORWRITEENABLE];
    // Turns the channel flags into a mask over a pixel: red and blue give 0x00FF00FF. The alpha
    // flag adds nothing, as the back buffer shows no alpha.
    s.colorWriteMask = ((cw & D3DCOLORWRITEENABLE_RED) ? 0x00FF0000u : 0) |
                       ((cw & D3DCOLORWRITEENABLE_GREEN) ? 0x0000FF00u : 0) |
                       ((cw & D3DCOLORWRITEENABLE_BLUE) ? 0x000000FFu : 0);
    s.specularAdd = rs[D3DRS_SPECULARENABLE] != 0;
    // Must run before the loop below, which relies on the stage count and on the marks of the
    // stages that use a texture.
    FinishPixelState(&s);
    for (int st = 0; st < s.stageCount; ++st)
    {
        CSoftTexture* t = m_state.textures[st];
        if (s.stage[st].usesTexture && t)
        {
            const DWORD* ts = m_state.stageStates[st];
            // Address modes other than wrap are passed on as not wrapping, separately for each
            // direction.
            s.stage[st].image =
                t->SamplingImage(ts[D3DTSS_ADDRESSU] == D3DTADDRESS_WRAP, ts[D3DTSS_ADDRESSV] == D3DTADDRESS_WRAP);
        }
    }
}

HRESULT CSoftDevice::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const SVertexSource& vertices, UINT first,
                          const SIndexSource* indices, UINT firstIndex)
{
    return Guarded([&]() -> HRESULT {
        UpdatePixelState();
        // A draw that changes no pixel leaves before the put-off copy and clear are settled, so it
        // costs neither.
        if (m_pixel.writesNothing)
            return D3D_OK;
        RestoreBackBuffer();
        // A draw using neither test leaves the depth clear pending, and a later whole clear can
        // still replace it.
        if (m_pixel.depthTest || m_pixel.stencil)
            ClearDepthStencilNow();
        SDrawParams params;
        params.state = &m_state;
        params.pixel = &m_pixel;
        params.stateIndex = m_nPixelIndex;
        params.maxPointSize = kMaxPointSize;
        for (int st = 0; st < kStages; ++st)
            if (const SSamplingImage* image = m_pixel.stage[st].image)
            {
                params.texWidth[st] = image->width;
                params.texHeight[st] = image->height;
            }
        m_vertices.Draw(params, type, primitiveCount, vertices, first, indices, firstIndex, m_raster);
        return D3D_OK;
    });
}

HRESULT CSoftDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    // A primitive type that needs no vertices for one primitive is not a known type.
    if (!m_bInScene || primitiveCount > kMaxPrimitiveCount || VerticesForPrimitives(type, 1) == 0)
        return D3DERR_INVALIDCALL;
    if (!m_state.stream || m_state.stride == 0 || FvfVertexSize(m_state.fvf) == 0)
        return D3DERR_INVALIDCALL;
    // Comes after the argument checks, so wrong calls are reported even when nothing would be
    // drawn.
    if (primitiveCount == 0 || m_bNeedsReset)
        return D3D_OK;
    SVertexSource vs{m_state.stream->Bytes(), m_state.stream->Size(), m_state.stride};
    return Draw(type, primitiveCount, vs, startVertex, nullptr, 0);
}

// The unnamed arguments, the lowest index and the vertex count, are ignored; the index buffer
// alone decides which vertices are read.
HRESULT CSoftDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT, UINT, UINT startIndex, UINT primitiveCount)
{
    // Direct3D draws no indexed point lists.
    if (!m_bInScene || primitiveCount > kMaxPrimitiveCount || VerticesForPrimitives(type, 1) == 0 ||
        type == D3DPT_POINTLIST)
        return D3DERR_INVALIDCALL;
    if (!m_state.stream || !m_state.indices || m_state.stride == 0 || FvfVertexSize(m_state.fvf) == 0)
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0 || m_bNeedsReset)
        return D3D_OK;
    SVertexSource vs{m_state.stream->Bytes(), m_state.stream->Size(), m_state.stride};
    SIndexSource is;
    is.data = m_state.indices->Bytes();
    is.count = m_state.indices->IndexCount();
    is.size = m_state.indices->IndexSize();
    // Taken from SetIndices, so one vertex buffer can hold several meshes whose indices each start
    // at 0.
    is.base = m_state.baseVertex;
    return Draw(type, primitiveCount, vs, 0, &is, startIndex);
}

HRESULT CSoftDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride)
{
    const UINT size = FvfVertexSize(m_state.fvf);
    // Stricter than DrawPrimitive: the stride must cover a whole vertex of the current format.
    if (!m_bInScene || !data || stride == 0 || size == 0 || stride < size || primitiveCount > kMaxPrimitiveCount ||
        VerticesForPrimitives(type, 1) == 0)
        return D3DERR_INVALIDCALL;
    // A count of zero or a device waiting for a reset still reaches the end and unsets stream 0;
    // only refused arguments leave the stream bound.
    HRESULT hr = D3D_OK;
    if (primitiveCount > 0 && !m_bNeedsReset)
    {
        const UINT count = VerticesForPrimitives(type, primitiveCount);
        // The last vertex needs only its own size, not a full stride. Two listed triangles with
        // stride 32 and size 28 take 5 * 32 + 28 = 188 bytes, so the caller's array may end right
        // there.
        SVertexSource vs{static_cast<const uint8_t*>(data), size_t(count - 1) * stride + size, stride};
        hr = Draw(type, primitiveCount, vs, 0, nullptr, 0);
    }
    // Drawing from caller memory leaves stream 0 unset.
    ApplyStream(nullptr, 0);
    return hr;
}
