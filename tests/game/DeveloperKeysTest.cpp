// The developer hot keys and the solve action on the recording fakes: each key's effect with the developer
// switch, nothing at all without it, nothing after a long step; F9 and F11 around a saved game that loads or is
// refused; the item a close-up waits for.
#include "GameFakes.h"

#include "engine/media/StringsManager.h"
#include "game/ProfileRecord.h"
#include "game/interface/Toolbar.h"
#include "platform/win32/WinUser.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <functional>

using namespace game_tests;

namespace
{
// Sends developer keys to the world as key messages and calls its solve and item functions
// directly, then compares the game state, the pending state and the journal of calls the fakes
// note. Keys whose effect shows after one press are rows of a table run by one parameterised test;
// saving, reloading and the sweep without the switch have tests of their own. SetUp turns the
// developer switch on and directs saves to a temporary folder, so a test that wants the switch off
// must clear it. The state of Ctrl and Shift lives outside the fixture and has to be released
// after each test.
class CDeveloperKeysTest : public CStateTest
{
  protected:
    void SetUp() override
    {
        CStateTest::SetUp();
        // Saves go below the temporary folder. The two names given to SetResourceMode return as
        // folders in the path that the refused-save test writes, so they must change together.
        m_Env.Set("XDG_DATA_HOME", m_Home.Host("").c_str());
        m_World.SetResourceMode(0x2422, u"Vyx Adventure", u"Grimholt", u"", 0);
        ASSERT_EQ(m_World.LoadStringsManager(), eOK);
        ASSERT_EQ(AddLevel()->AllocParams(1), eOK);
        // Each record of each mode gets a level time array with one entry, for level 0, so tests
        // can pick any mode and slot before a key finishes, saves or loads a game.
        for (auto& mode : State().m_Profiles)
            for (SProfileData& record : mode)
                record.m_pLevelTimes = new SLevelTime[1]{kNoTime};
        State().m_bDeveloper = 1;
        // Drops what the setup itself noted; the tests compare the journal as a whole.
        Journal().clear();
    }
    void TearDown() override
    {
        // Tests leave these keys down when they end. A Ctrl still held would turn the next test's
        // F9 into a reload without a save.
        for (int key : {VK_CONTROL, VK_SHIFT})
            win32_test::SetKeyDown(key, false);
        CStateTest::TearDown();
    }
    SGameState& State()
    {
        return *m_World.GameState();
    }
    // Sends only the key-down message. Modifiers are not part of it: a test that wants Ctrl or
    // Shift sets them through win32_test::SetKeyDown first.
    RESULT Key(WPARAM key)
    {
        MSG message{};
        message.message = WM_KEYDOWN;
        message.wParam = key;
        return m_World.OnMessage(&message);
    }

  public:
    // Public because the setup functions in the table are not members; the F5 row sets the level's
    // tutorial through it.
    CFakeLevel& Level()
    {
        return *m_pLevel;
    }

  protected:
    CTempFolder m_Home;
    // Declared after m_Home and so destroyed before it: the variable's scope ends while the folder
    // object still exists.
    CScopedEnv m_Env;
};

struct SKeyCase
{
    const char* m_szName;
    WPARAM m_Key;
    // May be null. It runs after the test has put the world in state 10, so a state set here wins.
    std::function<void(CDeveloperKeysTest&, CHiddenObjectsWorld&)> m_Setup;
    // The complete list of noted calls in order; an empty list demands that the key causes none.
    std::vector<std::string> m_Journal;
    // May be null where the journal alone tells the result.
    std::function<void(CHiddenObjectsWorld&)> m_Check;
};
} // namespace

