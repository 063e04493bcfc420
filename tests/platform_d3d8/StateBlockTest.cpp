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
