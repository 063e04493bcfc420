// The screen-state machine: Update and Render per state, the deferred change with its capture, the focus
// rule, the menu parallax and the developer overlay.
#include "game/HiddenObjectsWorld.h"

#include "base/FormatText.h"
#include "base/Text.h"
#include "engine/core/Param.h"
#include "engine/core/TimerFactor.h"
#include "engine/media/PopupText.h"
#include "engine/media/Screenshot.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"
#include "game/Level.h"
#include "game/LevelHiddenObjects.h"
#include "game/ScreenTimer.h"
#include "game/Tooltip.h"
#include "game/interface/Background.h"
#include "game/interface/Hint.h"
#include "game/interface/InertiaPosition.h"
#include "game/interface/Menus.h"
#include "game/interface/MoreBonus.h"
#include "game/interface/MoreGames.h"
#include "game/interface/Particules.h"
#include "game/interface/ScreenLayeredMenu.h"
#include "game/interface/Toolbar.h"
#include "game/interface/TouchScreen.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cmath>

namespace
{
// The in-game buttons of the main menu: 21 (web site), 23, 24, 25, 27 and 28 (social pages) by their bits.
constexpr uint32_t kMainMenuButtons = 485;
// The in-game button bit that shows the timed mode's button 24.
constexpr uint32_t kTimeUpButtonBit = 0x8;
constexpr uint32_t kButtonWebSite = 21;
constexpr uint32_t kButtonTimeUp = 24;
constexpr uint32_t kButtonFacebook = 27;
constexpr uint32_t kButtonTwitter = 28;

// The menus' requests that the main menu acts on.
enum EMenuRequest : int32_t
{
    // A request of -1 is handled apart in RenderMainMenu, as the case where the page buttons may
    // act. Other numbers missing from this list are ignored there.
    REQUEST_MORE_GAMES = 6,
    REQUEST_NEW_NORMAL = 8,
    REQUEST_CONTINUE_NORMAL = 9,
    REQUEST_NEW_TIMED = 10,
    REQUEST_CONTINUE_TIMED = 11,
    REQUEST_MORE_BONUS = 12,
    REQUEST_CREDITS = 39,
    REQUEST_LEGALS = 40,
};
} // namespace

// ---- State changes ----

void CHiddenObjectsWorld::SetGameState(int32_t state, uint8_t deferred)
{
    // A deferred change waits in m_nPendingGameState until Render has captured the old picture.
    // There is one such place, so a second deferred request in the same frame replaces the first.
    // An immediate change leaves a waiting one in place.
    const SGameState* gs = GameState();
    // A negative GetKeyState means the key is down. A developer holding Ctrl thus skips the
    // capture and the fade.
    const bool immediate = !deferred || (gs && gs->m_bDeveloper && GetKeyState(VK_CONTROL) < 0);
    if (immediate)
    {
        m_nPreviousGameState = m_nGameState;
        m_nGameState = state;
    }
    else
        m_nPendingGameState = state;
    // The click that asked for the change is not seen again by the new state.
    m_nLevelBusy = 0;
    m_nCloseUpBusy = 0;
    // Index 0 is cleared for press and release alike, so a half-finished click is not carried over
    // either.
    m_pSharedInfos->m_MousePressed[0] = 0;
    m_pSharedInfos->m_MouseReleased[0] = 0;
}

void CHiddenObjectsWorld::ApplyPendingState()
{
    // 0 is no request: applying it would leave no state to draw.
    if (m_nPendingGameState == GAME_STATE_NONE)
        return;
    // The state being left is remembered, as in an immediate change, so that the language screen
    // can return to it.
    m_nPreviousGameState = m_nGameState;
    m_nGameState = m_nPendingGameState;
    m_nPendingGameState = GAME_STATE_NONE;
}

// A world without a screenshot counts as faded. The comparison with zero is exact, so the end of a
// fade has to set the ratio to 0.0f itself.
bool CHiddenObjectsWorld::FadeDone() const
{
    return !m_pScreenshot || m_pScreenshot->m_fRatio == 0.0f;
}

void CHiddenObjectsWorld::ComputeParallax(bool intoMenu)
{
    SSharedInfos* si = m_pSharedInfos;
    SGameState* gs = GameState();
    // A size of zero is replaced by 1 to keep the divisions below defined.
    const float width = si->m_wVirtualWidth ? si->m_wVirtualWidth : 1.0f;
    const float height = si->m_wVirtualHeight ? si->m_wVirtualHeight : 1.0f;
    // The mouse position becomes a range from 1 at the left or top edge to -1 at the right or
    // bottom, with 0 in the middle. For a width of 1000 and the mouse at 750 it is (0.75 - 0.5) *
    // -2 = -0.5.
    SetParallax((si->m_fMouseX / width - 0.5f) * -2.0f, (si->m_fMouseY / height - 0.5f) * -2.0f);
    // With intoMenu the three parallax values are also placed in the menu's camera, so the next
    // phase of the menu starts from where the mouse is now.
    if (intoMenu && m_pLayeredMenu)
        std::copy(gs->m_vMenuParallax, gs->m_vMenuParallax + 3, m_pLayeredMenu->m_vCamera);
}

// The sound follows the screenshot's ratio. At a ratio of 0.25 and a volume of 0.8 the volume
// applied is 0.2.
void CHiddenObjectsWorld::ApplyFadeVolume()
{
    if (m_pAudioEngine && m_pSoundsManager && m_pScreenshot)
        m_pSoundsManager->ApplyVolume(m_pScreenshot->m_fRatio * m_pSoundsManager->m_fVolume);
}

// ---- Update ----

RESULT CHiddenObjectsWorld::Update()
{
    // The common steps come first, then the step of the current state, and last the start of a
    // pending level. The screenshot is updated before the state, so FadeDone answers for this
    // frame.
    SSharedInfos* si = m_pSharedInfos;
    SGameState* gs = GameState();

    if (!si->m_bHasFocus)
    {
        // The latch keeps Pause from being called again on later frames without focus.
        if (!m_bFocusLostLatch)
        {
            m_bFocusLostLatch = 1;
            if (m_nGameState == GAME_STATE_PLAYING)
                Pause();
        }
        // Paused by the focus: no time may gather until it comes back.
        if (FadeDone())
        {
            RestartClock();
            return eOK;
        }
    }
    m_bFocusLostLatch = 0;

    CManagedWorld::Update();

    StepCamera();
    UpdateViewMatrices();

    const float delta = static_cast<float>(si->m_dFrameDelta);
    // The time since the last miss stops growing at the length of the miss window, taken as 30
    // units a second. A window of 5 seconds gives a limit of 150.
    m_fTimeSinceMiss = std::min(m_fTimeSinceMiss + delta, gs->m_fMissWindowSeconds * 30.0f);
    // Once the pointer is released the hold runs down by a tenth of the frame delta and stops at
    // zero. From 1.0 with a delta of 1 that takes about ten frames.
    if (!m_bPointerHeld && m_fZoomHold > 0.0f)
        m_fZoomHold = std::max(0.0f, m_fZoomHold - delta * 0.1f);

    if (m_pScreenshot)
        m_pScreenshot->Update();
    if (m_pTouchScreen)
        m_pTouchScreen->Update();

    UpdateState();

    // A pending level starts loading once nothing else is on its way.
    if (m_nPendingLevel >= 0 && m_nPendingGameState == GAME_STATE_NONE &&
        (m_nGameState < GAME_STATE_LEVEL_LOADING || m_nGameState > GAME_STATE_HINT_POPUP) && FadeDone())
    {
        if (m_pBackground)
            m_pBackground->ShuffleLoadingMirrors();
        // The change is deferred, so the present picture is captured and can fade out. After that
        // the loading state lies in the range excluded above, which keeps this from starting
        // twice.
        SetGameState(GAME_STATE_LEVEL_LOADING, 1);
    }
    return eOK;
}

