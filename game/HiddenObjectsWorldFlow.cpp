// Game flow: starting and continuing games, the pending and the current level, entering a level, the end of
// the game and of a timed step, the screens the menus and levels ask for, the popups, the credits and legal
// texts, the language reload and the web links.
#include "game/HiddenObjectsWorld.h"

#include "base/BinaryIO.h"
#include "base/FormatText.h"
#include "base/Text.h"
#include "engine/3d/3DObject.h"
#include "engine/core/Languages.h"
#include "engine/core/Log.h"
#include "engine/core/Modules.h"
#include "engine/core/Param.h"
#include "engine/core/Stream.h"
#include "engine/media/MusicManager.h"
#include "engine/media/PopupText.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperPagedFont.h"
#include "game/Level.h"
#include "game/LevelHiddenObjects.h"
#include "game/ProfileRecord.h"
#include "game/ScreenLabels.h"
#include "game/ScreenTimer.h"
#include "game/Tooltip.h"
#include "game/interface/Flashlight.h"
#include "game/interface/Hint.h"
#include "game/interface/Menus.h"
#include "game/interface/MoreBonus.h"
#include "game/interface/MoreGames.h"
#include "game/interface/ScreenLayeredMenu.h"
#include "game/interface/Toolbar.h"
#include "platform/win32/ShellApi.h"
#include "platform/win32/WinUser.h"

#include <memory>
#include <new>
#include <vector>

namespace
{
// Shown in place of any string while no strings manager exists, so a popup given it still counts
// as having text.
constexpr const char16_t* kMissingString = u"MISSING STRING !!!";
// Each of these messages is used as a format with exactly one %s, which receives the path of the
// table that was being read.
constexpr const char16_t* kCreditsMissing = u"# CHiddenObjectsWorld::OnWhoisTextEx failed! \"%s\" is missing !!!\n";
constexpr const char16_t* kCreditsTooBig = u"# CHiddenObjectsWorld::OnWhoisTextEx failed! \"%s\" is too big !!!\n";
constexpr const char16_t* kLegalsMissing = u"# CHiddenObjectsWorld::Load_Legals failed! \"%s\" is missing !!!\n";

// Every flow operation notes its call with the enable flag off: the line never reaches the log, and a log
// observer sees which operations the states, menus and levels asked for.
void NoteCall(const SSharedInfos* si, const char16_t* operation)
{
    LogMessage(si->m_szLogPath, 0, u"# CHiddenObjectsWorld::%s\n", operation);
}

// Unsigned values are cast to int32_t by the callers to match %d, so an index of 4294967295 is
// noted as -1.
void NoteCall(const SSharedInfos* si, const char16_t* operation, int32_t value)
{
    LogMessage(si->m_szLogPath, 0, u"# CHiddenObjectsWorld::%s %d\n", operation, value);
}

void NoteCall(const SSharedInfos* si, const char16_t* operation, int32_t first, int32_t second)
{
    LogMessage(si->m_szLogPath, 0, u"# CHiddenObjectsWorld::%s %d %d\n", operation, first, second);
}

// A scene's models again, as a change of language changes their textures.
void ReloadMeshes(CScene* scene)
{
    // A scene that is not shown holds nothing to refresh here and is left alone. A shown one is
    // unloaded first and then loaded, because the other callers in the flow also load meshes just
    // for a scene whose shown flag is off.
    if (!scene || !scene->m_bShown)
        return;
    scene->Unload();
    scene->LoadMeshes();
}

// The shell opens the address; the quit flag then ends the program. The shell's answer is not looked at:
// there is nothing left to do about a page that does not open.
void OpenWithShell(const char16_t* address, uint8_t quit)
{
    // Zeroing the structure leaves every field not set below null, and ShellExecuteExW needs
    // cbSize to recognise the structure.
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // SEE_MASK_FLAG_NO_UI keeps the shell from putting up its own error box when the address
    // cannot be opened.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = u"open";
    info.lpFile = address;
    info.lpParameters = nullptr;
    info.hwnd = nullptr;
    info.nShow = SW_SHOW;
    ShellExecuteExW(&info);
    // PostQuitMessage just queues WM_QUIT, so the caller goes on running until the message loop
    // reads it.
    if (quit)
        PostQuitMessage(0);
}

// A screen made on demand and loaded with a language; one that cannot be made is released again (it started
// nothing).
template <class T> RESULT MakeScreen(SSharedInfos* sharedInfos, T*& screen, uint32_t language)
{
    // The screen parameter is the caller's own member and is overwritten at once, so the callers
    // release the previous screen first; otherwise its pointer would be lost. With nothrow a
    // failed allocation gives null, which takes the same failure path as a failed Load.
    screen = new (std::nothrow) T(sharedInfos);
    if (screen && Succeeded(screen->Load(language)))
        return eOK;
    ReleaseComponent(screen);
    return eFAILED;
}

// A null text and a text of length zero both count as empty. The popup itself must not be null;
// the callers test that first. They ask twice: once to decide whether to fetch a new text, and
// again to see whether one was found.
bool IsEmpty(const CPopupText* popup)
{
    return !popup->GetText() || !popup->GetText()[0];
}

// The number of lines of a wrapped text.
uint32_t LineCount(const char16_t* text)
{
    // Counting starts at 1 because the last line has no line feed after it: "a\nb" gives 2, and an
    // empty text gives 1.
    uint32_t lines = 1;
    for (const char16_t* c = text; *c; ++c)
        if (*c == u'\n')
            ++lines;
    return lines;
}
} // namespace

// ---- Small helpers of the flow ----

SProfileData* CHiddenObjectsWorld::CurrentRecord()
{
    // The mode and the player slot are both checked before they index the table of records. Null
    // means that the current mode has no record, so every caller has to test the result before
    // using it.
    SGameState* gs = GameState();
    if (gs->m_dwMode >= kProfileModes || gs->m_nPlayerSlot >= kPlayerSlots)
        return nullptr;
    return &gs->m_Profiles[gs->m_dwMode][gs->m_nPlayerSlot];
}

