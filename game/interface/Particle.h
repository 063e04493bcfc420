// The emitters of the particle system: the base CParticle and its five kinds. Each lives in its system's list
// from its spawn until its Update reports it finished (a pulse only until it is destroyed or cleared). Update
// takes the step in seconds; the moving star also integrates the frame delta in ticks.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"
#include "game/interface/ParticleSystem.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <string>

// The alpha curves over the life fraction spent t (0 to 1): 0 to 3 rise and fall at their own pace; any
// other envelope leaves alpha as it was.
float ParticleEnvelope(uint32_t envelope, float t, float alpha);
// The alpha byte of an alpha from 0 to 1, clamped to 0..255.
uint8_t ParticleAlphaByte(float alpha);
// The same wrapping on purpose: the low 8 bits of the truncated alpha x 255 (-0.5 gives 129).
uint8_t ParticleAlphaByteWrapped(float alpha);

class CParticle : public CWorldComponent
{
  public:
    CParticle(SSharedInfos* sharedInfos, CParticleSystem* owner, uint32_t kind);

    using CWorldComponent::Update;
    // Draws the emitter; nothing in the base.
    void Render() override
    {
    }
    // Steps by seconds; true when finished. The base is finished at once.
    virtual bool Update(float seconds);
    // The EParticleKind it reports (the moving star reports a star).
    virtual uint32_t GetKind() const
    {
        return m_dwKind;
    }
    virtual void SetPosition(const D3DVECTOR& position);

    EmitterId m_dwId = kNoEmitter;
    uint32_t m_dwKind;
    CParticleSystem* m_pOwner;
    uint32_t m_dwTextureIndex = PARTICLE_TEXTURE_STAR;
    uint32_t m_dwGroup = kParticleGroupCount; // none
    uint32_t m_dwEnvelope = 4;                // no curve
    float m_fLifeLeft = 1.0f, m_fLife = 1.0f; // seconds
    D3DVECTOR m_Position = {};
    uint32_t m_dwColor = 0xFFFFFFFF;
    const float* m_pMatrix = nullptr;

  protected:
    // The fields every sprite kind's Init sets.
    void InitSprite(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope, float life,
                    uint32_t color, const float* matrix);
    // Counts the step off the life left; true when the emitter is finished. A life that is not a positive
    // finite number finishes at once.
    bool CountDown(float seconds);
    // True for a life that can be divided by.
    bool HasValidLife() const;
    // The life fraction spent, (life - life left) / life.
    float Spent() const;
    // Draws the sprite group in the emitter's place, turned by angle and scaled by scale when asked. A group
    // or texture index out of range draws nothing; an index without a texture draws untextured.
    void DrawSprite(bool turn, float angle, bool scale, float factor, uint8_t alpha);
};

// A sprite that turns, grows from nothing and fades.
class CParticleFirework : public CParticle
{
  public:
    CParticleFirework(SSharedInfos* sharedInfos, CParticleSystem* owner)
        : CParticle(sharedInfos, owner, PARTICLE_FIREWORK)
    {
    }
    // The start angle is random; eOK.
    RESULT Init(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope, float life,
                uint32_t color, const float* matrix);
    void Render() override;
    bool Update(float seconds) override;

    float m_fAngle = 0, m_fAlpha = 1.0f, m_fScale = 0;
};

// A sprite that turns half a turn per second and fades.
class CParticleStar : public CParticle
{
  public:
    CParticleStar(SSharedInfos* sharedInfos, CParticleSystem* owner) : CParticle(sharedInfos, owner, PARTICLE_STAR)
    {
    }
    // The start angle is random; eOK.
    RESULT Init(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope, float life,
                uint32_t color, const float* matrix);
    void Render() override;
    bool Update(float seconds) override;

    float m_fStartAngle = 0, m_fAngle = 0, m_fAlpha = 1.0f;
};

// A glow that fades in and out over and over; it never finishes by itself.
class CParticlePulse : public CParticle
{
  public:
    CParticlePulse(SSharedInfos* sharedInfos, CParticleSystem* owner) : CParticle(sharedInfos, owner, PARTICLE_PULSE)
    {
    }
    // With randomStart the cycle starts at a random point, else at its end; eOK.
    RESULT Init(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope, float life,
                uint8_t randomStart, uint32_t color, const float* matrix);
    void Render() override;
    // Finished only for a life that cannot cycle.
    bool Update(float seconds) override;

    float m_fAlpha = 1.0f;
};

// A star that flies: velocity in units per tick, gravity added to the vertical velocity per tick (x 0.75).
// Its alpha twinkles through negative values, whose alpha bytes wrap.
class CParticleStarTarget : public CParticleStar
{
  public:
    CParticleStarTarget(SSharedInfos* sharedInfos, CParticleSystem* owner) : CParticleStar(sharedInfos, owner)
    {
    }
    RESULT Init(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                const D3DVECTOR& velocity, float gravity, float life, uint32_t color, const float* matrix);
    void Render() override;
    bool Update(float seconds) override;

    D3DVECTOR m_Velocity = {};
    float m_fGravity = 0;
};

// A text drawn by the system's callback that rises and fades.
class CParticleText : public CParticle
{
  public:
    CParticleText(SSharedInfos* sharedInfos, CParticleSystem* owner) : CParticle(sharedInfos, owner, PARTICLE_TEXT)
    {
    }
    // copy: keep a copy of the text, else the caller's pointer. eOK.
    RESULT Init(const D3DVECTOR& position, const char16_t* text, uint8_t copy, float size, float rise,
                uint16_t textFlags, float life, uint32_t color);
    void Render() override;
    bool Update(float seconds) override;

    float m_fSize = 1.0f, m_fRise = 0;
    uint16_t m_wTextFlags = 0;
    uint8_t m_bOwnsText = 0;
    const char16_t* m_pszText = nullptr;
    D3DVECTOR m_DrawPosition = {};

  private:
    std::u16string m_strCopy;
};
