// An indexed string table of the icon-grid screens (their titles and descriptions). Until it arrives it
// holds no string.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

class CStream;
struct SSharedInfos;

class CIndexedStrings : public CEngineObject
{
  public:
    explicit CIndexedStrings(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
    {
    }

    virtual RESULT Read(CStream* stream);
    virtual void Free();
    // The string at index; an empty string out of range.
    virtual const char16_t* Get(int32_t index);

    SSharedInfos* m_pSharedInfos;
};
