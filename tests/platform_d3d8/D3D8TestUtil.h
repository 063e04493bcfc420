// Shared helpers of the software-device tests: a device on a small render target and vertex builders.
#pragma once

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8TestHooks.h"
#include "platform/d3d8/D3DX8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

// A float render-state value as the DWORD SetRenderState takes.
inline DWORD FloatBits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

// Pre-transformed vertex with a colour and one coordinate set (D3DFVF_XYZRHW | DIFFUSE | TEX1).
struct STlVertex
{
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};
constexpr DWORD kTlFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Untransformed vertex with a colour (D3DFVF_XYZ | DIFFUSE).
struct SColorVertex
{
    float x, y, z;
    DWORD color;
};
constexpr DWORD kColorFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

inline D3DPRESENT_PARAMETERS WindowedParameters(UINT width, UINT height, HWND window = nullptr)
{
    D3DPRESENT_PARAMETERS pp;
    std::memset(&pp, 0, sizeof pp);
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    return pp;
}

// A device with a small back buffer, one raster thread unless a test asks otherwise.
class DeviceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        d3d8_test::ClearAll();
        m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
    }
    void TearDown() override
    {
        if (m_device)
            m_device->Release();
        if (m_d3d)
            m_d3d->Release();
        d3d8_test::ClearAll();
    }

    void MakeDevice(UINT width, UINT height, D3DPRESENT_PARAMETERS* custom = nullptr)
    {
        D3DPRESENT_PARAMETERS pp = custom ? *custom : WindowedParameters(width, height);
        ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                      &pp, &m_device),
                  D3D_OK);
        d3d8_test::SetRasterThreads(m_device, 1);
        m_width = int(pp.BackBufferWidth);
        m_height = int(pp.BackBufferHeight);
    }

    // Untextured, unlit drawing of pre-transformed vertices, no depth test, no culling.
    void PlainState()
    {
        m_device->SetRenderState(D3DRS_ZENABLE, FALSE);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        m_device->SetVertexShader(kTlFvf);
    }

    void ClearTo(DWORD color)
    {
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, color, 1.0f, 0),
                  D3D_OK);
    }

    // A pre-transformed rectangle from (x0, y0) to (x1, y1) as a two-triangle strip, uv 0..1.
    void Rect(float x0, float y0, float x1, float y1, DWORD color, float z = 0.5f)
    {
        STlVertex v[4] = {{x0, y0, z, 1, color, 0, 0},
                          {x1, y0, z, 1, color, 1, 0},
                          {x0, y1, z, 1, color, 0, 1},
                          {x1, y1, z, 1, color, 1, 1}};
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(STlVertex)), D3D_OK);
    }

    void Triangle(const STlVertex& a, const STlVertex& b, const STlVertex& c)
    {
        STlVertex v[3] = {a, b, c};
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(STlVertex)), D3D_OK);
    }

    std::vector<uint32_t> Pixels()
    {
        std::vector<uint32_t> p;
        int w, h;
        d3d8_test::ReadBackBuffer(m_device, &p, &w, &h);
        return p;
    }
    uint32_t Pixel(int x, int y)
    {
        return Pixels()[size_t(y) * m_width + x];
    }

    // A texture filled texel by texel (ARGB words) through LockRect.
    IDirect3DTexture8* MakeTexture(UINT width, UINT height, const std::vector<uint32_t>& argb,
                                   D3DFORMAT format = D3DFMT_A8R8G8B8)
    {
        IDirect3DTexture8* t = nullptr;
        EXPECT_EQ(D3DXCreateTexture(m_device, width, height, 1, 0, format, D3DPOOL_MANAGED, &t), D3D_OK);
        D3DLOCKED_RECT r;
        EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(r.pBits) + y * r.Pitch, &argb[y * width], width * 4);
        t->UnlockRect(0);
        return t;
    }

    IDirect3D8* m_d3d = nullptr;
    IDirect3DDevice8* m_device = nullptr;
    int m_width = 0, m_height = 0;
};
