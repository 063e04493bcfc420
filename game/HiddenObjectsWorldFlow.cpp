// Game flow: the language reload and the layered menus, and the flow operations the states, menus and levels
// call, which do their work with the game flow.
#include "game/HiddenObjectsWorld.h"

#include "engine/3d/3DObject.h"
#include "engine/core/Languages.h"
#include "engine/core/Log.h"
#include "engine/media/MusicManager.h"
#include "engine/media/PopupText.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperPagedFont.h"
#include "game/Level.h"
#include "game/ScreenLabels.h"
#include "game/Tooltip.h"
#include "game/interface/Menus.h"
#include "game/interface/MoreBonus.h"
#include "game/interface/MoreGames.h"
#include "game/interface/ScreenLayeredMenu.h"
#include "game/interface/Toolbar.h"

namespace
{
// The one line an operation that does nothing yet leaves in the log.
void LogCall(const SSharedInfos* si, const char16_t* operation)
{
    LogMessage(si->m_szLogPath, 0, u"# CHiddenObjectsWorld::%s\n", operation);
}

void LogCall(const SSharedInfos* si, const char16_t* operation, int32_t value)
{
    LogMessage(si->m_szLogPath, 0, u"# CHiddenObjectsWorld::%s %d\n", operation, value);
}

void LogCall(const SSharedInfos* si, const char16_t* operation, int32_t first, int32_t second)
{
    LogMessage(si->m_szLogPath, 0, u"# CHiddenObjectsWorld::%s %d %d\n", operation, first, second);
}

// A scene's models again, as a change of language changes their textures.
void ReloadMeshes(CScene* scene)
{
    if (!scene || !scene->m_bShown)
        return;
    scene->Unload();
    scene->LoadMeshes();
}
} // namespace

// ---- The language ----

RESULT CHiddenObjectsWorld::ReloadLanguage(int32_t index)
{
    SGameState* gs = GameState();
    if (!m_pStringsManager ||
        Failed(m_pStringsManager->OnRawLanguage(m_nFontType, u"strings/", static_cast<uint32_t>(index))))
        return eFAILED;
    if (Failed(SwapFontPages(m_pStringsManager->m_nLanguage)))
        return eFAILED;
    if (m_pStringsManager->m_nLanguage >= kLanguageCount)
        return eOK;
    // Only what exists and shows text is laid out again: at load, most of it is not there yet.
    if (m_pMenus && m_pMenus->m_nCurrentPage >= 0)
        m_pMenus->ShowPage(m_pMenus->m_nCurrentPage);
    if (m_pToolbar)
        m_pToolbar->LayoutTexts();
    ReloadMeshes(m_pLayeredMenu);
    ReloadMeshes(m_pLabels);
    if (gs->m_bDeveloper)
    {
        for (CPopupText* popup : {m_pHintPopup, m_pIntroPopup, m_pIngamePopup, m_pTutorialPopup})
            if (popup)
                popup->HotReload(nullptr);
    }
    return eOK;
}

// The paged font keeps the page pictures of the language's character sets only.
RESULT CHiddenObjectsWorld::SwapFontPages(uint32_t language)
{
    auto* font = m_nFontType == FONT_TYPE_CHARSET ? dynamic_cast<CVesperPagedFont*>(m_pFont) : nullptr;
    if (!font || language >= kLanguageCount || !font->GetMesh())
        return eOK;
    const uint32_t bits = g_Languages[language].m_dwCharsetBits;
    for (uint32_t page = 0; page < font->GetTextureCount(); ++page)
    {
        const bool loaded = font->GetMesh()->GetGroupTexture(page, 0) != nullptr;
        if (!font->PageServesCharset(page, bits))
        {
            if (loaded)
                ReleaseFontPage(page);
        }
        else if (!loaded && Failed(LoadFontPage(page)))
            return eFAILED;
    }
    return eOK;
}

void CHiddenObjectsWorld::RequestLanguage(int32_t index)
{
    LogCall(m_pSharedInfos, u"RequestLanguage", index);
}

// ---- The layered menus ----