namespace
{
// Returns a setup that holds the key down. The key is captured by value, since the setup runs long
// after this call has returned.
const auto held = [](int key) {
    return [key](CDeveloperKeysTest&, CHiddenObjectsWorld&) { win32_test::SetKeyDown(key, true); };
};
const auto inState = [](int32_t state) {
    return [state](CDeveloperKeysTest&, CHiddenObjectsWorld& w) { w.m_nGameState = state; };
};
const SKeyCase kKeyCases[] = {
    {"EscapeSkipsALogo",
     VK_ESCAPE,
     inState(1),
     {},
     [](CHiddenObjectsWorld& w) { EXPECT_EQ(w.m_nPendingGameState, 2); }},
    {"EscapeAfterTheLastLogo",
     VK_ESCAPE,
     inState(4),
     {},
     [](CHiddenObjectsWorld& w) { EXPECT_EQ(w.m_nPendingGameState, 5); }},
    {"EscapeInTheMenusIsTheirBack",
     VK_ESCAPE,
     [](CDeveloperKeysTest&, CHiddenObjectsWorld& w) {
         // Page 5 differs from the page 1 expected in the journal, so the row shows that Escape
         // moved the menus while the state stayed the same.
         w.m_nGameState = GAME_STATE_MAIN_MENU;
         w.m_pMenus->m_nCurrentPage = 5;
     },
     {"menus page 1"},
     [](CHiddenObjectsWorld& w) { EXPECT_EQ(w.m_nGameState, GAME_STATE_MAIN_MENU); }},
    {"EscapeInAPopupDoesNothing",
     VK_ESCAPE,
     inState(31),
     {},
     [](CHiddenObjectsWorld& w) { EXPECT_EQ(w.m_nGameState, 31); }},
    {"EscapeWhilePlayingReturnsToTheMenu",
     VK_ESCAPE,
     inState(33),
     {"ReturnToMainMenu", "menus page 0"},
     [](CHiddenObjectsWorld& w) {
         // Unlike the logo rows, where Escape only sets the pending state, the state itself has
         // changed here and nothing is left pending.
         EXPECT_EQ(w.m_nGameState, 5) << "at once";
         EXPECT_EQ(w.m_nPendingGameState, 0);
     }},
    {"CtrlEscapeNeverLeavesStateZero",
     VK_ESCAPE,
     [](CDeveloperKeysTest&, CHiddenObjectsWorld& w) {
         w.m_nGameState = 33;
         win32_test::SetKeyDown(VK_CONTROL, true);
     },
     {"ReturnToMainMenu", "menus page 0"},
     [](CHiddenObjectsWorld& w) { EXPECT_NE(w.m_nGameState, 0); }},
    {"PageUp", VK_PRIOR, nullptr, {}, [](CHiddenObjectsWorld& w) { EXPECT_EQ(w.m_pToolbar->m_dwHeightMode, 1u); }},
    {"PageDown",
     VK_NEXT,
     [](CDeveloperKeysTest&, CHiddenObjectsWorld& w) { w.m_pToolbar->SetHeightMode(1); },
     {},
     [](CHiddenObjectsWorld& w) { EXPECT_EQ(w.m_pToolbar->m_dwHeightMode, 0u); }},
    {"NumpadZeroAsksForTheWantedLanguage",
     VK_NUMPAD0,
     [](CDeveloperKeysTest&, CHiddenObjectsWorld& w) {
         // Both the wanted language and Ctrl are needed; the next row leaves Ctrl up and expects
         // no request.
         w.m_nWantedLanguage = 5;
         win32_test::SetKeyDown(VK_CONTROL, true);
     },
     {"RequestLanguage 5"},
     nullptr},
    {"NumpadZeroWithoutCtrl",
     VK_NUMPAD0,
     [](CDeveloperKeysTest&, CHiddenObjectsWorld& w) { w.m_nWantedLanguage = 5; },
     {},
     nullptr},
    {"NumpadDigitAsksForAnAvailableLanguage",
     VK_NUMPAD0 + 3,
     [](CDeveloperKeysTest&, CHiddenObjectsWorld& w) {
         // The digit is one above the language index: numpad 3 looks at entry 2 and requests
         // language 2. The next row presses numpad 4, whose entry 3 is not set, and gets no
         // request.
         w.m_pStringsManager->m_bLanguageFound[2] = 1;
         win32_test::SetKeyDown(VK_CONTROL, true);
     },
     {"RequestLanguage 2"},
     nullptr},
    {"NumpadDigitOfAMissingLanguage", VK_NUMPAD0 + 4, held(VK_CONTROL), {}, nullptr},
    {"NumpadTimesIsNormalSpeed",
     VK_MULTIPLY,
     [](CDeveloperKeysTest&, CHiddenObjectsWorld& w) { w.m_fSpeedFactor = 3.0f; },
     {},
     [](CHiddenObjectsWorld& w) { EXPECT_EQ(w.m_fSpeedFactor, 1.0f); }},
    {"NumpadPlusIsFaster",
     VK_ADD,
     nullptr,
     {},
     [](CHiddenObjectsWorld& w) { EXPECT_FLOAT_EQ(w.m_fSpeedFactor, 1.2f); }},
    {"NumpadMinusIsSlower",
     VK_SUBTRACT,
     nullptr,
     {},
     [](CHiddenObjectsWorld& w) { EXPECT_FLOAT_EQ(w.m_fSpeedFactor, 0.8f); }},
    {"NumpadMinusStopsAtZero",
     VK_SUBTRACT,
     [](CDeveloperKeysTest&, CHiddenObjectsWorld& w) { w.m_fSpeedFactor = 0.1f; },
     {},
     [](CHiddenObjectsWorld& w) { EXPECT_EQ(w.m_fSpeedFactor, 0.0f); }},
    {"NumpadDivideFreezes", VK_DIVIDE, nullptr, {}, [](CHiddenObjectsWorld& w) { EXPECT_EQ(w.m_fSpeedFactor, 0.0f); }},
    {"F1Wireframe", VK_F1, nullptr, {}, [](CHiddenObjectsWorld& w) { EXPECT_EQ(w.m_pSharedInfos->m_bWireframe, 1); }},
    {"F2LevelsDeveloper",
     VK_F2,
     nullptr,
     {},
     [](CHiddenObjectsWorld& w) { EXPECT_EQ(w.GameState()->m_bDeveloperLevels, 1); }},
    {"F3AllLevels",
     VK_F3,
     nullptr,
     {},
     [](CHiddenObjectsWorld& w) { EXPECT_EQ(w.GameState()->m_bDeveloperAllLevels, 1); }},
    {"F4ClosesTheHintPopup", VK_F4, inState(32), {}, [](CHiddenObjectsWorld& w) { EXPECT_EQ(w.m_nGameState, 33); }},
    {"ShiftF4LeavesIt",
     VK_F4,
     [](CDeveloperKeysTest&, CHiddenObjectsWorld& w) {
         // The same state as the row before, where F4 alone moves from 32 to 33; with Shift held
         // it has to stay 32.
         w.m_nGameState = 32;
         win32_test::SetKeyDown(VK_SHIFT, true);
     },
     {},
     [](CHiddenObjectsWorld& w) { EXPECT_EQ(w.m_nGameState, 32); }},
    {"F5StartsTheLevelsTutorial",
     VK_F5,
     [](CDeveloperKeysTest& t, CHiddenObjectsWorld&) { t.Level().m_dwTutorial = 2; },
     {"StartTutorial 2"},
     nullptr},
    {"F5WithoutATutorial", VK_F5, nullptr, {}, nullptr},
    {"F6Overlay", VK_F6, nullptr, {}, [](CHiddenObjectsWorld& w) { EXPECT_EQ(w.GameState()->m_bDeveloperOverlay, 1); }},
    {"F7Pauses",
     VK_F7,
     nullptr,
     {"Pause", "menus page 1"},
     [](CHiddenObjectsWorld& w) { EXPECT_EQ(w.m_nPendingGameState, 36); }},
    {"F8WithoutAudio", VK_F8, nullptr, {}, nullptr},
    {"QuoteFinishesTheGame",
     VK_OEM_7,
     [](CDeveloperKeysTest&, CHiddenObjectsWorld& w) { w.GameState()->m_dwMode = GAME_MODE_TIMED; },
     {"FinishGame 0", "hint Save", "toolbar Save"},
     [](CHiddenObjectsWorld& w) {
         // The first index follows the mode and the second the player slot: the timed mode set
         // above is row 1, and the slot is left at 0.
         const SProfileData& record = w.GameState()->m_Profiles[1][0];
         const SLevelTime t = record.m_PlayTime;
         EXPECT_EQ(t.m_fTicks, 1680.0f);
         EXPECT_EQ(t.m_nMinutes, 34);
         EXPECT_EQ(t.m_nHours, 12);
         EXPECT_EQ(record.m_bFinished, 1);
         EXPECT_EQ(record.m_bDateSet, 1);
         EXPECT_EQ(w.m_nPendingGameState, 20);
     }},
    {"QuoteWithoutAGame", VK_OEM_7, nullptr, {}, nullptr},
    {"F9WithoutAGame", VK_F9, nullptr, {}, nullptr},
    {"F11InBonusMode",
     VK_F11,
     [](CDeveloperKeysTest&, CHiddenObjectsWorld& w) { w.GameState()->m_dwMode = GAME_MODE_BONUS; },
     {},
     nullptr},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SKeyCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SKeyCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

// Adds the parameter to the fixture in a class of its own, so the plain tests can go on using
// CDeveloperKeysTest without one.
class CDeveloperKeyTest : public CDeveloperKeysTest, public ::testing::WithParamInterface<SKeyCase>
{
};
} // namespace

TEST_P(CDeveloperKeyTest, DoesItsWork)
{
    const SKeyCase& c = GetParam();
    // The starting state for rows that set none; it must come before the setup, which may replace
    // it.
    m_World.m_nGameState = 10;
    if (c.m_Setup)
        c.m_Setup(*this, m_World);
    // Cleared after the setup, so that only calls caused by the key are compared.
    Journal().clear();
    EXPECT_EQ(Key(c.m_Key), eOK);
    EXPECT_EQ(Journal(), c.m_Journal);
    if (c.m_Check)
        c.m_Check(m_World);
}

// The row names become the test names, so each must be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(DeveloperKeys, CDeveloperKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<SKeyCase>& info) { return info.param.m_szName; });

TEST_F(CDeveloperKeysTest, WithoutTheDeveloperSwitchNoKeyDoesAnything)
{
    State().m_bDeveloper = 0;
    // A mode, a wanted language and Ctrl give the keys something to act on. Without a game F9 and
    // the quote key do nothing even with the switch on, and the sweep would prove nothing about
    // them.
    State().m_dwMode = GAME_MODE_NORMAL;
    m_World.m_nWantedLanguage = 3;
    win32_test::SetKeyDown(VK_CONTROL, true);
    for (int32_t state : {1, 10, 32, 33})
        for (WPARAM key = 0; key < 256; ++key)
        {
            m_World.m_nGameState = state;
            Key(key);
            // The streamed text is evaluated only when the assertion fails, so Journal()[0] is
            // read only when there is an entry.
            ASSERT_TRUE(Journal().empty()) << key << " in " << state << ": " << Journal()[0];
            ASSERT_EQ(m_World.m_nGameState, state) << key;
            ASSERT_EQ(m_World.m_nPendingGameState, 0) << key;
        }
    EXPECT_EQ(m_World.m_fSpeedFactor, 1.0f);
    EXPECT_EQ(m_World.m_pSharedInfos->m_bWireframe, 0);
    EXPECT_EQ(State().m_bDeveloperOverlay, 0);
    // The quote key would have written 12 hours here.
    EXPECT_EQ(State().m_Profiles[0][0].m_PlayTime.m_nHours, 0);

    // Nor with it, right after a long step.
    State().m_bDeveloper = 1;
    // The flag is set by hand in place of a long step. F1 and F7 are good probes: one changes a
    // field, the other would note a Pause.
    m_World.m_bIgnoreInput = 1;
    Key(VK_F1);
    Key(VK_F7);
    EXPECT_EQ(m_World.m_pSharedInfos->m_bWireframe, 0);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(CDeveloperKeysTest, F9SavesAndRestartsTheLevelAndF11OnlyReloads)
{
    SGameState& gs = State();
    gs.m_dwMode = GAME_MODE_NORMAL;
    gs.m_nPlayerSlot = 1;
    gs.m_Profiles[0][1].m_bStarted = 1;
    // Three ticks is the value that reaches the file with F9; the later parts put 9 in memory to
    // tell the two apart.
    gs.m_Profiles[0][1].m_PlayTime = {3.0f, 0, 0};
    m_World.m_nGameState = 33;
    ASSERT_EQ(Key(VK_F9), eOK);
    // The order matters: the saves come before the restores, so the level restarts from what was
    // just written, and the pending level is set last.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"hint Save", "toolbar Save", "hint Save", "toolbar Save",
                                                   "hint Restore", "toolbar Restore", "SetPendingLevel 0"}));
    EXPECT_EQ(m_World.m_nGameState, 0);
    EXPECT_EQ(m_World.m_nCurrentLevel, 0);

    // The time played since then is lost by F11, which reads the file again.
    gs.m_Profiles[0][1].m_PlayTime = {9.0f, 0, 0};
    // The reload before left the state at 0, so play is put back before the next key.
    m_World.m_nGameState = 33;
    Journal().clear();
    ASSERT_EQ(Key(VK_F11), eOK);
    EXPECT_EQ(gs.m_Profiles[0][1].m_PlayTime.m_fTicks, 3.0f);
    EXPECT_EQ(m_World.m_nGameState, 0);

    // With Ctrl, F9 does not save first.
    gs.m_Profiles[0][1].m_PlayTime = {9.0f, 0, 0};
    win32_test::SetKeyDown(VK_CONTROL, true);
    m_World.m_nGameState = 33;
    ASSERT_EQ(Key(VK_F9), eOK);
    // Had F9 saved first, the file would hold 9 and the reload would bring back 9 instead of 3.
    EXPECT_EQ(gs.m_Profiles[0][1].m_PlayTime.m_fTicks, 3.0f);
}

