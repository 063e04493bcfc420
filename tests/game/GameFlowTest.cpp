// The game flow on recording fakes: the popups and the order of their texts, the level-intro popup with its
// sound, the pending level and step (the current level left once per request), the close-ups' show and
// hide, the tutorial, the hint text, the return to the menu, the end of the game, the screens, a timed
// step that runs out, and the web links through the shell's address rule.
#include "HoTestSupport.h"

#include "engine/media/StringsManager.h"
#include "game/ProfileRecord.h"
#include "platform/win32/ShellApi.h"
#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>

namespace
{
using namespace level_tests;

// The addresses the shell was asked to open.
std::vector<std::string>& Opened()
{
    // The hook is a plain function and cannot reach the fixture, so the list is shared through
    // this static. It outlives each test, which is why SetUp clears it.
    static std::vector<std::string> opened;
    return opened;
}

void NoteOpened(const char16_t* address)
{
    Opened().push_back(Utf16ToUtf8(address));
}

class CFlowTest : public CHoTest
{
  protected:
    void SetUp() override
    {
        // The base builds the world that the rest of this method fills, so it has to run first.
        CHoTest::SetUp();
        Opened().clear();
        // From here on a request to open an address ends in the list above, where the tests can
        // compare it.
        win32_test::SetShellExecuteHook(NoteOpened);
        // Strings "s0" to "s9", then a text of two pages.
        SSharedInfos* si = m_World.m_pSharedInfos;
        auto* strings = new CStringsManager(si);
        std::u16string text;
        std::vector<uint16_t> offsets;
        // Offsets count char16_t units. Each string takes three of them, the letter, the digit and
        // the ending zero, so "s3" starts at 9 and the text after the loop at 30.
        for (int i = 0; i < 10; ++i)
        {
            offsets.push_back(static_cast<uint16_t>(text.size()));
            text += u's';
            text += static_cast<char16_t>(u'0' + i);
            text += u'\0';
        }
        // This text gets index 10. The '#' separates its pages, "first" and "second".
        offsets.push_back(static_cast<uint16_t>(text.size()));
        text += u"first#second";
        text += u'\0';
        // The size already includes the last ending zero, because each zero was appended as a
        // character of its own.
        strings->m_pText = new char16_t[text.size()];
        std::copy(text.begin(), text.end(), strings->m_pText);
        strings->m_pOffsets = new uint16_t[offsets.size()];
        std::copy(offsets.begin(), offsets.end(), strings->m_pOffsets);
        // Eleven strings, indices 0 to 10. An index such as 99 therefore lies outside and gives
        // the placeholder text.
        strings->m_nStrings = static_cast<uint32_t>(offsets.size());
        // Maps each code to itself, so a text comes out of the popup as it was written above.
        for (uint32_t c = 0; c < 256; ++c)
            strings->m_Symbols[c] = static_cast<uint16_t>(c);
        m_World.m_pStringsManager = strings;
    }
    // The texts the in-game popup shows in turn, each closed before the next is asked for.
    std::vector<std::string> IngameTexts()
    {
        std::vector<std::string> texts;
        // The loop ends when ShowIngamePopup finds no more text. The limit of 20 keeps a queue
        // that never empties from hanging the test.
        for (int i = 0; i < 20 && Succeeded(m_World.ShowIngamePopup(31)); ++i)
        {
            texts.push_back(Utf16ToUtf8(m_World.m_pIngamePopup->GetText()));
            // A popup that still holds a text goes on with that one, so it must be emptied before
            // the next text can be taken from the queues.
            m_World.m_pIngamePopup->Reset();
        }
        return texts;
    }
};

TEST_F(CFlowTest, TheInGamePopupTakesTheLevelsTextsFirstThenEachCloseUpsInTheirOrder)
{
    MakeScenes(1, 2);
    Level().QueueText(3);
    Level().QueueText(4);
    // Close-up 1 is given its text before close-up 0, yet "s6" is expected before "s5": the
    // close-ups are asked by index and not by the time of queuing.
    m_World.m_ppCloseUps[1]->QueueText(5);
    m_World.m_ppCloseUps[0]->QueueText(6);
    m_World.m_ppCloseUps[0]->QueueText(99); // beyond the strings
    m_World.m_nGameState = 33;
    EXPECT_EQ(IngameTexts(), (std::vector<std::string>{"s3", "s4", "s6", "MISSING STRING !!!", "s5"}));
    EXPECT_EQ(m_World.m_nPendingGameState, 31) << "a first page cross-fades";
    EXPECT_EQ(m_World.m_nGameState, 33);
    // Nothing left: no popup and no state.
    m_World.m_nPendingGameState = 0;
    // The failure is also what ends the loop in IngameTexts. A state left pending here would open
    // a popup without a text.
    EXPECT_EQ(m_World.ShowIngamePopup(31), eFAILED);
    EXPECT_EQ(m_World.m_nPendingGameState, 0);
}

TEST_F(CFlowTest, ATextLeftOverInThePopupGoesOnAtOnceWithItsNextPage)
{
    MakeScenes(1, 0);
    Level().QueueText(10);
    Level().QueueText(3);
    m_World.m_nGameState = 33;
    // A first page leaves state 33 in place and makes 31 pending. The second page, further down,
    // sets 31 directly and leaves nothing pending.
    ASSERT_EQ(m_World.ShowIngamePopup(31), eOK);
    EXPECT_EQ(Utf16ToUtf8(m_World.m_pIngamePopup->GetPage()), "first");
    EXPECT_EQ(m_World.m_nPendingGameState, 31);
    m_World.m_nPendingGameState = 0;
    // The popup still holds its text: the level's next one waits.
    ASSERT_EQ(m_World.ShowIngamePopup(31), eOK);
    EXPECT_EQ(Utf16ToUtf8(m_World.m_pIngamePopup->GetPage()), "second");
    EXPECT_EQ(m_World.m_nGameState, 31) << "not a first page: at once";
    EXPECT_EQ(m_World.m_nPendingGameState, 0);
    // Peeking does not take the text, so this shows that text 3 is still in the level's queue.
    EXPECT_EQ(Level().PeekText(), 3);
}

TEST_F(CFlowTest, TheFinishedGamesEndTextReachesTheInGamePopupOfTheEndSequence)
{
    MakeScenes(1, 0);
    SGameState* gs = m_World.GameState();
    // With the record finished, the text queued below belongs to the end of the game, and one
    // frame of the end sequence has to open the end popup for it.
    gs->m_Profiles[GAME_MODE_NORMAL][0].m_bFinished = 1;
    Level().QueueText(4);
    m_World.m_nGameState = GAME_STATE_END_SEQUENCE;
    Frame();
    EXPECT_EQ(Utf16ToUtf8(m_World.m_pIngamePopup->GetText()), "s4");
    EXPECT_EQ(m_World.m_nGameState, GAME_STATE_END_POPUP) << "the end popup, not the fly-in";
}

TEST_F(CFlowTest, AResumedLevelPlaysItsStepSoundUnlessItStillPlays)
{
    SParamFields p;
    p.m_wStepSound = 2;
    // The text makes a restart visible. Had EnterLevel started the step again, text 5 would be in
    // the queue and the last check of the loop would fail.
    p.m_Enter = {5, 1, 0, 0}; // queued each time the step starts
    MakeScenes(1, 0);
    ASSERT_EQ(Read(LevelBody(Fields({p}))), eOK);
    WithSounds(3);
    SGameState* gs = m_World.GameState();
    gs->m_bDeveloper = 1; // nothing is written
    // A game already started and a pending level equal to the current one make EnterLevel resume
    // instead of starting the step.
    gs->m_Profiles[GAME_MODE_NORMAL][0].m_bStarted = 1;
    for (const bool playing : {false, true})
    {
        // Sets what the fake sound reports. A sound already playing must not be started a second
        // time, so the journal is expected to hold no Play entry in the second turn.
        static_cast<CNotingSound*>(m_pSounds->m_pSounds[2].m_pSound)->m_bPlaying = playing;
        Level().m_bShown = 1; // its models stay loaded
        m_World.m_nCurrentLevel = 0;
        m_World.m_nPendingLevel = 0;
        Journal().clear();
        ASSERT_EQ(m_World.EnterLevel(0), eOK);
        EXPECT_EQ(Noted("sound 2 Play").size(), playing ? 0u : 1u) << playing;
        EXPECT_EQ(m_World.m_nPendingLevel, -1);
        EXPECT_EQ(Level().PeekText(), -1) << "resumed, not started again";
    }
}

TEST_F(CFlowTest, TheLevelIntroPopupShowsThePendingStepsIntroOnceWithItsSound)
{
    SParamFields first, second;
    // The first field is the text and the second tells whether it repeats: text 7 is shown once,
    // text 8 on each entry.
    first.m_Intro = {7, 0, 0, 0};
    second.m_Intro = {8, 1, 0, 0};
    second.m_wIntroSound = 2;
    MakeScenes(1, 0);
    ASSERT_EQ(Read(LevelBody(Fields({first, second}))), eOK);
    WithSounds(3);
    Journal().clear();
    // No level is current and level 0 is pending, so the intro comes from the level about to be
    // entered.
    m_World.m_nCurrentLevel = -1;
    m_World.m_nPendingLevel = 0;
    CPopupText* popup = m_World.m_pIntroPopup;

    ASSERT_EQ(m_World.LevelIntroPopup(), eOK);
    EXPECT_EQ(Utf16ToUtf8(popup->GetText()), "s7");
    EXPECT_EQ(Level().m_nIntroText, -1) << "taken";
    EXPECT_TRUE(Noted("sound").empty()) << "the step has no intro sound";
    // Shown once: the next entry has no intro.
    popup->Reset();
    // The first call set the level's intro text to -1, so there is nothing left to show and the
    // popup is refused.
    EXPECT_EQ(m_World.LevelIntroPopup(), eFAILED);

    // A pending step's intro, with its sound; it repeats.
    m_World.m_nPendingParam = 1;
    for (int i = 0; i < 2; ++i)
    {
        // Both the popup and the journal are emptied on each turn, so each turn shows its own text
        // and counts its own single Play entry.
        popup->Reset();
        Journal().clear();
        ASSERT_EQ(m_World.LevelIntroPopup(), eOK);
        EXPECT_EQ(Utf16ToUtf8(popup->GetText()), "s8");
        EXPECT_EQ(Noted("sound 2 Play").size(), 1u);
    }
    // Silence plays nothing; the bonus mode has no intro.
    popup->Reset();
    // A volume of 0 drops the sound alone. The popup still has to appear.
    m_pSounds->m_fVolume = 0.0f;
    Journal().clear();
    ASSERT_EQ(m_World.LevelIntroPopup(), eOK);
    EXPECT_TRUE(Noted("sound 2 Play").empty());
    popup->Reset();
    m_World.GameState()->m_dwMode = GAME_MODE_BONUS;
    EXPECT_EQ(m_World.LevelIntroPopup(), eFAILED);
}

TEST_F(CFlowTest, ARequestLeavesTheCurrentLevelOnlyWhenItChangesWhatIsPending)
{
    AddLevel();
    // Counts whole journal entries, so each call that leaves the level adds exactly one.
    const auto leaves = [&] { return std::count(Journal().begin(), Journal().end(), "level OnLeave"); };
    const struct
    {
        const char* m_szName;
        int32_t m_nLevel; // -1: SetPendingParam(m_nParam)
        int32_t m_nParam;
        int m_nLeaves;
    } rows[] = {
        {"the current level itself", 0, -1, 0},
        {"another level", 1, -1, 1},
        {"the same request again, as a finished level repeats it", 1, -1, 0},
        {"a step of the current level", -1, 2, 1},
        {"the same step again", -1, 2, 0},
        {"another step", -1, 3, 1},
    };
    for (const auto& row : rows)
    {
        Journal().clear();
        if (row.m_nLevel >= 0)
            m_World.SetPendingLevel(row.m_nLevel);
        else
            m_World.SetPendingParam(row.m_nParam);
        EXPECT_EQ(leaves(), row.m_nLeaves) << row.m_szName;
    }
    // Asking for a step brought the pending level back from 1 to the current level 0, since a step
    // belongs to the level being played.
    EXPECT_EQ(m_World.m_nPendingLevel, 0);
    EXPECT_EQ(m_World.m_nPendingParam, 3);
    // Without a current level nothing is left.
    m_World.m_nCurrentLevel = -1;
    Journal().clear();
    m_World.SetPendingLevel(1);
    EXPECT_EQ(leaves(), 0);
}

TEST_F(CFlowTest, CloseUpsShownAndHiddenByTheActions)
{
    MakeScenes(1, 1);
    CTooltip& closeUp = *m_World.m_ppCloseUps[0];
    const struct
    {
        bool m_bShow;
        uint32_t m_dwBefore, m_dwAfter;
        // The busy counter is set to 3 by each action except hiding a close-up that is already
        // closed, where nothing has to move.
        int32_t m_nBusy;
    } rows[] = {
        {true, CLOSE_UP_CLOSED, CLOSE_UP_OPENING, 3},   {true, CLOSE_UP_CLOSING, CLOSE_UP_OPENING, 3},
        {true, CLOSE_UP_OPEN, CLOSE_UP_OPEN, 3},        {false, CLOSE_UP_OPEN, CLOSE_UP_CLOSING, 3},
        {false, CLOSE_UP_OPENING, CLOSE_UP_CLOSING, 3}, {false, CLOSE_UP_CLOSED, CLOSE_UP_CLOSED, 0},
    };
    for (const auto& row : rows)
    {
        closeUp.m_dwState = row.m_dwBefore;
        // Starts with the opposite of what the action should leave, so the flag has to change even
        // where the state stays the same.
        closeUp.m_bHidden = row.m_bShow ? 1 : 0;
        m_World.m_nCloseUpBusy = 0;
        if (row.m_bShow)
            m_World.ShowCloseUp(0);
        else
            m_World.HideCloseUp(0);
        EXPECT_EQ(closeUp.m_dwState, row.m_dwAfter) << row.m_bShow << " " << row.m_dwBefore;
        EXPECT_EQ(closeUp.m_bHidden, row.m_bShow ? 0 : 1);
        EXPECT_EQ(m_World.m_nCloseUpBusy, row.m_nBusy) << row.m_bShow << " " << row.m_dwBefore;
    }
    // A close-up that does not exist.
    m_World.ShowCloseUp(5);
    // Index 5 is past the single close-up. There is nothing to compare: both calls simply have to
    // return.
    m_World.HideCloseUp(5);
}

TEST_F(CFlowTest, TheTutorialStartsAtOnceFromThePauseOnlyAndNeedsALevel)
{
    m_World.m_nCurrentLevel = -1;
    // Without a current level the call returns -1 and makes no state pending.
    EXPECT_EQ(m_World.StartTutorial(2), -1);
    EXPECT_EQ(m_World.m_nPendingGameState, 0);
    MakeScenes(1, 0);
    SGameState* gs = m_World.GameState();
    // A leftover step from an earlier tutorial, so that the return to step 0 can be seen.
    gs->m_dwTutorialStep = 47;
    m_World.m_nGameState = 33;
    EXPECT_EQ(m_World.StartTutorial(2), eOK);
    EXPECT_EQ(gs->m_dwTutorialStep, 0u) << "the level's first step";
    EXPECT_EQ(m_World.m_nPendingGameState, 37);
    m_World.m_nPendingGameState = 0;
    // State 36 is the one Pause asks for. From there the tutorial enters 37 directly, while from
    // state 33 it was left pending.
    m_World.m_nGameState = 36;
    m_World.StartTutorial(2);
    EXPECT_EQ(m_World.m_nGameState, 37);
    EXPECT_EQ(m_World.m_nPendingGameState, 0);
}

TEST_F(CFlowTest, TheHintTextIsReplacedByATextAndClearedByTheFlag)
{
    const struct
    {
        int32_t m_nIndex;
        uint8_t m_bClear;
        // The rows follow on from each other. An index of -1 without the flag keeps the text
        // already set, so 4 stays 4. The flag clears it whatever the index, so 7 with the flag
        // gives -1, and the last row keeps that.
        int32_t m_nAfter;
    } rows[] = {{4, 0, 4}, {-1, 0, 4}, {6, 0, 6}, {7, 1, -1}, {-1, 0, -1}};
    for (const auto& row : rows)
    {
        m_World.SetHintTextIndex(row.m_nIndex, row.m_bClear);
        EXPECT_EQ(m_World.m_nHintTextIndex, row.m_nAfter) << row.m_nIndex << " " << int(row.m_bClear);
    }
    // The hint popup shows it over the level.
    m_World.SetHintTextIndex(5, 0);
    m_World.ShowHintPopup();
    EXPECT_EQ(Utf16ToUtf8(m_World.m_pHintPopup->GetText()), "s5");
    EXPECT_EQ(m_World.m_nPendingGameState, 32);
}

TEST_F(CFlowTest, ABonusGameGoesBackToTheMenuWithoutItsLevel)
{
    MakeScenes(1, 0);
    Level().m_bShown = 1;
    m_World.GameState()->m_dwMode = GAME_MODE_BONUS;
    m_World.ReturnToMainMenu();
    // Leaving a bonus game releases its level, so no level is current afterwards and the menu
    // starts on page 0.
    EXPECT_EQ(Level().m_bShown, 0);
    EXPECT_EQ(m_World.m_nCurrentLevel, -1);
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 0);
    EXPECT_EQ(m_World.m_nPendingGameState, 5);
}

