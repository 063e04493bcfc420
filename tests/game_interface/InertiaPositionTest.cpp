// Drag inertia: the release speed from the recorded samples, with each sample's time scripted on the
// performance counter, and the glide that slows down by the decay ratio.
#include "game/interface/InertiaPosition.h"
#include "engine/core/3DMath.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/ParamText.h"
#include "engine/core/SharedInfos.h"
#include "platform/win32/KernelTestHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// One count per microsecond.
constexpr LONGLONG kFrequency = 1000000;

// Runs a CInertiaPosition on a scripted clock and the built-in game parameters. Tests move the
// pointer through DragAfter and EndAfter, then read the speed members directly.
class CInertiaTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The hook takes the address of m_Now, so adding to that field is what makes time pass. It
        // is set before Load so that the object starts on the scripted clock.
        kernel_test::SetPerformanceCounter(&m_Now, kFrequency);
        m_pInfos = std::make_unique<SSharedInfos>();
        InitSharedInfos(*m_pInfos);
        m_pInfos->m_p3DMath = &m_Math;
        m_pInfos->m_pGameParam = &m_GameParam;
        m_pInfos->m_dFrameDelta = 1.0;
        m_pInertia = std::make_unique<CInertiaPosition>(m_pInfos.get());
        ASSERT_EQ(m_pInertia->Load(), eOK);
    }
    void TearDown() override
    {
        m_pInertia->Unload();
        // Removed before the fixture dies, because the hook points at its m_Now field.
        kernel_test::SetPerformanceCounter(nullptr, 0);
    }
    // The pointer reaches (x, y) after the given microseconds.
    void DragAfter(LONGLONG microseconds, float x, float y)
    {
        // The clock moves first, so the sample taken by Drag carries the new time. x and y are
        // absolute positions, not movements.
        m_Now += microseconds;
        m_pInertia->Drag(x, y);
    }
    void EndAfter(LONGLONG microseconds, float x, float y)
    {
        m_Now += microseconds;
        m_pInertia->EndDrag(x, y);
    }

    // Members are destroyed in reverse order: the inertia object goes first, then the infos it was
    // given, then the math and parameters those point to.
    LONGLONG m_Now = 5000;
    C3DMath m_Math;
    CParamText m_GameParam{BuiltinGameParamText().data(), static_cast<uint32_t>(BuiltinGameParamText().size())};
    std::unique_ptr<SSharedInfos> m_pInfos;
    std::unique_ptr<CInertiaPosition> m_pInertia;
};

struct SMove
{
    LONGLONG m_nMicroseconds; // since the previous sample
    float m_fDx, m_fDy;
};

