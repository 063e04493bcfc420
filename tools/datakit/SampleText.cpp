/*
 * Reads and checks the kit's section-and-key description files on top of the engine's own
 * CParamText. The typed readers all go through String, which asks the engine's parser for the
 * value and notes the key in m_Known. CheckKnownKeys then walks the raw text again by way of Lines
 * and reports what was neither read nor declared, so it belongs after the last read. Failures are
 * added to m_Errors and do not stop the reader. Free functions beside the class split words, parse
 * numbers, check text and move whole files.
 */
#include "tools/datakit/SampleText.h"

#include "base/Text.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
std::u16string Wide(const char* s)
{
    return Utf8ToUtf16(s);
}

// A string of nothing but blanks gives an empty one; the early return is needed because there is
// no first character to cut from.
std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return std::string();
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}
} // namespace

// Runs of blanks count as one separator and blanks at the ends give no empty words, so an empty or
// blank text yields an empty list.
std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start)
            out.push_back(text.substr(start, i - start));
    }
    return out;
}

// The whole token must be the number: "12x" stops at the x and fails, as does a value too large
// for 64 bits. from_chars does not take a leading plus sign, so it is stepped over first, and a
// lone "+" is then empty and refused.
bool ParseWholeInt(const std::string& token, int64_t& out)
{
    const char* begin = token.data();
    const char* end = begin + token.size();
    if (begin != end && *begin == '+')
        ++begin;
    auto [p, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && p == end && begin != end;
}

bool ParseWholeFloat(const std::string& token, float& out)
{
    const char* begin = token.data();
    const char* end = begin + token.size();
    if (begin != end && *begin == '+')
        ++begin;
    // Decimal and exponent forms are taken, hexadecimal is not. from_chars also accepts "inf" and
    // "nan" as words, which is why the result must be tested for being finite.
    auto [p, ec] = std::from_chars(begin, end, out, std::chars_format::fixed | std::chars_format::scientific);
    return ec == std::errc() && p == end && begin != end && std::isfinite(out);
}

// On failure why is set and out stays as it was; on success why is left alone.
bool DescriptionText(const std::string& utf8, std::u16string& out, std::string& why)
{
    std::u16string text = Utf8ToUtf16(utf8);
    // Bytes that are not UTF-8 decode to replacement characters, so they do not come back unchanged.
    if (Utf16ToUtf8(text) != utf8)
    {
        why = "is not UTF-8";
        return false;
    }
    for (const char16_t c : text)
    {
        // A character beyond U+FFFF takes two UTF-16 units, both in this range, so meeting either
        // one is enough to refuse the text.
        if (c >= 0xD800 && c <= 0xDFFF)
        {
            why = "holds a character beyond U+FFFF";
            return false;
        }
        // Covers the codes below the space, tabs and line ends included, and 127 to 159, the
        // delete code and the second control block.
        if (c < 32 || (c >= 127 && c < 160))
        {
            why = "holds a control character";
            return false;
        }
    }
    out = std::move(text);
    return true;
}

// Reads the bytes unchanged, without line-end conversion. For an empty file the copy sets the fail
// bit on text and not on file, so the result is true with an empty string.
bool ReadHostFile(const std::string& path, std::string& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream text;
    text << file.rdbuf();
    out = text.str();
    return !file.bad();
}

bool WriteHostFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    // Closed before the state is tested, because buffered bytes may only reach the disk here and a
    // failure then still shows. A file that did not open also ends as false.
    file.close();
    return bool(file);
}

CSampleText::CSampleText(std::string text, std::string label) : m_Text(std::move(text)), m_Label(std::move(label))
{
    // The engine's parser counts the last line only when a line end follows it.
    if (m_Text.empty() || m_Text.back() != '\n')
        m_Text.push_back('\n');
    // Made last, since the parser is given the address and length of m_Text: a line end added
    // afterwards could move the buffer and would not be counted.
    m_pParam = std::make_unique<CParamText>(m_Text.data(), uint32_t(m_Text.size()));
}

// Always returns false, so a reader can report and leave in one statement. A message looks like
// "label: [SCENE] WIDTH: missing"; an empty key is left out, for problems of a whole section.
bool CSampleText::Fail(const char* section, const char* key, const std::string& what)
{
    m_Errors.push_back(m_Label + ": [" + section + "]" + (*key ? std::string(" ") + key : std::string()) + ": " + what);
    return false;
}