// Logo states count from 1 and the names from 0, so state next has its name at next - 1. A logo
// without a name is passed over, except the second, which a splash flag can also bring in. After
// logo 1, with 2 and 3 empty and 4 named, the answer is 4.
int32_t CHiddenObjectsWorld::NextLogoState(int32_t logo) const
{
    const SGameState* gs = GameState();
    for (int32_t next = logo + 1; next <= GAME_STATE_LOGO_4; ++next)
        if (gs->m_szLogoNames[next - 1][0] || (next == 2 && m_pBackground && m_pBackground->m_bSplash2))
            return next;
    return GAME_STATE_FADE_TO_MENU;
}

void CHiddenObjectsWorld::UpdateLogo(int32_t logo)
{
    if (!m_pBackground)
        return;
    // The fourth logo steps its timer with a different call from the others, and it does so even
    // where an earlier logo turns out to be the last one shown.
    const uint32_t fired =
        logo == GAME_STATE_LOGO_4 ? m_pBackground->StepLogoTimer() : m_pBackground->StepLogoTimerRestart();
    if (fired == 1)
        SetGameState(NextLogoState(logo), 1);
}

// Holds what a state does before drawing. Changes that need loading are made in RenderState
// instead, where the picture to cover the wait is drawn.
void CHiddenObjectsWorld::UpdateState()
{
    SSharedInfos* si = m_pSharedInfos;
    SGameState* gs = GameState();
    CMenus* menus = m_pMenus;
    const float delta = static_cast<float>(si->m_dFrameDelta);
    switch (m_nGameState)
    {
    case 1:
    case 2:
    case 3:
    case 4:
        UpdateLogo(m_nGameState);
        break;
    case GAME_STATE_FADE_TO_MENU:
    case GAME_STATE_END_FADE:
    case GAME_STATE_LEVEL_LOADING:
        ApplyFadeVolume();
        break;
    case GAME_STATE_MENU_FLY_IN:
        // The value 1 marks the end of the flight. The change is immediate because the settling
        // phase carries on the same menu, so nothing has to fade.
        if (m_pLayeredMenu && m_pLayeredMenu->StepSlow() == 1)
        {
            ComputeParallax(true);
            SetGameState(GAME_STATE_MENU_SETTLE, 0);
        }
        break;
    case GAME_STATE_MENU_SETTLE:
        if (m_pLayeredMenu && m_pLayeredMenu->StepFast() == 1)
            SetGameState(GAME_STATE_MAIN_MENU, 0);
        break;
    case GAME_STATE_MAIN_MENU:
        ComputeParallax(false);
        break;
    case GAME_STATE_MORE_GAMES:
        ComputeParallax(false);
        if (m_pMoreGames)
            m_pMoreGames->Update();
        break;
    case GAME_STATE_MORE_BONUS:
        ComputeParallax(false);
        if (m_pMoreBonus)
            m_pMoreBonus->Update();
        break;
    case GAME_STATE_CREDITS:
        UpdateCredits();
        break;
    case GAME_STATE_LEGALS: {
        if (m_pCreditsInertia)
            m_fCreditsScroll += m_pCreditsInertia->GetStep().y * 0.25f;
        // The scroll runs from 0 down to the point where the text ends at three quarters of the
        // screen. A block of 1000 on a height of 600 gives -(1000 - 450) = -550.
        const float lowest = -(m_fTextBlockHeight - si->m_wVirtualHeight * 0.75f);
        // The upper limit is applied last on purpose. A block of 300 gives a lowest value of 150,
        // and the outer min brings that back to 0, so short text stays at the top.
        m_fCreditsScroll = std::min(std::max(m_fCreditsScroll, lowest), 0.0f);
        menus->HideNavButtons();
        menus->ShowNavButtons(0, 0, 1);
        menus->UpdateNavButtons();
        break;
    }
    case GAME_STATE_END_POPUP:
        // The buttons are set anew before the hit is read, because whether the popup has another
        // page can change from frame to frame.
        menus->HideNavButtons();
        menus->ShowNavButtons(m_pIngamePopup->HasNextPage(), 1, 0);
        menus->UpdateNavButtons();
        // An answer other than POPUP_MESSAGE_PLACE ends the popup. The menu's camera is set before
        // the change so that the fly-in starts at the mouse.
        if (m_pIngamePopup->Update(menus->GetNavButtonHit(), 0.0f, 0) != POPUP_MESSAGE_PLACE)
        {
            ComputeParallax(true);
            SetGameState(GAME_STATE_OUTRO_FLY_IN, 1);
        }
        break;
    case GAME_STATE_OUTRO_FLY_IN:
        // The fade is tested first, so the menu does not begin to move while the old picture still
        // covers it.
        if (FadeDone() && m_pLayeredMenu && m_pLayeredMenu->StepSlow() == 1)
        {
            ComputeParallax(true);
            SetGameState(GAME_STATE_OUTRO_SETTLE, 0);
        }
        break;
    case GAME_STATE_OUTRO_SETTLE:
        if (m_pLayeredMenu && m_pLayeredMenu->StepFast() == 1)
            SetGameState(GAME_STATE_OUTRO_MENU, 0);
        break;
    case GAME_STATE_OUTRO_MENU:
        ComputeParallax(false);
        menus->UpdateNavButtons();
        if (menus->GetNavButtonHit() == MENU_NAV_CLOSE)
        {
            menus->PlayClickSound();
            // Page 2 is the plain case. With web scoring active, a player who is not logged in or
            // has no mode gets 17, and a logged-in player whose record has unsent scores gets 18.
            // A bonus game has no record and keeps 2.
            int32_t page = 2;
            if (m_pNetworkEngine && gs->m_bWebScoring && !gs->m_bDeveloperNoScoring)
            {
                // Null when mode or slot lies outside the table, which the test for unsent scores
                // allows for.
                const SProfileData* record = gs->m_dwMode < kProfileModes && gs->m_nPlayerSlot < kPlayerSlots
                                                 ? &gs->m_Profiles[gs->m_dwMode][gs->m_nPlayerSlot]
                                                 : nullptr;
                if (!gs->m_bLoggedIn || gs->m_dwMode == GAME_MODE_NONE)
                    page = 17;
                else if (record && !record->m_bScoresSent)
                    page = 18;
            }
            menus->ShowPage(page);
            SetGameState(GAME_STATE_FADE_TO_MENU, 1);
        }
        break;
    case GAME_STATE_LEVEL_INTRO_POPUP:
    case GAME_STATE_INGAME_POPUP:
    case GAME_STATE_HINT_POPUP: {
        // The three popups share one course and differ only in the object. The object itself is
        // expected to exist in these states.
        CPopupText* popup = m_nGameState == GAME_STATE_LEVEL_INTRO_POPUP ? m_pIntroPopup
                            : m_nGameState == GAME_STATE_INGAME_POPUP    ? m_pIngamePopup
                                                                         : m_pHintPopup;
        menus->HideNavButtons();
        menus->ShowNavButtons(popup->HasNextPage(), 1, 0);
        menus->UpdateNavButtons();
        // The popup's update stands first in the condition, so it runs in all three states even
        // during a fade. An answer to the intro popup takes effect only once the fade is over.
        if (popup->Update(menus->GetNavButtonHit(), 0.0f, 0) != POPUP_MESSAGE_PLACE &&
            (m_nGameState != GAME_STATE_LEVEL_INTRO_POPUP || FadeDone()))
            SetGameState(GAME_STATE_PLAYING, 1);
        // Time spent reading these popups counts as play time. The tutorial, the level menu and
        // the pause do not call this.
        CountPlayTime(gs->m_dwMode, gs->m_nPlayerSlot);
        break;
    }
    case GAME_STATE_PLAYING:
        UpdatePlaying();
        break;
    case GAME_STATE_LEVEL_MENU:
        menus->HideNavButtons();
        menus->ShowNavButtons(0, 1, 0);
        menus->UpdateNavButtons();
        if (menus->GetNavButtonHit() == MENU_NAV_NEXT)
        {
            menus->PlayClickSound();
            SetGameState(GAME_STATE_PLAYING, 1);
        }
        break;
    case GAME_STATE_PENALTY:
        m_fPenaltyCountdown -= delta;
        // After the wait, one misclick stays on the count and the miss timer is put at its limit,
        // the same value Update caps it at.
        if (m_fPenaltyCountdown < 0.0f)
        {
            m_nMisclickCount = 1;
            m_fPenaltyCountdown = 0.0f;
            m_fTimeSinceMiss = gs->m_fMissWindowSeconds * 30.0f;
            SetGameState(GAME_STATE_PLAYING, 1);
        }
        CountPlayTime(gs->m_dwMode, gs->m_nPlayerSlot);
        break;
    case GAME_STATE_TUTORIAL:
        UpdateTutorial();
        break;
    default:
        // States with nothing of their own (6, 11, 12, 14, 16, 18, 21, 27, 28, 30, 36), 7 and any number
        // outside 1 to 37 have only the common steps.
        break;
    }
}

