// The twelve interface languages. The codes name the localised files (string tables, credits, localised
// textures); the charset bits and the flag say which glyph set a language needs.
#pragma once

#include <cstdint>

struct SLanguage
{
    const char16_t* m_szCode;
    uint32_t m_dwCharsetBits;
    uint32_t m_dwFlag; // 1 for the languages written in the large glyph sets
};

constexpr uint32_t kLanguageCount = 12;
// Where an operation takes a language, this index keeps the current one; as a current language it means none.
constexpr uint32_t kLanguageNone = 12;

inline constexpr SLanguage g_Languages[kLanguageCount] = {
    {u"en", 1, 0}, {u"fr", 1, 0},  {u"es", 1, 0}, {u"de", 1, 0}, {u"it", 1, 0}, {u"jp", 4, 1},
    {u"ch", 8, 1}, {u"ko", 16, 1}, {u"ru", 2, 0}, {u"nl", 1, 0}, {u"pt", 1, 0}, {u"sv", 1, 0},
};

// The file code of a language, or null for an index outside the table.
inline const char16_t* LanguageCode(uint32_t index)
{
    return index < kLanguageCount ? g_Languages[index].m_szCode : nullptr;
}
