#include "engine/3d/dx81/3DCameraDX81.h"

#include "engine/3d/dx81/3DEngineDX81.h"

#include <cstring>

static_assert(sizeof(SGammaRamp) == sizeof(D3DGAMMARAMP), "the gamma ramp has the device's layout");

C3DCameraDX81::C3DCameraDX81(SSharedInfos* sharedInfos) : C3DCamera(sharedInfos)
{
}

void C3DCameraDX81::ApplyProjection()
{
    if (IDirect3DDevice8* device = DeviceDX81(m_pSharedInfos))
    {
        const D3DMATRIX projection = MatrixDX81(m_pSharedInfos->m_matProjection);
        const D3DMATRIX view = MatrixDX81(m_pSharedInfos->m_matViewInverse);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetTransform(D3DTS_VIEW, &view);
    }
}

void C3DCameraDX81::ApplyView()
{
    if (IDirect3DDevice8* device = DeviceDX81(m_pSharedInfos))
    {
        // The screen view is the identity matrix the world sets at load.
        const D3DMATRIX projection = MatrixDX81(m_pSharedInfos->m_matScreenProjection);
        const D3DMATRIX view = MatrixDX81(m_pSharedInfos->m_matExtra);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetTransform(D3DTS_VIEW, &view);
    }
}

RESULT C3DCameraDX81::ApplyGammaRamp()
{
    ComputeGammaRamp(m_pSharedInfos, &m_Ramp);
    if (IDirect3DDevice8* device = DeviceDX81(m_pSharedInfos))
    {
        D3DGAMMARAMP ramp;
        std::memcpy(&ramp, &m_Ramp, sizeof ramp);
        device->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
    }
    return eOK;
}

RESULT C3DCameraDX81::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    if (IDirect3DDevice8* device = DeviceDX81(m_pSharedInfos))
    {
        const D3DVIEWPORT8 viewport{x, y, width, height, m_pSharedInfos->m_fViewNear, m_pSharedInfos->m_fViewFar};
        device->SetViewport(&viewport);
    }
    return eOK;
}

RESULT C3DCameraDX81::SetScissor(int32_t, int32_t, int32_t, int32_t)
{
    return eFAILED;
}
