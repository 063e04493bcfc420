/*
 * Makes randomised bursts of moving stars and flies trails on top of the particle system. A burst
 * spawns its stars at once and keeps no record of them; a trail stays in this class's own list,
 * and each Update moves it, leaves sparks behind it and finally turns it into a burst. Sparks and
 * burst stars become ordinary emitters that the base class steps, draws and deletes. Init has to
 * come before the first burst if the burst settings of the game parameters are to count.
 */
#include "game/interface/Particules.h"

#include "engine/core/Param.h"
#include "engine/core/SharedInfos.h"
#include "game/RandomSource.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr const char16_t* kSection = u"PARTICULES";
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr float kTwoPi = 6.28318531f;
constexpr float kTrailSpeed = 0.025f; // progress per tick: a trail flies for 40 ticks

// lo + r x (hi - lo), r in [0, 1).
float RandomBetween(SSharedInfos* sharedInfos, float lo, float hi)
{
    return lo + GameRandomFloat(sharedInfos) * (hi - lo);
}

// The particles of a burst: the integer part of lo + r x (hi - lo), which lies between the two.
uint32_t RandomCount(SSharedInfos* sharedInfos, uint8_t lo, uint8_t hi)
{
    // Limits 30 and 60 with r = 0.5 give 45. Limits in the wrong order still work, as hi - lo is
    // then negative and the result stays between them.
    return static_cast<uint32_t>(RandomBetween(sharedInfos, lo, hi));
}

// 0, 1 or 2: one of three sizes of the same cut (r stays below 1, so 3 r stays below 3).
uint32_t RandomSize(SSharedInfos* sharedInfos)
{
    return static_cast<uint32_t>(3.0f * GameRandomFloat(sharedInfos));
}

// life x 0.5 to 1.
float RandomLife(SSharedInfos* sharedInfos, float life)
{
    return life * (0.5f + GameRandomFloat(sharedInfos) / 2);
}

// A direction component from -1 to 1 over the whole 32-bit range.
float RandomDirection(SSharedInfos* sharedInfos)
{
    // 0 gives -1, 0x80000000 gives 0 and 0xC0000000 gives 0.5.
    return static_cast<float>(GameRandomNext(sharedInfos) * (1.0 / 2147483648.0) - 1.0);
}

// The distance before the next spark of a trail.
float RandomSpacing(SSharedInfos* sharedInfos)
{
    return 1.0f + 4.0f * GameRandomFloat(sharedInfos);
}

// What every particle of a burst shares.
struct SBurst
{
    // A reference, so a burst description must not outlive the position it was made from.
    const D3DVECTOR& m_Position;
    uint32_t m_dwTextureIndex, m_dwGroup, m_dwEnvelope;
    float m_fLife;
    const float* m_pMatrix;
    float m_fMinSpeed, m_fMaxSpeed;
};

// A particle's own gravity and direction.
struct SAim
{
    // The direction is not of unit length: its length scales the speed as well.
    float m_fGravity, m_fX, m_fY;
};

// count white moving stars: each draws its aim, then its speed, its size and its life, in that order.
template <class FAim>
void Burst(CParticleSystem& system, SSharedInfos* sharedInfos, uint32_t count, const SBurst& b, FAim aim)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // Each draw has its own statement because C++ leaves the order in which call arguments are
        // evaluated open; drawing inside the call could change the random sequence.
        const SAim a = aim();
        const float speed = RandomBetween(sharedInfos, b.m_fMinSpeed, b.m_fMaxSpeed);
        // Group 5 becomes 5, 9 or 13, the same cut at sizes 15, 20 or 25 in the game's table. The
        // group passed in plus 8 must therefore still be a valid group.
        const uint32_t group = b.m_dwGroup + 4 * RandomSize(sharedInfos);
        const float life = RandomLife(sharedInfos, b.m_fLife);
        system.SpawnStarTarget(b.m_Position, b.m_dwTextureIndex, group, b.m_dwEnvelope,
                               {speed * a.m_fX, speed * a.m_fY, 0.0f}, a.m_fGravity, life, kWhite, b.m_pMatrix);
    }
}

SParticleTrail* AsTrail(uintptr_t value)
{
    return reinterpret_cast<SParticleTrail*>(value);
}
} // namespace

CParticules::CParticules(SSharedInfos* sharedInfos) : CParticleSystem(sharedInfos)
{
}

CParticules::~CParticules()
{
    FreeTrails();
}

// RemoveCurrent hands back the next value, and 0 ends the walk, leaving the list empty. The trails
// go without their final burst.
void CParticules::FreeTrails()
{
    for (uintptr_t value = m_listTrails.GetFirst(); value; value = m_listTrails.RemoveCurrent())
        delete AsTrail(value);
}

RESULT CParticules::Unload()
{
    CParticleSystem::Unload();
    FreeTrails();
    return eOK;
}

