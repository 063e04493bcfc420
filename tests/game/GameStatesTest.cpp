// The screen-state machine on recording fakes: immediate and deferred changes with their cross-fade, what
// each state's Update and Render ask of the components and where they lead, the focus rule, the states that
// do not exist, the level start, the parallax and the developer overlay.
#include "GameFakes.h"

#include "engine/media/VesperFont.h"
#include "platform/win32/WinUser.h"

#include <functional>

using namespace game_tests;

// ---- Changes ----

TEST_F(CStateTest, AnImmediateChangeTakesEffectAtOnceWithoutACapture)
{
    // The state is written straight into the field, which starts no fade and records no previous
    // state, so what the checks below see comes from the SetGameState call alone.
    m_World.m_nGameState = 10;
    m_World.SetGameState(34, 0);
    EXPECT_EQ(m_World.m_nGameState, 34);
    EXPECT_EQ(m_World.m_nPreviousGameState, 10);
    EXPECT_EQ(m_World.m_nPendingGameState, 0);
    // State 7 has no screen of its own, so this Render can only show whether the immediate change
    // left a captured screen behind. A ratio of 0 means that there is none to fade.
    m_World.m_nGameState = 7;
    m_World.Render();
    EXPECT_EQ(FadeRatio(), 0.0f);
}

TEST_F(CStateTest, ADeferredChangeWaitsForTheEndOfRenderAndCrossFades)
{
    m_World.m_nGameState = 7;
    // With the second argument 1 the call only stores the request: the current state stays 7 and
    // 38 waits in m_nPendingGameState until a Render has finished drawing the old state.
    m_World.SetGameState(38, 1);
    EXPECT_EQ(m_World.m_nGameState, 7);
    EXPECT_EQ(m_World.m_nPendingGameState, 38);
    // Update never applies it; Render captures the screen and changes the state at its end.
    m_World.m_pSharedInfos->m_dFrameDelta = 1.0;
    m_World.Update();
    EXPECT_EQ(m_World.m_nGameState, 7);
    m_World.Render();
    EXPECT_EQ(m_World.m_nGameState, 38);
    EXPECT_EQ(m_World.m_nPreviousGameState, 7);
    EXPECT_EQ(m_World.m_nPendingGameState, 0);
    // The ratio starts at exactly 1 because the capture is taken at the end of this Render, after
    // any fade step of the frame.
    EXPECT_EQ(FadeRatio(), 1.0f);
    // The capture fades out over the new state: 0.075 per frame unit, so 14 frames of 1 unit.
    int frames = 0;
    // The limit of 100 keeps a fade that never ends from hanging the test; it would then fail on
    // the count below.
    while (FadeRatio() > 0.0f && frames < 100)
    {
        Frame(1.0);
        ++frames;
    }
    // 13 frames take off 13 * 0.075 = 0.975 and leave 0.025, so the ratio is still above 0 and a
    // 14th frame is needed.
    EXPECT_EQ(frames, 14);
}

TEST_F(CStateTest, TheLastDeferredRequestOfAFrameWins)
{
    m_World.m_nGameState = 7;
    m_World.SetGameState(12, 1);
    // There is one pending field and no queue, so 16 overwrites 12. State 12 is never entered,
    // which is why the previous state is 7 afterwards and not 12.
    m_World.SetGameState(16, 1);
    m_World.Render();
    EXPECT_EQ(m_World.m_nGameState, 16);
    EXPECT_EQ(m_World.m_nPreviousGameState, 7);
}

TEST_F(CStateTest, EveryChangeClearsTheBusyResultsAndTheClickFlags)
{
    SSharedInfos* si = m_World.m_pSharedInfos;
    // Both kinds of change are tried with no Render in between, so in the deferred pass the flags
    // must be cleared by the request itself and not when the state is applied later.
    for (uint8_t deferred : {0, 1})
    {
        m_World.m_nLevelBusy = 3;
        m_World.m_nCloseUpBusy = 3;
        // The flags are set again in each pass, otherwise the second pass would find them already
        // cleared by the first and prove nothing.
        si->m_MousePressed[0] = si->m_MouseReleased[0] = 1;
        si->m_MousePressed[1] = 1;
        m_World.SetGameState(33, deferred);
        EXPECT_EQ(m_World.m_nLevelBusy, 0);
        EXPECT_EQ(m_World.m_nCloseUpBusy, 0);
        EXPECT_EQ(si->m_MousePressed[0], 0);
        EXPECT_EQ(si->m_MouseReleased[0], 0);
        EXPECT_EQ(si->m_MousePressed[1], 1); // only the left button's
    }
}

TEST_F(CStateTest, CtrlMakesEveryChangeImmediateOnlyForTheDeveloper)
{
    win32_test::SetKeyDown(VK_CONTROL, true);
    m_World.m_nGameState = 7;
    // The control case: the key is down but m_bDeveloper is not set, so the request is deferred
    // like any other and the state stays 7.
    m_World.SetGameState(12, 1);
    EXPECT_EQ(m_World.m_nGameState, 7) << "Ctrl alone changes nothing";
    m_World.GameState()->m_bDeveloper = 1;
    m_World.SetGameState(16, 1);
    EXPECT_EQ(m_World.m_nGameState, 16);
    // Drops any request still waiting from the first call. Otherwise Render could apply 12 with a
    // capture, and the ratio would no longer speak for the immediate change.
    m_World.m_nPendingGameState = 0;
    m_World.Render();
    EXPECT_EQ(FadeRatio(), 0.0f) << "no cross-fade";
}

