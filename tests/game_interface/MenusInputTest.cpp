// The menus' input on the fake renderer: the code table with its world calls and click sounds, back, next
// and previous over every page, the text-entry pages (character sets, EditText, the handlers, the e-mail
// check, the profile and developer names), the sliders, the click rule with the navigation keys, and the
// web-scoring steps.
#include "MenusTestSupport.h"
#include "SliderProbe.h"

#include "engine/media/BrightnessManager.h"
#include "engine/media/MusicManager.h"
#include "engine/media/SoundsManager.h"
#include "engine/world/World.h"
#include "platform/win32/CredentialTestHooks.h"
#include "platform/win32/Win32TestHooks.h"
#include "platform/win32/WinCred.h"
#include "platform/win32/WinUser.h"

#include <cmath>
#include <filesystem>
#include <functional>

using namespace menus_test;

namespace
{
// Tests the menus by calling their entry points directly on a fixture with recorded world calls. A
// test shows a page, writes mouse, key or character input into the shared record, then calls a
// handler or Render and compares the resulting page, request, game state and recorded calls. The
// game state and the menus' own web-request state outlive a page change, so table loops put them
// back between cases. Audio and network are absent until UseAudio or UseNetwork attaches them, and
// the derived fixtures change the parameter text or the external parameters before the menus load.
class MenusInput : public CMenusTest
{
  public:
    void SetUp() override
    {
        // The memory store goes in before the base set-up, so that what is stored from then on can
        // be listed by MemoryCredentials, which the log-out case relies on.
        cred_test::UseMemoryStore();
        CMenusTest::SetUp();
        // These two names are the first two parts of the credential target that StoreCredential
        // builds. The log-out case spells the same names out in its expected target, so both
        // places must change together.
        WStrCopy(m_World.m_szClassName, u"Vyx Adventure");
        WStrCopy(m_World.m_szApplicationName, u"Grimholt");
    }
    void TearDown() override
    {
        // The world holds plain pointers to members of this fixture. Those members are destroyed
        // before the base part that owns the world, so the pointers are cleared first, ahead of
        // the base tear-down.
        m_World.m_pMusicManager = nullptr;
        m_World.m_pSoundsManager = nullptr;
        m_World.m_pBrightnessManager = nullptr;
        m_World.m_pAudioEngine = nullptr;
        CMenusTest::TearDown();
        win32_test::Reset();
        cred_test::Reset();
    }
    // An audio module (never called: the managers have no sounds) with its two managers, and the brightness.
    void UseAudio()
    {
        // The address of an int stands for the module: the pointer is non-null, which is what
        // makes the menus treat audio as present, but nothing may be called through it.
        m_World.m_pAudioEngine = reinterpret_cast<CAudioEngine*>(&m_AudioToken);
        m_World.m_pMusicManager = &m_Music;
        m_World.m_pSoundsManager = &m_Sounds;
        m_World.m_pBrightnessManager = &m_Brightness;
    }
    // Typing one character this frame, as WM_CHAR leaves it.
    RESULT Type(char16_t c, uint32_t maximum, const char16_t* set)
    {
        // The character is there for this one call and is cleared afterwards, so a later Render in
        // the same test does not take it a second time. The result is EditText's own: eOK means
        // Enter was typed, not that a character was accepted.
        Infos()->m_wLastChar = c;
        const RESULT result = m_pMenus->EditText(maximum, set);
        Infos()->m_wLastChar = 0;
        return result;
    }
    std::u16string Entry() const
    {
        // The raw entry, without the cursor, the stars or the line breaks that Shown can contain.
        // With the paged font it holds glyph codes.
        return m_pMenus->m_szEntry;
    }
    std::u16string Shown() const
    {
        // What the page displays for the entry, or an empty string when the page has no active
        // text. For a password "pw " this gives "***_" while Entry still gives "pw ".
        return m_pMenus->m_pActiveText ? m_pMenus->m_pActiveText->GetText() : u"";
    }
    int Lit(C3DContainer* slider)
    {
        return LitKnobs(slider);
    }
    float CellX(C3DContainer* slider, int c)
    {
        return SliderCellX(slider, c);
    }

    // A stored password under the game's credential name for login.
    void StoreCredential(const char16_t* login)
    {
        char16_t target[260];
        FormatText(target, u"%s/%s/%s", m_World.m_szClassName, m_World.m_szApplicationName, login);
        // The two bytes are one UTF-16 character, p, in little-endian order; CredentialBlobSize
        // counts bytes, hence 2 and not 1.
        BYTE blob[2] = {'p', 0};
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = target;
        credential.CredentialBlobSize = 2;
        credential.CredentialBlob = blob;
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        // A failing ASSERT leaves this helper but not the calling test, so a failed store is
        // reported and the case then runs on without the credential.
        ASSERT_TRUE(CredWriteW(&credential, 0));
    }

