// The sample game's interface texts in the twelve languages, kept as translators edit them: one file lays
// the string tables out (which text is string n of the game table) and holds the common strings, and each
// language has a file of its own with one key per text. The string tables and the paged font's character
// set are both made from what this reader gives.
#pragma once

#include "engine/core/Languages.h"

#include <array>
#include <string>
#include <vector>

class CDataKit;

// A table of its own beside the game table (the icon-grid screens' ".moregames" and ".morebonus"): its
// section in the layout file, its part of the file name, its text names by string index and each language's
// strings.
struct SSamplePartTable
{
    std::string m_Section;
    std::string m_Part;
    std::vector<std::string> m_Names;
    std::array<std::vector<std::u16string>, kLanguageCount> m_Texts;
};

struct SSampleStrings
{
    // The game table's text names, by string index (the index level objects give as KEY).
    std::vector<std::string> m_Names;
    // Each language's game table, in string-index order (languages in the engine's order).
    std::array<std::vector<std::u16string>, kLanguageCount> m_Game;
    // The common strings, the same in every language; they follow the game table in the joined table.
    std::vector<std::u16string> m_Commons;
    // The tables of their own, their texts taken from the same language files.
    std::vector<SSamplePartTable> m_Parts;
};

// Reads the files that the description's [STRINGS] names; every problem goes to the kit.
bool ReadSampleStrings(CDataKit& kit, SSampleStrings& strings);
