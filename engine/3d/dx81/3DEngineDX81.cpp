#include "engine/3d/dx81/3DEngineDX81.h"

#include "engine/3d/dx81/3DCameraDX81.h"
#include "engine/3d/dx81/3DObjectDX81Color.h"
#include "engine/3d/dx81/3DObjectDX81ColorTex.h"
#include "engine/3d/dx81/3DObjectDX81LitTex.h"
#include "engine/3d/dx81/3DObjectDX81LitTex2.h"
#include "engine/3d/dx81/3DObjectIndex16DX81.h"
#include "engine/3d/dx81/3DObjectIndex32DX81.h"
#include "engine/3d/dx81/3DShaderDX81.h"
#include "engine/3d/dx81/3DStencilShadowDX81.h"
#include "engine/3d/dx81/3DTextureDX81.h"
#include "engine/core/3DMath.h"
#include "base/FormatText.h"
#include "engine/core/Log.h"
#include "engine/core/Modules.h"
#include "platform/win32/Kernel.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// How often SetDisplayMode waits for a device that cannot be reset yet, and how long each wait is.
constexpr int kResetWaits = 10;
constexpr DWORD kDeviceWaitMs = 100;

uint32_t DeviceKind(D3DDEVTYPE type, DWORD behavior)
{
    uint32_t kind = 0;
    if (behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING)
        kind |= DEVICE_KIND_HARDWARE;
    if (behavior & D3DCREATE_MIXED_VERTEXPROCESSING)
        kind |= DEVICE_KIND_MIXED;
    if (behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        kind |= DEVICE_KIND_SOFTWARE;
    if (behavior & D3DCREATE_PUREDEVICE)
        kind |= DEVICE_KIND_PURE;
    if (behavior & D3DCREATE_FPU_PRESERVE)
        kind |= DEVICE_KIND_FPU_PRESERVE;
    return kind | (type == D3DDEVTYPE_REF ? DEVICE_KIND_REF : DEVICE_KIND_HAL);
}
} // namespace

C3DEngineDX81::C3DEngineDX81(SSharedInfos* sharedInfos) : C3DEngine(sharedInfos)
{
    std::memset(&m_Data, 0, sizeof m_Data);
    m_pSharedInfos->m_pRendererData = &m_Data;
}

C3DEngineDX81::~C3DEngineDX81()
{
    // A renderer deleted without Unload still gives its device back.
    if (m_Data.m_pDevice || m_Data.m_pD3D)
        Unload();
    if (m_pSharedInfos->m_pRendererData == &m_Data)
        m_pSharedInfos->m_pRendererData = nullptr;
}

void C3DEngineDX81::SetModeParameters(uint16_t width, uint16_t height, uint8_t fullscreen, uint8_t colorDepth)
{
    D3DPRESENT_PARAMETERS& pp = m_Data.m_PresentParameters;
    const bool vsync = m_pSharedInfos->m_bVSync != 0;
    pp.Windowed = fullscreen ? FALSE : TRUE;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    if (fullscreen)
        pp.BackBufferFormat = colorDepth == 32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
    else
        pp.BackBufferFormat = m_Data.m_DesktopMode.Format;
    pp.BackBufferCount = 1;
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.hDeviceWindow = m_Data.m_hWnd;
    if (fullscreen)
    {
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.FullScreen_PresentationInterval = vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    }
    else
    {
        pp.SwapEffect = vsync ? D3DSWAPEFFECT_COPY_VSYNC : D3DSWAPEFFECT_DISCARD;
        pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    }
    pp.FullScreen_RefreshRateInHz = D3DPRESENT_RATE_DEFAULT;
}

