// The level's saved-game blocks: round trips of both, and the saves a level refuses (another step count,
// counts beyond the bytes, a current step or star it does not have, every truncation).
#include "LevelTestSupport.h"

using namespace level_tests;

namespace
{
class CLevelSaveTest : public CLevelTest
{
  protected:
    void SetUp() override
    {
        CLevelTest::SetUp();
        MakeScenes(3);
        ASSERT_EQ(Read(LevelBody(Body(2)), 0), eOK);
        ASSERT_EQ(Read(LevelBody(Body(2)), 1), eOK);
        ASSERT_EQ(Read(LevelBody(Body(3)), 2), eOK);
    }
    static SLevelFields Body(size_t steps)
    {
        SParamFields p;
        p.m_Intro = {10, 0, 0, 0};
        return Fields(std::vector<SParamFields>(steps, p), {Object(1, SCENE_OBJECT_VISIBLE), Object(2, 0)});
    }
    // The played state of level 0 that its blocks carry.
    void Play()
    {
        CLevel& level = Level(0);
        level.m_dwMode = 3;
        level.m_dwCurrentParam = 1;
        level.m_nIntroText = 44;
        level.QueueText(5);
        level.QueueText(-1);
        level.QueueText(6);
        level.m_bFinished = 1;
        level.m_bHeld = 1;
        SLevelParam& p = *level.GetParam(1);
        p.m_Intro = {-1, 1, 77, 1};
        p.m_Enter.m_bShown = 1;
        p.m_EnterHint = {12, 1};
        p.m_EnterSpare = {13, 1};
        p.m_Leave = {14, 1, 15, 1};
        p.m_LeaveHint = {16, 0};
        p.m_LeaveSpare = {17, 1};
        p.m_Ambient[1].m_bDone = 1;
        level.m_pObjects[1].m_dwFlags = SCENE_OBJECT_WAITING;
        level.m_pObjects[1].m_fFade = 0.25f;
        level.m_AmbientTimers[0] = {3.0f, 40.0f};
        level.m_AmbientTimers[1] = {5.0f, 60.0f};
        for (uint16_t k = 0; k < level.StarCount(); ++k)
            level.m_Stars[k] = SLevelStar{{10.0f * k, 20.0f * k, 0.0f}, k, 0.5f};
        level.m_wCurrentStar = 2;
    }
    std::vector<uint8_t> Saved(bool current)
    {
        CVectorStream out;
        EXPECT_EQ(current ? Level(0).SaveCurrentState(&out) : Level(0).SaveState(&out), eOK);
        return out.m_Bytes;
    }
    RESULT Load(uint32_t level, const std::vector<uint8_t>& bytes, bool current)
    {
        CVectorStream in(bytes);
        return current ? Level(level).LoadCurrentState(&in) : Level(level).LoadState(&in);
    }
};

// Offsets in the state block: the scene's part (count and two objects of 8 bytes), then the level's.
constexpr size_t kSceneState = 4 + 2 * 8;
} // namespace

TEST_F(CLevelSaveTest, TheStateComesBack)
{
    Play();
    const std::vector<uint8_t> bytes = Saved(false);
    // The scene part, 22 bytes of head, three pending texts, the step count, two steps of ten pairs.
    EXPECT_EQ(bytes.size(), kSceneState + 4 * 4 + 3 * 4 + 2 + 4 + 2 * 50);
    Level(1).m_wCurrentStar = 1;
    ASSERT_EQ(Load(1, bytes, false), eOK);
    CLevel& level = Level(1);
    EXPECT_EQ(level.m_dwMode, 3u);
    EXPECT_EQ(level.m_dwCurrentParam, 1u);
    EXPECT_EQ(level.m_nIntroText, 44);
    EXPECT_EQ(level.PeekText(), 5);
    EXPECT_EQ(level.m_PendingTexts.Count(), 3u);
    EXPECT_EQ(level.m_bFinished, 1);
    EXPECT_EQ(level.m_bHeld, 1);
    EXPECT_EQ(level.m_wCurrentStar, kNoStar);
    const SLevelParam& p = *level.GetParam(1);
    EXPECT_EQ(p.m_Intro.m_nText, -1);
    EXPECT_EQ(p.m_Intro.m_dwSpare, 77u);
    EXPECT_EQ(p.m_Intro.m_bShown, 1);
    EXPECT_EQ(p.m_Enter.m_bShown, 1);
    EXPECT_EQ(p.m_EnterHint.m_nText, 12);
    EXPECT_EQ(p.m_EnterHint.m_bClear, 1);
    EXPECT_EQ(p.m_EnterSpare.m_dwValue, 13u);
    EXPECT_EQ(p.m_Leave.m_dwSpare, 15u);
    EXPECT_EQ(p.m_LeaveHint.m_nText, 16);
    EXPECT_EQ(p.m_LeaveSpare.m_bFlag, 1);
    EXPECT_EQ(level.GetParam(0)->m_Intro.m_nText, 10);
    EXPECT_EQ(level.m_pObjects[1].m_dwFlags, uint32_t(SCENE_OBJECT_WAITING));
    EXPECT_EQ(level.m_pObjects[1].m_fFade, 0.25f);
    // The same bytes again.
    CVectorStream again;
    ASSERT_EQ(level.SaveState(&again), eOK);
    EXPECT_EQ(again.m_Bytes, bytes);
}

