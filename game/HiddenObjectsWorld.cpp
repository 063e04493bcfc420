/*
 * Brings the game's world up in a fixed order of logged steps and takes it down again. Load starts
 * the base engine, then reads settings, fonts, sounds, menus and strings and builds the interface
 * components, because later steps use what earlier ones stored. The constructor hangs the game
 * state block on the shared infos, where the steps below read and fill it. A step clears the
 * shared error text when it begins and reports through FailStep when it breaks, so the text left
 * behind belongs to the step that failed. Unload saves first and releases while the engine still
 * runs; the destructor only deletes what remains.
 */
#include "game/HiddenObjectsWorld.h"

#include "base/FloatConv.h"
#include "base/FormatText.h"
#include "base/Text.h"
#include "engine/3d/3DEngine.h"
#include "engine/core/3DMath.h"
#include "engine/core/Log.h"
#include "engine/core/Modules.h"
#include "engine/core/Packer.h"
#include "engine/core/Param.h"
#include "engine/core/ParamTextFromPacker.h"
#include "engine/core/Stream.h"
#include "engine/core/TimerFactor.h"
#include "engine/media/BrightnessManager.h"
#include "engine/media/MusicManager.h"
#include "engine/media/PopupText.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"
#include "game/Level.h"
#include "game/ScreenLabels.h"
#include "game/ScreenTimer.h"
#include "game/Tooltip.h"
#include "game/interface/Background.h"
#include "game/interface/Borders.h"
#include "game/interface/BubbleText.h"
#include "game/interface/Flashlight.h"
#include "game/interface/Hint.h"
#include "game/interface/InertiaPosition.h"
#include "game/interface/Menus.h"
#include "game/interface/MoreBonus.h"
#include "game/interface/MoreGames.h"
#include "game/interface/Particules.h"
#include "game/interface/ScreenLayeredMenu.h"
#include "game/interface/Stars.h"
#include "game/interface/Toolbar.h"
#include "game/interface/TouchScreen.h"
#include "game/interface/WebScoring.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr const char16_t* kLoadStep = u"# CHiddenObjectsWorld::Load - CManagedWorld::%s\n";
// The leading "# " and the closing line break are for the log; FailStep cuts both off before it
// stores the line as the error text.
constexpr const char16_t* kLoadFailed = u"# CHiddenObjectsWorld::Load failed! %s\n";
constexpr const char16_t* kRawMissing = u"# CHiddenObjectsWorld::Load failed! \"%s\" is missing !!!\n";

// Alpha sits in the top byte, then red, green and blue, the order in which LoadComponents packs
// the touch colour. 0xFFFF9600 is therefore fully opaque with red 255, green 150 and blue 0.
constexpr uint32_t kHighlightColor = 0xFFFF9600;
constexpr uint32_t kLegalColor = 0xFFFFFFFF;
constexpr uint32_t kLegalLinkColor = 0xFFFF9600;
constexpr uint16_t kPopupTextFlags = 12;
constexpr float kNoTimeTicksValue = kNoTimeTicks;

// The web addresses the external parameter file may replace; ours, under a domain that never resolves.
constexpr const char16_t* kDefaultWebSiteUrl = u"https://www.grimholt.invalid/";
constexpr const char16_t* kDefaultScoringServerUrl = u"https://scores.grimholt.invalid/scoring.php";
constexpr const char16_t* kDefaultFacebookUrl = u"https://facebook.grimholt.invalid/";
constexpr const char16_t* kDefaultTwitterUrl = u"https://twitter.grimholt.invalid/";

// Unload, free and delete a scene that exists.
template <class T> void ReleaseScene(T*& scene)
{
    // The null test lets a scene be released twice without harm: after Unload the destructor comes
    // past the same pointers and finds them cleared.
    if (!scene)
        return;
    scene->Unload();
    scene->Free();
    delete scene;
    scene = nullptr;
}

// Takes the pointer by reference so that the owner's member itself becomes null. It also serves as
// the release function of ReleaseSceneArray when DeleteRemaining drops scenes without unloading
// them.
template <class T> void DeleteObject(T*& object)
{
    delete object;
    object = nullptr;
}

// Every scene of an owned array goes its way, then the array.
template <class T, class FRelease> void ReleaseSceneArray(T**& scenes, uint32_t& count, FRelease release)
{
    // A null array skips the loop whatever the count says, and single null entries are fine
    // because both release functions in use accept them. Array and count are cleared together, so
    // CurrentLevel gives null afterwards.
    for (uint32_t i = 0; scenes && i < count; ++i)
        release(scenes[i]);
    delete[] scenes;
    scenes = nullptr;
    count = 0;
}

// This helper and the three after it accept a null parameter file and then give the caller's
// default, so the load steps read their keys without testing the file first.
float GameFloat(const CParam* param, const char16_t* section, const char16_t* key, float value)
{
    return param ? param->GetFloat(section, key, value) : value;
}

int32_t GameInt(const CParam* param, const char16_t* section, const char16_t* key, int32_t value)
{
    return param ? param->GetInt(section, key, value) : value;
}

uint8_t GameBool(const CParam* param, const char16_t* section, const char16_t* key, uint8_t value)
{
    return param ? param->GetBool(section, key, value) : value;
}

void GameString(const CParam* param, const char16_t* section, const char16_t* key, const char16_t* value, char16_t* out,
                uint32_t length)
{
    // On a failed read the default is copied over whatever the call may have left in the buffer,
    // so the caller gets a usable text either way.
    if (!param || param->GetString(section, key, value, out, length) != eOK)
        WStrCopy(out, length, value);
}

// A whole number of seconds (or minutes) read as a float.
float Truncated(float value)
{
    // Cuts toward zero, so 2.9 gives 2. NaN or infinity from the file becomes 0 instead of
    // spreading into the products made from these values.
    return std::isfinite(value) ? std::trunc(value) : 0.0f;
}
} // namespace

CManagedWorld* CreateGameWorld()
{
    // Null when the world itself cannot be allocated. A world whose game state could not be
    // allocated is still returned; its Load reports that.
    return new (std::nothrow) CHiddenObjectsWorld;
}

