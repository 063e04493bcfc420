// The particle system on the fake renderer: its sprite object and textures, the alpha curves and bytes, the
// spawn rules, the emitters' steps in seconds (and the moving star's flight in ticks), drawing by kind, and
// emitter ids that stay harmless once their emitter is gone.
#include "tests/game_interface/ParticleTestSupport.h"

#include "engine/3d/3DObject.h"
#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DTexture.h"
#include "engine/core/3DMath.h"

#include <cmath>
#include <limits>

namespace
{
using namespace particle_tests;

constexpr float kPi = 3.14159265f;
// The shared spawn point. x and y differ, so a result with the axes swapped fails the position
// checks.
constexpr D3DVECTOR kAt = {10.0f, 20.0f, 0.0f};

// Holds one particle system on the base fixture's fake engine. A test picks the kinds through
// Load, sets the frame length with SetDelta and the random draws with Script, then spawns. Time is
// given in ticks, 30 to the second, and a spawn already takes the emitter's first step with the
// current delta, so SetDelta has to come before it.
class ParticleSystemTest : public CParticleTest
{
  protected:
    void SetUp() override
    {
        CParticleTest::SetUp();
        m_pSystem = std::make_unique<COpenSystem>(Infos());
    }
    void TearDown() override
    {
        // Takes things down in the reverse order of SetUp: the system was built on the base's
        // Infos(), so it is unloaded and destroyed while the base is still set up.
        m_pSystem->Unload();
        m_pSystem.reset();
        CParticleTest::TearDown();
    }
    // The flags go in before Load, because they decide which textures it asks for. The result is
    // returned instead of asserted so that the failure tests can expect eFAILED.
    RESULT Load(uint32_t flags)
    {
        m_pSystem->SetFlags(flags);
        return m_pSystem->Load(kGameParticleShapes, kParticleGroupCount);
    }
    // One emitter of each kind, with the same life.
    std::vector<EmitterId> SpawnEachKind(float life)
    {
        // Tests rely on this order (firework, star, pulse, moving star, text) when they match the
        // ids by index. A kind the flags leave out gives kNoEmitter in its place, so the list
        // always has five entries.
        COpenSystem& s = *m_pSystem;
        return {s.SpawnFirework(kAt, 1, 4, 0, life, 0xFFFFFFFF, nullptr),
                s.SpawnStar(kAt, 1, 5, 0, life, 0xFFFFFFFF, nullptr),
                s.SpawnPulse(kAt, 2, 16, 0, life, 0, 0xFFFFFFFF, nullptr),
                s.SpawnStarTarget(kAt, 1, 6, 0, {1, 1, 0}, 0.5f, life, 0xFFFFFFFF, nullptr),
                s.SpawnText(kAt, u"text", 1, 30, 10, 0, life, 0xFFFFFFFF)};
    }

