#include "engine/core/Random.h"

#include "engine/core/SharedInfos.h"
#include "platform/win32/KernelTestHooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

TEST(Random, MatchesTheStandardMersenneTwister)
{
    auto infos = std::make_unique<SSharedInfos>();
    InitSharedInfos(*infos);
    RandomSeed(infos.get(), 5489);
    std::mt19937 reference(5489);
    uint32_t v = 0;
    for (int i = 0; i < 10000; ++i)
    {
        v = RandomNext(infos.get());
        ASSERT_EQ(v, reference()) << i;
    }
    EXPECT_EQ(v, 4123659995u); // the 10,000th value
}

TEST(Random, WindowsRuntimeSequence)
{
    CrtSrand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected)
        EXPECT_EQ(CrtRand(), e);
}

TEST(Random, SeedZeroComesFromTheTickCount)
{
    auto a = std::make_unique<SSharedInfos>(), b = std::make_unique<SSharedInfos>();
    DWORD ticks = 1;
    kernel_test::SetTickCount(&ticks);
    RandomSeed(a.get(), 0);
    kernel_test::SetTickCount(nullptr);
    RandomSeed(b.get(), 41); // srand(1) then rand() gives 41
    EXPECT_EQ(RandomNext(a.get()), RandomNext(b.get()));
}

TEST(Random, RangeAndFractionStayInBounds)
{
    auto infos = std::make_unique<SSharedInfos>();
    RandomSeed(infos.get(), 7);
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_LT(RandomRange(infos.get(), 5), 5u);
        float f = RandomFloat(infos.get());
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
    }
}
