#include "D3D8TestUtil.h"

#include <algorithm>

namespace
{
using StateBlocks = DeviceTest;

DWORD RenderState(IDirect3DDevice8* d, D3DRENDERSTATETYPE s)
{
    DWORD v = 0;
    d->GetRenderState(s, &v);
    return v;
}

template <class List, class Key> auto Find(const List& list, Key key) -> decltype(&list[0].second)
{
    for (const auto& e : list)
        if (e.first == key)
            return &e.second;
    return nullptr;
}
} // namespace

TEST_F(StateBlocks, RecordingStoresWithoutApplying)
{
    MakeDevice(8, 8);
    IDirect3DTexture8* tex = MakeTexture(1, 1, {0xFF00FF00});
    ASSERT_EQ(m_device->BeginStateBlock(), D3D_OK);
    EXPECT_EQ(m_device->BeginStateBlock(), D3DERR_INVALIDCALL);
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_EQUAL); // the latest value is kept
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80FF0000);
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    m_device->SetTexture(0, tex);
    m_device->LightEnable(1, TRUE);
    m_device->LightEnable(2, FALSE);
    DWORD token = 0;
    ASSERT_EQ(m_device->EndStateBlock(&token), D3D_OK);
    EXPECT_EQ(m_device->EndStateBlock(&token), D3DERR_INVALIDCALL);

    // Nothing reached the device.
    EXPECT_EQ(RenderState(m_device, D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
    EXPECT_EQ(RenderState(m_device, D3DRS_TEXTUREFACTOR), 0xFFFFFFFFu);
    EXPECT_EQ(d3d8_test::GetTextureStageState(m_device, 1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(d3d8_test::GetTexture(m_device, 0), nullptr);
    EXPECT_FALSE(d3d8_test::GetLight(m_device, 1, nullptr, nullptr));

    d3d8_test::SStateBlockView view;
    ASSERT_TRUE(d3d8_test::GetStateBlock(m_device, token, &view));
    ASSERT_EQ(view.renderStates.size(), 2u);
    EXPECT_EQ(*Find(view.renderStates, DWORD(D3DRS_ZFUNC)), DWORD(D3DCMP_EQUAL));
    EXPECT_EQ(*Find(view.renderStates, DWORD(D3DRS_TEXTUREFACTOR)), 0x80FF0000u);
    ASSERT_EQ(view.stageStates.size(), 1u);
    EXPECT_EQ(view.stageStates[0].stage, 1u);
    EXPECT_EQ(view.stageStates[0].value, DWORD(D3DTOP_ADD));
    EXPECT_EQ(*Find(view.textures, DWORD(0)), static_cast<IDirect3DBaseTexture8*>(tex));
    EXPECT_EQ(*Find(view.lightEnables, DWORD(1)), true);
    EXPECT_EQ(*Find(view.lightEnables, DWORD(2)), false);

    // Applying sets exactly what was recorded.
    ASSERT_EQ(m_device->ApplyStateBlock(token), D3D_OK);
    EXPECT_EQ(RenderState(m_device, D3DRS_ZFUNC), DWORD(D3DCMP_EQUAL));
    EXPECT_EQ(d3d8_test::GetTexture(m_device, 0), static_cast<IDirect3DBaseTexture8*>(tex));
    bool enabled = false;
    ASSERT_TRUE(d3d8_test::GetLight(m_device, 1, nullptr, &enabled));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(RenderState(m_device, D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
    ASSERT_EQ(m_device->DeleteStateBlock(token), D3D_OK);
    m_device->SetTexture(0, nullptr);
    EXPECT_EQ(tex->Release(), 0u);
}

TEST_F(StateBlocks, CaptureRefreshesTheRecordedStatesOnly)
{
    MakeDevice(8, 8);
    m_device->BeginStateBlock();
    m_device->SetRenderState(D3DRS_ALPHAREF, 1);
    m_device->LightEnable(0, TRUE);
    DWORD token = 0;
    ASSERT_EQ(m_device->EndStateBlock(&token), D3D_OK);
    m_device->SetRenderState(D3DRS_ALPHAREF, 77);
    m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
    ASSERT_EQ(m_device->CaptureStateBlock(token), D3D_OK);
    d3d8_test::SStateBlockView view;
    ASSERT_TRUE(d3d8_test::GetStateBlock(m_device, token, &view));
    ASSERT_EQ(view.renderStates.size(), 1u);
    EXPECT_EQ(view.renderStates[0].second, 77u);
    EXPECT_EQ(*Find(view.lightEnables, DWORD(0)), false); // light 0 was never enabled on the device
    m_device->SetRenderState(D3DRS_ALPHAREF, 5);
    m_device->ApplyStateBlock(token);
    EXPECT_EQ(RenderState(m_device, D3DRS_ALPHAREF), 77u);
    EXPECT_EQ(RenderState(m_device, D3DRS_ALPHAFUNC), DWORD(D3DCMP_LESS));
    m_device->DeleteStateBlock(token);
}

TEST_F(StateBlocks, HandlesAreCheckedAndNeverReused)
{
    MakeDevice(8, 8);
    EXPECT_EQ(m_device->ApplyStateBlock(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->CaptureStateBlock(12345), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->DeleteStateBlock(12345), D3DERR_INVALIDCALL);
    std::vector<DWORD> seen;
    for (int i = 0; i < 5; ++i)
    {
        m_device->BeginStateBlock();
        m_device->SetRenderState(D3DRS_ZENABLE, FALSE);
        DWORD token = 0;
        ASSERT_EQ(m_device->EndStateBlock(&token), D3D_OK);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), token), 0);
        seen.push_back(token);
        ASSERT_EQ(m_device->DeleteStateBlock(token), D3D_OK);
        // A deleted block's handle stays dead even after its slot is used again.
        EXPECT_EQ(m_device->ApplyStateBlock(token), D3DERR_INVALIDCALL);
    }
}

TEST_F(StateBlocks, BlocksSurviveAResetWithTheirValues)
{
    MakeDevice(8, 8);
    m_device->BeginStateBlock();
    m_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    DWORD token = 0;
    ASSERT_EQ(m_device->EndStateBlock(&token), D3D_OK);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(16, 16);
    ASSERT_EQ(m_device->Reset(&pp), D3D_OK);
    EXPECT_EQ(RenderState(m_device, D3DRS_FILLMODE), DWORD(D3DFILL_SOLID));
    ASSERT_EQ(m_device->ApplyStateBlock(token), D3D_OK);
    EXPECT_EQ(RenderState(m_device, D3DRS_FILLMODE), DWORD(D3DFILL_WIREFRAME));
    m_device->DeleteStateBlock(token);
}

// Each case's settings made between two draws must give the second draw the pixels a fresh device gives when its
// first draw already has them: changes are noticed, and settings that change nothing (a state block setting what
// is set, a texture unbound and bound again) change no pixel.
TEST_F(StateBlocks, DrawsAfterSettingsMatchAFreshDevice)
{
    struct SScene
    {
        IDirect3DDevice8* d;
        IDirect3DTexture8* tex[2];
        DWORD block;
    };
    using Change = void (*)(const SScene&);
    const struct
    {
        const char* name;
        Change change;
    } cases[] = {
        {"factor", [](const SScene& s) { s.d->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80C04020); }},
        {"same values again",
         [](const SScene& s) {
             s.d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
             s.d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
         }},
        {"changed and back",
         [](const SScene& s) {
             s.d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
             s.d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
         }},
        {"texture unbound and bound again",
         [](const SScene& s) {
             s.d->SetTexture(0, nullptr);
             s.d->SetTexture(0, s.tex[0]);
         }},
        {"other texture",
         [](const SScene& s) {
             s.d->SetTexture(0, nullptr);
             s.d->SetTexture(0, s.tex[1]);
         }},
        {"address mode", [](const SScene& s) { s.d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP); }},
        {"filter", [](const SScene& s) { s.d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT); }},
        {"stage operation", [](const SScene& s) { s.d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1); }},
        {"state block", [](const SScene& s) { s.d->ApplyStateBlock(s.block); }},
    };

    // The right half of the frame: its draw follows the change, or (fresh) is the first draw.
    auto draw = [&](Change change, bool fresh) {
        D3DPRESENT_PARAMETERS pp = WindowedParameters(16, 8);
        SScene s{};
        EXPECT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                      &pp, &s.d),
                  D3D_OK);
        d3d8_test::SetRasterThreads(s.d, 1);
        for (int t = 0; t < 2; ++t)
        {
            D3DXCreateTexture(s.d, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &s.tex[t]);
            D3DLOCKED_RECT r;
            s.tex[t]->LockRect(0, &r, nullptr, 0);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    static_cast<uint32_t*>(r.pBits)[y * r.Pitch / 4 + x] =
                        (uint32_t(0x40 + 0x30 * x) << 24) | ((t ? 0x00FF4000u : 0x0020C0FFu) ^ uint32_t(y * 0x1030));
            s.tex[t]->UnlockRect(0);
        }
        s.d->BeginStateBlock();
        s.d->SetTexture(0, nullptr);
        s.d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        s.d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        s.d->EndStateBlock(&s.block);

        s.d->SetRenderState(D3DRS_ZENABLE, FALSE);
        s.d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        s.d->SetRenderState(D3DRS_LIGHTING, FALSE);
        s.d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        s.d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        s.d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        s.d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xE0C0A080);
        s.d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        s.d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        s.d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        s.d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        s.d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        s.d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        s.d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        s.d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        s.d->SetTexture(0, s.tex[0]);
        s.d->SetVertexShader(kTlFvf);
        s.d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF302010, 1.0f, 0);
        s.d->BeginScene();
        // Texture coordinates 0..2 across each half, so the address modes show.
        auto quad = [&](float x0) {
            STlVertex v[4] = {{x0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                              {x0 + 8, 0, 0.5f, 1, 0xFFFFFFFF, 2, 0},
                              {x0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 2},
                              {x0 + 8, 8, 0.5f, 1, 0xFFFFFFFF, 2, 2}};
            EXPECT_EQ(s.d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(STlVertex)), D3D_OK);
        };
        if (!fresh)
            quad(0);
        change(s);
        quad(8);
        s.d->EndScene();
        std::vector<uint32_t> pixels, right;
        int w = 0, h = 0;
        d3d8_test::ReadBackBuffer(s.d, &pixels, &w, &h);
        for (int y = 0; y < h; ++y)
            right.insert(right.end(), pixels.begin() + y * w + 8, pixels.begin() + y * w + 16);
        s.d->DeleteStateBlock(s.block);
        s.d->SetTexture(0, nullptr);
        s.tex[0]->Release();
        s.tex[1]->Release();
        s.d->Release();
        return right;
    };
    for (const auto& c : cases)
        EXPECT_EQ(draw(c.change, false), draw(c.change, true)) << c.name;
}
