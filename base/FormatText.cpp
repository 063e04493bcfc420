/*
 * Expands printf-style formats into a caller's fixed buffer, as UTF-16 or 8-bit text, from an
 * array of tagged arguments instead of C varargs. Format walks the text, gathers flags, width,
 * precision and length modifiers into an SConversion, takes arguments in order and passes them to
 * the emitter for their kind. Characters go through Output, which drops what does not fit and
 * keeps room for the terminating zero. An argument of the wrong kind is used up but prints
 * nothing, so the conversions after it still line up.
 */
#include "base/FormatText.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace
{
using EKind = SFormatArg::EKind;

// Widths and precisions come from data; nothing wider than this can matter to any buffer we format into.
constexpr int kMaxWidth = 1 << 16;
// Also sizes the text buffer in EmitFloat, so the two have to change together.
constexpr int kMaxFloatPrecision = 500;

// A bounded cursor over the caller's buffer. Writes past the end are dropped silently, so emitters
// need no length checks of their own.
template <class CharT> struct Output
{
    CharT* buffer;
    size_t capacity;
    size_t length = 0;

    bool Full() const
    {
        // Keeps the last slot for the terminator. Adding to length, not subtracting from capacity,
        // avoids wrapping at capacity 0.
        return length + 1 >= capacity;
    }
    void Put(CharT c)
    {
        if (!Full())
            buffer[length++] = c;
    }
    void Pad(long long n, CharT c)
    {
        // Stopping when full bounds the work by the buffer, however large the requested width is.
        for (; n > 0 && !Full(); --n)
            buffer[length++] = c;
    }
};

struct SConversion
{
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    // -1 means no precision was given, which differs from 0: an integer 0 prints as "0" without
    // one and as nothing with precision 0.
    int precision = -1;
    int intBits = 32;      // width of an integer conversion
    int charWidth = 0;     // -1 forced 8-bit (h), 1 forced UTF-16 (l, w), 0 by the conversion letter
    bool hasLength = false;
};

// Leaves p after the last digit and returns 0 when there are none, so "%.f" means precision 0.
template <class CharT> int ParseNumber(const CharT*& p)
{
    long long n = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Digits are still skipped once the limit is reached, but no longer added, so a long run
        // of them cannot overflow n.
        if (n < kMaxWidth)
            n = n * 10 + (*p - '0');
        ++p;
    }
    return static_cast<int>(n < kMaxWidth ? n : kMaxWidth);
}

// Integer value of an Int argument, cut to the conversion's width and sign-extended when signed.
uint64_t IntBits(const SFormatArg& a, int bits, bool asSigned, bool* negative)
{
    uint64_t v = a.u;
    // A 64-bit value is left alone, since shifting by 64 would be undefined.
    if (bits < 64)
    {
        uint64_t mask = (uint64_t(1) << bits) - 1;
        v &= mask;
        // Fills the upper bits from the sign bit: with 8 bits, 0xFF becomes 64 one bits, which is
        // -1, while 0x7F stays 127.
        if (asSigned && (v >> (bits - 1)) & 1)
            v |= ~mask;
    }
    *negative = asSigned && static_cast<int64_t>(v) < 0;
    return v;
}

// Lays out one integer as spaces, sign, prefix, zeros and digits, with left-aligned padding at the
// end. The caller passes the magnitude and the sign separately.
template <class CharT> void EmitDigits(Output<CharT>& out, const SConversion& s, uint64_t magnitude, bool negative, int base,
                                       bool upper, bool isSignedConv, bool pointerStyle)
{
    char digits[72];
    int nd = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    uint64_t m = magnitude;
    // Produces the lowest digit first, so the digits are printed backwards at the end. Zero yields
    // no digits here; minDigits supplies its "0".
    while (m)
    {
        digits[nd++] = set[m % base];
        m /= base;
    }
    int precision = s.precision;
    if (pointerStyle)
        precision = int(sizeof(void*) * 2);
    int minDigits = precision < 0 ? 1 : precision;
    if (minDigits > kMaxWidth)
        minDigits = kMaxWidth;

    char sign = 0;
    if (negative)
        sign = '-';
    else if (isSignedConv && s.plus)
        sign = '+';
    else if (isSignedConv && s.space)
        sign = ' ';
    const char* prefix = "";
    // Zero gets no hexadecimal prefix, as in C.
    if (s.alt && magnitude != 0 && base == 16)
        prefix = upper ? "0X" : "0x";
    int zeros = minDigits > nd ? minDigits - nd : 0;
    // In octal, '#' guarantees a leading zero, unless precision already added one: 8 prints as
    // "010", and 0 with precision 0 still prints "0".
    if (s.alt && base == 8 && zeros == 0 && (nd == 0 || digits[nd - 1] != '0'))
        zeros = 1;
    long long body = (sign ? 1 : 0) + static_cast<long long>(strlen(prefix)) + zeros + nd;
    long long pad = s.width > body ? s.width - body : 0;
    // '-' or an explicit precision cancels the '0' flag, so "%06.3d" of 5 gives three spaces and
    // "005".
    bool zeroPad = s.zero && !s.left && s.precision < 0;

    if (!s.left && !zeroPad)
        out.Pad(pad, CharT(' '));
    if (sign)
        out.Put(CharT(sign));
    for (const char* q = prefix; *q; ++q)
        out.Put(CharT(*q));
    // Width zeros follow the sign and prefix. For "%#06x" of 255 the body is 4 long and pad is 2,
    // giving "0x00ff".
    if (zeroPad)
        out.Pad(pad, CharT('0'));
    out.Pad(zeros, CharT('0'));
    while (nd)
        out.Put(CharT(digits[--nd]));
    if (s.left)
        out.Pad(pad, CharT(' '));
}

