// An indexed string table of the icon-grid screens: the titles and descriptions of the more-games items, the
// titles of the more-bonus items. The file has the string-table layout of the strings manager.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"
#include "engine/media/StringsManager.h"

#include <cstdint>

class CStream;
struct SSharedInfos;

class CIndexedStrings : public CEngineObject
{
  public:
    explicit CIndexedStrings(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
    {
    }

    // Replaces the table with the one the stream holds; eFAILED, leaving the table empty, for a file that is
    // not a whole string table (sizes other than 2, cut short, an offset beyond the text, no final null).
    virtual RESULT Read(CStream* stream);
    virtual void Free();
    // The string at index; an empty string out of range.
    virtual const char16_t* Get(int32_t index);

    uint32_t Count() const
    {
        return m_Table.Count();
    }

    SSharedInfos* m_pSharedInfos;

  private:
    SStringTable m_Table;
};