// "*" stands for any run of characters, also none, and "#" for one or more digits. "OBJECT_12"
// fits "OBJECT_#": seven letters match one by one, the digits take the rest, and both strings end
// together. "OBJECT_" does not fit, having no digit.
bool MatchesNamePattern(const std::string& name, const std::string& pattern)
{
    size_t n = 0;
    for (size_t p = 0; p < pattern.size(); ++p)
    {
        const char c = pattern[p];
        if (c == '*')
        {
            // Tries each possible tail of the name against the rest of the pattern, up to and
            // including the empty tail, so a closing "*" matches whatever is left.
            for (size_t rest = n; rest <= name.size(); ++rest)
                if (MatchesNamePattern(name.substr(rest), pattern.substr(p + 1)))
                    return true;
            return false;
        }
        if (c == '#')
        {
            const size_t start = n;
            while (n < name.size() && name[n] >= '0' && name[n] <= '9')
                ++n;
            if (n == start)
                return false;
        }
        else if (n < name.size() && name[n] == c)
            ++n;
        else
            return false;
    }
    return n == name.size();
}

// Adds to what is known and never replaces it, so a section may be declared in several calls and
// mixed with the keys noted by reading. Section names may be patterns too, such as "OBJECT_#".
void CSampleText::Declare(const char* section, std::initializer_list<const char*> keys)
{
    std::set<std::string>& known = m_Known[section];
    for (const char* key : keys)
        known.insert(key);
}

// Splits the raw text into lines and sorts each into blank or comment, section header, key or
// other. It exists beside the parser because the checks need line numbers and the keys nobody
// asked for.
std::vector<CSampleText::SLine> CSampleText::Lines() const
{
    std::vector<SLine> lines;
    uint32_t number = 1;
    for (size_t i = 0; i < m_Text.size();)
    {
        const size_t start = i;
        while (i < m_Text.size() && m_Text[i] != '\n' && m_Text[i] != '\r' && m_Text[i] != 0)
            ++i;
        const std::string text = m_Text.substr(start, i - start);
        // A CR LF pair ends one line (the parser sees an empty one between them).
        if (i + 1 < m_Text.size() && m_Text[i] == '\r' && m_Text[i + 1] == '\n')
            ++i;
        ++i;
        // m_bBracket is set only for a bracket in the very first column, while the header test
        // below also allows blanks before it.
        SLine line{SLine::Blank, {}, number++, !text.empty() && text[0] == '['};
        const size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos)
        {
            lines.push_back(line);
            continue;
        }
        // Each byte is one character, as the engine reads it.
        std::u16string wide;
        for (const char c : text)
            wide.push_back(char16_t(static_cast<unsigned char>(c)));
        wide.push_back(u'\n');
        if (text[first] == '[')
        {
            const size_t close = text.find(']', first);
            if (close != std::string::npos)
            {
                // Blanks inside the brackets are dropped, so "[ SCENE ]" is named "SCENE".
                for (size_t k = first + 1; k < close; ++k)
                    if (text[k] != ' ' && text[k] != '\t')
                        line.m_Name.push_back(text[k]);
                // The engine's own matcher has the last word: a header it would not find under
                // this name is classed as Other and so reported.
                line.m_Kind = IniMatchSection(Utf8ToUtf16(line.m_Name).c_str(), wide.c_str(), uint32_t(wide.size()))
                                  ? SLine::Section
                                  : SLine::Other;
            }
            else
                line.m_Kind = SLine::Other;
            lines.push_back(line);
            continue;
        }
        line.m_Kind = SLine::Other;
        // Collects the name up to the equals sign without its blanks. A "/" or ";" met before that
        // makes the whole line a comment; after the equals sign they are not looked at. A line
        // with no equals sign, or with nothing before it, stays Other.
        for (const char c : text)
        {
            if (c == ' ' || c == '\t')
                continue;
            if (c == '/' || c == ';')
            {
                line.m_Kind = SLine::Blank;
                break;
            }
            if (c == '=')
            {
                line.m_Kind = line.m_Name.empty() ? SLine::Other : SLine::Key;
                break;
            }
            line.m_Name.push_back(c);
        }
        if (line.m_Kind != SLine::Key)
            line.m_Name.clear();
        lines.push_back(line);
    }
    return lines;
}

