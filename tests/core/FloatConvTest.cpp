#include "base/FloatConv.h"

#include <gtest/gtest.h>

TEST(FloatConv, ClampTruncatesAndSaturates)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FloatToIntClamp<uint8_t>(254.9), 254);
    EXPECT_EQ(FloatToIntClamp<uint8_t>(300.0), 255);
    EXPECT_EQ(FloatToIntClamp<uint8_t>(-5.0), 0);
    EXPECT_EQ(FloatToIntClamp<int32_t>(-2.7), -2);
    EXPECT_EQ(FloatToIntClamp<int32_t>(1e20), INT32_MAX);
    EXPECT_EQ(FloatToIntClamp<int32_t>(inf), INT32_MAX);
    EXPECT_EQ(FloatToIntClamp<int32_t>(-inf), INT32_MIN);
    EXPECT_EQ(FloatToIntClamp<int64_t>(9.3e18), INT64_MAX);
    EXPECT_EQ(FloatToIntClamp<uint16_t>(std::nan("")), 0);
}

TEST(FloatConv, WrapKeepsTheLowBits)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FloatToIntWrap<uint8_t>(255.9), 255);
    EXPECT_EQ(FloatToIntWrap<uint8_t>(256.0), 0);
    EXPECT_EQ(FloatToIntWrap<uint8_t>(257.5), 1);
    EXPECT_EQ(FloatToIntWrap<uint8_t>(-1.0), 255);
    EXPECT_EQ(FloatToIntWrap<int16_t>(40000.0), static_cast<int16_t>(40000 - 65536));
    EXPECT_EQ(FloatToIntWrap<uint32_t>(4294967296.0 + 5.0), 5u);
    EXPECT_EQ(FloatToIntWrap<uint64_t>(4.0 * 18446744073709551616.0 + 16384.0), 16384u);
    EXPECT_EQ(FloatToIntWrap<uint8_t>(inf), 0);
    EXPECT_EQ(FloatToIntWrap<uint8_t>(-inf), 0);
    EXPECT_EQ(FloatToIntWrap<int32_t>(std::nan("")), 0);
}
