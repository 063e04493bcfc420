// Work the device puts off or skips (the depth-stencil clear until a draw needs it, the Present copy) must never
// show: what is read back is what an eager device gives.
#include "D3D8TestUtil.h"

namespace
{
using DeferredWork = DeviceTest;

std::vector<uint32_t> DepthStencilCells(IDirect3DDevice8* d)
{
    std::vector<uint32_t> depth;
    std::vector<uint8_t> stencil;
    d3d8_test::ReadDepthStencil(d, &depth, &stencil);
    for (size_t i = 0; i < depth.size(); ++i)
        depth[i] = (depth[i] << 8) | stencil[i];
    return depth;
}
} // namespace

TEST_F(DeferredWork, DepthStencilClearsLandInOrderWithDraws)
{
    for (int threads : {1, 3})
    {
        SCOPED_TRACE(threads);
        MakeDevice(40, 30);
        d3d8_test::SetRasterThreads(m_device, threads);
        PlainState();
        m_device->BeginScene();
        // Two whole clears in a row combine; a draw without depth leaves the clear waiting.
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.25f, 7), D3D_OK);
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 0.0f, 9), D3D_OK);
        Rect(0, 0, 40, 30, 0xFF112233);
        const uint32_t cleared = (uint32_t(std::floor(0.25 * 16777215.0 + 0.5)) << 8) | 9;
        std::vector<uint32_t> cells = DepthStencilCells(m_device);
        ASSERT_EQ(cells.size(), 40u * 30u);
        EXPECT_EQ(cells[0], cleared);
        EXPECT_EQ(cells[40 * 30 - 1], cleared);

        // A depth-tested draw sees the cleared depth: z 0.5 fails LESSEQUAL against 0.25, z 0.1 passes.
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.25f, 0), D3D_OK);
        m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
        m_device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        Rect(0, 0, 20, 30, 0xFFFF0000, 0.5f);
        Rect(20, 0, 40, 30, 0xFF00FF00, 0.1f);
        // A partial clear after a waiting whole one applies on top of it.
        D3DRECT r{0, 0, 10, 10};
        m_device->SetRenderState(D3DRS_ZENABLE, FALSE);
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
        ASSERT_EQ(m_device->Clear(1, &r, D3DCLEAR_ZBUFFER, 0, 0.0f, 0), D3D_OK);
        m_device->EndScene();
        EXPECT_EQ(Pixel(5, 5), 0xFF000000u);
        EXPECT_EQ(Pixel(30, 5), 0xFF00FF00u);
        cells = DepthStencilCells(m_device);
        EXPECT_EQ(cells[0] >> 8, 0u);
        EXPECT_EQ(cells[15 * 40 + 15] >> 8, 0xFFFFFFu);
        EXPECT_EQ(cells[0] & 0xFF, 9u) << "stencil untouched since its clear";
        m_device->Release();
        m_device = nullptr;
    }
}

TEST_F(DeferredWork, BackBufferKeepsItsPixelsAfterPresentWhateverTheSwapEffect)
{
    for (D3DSWAPEFFECT swap : {D3DSWAPEFFECT_DISCARD, D3DSWAPEFFECT_COPY, D3DSWAPEFFECT_FLIP})
    {
        SCOPED_TRACE(int(swap));
        D3DPRESENT_PARAMETERS pp = WindowedParameters(16, 8);
        pp.SwapEffect = swap;
        if (m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                &m_device) != D3D_OK)
            continue; // a swap effect this device refuses
        m_width = 16;
        m_height = 8;
        PlainState();
        ClearTo(0xFF102030);
        m_device->BeginScene();
        Rect(0, 0, 8, 8, 0xFFFF0000);
        m_device->EndScene();
        ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(Pixel(1, 1), 0xFFFF0000u);
        EXPECT_EQ(Pixel(12, 1), 0xFF102030u);

        // Drawing on without a clear draws over the presented pixels; the shown frame stays as it was.
        m_device->BeginScene();
        Rect(12, 0, 16, 8, 0xFF00FF00);
        m_device->EndScene();
        EXPECT_EQ(Pixel(1, 1), 0xFFFF0000u);
        EXPECT_EQ(Pixel(13, 1), 0xFF00FF00u);
        std::vector<uint32_t> shown;
        int w, h;
        ASSERT_TRUE(d3d8_test::ReadPresentedFrame(m_device, &shown, &w, &h));
        EXPECT_EQ(shown[13], 0xFF102030u);

        // Twice presented without drawing shows the same frame; a partial clear keeps the rest.
        ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_TRUE(d3d8_test::ReadPresentedFrame(m_device, &shown, &w, &h));
        EXPECT_EQ(shown[13], 0xFF00FF00u);
        EXPECT_EQ(shown[1], 0xFFFF0000u);
        D3DRECT r{0, 0, 4, 4};
        ASSERT_EQ(m_device->Clear(1, &r, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
        EXPECT_EQ(Pixel(1, 1), 0xFF0000FFu);
        EXPECT_EQ(Pixel(6, 6), 0xFFFF0000u);
        EXPECT_EQ(Pixel(13, 6), 0xFF00FF00u);

        // A lock reads the kept pixels too.
        ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        IDirect3DSurface8* target = nullptr;
        ASSERT_EQ(m_device->GetRenderTarget(&target), D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(target->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[6 * 16 + 6] | 0xFF000000u, 0xFFFF0000u);
        target->UnlockRect();
        target->Release();
        m_device->Release();
        m_device = nullptr;
    }
}