void CHiddenObjectsWorld::UpdateCredits()
{
    SSharedInfos* si = m_pSharedInfos;
    SGameState* gs = GameState();
    const uint32_t logo = m_pMenus->GetCreditsHit();
    // The logo numbers 6 to 8 select the three defaults by logo - 6. With links switched off a
    // click on a logo does nothing.
    if (logo >= 6 && logo <= 8 && gs->m_bLinks)
    {
        char16_t key[32], address[260];
        FormatText(key, u"CREDITS_LOGO_%d_URL", static_cast<int32_t>(logo));
        const char16_t* const defaults[3] = {kCreditsLogo6Url, kCreditsLogo7Url, kCreditsLogo8Url};
        const CParam* game = si->m_pGameParam;
        // The game's parameters can replace an address, for instance under the key
        // CREDITS_LOGO_7_URL. If there are none or the read does not return eOK, the built-in one
        // is copied, so the address is filled in either way.
        if (!game || game->GetString(u"LOGOS_CREDITS", key, defaults[logo - 6], address, 260) != eOK)
            WStrCopy(address, defaults[logo - 6]);
        RequestUrl(address);
    }
    const float height = si->m_wVirtualHeight;
    // This is the distance between two copies of the text, a block plus half a screen.
    // RenderCredits computes the same value, and the two must agree for the wrap to go unseen.
    const float half = height * 0.5f + m_fTextBlockHeight;
    m_fCreditsScroll -= static_cast<float>(si->m_dFrameDelta) * 2.0f;
    // The text wraps round: one text block and a screen's height make one turn.
    if (half > 0.0f)
    {
        // The jump is two such distances, and the picture repeats after one. For a height of 600
        // and a block of 900, half is 1200: a scroll of -1300 becomes 1100, and the copy drawn at
        // 1100 - 1200 = -100 is the one seen before the jump.
        if (m_fCreditsScroll < -half)
            m_fCreditsScroll += 2.0f * half * std::ceil((-half - m_fCreditsScroll) / (2.0f * half));
        // The same wrap for a scroll dragged the other way. Ceil covers several turns at once, so
        // a long frame or a hard drag is brought back in a single step.
        if (m_fCreditsScroll > half)
            m_fCreditsScroll -= 2.0f * half * std::ceil((m_fCreditsScroll - half) / (2.0f * half));
    }
    // On the first pass the text may not lie below the bottom edge, so it begins there. The drag
    // is stopped too, or it would push the text down again at once.
    if (m_bCreditsFirstFrame && m_fCreditsScroll > height)
    {
        m_fCreditsScroll = height;
        if (m_pCreditsInertia)
            m_pCreditsInertia->Stop();
    }
    // The drag is added after the wrap, so the scroll can leave the range a little until the next
    // frame.
    if (m_pCreditsInertia)
        m_fCreditsScroll += m_pCreditsInertia->GetStep().y * 0.25f;
    m_pMenus->HideNavButtons();
    m_pMenus->ShowNavButtons(0, 0, 1);
    m_pMenus->UpdateNavButtons();
}

void CHiddenObjectsWorld::UpdatePlaying()
{
    SGameState* gs = GameState();
    // There is no early exit, since the close-ups are to be updated even if one is busy. If
    // several are, the last one's value stays.
    int32_t closeUpBusy = 0;
    for (uint32_t i = 0; m_ppCloseUps && i < m_dwCloseUpCount; ++i)
        if (m_ppCloseUps[i])
            if (const int32_t busy = m_ppCloseUps[i]->UpdateCloseUp())
                closeUpBusy = busy;
    m_nCloseUpBusy = closeUpBusy;
    CLevel* level = CurrentLevel();
    if (level)
    {
        // Asked before the level is updated, so it tells how the level entered this frame.
        // RenderPlaying later holds popups back while this or the close-ups' value is set.
        m_nLevelBusy = level->IsBusy();
        level->Update();
        level->UpdateAmbientSounds();
        level->UpdateStars();
    }
    if (m_pParticules)
        m_pParticules->Update();
    // With a level whose PeekText is not -1, the toolbar and the hint stand still for the frame.
    if (!level || level->PeekText() == -1)
    {
        m_pToolbar->Update();
        m_pHint->UpdateSparkle();
        // A level can pause the hint's timer by itself. The sparkle keeps moving all the same.
        if (!level || !level->IsHintPaused())
            m_pHint->UpdateTimer();
    }
    // The mode is tested first, so the timer does not advance in other modes. An answer of 2 is
    // the moment the time has run out.
    if (gs->m_dwMode == GAME_MODE_TIMED && m_pTimer && m_pTimer->UpdateTimer() == 2)
        OnTimeUp();
    CountPlayTime(gs->m_dwMode, gs->m_nPlayerSlot);
}

