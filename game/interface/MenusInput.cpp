// What the menus do with the pointer and the keyboard while they are shown: the sliders, the code table of
// item codes, the back, next and previous transitions, the text-entry pages and the web-scoring steps.
#include "game/interface/Menus.h"

#include "base/Text.h"
#include "engine/3d/Container.h"
#include "engine/core/GameState.h"
#include "engine/media/BrightnessManager.h"
#include "engine/media/MusicManager.h"
#include "engine/media/Screenshot.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ProfileRecord.h"
#include "game/interface/ClickRule.h"
#include "game/interface/WebScoring.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cmath>

namespace
{
// The low 16 bits of a code hold the item number and these bits tell which part of the item was
// hit. The right part of item 44 is 0x2002C, its inner right part 0x8002C, and HandleCode gives
// such parts cases of their own.
constexpr uint32_t kPartLeft = 0x10000;
constexpr uint32_t kPartRight = 0x20000;
constexpr uint32_t kPartInnerRight = 0x80000;
// The spacing of the click sounds while a slider is dragged.
constexpr float kSliderClickStep = 0.075f;
// Levels are whole numbers made by truncating value * 255, so a slider value of 0.5 also gives
// 127.
constexpr uint16_t kBrightnessMiddle = 127;

// Leading and trailing spaces go.
void Trim(char16_t* text)
{
    size_t start = 0, length = WStrLen(text);
    while (start < length && text[start] == u' ')
        ++start;
    // The bound is start, not zero: a text of spaces alone has start equal to length here, so
    // nothing is copied and the result is empty.
    while (length > start && text[length - 1] == u' ')
        --length;
    // Copying from the front lets the two ranges overlap, as each write lands at or before the
    // character just read. For "  ab " start is 2 and length is 4: two characters move and the
    // terminator goes to index 2.
    for (size_t i = start; i < length; ++i)
        text[i - start] = text[i];
    text[length - start] = 0;
}

uint32_t Count(const char16_t* text, char16_t c)
{
    uint32_t n = 0;
    for (; *text; ++text)
        n += *text == c;
    return n;
}
} // namespace

// ---- Frames ----

void CMenus::Update()
{
    CMenuDialog::Update();
    if (m_pNavContainer)
    {
        GetNavButtons(m_pNavContainer);
        UpdateNavButtons();
    }
}

// Drawing comes first and input after it, so a page change made by a click is seen from the next
// frame on. Item codes, navigation codes and finished text share one click sound at the end,
// however many of them happened.
void CMenus::Render()
{
    SSharedInfos* si = m_pSharedInfos;
    CMenuDialog::Render();
    RenderNavButtons();
    bool click = false;
    // A true result means that the pointer is holding an item, so no code is handled in this
    // frame. Text entry and web scoring below go on regardless.
    if (!DragSliders())
    {
        // An item's code (item 4 is the players button: the navigation's "none" is no item code).
        C3DContainer* element = GetClickedElement(si, m_pItems);
        // Getting the container itself back means that no item was hit. Items come before the
        // navigation, which is looked at only when no item was clicked.
        if (element && element != m_pItems)
            click = HandleCode(element->GetId());
        else
        {
            // On the text-entry pages Backspace, Space and Enter belong to the text.
            const bool typing = m_nCurrentPage >= MENU_PAGE_PLAYER_NAME && m_nCurrentPage <= MENU_PAGE_WEB_EMAIL;
            C3DContainer* nav = GetClickedElement(si, m_pNavContainer);
            uint32_t code = MENU_NAV_NONE;
            if (nav && nav != m_pNavContainer)
                code = nav->GetId();
            else if (!typing)
                code = GetNavButtonHit();
            if (code != MENU_NAV_NONE)
                click = HandleCode(code);
        }
    }

    // Text entry.
    const int32_t page = m_nCurrentPage;
    // The page is read again after the code was handled, so the length and character rules are
    // those of a page that a click has just opened.
    if (m_pActiveText && page >= MENU_PAGE_PLAYER_NAME && page <= MENU_PAGE_WEB_EMAIL &&
        EditText(MenuEntryMaxLength(page), MenuEntryCharacters(page)) == eOK)
    {
        OnTextEntered();
        click = true;
    }

    // This runs after the input, so a request started by a click or by finished text can take its
    // first step in the same frame.
    StepWebScoring();
    if (click)
        PlayClickSound();
}

