#include "engine/core/SharedInfos.h"
#include "engine/core/Timer.h"
#include "engine/core/TimerFactor.h"
#include "platform/win32/KernelTestHooks.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Drives the performance counter by hand for the length of a test.
class FakeCounter : public testing::Test
{
  protected:
    void SetUp() override
    {
        kernel_test::SetPerformanceCounter(&m_Now, 3000000); // 3 MHz
        m_pInfos = std::make_unique<SSharedInfos>();
        InitSharedInfos(*m_pInfos);
    }
    void TearDown() override
    {
        kernel_test::SetPerformanceCounter(nullptr, 0);
    }
    LONGLONG m_Now = 1000;
    std::unique_ptr<SSharedInfos> m_pInfos;
};
} // namespace

TEST_F(FakeCounter, FrameDeltaCountsThirtiethsOfASecond)
{
    CTimerFactor clock(m_pInfos.get());
    ASSERT_EQ(clock.Init(), eOK);

    m_Now += 3000000 / 15; // 1/15 s
    clock.Update();
    EXPECT_DOUBLE_EQ(m_pInfos->m_dFrameDelta, 2.0);
    EXPECT_DOUBLE_EQ(m_pInfos->m_dFps, 15.0);

    clock.Update(); // no time passed: delta 0, frame rate kept
    EXPECT_DOUBLE_EQ(m_pInfos->m_dFrameDelta, 0.0);
    EXPECT_DOUBLE_EQ(m_pInfos->m_dFps, 15.0);

    m_Now = 100000; // the counter went backwards: count from 0
    clock.Update();
    EXPECT_DOUBLE_EQ(m_pInfos->m_dFrameDelta, 100000.0 / 100000.0);
    EXPECT_DOUBLE_EQ(m_pInfos->m_dFps, 30.0);
}

TEST_F(FakeCounter, InitFailsWithoutACounter)
{
    kernel_test::SetPerformanceCounter(&m_Now, 3000000, true);
    CTimerFactor clock(m_pInfos.get());
    EXPECT_EQ(clock.Init(), eFAILED);
}

TEST_F(FakeCounter, StopwatchCountsMicroseconds)
{
    CTimer timer;
    timer.Start();
    m_Now += 3 * 2500; // 2.5 ms at 3 counts per microsecond
    EXPECT_EQ(timer.Elapsed(), 2500);
    m_Now = 30; // went backwards: the reading itself
    EXPECT_EQ(timer.Elapsed(), 10);
}

TEST_F(FakeCounter, StopwatchWithASlowCounterStillMeasures)
{
    kernel_test::SetPerformanceCounter(&m_Now, 32768); // below 1 MHz: no whole counts per microsecond
    CTimer timer;
    timer.Start();
    m_Now += 32768;
    EXPECT_EQ(timer.Elapsed(), 1000000);
}
