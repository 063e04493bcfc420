/*
 * Steps and draws the single emitters, each a countdown from which the look is worked out. An
 * Update first takes the step off the life left; if the emitter goes on, the spent fraction of the
 * life drives its alpha, and depending on the kind its angle, scale or height. Render only uses
 * what the last Update stored, so an emitter needs Init and one Update before its first Render.
 * Sprite kinds all draw through DrawSprite with the one sprite object of the owning system, while
 * texts go to the owner's callback.
 */
#include "game/interface/Particle.h"

#include "base/FloatConv.h"
#include "engine/3d/3DObject.h"
#include "engine/core/SharedInfos.h"
#include "game/RandomSource.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPi = 3.14159265f;

float Cube(float x)
{
    return x * x * x;
}

// A random angle in [0, 2 pi): the whole 32-bit range spread over one turn.
float RandomAngle(SSharedInfos* sharedInfos)
{
    return static_cast<float>(GameRandomNext(sharedInfos) * (6.283185307179586 / 4294967296.0));
}
} // namespace

// Curves 0 to 2 rise as a cube, hold 1 and fall as a cube; curve 3 has no hold. The factor is the
// inverse cube of the rise time: for curve 1, 125 x 0.2^3 = 1, so the rise meets the plateau. With
// curve 0 and t = 0.1 the result is 27 x 0.001 = 0.027.
float ParticleEnvelope(uint32_t envelope, float t, float alpha)
{
    float e;
    switch (envelope)
    {
    case 0:
        e = t < 0.33f ? 27.0f * Cube(t) : t > 0.66f ? 1.0f - 27.0f * Cube(t - 0.66f) : 1.0f;
        break;
    case 1:
        e = t < 0.2f ? 125.0f * Cube(t) : t > 0.7f ? 1.0f - 37.037033f * Cube(t - 0.7f) : 1.0f;
        break;
    case 2:
        e = t < 0.1f ? 1000.0f * Cube(t) : t > 0.66f ? 1.0f - 27.0f * Cube(t - 0.66f) : 1.0f;
        break;
    case 3:
        return t < 0.5f ? 8.0f * Cube(t) : 1.0f - 8.0f * Cube(t - 0.5f);
    default:
        return alpha;
    }
    // The falls starting at 0.66 last 0.34, slightly more than the third their factor is made for:
    // at t = 1 the value is 1 - 27 x 0.0393 = -0.06, which becomes 0 here.
    return std::max(e, 0.0f);
}

uint8_t ParticleAlphaByte(float alpha)
{
    return FloatToIntClamp<uint8_t>(alpha * 255.0f);
}

uint8_t ParticleAlphaByteWrapped(float alpha)
{
    return FloatToIntWrap<uint8_t>(alpha * 255.0f);
}

// ---- CParticle ----

CParticle::CParticle(SSharedInfos* sharedInfos, CParticleSystem* owner, uint32_t kind)
    : CWorldComponent(sharedInfos), m_dwKind(kind), m_pOwner(owner)
{
}

bool CParticle::Update(float)
{
    return true;
}

void CParticle::SetPosition(const D3DVECTOR& position)
{
    // A text shows the move only after its next Update, which derives the drawn place from this
    // one; a flying star goes on from the new place.
    m_Position = position;
}

void CParticle::InitSprite(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                           float life, uint32_t color, const float* matrix)
{
    m_Position = position;
    m_dwTextureIndex = textureIndex;
    m_dwGroup = group;
    m_dwEnvelope = envelope;
    m_fLife = m_fLifeLeft = life;
    m_dwColor = color;
    // Just the pointer is kept, so the matrix has to live as long as the emitter, and later
    // changes to it show in the next draw.
    m_pMatrix = matrix;
}

bool CParticle::HasValidLife() const
{
    // Spent divides by the life, so zero, negative, infinite and NaN lives are turned away before
    // it is called.
    return std::isfinite(m_fLife) && m_fLife > 0.0f;
}

