#include "D3D8TestUtil.h"

namespace
{
using DeviceApi = DeviceTest;

void ExpectDefaults(IDirect3DDevice8* d, UINT width, UINT height, bool depth)
{
    struct
    {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } states[] = {
        {D3DRS_ZENABLE, depth ? DWORD(D3DZB_TRUE) : DWORD(D3DZB_FALSE)},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_LASTPIXEL, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAREF, 0},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_FOGEND, FloatBits(1.0f)},
        {D3DRS_STENCILENABLE, FALSE},
        {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
        {D3DRS_CLIPPING, TRUE},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_AMBIENT, 0},
        {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_LOCALVIEWER, TRUE},
        {D3DRS_NORMALIZENORMALS, FALSE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_POINTSIZE, FloatBits(1.0f)},
        {D3DRS_POINTSIZE_MAX, FloatBits(64.0f)},
        {D3DRS_POINTSPRITEENABLE, FALSE},
        {D3DRS_POINTSCALE_A, FloatBits(1.0f)},
        {D3DRS_COLORWRITEENABLE, 0xF},
    };
    for (const auto& s : states)
    {
        DWORD v = 0xDEADBEEF;
        EXPECT_EQ(d->GetRenderState(s.state, &v), D3D_OK);
        EXPECT_EQ(v, s.value) << "render state " << s.state;
    }
    for (DWORD stage = 0; stage < 2; ++stage)
    {
        EXPECT_EQ(d3d8_test::GetTextureStageState(d, stage, D3DTSS_COLOROP),
                  stage == 0 ? DWORD(D3DTOP_MODULATE) : DWORD(D3DTOP_DISABLE));
        EXPECT_EQ(d3d8_test::GetTextureStageState(d, stage, D3DTSS_ALPHAOP),
                  stage == 0 ? DWORD(D3DTOP_SELECTARG1) : DWORD(D3DTOP_DISABLE));
        EXPECT_EQ(d3d8_test::GetTextureStageState(d, stage, D3DTSS_COLORARG1), D3DTA_TEXTURE);
        EXPECT_EQ(d3d8_test::GetTextureStageState(d, stage, D3DTSS_COLORARG2), D3DTA_CURRENT);
        EXPECT_EQ(d3d8_test::GetTextureStageState(d, stage, D3DTSS_TEXCOORDINDEX), stage);
        EXPECT_EQ(d3d8_test::GetTextureStageState(d, stage, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
        EXPECT_EQ(d3d8_test::GetTextureStageState(d, stage, D3DTSS_MAGFILTER), DWORD(D3DTEXF_POINT));
        EXPECT_EQ(d3d8_test::GetTexture(d, stage), nullptr);
    }
    D3DMATRIX world = d3d8_test::GetTransform(d, D3DTS_WORLD);
    EXPECT_EQ(world._11, 1.0f);
    EXPECT_EQ(world._41, 0.0f);
    D3DVIEWPORT8 vp = d3d8_test::GetViewport(d);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Width, width);
    EXPECT_EQ(vp.Height, height);
    EXPECT_EQ(vp.MinZ, 0.0f);
    EXPECT_EQ(vp.MaxZ, 1.0f);
    EXPECT_EQ(d3d8_test::GetMaterial(d).Diffuse.r, 0.0f);
    EXPECT_FALSE(d3d8_test::GetLight(d, 0, nullptr, nullptr));
}
} // namespace