// The value is compared with the one at the last click sound, not with the last frame, so a slow
// drag is heard too. From 0.50 a move to 0.55 is silent; 0.58 clicks and becomes the new
// reference.
void CMenus::RememberSlider(uint32_t slider, float value)
{
    if (std::fabs(value - m_SliderClicks[slider]) > kSliderClickStep)
    {
        m_SliderClicks[slider] = value;
        PlayClickSound();
    }
}

// Returns true when the pointer holds an item, even one without a slider, and false when the
// button is up or no item is held. Render relies on this to leave the codes alone during a hold.
bool CMenus::DragSliders()
{
    SSharedInfos* si = m_pSharedInfos;
    if (!si || !si->m_MouseDown[0])
        return false;
    C3DContainer* element = GetElementAtPressAndPointer(si, m_pItems);
    if (!element || element == m_pItems)
        return false;
    CHiddenObjectsWorld* game = Game();
    // The part bits are not folded away here as they are in HandleCode, so a volume or the
    // brightness moves only for the exact ids 35, 36 and 37.
    const int32_t code = static_cast<int32_t>(element->GetId());
    C3DContainer* slider = FindSlider(code);
    if (!game || !slider)
        return true;
    switch (code)
    {
    case 35:
        if (game->m_pAudioEngine)
        {
            const float value = SliderValueAt(slider);
            game->SetMusicVolume(value, 1);
            RememberSlider(0, value);
        }
        break;
    case 36:
        if (game->m_pAudioEngine)
        {
            const float value = SliderValueAt(slider);
            game->SetSoundVolume(value);
            RememberSlider(1, value);
        }
        break;
    case 37:
        if (game->m_pBrightnessManager)
        {
            // The fraction is cut off, not rounded: 0.5 gives level 127 and 1.0 gives 255.
            const float value = SliderValueAt(slider);
            // A display that refuses the ramp keeps the stored level all the same.
            game->m_pBrightnessManager->SetLevel(static_cast<uint16_t>(std::trunc(value * 255.0f)));
            RememberSlider(2, value);
        }
        break;
    default:
        break;
    }
    return true;
}

// ---- The code table ----

void CMenus::SetCurrentSlot(uint32_t slot)
{
    // The slot indexes the profile and name arrays, so a number that is too large ends on the last
    // slot. Without a game state the call does nothing.
    if (SGameState* gs = State())
        gs->m_nPlayerSlot = static_cast<uint8_t>(std::min<uint32_t>(slot, kPlayerSlots - 1));
}