// ---- Construction ----

CHiddenObjectsWorld::CHiddenObjectsWorld()
{
    SGameState* gs = new (std::nothrow) SGameState();
    // Stored before the null test, so Load and the destructor can tell from this pointer whether
    // the state exists.
    m_pSharedInfos->m_pGameState = gs;
    if (!gs)
        return; // Load then fails at its first step
    gs->m_nPlayerSlot = 0;
    gs->m_dwTutorialStep = 47;
    gs->m_ConstructBytes[0] = gs->m_ConstructBytes[1] = 1;
    gs->m_fMaxZoomRatio = 1.0f;
    gs->m_bWebScoring = 1;
    gs->m_bLinks = 1;
    // No game is loaded until the saved games are read, so a start that fails early never saves one.
    gs->m_dwMode = GAME_MODE_NONE;
}

CHiddenObjectsWorld::~CHiddenObjectsWorld()
{
    // The components go before the game state, which they can reach through the shared infos until
    // then.
    DeleteRemaining();
    SGameState* gs = m_pSharedInfos->m_pGameState;
    if (gs)
    {
        // Freed while the block that holds their pointers still exists. After an Unload both are
        // already null and nothing happens here.
        FreeProfileTimes();
        DeleteObject(gs->m_pMoreGamesParam);
    }
    delete gs;
    m_pSharedInfos->m_pGameState = nullptr;
}

// What still exists is deleted without being unloaded: a world that was never unloaded has no renderer
// left to release through.
void CHiddenObjectsWorld::DeleteRemaining()
{
    DeleteObject(m_pHint);
    DeleteObject(m_pStars);
    DeleteObject(m_pToolbar);
    DeleteObject(m_pBorders);
    DeleteObject(m_pBackground);
    DeleteObject(m_pParticules);
    DeleteObject(m_pFlashlight);
    DeleteObject(m_pBubbleText);
    DeleteObject(m_pTouchScreen);
    DeleteObject(m_pMoreGames);
    DeleteObject(m_pMoreBonus);
    DeleteObject(m_pInertia);
    DeleteObject(m_pCreditsInertia);
    DeleteObject(m_pWebScoring);
    DeleteObject(m_pIntroMenu);
    DeleteObject(m_pOutroMenu);
    // Only cleared, as the menus are deleted through the intro and outro pointers above; a value
    // left here could point at a deleted menu.
    m_pLayeredMenu = nullptr;
    DeleteObject(m_pMenus);
    ReleaseSceneArray(m_ppLevels, m_dwLevelCount, DeleteObject<CLevel>);
    ReleaseSceneArray(m_ppCloseUps, m_dwCloseUpCount, DeleteObject<CTooltip>);
    DeleteObject(m_pLabels);
    DeleteObject(m_pTimer);
    for (CPopupText** popup : {&m_pHintPopup, &m_pIntroPopup, &m_pIngamePopup, &m_pTutorialPopup})
        DeleteObject(*popup);
    delete[] m_pCreditsText;
    m_pCreditsText = nullptr;
    FreeLegalLines();
}

CLevel* CHiddenObjectsWorld::CurrentLevel() const
{
    // Null means no current level, so callers have to test the result. ReleaseScenes leaves the
    // index at -1, and with five levels the indexes 0 to 4 pass while 5 is refused.
    if (!m_ppLevels || m_nCurrentLevel < 0 || static_cast<uint32_t>(m_nCurrentLevel) >= m_dwLevelCount)
        return nullptr;
    return m_ppLevels[m_nCurrentLevel];
}

// ---- Load steps ----

void CHiddenObjectsWorld::BeginStep(const char16_t* label)
{
    LogMessage(m_pSharedInfos->m_szLogPath, 0, kLoadStep, label);
    // Emptied so that FailStep can tell a text stored during this step from one left by an earlier
    // step. Work done outside a step has to clear it by hand, as LoadComponents does before the
    // menus load.
    m_pSharedInfos->m_szErrorText[0] = 0;
}

// Gives eFAILED in every case, so a caller can log, store the text and leave in one return
// statement. Without an argument the format is printed as plain text, and a percent sign in it has
// no effect.
RESULT CHiddenObjectsWorld::FailStep(const char16_t* format, const char16_t* argument)
{
    SSharedInfos* si = m_pSharedInfos;
    char16_t line[512];
    if (argument)
        FormatText(line, format, argument);
    else
        FormatText(line, u"%s", format);
    // Passed through "%s" because the finished line may itself hold percent signs, for example
    // from a file name.
    LogMessage(si->m_szLogPath, 0, u"%s", line);
    // A text the failing callee stored stands; otherwise the box shows this step's.
    char16_t* error = si->m_szErrorText;
    if (!error[0] || IsModuleWarning(error))
    {
        // Worked case: kLoadFailed with "CMenus 010" is logged as "# CHiddenObjectsWorld::Load
        // failed! CMenus 010" plus a line break, and stored without the first two characters and
        // without the break.
        const char16_t* text = line;
        if (text[0] == u'#' && text[1] == u' ')
            text += 2;
        WStrCopy(error, kMaxPathChars, text);
        const size_t length = WStrLen(error);
        // The length test comes first, since an empty text has no last character to look at.
        if (length && error[length - 1] == u'\n')
            error[length - 1] = 0;
    }
    return eFAILED;
}

RESULT CHiddenObjectsWorld::FailShort(const char16_t* name)
{
    return FailStep(kLoadFailed, name);
}

CStream* CHiddenObjectsWorld::OpenRaw(const char16_t* format, int32_t index)
{
    // The built path stays in the shared scratch buffer on purpose: when the result is null,
    // callers print it as the missing file. They must do so before anything else writes there. A
    // format without a number, such as "%s_menu_dialog.raw", leaves the index unused. The caller
    // closes the stream.
    SSharedInfos* si = m_pSharedInfos;
    FormatText(si->m_szScratchPath, format, RawPrefix(), index);
    return OpenRawFile(si->m_szScratchPath, kRawFileVersion, m_szApplicationNameA, RESOURCE_SEARCH_ANY);
}