    int m_AudioToken = 0;
    // The managers take the shared record in their constructors. That works because the base part
    // of the fixture is already built when these initializers run, long before SetUp.
    CMusicManager m_Music{Infos()};
    CSoundsManager m_Sounds{Infos()};
    CBrightnessManager m_Brightness{Infos()};
};

// ---- The code table ----

struct SDispatchCase
{
    const char* m_szName;
    int32_t m_nPage;
    // The low 16 bits name the item and the higher bits a part of it: 0x10000 is the picture,
    // 0x20000 the edit part and 0x80000 the reset part. 0x2002C is therefore the edit part of item
    // 44, which selects slot 1 and opens the name page.
    uint32_t m_dwCode;
    // Runs after the page is shown and before the code is handled, so its state reaches the
    // handler without having shaped the page.
    std::function<void(MenusInput&)> m_Setup;
    int32_t m_nPageAfter;
    // The expected request to the game, -1 for none. The loop does not reset it between cases, so
    // a -1 that follows a case with a request also shows that showing a page or handling a code
    // puts it back.
    int32_t m_nRequest;
    // The world calls made by the handler itself, in order; those made while the page was shown
    // are cleared beforehand.
    std::vector<std::string> m_Calls;
    // What HandleCode must return: true for a code that counts as a click, false for one the table
    // does not know.
    bool m_bClick = true;
    // Optional further checks, run before the game state is put back, so they still see what the
    // handler changed.
    std::function<void(MenusInput&)> m_Check = nullptr;
};

// Runs one code per case from a given page. The cases share one menus object and one saved-game
// folder. The game state is restored after each case but the files are not, so the order of the
// reset cases matters.
TEST_F(MenusInput, TheCodeTable)
{
    const auto none = [](MenusInput&) {};
    const SDispatchCase cases[] = {
        {"play", 0, 0, none, 2, -1, {}},
        {"play's picture", 0, 0x10000, none, 2, -1, {}},
        {"account, logged out", 0, 1, none, 17, -1, {}},
        {"account, logged in", 0, 1, [](MenusInput& t) { t.State().m_bLoggedIn = 1; }, 20, -1, {}},
        {"players", 0, 4, none, 6, -1, {}},
        {"the slot picture on the mode choice", 2, 0x10004, none, 6, -1, {}},
        {"its edit part", 2, 0x20004, none, 13, -1, {}},
        {"options from the main menu", 0, 5, none, 4, -1, {}},
        {"options in game", 1, 5, none, 5, -1, {}},
        {"more games", 0, 6, none, 0, 6, {}},
        {"new story", 2, 8, none, 2, 8, {}},
        {"new story's picture", 2, 0x10008, none, 2, 8, {}},
        {"time attack's picture", 2, 0x1000B, none, 2, 11, {}},
        {"bonus games", 2, 12, none, 2, 12, {}},
        {"credits", 4, 39, none, 4, 39, {}},
        {"legal pages", 4, 40, none, 4, 40, {}},
        {"quit", 0, 7, none, 3, -1, {}},
        {"main menu", 1, 13, none, 0, -1, {"ReturnToMainMenu"}}, // the world shows the main page
        {"resume", 1, 14, none, 1, -1, {"ResumeLevel"}},
        {"tutorial", 1, 15, none, 1, -1, {"StartTutorial 8"}},
        {"web site", 20, 17, none, 20, -1, {"RequestUrl"}},
        {"send the scores?", 20, 18, none, 18, -1, {}},
        {"the entry box", 13, 34, none, 13, -1, {}},
        {"languages", 4, 38, none, 34, -1, {}},
        {"another slot", 6, 44, none, 6, -1, {}, true, [](MenusInput& t) { EXPECT_EQ(t.State().m_nPlayerSlot, 1); }},
        {"another slot's picture",
         6,
         0x1002D,
         none,
         6,
         -1,
         {},
         true,
         [](MenusInput& t) { EXPECT_EQ(t.State().m_nPlayerSlot, 2); }},
        {"another slot's edit part",
         6,
         0x2002C,
         none,
         13,
         -1,
         {},
         true,
         [](MenusInput& t) { EXPECT_EQ(t.State().m_nPlayerSlot, 1); }},
        {"the name prompt", 13, 47, none, 13, -1, {}},
        {"the reset part of the current slot", 6, 0x8002B, none, 7, -1, {}},
        {"the reset part of another slot",
         6,
         0x8002C,
         none,
         6,
         -1,
         {},
         true,
         [](MenusInput& t) { EXPECT_EQ(t.State().m_nPlayerSlot, 1); }},
        {"story reset", 2, 0x80009, none, 8, -1, {}},
        {"story reset by its number", 2, 50, none, 8, -1, {}},
        {"a finished story's reset", 2, 0x80034, none, 8, -1, {}},
        {"time attack reset", 2, 0x8000A, none, 9, -1, {}},
        {"a finished time attack's reset", 2, 0x80035, none, 9, -1, {}},
        {"a finished story again", 2, 52, none, 10, -1, {}},
        {"its picture", 2, 0x10034, none, 10, -1, {}},
        {"a finished time attack's picture", 2, 0x10035, none, 11, -1, {}},
        {"yes to quit",
         3,
         58,
         none,
         3,
         -1,
         {"Quit", "RequestUrl"}, // Quit opens the pending address, of which there is none
         true,
         [](MenusInput&) {
             // PM_REMOVE takes the quit message out of the queue. Left there, it would satisfy the
             // later case that also expects WM_QUIT, even if that case posted nothing.
             MSG msg;
             ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
             EXPECT_EQ(msg.message, WM_QUIT);
         }},
        {"yes to the player's reset",
         7,
         58,
         [](MenusInput& t) {
             // Slot 2 gets a started story and a finished time attack, one flag in each mode, so
             // the check can tell a reset of both records from a reset of the current mode alone.
             t.State().m_nPlayerSlot = 2;
             WStrCopy(t.State().m_szPlayerNames[2], u"Zed");
             t.State().m_Profiles[GAME_MODE_NORMAL][2].m_bStarted = 1;
             t.State().m_Profiles[GAME_MODE_TIMED][2].m_bFinished = 1;
         },
         6,
         -1,
         {},
         true,
         [](MenusInput& t) {
             // Both saved games emptied, both records reset, the name cleared.
             EXPECT_EQ(t.State().m_szPlayerNames[2][0], 0);
             EXPECT_EQ(t.State().m_Profiles[GAME_MODE_NORMAL][2].m_bStarted, 0);
             EXPECT_EQ(t.State().m_Profiles[GAME_MODE_TIMED][2].m_bFinished, 0);
             for (const char* mode : {"normal", "timed"})
             {
                 std::error_code ec;
                 // For a missing file file_size sets the error code and returns the largest value,
                 // not 0. Size 0 together with no error therefore proves that the file exists and
                 // is empty.
                 EXPECT_EQ(std::filesystem::file_size(t.SavedGame(mode, 2), ec), 0u) << mode;
                 EXPECT_FALSE(ec) << mode;
             }
         }},
        {"yes to the story's reset",
         8,
         58,
         [](MenusInput& t) {
             // Both modes are marked as started so that the check can show the story's reset
             // leaving the time attack's record as it was.
             WStrCopy(t.State().m_szPlayerNames[0], u"Ann");
             t.State().m_Profiles[GAME_MODE_NORMAL][0].m_bStarted = 1;
             t.State().m_Profiles[GAME_MODE_TIMED][0].m_bStarted = 1;
         },
         2,
         -1,
         {},
         true,
         [](MenusInput& t) {
             EXPECT_EQ(std::u16string(t.State().m_szPlayerNames[0]), u"Ann") << "the name stays";
             EXPECT_EQ(t.State().m_Profiles[GAME_MODE_NORMAL][0].m_bStarted, 0);
             EXPECT_EQ(t.State().m_Profiles[GAME_MODE_TIMED][0].m_bStarted, 1) << "the other mode stays";
             EXPECT_TRUE(std::filesystem::exists(t.SavedGame("normal", 0)));
             // This holds because no earlier case has written slot 0's timed file: the player's
             // reset above wrote the files of slot 2. The next case creates this file, so the two
             // cannot be swapped.
             EXPECT_FALSE(std::filesystem::exists(t.SavedGame("timed", 0)));
         }},
        {"yes to the time attack's reset",
         9,
         58,
         [](MenusInput& t) { t.State().m_Profiles[GAME_MODE_TIMED][1].m_bStarted = 1; },
         2,
         -1,
         {},
         true,
         [](MenusInput& t) { EXPECT_TRUE(std::filesystem::exists(t.SavedGame("timed", 0))); }},
        {"yes to the story again",
         10,
         58,
         none,
         10,
         8,
         {},
         true,
         [](MenusInput& t) {
             // Playing again is not the same as a reset: the record is left started and no longer
             // finished, and request 8 is raised, the same one as for a new story.
             EXPECT_EQ(t.State().m_Profiles[0][0].m_bStarted, 1);
             EXPECT_EQ(t.State().m_Profiles[0][0].m_bFinished, 0);
         }},
        {"yes to the time attack again",
         11,
         58,
         [](MenusInput& t) { t.State().m_Profiles[1][0].m_bFinished = 1; },
         11,
         10,
         {},
         true,
         [](MenusInput& t) { EXPECT_EQ(t.State().m_Profiles[1][0].m_bFinished, 0); }},
        {"yes to log out",
         19,
         58,
         [](MenusInput& t) {
             // The login matches one of the two stored credentials. The second is there to show
             // that logging out deletes by the full target name and not by the game's prefix.
             t.State().m_bLoggedIn = 1;
             WStrCopy(t.State().m_szLogin, u"ann");
             WStrCopy(t.State().m_szPassword, u"pw");
             WStrCopy(t.State().m_szEmail, u"a@b.c");
             t.StoreCredential(u"ann");
             t.StoreCredential(u"bob");
         },
         0,
         -1,
         {},
         true,
         [](MenusInput& t) {
             EXPECT_EQ(t.State().m_bLoggedIn, 0);
             // The OR of the three first characters is 0 just when login, password and e-mail are
             // all empty.
             EXPECT_EQ(t.State().m_szLogin[0] | t.State().m_szPassword[0] | t.State().m_szEmail[0], 0);
             // The login's stored password went, nobody else's.
             std::vector<std::string> targets;
             for (const auto& credential : cred_test::MemoryCredentials())
                 targets.push_back(credential.first);
             EXPECT_EQ(targets, std::vector<std::string>{"Vyx Adventure/Grimholt/bob"});
         }},
        {"no to quit drops a pending address", 3, 59, none, 0, -1, {"RequestUrl"}},
        {"no to a reset", 7, 59, none, 6, -1, {}},
        {"continue to the account",
         17,
         60,
         [](MenusInput& t) {
             // Continuing must drop the old password but keep the login, which the next page then
             // offers as its starting entry. Both are filled in so that the difference shows.
             WStrCopy(t.State().m_szLogin, u"ann");
             WStrCopy(t.State().m_szPassword, u"pw");
         },
         14,
         -1,
         {},
         true,
         [](MenusInput& t) {
             EXPECT_EQ(t.State().m_szPassword[0], 0);
             EXPECT_EQ(t.Entry(), u"ann");
         }},
        {"continue to send",
         18,
         60,
         none,
         21,
         -1,
         {},
         true,
         [](MenusInput& t) { EXPECT_EQ(t.m_pMenus->m_dwWebRequestState, 4u); }},
        {"back", 17, 61, none, 0, -1, {}},
        {"the current language", 34, 62, none, 4, -1, {}},
        {"another language", 34, 65, none, 4, -1, {"RequestLanguage 3"}},
        {"another language's picture", 34, 0x20043, none, 4, -1, {"RequestLanguage 5"}},
        {"previous", 16, 996, none, 15, -1, {}},
        {"next", 6, 997, none, 2, -1, {}},
        {"close", 5, 999, none, 1, -1, {}},
        {"1014", 0, 1014, none, 14, -1, {}},
        {"1015", 0, 1015, none, 15, -1, {}},
        {"log out?", 20, 0x80010, none, 19, -1, {}},
        {"a window that cannot be made again quits",
         4,
         42,
         none,
         4,
         -1,
         {},
         true,
         [](MenusInput&) {
             // Item 42 changes no page and raises no request here, so the quit message is the one
             // visible trace of the failure. It is removed so that it cannot reach a later check.
             MSG msg;
             ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
             EXPECT_EQ(msg.message, WM_QUIT);
         }},
        {"a code the table does not name", 0, 0x40001, none, 0, -1, {}, false},
        {"the music slider's reset part at 0", 4, 0x80023, none, 4, -1, {}, true},
    };
    for (const SDispatchCase& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        // A copy of the whole game state, taken before the page is shown, so that a case can
        // change slots, names, records or the login without affecting the next one.
        const SGameState saved = State();
        m_pMenus->ShowPage(c.m_nPage);
        c.m_Setup(*this);
        // Cleared after both the page and the set-up, since either may have made world calls that
        // are not the handler's.
        WorldCalls().clear();
        EXPECT_EQ(m_pMenus->HandleCode(c.m_dwCode), c.m_bClick);
        EXPECT_EQ(m_pMenus->m_nCurrentPage, c.m_nPageAfter);
        EXPECT_EQ(m_pMenus->m_nRequest, c.m_nRequest);
        EXPECT_EQ(WorldCalls(), c.m_Calls);
        if (c.m_Check)
            c.m_Check(*this);
        State() = saved;
        // The web-request state lives in the menus and is not part of the restored game state. The
        // case that continues to send leaves it at 4, which has to be undone separately.
        m_pMenus->m_dwWebRequestState = 0;
    }
}

// The resting value is 0 for the two volumes and 127 for the brightness. Each slider is first
// moved away from it, so the reset has something to do; the code table covers a volume that is
// already at 0.
TEST_F(MenusInput, TheSlidersResetPartsChangeOnlyWhatIsNotAtItsRestingValue)
{
    UseAudio();
    m_pMenus->ShowPage(4);
    m_Music.m_fVolume = 0.5f;
    EXPECT_TRUE(m_pMenus->HandleCode(0x80023));
    EXPECT_EQ(m_Music.m_fVolume, 0.0f);
    // A value of 0 still lights one knob, because knob 0 is lit for any value. No lit knob at all
    // would mean that the slider has no value.
    EXPECT_EQ(Lit(m_pMenus->FindSlider(35)), 1);
    m_Sounds.m_fVolume = 0.7f;
    m_pMenus->HandleCode(0x80024);
    EXPECT_EQ(m_Sounds.m_fVolume, 0.0f);
    m_Brightness.m_wLevel = 20;
    m_pMenus->HandleCode(0x80025);
    EXPECT_EQ(m_Brightness.m_wLevel, 127);
    EXPECT_EQ(Lit(m_pMenus->FindSlider(37)), 6) << "128 / 255 lights knobs 0 to 5";
}

TEST_F(MenusInput, AClickSoundThatCannotLoadIsDropped)
{
    m_pMenus->m_wClickSound = 3;
    // The case without audio must come first: it succeeds and keeps the sound number, while the
    // failed load below replaces the number by 0xFFFF, which stands for no sound.
    EXPECT_EQ(m_pMenus->LoadSound(), eOK) << "without an audio module nothing is asked";
    EXPECT_EQ(m_pMenus->m_wClickSound, 3);
    UseAudio(); // a sound list without entries: entry 3 cannot load
    EXPECT_EQ(m_pMenus->LoadSound(), eFAILED);
    EXPECT_EQ(m_pMenus->m_wClickSound, 0xFFFF);
    m_pMenus->PlayClickSound(); // nothing to play
}

// ---- Back, next and previous ----

TEST_F(MenusInput, BackNextAndPreviousOverEveryPage)
{
    // Back: the page it leads to, without and with a network module and unsent results.
    std::map<int32_t, int32_t> back;
    // Page 0 is the default target of back; the lines below list the exceptions. A new page must
    // be added there if its back leads elsewhere.
    for (int32_t page = 0; page < MENU_PAGE_COUNT; ++page)
        back[page] = 0;
    back[5] = 1;
    back[7] = back[13] = 6;
    back[12] = 2;
    back[21] = 20;
    back[27] = 14;
    back[28] = 16;
    back[34] = 4;
    for (const bool network : {false, true})
        for (const bool unsent : {false, true})
        {
            SCOPED_TRACE(std::string(network ? "network" : "no network") + (unsent ? ", unsent results" : ""));
            // One finished record is enough to count as unsent results, here slot 2 in mode 1. It
            // changes the way back from pages 25 and 26 alone, which then lead to the question on
            // page 18 instead of page 0.
            State().m_Profiles[1][2].m_bFinished = unsent;
            CRecordingWebScoring* client = network ? &UseNetwork() : nullptr;
            for (int32_t page = 0; page < MENU_PAGE_COUNT; ++page)
            {
                m_pMenus->ShowPage(page);
                // The value 3 is a marker set after the page is shown. Back from page 22 must turn
                // it into 0, and from the other pages it must still be 3 afterwards.
                m_pMenus->m_dwWebRequestState = 3;
                if (client)
                    client->m_Calls.clear();
                m_pMenus->OnBack();
                const int32_t expected = (page == 25 || page == 26) && unsent ? 18 : back[page];
                EXPECT_EQ(m_pMenus->m_nCurrentPage, expected) << "back from " << page;
                EXPECT_EQ(m_pMenus->m_dwWebRequestState, page == 22 ? 0u : 3u) << page;
                // The pages where going back also gives up a web request. Without a network module
                // nothing records the call, so the list is checked in the two network rounds and
                // the other two show that back works without a client.
                const bool clears = page == 21 || page == 22 || page == 25 || page == 26 || page == 27 || page == 28 ||
                                    page == 23 || page == 24 || page == 29;
                if (client)
                {
                    EXPECT_EQ(client->m_Calls,
                              clears ? std::vector<std::string>{"ClearRequest"} : std::vector<std::string>{})
                        << page;
                }

                // The page is shown again before next and before previous, because the call before
                // may have left it.
                m_pMenus->ShowPage(page);
                m_pMenus->OnNext();
                const int32_t next = page == 6 ? 2 : page == 12 || page == 24 ? 0 : page;
                EXPECT_EQ(m_pMenus->m_nCurrentPage, next) << "next from " << page;
                m_pMenus->ShowPage(page);
                m_pMenus->OnPrev();
                const int32_t previous = page == 15 ? 14 : page == 16 ? 15 : page;
                EXPECT_EQ(m_pMenus->m_nCurrentPage, previous) << "previous from " << page;
            }
            // The client is detached so that the next round can start from a world without a
            // network and attach its own.
            m_World.m_pWebScoring = nullptr;
            m_World.m_pNetworkEngine = nullptr;
        }
}

// ---- Text entry ----

TEST_F(MenusInput, TheCharacterSetsOfTheTextEntryPages)
{
    const std::u16string name = MenuEntryCharacters(13);
    // The count guards the whole set, while the next three lines name characters that are left
    // out. The loop after them tests the neighbours of those gaps, such as 8 and Y.
    EXPECT_EQ(name.size(), 152u);
    EXPECT_EQ(name.find(u'9'), std::u16string::npos);
    EXPECT_EQ(name.find(u'Z'), std::u16string::npos);
    EXPECT_EQ(name.find(u'\u00F7'), std::u16string::npos);
    for (const char16_t c : std::u16string(u" 8Yaz\"'|_@\u00A1\u00BF\u00C0\u00FF"))
        EXPECT_NE(name.find(c), std::u16string::npos) << int(c);
    EXPECT_EQ(name.substr(0, 4), u" +-*");
    EXPECT_EQ(std::u16string(MenuEntryCharacters(14)),
              u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    EXPECT_EQ(std::u16string(MenuEntryCharacters(15)),
              u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
    EXPECT_EQ(std::u16string(MenuEntryCharacters(16)),
              u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@+-._");
    // A page without text entry has no set. EditText takes that null pointer and answers eFAILED,
    // as the edit table below shows.
    EXPECT_EQ(MenuEntryCharacters(12), nullptr);
    EXPECT_EQ(MenuEntryMaxLength(13), 12u);
    EXPECT_EQ(MenuEntryMaxLength(16), 32u);
}

TEST_F(MenusInput, EditTextTable)
{
    m_pMenus->ShowPage(14);
    ASSERT_NE(m_pMenus->m_pActiveText, nullptr);
    EXPECT_EQ(Shown(), u"_") << "an empty login and the cursor";
    const char16_t* set = MenuEntryCharacters(14);
    struct SStep
    {
        char16_t m_Char;
        RESULT m_Result;
        const char16_t* m_szEntry;
    };
    // The steps build on one another: the entry left by one row is the start of the next. Enter
    // arrives as 13 or 10, and both confirm without changing the entry.
    const SStep steps[] = {
        {8, eFAILED, u""},     // Backspace on an empty entry
        {127, eFAILED, u""},   // Delete too
        {u'a', eFAILED, u"a"}, // a change is not a confirmation
        {u'!', eFAILED, u"a"}, // outside the set
        {u'B', eFAILED, u"aB"}, {8, eFAILED, u"a"}, {13, eOK, u"a"}, {10, eOK, u"a"},
    };
    for (const SStep& s : steps)
    {
        EXPECT_EQ(Type(s.m_Char, 12, set), s.m_Result) << int(s.m_Char);
        EXPECT_EQ(Entry(), s.m_szEntry) << int(s.m_Char);
    }
    EXPECT_EQ(Shown(), u"a_");
    // The entry holds "a" from the steps above, so eleven more characters bring it to exactly 12,
    // the limit passed in.
    for (int i = 0; i < 11; ++i)
        Type(u'x', 12, set);
    EXPECT_EQ(Entry().size(), 12u);
    EXPECT_EQ(Type(u'y', 12, set), eFAILED) << "the twelfth is the last";
    EXPECT_EQ(Entry().size(), 12u);
    EXPECT_EQ(Type(0, 12, set), eFAILED) << "nothing typed";
    EXPECT_EQ(m_pMenus->EditText(12, nullptr), eFAILED);

    // An empty entry confirms an empty text; the handler ignores it.
    m_pMenus->ShowPage(13);
    // eOK says that Enter was typed, not that there is text, so whoever handles the entry has to
    // deal with an empty one.
    EXPECT_EQ(Type(13, 12, MenuEntryCharacters(13)), eOK);
    // Without an entry on the page nothing is taken.
    m_pMenus->ShowPage(0);
    EXPECT_EQ(Type(u'a', 12, set), eFAILED);

    // With the paged font the character goes in as its glyph code.
    UseIndexedSymbols();
    // The page is shown again after the font change, so that its entry starts with the new font.
    m_pMenus->ShowPage(14);
    Type(u'k', 12, set);
    EXPECT_EQ(Entry(), Indexed(u"k"));
}

TEST_F(MenusInput, ThePasswordShowsAsStarsAndTheEntryFollowsThePage)
{
    m_pMenus->ShowPage(15);
    const char16_t* set = MenuEntryCharacters(15);
    Type(u'p', 12, set);
    Type(u'w', 12, set);
    Type(u' ', 12, set);
    EXPECT_EQ(Entry(), u"pw ");
    EXPECT_EQ(Shown(), u"***_");
    // Enter by itself stores nothing. OnTextEntered is the second step, which copies the entry
    // into the field that belongs to the page and moves on, here from 15 to 16.
    EXPECT_EQ(Type(13, 12, set), eOK);
    m_pMenus->OnTextEntered();
    EXPECT_EQ(std::u16string(State().m_szPassword), u"pw ");
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 16);
    // The stored login shows on its page; the password page starts empty.
    WStrCopy(State().m_szLogin, u"ann");
    m_pMenus->ShowPage(14);
    EXPECT_EQ(Entry(), u"ann");
    m_pMenus->ShowPage(15);
    // The password "pw " is still stored at this point, so the empty entry shows that the page
    // does not load it, unlike the login page with its login.
    EXPECT_EQ(Entry(), u"");
}

TEST_F(MenusInput, TheEmailCheck)
{
    // The accepted texts have exactly one @ and, after it, a dot that is not the last character.
    // "a@b." fails because its one dot ends the text, while ".@..." passes because a further dot
    // follows the first one after the @. Nothing is asked of the part before the @.
    const struct
    {
        const char16_t* m_szText;
        bool m_bAccepted;
    } cases[] = {
        {u"a@b.c", true},  {u"ann@mail.org", true}, {u"a@b@c.d", false}, {u"abc.d", false},
        {u"a@bcd", false}, {u"a@b.", false},        {u"", false},        {u".@...", true},
    };
    for (const auto& c : cases)
    {
        m_pMenus->ShowPage(16);
        // An accepted address leaves the stored e-mail and request state 1 behind. Both are
        // cleared, or a later refused case would see the values of an earlier one.
        State().m_szEmail[0] = 0;
        m_pMenus->m_dwWebRequestState = 0;
        m_pMenus->SetWebEmail(c.m_szText);
        EXPECT_EQ(m_pMenus->m_nCurrentPage, c.m_bAccepted ? 22 : 16) << Utf16ToUtf8(c.m_szText);
        EXPECT_EQ(m_pMenus->m_dwWebRequestState, c.m_bAccepted ? 1u : 0u);
        EXPECT_EQ(std::u16string(State().m_szEmail), c.m_bAccepted ? c.m_szText : u"");
    }
    // The login and the password: an empty one does nothing.
    m_pMenus->ShowPage(14);
    m_pMenus->SetWebLogin(u"");
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 14);
    m_pMenus->SetWebLogin(u"ann");
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 15);
    EXPECT_EQ(std::u16string(State().m_szLogin), u"ann");
}

TEST_F(MenusInput, ProfileNames)
{
    // Spaces at both ends are cut before the name is compared or stored, so " pexiv* " counts as
    // the starred name. Both kinds of developer name set the developer flags; the plain one also
    // turns scoring off, and the starred one leaves scoring on and fills in a finished record.
    const struct
    {
        const char16_t* m_szTyped;
        const char16_t* m_szName; // stored for slot 0
        bool m_bDeveloper, m_bNoScoring, m_bRecord;
    } cases[] = {
        {u"  Ann  ", u"Ann", false, false, false},
        {u"    ", u"", false, false, false}, // only spaces: nothing stored
        {u"I43", u"", false, false, false},  // the slot's own text
        {u"quertam", u"quertam", true, true, false},
        {u"pexiv", u"pexiv", true, true, false},
        {u"quertam*", u"quertam*", true, false, true},
        {u" pexiv* ", u"pexiv*", true, false, true},
        {u"Quertam", u"Quertam", false, false, false}, // case counts
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.m_szTyped));
        const SGameState saved = State();
        m_pMenus->ShowPage(13);
        m_pMenus->SetProfileName(c.m_szTyped);
        EXPECT_EQ(m_pMenus->m_nCurrentPage, 2) << "page 2 in every case";
        EXPECT_EQ(std::u16string(State().m_szPlayerNames[0]), c.m_szName);
        EXPECT_EQ(State().m_bDeveloper, c.m_bDeveloper);
        EXPECT_EQ(State().m_bDeveloperOverlay, c.m_bDeveloper);
        EXPECT_EQ(State().m_bDeveloperNoScoring, c.m_bNoScoring);
        // With no game loaded the record goes to the normal mode. The last part of the test sets
        // the timed mode and expects the record there instead.
        const SProfileData& record = State().m_Profiles[GAME_MODE_NORMAL][0];
        EXPECT_EQ(record.m_bFinished, c.m_bRecord);
        if (c.m_bRecord)
        {
            EXPECT_TRUE(record.m_bStarted && record.m_bDateSet && !record.m_bScoresSent);
            EXPECT_GE(record.m_wYear, 2024) << "dated now";
            EXPECT_EQ(record.m_PlayTime.m_nHours, 11);
            EXPECT_EQ(record.m_PlayTime.m_nMinutes, 21);
            EXPECT_EQ(record.m_PlayTime.m_fTicks, 1680.0f);
        }
        // The developer flags and the record would otherwise stay set and make the later ordinary
        // names look like developer names.
        State() = saved;
    }
    // The current mode's record when a game is loaded.
    State().m_dwMode = GAME_MODE_TIMED;
    m_pMenus->SetProfileName(u"pexiv*");
    EXPECT_TRUE(State().m_Profiles[GAME_MODE_TIMED][0].m_bFinished);
    EXPECT_FALSE(State().m_Profiles[GAME_MODE_NORMAL][0].m_bFinished);
    // Typed with the paged font, the name is decoded before it is kept.
    UseIndexedSymbols();
    m_pMenus->SetProfileName(Indexed(u"Bo").c_str());
    EXPECT_EQ(std::u16string(State().m_szPlayerNames[0]), u"Bo");
}

