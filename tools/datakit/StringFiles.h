// The game's string tables, in the engine's string-table file (a header of two counts, the text of
// null-ended UTF-16 strings, and where each string starts):
//   - for each of the twelve languages, its own table (the game texts) and its ".commons" table (the
//     strings that are the same in every language), in two forms: glyph codes of the paged font
//     (".utf8.indexed.ucs2.raw") and plain UTF-16 for the other fonts (".utf8.ucs2.raw");
//   - for each language the icon-grid screens' tables, ".moregames" and ".morebonus", in both forms;
//   - the symbol file, the paged font's glyph code of every character from 0 to 256;
// all under "strings/" in the packer. The sound list has the same layout (SoundFiles.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDataKit;
class CGlyphTable;

// The folder of the string tables, the symbol file and the sound list.
constexpr const char* kStringsFolder = "strings/";

// The largest offset a table can give: the engine's offsets are 16-bit.
constexpr uint32_t kMaxStringOffset = 0xFFFF;

// A string-table file of the strings, in order. base is where the table's text will start once the engine
// joins it after another table (the commons table follows the language's own): false, with the index of the
// first string that would start beyond kMaxStringOffset, when the strings do not fit.
bool StringTableBytes(const std::vector<std::u16string>& strings, std::vector<uint8_t>& bytes, size_t base = 0,
                      size_t* overflowing = nullptr);

// The symbol file: 257 entries, entry c the glyph code of character c, and the code of the space for every
// character the table gives none (as the built-in table does).
std::vector<uint8_t> SymbolFileBytes(const CGlyphTable& table);

// "strings/_strings.<code><part>.utf8.indexed.ucs2.raw" (indexed) or ".utf8.ucs2.raw".
std::string StringTableName(uint32_t language, const std::string& part, bool indexed);

// The string tables step: every language's tables in both forms, and the symbol file.
bool BuildStrings(CDataKit& kit);