CScreenLayeredMenu* CHiddenObjectsWorld::ShowIntroMenu()
{
    return ShowLayeredMenu(m_pIntroMenu, m_pOutroMenu);
}

CScreenLayeredMenu* CHiddenObjectsWorld::ShowOutroMenu()
{
    SGameState* gs = GameState();
    CLevel* level = CurrentLevel();
    if (level && gs->m_dwMode < kProfileModes && gs->m_nPlayerSlot < kPlayerSlots &&
        gs->m_Profiles[gs->m_dwMode][gs->m_nPlayerSlot].m_bFinished)
    {
        level->OnLeave();
        level->Reset();
        ShowIngamePopup(GAME_STATE_INGAME_POPUP);
    }
    return ShowLayeredMenu(m_pOutroMenu, m_pIntroMenu);
}

CScreenLayeredMenu* CHiddenObjectsWorld::ShowLayeredMenu(CScreenLayeredMenu* menu, CScreenLayeredMenu* other)
{
    m_bTiltReference = 0;
    if (other && other->m_bShown)
        other->Unload();
    if (CLevel* level = CurrentLevel(); level && level->m_bShown)
        level->Unload();
    if (menu)
    {
        if (!menu->m_bShown)
            menu->LoadMeshes();
        menu->ResetAnimation();
    }
    if (m_pAudioEngine)
    {
        if (m_pMenus)
            m_pMenus->LoadSound();
        if (m_pSoundsManager)
            m_pSoundsManager->SweepSounds();
        if (m_pMusicManager)
            m_pMusicManager->SetVolume(m_pMusicManager->m_fVolume, 0);
    }
    return menu;
}

// ---- Modes and levels ----

RESULT CHiddenObjectsWorld::NewGame(uint32_t mode)
{
    LogCall(m_pSharedInfos, u"NewGame", static_cast<int32_t>(mode));
    return eFAILED;
}

RESULT CHiddenObjectsWorld::ContinueGame(uint32_t mode)
{
    LogCall(m_pSharedInfos, u"ContinueGame", static_cast<int32_t>(mode));
    return eFAILED;
}

RESULT CHiddenObjectsWorld::StartBonusGame(uint32_t level)
{
    LogCall(m_pSharedInfos, u"StartBonusGame", static_cast<int32_t>(level));
    return eFAILED;
}

void CHiddenObjectsWorld::SetPendingLevel(int32_t index)
{
    LogCall(m_pSharedInfos, u"SetPendingLevel", index);
}

void CHiddenObjectsWorld::SetPendingParam(int32_t param)
{
    LogCall(m_pSharedInfos, u"SetPendingParam", param);
}

RESULT CHiddenObjectsWorld::EnterLevel(int32_t index)
{
    LogCall(m_pSharedInfos, u"EnterLevel", index);
    return eFAILED;
}

void CHiddenObjectsWorld::FinishGame(uint8_t flag)
{
    LogCall(m_pSharedInfos, u"FinishGame", flag);
}

void CHiddenObjectsWorld::OnTimeUp()
{
    LogCall(m_pSharedInfos, u"OnTimeUp");
}

void CHiddenObjectsWorld::ShowMoreBonus()
{
    LogCall(m_pSharedInfos, u"ShowMoreBonus");
}

void CHiddenObjectsWorld::ReturnToMainMenu()
{
    LogCall(m_pSharedInfos, u"ReturnToMainMenu");
}

void CHiddenObjectsWorld::ResumeLevel()
{
    LogCall(m_pSharedInfos, u"ResumeLevel");
}

void CHiddenObjectsWorld::Pause()
{
    LogCall(m_pSharedInfos, u"Pause");
}

void CHiddenObjectsWorld::ShowModeMenu()
{
    LogCall(m_pSharedInfos, u"ShowModeMenu");
}

void CHiddenObjectsWorld::ShowLevelMenu()
{
    LogCall(m_pSharedInfos, u"ShowLevelMenu");
}

RESULT CHiddenObjectsWorld::CreateMoreGames(uint32_t language)
{
    LogCall(m_pSharedInfos, u"CreateMoreGames", static_cast<int32_t>(language));
    return eFAILED;
}