class MenusDeveloperNames : public MenusInput
{
  protected:
    void SetUp() override
    {
        // The base set-up is told not to load the menus, because the external parameters must be
        // attached before Load reads the developer names. Load is then called by hand below.
        m_bLoad = false;
        MenusInput::SetUp();
        // The data set's external file replaces one name and empties another.
        m_pExternal = std::make_unique<CTextParam>("[DEVELOPER]\nPROFILE_NAME_1 = wizard\nPROFILE_NAME_2 =\n");
        m_World.m_pExternalParam = m_pExternal.get();
        ASSERT_EQ(m_pMenus->Load(), eOK);
    }
    void TearDown() override
    {
        // The world's pointer is cleared first; the parameter object itself is freed later, with
        // the fixture that owns it.
        m_World.m_pExternalParam = nullptr;
        MenusInput::TearDown();
    }
    std::unique_ptr<CTextParam> m_pExternal;
};

TEST_F(MenusDeveloperNames, AnExternalFileReplacesTheBuiltInNamesAndAnEmptyOneMatchesNothing)
{
    // The two plain built-in names no longer work once the external file has replaced one and
    // emptied the other. The empty text is tried as well, since a plain comparison would match it
    // with the emptied name.
    for (const char16_t* name : {u"quertam", u"pexiv", u""})
    {
        m_pMenus->SetProfileName(name);
        EXPECT_EQ(State().m_bDeveloper, 0) << Utf16ToUtf8(name);
    }
    m_pMenus->SetProfileName(u"wizard");
    EXPECT_EQ(State().m_bDeveloperNoScoring, 1);
    // The flags from "wizard" are cleared, or the next expectation would hold without the starred
    // name being recognised.
    State().m_bDeveloper = State().m_bDeveloperNoScoring = 0;
    m_pMenus->SetProfileName(u"quertam*");
    EXPECT_EQ(State().m_bDeveloper, 1) << "the starred names stay built in";
}