TEST_F(CFlowTest, TheScreensTheMenusAndLevelsAskFor)
{
    const struct
    {
        const char* m_szName;
        void (CHiddenObjectsWorld::*m_pfOperation)();
        int32_t m_nPage; // -1: the page stays
        int32_t m_nState;
    } rows[] = {
        {"more bonus", &CHiddenObjectsWorld::ShowMoreBonus, -1, 14},
        {"resume", &CHiddenObjectsWorld::ResumeLevel, -1, 33},
        {"pause", &CHiddenObjectsWorld::Pause, 1, 36},
        {"modes", &CHiddenObjectsWorld::ShowModeMenu, 2, 5},
        {"level menu", &CHiddenObjectsWorld::ShowLevelMenu, -1, 34},
    };
    for (const auto& row : rows)
    {
        // No operation in the table sets page 9. A row with -1 therefore expects to find 9 again,
        // and the others must have replaced it.
        m_pMenus->m_nCurrentPage = 9;
        m_World.m_nGameState = 33;
        m_World.m_nPendingGameState = 0;
        (m_World.*row.m_pfOperation)();
        EXPECT_EQ(m_pMenus->m_nCurrentPage, row.m_nPage == -1 ? 9 : row.m_nPage) << row.m_szName;
        EXPECT_EQ(m_World.m_nPendingGameState, row.m_nState) << row.m_szName;
        // The operations only make a state pending. The current one stays until the pending state
        // is applied.
        EXPECT_EQ(m_World.m_nGameState, 33) << row.m_szName << ": deferred";
    }
    m_World.RequestLanguage(4);
    EXPECT_EQ(m_World.m_nWantedLanguage, 4);
    EXPECT_EQ(m_World.m_nPendingGameState, 11);
}

