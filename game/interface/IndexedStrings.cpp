#include "game/interface/IndexedStrings.h"

RESULT CIndexedStrings::Read(CStream*)
{
    return eFAILED;
}

void CIndexedStrings::Free()
{
}

const char16_t* CIndexedStrings::Get(int32_t)
{
    return u"";
}