// Rebuilds the conversion as a small 8-bit format and leaves the digits to snprintf, then widens
// the result into the output type.
template <class CharT> void EmitFloat(Output<CharT>& out, const SConversion& s, double value, char conv)
{
    // Created once on first use and kept for the life of the process. If creation fails, the
    // current locale is used.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char fmt[32];
    int k = 0;
    fmt[k++] = '%';
    if (s.left)
        fmt[k++] = '-';
    if (s.plus)
        fmt[k++] = '+';
    if (s.space)
        fmt[k++] = ' ';
    if (s.alt)
        fmt[k++] = '#';
    if (s.zero)
        fmt[k++] = '0';
    fmt[k++] = '*';
    fmt[k++] = '.';
    fmt[k++] = '*';
    fmt[k++] = conv;
    fmt[k] = 0;
    // With these caps the text fits: the widest field is 4096, and the longest fixed number has a
    // sign, 309 digits, a point and 500 decimals.
    int width = s.width < 4096 ? s.width : 4096;
    int precision = s.precision < 0 ? 6 : (s.precision > kMaxFloatPrecision ? kMaxFloatPrecision : s.precision);
    char text[4096 + kMaxFloatPrecision + 400];
    // The process locale must not change the decimal point: format in the C locale.
    locale_t old = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
    int n = snprintf(text, sizeof text, fmt, width, precision, value);
    // uselocale affects only the calling thread, whose previous locale has to be put back before
    // returning.
    if (cLocale)
        uselocale(old);
    if (n < 0)
        return;
    // snprintf returns the length it wanted, which may exceed what it stored.
    if (static_cast<size_t>(n) >= sizeof text)
        n = sizeof text - 1;
    for (int i = 0; i < n; ++i)
        out.Put(CharT(static_cast<unsigned char>(text[i])));
}

// A string argument, written in the output's character type (UTF-16 <-> 8-bit by zero extension / low byte).
template <class CharT> void EmitString(Output<CharT>& out, const SConversion& s, const SFormatArg& a, bool wantWide)
{
    static const char kNull[] = "(null)";
    const char16_t* ws = nullptr;
    const char* ns = nullptr;
    size_t len;
    // A null string prints as "(null)" and obeys width and precision like other text, so "%.3s"
    // gives "(nu".
    if (a.kind == EKind::NullPtr || (a.kind == EKind::WStr && !a.ws) || (a.kind == EKind::NStr && !a.ns))
    {
        ns = kNull;
        len = sizeof kNull - 1;
    }
    else if (wantWide)
    {
        ws = a.ws;
        len = a.len;
        // npos marks a zero-terminated string whose length is still unknown. With an explicit
        // length, zero characters inside the text are counted and copied.
        if (len == std::u16string_view::npos)
        {
            len = 0;
            // Bounded scan: a precision limits what we look at.
            while ((s.precision < 0 || len < static_cast<size_t>(s.precision)) && ws[len])
                ++len;
        }
    }
    else
    {
        ns = a.ns;
        len = a.len;
        if (len == std::string_view::npos)
        {
            len = 0;
            while ((s.precision < 0 || len < static_cast<size_t>(s.precision)) && ns[len])
                ++len;
        }
    }
    if (s.precision >= 0 && len > static_cast<size_t>(s.precision))
        len = static_cast<size_t>(s.precision);
    long long pad = s.width > static_cast<long long>(len) ? s.width - static_cast<long long>(len) : 0;
    // The '0' flag pads strings with zeros here, but only on the left.
    if (!s.left)
        out.Pad(pad, CharT(s.zero ? '0' : ' '));
    for (size_t i = 0; i < len && !out.Full(); ++i)
    {
        // ws stays null for narrow text and for "(null)". Going to 8 bits keeps the low byte, so
        // 0x0141 becomes 0x41, "A".
        if (ws)
            out.Put(sizeof(CharT) == 1 ? CharT(ws[i] & 0xFF) : CharT(ws[i]));
        else
            out.Put(CharT(static_cast<unsigned char>(ns[i])));
    }
    if (s.left)
        out.Pad(pad, CharT(' '));
}