// Returns true for a code that has a case, even when nothing changes, and Render answers that with
// the click sound. False, for an unlisted code or without a state or game, stays silent.
bool CMenus::HandleCode(uint32_t code)
{
    SSharedInfos* si = m_pSharedInfos;
    SGameState* gs = State();
    CHiddenObjectsWorld* game = Game();
    if (!gs || !game)
        return false;
    // Page and slot are taken before the switch, so the cases compare with what was current at the
    // time of the click, even after SetCurrentSlot or ShowPage has run.
    const int32_t page = m_nCurrentPage;
    const uint32_t slot = std::min<uint32_t>(gs->m_nPlayerSlot, kPlayerSlots - 1);
    // An item's picture on its left is the item itself.
    if ((code & 0xF0000) == kPartLeft)
        code &= 0xFFFF;
    // The right part of a language item also counts as the item: 0x2003E becomes 62. Other right
    // parts stay as they are because they have their own cases below.
    if (code >= 62 + kPartRight && code <= 73 + kPartRight)
        code -= kPartRight;

    switch (code)
    {
    case 0:
        ShowPage(MENU_PAGE_MODES);
        return true;
    case 1:
        ShowPage(gs->m_bLoggedIn ? MENU_PAGE_WEB_ACCOUNT : MENU_PAGE_WEB_ASK_ACCOUNT);
        return true;
    // The code itself is left in m_nRequest and no page is shown. The restart pages under code 58
    // leave 8 or 10 here in the same way.
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 39:
    case 40:
        m_nRequest = static_cast<int32_t>(code);
        return true;
    case 4:
        ShowPage(MENU_PAGE_PLAYERS);
        return true;
    case 5:
        // The two option pages differ in where OnBack leads: the in-game one returns to the
        // in-game page, the other to the main page.
        ShowPage(page == MENU_PAGE_INGAME ? MENU_PAGE_INGAME_OPTIONS : MENU_PAGE_OPTIONS);
        return true;
    case 7:
        ShowPage(MENU_PAGE_QUIT);
        return true;
    case 13:
        game->ReturnToMainMenu();
        return true;
    case 14:
        game->ResumeLevel();
        return true;
    case 15:
        game->StartTutorial(8);
        return true;
    case 17:
        game->RequestUrl(gs->m_szWebSiteUrl);
        return true;
    case 18:
        ShowPage(MENU_PAGE_WEB_ASK_SEND);
        return true;
    // Codes 27 to 29 hand the entry to the same handlers that OnTextEntered uses, but the code
    // picks the handler here, not the current page.
    case 27:
        SetWebLogin(m_szEntry);
        return true;
    case 28:
        SetWebPassword(m_szEntry);
        return true;
    case 29:
        SetWebEmail(m_szEntry);
        return true;
    // Nothing happens, but the true result still gives the click sound.
    case 34:
        return true;
    case 38:
        ShowPage(MENU_PAGE_LANGUAGES);
        return true;
    case 41:
    // Both codes do the same: the wanted mode is the opposite of the current one. The page is
    // shown again afterwards.
    case 42:
        // A window that cannot be made again ends the program.
        if (Failed(game->ToggleFullscreen(u"Vyx Adventure", game->m_szApplicationName, si->m_bFullscreen ? 0 : 1)))
            PostQuitMessage(0);
        ShowPage(m_nCurrentPage);
        return true;
    case 43:
    case 44:
    case 45:
        // Choosing the slot that is already current leaves the page as it is. Code 44 stands for
        // slot 1.
        if (code - 43 != slot)
        {
            SetCurrentSlot(code - 43);
            ShowPage(m_nCurrentPage);
        }
        return true;
    case 47:
        m_nCurrentPage = MENU_PAGE_PLAYER_NAME;
        ShowPage(MENU_PAGE_PLAYER_NAME);
        return true;
    case 50:
    case kPartInnerRight + 8:
    case kPartInnerRight + 9:
    case kPartInnerRight + 52:
        ShowPage(MENU_PAGE_RESET_NORMAL);
        return true;
    case 51:
    case kPartInnerRight + 10:
    case kPartInnerRight + 11:
    case kPartInnerRight + 53:
        ShowPage(MENU_PAGE_RESET_TIMED);
        return true;
    case 52:
        ShowPage(MENU_PAGE_RESTART_NORMAL);
        return true;
    case 53:
        ShowPage(MENU_PAGE_RESTART_TIMED);
        return true;
    // The confirming answer: what it does depends on the page that asked, and on a page not listed
    // here it does nothing.
    case 58:
        switch (page)
        {
        case MENU_PAGE_QUIT:
            game->Quit();
            break;
        case MENU_PAGE_RESET_PLAYER:
            // Resetting a player covers both game modes and passes 1 as the last argument; the
            // single-mode resets below pass 0.
            game->ResetProfileFile(GAME_MODE_NORMAL, slot, 1);
            game->ResetProfileFile(GAME_MODE_TIMED, slot, 1);
            ShowPage(MENU_PAGE_PLAYERS);
            break;
        case MENU_PAGE_RESET_NORMAL:
        case MENU_PAGE_RESET_TIMED:
            game->ResetProfileFile(page == MENU_PAGE_RESET_NORMAL ? GAME_MODE_NORMAL : GAME_MODE_TIMED, slot, 0);
            ShowPage(MENU_PAGE_MODES);
            break;
        case MENU_PAGE_RESTART_NORMAL:
        case MENU_PAGE_RESTART_TIMED: {
            const bool normal = page == MENU_PAGE_RESTART_NORMAL;
            // The record must count as started and unfinished before the request goes out. The
            // request is then the same number that item 8 or 10 would leave.
            SProfileData& record = gs->m_Profiles[normal ? GAME_MODE_NORMAL : GAME_MODE_TIMED][slot];
            record.m_bStarted = 1;
            record.m_bFinished = 0;
            m_nRequest = normal ? 8 : 10;
            break;
        }
        case MENU_PAGE_LOG_OUT:
            // The stored password is named after the login: it goes while the login is still known.
            game->DeleteStoredPassword();
            gs->m_bLoggedIn = 0;
            gs->m_szLogin[0] = gs->m_szPassword[0] = gs->m_szEmail[0] = 0;
            ShowPage(MENU_PAGE_MAIN);
            break;
        default:
            break;
        }
        return true;
    case 59:
        if (page == MENU_PAGE_QUIT)
            game->RequestUrl(u"");
        OnBack();
        return true;
    case 60:
        // The login in use is offered as the text to edit, while the old password is dropped and
        // has to be typed again.
        if (page == MENU_PAGE_WEB_ASK_ACCOUNT)
        {
            gs->m_szPassword[0] = 0;
            WStrCopy(m_szEntry, gs->m_szLogin);
            ShowPage(MENU_PAGE_WEB_LOGIN);
        }
        else if (page == MENU_PAGE_WEB_ASK_SEND)
            SendScores();
        return true;
    case 61:
        OnBack();
        return true;
    case MENU_NAV_PREVIOUS:
        OnPrev();
        return true;
    case MENU_NAV_NEXT:
        OnNext();
        return true;
    // This takes the same path as text finished with the keyboard in Render, so both ways of
    // confirming an entry apply the same checks.
    case MENU_NAV_NEXT_TEXT:
        OnTextEntered();
        return true;
    case MENU_NAV_CLOSE:
        OnBack();
        return true;
    case 1014:
        ShowPage(MENU_PAGE_WEB_LOGIN);
        return true;
    case 1015:
        ShowPage(MENU_PAGE_WEB_PASSWORD);
        return true;
    case kPartRight + 4:
        ShowPage(MENU_PAGE_PLAYER_NAME);
        return true;
    // The slot has to be switched before the name is typed, because SetProfileName writes to the
    // current slot. Code 0x2002C makes slot 1 current.
    case kPartRight + 43:
    case kPartRight + 44:
    case kPartRight + 45:
        SetCurrentSlot(code - kPartRight - 43);
        ShowPage(MENU_PAGE_PLAYER_NAME);
        return true;
    case kPartInnerRight + 16:
        ShowPage(MENU_PAGE_LOG_OUT);
        return true;
    // Volume and knob are set separately because no drag is moving the knob here. When the volume
    // is already zero, both are left alone.
    case kPartInnerRight + 35:
        if (game->m_pMusicManager && game->m_pMusicManager->m_fVolume != 0.0f)
        {
            SetSliderKnobs(FindSlider(35), 0.0f);
            game->SetMusicVolume(0.0f, 1);
        }
        return true;
    case kPartInnerRight + 36:
        if (game->m_pSoundsManager && game->m_pSoundsManager->m_fVolume != 0.0f)
        {
            SetSliderKnobs(FindSlider(36), 0.0f);
            game->SetSoundVolume(0.0f);
        }
        return true;
    case kPartInnerRight + 37:
        if (game->m_pBrightnessManager && game->m_pBrightnessManager->m_wLevel != kBrightnessMiddle)
        {
            game->m_pBrightnessManager->SetLevel(kBrightnessMiddle);
            SetSliderKnobs(FindSlider(37), 128.0f / 255.0f);
        }
        return true;
    // For 0x8002C the slot is 1. If another slot was current, this click just selects slot 1 and
    // shows the page again; a second click then opens the reset page.
    case kPartInnerRight + 43:
    case kPartInnerRight + 44:
    case kPartInnerRight + 45: {
        // Only the current slot's reset is offered: another slot's button is grey and becomes current.
        const uint32_t clicked = code - kPartInnerRight - 43;
        const bool wasCurrent = clicked == slot;
        SetCurrentSlot(clicked);
        ShowPage(wasCurrent ? MENU_PAGE_RESET_PLAYER : m_nCurrentPage);
        return true;
    }
    default:
        break;
    }
    // Codes 62 to 73 map to languages 0 to 11, with right parts already folded in above.
    if (code >= 62 && code <= 73)
    {
        const int32_t language = static_cast<int32_t>(code - 62);
        const CStringsManager* strings = game->m_pStringsManager;
        // Picking the language in use requests nothing but still leaves the page. Without a
        // strings manager there is nothing to compare with, so the request is made.
        if (!strings || static_cast<uint32_t>(language) != strings->m_nLanguage)
            game->RequestLanguage(language);
        OnBack();
        return true;
    }
    return false;
}

