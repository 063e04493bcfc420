// What every mini-game's rules share: the release rounding, the durations, the two charges with their
// bursts, the finish rule and the score popups, on a noting host.
#include "MiniGameTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using namespace minigame_tests;

// The fixture puts one rules object on a host that notes calls as text. The host and the mode are
// declared before the rules because members are built in that order and the rules are handed both.
class CMiniGameRulesTest : public ::testing::Test
{
  protected:
    CFakeHost m_Host;
    // Shared with the rules, not copied: a test that changes it changes how m_Rules behaves from
    // the next call on.
    uint32_t m_dwMode = kMiniGameModePlaying;
    CMiniGameRules m_Rules{m_Host, nullptr, m_dwMode, 6};
};

// The jigsaw's line shifts and hole slides round their releases the same way.
TEST(ReleaseStepsTest, HalvesGoDownAndAtMostHalfACellMovesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Quotients are rounded to the nearest whole cell with halves going towards zero: 60 / 40 is
    // 1.5 and gives 1, 100 / 40 is 2.5 and gives 2, while 102 / 40 is 2.55 and gives 3. A cell
    // size of zero or less and a NaN offset move nothing, and a quotient too large for a float
    // saturates at INT32_MAX.
    const struct
    {
        float offset, cell;
        int32_t steps;
    } cases[] = {
        {20.0f, 40.0f, 0},  {-20.0f, 40.0f, 0},  {21.0f, 40.0f, 1},  {60.0f, 40.0f, 1},  {-60.0f, 40.0f, -1},
        {64.0f, 40.0f, 2},  {-64.0f, 40.0f, -2}, {100.0f, 40.0f, 2}, {102.0f, 40.0f, 3}, {0.0f, 40.0f, 0},
        {10.0f, 0.0f, 0},   {10.0f, -5.0f, 0},   {nan, 40.0f, 0},    {1e30f, 1e-30f, INT32_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReleaseSteps(c.offset, c.cell), c.steps) << c.offset << " over cells of " << c.cell;
}

TEST(PhaseStepTest, ADurationThatIsNoPositiveNumberEndsThePhaseAtTheNextFrame)
{
    // The step is the share of the phase passed, with dt in thirtieths of a second: 3 / (30 * 0.5)
    // is 0.2.
    EXPECT_FLOAT_EQ(PhaseStep(1.0f, 1.0f), 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(PhaseStep(3.0f, 0.5f), 0.2f);
    const float inf = std::numeric_limits<float>::infinity();
    // A dt of 0 is tried too, because 0 / 0 would be NaN, and an infinite duration would otherwise
    // give a step of 0 and a phase that never ends.
    for (float seconds : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), inf, -inf})
        for (float dt : {0.0f, 1.0f})
            EXPECT_EQ(PhaseStep(dt, seconds), inf) << seconds << " seconds, dt " << dt;
}