TEST_F(CStateTest, APendingStateOfZeroIsNeverApplied)
{
    m_World.m_nGameState = 7;
    // 0 in the pending field means that nothing is requested, so a deferred request for state 0
    // cannot be told from none: Render takes no capture and keeps state 7.
    m_World.SetGameState(0, 1);
    m_World.Render();
    EXPECT_EQ(m_World.m_nGameState, 7);
    EXPECT_EQ(FadeRatio(), 0.0f);
    // Called directly as well, so that the rule is shown to hold in ApplyPendingState itself and
    // not just in a check that Render makes before it.
    m_World.ApplyPendingState();
    EXPECT_EQ(m_World.m_nGameState, 7);
}

TEST_F(CStateTest, StatesThatDoNotExistRunOnlyTheCommonSteps)
{
    AddLevel();
    // The values are gaps in the numbering (0, 7, 38) and numbers outside it on both sides (-1,
    // 1000). For each, the dispatch must fall through without asking a component for anything and
    // without changing the state.
    for (int32_t state : {0, 7, 38, -1, 1000})
    {
        m_World.m_nGameState = state;
        Journal().clear();
        Frame();
        EXPECT_TRUE(Journal().empty()) << state << ": " << (Journal().empty() ? "" : Journal()[0]);
        EXPECT_EQ(m_World.m_nGameState, state);
    }
    // The level start is a common step.
    m_World.m_nGameState = 7;
    // 0 is a valid level index, the first level, and not the mark for no level; an idle world
    // hands -1 to EnterLevel, as the LevelEntryWithoutPopup row shows.
    m_World.m_nPendingLevel = 0;
    Frame();
    EXPECT_EQ(Journal(), std::vector<std::string>{"background ShuffleLoadingMirrors"});
    EXPECT_EQ(m_World.m_nGameState, 26);
}

TEST_F(CStateTest, ThePendingLevelWaitsForTheFadeAndForNoOtherChange)
{
    m_World.m_nPendingLevel = 0;
    m_World.m_nGameState = 7;
    // The fade stands half way, so even a step of 0.075 for the one frame unit leaves it running
    // and the level start has to hold back.
    m_World.m_pScreenshot->m_fRatio = 0.5f;
    m_World.m_pSharedInfos->m_dFrameDelta = 1.0;
    m_World.Update();
    EXPECT_EQ(m_World.m_nPendingGameState, 0);
    EndFade();
    // With the fade over, the other condition is tested alone: a request for 12 is already
    // waiting, and the level start must not overwrite it with 26.
    m_World.SetGameState(12, 1);
    m_World.Update();
    EXPECT_EQ(m_World.m_nPendingGameState, 12);
    // States 26 to 32 belong to the level start and its popups. The pending level is still set
    // while they run, so without this exception they would send the game back to 26 again and
    // again.
    for (int32_t loading = 26; loading <= 32; ++loading)
    {
        // Cleared in each pass, because the state handled before may have requested its own next
        // state, and a request that is already waiting would by itself hold back the level start.
        m_World.m_nPendingGameState = 0;
        m_World.m_nGameState = loading;
        m_World.m_pIntroPopup->Reset();
        m_World.Update();
        // Compared with 26 and not with 0, since these states may rightly ask for another one:
        // state 26, for example, leads on to 30 when there is no intro.
        EXPECT_NE(m_World.m_nPendingGameState, 26) << loading;
    }
}

// ---- Each state's Update and Render ----

