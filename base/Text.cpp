#include "base/Text.h"

size_t WStrLen(const char16_t* s)
{
    if (!s)
        return 0;
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

size_t WStrNLen(const char16_t* s, size_t cap)
{
    if (!s)
        return 0;
    size_t n = 0;
    while (n < cap && s[n])
        ++n;
    return n;
}

size_t WStrCopyN(char16_t* dst, size_t cap, const char16_t* src, size_t n)
{
    if (!dst || cap == 0)
        return 0;
    size_t i = 0;
    if (src)
        for (; i + 1 < cap && i < n && src[i]; ++i)
            dst[i] = src[i];
    dst[i] = 0;
    return i;
}

size_t WStrCopy(char16_t* dst, size_t cap, const char16_t* src)
{
    return WStrCopyN(dst, cap, src, static_cast<size_t>(-1));
}

size_t WStrCat(char16_t* dst, size_t cap, const char16_t* src)
{
    if (!dst || cap == 0)
        return 0;
    size_t len = WStrNLen(dst, cap);
    if (len >= cap) // unterminated: terminate at the last slot
    {
        dst[cap - 1] = 0;
        return cap - 1;
    }
    return len + WStrCopy(dst + len, cap - len, src);
}

static int Compare(const char16_t* a, const char16_t* b, size_t n, bool noCase)
{
    static const char16_t empty[1] = {0};
    if (!a)
        a = empty;
    if (!b)
        b = empty;
    for (size_t i = 0; i < n; ++i)
    {
        char16_t ca = noCase ? ToLowerAscii(a[i]) : a[i];
        char16_t cb = noCase ? ToLowerAscii(b[i]) : b[i];
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
    return 0;
}

int WStrCompare(const char16_t* a, const char16_t* b)
{
    return Compare(a, b, static_cast<size_t>(-1), false);
}
int WStrCompareNoCase(const char16_t* a, const char16_t* b)
{
    return Compare(a, b, static_cast<size_t>(-1), true);
}
int WStrNCompare(const char16_t* a, const char16_t* b, size_t n)
{
    return Compare(a, b, n, false);
}
int WStrNCompareNoCase(const char16_t* a, const char16_t* b, size_t n)
{
    return Compare(a, b, n, true);
}

size_t StrLenA(const char* s)
{
    if (!s)
        return 0;
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

size_t StrCopyA(char* dst, size_t cap, const char* src)
{
    if (!dst || cap == 0)
        return 0;
    size_t i = 0;
    if (src)
        for (; i + 1 < cap && src[i]; ++i)
            dst[i] = src[i];
    dst[i] = 0;
    return i;
}

int StrCompareNoCaseA(const char* a, const char* b)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (size_t i = 0;; ++i)
    {
        const unsigned char ca = static_cast<unsigned char>(ToLowerAsciiA(a[i]));
        const unsigned char cb = static_cast<unsigned char>(ToLowerAsciiA(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

// ---- UTF-8 / UTF-16 ----

namespace
{
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point from [p, end); advances p. Malformed sequences yield U+FFFD and consume
// the bytes that were examined up to the fault (at least one).
char32_t DecodeUtf8(const unsigned char*& p, const unsigned char* end)
{
    unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra;
    char32_t cp, min;
    if ((c & 0xE0) == 0xC0)
        extra = 1, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0)
        extra = 2, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0)
        extra = 3, cp = c & 0x07, min = 0x10000;
    else
        return kReplacement;
    for (int i = 0; i < extra; ++i)
    {
        if (p == end || (*p & 0xC0) != 0x80)
            return kReplacement;
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kReplacement;
    return cp;
}

// Decodes one code point from UTF-16; a lone surrogate yields U+FFFD.
char32_t DecodeUtf16(const char16_t*& p, const char16_t* end)
{
    char16_t c = *p++;
    if (c < 0xD800 || c > 0xDFFF)
        return c;
    if (c <= 0xDBFF && p != end && *p >= 0xDC00 && *p <= 0xDFFF)
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
    return kReplacement;
}

size_t EncodeUtf8(char32_t cp, char out[4])
{
    if (cp < 0x80)
    {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800)
    {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

size_t EncodeUtf16(char32_t cp, char16_t out[2])
{
    if (cp < 0x10000)
    {
        out[0] = char16_t(cp);
        return 1;
    }
    cp -= 0x10000;
    out[0] = char16_t(0xD800 + (cp >> 10));
    out[1] = char16_t(0xDC00 + (cp & 0x3FF));
    return 2;
}
} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    auto p = reinterpret_cast<const unsigned char*>(utf8.data());
    auto end = p + utf8.size();
    char16_t units[2];
    while (p != end)
        out.append(units, EncodeUtf16(DecodeUtf8(p, end), units));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    const char16_t* p = utf16.data();
    const char16_t* end = p + utf16.size();
    char bytes[4];
    while (p != end)
        out.append(bytes, EncodeUtf8(DecodeUtf16(p, end), bytes));
    return out;
}

std::string Utf16ToUtf8(const char16_t* s)
{
    return Utf16ToUtf8(std::u16string_view(s ? s : u"", WStrLen(s)));
}

size_t Utf8ToUtf16(char16_t* dst, size_t cap, const char* src)
{
    if (!dst || cap == 0)
        return 0;
    size_t n = 0;
    if (src)
    {
        auto p = reinterpret_cast<const unsigned char*>(src);
        auto end = p + StrLenA(src);
        char16_t units[2];
        while (p != end)
        {
            size_t k = EncodeUtf16(DecodeUtf8(p, end), units);
            if (n + k + 1 > cap)
                break;
            for (size_t i = 0; i < k; ++i)
                dst[n++] = units[i];
        }
    }
    dst[n] = 0;
    return n;
}

size_t Utf16ToUtf8(char* dst, size_t cap, const char16_t* src)
{
    if (!dst || cap == 0)
        return 0;
    size_t n = 0;
    if (src)
    {
        const char16_t* p = src;
        const char16_t* end = src + WStrLen(src);
        char bytes[4];
        while (p != end)
        {
            size_t k = EncodeUtf8(DecodeUtf16(p, end), bytes);
            if (n + k + 1 > cap)
                break;
            for (size_t i = 0; i < k; ++i)
                dst[n++] = bytes[i];
        }
    }
    dst[n] = 0;
    return n;
}

bool NarrowToWide(const char* src, char16_t* dst, size_t cap)
{
    if (!dst || cap == 0)
        return false;
    size_t i = 0;
    if (src)
        for (; i + 1 < cap && src[i]; ++i)
            dst[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(src[i])));
    dst[i] = 0;
    return !src || !src[i];
}

bool WideToNarrow(const char16_t* src, char* dst, size_t cap)
{
    if (!dst || cap == 0)
        return false;
    size_t i = 0;
    if (src)
        for (; i + 1 < cap && src[i]; ++i)
            dst[i] = static_cast<char>(src[i] & 0xFF);
    dst[i] = 0;
    return !src || !src[i];
}

std::string WideToNarrow(const char16_t* src)
{
    std::string narrow(WStrLen(src), '\0');
    for (size_t i = 0; i < narrow.size(); ++i)
        narrow[i] = static_cast<char>(src[i] & 0xFF);
    return narrow;
}

size_t BytesToWide(const char* src, size_t n, char16_t* dst, size_t cap)
{
    if (!dst || cap == 0)
        return 0;
    size_t i = 0;
    if (src)
        for (; i + 1 < cap && i < n && (n != static_cast<size_t>(-1) || src[i]); ++i)
            dst[i] = static_cast<unsigned char>(src[i]);
    dst[i] = 0;
    return i;
}