TEST_F(CMiniGameRulesTest, AChargeThatReachesZeroShowsItsButtonWithABurstAtItsPlace)
{
    // The two charges run out on different updates: 3 lands exactly on 0 at the third, 4.5 passes
    // below 0 at the fifth.
    m_Host.m_Charges[MINI_GAME_SOLVE] = 3.0f;
    m_Host.m_Charges[MINI_GAME_SKIP] = 4.5f;
    m_Rules.ResetButtons(true);
    m_Rules.StartCountdowns();
    EXPECT_TRUE(m_Rules.IsShown(MINI_BUTTON_SOLVE_CHARGING) && m_Rules.IsShown(MINI_BUTTON_SKIP_CHARGING));
    m_Rules.UpdateCharges(1.0f);
    m_Rules.UpdateCharges(1.0f);
    EXPECT_TRUE(m_Host.m_Calls.empty());
    // Exactly 0: the solve button comes.
    m_Rules.UpdateCharges(1.0f);
    EXPECT_EQ(m_Host.m_Countdowns[MINI_GAME_SOLVE], 0.0f);
    EXPECT_TRUE(m_Rules.IsShown(MINI_BUTTON_SOLVE));
    EXPECT_FALSE(m_Rules.IsShown(MINI_BUTTON_SOLVE_CHARGING));
    // The place agrees with MiniGameButton: 0.95 of the width and the 0.77 row on a screen of 1000
    // by 1000.
    EXPECT_EQ(m_Host.m_Calls, (std::vector<std::string>{"burst 950,770 texture 1 group 6 envelope 3 life 20"}));
    // Below 0: the skip button, its countdown left at 0.
    m_Rules.UpdateCharges(1.0f);
    // Four updates leave 0.5 of the skip charge, so the solve burst is still the only call.
    EXPECT_TRUE(m_Host.m_Calls.size() == 1);
    m_Rules.UpdateCharges(1.0f);
    EXPECT_EQ(m_Host.m_Countdowns[MINI_GAME_SKIP], 0.0f);
    EXPECT_TRUE(m_Rules.IsShown(MINI_BUTTON_SKIP));
    EXPECT_FALSE(m_Rules.IsShown(MINI_BUTTON_SKIP_CHARGING));
    EXPECT_EQ(m_Host.m_Calls.back(), "burst 950,890 texture 1 group 6 envelope 3 life 20");
    // Each only once.
    for (int i = 0; i < 10; ++i)
        m_Rules.UpdateCharges(1.0f);
    EXPECT_EQ(m_Host.m_Calls.size(), 2u);
}

TEST_F(CMiniGameRulesTest, AChargeOfZeroNeverCounts)
{
    // Zero means no charging at all, not a charge that is already full, so the charging button
    // stays up however long the game runs.
    m_Host.m_Charges[MINI_GAME_SOLVE] = 0.0f; // SOLVE_CHARGE_MINUTES 0
    m_Rules.ResetButtons(true);
    m_Rules.StartCountdowns();
    for (int i = 0; i < 100; ++i)
        m_Rules.UpdateCharges(1.0f);
    EXPECT_TRUE(m_Rules.IsShown(MINI_BUTTON_SOLVE_CHARGING));
    EXPECT_FALSE(m_Rules.IsShown(MINI_BUTTON_SOLVE));
    // Only bursts at the solve button's place are looked at, since this test does not set the skip
    // charge.
    EXPECT_EQ(m_Host.Calls("burst 950,770"), std::vector<std::string>{});
}

