#include "tests/support/SoftwareScreen.h"

#include "engine/3d/3DCamera.h"
#include "platform/d3d8/D3D8TestHooks.h"

CSoftwareScreen::CSoftwareScreen(uint16_t width, uint16_t height, int threads)
    : m_wWidth(width), m_wHeight(height), m_nThreads(threads)
{
    d3d8_test::ClearAll();
    InitSharedInfos(m_Infos);
    SSharedInfos& si = m_Infos;
    si.m_p3DMath = &m_Math;
    si.m_wVirtualWidth = si.m_wRealWidth = width;
    si.m_wVirtualHeight = si.m_wRealHeight = height;
    si.m_nColorDepth = 32;
    si.m_dwOrientation = 1;
    si.m_hWnd = Window();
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
    d3d8_test::SetFakeWindow(Window(), info);
    m_pEngine = new C3DEngineDX81(&m_Infos);
}

CSoftwareScreen::~CSoftwareScreen()
{
    m_pEngine->Unload();
    delete m_pEngine;
    d3d8_test::ClearAll();
}

RESULT CSoftwareScreen::Load()
{
    const RESULT result = m_pEngine->Load(Window());
    if (Failed(result))
        return result;
    if (m_nThreads > 0)
        d3d8_test::SetRasterThreads(Device(), m_nThreads);
    m_pEngine->FogingInit();
    m_pEngine->PointSpriteInit();
    m_pEngine->LightingInit(-1);
    C3DCamera* camera = m_pEngine->GetCamera();
    camera->ResetView();
    camera->SetOrientation(m_Infos.m_dwOrientation);
    camera->SetViewport(0, 0, m_wWidth, m_wHeight);
    return eOK;
}

std::vector<uint32_t> CSoftwareScreen::BackBuffer()
{
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    d3d8_test::ReadBackBuffer(Device(), &pixels, &w, &h);
    if (w != m_wWidth || h != m_wHeight)
        pixels.clear();
    return pixels;
}