// Goes through the lines in order, keeping the current section and the key sets that apply to it.
// True means that this call added no error, whatever m_Errors held before.
bool CSampleText::CheckKnownKeys()
{
    const size_t before = m_Errors.size();
    std::map<std::string, uint32_t> seen; // each section and the line of its first header
    std::string section;
    bool inSection = false;
    std::vector<const std::set<std::string>*> known; // the key sets of the section's declarations
    auto isKnown = [&](const std::string& key) {
        for (const std::set<std::string>* keys : known)
        {
            if (keys->count(key))
                return true;
            for (const std::string& pattern : *keys)
                if (MatchesNamePattern(key, pattern))
                    return true;
        }
        return false;
    };
    auto at = [&](const SLine& line) { return m_Label + ":" + std::to_string(line.m_dwNumber) + ": "; };
    for (const SLine& line : Lines())
    {
        // A bracket in the first column ends the section even when the line is no proper header,
        // so keys after a broken header count as outside any section.
        if (line.m_bBracket)
            inSection = false;
        switch (line.m_Kind)
        {
        case SLine::Blank:
            break;
        case SLine::Section: {
            section = line.m_Name;
            inSection = true;
            known.clear();
            // emplace leaves an existing entry alone, so the map keeps the line of the first
            // header for the message.
            const auto first = seen.emplace(section, line.m_dwNumber);
            // The keys of a repeated or unknown section are never read: it is reported once, as a whole.
            if (!first.second)
            {
                Fail(section.c_str(), "",
                     "given again on line " + std::to_string(line.m_dwNumber) +
                         " (the engine reads only the one on line " + std::to_string(first.first->second) + ")");
                // Leaves known empty, which is what silences the keys under a repeated header.
                break;
            }
            // More than one declaration can apply, an exact name and a pattern for instance, and a
            // key is accepted if any of their sets has it.
            for (const auto& [name, keys] : m_Known)
                if (name == section || MatchesNamePattern(section, name))
                    known.push_back(&keys);
            if (known.empty())
                Fail(section.c_str(), "", "not a section of this file");
            break;
        }
        case SLine::Key:
            if (!inSection)
                m_Errors.push_back(at(line) + line.m_Name + " stands outside any section");
            else if (!known.empty() && !isKnown(line.m_Name))
                Fail(section.c_str(), line.m_Name.c_str(), "not a key of this section");
            break;
        case SLine::Other:
            m_Errors.push_back(at(line) + "neither a [SECTION], a KEY = value nor a comment");
            break;
        }
    }
    return m_Errors.size() == before;
}

// Asking also makes the key known, so a key that is only tested for is not reported as unknown.
bool CSampleText::Has(const char* section, const char* key)
{
    m_Known[section].insert(key);
    char16_t value[2];
    return Succeeded(m_pParam->GetString(Wide(section).c_str(), Wide(key).c_str(), u"", value, 2));
}

// Lists the keys of the first section with this name in file order, repeated ones as often as they
// stand there. Values are not read and nothing is marked as known.
std::vector<std::string> CSampleText::Keys(const char* section) const
{
    std::vector<std::string> keys;
    bool inSection = false;
    for (const SLine& line : Lines())
    {
        if (inSection && line.m_bBracket)
            break;
        if (!inSection)
            inSection = line.m_Kind == SLine::Section && line.m_Name == section;
        else if (line.m_Kind == SLine::Key)
            keys.push_back(line.m_Name);
    }
    return keys;
}

// The base of the typed readers. The key is noted before the lookup, so it is known even when
// absent. False without an error means an optional key is not there, and out then keeps the
// caller's default. True may still come with an empty text.
bool CSampleText::String(const char* section, const char* key, std::string& out, bool required)
{
    m_Known[section].insert(key);
    std::vector<char16_t> value(kParamLineChars);
    if (Failed(
            m_pParam->GetString(Wide(section).c_str(), Wide(key).c_str(), u"", value.data(), uint32_t(value.size()))))
        return required ? Fail(section, key, "missing") : false;
    // The text is 8-bit: each character holds one byte.
    std::string narrow;
    for (const char16_t* p = value.data(); *p; ++p)
        narrow.push_back(char(*p & 0xFF));
    // UTF-8 sequences are whole again at this point, since their bytes were carried one per
    // character; DescriptionText can decode the result.
    out = Trim(narrow);
    return true;
}

