// The borders drawn around the play screen. Until they arrive nothing is drawn.
#pragma once

#include "engine/core/WorldComponent.h"

class CBorders : public CWorldComponent
{
  public:
    explicit CBorders(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }
};
