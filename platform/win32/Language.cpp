#include "platform/win32/Kernel.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace
{
struct SCountryLangId
{
    const char* m_szCountry;
    LANGID m_wLangId;
};

struct SLanguageIds
{
    const char* m_szLanguage;
    LANGID m_wPrimary;                  // used with the default sublanguage when no country is listed
    const SCountryLangId* m_pCountries; // the first row is the language's default
    size_t m_nCountries;
};

constexpr SCountryLangId kEnglish[] = {{"US", 0x0409}, {"GB", 0x0809}, {"AU", 0x0C09}, {"CA", 0x1009},
                                       {"NZ", 0x1409}, {"IE", 0x1809}, {"ZA", 0x1C09}, {"IN", 0x4009}};
constexpr SCountryLangId kFrench[] = {{"FR", 0x040C}, {"BE", 0x080C}, {"CA", 0x0C0C},
                                      {"CH", 0x100C}, {"LU", 0x140C}, {"MC", 0x180C}};
constexpr SCountryLangId kGerman[] = {{"DE", 0x0407}, {"CH", 0x0807}, {"AT", 0x0C07}, {"LU", 0x1007}, {"LI", 0x1407}};
constexpr SCountryLangId kSpanish[] = {{"ES", 0x0C0A}, {"MX", 0x080A}, {"GT", 0x100A}, {"CR", 0x140A}, {"PA", 0x180A},
                                       {"DO", 0x1C0A}, {"VE", 0x200A}, {"CO", 0x240A}, {"PE", 0x280A}, {"AR", 0x2C0A},
                                       {"EC", 0x300A}, {"CL", 0x340A}, {"UY", 0x380A}, {"PY", 0x3C0A}, {"BO", 0x400A},
                                       {"SV", 0x440A}, {"HN", 0x480A}, {"NI", 0x4C0A}, {"PR", 0x500A}, {"US", 0x540A}};
constexpr SCountryLangId kItalian[] = {{"IT", 0x0410}, {"CH", 0x0810}};
constexpr SCountryLangId kJapanese[] = {{"JP", 0x0411}};
constexpr SCountryLangId kChinese[] = {{"CN", 0x0804}, {"TW", 0x0404}, {"HK", 0x0C04}, {"SG", 0x1004}, {"MO", 0x1404}};
constexpr SCountryLangId kKorean[] = {{"KR", 0x0412}};
constexpr SCountryLangId kRussian[] = {{"RU", 0x0419}};
constexpr SCountryLangId kDutch[] = {{"NL", 0x0413}, {"BE", 0x0813}};
constexpr SCountryLangId kPortuguese[] = {{"BR", 0x0416}, {"PT", 0x0816}};
constexpr SCountryLangId kSwedish[] = {{"SE", 0x041D}, {"FI", 0x081D}};

#define GRIM_COUNTRIES(table) table, sizeof(table) / sizeof(table[0])
// The twelve languages the game speaks, with their countries; a LANGUAGE entry counts only when it names
// one of these.
constexpr SLanguageIds kGameLanguages[] = {
    {"en", 0x09, GRIM_COUNTRIES(kEnglish)},    {"fr", 0x0C, GRIM_COUNTRIES(kFrench)},
    {"de", 0x07, GRIM_COUNTRIES(kGerman)},     {"es", 0x0A, GRIM_COUNTRIES(kSpanish)},
    {"it", 0x10, GRIM_COUNTRIES(kItalian)},    {"ja", 0x11, GRIM_COUNTRIES(kJapanese)},
    {"zh", 0x04, GRIM_COUNTRIES(kChinese)},    {"ko", 0x12, GRIM_COUNTRIES(kKorean)},
    {"ru", 0x19, GRIM_COUNTRIES(kRussian)},    {"nl", 0x13, GRIM_COUNTRIES(kDutch)},
    {"pt", 0x16, GRIM_COUNTRIES(kPortuguese)}, {"sv", 0x1D, GRIM_COUNTRIES(kSwedish)},
};
// Other languages by their primary id alone.
constexpr SLanguageIds kOtherLanguages[] = {
    {"ar", 0x01, nullptr, 0}, {"bg", 0x02, nullptr, 0}, {"ca", 0x03, nullptr, 0}, {"cs", 0x05, nullptr, 0},
    {"da", 0x06, nullptr, 0}, {"el", 0x08, nullptr, 0}, {"fi", 0x0B, nullptr, 0}, {"he", 0x0D, nullptr, 0},
    {"hu", 0x0E, nullptr, 0}, {"is", 0x0F, nullptr, 0}, {"nb", 0x14, nullptr, 0}, {"no", 0x14, nullptr, 0},
    {"pl", 0x15, nullptr, 0}, {"ro", 0x18, nullptr, 0}, {"hr", 0x1A, nullptr, 0}, {"sk", 0x1B, nullptr, 0},
    {"sq", 0x1C, nullptr, 0}, {"th", 0x1E, nullptr, 0}, {"tr", 0x1F, nullptr, 0}, {"id", 0x21, nullptr, 0},
    {"uk", 0x22, nullptr, 0}, {"sl", 0x24, nullptr, 0}, {"et", 0x25, nullptr, 0}, {"lv", 0x26, nullptr, 0},
    {"lt", 0x27, nullptr, 0}, {"vi", 0x2A, nullptr, 0},
};
#undef GRIM_COUNTRIES

constexpr LANGID kEnglishUS = 0x0409;
constexpr LANGID kSublangDefault = 0x0400;

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The locale that decides the language of messages, as the C library takes it: LC_ALL, then LC_MESSAGES,
// then LANG, the first that is set and not empty; none means the C locale.
const char* MessagesLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = getenv(name);
        if (value && value[0])
            return value;
    }
    return "C";
}