bool CSampleText::Int(const char* section, const char* key, int64_t minimum, int64_t maximum, int64_t& out,
                      bool required)
{
    std::vector<int64_t> values;
    if (!Ints(section, key, minimum, maximum, values, required))
        return false;
    // Catches both a key with no value and one with several, such as "3 4"; the range was already
    // checked by Ints.
    if (values.size() != 1)
        return Fail(section, key, "one whole number expected");
    out = values[0];
    return true;
}

bool CSampleText::Float(const char* section, const char* key, float& out, bool required)
{
    std::vector<float> values;
    if (!Floats(section, key, values, required))
        return false;
    if (values.size() != 1)
        return Fail(section, key, "one number expected");
    out = values[0];
    return true;
}

// The numbers gather in a local list, so out changes only when every word was good. A key with
// nothing after it gives an empty list and true, so callers must check the count.
bool CSampleText::Floats(const char* section, const char* key, std::vector<float>& out, bool required)
{
    std::string text;
    if (!String(section, key, text, required))
        return false;
    std::vector<float> values;
    for (const std::string& word : SplitWords(text))
    {
        float f;
        if (!ParseWholeFloat(word, f))
            return Fail(section, key, "\"" + word + "\" is not a number");
        values.push_back(f);
    }
    out = values;
    return true;
}

// Both limits are allowed values. One word outside them fails the whole list, and out keeps its
// old content.
bool CSampleText::Ints(const char* section, const char* key, int64_t minimum, int64_t maximum,
                       std::vector<int64_t>& out, bool required)
{
    std::string text;
    if (!String(section, key, text, required))
        return false;
    std::vector<int64_t> values;
    for (const std::string& word : SplitWords(text))
    {
        int64_t v;
        if (!ParseWholeInt(word, v))
            return Fail(section, key, "\"" + word + "\" is not a whole number");
        if (v < minimum || v > maximum)
            return Fail(section, key,
                        word + " is outside " + std::to_string(minimum) + " to " + std::to_string(maximum));
        values.push_back(v);
    }
    out = values;
    return true;
}

bool CSampleText::Color(const char* section, const char* key, uint32_t& out, bool required)
{
    std::string text;
    if (!String(section, key, text, required))
        return false;
    uint32_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    // Exactly eight hexadecimal digits, without a prefix: "80FF0000" gives 0x80FF0000, while
    // "FF0000" fails for its missing alpha. Eight digits always fit 32 bits.
    if (text.size() != 8 || ec != std::errc() || p != text.data() + text.size())
        return Fail(section, key, "\"" + text + "\" is not an AARRGGBB colour");
    out = v;
    return true;
}

// The whole text must equal one word, in the same case, so "BOX ELLIPSE" is refused where either
// alone would do.
bool CSampleText::Choice(const char* section, const char* key, const std::vector<SWord>& words, uint32_t& out,
                         bool required)
{
    std::string text;
    if (!String(section, key, text, required))
        return false;
    for (const SWord& w : words)
        if (text == w.m_szWord)
        {
            out = w.m_dwValue;
            return true;
        }
    return Fail(section, key, "\"" + text + "\" is not a known value");
}

// Combines the values of all the words with OR, so their order does not matter and a repeated word
// changes nothing. A key without words gives 0, which replaces the caller's default; only an
// absent key keeps it.
bool CSampleText::Words(const char* section, const char* key, const std::vector<SWord>& words, uint32_t& out,
                        bool required)
{
    std::string text;
    if (!String(section, key, text, required))
        return false;
    uint32_t value = 0;
    for (const std::string& word : SplitWords(text))
    {
        bool known = false;
        for (const SWord& w : words)
            if (word == w.m_szWord)
            {
                value |= w.m_dwValue;
                known = true;
            }
        if (!known)
            return Fail(section, key, "\"" + word + "\" is not a known value");
    }
    out = value;
    return true;
}
