#include "D3D8TestUtil.h"

namespace
{
using Textures = DeviceTest;

std::vector<uint32_t> SurfacePixels(IDirect3DTexture8* t, UINT width, UINT height)
{
    D3DLOCKED_RECT r;
    EXPECT_EQ(t->LockRect(0, &r, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint32_t> out(width * height);
    for (UINT y = 0; y < height; ++y)
        std::memcpy(&out[y * width], static_cast<uint8_t*>(r.pBits) + y * r.Pitch, width * 4);
    t->UnlockRect(0);
    return out;
}
} // namespace

TEST_F(Textures, CreateTextureGivesExactSizesAndPitches)
{
    MakeDevice(4, 4);
    struct
    {
        UINT w, h;
        D3DFORMAT format;
        HRESULT result;
        UINT pitch;
    } cases[] = {
        {13, 7, D3DFMT_A8R8G8B8, D3D_OK, 52},
        {13, 7, D3DFMT_X8R8G8B8, D3D_OK, 52},
        {13, 7, D3DFMT_A8L8, D3D_OK, 26},
        {0, 0, D3DFMT_A8R8G8B8, D3D_OK, 4},
        {8192, 1, D3DFMT_A8L8, D3D_OK, 16384},
        {8193, 1, D3DFMT_A8R8G8B8, D3DERR_INVALIDCALL, 0},
        {4, 4, D3DFMT_R5G6B5, D3DERR_INVALIDCALL, 0},
    };
    for (const auto& c : cases)
    {
        IDirect3DTexture8* t = nullptr;
        EXPECT_EQ(D3DXCreateTexture(m_device, c.w, c.h, 1, 0, c.format, D3DPOOL_MANAGED, &t), c.result);
        if (!t)
            continue;
        D3DLOCKED_RECT r;
        ASSERT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        EXPECT_EQ(UINT(r.Pitch), c.pitch) << c.w << "x" << c.h;
        EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3DERR_INVALIDCALL); // already locked
        t->UnlockRect(0);
        IDirect3DSurface8* s = nullptr;
        ASSERT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
        D3DSURFACE_DESC desc;
        s->GetDesc(&desc);
        EXPECT_EQ(desc.Width, c.w ? c.w : 1);
        EXPECT_EQ(desc.Format, c.format);
        IDirect3DSurface8* other = nullptr;
        EXPECT_EQ(t->GetSurfaceLevel(1, &other), D3DERR_INVALIDCALL);
        EXPECT_EQ(other, nullptr);
        s->Release();
        EXPECT_EQ(t->Release(), 0u);
    }
}

TEST_F(Textures, FormatsReadAsTheirChannels)
{
    MakeDevice(3, 1);
    PlainState();
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Alpha shows through source-alpha blending onto black.
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    IDirect3DTexture8* t = nullptr;
    // A8L8 texels are luminance then alpha; X8R8G8B8 ignores its X byte.
    ASSERT_EQ(D3DXCreateTexture(m_device, 3, 1, 1, 0, D3DFMT_A8L8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT r;
    t->LockRect(0, &r, nullptr, 0);
    const uint8_t al[6] = {0x40, 0xFF, 0xC0, 0xFF, 0xFF, 0x00};
    std::memcpy(r.pBits, al, 6);
    t->UnlockRect(0);
    m_device->SetTexture(0, t);
    ClearTo(0);
    m_device->BeginScene();
    Rect(0, 0, 3, 1, 0xFFFFFFFF);
    m_device->EndScene();
    EXPECT_EQ(Pixel(0, 0), 0xFF404040u);
    EXPECT_EQ(Pixel(1, 0), 0xFFC0C0C0u);
    EXPECT_EQ(Pixel(2, 0), 0xFF000000u); // alpha 0
    m_device->SetTexture(0, nullptr);
    t->Release();
    IDirect3DTexture8* x = MakeTexture(1, 1, {0x00336699}, D3DFMT_X8R8G8B8);
    m_device->SetTexture(0, x);
    ClearTo(0);
    m_device->BeginScene();
    Rect(0, 0, 3, 1, 0xFFFFFFFF);
    m_device->EndScene();
    EXPECT_EQ(Pixel(0, 0), 0xFF336699u);
    m_device->SetTexture(0, nullptr);
    x->Release();
}

TEST_F(Textures, ChangingTexelsAfterADrawShowsOnTheNextDraw)
{
    MakeDevice(2, 1);
    PlainState();
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    IDirect3DTexture8* t = MakeTexture(1, 1, {0xFF112233});
    m_device->SetTexture(0, t);
    ClearTo(0);
    m_device->BeginScene();
    Rect(0, 0, 1, 1, 0xFFFFFFFF);
    D3DLOCKED_RECT r;
    t->LockRect(0, &r, nullptr, 0);
    *static_cast<uint32_t*>(r.pBits) = 0xFF445566;
    t->UnlockRect(0);
    Rect(1, 0, 2, 1, 0xFFFFFFFF);
    m_device->EndScene();
    EXPECT_EQ(Pixel(0, 0), 0xFF112233u);
    EXPECT_EQ(Pixel(1, 0), 0xFF445566u);
    m_device->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(Textures, LoadSurfaceFromSurfaceScalesAndConverts)
{
    MakeDevice(4, 4);
    // A 4 x 4 source of 2 x 2 blocks.
    std::vector<uint32_t> src(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src[y * 4 + x] = (x < 2) == (y < 2) ? 0xFFFFFFFF : 0xFF000000;
    IDirect3DTexture8* from = MakeTexture(4, 4, src);
    IDirect3DSurface8* fromSurface = nullptr;
    from->GetSurfaceLevel(0, &fromSurface);
    struct
    {
        DWORD filter;
        UINT size;
        std::vector<uint32_t> expected;
    } cases[] = {
        // Down to 2 x 2: each destination pixel covers one block.
        {D3DX_FILTER_BOX, 2, {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF}},
        {D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, 2, {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF}},
        {D3DX_FILTER_POINT, 2, {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF}},
        // Down to 1 x 1: the box average is grey.
        {D3DX_FILTER_BOX, 1, {0xFF808080}},
    };
    for (const auto& c : cases)
    {
        IDirect3DTexture8* to = nullptr;
        ASSERT_EQ(D3DXCreateTexture(m_device, c.size, c.size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &to), D3D_OK);
        IDirect3DSurface8* toSurface = nullptr;
        to->GetSurfaceLevel(0, &toSurface);
        ASSERT_EQ(D3DXLoadSurfaceFromSurface(toSurface, nullptr, nullptr, fromSurface, nullptr, nullptr, c.filter, 0),
                  D3D_OK);
        EXPECT_EQ(SurfacePixels(to, c.size, c.size), c.expected) << "filter " << c.filter << " size " << c.size;
        toSurface->Release();
        to->Release();
    }
    // Up to 8 x 8 with LINEAR: the block centres keep their colours, a sub-rectangle copy lands where asked.
    IDirect3DTexture8* big = nullptr;
    ASSERT_EQ(D3DXCreateTexture(m_device, 8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &big), D3D_OK);
    IDirect3DSurface8* bigSurface = nullptr;
    big->GetSurfaceLevel(0, &bigSurface);
    ASSERT_EQ(
        D3DXLoadSurfaceFromSurface(bigSurface, nullptr, nullptr, fromSurface, nullptr, nullptr, D3DX_FILTER_LINEAR, 0),
        D3D_OK);
    auto p = SurfacePixels(big, 8, 8);
    EXPECT_EQ(p[0], 0xFFFFFFFFu);
    EXPECT_EQ(p[1 * 8 + 1], 0xFFFFFFFFu);
    EXPECT_EQ(p[1 * 8 + 6], 0xFF000000u);
    RECT srcRect{2, 0, 4, 2}, dstRect{6, 6, 8, 8};
    ASSERT_EQ(
        D3DXLoadSurfaceFromSurface(bigSurface, nullptr, &dstRect, fromSurface, nullptr, &srcRect, D3DX_FILTER_NONE, 0),
        D3D_OK);
    p = SurfacePixels(big, 8, 8);
    EXPECT_EQ(p[6 * 8 + 6], 0xFF000000u);
    EXPECT_EQ(p[7 * 8 + 7], 0xFF000000u);
    RECT bad{0, 0, 5, 1};
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(bigSurface, nullptr, nullptr, fromSurface, nullptr, &bad, D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    // The colour key turns matching texels transparent black.
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(fromSurface, nullptr, nullptr, fromSurface, nullptr, nullptr,
                                         D3DX_FILTER_POINT, 0xFFFFFFFF),
              D3D_OK);
    EXPECT_EQ(SurfacePixels(from, 4, 4)[0], 0x00000000u);
    bigSurface->Release();
    big->Release();
    fromSurface->Release();
    from->Release();
}

TEST_F(Textures, CopyFromTheBackBufferCapturesTheFrame)
{
    D3DPRESENT_PARAMETERS pp = WindowedParameters(4, 4);
    pp.BackBufferFormat = D3DFMT_R5G6B5;
    MakeDevice(4, 4, &pp);
    PlainState();
    ClearTo(0xFF000000);
    m_device->BeginScene();
    Rect(0, 0, 2, 4, 0xFF10FF81);
    m_device->EndScene();
    IDirect3DSurface8* rt = nullptr;
    ASSERT_EQ(m_device->GetRenderTarget(&rt), D3D_OK);
    IDirect3DTexture8* shot = nullptr;
    ASSERT_EQ(D3DXCreateTexture(m_device, 4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &shot), D3D_OK);
    IDirect3DSurface8* shotSurface = nullptr;
    shot->GetSurfaceLevel(0, &shotSurface);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(shotSurface, nullptr, nullptr, rt, nullptr, nullptr,
                                         D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, 0),
              D3D_OK);
    auto p = SurfacePixels(shot, 4, 4);
    // What a 5-6-5 screen holds: 0x10FF81 becomes 0x10FF84.
    EXPECT_EQ(p[0], 0xFF10FF84u);
    EXPECT_EQ(p[3], 0xFF000000u);
    EXPECT_EQ(rt->Release(), 0u);
    shotSurface->Release();
    shot->Release();
}

TEST_F(Textures, ASurfaceCopyIntoABoundTextureShowsOnTheNextDraw)
{
    MakeDevice(2, 1);
    PlainState();
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    IDirect3DTexture8* shown = MakeTexture(1, 1, {0xFF112233});
    IDirect3DTexture8* source = MakeTexture(1, 1, {0xFF778899});
    m_device->SetTexture(0, shown);
    ClearTo(0);
    m_device->BeginScene();
    Rect(0, 0, 1, 1, 0xFFFFFFFF);
    IDirect3DSurface8 *from = nullptr, *to = nullptr;
    source->GetSurfaceLevel(0, &from);
    shown->GetSurfaceLevel(0, &to);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, D3DX_DEFAULT, 0), D3D_OK);
    Rect(1, 0, 2, 1, 0xFFFFFFFF);
    m_device->EndScene();
    EXPECT_EQ(Pixel(0, 0), 0xFF112233u);
    EXPECT_EQ(Pixel(1, 0), 0xFF778899u);
    from->Release();
    to->Release();
    m_device->SetTexture(0, nullptr);
    shown->Release();
    source->Release();
}