// "C" and "POSIX", with or without a codeset or modifier: the untranslated locale.
bool IsCLocale(const char* locale)
{
    for (const char* name : {"C", "POSIX"})
    {
        size_t n = strlen(name);
        if (strncmp(locale, name, n) == 0 && (locale[n] == 0 || locale[n] == '.' || locale[n] == '@'))
            return true;
    }
    return false;
}

template <size_t N> const SLanguageIds* FindLanguage(const SLanguageIds (&table)[N], const char* language)
{
    for (const SLanguageIds& row : table)
        if (strcmp(row.m_szLanguage, language) == 0)
            return &row;
    return nullptr;
}

// A locale name, language[_territory][.codeset][@modifier], read up to the first character that fits
// neither: its row and its id, or false when the language is not known.
bool LookUpLocale(const char* locale, const SLanguageIds** found, LANGID* id)
{
    char language[4] = {};
    char country[4] = {};
    size_t i = 0;
    while (IsAsciiLetter(locale[i]) && i < 3)
    {
        language[i] = static_cast<char>(locale[i] | 0x20);
        ++i;
    }
    if (IsAsciiLetter(locale[i]))
        return false; // not a language code
    if (locale[i] == '_')
    {
        const char* territory = locale + i + 1;
        for (size_t j = 0; j < 3 && IsAsciiLetter(territory[j]); ++j)
            country[j] = static_cast<char>(territory[j] & ~0x20);
    }
    const SLanguageIds* row = FindLanguage(kGameLanguages, language);
    if (!row)
        row = FindLanguage(kOtherLanguages, language);
    if (!row)
        return false;
    *found = row;
    for (size_t c = 0; c < row->m_nCountries; ++c)
        if (strcmp(row->m_pCountries[c].m_szCountry, country) == 0)
        {
            *id = row->m_pCountries[c].m_wLangId;
            return true;
        }
    *id = row->m_nCountries ? row->m_pCountries[0].m_wLangId : static_cast<LANGID>(kSublangDefault | row->m_wPrimary);
    return true;
}

bool IsGameLanguage(const SLanguageIds* row)
{
    return row >= std::begin(kGameLanguages) && row < std::end(kGameLanguages);
}
} // namespace

LANGID GetSystemDefaultLangID()
{
    const char* locale = MessagesLocale();
    if (IsCLocale(locale))
        return kEnglishUS;
    const SLanguageIds* row = nullptr;
    LANGID id = 0;
    // LANGUAGE, the desktop's list of preferred languages, comes first, as gettext reads it for every
    // translated program: its first entry that the game speaks wins.
    for (const char* entry = getenv("LANGUAGE"); entry && *entry;)
    {
        if (LookUpLocale(entry, &row, &id) && IsGameLanguage(row))
            return id;
        entry = strchr(entry, ':');
        if (entry)
            ++entry;
    }
    return LookUpLocale(locale, &row, &id) ? id : kEnglishUS;
}
