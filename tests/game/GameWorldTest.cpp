// The world around its states: the shutdown order, what the destructor deletes, the developer switches,
// the popup host's forwarding, the language reload and the game's random source.
#include "GameFakes.h"

#include "engine/3d/3DObject.h"
#include "engine/core/Languages.h"
#include "engine/core/Random.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperPagedFont.h"
#include "game/RandomSource.h"
#include "tests/support/TempFolder.h"

using namespace game_tests;

namespace
{
// Makes a component that writes its name to the journal when it is unloaded or deleted. The caller
// stores the raw pointer in the world, which then owns it.
template <class T> T* Named(SSharedInfos* si, const char* name)
{
    return new TNamed<T>(si, name);
}
} // namespace

// ---- Shutdown ----

TEST_F(CStateTest, UnloadSavesThenReleasesEveryComponentInItsOrder)
{
    // Each component gets a distinct name so that the journal shows the order in which Unload
    // reaches it. The components not set here come from the fixture.
    SSharedInfos* si = m_World.m_pSharedInfos;
    AddLevel();
    m_World.m_pStars = Named<CStars>(si, "stars");
    m_World.m_pBorders = Named<CBorders>(si, "borders");
    m_World.m_pFlashlight = Named<CFlashlight>(si, "flashlight");
    m_World.m_pBubbleText = Named<CBubbleText>(si, "bubble");
    // The world holds its components by raw pointer, so what is already there is deleted before
    // the named one takes its place; overwriting the pointer would leak it.
    delete m_World.m_pTouchScreen;
    m_World.m_pTouchScreen = Named<CTouchScreen>(si, "touch");
    m_World.m_pMoreGames = Named<CMoreGames>(si, "more games");
    m_World.m_pMoreBonus = Named<CMoreBonus>(si, "more bonus");
    delete m_World.m_pInertia;
    m_World.m_pInertia = Named<CInertiaPosition>(si, "inertia");
    m_World.m_pWebScoring = Named<CWebScoring>(si, "web scoring");
    delete m_World.m_pCreditsInertia;
    m_World.m_pCreditsInertia = Named<CInertiaPosition>(si, "credits inertia");
    SGameState* gs = m_World.GameState();
    gs->m_dwMode = GAME_MODE_TIMED;
    gs->m_nPlayerSlot = 2;
    // An array owned by one profile. It writes nothing to the journal, so its release is checked
    // through the pointer, which Unload must set back to null.
    gs->m_Profiles[1][2].m_pLevelTimes = new SLevelTime[1];
    Journal().clear();

    EXPECT_EQ(m_World.Unload(), eOK);
    std::vector<std::string> unloads;
    // Deletions are left out because the order under test is that of the saves and unloads.
    for (const std::string& line : Journal())
        if (line.find(" deleted") == std::string::npos)
            unloads.push_back(line);
    // The hint and the toolbar are saved before the first component is released, as an unloaded
    // one could no longer give its state. The lists must be equal, so an extra, missing or moved
    // call fails too.
    EXPECT_EQ(unloads, (std::vector<std::string>{
                           "hint Save",         "toolbar Save",   "hint Unload",        "stars Unload",
                           "toolbar Unload",    "borders Unload", "background Unload",  "particules Unload",
                           "flashlight Unload", "bubble Unload",  "touch Unload",       "more games Unload",
                           "more bonus Unload", "inertia Unload", "web scoring Unload", "credits inertia Unload",
                           "intro Unload",      "outro Unload",   "menus Unload",       "level Unload",
                           "closeup 0 Unload",  "labels Unload",  "timer Unload"}));
    EXPECT_EQ(gs->m_Profiles[1][2].m_pLevelTimes, nullptr);
    EXPECT_EQ(m_World.m_ppLevels, nullptr);
    EXPECT_EQ(m_World.m_nCurrentLevel, -1);
    EXPECT_EQ(m_World.m_pIngamePopup, nullptr);
}

TEST_F(CStateTest, WithoutAGameUnloadSavesNone)
{
    Journal().clear();
    EXPECT_EQ(m_World.Unload(), eOK);
    // Searching backwards from position 0 can match only at the very start, so npos means that the
    // line does not begin with "SaveProfile".
    for (const std::string& line : Journal())
        EXPECT_EQ(line.rfind("SaveProfile", 0), std::string::npos) << line;
}

