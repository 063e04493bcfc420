#include "platform/d3d8/SoftDirect3D.h"

#include "platform/d3d8/SoftDevice.h"
#include "platform/d3d8/TestHookState.h"
#include "platform/win32/WindowSurface.h"

#include <new>

IDirect3D8* Direct3DCreate8(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION || d3d8_hooks::CreateFails())
        return nullptr;
    return new (std::nothrow) CSoftDirect3D();
}

HRESULT CSoftDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    if (adapter != D3DADAPTER_DEFAULT || !mode)
        return D3DERR_INVALIDCALL;
    int width = 0, height = 0;
    if (!GetDesktopSize(&width, &height) || width <= 0 || height <= 0)
    {
        width = 1024;
        height = 768;
    }
    mode->Width = UINT(width);
    mode->Height = UINT(height);
    mode->RefreshRate = 0;
    mode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT CSoftDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                    D3DPRESENT_PARAMETERS* pp, IDirect3DDevice8** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (!pp || adapter != D3DADAPTER_DEFAULT)
        return D3DERR_INVALIDCALL;
    d3d8_hooks::RecordCreateParameters(*pp);
    HRESULT scripted;
    if (d3d8_hooks::CreateDeviceResult(type, behaviorFlags, &scripted))
        return scripted;
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF)
        return D3DERR_NOTAVAILABLE;
    // Exactly one kind of vertex processing; a pure device only with hardware processing.
    const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                              D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    if ((behaviorFlags & D3DCREATE_PUREDEVICE) && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    CSoftDevice* created = nullptr;
    HRESULT hr = CSoftDevice::Create(this, type, focusWindow, pp, &created);
    if (FAILED(hr))
        return hr;
    *device = created;
    return D3D_OK;
}
