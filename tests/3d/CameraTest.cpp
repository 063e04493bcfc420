// Camera projections, orientations and the gamma ramp arithmetic.
#include "tests/support/Fake3DEngine.h"

#include "engine/3d/GammaRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
class CameraTest : public ::testing::Test
{
  protected:
    // Virtual pixel -> clip coordinates through the screen projection.
    void Project(float x, float y, float* out)
    {
        const float p[3] = {x, y, 0.0f};
        m_World.m_Math.Vec3TransformCoord(out, p, m_World.m_Infos.m_matScreenProjection);
    }

    S3DTestWorld m_World;
    SSharedInfos& m_Infos = m_World.m_Infos;
    C3DCamera& m_Camera = *m_World.m_pEngine->GetCamera();
};

TEST_F(CameraTest, ScreenProjectionOfTheCornersAndCentreForEachOrientation)
{
    struct
    {
        uint32_t orientation;
        float topLeft[2], centre[2], bottomRight[2];
    } const cases[] = {
        {1, {-1, 1}, {0, 0}, {1, -1}},
        {2, {1, -1}, {0, 0}, {-1, 1}}, // upside down
        {3, {1, 1}, {0, 0}, {-1, -1}}, // a quarter turn one way
        {4, {-1, -1}, {0, 0}, {1, 1}}, // and the other
    };
    for (const auto& c : cases)
    {
        S3DTestWorld world;
        C3DCamera& camera = *world.m_pEngine->GetCamera();
        // Quarter turns exchange the virtual size first, then turn the picture.
        camera.SetOrientation(c.orientation);
        camera.SetRotation(c.orientation);
        const float points[3][2] = {{0, 0}, {512, 384}, {1024, 768}};
        const float* expected[3] = {c.topLeft, c.centre, c.bottomRight};
        for (int k = 0; k < 3; ++k)
        {
            float out[3];
            const float p[3] = {points[k][0], points[k][1], 0.0f};
            world.m_Math.Vec3TransformCoord(out, p, world.m_Infos.m_matScreenProjection);
            EXPECT_NEAR(out[0], expected[k][0], 1e-5) << "orientation " << c.orientation << " point " << k;
            EXPECT_NEAR(out[1], expected[k][1], 1e-5) << "orientation " << c.orientation << " point " << k;
        }
    }
}

TEST_F(CameraTest, SetupProjectionWritesAspectAndPerspective)
{
    EXPECT_EQ(m_Camera.SetupProjection(), eOK);
    EXPECT_FLOAT_EQ(m_Infos.m_fAspect, 1024.0f / 768.0f);
    // A point on the view axis at the near plane maps to depth -1 after the divide by w.
    const float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float out[4];
    m_World.m_Math.Vec4Transform(out, v, m_Infos.m_matProjection);
    EXPECT_NEAR(out[0] / out[3], 0.0f, 1e-6);
    EXPECT_NEAR(out[2] / out[3], -1.0f, 1e-5);
    // The x focal term is 1 / (tan(fov / 2) x aspect).
    EXPECT_NEAR(m_Infos.m_matProjection[0], 1.0 / (std::tan(45.0 * 0.017453292522222223 / 2) * 1024.0 / 768.0), 1e-5);
}

TEST_F(CameraTest, SetOrientationExchangesTheVirtualSizeOnce)
{
    m_Camera.SetOrientation(3);
    EXPECT_EQ(m_Infos.m_wVirtualWidth, 768);
    EXPECT_EQ(m_Infos.m_wVirtualHeight, 1024);
    m_Camera.SetOrientation(4);
    EXPECT_EQ(m_Infos.m_wVirtualWidth, 768);
    m_Camera.SetOrientation(1);
    EXPECT_EQ(m_Infos.m_wVirtualWidth, 1024);
    EXPECT_EQ(m_Infos.m_wVirtualHeight, 768);
    m_Camera.SetOrientation(9); // other codes change only the stored code
    EXPECT_EQ(m_Camera.GetOrientation(), 9u);
    EXPECT_EQ(m_Infos.m_wVirtualWidth, 1024);
}

