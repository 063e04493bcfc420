// The interface texts of the current language: one table of UTF-16 strings addressed by index, joined from
// the language's own table and its ".commons" table; the languages present in the data; the symbol table
// that turns text into the paged font's glyph codes. The world makes it at start.
//
// Until the tables themselves are read this class keeps its fields and holds no string.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;

class CStringsManager : public CEngineObject
{
  public:
    explicit CStringsManager(SSharedInfos* sharedInfos);
    ~CStringsManager() override;

    // Nothing; 0.
    virtual RESULT Load();
    // Frees the joined table; 0.
    virtual RESULT Unload();

    SSharedInfos* m_pSharedInfos;
    char16_t* m_pText = nullptr;       // the joined table's text
    uint16_t* m_pOffsets = nullptr;    // one per string: where it starts in m_pText
    uint32_t m_nStrings = 0;           // language table plus commons table
    uint32_t m_nCommonStrings = 0;     // the last ones
    uint32_t m_nLanguage = 0;          // the current language, 0 to 11
    uint8_t m_bLanguageFound[13] = {}; // one per language, then the count found
    uint16_t m_Symbols[257] = {};      // entry c: the glyph code of character c
    char16_t m_NoBreakAfter[2] = {};
    char16_t m_NoBreakBefore[13] = {};
};
