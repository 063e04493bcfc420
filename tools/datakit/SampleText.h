// Reading the sample game's description files: the engine's parameter text, read with the engine's own
// parser, with strict values. A description is edited by hand, so every value that does not read as what
// its key expects is reported with the file, the section and the key, and nothing is built from it; so is
// every key no reader knows, lest a misspelt key pass for a missing one.
#pragma once

#include "engine/core/ParamText.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CSampleText
{
  public:
    // label names the text in messages (its file).
    CSampleText(std::string text, std::string label);

    // The keys a section may hold; every key asked for below is known too. In a section or key name, "#"
    // stands for a number and "*" for any text: a reader that reads every key declares "*", and one whose
    // count did not read declares what the count would have numbered, so that it is not reported again.
    void Declare(const char* section, std::initializer_list<const char*> keys);
    // Reports what no reader of the text knows: a section none declared or read, a key outside its
    // section's known keys or outside any section, a section given again (the engine reads the first
    // only) and a line that is neither a section, a key nor a comment. Called once the readers are done.
    bool CheckKnownKeys();

    // Whether the key is there (even with an empty value).
    bool Has(const char* section, const char* key);
    // The keys of a section in file order, as the engine's parser sees them (blanks removed, comments
    // skipped; only the first section of that name counts). A key given twice is listed twice.
    std::vector<std::string> Keys(const char* section) const;
    // The value with blanks around it removed; a missing required key is reported.
    bool String(const char* section, const char* key, std::string& out, bool required = true);
    // A value of one number; with required false a missing key keeps out. Bad values are reported.
    bool Int(const char* section, const char* key, int64_t minimum, int64_t maximum, int64_t& out,
             bool required = true);
    bool Float(const char* section, const char* key, float& out, bool required = true);
    // Whitespace-separated numbers.
    bool Floats(const char* section, const char* key, std::vector<float>& out, bool required = true);
    bool Ints(const char* section, const char* key, int64_t minimum, int64_t maximum, std::vector<int64_t>& out,
              bool required = true);
    // An AARRGGBB colour in hexadecimal.
    bool Color(const char* section, const char* key, uint32_t& out, bool required = true);
    // One of the words of a table, or any number of them (their values or-ed together).
    struct SWord
    {
        const char* m_szWord;
        uint32_t m_dwValue;
    };
    bool Choice(const char* section, const char* key, const std::vector<SWord>& words, uint32_t& out,
                bool required = true);
    bool Words(const char* section, const char* key, const std::vector<SWord>& words, uint32_t& out,
               bool required = true);

    // Reports a problem with a key, or with the whole section when the key is empty.
    bool Fail(const char* section, const char* key, const std::string& what);

    const std::vector<std::string>& Errors() const
    {
        return m_Errors;
    }

  private:
    // A line of the text as the engine's parser sees it.
    struct SLine
    {
        enum EKind
        {
            Blank, // empty, or a comment
            Section,
            Key,
            Other, // no "=" and no comment mark: the parser skips it
        } m_Kind;
        std::string m_Name; // the section or the key, blanks removed
        uint32_t m_dwNumber;
        bool m_bBracket; // starts with "[", which ends the section before it
    };
    std::vector<SLine> Lines() const;

    std::string m_Text;
    std::string m_Label;
    std::unique_ptr<CParamText> m_pParam;
    std::vector<std::string> m_Errors;
    std::map<std::string, std::set<std::string>> m_Known; // by section; both may be patterns
};

// Whether name fits pattern, where "#" stands for one or more digits and "*" for any text.
bool MatchesNamePattern(const std::string& name, const std::string& pattern);

// Splits at blanks and tabs.
std::vector<std::string> SplitWords(const std::string& text);
// Whole-token number reading, independent of the process locale.
bool ParseWholeInt(const std::string& token, int64_t& out);
bool ParseWholeFloat(const std::string& token, float& out);
// A text of the description as the engine holds it: the UTF-8 bytes decoded to UTF-16. false, with the
// reason in why, for bytes that are not UTF-8, a character beyond the 16-bit range (a glyph code stands for
// one 16-bit character) or a control character.
bool DescriptionText(const std::string& utf8, std::u16string& out, std::string& why);
// Reads a whole host file; false when it cannot be read.
bool ReadHostFile(const std::string& path, std::string& out);
// Writes a whole host file; false when it cannot be written completely.
bool WriteHostFile(const std::string& path, const std::string& bytes);
