#include "D3D8TestUtil.h"

#include <limits>

namespace
{
using Robustness = DeviceTest;

struct SBytes
{
    uint32_t state;
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};
} // namespace

TEST_F(Robustness, GarbageVerticesAndStatesNeverCrash)
{
    MakeDevice(33, 17);
    IDirect3DTexture8* tex = MakeTexture(3, 5, std::vector<uint32_t>(15, 0x80FF8040));
    m_device->SetTexture(0, tex);
    m_device->SetTexture(1, tex);
    SBytes rnd{0xC0FFEE};
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              3e38f,
                              -3e38f,
                              1e-38f,
                              0.0f,
                              -0.0f,
                              1e6f,
                              -1e6f,
                              0.5f,
                              16.0f};
    const DWORD fvfs[] = {0x142, 0x1D2, 0x42, 0x2D2, 0x44, 0x2, kTlFvf};
    const D3DPRIMITIVETYPE types[] = {D3DPT_POINTLIST,    D3DPT_LINELIST,      D3DPT_LINESTRIP,
                                      D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN};
    std::vector<float> data(64 * 16);
    m_device->BeginScene();
    for (int round = 0; round < 3000; ++round)
    {
        for (float& f : data)
        {
            uint32_t r = rnd.Next();
            f = (r & 7) == 0 ? specials[(r >> 3) % 12] : float(int32_t(r)) / float(1 << (r & 31));
        }
        // Colours as floats reinterpreted are fine: any bit pattern is a colour.
        m_device->SetVertexShader(fvfs[rnd.Next() % 7]);
        m_device->SetRenderState(D3DRS_LIGHTING, rnd.Next() & 1);
        m_device->SetRenderState(D3DRS_CULLMODE, 1 + rnd.Next() % 3);
        m_device->SetRenderState(D3DRS_FILLMODE, 1 + rnd.Next() % 3);
        m_device->SetRenderState(D3DRS_ZENABLE, rnd.Next() & 1);
        m_device->SetRenderState(D3DRS_STENCILENABLE, rnd.Next() & 1);
        m_device->SetRenderState(D3DRS_STENCILPASS, rnd.Next() % 10);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, rnd.Next() & 1);
        m_device->SetRenderState(D3DRS_SRCBLEND, rnd.Next() % 15);
        m_device->SetRenderState(D3DRS_DESTBLEND, rnd.Next() % 15);
        m_device->SetRenderState(D3DRS_POINTSIZE, rnd.Next());
        m_device->SetRenderState(D3DRS_POINTSPRITEENABLE, rnd.Next() & 1);
        m_device->SetTextureStageState(rnd.Next() & 1, D3DTSS_COLOROP, rnd.Next() % 27);
        m_device->SetTextureStageState(rnd.Next() & 1, D3DTSS_COLORARG1, rnd.Next() % 64);
        m_device->SetTextureStageState(rnd.Next() & 1, D3DTSS_TEXCOORDINDEX, rnd.Next() % 4);
        m_device->SetTextureStageState(rnd.Next() & 1, D3DTSS_MAGFILTER, rnd.Next() % 5);
        m_device->SetTextureStageState(rnd.Next() & 1, D3DTSS_ADDRESSU, rnd.Next() % 6);
        D3DMATRIX m;
        for (auto& row : m.m)
            for (float& f : row)
                f = data[rnd.Next() % data.size()];
        m_device->SetTransform(D3DTS_PROJECTION, &m);
        D3DVIEWPORT8 vp{rnd.Next() % 20,
                        rnd.Next() % 10,
                        rnd.Next() % 20,
                        rnd.Next() % 10,
                        data[rnd.Next() % data.size()],
                        data[rnd.Next() % data.size()]};
        m_device->SetViewport(&vp);
        m_device->DrawPrimitiveUP(types[rnd.Next() % 6], 1 + rnd.Next() % 20, data.data(), 52);
    }
    m_device->EndScene();
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    m_device->SetTexture(0, nullptr);
    m_device->SetTexture(1, nullptr);
    tex->Release();
}
