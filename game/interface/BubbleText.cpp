#include "game/interface/BubbleText.h"

void CBubbleText::Layout(float, float, uint8_t)
{
}

void CBubbleText::SetPosition(const float*)
{
}

void CBubbleText::RenderAlpha(uint32_t)
{
}