TEST_F(MenusInput, TheEntryBoxIsSizedByTheWidestCharacterWithinItsLimit)
{
    SMenuItem entry{34, -1, MENU_ITEM_WRAPPED, 0, 0, 0, 0, 0};
    char16_t out[64];
    const struct
    {
        int32_t m_nPage;
        size_t m_nLength;
    } cases[] = {{13, 13}, {14, 13}, {15, 13}, {16, 33}};
    for (const auto& c : cases)
    {
        // The page number is set directly, without building the page, because the text of the
        // entry box depends on the page's limit and character set.
        m_pMenus->m_nCurrentPage = c.m_nPage;
        // The call reports eFAILED and yet leaves the filler in the buffer. The filler is one
        // character longer than the entry limit, 12 + 1 or 32 + 1, and the shown text likewise has
        // a cursor after the entry.
        EXPECT_EQ(m_pMenus->GetItemText(entry, out, 64, 1), eFAILED);
        EXPECT_EQ(std::u16string(out).size(), c.m_nLength) << c.m_nPage;
    }
    // The filler never passes the destination.
    m_pMenus->FillWithWidest(out, 5, 13, u"ab", 0);
    EXPECT_EQ(std::u16string(out), u"aaaa");
    m_pMenus->FillWithWidest(out, 64, 13, u"ab", 35);
    EXPECT_EQ(std::u16string(out), u"aaa") << "three of 10 fit in 35";
}

