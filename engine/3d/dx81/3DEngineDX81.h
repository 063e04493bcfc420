// The Direct3D 8.1 renderer: the renderer interface on a Direct3D 8 device (our software device on this
// build). It owns the Direct3D object, the device, the present parameters and the capabilities, all kept in
// its renderer data block, whose address the shared record holds; the mesh, index, texture, shader, shadow
// and camera classes of this renderer reach the device through that block. It handles device loss itself,
// so the rest of the program only sees a begin-scene that fails for a frame.
#pragma once

#include "engine/3d/3DEngine.h"
#include "engine/core/SharedInfos.h"
#include "platform/d3d8/D3D8.h"

#include <cstdint>
#include <cstring>

// What the renderer knows about its device. Zeroed by the renderer's constructor.
struct SRendererDataDX81
{
    HWND m_hWnd;                  // the window given to Load or SetDisplayMode
    uint8_t m_bFpuPreserve;       // the hardware attempt adds D3DCREATE_FPU_PRESERVE (never set)
    uint8_t m_bPureDevice;        // the hardware attempt adds D3DCREATE_PUREDEVICE (never set)
    uint32_t m_dwDefaultBehavior; // the first attempt's creation flags
    uint32_t m_dwDeviceKind;      // EDeviceKindDX81 bits of the device made
    uint32_t m_dwBehavior;        // the creation flags of the successful attempt
    uint8_t m_bReference;         // creation fell back to the reference device type
    IDirect3D8* m_pD3D;
    D3DDISPLAYMODE m_DesktopMode; // adapter 0's mode at Load
    D3DPRESENT_PARAMETERS m_PresentParameters;
    D3DCAPS8 m_Caps;
    IDirect3DDevice8* m_pDevice;
    DWORD m_dwStateBlock;            // an empty recorded state block, 0 when none
    D3DLIGHT8 m_Lights[kLightCount]; // the last values given to the device for lights 0 and 1
    uint8_t m_bTableFog;             // RasterCaps: table fog with W or Z fog
    uint8_t m_bVertexFog;
    uint8_t m_bWFog;
    uint8_t m_bZFog;
};

// The device kind word: the vertex processing, the pure and FPU options, and the device type.
enum EDeviceKindDX81 : uint32_t
{
    DEVICE_KIND_HARDWARE = 0x1,
    DEVICE_KIND_MIXED = 0x2,
    DEVICE_KIND_SOFTWARE = 0x4,
    DEVICE_KIND_PURE = 0x10,
    DEVICE_KIND_FPU_PRESERVE = 0x20,
    DEVICE_KIND_HAL = 0x100,
    DEVICE_KIND_REF = 0x200,
};

// The renderer data block the Direct3D 8.1 renderer hung on this shared record; null while there is none.
inline SRendererDataDX81* RendererDataDX81(const SSharedInfos* sharedInfos)
{
    return sharedInfos ? static_cast<SRendererDataDX81*>(sharedInfos->m_pRendererData) : nullptr;
}

// The device the resources of this renderer draw with; null before Load and after Unload.
inline IDirect3DDevice8* DeviceDX81(const SSharedInfos* sharedInfos)
{
    SRendererDataDX81* data = RendererDataDX81(sharedInfos);
    return data ? data->m_pDevice : nullptr;
}

// A float render state (fog range, point sizes) passed as its bit pattern.
inline DWORD FloatBitsDX81(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// One of the shared record's matrices as the device takes it (the same row-major layout).
inline D3DMATRIX MatrixDX81(const float* m)
{
    D3DMATRIX out;
    std::memcpy(out.m, m, sizeof out.m);
    return out;
}

class C3DEngineDX81 : public C3DEngine
{
  public:
    // Zeroes the renderer data block and hangs it on the shared record.
    explicit C3DEngineDX81(SSharedInfos* sharedInfos);
    ~C3DEngineDX81() override;

    // Creates the Direct3D object and a device for the window (HAL, then REF), the empty state block and
    // the camera, and stores the device's texture limits in the shared record.
    RESULT Load(HWND window) override;
    // Releases the camera, the state block, the Direct3D object and the device, then every listed resource.
    RESULT Unload() override;
    // Resets the device to the new mode (retrying while the device cannot be reset yet), then the base part.
    RESULT SetDisplayMode(HWND window, uint16_t width, uint16_t height, uint8_t fullscreen, uint8_t colorDepth,
                          uint8_t restore) override;
    // The base part, then the empty state block goes.
    RESULT ReleaseDeviceObjects(uint8_t release) override;
    // Gives light record index of the shared light table to the device.
    RESULT SetLight(uint32_t index) override;
    // Nothing to set on Direct3D; eOK.
    RESULT PointSpriteInit() override;
    // Reads the device's fog capabilities; sets the fog states when W-fog exists, else turns fog off.
    RESULT FogingInit() override;
    // Tests the device (a lost one is handled and the frame skipped), clears, begins the scene, sets fog,
    // lights and the perspective projection.
    RESULT BeginScene() override;
    // Ends the scene and presents it; a failed present is handled and reported.
    RESULT EndScene() override;
    // Clears colour, depth and stencil with the shared clear colour.
    void Clear() override;
    // eOK when the device has the stencil operations the shadows use.
    RESULT CheckCaps() override;

    // Reacts to a failing device call: waits while the device is lost, resets it once it can be reset.
    // eOK when the device is back or may come back, eFAILED otherwise.
    RESULT HandleDeviceError(HRESULT result);

    const SRendererDataDX81& GetData() const
    {
        return m_Data;
    }

  protected:
    C3DObject* NewObject(uint32_t format) override;
    C3DObjectIndex* NewObjectIndex(uint32_t type) override;
    C3DTexture* NewTexture() override;
    C3DShader* NewShader() override;
    C3DStencilShadow* NewStencilShadow() override;

  private:
    // Fills the mode-dependent present parameters (size, format, window, swap effect, interval).
    void SetModeParameters(uint16_t width, uint16_t height, uint8_t fullscreen, uint8_t colorDepth);
    // The four creation attempts on one device type; true when one gave a device that can render.
    bool CreateDeviceOn(D3DDEVTYPE type);
    // One attempt: CreateDevice with the flags, kept only when its cooperative-level test passes too.
    bool TryCreateDevice(D3DDEVTYPE type, DWORD behavior);
    // Replaces the empty state block by a newly recorded one.
    void RecordEmptyStateBlock();
    void DeleteEmptyStateBlock();

    SRendererDataDX81 m_Data;
};

// The module's create callback: a new renderer on sharedInfos, or null when it cannot be allocated.
CEngineObject* Create3DEngineDX81(SSharedInfos* sharedInfos);
