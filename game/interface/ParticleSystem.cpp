/*
 * Owns the live emitters and the sprite and textures they draw with. SetFlags has to come before
 * Load and the spawns, because the flags choose which textures are loaded and which kinds may be
 * spawned. Each Spawn method makes an emitter, runs its first step and appends it to the list;
 * Update then steps the list and deletes those that finish. Callers hold ids, not pointers, so an
 * id whose emitter has ended is simply not found. All walks share the list's single cursor, so
 * code called during one must not start another.
 */
#include "game/interface/ParticleSystem.h"

#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/AutoLoad3D.h"
#include "engine/core/SharedInfos.h"
#include "engine/world/ManagedWorld.h"
#include "engine/world/World.h"
#include "game/interface/Particle.h"

#include <new>
#include <utility>

namespace
{
// Screen-space quads (format 4, 16-bit indices) with their colour word as the texture factor.
constexpr uint32_t kSpriteCreationFlags = 0x28010;
constexpr uint32_t kSpriteRenderFlags = 0x20C29;
constexpr uint32_t kTextureFlags = 210;
constexpr const char16_t* kSection = u"PARTICULES";

// The texture coordinates of each cut: u0, v0, u1, v1 (v 0 is the picture's top).
constexpr float kCutCoordinates[5][4] = {
    {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 1.0f, 0.5f},
    {0.0f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 1.0f, 1.0f},
};

// Which kinds need each texture, and its key (spelled so) and default name.
struct STextureKey
{
    uint32_t m_dwKinds;
    const char16_t* m_szKey;
    const char16_t* m_szDefault;
};
// Entry i fills m_pTextures[i], so the order here must be that of the texture indices the emitters
// carry.
constexpr STextureKey kTextureKeys[kParticleTextureCount] = {
    {PARTICLE_FIREWORK, u"FIREMORK_TEXTURE_FILE_NAME", u"firework.png"},
    {PARTICLE_STAR | PARTICLE_STAR_TARGET, u"STAR_TEXTURE_FILE_NAME", u"star.png"},
    {PARTICLE_PULSE, u"PULSE_TEXTURE_FILE_NAME", u"pulse.png"},
};

CParticle* AsParticle(uintptr_t value)
{
    return reinterpret_cast<CParticle*>(value);
}
} // namespace