namespace
{
// One row of the dispatch table: a state, an optional change to the default fixture, and what a
// single frame must do from there.
struct SDispatchCase
{
    const char* m_szName;
    int32_t m_nState;
    // May be null, which means the fixture's defaults. It takes the base class because
    // CDispatchTest is declared further down; As() casts back to it.
    std::function<void(CStateTest&)> m_Setup;
    // Compared as a whole and in order, so a call that is added, dropped or moved fails the row.
    // Entries from Update come before those from Render.
    std::vector<std::string> m_Expected; // the journal of one frame
    int32_t m_nNextState;                // the state after the frame
};

// GoogleTest finds this overload through the argument's type and prints the case name; without it,
// a failing row would be shown as a dump of the struct's bytes.
void PrintTo(const SDispatchCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

class CDispatchTest : public CStateTest, public ::testing::WithParamInterface<SDispatchCase>
{
  public:
    // The test's access to the fixture for the setups.
    CHiddenObjectsWorld& World()
    {
        return m_World;
    }
    CFakeMenus& Menus()
    {
        return *m_pMenus;
    }
    CFakeBackground& Background()
    {
        return *m_pBackground;
    }
    CFakeLayeredMenu& Intro()
    {
        return *m_pIntro;
    }
    CFakeLayeredMenu& Outro()
    {
        return *m_pOutro;
    }
    CFakeTimer& Timer()
    {
        return *m_pTimer;
    }
    // Adds a level when the fixture has none yet, so a setup can call this for its effect alone,
    // as the timed-mode row does, or go on to change the level it returns.
    CFakeLevel& Level()
    {
        return m_pLevel ? *m_pLevel : *AddLevel();
    }
};

// The cast is unchecked. It holds because the setups are run only by the CDispatchTest body, which
// passes itself; calling one from a plain CStateTest would be undefined behaviour.
CDispatchTest& As(CStateTest& test)
{
    return static_cast<CDispatchTest&>(test);
}

// The playing frame of a level with one close-up, as the fakes see it.
const std::vector<std::string> kPlayingUpdate = {
    "closeup 0 UpdateCloseUp", "level IsBusy",       "level Update",     "particules Update",
    "toolbar Update",          "hint UpdateSparkle", "hint UpdateTimer",
};
// The particles are drawn in two passes that together cover every mask bit once: 4 before the
// toolbar and -5, which is ~4, after the close-up. Keep the popup question as the last entry,
// because the busy row cuts it off with end() - 1.
const std::vector<std::string> kPlayingRender = {
    "level Render",          "particules mask 4",     "hint RenderSparkle",
    "toolbar RenderFrame",   "toolbar RenderObjects", "toolbar RenderMenubarBackground",
    "toolbar RenderMenubar", "hint RenderTimer",      "closeup 0 RenderCloseUp",
    "particules mask -5",    "ShowIngamePopup 31",
};

// The first list is taken by value, so the shared playing lists stay unchanged when a row extends
// them.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The table must stay below kPlayingUpdate and kPlayingRender: objects of one source file are
// initialised in order, and the rows copy those lists when they are built. No fade runs and no
// level is pending unless a setup says so.
const SDispatchCase kDispatchCases[] = {
    {"Logo1WaitsForItsTimer",
     1,
     nullptr,
     {"background StepLogoTimerRestart", "background ShowLogo 1", "background RenderLogo"},
     1},
    {"Logo1GoesToTheNextNamedLogo",
     1,
     [](CStateTest& t) { As(t).Background().m_dwTimer = 1; },
     {"background StepLogoTimerRestart", "background ShowLogo 1", "background RenderLogo"},
     2},
    {"Logo2GoesToLogo3",
     2,
     [](CStateTest& t) { As(t).Background().m_dwTimer = 1; },
     {"background StepLogoTimerRestart", "background ShowLogo 2", "background RenderLogo"},
     3},
    {"Logo3WithoutLogo4GoesToTheMenuFade",
     3,
     [](CStateTest& t) {
         // A timer answer of 1 ends the logo in this frame; the logo is still drawn once before
         // the state changes.
         As(t).Background().m_dwTimer = 1;
         // An empty name marks a logo that is not there. Index 3 is logo 4, so logo 3 skips state
         // 4 and goes straight to 5.
         As(t).World().GameState()->m_szLogoNames[3][0] = 0;
     },
     {"background StepLogoTimerRestart", "background ShowLogo 3", "background RenderLogo"},
     5},
    {"Logo4TimerWithoutRestart",
     4,
     [](CStateTest& t) { As(t).Background().m_dwTimer = 1; },
     {"background StepLogoTimer", "background ShowLogo 4", "background RenderLogo"},
     5},
    {"FadeToMenuWaitsForTheFade",
     5,
     [](CStateTest& t) { As(t).World().m_pScreenshot->m_fRatio = 0.5f; },
     {"background black 255"},
     5},
    {"FadeToMenuOpensTheMenuAtOnce", 5, nullptr, {"background black 255"}, 6},
    {"OpenMenuShowsTheIntroMenu",
     6,
     nullptr,
     {"background FreeLogo", "background black 255", "host 14", "intro LoadMeshes", "intro ResetAnimation", "host 15"},
     8},
    {"OpenMenuShowsTheOutroMenuAfterAFinishedGame",
     6,
     [](CStateTest& t) { As(t).World().GameState()->m_Profiles[1][0].m_bDateSet = 1; },
     {"background FreeLogo", "background black 255", "host 14", "outro LoadMeshes", "outro ResetAnimation", "host 15"},
     8},
    {"FlyInWaits",
     8,
     [](CStateTest& t) { As(t).World().m_pLayeredMenu = &As(t).Intro(); },
     {"intro StepSlow", "intro EaseIn"},
     8},
    {"FlyInEndsInTheSettle",
     8,
     [](CStateTest& t) {
         // State 6 normally picks the layered menu. The row starts in state 8 directly, so the
         // setup has to set the pointer itself.
         As(t).World().m_pLayeredMenu = &As(t).Intro();
         // The answer 1 ends the fly-in, and the frame that ends it draws with RenderSlide where
         // the waiting row above draws with EaseIn.
         As(t).Intro().m_dwStep = 1;
     },
     {"intro StepSlow", "intro RenderSlide"},
     9},
    {"SettleEndsInTheMainMenu",
     9,
     [](CStateTest& t) {
         As(t).World().m_pLayeredMenu = &As(t).Intro();
         // The last settle frame already asks for the same drawing as state 10, main menu items
         // included, so the menu does not first appear one frame later.
         As(t).Intro().m_dwStep = 1;
     },
     {"intro StepFast", "intro RenderFromCamera 10", "ingame 485", "ingame render", "menus Update", "menus Render"},
     10},
    {"MainMenuWithoutRequest",
     10,
     [](CStateTest& t) { As(t).World().m_pLayeredMenu = &As(t).Intro(); },
     {"intro RenderFromCamera 10", "ingame 485", "ingame render", "menus Update", "menus Render"},
     10},
    {"MainMenuMoreGames",
     10,
     [](CStateTest& t) { As(t).Menus().m_nNextRequest = 6; },
     {"ingame 485", "ingame render", "menus Update", "menus Render"},
     12},
    {"MainMenuNewNormalGame",
     10,
     [](CStateTest& t) { As(t).Menus().m_nNextRequest = 8; },
     {"ingame 485", "ingame render", "menus Update", "menus Render", "NewGame 0"},
     10},
    {"MainMenuContinueNormalGame",
     10,
     [](CStateTest& t) { As(t).Menus().m_nNextRequest = 9; },
     {"ingame 485", "ingame render", "menus Update", "menus Render", "ContinueGame 0"},
     10},
    {"MainMenuNewTimedGame",
     10,
     [](CStateTest& t) { As(t).Menus().m_nNextRequest = 10; },
     {"ingame 485", "ingame render", "menus Update", "menus Render", "NewGame 1"},
     10},
    {"MainMenuContinueTimedGame",
     10,
     [](CStateTest& t) { As(t).Menus().m_nNextRequest = 11; },
     {"ingame 485", "ingame render", "menus Update", "menus Render", "ContinueGame 1"},
     10},
    {"MainMenuMoreBonus",
     10,
     [](CStateTest& t) { As(t).Menus().m_nNextRequest = 12; },
     {"ingame 485", "ingame render", "menus Update", "menus Render", "ShowMoreBonus"},
     14},
    {"MainMenuCredits",
     10,
     [](CStateTest& t) { As(t).Menus().m_nNextRequest = 39; },
     {"ingame 485", "ingame render", "menus Update", "menus Render"},
     16},
    {"MainMenuLegals",
     10,
     [](CStateTest& t) { As(t).Menus().m_nNextRequest = 40; },
     {"ingame 485", "ingame render", "menus Update", "menus Render"},
     18},
    {"MainMenuWebSiteButton",
     10,
     [](CStateTest& t) { As(t).Menus().m_dwIngameHit = 21; },
     {"ingame 485", "ingame render", "menus Update", "menus Render", "click", "RequestUrl"},
     10},
    {"MainMenuButtonIgnoredWithARequest",
     10,
     [](CStateTest& t) {
         As(t).Menus().m_dwIngameHit = 27;
         // A button hit and a menu request fall into the same frame. The request wins: NewGame is
         // called, and the hit leaves neither a click nor any action of its own.
         As(t).Menus().m_nNextRequest = 8;
     },
     {"ingame 485", "ingame render", "menus Update", "menus Render", "NewGame 0"},
     10},
    {"LanguageReloadFallsBackAndReturns",
     11,
     [](CStateTest& t) {
         // State 11 goes back to the previous state when it is done. Writing m_nGameState directly
         // records none, so the setup has to supply the 10.
         As(t).World().m_nPreviousGameState = 10;
         As(t).World().m_nWantedLanguage = 3;
     },
     {"background black 255"},
     10},
    {"MoreGamesLoadingFallsBackToTheMenu",
     12,
     nullptr,
     {"background overlays 1000", "host 14", "CreateMoreGames 0", "CreateMoreGames 0", "host 15"},
     10},
    {"MoreBonusLoadingTriesThreeLanguages",
     14,
     nullptr,
     {"background overlays 1000", "CreateMoreBonus 0", "CreateMoreBonus 0", "CreateMoreBonus 12"},
     10},
    {"MoreGamesClose", 13, [](CStateTest& t) { As(t).Menus().m_dwNavHit = 999; }, {"click"}, 10},
    {"MoreBonusClose", 15, [](CStateTest& t) { As(t).Menus().m_dwNavHit = 999; }, {"click", "menus page 0"}, 10},
    {"CreditsLoadingFallsBackToTheMenu",
     16,
     nullptr,
     {"background black 255", "OnWhoisTextEx 0", "OnWhoisTextEx 0"},
     10},
    {"CreditsScroll", 17, nullptr, {"nav 001", "menus RenderCredits", "nav render"}, 17},
    {"CreditsLogoOpensItsAddress",
     17,
     [](CStateTest& t) { As(t).Menus().m_dwCreditsHit = 7; },
     {"RequestUrl", "menus page 3", "nav 001", "menus RenderCredits", "nav render"},
     10},
    {"CreditsLogoWithoutLinks",
     17,
     [](CStateTest& t) {
         As(t).Menus().m_dwCreditsHit = 8;
         // The logo is hit, but with links switched off no address is requested and the credits
         // stay open, unlike the row above, which ends in the main menu.
         As(t).World().GameState()->m_bLinks = 0;
     },
     {"nav 001", "menus RenderCredits", "nav render"},
     17},
    {"CreditsClose",
     17,
     [](CStateTest& t) { As(t).Menus().m_dwNavHit = 999; },
     {"nav 001", "menus RenderCredits", "nav render", "click", "menus FreeCredits"},
     10},
    {"LegalsLoadingFallsBackToTheMenu",
     18,
     nullptr,
     {"background black 255", "host 14", "Load_Legals 0", "Load_Legals 0", "host 15"},
     10},
    {"LegalsClose", 19, [](CStateTest& t) { As(t).Menus().m_dwNavHit = 999; }, {"nav 001", "nav render", "click"}, 10},
    {"EndFadeGoesOnAtOnce", 20, nullptr, {"background black 255"}, 21},
    {"EndSequenceWithoutPopupFliesIn",
     21,
     [](CStateTest& t) { As(t).Intro().m_bShown = 1; },
     {"background black 255", "host 14", "intro Unload", "outro LoadMeshes", "outro ResetAnimation", "host 15",
      "outro EaseOut", "nav render"},
     23},
    {"EndPopupClosedByNext",
     22,
     [](CStateTest& t) {
         As(t).Menus().m_dwNavHit = 997;
         // The outro menu becomes current in state 21, which this row skips, and the fly-in in
         // state 23 needs it.
         As(t).World().m_pLayeredMenu = &As(t).Outro();
     },
     {"nav 010", "click"},
     23},
    {"OutroFlyInWaitsForTheFade",
     23,
     [](CStateTest& t) {
         As(t).World().m_pLayeredMenu = &As(t).Outro();
         As(t).Outro().m_dwStep = 1;
         // The step would answer 1 and end the fly-in, yet StepSlow is missing from the journal:
         // while the fade runs the animation is not even asked to move, so none of it is lost
         // behind the fade.
         As(t).World().m_pScreenshot->m_fRatio = 0.5f;
     },
     {"outro EaseOut"},
     23},
    {"OutroFlyInEnds",
     23,
     [](CStateTest& t) {
         // The same setup as above without the fade: now StepSlow is asked, its answer 1 counts,
         // and the state moves on to 24.
         As(t).World().m_pLayeredMenu = &As(t).Outro();
         As(t).Outro().m_dwStep = 1;
     },
     {"outro StepSlow", "outro RenderSlide"},
     24},
    {"OutroSettleEnds",
     24,
     [](CStateTest& t) {
         As(t).World().m_pLayeredMenu = &As(t).Outro();
         As(t).Outro().m_dwStep = 1;
     },
     {"outro StepFast", "outro RenderFromCamera 00", "nav 001", "nav render"},
     25},
    {"OutroMenuCloseWithoutScoring",
     25,
     [](CStateTest& t) { As(t).Menus().m_dwNavHit = 999; },
     {"click", "menus page 2", "nav 001", "nav render"},
     5},
    {"LevelLoadingWithoutIntroEntersAtOnce", 26, nullptr, {"LevelIntroPopup", "background black 255"}, 30},
    {"LevelLoadingWaitsForTheFade",
     26,
     [](CStateTest& t) { As(t).World().m_pScreenshot->m_fRatio = 0.5f; },
     {"background black 255"},
     26},
    {"LevelIntroWaitsForTheFade",
     27,
     [](CStateTest& t) { As(t).World().m_pScreenshot->m_fRatio = 0.5f; },
     {"background overlays 0001"},
     27},
    {"LevelIntroEndsInTheEntry", 27, nullptr, {"background overlays 0001"}, 28},
    {"LevelEntryEntersThePendingLevel",
     28,
     [](CStateTest& t) { As(t).World().m_nPendingLevel = 0; },
     {"background overlays 0001", "host 14", "EnterLevel 0", "host 15"},
     29},
    {"LevelIntroPopupCountsPlayTime", 29, nullptr, {"nav 010", "nav render"}, 29},
    {"LevelIntroPopupClosedOnceTheFadeIsDone",
     29,
     [](CStateTest& t) { As(t).Menus().m_dwNavHit = 999; },
     {"nav 010", "click", "nav render"},
     33},
    {"LevelIntroPopupClosedDuringTheFadeWaits",
     29,
     [](CStateTest& t) {
         As(t).Menus().m_dwNavHit = 999;
         // The popup takes the hit and clicks, but the change to 33 is held back while the fade
         // runs; with the fade done, the row above leaves in the same frame.
         As(t).World().m_pScreenshot->m_fRatio = 0.5f;
     },
     {"nav 010", "click", "nav render"},
     29},
    {"LevelEntryWithoutPopup", 30, nullptr, {"background overlays 1010", "host 14", "EnterLevel -1", "host 15"}, 33},
    {"IngamePopupClosed",
     31,
     [](CStateTest& t) { As(t).Menus().m_dwNavHit = 999; },
     {"nav 010", "click", "nav render"},
     33},
    {"HintPopupStays", 32, nullptr, {"nav 010", "nav render"}, 32},
    {"Playing", 33, [](CStateTest& t) { As(t).Level(); }, Join(kPlayingUpdate, kPlayingRender), 33},
    {"PlayingWithHiddenHudAndToolbar", 33,
     [](CStateTest& t) {
         // Hiding both removes six entries from the drawing: the toolbar's four, the hint timer
         // and the close-up. Update runs unchanged, and the sparkle, both particle passes and the
         // popup question remain.
         As(t).Level().m_bHudHidden = true;
         As(t).Level().m_bToolbarHidden = true;
     },
     Join(kPlayingUpdate,
          {"level Render", "particules mask 4", "hint RenderSparkle", "particules mask -5", "ShowIngamePopup 31"}),
     33},
    {"PlayingWhileTheLevelIsBusyAsksForNoPopup", 33, [](CStateTest& t) { As(t).Level().m_nBusy = 1; },
     Join(kPlayingUpdate, {kPlayingRender.begin(), kPlayingRender.end() - 1}), 33},
    {"PlayingStartsTheLevelsTutorial", 33,
     [](CStateTest& t) {
         // The tutorial starts after the whole frame has been drawn, so its entry follows the
         // popup question. The next row repeats this with the mode changed to bonus, where the
         // level's tutorial is ignored.
         As(t).Level().m_dwTutorial = 2;
         As(t).World().GameState()->m_dwMode = GAME_MODE_NORMAL;
     },
     Join(kPlayingUpdate, Join(kPlayingRender, {"StartTutorial 2"})), 37},
    {"PlayingInBonusModeStartsNoTutorial", 33,
     [](CStateTest& t) {
         As(t).Level().m_dwTutorial = 2;
         As(t).World().GameState()->m_dwMode = GAME_MODE_BONUS;
     },
     Join(kPlayingUpdate, kPlayingRender), 33},
    {"PlayingTimedModeRunsOutOfTime",
     33,
     [](CStateTest& t) {
         // Called only to add the level; the row changes nothing in it.
         As(t).Level();
         As(t).World().GameState()->m_dwMode = GAME_MODE_TIMED;
         // The answer 2 means that the time has run out. OnTimeUp comes at the end of Update, and
         // the frame is still drawn in full, now with the timer's own drawing after the first
         // particle pass.
         As(t).Timer().m_dwAnswer = 2;
     },
     {"closeup 0 UpdateCloseUp",
      "level IsBusy",
      "level Update",
      "particules Update",
      "toolbar Update",
      "hint UpdateSparkle",
      "hint UpdateTimer",
      "timer UpdateTimer",
      "OnTimeUp",
      "level Render",
      "particules mask 4",
      "timer Render",
      "ingame render",
      "hint RenderSparkle",
      "toolbar RenderFrame",
      "toolbar RenderObjects",
      "toolbar RenderMenubarBackground",
      "toolbar RenderMenubar",
      "hint RenderTimer",
      "closeup 0 RenderCloseUp",
      "particules mask -5",
      "ShowIngamePopup 31"},
     33},
    {"LevelMenuNext",
     34,
     [](CStateTest& t) {
         As(t).Level();
         As(t).Menus().m_dwNavHit = 997;
     },
     {"nav 010", "click", "background black 255", "level RenderLevelMenu", "nav render"},
     33},
    {"PenaltyCountsDown",
     35,
     [](CStateTest& t) { As(t).World().m_fPenaltyCountdown = 5.0f; },
     {"background penalty"},
     35},
    {"PenaltyEnds", 35, [](CStateTest& t) { As(t).World().m_fPenaltyCountdown = 0.5f; }, {"background penalty"}, 33},
    {"PauseDimsAndShowsTheMenus",
     36,
     nullptr,
     {"background black 255", "background black 128", "menus Update", "menus Render"},
     36},
    {"PauseMoreBonus",
     36,
     [](CStateTest& t) { As(t).Menus().m_nNextRequest = 12; },
     {"background black 255", "background black 128", "menus Update", "menus Render", "ShowMoreBonus"},
     14},
    {"TutorialClosedMarksItDone",
     37,
     [](CStateTest& t) {
         As(t).Level().m_dwTutorial = 1;
         As(t).World().GameState()->m_dwMode = GAME_MODE_NORMAL;
         // The level's one tutorial step: nothing before it.
         As(t).World().GameState()->m_dwTutorialStep = 0;
         // The table sees only the journal and the next state; that the tutorial is really marked
         // as done is checked in TheClosedTutorialIsMarkedDoneInTheCurrentRecord.
         As(t).Menus().m_dwNavHit = 999;
     },
     {"nav 001", "click", "level RenderTutorialStep"},
     33},
};

} // namespace

TEST_P(CDispatchTest, AsksItsComponentsAndLeadsOn)
{
    const SDispatchCase& c = GetParam();
    // Set directly and before the setup, so no capture starts a fade that would hold the state
    // back, and a setup can still build on the state.
    m_World.m_nGameState = c.m_nState;
    if (c.m_Setup)
        c.m_Setup(*this);
    // The setup may leave entries of its own, for example by adding a level; the journal must hold
    // just the one frame.
    Journal().clear();
    Frame();
    EXPECT_EQ(Journal(), c.m_Expected);
    EXPECT_EQ(m_World.m_nGameState, c.m_nNextState);
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters and digits only, or GoogleTest refuses the suite.
INSTANTIATE_TEST_SUITE_P(GameStates, CDispatchTest, ::testing::ValuesIn(kDispatchCases),
                         [](const ::testing::TestParamInfo<SDispatchCase>& info) { return info.param.m_szName; });

TEST_F(CStateTest, TheClosedTutorialIsMarkedDoneInTheCurrentRecord)
{
    AddLevel()->m_dwTutorial = 1;
    SGameState* gs = m_World.GameState();
    gs->m_dwMode = GAME_MODE_TIMED;
    // Slot 2 and tutorial 1 differ from 0, so a mark written to the first record or the first
    // entry by mistake would be noticed.
    gs->m_nPlayerSlot = 2;
    m_World.m_nGameState = 37;
    m_pMenus->m_dwNavHit = 999;
    Frame();
    EXPECT_EQ(gs->m_Profiles[1][2].m_TutorialDone[1], 1);
    // The same slot in the other mode's record stays unmarked: progress is kept apart for each
    // mode.
    EXPECT_EQ(gs->m_Profiles[0][2].m_TutorialDone[1], 0);
}

TEST_F(CStateTest, ThePenaltyEndResetsTheMisclickSeries)
{
    m_World.m_nGameState = 35;
    // Less than one frame takes off, so the penalty ends within the single Frame below.
    m_World.m_fPenaltyCountdown = 0.5f;
    m_World.m_nMisclickCount = 3;
    m_World.m_fTimeSinceMiss = 2.0f;
    Frame();
    // The series starts again at 1, not at 0, and the countdown is set to exactly 0, with no
    // negative rest from the last step.
    EXPECT_EQ(m_World.m_nMisclickCount, 1);
    EXPECT_EQ(m_World.m_fPenaltyCountdown, 0.0f);
    EXPECT_EQ(m_World.m_fTimeSinceMiss, 30.0f);
}

// ---- Focus ----

TEST_F(CStateTest, LosingTheFocusWhilePlayingPausesOnce)
{
    AddLevel();
    SSharedInfos* si = m_World.m_pSharedInfos;
    m_World.m_nGameState = 33;
    si->m_bHasFocus = 0;
    Frame();
    Frame();
    // Two frames pass without focus but only one Pause is noted: the pause hangs on the loss of
    // the focus, not on its absence. Without that rule the game would pause anew in each frame.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Pause"), 1);
    // Back and lost again while paused: nothing more.
    si->m_bHasFocus = 1;
    // The paused state is put in place by hand, and the frame with the focus back gives the next
    // loss something to be noticed against.
    m_World.m_nGameState = 36;
    Frame();
    si->m_bHasFocus = 0;
    Journal().clear();
    Frame();
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Pause"), 0);
}

TEST_F(CStateTest, UnfocusedWithoutAFadeNothingMovesAndTheScreenIsBlack)
{
    AddLevel();
    SSharedInfos* si = m_World.m_pSharedInfos;
    m_World.m_nGameState = 36;
    si->m_bHasFocus = 0;
    // Starts at 0 so that any share of the 5 frame units set below would show up in it.
    m_World.m_fTimeSinceMiss = 0.0f;
    si->m_dFrameDelta = 5.0;
    m_World.Update();
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(m_World.m_fTimeSinceMiss, 0.0f) << "no time gathers";
    // The clock restarted: the delta is the time since the last reading, not the one the test set.
    EXPECT_LT(si->m_dFrameDelta, 5.0);
    m_World.Render();
    // Reads the last two entries, so the journal must hold at least two. State 36 with focus ends
    // in the menus' drawing; two full blacks at the end show that none of it stays visible.
    const std::vector<std::string> tail(Journal().end() - 2, Journal().end());
    EXPECT_EQ(tail, (std::vector<std::string>{"background black 255", "background black 255"}));
}

TEST_F(CStateTest, UnfocusedDuringAFadeTheFrameGoesOn)
{
    AddLevel();
    SSharedInfos* si = m_World.m_pSharedInfos;
    m_World.m_nGameState = 33;
    si->m_bHasFocus = 0;
    // The running fade is the one difference from the test above that matters: a cross-fade must
    // be able to finish without the focus, so Update still reaches the level.
    m_World.m_pScreenshot->m_fRatio = 0.5f;
    si->m_dFrameDelta = 1.0;
    m_World.Update();
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "level Update"), Journal().end());
}

