// The interface texts of the current language: one table of UTF-16 strings addressed by index, joined from
// the language's own table and its ".commons" table; the languages present in the data; the symbol table
// that turns text into the paged font's glyph codes and back. The world makes it at start; the game reads
// the symbols, sets the line-break rules, probes the languages and loads one.
//
// The string-table file, shared by the string tables, the symbol file and the sound list (little-endian):
//   u8 character size (2), u32 N characters, u8 offset size (2), u32 S strings,
//   N UTF-16 characters (every string ended by a null), S u16 offsets (where each string starts).
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>
#include <vector>

struct SSharedInfos;
class CBinaryReader;
class CStream;
class CManagedWorld;

// ---- String-table files ----

// The two counts of a table's header.
struct SStringTableHeader
{
    uint32_t m_nCharacters; // N
    uint32_t m_nStrings;    // S
};

// Reads a header; false when it is short or a size byte is not 2.
bool ReadStringTableHeader(CBinaryReader& reader, SStringTableHeader& header);

// One table as read from its file. Every offset lies inside the text and the text ends with a null, so
// each string is terminated inside it.
struct SStringTable
{
    std::vector<char16_t> m_Text;
    std::vector<uint16_t> m_Offsets;

    uint32_t Count() const
    {
        return static_cast<uint32_t>(m_Offsets.size());
    }
    const char16_t* String(uint32_t index) const
    {
        return m_Text.data() + m_Offsets[index];
    }
};

// Reads a whole table. A table without strings keeps no text. eFAILED, with the table left empty, for a
// bad header, a table cut short, strings without text (S > 0 and N = 0), a text that does not end with a
// null or an offset that is not below N.
RESULT ReadStringTable(CStream& stream, SStringTable& table);

// The name a table is opened by in the world's resource source: the folder and the file, with the data
// folder in front in file mode. false when it does not fit a path (out is then empty).
bool MakeResourcePath(const CManagedWorld& world, const char16_t* folder, const char16_t* file, char16_t* out);

// ---- Languages ----

// The language (0 to 11) of a Windows language id; English for any language the game does not have.
uint32_t LanguageIndexFromLangId(uint16_t langId);
// The language of the system: the desktop's LANGUAGE list, then its locale (GetSystemDefaultLangID).
uint32_t GetSystemLanguageIndex();

// ---- The strings manager ----

constexpr uint32_t kSymbolCount = 257;
// The built-in symbol table (kSymbolCount entries), for the plain fonts and for decoding: entry c is c for
// the characters the plain fonts draw, a space for the rest, and 0 for entry 256.
const uint16_t* BuiltinSymbols();

class CStringsManager : public CEngineObject
{
  public:
    // Empty, in the system's language.
    explicit CStringsManager(SSharedInfos* sharedInfos);
    ~CStringsManager() override;
    CStringsManager(const CStringsManager&) = delete;
    CStringsManager& operator=(const CStringsManager&) = delete;

    // Nothing; 0.
    virtual RESULT Load();
    // Frees the joined table; 0.
    virtual RESULT Unload();

    // mode is the world's font type: 2 reads the tables of glyph codes (the paged font), anything else the
    // plain ones. folder is where the tables are ("strings/").

    // Notes which languages have both their tables; then keeps the current language when it was found, else
    // takes the system language, else the first language found. eOK.
    RESULT ProbeLanguages(int32_t mode, const char16_t* folder);
    // Reads the tables of language (12: the current one), which becomes the current language, and replaces
    // the joined table. eFAILED when a table is missing or refused; the previous table then stays.
    RESULT OnRawLanguage(int32_t mode, const char16_t* folder, uint32_t language);
    // In mode 2 reads the symbol file (257 entries); otherwise takes the built-in table. eFAILED when the
    // file is missing or refused; the symbols then stay as they were.
    RESULT OnRawSymbols(int32_t mode, const char16_t* folder);
    // The characters lines never break after and before; in mode 2 as glyph codes. eOK.
    RESULT SetLineBreakRules(int32_t mode);

    // Each character c up to 256 becomes m_Symbols[c], in place; characters beyond the table, and those
    // whose entry is 0 (which would end the text), stay as they are.
    void EncodeText(char16_t* text) const;
    // Each glyph code becomes the built-in character of the first symbol entry that holds it, in place;
    // codes no entry holds stay. The length never changes.
    void DecodeText(char16_t* text) const;

    // String index of the joined table, or "MISSING STRING !!!".
    const char16_t* GetString(int32_t index) const;
    // String index of the language's own table (not the commons), or "MISSING GAME STRING !!!".
    const char16_t* GetGameString(int32_t index) const;

    SSharedInfos* m_pSharedInfos;
    char16_t* m_pText = nullptr;           // the joined table's text; null when empty
    uint16_t* m_pOffsets = nullptr;        // one per string: where it starts in m_pText
    uint32_t m_nStrings = 0;               // language table plus commons table
    uint32_t m_nCommonStrings = 0;         // the last ones
    uint32_t m_nLanguage;                  // the current language, 0 to 11
    uint8_t m_bLanguageFound[13] = {};     // one per language, then the count found
    uint16_t m_Symbols[kSymbolCount] = {}; // entry c: the glyph code of character c
    char16_t m_NoBreakAfter[2] = {};
    char16_t m_NoBreakBefore[13] = {};

  private:
    // Opens a table of a language (part: "" or ".commons") with the search that stays in the external
    // packer, naming it in path; null when it is missing. The caller closes and deletes the stream.
    CStream* OpenLanguageTable(int32_t mode, const char16_t* folder, uint32_t language, const char16_t* part,
                               char16_t* path) const;
    // Reads a table of the current language; a missing one is logged with the missing format.
    RESULT ReadLanguageTable(int32_t mode, const char16_t* folder, const char16_t* part, const char16_t* missing,
                             SStringTable& table) const;
    // The world whose resources hold the tables; null without a managed world.
    CManagedWorld* World() const;
    const char16_t* LogPath() const;
};
