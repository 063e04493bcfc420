// The engine's one printf-style formatter. Formats follow the Windows meaning of conversions:
// in a UTF-16 format "%s" is a UTF-16 string and "%S" an 8-bit one; in an 8-bit format the reverse.
// Every conversion is checked against the argument actually passed: an argument of another class,
// or a missing one, prints nothing. So a format taken from data (string tables) cannot crash us.
// Output always terminates and is truncated to the capacity; the result is the length written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

struct SFormatArg
{
    enum class EKind : uint8_t
    {
        Int,      // any integer, bool, character or enum type
        Float,    // float or double
        WStr,     // UTF-16 string
        NStr,     // 8-bit string
        Pointer,  // any other pointer
        NullPtr,  // nullptr: a null string or a null pointer
    };
    EKind kind;
    bool isSigned;
    union {
        uint64_t u;
        double d;
        const char16_t* ws;
        const char* ns;
        const void* p;
    };
    size_t len; // string length in units; npos for a terminated string
};

namespace format_detail
{
template <class> inline constexpr bool kUnsupported = false;

template <class T> SFormatArg Make(const T& v)
{
    using D = std::decay_t<T>;
    SFormatArg a{};
    a.len = std::u16string_view::npos;
    if constexpr (std::is_same_v<D, bool>)
    {
        a.kind = SFormatArg::EKind::Int;
        a.u = v ? 1 : 0;
    }
    else if constexpr (std::is_enum_v<D>)
    {
        using U = std::underlying_type_t<D>;
        a.kind = SFormatArg::EKind::Int;
        a.isSigned = std::is_signed_v<U>;
        a.u = static_cast<uint64_t>(static_cast<U>(v));
    }
    else if constexpr (std::is_integral_v<D>)
    {
        a.kind = SFormatArg::EKind::Int;
        a.isSigned = std::is_signed_v<D>;
        if constexpr (std::is_signed_v<D>)
            a.u = static_cast<uint64_t>(static_cast<int64_t>(v));
        else
            a.u = static_cast<uint64_t>(v);
    }
    else if constexpr (std::is_floating_point_v<D>)
    {
        a.kind = SFormatArg::EKind::Float;
        a.d = static_cast<double>(v);
    }
    else if constexpr (std::is_same_v<D, const char16_t*> || std::is_same_v<D, char16_t*>)
    {
        a.kind = SFormatArg::EKind::WStr;
        a.ws = v;
    }
    else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>)
    {
        a.kind = SFormatArg::EKind::NStr;
        a.ns = v;
    }
    else if constexpr (std::is_same_v<D, std::u16string> || std::is_same_v<D, std::u16string_view>)
    {
        a.kind = SFormatArg::EKind::WStr;
        a.ws = v.data();
        a.len = v.size();
    }
    else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>)
    {
        a.kind = SFormatArg::EKind::NStr;
        a.ns = v.data();
        a.len = v.size();
    }
    else if constexpr (std::is_same_v<D, std::nullptr_t>)
    {
        a.kind = SFormatArg::EKind::NullPtr;
    }
    else if constexpr (std::is_pointer_v<D>)
    {
        a.kind = SFormatArg::EKind::Pointer;
        a.p = (const void*)(v); // any object or function pointer, printed as an address
    }
    else
    {
        static_assert(kUnsupported<D>, "FormatText: unsupported argument type");
    }
    return a;
}
} // namespace format_detail

// The non-template cores: formats with an argument array.
int FormatTextArgs(char16_t* buffer, size_t capacity, const char16_t* format, const SFormatArg* args, size_t count);
int FormatTextArgsA(char* buffer, size_t capacity, const char* format, const SFormatArg* args, size_t count);

template <class... A> int FormatText(char16_t* buffer, size_t capacity, const char16_t* format, const A&... args)
{
    if constexpr (sizeof...(A) == 0)
        return FormatTextArgs(buffer, capacity, format, nullptr, 0);
    else
    {
        const SFormatArg packed[] = {format_detail::Make(args)...};
        return FormatTextArgs(buffer, capacity, format, packed, sizeof...(A));
    }
}

template <size_t N, class... A> int FormatText(char16_t (&buffer)[N], const char16_t* format, const A&... args)
{
    return FormatText(buffer, N, format, args...);
}

// The 8-bit twin: "%s" an 8-bit string, "%S" a UTF-16 one (narrowed to its low bytes).
template <class... A> int FormatTextA(char* buffer, size_t capacity, const char* format, const A&... args)
{
    if constexpr (sizeof...(A) == 0)
        return FormatTextArgsA(buffer, capacity, format, nullptr, 0);
    else
    {
        const SFormatArg packed[] = {format_detail::Make(args)...};
        return FormatTextArgsA(buffer, capacity, format, packed, sizeof...(A));
    }
}

template <size_t N, class... A> int FormatTextA(char (&buffer)[N], const char* format, const A&... args)
{
    return FormatTextA(buffer, N, format, args...);
}

// Convenience: formats into a string of at most 4095 characters.
template <class... A> std::u16string FormatString(const char16_t* format, const A&... args)
{
    char16_t buffer[4096];
    int n = FormatText(buffer, 4096, format, args...);
    return std::u16string(buffer, static_cast<size_t>(n));
}