struct SReleaseCase
{
    const char* m_szName;
    // A case with n + 1 entries makes n samples; a single entry is a press and release with no
    // Drag call.
    std::vector<SMove> m_Moves; // the Drag calls, then the release's own movement last
    float m_fSpeedX, m_fSpeedY;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw bytes. It must stay in the namespace of SReleaseCase.
void PrintTo(const SReleaseCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

// The built-in test distance is 25; the speed is the mean movement x the mean interval in seconds x 30 over
// the ring's first n - 1 slots.
const SReleaseCase kReleaseCases[] = {
    {"AClickWithoutMovement", {{40000, 0.0f, 0.0f}}, 0.0f, 0.0f},
    {"OneSampleIsNoGlide", {{33333, 90.0f, 120.0f}, {33333, 0.0f, 0.0f}}, 0.0f, 0.0f},
    {"TwoSamplesGlideFromTheFirst",
     {{500000, 30.0f, 40.0f}, {100000, 300.0f, 300.0f}, {0, 0.0f, 0.0f}},
     450.0f,
     600.0f},
    // Slots 0 and 1: mean (20, 30) over 30000 us.
    {"ThreeSamplesGlideFromTheFirstTwo",
     {{20000, 30.0f, 40.0f}, {40000, 10.0f, 20.0f}, {10000, -500.0f, 900.0f}, {0, 0.0f, 0.0f}},
     18.0f,
     27.0f},
    // The fifth sample replaced the first in slot 0: slots 0, 1 and 2 hold the fifth, second and third.
    {"FiveSamplesGlideFromSlotsZeroToTwo",
     {{1, -900.0f, -900.0f},
      {20000, 10.0f, 20.0f},
      {20000, 20.0f, 40.0f},
      {1, 700.0f, 700.0f},
      {20000, 30.0f, 60.0f},
      {0, 0.0f, 0.0f}},
     12.0f,
     24.0f},
    {"AMeanOfExactlyTheTestDistanceIsNoGlide",
     {{100000, 15.0f, 20.0f}, {100000, 15.0f, 20.0f}, {0, 0.0f, 0.0f}},
     0.0f,
     0.0f},
    {"JustAboveTheTestDistanceGlides",
     {{100000, 15.0009765625f, 20.0f}, {100000, 15.0f, 20.0f}, {0, 0.0f, 0.0f}},
     45.0029296875f,
     60.0f},
};

class CReleaseSpeedTest : public CInertiaTest, public ::testing::WithParamInterface<SReleaseCase>
{
};

TEST_P(CReleaseSpeedTest, ComesFromTheRecordedSamples)
{
    const SReleaseCase& c = GetParam();
    float x = 100.0f, y = 200.0f;
    m_pInertia->BeginDrag(x, y);
    // Stops before the last entry, which goes to EndDrag below. The movements are summed into
    // absolute positions, starting away from the origin so that a position mistaken for a movement
    // would change the result.
    for (size_t i = 0; i + 1 < c.m_Moves.size(); ++i)
    {
        x += c.m_Moves[i].m_fDx;
        y += c.m_Moves[i].m_fDy;
        DragAfter(c.m_Moves[i].m_nMicroseconds, x, y);
    }
    const SMove& release = c.m_Moves.back();
    EndAfter(release.m_nMicroseconds, x + release.m_fDx, y + release.m_fDy);
    EXPECT_FLOAT_EQ(m_pInertia->m_fSpeedX, c.m_fSpeedX);
    EXPECT_FLOAT_EQ(m_pInertia->m_fSpeedY, c.m_fSpeedY);
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Samples, CReleaseSpeedTest, ::testing::ValuesIn(kReleaseCases),
                         [](const ::testing::TestParamInfo<SReleaseCase>& info) { return info.param.m_szName; });

// Drag k moves by (k, 2k) a millisecond after the one before.
class CLongDragTest : public CInertiaTest, public ::testing::WithParamInterface<int>
{
};

// The expected speed is rebuilt from the ring layout. With 1000 drags, slots 0 to 2 hold drags
// 997, 998 and 999: the mean is 998, so x is 998 x 0.001 x 30 = 29.94 and y twice that. With 257,
// slot 0 already holds drag 257 while slots 1 and 2 still hold 254 and 255.
TEST_P(CLongDragTest, GlidesFromItsLatestSamples)
{
    const int drags = GetParam();
    float x = 0.0f, y = 0.0f;
    m_pInertia->BeginDrag(x, y);
    for (int k = 1; k <= drags; ++k)
    {
        // The largest sums, 500500 and 1001000, are still exact in a float, so the differences
        // between positions give back k and 2k without rounding.
        x += static_cast<float>(k);
        y += static_cast<float>(2 * k);
        DragAfter(1000, x, y);
    }
    EndAfter(1000, x, y);
    // Drag k went to ring slot (k - 1) mod 4: slots 0 to 2 hold the latest drags there.
    float mean = 0.0f;
    for (int slot = 0; slot < 3; ++slot)
    {
        int k = drags;
        // Walks back from the last drag to the latest one stored in this slot, at most three
        // steps. It needs a full ring, so the drag counts must be at least 4.
        while ((k - 1) % 4 != slot)
            --k;
        mean += static_cast<float>(k) / 3.0f;
    }
    EXPECT_FLOAT_EQ(m_pInertia->m_fSpeedX, mean * 0.001f * 30.0f);
    EXPECT_FLOAT_EQ(m_pInertia->m_fSpeedY, 2.0f * mean * 0.001f * 30.0f);
    // Matters most at 256 drags, where a counter kept in eight bits would have wrapped to 0 and
    // looked like a drag without samples.
    EXPECT_NE(m_pInertia->m_nSampleCounter, 0);
}

// 255, 256 and 257 straddle the eight-bit limit; 1000 goes well past it.
INSTANTIATE_TEST_SUITE_P(Counts, CLongDragTest, ::testing::Values(255, 256, 257, 1000));

// The frame delta scales the returned step but not the decay, which follows each call. For x the
// steps are 10 x 1 = 10, then 9.5 x 2 = 19, then 9.025 x 0.5 = 4.5125.
TEST_F(CInertiaTest, EachStepShrinksByTheRatioOncePerCallWhateverTheFrame)
{
    m_pInertia->m_fSpeedX = 10.0f;
    m_pInertia->m_fSpeedY = -4.0f;
    const double deltas[] = {1.0, 2.0, 0.5};
    float kept = 1.0f;
    for (double delta : deltas)
    {
        m_pInfos->m_dFrameDelta = delta;
        const D3DVECTOR step = m_pInertia->GetStep();
        EXPECT_FLOAT_EQ(step.x, 10.0f * kept * static_cast<float>(delta));
        EXPECT_FLOAT_EQ(step.y, -4.0f * kept * static_cast<float>(delta));
        EXPECT_EQ(step.z, 0.0f);
        kept *= 0.95f;
    }
    m_pInertia->Stop();
    const D3DVECTOR still = m_pInertia->GetStep();
    EXPECT_EQ(still.x, 0.0f);
    EXPECT_EQ(still.y, 0.0f);
}

TEST_F(CInertiaTest, ANewDragOrAMoveEndsTheGlide)
{
    m_pInertia->m_fSpeedX = m_pInertia->m_fSpeedY = 3.0f;
    m_pInertia->BeginDrag(0.0f, 0.0f);
    EXPECT_EQ(m_pInertia->m_fSpeedX, 0.0f);
    // Set again because BeginDrag has just cleared it; this time Drag must do the clearing.
    m_pInertia->m_fSpeedX = m_pInertia->m_fSpeedY = 3.0f;
    DragAfter(10, 1.0f, 1.0f);
    EXPECT_EQ(m_pInertia->m_fSpeedX, 0.0f);
    EXPECT_EQ(m_pInertia->m_fSpeedY, 0.0f);
}

// The test distance tells the two sources apart: 25 from the built-in text, 30 when the key is
// absent. The decay ratio is 0.95 either way.
TEST_F(CInertiaTest, TheKeysComeFromTheGameTextWithTheirCodeDefaults)
{
    EXPECT_FLOAT_EQ(m_pInertia->m_fDecayRatio, 0.95f);
    EXPECT_FLOAT_EQ(m_pInertia->m_fTestDistance, 25.0f);
    EXPECT_FLOAT_EQ(m_pInertia->m_fSpeedFactor, 30.0f);
    const char empty[] = "[DRAGGING_INERTIA]\n";
    // The size leaves out the terminating null of the literal.
    CParamText none(empty, sizeof empty - 1);
    m_pInfos->m_pGameParam = &none;
    CInertiaPosition defaults(m_pInfos.get());
    ASSERT_EQ(defaults.Load(), eOK);
    EXPECT_FLOAT_EQ(defaults.m_fDecayRatio, 0.95f);
    EXPECT_FLOAT_EQ(defaults.m_fTestDistance, 30.0f);
    // The local text dies with this test body, while TearDown still uses the infos, so they must
    // point back at the fixture's own text.
    m_pInfos->m_pGameParam = &m_GameParam;
}

// The moves are about 141 long, well over the test distance. With a stopwatch the first sample
// would give 100 x 0.001 x 30 = 3 on each axis, so the zeros come from its absence. TearDown
// unloads again, so Unload has to accept a second call.
TEST_F(CInertiaTest, WithoutItsStopwatchNothingGlides)
{
    m_pInertia->Unload();
    m_pInertia->BeginDrag(0.0f, 0.0f);
    DragAfter(1000, 100.0f, 100.0f);
    DragAfter(1000, 200.0f, 200.0f);
    EndAfter(1000, 300.0f, 300.0f);
    EXPECT_EQ(m_pInertia->m_fSpeedX, 0.0f);
    EXPECT_EQ(m_pInertia->m_fSpeedY, 0.0f);
}
} // namespace
