// The credits and the legal pages of the sample game, described in sample/strings/credits.params and
// written as string tables of every language in both forms (the paged font's glyph codes and plain UTF-16):
//   - ".credits_main": the credits, one string per line (the game reads the table as one text, every
//     string's end a line feed), at most 4096 characters in all;
//   - ".copyrights": the legal pages, one string per line; a line that starts with "@" is a link whose
//     address is the rest of the line ("@" alone links nowhere).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Languages.h"

class CDataKit;
class CSampleText;

// The characters the game holds of a credits table, terminator excluded.
constexpr uint32_t kCreditsMaxCharacters = 4096;

struct SCreditsTexts
{
    // The lines of each language, in the engine's language order.
    std::array<std::vector<std::u16string>, kLanguageCount> m_Credits;
    std::array<std::vector<std::u16string>, kLanguageCount> m_Legals;
};

// Reads the description: [CREDITS] and [LEGALS], each COUNT shared lines LINE_n that a language replaces
// with <code>_LINE_n. Every problem is reported through the description.
bool ReadCreditsTexts(CSampleText& description, SCreditsTexts& texts);

// The credits step: the two tables of every language in both forms.
bool BuildCredits(CDataKit& kit);