// ---- Parallax ----

TEST_F(CStateTest, TheParallaxFollowsThePointerAndStaysInRange)
{
    SSharedInfos* si = m_World.m_pSharedInfos;
    SGameState* gs = m_World.GameState();
    m_World.m_pLayeredMenu = m_pIntro;
    const struct
    {
        // The pointer is measured from the middle of a 1024 x 768 screen and reversed: px = 1 - x
        // / 512 and py = 1 - y / 384. So (256, 576) gives 0.5 and -0.5, while (-500, 2000) would
        // give about 1.98 and -4.21 and is held at 1 and -1.
        float x, y, px, py;
    } cases[] = {{512, 384, 0, 0}, {0, 0, 1, 1}, {1024, 768, -1, -1}, {256, 576, 0.5f, -0.5f}, {-500, 2000, 1, -1}};
    for (const auto& c : cases)
    {
        si->m_fMouseX = c.x;
        si->m_fMouseY = c.y;
        m_World.ComputeParallax(true);
        EXPECT_FLOAT_EQ(gs->m_vMenuParallax[0], c.px) << c.x;
        EXPECT_FLOAT_EQ(gs->m_vMenuParallax[1], c.py) << c.y;
        EXPECT_EQ(gs->m_vMenuParallax[2], 0.0f);
        EXPECT_EQ(m_pIntro->m_vCamera[0], gs->m_vMenuParallax[0]);
    }
    // 9 lies outside the range of -1 to 1, so it cannot come from the parallax; if it survives,
    // the call with false did not touch the menu's camera.
    m_pIntro->m_vCamera[0] = 9.0f;
    m_World.ComputeParallax(false);
    EXPECT_EQ(m_pIntro->m_vCamera[0], 9.0f);
}

