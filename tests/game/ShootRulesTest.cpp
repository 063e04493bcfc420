// The shooting gallery's rules without a renderer: waves, slot timing, the score test, the hit test against
// a stub scene, the buttons, the finish that does not wait for the level menu, the tutorial's described
// types and the saved block.
#include "ShootJigsawSupport.h"

#include "base/BinaryIO.h"
#include "engine/3d/Scene.h"
#include "game/ShootRules.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
using namespace shoot_jigsaw_tests;
using TJournal = std::vector<std::string>;

// Scene objects 0 to n - 1 with their centres and radii; records each hit test and answers it.
class CStubScene : public IShootScene
{
  public:
    const SSceneObject* TargetObject(uint32_t object) override
    {
        return object < m_Objects.size() ? &m_Objects[object] : nullptr;
    }
    bool HitTest(uint32_t object, float x, float y) override
    {
        m_Tested.emplace_back(object, x, y);
        return m_bHits;
    }
    void Add(float x, float y, float radius)
    {
        SSceneObject o{};
        o.m_vCentre[0] = x;
        o.m_vCentre[1] = y;
        o.m_fRadius = radius;
        m_Objects.push_back(o);
    }
    std::vector<SSceneObject> m_Objects;
    std::vector<std::tuple<uint32_t, float, float>> m_Tested;
    bool m_bHits = true;
};

SShootType Type(int32_t escape, int32_t hit, int32_t description = -1)
{
    SShootType t{};
    t.m_nEscapePoints = escape;
    t.m_nHitPoints = hit;
    t.m_nBurstShape = 2;
    t.m_wHitSound = 20;
    t.m_fFadeInSeconds = 0.5f;
    t.m_fFadeOutSeconds = 1.0f;
    t.m_nDescription = description;
    return t;
}

class ShootRulesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Four targets, objects 10 to 13 far apart, at (100 k, 50) relative to the view.
        for (uint32_t k = 0; k < 4; ++k)
        {
            SShootTarget t{};
            t.m_dwObject = 10 + k;
            t.m_dwEnabled = 1;
            t.m_vPosition[0] = 100.0f * float(k + 1);
            t.m_vPosition[1] = 50.0f;
            m_Level.m_Targets.push_back(t);
        }
        for (uint32_t k = 0; k < 14; ++k)
            m_Scene.Add(1000.0f * float(k), 0.0f, 30.0f);
        m_Step.m_nMinInterval = 2;
        m_Step.m_nMaxInterval = 6;
        m_Step.m_nWaveBound = 4;
        m_Step.m_nMinStay = 3;
        m_Step.m_nMaxStay = 7;
        m_Step.m_nNextStep = -1;
        m_Step.m_nNextLevel = 2;
        m_Step.m_nGoal = 10;
        m_Step.m_nSolvePoints = 4;
        m_Step.m_nLowerBound = -10;
        m_Step.m_fSolveSeconds = 2.0f;
        m_Step.m_wMoveSound = 7;
        m_Step.m_wMissSound = 8;
        m_Step.m_wGoalSound = 9;
        m_Step.m_Types = {Type(-2, 3), Type(-5, 0)};
        m_Step.m_TargetTypes = {0, 0, 1, 0};
        m_Step.m_nRestartText = 77;
        m_Step.m_wHintReward = 3;
        m_Rules.SetLevel(&m_Level);
        m_Rules.SetStep(&m_Step);
        m_Rules.SetScene(&m_Scene);
        const float offset[3] = {5.0f, 6.0f, 0.0f};
        m_Rules.SetViewOffset(offset);
        const float solveAt[3] = {80.0f, 706.0f, 0.0f};
        m_Rules.SetSolvePopupPosition(solveAt);
        m_Rules.Restart(true);
        m_Host.Take();
        // Waves that come unasked are empty.
        Script({0});
    }
    void TearDown() override
    {
        m_pScript.reset();
    }
    void Script(std::vector<uint32_t> values)
    {
        m_pScript.reset();
        m_pScript = std::make_unique<CScript>(std::move(values));
    }
    // Puts target in slot at state with progress t.
    void Live(uint32_t slot, uint8_t target, uint32_t state, float t = 1.0f, uint8_t stay = 2)
    {
        m_Rules.m_Slots[slot] = SShootSlot{target, t, stay, state};
    }
    uint32_t LiveCount() const
    {
        uint32_t n = 0;
        for (const SShootSlot& s : m_Rules.m_Slots)
            n += s.m_nTarget != kShootFreeSlot;
        return n;
    }

    CNotingHost m_Host;
    uint32_t m_dwMode = kMiniGameModePlaying;
    CShootRules m_Rules{m_Host, nullptr, m_dwMode};
    SShootLevel m_Level{};
    SShootStep m_Step{};
    CStubScene m_Scene;
    std::unique_ptr<CScript> m_pScript;
};

