#include "engine/core/ParamNumbers.h"

#include "base/Text.h"

#include <charconv>
#include <cmath>
#include <locale.h>
#include <stdlib.h>
#include <string>

namespace
{
template <class C> bool IsBlank(C c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

template <class C> bool IsDigit(C c)
{
    return c >= '0' && c <= '9';
}

// end == nullptr: the text is terminated.
template <class C> bool More(const C* p, const C* end)
{
    return end ? p < end : *p != 0;
}

template <class C> bool ParseInt(const C*& p, const C* end, int32_t& out)
{
    out = 0;
    if (!p)
        return false;
    const C* s = p;
    while (More(s, end) && IsBlank(*s))
        ++s;
    bool negative = false;
    if (More(s, end) && (*s == '+' || *s == '-'))
        negative = *s++ == '-';
    if (!More(s, end) || !IsDigit(*s))
        return false;
    // Accumulate the magnitude in 64 bits and stop growing once it is past the 32-bit range.
    constexpr int64_t kLimit = int64_t(INT32_MAX) + 1;
    int64_t magnitude = 0;
    for (; More(s, end) && IsDigit(*s); ++s)
        if (magnitude <= kLimit)
            magnitude = magnitude * 10 + (*s - '0');
    if (negative)
        out = magnitude >= kLimit ? INT32_MIN : static_cast<int32_t>(-magnitude);
    else
        out = magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
    p = s;
    return true;
}

// The length of the decimal number at the start of s[0, n) (sign included), 0 when there is none.
size_t NumberLength(const char* s, size_t n)
{
    size_t i = 0;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && IsDigit(s[i]))
        ++i, ++digits;
    if (i < n && s[i] == '.')
    {
        ++i;
        while (i < n && IsDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E'))
    {
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < n && IsDigit(s[j]))
        {
            while (j < n && IsDigit(s[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}
} // namespace

bool ParseInt32(const char*& p, const char* end, int32_t& out)
{
    return ParseInt(p, end, out);
}

bool ParseInt32(const char16_t*& p, const char16_t* end, int32_t& out)
{
    return ParseInt(p, end, out);
}

int32_t WStrToInt(const char16_t* s)
{
    int32_t v = 0;
    ParseInt32(s, nullptr, v);
    return v;
}

double StrToDouble(const char* s, size_t n)
{
    if (!s)
        return 0.0;
    size_t i = 0;
    while (i < n && s[i] && IsBlank(s[i]))
        ++i;
    size_t limit = i;
    while (limit < n && s[limit])
        ++limit;
    size_t len = NumberLength(s + i, limit - i);
    if (len == 0)
        return 0.0;
    // Only the validated prefix reaches the converter, so its own extensions (inf, nan, hex) never apply.
    std::string number(s + i, len);
    if (locale_t c = CLocale())
        return strtod_l(number.c_str(), nullptr, c);
    const char* first = number.c_str();
    bool negative = *first == '-';
    if (*first == '+' || *first == '-')
        ++first;
    double v = 0.0;
    std::from_chars(first, number.c_str() + number.size(), v);
    return negative ? -v : v;
}

double WStrToFloat(const char16_t* s)
{
    char narrow[kMaxPathChars];
    WideToNarrow(s, narrow);
    return StrToDouble(narrow, sizeof narrow);
}

float DoubleToFloat(double v)
{
    // Half an ulp above FLT_MAX rounds to infinity (FLT_MAX's mantissa is odd, so the tie goes up).
    constexpr double kOverflow = 0x1.ffffffp+127;
    if (std::isnan(v))
        return std::nanf("");
    if (v >= kOverflow)
        return HUGE_VALF;
    if (v <= -kOverflow)
        return -HUGE_VALF;
    return static_cast<float>(v);
}