template <class CharT>
int Format(CharT* buffer, size_t capacity, const CharT* format, const SFormatArg* args, size_t count)
{
    // Without room for even a terminator nothing can be written, so the buffer is left untouched.
    if (!buffer || capacity == 0)
        return 0;
    Output<CharT> out{buffer, capacity};
    const bool wideFormat = sizeof(CharT) == 2;
    size_t next = 0;
    // Gives null once the arguments run out; conversions that need one then print nothing.
    auto take = [&]() -> const SFormatArg* { return next < count ? &args[next++] : nullptr; };

    const CharT* p = format;
    // A null format ends up as an empty string. A full buffer ends the walk, so later conversions
    // are not even parsed.
    while (p && *p && !out.Full())
    {
        if (*p != '%')
        {
            out.Put(*p++);
            continue;
        }
        ++p;
        SConversion s;
        bool widthOk = true;
        for (;; ++p)
        {
            if (*p == '-')
                s.left = true;
            else if (*p == '+')
                s.plus = true;
            else if (*p == ' ')
                s.space = true;
            else if (*p == '#')
                s.alt = true;
            else if (*p == '0')
                s.zero = true;
            else
                break;
        }
        if (*p == '*')
        {
            ++p;
            const SFormatArg* w = take();
            // A missing or non-integer '*' argument suppresses the conversion through widthOk, yet
            // the value argument is still taken below, which keeps later ones in step.
            if (w && w->kind == EKind::Int)
            {
                bool neg;
                int64_t v = static_cast<int64_t>(IntBits(*w, 32, true, &neg));
                // As in C, a negative width means left alignment: -5 gives width 5. Negating in 64
                // bits also handles the lowest 32-bit value.
                if (v < 0)
                {
                    s.left = true;
                    v = -v;
                }
                s.width = static_cast<int>(v < kMaxWidth ? v : kMaxWidth);
            }
            else
                widthOk = false;
        }
        else
            s.width = ParseNumber(p);
        if (*p == '.')
        {
            ++p;
            if (*p == '*')
            {
                ++p;
                const SFormatArg* w = take();
                if (w && w->kind == EKind::Int)
                {
                    bool neg;
                    int64_t v = static_cast<int64_t>(IntBits(*w, 32, true, &neg));
                    // A negative precision counts as not given.
                    s.precision = v < 0 ? -1 : static_cast<int>(v < kMaxWidth ? v : kMaxWidth);
                }
                else
                    widthOk = false;
            }
            else
                s.precision = ParseNumber(p);
        }
        // Length modifiers, Windows and C99 spellings.
        for (bool more = true; more;)
        {
            switch (*p)
            {
            case 'h':
                // For "hh" this steps over the first h, and the ++p below passes the second.
                s.intBits = (p[1] == 'h') ? (++p, 8) : 16;
                s.charWidth = -1;
                s.hasLength = true;
                ++p;
                break;
            case 'l':
                if (p[1] == 'l')
                {
                    ++p;
                    s.intBits = 64;
                }
                else
                    s.intBits = 32; // long is 32 bits in the formats we read
                s.charWidth = 1;
                s.hasLength = true;
                ++p;
                break;
            case 'w':
                s.charWidth = 1;
                ++p;
                break;
            case 'L':
            case 'q':
            case 'j':
            case 'z':
            case 't':
                s.intBits = 64;
                s.hasLength = true;
                ++p;
                break;
            case 'I':
                // The tests run left to right and stop at the first mismatch, so a format ending
                // after 'I' is not read beyond its terminator. A bare 'I' takes the size of a
                // pointer.
                if (p[1] == '6' && p[2] == '4')
                    s.intBits = 64, p += 3;
                else if (p[1] == '3' && p[2] == '2')
                    s.intBits = 32, p += 3;
                else
                    s.intBits = int(sizeof(void*) * 8), ++p;
                s.hasLength = true;
                break;
            default:
                more = false;
            }
        }
        CharT conv = *p;
        // The format ended inside a conversion, so the unfinished part prints nothing.
        if (!conv)
            break;
        ++p;
        switch (conv)
        {
        case '%':
            out.Put(CharT('%'));
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            const SFormatArg* a = take();
            if (!a || a->kind != EKind::Int || !widthOk)
                break;
            bool isSignedConv = conv == 'd' || conv == 'i';
            bool negative;
            uint64_t v = IntBits(*a, s.intBits, isSignedConv, &negative);
            // Negates in unsigned arithmetic, which also works for the lowest 64-bit value: its
            // magnitude 2^63 does not fit int64_t.
            uint64_t magnitude = negative ? (~v + 1) : v;
            int base = (conv == 'x' || conv == 'X') ? 16 : (conv == 'o' ? 8 : 10);
            EmitDigits(out, s, magnitude, negative, base, conv == 'X', isSignedConv, false);
            break;
        }
        case 'c':
        case 'C': {
            const SFormatArg* a = take();
            if (!a || a->kind != EKind::Int || !widthOk)
                break;
            // Without a modifier, 'c' means the format's own character type and 'C' the other one;
            // 's' and 'S' follow the same rule.
            bool wideChar = s.charWidth ? s.charWidth > 0 : ((conv == 'c') == wideFormat);
            unsigned v = static_cast<unsigned>(a->u & (wideChar ? 0xFFFF : 0xFF));
            if (sizeof(CharT) == 1)
                v &= 0xFF;
            long long pad = s.width > 1 ? s.width - 1 : 0;
            if (!s.left)
                out.Pad(pad, CharT(' '));
            // A zero character is left out so it cannot end the text early; its padding is still
            // written.
            if (v)
                out.Put(CharT(v));
            if (s.left)
                out.Pad(pad, CharT(' '));
            break;
        }
        case 's':
        case 'S': {
            const SFormatArg* a = take();
            if (!a || !widthOk)
                break;
            bool wantWide = s.charWidth ? s.charWidth > 0 : ((conv == 's') == wideFormat);
            // The argument's string type must match the one the conversion asks for. A null
            // pointer carries no type and suits both.
            bool ok = a->kind == EKind::NullPtr || (wantWide ? a->kind == EKind::WStr : a->kind == EKind::NStr);
            if (ok)
                EmitString(out, s, *a, wantWide);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            const SFormatArg* a = take();
            if (!a || a->kind != EKind::Float || !widthOk)
                break;
            EmitFloat(out, s, a->d, static_cast<char>(conv));
            break;
        }
        case 'p': {
            const SFormatArg* a = take();
            if (!a || !widthOk)
                break;
            const void* ptr;
            // String arguments also print as addresses; integers and floats print nothing.
            if (a->kind == EKind::Pointer)
                ptr = a->p;
            else if (a->kind == EKind::NullPtr)
                ptr = nullptr;
            else if (a->kind == EKind::WStr)
                ptr = a->ws;
            else if (a->kind == EKind::NStr)
                ptr = a->ns;
            else
                break;
            SConversion ps = s;
            // '#' would add a prefix to non-null pointers only. Without it each pointer has the
            // same digit count, 16 for 64-bit pointers, with null as all zeros.
            ps.alt = false;
            EmitDigits(out, ps, reinterpret_cast<uintptr_t>(ptr), false, 16, true, false, true);
            break;
        }
        case 'n':
            // Never writes through an argument; it only uses one up, as C would.
            take();
            break;
        default:
            // Unknown conversion: nothing printed, nothing consumed.
            break;
        }
    }
    // Output kept this slot free. The result counts characters stored, not those wanted as
    // snprintf does, so a cut text returns at most capacity - 1.
    buffer[out.length] = 0;
    return static_cast<int>(out.length);
}
} // namespace

int FormatTextArgs(char16_t* buffer, size_t capacity, const char16_t* format, const SFormatArg* args, size_t count)
{
    return Format<char16_t>(buffer, capacity, format, args, count);
}

int FormatTextArgsA(char* buffer, size_t capacity, const char* format, const SFormatArg* args, size_t count)
{
    return Format<char>(buffer, capacity, format, args, count);
}
