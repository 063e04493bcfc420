// The game's particle effects: bursts, trails and the emitters the levels keep by id (star sparkles,
// pulsing markers). Until the particle system arrives it makes no emitter (every spawn answers 0, no
// emitter) and draws nothing.
#pragma once

#include "engine/3d/CallbackContainer.h"
#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

// One shape of the particle sheet: a size and a cut (0 the whole texture, 1 to 4 a quarter of a 2 x 2
// sheet).
struct SParticleShape
{
    float m_fSize;
    uint32_t m_dwCut;
};

// An emitter's handle: non-zero while it lives; 0 is no emitter.
using EmitterId = uint32_t;
constexpr EmitterId kNoEmitter = 0;

class CParticules : public CWorldComponent
{
  public:
    explicit CParticules(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }

    // Loads the textures and takes the shape table.
    virtual RESULT Init(const SParticleShape* shapes, uint32_t count);
    // Draws the emitters whose kind bits meet the mask (negative: all but those bits).
    virtual void RenderByMask(int32_t mask);
    // The kinds that may be spawned (1 firework, 2 stars, 4 pulse, 16 text).
    virtual void SetFlags(uint32_t flags);
    virtual void SetCallback(PFN_CONTAINER_CALLBACK callback);
    virtual void SetUserData(uintptr_t userData);
    virtual EmitterId SpawnStar(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                                float life, uint32_t color, const float* matrix);
    virtual EmitterId SpawnPulse(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                                 float life, uint8_t randomStart, uint32_t color, const float* matrix);
    // Moves a living emitter; an id no longer alive changes nothing.
    virtual void SetEmitterPosition(EmitterId emitter, const D3DVECTOR& position);
    // Removes every emitter and trail.
    virtual void Clear();
    // eFAILED for an id no longer alive.
    virtual RESULT DestroyEmitter(EmitterId emitter);
    virtual RESULT ExplosionUp(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                               float life, uint32_t color, const float* matrix);
    virtual RESULT ExplosionAround(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                                   float life, uint32_t color, const float* matrix);
    virtual RESULT AddTrail(const D3DVECTOR& start, const D3DVECTOR& target, uint32_t textureIndex, uint32_t group,
                            uint32_t envelope, float life, uint32_t color, const float* matrix);
    // 1 when no trail (and, for IsEmpty, no emitter) is alive.
    virtual uint32_t IsTrailListEmpty();
    virtual uint32_t IsEmpty();

    uint32_t m_dwFlags = 0;
    PFN_CONTAINER_CALLBACK m_pfCallback = nullptr;
    uintptr_t m_UserData = 0;
};
