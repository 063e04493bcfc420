#include "game/interface/Stars.h"

RESULT CStars::ReadRaw(CStream*)
{
    return eOK;
}

void CStars::PlaySound()
{
}