// ---- Transitions ----

void CMenus::ClearScoringRequest()
{
    // This clears the client's request and does not touch m_dwWebRequestState, which callers set
    // themselves. Without a game or a client it does nothing.
    if (CHiddenObjectsWorld* game = Game(); game && game->m_pWebScoring)
        game->m_pWebScoring->ClearRequest();
}

// The target follows from the current page alone; no history of visited pages is kept. Leaving a
// web page can also drop the request behind it.
void CMenus::OnBack()
{
    const SGameState* gs = State();
    switch (m_nCurrentPage)
    {
    case MENU_PAGE_INGAME_OPTIONS:
        ShowPage(MENU_PAGE_INGAME);
        break;
    case MENU_PAGE_RESET_PLAYER:
    case MENU_PAGE_PLAYER_NAME:
        ShowPage(MENU_PAGE_PLAYERS);
        break;
    case MENU_PAGE_MESSAGE:
        ShowPage(MENU_PAGE_MODES);
        break;
    case MENU_PAGE_WEB_SENDING:
        ClearScoringRequest();
        ShowPage(MENU_PAGE_WEB_ACCOUNT);
        break;
    case MENU_PAGE_WEB_CONNECTING:
        ClearScoringRequest();
        m_dwWebRequestState = 0;
        ShowPage(MENU_PAGE_MAIN);
        break;
    case 23:
    case 24:
    case 29:
        if (HasNetwork())
            ClearScoringRequest();
        ShowPage(MENU_PAGE_MAIN);
        break;
    case 25:
    case 26: {
        ClearScoringRequest();
        bool unsent = false;
        // One finished record that is not marked as sent, in any mode or slot, is enough to offer
        // sending. Without a state the loop does not run and the way back leads to the main page.
        for (uint32_t mode = 0; gs && mode < kProfileModes; ++mode)
            for (uint32_t slot = 0; slot < kPlayerSlots; ++slot)
                unsent =
                    unsent || (gs->m_Profiles[mode][slot].m_bFinished && !gs->m_Profiles[mode][slot].m_bScoresSent);
        ShowPage(unsent ? MENU_PAGE_WEB_ASK_SEND : MENU_PAGE_MAIN);
        break;
    }
    // Pages 27 and 28 lead back to the entry to be typed again, the login for 27 and the email for
    // 28, instead of leaving the web pages.
    case 27:
        ClearScoringRequest();
        ShowPage(MENU_PAGE_WEB_LOGIN);
        break;
    case 28:
        ClearScoringRequest();
        ShowPage(MENU_PAGE_WEB_EMAIL);
        break;
    case MENU_PAGE_LANGUAGES:
        ShowPage(MENU_PAGE_OPTIONS);
        break;
    default:
        ShowPage(MENU_PAGE_MAIN);
        break;
    }
}