TEST(Direct3D, CreateNeedsTheSdkVersionAndHonoursTheScript)
{
    d3d8_test::ClearAll();
    EXPECT_EQ(Direct3DCreate8(120), nullptr);
    d3d8_test::SetCreateFails(true);
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
    d3d8_test::SetCreateFails(false);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DDISPLAYMODE mode;
    EXPECT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);
    ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    // No display here: the stand-in size.
    EXPECT_EQ(mode.Width, 1024u);
    EXPECT_EQ(mode.Height, 768u);
    EXPECT_EQ(mode.RefreshRate, 0u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(d3d->AddRef(), 2u);
    EXPECT_EQ(d3d->Release(), 1u);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(DeviceApi, CreateDeviceAcceptsOnlyTheSupportedParameters)
{
    struct
    {
        const char* name;
        void (*change)(D3DPRESENT_PARAMETERS*);
        HRESULT expected;
    } cases[] = {
        {"32-bit", [](D3DPRESENT_PARAMETERS*) {}, D3D_OK},
        {"16-bit", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferFormat = D3DFMT_R5G6B5; }, D3D_OK},
        {"no depth", [](D3DPRESENT_PARAMETERS* p) { p->EnableAutoDepthStencil = FALSE; }, D3D_OK},
        {"count 0", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferCount = 0; }, D3D_OK},
        {"A8R8G8B8 back buffer", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferFormat = D3DFMT_A8R8G8B8; },
         D3DERR_INVALIDCALL},
        {"X1R5G5B5 back buffer", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferFormat = D3DFMT_X1R5G5B5; },
         D3DERR_INVALIDCALL},
        {"D16 depth", [](D3DPRESENT_PARAMETERS* p) { p->AutoDepthStencilFormat = D3DFMT_D16; }, D3DERR_INVALIDCALL},
        {"multisample", [](D3DPRESENT_PARAMETERS* p) { p->MultiSampleType = D3DMULTISAMPLE_TYPE(2); },
         D3DERR_INVALIDCALL},
        {"two back buffers", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferCount = 2; }, D3DERR_INVALIDCALL},
        {"zero size without a window", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferWidth = 0; }, D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases)
    {
        D3DPRESENT_PARAMETERS pp = WindowedParameters(16, 16);
        c.change(&pp);
        IDirect3DDevice8* device = nullptr;
        EXPECT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                      &pp, &device),
                  c.expected)
            << c.name;
        EXPECT_EQ(device != nullptr, c.expected == D3D_OK) << c.name;
        if (device)
        {
            EXPECT_EQ(pp.BackBufferCount, 1u) << c.name;
            EXPECT_EQ(device->Release(), 0u) << c.name;
        }
    }
    // A windowed zero size takes the window's client area.
    HWND window = reinterpret_cast<HWND>(0x1234);
    d3d8_test::SetFakeWindow(window, {nullptr, 320, 200, 320, 200, 0, 0, 320, 200});
    D3DPRESENT_PARAMETERS pp = WindowedParameters(0, 0, window);
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(
        m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, window, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &device),
        D3D_OK);
    EXPECT_EQ(pp.BackBufferWidth, 320u);
    EXPECT_EQ(pp.BackBufferHeight, 200u);
    device->Release();
    // What CreateDevice was given is on record, unchanged.
    ASSERT_FALSE(d3d8_test::CreateDeviceParameters().empty());
    EXPECT_EQ(d3d8_test::CreateDeviceParameters().back().BackBufferWidth, 0u);
}

TEST_F(DeviceApi, CreateDeviceChecksTypeAndFlagsAndFollowsTheScript)
{
    D3DPRESENT_PARAMETERS pp = WindowedParameters(8, 8);
    IDirect3DDevice8* device = nullptr;
    EXPECT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_SW, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                  &device),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                  &device),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_PUREDEVICE, &pp, &device),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);
    // The renderer's attempts: hardware processing fails, mixed succeeds.
    d3d8_test::SetCreateDeviceResult(D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                  &device),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, nullptr);
    ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp,
                                  &device),
              D3D_OK);
    EXPECT_EQ(device->Release(), 0u);
    ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                  D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE | D3DCREATE_FPU_PRESERVE,
                                  &pp, &device),
              D3D_OK);
    EXPECT_EQ(device->Release(), 0u);
}

