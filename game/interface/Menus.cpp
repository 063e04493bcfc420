#include "game/interface/Menus.h"

RESULT CMenus::ReadRaw(CStream*)
{
    return eOK;
}

RESULT CMenus::Load()
{
    return eOK;
}

RESULT CMenus::Unload()
{
    return eOK;
}

void CMenus::Update()
{
    m_nRequest = -1;
}

void CMenus::Render()
{
}

void CMenus::ShowPage(int32_t page)
{
    m_nCurrentPage = page;
}

void CMenus::PlayClickSound()
{
}

RESULT CMenus::LoadSound()
{
    return eOK;
}

void CMenus::HideNavButtons()
{
}

void CMenus::ShowNavButtons(uint8_t, uint8_t, uint8_t)
{
}

void CMenus::UpdateNavButtons()
{
}

void CMenus::RenderNavButtons()
{
}

uint32_t CMenus::GetNavButtonHit()
{
    return MENU_NAV_NONE;
}

void CMenus::HideIngameButtons()
{
}

void CMenus::ShowIngameButtons(uint32_t)
{
}

void CMenus::UpdateIngameButtons()
{
}

void CMenus::RenderIngameButtons()
{
}

uint32_t CMenus::GetIngameButtonHit()
{
    return MENU_INGAME_NONE;
}

void CMenus::ShowIngameButtonList(const uint32_t*, uint32_t)
{
}

RESULT CMenus::LoadGamesButtonTexture()
{
    return eOK;
}

void CMenus::FreeGamesButtonTexture()
{
}

RESULT CMenus::LoadCredits()
{
    return eOK;
}

void CMenus::FreeCredits()
{
}

uint32_t CMenus::GetCreditsHit()
{
    return MENU_CREDITS_NONE;
}

void CMenus::RenderCredits()
{
}

float CMenus::GetDialogTextWidth()
{
    return 0.0f;
}

void CMenus::FormatPlayTime(SProfileData&)
{
}