// The popup turns the buttons into an answer and the level turns the answer into a step of the
// tutorial. The steps can change at any answer, so the buttons are set again each frame.
void CHiddenObjectsWorld::UpdateTutorial()
{
    SGameState* gs = GameState();
    CLevel* level = CurrentLevel();
    m_pMenus->HideNavButtons();
    m_pMenus->ShowNavButtons(m_pTutorialPopup->HasNextPage() || (level && level->HasPreviousTutorialStep()),
                             level && level->HasNextTutorialStep(), 1);
    m_pMenus->UpdateNavButtons();
    const uint32_t answer = m_pTutorialPopup->Update(m_pMenus->GetNavButtonHit(), 0.0f, 0);
    // Without a level the popup is still updated, but its answer has no one to act on it.
    if (!level)
        return;
    if (answer == POPUP_MESSAGE_BACK || answer == POPUP_MESSAGE_FORWARD)
    {
        // A step that fails means there is nothing further to show, and the game goes on.
        const RESULT step = answer == POPUP_MESSAGE_BACK ? level->PreviousTutorialStep() : level->NextTutorialStep();
        if (Failed(step))
            SetGameState(GAME_STATE_PLAYING, 1);
    }
    else if (answer == POPUP_MESSAGE_CLOSE)
    {
        const uint32_t index = level->GetTutorialIndex();
        // The tutorial is marked as seen when it is closed, which keeps RenderPlaying from
        // starting it again. The bounds are tested first because the bonus mode has no record and
        // a level without a tutorial has no flag.
        if (gs->m_dwMode < kProfileModes && gs->m_nPlayerSlot < kPlayerSlots && index < kTutorialFlags)
            gs->m_Profiles[gs->m_dwMode][gs->m_nPlayerSlot].m_TutorialDone[index] = 1;
        SetGameState(GAME_STATE_PLAYING, 1);
    }
}

// ---- Render ----

RESULT CHiddenObjectsWorld::Render()
{
    // The state is drawn first and may ask for a change while it draws. The screen layers that
    // belong to no state follow, and the developer text comes last.
    SSharedInfos* si = m_pSharedInfos;
    bool ingamePopupOnTop = false;
    RenderState(ingamePopupOnTop);

    if (m_nPendingGameState != GAME_STATE_NONE)
    {
        // The capture must come before the pending state is applied. It takes the picture of the
        // old state, which then fades over the new one from the next frame on.
        if (m_pScreenshot)
            m_pScreenshot->Capture(0, 1, 0, 0);
        ApplyPendingState();
    }
    else if (m_pScreenshot)
        m_pScreenshot->Render();
    if (m_pTouchScreen)
        m_pTouchScreen->Render();
    if (ingamePopupOnTop && m_pIngamePopup)
    {
        // With the ratio at zero FadeDone answers true, so the popup is ready for input at once
        // and is not covered by the captured picture.
        if (m_pScreenshot)
            m_pScreenshot->m_fRatio = 0.0f;
        m_pIngamePopup->RenderLabel(0, 0, 0);
        m_pIngamePopup->Render();
        m_pMenus->RenderNavButtons();
    }
    // Black covers what the game has drawn while the window is without focus.
    if (!si->m_bHasFocus && m_pBackground)
    {
        m_pBackground->RenderBlackFade(255);
        m_pBackground->RenderBlackFade(255);
    }
    RenderDeveloperOverlay();
    return eOK;
}

void CHiddenObjectsWorld::RenderLogo(int32_t logo)
{
    if (!m_pBackground)
        return;
    RESULT shown = eFAILED;
    switch (logo)
    {
    case 1:
        shown = m_pBackground->ShowLogo();
        break;
    case 2:
        shown = m_pBackground->ShowLogo2();
        break;
    case 3:
        shown = m_pBackground->ShowLogo3();
        break;
    default:
        shown = m_pBackground->ShowLogo4();
        break;
    }
    // A result of zero or more counts as a long step, so the time it took is not charged to the
    // logo's timer.
    if (shown >= 0)
        SkipLongStep();
    m_pBackground->RenderLogo();
}

// After a long step inside a frame: its time does not count and the input gathered meanwhile is dropped.
void CHiddenObjectsWorld::SkipLongStep()
{
    RestartClock();
    // Set here and acted on elsewhere, so a click made during a wait does not hit what appears
    // after it.
    m_bIgnoreInput = 1;
}

void CHiddenObjectsWorld::RenderBlack(bool screenshot)
{
    if (screenshot && m_pScreenshot)
        m_pScreenshot->SetAlpha(255);
    if (m_pBackground)
        m_pBackground->RenderBlackFade(255);
}

