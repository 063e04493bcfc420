// The game's particle effects: the burst settings, the bursts drawn from a scripted random source in their
// order, trails stepped by injected frame deltas, and what Clear, IsTrailListEmpty and IsEmpty see.
#include "tests/game_interface/ParticleTestSupport.h"

#include <cmath>

namespace
{
using namespace particle_tests;

constexpr D3DVECTOR kAt = {300.0f, 400.0f, 0.0f};

class ParticulesTest : public CParticleTest
{
  protected:
    void SetUp() override
    {
        CParticleTest::SetUp();
        Make();
    }
    void TearDown() override
    {
        m_pParticules->Unload();
        m_pParticules.reset();
        CParticleTest::TearDown();
    }
    // A system loaded as the world's load step loads it, on the current game parameters.
    void Make()
    {
        if (m_pParticules)
            m_pParticules->Unload();
        m_pParticules = std::make_unique<COpenParticules>(Infos());
        m_pParticules->SetFlags(0xE);
        ASSERT_EQ(m_pParticules->Init(kGameParticleShapes, kParticleGroupCount), eOK);
    }
    // The built-in parameters with the burst counts replaced.
    void SetCounts(int upMin, int upMax, int aroundMin, int aroundMax)
    {
        SetGameParameters("[PARTICULES]\nSTAR_TEXTURE_FILE_NAME = textures/particule.4x4.png\n"
                          "PULSE_TEXTURE_FILE_NAME = textures/pulse.4x4.png\nEXPLOSION_UP_MIN_COUNT = " +
                          std::to_string(upMin) + "\nEXPLOSION_UP_MAX_COUNT = " + std::to_string(upMax) +
                          "\nEXPLOSION_AROUND_MIN_COUNT = " + std::to_string(aroundMin) +
                          "\nEXPLOSION_AROUND_MAX_COUNT = " + std::to_string(aroundMax) + "\n");
        Make();
    }
    std::vector<CParticleStarTarget*> Stars()
    {
        std::vector<CParticleStarTarget*> out;
        for (CParticle* e : m_pParticules->Emitters())
            out.push_back(static_cast<CParticleStarTarget*>(e));
        return out;
    }

    std::unique_ptr<COpenParticules> m_pParticules;
    float m_Matrix[16] = {};
};

TEST_F(ParticulesTest, InitReadsTheBurstSettingsWithCountsInBytes)
{
    const std::vector<float> builtin = {30, 60, 0.5f, 0.8f, 5, 10, 15, 30, 3, 8};
    EXPECT_EQ(m_pParticules->Settings(), builtin);
    // Without the keys, the same values from the code.
    SetGameParameters("[PARTICULES]\nSTAR_TEXTURE_FILE_NAME = textures/particule.4x4.png\n"
                      "PULSE_TEXTURE_FILE_NAME = textures/pulse.4x4.png\n");
    Make();
    EXPECT_EQ(m_pParticules->Settings(), builtin);
    SetCounts(-5, 300, 256, 255);
    const std::vector<float> settings = m_pParticules->Settings();
    EXPECT_EQ((std::vector<float>{settings[0], settings[1], settings[6], settings[7]}),
              (std::vector<float>{0, 255, 255, 255}));
}

TEST_F(ParticulesTest, ExplosionUpDrawsEachParticlesValuesInOrder)
{
    SetCounts(2, 4, 15, 30);
    SetDelta(0); // nothing moves or ages at the spawn
    // count 2 + 0.5 x 2 = 3; then gravity, direction x, direction y, speed, size, life, start angle.
    Script({R(0.5), R(0.25), R(0.75), R(0.5), R(0.5), R(0.5), R(0.5), 0});
    float matrix[16] = {};
    ASSERT_EQ(m_pParticules->ExplosionUp(kAt, 1, 5, 3, 2.0f, 0xFF0000FF, matrix), eOK);
    EXPECT_EQ(Draws(), 1u + 3 * 7);
    const std::vector<CParticleStarTarget*> stars = Stars();
    ASSERT_EQ(stars.size(), 3u);
    const CParticleStarTarget& first = *stars[0];
    EXPECT_EQ(first.m_Position.x, kAt.x);
    EXPECT_EQ(first.m_Position.y, kAt.y);
    EXPECT_FLOAT_EQ(first.m_fGravity, 0.5f + 0.25f * 0.3f);
    EXPECT_FLOAT_EQ(first.m_Velocity.x, 7.5f * 0.25f);
    EXPECT_FLOAT_EQ(first.m_Velocity.y, 7.5f * -0.75f); // upwards
    EXPECT_EQ(first.m_Velocity.z, 0.0f);
    EXPECT_EQ(first.m_dwGroup, 5u + 4); // one size larger
    EXPECT_FLOAT_EQ(first.m_fLife, 1.5f);
    EXPECT_EQ(first.m_dwTextureIndex, 1u);
    EXPECT_EQ(first.m_dwEnvelope, 3u);
    EXPECT_EQ(first.m_dwColor, 0xFFFFFFFFu); // the colour is not used
    EXPECT_EQ(first.m_pMatrix, matrix);
}

TEST_F(ParticulesTest, TheSizeOfABurstParticleIsOneOfThreeAndTheLargestIsNotDrawnFromGroup16)
{
    SetCounts(3, 3, 3, 3);
    SetDelta(0);
    // Per particle of the upward burst, the size draw is the fifth of seven: 0, one half and just below 1.
    std::vector<uint32_t> script = {0};
    for (uint32_t size : {0u, 0x80000000u, 0xFFFFFFFFu})
        script.insert(script.end(), {0, 0, 0, 0, size, 0, 0});
    Script(script);
    m_pParticules->ExplosionUp(kAt, 1, 16, 3, 1.0f, 0xFFFFFFFF, nullptr);
    std::vector<uint32_t> groups;
    for (CParticleStarTarget* s : Stars())
        groups.push_back(s->m_dwGroup);
    EXPECT_EQ(groups, (std::vector<uint32_t>{16, 20, 24})); // never 16 + 12
    m_pParticules->RenderByMask(2);
    const std::vector<SMemoryDraw> draws = TakeDraws(*m_pParticules);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].m_dwRecord, 16u);
    SetDelta(1);
    for (int frame = 0; frame < 31 && !m_pParticules->Emitters().empty(); ++frame)
        m_pParticules->Update();
    EXPECT_EQ(m_pParticules->IsEmpty(), 1u); // the undrawn ones finish too

    // All around: directions over the whole 32-bit range, then speed, size and life.
    Script({0, 0, 0xFFFFFFFF, R(0.5), 0xFFFFFFFF, 0, 0});
    m_pParticules->ExplosionAround(kAt, 1, 4, 3, 1.0f, 0xFF00FF00, m_Matrix);
    const CParticleStarTarget& around = *Stars()[0];
    EXPECT_FLOAT_EQ(around.m_Velocity.x, 5.5f * -1.0f);
    EXPECT_FLOAT_EQ(around.m_Velocity.y, 5.5f * 1.0f);
    EXPECT_EQ(around.m_fGravity, 0.0f);
    EXPECT_EQ(around.m_dwGroup, 4u + 8);
    EXPECT_FLOAT_EQ(around.m_fLife, 0.5f);
    EXPECT_EQ(around.m_dwColor, 0xFFFFFFFFu);
    EXPECT_EQ(around.m_pMatrix, m_Matrix);
}