TEST_F(CDeveloperKeysTest, F11WithARefusedSaveChangesNothing)
{
    SGameState& gs = State();
    gs.m_dwMode = GAME_MODE_TIMED;
    gs.m_Profiles[1][0].m_bStarted = 1;
    gs.m_Profiles[1][0].m_PlayTime = {7.0f, 1, 0};
    m_World.m_nGameState = 33;
    // The file name carries the mode and slot chosen above, so F11 meets this file. The explicit
    // length keeps the zero byte, at which a plain literal would end.
    m_Home.Write("Vyx Adventure/Grimholt/Grimholt.v2.profile_timed_full_0.sav", std::string("\x4e\x00", 2));
    Journal().clear();
    // The key still answers eOK when the save is refused; only the unchanged state and record show
    // it.
    ASSERT_EQ(Key(VK_F11), eOK);
    EXPECT_EQ(m_World.m_nGameState, 33) << "no state 0";
    EXPECT_EQ(gs.m_dwMode, GAME_MODE_TIMED);
    EXPECT_EQ(gs.m_Profiles[1][0].m_PlayTime.m_fTicks, 7.0f);
    EXPECT_EQ(m_World.m_nCurrentLevel, 0);

    // A save with no level in play pends nothing either.
    m_World.m_nCurrentLevel = -1;
    ASSERT_EQ(Key(VK_F9), eOK);
    EXPECT_EQ(m_World.m_nGameState, 33);
}

