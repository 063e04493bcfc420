/*
 * Turns the sample game's credits description into string tables for the packer. BuildCredits
 * finds the file through the kit's sample.params, ReadCreditsTexts fills and measures the lines of
 * each language, and AddTable makes a glyph-code form and a plain form of a list and hands the
 * bytes to the kit. Problems met while reading gather in the description object and are copied to
 * the kit before any table is added, so tables come only from a description that read without
 * errors. The kit must have read sample.params first.
 */
#include "tools/datakit/CreditsFiles.h"

#include "base/Text.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/GlyphTable.h"
#include "tools/datakit/SampleText.h"
#include "tools/datakit/StringFiles.h"

#include <cctype>

namespace
{
std::string UpperCode(uint32_t language)
{
    std::string code = Utf16ToUtf8(LanguageCode(language));
    // toupper is defined only for EOF and values that fit an unsigned char, so a negative char has
    // to be cast before the call.
    for (char& c : code)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return code;
}

// The lines of one section for every language.
bool ReadLines(CSampleText& t, const char* section, std::array<std::vector<std::u16string>, kLanguageCount>& out)
{
    t.Declare(section, {"COUNT", "LINE_#", "*_LINE_#"});
    int64_t count = 0;
    if (!t.Int(section, "COUNT", 1, 1000, count))
        return false;
    bool ok = true;
    std::vector<std::u16string> shared(static_cast<size_t>(count));
    const auto text = [&](const std::string& key, std::u16string& value) {
        std::string utf8, why;
        if (!t.String(section, key.c_str(), utf8))
            return false;
        if (!DescriptionText(utf8, value, why))
            return t.Fail(section, key.c_str(), "the text " + why);
        return true;
    };
    // The call stands before "&& ok" so that a later line is still read, and its problem reported,
    // after an earlier one failed.
    for (int64_t i = 0; i < count; ++i)
        ok = text("LINE_" + std::to_string(i), shared[static_cast<size_t>(i)]) && ok;
    for (uint32_t language = 0; language < kLanguageCount; ++language)
    {
        out[language] = shared;
        const std::string prefix = UpperCode(language) + "_LINE_";
        for (int64_t i = 0; i < count; ++i)
        {
            const std::string key = prefix + std::to_string(i);
            if (t.Has(section, key.c_str()))
                ok = text(key, out[language][static_cast<size_t>(i)]) && ok;
        }
    }
    // A line beyond the count, or of a language the game does not have, would be lost.
    for (const std::string& key : t.Keys(section))
    {
        // For EN_LINE_7, at is 3: the text after LINE_ gives n = 7, and the first three characters
        // must equal a language code plus "_". For LINE_7, at is 0 and no language is looked for.
        // With COUNT 7 both are reported, since the last index is 6.
        const size_t at = key.find("LINE_");
        int64_t n = 0;
        if (at == std::string::npos || !ParseWholeInt(key.substr(at + 5), n))
            continue;
        bool known = at == 0;
        for (uint32_t language = 0; !known && language < kLanguageCount; ++language)
            known = key.compare(0, at, UpperCode(language) + "_") == 0;
        if (!known)
            ok = t.Fail(section, key.c_str(), "names no language of the game");
        else if (n >= count)
            ok = t.Fail(section, key.c_str(), "the section has lines 0 to " + std::to_string(count - 1));
    }
    return ok;
}

size_t TableCharacters(const std::vector<std::u16string>& lines)
{
    // size() counts UTF-16 units, so a surrogate pair counts as two; the added one is the line's
    // end. Lines of 3 and 0 units take 4 + 1 = 5.
    size_t n = 0;
    for (const std::u16string& line : lines)
        n += line.size() + 1;
    return n;
}

bool AddTable(CDataKit& kit, const CGlyphTable& glyphs, uint32_t language, const std::string& part,
              const std::vector<std::u16string>& lines)
{
    bool ok = true;
    for (const bool indexed : {true, false})
    {
        // Encoding overwrites the strings, so each form works on its own copy and the plain form
        // still sees the original lines.
        std::vector<std::u16string> strings = lines;
        if (indexed)
            for (std::u16string& s : strings)
            {
                std::u16string encoded, missing;
                if (!glyphs.Encode(s, encoded, &missing))
                {
                    ok = kit.Error(Utf16ToUtf8(LanguageCode(language)) + part + ": \"" + Utf16ToUtf8(missing) +
                                   "\" have no glyph code (fonts/glyphs.params)");
                    // This leaves only the loop over the strings; the test of ok below then
                    // returns before a half-encoded list becomes bytes.
                    break;
                }
                s = std::move(encoded);
            }
        std::vector<uint8_t> bytes;
        if (!ok || !StringTableBytes(strings, bytes))
            return kit.Error(Utf16ToUtf8(LanguageCode(language)) + part + ": the lines do not fit a string table");
        ok = kit.Add(StringTableName(language, part, indexed), std::move(bytes)) && ok;
    }
    return ok;
}
} // namespace

bool ReadCreditsTexts(CSampleText& description, SCreditsTexts& texts)
{
    texts = SCreditsTexts();
    bool ok = ReadLines(description, "CREDITS", texts.m_Credits);
    ok = ReadLines(description, "LEGALS", texts.m_Legals) && ok;
    // Lengths are measured only once both sections have read, and the loop stops after the first
    // language that breaks a limit.
    for (uint32_t language = 0; ok && language < kLanguageCount; ++language)
    {
        const std::string code = UpperCode(language);
        // The game reads the credits into a text of 4096 characters and their terminator.
        if (TableCharacters(texts.m_Credits[language]) > kCreditsMaxCharacters)
            ok = description.Fail("CREDITS", "",
                                  code + ": the credits are longer than " + std::to_string(kCreditsMaxCharacters) +
                                      " characters");
        // Legal lines are limited one at a time, where the credits are summed: with its end
        // counted, a line of 4095 units passes and one of 4096 does not.
        for (const std::u16string& line : texts.m_Legals[language])
            if (line.size() + 1 > kCreditsMaxCharacters)
                ok = description.Fail("LEGALS", "",
                                      code + ": a line is longer than " + std::to_string(kCreditsMaxCharacters - 1) +
                                          " characters");
    }
    return ok;
}

bool BuildCredits(CDataKit& kit)
{
    std::string file, text;
    kit.Sample().Declare("STRINGS", {"CREDITS"});
    if (!kit.Sample().String("STRINGS", "CREDITS", file) || !kit.ReadSampleFile(file, text))
        return false;
    CSampleText description(text, file);
    SCreditsTexts texts;
    bool ok = ReadCreditsTexts(description, texts);
    // This has to follow the reading, which is what declares the keys of both sections.
    ok = description.CheckKnownKeys() && ok;
    for (const std::string& e : description.Errors())
        kit.Error(e);
    const CGlyphTable* glyphs = kit.GlyphTable();
    if (!ok || !glyphs)
        return false; // the glyph table's problems are the fonts step's
    for (uint32_t language = 0; language < kLanguageCount; ++language)
    {
        ok = AddTable(kit, *glyphs, language, ".credits_main", texts.m_Credits[language]) && ok;
        ok = AddTable(kit, *glyphs, language, ".copyrights", texts.m_Legals[language]) && ok;
    }
    return ok;
}
