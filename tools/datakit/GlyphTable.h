// The paged font's glyph codes. One table, kept in the sample description, gives each character the game
// draws a 16-bit code: page code div 256, slot code mod 256. The font pages are laid out from it and the
// indexed string tables and the symbol file are encoded with it, so text and font always agree.
//
// The table is a parameter text with one section, [CODES]. Each key is the first code of a run, in
// hexadecimal; its value lists the characters that take that code and the codes after it, in order, as
// words: U+XXXX for one character, U+XXXX-U+YYYY for a range, or the characters themselves written out
// (each one code). Codes below 32 are the control codes the layout acts on: the table gives U+000A the
// code 0x000A (line feed) and U+000D the code 0x000D (carriage return), and no other code below 32.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class CDataKit;

class CGlyphTable
{
  public:
    // Reads a table (label names it in the messages); false, with every problem in errors, when it is
    // not a valid table. A failed read leaves the table empty.
    bool Read(const std::string& text, const std::string& label, std::vector<std::string>& errors);

    // The code of a character, or -1 when the table gives it none.
    int32_t Code(char16_t character) const;
    // Encodes a text character by character. false when a character has no code; those characters are
    // then added to missing (when given) and left as they are in out.
    bool Encode(const std::u16string& text, std::u16string& out, std::u16string* missing = nullptr) const;
    // Every code the table gives, in order, with its character.
    const std::map<uint16_t, char16_t>& Codes() const
    {
        return m_Characters;
    }
    // Pages up to the last one that holds a code.
    uint32_t PageCount() const
    {
        return m_Characters.empty() ? 0 : uint32_t(m_Characters.rbegin()->first >> 8) + 1;
    }

  private:
    std::map<uint16_t, char16_t> m_Characters;      // by code
    std::unordered_map<char16_t, uint16_t> m_Codes; // by character
};

// Reads the table that the description's [FONTS] GLYPH_TABLE names; problems go to the kit.
bool ReadSampleGlyphTable(CDataKit& kit, CGlyphTable& table);

// "U+00E9 'é'": a character as messages name it.
std::string DescribeCharacter(char16_t c);