// Some states exist to load. They draw a picture to stay on the screen, do the work in this frame
// and ask for the next state. The flag tells Render to lay the in-game popup over everything else.
void CHiddenObjectsWorld::RenderState(bool& ingamePopupOnTop)
{
    SGameState* gs = GameState();
    CMenus* menus = m_pMenus;
    switch (m_nGameState)
    {
    case 1:
    case 2:
    case 3:
    case 4:
        RenderLogo(m_nGameState);
        break;
    case GAME_STATE_FADE_TO_MENU:
        RenderBlack(true);
        // The screen is black once the fade has ended, so the next state can follow without a
        // capture.
        if (FadeDone())
            SetGameState(GAME_STATE_OPEN_MENU, 0);
        break;
    case GAME_STATE_OPEN_MENU: {
        if (m_pScreenshot)
            m_pScreenshot->SetAlpha(255);
        m_pBackground->FreeLogo();
        m_pBackground->RenderBlackFade(255);
        HostEvent(kHostEventLongStepBegins);
        // A slot number past the table is held to the last slot, as the two records below are read
        // without another test.
        const uint32_t slot = std::min<uint32_t>(gs->m_nPlayerSlot, kPlayerSlots - 1);
        // A record with its date set in either mode is enough to open the outro menu in place of
        // the intro one.
        const bool finished =
            gs->m_Profiles[GAME_MODE_NORMAL][slot].m_bDateSet || gs->m_Profiles[GAME_MODE_TIMED][slot].m_bDateSet;
        m_pLayeredMenu = finished ? ShowOutroMenu() : ShowIntroMenu();
        HostEvent(kHostEventLongStepEnds);
        SetGameState(GAME_STATE_MENU_FLY_IN, 1);
        // Comes last, after the menu has been loaded, so that the first step of the fly-in does
        // not take in the loading time.
        SkipLongStep();
        break;
    }
    case GAME_STATE_MENU_FLY_IN:
        if (m_pLayeredMenu)
            m_pLayeredMenu->EaseIn();
        break;
    case GAME_STATE_MENU_SETTLE:
    case GAME_STATE_OUTRO_SETTLE:
        if (m_pLayeredMenu)
            m_pLayeredMenu->RenderSlide();
        break;
    case GAME_STATE_OUTRO_FLY_IN:
        if (m_pLayeredMenu)
            m_pLayeredMenu->EaseOut();
        break;
    case GAME_STATE_MAIN_MENU:
        RenderMainMenu();
        break;
    case GAME_STATE_LANGUAGE:
        RenderLanguage();
        break;
    case GAME_STATE_MORE_GAMES_LOADING:
    case GAME_STATE_MORE_BONUS_LOADING: {
        const bool games = m_nGameState == GAME_STATE_MORE_GAMES_LOADING;
        if (m_pLayeredMenu)
            m_pLayeredMenu->RenderFromCamera(1, 1);
        m_pBackground->RenderOverlays(1, 0, 0, 0);
        // Loading waits until the menu stands without the old picture, because the screen does not
        // change while the work is done.
        if (!FadeDone())
            break;
        // The target state is requested before the loading is tried. If the loading fails, the
        // request for the main menu replaces it in the one pending place.
        SetGameState(games ? GAME_STATE_MORE_GAMES : GAME_STATE_MORE_BONUS, 1);
        const uint32_t language = CurrentLanguage();
        if (games)
        {
            HostEvent(kHostEventLongStepBegins);
            // The current language is tried first and then language 0. The bonus page has a third
            // try with kNoLanguage.
            if (Failed(CreateMoreGames(language)) && Failed(CreateMoreGames(0)))
                SetGameState(GAME_STATE_MAIN_MENU, 1);
            HostEvent(kHostEventLongStepEnds);
        }
        else if (Failed(CreateMoreBonus(language)) && Failed(CreateMoreBonus(0)) &&
                 Failed(CreateMoreBonus(static_cast<uint32_t>(kNoLanguage))))
            SetGameState(GAME_STATE_MAIN_MENU, 1);
        break;
    }
    case GAME_STATE_MORE_GAMES:
    case GAME_STATE_MORE_BONUS: {
        const bool games = m_nGameState == GAME_STATE_MORE_GAMES;
        if (m_pLayeredMenu)
            m_pLayeredMenu->RenderFromCamera(1, 1);
        if (games && m_pMoreGames)
            m_pMoreGames->Render();
        if (!games && m_pMoreBonus)
            m_pMoreBonus->Render();
        // The click is ignored during a fade. The release follows the drawing of this frame, so
        // the page is not used again before the state changes.
        if (FadeDone() && menus->GetNavButtonHit() == MENU_NAV_CLOSE)
        {
            menus->PlayClickSound();
            if (games)
                ReleaseMoreGames();
            else
            {
                ReleaseMoreBonus();
                menus->ShowPage(0);
            }
            SetGameState(GAME_STATE_MAIN_MENU, 1);
        }
        break;
    }
    case GAME_STATE_CREDITS_LOADING:
        RenderBlack(false);
        if (FadeDone())
        {
            SetGameState(GAME_STATE_CREDITS, 1);
            // As with the other loading states, CREDITS is already requested and a failure in both
            // languages overwrites it. The logos are loaded only if there is a text.
            if (Succeeded(OnWhoisTextEx(CurrentLanguage())) || Succeeded(OnWhoisTextEx(0)))
                menus->LoadCredits();
            else
                SetGameState(GAME_STATE_MAIN_MENU, 1);
        }
        break;
    case GAME_STATE_CREDITS:
        RenderCredits();
        break;
    case GAME_STATE_LEGALS_LOADING:
        RenderBlack(false);
        if (FadeDone())
        {
            SetGameState(GAME_STATE_LEGALS, 1);
            HostEvent(kHostEventLongStepBegins);
            if (Failed(Load_Legals(CurrentLanguage())) && Failed(Load_Legals(0)))
            {
                // A failed load may leave lines in the list, so it is emptied before the return to
                // the menu.
                FreeLegalLines();
                SetGameState(GAME_STATE_MAIN_MENU, 1);
            }
            HostEvent(kHostEventLongStepEnds);
        }
        break;
    case GAME_STATE_LEGALS:
        RenderLegals();
        break;
    case GAME_STATE_END_FADE:
        RenderBlack(true);
        if (FadeDone())
            SetGameState(GAME_STATE_END_SEQUENCE, 0);
        break;
    case GAME_STATE_END_SEQUENCE:
        RenderBlack(true);
        HostEvent(kHostEventLongStepBegins);
        m_pLayeredMenu = ShowOutroMenu();
        HostEvent(kHostEventLongStepEnds);
        // With no closing text the popup is left out and the fly-in begins at once. Otherwise the
        // change is deferred, and the frame drawn here is captured.
        if (!m_pIngamePopup->GetText()[0])
        {
            ComputeParallax(true);
            SetGameState(GAME_STATE_OUTRO_FLY_IN, 0);
        }
        else
            SetGameState(GAME_STATE_END_POPUP, 1);
        // Draws the first picture of the outro menu in the same way as the fly-in state does, so
        // this frame is not left black.
        if (m_pLayeredMenu)
            m_pLayeredMenu->EaseOut();
        SkipLongStep();
        ingamePopupOnTop = true;
        break;
    case GAME_STATE_OUTRO_MENU:
        if (m_pLayeredMenu)
            m_pLayeredMenu->RenderFromCamera(0, 0);
        menus->HideNavButtons();
        menus->ShowNavButtons(0, 0, 1);
        menus->UpdateNavButtons();
        menus->RenderNavButtons();
        break;
    case GAME_STATE_LEVEL_LOADING:
        RenderLevelLoading();
        break;
    // Both states draw the same picture. The first waits for the fade, and the second draws it
    // once more and then enters the level behind it, so the intro text stays on screen during the
    // loading.
    case GAME_STATE_LEVEL_INTRO:
    case GAME_STATE_LEVEL_ENTRY:
        m_pIntroPopup->Update(POPUP_MESSAGE_PLACE, 0.0f, 0);
        m_pBackground->RenderOverlays(0, 0, 0, 1);
        m_pIntroPopup->RenderLabel(0, 0, 0);
        m_pIntroPopup->Render();
        if (m_nGameState == GAME_STATE_LEVEL_INTRO)
        {
            if (FadeDone())
                SetGameState(GAME_STATE_LEVEL_ENTRY, 0);
            break;
        }
        // Set before the level is entered, so a state requested in the course of entering is not
        // overwritten afterwards.
        SetGameState(GAME_STATE_LEVEL_INTRO_POPUP, 0);
        EnterPendingLevel();
        break;
    case GAME_STATE_LEVEL_INTRO_POPUP:
        m_pIntroPopup->RenderLabel(0, 0, 0);
        m_pIntroPopup->Render();
        menus->RenderNavButtons();
        // The popup has been answered and the captured picture follows in this frame, so the time
        // and the input up to here are dropped.
        if (m_nPendingGameState != GAME_STATE_NONE)
            SkipLongStep();
        break;
    case GAME_STATE_LEVEL_ENTRY_DIRECT:
        if (m_pScreenshot)
            m_pScreenshot->SetAlpha(255);
        // The overlay belongs to a change of level. For a step within a level, with
        // m_nPendingParam at 0 or more, the old picture is kept instead.
        if (m_nPendingParam < 0)
            m_pBackground->RenderOverlays(1, 0, 1, 0);
        // As in the intro case, the state is set first and the level is entered after it.
        SetGameState(GAME_STATE_PLAYING, 0);
        EnterPendingLevel();
        break;
    case GAME_STATE_INGAME_POPUP:
    case GAME_STATE_HINT_POPUP: {
        CPopupText* popup = m_nGameState == GAME_STATE_INGAME_POPUP ? m_pIngamePopup : m_pHintPopup;
        popup->RenderLabel(0, 0, 0);
        popup->Render();
        menus->RenderNavButtons();
        break;
    }
    case GAME_STATE_PLAYING:
        RenderPlaying();
        break;
    case GAME_STATE_LEVEL_MENU:
        RenderBlack(true);
        if (CLevel* level = CurrentLevel())
            level->RenderLevelMenu();
        menus->RenderNavButtons();
        break;
    case GAME_STATE_PENALTY:
        if (m_pScreenshot)
            m_pScreenshot->SetAlpha(255);
        m_pBackground->RenderPenaltyOverlay();
        break;
    case GAME_STATE_PAUSE:
        RenderBlack(true);
        // An alpha of 128 darkens what is already drawn by about half, and the menu drawn next
        // stays bright.
        m_pBackground->RenderBlackFade(128);
        menus->Update();
        menus->Render();
        // Only the bonus page is acted on here. The other requests are handled by RenderMainMenu
        // or by the menus themselves.
        if (menus->m_nRequest == REQUEST_MORE_BONUS)
            ShowMoreBonus();
        break;
    case GAME_STATE_TUTORIAL:
        m_pTutorialPopup->RenderLabel(0, 0, 0);
        if (CLevel* level = CurrentLevel())
            level->RenderTutorialStep();
        // On the last frame the buttons are left out, so they do not appear in the captured
        // picture that fades away.
        if (m_nPendingGameState == GAME_STATE_NONE)
            menus->RenderNavButtons();
        break;
    default:
        // 7 and any number outside 1 to 37 draw nothing; 22 draws nothing of its own.
        break;
    }
}

