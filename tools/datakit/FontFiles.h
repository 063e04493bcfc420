// The game's fonts, under the names of the engine's MAIN_FONT keys:
//   - font types 0 and 1: the TrueType face and its glyph cache (the .glyph table and its atlas picture),
//     made by the engine's own glyph-cache writer;
//   - font type 2, the paged font the desktop game draws with: the .charset file and one atlas picture
//     per page, laid out from the description's glyph-code table with every character the game shows.
#pragma once

#include "engine/media/VesperFont.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CDataKit;
class CGlyphTable;
struct SSampleStrings;

// The two faces of the paged font (host paths): one for Latin, Greek and Cyrillic, one for kana, CJK
// ideographs and Hangul.
struct SCharsetFaces
{
    std::string m_Latin;
    std::string m_EastAsian;
};

// One page of the charset as it is written.
struct SCharsetPageImage
{
    // The character of each slot, up to the last slot that has one; a slot without one holds a space, so
    // that mapping codes back to characters never ends a text early.
    std::vector<char16_t> m_Characters;
    SGlyphRect m_Rects[256] = {};
    SGlyphInfo m_Info = {};
    // The character-set bits of the languages the page serves (PageCharsetBits).
    uint32_t m_dwCharsetBits = 0;
    // The atlas coverage, kFontAtlasWidth x the info's height, top row first.
    std::vector<uint8_t> m_Coverage;
};

// Whether a character is drawn with the east-Asian face (kana, CJK ideographs, symbols and punctuation,
// Hangul, full-width forms); the other face draws the rest.
bool IsEastAsian(char16_t c);

// Every character the fonts must draw: the texts of every language and the common strings, and what the
// game formats or the player types: digits, ":", "+" and "-" of times and scores, the popup symbols
// "|", "#", "\", ",", "%" and "$", the line-break rule characters, and the codes 32 to 126 and 160 to 255.
std::set<char16_t> FontCharacters(const SSampleStrings& strings);

// Rasterises every page of the table: each character with its face at one pixel size that fits every
// glyph of the table into cells charSize pixels high on a common baseline, so that pages mix on a line;
// each quad is the advance plus spaceSize pixels wide. false, with the reason, when a character is in
// neither face or a face does not open.
bool RasteriseCharset(const CGlyphTable& table, const SCharsetFaces& faces, uint8_t charSize, uint8_t spaceSize,
                      std::vector<SCharsetPageImage>& pages, std::string& error);

// The character-set bits (Languages.h) of each of pageCount pages: a page takes a language's bits when a
// character of that language's texts, or one that every language shows (the common strings, what the game
// formats or the player types), has its code on the page. The language reload keeps only these pages.
std::vector<uint32_t> PageCharsetBits(const CGlyphTable& table, const SSampleStrings& strings, uint32_t pageCount);

// The .charset file (version 6) of the pages, announcing one picture per page; both character-set words of a
// page hold its bits.
std::vector<uint8_t> CharsetFileBytes(const std::vector<SCharsetPageImage>& pages);

// The fonts step.
bool BuildFonts(CDataKit& kit);
