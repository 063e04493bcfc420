#include "game/interface/MoreGames.h"

RESULT CMoreGames::Load(uint32_t)
{
    return eFAILED;
}