TEST(GameWorld, TheDestructorDeletesWhatWasNeverUnloaded)
{
    Journal().clear();
    // Created with new so that the test decides when the destructor runs. Unload is never called,
    // and the expected list has no "Unload" line: the destructor deletes these components without
    // unloading them.
    auto* world = new CHiddenObjectsWorld;
    SSharedInfos* si = world->m_pSharedInfos;
    world->m_pTouchScreen = Named<CTouchScreen>(si, "touch");
    world->m_pMoreGames = Named<CMoreGames>(si, "more games");
    world->m_pMoreBonus = Named<CMoreBonus>(si, "more bonus");
    world->m_pHint = Named<CHint>(si, "hint");
    world->m_pMenus = Named<CMenus>(si, "menus");
    // The level times and the parameter text leave no journal line when they are deleted, so the
    // list below does not cover them; they are here to give the destructor something to free.
    world->GameState()->m_Profiles[0][0].m_pLevelTimes = new SLevelTime[3];
    world->GameState()->m_pMoreGamesParam = new CTextParam("");
    delete world;
    std::vector<std::string> journal = Journal();
    // Sorted because only the set of deleted components matters here, not their order. The work is
    // done on a copy, which leaves the shared journal as it was.
    std::sort(journal.begin(), journal.end());
    EXPECT_EQ(journal, (std::vector<std::string>{"hint deleted", "menus deleted", "more bonus deleted",
                                                 "more games deleted", "touch deleted"}));
}

// ---- The developer switches ----

namespace
{
// One prefetch.params file and the switches expected after reading it. m_bFile tells a missing
// file from an empty one, and m_szName also becomes the test's name, so it must be unique and made
// of letters, digits or underscores.
struct SPrefetchCase
{
    const char* m_szName;
    bool m_bFile;
    std::vector<uint8_t> m_Bytes;
    RESULT m_Result;
    uint8_t m_Developer, m_WebScoring, m_Links, m_ForceCharset;
};

// GoogleTest finds this function by argument lookup and prints the case's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const SPrefetchCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

// As the cases show, byte 0 is the version, 1 the developer switch, 2 web scoring, 3 the links, 4
// is unused and 5 forces the charset font. Fewer than six bytes or another version leaves the
// defaults 0, 1, 1 and the charset switch untouched, which shows as 7. Only the missing file is a
// failure.
const SPrefetchCase kPrefetchCases[] = {
    {"Missing", false, {}, eFAILED, 0, 1, 1, 7},
    {"Empty", true, {}, eOK, 0, 1, 1, 7},
    {"Version1SetsNothing", true, {1, 1, 0, 0, 0, 0}, eOK, 0, 1, 1, 7},
    {"DeveloperOn", true, {2, 1, 1, 1, 0, 1}, eOK, 1, 1, 1, 1},
    {"WebScoringOff", true, {2, 0, 0, 1, 0, 1}, eOK, 0, 0, 1, 1},
    {"LinksOff", true, {2, 0, 1, 0, 0, 1}, eOK, 0, 1, 0, 1},
    {"ForceCharsetOff", true, {2, 0, 1, 1, 0, 0}, eOK, 0, 1, 1, 0},
    {"TheUnusedByteAndWhatFollowsAreIgnored", true, {2, 0, 1, 1, 9, 0, 5, 5}, eOK, 0, 1, 1, 0},
    {"FiveBytesSetNothing", true, {2, 1, 0, 0, 0}, eOK, 0, 1, 1, 7},
};

class CPrefetchTest : public ::testing::TestWithParam<SPrefetchCase>
{
};
} // namespace

TEST_P(CPrefetchTest, SetsTheSwitchesOfAWholeFileOfVersion2)
{
    const SPrefetchCase& c = GetParam();
    CTempFolder folder;
    if (c.m_bFile)
        folder.Write("prefetch.params", c.m_Bytes);
    CHiddenObjectsWorld world;
    world.SetResourceMode(0x2422, u"Vyx Adventure", u"Grimholt", Utf8ToUtf16(folder.Host("")).c_str(), 0);
    // 7 is a value that no case's file contains, so finding it afterwards means the switch was not
    // written.
    world.m_bForceCharsetFont = 7;
    SGameState* gs = world.GameState();
    // These start opposite to the defaults. A file that sets nothing must still end with web
    // scoring and links on and the overlay off, so the read has to assign the defaults itself.
    gs->m_bWebScoring = gs->m_bLinks = 0;
    gs->m_bDeveloperOverlay = 1;
    EXPECT_EQ(world.ReadPrefetchParams(), c.m_Result);
    EXPECT_EQ(gs->m_bDeveloper, c.m_Developer);
    EXPECT_EQ(gs->m_bDeveloperOverlay, c.m_Developer);
    EXPECT_EQ(gs->m_bWebScoring, c.m_WebScoring);
    EXPECT_EQ(gs->m_bLinks, c.m_Links);
    EXPECT_EQ(world.m_bForceCharsetFont, c.m_ForceCharset);
}