TEST_F(ShootRulesTest, ARestartClearsTheSlotsAndBringsTheFirstWaveAfterOneSecond)
{
    EXPECT_EQ(m_Rules.m_Slots.size(), 4u);
    EXPECT_EQ(LiveCount(), 0u);
    EXPECT_FLOAT_EQ(m_Rules.m_fWaveTimer, 30.0f);
    EXPECT_TRUE(m_Rules.IsShown(MINI_BUTTON_RESTART));
    EXPECT_TRUE(m_Rules.IsShown(MINI_BUTTON_SOLVE_CHARGING));
    EXPECT_FALSE(m_Rules.IsShown(MINI_BUTTON_SOLVE));
    // A partial restart leaves the charges' buttons as they are and fills the hint's timer.
    m_Rules.Show(MINI_BUTTON_SOLVE, true);
    m_Rules.m_nScore = 5;
    m_Rules.Restart(false);
    EXPECT_TRUE(m_Rules.IsShown(MINI_BUTTON_SOLVE));
    EXPECT_EQ(m_Rules.m_nScore, 0);
    EXPECT_EQ(m_Host.Take(), TJournal{"fill timer"});
}

TEST_F(ShootRulesTest, AWaveDrawsItsIntervalItsSizeAndForEachTargetASlotAndAStay)
{
    // Interval 2 + 0.5 x 4 = 4 s; size 2 of 4; target 1 in slot 3 staying 3 + floor(0.75 x 4) = 6 s, then
    // target 3 in slot 0 staying 3 s.
    Script({0x80000000u, Draw(2, 4), Draw(1, 4), Draw(3, 4), 0xC0000000u, Draw(3, 4), Draw(0, 4), 0});
    m_Rules.SpawnWave();
    EXPECT_EQ(m_pScript->Draws(), 8u);
    EXPECT_FLOAT_EQ(m_Rules.m_fWaveTimer, 120.0f);
    EXPECT_EQ(m_Rules.m_Slots[3].m_nTarget, 1);
    EXPECT_EQ(m_Rules.m_Slots[3].m_nStay, 6);
    EXPECT_EQ(m_Rules.m_Slots[3].m_dwState, SHOOT_APPEARING);
    EXPECT_FLOAT_EQ(m_Rules.m_Slots[3].m_fProgress, 0.0f);
    EXPECT_EQ(m_Rules.m_Slots[0].m_nTarget, 3);
    EXPECT_EQ(m_Rules.m_Slots[0].m_nStay, 3);
    EXPECT_EQ(LiveCount(), 2u);
}

TEST_F(ShootRulesTest, AWaveIsNoLargerThanTheFreeSlotsAndBoundsOfZeroAndOneBringNothing)
{
    // Two slots in a 2 x 1 grid, a size draw of 9 of 10: two targets.
    m_Step.m_bGridMode = 1;
    m_Step.m_nGridColumns = 2;
    m_Step.m_nGridRows = 1;
    m_Step.m_nWaveBound = 10;
    m_Rules.Restart(true);
    Script({0, Draw(9, 10), Draw(0, 4), Draw(0, 2), 0, Draw(1, 4), Draw(1, 2), 0});
    m_Rules.SpawnWave();
    EXPECT_EQ(LiveCount(), 2u);
    EXPECT_EQ(m_pScript->Draws(), 8u);

    for (uint8_t bound : {0, 1})
    {
        m_Step.m_nWaveBound = bound;
        m_Rules.Restart(true);
        Script({0, 0xFFFFFFFFu});
        m_Rules.SpawnWave();
        EXPECT_EQ(LiveCount(), 0u) << int(bound);
        EXPECT_EQ(m_pScript->Draws(), 2u);
    }
}