const char16_t* CHiddenObjectsWorld::StringOrMissing(int32_t index) const
{
    return m_pStringsManager ? m_pStringsManager->GetString(index) : kMissingString;
}

// Gives the code under which the loaded strings hold a character, which need not be the character
// itself. Texts read from the tables are therefore compared with Symbol(u'|') and not with u'|'.
// Without a strings manager, or for a character outside the symbol table, the character comes back
// unchanged.
char16_t CHiddenObjectsWorld::Symbol(char16_t c) const
{
    return m_pStringsManager && c < kSymbolCount ? static_cast<char16_t>(m_pStringsManager->m_Symbols[c]) : c;
}

char16_t CHiddenObjectsWorld::WordSeparator(uint32_t language) const
{
    // The languages written without spaces break anywhere.
    if (language < kLanguageCount && g_Languages[language].m_dwFlag == 1)
        return 0;
    // A language index outside the table also ends here and is treated as one written with spaces.
    return Symbol(u' ');
}

bool CHiddenObjectsWorld::TableName(uint32_t language, const char16_t* part, char16_t* path) const
{
    const char16_t* code = LanguageCode(language);
    if (!code)
        return false;
    const char16_t* suffix = m_nFontType == FONT_TYPE_CHARSET ? u".utf8.indexed.ucs2.raw" : u".utf8.ucs2.raw";
    char16_t file[kMaxPathChars];
    // A name that does not fit is refused, so a cut name is not looked up as if it were another
    // file.
    if (FormatText(file, u"_strings.%s%s%s", code, part, suffix) >= static_cast<int>(kMaxPathChars))
        return false;
    return MakeResourcePath(*this, u"strings/", file, path);
}

// ---- The language ----