uint32_t CHiddenObjectsWorld::CurrentLanguage() const
{
    // Language 0 is also what the loading states fall back to, so a world without strings starts
    // there directly.
    return m_pStringsManager ? m_pStringsManager->m_nLanguage : 0;
}

void CHiddenObjectsWorld::EnterPendingLevel()
{
    HostEvent(kHostEventLongStepBegins);
    EnterLevel(m_nPendingLevel);
    HostEvent(kHostEventLongStepEnds);
    // Entering a level can take long. Without this the first frame of play would count that time.
    SkipLongStep();
}

void CHiddenObjectsWorld::RenderMainMenu()
{
    SGameState* gs = GameState();
    CMenus* menus = m_pMenus;
    if (m_pLayeredMenu)
        m_pLayeredMenu->RenderFromCamera(1, menus->m_nCurrentPage != 0 ? 1 : 0);
    menus->HideIngameButtons();
    menus->ShowIngameButtons(kMainMenuButtons);
    menus->UpdateIngameButtons();
    // The hit is read before the menus are updated and is used further down only if they have no
    // request of their own.
    const uint32_t hit = menus->GetIngameButtonHit();
    menus->RenderIngameButtons();
    menus->Update();
    menus->Render();
    switch (menus->m_nRequest)
    {
    case REQUEST_MORE_GAMES:
        SetGameState(GAME_STATE_MORE_GAMES_LOADING, 1);
        break;
    case REQUEST_NEW_NORMAL:
        NewGame(GAME_MODE_NORMAL);
        break;
    case REQUEST_CONTINUE_NORMAL:
        ContinueGame(GAME_MODE_NORMAL);
        break;
    case REQUEST_NEW_TIMED:
        NewGame(GAME_MODE_TIMED);
        break;
    case REQUEST_CONTINUE_TIMED:
        ContinueGame(GAME_MODE_TIMED);
        break;
    case REQUEST_MORE_BONUS:
        ShowMoreBonus();
        break;
    case REQUEST_CREDITS:
        SetGameState(GAME_STATE_CREDITS_LOADING, 1);
        break;
    case REQUEST_LEGALS:
        SetGameState(GAME_STATE_LEGALS_LOADING, 1);
        break;
    // No request from the menus, so a click on one of the page buttons may count. Other buttons
    // give no address and are ignored here.
    case -1: {
        const char16_t* address = hit == kButtonWebSite    ? gs->m_szWebSiteUrl
                                  : hit == kButtonFacebook ? gs->m_szFacebookUrl
                                  : hit == kButtonTwitter  ? gs->m_szTwitterUrl
                                                           : nullptr;
        if (address)
        {
            menus->PlayClickSound();
            RequestUrl(address);
        }
        break;
    }
    default:
        break;
    }
}

void CHiddenObjectsWorld::RenderLanguage()
{
    RenderBlack(true);
    // The reload blocks the frame, so it waits until the screen is fully black.
    if (!FadeDone())
        return;
    // Noted before the reload, because a failed one has already changed m_nLanguage.
    const uint32_t loaded = CurrentLanguage();
    if (Failed(ReloadLanguage(m_nWantedLanguage)) && m_pStringsManager)
    {
        // The language cannot be read: it is no longer offered, and the one whose table is still loaded
        // becomes current again (the failed read already named the wanted one current).
        if (m_nWantedLanguage >= 0 && m_nWantedLanguage < kNoLanguage &&
            m_pStringsManager->m_bLanguageFound[m_nWantedLanguage])
        {
            // The entry at kNoLanguage is lowered along with the flag, from 3 to 2 for example,
            // and does not go below zero. The flag is tested first, so the same language is not
            // taken off twice.
            m_pStringsManager->m_bLanguageFound[m_nWantedLanguage] = 0;
            if (m_pStringsManager->m_bLanguageFound[kNoLanguage])
                --m_pStringsManager->m_bLanguageFound[kNoLanguage];
        }
        m_pStringsManager->m_nLanguage = loaded;
        // Runs after m_nLanguage is back on the loaded language.
        ReloadLanguage(kNoLanguage);
    }
    // The wish is set to what is really loaded, so a language that failed does not stay selected.
    m_nWantedLanguage = static_cast<int32_t>(CurrentLanguage());
    // Returns to the state the language screen was opened from, be it the main menu or another
    // one.
    SetGameState(m_nPreviousGameState, 1);
}

