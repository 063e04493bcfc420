#include "game/interface/Background.h"

#include "engine/core/GameState.h"
#include "engine/core/SharedInfos.h"

RESULT CBackground::Load()
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    for (uint32_t logo = 0; gs && logo < 4; ++logo)
        if (gs->m_szLogoNames[logo][0])
        {
            m_dwCurrentLogo = logo;
            break;
        }
    return eOK;
}

RESULT CBackground::ShowLogo()
{
    return eFAILED;
}

RESULT CBackground::ShowLogo2()
{
    return eFAILED;
}

RESULT CBackground::ShowLogo3()
{
    return eFAILED;
}

RESULT CBackground::ShowLogo4()
{
    return eFAILED;
}

void CBackground::FreeLogo()
{
}

void CBackground::RenderLogo()
{
}

uint32_t CBackground::StepLogoTimer()
{
    return 1;
}

uint32_t CBackground::StepLogoTimerRestart()
{
    return 1;
}

RESULT CBackground::SkipLogo()
{
    return eFAILED;
}

void CBackground::ShuffleLoadingMirrors()
{
}

RESULT CBackground::SetDialogBackground(const char*)
{
    return eFAILED;
}

bool CBackground::HasDialogBackground()
{
    return false;
}

void CBackground::RenderPenaltyOverlay()
{
}

void CBackground::RenderBlackFade(uint32_t)
{
}

void CBackground::RenderWaitScreen()
{
}

void CBackground::RenderOverlays(uint8_t, uint8_t, uint8_t, uint8_t)
{
}