TEST_F(ParticulesTest, BurstCountsLieBetweenTheLimits)
{
    struct SCase
    {
        int lo, hi;
        uint32_t draw;
        size_t count;
    };
    const SCase cases[] = {
        {7, 7, 0, 7}, {7, 7, 0xFFFFFFFF, 7}, {0, 0, 0xFFFFFFFF, 0}, {0, 5, 0xFFFFFFFF, 4},
        {0, 5, 0, 0}, {5, 0, 0, 5},          {5, 0, 0xFFFFFFFF, 0},
    };
    SetDelta(0);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
        SetCounts(c.lo, c.hi, c.lo, c.hi);
        Script({c.draw, 0, 0, 0, 0, 0, 0, 0}); // the count, then the particles' draws
        m_pParticules->ExplosionUp(kAt, 1, 4, 3, 1.0f, 0xFFFFFFFF, nullptr);
        EXPECT_EQ(m_pParticules->Emitters().size(), c.count);
        m_pParticules->Clear();
        Script({c.draw, 0, 0, 0, 0, 0, 0});
        m_pParticules->ExplosionAround(kAt, 1, 4, 3, 1.0f, 0xFFFFFFFF, nullptr);
        EXPECT_EQ(m_pParticules->Emitters().size(), c.count);
        m_pParticules->Clear();
    }
}

TEST_F(ParticulesTest, ATrailFliesFortyTicksAndEndsInABurstAtItsTarget)
{
    struct SCase
    {
        double delta;
        int frames; // the frame on which it ends
        D3DVECTOR start;
    };
    const D3DVECTOR target = {400.0f, 300.0f, 0.0f};
    // With a delta of 1 the float sum of the 0.025 steps falls just short of 1 on the 40th frame.
    const SCase cases[] = {{2, 20, {100, 100, 0}}, {1, 41, {100, 100, 0}}, {2, 20, target}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.delta) + " from " + std::to_string(c.start.x));
        m_pParticules->Clear();
        SetDelta(c.delta);
        // Every r is 0.5 and every direction 0: the burst's particles stay where they are made.
        Script({0x80000000});
        ASSERT_EQ(m_pParticules->AddTrail(c.start, target, 1, 4, 2, 1.0f, 0xFF0000FF, m_Matrix), eOK);
        EXPECT_EQ(m_pParticules->IsTrailListEmpty(), 0u);
        EmitterId before = 0;
        for (int frame = 1; frame <= c.frames; ++frame)
        {
            for (CParticle* e : m_pParticules->Emitters())
                before = std::max(before, e->m_dwId);
            m_pParticules->Update();
            ASSERT_EQ(m_pParticules->IsTrailListEmpty(), frame == c.frames ? 1u : 0u) << frame;
        }
        std::vector<CParticleStarTarget*> burst, sparks;
        for (CParticleStarTarget* s : Stars())
            (s->m_dwId > before && !s->m_pMatrix ? burst : sparks).push_back(s);
        ASSERT_EQ(burst.size(), 22u); // 15 + 0.5 x 15
        for (CParticleStarTarget* s : burst)
        {
            EXPECT_NEAR(s->m_Position.x, target.x, 1e-3f);
            EXPECT_NEAR(s->m_Position.y, target.y, 1e-3f);
            EXPECT_EQ(s->m_dwGroup, 4u + 4);
            EXPECT_EQ(s->m_dwColor, 0xFFFFFFFFu);
        }
        ASSERT_FALSE(sparks.empty());
        for (CParticleStarTarget* s : sparks)
        {
            EXPECT_EQ(s->m_pMatrix, m_Matrix);
            EXPECT_EQ(s->m_dwColor, 0xFFFFFFFFu);
            EXPECT_EQ(s->m_fGravity, 0.0f);
        }
    }
}