TEST_F(CDeveloperKeysTest, SolveClosesThePopupsAndMarksTheTutorialDone)
{
    // Gives the popup a string index of 3, so the -1 checked below shows that solving cleared it.
    m_World.m_pIntroPopup->SetText(3, u"intro");
    m_World.m_nGameState = 29;
    m_World.SolveCurrentStep();
    EXPECT_EQ(m_World.m_nGameState, 33);
    EXPECT_EQ(m_World.m_pIntroPopup->GetStringIndex(), -1);

    State().m_dwMode = GAME_MODE_NORMAL;
    State().m_nPlayerSlot = 2;
    m_pLevel->m_dwTutorial = 4;
    m_World.m_pTutorialPopup->SetText(1, u"step");
    m_World.m_nGameState = 37;
    m_World.SolveCurrentStep();
    EXPECT_EQ(m_World.m_nGameState, 33);
    // Mode row 0, slot 2, and the level's tutorial number 4 as the index.
    EXPECT_EQ(State().m_Profiles[0][2].m_TutorialDone[4], 1);
    EXPECT_EQ(m_World.m_pTutorialPopup->GetStringIndex(), -1);

    // A level without a tutorial index marks nothing.
    m_pLevel->m_dwTutorial = 8;
    m_World.m_nGameState = 37;
    m_World.SolveCurrentStep();
    EXPECT_EQ(m_World.m_nGameState, 33);
}