// Stops at the first step that fails and undoes nothing: what was made so far stays in the
// members, and the destructor deletes it, passing over null pointers. The last two parameters are
// ignored, because the virtual size comes from the CAMERA keys.
RESULT CHiddenObjectsWorld::Load(HWND window, uint16_t width, uint16_t height, uint8_t colorDepth, uint8_t fullscreen,
                                 uint8_t resizable, uint8_t vsync, uint32_t orientation, const char16_t* dataFolder,
                                 uint16_t, uint16_t)
{
    SSharedInfos* si = m_pSharedInfos;
    SGameState* gs = si->m_pGameState;
    if (!gs)
    {
        si->m_LastResult = eOUT_OF_MEMORY;
        return FailStep(kLoadFailed, u"out of memory");
    }
    // Taken before the base load, which needs the virtual size read from it. Null is allowed and
    // gives the defaults.
    const CParam* game = si->m_pGameParam;

    si->m_bTexturePow2 = 1;
    // Clamped before the cast to 16 bits: 70000 becomes 65535, where a bare cast would wrap it to
    // 4464.
    const auto virtualWidth =
        static_cast<uint16_t>(std::clamp<int32_t>(GameInt(game, u"CAMERA", u"DEFAULT_WIDTH", 1024), 0, 0xFFFF));
    const auto virtualHeight =
        static_cast<uint16_t>(std::clamp<int32_t>(GameInt(game, u"CAMERA", u"DEFAULT_HEIGHT", 768), 0, 0xFFFF));

    BeginStep(u"Load 001");
    if (CManagedWorld::Load(window, width, height, colorDepth, fullscreen, resizable, vsync, orientation, dataFolder,
                            virtualWidth, virtualHeight) < 0)
        return FailStep(u"# CWorld::Load failed! internal error\n");
    gs->m_fBackgroundObjectWidth = GameFloat(game, u"CAMERA", u"BACKGROUND_OBJECT_WIDTH", 1024.0f);
    gs->m_fBackgroundObjectHeight = GameFloat(game, u"CAMERA", u"BACKGROUND_OBJECT_HEIGHT", 1024.0f);
    gs->m_fBackgroundTextureWidth = GameFloat(game, u"CAMERA", u"BACKGROUND_TEXTURE_WIDTH", 1024.0f);
    gs->m_fBackgroundTextureHeight = GameFloat(game, u"CAMERA", u"BACKGROUND_TEXTURE_HEIGHT", 768.0f);

    BeginStep(u"LoadExternalPacker 001");
    // Has to come before g_PlatformKinds is indexed. The entry found here also names the external
    // pack, the more-games file and the logo keys.
    if (m_dwPlatformIndex >= kPlatformKindCount)
    {
        char16_t text[96];
        FormatText(text, u"# CHiddenObjectsWorld::Load failed! invalid platform type (%d)\n",
                   static_cast<int32_t>(m_dwPlatformIndex));
        return FailStep(text);
    }
    const SPlatformKind& platform = g_PlatformKinds[m_dwPlatformIndex];
    char16_t path[kMaxPathChars];
    FormatText(path, u"%s%s_external_%s.pak", si->m_szDataFolder, m_szApplicationName, platform.m_szName);
    // The result is not tested, so a separate pack is optional: step 014 looks at
    // m_ExternalPacker.m_pFile to see whether one is open. The parameter file read just below is
    // not optional, and its absence ends the load.
    LoadExternalPacker(path);
    const char16_t* externalName;
    switch (platform.m_dwKind)
    {
    case 0:
        externalName = u"HiddenObjects.External.Desktop.ini";
        break;
    case 1:
        externalName = u"HiddenObjects.External.Embedded.ini";
        break;
    // An index inside the table can still carry a kind other than 0 or 1. It is refused because no
    // external parameter file name belongs to it.
    default: {
        char16_t text[96];
        FormatText(text, u"# CHiddenObjectsWorld::Load failed! invalid platform type (%d)\n",
                   static_cast<int32_t>(m_dwPlatformIndex));
        return FailStep(text);
    }
    }
    if (Failed(LoadExternalParam_FromPacker(externalName)))
        return FailStep(kRawMissing, externalName);
    ReadFontSizes();

    BeginStep(u"LoadFont 002");
    if (Failed(LoadFont(m_bForceCharsetFont)))
        return FailShort(u"CManagedWorld::LoadFont 002");

    BeginStep(u"LoadScreenshot 003");
    if (Failed(LoadScreenshot()))
        return FailShort(u"CManagedWorld::LoadScreenshot 003");

    BeginStep(u"LoadSoundsManager 004");
    // Without an audio engine this step and the next pass with nothing done and the load goes on;
    // SetSoundVolume and SetMusicVolume test for that case.
    if (m_pAudioEngine)
    {
        if (Failed(LoadSoundsManager()) || !m_pSoundsManager || Failed(m_pSoundsManager->OnRawSounds(u"strings/")))
            return FailShort(u"CManagedWorld::LoadSoundsManager 004");
        m_pSoundsManager->SetVolume(m_fSavedSoundVolume);
    }

    BeginStep(u"LoadMusicManager 005");
    if (m_pAudioEngine)
    {
        if (Failed(LoadMusicManager()) || !m_pMusicManager)
            return FailShort(u"CManagedWorld::LoadMusicManager 005");
        // Only the level: the music starts with the first menu.
        m_pMusicManager->m_fVolume = m_fSavedMusicVolume;
    }

    // These steps have no work of their own here; they only write their labels to the log and
    // clear the error text.
    for (const char16_t* label : {u"LoadConstructParam 006", u"LoadStringsManager 007",
                                  u"PARAM_NAME_FACEBOOK_PLATFORM 008", u"PARAM_NAME_ASK_RATING_PLATFORM 009"})
        BeginStep(label);

    BeginStep(u"CMenus 010");
    // Only made and read at this point. Its Load waits for the end of LoadComponents, when fonts,
    // strings and the other components are there.
    m_pMenus = new (std::nothrow) CMenus(si);
    if (!m_pMenus)
    {
        si->m_LastResult = eOUT_OF_MEMORY;
        return FailShort(u"CMenus 010");
    }
    {
        CStream* stream = OpenRaw(u"%s_menu_dialog.raw", 0);
        if (!stream)
            return FailStep(kRawMissing, si->m_szScratchPath);
        const RESULT read = m_pMenus->ReadRaw(stream);
        // Closed before the result is looked at, so a failed read does not leave the stream open.
        // The other raw readers below keep the same order.
        CloseStream(stream);
        if (Failed(read))
            return FailShort(u"CMenus 010");
    }

    BeginStep(u"LoadStringsManager 011");
    if (Failed(LoadStringsManager()) || !m_pStringsManager)
        return FailShort(u"CManagedWorld::LoadStringsManager 011");
    // A saved value outside 0 to kNoLanguage - 1 is ignored and the strings manager keeps the
    // language it already has. The choice is made before ReloadLanguage runs in the chain below.
    if (m_nSavedLanguage >= 0 && m_nSavedLanguage < kNoLanguage)
        m_pStringsManager->m_nLanguage = static_cast<uint32_t>(m_nSavedLanguage);
    // The calls run from left to right and stop at the first failure, so the language is reloaded
    // only after the symbols, the line break rules and the probe have succeeded.
    if (Failed(m_pStringsManager->OnRawSymbols(m_nFontType, u"strings/")) ||
        Failed(m_pStringsManager->SetLineBreakRules(m_nFontType)) ||
        Failed(m_pStringsManager->ProbeLanguages(m_nFontType, u"strings/")) || Failed(ReloadLanguage(kNoLanguage)))
        return FailShort(u"CManagedWorld::LoadStringsManager 011");

    BeginStep(u"LoadBrightnessManager 012");
    if (Failed(LoadBrightnessManager()) || !m_pBrightnessManager)
        return FailShort(u"CManagedWorld::LoadBrightnessManager 012");
    {
        // 0xFFFF marks that no level was saved; only then is the external file's default read and
        // clamped to 0 to kBrightnessMaxLevel. A saved 0 is a real level and is kept.
        uint16_t level = m_wSavedBrightness;
        if (level == 0xFFFF)
            level = static_cast<uint16_t>(std::clamp<int32_t>(
                GameInt(m_pExternalParam, u"BRIGHTNESS", u"DEFAULT_BRIGHTNESS", kBrightnessDefaultLevel), 0,
                kBrightnessMaxLevel));
        m_pBrightnessManager->SetLevel(level);
    }

    BeginStep(u"CWebScoring 013");
    // With no network engine, or with scoring switched off, m_pWebScoring stays unset and the load
    // goes on.
    if (m_pNetworkEngine && gs->m_bWebScoring)
    {
        m_pWebScoring = new (std::nothrow) CWebScoring(si);
        if (!m_pWebScoring || Failed(m_pWebScoring->Load()))
            return FailShort(u"CWebScoring error");
    }
    if (Failed(ReadWorldKeys()))
        return eFAILED;

    BeginStep(u"PARAM_NAME_MORE_GAMES_PLATFORM 014");
    {
        char16_t name[kMaxPathChars];
        FormatText(name, u"HiddenObjects.MoreGames.%s.ini", platform.m_szName);
        // Drops the parameters of an earlier load before the pointer is set again.
        DeleteObject(gs->m_pMoreGamesParam);
        // An open external pack is the only place searched: when the name is missing there, the
        // main packer is not tried. If neither branch makes the parameters, m_bMoreGames keeps the
        // value it had.
        if (m_ExternalPacker.m_pFile)
        {
            if (PackerFindEntry(name, &m_ExternalPacker) == eOK)
                gs->m_pMoreGamesParam =
                    new (std::nothrow) CParamTextFromPacker(name, PackerFindEntry, &m_ExternalPacker);
        }
        else if (si->pfGetResPacker && si->pfGetResPacker(name, &si->m_MainPacker) == eOK)
            gs->m_pMoreGamesParam =
                new (std::nothrow) CParamTextFromPacker(name, si->pfGetResPacker, &si->m_MainPacker);
        if (gs->m_pMoreGamesParam)
            gs->m_bMoreGames = gs->m_pMoreGamesParam->GetBool(u"MORE_GAMES", u"ENABLE_MORE_GAMES", 0);
        gs->m_wPopupTextFlags = kPopupTextFlags;
    }

    // Both need earlier steps: the components use settings that ReadWorldKeys stored, and the
    // popups take their scale from ReadFontSizes.
    if (Failed(LoadComponents()) || Failed(LoadPopups()))
        return eFAILED;

    BeginStep(u"OnPrepareGame 029");
    if (Failed(OnPrepareGame()))
        return FailShort(u"OnPrepareGame error");

    BeginStep(u"OnPrepareGame 030");
    if (gs->m_bTimeAttack)
        ReadTimedExtras();

    for (const char16_t* label : {u"OnPrepareGame 031", u"OnPrepareGame 032", u"OnPrepareGame 033"})
        BeginStep(label);
    m_pMenus->ShowPage(0);

    BeginStep(u"OnLoadProfile 034");
    // Must run before the profile files are loaded below, since it replaces the level times and
    // resets the play and best times; in the other order it would wipe what was just read. It also
    // needs the final level count, which sizes the arrays.
    if (!InitProfileTimes())
        return FailShort(u"OnLoadProfile 034");
    for (uint32_t slot = 0; slot < kPlayerSlots; ++slot)
        for (uint32_t mode : {GAME_MODE_NORMAL, GAME_MODE_TIMED})
            LoadProfileFile(mode, slot, 0);

    // Win32 keeps a display count for the pointer; this raises it by one, and the pointer shows
    // while the count is zero or more.
    ShowCursor(TRUE);
    m_p3DMath->MatrixIdentity(gs->m_matBackgroundFit);
    m_p3DMath->MatrixScaleUniform(gs->m_matBackgroundFit, BackgroundScale());
    // Done after the slow steps so that the timer's latest update lies behind them.
    RestartClock();
    BeginStep(u"eOK 035");
    return eOK;
}