bool CParticle::CountDown(float seconds)
{
    if (!HasValidLife())
        return true;
    m_fLifeLeft -= seconds;
    // A life left of exactly 0 still counts as alive, so the last step may have a spent fraction
    // of 1.
    return m_fLifeLeft < 0.0f;
}

float CParticle::Spent() const
{
    // A life of 2 seconds with 1.5 left gives 0.25.
    return (m_fLife - m_fLifeLeft) / m_fLife;
}

void CParticle::DrawSprite(bool turn, float angle, bool scale, float factor, uint8_t alpha)
{
    C3DObject* sprite = m_pOwner ? m_pOwner->GetSprite() : nullptr;
    if (!sprite || m_dwGroup >= kParticleGroupCount || m_dwTextureIndex >= kParticleTextureCount)
        return;
    // The emitters share this sprite, so texture, placement, colour and alpha are all set again
    // for each draw; a value left out would carry over from the emitter drawn before.
    sprite->SetGroupTexture(m_pOwner->GetTexture(m_dwTextureIndex), m_dwGroup, 0);
    const float position[3] = {m_Position.x, m_Position.y, m_Position.z};
    if (m_pMatrix)
    {
        // With a matrix the position is a translation applied to it; without one the sprite starts
        // from identity and is placed directly.
        sprite->SetMatrix(m_pMatrix);
        sprite->Translate(position);
    }
    else
    {
        sprite->Identity();
        sprite->SetPosition(position);
    }
    if (turn)
        sprite->Rotate(angle);
    if (scale)
        sprite->Scale(factor);
    sprite->SetColor(m_dwColor);
    sprite->SetAlpha(alpha);
    sprite->RenderGroup(m_dwGroup);
}

// ---- the kinds ----

RESULT CParticleFirework::Init(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                               float life, uint32_t color, const float* matrix)
{
    InitSprite(position, textureIndex, group, envelope, life, color, matrix);
    m_fAngle = RandomAngle(m_pSharedInfos);
    return eOK;
}

bool CParticleFirework::Update(float seconds)
{
    if (CountDown(seconds))
        return true;
    const float t = Spent();
    // The growth starts slowly and speeds up: 0 at t = 0, about 0.29 at t = 0.5 and 1 at the end.
    m_fScale = 1.0f - std::cos(t * (kPi / 2));
    m_fAlpha = ParticleEnvelope(m_dwEnvelope, t, m_fAlpha);
    return false;
}

void CParticleFirework::Render()
{
    DrawSprite(true, m_fAngle, true, m_fScale, ParticleAlphaByte(m_fAlpha));
}

RESULT CParticleStar::Init(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                           float life, uint32_t color, const float* matrix)
{
    InitSprite(position, textureIndex, group, envelope, life, color, matrix);
    m_fStartAngle = m_fAngle = RandomAngle(m_pSharedInfos);
    return eOK;
}

bool CParticleStar::Update(float seconds)
{
    if (CountDown(seconds))
        return true;
    const float t = Spent();
    // t x life is the time spent in seconds. The angle is worked out from the start angle each
    // time instead of being added up: 0.5 seconds after the start it is a quarter turn further.
    m_fAngle = m_fStartAngle + kPi * (t * m_fLife); // half a turn per second
    m_fAlpha = ParticleEnvelope(m_dwEnvelope, t, m_fAlpha);
    return false;
}

void CParticleStar::Render()
{
    DrawSprite(true, m_fAngle, false, 1.0f, ParticleAlphaByte(m_fAlpha));
}

RESULT CParticlePulse::Init(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                            float life, uint8_t randomStart, uint32_t color, const float* matrix)
{
    InitSprite(position, textureIndex, group, envelope, life, color, matrix);
    // With 0 left, the first Update of any positive step goes below zero and begins a full cycle,
    // so the glow starts dark under curves 0 to 3.
    m_fLifeLeft = randomStart ? GameRandomFloat(m_pSharedInfos) * life : 0.0f;
    return eOK;
}