bool C3DEngineDX81::TryCreateDevice(D3DDEVTYPE type, DWORD behavior)
{
    IDirect3DDevice8* device = nullptr;
    if (FAILED(m_Data.m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, type, m_Data.m_hWnd, behavior,
                                           &m_Data.m_PresentParameters, &device)) ||
        !device)
        return false;
    if (FAILED(device->TestCooperativeLevel()))
    {
        // A device that cannot render is of no use, and the next attempt must not leave it behind.
        device->Release();
        return false;
    }
    m_Data.m_pDevice = device;
    m_Data.m_dwBehavior = behavior;
    m_Data.m_dwDeviceKind = DeviceKind(type, behavior);
    return true;
}

bool C3DEngineDX81::CreateDeviceOn(D3DDEVTYPE type)
{
    DWORD hardware = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    if (m_Data.m_bFpuPreserve)
        hardware |= D3DCREATE_FPU_PRESERVE;
    if (m_Data.m_bPureDevice)
        hardware |= D3DCREATE_PUREDEVICE;
    return TryCreateDevice(type, m_Data.m_dwDefaultBehavior) || TryCreateDevice(type, hardware) ||
           TryCreateDevice(type, D3DCREATE_MIXED_VERTEXPROCESSING) ||
           TryCreateDevice(type, D3DCREATE_SOFTWARE_VERTEXPROCESSING);
}

void C3DEngineDX81::DeleteEmptyStateBlock()
{
    if (m_Data.m_dwStateBlock && m_Data.m_pDevice)
        m_Data.m_pDevice->DeleteStateBlock(m_Data.m_dwStateBlock);
    m_Data.m_dwStateBlock = 0;
}

void C3DEngineDX81::RecordEmptyStateBlock()
{
    DeleteEmptyStateBlock();
    IDirect3DDevice8* device = m_Data.m_pDevice;
    DWORD handle = 0;
    if (SUCCEEDED(device->BeginStateBlock()) && SUCCEEDED(device->EndStateBlock(&handle)))
    {
        device->CaptureStateBlock(handle);
        m_Data.m_dwStateBlock = handle;
    }
}

RESULT C3DEngineDX81::Load(HWND window)
{
    SSharedInfos* si = m_pSharedInfos;
    const char16_t* log = si->m_szLogPath;

    // 1. The window.
    m_Data.m_hWnd = window;
    if (!window)
    {
        si->m_LastResult = eNOT_REGISTERED;
        return eNOT_REGISTERED;
    }

    // 2. The Direct3D 8.1 runtime.
    m_Data.m_pD3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (!m_Data.m_pD3D)
    {
        FormatText(si->m_szErrorText, u"No compatible %s was found", g_RendererDescriptors[2].m_szLongName);
        LogMessage(log, 0, u"# C3DEngineDX81::Load failed! %s\n", si->m_szErrorText);
        si->m_LastResult = eNO_DEVICE;
        return eNO_DEVICE;
    }

    // 3. The desktop mode (kept in the block: the shared record has no field for the desktop size).
    m_Data.m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &m_Data.m_DesktopMode);

    // 4. Creation options.
    m_Data.m_bFpuPreserve = 0;
    m_Data.m_bPureDevice = 0;
    m_Data.m_bReference = 0;
    m_Data.m_dwDefaultBehavior = D3DCREATE_HARDWARE_VERTEXPROCESSING;

    // 5. Present parameters.
    std::memset(&m_Data.m_PresentParameters, 0, sizeof m_Data.m_PresentParameters);
    m_Data.m_PresentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    m_Data.m_PresentParameters.EnableAutoDepthStencil = TRUE;
    m_Data.m_PresentParameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    SetModeParameters(si->m_wRealWidth, si->m_wRealHeight, si->m_bFullscreen, si->m_nColorDepth);

    // 6. The device: HAL first, then the reference device.
    if (!CreateDeviceOn(D3DDEVTYPE_HAL))
    {
        if (m_Data.m_bReference)
        {
            si->m_LastResult = eNO_DEVICE;
            return eNO_DEVICE;
        }
        m_Data.m_bReference = 1;
        if (!CreateDeviceOn(D3DDEVTYPE_REF))
        {
            LogMessage(log, 0,
                       u"# No compatible device found.\nYour video card is not installed correctly.\nOr your video "
                       u"card is too old.\nThe application must exit now.\n");
            si->m_LastResult = eNO_DEVICE;
            return eNO_DEVICE;
        }
    }

    // 8. Capabilities.
    if (FAILED(m_Data.m_pDevice->GetDeviceCaps(&m_Data.m_Caps)))
        return eFAILED;

    // 9. The empty state block.
    RecordEmptyStateBlock();

    // 10. The camera.
    if (!m_pCamera)
    {
        m_pCamera = new (std::nothrow) C3DCameraDX81(si);
        if (!m_pCamera)
        {
            si->m_LastResult = eOUT_OF_MEMORY;
            return eOUT_OF_MEMORY;
        }
        if (Failed(m_pCamera->Init()))
            return eFAILED;
    }

    // 11. Texture limits.
    si->m_dwMaxTextureWidth = m_Data.m_Caps.MaxTextureWidth;
    si->m_dwMaxTextureHeight = m_Data.m_Caps.MaxTextureHeight;
    si->m_dwTextureWidthLimit = m_Data.m_Caps.MaxTextureWidth;
    si->m_dwTextureHeightLimit = m_Data.m_Caps.MaxTextureHeight;

    // 12. The base.
    return Failed(C3DEngine::Load(window)) ? eFAILED : eOK;
}