TEST_F(CameraTest, SetRotationAnglesAndRealSize)
{
    m_Infos.m_wRealWidth = 800;
    m_Infos.m_wRealHeight = 600;
    EXPECT_FLOAT_EQ(m_Camera.SetRotation(2), 3.1415927f);
    float out[3];
    Project(0, 0, out);
    EXPECT_NEAR(out[0], 1.0f, 1e-5) << "upside down: the top-left pixel is at the bottom right";
    EXPECT_FLOAT_EQ(m_Camera.SetRotation(1), 0.0f);
    EXPECT_EQ(m_Infos.m_wRealWidth, 800);
    Project(0, 0, out);
    EXPECT_NEAR(out[0], -1.0f, 1e-5);

    EXPECT_FLOAT_EQ(m_Camera.SetRotation(3), -3.1415927f / 2);
    EXPECT_FLOAT_EQ(m_Camera.SetRotation(4), 3.1415927f / 2);
    EXPECT_EQ(m_Infos.m_wRealWidth, 600) << "3 then 4 exchange the real size only once";
    EXPECT_EQ(m_Infos.m_wRealHeight, 800);
    EXPECT_FLOAT_EQ(m_Camera.SetRotation(7), 3.1415927f / 2) << "other codes keep the angle";
    m_Camera.SetRotation(1);
    EXPECT_EQ(m_Infos.m_wRealWidth, 800);
}

TEST_F(CameraTest, UpdateViewInvertsTheCameraMatrix)
{
    m_World.m_Math.MatrixIdentity(m_Infos.m_matView);
    m_World.m_Math.MatrixTranslate(m_Infos.m_matView, 10.0f, -4.0f, 2.5f);
    EXPECT_EQ(m_Camera.UpdateView(), eOK);
    EXPECT_FLOAT_EQ(m_Infos.m_matViewInverse[12], -10.0f);
    EXPECT_FLOAT_EQ(m_Infos.m_matViewInverse[13], 4.0f);
    EXPECT_FLOAT_EQ(m_Infos.m_matViewInverse[14], -2.5f);
    EXPECT_FLOAT_EQ(m_Infos.m_matView[12], 10.0f) << "the camera matrix is left alone";
    EXPECT_EQ(m_Camera.ResetView(), eOK);
    EXPECT_EQ(m_Camera.ApplyGammaRamp(), eOK);
    EXPECT_EQ(m_Camera.SetScissor(1, 2, 3, 4), eOK);
}

TEST(GammaRamp, EdgesOfTheRamp)
{
    SGammaRamp ramp;
    // 128 without corrections: close to the identity, from 0 to full.
    ComputeGammaRamp(128, 0, 0, 0, &ramp);
    for (const uint16_t* c : {ramp.m_wRed, ramp.m_wGreen, ramp.m_wBlue})
    {
        EXPECT_EQ(c[0], 0);
        EXPECT_EQ(c[255], 65535);
        EXPECT_NEAR(c[128], 128 * 257, 300);
    }
    // A sum of 255: every entry at the top, entry 0 included (0 to a negative power).
    ComputeGammaRamp(200, 55, 55, 55, &ramp);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(ramp.m_wRed[i], 65535) << i;
    // Above 255: still the top everywhere.
    ComputeGammaRamp(300, 100, 100, 100, &ramp);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(ramp.m_wGreen[i], 65535) << i;
    // A sum of 0: 0 everywhere but entry 255, whose level is a hair above 1.
    ComputeGammaRamp(0, 0, 0, 0, &ramp);
    for (int i = 0; i < 255; ++i)
        EXPECT_EQ(ramp.m_wBlue[i], 0) << i;
    EXPECT_EQ(ramp.m_wBlue[255], 65535);
    // A negative correction is a 32-bit word that lowers the sum: 128 - 28 = 100 darkens.
    ComputeGammaRamp(128, uint32_t(-28), 0, 0, &ramp);
    EXPECT_LT(ramp.m_wRed[128], ramp.m_wGreen[128]);
    EXPECT_GT(ramp.m_wRed[128], 0);
    // The colours are independent.
    ComputeGammaRamp(128, 127, 0, uint32_t(-128), &ramp);
    EXPECT_EQ(ramp.m_wRed[1], 65535);
    EXPECT_EQ(ramp.m_wBlue[254], 0);
}

TEST(GammaRamp, FromTheSharedRecord)
{
    SSharedInfos infos;
    InitSharedInfos(infos);
    infos.m_dwGammaLevel = 128;
    SGammaRamp a, b;
    ComputeGammaRamp(&infos, &a);
    ComputeGammaRamp(128, 0, 0, 0, &b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
}
} // namespace