bool CParticlePulse::Update(float seconds)
{
    if (!HasValidLife())
        return true;
    m_fLifeLeft -= seconds;
    // The overshoot is dropped: 0.01 left and a step of 0.03 gives the whole life again, not the
    // life less 0.02.
    if (m_fLifeLeft < 0.0f)
        m_fLifeLeft = m_fLife; // the next cycle
    m_fAlpha = ParticleEnvelope(m_dwEnvelope, Spent(), m_fAlpha);
    return false;
}

void CParticlePulse::Render()
{
    DrawSprite(false, 0.0f, false, 1.0f, ParticleAlphaByte(m_fAlpha));
}

RESULT CParticleStarTarget::Init(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                                 const D3DVECTOR& velocity, float gravity, float life, uint32_t color,
                                 const float* matrix)
{
    CParticleStar::Init(position, textureIndex, group, envelope, life, color, matrix);
    m_Velocity = velocity;
    m_fGravity = gravity;
    return eOK;
}

bool CParticleStarTarget::Update(float seconds)
{
    if (CParticleStar::Update(seconds))
        return true;
    // The sine runs through 50 radians in a life, about eight full swings. This has to follow the
    // star's Update, which sets the alpha it multiplies.
    m_fAlpha *= std::sin(50.0f * Spent()); // twinkles
    // The flight counts in ticks of the frame delta, not in the step's seconds.
    const float dt = static_cast<float>(m_pSharedInfos->m_dFrameDelta);
    // The position moves by the old velocity before gravity changes it. With a vertical velocity
    // of -4, gravity 2 and dt 1, y changes by -4 and the velocity becomes -2.5.
    m_Position.x += m_Velocity.x * dt;
    m_Position.y += m_Velocity.y * dt;
    m_Position.z += m_Velocity.z * dt;
    m_Velocity.y += dt * m_fGravity * 0.75f;
    return false;
}

void CParticleStarTarget::Render()
{
    DrawSprite(true, m_fAngle, false, 1.0f, ParticleAlphaByteWrapped(m_fAlpha));
}

RESULT CParticleText::Init(const D3DVECTOR& position, const char16_t* text, uint8_t copy, float size, float rise,
                           uint16_t textFlags, float life, uint32_t color)
{
    InitSprite(position, m_dwTextureIndex, m_dwGroup, m_dwEnvelope, life, color, nullptr); // no sprite of its own
    m_DrawPosition = position;
    m_bOwnsText = copy;
    if (copy && text)
    {
        // The text pointer goes into the emitter's own string, so the caller's buffer may go after
        // Init. Without copy the caller's text must stay valid until the emitter is gone.
        m_strCopy = text;
        m_pszText = m_strCopy.c_str();
    }
    else
        m_pszText = text;
    m_fSize = size;
    m_fRise = rise;
    m_wTextFlags = textFlags;
    return eOK;
}

bool CParticleText::Update(float seconds)
{
    if (CountDown(seconds))
        return true;
    const float t = Spent();
    m_DrawPosition = m_Position;
    // The offset is taken from m_Position each time and does not add up: with a rise of 40, half
    // the life puts the text 20 units above its place.
    m_DrawPosition.y -= t * m_fRise;
    // Texts always take the first curve.
    const float alpha = ParticleEnvelope(0, t, 0.0f);
    // The alpha byte of the caller's colour is replaced: 0x80FFCC00 is drawn as 0xFFFFCC00 while
    // the curve is at 1.
    m_dwColor = (m_dwColor & 0x00FFFFFFu) | (uint32_t(ParticleAlphaByte(alpha)) << 24);
    return false;
}

void CParticleText::Render()
{
    PFN_CONTAINER_CALLBACK callback = m_pOwner ? m_pOwner->GetCallback() : nullptr;
    if (!callback)
        return;
    const float position[3] = {m_DrawPosition.x, m_DrawPosition.y, m_DrawPosition.z};
    const float scale[2] = {m_fSize, m_fSize}; // the callback reads a width and a height
    callback(position, m_dwColor, scale, m_wTextFlags, m_pszText, m_pOwner->GetUserData());
}