TEST_F(ShootRulesTest, ATargetOverlappingAShownOneIsDrawnAgainThreeTimesThenDropped)
{
    // Targets 0 and 1 lie 20 apart and reach 30: they cannot show together, wherever their slots are.
    m_Scene.m_Objects[11].m_vCentre[0] = m_Scene.m_Objects[10].m_vCentre[0] + 20.0f;
    Live(0, 0, SHOOT_SHOWN);
    Script({0, Draw(1, 4), Draw(1, 4), Draw(2, 4), Draw(1, 4), Draw(3, 4), Draw(1, 4), Draw(1, 4)});
    m_Rules.SpawnWave();
    EXPECT_EQ(m_pScript->Draws(), 8u);
    EXPECT_EQ(LiveCount(), 1u);

    // The third attempt draws a target far away.
    m_Rules.m_Slots = std::vector<SShootSlot>(4);
    Live(0, 0, SHOOT_SHOWN);
    Script({0, Draw(1, 4), Draw(1, 4), Draw(2, 4), Draw(1, 4), Draw(3, 4), Draw(2, 4), Draw(1, 4), 0});
    m_Rules.SpawnWave();
    EXPECT_EQ(m_pScript->Draws(), 9u);
    EXPECT_EQ(m_Rules.m_Slots[1].m_nTarget, 2);
}

TEST_F(ShootRulesTest, NoWaveBringsADisabledTarget)
{
    m_Level.m_Targets[0].m_dwEnabled = 0;
    m_Level.m_Targets[2].m_dwEnabled = 0;
    // Target draws 0, 2, 0 are drawn again until 3 comes.
    Script({0, Draw(1, 4), Draw(0, 4), Draw(2, 4), Draw(0, 4), Draw(3, 4), Draw(1, 4), 0});
    m_Rules.SpawnWave();
    EXPECT_EQ(m_Rules.m_Slots[1].m_nTarget, 3);
    // Many waves over the real draws of a long script: only targets 1 and 3 ever show.
    std::vector<uint32_t> noise(5000);
    uint32_t x = 12345;
    for (uint32_t& v : noise)
        v = x = x * 1664525u + 1013904223u;
    Script(noise);
    m_Rules.Restart(true);
    for (int frame = 0; frame < 3000; ++frame)
    {
        m_Rules.EndOfFrame(1.0f, false);
        for (const SShootSlot& s : m_Rules.m_Slots)
            ASSERT_TRUE(s.m_nTarget == kShootFreeSlot || s.m_nTarget == 1 || s.m_nTarget == 3);
    }
}

TEST_F(ShootRulesTest, ALevelWithoutAnEnabledTargetRunsWithoutHangingAndBringsNothing)
{
    for (SShootTarget& t : m_Level.m_Targets)
        t.m_dwEnabled = 0;
    Script({0x10000000u});
    for (int frame = 0; frame < 600; ++frame)
        m_Rules.EndOfFrame(1.0f, false);
    EXPECT_EQ(LiveCount(), 0u);
    EXPECT_GT(m_pScript->Draws(), 0u);
    EXPECT_LT(m_pScript->Draws(), 100u);

    // No target at all: no slot either, and still no hang.
    SShootLevel empty{};
    SShootStep step = m_Step;
    step.m_TargetTypes.clear();
    m_Rules.SetLevel(&empty);
    m_Rules.SetStep(&step);
    m_Rules.Restart(true);
    for (int frame = 0; frame < 600; ++frame)
        m_Rules.EndOfFrame(1.0f, false);
    EXPECT_TRUE(m_Rules.m_Slots.empty());
}

