#include "game/interface/Hint.h"

RESULT CHint::ReadRaw(CStream*)
{
    return eOK;
}

RESULT CHint::LoadSound()
{
    return eOK;
}

void CHint::UpdateSparkle()
{
}

void CHint::UpdateTimer()
{
}

void CHint::RenderTimer(float)
{
}

void CHint::RenderSparkle()
{
}

void CHint::RenderTimerStrip(float)
{
}

void CHint::ShowAt(const float*, float, float, uint8_t)
{
}

void CHint::AddHints(uint32_t)
{
}

void CHint::ResetTimer()
{
}

void CHint::SetEnabled(uint8_t)
{
}

RESULT CHint::OnClick()
{
    return eFAILED;
}

void CHint::Hide()
{
}
