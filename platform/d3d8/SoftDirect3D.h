// The Direct3D object: adapter 0, the desktop mode, and device creation.
#pragma once

#include "platform/d3d8/RefCounted.h"

class CSoftDirect3D final : public CRefCounted<IDirect3D8>
{
  public:
    CSoftDirect3D() = default;

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* pp, IDirect3DDevice8** device) override;

  private:
    ~CSoftDirect3D() override = default;
};
