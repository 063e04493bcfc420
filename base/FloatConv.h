// Float to integer conversions. Converting an out-of-range float directly is undefined behaviour in C++,
// so every such conversion in the engine goes through one of these two helpers.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

// Truncates toward zero and clamps to T's range; NaN gives 0, +inf the top of the range, -inf the bottom.
template <class T> T FloatToIntClamp(double v)
{
    static_assert(std::is_integral_v<T>, "integer target");
    if (std::isnan(v))
        return 0;
    // The limits as doubles: the top one may round up (2^63, 2^64), so the comparison is ">=".
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (v <= lo)
        return std::numeric_limits<T>::min();
    if (v >= hi)
        return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// Truncates toward zero and keeps the low bits of the integer, as a 32-bit x87 conversion followed by a
// narrowing store would; NaN and infinities give 0.
template <class T> T FloatToIntWrap(double v)
{
    static_assert(std::is_integral_v<T> && sizeof(T) <= 8, "integer target");
    if (!std::isfinite(v))
        return 0;
    double t = std::trunc(v);
    uint64_t bits;
    if (t > -9223372036854775808.0 && t < 9223372036854775808.0)
        bits = static_cast<uint64_t>(static_cast<int64_t>(t));
    else
    {
        // Reduce modulo 2^64 exactly (t is an integer, and fmod is exact).
        double m = std::fmod(t, 18446744073709551616.0);
        if (m < 0)
            m += 18446744073709551616.0;
        bits = m >= 18446744073709551616.0 ? 0 : static_cast<uint64_t>(m);
    }
    return static_cast<T>(bits);
}