    // Held by pointer so that a test can swap in a new system halfway through.
    std::unique_ptr<COpenSystem> m_pSystem;
};

// ---- Load ----

TEST_F(ParticleSystemTest, LoadMakesEachGroupASquareOfItsShapeShowingItsCut)
{
    ASSERT_EQ(Load(0xE), eOK);
    C3DObject* sprite = m_pSystem->GetSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetFlags(), 0x28010u);
    EXPECT_EQ(sprite->GetRenderFlags(), 0x20C29u);
    ASSERT_EQ(sprite->GetGroupCount(), 20u);
    struct SCase
    {
        uint32_t group;
        float size, u0, v0, u1, v1;
    };
    // Group 0 shows the whole sheet and the others a quarter of it, so each cut runs half the
    // sheet in u and v: group 5 takes the upper right quarter, u 0.5 to 1 and v 0 to 0.5. Group 19
    // has the same cut as group 7 at a larger size.
    const SCase cases[] = {
        {0, 15, 0, 0, 1, 1},       {4, 15, 0, 0, 0.5f, 0.5f}, {5, 15, 0.5f, 0, 1, 0.5f},
        {6, 15, 0, 0.5f, 0.5f, 1}, {7, 15, 0.5f, 0.5f, 1, 1}, {19, 100, 0.5f, 0.5f, 1, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.group);
        int32_t base, vertices, start, indices, primitives, type, cull;
        sprite->GetGroupFields(c.group, &base, &vertices, &start, &indices, &primitives, &type, &cull, nullptr);
        // Every group owns four vertices and four indices, so group 5 starts at vertex 20 and at
        // index 20. The four indices form a strip of two triangles.
        EXPECT_EQ(base, int32_t(4 * c.group));
        EXPECT_EQ(vertices, 4);
        EXPECT_EQ(start, int32_t(4 * c.group));
        EXPECT_EQ(indices, 4);
        EXPECT_EQ(primitives, 2);
        EXPECT_EQ(type, PRIMITIVE_TRIANGLE_STRIP);
        EXPECT_EQ(cull, 1);
        const float h = c.size / 2;
        // Strip order: top left, top right, bottom left, bottom right. The square is centred on
        // the origin, so a sprite turns about its middle and its translation is the emitter's
        // position; size 15 gives corners at 7.5 either way.
        const float expected[4][4] = {
            {-h, -h, c.u0, c.v0}, {h, -h, c.u1, c.v0}, {-h, h, c.u0, c.v1}, {h, h, c.u1, c.v1}};
        for (uint32_t k = 0; k < 4; ++k)
        {
            const uint32_t v = 4 * c.group + k;
            float p[3], uv[2];
            sprite->GetVertexPosition(p, v);
            sprite->GetVertexUV(uv, v);
            EXPECT_EQ(sprite->GetIndex(v), k); // from the group's base vertex
            EXPECT_FLOAT_EQ(p[0], expected[k][0]) << k;
            EXPECT_FLOAT_EQ(p[1], expected[k][1]) << k;
            EXPECT_FLOAT_EQ(p[2], 0.0f) << k;
            EXPECT_FLOAT_EQ(uv[0], expected[k][2]) << k;
            EXPECT_FLOAT_EQ(uv[1], expected[k][3]) << k;
        }
    }
    // With flags 0xE the star texture sits at index 1 and the pulse texture at index 2; index 0
    // belongs to the firework, which is not flagged here.
    for (uint32_t index : {1u, 2u})
    {
        C3DTexture* texture = m_pSystem->GetTexture(index);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetKindFlags(), 1u); // shared
        EXPECT_EQ(texture->GetTextureFlags(), 210u);
    }
}

TEST_F(ParticleSystemTest, KindFlagsPickTheTexturesLoadedAndTheKindsSpawned)
{
    struct SCase
    {
        uint32_t flags;
        std::vector<std::u16string> lookups;
        std::vector<bool> spawns; // firework, star, pulse, moving star, text
    };
    // The bits are 1 firework, 2 star, 4 pulse, 8 moving star and 0x10 text. Stars and moving
    // stars share one texture, so 0x8 alone still loads it and 0xE looks it up just once. Text
    // needs no texture.
    const SCase cases[] = {
        {0xE, {kStarTexture, kPulseTexture}, {false, true, true, true, false}}, // the game's
        {0x8, {kStarTexture}, {false, false, false, true, false}},
        {0x1, {u"firework.png"}, {true, false, false, false, false}},
        {0x10, {}, {false, false, false, false, true}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.flags);
        m_pSystem = std::make_unique<COpenSystem>(Infos());
        // The lookup list is shared between rounds; without this the next comparison would also
        // see the names asked for by earlier loads.
        Lookups().clear();
        ASSERT_EQ(Load(c.flags), eOK);
        EXPECT_EQ(Lookups(), c.lookups);
        EXPECT_EQ(m_pSystem->GetTexture(0) != nullptr, (c.flags & 1) != 0);
        const std::vector<EmitterId> ids = SpawnEachKind(1.0f);
        for (size_t k = 0; k < ids.size(); ++k)
            EXPECT_EQ(ids[k] != kNoEmitter, c.spawns[k]) << k;
        m_pSystem->Unload();
    }
}

