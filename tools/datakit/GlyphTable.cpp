#include "tools/datakit/GlyphTable.h"

#include "base/Text.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/SampleText.h"

#include <charconv>
#include <cstdio>

namespace
{
constexpr const char* kSection = "CODES";
constexpr uint32_t kLineFeed = 10;
constexpr uint32_t kCarriageReturn = 13;
// Codes below this one are the layout's control codes.
constexpr uint32_t kFirstFreeCode = 32;

bool ParseHex(const std::string& text, uint32_t& out)
{
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out, 16);
    return !text.empty() && ec == std::errc() && p == end;
}

// "U+XXXX": a character number.
bool ParseCodePoint(const std::string& word, uint32_t& out)
{
    return word.size() > 2 && word[0] == 'U' && word[1] == '+' && word.size() <= 8 && ParseHex(word.substr(2), out);
}

std::string Hex(uint32_t v, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, unsigned(v));
    return text;
}

// The characters of one run's value, in order.
bool RunCharacters(const std::string& value, std::u16string& out, std::string& why)
{
    for (const std::string& word : SplitWords(value))
    {
        uint32_t first = 0, last = 0;
        const size_t dash = word.find('-');
        if (word.rfind("U+", 0) == 0)
        {
            bool parsed = ParseCodePoint(word.substr(0, dash), first);
            last = first;
            if (parsed && dash != std::string::npos)
                parsed = ParseCodePoint(word.substr(dash + 1), last);
            if (!parsed)
            {
                why = "\"" + word + "\" is not U+XXXX or U+XXXX-U+YYYY";
                return false;
            }
            if (last < first)
            {
                why = "\"" + word + "\" runs backwards";
                return false;
            }
            if (last > 0xFFFF || (first <= 0xDFFF && last >= 0xD800))
            {
                why = "\"" + word + "\" is not made of 16-bit characters";
                return false;
            }
            for (uint32_t c = first; c <= last; ++c)
                out.push_back(char16_t(c));
            continue;
        }
        std::u16string written;
        std::string problem;
        // Control characters are written as U+XXXX; the check for written-out ones is the text check.
        if (!DescriptionText(word, written, problem))
        {
            why = "\"" + word + "\" " + problem;
            return false;
        }
        out += written;
    }
    if (out.empty())
    {
        why = "gives no character";
        return false;
    }
    return true;
}
} // namespace

std::string DescribeCharacter(char16_t c)
{
    std::string text = "U+" + Hex(c, 4);
    if (c >= 32 && !(c >= 127 && c < 160) && !(c >= 0xD800 && c <= 0xDFFF))
        text += " '" + Utf16ToUtf8(std::u16string(1, c)) + "'";
    return text;
}

bool CGlyphTable::Read(const std::string& text, const std::string& label, std::vector<std::string>& errors)
{
    m_Characters.clear();
    m_Codes.clear();
    CSampleText param(text, label);
    param.Declare(kSection, {"*"}); // every key is a code
    std::map<uint16_t, char16_t> characters;
    std::unordered_map<char16_t, uint16_t> codes;
    bool ok = true;
    const std::vector<std::string> keys = param.Keys(kSection);
    if (keys.empty())
        ok = param.Fail(kSection, "", "the table gives no code");
    std::map<std::string, int> seen;
    for (const std::string& key : keys)
    {
        if (seen[key]++)
        {
            ok = param.Fail(kSection, key.c_str(), "given twice (the engine's parser reads the first only)");
            continue;
        }
        uint32_t start = 0;
        if (!ParseHex(key, start) || start > 0xFFFF)
        {
            ok = param.Fail(kSection, key.c_str(), "the key is not a code (hexadecimal, 0 to FFFF)");
            continue;
        }
        std::string value, why;
        std::u16string run;
        param.String(kSection, key.c_str(), value);
        if (!RunCharacters(value, run, why))
        {
            ok = param.Fail(kSection, key.c_str(), why);
            continue;
        }
        if (start + run.size() - 1 > 0xFFFF)
        {
            ok = param.Fail(kSection, key.c_str(), "the run goes past code FFFF");
            continue;
        }
        for (size_t i = 0; i < run.size(); ++i)
        {
            const uint32_t code = start + uint32_t(i);
            const char16_t c = run[i];
            std::string problem;
            if (code < kFirstFreeCode && !((code == kLineFeed || code == kCarriageReturn) && c == code))
                problem = "code " + Hex(code, 4) +
                          " is a control code of the layout (only U+000A takes 000A and "
                          "U+000D takes 000D)";
            else if (characters.count(uint16_t(code)))
                problem = "code " + Hex(code, 4) + " is given twice";
            else if (codes.count(c))
                problem = DescribeCharacter(c) + " already has code " + Hex(codes[c], 4);
            if (!problem.empty())
            {
                ok = param.Fail(kSection, key.c_str(), problem);
                break;
            }
            characters[uint16_t(code)] = c;
            codes[c] = uint16_t(code);
        }
    }
    // The layout breaks lines at code 10 and skips code 13, whatever the page.
    for (const uint32_t control : {kLineFeed, kCarriageReturn})
        if (ok && (!characters.count(uint16_t(control)) || characters[uint16_t(control)] != control))
            ok = param.Fail(kSection, "", "U+" + Hex(control, 4) + " must have the code " + Hex(control, 4));
    ok = param.CheckKnownKeys() && ok;
    for (const std::string& e : param.Errors())
        errors.push_back(e);
    if (!ok)
        return false;
    m_Characters = std::move(characters);
    m_Codes = std::move(codes);
    return true;
}

int32_t CGlyphTable::Code(char16_t character) const
{
    const auto it = m_Codes.find(character);
    return it == m_Codes.end() ? -1 : it->second;
}

bool CGlyphTable::Encode(const std::u16string& text, std::u16string& out, std::u16string* missing) const
{
    out.clear();
    bool ok = true;
    for (const char16_t c : text)
    {
        const int32_t code = Code(c);
        if (code < 0)
        {
            ok = false;
            if (missing && missing->find(c) == std::u16string::npos)
                missing->push_back(c);
        }
        out.push_back(code < 0 ? c : char16_t(code));
    }
    return ok;
}

bool ReadSampleGlyphTable(CDataKit& kit, CGlyphTable& table)
{
    std::string file, text;
    if (!kit.Sample().String("FONTS", "GLYPH_TABLE", file) || !kit.ReadSampleFile(file, text))
        return false;
    std::vector<std::string> errors;
    const bool ok = table.Read(text, file, errors);
    for (const std::string& e : errors)
        kit.Error(e);
    return ok;
}