// Pages without a case stay where they are, unlike in OnBack, where the default leads to the main
// page.
void CMenus::OnNext()
{
    switch (m_nCurrentPage)
    {
    case MENU_PAGE_PLAYERS:
        ShowPage(MENU_PAGE_MODES);
        break;
    case MENU_PAGE_MESSAGE:
        ShowPage(MENU_PAGE_MAIN);
        break;
    case 24:
        if (HasNetwork())
            ClearScoringRequest();
        ShowPage(MENU_PAGE_MAIN);
        break;
    default:
        break;
    }
}

// Previous steps backwards through login, password and email. The login page comes first in that
// row and has no case.
void CMenus::OnPrev()
{
    if (m_nCurrentPage == MENU_PAGE_WEB_PASSWORD)
        ShowPage(MENU_PAGE_WEB_LOGIN);
    else if (m_nCurrentPage == MENU_PAGE_WEB_EMAIL)
        ShowPage(MENU_PAGE_WEB_PASSWORD);
}

// The current page decides where the text goes. The handlers choose the next page themselves, and
// the web ones stay put when they refuse the text.
void CMenus::OnTextEntered()
{
    switch (m_nCurrentPage)
    {
    case MENU_PAGE_PLAYER_NAME:
        SetProfileName(m_szEntry);
        break;
    case MENU_PAGE_WEB_LOGIN:
        SetWebLogin(m_szEntry);
        break;
    case MENU_PAGE_WEB_PASSWORD:
        SetWebPassword(m_szEntry);
        break;
    case MENU_PAGE_WEB_EMAIL:
        SetWebEmail(m_szEntry);
        break;
    default:
        break;
    }
}