RESULT CHiddenObjectsWorld::ReloadLanguage(int32_t index)
{
    // The order matters: the strings come first, because they settle the language the font pages
    // are chosen by, and the screens are laid out last, when both strings and glyphs are in place.
    // A failure in either of the first two steps returns before any screen is touched.
    SGameState* gs = GameState();
    if (!m_pStringsManager ||
        Failed(m_pStringsManager->OnRawLanguage(m_nFontType, u"strings/", static_cast<uint32_t>(index))))
        return eFAILED;
    // The pages follow the language the strings manager now reports, not the index that was asked
    // for.
    if (Failed(SwapFontPages(m_pStringsManager->m_nLanguage)))
        return eFAILED;
    if (m_pStringsManager->m_nLanguage >= kLanguageCount)
        return eOK;
    // Only what exists and shows text is laid out again: at load, most of it is not there yet.
    if (m_pMenus && m_pMenus->m_nCurrentPage >= 0)
        m_pMenus->ShowPage(m_pMenus->m_nCurrentPage);
    if (m_pToolbar)
        m_pToolbar->LayoutTexts();
    // The menus above are laid out again in place, but the layered menu and the labels have to
    // load their models again.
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
    // Other font types, a font without a mesh and an unknown language need no page swap, and that
    // counts as success.
    auto* font = m_nFontType == FONT_TYPE_CHARSET ? dynamic_cast<CVesperPagedFont*>(m_pFont) : nullptr;
    if (!font || language >= kLanguageCount || !font->GetMesh())
        return eOK;
    const uint32_t bits = g_Languages[language].m_dwCharsetBits;
    for (uint32_t page = 0; page < font->GetTextureCount(); ++page)
    {
        // A page counts as loaded when its mesh group has a texture; no separate flag is kept. If
        // pages 0 and 1 are loaded and the new language needs 1 and 2, page 0 is released, page 1
        // stays and page 2 is loaded. A failed load stops the loop, and the pages already swapped
        // stay swapped.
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
    // The wish is just recorded and the game state changed; nothing is reloaded inside this call,
    // so a menu may ask for a language while its own page is in use.
    NoteCall(m_pSharedInfos, u"RequestLanguage", index);
    m_nWantedLanguage = index;
    SetGameState(GAME_STATE_LANGUAGE, 1);
}

// ---- The layered menus ----

CScreenLayeredMenu* CHiddenObjectsWorld::ShowIntroMenu()
{
    return ShowLayeredMenu(m_pIntroMenu, m_pOutroMenu);
}

CScreenLayeredMenu* CHiddenObjectsWorld::ShowOutroMenu()
{
    // When the current game's record is marked finished, the level is left and reset before the
    // popup is asked for, because the popup takes a text the level has waiting. All this has to
    // come before ShowLayeredMenu, which unloads the level. The popup's result is ignored: with no
    // text waiting, the menu still appears.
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

// Shared by the intro and the outro menu: each passes itself and the other one, which must go.
// Both pointers may be null, and a null menu is returned as it came, so the caller has to check
// it.
CScreenLayeredMenu* CHiddenObjectsWorld::ShowLayeredMenu(CScreenLayeredMenu* menu, CScreenLayeredMenu* other)
{
    m_bTiltReference = 0;
    // The other menu and the level give up their meshes before this menu loads its own, so the
    // scenes are not held in memory together.
    if (other && other->m_bShown)
        other->Unload();
    if (CLevel* level = CurrentLevel(); level && level->m_bShown)
        level->Unload();
    if (menu)
    {
        // A menu already on screen keeps its meshes and just has its animation started again.
        if (!menu->m_bShown)
            menu->LoadMeshes();
        menu->ResetAnimation();
    }
    if (m_pAudioEngine)
    {
        // The menu sounds are requested before the sweep, the same order that EnterLevel uses.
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
    NoteCall(m_pSharedInfos, u"NewGame", static_cast<int32_t>(mode));
    SGameState* gs = GameState();
    // The mode changes only once the new record is read: a refused New Game must not leave a mode whose
    // record the shutdown would write over the player's saved game.
    if (mode > GAME_MODE_TIMED || m_dwLevelCount == 0 || Failed(OnLoadVirginProfile(mode, gs->m_nPlayerSlot)))
        return eFAILED;
    gs->m_dwMode = mode;
    if (m_pHint)
        m_pHint->ResetTimer();
    // This only marks level 0 as pending; EnterLevel does the actual loading and starting.
    SetPendingLevel(0);
    return eOK;
}

RESULT CHiddenObjectsWorld::ContinueGame(uint32_t mode)
{
    NoteCall(m_pSharedInfos, u"ContinueGame", static_cast<int32_t>(mode));
    SGameState* gs = GameState();
    if (mode > GAME_MODE_TIMED || m_dwLevelCount == 0 || Failed(LoadProfileFile(mode, gs->m_nPlayerSlot, 1)))
        return eFAILED;
    gs->m_dwMode = mode;
    // The level made pending is the current one, so EnterLevel finds the same index. With a
    // started record and no pending parameter it then resumes the level instead of starting it
    // afresh.
    SetPendingLevel(m_nCurrentLevel);
    return eOK;
}

RESULT CHiddenObjectsWorld::StartBonusGame(uint32_t level)
{
    NoteCall(m_pSharedInfos, u"StartBonusGame", static_cast<int32_t>(level));
    SGameState* gs = GameState();
    // Bonus games may start at any level that exists. An empty slot in the table is refused before
    // the record is replaced, and a level count of 0 refuses every index.
    if (level >= m_dwLevelCount || !m_ppLevels[level] ||
        Failed(OnLoadVirginProfile(GAME_MODE_BONUS, gs->m_nPlayerSlot)))
        return eFAILED;
    gs->m_dwMode = GAME_MODE_BONUS;
    if (m_pHint)
        m_pHint->ResetTimer();
    SetPendingLevel(static_cast<int32_t>(level));
    return eOK;
}

void CHiddenObjectsWorld::SetPendingLevel(int32_t index)
{
    NoteCall(m_pSharedInfos, u"SetPendingLevel", index);
    // The parameter is untouched here, so only a different index counts as a new request.
    ChangePendingLevel(index, false);
}

void CHiddenObjectsWorld::SetPendingParam(int32_t param)
{
    NoteCall(m_pSharedInfos, u"SetPendingParam", param);
    // The comparison needs the old value and ChangePendingLevel reads the new one, so the
    // assignment has to stand between them. With level 5 current, going from -1 to 2 leaves the
    // level and makes 5 pending; repeating the call with 2 changes nothing and does not leave it
    // again.
    const bool changed = param != m_nPendingParam;
    m_nPendingParam = param;
    ChangePendingLevel(m_nCurrentLevel, changed);
}

// The current level is left only when the request is new: a finished level repeats its request every frame
// until the next one starts, and its leave text must not come again each time.
void CHiddenObjectsWorld::ChangePendingLevel(int32_t index, bool paramChanged)
{
    CLevel* level = CurrentLevel();
    const bool changed = paramChanged || index != m_nPendingLevel;
    // Asking for the current level with no parameter is a resume, not a departure. With level 3
    // current, nothing pending and parameter -1, a request for 3 is new but does not call OnLeave.
    if (level && changed && (index != m_nCurrentLevel || m_nPendingParam != -1))
        level->OnLeave();
    m_nPendingLevel = index;
}

// Either resumes the current level or starts a level or step afresh, then runs the setup both
// cases share: record, save, sounds, camera, toolbar and close-ups. An index that names no level
// returns a plain failure and changes nothing, while a level that fails to load or start goes
// through FailEnterLevel.
RESULT CHiddenObjectsWorld::EnterLevel(int32_t index)
{
    SSharedInfos* si = m_pSharedInfos;
    SGameState* gs = GameState();
    NoteCall(si, u"EnterLevel", index);
    // Nothing pending: there is no level to enter.
    if (index < 0 || static_cast<uint32_t>(index) >= m_dwLevelCount || !m_ppLevels || !m_ppLevels[index])
        return eFAILED;
    CLevel* level = m_ppLevels[index];
    const uint32_t mode = gs->m_dwMode;

    if (mode != GAME_MODE_BONUS && m_pIntroMenu && m_pIntroMenu->m_bShown)
        m_pIntroMenu->Unload();

    // Modes beyond GAME_MODE_TIMED get no saved record here, so a bonus level takes the fresh
    // start below each time it is entered.
    const SProfileData* saved = mode <= GAME_MODE_TIMED ? CurrentRecord() : nullptr;
    // All four conditions are needed to resume. A pending parameter means another step or a
    // restart of the same one, even when the level index is unchanged.
    if (saved && saved->m_bStarted && index == m_nCurrentLevel && m_nPendingParam == -1)
    {
        // The level goes on where it was.
        m_nPendingLevel = -1;
        PlayStepSound(*level);
        if (!level->m_bShown && Failed(level->LoadMeshes()))
            return FailEnterLevel(index);
        level->RearmAmbientSounds();
    }
    else
    {
        // A pending parameter keeps the current scene loaded, because the next step is played in
        // the same level. Without one, the old scene goes, even if it is the same level being
        // started again. This test must come before the parameter is cleared below.
        if (CLevel* current = CurrentLevel(); current && current->m_bShown && m_nPendingParam == -1)
            current->Unload();
        // The menu parallax belongs to the level being left; a restart of the same level keeps it.
        if (index != m_nCurrentLevel)
            for (float& v : gs->m_vMenuParallax)
                v = 0.0f;
        m_nCurrentLevel = index;
        m_nPendingLevel = -1;
        // The pending parameter is used once. If it is 2, the level moves to step 2 and the value
        // returns to -1, so the next entry does not select that step again. With -1 the level
        // keeps the step it already has.
        if (m_nPendingParam != -1)
        {
            level->m_dwCurrentParam = static_cast<uint32_t>(m_nPendingParam);
            m_nPendingParam = -1;
        }
        if (!level->m_bShown && Failed(level->LoadMeshes()))
            return FailEnterLevel(index);
        // A hidden objects level starts by opening its current list, while other kinds are entered
        // with the step event, which may fail.
        if (auto* hidden = dynamic_cast<CLevelHiddenObjects*>(level))
        {
            // Without a step record the list can never start.
            if (!hidden->CurrentParam())
                return FailEnterLevel(index);
            hidden->NextList(1, hidden->CurrentList());
        }
        else if (Failed(level->Enter(kEnterStep)))
            return FailEnterLevel(index);
        // The flags are recorded after the step has started, for the level and for its close-ups
        // alike. The resume path skips this, so a level that goes on keeps the snapshot it had.
        level->SnapshotFlags();
        for (uint32_t i = 0; m_ppCloseUps && i < m_dwCloseUpCount; ++i)
            if (m_ppCloseUps[i])
                m_ppCloseUps[i]->SnapshotFlags();
        // Clearing the flag makes this tutorial count as not seen when StartTutorial later hands
        // the record's flags to the level. The index is checked first because it addresses the
        // flag array.
        const uint32_t tutorial = level->GetTutorialIndex();
        if (level->AlwaysShowTutorial() && tutorial < kTutorialFlags)
            if (SProfileData* record = CurrentRecord())
                record->m_TutorialDone[tutorial] = 0;
    }

    // Reached only when the level could be loaded and started. The flag is set before the save
    // below so that the file holds it; it is what lets a later entry resume and ReturnToMainMenu
    // save.
    if (SProfileData* record = CurrentRecord())
        record->m_bStarted = 1;
    // A developer session and a bonus game do not write the player's file here.
    if (!gs->m_bDeveloper && mode <= GAME_MODE_TIMED)
        SaveProfileFile(mode, gs->m_nPlayerSlot);

    if (m_pAudioEngine)
    {
        // The level, the close-ups, the hint and the menus all ask for their sounds first, and the
        // sweep comes after them.
        level->PreloadSounds();
        for (uint32_t i = 0; m_ppCloseUps && i < m_dwCloseUpCount; ++i)
            if (m_ppCloseUps[i])
                m_ppCloseUps[i]->PreloadSounds();
        if (m_pHint)
            m_pHint->LoadSound();
        if (m_pMenus)
            m_pMenus->LoadSound();
        if (m_pSoundsManager)
            m_pSoundsManager->SweepSounds();
    }

    // From here on the interface is put back to its starting state for a resumed level as well as
    // for a new one.
    if (m_pHint)
        m_pHint->Hide();
    RestartLevelCamera();
    if (m_pToolbar)
        m_pToolbar->UpdateMenubarButtons();
    if (m_pFlashlight)
        m_pFlashlight->Reset();
    // Every close-up starts the level closed, its slide at 0.
    for (uint32_t i = 0; m_ppCloseUps && i < m_dwCloseUpCount; ++i)
        if (m_ppCloseUps[i])
            m_ppCloseUps[i]->CloseNow();
    if (m_pAudioEngine && m_pMusicManager)
        m_pMusicManager->SetVolume(m_pMusicManager->m_fVolume, 0);
    return eOK;
}

// A level that cannot be played goes back to the main menu with nothing of it kept: no level is current or
// pending, and no game is loaded any more, so neither this entry nor the shutdown writes over the saved game.
// Continue then reads the saved game again and tries the level once more.
RESULT CHiddenObjectsWorld::FailEnterLevel(int32_t index)
{
    // The index must already have been checked, as EnterLevel does, because it is used on the
    // level table directly. The result is always eFAILED, so the caller can return this call as
    // its own answer.
    SGameState* gs = GameState();
    // The enable flag is on here, unlike in the notes of the calls, so this line is meant for the
    // log.
    LogMessage(m_pSharedInfos->m_szLogPath, 1,
               u"# CHiddenObjectsWorld::EnterLevel failed! level %d cannot be played !!!\n", index);
    if (CLevel* level = m_ppLevels[index]; level && level->m_bShown)
        level->Unload();
    m_nCurrentLevel = -1;
    m_nPendingLevel = -1;
    m_nPendingParam = -1;
    gs->m_dwMode = GAME_MODE_NONE;
    // The level's intro text went with it.
    if (m_pIntroPopup)
        m_pIntroPopup->Reset();
    if (m_pMenus)
        m_pMenus->ShowPage(MENU_PAGE_MAIN);
    SetGameState(GAME_STATE_FADE_TO_MENU, 1);
    return eFAILED;
}

// A resumed level's step sound, unless it still plays.
void CHiddenObjectsWorld::PlayStepSound(CLevel& level)
{
    const SLevelParam* param = level.CurrentParam();
    // A step without a parameter record or without a sound of its own stays silent. The sound has
    // to be added before it can be looked up in the list and started.
    if (!m_pAudioEngine || !m_pSoundsManager || !param || param->m_wStepSound == kNoSound ||
        Failed(m_pSoundsManager->AddSound(param->m_wStepSound, 0)))
        return;
    CSound* sound = m_pSoundsManager->ListedSound(param->m_wStepSound);
    if (sound && !sound->IsPlaying())
        m_pSoundsManager->PlaySound(param->m_wStepSound);
}

// Ends the game with the closing fade. A nonzero flag, or no game mode, skips the record, so the
// game is then not marked as finished and nothing is saved.
void CHiddenObjectsWorld::FinishGame(uint8_t flag)
{
    NoteCall(m_pSharedInfos, u"FinishGame", flag);
    SGameState* gs = GameState();
    if (!flag && gs->m_dwMode != GAME_MODE_NONE)
        if (SProfileData* record = CurrentRecord())
        {
            // The finished flag, the date and the best time are all written to the record before
            // it is saved. ShowOutroMenu reads the same flag to decide whether the level is to be
            // left and reset.
            record->m_bFinished = 1;
            DateStamp(*record);
            UpdateBestTime(*record);
            SaveProfileSlot(gs->m_nPlayerSlot, gs->m_dwMode);
        }
    SetGameState(GAME_STATE_END_FADE, 1);
}

void CHiddenObjectsWorld::OnTimeUp()
{
    NoteCall(m_pSharedInfos, u"OnTimeUp");
    if (GameState()->m_dwMode != GAME_MODE_TIMED)
        return;
    // The timer goes away even when there turns out to be no list to restart.
    if (m_pTimer)
        m_pTimer->Hide();
    // Only a hidden objects level with objects still in the toolbar is restarted; with a count of
    // 0 there is nothing left to find.
    CLevel* level = CurrentLevel();
    if (!level || level->m_dwKind != SCENE_KIND_LEVEL_HIDDEN_OBJECTS || !m_pToolbar ||
        m_pToolbar->GetObjectCount() == 0)
        return;
    // The objects of the list found so far come back, and the step starts again.
    const uint32_t kind = level->m_dwMode;
    // The close-ups take the same kind as the level, since objects of one list may lie in either.
    for (uint32_t i = 0; m_ppCloseUps && i < m_dwCloseUpCount; ++i)
        if (m_ppCloseUps[i])
            m_ppCloseUps[i]->ApplyFlagChanges(kind, UINT32_MAX);
    level->ApplyFlagChanges(kind, UINT32_MAX);
    level->SetFinished();
    // Asking for the step the level is already on makes a restart. If the current parameter is 3,
    // EnterLevel receives 3 as pending, keeps the scene loaded and opens the list again instead of
    // resuming it.
    SetPendingParam(static_cast<int32_t>(level->m_dwCurrentParam));
}

// ---- Screens ----

void CHiddenObjectsWorld::ShowMoreBonus()
{
    NoteCall(m_pSharedInfos, u"ShowMoreBonus");
    SetGameState(GAME_STATE_MORE_BONUS_LOADING, 1);
}

void CHiddenObjectsWorld::ReturnToMainMenu()
{
    NoteCall(m_pSharedInfos, u"ReturnToMainMenu");
    SGameState* gs = GameState();
    // A game in a mode up to GAME_MODE_TIMED is saved and its level stays current, so it can go on
    // later. A bonus game is not saved: its level is unloaded and no level remains current.
    if (gs->m_dwMode <= GAME_MODE_TIMED)
    {
        // A record whose game was not started is left out, so an unused record does not replace a
        // saved one.
        if (const SProfileData* record = CurrentRecord(); record && record->m_bStarted)
            SaveProfileSlot(gs->m_nPlayerSlot, gs->m_dwMode);
    }
    else if (gs->m_dwMode == GAME_MODE_BONUS)
    {
        if (CLevel* level = CurrentLevel(); level && level->m_bShown)
            level->Unload();
        m_nCurrentLevel = -1;
    }
    if (m_pMenus)
        m_pMenus->ShowPage(MENU_PAGE_MAIN);
    SetGameState(GAME_STATE_FADE_TO_MENU, 1);
}

void CHiddenObjectsWorld::ResumeLevel()
{
    NoteCall(m_pSharedInfos, u"ResumeLevel");
    // The level is not entered again: its scene, record and step are left as they are and only the
    // state changes.
    SetGameState(GAME_STATE_PLAYING, 1);
}

void CHiddenObjectsWorld::Pause()
{
    NoteCall(m_pSharedInfos, u"Pause");
    // The in-game page is chosen before the state changes, so the pause begins with the right
    // page.
    if (m_pMenus)
        m_pMenus->ShowPage(MENU_PAGE_INGAME);
    SetGameState(GAME_STATE_PAUSE, 1);
}

void CHiddenObjectsWorld::ShowModeMenu()
{
    NoteCall(m_pSharedInfos, u"ShowModeMenu");
    if (m_pMenus)
        m_pMenus->ShowPage(MENU_PAGE_MODES);
    SetGameState(GAME_STATE_FADE_TO_MENU, 1);
}

void CHiddenObjectsWorld::ShowLevelMenu()
{
    NoteCall(m_pSharedInfos, u"ShowLevelMenu");
    SetGameState(GAME_STATE_LEVEL_MENU, 1);
}

RESULT CHiddenObjectsWorld::CreateMoreGames(uint32_t language)
{
    NoteCall(m_pSharedInfos, u"CreateMoreGames", static_cast<int32_t>(language));
    // MakeScreen overwrites the member, so an earlier screen has to be released before it.
    ReleaseMoreGames();
    return MakeScreen(m_pSharedInfos, m_pMoreGames, language);
}

void CHiddenObjectsWorld::ReleaseMoreGames()
{
    ReleaseComponent(m_pMoreGames);
}

RESULT CHiddenObjectsWorld::CreateMoreBonus(uint32_t language)
{
    NoteCall(m_pSharedInfos, u"CreateMoreBonus", static_cast<int32_t>(language));
    // If an earlier bonus screen exists, this also drops the level it had started.
    ReleaseMoreBonus();
    return MakeScreen(m_pSharedInfos, m_pMoreBonus, language);
}

void CHiddenObjectsWorld::ReleaseMoreBonus()
{
    // This early return protects a running game: without a bonus screen the current level does not
    // belong to it and must stay. CreateMoreBonus relies on this, as it calls here even when there
    // was no screen before.
    if (!m_pMoreBonus)
        return;
    ReleaseComponent(m_pMoreBonus);
    // The level the screen started goes with it.
    if (CLevel* level = CurrentLevel(); level && level->m_bShown)
        level->Unload();
    m_nCurrentLevel = -1;
}

// ---- Popups ----

RESULT CHiddenObjectsWorld::ShowIngamePopup(int32_t state)
{
    // Shows the next part of the in-game text and then changes to the state the caller asks for.
    // It fails, leaving the state alone, when there is no popup or no text waiting.
    NoteCall(m_pSharedInfos, u"ShowIngamePopup", state);
    CPopupText* popup = m_pIngamePopup;
    if (!popup)
        return eFAILED;
    // A text still in the popup is shown to its end, part by part, before a new one is fetched.
    if (IsEmpty(popup))
    {
        // The level's own texts first, then the close-ups' in their order.
        int32_t text = -1;
        // The text is looked at first and removed only if there is one, -1 meaning none. A single
        // text is taken per call; the others wait in the level and the close-ups.
        if (CLevel* level = CurrentLevel(); level && (text = level->PeekText()) != -1)
            level->PopText();
        for (uint32_t i = 0; text == -1 && m_ppCloseUps && i < m_dwCloseUpCount; ++i)
            if (CTooltip* closeUp = m_ppCloseUps[i]; closeUp && (text = closeUp->PeekText()) != -1)
                closeUp->PopText();
        if (text != -1)
            popup->SetText(text, StringOrMissing(text));
    }
    if (IsEmpty(popup))
        return eFAILED;
    SetGameState(state, popup->ShowNextChunk(1) ? 1 : 0);
    return eOK;
}

RESULT CHiddenObjectsWorld::LevelIntroPopup()
{
    NoteCall(m_pSharedInfos, u"LevelIntroPopup");
    CPopupText* popup = m_pIntroPopup;
    if (!popup)
        return eFAILED;
    // The text comes from the pending level, not the current one, because the intro is shown
    // before EnterLevel makes the level current.
    if (IsEmpty(popup) && m_ppLevels && m_nPendingLevel >= 0 &&
        static_cast<uint32_t>(m_nPendingLevel) < m_dwLevelCount && m_ppLevels[m_nPendingLevel])
    {
        CLevel* level = m_ppLevels[m_nPendingLevel];
        const int32_t text = level->GetIntroText(m_nPendingParam);
        if (text != -1)
        {
            popup->SetText(text, StringOrMissing(text));
            // The level's intro text is cleared once the popup has taken it over.
            level->m_nIntroText = -1;
            // The intro sound has to belong to the step about to start: a pending parameter of 2
            // selects step 2, and -1 selects the level's present step.
            const SLevelParam* param = level->GetParam(m_nPendingParam != -1 ? static_cast<uint32_t>(m_nPendingParam)
                                                                             : level->m_dwCurrentParam);
            // With the sound volume at 0 the sound is not even added, and it is played only if
            // adding it succeeded.
            if (m_pAudioEngine && m_pSoundsManager && m_pSoundsManager->m_fVolume != 0.0f && param &&
                param->m_wIntroSound != kNoSound && Succeeded(m_pSoundsManager->AddSound(param->m_wIntroSound, 0)))
                m_pSoundsManager->PlaySound(param->m_wIntroSound);
        }
    }
    if (IsEmpty(popup))
        return eFAILED;
    // Unlike ShowIngamePopup, this leaves the game state to the caller.
    popup->ShowNextChunk(0);
    return eOK;
}

void CHiddenObjectsWorld::SetHintTextIndex(int32_t index, uint8_t clear)
{
    NoteCall(m_pSharedInfos, u"SetHintTextIndex", index, clear);
    // Clearing wins over the index. A call with 7 and no clear stores 7, a following call with -1
    // and no clear keeps the 7, and any call with clear set stores -1. The toolbar buttons are
    // refreshed in each case.
    if (clear)
        m_nHintTextIndex = -1;
    else if (index != -1)
        m_nHintTextIndex = index;
    if (m_pToolbar)
        m_pToolbar->UpdateMenubarButtons();
}

void CHiddenObjectsWorld::ShowHintPopup()
{
    NoteCall(m_pSharedInfos, u"ShowHintPopup");
    if (!m_pHintPopup)
        return;
    // Whatever the popup still held is dropped first, so the hint starts from its first part.
    m_pHintPopup->Reset();
    m_pHintPopup->SetText(m_nHintTextIndex, StringOrMissing(m_nHintTextIndex));
    m_pHintPopup->ShowNextChunk(1);
    SetGameState(GAME_STATE_HINT_POPUP, 1);
}

int32_t CHiddenObjectsWorld::StartTutorial(uint32_t tutorialIndex)
{
    NoteCall(m_pSharedInfos, u"StartTutorial", static_cast<int32_t>(tutorialIndex));
    CLevel* level = CurrentLevel();
    if (!level)
        return -1;
    // Without a game no tutorial has been seen.
    static const uint8_t kNoneDone[kTutorialFlags] = {};
    const SProfileData* record = CurrentRecord();
    // The level decides from the flags whether the tutorial is due, and its answer is returned.
    // The state changes whatever that answer is; only a missing level returns early, with -1 and
    // the state untouched.
    const RESULT result = level->BeginTutorial(record ? record->m_TutorialDone : kNoneDone, tutorialIndex);
    SetGameState(GAME_STATE_TUTORIAL, m_nGameState == GAME_STATE_PAUSE ? 0 : 1);
    return result;
}

void CHiddenObjectsWorld::ShowCloseUp(uint32_t index)
{
    NoteCall(m_pSharedInfos, u"ShowCloseUp", static_cast<int32_t>(index));
    CTooltip* closeUp = m_ppCloseUps && index < m_dwCloseUpCount ? m_ppCloseUps[index] : nullptr;
    if (!closeUp)
        return;
    m_nCloseUpBusy = 3;
    // A close-up that is closed or still closing turns to opening, so a closing one is reversed
    // midway. An open one stays open instead of sliding in again.
    if (closeUp->m_dwState != CLOSE_UP_OPEN)
        closeUp->m_dwState = CLOSE_UP_OPENING;
    closeUp->m_bHidden = 0;
}

void CHiddenObjectsWorld::HideCloseUp(uint32_t index)
{
    NoteCall(m_pSharedInfos, u"HideCloseUp", static_cast<int32_t>(index));
    CTooltip* closeUp = m_ppCloseUps && index < m_dwCloseUpCount ? m_ppCloseUps[index] : nullptr;
    if (!closeUp)
        return;
    // Busy only when a closing starts: an open or opening close-up.
    if (closeUp->m_dwState == CLOSE_UP_OPEN || closeUp->m_dwState == CLOSE_UP_OPENING)
        m_nCloseUpBusy = 3;
    // A closed close-up must not be set to closing, or it would start a slide with nothing to
    // close. One that is already closing just carries on. The hidden flag is set in every case.
    if (closeUp->m_dwState != CLOSE_UP_CLOSED)
        closeUp->m_dwState = CLOSE_UP_CLOSING;
    closeUp->m_bHidden = 1;
}

// ---- Texts ----

RESULT CHiddenObjectsWorld::ReadTextFile(const char16_t* entry, char16_t* buffer)
{
    // Reads a whole string table as one text. The buffer must hold kCreditsTextCapacity + 1
    // characters, and after a failure its contents may be partly filled, so the caller must not
    // use them. Once the stream is open, every outcome runs down to the single CloseStream.
    const char16_t* log = m_pSharedInfos->m_szLogPath;
    CStream* stream = OpenResource(entry, RESOURCE_SEARCH_ANY);
    if (!stream)
    {
        LogMessage(log, 0, kCreditsMissing, entry);
        return eFAILED;
    }
    CStreamSource source(*stream);
    CBinaryReader reader(source);
    SStringTableHeader header;
    RESULT result = eFAILED;
    if (!ReadStringTableHeader(reader, header))
        LogMessage(log, 0, u"# CHiddenObjectsWorld::OnWhoisTextEx failed! \"%s\" is not a string table !!!\n", entry);
    else if (header.m_nCharacters > kCreditsTextCapacity)
        LogMessage(log, 0, kCreditsTooBig, entry);
    else
    {
        const uint32_t n = header.m_nCharacters;
        // The announced length is checked against what the source can still deliver before the
        // loop starts, and each read is checked as well.
        bool read = reader.CanHold(n, sizeof(char16_t));
        for (uint32_t i = 0; read && i < n; ++i)
        {
            uint16_t unit = 0;
            read = reader.U16(unit);
            buffer[i] = static_cast<char16_t>(unit);
        }
        if (read)
        {
            // The strings' ends and the line symbols all become line feeds: the table is one text.
            const char16_t lineFeed = Symbol(u'|');
            // The last unit is left out because it is the table's final terminator. With n = 6,
            // the units A, 0, B, |, C, 0 become three lines, A, B and C, and the closing 0 stays.
            // Writing i + 1 < n instead of i < n - 1 keeps an empty table, n = 0, from wrapping
            // round.
            for (uint32_t i = 0; i + 1 < n; ++i)
                if (buffer[i] == 0 || buffer[i] == lineFeed)
                    buffer[i] = u'\n';
            // With n equal to the capacity this writes the extra element the buffer was given for
            // it.
            buffer[n] = 0;
            result = eOK;
        }
        else
            LogMessage(log, 0, u"# CHiddenObjectsWorld::OnWhoisTextEx failed! \"%s\" is cut short !!!\n", entry);
    }
    CloseStream(stream);
    return result;
}

// Reads the main credits, adds an optional extra table named by the game parameters, wraps the
// result and sets the scroll to its start. Missing main credits are a failure, while a missing
// extra table just leaves the credits shorter.
RESULT CHiddenObjectsWorld::OnWhoisTextEx(uint32_t language)
{
    SSharedInfos* si = m_pSharedInfos;
    NoteCall(si, u"OnWhoisTextEx", static_cast<int32_t>(language));
    char16_t path[kMaxPathChars];
    // The table and the text hold up to the capacity with their terminator.
    std::vector<char16_t> text(kCreditsTextCapacity + 1, 0);
    if (!m_pFont || !TableName(language, u".credits_main", path) || Failed(ReadTextFile(path, text.data())))
        return eFAILED;

    char16_t key[64], name[32];
    FormatText(key, u"EXTRA_CREDITS_NAME_%s",
               m_dwPlatformIndex < kPlatformKindCount ? g_PlatformKinds[m_dwPlatformIndex].m_szUpperName : u"");
    // The name is emptied unless the lookup succeeds, so the test below does not read an unset
    // buffer.
    if (!si->m_pGameParam || si->m_pGameParam->GetString(u"LOGOS_CREDITS", key, u"", name, 32) != eOK)
        name[0] = 0;
    if (name[0])
    {
        char16_t part[40];
        FormatText(part, u".%s", name);
        // The extra table gets a buffer of its own, so a failed read cannot damage the main text
        // already loaded.
        std::vector<char16_t> extra(kCreditsTextCapacity + 1, 0);
        if (TableName(language, part, path) && Succeeded(ReadTextFile(path, extra.data())))
            WStrCat(text.data(), text.size(), extra.data());
    }

    // The wrapped text's buffer is allocated once and reused when the credits are loaded again,
    // for instance in another language.
    if (!m_pCreditsText)
    {
        m_pCreditsText = new (std::nothrow) char16_t[kCreditsTextCapacity]();
        if (!m_pCreditsText)
            return eFAILED;
    }
    const SGameState* gs = GameState();
    const int32_t width = static_cast<int32_t>(si->m_wVirtualWidth) - m_wPopupBorder;
    // The width is held at 0 or more before the cast: a border 50 wider than the screen gives -50,
    // which as a uint16_t would become a width of 65486.
    m_pFont->WrapText(gs->m_LegalFontSize[0], gs->m_LegalFontSize[1], text.data(), m_pCreditsText, kCreditsTextCapacity,
                      static_cast<uint16_t>(width > 0 ? width : 0), WordSeparator(language),
                      m_pStringsManager ? m_pStringsManager->m_NoBreakAfter : nullptr,
                      m_pStringsManager ? m_pStringsManager->m_NoBreakBefore : nullptr);
    const D3DVECTOR size = m_pFont->MeasureText(m_pCreditsText, static_cast<float>(m_GameFontSize[0]),
                                                static_cast<float>(m_GameFontSize[1]));
    // The credits and the legal texts share this height, the scroll position and the first-frame
    // flag, so the text loaded last owns them.
    m_fTextBlockHeight = size.y;
    m_bCreditsFirstFrame = 1;
    // The credits start one screen height along, whereas the legal texts start at 0.
    m_fCreditsScroll = si->m_wVirtualHeight;
    return eOK;
}

RESULT CHiddenObjectsWorld::Load_Legals(uint32_t language)
{
    SSharedInfos* si = m_pSharedInfos;
    NoteCall(si, u"Load_Legals", static_cast<int32_t>(language));
    // The old lines go first, so any failure below leaves an empty list and not the texts of
    // another language.
    FreeLegalLines();
    char16_t path[kMaxPathChars];
    if (!m_pFont || !TableName(language, u".copyrights", path))
        return eFAILED;
    CStream* stream = OpenResource(path, RESOURCE_SEARCH_ANY);
    if (!stream)
    {
        LogMessage(si->m_szLogPath, 0, kLegalsMissing, path);
        return eFAILED;
    }
    SStringTable table;
    const RESULT read = ReadStringTable(*stream, table);
    // The table has been read into memory, so the stream is closed before the result is looked at
    // and no path leaves it open.
    CloseStream(stream);
    if (Failed(read))
    {
        LogMessage(si->m_szLogPath, 0, u"# CHiddenObjectsWorld::Load_Legals failed! \"%s\" is not a string table !!!\n",
                   path);
        return eFAILED;
    }

    const SGameState* gs = GameState();
    const int32_t virtualWidth = si->m_wVirtualWidth;
    // A tenth of the screen width and the popup border are taken off. For a width of 1024 and a
    // border of 20 that is 1024 - 102 - 20 = 902, the 102.4 being cut to 102.
    const int32_t width = virtualWidth - static_cast<int32_t>(virtualWidth * 0.1f) - m_wPopupBorder;
    const char16_t link = Symbol(u'@'), lineFeed = Symbol(u'|');
    std::vector<char16_t> own(kLegalTextCapacity);
    m_fTextBlockHeight = 0.0f;
    for (uint32_t i = 0; i < table.Count(); ++i)
    {
        // The pointer owns the line until the list has accepted it, so the early returns below
        // free it.
        std::unique_ptr<SLegalLine> line(new (std::nothrow) SLegalLine());
        if (!line)
        {
            FreeLegalLines();
            return eFAILED;
        }
        const char16_t* source = table.String(i);
        // A leading link symbol marks the string as a link and is skipped, so it appears neither
        // in the shown text nor in the address.
        if (source[0] == link)
        {
            line->m_bLink = 1;
            ++source;
        }
        WStrCopy(own.data(), own.size(), source);
        for (char16_t* c = own.data(); *c; ++c)
            if (*c == lineFeed)
                *c = u'\n';
        if (line->m_bLink)
        {
            // The address is copied before the wrapping, which could otherwise put line breaks
            // into it.
            WStrCopy(line->m_szAddress, own.data());
            // The address is characters, not the glyph codes of the paged font's texts.
            if (m_nFontType == FONT_TYPE_CHARSET && m_pStringsManager)
                m_pStringsManager->DecodeText(line->m_szAddress);
        }
        m_pFont->WrapText(gs->m_LegalFontSize[0], gs->m_LegalFontSize[1], own.data(), line->m_szText,
                          kLegalTextCapacity, static_cast<uint16_t>(width > 0 ? width : 0), WordSeparator(language),
                          m_pStringsManager ? m_pStringsManager->m_NoBreakAfter : nullptr,
                          m_pStringsManager ? m_pStringsManager->m_NoBreakBefore : nullptr);
        const D3DVECTOR size = m_pFont->MeasureText(line->m_szText, gs->m_LegalFontSize[0], gs->m_LegalFontSize[1]);
        line->m_fWidth = size.x;
        line->m_fHeight = size.y;
        line->m_dwLines = LineCount(line->m_szText);
        m_fTextBlockHeight += size.y;
        // The list stores the bare address of the line as an integer. If it refuses, the lines
        // already added are freed through the list and this one by its owner.
        if (Failed(m_listLegals.AddTail(reinterpret_cast<uintptr_t>(line.get()))))
        {
            FreeLegalLines();
            return eFAILED;
        }
        // The list is now responsible for the line, and FreeLegalLines gives it back; without this
        // release it would be freed twice.
        line.release();
    }
    m_fCreditsScroll = 0.0f;
    m_bCreditsFirstFrame = 1;
    return eOK;
}

// ---- Links and quitting ----

void CHiddenObjectsWorld::RequestUrl(const char16_t* address)
{
    // Works in two steps. A call with an address stores it and shows the quit page; a later call
    // with null, as Quit makes, opens what was stored. An empty address just drops the pending
    // one.
    SSharedInfos* si = m_pSharedInfos;
    SGameState* gs = GameState();
    NoteCall(si, u"RequestUrl");
    if (!address)
    {
        if (gs->m_szPendingUrl[0])
        {
            OpenWithShell(gs->m_szPendingUrl, 0);
            // Clearing the address after use keeps a second null call from opening the page again.
            gs->m_szPendingUrl[0] = 0;
        }
        return;
    }
    // The old address is dropped before the new one is checked, so a refused request leaves
    // nothing pending.
    gs->m_szPendingUrl[0] = 0;
    if (!address[0])
        return;
    // The Windows shell opens "www." addresses as web pages; here they are said so.
    char16_t kept[kMaxPathChars];
    const bool www = WStrNCompareNoCase(address, u"www.", 4) == 0;
    const size_t length = WStrLen(address) + (www ? 7 : 0);
    if (length < kMaxPathChars)
        FormatText(kept, u"%s%s", www ? u"http://" : u"", address);
    // Only a whole web address is kept: a cut one would lead elsewhere.
    if (length >= kMaxPathChars || !IsOpenableWebAddress(kept))
    {
        LogMessage(si->m_szLogPath, 1,
                   u"# CHiddenObjectsWorld::RequestUrl refused an address that is not a web page !!!\n");
        return;
    }
    WStrCopy(gs->m_szPendingUrl, kept);
    if (m_pMenus)
        m_pMenus->ShowPage(MENU_PAGE_QUIT);
    SetGameState(GAME_STATE_MAIN_MENU, 1);
}

void CHiddenObjectsWorld::Quit()
{
    NoteCall(m_pSharedInfos, u"Quit");
    // A pending page is opened before the quit message is posted. With no address pending, this
    // call does nothing.
    RequestUrl(nullptr);
    PostQuitMessage(0);
}