TEST_F(DeviceApi, CapsDescribeTheDeviceAndCanBeOverridden)
{
    MakeDevice(8, 8);
    D3DCAPS8 caps;
    ASSERT_EQ(m_device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(caps.MaxTextureWidth, 8192u);
    EXPECT_EQ(caps.MaxTextureHeight, 8192u);
    EXPECT_EQ(caps.RasterCaps & (D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGVERTEX), 0u);
    const DWORD needed = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_DECRSAT |
                         D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
    EXPECT_EQ(caps.StencilCaps & needed, needed);
    EXPECT_EQ(caps.TextureCaps & D3DPTEXTURECAPS_POW2, 0u);
    EXPECT_NE(caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA, 0u);
    EXPECT_EQ(caps.PixelShaderVersion, 0u);
    d3d8_test::SCapsOverride o;
    o.rasterCaps = D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_FOGTABLE;
    o.stencilCaps = D3DSTENCILCAPS_KEEP;
    o.maxTextureWidth = 256;
    o.maxTextureHeight = 128;
    d3d8_test::OverrideCaps(o);
    ASSERT_EQ(m_device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.RasterCaps, D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_FOGTABLE);
    EXPECT_EQ(caps.StencilCaps, D3DSTENCILCAPS_KEEP);
    EXPECT_EQ(caps.MaxTextureWidth, 256u);
    EXPECT_EQ(caps.MaxTextureHeight, 128u);
}

TEST_F(DeviceApi, DefaultStatesAfterCreateDeviceAndReset)
{
    MakeDevice(16, 8);
    ExpectDefaults(m_device, 16, 8, true);
    // Change a little of everything, then reset to a new size.
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    D3DVIEWPORT8 vp{1, 1, 4, 4, 0.5f, 0.75f};
    m_device->SetViewport(&vp);
    m_device->LightEnable(3, TRUE);
    IDirect3DTexture8* tex = MakeTexture(1, 1, {0xFFFFFFFF});
    m_device->SetTexture(0, tex);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(32, 24);
    pp.EnableAutoDepthStencil = FALSE;
    ASSERT_EQ(m_device->Reset(&pp), D3D_OK);
    ExpectDefaults(m_device, 32, 24, false);
    // Managed textures survive the reset; the binding does not.
    D3DLOCKED_RECT r;
    EXPECT_EQ(tex->LockRect(0, &r, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<uint32_t*>(r.pBits), 0xFFFFFFFFu);
    tex->UnlockRect(0);
    EXPECT_EQ(tex->Release(), 0u);
    ASSERT_EQ(d3d8_test::ResetParameters().size(), 1u);
    EXPECT_EQ(d3d8_test::ResetParameters()[0].BackBufferWidth, 32u);
}

TEST_F(DeviceApi, ResetAndCooperativeLevelFollowTheScriptsAndTheDocumentedStates)
{
    MakeDevice(8, 8);
    d3d8_test::QueueCooperativeLevel({D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, D3D_OK});
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    // A failed reset leaves the device waiting for one that works; Present reports the loss meanwhile.
    d3d8_test::QueueResetResult(D3DERR_INVALIDCALL);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(8, 8);
    EXPECT_EQ(m_device->Reset(&pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    EXPECT_EQ(m_device->Reset(&pp), D3DERR_INVALIDCALL);
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    EXPECT_EQ(m_device->Reset(&pp), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    // Reset refuses while the back buffer is held.
    IDirect3DSurface8* rt = nullptr;
    ASSERT_EQ(m_device->GetRenderTarget(&rt), D3D_OK);
    EXPECT_EQ(m_device->Reset(&pp), D3DERR_INVALIDCALL);
    rt->Release();
    EXPECT_EQ(m_device->Reset(&pp), D3D_OK);
}

TEST_F(DeviceApi, ResourcesAndStateBlocksHoldTheDeviceUntilTheyGo)
{
    MakeDevice(8, 8);
    IDirect3DDevice8* d = m_device;
    m_device = nullptr; // released by hand below
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, kColorFvf, D3DPOOL_SYSTEMMEM, &vb),
              D3D_OK);
    ASSERT_EQ(d->CreateIndexBuffer(12, D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &ib), D3D_OK);
    IDirect3DTexture8* tex = nullptr;
    ASSERT_EQ(D3DXCreateTexture(d, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    DWORD block = 0;
    d->BeginStateBlock();
    d->SetTexture(0, tex); // recorded: the block holds the texture
    ASSERT_EQ(d->EndStateBlock(&block), D3D_OK);
    EXPECT_NE(block, 0u);
    // Bindings hold what they bind.
    d->SetTexture(0, tex);
    d->SetStreamSource(0, vb, sizeof(SColorVertex));
    d->SetIndices(ib, 0);
    EXPECT_EQ(tex->AddRef(), 4u); // ours, the binding, the block's, this one
    EXPECT_EQ(tex->Release(), 3u);
    EXPECT_EQ(vb->AddRef(), 3u);
    EXPECT_EQ(vb->Release(), 2u);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(tex->GetSurfaceLevel(0, &level), D3D_OK);
    EXPECT_EQ(level->Release(), 3u); // the level shares the texture's count

    // The renderer's Unload order: the Direct3D object and the device first, then the base's resources.
    EXPECT_EQ(m_d3d->Release(), 1u); // the device still holds it
    m_d3d = nullptr;
    EXPECT_GT(d->Release(), 0u);  // resources and the block keep it alive
    EXPECT_EQ(vb->Release(), 1u); // still bound
    EXPECT_EQ(ib->Release(), 1u);
    EXPECT_EQ(d->DeleteStateBlock(block), D3D_OK); // reaches a live device
    EXPECT_EQ(tex->Release(), 1u); // the last outside reference: the device goes, and with it everything
}

TEST_F(DeviceApi, BuffersLockAndReadBack)
{
    MakeDevice(8, 8);
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(32, 0, 0, D3DPOOL_SYSTEMMEM, &vb), D3D_OK);
    BYTE* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    for (int i = 0; i < 32; ++i)
        p[i] = BYTE(i * 3);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    ASSERT_EQ(vb->Lock(8, 4, &p, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(p[0], 24);
    EXPECT_EQ(p[3], 33);
    vb->Unlock();
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(30, 4, &p, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(33, 0, &p, 0), D3DERR_INVALIDCALL);
    vb->Release();
    IDirect3DIndexBuffer8* ib = nullptr;
    EXPECT_EQ(m_device->CreateIndexBuffer(8, 0, D3DFMT_D16, D3DPOOL_SYSTEMMEM, &ib), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->CreateIndexBuffer(8, 0, D3DFMT_INDEX32, D3DPOOL_DEFAULT, &ib), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_device->CreateIndexBuffer(8, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib), D3D_OK);
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    uint32_t values[2] = {7, 0xFFFFFFFF};
    std::memcpy(p, values, 8);
    ib->Unlock();
    ASSERT_EQ(ib->Lock(4, 4, &p, 0), D3D_OK);
    uint32_t back;
    std::memcpy(&back, p, 4);
    EXPECT_EQ(back, 0xFFFFFFFFu);
    ib->Unlock();
    ib->Release();
}

TEST_F(DeviceApi, IndexedDrawsUseTheBaseVertexAndSkipWhatLiesOutside)
{
    MakeDevice(8, 8);
    PlainState();
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(8 * sizeof(STlVertex), 0, kTlFvf, D3DPOOL_SYSTEMMEM, &vb), D3D_OK);
    BYTE* p;
    vb->Lock(0, 0, &p, 0);
    STlVertex* v = reinterpret_cast<STlVertex*>(p);
    // Vertices 4..7 make a quad over the left half (red); 0..3 are off screen.
    for (int i = 0; i < 4; ++i)
        v[i] = {-50, -50, 0.5f, 1, 0xFF00FF00, 0, 0};
    v[4] = {0, 0, 0.5f, 1, 0xFFFF0000, 0, 0};
    v[5] = {4, 0, 0.5f, 1, 0xFFFF0000, 0, 0};
    v[6] = {0, 8, 0.5f, 1, 0xFFFF0000, 0, 0};
    v[7] = {4, 8, 0.5f, 1, 0xFFFF0000, 0, 0};
    vb->Unlock();
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(m_device->CreateIndexBuffer(9 * 2, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &ib), D3D_OK);
    ib->Lock(0, 0, &p, 0);
    // Two good triangles, then one naming vertex 4 + 60000, far outside the buffer.
    const uint16_t idx[9] = {0, 1, 2, 2, 1, 3, 0, 60000, 1};
    std::memcpy(p, idx, sizeof idx);
    ib->Unlock();
    m_device->SetStreamSource(0, vb, sizeof(STlVertex));
    m_device->SetIndices(ib, 4);
    ClearTo(0);
    ASSERT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 3), D3DERR_INVALIDCALL); // no scene
    m_device->BeginScene();
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 3), D3D_OK);
    // More primitives than indices: the missing ones draw nothing.
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 6, 5), D3D_OK);
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_POINTLIST, 0, 4, 0, 1), D3DERR_INVALIDCALL);
    // A non-indexed range past the end of the buffer draws nothing for the missing vertices.
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 6, 1), D3D_OK);
    m_device->EndScene();
    auto px = Pixels();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(px[y * 8 + x], x < 4 ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
    m_device->SetStreamSource(0, nullptr, 0);
    m_device->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
}