void CParticules::Clear()
{
    CParticleSystem::Clear();
    // A trail left in the list would go on spawning sparks into the cleared system at the next
    // Update.
    FreeTrails();
}

RESULT CParticules::Init(const SParticleShape* shapes, uint32_t count)
{
    const RESULT loaded = Load(shapes, count);
    if (Failed(loaded))
        return loaded;
    const CParam* game = m_pSharedInfos->m_pGameParam;
    // The counts are kept in bytes.
    const auto readCount = [game](const char16_t* key, int32_t value) {
        // Clamped before the cast, because narrowing alone would wrap: 300 becomes 255 and not 44,
        // -5 becomes 0 and not 251.
        return static_cast<uint8_t>(std::clamp(game ? game->GetInt(kSection, key, value) : value, 0, 255));
    };
    const auto readFloat = [game](const char16_t* key, float value) {
        return game ? game->GetFloat(kSection, key, value) : value;
    };
    // These fallback values repeat the member initialisers in the class, so a changed default has
    // to be changed in both places.
    m_nUpMinCount = readCount(u"EXPLOSION_UP_MIN_COUNT", 30);
    m_nUpMaxCount = readCount(u"EXPLOSION_UP_MAX_COUNT", 60);
    m_fUpMinGravity = readFloat(u"EXPLOSION_UP_MIN_GRAVITY", 0.5f);
    m_fUpMaxGravity = readFloat(u"EXPLOSION_UP_MAX_GRAVITY", 0.8f);
    m_fUpMinSpeed = readFloat(u"EXPLOSION_UP_MIN_VELOCITY", 5.0f);
    m_fUpMaxSpeed = readFloat(u"EXPLOSION_UP_MAX_VELOCITY", 10.0f);
    m_nAroundMinCount = readCount(u"EXPLOSION_AROUND_MIN_COUNT", 15);
    m_nAroundMaxCount = readCount(u"EXPLOSION_AROUND_MAX_COUNT", 30);
    m_fAroundMinSpeed = readFloat(u"EXPLOSION_AROUND_MIN_VELOCITY", 3.0f);
    m_fAroundMaxSpeed = readFloat(u"EXPLOSION_AROUND_MAX_VELOCITY", 8.0f);
    return eOK;
}

RESULT CParticules::ExplosionUp(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                                float life, uint32_t, const float* matrix)
{
    SSharedInfos* si = m_pSharedInfos;
    const SBurst burst = {position, textureIndex, group, envelope, life, matrix, m_fUpMinSpeed, m_fUpMaxSpeed};
    Burst(*this, si, RandomCount(si, m_nUpMinCount, m_nUpMaxCount), burst, [this, si] {
        const float gravity = RandomBetween(si, m_fUpMinGravity, m_fUpMaxGravity);
        // dx runs from -0.5 to 0.5 and dy from -0.5 to -1, so no star starts flatter than 45
        // degrees. With r = 0.5 for both and speed 10 the velocity is (0, -7.5).
        const float dx = GameRandomFloat(si) - 0.5f;
        const float dy = -0.5f - GameRandomFloat(si) / 2; // upwards on the screen
        return SAim{gravity, dx, dy};
    });
    return eOK;
}

RESULT CParticules::ExplosionAround(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                                    float life, uint32_t, const float* matrix)
{
    SSharedInfos* si = m_pSharedInfos;
    const SBurst burst = {position, textureIndex, group, envelope, life, matrix, m_fAroundMinSpeed, m_fAroundMaxSpeed};
    Burst(*this, si, RandomCount(si, m_nAroundMinCount, m_nAroundMaxCount), burst, [si] {
        // The two components fill a square: a star may hardly move, or fly towards a corner at up
        // to about 1.41 times its speed.
        const float dx = RandomDirection(si);
        const float dy = RandomDirection(si);
        return SAim{0.0f, dx, dy};
    });
    return eOK;
}

RESULT CParticules::AddTrail(const D3DVECTOR& start, const D3DVECTOR& target, uint32_t textureIndex, uint32_t group,
                             uint32_t envelope, float life, uint32_t color, const float* matrix)
{
    SSharedInfos* si = m_pSharedInfos;
    auto* trail = new (std::nothrow) SParticleTrail{};
    if (!trail)
        return eOUT_OF_MEMORY;
    trail->m_fProgress = 0.0f;
    // Starting from the target makes the first step measure a long distance, so a trail longer
    // than its spacing normally drops a spark at once.
    trail->m_LastSpark = target;
    trail->m_fSpacing = RandomSpacing(si);
    trail->m_Start = start;
    trail->m_Target = target;
    // Between -150 and -200, so the first half of the flight bends towards smaller x and the
    // second half towards larger x.
    trail->m_fSideways = -150.0f - GameRandomFloat(si) * 50.0f;
    const float swing = 50.0f + GameRandomFloat(si) * 50.0f;
    trail->m_fVertical = GameRandomFloat(si) < 0.5f ? swing : -swing;
    trail->m_dwTextureIndex = textureIndex;
    trail->m_dwGroup = group;
    trail->m_dwEnvelope = envelope;
    trail->m_fLife = life;
    trail->m_dwColor = color;
    // Only the pointer is kept: the matrix must outlive the trail and the sparks drawn with it.
    trail->m_pMatrix = matrix;
    if (Failed(m_listTrails.AddTail(reinterpret_cast<uintptr_t>(trail))))
    {
        // The list did not take the trail, so it is still owned here.
        delete trail;
        return eOUT_OF_MEMORY;
    }
    return eOK;
}

