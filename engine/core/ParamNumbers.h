// Number parsing for parameter values and names. One integer parser for the whole engine: it saturates
// to the 32-bit range, so results never depend on the width of the host's long. Floats follow the C
// library's decimal grammar but never the process locale: a German desktop still reads "1.5" as 1.5.
#pragma once

#include <cstddef>
#include <cstdint>

// Skips blanks (space, \t, \n, \v, \f, \r), then reads an optional sign and decimal digits up to the first
// other character. Advances p past what it used and returns true when at least one digit was read; out is
// the value clamped to [INT32_MIN, INT32_MAX], or 0 when there were no digits (p is then left as it was).
bool ParseInt32(const char*& p, const char* end, int32_t& out);
bool ParseInt32(const char16_t*& p, const char16_t* end, int32_t& out);

// The C library's wide decimal conversion on a terminated value: 0 when it holds no number.
int32_t WStrToInt(const char16_t* s);

// Converts the longest prefix of s (after blanks) that reads as [sign] digits [. digits] [e|E [sign] digits]
// with at least one digit before the exponent, as the C library's conversion does in the "C" locale;
// "inf", "nan" and hexadecimal forms are not numbers here. 0.0 when there is none; an overflow gives
// +-HUGE_VAL. n bounds the characters looked at.
double StrToDouble(const char* s, size_t n);

// The low byte of each character of the terminated value, cut to the engine's 260-byte narrowing buffer,
// then StrToDouble.
double WStrToFloat(const char16_t* s);

// double -> float as the hardware does it (round to nearest, +-inf beyond the float range), without the
// undefined behaviour of converting an out-of-range value.
float DoubleToFloat(double v);