class MenusNarrowDialog : public MenusInput
{
  protected:
    // The previous button so far right that the prompts' width is negative (0: no limit), and the password
    // page's room is 944 - 800 - 96 = 48.
    std::string GameText() override
    {
        std::string text(BuiltinGameParamText());
        const std::string from = "NAV_PREV_BUTTON_POS_X = 90";
        // If the parameter text no longer contains this setting, find returns npos and replace
        // throws, so the test fails at once instead of running with the normal layout.
        text.replace(text.find(from), from.size(), "NAV_PREV_BUTTON_POS_X = 800");
        return text;
    }
};

TEST_F(MenusNarrowDialog, NegativeWidthsAreNoLimitAndThePasswordBoxKeepsToItsRoom)
{
    SMenuItem prompt{27, -1, MENU_ITEM_WRAPPED, 0, 0, 0, 0, 0};
    // The width works out as 2 x min(512 - 800, 944 - 512) - 6 x 32 = -576 - 192 = -768, which is
    // returned as 0, the value for no limit.
    EXPECT_EQ(m_pMenus->GetItemWidth(prompt), 0);
    SMenuItem entry{34, -1, MENU_ITEM_WRAPPED, 0, 0, 0, 0, 0};
    char16_t out[64];
    m_pMenus->m_nCurrentPage = 15;
    m_pMenus->GetItemText(entry, out, 64, 1);
    // Four characters of 10 take 40 of the 48 available and a fifth would need 50, so the room
    // ends the filler well before the 13 characters that the page's limit would give.
    EXPECT_EQ(std::u16string(out), u"aaaa");
    // An entry without a limit is never wrapped.
    m_pMenus->ShowPage(13);
    for (const char16_t c : std::u16string(u"abcdefghijkl"))
        Type(c, 12, MenuEntryCharacters(13));
    EXPECT_EQ(Shown(), u"abcdefghijkl_");
}