// ---- The developer overlay ----

namespace
{
// A font that notes the texts it is asked to draw.
class CNoteFont : public CVesperFont
{
  public:
    using CVesperFont::CVesperFont;
    // Draws nothing and returns the position it was given. The coordinates are cut to whole
    // numbers for the journal, so fractions do not show in the expected texts.
    D3DVECTOR RenderText(const char16_t* text, const D3DVECTOR& position, uint32_t, uint32_t, float, float,
                         const float*, const void*, uint32_t) override
    {
        Note("text " + Utf16ToUtf8(text) + " at " + std::to_string(static_cast<int>(position.x)) + "," +
             std::to_string(static_cast<int>(position.y)));
        return position;
    }
};

class CStepLevel : public CFakeLevel
{
  public:
    using CFakeLevel::CFakeLevel;
    // Every index below m_dwSceneValue yields the same zeroed parameter and any other yields null,
    // so a level can claim several steps without having data for them.
    SLevelParam* GetParam(uint32_t index) override
    {
        return index < m_dwSceneValue ? &m_Param : nullptr;
    }
    SLevelParam m_Param{};
};
} // namespace

TEST_F(CStateTest, TheDeveloperOverlayNamesTheItemKindOnlyForItemModes)
{
    SSharedInfos* si = m_World.m_pSharedInfos;
    m_World.m_pFont = new CNoteFont(si, m_World.m_p3DEngine);
    m_World.m_GameFontSize[0] = m_World.m_GameFontSize[1] = 30;
    SGameState* gs = m_World.GameState();
    gs->m_bDeveloper = gs->m_bDeveloperOverlay = 1;
    auto* level = new CStepLevel(si, 0);
    level->m_dwSceneValue = 3;
    // Level and parameter are stored from 0 and shown from 1: level 0 with parameter 1 reads "lvl
    // 1 - param 2".
    level->m_dwCurrentParam = 1;
    m_World.m_ppLevels = new CLevel* [1] { level };
    m_World.m_dwLevelCount = 1;
    m_World.m_nCurrentLevel = 0;
    // For a hidden-objects level the text ends in the mode, as a short name for 2 and 4 and as a
    // plain number for 7 and 14. Another kind of level shows its own name, so mode 14 appears as
    // SLIDING in the last row.
    const struct
    {
        uint32_t kind, mode;
        const char* text;
    } cases[] = {
        {SCENE_KIND_LEVEL_HIDDEN_OBJECTS, 2, "text lvl 1 - param 2 - CO at 0,0"},
        {SCENE_KIND_LEVEL_HIDDEN_OBJECTS, 4, "text lvl 1 - param 2 - BT at 0,0"},
        {SCENE_KIND_LEVEL_HIDDEN_OBJECTS, 7, "text lvl 1 - param 2 - 7 at 0,0"},
        {SCENE_KIND_LEVEL_HIDDEN_OBJECTS, 14, "text lvl 1 - param 2 - 14 at 0,0"},
        {SCENE_KIND_LEVEL_SLIDING, 14, "text lvl 1 - param 2 - SLIDING at 0,0"},
    };
    for (const auto& c : cases)
    {
        level->m_dwKind = c.kind;
        level->m_dwMode = c.mode;
        m_World.m_nGameState = 33;
        Journal().clear();
        m_World.Render();
        // Stops the test here, because back() on an empty journal is undefined.
        ASSERT_FALSE(Journal().empty());
        // The overlay has to be the last entry: it is drawn after everything else, so nothing
        // covers it.
        EXPECT_EQ(Journal().back(), c.text);
    }
    // Outside play, or without the overlay flag, nothing is written.
    m_World.m_nGameState = 34;
    Journal().clear();
    m_World.Render();
    EXPECT_TRUE(Journal().empty() || Journal().back().rfind("text", 0) != 0);
}