TEST_F(ParticleSystemTest, LoadFailsWithoutAFlaggedTextureTheObjectOrTheWholeTable)
{
    // The star texture is looked up before the pulse one, so this Load fails with one texture
    // already made. That is what gives the count of living textures after Unload something to
    // prove.
    Hidden() = {kPulseTexture};
    testing::internal::CaptureStderr();
    EXPECT_EQ(Load(0xE), eFAILED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "# AutoLoadTextureFromParamEx::eLoadTextureFromPacker failed! (\"textures/pulse.4x4.png\")\n");
    m_pSystem->Unload();
    EXPECT_EQ(m_pEngine->m_nTexturesAlive, 0); // what the failed Load made is freed
    EXPECT_EQ(m_pSystem->GetSprite(), nullptr);

    Hidden() = {u"firework.png"}; // not flagged: never asked for
    EXPECT_EQ(Load(0xE), eOK);
    m_pSystem->Unload();

    m_pEngine->m_bFailNextObject = true;
    EXPECT_EQ(Load(0xE), eFAILED);
    // Calls the system directly, since the fixture's Load passes the full table every time. A
    // table of 19 is one group short of the 20 required.
    m_pSystem->SetFlags(0xE);
    EXPECT_EQ(m_pSystem->Load(kGameParticleShapes, 19), eFAILED);
    EXPECT_EQ(m_pSystem->Load(nullptr, kParticleGroupCount), eFAILED);
    m_World.m_p3DEngine = nullptr;
    EXPECT_EQ(m_pSystem->Load(kGameParticleShapes, kParticleGroupCount), eFAILED);
    // Put back before TearDown, which unloads the system and then runs the base's own clean-up.
    m_World.m_p3DEngine = m_pEngine;
}

// ---- curves and bytes ----