TEST_F(ShootRulesTest, ATargetFadesInStaysFadesOutAndEscapesWithItsPoints)
{
    Live(2, 1, SHOOT_APPEARING, 0.0f, 2);
    // Fade in 0.5 s: 15 ticks reach exactly 1, more pass it.
    m_Rules.StepSlots(7.5f);
    m_Rules.StepSlots(7.5f);
    EXPECT_EQ(m_Rules.m_Slots[2].m_dwState, SHOOT_APPEARING);
    m_Rules.StepSlots(7.5f);
    EXPECT_EQ(m_Rules.m_Slots[2].m_dwState, SHOOT_SHOWN);
    EXPECT_FLOAT_EQ(m_Rules.m_Slots[2].m_fProgress, 1.0f);
    // The stay of 2 s.
    m_Rules.StepSlots(60.0f);
    EXPECT_EQ(m_Rules.m_Slots[2].m_dwState, SHOOT_SHOWN);
    m_Rules.StepSlots(1.0f);
    EXPECT_EQ(m_Rules.m_Slots[2].m_dwState, SHOOT_LEAVING);
    // The fade out of 1 s, then the escape popup of -2 at the view offset plus the target's place.
    m_Rules.StepSlots(30.5f);
    EXPECT_EQ(m_Rules.m_Slots[2].m_nTarget, kShootFreeSlot);
    ASSERT_EQ(m_Rules.Popups().size(), 1u);
    const SScorePopup& popup = m_Rules.Popups()[0];
    EXPECT_EQ(popup.m_nPoints, -2);
    EXPECT_FLOAT_EQ(popup.m_fSeconds, 1.0f);
    EXPECT_FLOAT_EQ(popup.m_vPosition[0], 205.0f);
    EXPECT_FLOAT_EQ(popup.m_vPosition[1], 56.0f);

    // In door mode targets still finish leaving, without a popup.
    m_Rules.ClearPopups();
    Live(0, 0, SHOOT_LEAVING, 0.01f);
    Live(1, 2, SHOOT_LEAVING, 0.01f);
    m_dwMode = kMiniGameModeDoors;
    m_Rules.StepSlots(1.0f);
    m_dwMode = kMiniGameModePlaying;
    m_Rules.StepSlots(1.0f);
    EXPECT_EQ(LiveCount(), 0u);
    EXPECT_TRUE(m_Rules.Popups().empty());
}

TEST_F(ShootRulesTest, DurationsOfZeroOrNotFiniteEndTheirPhaseAtTheNextFrame)
{
    m_Step.m_Types[0].m_fFadeInSeconds = 0.0f;
    m_Step.m_Types[0].m_fFadeOutSeconds = std::numeric_limits<float>::quiet_NaN();
    Live(0, 0, SHOOT_APPEARING, 0.0f, 0);
    m_Rules.StepSlots(0.1f);
    EXPECT_EQ(m_Rules.m_Slots[0].m_dwState, SHOOT_SHOWN);
    m_Rules.StepSlots(0.1f); // a stay of 0 s
    EXPECT_EQ(m_Rules.m_Slots[0].m_dwState, SHOOT_LEAVING);
    m_Rules.StepSlots(0.1f);
    EXPECT_EQ(m_Rules.m_Slots[0].m_nTarget, kShootFreeSlot);
}

TEST_F(ShootRulesTest, FallingToTheLowerBoundRestartsTheGalleryAndStopsThePopupWalk)
{
    m_Step.m_nLowerBound = 0;
    const float at[3] = {};
    m_Rules.AddPopup(at, -5, 1.0f);
    m_Rules.AddPopup(at, -5, 1.0f);
    Live(1, 0, SHOOT_SHOWN);
    m_Rules.EndOfFrame(31.0f, false);
    EXPECT_TRUE(m_Rules.Popups().empty());
    EXPECT_EQ(m_Rules.m_nScore, 0);
    EXPECT_EQ(LiveCount(), 0u);
    EXPECT_EQ(m_Host.Take(), (TJournal{"text 77", "fill timer"}));

    // With the no-restart-text flag the gallery restarts without it.
    m_Step.m_bNoRestartText = 1;
    m_Rules.AddPopup(at, -1, 1.0f);
    m_Rules.EndOfFrame(31.0f, false);
    EXPECT_EQ(m_Host.Take(), TJournal{"fill timer"});
    // Above the bound nothing happens.
    m_Rules.AddPopup(at, 2, 1.0f);
    m_Rules.EndOfFrame(31.0f, false);
    EXPECT_EQ(m_Rules.m_nScore, 2);
    EXPECT_TRUE(m_Host.Take().empty());
}