void CHiddenObjectsWorld::RenderCredits()
{
    SSharedInfos* si = m_pSharedInfos;
    m_pMenus->RenderCredits();
    m_pMenus->RenderNavButtons();
    if (m_pFont && m_pCreditsText)
    {
        const float height = si->m_wVirtualHeight;
        // The same distance as in UpdateCredits. It leaves a gap of half a screen between the end
        // of one copy and the start of the next.
        const float half = height * 0.5f + m_fTextBlockHeight;
        const float x = si->m_wVirtualWidth * 0.15f;
        const float size[2] = {static_cast<float>(m_MenuFontSize[0]), static_cast<float>(m_MenuFontSize[1])};
        const auto draw = [&](float y) {
            m_pFont->RenderText(m_pCreditsText, D3DVECTOR{x, y, 0.0f}, 0, 0xFFFFFFFF, size[0], size[1], nullptr,
                                nullptr, 0);
        };
        // Once the text starts below the top edge, the end of the copy before it may be in view.
        // With a height of 600 and a block of 900, a scroll of 400 puts that copy at -800, ending
        // at 100. On the first pass there is no such copy.
        if (m_fCreditsScroll > 0.0f && !m_bCreditsFirstFrame)
            draw(m_fCreditsScroll - half);
        draw(m_fCreditsScroll);
        // The text ends above the bottom edge, so the next copy may be needed. At a scroll of -700
        // it ends at 200 and the next one starts at 500.
        if (height > m_fCreditsScroll + m_fTextBlockHeight)
            draw(m_fCreditsScroll + half);
    }
    // The first pass is over when the text has reached the top or its end has come into view. From
    // then on copies are drawn above it and the scroll is no longer held at the bottom edge.
    if (m_fCreditsScroll < 0.0f || si->m_wVirtualHeight > m_fCreditsScroll + m_fTextBlockHeight)
        m_bCreditsFirstFrame = 0;
    if (FadeDone() && m_pMenus->GetNavButtonHit() == MENU_NAV_CLOSE)
    {
        m_pMenus->PlayClickSound();
        m_pMenus->FreeCredits();
        // Freed after the drawing above and set to null, since this method draws the text whenever
        // the pointer is set.
        delete[] m_pCreditsText;
        m_pCreditsText = nullptr;
        SetGameState(GAME_STATE_MAIN_MENU, 1);
    }
}

void CHiddenObjectsWorld::RenderLegals()
{
    SSharedInfos* si = m_pSharedInfos;
    const SGameState* gs = GameState();
    m_pMenus->RenderNavButtons();
    if (m_pFont)
    {
        const float x = si->m_wVirtualWidth * 0.1f;
        const float hover[2] = {si->m_fMouseX, si->m_fMouseY};
        // Lines have their own heights, so each position follows from the sum of the heights
        // before it.
        float y = m_fCreditsScroll;
        for (uintptr_t value = m_listLegals.GetFirst(); value; value = m_listLegals.GetNext())
        {
            const auto* line = reinterpret_cast<const SLegalLine*>(value);
            // Lines outside the screen are not drawn, but their height is still added below, or
            // the visible lines would move up.
            if (y + line->m_fHeight >= 0.0f && y < si->m_wVirtualHeight)
            {
                const D3DVECTOR at = {x, y, 0.0f};
                if (line->m_bLink)
                {
                    const D3DVECTOR pen =
                        m_pFont->RenderText(line->m_szText, at, 0, gs->m_dwLegalLinkColor, gs->m_LegalFontSize[0],
                                            gs->m_LegalFontSize[1], hover, nullptr, 0);
                    // The mouse position is passed for links alone, and a pen.z of 1 is taken as
                    // the mouse being on the text. A press then opens the address, if links are
                    // allowed.
                    if (pen.z == 1.0f && si->m_MousePressed[0] && gs->m_bLinks)
                        RequestUrl(line->m_szAddress);
                }
                else
                    m_pFont->RenderText(line->m_szText, at, 0, gs->m_dwLegalColor, gs->m_LegalFontSize[0],
                                        gs->m_LegalFontSize[1], nullptr, nullptr, 0);
            }
            y += line->m_fHeight;
        }
    }
    if (FadeDone() && m_pMenus->GetNavButtonHit() == MENU_NAV_CLOSE)
    {
        m_pMenus->PlayClickSound();
        // The list was walked above and is not needed any more once the screen is left.
        FreeLegalLines();
        SetGameState(GAME_STATE_MAIN_MENU, 1);
    }
}

// Lasts until the fade to black is over for a change of level. A step within a level, with
// m_nPendingParam at 0 or more, does not wait and goes on in the first frame.
void CHiddenObjectsWorld::RenderLevelLoading()
{
    if (m_pScreenshot)
        m_pScreenshot->SetAlpha(255);
    if (!FadeDone() && m_nPendingParam < 0)
    {
        m_pBackground->RenderBlackFade(255);
        return;
    }
    CLevel* current = CurrentLevel();
    // The level being left is reset before another is entered. From level 2 to 3 it is reset, and
    // from 2 to 2 with a step as well, but not from 2 to 2 without one.
    if (current && (m_nCurrentLevel != m_nPendingLevel || m_nPendingParam >= 0))
        current->Reset();
    CLevel* pending = m_ppLevels && m_nPendingLevel >= 0 && static_cast<uint32_t>(m_nPendingLevel) < m_dwLevelCount
                          ? m_ppLevels[m_nPendingLevel]
                          : nullptr;
    const SLevelParam* record = nullptr;
    // The step asked for is used, or else the one the pending level stands at. It is needed here
    // just for the picture behind the intro text.
    if (pending)
        record = pending->GetParam(m_nPendingParam >= 0 ? static_cast<uint32_t>(m_nPendingParam)
                                                        : pending->m_dwCurrentParam);
    if (Succeeded(LevelIntroPopup()))
    {
        // The picture has to be in place before the intro state draws its overlay with it.
        if (record && record->m_szPicture[0])
            m_pBackground->SetDialogBackground(record->m_szPicture);
        SetGameState(GAME_STATE_LEVEL_INTRO, 1);
    }
    else
        SetGameState(GAME_STATE_LEVEL_ENTRY_DIRECT, 0);
    // The black also covers the frame in which the decision falls, so the old level does not flash
    // up.
    if (m_nPendingParam < 0)
        m_pBackground->RenderBlackFade(255);
}