// The end of the external packer's step: the popup border and the text sizes and colours.
void CHiddenObjectsWorld::ReadFontSizes()
{
    const CParam* game = m_pSharedInfos->m_pGameParam;
    SGameState* gs = GameState();
    m_wPopupBorder = static_cast<uint16_t>(
        std::clamp<int32_t>(GameInt(game, u"MAIN_FONT", u"POPUP_TEXT_SIZE_BORDER", 100), 0, 0xFFFF));
    // Builds two keys from one prefix: "MENU" reads MENU_FONT_SIZE_WIDTH into out[0] and
    // MENU_FONT_SIZE_HEIGHT into out[1], each 30 when there is no file.
    const auto size = [game](const char16_t* prefix, float* out) {
        char16_t key[64];
        FormatText(key, u"%s_FONT_SIZE_WIDTH", prefix);
        out[0] = GameFloat(game, u"MAIN_FONT", key, 30.0f);
        FormatText(key, u"%s_FONT_SIZE_HEIGHT", prefix);
        out[1] = GameFloat(game, u"MAIN_FONT", key, 30.0f);
    };
    float menu[2], gameSize[2];
    size(u"MENU", menu);
    size(u"GAME", gameSize);
    for (int i = 0; i < 2; ++i)
    {
        // These two sizes are kept as whole numbers, while the four below go into the game state
        // as floats. LoadPopups converts the game size back to float for its scale.
        m_MenuFontSize[i] = FloatToIntClamp<int32_t>(menu[i]);
        m_GameFontSize[i] = FloatToIntClamp<int32_t>(gameSize[i]);
    }
    size(u"TIMER", gs->m_TimerFontSize);
    size(u"TOOLBAR", gs->m_ToolbarFontSize);
    size(u"MOREGAMES", gs->m_MoreGamesFontSize);
    size(u"LEGALS", gs->m_LegalFontSize);
    gs->m_dwHighlightColor = kHighlightColor;
    gs->m_dwLegalColor = kLegalColor;
    gs->m_dwLegalLinkColor = kLegalLinkColor;
}