TEST_F(ShootRulesTest, TheGoalFinishesTheGalleryOnceAndTheFinishRuleDoesNotWaitForTheLevelMenu)
{
    const float at[3] = {};
    m_Rules.AddPopup(at, 8, 1.0f);
    m_Rules.AddPopup(at, 8, 1.0f);
    m_Rules.AddPopup(at, 8, 2.0f);
    m_Rules.EndOfFrame(31.0f, false);
    EXPECT_EQ(m_Rules.m_nScore, 10); // capped at the goal
    EXPECT_EQ(m_Rules.m_bFinished, 1);
    EXPECT_EQ(m_Host.Take(), (TJournal{"sound 9", "hints 3"}));
    // The level menu coming does not hold the gallery.
    m_Host.m_nPending = 34;
    m_Rules.EndOfFrame(1.0f, false);
    EXPECT_EQ(m_Host.Take(), TJournal{"pending level 2"});
    // Finished, it does nothing more: no wave, no popup counted.
    const float timer = m_Rules.m_fWaveTimer;
    m_Rules.EndOfFrame(100.0f, false);
    EXPECT_FLOAT_EQ(m_Rules.m_fWaveTimer, timer);
    EXPECT_EQ(m_Rules.Popups().size(), 1u);
    EXPECT_TRUE(m_Host.Take().empty());
}

TEST_F(ShootRulesTest, AClickHitsANearTargetThatTheSceneConfirmsInStatesZeroToTwo)
{
    // Target 1 (object 11) shows at the view offset (5, 6) plus (200, 50).
    for (uint32_t state : {SHOOT_APPEARING, SHOOT_SHOWN, SHOOT_LEAVING})
    {
        SCOPED_TRACE(state);
        m_Rules.ClearPopups();
        m_Scene.m_Tested.clear();
        Live(0, 1, state, 0.4f);
        ASSERT_TRUE(m_Rules.ClickTarget(210.0f, 60.0f));
        ASSERT_EQ(m_Scene.m_Tested.size(), 1u);
        EXPECT_EQ(m_Scene.m_Tested[0], std::make_tuple(11u, 210.0f, 60.0f));
        EXPECT_EQ(m_Rules.m_Slots[0].m_dwState, SHOOT_HIT);
        // A shown target leaves from full; one still appearing keeps its fade.
        EXPECT_FLOAT_EQ(m_Rules.m_Slots[0].m_fProgress, state == SHOOT_SHOWN ? 1.0f : 0.4f);
        ASSERT_EQ(m_Rules.Popups().size(), 1u);
        EXPECT_EQ(m_Rules.Popups()[0].m_nPoints, 3);
        EXPECT_FLOAT_EQ(m_Rules.Popups()[0].m_vPosition[0], 205.0f);
        EXPECT_EQ(m_Host.Take(), (TJournal{"burst 210,60 texture 1 group 6 envelope 3 life 10", "sound 20"}));
    }
    // A hit target is not hit again: the click misses.
    m_Scene.m_Tested.clear();
    EXPECT_FALSE(m_Rules.ClickTarget(210.0f, 60.0f));
    EXPECT_TRUE(m_Scene.m_Tested.empty());
    EXPECT_EQ(m_Host.Take(), TJournal{"sound 8"});
}

TEST_F(ShootRulesTest, AClickBeyondTheRadiusOrOffTheObjectMisses)
{
    Live(0, 1, SHOOT_SHOWN);
    // 30 or more from the target's place: the scene is not asked.
    EXPECT_FALSE(m_Rules.ClickTarget(205.0f + 30.0f, 56.0f));
    EXPECT_TRUE(m_Scene.m_Tested.empty());
    // Near, but the scene says the point is off the object.
    m_Scene.m_bHits = false;
    EXPECT_FALSE(m_Rules.ClickTarget(205.0f + 29.0f, 56.0f));
    EXPECT_EQ(m_Scene.m_Tested.size(), 1u);
    EXPECT_EQ(m_Rules.m_Slots[0].m_dwState, SHOOT_SHOWN);
    EXPECT_EQ(m_Host.Take(), (TJournal{"sound 8", "sound 8"}));
    // A target type of 0 hit points: the burst and the sound, no popup.
    m_Scene.m_bHits = true;
    Live(1, 2, SHOOT_SHOWN);
    ASSERT_TRUE(m_Rules.ClickTarget(305.0f, 56.0f));
    EXPECT_TRUE(m_Rules.Popups().empty());
    EXPECT_EQ(m_Host.Take().size(), 2u);
    // Once finished, or in door mode, clicks are not taken at all.
    m_Rules.m_bFinished = 1;
    EXPECT_FALSE(m_Rules.ClickTarget(205.0f, 56.0f));
    EXPECT_TRUE(m_Host.Take().empty());
}