TEST_F(CFlowTest, TheEndOfTheGameIsSavedOnlyWithAGameAndWithoutTheFlag)
{
    SGameState* gs = m_World.GameState();
    for (const uint32_t mode : {uint32_t(GAME_MODE_NONE), uint32_t(GAME_MODE_NORMAL)})
    {
        gs->m_dwMode = mode;
        m_World.m_nPendingGameState = 0;
        // The flag keeps the record unfinished, but the end of the game is still made pending,
        // with or without a game.
        m_World.FinishGame(1);
        EXPECT_EQ(m_World.m_nPendingGameState, 20);
        EXPECT_EQ(gs->m_Profiles[GAME_MODE_NORMAL][0].m_bFinished, 0) << "the flag keeps the record as it is";
    }
    // A bonus game is finished in its own record, which is never saved.
    gs->m_dwMode = GAME_MODE_BONUS;
    gs->m_Profiles[GAME_MODE_BONUS][0].m_PlayTime = {30.0f, 2, 0};
    // No best time yet, so the play time of 2 minutes is taken over. An earlier, better time would
    // have stayed.
    gs->m_Profiles[GAME_MODE_BONUS][0].m_BestTime = kNoTime;
    m_World.FinishGame(0);
    const SProfileData& bonus = gs->m_Profiles[GAME_MODE_BONUS][0];
    EXPECT_EQ(bonus.m_bFinished, 1);
    EXPECT_EQ(bonus.m_bDateSet, 1);
    EXPECT_EQ(bonus.m_BestTime.m_nMinutes, 2);
    // The fake hint notes each Save in the journal. Without such an entry no profile was written.
    EXPECT_TRUE(Noted("hint Save").empty()) << "nothing written";
}

