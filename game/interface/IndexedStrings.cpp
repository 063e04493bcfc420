/*
 * Keeps one string table, read whole from a stream after the previous one is dropped, and answers
 * lookups by checked index.
 */
#include "game/interface/IndexedStrings.h"

RESULT CIndexedStrings::Read(CStream* stream)
{
    Free();
    if (!stream)
        return eFAILED;
    return ReadStringTable(*stream, m_Table);
}

void CIndexedStrings::Free()
{
    m_Table = SStringTable();
}

const char16_t* CIndexedStrings::Get(int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_Table.Count())
        return u"";
    return m_Table.String(static_cast<uint32_t>(index));
}