TEST_F(ShootRulesTest, InGridModeTargetsShowInTheirSlotsAndTheSceneIsAskedAtTheirOwnPlace)
{
    m_Step.m_bGridMode = 1;
    m_Step.m_nGridColumns = 3;
    m_Step.m_nGridRows = 2;
    m_Step.m_fGridOffset = 10.0f;
    m_Rules.Restart(true);
    ASSERT_TRUE(m_Rules.ComputeGrid(1024.0f, 768.0f, 100.0f, 1024.0f, 768.0f, 1024.0f, 768.0f));
    ASSERT_EQ(m_Rules.GridPositions().size(), 18u);
    // Step x = 1024 / 4 x 924 / 1024 = 231, step y = 768 / 3 = 256; slot 4 is column 1 of row 1.
    EXPECT_FLOAT_EQ(m_Rules.GridPositions()[0], 331.0f);
    EXPECT_FLOAT_EQ(m_Rules.GridPositions()[1], 266.0f);
    EXPECT_FLOAT_EQ(m_Rules.GridPositions()[12], 562.0f);
    EXPECT_FLOAT_EQ(m_Rules.GridPositions()[13], 522.0f);

    Live(4, 1, SHOOT_SHOWN);
    // The slot is at (562, 522), the target's own place (200, 50): the scene is asked at the click moved
    // back by (362, 472) and forward by the view offset (5, 6).
    ASSERT_TRUE(m_Rules.ClickTarget(570.0f, 530.0f));
    EXPECT_EQ(m_Scene.m_Tested.at(0), std::make_tuple(11u, 213.0f, 64.0f));
    EXPECT_FLOAT_EQ(m_Rules.Popups().at(0).m_vPosition[0], 562.0f);
    EXPECT_FLOAT_EQ(m_Rules.Popups().at(0).m_vPosition[1], 522.0f);
    // Near its own place but far from its slot: no hit.
    Live(4, 1, SHOOT_SHOWN);
    m_Scene.m_Tested.clear();
    EXPECT_FALSE(m_Rules.ClickTarget(205.0f, 56.0f));
    EXPECT_TRUE(m_Scene.m_Tested.empty());
    // A level of no size has no grid.
    EXPECT_FALSE(m_Rules.ComputeGrid(1024.0f, 768.0f, 100.0f, 0.0f, 768.0f, 1024.0f, 768.0f));
}

TEST_F(ShootRulesTest, TheButtonsRestartSolveAndSkip)
{
    const float at[3] = {};
    m_Rules.AddPopup(at, 5, 1.0f);
    ASSERT_TRUE(m_Rules.PressButton(MINI_BUTTON_RESTART));
    EXPECT_TRUE(m_Rules.Popups().empty());
    EXPECT_EQ(m_Host.Take(), (TJournal{"fill timer", "sound 7"}));

    m_Rules.Show(MINI_BUTTON_SOLVE, true);
    m_Rules.Show(MINI_BUTTON_SOLVE_CHARGING, false);
    ASSERT_TRUE(m_Rules.PressButton(MINI_BUTTON_SOLVE));
    EXPECT_FALSE(m_Rules.IsShown(MINI_BUTTON_SOLVE));
    EXPECT_TRUE(m_Rules.IsShown(MINI_BUTTON_SOLVE_CHARGING));
    EXPECT_FLOAT_EQ(m_Host.m_Countdowns[0], 1800.0f);
    ASSERT_EQ(m_Rules.Popups().size(), 1u);
    EXPECT_EQ(m_Rules.Popups()[0].m_nPoints, 4);
    EXPECT_FLOAT_EQ(m_Rules.Popups()[0].m_fSeconds, 2.0f);
    EXPECT_FLOAT_EQ(m_Rules.Popups()[0].m_vPosition[1], 706.0f);
    EXPECT_EQ(m_Host.Take(), TJournal{"sound 7"});
    // Solve points of 0 give no popup.
    m_Rules.ClearPopups();
    m_Step.m_nSolvePoints = 0;
    m_Rules.Solve();
    EXPECT_TRUE(m_Rules.Popups().empty());

    ASSERT_TRUE(m_Rules.PressButton(MINI_BUTTON_SKIP));
    EXPECT_EQ(m_Rules.m_bFinished, 1);
    EXPECT_FALSE(m_Rules.PressButton(MINI_BUTTON_RESTART));
    m_Rules.EndOfFrame(1.0f, false);
    EXPECT_EQ(m_Host.Take(), (TJournal{"sound 7", "pending level 2"}));
}

