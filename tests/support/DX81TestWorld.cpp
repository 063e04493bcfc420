#include "tests/support/DX81TestWorld.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DTexture.h"

#include <cstdlib>
#include <cstring>

CDX81TestWorld::CDX81TestWorld(uint16_t width, uint16_t height) : m_wWidth(width), m_wHeight(height)
{
    d3d8_test::ClearAll();
    InitSharedInfos(m_Infos);
    SSharedInfos& si = m_Infos;
    si.m_p3DMath = &m_Math;
    si.m_wVirtualWidth = si.m_wRealWidth = width;
    si.m_wVirtualHeight = si.m_wRealHeight = height;
    si.m_nColorDepth = 32;
    si.m_dwOrientation = 1;
    si.m_hWnd = TestWindow();
    for (float* m : {si.m_matProjection, si.m_matScreenProjection, si.m_matView, si.m_matViewInverse, si.m_matExtra})
        m_Math.MatrixIdentity(m);
    si.m_fViewNear = 1.0f;
    si.m_fViewFar = 20000.0f;
    si.m_fScreenNear = -1000.0f;
    si.m_fScreenFar = 1000.0f;
    si.m_fFov = 45.0f;
    for (SRenderSwitch* s : {&si.m_Lighting, &si.m_Specular, &si.m_AlphaBlending, &si.m_StencilShadow, &si.m_AlwaysOn})
        s->m_bCurrent = s->m_bParam = 1;
    si.m_fPointSpriteMax = 10.0f;
    si.m_dwGammaLevel = 128;
    si.m_Fog.m_bTableFog = 1;
    si.m_Fog.m_bFlag = 1;

    SWindowPresentInfo info{};
    info.m_nClientWidth = info.m_nOutputWidth = info.m_nDestWidth = width;
    info.m_nClientHeight = info.m_nOutputHeight = info.m_nDestHeight = height;
    d3d8_test::SetFakeWindow(TestWindow(), info);
    // One rasteriser thread keeps every frame identical from run to run and light on a shared machine.
    setenv("GRIM_SOFTWARE_THREADS", "1", 1);
    m_pEngine = new C3DEngineDX81(&m_Infos);
}

CDX81TestWorld::~CDX81TestWorld()
{
    m_pEngine->Unload();
    delete m_pEngine;
    d3d8_test::ClearAll();
}

RESULT CDX81TestWorld::Load()
{
    const RESULT result = m_pEngine->Load(TestWindow());
    if (Failed(result))
        return result;
    m_pEngine->FogingInit();
    m_pEngine->PointSpriteInit();
    m_pEngine->LightingInit(-1);
    C3DCamera* camera = m_pEngine->GetCamera();
    camera->ResetView();
    camera->SetOrientation(m_Infos.m_dwOrientation);
    camera->SetViewport(0, 0, m_wWidth, m_wHeight);
    return eOK;
}

std::vector<uint32_t> CDX81TestWorld::BackBuffer()
{
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    d3d8_test::ReadBackBuffer(Device(), &pixels, &w, &h);
    EXPECT_EQ(w, m_wWidth);
    EXPECT_EQ(h, m_wHeight);
    return pixels;
}

std::vector<uint8_t> CDX81TestWorld::Stencil()
{
    std::vector<uint32_t> depth;
    std::vector<uint8_t> stencil;
    d3d8_test::ReadDepthStencil(Device(), &depth, &stencil);
    return stencil;
}

C3DObject* CDX81TestWorld::Quad(uint32_t renderFlags, float x0, float y0, float x1, float y1, uint32_t color,
                                int32_t cull, bool clockwise)
{
    C3DObject* o = m_pEngine->CreateObject(0x28010, renderFlags);
    if (!o || o->Create(1, 4, 4) != eOK)
        return o;
    o->Lock();
    // Strip order top-left, top-right, bottom-left, bottom-right is clockwise on screen (y down).
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1}, us[4] = {0, 1, 0, 1}, vs[4] = {0, 0, 1, 1};
    const int order[2][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}};
    for (int i = 0; i < 4; ++i)
    {
        const int k = order[clockwise ? 0 : 1][i];
        o->SetVertex(uint32_t(i), xs[k], ys[k], 0.0f, color, us[k], vs[k], 0, 0, 0, 0);
    }
    o->FillIndices();
    o->SetPrimitiveGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, cull, -1);
    o->Unlock(1);
    return o;
}

C3DTexture* CDX81TestWorld::Texture(uint32_t kindFlags, uint32_t textureFlags, uint16_t width, uint16_t height,
                                    uint32_t argb)
{
    C3DTexture* t = m_pEngine->CreateTexture(kindFlags, textureFlags);
    if (!t)
        return nullptr;
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = uint8_t(argb >> 16);
        pixels[i + 1] = uint8_t(argb >> 8);
        pixels[i + 2] = uint8_t(argb);
        pixels[i + 3] = uint8_t(argb >> 24);
    }
    EXPECT_EQ(t->CreateFromPixels(width, height, 32, pixels.data(), nullptr), eOK);
    return t;
}

::testing::AssertionResult NearColor(uint32_t actual, uint32_t expected, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << (actual & 0xFFFFFF) << " is not near 0x" << (expected & 0xFFFFFF);
    return ::testing::AssertionSuccess();
}