void CHiddenObjectsWorld::ReleaseMoreGames()
{
    if (m_pMoreGames)
    {
        m_pMoreGames->Unload();
        delete m_pMoreGames;
        m_pMoreGames = nullptr;
    }
}

RESULT CHiddenObjectsWorld::CreateMoreBonus(uint32_t language)
{
    LogCall(m_pSharedInfos, u"CreateMoreBonus", static_cast<int32_t>(language));
    return eFAILED;
}

void CHiddenObjectsWorld::ReleaseMoreBonus()
{
    if (m_pMoreBonus)
    {
        m_pMoreBonus->Unload();
        delete m_pMoreBonus;
        m_pMoreBonus = nullptr;
    }
}

// ---- Popups ----

RESULT CHiddenObjectsWorld::ShowIngamePopup(int32_t state)
{
    LogCall(m_pSharedInfos, u"ShowIngamePopup", state);
    return eFAILED;
}

RESULT CHiddenObjectsWorld::LevelIntroPopup()
{
    LogCall(m_pSharedInfos, u"LevelIntroPopup");
    return eFAILED;
}

void CHiddenObjectsWorld::SetHintTextIndex(int32_t index, uint8_t clear)
{
    LogCall(m_pSharedInfos, u"SetHintTextIndex", index, clear);
}

void CHiddenObjectsWorld::ShowHintPopup()
{
    LogCall(m_pSharedInfos, u"ShowHintPopup");
}

int32_t CHiddenObjectsWorld::StartTutorial(uint32_t tutorialIndex)
{
    LogCall(m_pSharedInfos, u"StartTutorial", static_cast<int32_t>(tutorialIndex));
    return -1;
}

void CHiddenObjectsWorld::ShowCloseUp(uint32_t index)
{
    LogMessage(m_pSharedInfos->m_szLogPath, 0, u"# CHiddenObjectsWorld::ShowCloseUp %d\n", static_cast<int32_t>(index));
    CTooltip* closeUp = m_ppCloseUps && index < m_dwCloseUpCount ? m_ppCloseUps[index] : nullptr;
    if (!closeUp)
        return;
    m_nCloseUpBusy = 3;
    if (closeUp->m_dwState != CLOSE_UP_OPEN)
        closeUp->m_dwState = CLOSE_UP_OPENING;
    closeUp->m_bHidden = 0;
}

void CHiddenObjectsWorld::HideCloseUp(uint32_t index)
{
    LogMessage(m_pSharedInfos->m_szLogPath, 0, u"# CHiddenObjectsWorld::HideCloseUp %d\n", static_cast<int32_t>(index));
    CTooltip* closeUp = m_ppCloseUps && index < m_dwCloseUpCount ? m_ppCloseUps[index] : nullptr;
    if (!closeUp)
        return;
    // Busy only when a closing starts: an open or opening close-up.
    if (closeUp->m_dwState == CLOSE_UP_OPEN || closeUp->m_dwState == CLOSE_UP_OPENING)
        m_nCloseUpBusy = 3;
    if (closeUp->m_dwState != CLOSE_UP_CLOSED)
        closeUp->m_dwState = CLOSE_UP_CLOSING;
    closeUp->m_bHidden = 1;
}

// ---- Texts and links ----

RESULT CHiddenObjectsWorld::OnWhoisTextEx(uint32_t language)
{
    LogCall(m_pSharedInfos, u"OnWhoisTextEx", static_cast<int32_t>(language));
    return eFAILED;
}

RESULT CHiddenObjectsWorld::Load_Legals(uint32_t language)
{
    LogCall(m_pSharedInfos, u"Load_Legals", static_cast<int32_t>(language));
    return eFAILED;
}

RESULT CHiddenObjectsWorld::ReadTextFile(const char16_t*, char16_t*)
{
    LogCall(m_pSharedInfos, u"ReadTextFile");
    return eFAILED;
}

void CHiddenObjectsWorld::RequestUrl(const char16_t*)
{
    LogCall(m_pSharedInfos, u"RequestUrl");
}

void CHiddenObjectsWorld::Quit()
{
    LogCall(m_pSharedInfos, u"Quit");
}
