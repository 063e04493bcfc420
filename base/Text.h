// UTF-16 text helpers. Engine strings are char16_t; UTF-8 appears only at the edges
// (host file names, SDL, libcurl), and 8-bit text comes from data files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Names and paths live in fixed buffers of this many characters, terminator included.
constexpr size_t kMaxPathChars = 260;

// Length of a terminated string; 0 for null.
size_t WStrLen(const char16_t* s);
// Length, looking at no more than cap characters.
size_t WStrNLen(const char16_t* s, size_t cap);
// Copies src into dst (cap characters, terminator included), truncating; returns the characters copied.
// A null src copies an empty string; cap 0 writes nothing.
size_t WStrCopy(char16_t* dst, size_t cap, const char16_t* src);
// Copies at most n characters of src.
size_t WStrCopyN(char16_t* dst, size_t cap, const char16_t* src, size_t n);
// Appends src to the terminated string in dst, truncating; returns the new length.
size_t WStrCat(char16_t* dst, size_t cap, const char16_t* src);
// Ordinal comparison by code unit (<0, 0, >0); null sorts as empty.
int WStrCompare(const char16_t* a, const char16_t* b);
// The same, ASCII letters compared without case.
int WStrCompareNoCase(const char16_t* a, const char16_t* b);
// Compares at most n characters.
int WStrNCompare(const char16_t* a, const char16_t* b, size_t n);
int WStrNCompareNoCase(const char16_t* a, const char16_t* b, size_t n);

template <size_t N> inline size_t WStrCopy(char16_t (&dst)[N], const char16_t* src)
{
    return WStrCopy(dst, N, src);
}
template <size_t N> inline size_t WStrCat(char16_t (&dst)[N], const char16_t* src)
{
    return WStrCat(dst, N, src);
}

// 8-bit counterparts for names read from data files.
size_t StrLenA(const char* s);
size_t StrCopyA(char* dst, size_t cap, const char* src);
int StrCompareNoCaseA(const char* a, const char* b);

inline char ToLowerAsciiA(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

inline char16_t ToLowerAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
inline char16_t ToUpperAscii(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// UTF-8 <-> UTF-16. Malformed input becomes U+FFFD; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
std::string Utf16ToUtf8(const char16_t* s);
// Bounded forms: always terminate, never split a sequence at the capacity; return the units written.
size_t Utf8ToUtf16(char16_t* dst, size_t cap, const char* src);
size_t Utf16ToUtf8(char* dst, size_t cap, const char16_t* src);

// The engine's widening of names from data files: each byte sign-extended to 16 bits
// (0x80..0xFF become 0xFF80..0xFFFF), then a terminator. false when src did not fit whole in cap
// characters (dst then holds what fits, terminated); a caller that needs the whole text checks it.
bool NarrowToWide(const char* src, char16_t* dst, size_t cap);
template <size_t N> inline bool NarrowToWide(const char* src, char16_t (&dst)[N])
{
    return NarrowToWide(src, dst, N);
}
// The engine's narrowing: the low byte of every character, then a zero byte. false when src was cut, as above.
bool WideToNarrow(const char16_t* src, char* dst, size_t cap);
template <size_t N> inline bool WideToNarrow(const char16_t* src, char (&dst)[N])
{
    return WideToNarrow(src, dst, N);
}
// The same narrowing of the whole text, however long (null gives an empty string).
std::string WideToNarrow(const char16_t* src);
// Widening of parameter-file text: each byte zero-extended (0x80..0xFF stay 0x0080..0x00FF).
// Copies n bytes (or up to a zero byte when n is npos) and terminates.
size_t BytesToWide(const char* src, size_t n, char16_t* dst, size_t cap);
