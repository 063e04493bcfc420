// Parameters read whole from a disk file; the text is owned.
#pragma once

#include "engine/core/ParamText.h"

class CParamTextFromFile : public CParamText
{
  public:
    // A missing file, a failed allocation or a short read leaves an empty text, whose getters answer
    // their defaults.
    explicit CParamTextFromFile(const char16_t* path);
    ~CParamTextFromFile() override;
    CParamTextFromFile(const CParamTextFromFile&) = delete;
    CParamTextFromFile& operator=(const CParamTextFromFile&) = delete;
};
