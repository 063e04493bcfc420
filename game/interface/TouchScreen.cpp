#include "game/interface/TouchScreen.h"

RESULT CTouchScreen::Init(float, uint32_t, const char16_t*, const char16_t*)
{
    return eOK;
}

void CTouchScreen::Touch(float, float, uint32_t)
{
}