namespace
{
// An item close-up with one zone on its object 1, taking one key.
class CItemCloseUp : public CTooltip
{
  public:
    CItemCloseUp(SSharedInfos* si, uint32_t key) : CTooltip(si, 1), m_dwKey(key)
    {
        m_dwKind = SCENE_KIND_CLOSE_UP_USE_ITEMS;
        m_pObjects = new SSceneObject[2]();
        m_dwObjectCount = 2;
        m_pObjects[1].m_dwKind = 2;
        m_pObjects[1].m_dwFlags = SCENE_OBJECT_VISIBLE;
    }
    uint32_t GetZoneCount() override
    {
        // Two zones, though only zone 1 accepts a key: zone 0 has object 0xFFFF, so the search has
        // to go on past it.
        return 2;
    }
    STooltipZone* GetZone(uint32_t index) override
    {
        return &m_Zones[index];
    }
    bool ZoneAcceptsKey(uint32_t zone, uint32_t key) override
    {
        return zone == 1 && key == m_dwKey;
    }
    RESULT UseItem(uint32_t zoneObject, uint32_t zone, uint32_t level, uint32_t levelObject, uint32_t item) override
    {
        // Notes all five arguments in order, so the test can check how the world derived each one.
        Note("UseItem " + std::to_string(zoneObject) + " " + std::to_string(zone) + " " + std::to_string(level) + " " +
             std::to_string(levelObject) + " " + std::to_string(item));
        return eOK;
    }
    RESULT Free() override
    {
        return eOK;
    }
    STooltipZone m_Zones[2] = {{0xFFFF, 0, 0}, {1, 7, 1}};
    uint32_t m_dwKey;
};
} // namespace