// ---- Text-entry handlers ----

void CMenus::SetProfileName(const char16_t* text)
{
    SGameState* gs = State();
    if (gs && text)
    {
        // Decode and Trim change the text in place, so they work on a copy and the entry buffer
        // stays as typed.
        char16_t name[kMenuEntryCapacity];
        WStrCopy(name, text);
        Decode(name);
        Trim(name);
        const uint32_t slot = std::min<uint32_t>(gs->m_nPlayerSlot, kPlayerSlots - 1);
        // A name that is blank after trimming keeps the old one, yet the modes page still opens
        // below.
        if (name[0])
        {
            char16_t standard[kMenuTextCapacity];
            // Strings 43 and up are the standard names, so slot 1 compares with string 44. A name
            // equal to its standard one is not stored.
            WStrCopy(standard, ItemString(static_cast<int32_t>(43 + slot)));
            Decode(standard);
            if (WStrCompare(name, standard) != 0)
                WStrCopy(gs->m_szPlayerNames[slot], name);
            // The developer names (settings; an empty one matches nothing). The starred forms leave the
            // scoring on and give the current game a finished record to send.
            for (uint32_t i = 0; i < 4; ++i)
            {
                if (!m_szDeveloperNames[i][0] || WStrCompare(name, m_szDeveloperNames[i]) != 0)
                    continue;
                gs->m_bDeveloper = 1;
                gs->m_bDeveloperOverlay = 1;
                // The first two names switch the scoring off; the other two prepare a record
                // instead.
                if (i < 2)
                    gs->m_bDeveloperNoScoring = 1;
                else
                {
                    // A mode outside the table would index past the profiles, so the normal mode
                    // stands in for it.
                    const uint32_t mode = gs->m_dwMode < kProfileModes ? gs->m_dwMode : GAME_MODE_NORMAL;
                    SProfileData& record = gs->m_Profiles[mode][slot];
                    record.m_bStarted = 1;
                    record.m_bFinished = 1;
                    DateStamp(record);
                    // Finished but not sent is exactly what OnBack looks for when it decides
                    // whether to offer sending the scores.
                    record.m_bScoresSent = 0;
                    record.m_PlayTime = {1680.0f, 21, 11};
                }
                break;
            }
        }
    }
    ShowPage(MENU_PAGE_MODES);
}