TEST_F(CFlowTest, TheScreensThatCannotBeMadeYetAreReleasedAgain)
{
    MakeScenes(1, 0);
    Level().m_bShown = 1;
    // Neither screen can be made in this set-up. The pointers have to be null again after the
    // failure, so that no half-made screen stays behind in the world.
    EXPECT_EQ(m_World.CreateMoreGames(0), eFAILED);
    EXPECT_EQ(m_World.m_pMoreGames, nullptr);
    EXPECT_EQ(m_World.CreateMoreBonus(0), eFAILED);
    EXPECT_EQ(m_World.m_pMoreBonus, nullptr);
    EXPECT_EQ(Level().m_bShown, 1) << "no screen, no level of its own";
    // A more-bonus screen takes the level it started with it.
    m_World.m_pMoreBonus = new CMoreBonus(m_World.m_pSharedInfos);
    // Releasing an existing screen also hides the level it started and leaves no current level.
    // The failed creation above must not do so.
    m_World.ReleaseMoreBonus();
    EXPECT_EQ(m_World.m_pMoreBonus, nullptr);
    EXPECT_EQ(Level().m_bShown, 0);
    EXPECT_EQ(m_World.m_nCurrentLevel, -1);
}

TEST_F(CFlowTest, NoLevelToEnter)
{
    MakeScenes(1, 0);
    // With one level, index 1 is the first past the end. All three indices must leave the current
    // level and the pending state as they were.
    for (int32_t index : {-1, 1, 100})
    {
        EXPECT_EQ(m_World.EnterLevel(index), eFAILED);
        EXPECT_EQ(m_World.m_nCurrentLevel, 0);
        EXPECT_EQ(m_World.m_nPendingGameState, 0);
    }
}