class MenusWrappedEntry : public MenusInput
{
  protected:
    // The prompts' width: 2 x min(512 - 400, 944 - 512) - 6 x 32 = 32: three characters of 10.
    std::string GameText() override
    {
        std::string text(BuiltinGameParamText());
        const std::string from = "NAV_PREV_BUTTON_POS_X = 90";
        text.replace(text.find(from), from.size(), "NAV_PREV_BUTTON_POS_X = 400");
        return text;
    }
};

TEST_F(MenusWrappedEntry, TheEntryWrapsToItsWidthAndShowsTheCursor)
{
    m_pMenus->ShowPage(13);
    for (const char16_t c : std::u16string(u"abcdef"))
        Type(c, 12, MenuEntryCharacters(13));
    // The width of 32 holds three characters of 10, so the break falls after "abc". The cursor is
    // not counted: "def_" has four characters and still stays on one line.
    EXPECT_EQ(Shown(), u"abc\ndef_");
    // The line break belongs to the shown text alone. The entry keeps what was typed, so a wrapped
    // name is stored without breaks.
    EXPECT_EQ(Entry(), u"abcdef");
}

// ---- Sliders ----

TEST_F(MenusInput, SliderRoundTrip)
{
    UseAudio();
    for (int c = 0; c <= 10; ++c)
    {
        SCOPED_TRACE(c);
        // The page lights as many knobs as a value of c tenths asks (knob 0 always).
        m_Music.m_fVolume = c * 0.1f;
        // The page lights its knobs from the volume while it is built, so the volume has to be set
        // first.
        m_pMenus->ShowPage(4);
        C3DContainer* slider = m_pMenus->FindSlider(35);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(Lit(slider), c + 1);
        // The pointer over cell c gives c tenths and lights knobs 1 to c.
        Infos()->m_fMouseX = CellX(slider, c);
        // SliderValueAt does two things: it turns the pointer's position into a value and lights
        // the knobs to match. The line after it checks the second.
        EXPECT_FLOAT_EQ(m_pMenus->SliderValueAt(slider), c * 0.1f);
        EXPECT_EQ(Lit(slider), c + 1);
        // Setting that value lights the same knobs.
        EXPECT_FLOAT_EQ(m_pMenus->SetSliderKnobs(slider, c * 0.1f), c * 0.1f);
        EXPECT_EQ(Lit(slider), c + 1);
    }
    C3DContainer* slider = m_pMenus->FindSlider(35);
    // Three cells left of the slider would be a value of -0.3; it is held at 0, just as cell 14 is
    // held at 1.
    Infos()->m_fMouseX = CellX(slider, -3);
    EXPECT_EQ(m_pMenus->SliderValueAt(slider), 0.0f) << "left of the slider";
    Infos()->m_fMouseX = CellX(slider, 14);
    EXPECT_EQ(m_pMenus->SliderValueAt(slider), 1.0f) << "right of it";
    EXPECT_EQ(m_pMenus->SetSliderKnobs(slider, 7.0f), 1.0f);
    EXPECT_EQ(m_pMenus->SetSliderKnobs(slider, -1.0f), 0.0f);
    // Without an audio module the volume sliders have no value: every knob grey.
    m_World.m_pAudioEngine = nullptr;
    m_pMenus->ShowPage(4);
    // The page is built again without audio. No lit knob means no value, which differs from volume
    // 0, where knob 0 is lit. The brightness does not depend on the audio module and keeps its
    // six.
    EXPECT_EQ(Lit(m_pMenus->FindSlider(35)), 0);
    EXPECT_EQ(Lit(m_pMenus->FindSlider(37)), 6) << "the brightness has one: 127 of 255 lights knobs 0 to 5";
}