void CMenus::SetWebLogin(const char16_t* text)
{
    SGameState* gs = State();
    // An empty entry changes nothing and keeps the page open. The password and email handlers do
    // the same.
    if (!gs || !text || !text[0])
        return;
    WStrCopy(gs->m_szLogin, text);
    Decode(gs->m_szLogin);
    ShowPage(MENU_PAGE_WEB_PASSWORD);
}

void CMenus::SetWebPassword(const char16_t* text)
{
    SGameState* gs = State();
    if (!gs || !text || !text[0])
        return;
    WStrCopy(gs->m_szPassword, text);
    Decode(gs->m_szPassword);
    ShowPage(MENU_PAGE_WEB_EMAIL);
}

void CMenus::SetWebEmail(const char16_t* text)
{
    SGameState* gs = State();
    if (!gs || !text || !text[0])
        return;
    // The address is checked in a copy, so a refused one leaves the stored email untouched.
    char16_t email[kMenuEntryCapacity];
    WStrCopy(email, text);
    Decode(email);
    if (Count(email, u'@') != 1 || Count(email, u'.') < 1 || WStrLen(email) < 5)
        return;
    WStrCopy(gs->m_szEmail, email);
    ShowPage(MENU_PAGE_WEB_CONNECTING);
    m_dwWebRequestState = 1;
}

void CMenus::SendScores()
{
    // HasNetwork guards the pointers used below without further tests. Without a network the
    // request still starts, and StepWebScoring then turns it into the error page.
    if (HasNetwork())
    {
        CWebScoring* client = Game()->m_pWebScoring;
        // The old request goes first, so that the newly queued scores do not join what was left of
        // it.
        client->ClearRequest();
        client->QueueScores();
    }
    m_dwWebRequestState = 4;
    ShowPage(MENU_PAGE_WEB_SENDING);
}

// ---- Web scoring ----

void CMenus::StepWebScoring()
{
    // Zero means idle. Steps 1 to 3 send the user and 4 to 6 send the scores; SetWebEmail starts
    // the first row and SendScores the second.
    if (m_dwWebRequestState == 0)
        return;
    CHiddenObjectsWorld* game = Game();
    // While the screenshot's ratio is not zero the step is held, not lost, and goes on from the
    // same number later.
    if (!game || (game->m_pScreenshot && game->m_pScreenshot->m_fRatio != 0.0f))
        return;
    // The step goes back to zero so that the failure is handled once and not again in each frame.
    const auto fail = [this]() {
        m_dwWebRequestState = 0;
        ShowPage(MENU_PAGE_WEB_ERROR);
    };
    // This holds for any running step, including the waiting ones, so losing the network during a
    // request also ends on the error page.
    if (!HasNetwork())
    {
        fail();
        return;
    }
    CWebScoring* client = game->m_pWebScoring;
    if (client->IsBusy())
        return;
    switch (m_dwWebRequestState)
    {
    // Step 1 just lets a frame pass. The page set along with it gets drawn before step 2 sends the
    // user; step 4 does the same for the scores.
    case 1:
        m_dwWebRequestState = 2;
        break;
    case 2:
        // The step moves on before the call: set afterwards, it would overwrite the zero that fail
        // leaves. Step 5 keeps the same order.
        m_dwWebRequestState = 3;
        if (Failed(client->SendUser()))
            fail();
        break;
    case 4:
        m_dwWebRequestState = 5;
        break;
    case 5:
        m_dwWebRequestState = 6;
        if (!client->HasQueued())
        {
            // Nothing left to send: the request is over.
            client->ClearRequest();
            m_dwWebRequestState = 0;
            ShowPage(MENU_PAGE_WEB_ACCOUNT);
        }
        else if (Failed(client->SendNext()))
            fail();
        break;
    // Steps 3 and 6 land here: the send has been made and the step number rests.
    default:
        break;
    }
}