// ---- Links ----

struct SAddressCase
{
    const char16_t* m_szAddress;
    const char* m_szKept; // null: refused
};

// The scheme is matched without regard to case and kept as typed. Refused are other schemes, a
// scheme with nothing after it, text before the scheme, and addresses with blanks, quotes,
// brackets, control characters or letters beyond ASCII.
const SAddressCase kAddressCases[] = {
    {u"https://a.b/c", "https://a.b/c"},
    {u"HTTP://a.b", "HTTP://a.b"},
    {u"hTtPs://a.b/?q=1&r=%20#x", "hTtPs://a.b/?q=1&r=%20#x"},
    {u"www.a.b", "http://www.a.b"},
    {u"WWW.a.b/x", "http://WWW.a.b/x"},
    {u"file:///bin/sh", nullptr},
    {u"C:\\x.exe", nullptr},
    {u"javascript:alert(1)", nullptr},
    {u"http://", nullptr},
    {u"https://", nullptr},
    {u"http:/a.b", nullptr},
    {u"ftp://a.b", nullptr},
    {u"-a http://a.b", nullptr},
    {u"http://a.b/c d", nullptr},
    {u"http://a.b/\"", nullptr},
    {u"http://a.b/`x`", nullptr},
    {u"http://a.b/<x>", nullptr},
    {u"http://a.b/x|y", nullptr},
    {u"http://a.b/{x}^\\", nullptr},
    {u"http://a.b/\n", nullptr},
    {u"http://a.b/\u00E9", nullptr},
    {u"www.a b", nullptr},
};