bool CParticules::StepTrail(SParticleTrail& trail, float dt)
{
    SSharedInfos* si = m_pSharedInfos;
    // Capped at 1 so that a long frame cannot carry the trail past its target: 50 ticks at once
    // would otherwise give 1.25.
    trail.m_fProgress = std::min(trail.m_fProgress + dt * kTrailSpeed, 1.0f);
    // Both sines are zero at p = 0, 0.5 and 1, so the path starts and ends on its two points. At p
    // = 0.25 the sideways swing is at its full size and the vertical one is back at zero.
    const float p = trail.m_fProgress;
    const D3DVECTOR& from = trail.m_Start;
    const D3DVECTOR& to = trail.m_Target;
    // The straight path, swung across it once and up or down twice.
    const D3DVECTOR at = {from.x + (to.x - from.x) * p + std::sin(kTwoPi * p) * trail.m_fSideways,
                          from.y + (to.y - from.y) * p + std::sin(2 * kTwoPi * p) * trail.m_fVertical,
                          from.z + (to.z - from.z) * p};
    const float dx = at.x - trail.m_LastSpark.x, dy = at.y - trail.m_LastSpark.y, dz = at.z - trail.m_LastSpark.z;
    // At most one spark is left per step, however far the trail moved in it.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > trail.m_fSpacing)
    {
        const uint32_t sized = trail.m_dwGroup + 4 * RandomSize(si);
        const float a = RandomBetween(si, 0.9f, 1.1f);
        const float b = RandomBetween(si, 0.9f, 1.1f);
        const float sparkLife = RandomLife(si, trail.m_fLife);
        // A hundredth of the swing at this point, with the phase varied by up to a tenth so that
        // sparks scatter: p = 0.25, a = 1 and a sideways swing of -180 give -1.8 per tick.
        const D3DVECTOR velocity = {std::sin(kTwoPi * p * a) * trail.m_fSideways * 0.01f,
                                    std::sin(2 * kTwoPi * p * b) * trail.m_fVertical * 0.01f, 0.0f};
        SpawnStarTarget(at, trail.m_dwTextureIndex, sized, trail.m_dwEnvelope, velocity, 0.0f, sparkLife, kWhite,
                        trail.m_pMatrix);
        trail.m_fSpacing = RandomSpacing(si);
        trail.m_LastSpark = at;
    }
    if (p < 1.0f)
        return false;
    // The plain group is passed on, since the burst adds its own random size.
    ExplosionAround(at, trail.m_dwTextureIndex, trail.m_dwGroup, trail.m_dwEnvelope, trail.m_fLife, kWhite, nullptr);
    return true;
}

void CParticules::Update()
{
    // The emitters go first: a spark takes its first step when it is spawned, and stepping the
    // trails earlier would give it a second one in the same frame.
    CParticleSystem::Update();
    // In ticks, unlike the emitters' step, which is in seconds.
    const float dt = static_cast<float>(m_pSharedInfos->m_dFrameDelta);
    for (uintptr_t value = m_listTrails.GetFirst(); value;)
    {
        SParticleTrail* trail = AsTrail(value);
        if (StepTrail(*trail, dt))
        {
            delete trail;
            // The cursor already stands on the next trail here; calling GetNext as well would skip
            // one.
            value = m_listTrails.RemoveCurrent();
        }
        else
            value = m_listTrails.GetNext();
    }
}

EmitterId CParticules::SpawnPulse(const D3DVECTOR& position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                                  float life, uint8_t randomStart, uint32_t, const float* matrix)
{
    // The qualified name reaches the base version; a plain call would come back to this override
    // without end.
    return CParticleSystem::SpawnPulse(position, textureIndex, group, envelope, life, randomStart, kWhite, matrix);
}

uint32_t CParticules::IsTrailListEmpty()
{
    // GetFirst moves the list's cursor, so this must not be called while Update walks the trails.
    return m_listTrails.GetFirst() == 0 ? 1 : 0;
}

uint32_t CParticules::IsEmpty()
{
    // After the last trail has ended, this stays 0 until the stars of its burst have finished too.
    return IsTrailListEmpty() && HasNoEmitter() ? 1 : 0;
}
