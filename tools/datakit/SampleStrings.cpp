/*
 * Loads the sample game's texts in two stages: first the layout file, which gives the text names
 * of each table and the common strings, then one file per language, where every name is looked up.
 * The names read in the first stage drive the second, so a language's strings stand in the same
 * order as the names. Errors gather in the CSampleText of each file and are forwarded to the kit
 * once that file is done. Most failures only clear the result flag, so that one run reports the
 * problems of all languages.
 */
#include "tools/datakit/SampleStrings.h"

#include "base/FormatText.h"
#include "base/Text.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/SampleText.h"

#include <set>

namespace
{
bool IsName(const std::string& name)
{
    if (name.empty())
        return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// A value of the description as text the game can hold.
bool ReadText(CSampleText& param, const char* section, const char* key, std::u16string& out)
{
    std::string value, why;
    if (!param.String(section, key, value))
        return false;
    if (value.empty())
        return param.Fail(section, key, "the text is empty");
    // DescriptionText fills why with the rest of the sentence, as in "the text holds a control
    // character".
    if (!DescriptionText(value, out, why))
        return param.Fail(section, key, "the text " + why);
    return true;
}

// STRING_0 .. STRING_{COUNT-1} of a section.
bool ReadTable(CSampleText& param, const char* section, std::vector<std::string>& values)
{
    int64_t count = 0;
    // Without a count no string is asked for, so the pattern is declared to keep each STRING_n
    // from being reported as unknown.
    if (!param.Int(section, "COUNT", 0, 65535, count))
    {
        param.Declare(section, {"STRING_#"});
        return false;
    }
    bool ok = true;
    // Asking for a key makes it known, so a string numbered COUNT or above is later reported by
    // CheckKnownKeys. A missing string gets no placeholder: positions in values match the STRING
    // numbers only when this returns true.
    for (int64_t i = 0; i < count; ++i)
    {
        const std::string key = "STRING_" + std::to_string(i);
        std::string value;
        if (param.String(section, key.c_str(), value))
            values.push_back(value);
        else
            ok = false;
    }
    return ok;
}

// Call it once per text and after its last check, since it passes on the whole list each time.
void Forward(CDataKit& kit, const CSampleText& param)
{
    for (const std::string& e : param.Errors())
        kit.Error(e);
}
} // namespace

bool ReadSampleStrings(CDataKit& kit, SSampleStrings& strings)
{
    // Starts from empty tables, so nothing of an earlier read remains. After false the tables may
    // be partly filled.
    strings = SSampleStrings();
    CSampleText& sample = kit.Sample();
    sample.Declare("STRINGS", {"TABLES", "LANGUAGE_FILE"});
    std::string tablesFile, pattern, text;
    const bool named = sample.String("STRINGS", "TABLES", tablesFile);
    // Both keys are read before the test, so that both are reported when both are missing.
    if (!sample.String("STRINGS", "LANGUAGE_FILE", pattern) || !named)
        return false;
    if (!kit.ReadSampleFile(tablesFile, text))
        return false;

    CSampleText tables(text, tablesFile);
    tables.Declare("GAME", {"COUNT"}); // and STRING_0 .. STRING_{COUNT-1}, as the commons
    tables.Declare("COMMONS", {"COUNT"});
    strings.m_Parts = {{"MOREGAMES", ".moregames", {}, {}}, {"MOREBONUS", ".morebonus", {}, {}}};
    for (const SSamplePartTable& part : strings.m_Parts)
        tables.Declare(part.m_Section.c_str(), {"COUNT"});
    bool namesRead = ReadTable(tables, "GAME", strings.m_Names);
    // The read stands left of && so that it runs for each part even after an earlier table failed.
    for (SSamplePartTable& part : strings.m_Parts)
        namesRead = ReadTable(tables, part.m_Section.c_str(), part.m_Names) && namesRead;
    bool ok = namesRead;
    // Every text has one name, whichever table holds it.
    std::set<std::string> names;
    // The set of names is shared by all calls, which is what finds a name used in two tables. Fail
    // returns false, so assigning its result clears ok.
    const auto checkNames = [&](const char* section, const std::vector<std::string>& list) {
        for (size_t i = 0; i < list.size(); ++i)
        {
            const std::string key = "STRING_" + std::to_string(i);
            const std::string& name = list[i];
            if (!IsName(name))
                ok = tables.Fail(section, key.c_str(), "\"" + name + "\" is not a text name (A-Z, 0-9 and _)");
            else if (!names.insert(name).second)
                ok = tables.Fail(section, key.c_str(), "\"" + name + "\" names another string already");
        }
    };
    checkNames("GAME", strings.m_Names);
    for (const SSamplePartTable& part : strings.m_Parts)
        checkNames(part.m_Section.c_str(), part.m_Names);
    // The commons are read twice: ReadTable finds how many there are, then ReadText fetches each
    // again to check and convert it.
    std::vector<std::string> commons;
    ok = ReadTable(tables, "COMMONS", commons) && ok;
    for (size_t i = 0; i < commons.size(); ++i)
    {
        std::u16string common;
        ok = ReadText(tables, "COMMONS", ("STRING_" + std::to_string(i)).c_str(), common) && ok;
        strings.m_Commons.push_back(common);
    }
    ok = tables.CheckKnownKeys() && ok;
    Forward(kit, tables);

    for (uint32_t language = 0; language < kLanguageCount; ++language)
    {
        char file[kMaxPathChars];
        FormatTextA(file, pattern.c_str(), Utf16ToUtf8(LanguageCode(language)).c_str());
        if (!kit.ReadSampleFile(file, text))
        {
            // This language's tables stay empty, but the others are still read.
            ok = false;
            continue;
        }
        CSampleText texts(text, file);
        texts.Declare("TEXTS", {"*"}); // every key is read: the names are checked below
        for (const std::string& name : strings.m_Names)
        {
            std::u16string value;
            ok = ReadText(texts, "TEXTS", name.c_str(), value) && ok;
            // Pushed even when the read failed, as an empty string, so that string n keeps
            // belonging to name n.
            strings.m_Game[language].push_back(value);
        }
        for (SSamplePartTable& part : strings.m_Parts)
            for (const std::string& name : part.m_Names)
            {
                std::u16string value;
                ok = ReadText(texts, "TEXTS", name.c_str(), value) && ok;
                part.m_Texts[language].push_back(value);
            }
        // A misspelt key would otherwise hide behind the "missing" of the right one. Without the names,
        // every key would be reported.
        for (const std::string& key : texts.Keys("TEXTS"))
            if (namesRead && !names.count(key))
                ok = texts.Fail("TEXTS", key.c_str(), "no string of " + tablesFile + " has this name");
        // With "*" declared for TEXTS, this finds what is wrong outside its keys: stray lines,
        // repeated headers and other sections.
        ok = texts.CheckKnownKeys() && ok;
        Forward(kit, texts);
    }
    return ok;
}