RESULT C3DEngineDX81::Unload()
{
    if (m_pCamera)
    {
        m_pCamera->Release();
        delete m_pCamera;
        m_pCamera = nullptr;
    }
    DeleteEmptyStateBlock();
    if (m_Data.m_pD3D)
    {
        m_Data.m_pD3D->Release();
        m_Data.m_pD3D = nullptr;
    }
    if (m_Data.m_pDevice)
    {
        // Listed resources still hold the device; it goes with the last of them in the base Unload.
        const ULONG left = m_Data.m_pDevice->Release();
        if (left > 0)
            LogMessage(m_pSharedInfos->m_szLogPath, 0, u"# C3DEngineDX81 detected memory leaks in DX81! (%u lost)\n",
                       left);
    }
    const RESULT result = C3DEngine::Unload();
    m_Data.m_pDevice = nullptr;
    return Failed(result) ? eFAILED : eOK;
}

RESULT C3DEngineDX81::SetDisplayMode(HWND window, uint16_t width, uint16_t height, uint8_t fullscreen,
                                     uint8_t colorDepth, uint8_t restore)
{
    m_Data.m_hWnd = window;
    if (!window)
    {
        m_pSharedInfos->m_LastResult = eNOT_REGISTERED;
        return eNOT_REGISTERED;
    }
    IDirect3DDevice8* device = m_Data.m_pDevice;
    if (!device)
    {
        m_pSharedInfos->m_LastResult = eNO_DEVICE;
        return eNO_DEVICE;
    }
    SetModeParameters(width, height, fullscreen, colorDepth);
    if (FAILED(device->Reset(&m_Data.m_PresentParameters)))
    {
        // The device may still be lost; wait until it says it can be reset.
        for (int i = 0; i < kResetWaits; ++i)
        {
            if (device->TestCooperativeLevel() == D3DERR_DEVICENOTRESET)
                break;
            Sleep(kDeviceWaitMs);
        }
        if (FAILED(device->Reset(&m_Data.m_PresentParameters)))
        {
            m_pSharedInfos->m_LastResult = eNO_DEVICE;
            return eNO_DEVICE;
        }
    }
    if (Failed(C3DEngine::SetDisplayMode(window, width, height, fullscreen, colorDepth, restore)))
        return eFAILED;
    RecordEmptyStateBlock();
    return eOK;
}