TEST_F(CFlowTest, OnlyWebAddressesArePendingAndOpenedAndTheRestIsHandledAsEmpty)
{
    SGameState* gs = m_World.GameState();
    for (const SAddressCase& c : kAddressCases)
    {
        const std::string name = Utf16ToUtf8(c.m_szAddress);
        // An address is already pending when the request comes, so a refusal has to clear it.
        // Otherwise Quit would open the earlier one.
        WStrCopy(gs->m_szPendingUrl, u"https://earlier.invalid/");
        m_pMenus->m_nCurrentPage = 0;
        m_World.m_nPendingGameState = 0;
        LogLines().clear();
        Opened().clear();
        m_World.RequestUrl(c.m_szAddress);
        if (c.m_szKept)
        {
            EXPECT_EQ(Utf16ToUtf8(gs->m_szPendingUrl), c.m_szKept) << name;
            EXPECT_EQ(m_pMenus->m_nCurrentPage, 3) << name << ": the quit confirmation";
            EXPECT_EQ(m_World.m_nPendingGameState, 10) << name;
        }
        else
        {
            EXPECT_EQ(gs->m_szPendingUrl[0], 0) << name;
            EXPECT_EQ(m_pMenus->m_nCurrentPage, 0) << name;
            EXPECT_EQ(m_World.m_nPendingGameState, 0) << name;
            EXPECT_TRUE(Logged("CHiddenObjectsWorld::RequestUrl refused an address that is not a web page !!!"))
                << name;
            // Works because no address in the table is empty: an empty name would be found in each
            // line and fail the check.
            for (const std::string& line : LogLines())
                EXPECT_EQ(line.find(name), std::string::npos) << "the address is not logged: " << line;
        }
        // Quit opens the pending address, if there is one, empties it and posts the quit message.
        // For a refused address just the message remains.
        m_World.Quit();
        EXPECT_EQ(Opened(), c.m_szKept ? std::vector<std::string>{c.m_szKept} : std::vector<std::string>{}) << name;
        EXPECT_EQ(gs->m_szPendingUrl[0], 0) << name;
        MSG msg;
        // The message is taken out of the queue, so each row finds the one its own Quit has
        // posted.
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << name;
        EXPECT_EQ(msg.message, WM_QUIT) << name;
    }
}

