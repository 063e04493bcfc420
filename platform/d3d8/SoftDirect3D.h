// The Direct3D object: adapter 0, the desktop mode, and device creation.
#pragma once

#include "platform/d3d8/D3D8.h"

class CSoftDirect3D final : public IDirect3D8
{
  public:
    CSoftDirect3D() = default;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* pp, IDirect3DDevice8** device) override;

  private:
    ~CSoftDirect3D() = default;

    ULONG m_nRefs = 1;
};