RESULT C3DEngineDX81::ReleaseDeviceObjects(uint8_t release)
{
    if (Failed(C3DEngine::ReleaseDeviceObjects(release)))
        return eFAILED;
    DeleteEmptyStateBlock();
    return eOK;
}

RESULT C3DEngineDX81::HandleDeviceError(HRESULT result)
{
    SSharedInfos* si = m_pSharedInfos;
    if (result == D3DERR_DEVICELOST)
    {
        Sleep(kDeviceWaitMs);
        return eOK;
    }
    if (result == D3DERR_DEVICENOTRESET)
    {
        if (Failed(ReleaseDeviceObjects(1)) ||
            Failed(SetDisplayMode(m_Data.m_hWnd, si->m_wVirtualWidth, si->m_wVirtualHeight, si->m_bFullscreen,
                                  si->m_nColorDepth, 1)))
            return eFAILED;
        return eOK;
    }
    return eFAILED;
}

RESULT C3DEngineDX81::SetLight(uint32_t index)
{
    IDirect3DDevice8* device = m_Data.m_pDevice;
    if (!device || index >= kLightCount)
        return eFAILED;
    SLightInfos& record = m_pSharedInfos->m_Lights[index];
    if (record.m_bCurrent)
    {
        D3DLIGHT8& light = m_Data.m_Lights[index];
        std::memset(&light, 0, sizeof light);
        light.Type = record.m_dwType ? D3DLIGHT_POINT : D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {record.m_fDiffuse, record.m_fDiffuse, record.m_fDiffuse, 0.0f};
        light.Specular = {record.m_fSpecular, record.m_fSpecular, record.m_fSpecular, 0.0f};
        light.Ambient = {record.m_fAmbient, record.m_fAmbient, record.m_fAmbient, 0.0f};
        light.Position = {record.m_fPosX, record.m_fPosY, record.m_fPosZ};
        float direction[3] = {0.0f, 0.0f, 0.0f};
        if (light.Type == D3DLIGHT_DIRECTIONAL)
        {
            // A directional light shines from its position towards the origin.
            const float towards[3] = {-record.m_fPosX, -record.m_fPosY, -record.m_fPosZ};
            if (C3DMath* math = m_pSharedInfos->m_p3DMath)
                math->Vec3Normalize(direction, towards);
        }
        light.Direction = {direction[0], direction[1], direction[2]};
        std::memcpy(record.m_fExtra, direction, sizeof direction);
        light.Range = std::sqrt(FLT_MAX);
        light.Attenuation0 = 1.0f;
        device->SetLight(index, &light);
    }
    device->LightEnable(index, record.m_bCurrent ? TRUE : FALSE);
    return eOK;
}

RESULT C3DEngineDX81::PointSpriteInit()
{
    return eOK;
}

RESULT C3DEngineDX81::FogingInit()
{
    SFogInfos& fog = m_pSharedInfos->m_Fog;
    const DWORD raster = m_Data.m_Caps.RasterCaps;
    m_Data.m_bWFog = (raster & D3DPRASTERCAPS_WFOG) ? 1 : 0;
    m_Data.m_bZFog = (raster & D3DPRASTERCAPS_ZFOG) ? 1 : 0;
    m_Data.m_bVertexFog = (raster & D3DPRASTERCAPS_FOGVERTEX) ? 1 : 0;
    m_Data.m_bTableFog = (raster & D3DPRASTERCAPS_FOGTABLE) && (m_Data.m_bWFog || m_Data.m_bZFog) ? 1 : 0;

    IDirect3DDevice8* device = m_Data.m_pDevice;
    if (fog.m_bCurrent && m_Data.m_bWFog && device)
    {
        device->SetRenderState(D3DRS_FOGCOLOR, fog.m_dwColor);
        device->SetRenderState(D3DRS_FOGSTART, FloatBitsDX81(fog.m_fStart));
        device->SetRenderState(D3DRS_FOGEND, FloatBitsDX81(fog.m_fEnd));
        device->SetRenderState(D3DRS_FOGDENSITY, FloatBitsDX81(fog.m_fDensity));
        fog.m_bTableFog = m_Data.m_bTableFog;
        if (fog.m_bTableFog)
        {
            device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
            device->SetRenderState(D3DRS_FOGTABLEMODE, fog.m_dwMode);
            return eOK;
        }
    }
    // Without table fog on a W-fog device, fog stays off for every mesh.
    fog.m_bEnabled = 0;
    fog.m_bCurrent = 0;
    return eOK;
}

