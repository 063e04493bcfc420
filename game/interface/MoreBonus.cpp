#include "game/interface/MoreBonus.h"

RESULT CMoreBonus::Load(uint32_t)
{
    return eFAILED;
}