TEST_F(DeviceApi, DrawPrimitiveUpLeavesStreamZeroUnset)
{
    MakeDevice(8, 8);
    PlainState();
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(4 * sizeof(STlVertex), 0, kTlFvf, D3DPOOL_SYSTEMMEM, &vb), D3D_OK);
    m_device->SetStreamSource(0, vb, sizeof(STlVertex));
    m_device->BeginScene();
    Rect(0, 0, 2, 2, 0xFFFFFFFF);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
    m_device->EndScene();
    EXPECT_EQ(vb->Release(), 0u); // no binding held it any more
}

TEST_F(DeviceApi, PixelShadersAreRefusedAndShaderZeroAccepted)
{
    MakeDevice(8, 8);
    const DWORD tokens[] = {0xFFFF0101, 0x0000FFFF};
    DWORD handle = 123;
    EXPECT_EQ(m_device->CreatePixelShader(tokens, &handle), D3DERR_INVALIDCALL);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(m_device->SetPixelShader(0), D3D_OK);
    EXPECT_EQ(m_device->SetPixelShader(1), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->DeletePixelShader(1), D3DERR_INVALIDCALL);
    LPD3DXBUFFER compiled = reinterpret_cast<LPD3DXBUFFER>(1), errors = nullptr;
    const char text[] = "ps.1.1\ntex t0\nmov r0, t0\n";
    EXPECT_EQ(D3DXAssembleShader(text, sizeof text - 1, 0, nullptr, &compiled, &errors), D3DXERR_INVALIDDATA);
    EXPECT_EQ(compiled, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_GT(errors->GetBufferSize(), 1u);
    EXPECT_NE(std::strstr(static_cast<const char*>(errors->GetBufferPointer()), "not supported"), nullptr);
    EXPECT_EQ(errors->Release(), 0u);
    EXPECT_EQ(D3DXAssembleShaderFromFileW(u"shaders\\glow.psh", 0, nullptr, &compiled, nullptr), D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXAssembleShader(nullptr, 0, 0, nullptr, &compiled, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(DeviceApi, LightEnableCreatesTheDefaultLightAndLimitsActiveLights)
{
    MakeDevice(8, 8);
    ASSERT_EQ(m_device->LightEnable(5, TRUE), D3D_OK);
    D3DLIGHT8 l;
    bool enabled = false;
    ASSERT_TRUE(d3d8_test::GetLight(m_device, 5, &l, &enabled));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(l.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(l.Diffuse.r, 1.0f);
    EXPECT_EQ(l.Diffuse.a, 0.0f);
    EXPECT_EQ(l.Specular.r, 0.0f);
    EXPECT_EQ(l.Direction.z, 1.0f);
    for (DWORD i = 10; i < 17; ++i)
        EXPECT_EQ(m_device->LightEnable(i, TRUE), D3D_OK);
    EXPECT_EQ(m_device->LightEnable(17, TRUE), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->LightEnable(17, FALSE), D3D_OK);
    D3DLIGHT8 spot = l;
    spot.Type = D3DLIGHT_SPOT;
    EXPECT_EQ(m_device->SetLight(0, &spot), D3DERR_INVALIDCALL);
    D3DLIGHT8 noDirection = l;
    noDirection.Direction = {0, 0, 0};
    EXPECT_EQ(m_device->SetLight(0, &noDirection), D3DERR_INVALIDCALL);
}
