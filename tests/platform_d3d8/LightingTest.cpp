#include "D3D8TestUtil.h"

namespace
{
struct SLitVertex
{
    float x, y, z;
    float nx, ny, nz;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

struct SLitColorVertex
{
    float x, y, z;
    float nx, ny, nz;
    DWORD diffuse;
};
constexpr DWORD kLitColorFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

class Lighting : public DeviceTest
{
  protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        MakeDevice(8, 8);
        m_device->SetRenderState(D3DRS_ZENABLE, FALSE);
        m_device->SetRenderState(D3DRS_POINTSIZE, FloatBits(2.0f));
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        D3DMATERIAL8 m{};
        m.Diffuse = {0.6f, 0.4f, 0.2f, 1.0f};
        m.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
        m.Specular = {0.2f, 0.2f, 0.2f, 1.0f};
        m.Power = 8.0f;
        m_device->SetMaterial(&m);
    }

    // One lit point at the centre of the screen (view space (0, 0, 0.5)) facing the camera; its colour.
    uint32_t LitPoint(float nx = 0, float ny = 0, float nz = -1)
    {
        SLitVertex v{0, 0, 0.5f, nx, ny, nz};
        m_device->SetVertexShader(kLitFvf);
        ClearTo(0);
        m_device->BeginScene();
        m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v);
        m_device->EndScene();
        return Pixel(4, 4);
    }

    static D3DLIGHT8 Directional(float x, float y, float z)
    {
        D3DLIGHT8 l{};
        l.Type = D3DLIGHT_DIRECTIONAL;
        l.Diffuse = {1, 1, 1, 0};
        l.Direction = {x, y, z};
        l.Range = 1000;
        return l;
    }
};

void ExpectColor(uint32_t pixel, double r, double g, double b)
{
    EXPECT_NEAR(double((pixel >> 16) & 255), r * 255, 1.0);
    EXPECT_NEAR(double((pixel >> 8) & 255), g * 255, 1.0);
    EXPECT_NEAR(double(pixel & 255), b * 255, 1.0);
}
} // namespace

TEST_F(Lighting, DirectionalLightOfAKnownNormal)
{
    // Shining into the screen onto a normal that faces the camera: N . L = 1.
    D3DLIGHT8 l = Directional(0, 0, 1);
    m_device->SetLight(0, &l);
    m_device->LightEnable(0, TRUE);
    m_device->SetRenderState(D3DRS_AMBIENT, 0x00202020);
    // No vertex colour: the diffuse source COLOR1 falls back to the material.
    ExpectColor(LitPoint(), 0.6 + 32 / 255.0, 0.4 + 32 / 255.0, 0.2 + 32 / 255.0);
    // At 60 degrees the diffuse halves.
    const float s = 0.8660254f;
    ExpectColor(LitPoint(0, s, -0.5f), 0.3 + 32 / 255.0, 0.2 + 32 / 255.0, 0.1 + 32 / 255.0);
    // Facing away: ambient only.
    ExpectColor(LitPoint(0, 0, 1), 32 / 255.0, 32 / 255.0, 32 / 255.0);
}

TEST_F(Lighting, NormalsAreNormalisedOnlyWhenAsked)
{
    D3DLIGHT8 l = Directional(0, 0, 1);
    m_device->SetLight(0, &l);
    m_device->LightEnable(0, TRUE);
    D3DMATERIAL8 m{};
    m.Diffuse = {0.3f, 0.3f, 0.3f, 1.0f};
    m_device->SetMaterial(&m);
    // A normal of length 2 doubles the diffuse term unless NORMALIZENORMALS is on.
    ExpectColor(LitPoint(0, 0, -2), 0.6, 0.6, 0.6);
    m_device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    ExpectColor(LitPoint(0, 0, -2), 0.3, 0.3, 0.3);
}

TEST_F(Lighting, PointLightWithAttenuationAndRange)
{
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_POINT;
    l.Diffuse = {1, 1, 1, 0};
    l.Position = {0, 0, -1.5f}; // 2 units in front of the point
    l.Range = 10;
    l.Attenuation1 = 1.0f; // 1 / d
    m_device->SetLight(0, &l);
    m_device->LightEnable(0, TRUE);
    ExpectColor(LitPoint(), 0.3, 0.2, 0.1);
    l.Range = 1.5f;
    m_device->SetLight(0, &l);
    ExpectColor(LitPoint(), 0, 0, 0);
}

TEST_F(Lighting, SpecularWithoutALocalViewerAndMaterialSources)
{
    D3DLIGHT8 l = Directional(0, 0, 1);
    l.Specular = {1, 1, 1, 0};
    m_device->SetLight(0, &l);
    m_device->LightEnable(0, TRUE);
    m_device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    m_device->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
    // The eye is along -z: the halfway vector is the normal, so the specular is the material's in full.
    ExpectColor(LitPoint(), 0.6 + 0.2, 0.4 + 0.2, 0.2 + 0.2);
    m_device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);

    // A vertex colour replaces the material's diffuse (COLOR1), but not with COLORVERTEX off.
    SLitColorVertex v{0, 0, 0.5f, 0, 0, -1, 0xFF0080FF};
    m_device->SetVertexShader(kLitColorFvf);
    for (BOOL colorVertex : {TRUE, FALSE})
    {
        m_device->SetRenderState(D3DRS_COLORVERTEX, colorVertex);
        ClearTo(0);
        m_device->BeginScene();
        m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v);
        m_device->EndScene();
        if (colorVertex)
            ExpectColor(Pixel(4, 4), 0.0, 128 / 255.0, 1.0);
        else
            ExpectColor(Pixel(4, 4), 0.6, 0.4, 0.2);
    }
}

TEST_F(Lighting, WithoutLightingTheVertexColoursArrive)
{
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // No diffuse in the format: opaque white.
    EXPECT_EQ(LitPoint(), 0xFFFFFFFFu);
}