INSTANTIATE_TEST_SUITE_P(GameWorld, CPrefetchTest, ::testing::ValuesIn(kPrefetchCases),
                         [](const ::testing::TestParamInfo<SPrefetchCase>& info) { return info.param.m_szName; });

TEST(GameWorld, TheOptionsSetTheResourceModeAndTheRawPrefix)
{
    CHiddenObjectsWorld world;
    // Set before LoadOptions, whose data folder and raw prefix both carry the platform's name.
    world.m_dwPlatformIndex = PLATFORM_WIN32;
    // The failure concerns the options file only: the resource word, the names and the folders are
    // set all the same. Callers that need just those, such as the harness's Prepare, can ignore
    // the result.
    EXPECT_EQ(world.LoadOptions(u"Grimholt"), eFAILED); // no options file is read yet
    EXPECT_EQ(world.m_dwResourceWord, 0x2422u);
    EXPECT_EQ(Utf16ToUtf8(world.m_szClassName), "Vyx Adventure");
    EXPECT_EQ(std::string(world.m_szApplicationNameA), "Grimholt");
    EXPECT_EQ(Utf16ToUtf8(world.m_pSharedInfos->m_szDataFolder), "Data_full_Win32\\");
    EXPECT_EQ(Utf16ToUtf8(world.GameState()->m_szRawPrefix), "_raw.full.Win32/");
    EXPECT_EQ(world.SaveOptions(), eFAILED);
}

TEST(GameWorld, ConstructionGivesTheFirstValues)
{
    CHiddenObjectsWorld world;
    const SGameState* gs = world.GameState();
    ASSERT_NE(gs, nullptr);
    // The shared record points at the world's own game state, so components that hold only the
    // record reach the same object.
    EXPECT_EQ(world.m_pSharedInfos->m_pGameState, gs);
    EXPECT_EQ(gs->m_nPlayerSlot, 0);
    EXPECT_EQ(gs->m_dwTutorialStep, 47u);
    EXPECT_EQ(gs->m_ConstructBytes[0], 1);
    EXPECT_EQ(gs->m_ConstructBytes[1], 1);
    EXPECT_EQ(gs->m_fMaxZoomRatio, 1.0f);
    EXPECT_EQ(gs->m_dwMode, GAME_MODE_NONE); // a start that fails early never saves
    EXPECT_EQ(gs->m_TutorialTexts[0], 0u);
    EXPECT_EQ(world.m_nGameState, 5);
    EXPECT_EQ(world.m_nCurrentLevel, -1);
    EXPECT_EQ(world.m_fZoom, -1.0f);
    EXPECT_EQ(world.m_nMisclickCount, 1);
    // 12 is the value ReloadLanguage takes as "keep the current language", so a new world asks for
    // no change.
    EXPECT_EQ(world.m_nWantedLanguage, 12);
    EXPECT_EQ(world.m_wSavedBrightness, 0xFFFF);
}

// ---- The popup host ----