// Step 013's keys: the web addresses and versions, the mode, the camera, legal, quiz, toolbar, star,
// penalty, mini-game and timed-mode settings.
RESULT CHiddenObjectsWorld::ReadWorldKeys()
{
    SSharedInfos* si = m_pSharedInfos;
    SGameState* gs = GameState();
    // Two sources are in play: addresses, score versions, the social switches and the timed mode
    // come from the external file, the other settings from the game file.
    const CParam* game = si->m_pGameParam;
    const CParam* ext = m_pExternalParam;

    gs->m_dwNormalScoreVersion = static_cast<uint32_t>(GameInt(ext, u"WEB_SCORING", u"NORMAL_MODE_VERSION", 0));
    gs->m_dwTimedScoreVersion = static_cast<uint32_t>(GameInt(ext, u"WEB_SCORING", u"TIMED_MODE_VERSION", 0));
    GameString(ext, u"WEB_SCORING", u"MAIN_WEB_SITE_URL", kDefaultWebSiteUrl, gs->m_szWebSiteUrl, 260);
    GameString(ext, u"WEB_SCORING", u"WEB_SCORING_SERVER_URL", kDefaultScoringServerUrl, gs->m_szScoringServerUrl, 260);
    gs->m_bFacebook = GameBool(ext, u"FACEBOOK", u"ENABLE_FACEBOOK", 0);
    GameString(ext, u"FACEBOOK", u"FACEBOOK_URL", kDefaultFacebookUrl, gs->m_szFacebookUrl, 260);
    gs->m_bTwitter = GameBool(ext, u"TWITTER", u"ENABLE_TWITTER", 0);
    GameString(ext, u"TWITTER", u"TWITTER_URL", kDefaultTwitterUrl, gs->m_szTwitterUrl, 260);

    gs->m_dwMode = GAME_MODE_NONE;
    gs->m_dwSceneObjectTotal = 0;
    gs->m_dwLevelParamTotal = 0;

    m_fAutoCentreSpeed = GameFloat(game, u"CAMERA", u"AUTO_CENTER_SPEED", 0.005f);
    const float zoomRatio = GameFloat(game, u"CAMERA", u"MAX_ZOOM_REF_RATIO", 1.0f);
    // A ratio below 1 would allow less than the plain view, so 0.5 becomes 1 while 2.5 stays. NaN
    // fails the comparison and infinity fails isfinite, and both give 1.
    gs->m_fMaxZoomRatio = zoomRatio >= 1.0f && std::isfinite(zoomRatio) ? zoomRatio : 1.0f;
    gs->m_bLegals = GameBool(game, u"LEGALS", u"ENABLE_LEGALS", 0);
    // The fraction is dropped first and the range limited after: 50.9 gives 50, NaN gives 0, and
    // larger numbers are held within 16 bits.
    gs->m_wQuizQuestionBorder =
        FloatToIntClamp<uint16_t>(Truncated(GameFloat(game, u"QUIZZ", u"QUIZZ_QUESTION_TEXT_BORDER", 50.0f)));
    gs->m_wQuizAnswersBorder =
        FloatToIntClamp<uint16_t>(Truncated(GameFloat(game, u"QUIZZ", u"QUIZZ_ANSWERS_TEXT_BORDER", 25.0f)));
    gs->m_fObjectFadeOutSpeed = GameFloat(game, u"TOOLBAR", u"OBJECTS_FADE_OUT_SPEED", 0.05f);
    gs->m_fStarFadeInSpeed = GameFloat(game, u"STARS", u"STARS_FADE_IN_SPEED", 0.01f);
    // Negative numbers are raised to 0 before the cast; -3 would otherwise turn into 4294967293
    // seconds.
    gs->m_dwSecondsPerStar =
        static_cast<uint32_t>(std::max(0, GameInt(game, u"STARS", u"ADD_SECONDS_PER_STAR_IN_TIMED_MODE", 5)));
    gs->m_fPenaltySeconds = Truncated(GameFloat(game, u"ABUSE", u"ABUSE_SECONDS_SHOWED", 2.0f));
    gs->m_fMissWindowSeconds = Truncated(GameFloat(game, u"ABUSE", u"IS_ABUSING_UNDER_SECONDS", 2.0f));
    // Held between 2 and 255: a setting of 0 or 1 still takes two misclicks, and 300 becomes 255
    // to fit the byte.
    gs->m_nMisclicksBeforePenalty =
        static_cast<uint8_t>(std::clamp<int32_t>(GameInt(game, u"ABUSE", u"ABUSE_OVER_CLICK", 2), 2, 255));
    // The first miss after the start is never a quick one.
    m_fTimeSinceMiss = gs->m_fMissWindowSeconds * 30.0f;
    // Minutes become ticks at 30 a second, the rate also used for the miss window above: 1 minute
    // is 60 * 30 = 1800 ticks, the default 3 for skipping is 5400. The fraction goes before the
    // multiplication, so 1.5 minutes also gives 1800.
    gs->m_fSolveCharge = Truncated(GameFloat(game, u"MINI_GAMES", u"SOLVE_CHARGE_MINUTES", 1.0f)) * 1800.0f;
    gs->m_fSkipCharge = Truncated(GameFloat(game, u"MINI_GAMES", u"SKIP_CHARGE_MINUTES", 3.0f)) * 1800.0f;
    // The default 0 lies outside the accepted 1 to 4, so this key is required: a missing game file
    // ends the load here, as does an index out of range.
    const int32_t particle = GameInt(game, u"MINI_GAMES", u"ON_BUTTON_PARTICULE_INDEX", 0);
    if (particle < 1 || particle > 4)
        return FailStep(u"# CHiddenObjectsWorld::Load error ON_BUTTON_PARTICULE_INDEX invalid index !!!\n");
    // The file counts from 1 and the code from 0, so 1 is stored as 0 and 4 as 3.
    gs->m_nButtonParticleIndex = static_cast<uint8_t>(particle - 1);

    gs->m_bTimeAttack = GameBool(ext, u"TIME_ATTACK", u"ENABLE_TIME_ATTACK", 0);
    // The order of the names fixes the index in m_SecondsPerKind: 0 extra, 1 hidden, 2 collection,
    // 3 bonus. Reordering them would give the seconds to the wrong kind.
    const char16_t* const kinds[4] = {u"SECONDS_PER_EXTRA_OBJECT", u"SECONDS_PER_HIDDEN_OBJECT",
                                      u"SECONDS_PER_COLLECTION_OBJECT", u"SECONDS_PER_BONUS_OBJECT"};
    for (int k = 0; k < 4; ++k)
        gs->m_SecondsPerKind[k] = static_cast<uint32_t>(std::max(0, GameInt(ext, u"TIME_ATTACK", kinds[k], 5)));
    return eOK;
}