class MenusFlatSlider : public MenusInput
{
  public:
    // Knobs without width all stand at one place: the slider's widened rectangle has no width.
    std::string GameText() override
    {
        std::string text(BuiltinGameParamText());
        const std::string from = "BUTTONS_SLIDER_WIDTH = 10";
        text.replace(text.find(from), from.size(), "BUTTONS_SLIDER_WIDTH = 0");
        return text;
    }
};

TEST_F(MenusFlatSlider, ARectangleWithoutWidthGivesZero)
{
    UseAudio();
    m_pMenus->ShowPage(4);
    C3DContainer* slider = m_pMenus->FindSlider(35);
    ASSERT_NE(slider, nullptr);
    float p[3];
    slider->GetPosition(p);
    // The pointer is tried on both sides of the place and exactly on it. A value taken as a share
    // of the width would divide by zero here, so 0 must come back in each case.
    for (const float dx : {-1.0f, 0.0f, 1.0f})
    {
        Infos()->m_fMouseX = p[0] + dx;
        EXPECT_EQ(m_pMenus->SliderValueAt(slider), 0.0f) << dx;
    }
}

TEST_F(MenusInput, DraggingASliderSetsItsValueAndClicksOncePerStep)
{
    UseAudio();
    m_pMenus->ShowPage(4);
    m_pMenus->Update();
    C3DContainer* music = m_pMenus->FindSlider(35);
    C3DContainer* brightness = m_pMenus->FindSlider(37);
    SSharedInfos* si = Infos();
    float knob[3];
    // The height is read from the slider's first child, so that the press lands on the knobs and
    // not merely within their range across.
    reinterpret_cast<C3DContainer*>(music->GetChildren().GetFirst())->GetPosition(knob);
    si->m_MouseDown[0] = 1;
    // The press point stays on cell 0 while the pointer moves. It decides which slider is being
    // dragged, and the pointer's position decides the value.
    si->m_fMousePressX = CellX(music, 0);
    si->m_fMousePressY = knob[1];
    si->m_fMouseY = knob[1];
    std::vector<int> clicks;
    for (int c = 0; c <= 10; ++c)
    {
        si->m_fMouseX = CellX(music, c);
        m_pMenus->Render();
        EXPECT_FLOAT_EQ(m_Music.m_fVolume, c * 0.1f);
        clicks.push_back(m_pMenus->m_nClicks);
    }
    // Steps of 0.1 each pass 0.075 from the value last clicked: one click per step after the first.
    EXPECT_EQ(clicks, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Back and forth inside one step: no click.
    const int before = m_pMenus->m_nClicks;
    // Five units left of cell 10's place is still inside that cell, so the value stays at 1.0 and
    // there is no change to click for.
    si->m_fMouseX = CellX(music, 10) - 5;
    m_pMenus->Render();
    EXPECT_EQ(m_pMenus->m_nClicks, before);

    // The brightness follows in levels of 255; a refused ramp keeps the stored level.
    reinterpret_cast<C3DContainer*>(brightness->GetChildren().GetFirst())->GetPosition(knob);
    // Moving the press point to the other slider switches the drag to it without a release in
    // between. Cell 4 is 0.4, and 0.4 x 255 = 102.
    si->m_fMousePressX = si->m_fMouseX = CellX(brightness, 4);
    si->m_fMousePressY = si->m_fMouseY = knob[1];
    m_pMenus->Render();
    EXPECT_EQ(m_Brightness.m_wLevel, 102);
    si->m_MouseDown[0] = 0;
}

// ---- The click rule and the keys ----

TEST_F(MenusInput, AClickCountsWhenPressAndReleaseFindTheSameItemAndTheEntryPagesKeepTheirKeys)
{
    m_pMenus->ShowPage(0);
    m_pMenus->Update();
    C3DContainer* options = PageElement();
    CList& items = options->GetChildren();
    C3DContainer* play = reinterpret_cast<C3DContainer*>(items.GetFirst());
    const auto at = Where(play);
    ClickAt(at.first, at.second);
    // ClickAt has set the press and the release on the button. Moving the pointer alone leaves the
    // press where it was, so the two ends find different things and nothing is triggered, not even
    // the click sound.
    Infos()->m_fMouseY += 400; // released far below
    m_pMenus->Render();
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 0);
    EXPECT_EQ(m_pMenus->m_nClicks, 0);
    ClickAt(at.first, at.second);
    m_pMenus->Render();
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 2);
    EXPECT_EQ(m_pMenus->m_nClicks, 1);
    EndFrame();
    // The players button's code is 4, the navigation's "none": still a click on an item.
    m_pMenus->ShowPage(0);
    float players[2];
    ASSERT_TRUE(FindElement(4, players));
    ClickAt(players[0], players[1]);
    m_pMenus->Render();
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 6);
    EndFrame();

    // Space on a page without text entry is next; on the entry pages it is typed.
    m_pMenus->ShowPage(6);
    // Here the key is set without a character, because this page reads the key itself: Space
    // counts as next, which leads from page 6 to page 2.
    Infos()->m_KeyPressed[KeyIndexFromVirtualKey(VK_SPACE)] = 1;
    m_pMenus->Render();
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 2);
    EndFrame();
    // Backspace, Space and Enter are sent in turn without showing the page again. On pages 14 and
    // 16 a space is not in the character set, so Enter confirms an empty text, which is ignored
    // and the page stays. If the keys also navigated, Backspace would lead from 15 to 14 and from
    // 16 to 15.
    for (const int32_t page : {13, 14, 15, 16})
    {
        m_pMenus->ShowPage(page);
        for (const auto& [key, character] :
             {std::pair{VK_BACK, u'\b'}, std::pair{VK_SPACE, u' '}, std::pair{VK_RETURN, u'\r'}})
        {
            Infos()->m_KeyPressed[KeyIndexFromVirtualKey(key)] = 1;
            Infos()->m_wLastChar = character;
            m_pMenus->Render();
            EndFrame();
        }
        // Enter confirmed what was typed: a name of a space goes nowhere but page 2, a password of a space
        // is one.
        EXPECT_EQ(m_pMenus->m_nCurrentPage, page == 13 ? 2 : page == 15 ? 16 : page) << "only the text saw the keys";
    }
    // The popups and screens still read the keys.
    Infos()->m_KeyPressed[KeyIndexFromVirtualKey(VK_BACK)] = 1;
    // The menus are still on entry page 16 here and the keys are found all the same. Ignoring them
    // is thus up to the page's own input handling and not to this method, which returns 4 when
    // nothing is hit.
    EXPECT_EQ(m_pMenus->GetNavButtonHit(), 996u);
    EndFrame();
    Infos()->m_KeyPressed[KeyIndexFromVirtualKey(VK_RETURN)] = 1;
    EXPECT_EQ(m_pMenus->GetNavButtonHit(), 997u);
    EndFrame();
    EXPECT_EQ(m_pMenus->GetNavButtonHit(), 4u);
}