TEST_F(ShootRulesTest, TheTutorialDescribesEachTypeWithADescription)
{
    EXPECT_EQ(m_Rules.DescribedCount(), 0u);
    EXPECT_EQ(m_Rules.DescribedType(0), -1);
    m_Step.m_Types = {Type(0, 1, 40), Type(0, 1), Type(-1, 2, 41)};
    EXPECT_EQ(m_Rules.DescribedCount(), 2u);
    EXPECT_EQ(m_Rules.DescribedType(0), 0);
    EXPECT_EQ(m_Rules.DescribedType(1), 2);
    EXPECT_EQ(m_Rules.DescribedType(2), -1);
    for (uint32_t step = 24; step <= 32; ++step)
        EXPECT_EQ(CShootRules::IsTutorialStepPassed(step), step == 25 || step == 26) << step;
}

// ---- Saved state ----

TEST_F(ShootRulesTest, TheSavedBlockRoundTripsFieldByField)
{
    Live(1, 3, SHOOT_HIT, 0.25f, 5);
    m_Rules.m_nScore = -4;
    m_Step.m_nUnused26 = 6;
    m_Step.m_dwUnused27 = 0x01020304;
    m_Host.m_Countdowns[1] = 33.0f;
    const std::vector<uint8_t> bytes = Saved(m_Rules);
    ASSERT_EQ(bytes.size(), 4u * 16 + 4 + 1 + 4 + 1 + 4 + 1 + 6 + 8);
    const std::vector<uint8_t> slot1(bytes.begin() + 16, bytes.begin() + 32);
    EXPECT_EQ(slot1, (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0x80, 0x3E, 5, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(bytes[0], kShootFreeSlot);

    SShootStep other = m_Step;
    other.m_nRestartText = -1;
    other.m_nUnused26 = 0;
    other.m_dwUnused27 = 0;
    CNotingHost host;
    uint32_t mode = kMiniGameModePlaying;
    CShootRules restored(host, nullptr, mode);
    restored.SetLevel(&m_Level);
    restored.SetStep(&other);
    CBinaryReader r(bytes.data(), bytes.size());
    ASSERT_TRUE(restored.ReadState(r));
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(Saved(restored), bytes);
    // The step's restart text fields come back with the state.
    EXPECT_EQ(other.m_nRestartText, 77);
    EXPECT_EQ(other.m_dwUnused27, 0x01020304u);
    EXPECT_FLOAT_EQ(host.m_Countdowns[1], 33.0f);
}

TEST_F(ShootRulesTest, AHostileSavedBlockIsRefusedAndChangesNothing)
{
    const std::vector<uint8_t> good = Saved(m_Rules);
    struct SCase
    {
        const char* m_pName;
        size_t m_nAt;
        uint8_t m_nValue;
    } cases[] = {{"a target beyond the level", 16, 4}, {"a slot state of 4", 16 + 12, 4}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        std::vector<uint8_t> bytes = good;
        bytes[c.m_nAt] = c.m_nValue;
        m_Rules.m_nScore = 3;
        CBinaryReader r(bytes.data(), bytes.size());
        EXPECT_FALSE(m_Rules.ReadState(r));
        EXPECT_EQ(m_Rules.m_nScore, 3);
    }
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        CBinaryReader r(good.data(), cut);
        EXPECT_FALSE(m_Rules.ReadState(r)) << cut;
    }
}
} // namespace