TEST_F(CMiniGameRulesTest, TheFinishRuleMovesOnOnceWhenNothingHoldsIt)
{
    // Game mode 2 wins over everything else. Otherwise a next level goes before a next step, as
    // the row with step 1 and level 2 shows, and with neither of them the mode turns to doors
    // without a call to the host.
    const struct
    {
        uint32_t gameMode;
        int32_t nextStep, nextLevel;
        // A busy count other than 0 holds the rule. So does 34 as the state or as the pending
        // state, but only while waitsForMenu is true.
        int32_t levelBusy, closeUpBusy, state, pending;
        bool finished, held, waitsForMenu;
        const char* call; // "" none
        uint32_t mode;
    } cases[] = {
        {0, -1, 2, 0, 0, 33, 0, true, false, true, "pending level 2", kMiniGameModePlaying},
        {1, 1, 2, 0, 0, 33, 0, true, false, true, "pending level 2", kMiniGameModePlaying},
        {0, -1, 3, 0, 0, 33, 0, true, false, true, "last step done", kMiniGameModePlaying}, // the level count
        {0, 1, -1, 0, 0, 33, 0, true, false, true, "pending step 1", kMiniGameModePlaying},
        {0, -1, -1, 0, 0, 33, 0, true, false, true, "", kMiniGameModeDoors},
        {2, 1, 2, 0, 0, 33, 0, true, false, true, "more bonus", kMiniGameModePlaying},
        {2, -1, -1, 0, 0, 33, 0, true, false, true, "more bonus", kMiniGameModePlaying},
        // What holds it.
        {0, 1, -1, 0, 0, 33, 0, false, false, true, "", kMiniGameModePlaying},
        {0, 1, -1, 0, 0, 33, 0, true, true, true, "", kMiniGameModePlaying},
        {0, 1, -1, 3, 0, 33, 0, true, false, true, "", kMiniGameModePlaying},
        {0, 1, -1, 0, 1, 33, 0, true, false, true, "", kMiniGameModePlaying},
        {0, 1, -1, 0, 0, 34, 0, true, false, true, "", kMiniGameModePlaying},
        {0, 1, -1, 0, 0, 33, 34, true, false, true, "", kMiniGameModePlaying},
        // The shooting gallery does not wait for the level menu.
        {0, 1, -1, 0, 0, 34, 34, true, false, false, "pending step 1", kMiniGameModePlaying},
    };
    for (const auto& c : cases)
    {
        // Each row gets its own host, mode and rules, so that neither noted calls nor the
        // once-only mark carries over from the row before.
        CFakeHost host;
        uint32_t mode = kMiniGameModePlaying;
        CMiniGameRules rules(host, nullptr, mode, 6);
        host.m_dwMode = c.gameMode;
        host.m_nLevelBusy = c.levelBusy;
        host.m_nCloseUpBusy = c.closeUpBusy;
        host.m_nState = c.state;
        host.m_nPending = c.pending;
        rules.m_bFinished = c.finished;
        // Frames until the world has moved: the rule acts in the first only.
        for (int frame = 0; frame < 3; ++frame)
            if (rules.FinishRuleHolds(c.held, c.waitsForMenu))
                rules.RunFinishRule(c.nextStep, c.nextLevel);
        const std::vector<std::string> expected =
            *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{};
        // Three frames were run, so a rule that acted in each would have noted its call three
        // times.
        EXPECT_EQ(host.m_Calls, expected) << "mode " << c.gameMode << " step " << c.nextStep << " level "
                                          << c.nextLevel << " state " << c.state << "/" << c.pending;
        EXPECT_EQ(mode, c.mode);
        // A new step lets it act again.
        rules.RearmFinishRule();
        // Rows that expect no call are left out of the second run, so their total stays at 0,
        // while the others go from one call to two.
        if (*c.call && rules.FinishRuleHolds(c.held, c.waitsForMenu))
            rules.RunFinishRule(c.nextStep, c.nextLevel);
        EXPECT_EQ(host.m_Calls.size(), expected.size() * 2);
    }
}

TEST_F(CMiniGameRulesTest, APopupCountsWhenItsLifeEndsAndTheOnesAfterAChangeWait)
{
    // At 7.5 ticks a step, a popup of one second loses 7.5 / 30 = 0.25 of its life each time and
    // one of two seconds loses 0.125.
    const float at[3] = {10.0f, 20.0f, 0.0f};
    m_Rules.AddPopup(at, 30, 1.0f);
    m_Rules.AddPopup(at, 40, 1.0f);
    m_Rules.AddPopup(at, 5, 2.0f);
    int32_t score = 0, tests = 0;
    // Answers true for the first popup that ends and false afterwards, and counts how often it was
    // asked.
    const auto changed = [&] { return ++tests == 1; };
    // One second (four steps of 7.5 ticks) brings the life to 0, which is not yet below.
    for (int step = 0; step < 4; ++step)
        m_Rules.StepPopups(7.5f, score, 60, changed);
    EXPECT_EQ(score, 0);
    // An assert rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(m_Rules.Popups().size(), 3u);
    // Quarters and eighths are exact in binary, so the lives can be compared without a tolerance.
    EXPECT_EQ(m_Rules.Popups()[0].m_fLife, 0.0f);
    EXPECT_EQ(m_Rules.Popups()[2].m_fLife, 0.5f);
    // The first ends and reports a change: the second waits a frame.
    m_Rules.StepPopups(7.5f, score, 60, changed);
    EXPECT_EQ(score, 30);
    EXPECT_EQ(m_Rules.Popups().size(), 2u);
    m_Rules.StepPopups(7.5f, score, 60, changed);
    // 30 + 40 would be 70.
    EXPECT_EQ(score, 60) << "capped at the goal";
    EXPECT_EQ(m_Rules.Popups().size(), 1u);
    // In door mode nothing is tested.
    m_dwMode = kMiniGameModeDoors;
    for (int step = 0; step < 4; ++step)
        m_Rules.StepPopups(7.5f, score, 60, changed);
    EXPECT_TRUE(m_Rules.Popups().empty());
    // The two tests are those of the first two popups; the third ran out in door mode without
    // asking.
    EXPECT_EQ(tests, 2);
}