// Steps 015 to 027: the interface components, each made and loaded in turn.
RESULT CHiddenObjectsWorld::LoadComponents()
{
    SSharedInfos* si = m_pSharedInfos;
    SGameState* gs = GameState();
    const CParam* game = si->m_pGameParam;
    // Finds the class from the type of the member passed in and stores the new object straight
    // into that member. On failure the member is null and the last result says out of memory.
    const auto make = [si](auto*& component) {
        using T = std::remove_reference_t<decltype(*component)>;
        component = new (std::nothrow) T(si);
        if (!component)
            si->m_LastResult = eOUT_OF_MEMORY;
        return component != nullptr;
    };
    // A component whose Load fails stays in its member, so the later release or the destructor
    // still deletes it. The null test comes first and keeps Load from being called on nothing.
    const auto makeAndLoad = [&](auto*& component, const char16_t* label, const char16_t* failure) {
        BeginStep(label);
        if (!make(component) || Failed(component->Load()))
            return FailShort(failure);
        return eOK;
    };
    // A component with a raw body: made, read, loaded.
    const auto makeReadLoad = [&](auto*& component, const char16_t* label, const char16_t* format,
                                  const char16_t* failure) {
        BeginStep(label);
        if (!make(component))
            return FailShort(failure);
        CStream* stream = OpenRaw(format, 0);
        if (!stream)
            return FailStep(kRawMissing, si->m_szScratchPath);
        const RESULT read = component->ReadRaw(stream);
        CloseStream(stream);
        if (Failed(read) || Failed(component->Load()))
            return FailShort(failure);
        return eOK;
    };

    // The chain makes the components in this order and stops at the first failure. The failing
    // helper has already logged and stored its text, so only the result is passed on.
    if (Failed(makeAndLoad(m_pToolbar, u"CToolbar 015", u"CToolbar error")) ||
        Failed(makeAndLoad(m_pBorders, u"CBorders 016", u"CBorders error")) ||
        Failed(makeReadLoad(m_pHint, u"CHint 017", u"%s_menu_hint.raw", u"CHint error")) ||
        Failed(makeReadLoad(m_pStars, u"CStars 018", u"%s_menu_stars.raw", u"CStars error")))
        return eFAILED;
    const SPlatformKind& platform = g_PlatformKinds[m_dwPlatformIndex];
    // The keys count from 1: the first is LOGO_TEXTURE_001_ followed by the platform's upper-case
    // name, the last 004. An absent file leaves the name empty. The names are stored before the
    // background is loaded.
    for (int logo = 0; logo < 4; ++logo)
    {
        char16_t key[64];
        FormatText(key, u"LOGO_TEXTURE_%03d_%s", logo + 1, platform.m_szUpperName);
        GameString(game, u"LOGOS_INTRO", key, u"", gs->m_szLogoNames[logo], 32);
    }

    if (Failed(makeAndLoad(m_pBackground, u"CBackground 019", u"CBackground error")))
        return eFAILED;
    // The start state follows the background's current logo: 0 gives GAME_STATE_LOGO_1, and 3 or
    // more gives the state three further on. This relies on the four logo states having
    // consecutive values.
    m_nGameState = GAME_STATE_LOGO_1 + static_cast<int32_t>(std::min<uint32_t>(m_pBackground->m_dwCurrentLogo, 3));

    BeginStep(u"CParticules 020");
    if (!make(m_pParticules))
        return FailShort(u"CParticules 020");
    // The callback is static and gets the world back through the user data, so the two belong
    // together and the world has to outlive the particles' drawing.
    m_pParticules->SetCallback(&CHiddenObjectsWorld::DrawParticleText);
    m_pParticules->SetUserData(reinterpret_cast<uintptr_t>(this));
    m_pParticules->SetFlags(0xE);
    if (Failed(m_pParticules->Init(kGameParticleShapes, kParticleGroupCount)))
        return FailShort(u"CParticules 020");

    if (Failed(makeAndLoad(m_pFlashlight, u"CFlashlight 021", u"CFlashlight error")) ||
        Failed(makeAndLoad(m_pBubbleText, u"CBubbleText 022", u"CBubbleText error")))
        return eFAILED;

    BeginStep(u"CTouchScreen 023");
    if (!make(m_pTouchScreen))
        return FailShort(u"CTouchScreen 023");
    {
        const float width = GameFloat(game, u"TOUCH_SCREEN", u"TOUCH_WIDTH", 32.0f);
        // Keeps only the low byte of each channel so that a value too large cannot spill into its
        // neighbour; 256 becomes 0. The defaults 255, 255, 255 and 0 pack to 0xFFFFFF00.
        const auto channel = [game](const char16_t* key, int32_t value) {
            return static_cast<uint32_t>(GameInt(game, u"TOUCH_SCREEN", key, value)) & 0xFF;
        };
        const uint32_t color = channel(u"TOUCH_COLOR_A", 255) << 24 | channel(u"TOUCH_COLOR_R", 255) << 16 |
                               channel(u"TOUCH_COLOR_G", 255) << 8 | channel(u"TOUCH_COLOR_B", 0);
        // Takes half the configured width, so the default 32 is passed as 16. Any result other
        // than 0 counts as a failure here, positive ones included.
        if (m_pTouchScreen->Init(width * 0.5f, color, u"TOUCH_SCREEN", u"TOUCH_TEXTURE_FILE_NAME") != 0)
            return FailShort(u"CTouchScreen 023");
    }

    if (Failed(makeAndLoad(m_pInertia, u"CInertiaPosition 024", u"CInertiaPosition error")) ||
        Failed(makeAndLoad(m_pCreditsInertia, u"CInertiaPosition 025", u"CInertiaPosition credits error")))
        return eFAILED;

    BeginStep(u"CScreenLayeredMenu 026");
    if (Failed(LoadLayeredMenu(m_pIntroMenu, 0, u"CScreenLayeredMenu intro error")))
        return eFAILED;
    BeginStep(u"CScreenLayeredMenu 027");
    if (Failed(LoadLayeredMenu(m_pOutroMenu, 1, u"CScreenLayeredMenu outro error")))
        return eFAILED;

    // The menus load without a step of their own, so the error text is cleared by hand; an older
    // text would otherwise stand in place of this failure's.
    m_pSharedInfos->m_szErrorText[0] = 0;
    if (Failed(m_pMenus->Load()))
        return FailShort(u"CMenuDialog error");
    return eOK;
}

