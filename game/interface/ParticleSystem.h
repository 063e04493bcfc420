// Short-lived sprites that share one renderer object of twenty quads and up to three textures: sparkles that
// turn and fade, pulsing glows, stars thrown out with a velocity and gravity, and rising texts. Each live
// sprite is an emitter (CParticle and its kinds, game/interface/Particle.h) owned by the system's list; the
// system steps them once per frame in seconds (frame delta / 30), deletes the finished ones and draws the
// rest.
//
// Callers keep an emitter's id, never its pointer: an emitter may finish by itself or go with Clear at any
// frame, and an id that is no longer alive is simply not found.
//
// Calling order: construct, SetFlags, SetCallback, SetUserData, Load(shape table); per frame Update and
// Render (or RenderByMask); spawns at any time; Clear when a level or screen changes; Unload at shutdown.
#pragma once

#include "engine/3d/CallbackContainer.h"
#include "engine/core/List.h"
#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

class C3DObject;
class C3DTexture;
class CParticle;

// One shape of the sprite object: a square of side m_fSize centred on the origin showing a cut of the
// texture (0 the whole texture, 1 to 4 the upper-left, upper-right, lower-left and lower-right quarter of a
// 2 x 2 sheet).
struct SParticleShape
{
    float m_fSize;
    uint32_t m_dwCut;
};
constexpr uint32_t kParticleGroupCount = 20;
constexpr uint32_t kParticleTextureCount = 3;

// The emitter kinds; as kind flags they say which kinds may be spawned and which textures Load loads.
enum EParticleKind : uint32_t
{
    PARTICLE_FIREWORK = 0x1,
    PARTICLE_STAR = 0x2, // the moving star reports this kind too
    PARTICLE_PULSE = 0x4,
    PARTICLE_STAR_TARGET = 0x8,
    PARTICLE_TEXT = 0x10,
};

// The three textures, by texture index.
enum EParticleTexture : uint32_t
{
    PARTICLE_TEXTURE_FIREWORK = 0,
    PARTICLE_TEXTURE_STAR = 1,
    PARTICLE_TEXTURE_PULSE = 2,
};

// An emitter's handle: non-zero while it lives; 0 is no emitter.
using EmitterId = uint32_t;
constexpr EmitterId kNoEmitter = 0;

class CParticleSystem : public CWorldComponent
{
  public:
    explicit CParticleSystem(SSharedInfos* sharedInfos);
    CParticleSystem(const CParticleSystem&) = delete;
    CParticleSystem& operator=(const CParticleSystem&) = delete;
    // Deletes the emitters still listed; the renderer's object and textures are Unload's to free.
    ~CParticleSystem() override;

    using CWorldComponent::Load;
    // Deletes every emitter, the sprite object and the textures.
    RESULT Unload() override;
    // Steps every emitter by frame delta / 30 seconds and deletes the finished ones.
    void Update() override;
    // Draws every emitter in list order.
    void Render() override;
    // Makes the sprite object from a table of kParticleGroupCount shapes (group i is shape i) and loads the
    // textures the kind flags ask for (section PARTICULES); eFAILED when the object or a texture is missing.
    virtual RESULT Load(const SParticleShape* shapes, uint32_t count);
    // Draws the emitters whose kind shares a bit with the mask (so -5 draws all but the pulses).
    virtual void RenderByMask(int32_t mask);
    // The kinds that may be spawned (EParticleKind bits); set before Load, which loads their textures.
    virtual void SetFlags(uint32_t flags);
    // The function that draws text emitters, and the value handed to it.
    virtual void SetCallback(PFN_CONTAINER_CALLBACK callback);
    virtual void SetUserData(uintptr_t userData);

    // The spawns: kNoEmitter when the kind is not enabled, when the emitter cannot be made or when its
    // first step (taken at once) finishes it; else the new emitter's id. Colours are ARGB; matrix, when not
    // null, is the 4 x 4 matrix the sprite is drawn in (it must outlive the emitter); life is in seconds.
    // A sprite that turns, grows and fades.
    virtual EmitterId SpawnFirework(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                                    float life, uint32_t color, const float* matrix);
    // A sprite that turns half a turn per second and fades.
    virtual EmitterId SpawnStar(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                                float life, uint32_t color, const float* matrix);
    // A sprite that fades in and out over and over until it is destroyed; randomStart starts it at a random
    // point of its cycle.
    virtual EmitterId SpawnPulse(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                                 float life, uint8_t randomStart, uint32_t color, const float* matrix);
    // A turning, twinkling star that flies with a velocity (per tick) and falls with a gravity.
    virtual EmitterId SpawnStarTarget(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group,
                                      uint32_t envelope, const D3DVECTOR& velocity, float gravity, float life,
                                      uint32_t color, const float* matrix);
    // A text that rises by rise over its life and fades; copy keeps a copy of the text, else the caller's
    // text must outlive the emitter.
    virtual EmitterId SpawnText(const D3DVECTOR& position, const char16_t* text, uint8_t copy, float size, float rise,
                                uint16_t textFlags, float life, uint32_t color);
    // Moves a living emitter; an id no longer alive changes nothing.
    virtual void SetEmitterPosition(EmitterId emitter, const D3DVECTOR& position);
    // Deletes every emitter.
    virtual void Clear();
    // Deletes one emitter; eFAILED, and nothing else, for an id no longer alive.
    virtual RESULT DestroyEmitter(EmitterId emitter);

    // What the emitters draw with.
    C3DObject* GetSprite() const
    {
        return m_pSprite;
    }
    // Null for an index without a loaded texture.
    C3DTexture* GetTexture(uint32_t index) const
    {
        return index < kParticleTextureCount ? m_pTextures[index] : nullptr;
    }
    PFN_CONTAINER_CALLBACK GetCallback() const
    {
        return m_pfCallback;
    }
    uintptr_t GetUserData() const
    {
        return m_UserData;
    }

  protected:
    // The seconds of this frame's step.
    float Step() const;
    // The living emitter with that id, else null. Moves the emitter list's cursor.
    CParticle* FindEmitter(EmitterId id);
    // True when no emitter lives.
    bool HasNoEmitter();
    // The next id: counting up, skipping 0 and, once the counter has wrapped, the ids still alive.
    EmitterId NewEmitterId();
    // Makes, initialises and steps an emitter of kind T when the flag allows it, and lists it when it lives.
    template <class T, class... Args> EmitterId Spawn(uint32_t flag, Args&&... args);
    // Frees the renderer's object and textures.
    void ReleaseResources();

    CList m_listEmitters; // owned CParticle pointers
    uint32_t m_dwFlags = 0xFFFFFFFF;
    C3DObject* m_pSprite = nullptr;
    C3DTexture* m_pTextures[kParticleTextureCount] = {};
    PFN_CONTAINER_CALLBACK m_pfCallback = nullptr;
    uintptr_t m_UserData = 0;
    EmitterId m_dwNextEmitterId = 1;
    bool m_bEmitterIdsWrapped = false;
};