TEST_F(CStateTest, ThePopupHostForwardsEachPartToItsOwner)
{
    // The popup code sees the world only through this interface. The first half checks that each
    // call reaches the right component with its arguments, the second that the calls do nothing
    // once the components are gone.
    CPopupTextHost* host = m_World.PopupHost();
    EXPECT_EQ(host->GetLabelCount(), 2u);
    EXPECT_EQ(host->GetLabelKind(0), 1); // the label's side
    EXPECT_EQ(host->GetLabelKind(1), 3);
    EXPECT_EQ(host->GetLabelWidth(1), 101);
    host->RenderLabel(1, 0.5f);
    host->RenderTextBackdrop();
    host->RenderBlackFade(7);
    host->PlayClickSound();
    // The fakes write down what they were asked to do; the label's opacity of 0.5 is noted as 50.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"labels RenderLabel 1 50", "background overlays 0001",
                                                   "background black 7", "click"}));
    EXPECT_FALSE(host->HasTextBackdrop());
    m_World.GameState()->m_wPopupTextFlags = 12;
    EXPECT_EQ(host->GetPopupTextFlags(), 12);
    EXPECT_EQ(host->GetTextCallback(), &CHiddenObjectsWorld::DrawParticleText);
    // The callback is a static function, so the world's address travels as its data and has to be
    // this very world.
    EXPECT_EQ(host->GetTextCallbackData(), reinterpret_cast<uintptr_t>(&m_World));
    EXPECT_EQ(Utf16ToUtf8(host->GetTableString(nullptr, 3)), "");

    // Without the owners every part answers as an absent one.
    delete m_World.m_pLabels;
    m_World.m_pLabels = nullptr;
    delete m_World.m_pBackground;
    m_World.m_pBackground = nullptr;
    delete m_World.m_pMenus;
    m_World.m_pMenus = nullptr;
    Journal().clear();
    // Filled with 5 so that the zero read afterwards proves the call writes the position even when
    // there are no labels.
    float position[3] = {5, 5, 5};
    EXPECT_EQ(host->GetLabelCount(), 0u);
    EXPECT_EQ(host->GetLabelKind(0), 0);
    host->GetLabelPosition(0, position);
    EXPECT_EQ(position[0], 0.0f);
    host->RenderLabel(0, 1.0f);
    host->RenderBlackFade(255);
    host->LayoutBubble(10, 10, true);
    host->RenderBubble(255);
    host->PlayClickSound();
    EXPECT_EQ(host->GetDialogTextWidth(), 0.0f);
    EXPECT_TRUE(Journal().empty());
}

// ---- The language reload, on the sample data ----

namespace
{
// Loads the complete world for each test, so the paged font and the strings are real. The tests
// swap in fakes only where they need to see calls.
class CReloadTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Journal().clear();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // half-loaded world; the world's error text explains the reason.
        ASSERT_EQ(m_Harness.Load(), eOK) << m_Harness.ErrorText();
    }
    // Whether each page of the paged font holds its picture exactly when it serves the language.
    void ExpectPagesOf(uint32_t language)
    {
        auto* font = dynamic_cast<CVesperPagedFont*>(m_Harness.World().m_pFont);
        ASSERT_NE(font, nullptr);
        uint32_t held = 0;
        for (uint32_t page = 0; page < font->GetTextureCount(); ++page)
        {
            const bool has = font->GetMesh()->GetGroupTexture(page, 0) != nullptr;
            held += has;
            EXPECT_EQ(has, font->PageServesCharset(page, g_Languages[language].m_dwCharsetBits))
                << "page " << page << " language " << language;
        }
        // Without this a font with no pages, or a language that no page serves, would pass the
        // loop unnoticed.
        EXPECT_GT(held, 0u);
    }
    // Declared before the harness, so it is installed before the world exists and removed after
    // the harness has unloaded it.
    CLogObserver m_Observer;
    CGameWorldHarness m_Harness;
};
} // namespace

TEST_F(CReloadTest, TheLoadKeepsOnlyThePagesOfTheLanguage)
{
    ExpectPagesOf(m_Harness.World().m_pStringsManager->m_nLanguage);
}

TEST_F(CReloadTest, AnotherLanguageSwapsThePagesAndLaysOutWhatShowsText)
{
    CHiddenObjectsWorld& world = m_Harness.World();
    SSharedInfos* si = world.m_pSharedInfos;
    // What the load made gives way to recording fakes, already shown.
    delete world.m_pToolbar;
    world.m_pToolbar = new CFakeToolbar(si);
    world.m_pMenus->Unload();
    delete world.m_pMenus;
    auto* menus = new CFakeMenus(si);
    menus->m_nCurrentPage = 4;
    world.m_pMenus = menus;
    // The casts give both pointers one common type for the list. Each scene is unloaded and freed
    // before its deletion.
    for (CScene* scene : {static_cast<CScene*>(world.m_pIntroMenu), static_cast<CScene*>(world.m_pLabels)})
    {
        scene->Unload();
        scene->Free();
        delete scene;
    }
    // Both pointers take the same fake, which the journal calls "intro". It and the labels are
    // marked as shown, the condition under which the test expects their meshes to be rebuilt.
    world.m_pIntroMenu = world.m_pLayeredMenu = new CFakeLayeredMenu(si, 0);
    world.m_pIntroMenu->m_bShown = 1;
    world.m_pLabels = new CFakeLabels(si);
    world.m_pLabels->m_bShown = 1;
    // Loading and replacing the components has written to the journal as well; only the reload's
    // own calls are to be compared.
    Journal().clear();

    constexpr uint32_t kJapanese = 5;
    ASSERT_EQ(world.ReloadLanguage(kJapanese), eOK);
    EXPECT_EQ(world.m_pStringsManager->m_nLanguage, kJapanese);
    ExpectPagesOf(kJapanese);
    // The current menu page is laid out again with its number, then the toolbar's texts, then the
    // two shown scenes, each unloaded before its meshes are loaded in the new language.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"menus page 4", "toolbar LayoutTexts", "intro Unload",
                                                   "intro LoadMeshes", "labels Unload", "labels LoadMeshes"}));
    // 12 keeps the current language.
    ASSERT_EQ(world.ReloadLanguage(12), eOK);
    EXPECT_EQ(world.m_pStringsManager->m_nLanguage, kJapanese);
    // Going back shows that pages dropped for the other language can be loaded again.
    ASSERT_EQ(world.ReloadLanguage(0), eOK);
    ExpectPagesOf(0);
}