TEST_F(CLevelSaveTest, TheCurrentBlockComesBack)
{
    Play();
    const std::vector<uint8_t> bytes = Saved(true);
    EXPECT_EQ(bytes.size(), 4u + 2 * 9 + 4 + 5 * 20);
    Level(1).m_dwCurrentParam = 1;
    Level(1).m_Stars.resize(3); // a saved table of another size replaces the level's
    ASSERT_EQ(Load(1, bytes, true), eOK);
    CLevel& level = Level(1);
    EXPECT_EQ(level.m_AmbientTimers[0].m_fElapsed, 3.0f);
    EXPECT_EQ(level.m_AmbientTimers[1].m_fNextDelay, 60.0f);
    EXPECT_EQ(level.GetParam(1)->m_Ambient[1].m_bDone, 1);
    EXPECT_EQ(level.GetParam(1)->m_Ambient[0].m_bDone, 0);
    ASSERT_EQ(level.StarCount(), 5u);
    EXPECT_EQ(level.m_wCurrentStar, 2u);
    EXPECT_EQ(level.m_Stars[4].m_vPosition[0], 40.0f);
    EXPECT_EQ(level.m_Stars[4].m_vPosition[1], 80.0f);
    EXPECT_EQ(level.m_Stars[4].m_dwFlags, 4u);
    EXPECT_EQ(level.m_Stars[4].m_fFade, 0.5f);
    CVectorStream again;
    ASSERT_EQ(level.SaveCurrentState(&again), eOK);
    EXPECT_EQ(again.m_Bytes, bytes);
}

TEST_F(CLevelSaveTest, EveryTruncationIsRefusedAndChangesNothingOfTheLevel)
{
    Play();
    for (bool current : {false, true})
    {
        const std::vector<uint8_t> bytes = Saved(current);
        // The scene's own part stays the scene's rule; the level's part is taken whole or not at all.
        for (size_t length = current ? 4 : kSceneState; length < bytes.size(); ++length)
        {
            EXPECT_EQ(Load(1, {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)}, current), eFAILED)
                << current << " " << length;
            EXPECT_EQ(Level(1).m_dwMode, kEnterStep);
            EXPECT_EQ(Level(1).m_PendingTexts.Count(), 0u);
            EXPECT_EQ(Level(1).StarCount(), 5u);
            EXPECT_EQ(Level(1).m_wCurrentStar, kNoStar);
        }
    }
}

TEST_F(CLevelSaveTest, AnotherStepCountIsRefused)
{
    // Level 2 has three steps and the same objects.
    EXPECT_EQ(Load(2, Saved(false), false), eFAILED);
    EXPECT_EQ(Level(2).ParamCount(), 3u);
}

struct SHostileSave
{
    const char* m_szName;
    bool m_bCurrent;
    size_t m_nOffset; // where the word is written over
    uint32_t m_dwValue;
    uint32_t m_dwBytes; // 2 or 4
};

// The state block: the scene part, mode, step, intro text, pending count. The current block: the snapshot
// count, two ambient records of 9 bytes, star count, current star.
const SHostileSave kHostileSaves[] = {
    {"PendingCountBeyondTheBytes", false, kSceneState + 12, 0x40000000u, 4},
    {"CurrentStepBeyondTheSteps", false, kSceneState + 4, 2, 4},
    {"StarCountBeyondTheBytes", true, 4 + 18, 0xFFFF, 2},
    {"CurrentStarBeyondTheStars", true, 4 + 18 + 2, 5, 2},
};

class CHostileSaveTest : public CLevelSaveTest, public ::testing::WithParamInterface<SHostileSave>
{
};

TEST_P(CHostileSaveTest, IsRefused)
{
    const SHostileSave& c = GetParam();
    Level(0).m_wCurrentStar = 1;
    std::vector<uint8_t> bytes = Saved(c.m_bCurrent);
    for (uint32_t b = 0; b < c.m_dwBytes; ++b)
        bytes[c.m_nOffset + b] = static_cast<uint8_t>(c.m_dwValue >> (8 * b));
    EXPECT_EQ(Load(1, bytes, c.m_bCurrent), eFAILED);
    EXPECT_EQ(Level(1).m_dwCurrentParam, 0u);
    EXPECT_EQ(Level(1).StarCount(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Level, CHostileSaveTest, ::testing::ValuesIn(kHostileSaves),
                         [](const auto& info) { return std::string(info.param.m_szName); });

TEST_F(CLevelSaveTest, AStepCountOfZeroSavesAndLoads)
{
    MakeScenes(2);
    ASSERT_EQ(Read(LevelBody(Fields({})), 0), eOK);
    ASSERT_EQ(Read(LevelBody(Fields({})), 1), eOK);
    Level(0).m_dwMode = 6;
    for (bool current : {false, true})
    {
        const std::vector<uint8_t> bytes = Saved(current);
        EXPECT_EQ(Load(1, bytes, current), eOK);
    }
    EXPECT_EQ(Level(1).m_dwMode, 6u);
}