// The index goes to the menu's constructor and picks its file: 0 reads the intro's "_menu_0.raw",
// 1 the outro's "_menu_1.raw". Init has to succeed before the body is read.
RESULT CHiddenObjectsWorld::LoadLayeredMenu(CScreenLayeredMenu*& menu, uint32_t index, const char16_t* failure)
{
    SSharedInfos* si = m_pSharedInfos;
    menu = new (std::nothrow) CScreenLayeredMenu(si, static_cast<uint16_t>(index));
    if (!menu)
        si->m_LastResult = eOUT_OF_MEMORY;
    if (!menu || Failed(menu->Init()))
        return FailShort(failure);
    CStream* stream = OpenRaw(u"%s_menu_%d.raw", static_cast<int32_t>(index));
    if (!stream)
        return FailStep(kRawMissing, si->m_szScratchPath);
    const RESULT read = menu->ReadRaw(stream);
    CloseStream(stream);
    if (Failed(read))
        return FailShort(failure);
    return eOK;
}

// Step 028: the four popups.
RESULT CHiddenObjectsWorld::LoadPopups()
{
    SSharedInfos* si = m_pSharedInfos;
    BeginStep(u"CPopupText 028");
    const float scaleX = static_cast<float>(m_GameFontSize[0]);
    const float scaleY = static_cast<float>(m_GameFontSize[1]);
    // Holds the addresses of the members, so each popup is in its member before Init runs and is
    // released from there even when Init fails.
    const struct
    {
        CPopupText** m_ppPopup;
        const char16_t* m_szFailure;
    } popups[] = {
        {&m_pHintPopup, u"CPopupText waiting error"},
        {&m_pIntroPopup, u"CPopupText waiting error"},
        {&m_pIngamePopup, u"CPopupText ingame error"},
        {&m_pTutorialPopup, u"CPopupText tuto error"},
    };
    for (const auto& popup : popups)
    {
        *popup.m_ppPopup = new (std::nothrow) CPopupText(si, &m_PopupHost);
        if (!*popup.m_ppPopup)
            si->m_LastResult = eOUT_OF_MEMORY;
        if (!*popup.m_ppPopup || Failed((*popup.m_ppPopup)->Init(scaleX, scaleY)))
            return FailShort(popup.m_szFailure);
    }
    return eOK;
}

// Step 034: every record's per-level times, and every time, start as no time.
bool CHiddenObjectsWorld::InitProfileTimes()
{
    SGameState* gs = GameState();
    const SLevelTime none = {kNoTimeTicksValue, kNoTimeUnits, kNoTimeUnits};
    for (uint32_t slot = 0; slot < kPlayerSlots; ++slot)
        for (uint32_t mode = 0; mode < kProfileModes; ++mode)
        {
            // The records are indexed by mode first and slot second, the reverse of the loops
            // around this line.
            SProfileData& record = gs->m_Profiles[mode][slot];
            // Frees the array of an earlier load; on the first one the pointer is expected to be
            // null, which delete[] accepts.
            delete[] record.m_pLevelTimes;
            // Asks for at least one entry even when the world has no levels; the loop below fills
            // only as many as there are levels.
            record.m_pLevelTimes = new (std::nothrow) SLevelTime[std::max<uint32_t>(m_dwLevelCount, 1)];
            if (!record.m_pLevelTimes)
            {
                // Arrays made before the failure stay in their records, where FreeProfileTimes
                // finds them.
                m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
                return false;
            }
            for (uint32_t i = 0; i < m_dwLevelCount; ++i)
                record.m_pLevelTimes[i] = none;
            record.m_PlayTime = none;
            record.m_BestTime = none;
        }
    return true;
}

