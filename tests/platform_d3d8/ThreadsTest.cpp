#include "D3D8TestUtil.h"

#include <chrono>
#include <thread>

namespace
{
using Threads = DeviceTest;

struct SRandom
{
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    float Float(float lo, float hi)
    {
        return lo + (hi - lo) * float(Next() % 100000) / 100000.0f;
    }
};

struct SXyzTexVertex
{
    float x, y, z;
    DWORD color;
    float u, v;
};

// A frame touching most of the pipeline: textures with both filters and address modes, the blend modes,
// alpha, depth and stencil tests, perspective, wireframe, lines, points and a clear in the middle.
void DrawBusyFrame(IDirect3DDevice8* d, IDirect3DTexture8* tex)
{
    SRandom rnd{12345};
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF203040, 1.0f, 0);
    d->BeginScene();
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetTexture(0, tex);
    const DWORD blends[][2] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                               {D3DBLEND_ONE, D3DBLEND_ONE},
                               {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
                               {D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCALPHA}};
    for (int i = 0; i < 120; ++i)
    {
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, i % 3 != 0);
        d->SetRenderState(D3DRS_SRCBLEND, blends[i % 4][0]);
        d->SetRenderState(D3DRS_DESTBLEND, blends[i % 4][1]);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, i % 5 == 0);
        d->SetRenderState(D3DRS_ALPHAREF, 0x40);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        d->SetRenderState(D3DRS_ZENABLE, i % 2);
        d->SetRenderState(D3DRS_STENCILENABLE, i % 7 == 0);
        d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_FILLMODE, i % 11 == 0 ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
        d->SetRenderState(D3DRS_SHADEMODE, i % 6 == 0 ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, i % 2 ? D3DTEXF_LINEAR : D3DTEXF_POINT);
        d->SetTextureStageState(0, D3DTSS_MINFILTER, i % 3 ? D3DTEXF_LINEAR : D3DTEXF_POINT);
        d->SetTextureStageState(0, D3DTSS_ADDRESSU, i % 4 < 2 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
        d->SetTextureStageState(0, D3DTSS_ADDRESSV, i % 3 == 0 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
        d->SetTextureStageState(0, D3DTSS_COLOROP, i % 8 == 0 ? D3DTOP_ADD : D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, i % 9 == 0 ? D3DTA_TFACTOR : D3DTA_DIFFUSE);
        d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xC0FFA060);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        if (i % 4 == 3)
        {
            // Perspective: transformed vertices through a projection.
            d->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            D3DMATRIX proj{};
            proj._11 = 1.2f, proj._22 = 1.6f, proj._33 = 1.0f, proj._34 = 1.0f, proj._43 = -0.5f;
            d->SetTransform(D3DTS_PROJECTION, &proj);
            SXyzTexVertex v[6];
            for (auto& p : v)
                p = {rnd.Float(-4, 4), rnd.Float(-3, 3), rnd.Float(0.2f, 6.0f), 0x80000000u | (rnd.Next() & 0xFFFFFF),
                     rnd.Float(-1, 3), rnd.Float(-1, 3)};
            d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(SXyzTexVertex));
            continue;
        }
        d->SetVertexShader(kTlFvf);
        STlVertex v[4];
        for (auto& p : v)
            p = {rnd.Float(-20, 150),
                 rnd.Float(-20, 110),
                 rnd.Float(0, 1),
                 1.0f,
                 (rnd.Next() << 8) | (rnd.Next() & 0xFF),
                 rnd.Float(-2, 2),
                 rnd.Float(-2, 2)};
        if (i % 10 == 4)
        {
            // An axis-aligned sprite: a quad that becomes one polygon.
            float x = rnd.Float(-10, 120), y = rnd.Float(-10, 90), s = rnd.Float(4, 60);
            v[0] = {x, y, 0.3f, 1, 0xC0FFFFFF, 0, 0};
            v[1] = {x + s, y, 0.3f, 1, 0xC0FFFFFF, 1, 0};
            v[2] = {x, y + s, 0.3f, 1, 0xC0FFFFFF, 0, 1};
            v[3] = {x + s, y + s, 0.3f, 1, 0xC0FFFFFF, 1, 1};
        }
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(STlVertex));
        if (i == 60)
        {
            D3DRECT r{10, 10, 70, 40};
            d->Clear(1, &r, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808000, 0.5f, 0);
        }
        if (i % 13 == 0)
        {
            d->SetRenderState(D3DRS_POINTSIZE, FloatBits(rnd.Float(1, 9)));
            d->SetRenderState(D3DRS_POINTSPRITEENABLE, i % 2);
            d->DrawPrimitiveUP(D3DPT_POINTLIST, 4, v, sizeof(STlVertex));
            d->DrawPrimitiveUP(D3DPT_LINESTRIP, 3, v, sizeof(STlVertex));
        }
    }
    d->EndScene();
}
} // namespace

TEST_F(Threads, WorkerThreadsGiveTheSameBytesAsOneThread)
{
    MakeDevice(130, 97); // odd sizes: partial tiles on the right and at the bottom
    std::vector<uint32_t> tex(37 * 23);
    SRandom rnd{99};
    for (auto& t : tex)
        t = (rnd.Next() << 8) | (rnd.Next() & 0xFF);
    IDirect3DTexture8* texture = MakeTexture(37, 23, tex);

    auto render = [&](int threads, bool merge) {
        d3d8_test::SetRasterThreads(m_device, threads);
        d3d8_test::SetQuadMerging(m_device, merge);
        DrawBusyFrame(m_device, texture);
        std::vector<uint32_t> colour, depth;
        std::vector<uint8_t> stencil;
        int w, h;
        d3d8_test::ReadBackBuffer(m_device, &colour, &w, &h);
        d3d8_test::ReadDepthStencil(m_device, &depth, &stencil);
        colour.insert(colour.end(), depth.begin(), depth.end());
        colour.insert(colour.end(), stencil.begin(), stencil.end());
        return colour;
    };
    // The reference: one thread, the plain level, every state through the general pixel stage.
    d3d8_test::SetSimdLevel(0);
    d3d8_test::SetFusedSpans(false);
    const std::vector<uint32_t> reference = render(1, true);
    // The frame really drew something of everything.
    int distinct = 0;
    for (size_t i = 1; i < 130 * 97; ++i)
        distinct += reference[i] != reference[i - 1];
    EXPECT_GT(distinct, 2000);
    d3d8_test::SetFusedSpans(true);
    for (int level = 0; level <= d3d8_test::MachineSimdLevel(); ++level)
    {
        d3d8_test::SetSimdLevel(level);
        for (int threads : {1, 2, 3, 8})
            EXPECT_TRUE(render(threads, true) == reference) << threads << " threads, level " << level;
    }
    // Workers drawing each draw's batch while the next ones arrive, and with several batches in flight.
    for (int64_t batch : {int64_t(1), int64_t(2000)})
    {
        d3d8_test::SetRasterBatchPixels(m_device, batch);
        for (int threads : {2, 8})
            EXPECT_TRUE(render(threads, true) == reference) << threads << " threads, batches of " << batch;
    }
    // Workers fall asleep between frames and are woken again for every batch of the next.
    for (int frame = 0; frame < 4; ++frame)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        EXPECT_TRUE(render(8, true) == reference) << "after a pause, frame " << frame;
    }
    EXPECT_EQ(d3d8_test::RasterThreads(m_device), 8);
    EXPECT_TRUE(render(1, false) == reference) << "without quad merging";
    EXPECT_TRUE(render(4, false) == reference) << "without quad merging, 4 threads";
    m_device->SetTexture(0, nullptr);
    texture->Release();
}
