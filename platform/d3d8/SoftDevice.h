// The software Direct3D 8 device: state, resources, state blocks, draws and Present.
#pragma once

#include "platform/d3d8/DeviceState.h"
#include "platform/d3d8/Presenter.h"
#include "platform/d3d8/Rasterizer.h"
#include "platform/d3d8/RefCounted.h"
#include "platform/d3d8/StateBlock.h"
#include "platform/d3d8/VertexPipeline.h"

#include <memory>
#include <utility>
#include <vector>

class CSoftDirect3D;

class CSoftDevice final : public CRefCounted<IDirect3DDevice8>
{
  public:
    // Validates the parameters (filling in what Direct3D fills in) and makes a device.
    static HRESULT Create(CSoftDirect3D* d3d, D3DDEVTYPE type, HWND focusWindow, D3DPRESENT_PARAMETERS* pp,
                          CSoftDevice** device);

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* pp) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const RGNDATA* dirtyRegion) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override;
    void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(DWORD* token) override;
    HRESULT ApplyStateBlock(DWORD token) override;
    HRESULT CaptureStateBlock(DWORD token) override;
    HRESULT DeleteStateBlock(DWORD token) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                 UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex) override;
    HRESULT SetVertexShader(DWORD handle) override;
    HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override;
    HRESULT SetPixelShader(DWORD handle) override;
    HRESULT DeletePixelShader(DWORD handle) override;

    // ---- For the resources, D3DX and the test hooks ----

    // A resource or state block now holds the device.
    void AddRefInternal()
    {
        ++m_nRefs;
    }
    HRESULT CreateTexture(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                          IDirect3DTexture8** texture);
    // Draws everything queued and brings the back buffer and depth-stencil up to date; called before texels or
    // the back buffer are read or changed.
    void FinishRendering();
    // A texture's texels are about to change or go away.
    void TextureChanging();

    ULONG AddRefBackBuffer();
    ULONG ReleaseBackBuffer();
    HRESULT LockBackBuffer(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockBackBuffer();
    void DescribeBackBuffer(D3DSURFACE_DESC* desc) const;
    // The back buffer as it will be shown: quantised to 5-6-5 when that is its format.
    uint32_t BackBufferPixel(size_t index) const;
    const uint32_t* BackBufferPixels() const
    {
        return m_backBuffer.data();
    }
    uint32_t* BackBufferData()
    {
        return m_backBuffer.data();
    }
    UINT Width() const
    {
        return m_nWidth;
    }
    UINT Height() const
    {
        return m_nHeight;
    }

    const SDeviceState& State() const
    {
        return m_state;
    }
    const CStateBlock* FindStateBlock(DWORD token) const;
    const std::vector<uint32_t>& DepthStencil() const
    {
        return m_depthStencil;
    }
    const D3DGAMMARAMP& GammaRamp() const
    {
        return m_gamma;
    }
    bool PresentedFrame(std::vector<uint32_t>* pixels, int* width, int* height) const;
    bool LastPresentWaitedForVsync() const
    {
        return m_bLastVsync;
    }
    void SetRasterThreads(int threads)
    {
        m_raster.SetThreadCount(threads);
    }
    void SetRasterBatchPixels(int64_t pixels)
    {
        m_raster.SetBatchPixels(pixels);
    }
    int RasterThreads() const
    {
        return m_raster.ThreadCount();
    }
    // Whether the pixel state of the last draw runs through a fused span kernel.
    bool LastDrawFused() const
    {
        return m_pixel.fused;
    }
    void SetQuadMerging(bool merge)
    {
        m_vertices.SetQuadMerging(merge);
    }
    void SetFramePacer(CFramePacer pacer)
    {
        m_presenter.SetPacer(std::move(pacer));
    }

  private:
    CSoftDevice(CSoftDirect3D* d3d, D3DDEVTYPE type, HWND focusWindow);
    ~CSoftDevice() override;

    HRESULT Configure(const D3DPRESENT_PARAMETERS& pp);
    void UnbindAll();
    // Points the rasteriser at the current back buffer and depth-stencil.
    void RetargetRasterizer();
    // After a Present that handed the back buffer over: copies the shown pixels back before the back buffer is read
    // or drawn on.
    void RestoreBackBuffer();
    // Queues a depth-stencil clear that waited for a draw that needs it.
    void ClearDepthStencilNow();
    HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const SVertexSource& vertices, UINT first,
                 const SIndexSource* indices, UINT firstIndex);
    // Hands the rasteriser the pixel state after any setting (its new states are where batches may end), building
    // it again only when the settings it reads differ from those it was built from.
    void UpdatePixelState();
    void BuildPixelState();
    HWND DeviceWindow() const;
    CStateBlock* LookupStateBlock(DWORD token) const;

    // The state setters shared by the API (when not recording) and ApplyStateBlock.
    void ApplyRenderState(DWORD state, DWORD value);
    void ApplyStageState(DWORD stage, DWORD type, DWORD value);
    void ApplyTexture(DWORD stage, CSoftTexture* texture);
    void ApplyTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX& matrix);
    void ApplyLight(DWORD index, const D3DLIGHT8& light);
    HRESULT ApplyLightEnable(DWORD index, bool enable);
    void ApplyStream(CSoftVertexBuffer* buffer, UINT stride);
    void ApplyIndices(CSoftIndexBuffer* buffer, UINT baseVertex);

    CSoftDirect3D* m_pD3D;
    D3DDEVTYPE m_nType;
    HWND m_hFocusWindow;
    D3DPRESENT_PARAMETERS m_pp{};
    UINT m_nWidth = 0, m_nHeight = 0;
    std::vector<uint32_t> m_backBuffer, m_presented, m_depthStencil;
    int m_nPresentedWidth = 0, m_nPresentedHeight = 0;
    bool m_bPresented = false;
    bool m_bPresentedToWindow = false;
    SWindowPresentInfo m_presentInfo{};
    bool m_bLastVsync = false;
    bool m_bBackBufferHandedOver = false; // m_presented holds the back buffer's pixels
    bool m_bDepthClearPending = false;
    uint32_t m_nDepthClearMask = 0, m_nDepthClearValue = 0;

    SDeviceState m_state;
    std::unique_ptr<CStateBlock> m_pRecording;
    struct SBlockSlot
    {
        std::unique_ptr<CStateBlock> block;
        uint32_t generation = 0;
        DWORD next = 0; // the block applied after this one the last time
    };
    // The slot of a live block's token, or null.
    SBlockSlot* BlockSlot(DWORD token);
    std::vector<SBlockSlot> m_blocks;
    std::vector<uint32_t> m_freeBlocks;
    DWORD m_nLastApplied = 0;

    D3DGAMMARAMP m_gamma;
    bool m_bInScene = false;
    bool m_bNeedsReset = false;
    CSoftSurface m_backBufferSurface;
    ULONG m_nBackBufferRefs = 0;
    bool m_bBackBufferLocked = false;

    CRasterizer m_raster;
    CVertexPipeline m_vertices;
    SPixelState m_pixel;
    bool m_bPixelDirty = true;   // m_pixel must be built again whatever the settings
    bool m_bPixelTouched = true; // a pixel setting was made, changed or not
    // The settings m_pixel was built from: all render states, those of the stages it reads, their textures.
    struct SPixelInputs
    {
        DWORD renderStates[D3DRS_COUNT];
        DWORD stageStates[kStages][D3DTSS_COUNT];
        CSoftTexture* textures[kStages];
    };
    SPixelInputs m_pixelInputs{};
    uint32_t m_nPixelIndex = 0;
    uint64_t m_nPixelFlush = ~0ull;
    CPresenter m_presenter;
};

// The capabilities this device reports.
void FillDeviceCaps(D3DCAPS8* caps, D3DDEVTYPE type);