// Runs from Unload and again from the destructor; the cleared pointers make the second pass do
// nothing. Profiles have to be saved before it, as the level times are gone afterwards.
void CHiddenObjectsWorld::FreeProfileTimes()
{
    SGameState* gs = GameState();
    if (!gs)
        return;
    for (auto& mode : gs->m_Profiles)
        for (SProfileData& record : mode)
        {
            delete[] record.m_pLevelTimes;
            record.m_pLevelTimes = nullptr;
        }
}

RESULT CHiddenObjectsWorld::DrawParticleText(const float* position, uint32_t color, const float* scale,
                                             uint16_t textFlags, const char16_t* text, uintptr_t userData)
{
    // Position must hold three floats. Scale is optional: it holds two floats, width then height,
    // and null draws at 1 by 1. Without a font, a position or a text the call fails and draws
    // nothing.
    auto* world = reinterpret_cast<CHiddenObjectsWorld*>(userData);
    if (!world || !world->m_pFont || !position || !text)
        return eFAILED;
    const D3DVECTOR at = {position[0], position[1], position[2]};
    world->m_pFont->RenderText(text, at, textFlags, color, scale ? scale[0] : 1.0f, scale ? scale[1] : 1.0f, nullptr,
                               nullptr, 0);
    return eOK;
}

void CHiddenObjectsWorld::SetSoundVolume(float volume)
{
    // Both tests are needed: the engine may be absent, and the manager does not exist until its
    // load step has run. SetMusicVolume follows the same rule.
    if (m_pAudioEngine && m_pSoundsManager)
        m_pSoundsManager->SetVolume(volume);
}

void CHiddenObjectsWorld::SetMusicVolume(float volume, uint8_t start)
{
    if (m_pAudioEngine && m_pMusicManager)
        m_pMusicManager->SetVolume(volume, start);
}

void CHiddenObjectsWorld::RestartClock()
{
    if (m_pTimerFactor)
        m_pTimerFactor->Update();
}

void CHiddenObjectsWorld::HostEvent(uint32_t code)
{
    // The host may leave the callback unset; the event is then dropped. The second argument is 0
    // for each event sent from here.
    if (pfOnHostEvent)
        pfOnHostEvent(code, 0);
}

// ---- Shutdown ----

RESULT CHiddenObjectsWorld::Unload()
{
    SGameState* gs = GameState();
    // Saving comes before any release, because the releases below free the level times and the
    // components. The profile is written only when a game mode is set, so leaving before a game
    // was chosen saves options alone.
    SaveOptions();
    if (gs && gs->m_dwMode != GAME_MODE_NONE)
        SaveProfileSlot(gs->m_nPlayerSlot, gs->m_dwMode);
    ReleaseComponents();
    ReleaseScenes();
    FreeProfileTimes();
    ReleasePopups();
    // The base goes last, since the scenes and components above are still unloaded through its
    // engine.
    return CManagedWorld::Unload() < 0 ? eFAILED : eOK;
}

void CHiddenObjectsWorld::ReleaseComponents()
{
    ReleaseComponent(m_pHint);
    ReleaseComponent(m_pStars);
    ReleaseComponent(m_pToolbar);
    ReleaseComponent(m_pBorders);
    ReleaseComponent(m_pBackground);
    ReleaseComponent(m_pParticules);
    ReleaseComponent(m_pFlashlight);
    ReleaseComponent(m_pBubbleText);
    ReleaseComponent(m_pTouchScreen);
    ReleaseComponent(m_pMoreGames);
    ReleaseComponent(m_pMoreBonus);
    ReleaseComponent(m_pInertia);
    ReleaseComponent(m_pWebScoring);
    ReleaseComponent(m_pCreditsInertia);
    // The two layered menus go the way of the scenes, through Unload, Free and delete, and the
    // shared pointer to the current one is cleared after them.
    ReleaseScene(m_pIntroMenu);
    ReleaseScene(m_pOutroMenu);
    m_pLayeredMenu = nullptr;
    ReleaseComponent(m_pMenus);
}

void CHiddenObjectsWorld::ReleaseScenes()
{
    ReleaseSceneArray(m_ppLevels, m_dwLevelCount, ReleaseScene<CLevel>);
    // Together with the zeroed count this makes CurrentLevel give null from here on.
    m_nCurrentLevel = -1;
    ReleaseSceneArray(m_ppCloseUps, m_dwCloseUpCount, ReleaseScene<CTooltip>);
    ReleaseScene(m_pLabels);
    ReleaseScene(m_pTimer);
}

void CHiddenObjectsWorld::ReleasePopups()
{
    // Walks over the addresses of the members, so the members themselves are released and not
    // copies of their pointers.
    for (CPopupText** popup : {&m_pHintPopup, &m_pIntroPopup, &m_pIngamePopup, &m_pTutorialPopup})
        ReleaseComponent(*popup);
    delete[] m_pCreditsText;
    m_pCreditsText = nullptr;
    FreeLegalLines();
    ReleaseMoreGames();
    ReleaseMoreBonus();
    if (SGameState* gs = GameState())
        DeleteObject(gs->m_pMoreGamesParam);
}

void CHiddenObjectsWorld::FreeLegalLines()
{
    // The list stores each line's address as a plain integer. The line is deleted first and its
    // entry removed after, and RemoveCurrent hands back the next address; 0 ends the loop with the
    // list empty, so a second call does nothing.
    for (uintptr_t line = m_listLegals.GetFirst(); line; line = m_listLegals.RemoveCurrent())
        delete reinterpret_cast<SLegalLine*>(line);
}

// ---- Messages and the pointer ----

void CHiddenObjectsWorld::OnBeforeOptions(uint32_t)
{
}
