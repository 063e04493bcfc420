#include "engine/3d/3DCamera.h"

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"

#include <cstring>
#include <utility>

namespace
{
// Degrees to radians as the camera has always converted its field of view (3.141592654 / 180).
constexpr double kDegToRad = 0.017453292522222223;

bool IsQuarterTurn(uint32_t orientation)
{
    return orientation == ORIENTATION_QUARTER_CW || orientation == ORIENTATION_QUARTER_CCW;
}
} // namespace

C3DCamera::C3DCamera(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

void C3DCamera::SwapSizeFor(uint32_t orientation, uint16_t& width, uint16_t& height)
{
    // Quarter turns exchange the size once; the upright orientations give it back; other codes leave it.
    const bool upright = orientation == ORIENTATION_NORMAL || orientation == ORIENTATION_UPSIDE_DOWN;
    if ((upright && m_bSizeSwapped) || (IsQuarterTurn(orientation) && !m_bSizeSwapped))
    {
        std::swap(width, height);
        m_bSizeSwapped = !m_bSizeSwapped;
    }
}

RESULT C3DCamera::Init()
{
    return eOK;
}

RESULT C3DCamera::Release()
{
    return eOK;
}

RESULT C3DCamera::UpdateView()
{
    // The shared "view" matrix is the camera matrix the world sets; its inverse is what the devices use.
    std::memcpy(m_pSharedInfos->m_matViewInverse, m_pSharedInfos->m_matView, sizeof(m_pSharedInfos->m_matView));
    m_pSharedInfos->m_p3DMath->MatrixInvert(m_pSharedInfos->m_matViewInverse);
    return eOK;
}

void C3DCamera::ApplyProjection()
{
}

void C3DCamera::ApplyView()
{
}

RESULT C3DCamera::ApplyGammaRamp()
{
    return eOK;
}

RESULT C3DCamera::ResetView()
{
    UpdateView();
    return eOK;
}

RESULT C3DCamera::SetupProjection()
{
    SSharedInfos* si = m_pSharedInfos;
    C3DMath* math = si->m_p3DMath;
    const float w = static_cast<float>(si->m_wVirtualWidth);
    const float h = static_cast<float>(si->m_wVirtualHeight);
    si->m_fAspect = w / h;

    math->MatrixIdentity(si->m_matProjection);
    math->MatrixPerspectiveLH(si->m_matProjection, static_cast<float>(si->m_fFov * kDegToRad), si->m_fAspect,
                              si->m_fViewNear, si->m_fViewFar);
    math->MatrixRotateZFull(si->m_matProjection, m_fAngle);

    // Row vectors: translate to the centre, rotate, then scale to the clip square.
    float* screen = si->m_matScreenProjection;
    math->MatrixIdentity(screen);
    if (IsQuarterTurn(m_dwOrientation))
    {
        math->MatrixOrtho(screen, 0.0f, -w, -h, 0.0f, si->m_fScreenNear, si->m_fScreenFar);
        math->MatrixRotateZFull(screen, m_fAngle);
        math->MatrixTranslate(screen, -h / 2.0f, -w / 2.0f, 0.0f);
    }
    else
    {
        math->MatrixOrtho(screen, 0.0f, w, h, 0.0f, si->m_fScreenNear, si->m_fScreenFar);
        math->MatrixRotateZFull(screen, m_fAngle);
        math->MatrixTranslate(screen, -w / 2.0f, -h / 2.0f, 0.0f);
    }
    ApplyProjection();
    return eOK;
}

RESULT C3DCamera::SetOrientation(uint32_t orientation)
{
    SSharedInfos* si = m_pSharedInfos;
    m_dwOrientation = orientation;
    SwapSizeFor(orientation, si->m_wVirtualWidth, si->m_wVirtualHeight);
    SetupProjection();
    return SetViewport(0, 0, si->m_wVirtualWidth, si->m_wVirtualHeight);
}

float C3DCamera::SetRotation(uint32_t orientation)
{
    SSharedInfos* si = m_pSharedInfos;
    m_dwOrientation = orientation;
    switch (orientation)
    {
    case ORIENTATION_NORMAL:
        m_fAngle = 0.0f;
        break;
    case ORIENTATION_UPSIDE_DOWN:
        m_fAngle = 3.1415927f;
        break;
    case ORIENTATION_QUARTER_CW:
        m_fAngle = -3.1415927f / 2.0f;
        break;
    case ORIENTATION_QUARTER_CCW:
        m_fAngle = 3.1415927f / 2.0f;
        break;
    default:
        break;
    }
    SwapSizeFor(orientation, si->m_wRealWidth, si->m_wRealHeight);
    SetupProjection();
    return m_fAngle;
}

RESULT C3DCamera::SetViewportFull()
{
    SetViewport(0, 0, m_pSharedInfos->m_wRealWidth, m_pSharedInfos->m_wRealHeight);
    return eOK;
}

RESULT C3DCamera::SetViewport(uint32_t, uint32_t, uint32_t, uint32_t)
{
    return eOK;
}

RESULT C3DCamera::ClearScissor()
{
    return eOK;
}

RESULT C3DCamera::SetScissor(int32_t, int32_t, int32_t, int32_t)
{
    return eOK;
}
