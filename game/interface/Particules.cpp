#include "game/interface/Particules.h"

RESULT CParticules::Init(const SParticleShape*, uint32_t)
{
    return eOK;
}

void CParticules::RenderByMask(int32_t)
{
}

void CParticules::SetFlags(uint32_t flags)
{
    m_dwFlags = flags;
}

void CParticules::SetCallback(PFN_CONTAINER_CALLBACK callback)
{
    m_pfCallback = callback;
}

void CParticules::SetUserData(uintptr_t userData)
{
    m_UserData = userData;
}

EmitterId CParticules::SpawnStar(const D3DVECTOR&, uint32_t, uint32_t, uint32_t, float, uint32_t, const float*)
{
    return kNoEmitter;
}

EmitterId CParticules::SpawnPulse(const D3DVECTOR&, uint32_t, uint32_t, uint32_t, float, uint8_t, uint32_t,
                                  const float*)
{
    return kNoEmitter;
}

void CParticules::SetEmitterPosition(EmitterId, const D3DVECTOR&)
{
}

void CParticules::Clear()
{
}

RESULT CParticules::DestroyEmitter(EmitterId)
{
    return eFAILED;
}

RESULT CParticules::ExplosionUp(const D3DVECTOR&, uint32_t, uint32_t, uint32_t, float, uint32_t, const float*)
{
    return eOK;
}

RESULT CParticules::ExplosionAround(const D3DVECTOR&, uint32_t, uint32_t, uint32_t, float, uint32_t, const float*)
{
    return eOK;
}

RESULT CParticules::AddTrail(const D3DVECTOR&, const D3DVECTOR&, uint32_t, uint32_t, uint32_t, float, uint32_t,
                             const float*)
{
    return eOK;
}

uint32_t CParticules::IsTrailListEmpty()
{
    return 1;
}

uint32_t CParticules::IsEmpty()
{
    return 1;
}