TEST_F(CFlowTest, AnEmptyAddressOnlyDropsThePendingOneAndQuitAloneOnlyQuits)
{
    SGameState* gs = m_World.GameState();
    WStrCopy(gs->m_szPendingUrl, u"https://earlier.invalid/");
    // An empty address is a way to drop the pending one and not an error: the menu page stays and
    // no refusal is logged.
    m_World.RequestUrl(u"");
    EXPECT_EQ(gs->m_szPendingUrl[0], 0);
    EXPECT_EQ(m_World.m_nPendingGameState, 0);
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 0);
    EXPECT_FALSE(Logged("CHiddenObjectsWorld::RequestUrl refused an address that is not a web page !!!"));
    // Without an address and none pending, nothing opens.
    m_World.RequestUrl(nullptr);
    // A null address is handled like the empty one, so Quit has nothing to open and only posts its
    // message.
    m_World.Quit();
    EXPECT_TRUE(Opened().empty());
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    // An address that would not fit the pending one whole is refused, not cut.
    std::u16string longAddress = u"https://a.invalid/" + std::u16string(250, u'x');
    // The address has 268 characters and is well formed, so its length alone is the reason for the
    // refusal. A cut address would lead to another page, which is why nothing at all may be
    // pending.
    m_World.RequestUrl(longAddress.c_str());
    EXPECT_EQ(gs->m_szPendingUrl[0], 0);
}

// ---- A timed step that runs out ----