CParticleSystem::CParticleSystem(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
{
}

CParticleSystem::~CParticleSystem()
{
    // Deletes the emitters; the sprite and textures are given back by Unload.
    CParticleSystem::Clear();
}

RESULT CParticleSystem::Unload()
{
    CParticleSystem::Clear();
    ReleaseResources();
    return eOK;
}

void CParticleSystem::ReleaseResources()
{
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    // Without a renderer the pointers are just dropped, and a second call finds nothing left to
    // delete.
    if (m_pSprite && renderer)
        renderer->DeleteObject(m_pSprite);
    m_pSprite = nullptr;
    for (C3DTexture*& texture : m_pTextures)
    {
        if (texture && renderer)
            renderer->DeleteTexture(texture);
        texture = nullptr;
    }
}

RESULT CParticleSystem::Load(const SParticleShape* shapes, uint32_t count)
{
    // A repeated Load starts from nothing. When a later step fails, what was made so far stays
    // until the next Load or Unload releases it.
    ReleaseResources();
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    if (!renderer || !shapes || count != kParticleGroupCount)
        return eFAILED;
    m_pSprite = renderer->CreateObject(kSpriteCreationFlags, kSpriteRenderFlags);
    if (!m_pSprite ||
        Failed(m_pSprite->Create(kParticleGroupCount, 4 * kParticleGroupCount, 4 * kParticleGroupCount)) ||
        Failed(m_pSprite->Lock()))
        return eFAILED;
    for (uint32_t g = 0; g < kParticleGroupCount; ++g)
    {
        // The quad is centred on the origin, so an emitter's position is its middle and turning
        // and scaling work about it. A size of 32 gives corners at -16 and 16; cut 2 covers them
        // with the upper right quarter of the texture.
        const float h = shapes[g].m_fSize / 2;
        // An unknown cut shows the whole texture.
        const float* uv = kCutCoordinates[shapes[g].m_dwCut < 5 ? shapes[g].m_dwCut : 0];
        // Each group has four vertices and four indices of its own: group 2 uses 8 to 11 of both.
        // The corners go left to right, upper pair first, which is the order a strip of two
        // triangles needs.
        const uint32_t v = 4 * g;
        m_pSprite->SetVertex(v + 0, -h, -h, 0, 0xFFFFFFFF, uv[0], uv[1], 0, 0, 0, 0);
        m_pSprite->SetVertex(v + 1, h, -h, 0, 0xFFFFFFFF, uv[2], uv[1], 0, 0, 0, 0);
        m_pSprite->SetVertex(v + 2, -h, h, 0, 0xFFFFFFFF, uv[0], uv[3], 0, 0, 0, 0);
        m_pSprite->SetVertex(v + 3, h, h, 0, 0xFFFFFFFF, uv[2], uv[3], 0, 0, 0, 0);
        // The renderers add the base vertex to each index.
        m_pSprite->FillIndexRange(v, 4);
        m_pSprite->SetPrimitiveGroup(g, int32_t(v), 4, int32_t(v), 4, 2, PRIMITIVE_TRIANGLE_STRIP, CULL_CCW, -1);
    }
    if (Failed(m_pSprite->Unlock(1)))
        return eFAILED;

    const uint32_t kind = WorldResourceKind(m_pSharedInfos);
    for (uint32_t i = 0; i < kParticleTextureCount; ++i)
    {
        const STextureKey& t = kTextureKeys[i];
        // Textures of kinds that are not flagged stay null and are no error. A kind flagged only
        // after Load can be spawned, but has no texture of its own unless another flagged kind
        // uses the same one.
        if (!(m_dwFlags & t.m_dwKinds))
            continue;
        m_pTextures[i] = AutoLoadTextureFromParamEx(kind, TEXTURE_SHARED, kTextureFlags, kSection, t.m_szKey,
                                                    t.m_szDefault, m_pSharedInfos->m_pGameParam, m_pSharedInfos);
        if (!m_pTextures[i])
            return eFAILED;
    }
    return eOK;
}

float CParticleSystem::Step() const
{
    // The frame delta counts ticks of a thirtieth of a second: a delta of 2 is a step of about
    // 0.067 seconds.
    return static_cast<float>(m_pSharedInfos->m_dFrameDelta * (1.0 / 30.0));
}

void CParticleSystem::Update()
{
    const float step = Step();
    for (uintptr_t value = m_listEmitters.GetFirst(); value;)
    {
        CParticle* emitter = AsParticle(value);
        if (emitter->Update(step))
        {
            // The list holds the address only as a number, so the emitter can be deleted before
            // its entry is removed. RemoveCurrent already gives the following entry; calling
            // GetNext as well would skip one.
            delete emitter;
            value = m_listEmitters.RemoveCurrent();
        }
        else
            value = m_listEmitters.GetNext();
    }
}

void CParticleSystem::Render()
{
    // Emitters are drawn in the order they were spawned.
    for (uintptr_t value = m_listEmitters.GetFirst(); value; value = m_listEmitters.GetNext())
        AsParticle(value)->Render();
}

void CParticleSystem::RenderByMask(int32_t mask)
{
    const uint32_t bits = static_cast<uint32_t>(mask);
    // The kind asked for is the one the emitter reports, so the PARTICLE_STAR bit also draws the
    // flying stars.
    for (uintptr_t value = m_listEmitters.GetFirst(); value; value = m_listEmitters.GetNext())
        if (AsParticle(value)->GetKind() & bits)
            AsParticle(value)->Render();
}

void CParticleSystem::SetFlags(uint32_t flags)
{
    m_dwFlags = flags;
}

void CParticleSystem::SetCallback(PFN_CONTAINER_CALLBACK callback)
{
    m_pfCallback = callback;
}

void CParticleSystem::SetUserData(uintptr_t userData)
{
    m_UserData = userData;
}

CParticle* CParticleSystem::FindEmitter(EmitterId id)
{
    if (id == kNoEmitter)
        return nullptr;
    // On a match the list's cursor is left on the found entry, and DestroyEmitter depends on that.
    for (uintptr_t value = m_listEmitters.GetFirst(); value; value = m_listEmitters.GetNext())
        if (AsParticle(value)->m_dwId == id)
            return AsParticle(value);
    return nullptr;
}

bool CParticleSystem::HasNoEmitter()
{
    // GetFirst moves the cursor, so this must not be asked in the middle of a walk.
    return m_listEmitters.GetFirst() == 0;
}

EmitterId CParticleSystem::NewEmitterId()
{
    // Ends within (emitters alive + 2) tries: the list holds far fewer emitters than there are ids.
    for (;;)
    {
        // Ids are taken without a search until the counter meets kNoEmitter; from then on each
        // candidate is looked up in the list, since a long-lived emitter may still hold it. If the
        // counter stands at kNoEmitter and the next two ids are in use, the fourth try succeeds.
        const EmitterId id = m_dwNextEmitterId++;
        if (id == kNoEmitter)
            m_bEmitterIdsWrapped = true;
        else if (!m_bEmitterIdsWrapped || !FindEmitter(id))
            return id;
    }
}

template <class T, class... Args> EmitterId CParticleSystem::Spawn(uint32_t flag, Args&&... args)
{
    // A kind that is not flagged gives kNoEmitter, the same answer as for a failure, and callers
    // can pass that id on: it finds no emitter.
    if (!(m_dwFlags & flag))
        return kNoEmitter;
    T* emitter = new (std::nothrow) T(m_pSharedInfos, this);
    if (!emitter)
        return kNoEmitter;
    // The first step runs before the emitter joins the list, so its alpha, angle and scale are set
    // for a Render that comes before the next Update. A life shorter than the step ends here: with
    // a delta of 1, a life of 0.02 seconds is less than 0.033 and nothing is spawned.
    if (Failed(emitter->Init(std::forward<Args>(args)...)) || emitter->Update(Step()))
    {
        delete emitter;
        return kNoEmitter;
    }
    emitter->m_dwId = NewEmitterId();
    // The emitter belongs to the list only once this succeeds; until then every failure has to
    // delete it here. An id used up by a failed append is not handed back.
    if (Failed(m_listEmitters.AddTail(reinterpret_cast<uintptr_t>(emitter))))
    {
        delete emitter;
        return kNoEmitter;
    }
    return emitter->m_dwId;
}

EmitterId CParticleSystem::SpawnFirework(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group,
                                         uint32_t envelope, float life, uint32_t color, const float* matrix)
{
    return Spawn<CParticleFirework>(PARTICLE_FIREWORK, position, textureIndex, group, envelope, life, color, matrix);
}

EmitterId CParticleSystem::SpawnStar(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group,
                                     uint32_t envelope, float life, uint32_t color, const float* matrix)
{
    return Spawn<CParticleStar>(PARTICLE_STAR, position, textureIndex, group, envelope, life, color, matrix);
}

EmitterId CParticleSystem::SpawnPulse(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group,
                                      uint32_t envelope, float life, uint8_t randomStart, uint32_t color,
                                      const float* matrix)
{
    return Spawn<CParticlePulse>(PARTICLE_PULSE, position, textureIndex, group, envelope, life, randomStart, color,
                                 matrix);
}

EmitterId CParticleSystem::SpawnStarTarget(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group,
                                           uint32_t envelope, const D3DVECTOR& velocity, float gravity, float life,
                                           uint32_t color, const float* matrix)
{
    // The flag tested is PARTICLE_STAR_TARGET, although the emitter reports itself as a star once
    // it lives.
    return Spawn<CParticleStarTarget>(PARTICLE_STAR_TARGET, position, textureIndex, group, envelope, velocity, gravity,
                                      life, color, matrix);
}

EmitterId CParticleSystem::SpawnText(const D3DVECTOR& position, const char16_t* text, uint8_t copy, float size,
                                     float rise, uint16_t textFlags, float life, uint32_t color)
{
    return Spawn<CParticleText>(PARTICLE_TEXT, position, text, copy, size, rise, textFlags, life, color);
}

void CParticleSystem::SetEmitterPosition(EmitterId emitter, const D3DVECTOR& position)
{
    // An id whose emitter has finished is ignored, so a caller need not follow the emitter's life.
    if (CParticle* found = FindEmitter(emitter))
        found->SetPosition(position);
}

void CParticleSystem::Clear()
{
    // RemoveCurrent moves on to the next entry, so the loop ends with the list empty. The id
    // counter is not reset, which keeps ids from before the clearing from matching new emitters
    // until the counter wraps.
    for (uintptr_t value = m_listEmitters.GetFirst(); value; value = m_listEmitters.RemoveCurrent())
        delete AsParticle(value);
}

RESULT CParticleSystem::DestroyEmitter(EmitterId emitter)
{
    CParticle* found = FindEmitter(emitter);
    // Also the answer for an emitter that already finished by itself.
    if (!found)
        return eFAILED;
    // No other list call may come between the search and this removal, or a different entry would
    // be taken out.
    m_listEmitters.RemoveCurrent(); // FindEmitter left the cursor on it
    delete found;
    return eOK;
}