TEST_F(CReloadTest, AMissingLanguageIsNoLongerOfferedAndTheLoadedOneStays)
{
    CHiddenObjectsWorld& world = m_Harness.World();
    CStringsManager& strings = *world.m_pStringsManager;
    const uint32_t loaded = strings.m_nLanguage;
    constexpr int32_t kRussian = 8;
    ASSERT_TRUE(strings.m_bLanguageFound[kRussian]);
    // Element 12 is no language of its own but the number of languages found, so it must fall by
    // one when Russian is dropped.
    const uint8_t found = strings.m_bLanguageFound[12];
    // Hidden only after the load, so Russian was found at first and disappears later. The lookup
    // compares folded names, hence Folded here; the harness empties the set when it is destroyed.
    HiddenEntries().insert(Folded("strings/_strings.ru.utf8.indexed.ucs2.raw"));

    // The language state asks for it once the fade is done, then goes back where it came from.
    world.m_nWantedLanguage = kRussian;
    // State 11 is the language state and 10 the one to return to. With the screenshot's ratio at 0
    // the fade counts as done, so a single Render performs the change.
    world.m_nGameState = 11;
    world.m_nPreviousGameState = 10;
    world.m_pScreenshot->m_fRatio = 0.0f;
    world.Render();
    EXPECT_EQ(strings.m_nLanguage, loaded);
    // The wanted language falls back to the loaded one, otherwise the world would go on asking for
    // a language it cannot load.
    EXPECT_EQ(world.m_nWantedLanguage, static_cast<int32_t>(loaded));
    EXPECT_FALSE(strings.m_bLanguageFound[kRussian]);
    EXPECT_EQ(strings.m_bLanguageFound[12], found - 1);
    EXPECT_EQ(world.m_nGameState, 10);
    ExpectPagesOf(loaded);
}

// ---- The random source ----

TEST(GameRandom, ScriptedValuesAreScaledAsTheGeneratorsAre)
{
    SSharedInfos infos{};
    // The three numbers are the bottom, the middle and the top of the 32-bit range. Each draw
    // takes the next one, whichever function asks, and the script starts again after the last.
    game_test::CScriptedRandomSource script({0u, 0x80000000u, 0xFFFFFFFFu});
    game_test::SetRandomSource(&script);
    EXPECT_EQ(GameRandomRange(&infos, 10), 0u);
    EXPECT_EQ(GameRandomRange(&infos, 10), 5u);
    // The draw is scaled as a fraction of 2^32: 0xFFFFFFFF times 10 is just under 10 and is cut to
    // 9, so the upper bound itself is never returned.
    EXPECT_EQ(GameRandomRange(&infos, 10), 9u);
    EXPECT_EQ(GameRandomFloat(&infos), 0.0f);
    EXPECT_EQ(GameRandomFloat(&infos), 0.5f);
    const float top = GameRandomFloat(&infos);
    EXPECT_LT(top, 1.0f);
    // This is the largest float below 1. Dividing all 32 bits would round 0xFFFFFFFF up to 1.0, so
    // the result can carry no more than 24 of them.
    EXPECT_EQ(top, 16777215.0f / 16777216.0f);
    EXPECT_EQ(GameRandomNext(&infos), 0u); // the script starts over
    EXPECT_EQ(script.Draws(), 7u);
    // Without a script the draws are the shared record's generator.
    game_test::SetRandomSource(nullptr);
    // A second record with the same seed is needed because drawing advances a record's generator;
    // on a single record the two calls would give successive numbers.
    SSharedInfos copy{};
    RandomSeed(&infos, 1234);
    RandomSeed(&copy, 1234);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GameRandomNext(&infos), RandomNext(&copy));
}