class CTimeUpTest : public CHoTest
{
  protected:
    void SetUp() override
    {
        CHoTest::SetUp();
        // Kinds 1, 1, 0, 1 and 2: the hidden list first.
        SHoParamFields step;
        // Makes kind 1 the first list. Objects 0, 1 and 3 belong to it, while objects 2 and 4 are
        // of other kinds.
        step.m_dwFirstListKind = 1;
        ASSERT_EQ(LoadHo(HoFields({HoObject(1, kShown, 5), HoObject(1, kShown, 6), HoObject(0, kShown, 7),
                                   HoObject(1, kShown, 8), HoObject(2, kShown, 9)},
                                  {step})),
                  eOK);
        // One box for each of the five objects, in the same order. They are 80 wide with gaps of
        // 20, so no two overlap.
        Shapes({{0, 0, 80, 80}, {100, 0, 180, 80}, {200, 0, 280, 80}, {300, 0, 380, 80}, {400, 0, 480, 80}});
        m_World.GameState()->m_dwMode = GAME_MODE_TIMED;
        m_pHo->NextList(1, nullptr);
        // Has to come after the list is started and before the find below, so that the flags it
        // keeps are those of a list with nothing found yet.
        m_pHo->SnapshotFlags();
        // One hidden object found, and an extra one an earlier list found.
        m_pHo->FindObject(0, 0, 0xFFFF);
        // Set after the snapshot as well, and on an object of kind 0. Putting back the flags of
        // every object would lose this one, so it shows that the list's own kind alone is
        // restored.
        m_pHo->m_pObjects[2].m_dwFlags |= SCENE_OBJECT_WAITING;
        // Level 0 and step 0 are what the time-up asks for. Starting from -1 makes that request
        // visible.
        m_World.m_nPendingLevel = -1;
        m_World.m_nPendingParam = -1;
        Journal().clear();
    }
};

TEST_F(CTimeUpTest, TheFoundObjectsOfTheListComeBackAndTheStepStartsAgain)
{
    ASSERT_TRUE(Found(0));
    // The toolbar must hold objects, because OnTimeUp leaves the list alone when nothing is left
    // to find.
    ASSERT_GT(m_pToolbar->GetObjectCount(), 0u);
    m_World.OnTimeUp();
    EXPECT_EQ(Noted("timer Hide"), std::vector<std::string>{"timer Hide"});
    EXPECT_FALSE(Found(0)) << "the list's find is undone";
    EXPECT_TRUE(Found(2)) << "an object of another kind stays found";
    EXPECT_TRUE(m_pHo->m_bFinished);
    // The level asks for itself again at the same step, so the restart goes through the usual
    // pending request.
    EXPECT_EQ(m_World.m_nPendingLevel, 0);
    EXPECT_EQ(m_World.m_nPendingParam, 0) << "the same step";
}

TEST_F(CTimeUpTest, NothingOutsideTheTimedModeOrAHiddenObjectLevelWithObjectsToFind)
{
    // Object 0 is found at this point. Equal flags after each row mean that its find was not
    // undone.
    const uint32_t foundFlags = Flags(0);
    const struct
    {
        const char* m_szName;
        uint32_t m_dwMode;
        uint32_t m_dwKind;
        bool m_bEmptyToolbar;
    } rows[] = {
        {"the normal mode", GAME_MODE_NORMAL, SCENE_KIND_LEVEL_HIDDEN_OBJECTS, false},
        {"a mini-game level", GAME_MODE_TIMED, SCENE_KIND_LEVEL_MATCH3, false},
        {"nothing left to find", GAME_MODE_TIMED, SCENE_KIND_LEVEL_HIDDEN_OBJECTS, true},
    };
    for (const auto& row : rows)
    {
        // Mode and kind are set anew on each turn, so the first two rows do not affect the third.
        // The emptied toolbar is not refilled, so that row has to stay last.
        m_World.GameState()->m_dwMode = row.m_dwMode;
        m_pHo->m_dwKind = row.m_dwKind;
        // The last row only: the list is not put back.
        if (row.m_bEmptyToolbar)
            m_pToolbar->ClearObjects();
        m_World.OnTimeUp();
        EXPECT_EQ(Flags(0), foundFlags) << row.m_szName;
        EXPECT_FALSE(m_pHo->m_bFinished) << row.m_szName;
        EXPECT_EQ(m_World.m_nPendingParam, -1) << row.m_szName;
        EXPECT_EQ(m_World.m_nPendingLevel, -1) << row.m_szName;
    }
    m_pHo->m_dwKind = SCENE_KIND_LEVEL_HIDDEN_OBJECTS;
    // The journal has not been cleared since SetUp. The second and third rows run in the timed
    // mode and hide the timer once each, which makes two; the normal mode adds none.
    EXPECT_EQ(Noted("timer Hide").size(), 2u) << "the timer hides in the timed mode only";
}
} // namespace
