// The Direct3D 8.1 camera: the matrices it hands over, the viewport and the gamma ramp.
#include "tests/support/DX81TestWorld.h"

#include "engine/3d/GammaRamp.h"
#include "engine/3d/dx81/3DCameraDX81.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
class CameraTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(m_World.Load(), eOK);
        m_pCamera = static_cast<C3DCameraDX81*>(m_World.Engine().GetCamera());
        ASSERT_NE(m_pCamera, nullptr);
    }
    bool DeviceMatrixIs(D3DTRANSFORMSTATETYPE type, const float* expected)
    {
        const D3DMATRIX m = d3d8_test::GetTransform(m_World.Device(), type);
        return std::memcmp(m.m, expected, sizeof m.m) == 0;
    }
    CDX81TestWorld m_World;
    C3DCameraDX81* m_pCamera = nullptr;
};

TEST_F(CameraTest, ProjectionsAndViewsReachTheDevice)
{
    SSharedInfos& si = m_World.Infos();
    // A camera moved along z: the device's view is the inverse of the camera matrix.
    si.m_p3DMath->MatrixIdentity(si.m_matView);
    si.m_matView[14] = 5.0f;
    m_pCamera->UpdateView();
    m_pCamera->ApplyProjection();
    EXPECT_TRUE(DeviceMatrixIs(D3DTS_PROJECTION, si.m_matProjection));
    EXPECT_TRUE(DeviceMatrixIs(D3DTS_VIEW, si.m_matViewInverse));
    EXPECT_FLOAT_EQ(d3d8_test::GetTransform(m_World.Device(), D3DTS_VIEW)._43, -5.0f);
    si.m_matExtra[12] = 2.0f;
    m_pCamera->ApplyView();
    EXPECT_TRUE(DeviceMatrixIs(D3DTS_PROJECTION, si.m_matScreenProjection));
    EXPECT_TRUE(DeviceMatrixIs(D3DTS_VIEW, si.m_matExtra));
}

TEST_F(CameraTest, VirtualPixelsLandOnTheirScreenPixels)
{
    C3DObject* corner = m_World.Quad(0x421, 0, 0, 8, 8, 0xFFFF0000);
    C3DObject* centre = m_World.Quad(0x421, 31, 23, 33, 25, 0xFF00FF00);
    const std::vector<uint32_t> px = m_World.Frame([&] {
        corner->Render();
        centre->Render();
    });
    EXPECT_EQ(Pixel(px, 0, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(px, 7, 7), 0xFF0000u);
    EXPECT_EQ(Pixel(px, 8, 8), 0u);
    EXPECT_EQ(Pixel(px, 31, 23), 0x00FF00u);
    EXPECT_EQ(Pixel(px, 32, 24), 0x00FF00u);
    EXPECT_EQ(Pixel(px, 33, 25), 0u);
    m_World.Engine().DeleteObject(corner);
    m_World.Engine().DeleteObject(centre);
}

TEST_F(CameraTest, UpsideDownTurnsTheScreen)
{
    m_pCamera->SetRotation(2);
    C3DObject* corner = m_World.Quad(0x421, 0, 0, 8, 8, 0xFFFF0000, 0);
    const std::vector<uint32_t> px = m_World.Frame([&] { corner->Render(); });
    EXPECT_EQ(Pixel(px, 0, 0), 0u);
    EXPECT_EQ(Pixel(px, 63, 47), 0xFF0000u);
    m_World.Engine().DeleteObject(corner);
}

TEST_F(CameraTest, ViewportTakesTheViewDistancesAndScissorIsRefused)
{
    // Load leaves the device's own viewport, the whole back buffer over depth 0..1: the view distances
    // (1 and 20000) are no depth range the device takes.
    auto expectViewport = [this](DWORD x, DWORD y, DWORD w, DWORD h, float minZ, float maxZ) {
        const D3DVIEWPORT8 vp = d3d8_test::GetViewport(m_World.Device());
        EXPECT_EQ(vp.X, x);
        EXPECT_EQ(vp.Y, y);
        EXPECT_EQ(vp.Width, w);
        EXPECT_EQ(vp.Height, h);
        EXPECT_EQ(vp.MinZ, minZ);
        EXPECT_EQ(vp.MaxZ, maxZ);
    };
    expectViewport(0, 0, CDX81TestWorld::kWidth, CDX81TestWorld::kHeight, 0.0f, 1.0f);
    EXPECT_EQ(m_pCamera->SetViewport(4, 2, 40, 30), eOK);
    expectViewport(0, 0, CDX81TestWorld::kWidth, CDX81TestWorld::kHeight, 0.0f, 1.0f);
    // Distances the device can take reach it as they stand.
    SSharedInfos& si = m_World.Infos();
    si.m_fViewNear = 0.25f;
    si.m_fViewFar = 0.75f;
    EXPECT_EQ(m_pCamera->SetViewport(4, 2, 40, 30), eOK);
    expectViewport(4, 2, 40, 30, 0.25f, 0.75f);
    // A viewport beyond the back buffer is refused by the device, which keeps the previous one.
    EXPECT_EQ(m_pCamera->SetViewport(0, 0, 640, 480), eOK);
    expectViewport(4, 2, 40, 30, 0.25f, 0.75f);
    EXPECT_EQ(m_pCamera->SetScissor(0, 0, 8, 8), eFAILED);
    EXPECT_EQ(m_pCamera->ClearScissor(), eOK);
}

TEST_F(CameraTest, AfterADisplayModeChangeTheViewportCoversTheNewBackBuffer)
{
    // The distances are refused again after the reset, which gave the device its full viewport anew.
    const D3DVIEWPORT8 corner{1, 1, 8, 8, 0.0f, 1.0f};
    ASSERT_EQ(m_World.Device()->SetViewport(&corner), D3D_OK);
    EXPECT_EQ(m_World.Engine().SetDisplayMode(TestWindow(), 32, 24, 0, 32, 1), eOK);
    const D3DVIEWPORT8 vp = d3d8_test::GetViewport(m_World.Device());
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Y, 0u);
    EXPECT_EQ(vp.Width, 32u);
    EXPECT_EQ(vp.Height, 24u);
    EXPECT_EQ(vp.MinZ, 0.0f);
    EXPECT_EQ(vp.MaxZ, 1.0f);
}

TEST_F(CameraTest, GammaRampFromTheSharedGammaValues)
{
    SSharedInfos& si = m_World.Infos();
    si.m_dwGammaLevel = 128;
    si.m_dwGammaRed = 64;
    EXPECT_EQ(m_pCamera->ApplyGammaRamp(), eOK);
    const D3DGAMMARAMP ramp = d3d8_test::GetGammaRamp(m_World.Device());
    SGammaRamp expected;
    ComputeGammaRamp(&si, &expected);
    EXPECT_EQ(std::memcmp(&ramp, &expected, sizeof ramp), 0);
    EXPECT_EQ(ramp.green[0], 0);
    EXPECT_EQ(ramp.green[255], 65535);
    EXPECT_GT(ramp.red[128], ramp.green[128]); // a larger sum brightens
}
} // namespace