TEST_F(ParticulesTest, ATrailSwingsAcrossItsPathAndUpOrDown)
{
    SetDelta(1);
    // Spacing 1 + 4 x 0.5; sideways -150 - 0.25 x 50; vertical (50 + 0.5 x 50), r 0.75 not below 0.5: down.
    Script({R(0.5), R(0.25), R(0.5), R(0.75), 0});
    const D3DVECTOR target = {500.0f, 500.0f, 0.0f};
    m_pParticules->AddTrail(target, target, 1, 4, 2, 1.0f, 0xFFFFFFFF, nullptr);
    EXPECT_EQ(Draws(), 4u);
    // At a quarter of the way, a full swing across and none up or down; at an eighth, both.
    std::vector<D3DVECTOR> sparks;
    for (int frame = 1; frame <= 10; ++frame)
    {
        const size_t count = m_pParticules->Emitters().size();
        m_pParticules->Update();
        const std::vector<CParticle*> emitters = m_pParticules->Emitters();
        ASSERT_GT(emitters.size(), count) << frame; // every frame flies further than the spacing
        const auto* spark = static_cast<CParticleStarTarget*>(emitters.back());
        // Where it was made: before its first step moved it.
        sparks.push_back({spark->m_Position.x - spark->m_Velocity.x, spark->m_Position.y - spark->m_Velocity.y, 0});
    }
    EXPECT_NEAR(sparks[9].x, target.x - 162.5f, 1e-2f);
    EXPECT_NEAR(sparks[9].y, target.y, 1e-2f);
    EXPECT_NEAR(sparks[4].x, target.x - 162.5f * std::sin(3.14159265f / 4), 1e-2f);
    EXPECT_NEAR(sparks[4].y, target.y - 75.0f, 1e-2f);
}

TEST_F(ParticulesTest, PulsesAreWhiteAndKeepTheSystemFromBeingEmpty)
{
    EXPECT_EQ(m_pParticules->IsEmpty(), 1u);
    const EmitterId marker = m_pParticules->SpawnPulse(kAt, 2, 16, 3, 4.0f, 1, 0xFF0000FF, nullptr);
    ASSERT_NE(marker, kNoEmitter);
    EXPECT_EQ(m_pParticules->FindEmitter(marker)->m_dwColor, 0xFFFFFFFFu);
    const EmitterId sparkle = m_pParticules->SpawnStar(kAt, 1, 16, 0, 3.0f, 0xFF00FF00, nullptr);
    EXPECT_EQ(m_pParticules->FindEmitter(sparkle)->m_dwColor, 0xFF00FF00u);
    m_pParticules->AddTrail({0, 0, 0}, kAt, 1, 4, 2, 1.0f, 0xFFFFFFFF, nullptr);
    EXPECT_EQ(m_pParticules->IsEmpty(), 0u);
    for (int frame = 0; frame < 200; ++frame)
        m_pParticules->Update();
    EXPECT_EQ(m_pParticules->IsTrailListEmpty(), 1u);
    EXPECT_EQ(m_pParticules->IsEmpty(), 0u); // the pulse lives on
    EXPECT_EQ(m_pParticules->Emitters().size(), 1u);

    m_pParticules->AddTrail({0, 0, 0}, kAt, 1, 4, 2, 1.0f, 0xFFFFFFFF, nullptr);
    m_pParticules->Clear();
    EXPECT_EQ(m_pParticules->IsEmpty(), 1u);
    EXPECT_EQ(m_pParticules->DestroyEmitter(marker), eFAILED);
    m_pParticules->AddTrail({0, 0, 0}, kAt, 1, 4, 2, 1.0f, 0xFFFFFFFF, nullptr);
    m_pParticules->Unload();
    EXPECT_EQ(m_pParticules->IsEmpty(), 1u);
    EXPECT_EQ(m_pParticules->GetSprite(), nullptr);
    EXPECT_EQ(m_pEngine->m_nTexturesAlive, 0);
}
} // namespace
