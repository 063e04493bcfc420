// Parameters read whole from a packer entry; the text is owned.
#pragma once

#include "engine/core/ParamText.h"
#include "engine/core/SharedInfos.h"

class CParamTextFromPacker : public CParamText
{
  public:
    // Looks the entry up with lookup (the shared record's pfGetResPacker) and reads it. A missing entry,
    // a failed allocation or a short read leaves an empty text, whose getters answer their defaults.
    CParamTextFromPacker(const char16_t* name, PFN_GET_RES_PACKER lookup, SPackerFile* packer);
    ~CParamTextFromPacker() override;
    CParamTextFromPacker(const CParamTextFromPacker&) = delete;
    CParamTextFromPacker& operator=(const CParamTextFromPacker&) = delete;
};
