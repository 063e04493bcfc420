// The more-games screen: a paged grid of the maker's other titles. Until it arrives it cannot be made.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class CMoreGames : public CWorldComponent
{
  public:
    explicit CMoreGames(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }

    // Builds the screen with the texts of a language; eFAILED when it cannot.
    virtual RESULT Load(uint32_t language);
    using CWorldComponent::Load;
};