void CHiddenObjectsWorld::RenderPlaying()
{
    SGameState* gs = GameState();
    CMenus* menus = m_pMenus;
    CLevel* level = CurrentLevel();
    menus->HideIngameButtons();
    if (level)
    {
        level->Render();
        level->RenderStar();
    }
    // This mask and the later one split the particles in two. The -5 used after the toolbar is the
    // complement of 4, the same bits with that one switched off, so those of bit 4 lie under the
    // toolbar and the others over it.
    if (m_pParticules)
        m_pParticules->RenderByMask(4);
    if (gs->m_dwMode == GAME_MODE_TIMED && m_pTimer)
    {
        m_pTimer->Render();
        // The button is offered only while time is left. It must be shown before the update below
        // for its hit to be seen in this frame.
        if (m_pTimer->Remaining() > 0.0f)
            menus->ShowIngameButtons(kTimeUpButtonBit);
        menus->UpdateIngameButtons();
        const uint32_t hit = menus->GetIngameButtonHit();
        menus->RenderIngameButtons();
        if (hit == kButtonTimeUp)
        {
            menus->PlayClickSound();
            // The player can end the time by the button. It leads to the same call as the timer
            // running out in UpdatePlaying.
            OnTimeUp();
        }
    }
    // The sparkle is drawn once, either here under the toolbar or after the close-ups when
    // m_bOnTop is set.
    if (!m_pHint->m_bOnTop)
        m_pHint->RenderSparkle();
    // The frame with its objects and the menu bar with the hint can be hidden apart from each
    // other. Without a level both are drawn.
    if (!level || !level->IsToolbarHidden())
    {
        m_pToolbar->RenderFrame();
        m_pToolbar->RenderObjects();
        m_pToolbar->RenderMenubarBackground();
    }
    if (!level || !level->IsHudHidden())
    {
        m_pToolbar->RenderMenubar();
        m_pHint->RenderTimer(0.0f);
        // The closed close-ups first, so an open one lies over them.
        for (bool open : {false, true})
            for (uint32_t i = 0; m_ppCloseUps && i < m_dwCloseUpCount; ++i)
            {
                CTooltip* closeUp = m_ppCloseUps[i];
                if (closeUp && !closeUp->m_bHidden && closeUp->IsOpen() == open)
                    closeUp->RenderCloseUp();
            }
    }
    if (m_pHint->m_bOnTop)
        m_pHint->RenderSparkle();
    if (m_pParticules)
        m_pParticules->RenderByMask(-5);

    // A popup neither covers the tutorial asked for nor takes the place of the end of the game or the
    // way back to the menu asked for this frame: the one pending state would be lost.
    if (m_nLevelBusy || m_nCloseUpBusy || m_nPendingGameState == GAME_STATE_TUTORIAL ||
        m_nPendingGameState == GAME_STATE_END_FADE || m_nPendingGameState == GAME_STATE_FADE_TO_MENU)
        return;
    m_nPreviousGameState = GAME_STATE_NONE;
    // Asks for a popup whose text is waiting. The outcome decides below whether a quiz or a
    // tutorial may start in this frame.
    const bool found = Succeeded(ShowIngamePopup(GAME_STATE_INGAME_POPUP));
    if (!level)
        return;
    // The popup comes first, then the quiz, then the tutorial. A quiz level that cannot run its
    // quiz yet, because of a popup, a pending change or a fade, is covered in black. The tutorial
    // starts if it has not been seen, outside the bonus mode and with the menu bar visible.
    const bool quiz = level->m_dwKind == SCENE_KIND_LEVEL_HIDDEN_OBJECTS && level->IsQuizMode();
    if (!found && m_nPendingGameState == GAME_STATE_NONE && FadeDone() && quiz)
        RunQuiz();
    else if (quiz)
        m_pBackground->RenderBlackFade(255);
    else if (!found && gs->m_dwMode != GAME_MODE_BONUS && !level->IsHudHidden() && !TutorialDone(*level))
        StartTutorial(level->GetTutorialIndex());
}

// Answers true wherever there is no flag to look at, so a game without a record does not start a
// tutorial over and over.
bool CHiddenObjectsWorld::TutorialDone(CLevel& level) const
{
    const SGameState* gs = GameState();
    const uint32_t index = level.GetTutorialIndex();
    // A level without a tutorial (index 8 and above) has nothing to show.
    if (index >= kTutorialFlags || gs->m_dwMode >= kProfileModes || gs->m_nPlayerSlot >= kPlayerSlots)
        return true;
    return gs->m_Profiles[gs->m_dwMode][gs->m_nPlayerSlot].m_TutorialDone[index] != 0;
}

// The quiz belongs to the hidden-object level.
void CHiddenObjectsWorld::RunQuiz()
{
    // The cast gives null for another kind of level and for no level, and then nothing runs.
    if (auto* level = dynamic_cast<CLevelHiddenObjects*>(CurrentLevel()))
        level->RunQuiz();
}

void CHiddenObjectsWorld::RenderDeveloperOverlay()
{
    SSharedInfos* si = m_pSharedInfos;
    const SGameState* gs = GameState();
    // Shown during play only, and only with both developer flags set and a font loaded.
    if (!gs || !gs->m_bDeveloper || !gs->m_bDeveloperOverlay || m_nGameState != GAME_STATE_PLAYING || !m_pFont)
        return;
    const auto kindText = [](const CLevel& level) -> const char16_t* {
        switch (level.m_dwKind)
        {
        case SCENE_KIND_LEVEL_JIGSAW:
            return u" - JIGSAW";
        case SCENE_KIND_LEVEL_SHOOT:
            return u" - SHOOT";
        case SCENE_KIND_LEVEL_SLIDING:
            return u" - SLIDING";
        case SCENE_KIND_LEVEL_MATCH3:
            return u" - MATCH3";
        default:
            return u" - Vyx";
        }
    };
    const auto draw = [&](char16_t* text, float x, float y, float scale) {
        // A charset font needs its text encoded, and that is done in the buffer itself. The text
        // therefore has to be writable and must not be drawn through here a second time.
        if (m_nFontType == FONT_TYPE_CHARSET && m_pStringsManager)
            m_pStringsManager->EncodeText(text);
        m_pFont->RenderText(text, D3DVECTOR{x, y, 0.0f}, 0, 0xFFFFFFFF, m_GameFontSize[0] * scale,
                            m_GameFontSize[1] * scale, nullptr, nullptr, 0);
    };
    char16_t text[128];
    if (gs->m_bDeveloperAllLevels)
    {
        // The row height uses the same factor of 0.77 as the size of the text, so the lines
        // neither overlap nor drift apart.
        const float step = 0.77f * static_cast<float>(m_GameFontSize[1]);
        const uint32_t count = m_dwLevelCount;
        float rows[3] = {0.0f, 0.0f, 0.0f};
        for (uint32_t i = 0; m_ppLevels && i < count; ++i)
        {
            const CLevel* level = m_ppLevels[i];
            if (!level)
                continue;
            const char16_t* format =
                static_cast<int32_t>(i) == m_nCurrentLevel ? u"* lvl %d - param %d/%d%s" : u"lvl %d - param %d/%d%s";
            // Numbers are shown counting from 1, while the indices count from 0. The star marks
            // the current level.
            FormatText(text, format, static_cast<int32_t>(i + 1), static_cast<int32_t>(level->m_dwCurrentParam + 1),
                       static_cast<int32_t>(level->ParamCount()), kindText(*level));
            // The list is split into three columns. With 30 levels the indices 0 to 9 go to the
            // first, 10 to 20 to the second and 21 to 29 to the third, so the middle one has a row
            // more.
            const int column = i < count / 3 ? 0 : i > 2 * count / 3 ? 2 : 1;
            const float x = si->m_wVirtualWidth * (column == 0 ? 0.08f : column == 1 ? 0.38f : 0.68f);
            draw(text, x, rows[column], 0.77f);
            // Each column has its own height. An empty slot in the level table is skipped before
            // this and leaves no gap.
            rows[column] += step;
        }
        return;
    }
    CLevel* level = CurrentLevel();
    // Without a step to describe there is nothing to write.
    if (!level || !level->GetParam(level->m_dwCurrentParam))
        return;
    const auto number = static_cast<int32_t>(m_nCurrentLevel + 1);
    const auto param = static_cast<int32_t>(level->m_dwCurrentParam + 1);
    if (level->m_dwKind == SCENE_KIND_LEVEL_HIDDEN_OBJECTS)
    {
        // The item kinds have their codes; any other mode shows its number.
        if (level->m_dwMode <= kItemKindCount)
            FormatText(text, u"lvl %d - param %d - %s", number, param, kItemKindCodes[level->m_dwMode]);
        else
            FormatText(text, u"lvl %d - param %d - %d", number, param, static_cast<int32_t>(level->m_dwMode));
    }
    else
        FormatText(text, u"lvl %d - param %d%s", number, param, kindText(*level));
    draw(text, 0.0f, 0.0f, 1.0f);
}