// ---- Web scoring ----

TEST_F(MenusInput, TheWebScoringSteps)
{
    // Without a network module: the error page.
    m_pMenus->ShowPage(22);
    // State 1 is the start of sending the user's data. Without a network one Render ends it, with
    // the state back at 0 and the error page shown.
    m_pMenus->m_dwWebRequestState = 1;
    m_pMenus->Render();
    EXPECT_EQ(m_pMenus->m_dwWebRequestState, 0u);
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 29);

    CRecordingWebScoring& client = UseNetwork();
    struct SStep
    {
        uint32_t m_dwState;
        bool m_bBusy, m_bQueued;
        RESULT m_Send;
        uint32_t m_dwStateAfter;
        int32_t m_nPageAfter; // -1: unchanged
        std::vector<std::string> m_Calls;
    };
    // One Render makes at most one step. The user's data goes from 1 to 2 to 3 and the scores from
    // 4 to 5 to 6, with the sending done in 2 and 5. A refused send ends in state 0 on page 29.
    // State 5 with an empty queue is the normal end, on page 20, and 3 and 6 stay as they are in
    // these cases.
    const SStep steps[] = {
        {1, false, false, eOK, 2, -1, {}},
        {1, true, false, eOK, 1, -1, {}}, // a request in flight: wait
        {2, false, false, eOK, 3, -1, {"SendUser"}},
        {2, false, false, eFAILED, 0, 29, {"SendUser"}},
        {3, false, false, eOK, 3, -1, {}},
        {4, false, true, eOK, 5, -1, {}},
        {5, false, true, eOK, 6, -1, {"SendNext"}},
        {5, false, true, eFAILED, 0, 29, {"SendNext"}},
        {5, false, false, eOK, 0, 20, {"ClearRequest"}}, // nothing left: the request is over
        {6, false, true, eOK, 6, -1, {}},
    };
    for (const SStep& s : steps)
    {
        SCOPED_TRACE(std::to_string(s.m_dwState) + (s.m_bBusy ? " busy" : ""));
        // Each row starts from page 21 again, because a failed or finished row before it has moved
        // to page 29 or 20. That is also why -1 can stand for page 21 in the check below.
        m_pMenus->ShowPage(21);
        m_pMenus->m_dwWebRequestState = s.m_dwState;
        client.m_bBusy = s.m_bBusy;
        client.m_bQueued = s.m_bQueued;
        client.m_SendResult = s.m_Send;
        // Cleared after the page is shown, so that the list holds just what this Render asked of
        // the client.
        client.m_Calls.clear();
        m_pMenus->Render();
        EXPECT_EQ(m_pMenus->m_dwWebRequestState, s.m_dwStateAfter);
        EXPECT_EQ(m_pMenus->m_nCurrentPage, s.m_nPageAfter == -1 ? 21 : s.m_nPageAfter);
        EXPECT_EQ(client.m_Calls, s.m_Calls);
    }
    // SendScores clears, queues, and shows the sending page.
    client.m_Calls.clear();
    m_pMenus->SendScores();
    // The comparison covers the order too: the old request is cleared before the new scores are
    // queued. State 4 is then the first of the score steps in the table above, so the following
    // frames carry on from there.
    EXPECT_EQ(client.m_Calls, (std::vector<std::string>{"ClearRequest", "QueueScores"}));
    EXPECT_EQ(m_pMenus->m_dwWebRequestState, 4u);
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 21);
}
} // namespace