RESULT C3DEngineDX81::BeginScene()
{
    IDirect3DDevice8* device = m_Data.m_pDevice;
    if (!device)
        return eFAILED;
    const HRESULT level = device->TestCooperativeLevel();
    if (FAILED(level))
    {
        // A lost device skips the frame; one that can be reset is reset now, and the frame goes on when the
        // reset device answers.
        const bool reset = Succeeded(HandleDeviceError(level)) && level == D3DERR_DEVICENOTRESET;
        if (!reset || FAILED(device->TestCooperativeLevel()))
            return eFAILED;
    }
    Clear();
    device->BeginScene();
    FogingInit();
    LightingInit(-1);
    if (m_pCamera)
        m_pCamera->ApplyProjection();
    C3DEngine::BeginScene();
    return eOK;
}

RESULT C3DEngineDX81::EndScene()
{
    IDirect3DDevice8* device = m_Data.m_pDevice;
    if (!device)
        return eFAILED;
    device->EndScene();
    const HRESULT presented = device->Present(nullptr, nullptr, nullptr, nullptr);
    if (FAILED(presented))
    {
        HandleDeviceError(presented);
        return eFAILED;
    }
    C3DEngine::EndScene();
    return eOK;
}

void C3DEngineDX81::Clear()
{
    if (IDirect3DDevice8* device = m_Data.m_pDevice)
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, m_pSharedInfos->m_dwClearColor,
                      1.0f, 0);
}

RESULT C3DEngineDX81::CheckCaps()
{
    // INCRSAT is not needed: the shadow volumes increment with wrapping.
    constexpr DWORD kNeeded = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE |
                              D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR |
                              D3DSTENCILCAPS_DECR;
    return (m_Data.m_Caps.StencilCaps & kNeeded) == kNeeded ? eOK : eFAILED;
}

C3DObject* C3DEngineDX81::NewObject(uint32_t format)
{
    switch (format)
    {
    case 1:
        return new (std::nothrow) C3DObjectDX81LitTex(m_pSharedInfos);
    case 2:
        return new (std::nothrow) C3DObjectDX81LitTex2(m_pSharedInfos);
    case 3:
        return new (std::nothrow) C3DObjectDX81Color(m_pSharedInfos);
    case 4:
        return new (std::nothrow) C3DObjectDX81ColorTex(m_pSharedInfos);
    default:
        return nullptr;
    }
}

C3DObjectIndex* C3DEngineDX81::NewObjectIndex(uint32_t type)
{
    if (type == INDEX_16)
        return new (std::nothrow) C3DObjectIndex16DX81(m_pSharedInfos);
    if (type == INDEX_32)
        return new (std::nothrow) C3DObjectIndex32DX81(m_pSharedInfos);
    return nullptr;
}

C3DTexture* C3DEngineDX81::NewTexture()
{
    return new (std::nothrow) C3DTextureDX81(m_pSharedInfos);
}

C3DShader* C3DEngineDX81::NewShader()
{
    return new (std::nothrow) C3DShaderDX81(m_pSharedInfos);
}

C3DStencilShadow* C3DEngineDX81::NewStencilShadow()
{
    return new (std::nothrow) C3DStencilShadowDX81(m_pSharedInfos);
}

CEngineObject* Create3DEngineDX81(SSharedInfos* sharedInfos)
{
    return new (std::nothrow) C3DEngineDX81(sharedInfos);
}