TEST_F(CStateTest, TheAllLevelsOverlayListsEveryLevelInThreeColumns)
{
    SSharedInfos* si = m_World.m_pSharedInfos;
    m_World.m_pFont = new CNoteFont(si, m_World.m_p3DEngine);
    m_World.m_GameFontSize[0] = m_World.m_GameFontSize[1] = 100;
    SGameState* gs = m_World.GameState();
    gs->m_bDeveloper = gs->m_bDeveloperOverlay = gs->m_bDeveloperAllLevels = 1;
    m_World.m_ppLevels = new CLevel*[3];
    for (uint16_t i = 0; i < 3; ++i)
    {
        auto* level = new CStepLevel(si, i);
        level->m_dwSceneValue = 2;
        // The middle level is of another kind, so the list shows both forms of the ending: the
        // mode's text for hidden objects and the kind's name for the other.
        level->m_dwKind = i == 1 ? SCENE_KIND_LEVEL_MATCH3 : SCENE_KIND_LEVEL_HIDDEN_OBJECTS;
        m_World.m_ppLevels[i] = level;
    }
    m_World.m_dwLevelCount = 3;
    m_World.m_nCurrentLevel = 1;
    m_World.m_nGameState = 33;
    Journal().clear();
    m_World.Render();
    // The three lines must be the last things drawn. The star marks the current level, index 1,
    // and "1/2" is the current parameter counted from 1 over the m_dwSceneValue of 2.
    const std::vector<std::string> last(Journal().end() - 3, Journal().end());
    EXPECT_EQ(last, (std::vector<std::string>{"text lvl 1 - param 1/2 - Vyx at 81,0",
                                              "text * lvl 2 - param 1/2 - MATCH3 at 389,0",
                                              "text lvl 3 - param 1/2 - Vyx at 389,77"}));
}