TEST_F(CMiniGameRulesTest, APopupOfNoDurationEndsAtTheNextFrame)
{
    const float at[3] = {};
    for (float seconds : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        m_Rules.AddPopup(at, 7, seconds);
        int32_t score = 0;
        // With a dt of 0 only the bad duration itself can end the popup.
        m_Rules.StepPopups(0.0f, score, 100, [] { return false; });
        EXPECT_EQ(score, 7) << seconds;
        EXPECT_TRUE(m_Rules.Popups().empty()) << seconds;
    }
}

TEST(MiniGameScoreTest, PointsStayWithinTheRangeAndTheCap)
{
    EXPECT_EQ(CMiniGameRules::AddPoints(5, 10, 100), 15);
    EXPECT_EQ(CMiniGameRules::AddPoints(95, 10, 100), 100);
    // There is a cap but no floor at 0: a penalty can take the score negative.
    EXPECT_EQ(CMiniGameRules::AddPoints(5, -10, 100), -5);
    EXPECT_EQ(CMiniGameRules::AddPoints(INT32_MAX - 1, 10, INT32_MAX), INT32_MAX);
    EXPECT_EQ(CMiniGameRules::AddPoints(INT32_MIN + 1, -10, 0), INT32_MIN);
    // The cast comes before the multiplication so that the product is formed in 64 bits; points of
    // that size must reach the cap, not wrap round.
    EXPECT_EQ(CMiniGameRules::AddPoints(0, int64_t(65025) * INT32_MAX, 50), 50);
}

TEST(BoardGeometryTest, ACellIsHitStrictlyInsideItsRectangle)
{
    // The offset adds to the origin, so three columns of 40 span x from 110 to 230 and two rows
    // span y from 50 to 130.
    SBoardGeometry g = SquareCells(40.0f);
    g.m_fOriginX = 100.0f;
    g.m_fOriginY = 50.0f;
    g.m_fOffsetX = 10.0f;
    // Started at 9, outside the board, so that a result of 0 shows the hit really wrote them.
    uint32_t c = 9, r = 9;
    EXPECT_TRUE(g.HitCell(111.0f, 51.0f, 3, 2, c, r));
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(r, 0u);
    EXPECT_TRUE(g.HitCell(229.0f, 129.0f, 3, 2, c, r));
    EXPECT_EQ(c, 2u);
    EXPECT_EQ(r, 1u);
    // In turn: the left edge, the line between columns 0 and 1, the line between the two rows,
    // past the right edge and below the bottom.
    for (auto [x, y] : {std::pair{110.0f, 60.0f}, {150.0f, 60.0f}, {160.0f, 90.0f}, {231.0f, 60.0f}, {120.0f, 131.0f}})
        EXPECT_FALSE(g.HitCell(x, y, 3, 2, c, r)) << x << "," << y;
    float centre[3];
    g.CellCentre(2, 1, centre);
    // 110 + 2.5 * 40 across and 50 + 1.5 * 40 down.
    EXPECT_EQ(centre[0], 210.0f);
    EXPECT_EQ(centre[1], 110.0f);
    float x = 500.0f, y = -3.0f;
    g.Clamp(x, y, 3, 2);
    // A point outside is brought to the board's outline, here its top right corner.
    EXPECT_EQ(x, 230.0f);
    EXPECT_EQ(y, 50.0f);
}
} // namespace