TEST(ParticleEnvelope, ValuesAtAndAroundEveryBreakpoint)
{
    struct SCase
    {
        uint32_t envelope;
        float t, alpha;
    };
    // Each curve rises as a cube, holds at 1 and falls as a cube. Envelope 0 rises as 27t³, so t =
    // 0.2 gives 27 x 0.008 = 0.216, and it is set to 1 from 0.33 on, a small jump from about 0.97.
    // Envelope 3 has no plateau: t = 0.25 gives (2 x 0.25)³ = 0.125 and t = 0.75 gives 1 - 0.125.
    const SCase cases[] = {
        {0, 0.0f, 0.0f},    {0, 0.2f, 0.216f}, {0, 0.3299f, 27 * 0.3299f * 0.3299f * 0.3299f},
        {0, 0.33f, 1.0f},   {0, 0.66f, 1.0f},  {0, 0.8f, 1 - 27 * 0.14f * 0.14f * 0.14f},
        {0, 1.0f, 0.0f}, // 1 - 27 x 0.34^3 is negative
        {1, 0.1f, 0.125f},  {1, 0.2f, 1.0f},   {1, 0.7f, 1.0f},
        {1, 0.85f, 0.875f}, {1, 1.0f, 0.0f},   {2, 0.05f, 0.125f},
        {2, 0.1f, 1.0f},    {2, 0.66f, 1.0f},  {2, 1.0f, 0.0f},
        {3, 0.25f, 0.125f}, {3, 0.5f, 1.0f},   {3, 0.75f, 0.875f},
        {3, 1.0f, 0.0f},
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(ParticleEnvelope(c.envelope, c.t, 0.37f), c.alpha, 1e-5f) << c.envelope << " at " << c.t;
    // Envelopes from 4 up have no curve: the third argument, the alpha to keep, comes back
    // unchanged at any t. 0.37 is a value none of the curve cases above expects.
    for (uint32_t envelope : {4u, 7u, 0xFFFFFFFFu})
        for (float t : {0.0f, 0.5f, 1.0f})
            EXPECT_EQ(ParticleEnvelope(envelope, t, 0.37f), 0.37f) << envelope;
}

TEST(ParticleAlphaByte, ClampsOrWrapsOnPurpose)
{
    struct SCase
    {
        float alpha;
        uint8_t clamped, wrapped;
    };
    // Alpha is multiplied by 255 and cut, not rounded: 0.999 gives 254.7, so 254. The wrapped form
    // keeps the low byte: -0.5 becomes -127, stored as 129, and 2.0 becomes 510, stored as 254.
    // NaN gives 0 in both.
    const SCase cases[] = {{1.0f, 255, 255},   {0.0f, 0, 0},     {-0.5f, 0, 129},
                           {0.999f, 254, 254}, {2.0f, 255, 254}, {std::numeric_limits<float>::quiet_NaN(), 0, 0}};
    for (const SCase& c : cases)
    {
        EXPECT_EQ(ParticleAlphaByte(c.alpha), c.clamped) << c.alpha;
        EXPECT_EQ(ParticleAlphaByteWrapped(c.alpha), c.wrapped) << c.alpha;
    }
}

// ---- spawns and steps ----

TEST_F(ParticleSystemTest, EachKindSpawnsWithItsKindAndALifeThatCannotBeDividedBySpawnsNothing)
{
    ASSERT_EQ(Load(0xFFFFFFFF), eOK);
    const std::vector<EmitterId> ids = SpawnEachKind(1.0f);
    // A moving star reports the plain star's kind, which is why a mask for stars draws both.
    const uint32_t kinds[] = {PARTICLE_FIREWORK, PARTICLE_STAR, PARTICLE_PULSE, PARTICLE_STAR, PARTICLE_TEXT};
    for (size_t k = 0; k < ids.size(); ++k)
    {
        ASSERT_NE(m_pSystem->FindEmitter(ids[k]), nullptr) << k;
        EXPECT_EQ(m_pSystem->FindEmitter(ids[k])->GetKind(), kinds[k]) << k;
    }
    m_pSystem->Clear();

    // Age is divided by life, so a life of 0 with a delta of 0 would be 0 / 0 in the step the
    // spawn takes. The refusal must therefore not depend on the delta, and the list must stay
    // empty afterwards.
    for (const double delta : {0.0, 1.0})
        for (const float life :
             {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        {
            SetDelta(delta);
            for (EmitterId id : SpawnEachKind(life))
                EXPECT_EQ(id, kNoEmitter) << life << " with a delta of " << delta;
            EXPECT_TRUE(m_pSystem->Emitters().empty());
        }
}

TEST_F(ParticleSystemTest, APulseCyclesUntilClearedOrDestroyed)
{
    ASSERT_EQ(Load(0xE), eOK);
    // A delta of 0 makes the spawn's own step add no time, so the starting life can be read
    // exactly.
    SetDelta(0);
    Script({R(0.25)});
    // The argument after the life asks for a random start in the cycle: a draw of 0.25 of 2 s
    // leaves 0.5 s. The second pulse passes 0 there and starts with no life left, yet must go on
    // cycling.
    const EmitterId first = m_pSystem->SpawnPulse(kAt, 2, 16, 3, 2.0f, 1, 0xFFFFFFFF, nullptr);
    ASSERT_NE(first, kNoEmitter);
    EXPECT_FLOAT_EQ(m_pSystem->FindEmitter(first)->m_fLifeLeft, 0.5f); // a random point of its cycle
    const EmitterId second = m_pSystem->SpawnPulse(kAt, 2, 17, 0, 0.5f, 0, 0xFFFFFFFF, nullptr);
    EXPECT_FLOAT_EQ(m_pSystem->FindEmitter(second)->m_fLifeLeft, 0.0f);

    SetDelta(1);
    // 1000 ticks are about 33 s, more than 16 cycles of the first pulse and 66 of the second, so a
    // pulse that ended with its life would be gone by now.
    for (int frame = 0; frame < 1000; ++frame)
        m_pSystem->Update();
    for (EmitterId id : {first, second})
    {
        auto* pulse = m_pSystem->Find<CParticlePulse>(id);
        ASSERT_NE(pulse, nullptr);
        EXPECT_GE(pulse->m_fAlpha, 0.0f);
        EXPECT_LE(pulse->m_fAlpha, 1.0f);
    }
    EXPECT_EQ(m_pSystem->DestroyEmitter(second), eOK);
    EXPECT_EQ(m_pSystem->FindEmitter(second), nullptr);
    EXPECT_NE(m_pSystem->FindEmitter(first), nullptr);
    m_pSystem->Clear();
    EXPECT_TRUE(m_pSystem->Emitters().empty());
}

TEST_F(ParticleSystemTest, AStarTurnsHalfATurnPerSecond)
{
    ASSERT_EQ(Load(0xE), eOK);
    SetDelta(0);
    // The draw is a fraction of 2^32: 0x40000000 is a quarter of it, hence a start angle of pi /
    // 2. Half a second at half a turn per second adds another pi / 2.
    Script({0x40000000}); // a quarter turn
    const EmitterId id = m_pSystem->SpawnStar(kAt, 1, 4, 3, 2.0f, 0xFFFFFFFF, nullptr);
    auto* star = m_pSystem->Find<CParticleStar>(id);
    ASSERT_NE(star, nullptr);
    EXPECT_FLOAT_EQ(star->m_fStartAngle, kPi / 2);
    SetDelta(15); // half a second
    m_pSystem->Update();
    EXPECT_FLOAT_EQ(star->m_fAngle, kPi);
    EXPECT_FLOAT_EQ(star->m_fLifeLeft, 1.5f);
    EXPECT_FLOAT_EQ(star->m_fAlpha, 0.125f); // envelope 3 at t = 0.25
}

TEST_F(ParticleSystemTest, AMovingStarFliesInTicksAndAgesInSeconds)
{
    ASSERT_EQ(Load(0xE), eOK);
    SetDelta(2);
    Script({0});
    const D3DVECTOR velocity = {1.0f, -2.0f, 0.5f};
    const float gravity = 0.4f;
    const EmitterId id = m_pSystem->SpawnStarTarget(kAt, 1, 4, 0, velocity, gravity, 10.0f, 0xFFFFFFFF, nullptr);
    auto* star = m_pSystem->Find<CParticleStarTarget>(id);
    ASSERT_NE(star, nullptr);
    const int frames = 6; // the spawn took the first
    for (int frame = 1; frame < frames; ++frame)
        m_pSystem->Update();
    // Each step moves the star by its old velocity and only then adds gravity, so the gravity
    // terms sum to n(n - 1) / 2, not n(n + 1) / 2. Here a step adds 2 x 0.4 x 0.75 = 0.6 to the y
    // velocity; after 6 steps y is 20 + 2 x (-12 + 0.6 x 15) = 14. Life and angle use seconds: 12
    // ticks are 0.4 s.
    const float n = frames, dvy = 2 * gravity * 0.75f;
    EXPECT_FLOAT_EQ(star->m_Position.x, kAt.x + 2 * n * velocity.x);
    EXPECT_FLOAT_EQ(star->m_Position.y, kAt.y + 2 * (n * velocity.y + dvy * n * (n - 1) / 2));
    EXPECT_FLOAT_EQ(star->m_Position.z, kAt.z + 2 * n * velocity.z);
    EXPECT_FLOAT_EQ(star->m_Velocity.y, velocity.y + dvy * n);
    EXPECT_FLOAT_EQ(star->m_Velocity.x, velocity.x);
    EXPECT_NEAR(star->m_fLifeLeft, 10.0f - n * 2 / 30, 1e-5f);
    EXPECT_NEAR(star->m_fAngle, kPi * n * 2 / 30, 1e-5f);
    const float t = n * 2 / 30 / 10;
    // A moving star twinkles: its envelope is multiplied by a sine of its age fraction, so its
    // alpha can go below zero.
    EXPECT_NEAR(star->m_fAlpha, ParticleEnvelope(0, t, 0) * std::sin(50 * t), 1e-5f);
}

// ---- drawing ----

TEST_F(ParticleSystemTest, RenderByMaskDrawsTheKindsThatShareABit)
{
    ASSERT_EQ(Load(0xFFFFFFFF), eOK);
    std::vector<std::u16string> texts;
    m_pSystem->SetCallback([](const float*, uint32_t, const float*, uint16_t, const char16_t* text, uintptr_t data) {
        reinterpret_cast<std::vector<std::u16string>*>(data)->push_back(text);
        return eOK;
    });
    m_pSystem->SetUserData(reinterpret_cast<uintptr_t>(&texts));
    SpawnEachKind(1.0f); // groups: firework 4, star 5, pulse 16, moving star 6
    // Taking the draws empties the record, so each call returns just the groups drawn since the
    // one before.
    const auto groups = [this] {
        std::vector<uint32_t> out;
        for (const SMemoryDraw& d : TakeDraws(*m_pSystem))
            out.push_back(d.m_dwRecord);
        return out;
    };
    m_pSystem->RenderByMask(2);
    EXPECT_EQ(groups(), (std::vector<uint32_t>{5, 6})); // stars and moving stars alike
    m_pSystem->RenderByMask(4);
    EXPECT_EQ(groups(), (std::vector<uint32_t>{16}));
    EXPECT_TRUE(texts.empty());
    // -5 has every bit set except 4, so all but the pulse are drawn, the text included.
    m_pSystem->RenderByMask(-5);
    EXPECT_EQ(groups(), (std::vector<uint32_t>{4, 5, 6}));
    EXPECT_EQ(texts, std::vector<std::u16string>{u"text"});
    m_pSystem->Render();
    EXPECT_EQ(groups(), (std::vector<uint32_t>{4, 5, 16, 6}));
    // The text list is never cleared, so the second entry comes from Render.
    EXPECT_EQ(texts.size(), 2u);
}

TEST_F(ParticleSystemTest, ASpriteDrawsInItsMatrixWithItsTextureColourAndAlphaByte)
{
    ASSERT_EQ(Load(0xE), eOK);
    SetDelta(3); // t = 0.1 of a life of 1 s at the spawn
    Script({0});
    float matrix[16];
    m_Math.MatrixIdentity(matrix);
    m_Math.MatrixSetTranslationXYZ(matrix, 100, 200, 0);
    m_pSystem->SpawnStar(kAt, 1, 5, 3, 1.0f, 0xFF102030, matrix);
    m_pSystem->SpawnStarTarget(kAt, 2, 6, 3, {0, 0, 0}, 0, 1.0f, 0xFF405060, nullptr);
    m_pSystem->SpawnStar(kAt, 0, 7, 3, 1.0f, 0xFFFFFFFF, nullptr); // index 0 has no texture here
    m_pSystem->SpawnStar(kAt, 3, 8, 3, 1.0f, 0xFFFFFFFF, nullptr); // no such index
    const EmitterId outside = m_pSystem->SpawnStar(kAt, 1, 20, 3, 1.0f, 0xFFFFFFFF, nullptr); // no such group

    C3DObject* sprite = m_pSystem->GetSprite();
    float position[3];
    // All emitters draw through the one sprite object, whose matrix holds the last one drawn. Each
    // is rendered alone here so that its matrix can be read before the next overwrites it.
    m_pSystem->Emitters()[0]->Render();
    m_Math.MatrixGetTranslation(position, sprite->GetMatrix());
    EXPECT_FLOAT_EQ(position[0], 110.0f); // in the given matrix
    EXPECT_FLOAT_EQ(position[1], 220.0f);
    m_pSystem->Emitters()[1]->Render();
    m_Math.MatrixGetTranslation(position, sprite->GetMatrix());
    EXPECT_FLOAT_EQ(position[0], 10.0f);
    EXPECT_FLOAT_EQ(position[1], 20.0f);

    // Throws away the two draws made above; otherwise they would be counted with those of Render.
    TakeDraws(*m_pSystem);
    m_pSystem->Render();
    const std::vector<SMemoryDraw> draws = TakeDraws(*m_pSystem);
    // Five emitters, three draws: a missing texture still draws, with a null texture, while an
    // unknown texture index or group is skipped.
    ASSERT_EQ(draws.size(), 3u);
    // Envelope 3 at t = 0.1 is 0.008: the star's byte is 2; the moving star's 0.008 x sin(5) is negative and
    // its byte wraps to 255.
    EXPECT_EQ(draws[0].m_dwRecord, 5u);
    EXPECT_EQ(draws[0].m_pTexture0, m_pSystem->GetTexture(1));
    // The byte replaces the alpha of the colour given at the spawn, whose 0xFF is lost; the lower
    // three bytes pass through.
    EXPECT_EQ(draws[0].m_dwColor, 0x02102030u);
    EXPECT_EQ(draws[1].m_dwRecord, 6u);
    EXPECT_EQ(draws[1].m_pTexture0, m_pSystem->GetTexture(2));
    EXPECT_EQ(draws[1].m_dwColor, 0xFF405060u);
    EXPECT_EQ(draws[2].m_dwRecord, 7u);
    EXPECT_EQ(draws[2].m_pTexture0, nullptr);

    // The undrawable ones still live and finish.
    ASSERT_NE(m_pSystem->FindEmitter(outside), nullptr);
    // One more second outlasts every life of 1 s, 0.1 s of which the spawn already used, so a
    // single Update empties the list.
    SetDelta(30);
    m_pSystem->Update();
    EXPECT_TRUE(m_pSystem->Emitters().empty());
}

TEST_F(ParticleSystemTest, ATextRisesFadesAndReachesTheCallbackCopiedOrNot)
{
    ASSERT_EQ(Load(0x10), eOK);
    struct SCall
    {
        float x, y, sx, sy;
        uint32_t color;
        uint16_t flags;
        std::u16string text;
        const char16_t* pointer;
    };
    std::vector<SCall> calls;
    m_pSystem->SetCallback(
        [](const float* p, uint32_t color, const float* scale, uint16_t flags, const char16_t* text, uintptr_t data) {
            // Keeps the characters as they are during the call and also the pointer, which tells a
            // copy from the caller's own buffer.
            reinterpret_cast<std::vector<SCall>*>(data)->push_back(
                {p[0], p[1], scale[0], scale[1], color, flags, text, text});
            return eOK;
        });
    m_pSystem->SetUserData(reinterpret_cast<uintptr_t>(&calls));
    char16_t copied[] = u"copied", kept[] = u"kept";
    SetDelta(6); // t = 0.2 of 1 s
    // The argument after the text chooses: 1 copies it, 0 keeps the caller's pointer, and then
    // that buffer must outlive the emitter. Changing both buffers before Render shows the
    // difference.
    m_pSystem->SpawnText(kAt, copied, 1, 24, 50, 0x12, 1.0f, 0xFF336699);
    m_pSystem->SpawnText(kAt, kept, 0, 24, 50, 0x12, 1.0f, 0xFF336699);
    copied[0] = kept[0] = u'X';
    m_pSystem->Render();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, u"copied");
    EXPECT_NE(calls[0].pointer, copied);
    EXPECT_EQ(calls[1].text, u"Xept");
    EXPECT_EQ(calls[1].pointer, kept);
    for (const SCall& c : calls)
    {
        EXPECT_FLOAT_EQ(c.x, kAt.x);
        // The text climbs its full 50 units over its life, so at 0.2 it has risen 10, from y 20 to
        // 10.
        EXPECT_FLOAT_EQ(c.y, kAt.y - 0.2f * 50);
        EXPECT_EQ(c.sx, 24.0f);
        EXPECT_EQ(c.sy, 24.0f);
        EXPECT_EQ(c.flags, 0x12);
        EXPECT_EQ(c.color, (uint32_t(ParticleAlphaByte(0.216f)) << 24) | 0x336699u); // envelope 0 at 0.2
    }
}

// ---- ids ----

TEST_F(ParticleSystemTest, IdsOfGoneEmittersChangeNothing)
{
    ASSERT_EQ(Load(0xE), eOK);
    SetDelta(1);
    const EmitterId a = m_pSystem->SpawnPulse(kAt, 2, 16, 0, 1.0f, 0, 0xFFFFFFFF, nullptr);
    const EmitterId b = m_pSystem->SpawnStar(kAt, 1, 4, 0, 1.0f, 0xFFFFFFFF, nullptr);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    m_pSystem->Clear();
    // Clear does not restart the counter, so ids go on from 3. A life of 0.1 s is 3 ticks: the
    // spawn uses one and the four updates below are more than the rest.
    const EmitterId shortLived = m_pSystem->SpawnStar(kAt, 1, 4, 0, 0.1f, 0xFFFFFFFF, nullptr);
    const EmitterId marker = m_pSystem->SpawnPulse(kAt, 2, 16, 0, 1.0f, 0, 0xFFFFFFFF, nullptr);
    EXPECT_EQ(shortLived, 3u);
    EXPECT_EQ(marker, 4u);
    for (int frame = 0; frame < 4; ++frame)
        m_pSystem->Update();
    ASSERT_EQ(m_pSystem->FindEmitter(shortLived), nullptr); // finished by itself
    // Spawned after the short star has ended, so an old id that still led anywhere could reach
    // this emitter and move or destroy it.
    const EmitterId fresh = m_pSystem->SpawnStar(kAt, 1, 4, 0, 5.0f, 0xFFFFFFFF, nullptr);
    for (EmitterId gone : {a, b, shortLived, kNoEmitter})
    {
        m_pSystem->SetEmitterPosition(gone, {500, 500, 0});
        EXPECT_EQ(m_pSystem->DestroyEmitter(gone), eFAILED) << gone;
    }
    ASSERT_EQ(m_pSystem->Emitters().size(), 2u);
    for (EmitterId alive : {marker, fresh})
    {
        EXPECT_FLOAT_EQ(m_pSystem->FindEmitter(alive)->m_Position.x, kAt.x) << alive;
        m_pSystem->SetEmitterPosition(alive, {500, 400, 0});
        EXPECT_FLOAT_EQ(m_pSystem->FindEmitter(alive)->m_Position.y, 400.0f) << alive;
    }
}

TEST_F(ParticleSystemTest, TheIdCounterWrapsPastZeroAndTheIdsStillAlive)
{
    ASSERT_EQ(Load(0xE), eOK);
    const auto pulse = [this] { return m_pSystem->SpawnPulse(kAt, 2, 16, 0, 1.0f, 0, 0xFFFFFFFF, nullptr); };
    EXPECT_EQ(pulse(), 1u);
    EXPECT_EQ(pulse(), 2u);
    EXPECT_EQ(pulse(), 3u);
    EXPECT_EQ(m_pSystem->DestroyEmitter(2), eOK);
    // Set by hand close to the top of its range, with 1 and 3 alive and 2 free again. After
    // 0xFFFFFFFF the search passes 0 and 1, takes 2, and on the next spawn passes 3 to reach 4.
    m_pSystem->m_dwNextEmitterId = 0xFFFFFFFE;
    EXPECT_EQ(pulse(), 0xFFFFFFFEu);
    EXPECT_EQ(pulse(), 0xFFFFFFFFu);
    EXPECT_EQ(pulse(), 2u); // 0 and 1 skipped
    EXPECT_EQ(pulse(), 4u); // 3 lives
    const std::vector<CParticle*> emitters = m_pSystem->Emitters();
    std::set<EmitterId> ids;
    for (CParticle* e : emitters)
        ids.insert(e->m_dwId);
    // A duplicate id would collapse in the set and make it smaller than the list.
    EXPECT_EQ(ids.size(), emitters.size());
}
} // namespace