TEST_F(CDeveloperKeysTest, AnItemGoesToTheCloseUpThatWaitsForIt)
{
    SSharedInfos* si = m_World.m_pSharedInfos;
    // The key is the level's scene number in the high half and the object in the low half: 7 *
    // 65536 + 1 = 458753, the item in the expected journal entry.
    auto* closeUp = new CItemCloseUp(si, 7u << 16 | 1);
    m_World.m_ppCloseUps[0]->Free();
    delete m_World.m_ppCloseUps[0];
    // Links count from 1: object 1's link 1 leads to this slot 0, and link 0 means none.
    m_World.m_ppCloseUps[0] = closeUp;
    m_pLevel->m_wSceneNumber = 7;
    // The parentheses zero the objects, which leaves object 0 without a link for the check below.
    m_pLevel->m_pObjects = new SSceneObject[3]();
    m_pLevel->m_dwObjectCount = 3;
    m_pLevel->m_pObjects[1].m_wCloseUpLink = 1;
    m_pLevel->m_pObjects[2].m_wCloseUpLink = 2; // no such close-up
    Journal().clear();
    EXPECT_EQ(m_World.GiveItemToCloseUp(1), eOK);
    EXPECT_EQ(Journal(), std::vector<std::string>{"UseItem 1 1 7 1 458753"});
    EXPECT_EQ(m_World.GiveItemToCloseUp(2), eFAILED);
    EXPECT_EQ(m_World.GiveItemToCloseUp(0), eFAILED) << "no link";
    EXPECT_EQ(m_World.GiveItemToCloseUp(3), eFAILED) << "no such object";
    // A close-up that is done, or whose zone object is hidden, takes nothing.
    closeUp->m_bDone = 1;
    EXPECT_EQ(m_World.GiveItemToCloseUp(1), eFAILED);
    // Reset so that the hidden zone object is the only reason left for the next refusal.
    closeUp->m_bDone = 0;
    closeUp->m_pObjects[1].m_dwFlags = 0;
    EXPECT_EQ(m_World.GiveItemToCloseUp(1), eFAILED);
    // Still the one entry from the first call: no refused attempt reached UseItem.
    EXPECT_EQ(Journal().size(), 1u);
}
