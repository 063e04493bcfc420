// The menus' pages and buttons on the fake renderer: the raw body, Load and its failures, the page builder
// table, the navigation buttons of every page, the 43 cells of the button mesh, the part buttons' pictures,
// the layout of a page, the in-game bar, the credits' version line and the display text of a time.
#include "MenusTestSupport.h"

#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "engine/core/MemoryStream.h"
#include "platform/win32/Kernel.h"

#include <cstring>
#include <functional>
#include <map>

using namespace menus_test;

namespace
{
// Gives the page tests a quick way to the builder: Items sets the current page by hand and asks
// for its rows, so a page's contents can be checked without ShowPage laying out frames and
// buttons. Tests of layout, visibility and clicks go through ShowPage instead.
class MenusPages : public CMenusTest
{
  protected:
    // Returns a copy, so a test can keep the rows of one page while a later call builds another.
    std::vector<SMenuItem> Items(int32_t page)
    {
        // The page must be current before GetPageItems is called, because that call takes no page
        // number and returns the rows of the current one.
        m_pMenus->m_nCurrentPage = page;
        uint32_t count = 0;
        const SMenuItem* items = m_pMenus->GetPageItems(&count);
        return std::vector<SMenuItem>(items, items + count);
    }
};

// ---- The raw body and Load ----

TEST_F(MenusPages, TheRawBodyIsTheScaleTheSoundAndAStringPerTemplate)
{
    CTestMenus menus(Infos());
    struct SCase
    {
        uint32_t m_dwStrings;
        size_t m_nCut; // bytes dropped from the end
        RESULT m_Result;
    };
    // The whole body comes first and three failing ones follow, so the checks after the loop also
    // show that a failed read leaves the earlier values in place.
    for (const SCase& c : {SCase{101, 0, eOK}, SCase{100, 0, eFAILED}, SCase{101, 1, eFAILED}, SCase{0, 1, eFAILED}})
    {
        std::vector<uint8_t> body = DialogBody(12.5f, 7, c.m_dwStrings);
        // With 101 strings the missing byte breaks the last string; with none it falls before the
        // strings begin. Both must fail, as must a body that is complete but one string short.
        body.resize(body.size() - c.m_nCut);
        CMemoryStream stream(STREAM_READ, body.data(), static_cast<uint32_t>(body.size()));
        ASSERT_EQ(stream.Open(), eOK);
        EXPECT_EQ(menus.ReadRaw(&stream), c.m_Result) << c.m_dwStrings << " strings, " << c.m_nCut << " cut";
    }
    // Only the whole body changes the table.
    EXPECT_EQ(menus.m_ItemStrings[100], 100u);
    EXPECT_EQ(menus.m_fItemScale, 12.5f);
    EXPECT_EQ(menus.m_wClickSound, 7);
}

// Starts each test with menus that are made but not loaded, so the test can choose the known
// pictures first and call Load itself.
class MenusLoad : public CMenusTest
{
  protected:
    void SetUp() override
    {
        // Must come before the base SetUp, which would otherwise load the menus before the test
        // has set anything up.
        m_bLoad = false;
        CMenusTest::SetUp();
    }
};

// Runs Load once for each picture left out, with and without a social page, and compares the count
// of live textures before and after. A Load that stops halfway must leave Unload able to release
// whatever was already made.
TEST_F(MenusLoad, EachMissingPictureFailsLoadAndUnloadLeavesNothing)
{
    std::vector<std::u16string> names = MenuPictureNames();
    names.push_back(u"buttons.social.png");
    // Taken once, before any of the local menus exist, so each run is measured against the same
    // number.
    const int before = m_pEngine->m_nTexturesAlive;
    for (const std::u16string& missing : names)
        for (const bool social : {false, true})
        {
            SCOPED_TRACE(Utf16ToUtf8(missing) + (social ? " with a social page" : ""));
            State().m_bFacebook = social;
            m_pEngine->m_KnownPictures.clear();
            for (const std::u16string& name : names)
                if (name != missing)
                    m_pEngine->m_KnownPictures.insert(name);
            // A new object for each run keeps textures and flags of the previous attempt out of
            // this one.
            CTestMenus menus(Infos());
            // The social picture is needed only when a social page is set. Leaving it out with the
            // flag off is the one combination in which Load must succeed.
            const bool needed = missing != u"buttons.social.png" || social;
            EXPECT_EQ(menus.Load(), needed ? eFAILED : eOK);
            menus.Unload();
            EXPECT_EQ(m_pEngine->m_nTexturesAlive, before);
        }
}

TEST_F(MenusLoad, TheGamesPicturesLoadOnFirstUseAndTheCreditsOnDemand)
{
    ASSERT_EQ(m_pMenus->Load(), eOK);
    m_pEngine->m_KnownPictures.insert(u"textures.Desktop/buttons.games.png");
    // Called twice in a row: the second call finds the texture already there and must still report
    // success.
    EXPECT_EQ(m_pMenus->LoadGamesButtonTexture(), eOK);
    EXPECT_EQ(m_pMenus->LoadGamesButtonTexture(), eOK);
    m_pMenus->FreeGamesButtonTexture();
    EXPECT_EQ(m_pMenus->LoadCredits(), eFAILED) << "no credits logo is known yet";
    for (const char16_t* logo : {u"logo_editor.png", u"logo_graph.png", u"logo_dev.png"})
        m_pEngine->m_KnownPictures.insert(logo);
    // Counted after the games texture is freed and the failed LoadCredits, so the three logos are
    // the whole difference.
    const int before = m_pEngine->m_nTexturesAlive;
    ASSERT_EQ(m_pMenus->LoadCredits(), eOK);
    EXPECT_EQ(m_pEngine->m_nTexturesAlive, before + 3);
    // Drawing before freeing makes one logo the renderer's last drawn texture, so FreeCredits has
    // to release it from there as well.
    m_pMenus->RenderCredits();
    m_pMenus->FreeCredits();
    EXPECT_EQ(m_pEngine->m_nTexturesAlive, before) << "the logos go, the one last drawn too";
}

// ---- Pages ----

struct SItemRow
{
    // The value Code() gives for the item. It can differ from the item's id: on the mode page item
    // 43 answers with code 4.
    int32_t m_nCode;
    // Picture parts as bits. 0x10000 to 0x80000 are the ones CreateItemButton is tested with
    // below, and they combine with higher bits: 0x230000 holds both 0x10000 and 0x20000.
    uint32_t m_dwParts;
    // On the slot and language pages the current entry has look 0 and the others 1. Look 2 appears
    // on item 12 for a new player and on item 18 without a network.
    int32_t m_nLook;
    int32_t m_nId = -1; // -1: the code
};

// One row of the table: the state to set, the page to build and the items expected in order.
// Whatever m_Setup changes must be undone at the end of the loop, or it leaks into the rows after
// it.
struct SPageCase
{
    const char* m_szName;
    int32_t m_nPage;
    // Gets the fixture as well as the game state, because some pages also depend on the world, the
    // strings or the shared settings.
    std::function<void(CMenusTest&, SGameState&)> m_Setup;
    std::vector<SItemRow> m_Rows;
};

// Compares each page's items, in order, with a table of expected rows. Most conditions are shown
// by a pair of rows, one with the default state and one with a changed state, so the difference
// between them is the effect of the setup.
TEST_F(MenusPages, ThePageBuilderTable)
{
    const auto none = [](CMenusTest&, SGameState&) {};
    const SPageCase cases[] = {
        {"main menu", 0, none, {{0, 0x10000, 0}, {1, 0, 0}, {4, 0, 0}, {5, 0, 0}, {7, 0, 0}}},
        {"main menu logged in, more games, on Linux",
         0,
         [](CMenusTest& t, SGameState& gs) {
             gs.m_bLoggedIn = gs.m_bMoreGames = 1;
             t.World().m_dwPlatformIndex = 2;
         },
         {{0, 0x10000, 0}, {1, 0x440000, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}}},
        {"main menu without web scoring on MacOS",
         0,
         [](CMenusTest& t, SGameState& gs) {
             // Without web scoring item 1 drops out of the main menu and the others keep their
             // order.
             gs.m_bWebScoring = 0;
             t.World().m_dwPlatformIndex = 1;
         },
         {{0, 0x10000, 0}, {4, 0, 0}, {5, 0, 0}, {7, 0, 0}}},
        {"in-game menu", 1, none, {{14, 0, 0}, {15, 0, 0}, {5, 0, 0}, {13, 0, 0}}},
        {"in-game menu in bonus mode",
         1,
         [](CMenusTest&, SGameState& gs) { gs.m_dwMode = GAME_MODE_BONUS; },
         {{14, 0, 0}, {15, 0, 0}, {5, 0, 0}, {12, 0, 0}, {13, 0, 0}}},
        {"mode choice of a new player", 2, none, {{4, 0x230000, 0, 43}, {8, 0x110000, 0}, {12, 0, 2}}},
        {"mode choice of slot 1: story going on, time attack finished",
         2,
         [](CMenusTest&, SGameState& gs) {
             // The first item is the current slot's own, 43 plus the slot number, so slot 1 gives
             // 44.
             gs.m_nPlayerSlot = 1;
             gs.m_bTimeAttack = 1;
             // A started story turns item 8 into 9. The time attack below is finished too, so its
             // item 10 answers with code 53, the code that also heads the timed restart page.
             gs.m_Profiles[GAME_MODE_NORMAL][1].m_bStarted = 1;
             gs.m_Profiles[GAME_MODE_TIMED][1].m_bStarted = 1;
             gs.m_Profiles[GAME_MODE_TIMED][1].m_bFinished = 1;
         },
         {{4, 0x230000, 0, 44}, {9, 0x990000, 0}, {53, 0x9D0000, 0, 10}, {12, 0, 0}}},
        {"mode choice of the developer",
         2,
         [](CMenusTest&, SGameState& gs) { gs.m_bDeveloper = 1; },
         {{4, 0x230000, 0, 43}, {8, 0x110000, 0}, {12, 0, 0}}},
        {"quit", 3, none, {{48, 0, 0}, {58, 0, 0}, {59, 0, 0}}},
        {"options, windowed, one language", 4, none, {{35, 0, 0}, {36, 0, 0}, {37, 0, 0}, {42, 0, 0}, {39, 0, 0}}},
        {"options, fullscreen, two languages, legal pages",
         4,
         [](CMenusTest& t, SGameState& gs) {
             t.Strings().m_bLanguageFound[3] = 1;
             t.Strings().m_bLanguageFound[12] = 2;
             gs.m_bLegals = 1;
             // Fullscreen puts item 41 where the windowed page has 42; the second language and the
             // legal pages add 38 and 40.
             t.Shared().m_bFullscreen = 1;
         },
         {{35, 0, 0}, {36, 0, 0}, {37, 0, 0}, {41, 0, 0}, {38, 0, 0}, {39, 0, 0}, {40, 0, 0}}},
        {"in-game options",
         5,
         [](CMenusTest& t, SGameState&) { t.Shared().m_bFullscreen = 1; },
         {{35, 0, 0}, {36, 0, 0}, {37, 0, 0}, {41, 0, 0}}},
        {"player slots: 1 current, 2 with a finish date",
         6,
         [](CMenusTest&, SGameState& gs) {
             gs.m_nPlayerSlot = 1;
             // The finish date belongs to slot 2, so item 45 gains 0x880000, while 0x220000 marks
             // the current slot's item 44.
             gs.m_Profiles[GAME_MODE_TIMED][2].m_bDateSet = 1;
         },
         {{43, 0x110000, 1}, {44, 0x330000, 0}, {45, 0x990000, 1}}},
        {"player reset", 7, none, {{49, 0, 0}, {58, 0, 0}, {59, 0, 0}}},
        {"timed restart", 11, none, {{53, 0, 0}, {58, 0, 0}, {59, 0, 0}}},
        {"message", 12, none, {{46, 0, 0}}},
        {"player name", 13, none, {{47, 0, 0}, {34, 0, 0}}},
        {"web password", 15, none, {{28, 0, 0}, {34, 0, 0}}},
        {"send the scores?", 18, none, {{55, 0, 0}, {60, 0, 0}, {61, 0, 0}}},
        {"log out?", 19, none, {{56, 0, 0}, {58, 0, 0}, {59, 0, 0}}},
        {"web account, logged out, no network", 20, none, {{16, 0, 0}, {17, 0, 0}, {18, 0, 2}}},
        {"web account, logged in, no links, unsent results",
         20,
         [](CMenusTest& t, SGameState& gs) {
             gs.m_bLoggedIn = 1;
             gs.m_bLinks = 0;
             // With a network that has unsent results item 18 gets look 0 instead of 2. Logged in
             // and without links, item 17 is gone.
             t.UseNetwork().m_bUnsent = true;
         },
         {{16, 0x880000, 0}, {18, 0, 0}}},
        {"connecting", 22, none, {{19, 0, 0}}},
        {"scores sent", 23, none, {{20, 0, 0}}},
        {"a score refused", 24, none, {{25, 0, 0}}},
        {"no answer", 29, none, {{26, 0, 0}}},
        {"an empty page", 31, none, {}},
        {"languages 0, 3 and 5, 3 current",
         34,
         [](CMenusTest& t, SGameState&) {
             t.Strings().m_bLanguageFound[3] = t.Strings().m_bLanguageFound[5] = 1;
             // Language n is item 62 + n, so 0, 3 and 5 give 62, 65 and 67. The current one, 65,
             // carries 0x220000 and look 0.
             t.Strings().m_nLanguage = 3;
         },
         {{62, 0x110000, 1}, {65, 0x220000, 0}, {67, 0x110000, 1}}},
    };
    for (const SPageCase& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        // The whole game state is copied before the setup touches it and put back at the end of
        // the pass.
        SGameState saved = State();
        c.m_Setup(*this, State());
        const std::vector<SMenuItem> items = Items(c.m_nPage);
        // Fatal on a mismatch, because the loop below uses the same index for both lists.
        ASSERT_EQ(items.size(), c.m_Rows.size());
        for (size_t i = 0; i < items.size(); ++i)
        {
            const SItemRow& row = c.m_Rows[i];
            EXPECT_EQ(items[i].Code(), row.m_nCode) << i;
            EXPECT_EQ(items[i].m_nId, row.m_nId == -1 ? row.m_nCode : row.m_nId) << i;
            EXPECT_EQ(items[i].m_dwParts, row.m_dwParts) << i;
            EXPECT_EQ(items[i].m_nLook, row.m_nLook) << i;
        }
        State() = saved;
        // The strings, shared settings and world lie outside the saved game state, so they are
        // reset one by one.
        Strings().m_bLanguageFound[3] = Strings().m_bLanguageFound[5] = 0;
        // This entry goes back to 1, not 0. With 1 here the language page still lists just 0, 3
        // and 5.
        Strings().m_bLanguageFound[12] = 1;
        Strings().m_nLanguage = 0;
        Shared().m_bFullscreen = 0;
        m_World.m_dwPlatformIndex = PLATFORM_WIN32;
        // Disconnects what UseNetwork attached, so later rows run without a network again.
        m_World.m_pWebScoring = nullptr;
        m_World.m_pNetworkEngine = nullptr;
    }
}

// Checks the kind of selected items on whichever pages they appear, then the text built for single
// items, where the page decides what is added to the template's string.
TEST_F(MenusPages, TheTemplatesKindsAndTheirTexts)
{
    // Item id to expected kind. Ids that are not in the map are passed over by the sweep below.
    const std::map<int32_t, int32_t> kinds = {{0, 1},  {8, 2},  {11, 2}, {16, 0}, {19, 0}, {27, 3}, {34, 3},
                                              {35, 4}, {37, 4}, {43, 1}, {47, 3}, {48, 0}, {62, 1}, {77, 3}};
    m_pMenus->m_nCurrentPage = 34;
    for (const SMenuItem& item : Items(34))
        EXPECT_EQ(item.m_nColumns, 2);
    State().m_dwMode = GAME_MODE_NONE;
    for (int32_t page = 0; page < MENU_PAGE_COUNT; ++page)
        for (const SMenuItem& item : Items(page))
            if (kinds.count(item.m_nId))
            {
                EXPECT_EQ(item.m_nKind, kinds.at(item.m_nId)) << item.m_nId;
            }

    // Texts: a template's string, a mode button's time on a second line, a named slot, the account.
    WStrCopy(State().m_szPlayerNames[2], u"Zoe");
    WStrCopy(State().m_szLogin, u"ann");
    WStrCopy(State().m_szEmail, u"ann@x.org");
    const struct
    {
        int32_t m_nPage;
        int32_t m_nId;
        const char16_t* m_szText;
    } texts[] = {
        {0, 7, u"I7"}, {2, 8, u"I8|(00:00:00)"}, {6, 45, u"Zoe"}, {6, 44, u"I44"}, {20, 16, u"I16|ann\nann@x.org"},
    };
    for (const auto& t : texts)
    {
        m_pMenus->m_nCurrentPage = t.m_nPage;
        // Made by hand rather than taken from a page, so a text can be tested without the page
        // having to list the item. Item 45 reads slot 2, as 45 - 43 = 2; slot 1 has no name, so 44
        // falls back to its template string.
        SMenuItem item{};
        item.m_nId = t.m_nId;
        item.m_nCode = -1;
        char16_t out[256];
        // The result is eFAILED for each of these items although the buffer is filled, so the text
        // has to be judged by the buffer and not by the result.
        EXPECT_EQ(m_pMenus->GetItemText(item, out, 256, 0), eFAILED);
        EXPECT_EQ(std::u16string(out), t.m_szText) << t.m_nId;
    }
    // An index beyond the table.
    m_pMenus->m_ItemStrings[5] = 5000;
    SMenuItem options{5, -1, 1, 0, 0, 0, 0, 0};
    char16_t out[64];
    m_pMenus->GetItemText(options, out, 64, 0);
    EXPECT_EQ(std::u16string(out), u"MISSING STRING !!!");
}

TEST_F(MenusPages, NavigationButtonsOfEveryPage)
{
    // Pages that are not entered here, such as 0 and 3, get an empty list from operator[] in the
    // loop and so must show no navigation button.
    std::map<int32_t, std::vector<uint32_t>> expected;
    for (int32_t page : {2, 4, 5, 18, 20, 21, 22, 23, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34})
        expected[page] = {999};
    for (int32_t page : {6, 12, 24})
        expected[page] = {997};
    for (int32_t page : {13, 14})
        expected[page] = {999, 998};
    for (int32_t page : {15, 16})
        expected[page] = {999, 998, 996};
    for (int32_t page = 0; page < MENU_PAGE_COUNT; ++page)
    {
        m_pMenus->ShowPage(page);
        EXPECT_EQ(NavShown(), expected[page]) << "page " << page;
        // The world's screens change the buttons; the page shows its own again with the next Update.
        m_pMenus->HideNavButtons();
        // Puts up a set that differs from the page's own, so the check after Update can fail if
        // Update does not restore it.
        m_pMenus->ShowNavButtons(1, 1, 0);
        m_pMenus->Update();
        EXPECT_EQ(NavShown(), expected[page]) << "page " << page << " after Update";
    }
    m_pMenus->HideNavButtons();
    m_pMenus->ShowNavButtons(1, 1, 0);
    // Without an Update in between, the buttons asked for by hand stay: these flags give 997 and
    // 996.
    EXPECT_EQ(NavShown(), (std::vector<uint32_t>{997, 996}));
}

// Builds the expected cells in mesh order and compares the corners with the mesh. Other code picks
// a picture by cell number, so the order matters as much as the sizes.
TEST_F(MenusPages, TheFortyThreeCellsOfTheButtonMesh)
{
    // Half sizes of the built-in keys: normal 32, small 16, big 40, collection 64, edition 128, credits
    // 100; the platform logo's name has no size, so the picture's own (1 x 1) gives 0.5.
    struct SCell
    {
        // Half width and half height, then the two opposite corners of the cell in the texture.
        float a, b, u0, v0, u1, v1;
    };
    // Cell 0 is the whole picture. Its four quarters follow as cells 1 to 4, row by row: q = 2 is
    // the lower left one, cell 3.
    std::vector<SCell> cells = {{32, 32, 0, 0, 1, 1}};
    for (int q = 0; q < 4; ++q)
        cells.push_back({32, 32, 0.5f * (q & 1), 0.5f * (q >> 1), 0.5f * (q & 1) + 0.5f, 0.5f * (q >> 1) + 0.5f});
    // Two grids of sixteen, cells 5 to 20 at half size 32 and 21 to 36 at 40. Row 2, column 3 of
    // the first is 5 + 11 = 16.
    for (float half : {32.0f, 40.0f})
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                cells.push_back({half, half, 0.25f * col, 0.25f * row, 0.25f * col + 0.25f, 0.25f * row + 0.25f});
    // The two small cells, 37 and 38, are taken from the diagonal of the same quarter grid.
    cells.push_back({16, 16, 0.5f, 0.5f, 0.75f, 0.75f});
    cells.push_back({16, 16, 0.75f, 0.75f, 1, 1});
    cells.push_back({64, 64, 0, 0, 1, 1});
    cells.push_back({128, 128, 0, 0, 1, 1});
    cells.push_back({100, 100, 0, 0, 1, 1});
    // Cell 42, the platform logo, comes last; MenusSizedLogo tests it with a real size.
    cells.push_back({0.5f, 0.5f, 0, 0, 1, 1});
    ASSERT_EQ(cells.size(), 43u);
    C3DObject* mesh = m_pMenus->m_pButtonMesh;
    ASSERT_EQ(mesh->GetGroupCount(), 43u);
    for (uint32_t c = 0; c < 43; ++c)
    {
        const SCell& e = cells[c];
        // Bit 0 of the corner number picks the right side and bit 1 the side with v1. Vertex 4 * c
        // + k is corner k of cell c.
        const float corners[4][4] = {
            {-e.a, -e.b, e.u0, e.v0}, {e.a, -e.b, e.u1, e.v0}, {-e.a, e.b, e.u0, e.v1}, {e.a, e.b, e.u1, e.v1}};
        for (uint32_t k = 0; k < 4; ++k)
        {
            float p[3], uv[2];
            mesh->GetVertexPosition(p, 4 * c + k);
            mesh->GetVertexUV(uv, 4 * c + k);
            // Exact comparison is fine here: the halves, quarters and whole sizes have exact float
            // values.
            EXPECT_EQ((std::vector<float>{p[0], p[1], uv[0], uv[1]}),
                      (std::vector<float>{corners[k][0], corners[k][1], corners[k][2], corners[k][3]}))
                << "cell " << c << " corner " << k;
        }
    }
}

// Same menus, but with a game text that names a platform logo whose file name carries its size.
// Loading waits until that picture is known to the engine.
class MenusSizedLogo : public CMenusTest
{
  protected:
    std::string GameText() override
    {
        std::string text(BuiltinGameParamText());
        const std::string section = "[MORE_GAMES]\n";
        // Inserted right after the section header, so the key belongs to that section whatever
        // follows it.
        text.insert(text.find(section) + section.size(),
                    "PLATFORM_TEXTURE_FILE_NAME_WIN32 = logo_platform.128x64.png\n");
        return text;
    }
    void SetUp() override
    {
        m_bLoad = false;
        CMenusTest::SetUp();
        // Has to be known before Load, which asks the engine for the logo.
        m_pEngine->m_KnownPictures.insert(u"logo_platform.128x64.png");
        ASSERT_EQ(m_pMenus->Load(), eOK);
    }
};

TEST_F(MenusSizedLogo, APlatformLogoNameWithASizeGivesCell42HalfOfIt)
{
    float p[3];
    // The last corner of cell 42 lies at plus half width and plus half height, so a name with
    // 128x64 gives 64 and 32.
    m_pMenus->m_pButtonMesh->GetVertexPosition(p, 4 * 42 + 3);
    EXPECT_EQ(p[0], 64.0f);
    EXPECT_EQ(p[1], 32.0f);
}

TEST_F(MenusPages, PartButtonsTakeTheirPictures)
{
    // Slot 2 uses profile cell 1 + 2 = 3. Pages 0 and 2 show the current slot, even for item 44,
    // while page 6 shows each item's own: 44 is slot 1, cell 2.
    State().m_nPlayerSlot = 2;
    const struct
    {
        uint32_t m_dwPart;
        // The same part can take another picture on another page, so page and item are both part
        // of the case. On the language page the cell is 5 plus the language: item 73 is 5 + 11 =
        // 16.
        int32_t m_nPage, m_nId;
        const char16_t* m_szTexture; // null: no picture
        int32_t m_nCell;
    } cases[] = {
        {0x10000, 0, 0, u"buttons.profiles.png", 3},
        {0x10000, 2, 8, u"buttons.modes.png", 2},
        {0x10000, 2, 9, u"buttons.modes.png", 2},
        {0x10000, 2, 10, u"buttons.modes.png", 1},
        {0x10000, 2, 11, u"buttons.modes.png", 1},
        {0x10000, 2, 44, u"buttons.profiles.png", 3},
        {0x10000, 6, 44, u"buttons.profiles.png", 2},
        {0x10000, 34, 62, u"buttons.langs.png", 5},
        {0x20000, 34, 73, u"buttons.langs.png", 16},
        {0x20000, 2, 43, u"buttons.profiles.png", 4},
        {0x20000, 6, 45, u"buttons.profiles.png", 4},
        {0x40000, 20, 1, u"buttons.navigation.png", 37},
        {0x80000, 6, 43, u"buttons.navigation.png", 38},
        {0x10000, 4, 35, nullptr, -1},
        {0x20000, 20, 16, nullptr, -1},
    };
    for (const auto& c : cases)
    {
        m_pMenus->m_nCurrentPage = c.m_nPage;
        // A new container for each case, so an element without a picture cannot show one left by
        // the case before.
        C3DObjectContainer* element = m_pEngine->CreateObjectContainer(1, 0);
        SMenuItem item{c.m_nId, -1, 1, 0, 0, 0, 0, 0};
        m_pMenus->CreateItemButton(c.m_dwPart, item, element);
        SCOPED_TRACE(std::to_string(c.m_dwPart) + " on page " + std::to_string(c.m_nPage) + " item " +
                     std::to_string(c.m_nId));
        if (!c.m_szTexture)
            EXPECT_EQ(element->GetObject(), nullptr);
        else
        {
            EXPECT_EQ(element->GetObject(), m_pMenus->m_pButtonMesh);
            EXPECT_EQ(element->GetGroup(), c.m_nCell);
            ASSERT_NE(element->GetTexture(), nullptr);
            EXPECT_EQ(std::u16string(element->GetTexture()->GetName()), c.m_szTexture);
        }
        m_pEngine->DeleteContainer(element);
    }
    // The navigation buttons: previous cell 3, next and next-with-text 2, close 1.
    const int32_t navCells[4] = {1, 2, 2, 3};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(m_pMenus->m_pNavButtons[i]->GetGroup(), navCells[i]) << m_pMenus->m_pNavButtons[i]->GetId();
}

TEST_F(MenusPages, APageIsACentredColumnOfFramedItems)
{
    // Page 3: the question (text) over two buttons, each text 3 units of 10. Border ratio 3 (30), height
    // ratio 1.8: text frame 30 + 30 = 60 by 9 + 10 = 19, button frame 60 by 18; spacing 0.04 x 768.
    m_pMenus->ShowPage(3);
    EXPECT_EQ(ElementIds(), (std::vector<uint32_t>{48, 58, 59}));
    EXPECT_EQ(m_pMenus->m_pTextFrame->GetWidth(), 60.0f);
    EXPECT_EQ(m_pMenus->m_pButtonFrame->GetWidth(), 60.0f);
    EXPECT_EQ(m_pMenus->m_pTextFrame->GetHeight(), 19.0f);
    EXPECT_EQ(m_pMenus->m_pButtonFrame->GetHeight(), 18.0f);
    C3DContainer* page = PageElement();
    CList& items = page->GetChildren();
    std::vector<std::pair<float, float>> at;
    // The list hands out its entries as integers and ends with 0; each one is a container pointer.
    for (uintptr_t v = items.GetFirst(); v; v = items.GetNext())
        at.push_back(Where(reinterpret_cast<C3DContainer*>(v)));
    // From centre to centre: the spacing of 30.72 plus half of both heights, 18.5, gives 49.22.
    // Between two buttons it is 48.72.
    const float step1 = 0.04f * 768 + (18 + 19) * 0.5f;
    const float step2 = 0.04f * 768 + 18;
    // The end halves of the first and last frame are added to the steps, 116.44 in all. Half of
    // that above the middle, 384, puts the top at 325.78 and the first centre 9.5 lower.
    const float total = step1 + step2 + (19 + 18) * 0.5f;
    const float top = 0.5f * 768 - total * 0.5f;
    EXPECT_EQ(at[0].first, 512.0f);
    EXPECT_FLOAT_EQ(at[0].second, top + 9.5f);
    EXPECT_FLOAT_EQ(at[1].second, top + 9.5f + step1);
    EXPECT_FLOAT_EQ(at[2].second, top + 9.5f + step1 + step2);

    // Page 34 in two columns at -1.075 and +1.075 half frame widths.
    Strings().m_bLanguageFound[1] = 1;
    // The second language gives the page two buttons, enough to fill one row.
    m_pMenus->ShowPage(34);
    CList& languages = PageElement()->GetChildren();
    const auto first = Where(reinterpret_cast<C3DContainer*>(languages.GetFirst()));
    // Continues from the GetFirst above, so the two calls must stay in this order.
    const auto second = Where(reinterpret_cast<C3DContainer*>(languages.GetNext()));
    const float half = m_pMenus->m_pButtonFrame->GetWidth() * 0.5f;
    // The centres are 2.15 half widths apart, which leaves a gap of 0.15 half widths between the
    // frames.
    EXPECT_FLOAT_EQ(first.first, 512 - 1.075f * half);
    EXPECT_FLOAT_EQ(second.first, 512 + 1.075f * half);
    EXPECT_EQ(first.second, second.second) << "one row";
    // The dialog's text width: the text frame's width less three borders (the item scale, 8).
    EXPECT_FLOAT_EQ(m_pMenus->GetDialogTextWidth(), m_pMenus->m_pTextFrame->GetWidth() - 24);
}

// Shows the bar by flags and by list under different switches and pages, then checks which button
// a click reports. The visible set is read from the elements themselves.
TEST_F(MenusPages, TheInGameBarShowsWhatTheFlagsAndSwitchesAsk)
{
    const struct
    {
        bool m_bLinks, m_bFacebook, m_bTwitter;
        int32_t m_nPage;
        std::set<uint32_t> m_Shown;
    } cases[] = {
        {true, true, true, 0, {21, 23, 27, 28}}, {true, false, true, 0, {21, 23, 28}}, {false, true, true, 0, {21, 23}},
        {true, true, true, 4, {21, 23}},         {true, true, true, 13, {}}, // a text is typed
    };
    for (const auto& c : cases)
    {
        State().m_bLinks = c.m_bLinks;
        State().m_bFacebook = c.m_bFacebook;
        State().m_bTwitter = c.m_bTwitter;
        m_pMenus->ShowPage(c.m_nPage);
        // Clears what the previous row showed, so the set collected below comes from this row's
        // flags.
        m_pMenus->HideIngameButtons();
        // 485 has bits 0, 2, 5, 6, 7 and 8. Bits 0, 2, 6 and 7 ask for buttons 21, 23, 27 and 28;
        // the last two also need the links switch and their own social flag, and are missing on
        // page 4.
        m_pMenus->ShowIngameButtons(485);
        std::set<uint32_t> visible;
        // Not every id has to have an element, so the pointer is tested before its visibility.
        for (uint32_t id : {21u, 22u, 23u, 24u, 25u, 27u, 28u, 0u, 14u})
            if (IngameButton(id) && IngameButton(id)->IsVisible())
                visible.insert(id);
        EXPECT_EQ(visible, c.m_Shown) << "page " << c.m_nPage << " links " << c.m_bLinks;
    }
    // Bits 3 and 4 show even while a text is typed; a list shows what it names.
    m_pMenus->ShowIngameButtons(0x18);
    EXPECT_TRUE(IngameButton(24)->IsVisible() && IngameButton(25)->IsVisible());
    m_pMenus->HideIngameButtons();
    const uint32_t list[] = {0, 14};
    m_pMenus->ShowIngameButtonList(list, 2);
    EXPECT_TRUE(IngameButton(0)->IsVisible() && IngameButton(14)->IsVisible());

    // A click on a shown button, the press and the release on it; the collection button without the links
    // switch has no active area (it was made with the links switch on here).
    m_pMenus->UpdateIngameButtons();
    ClickAt(0.95f * 1024, 0.65f * 768);
    EXPECT_EQ(m_pMenus->GetIngameButtonHit(), 0u);
    // Moves the release away from the press. 30 is the answer for no hit.
    Infos()->m_fMouseX += 100;
    EXPECT_EQ(m_pMenus->GetIngameButtonHit(), 30u) << "released elsewhere";
    ClickAt(0.5f * 1024, 0.15f * 768);
    EXPECT_EQ(m_pMenus->GetIngameButtonHit(), 30u) << "14 has no active area";
    Infos()->m_MouseReleased[0] = 0;
    ClickAt(0.95f * 1024, 0.65f * 768);
    // ClickAt leaves both a press and a release, so clearing the release gives a button that is
    // still held down.
    Infos()->m_MouseReleased[0] = 0;
    EXPECT_EQ(m_pMenus->GetIngameButtonHit(), 30u) << "no release this frame";
}

TEST_F(MenusPages, TheCreditsVersionLine)
{
    for (const char16_t* logo : {u"logo_editor.png", u"logo_graph.png", u"logo_dev.png"})
        m_pEngine->m_KnownPictures.insert(logo);
    State().m_dwConstructionNumber = 17;
    ASSERT_EQ(m_pMenus->LoadCredits(), eOK);
    std::vector<std::u16string> drawn;
    m_pMenus->SetTextCallback(
        [](const float*, uint32_t, const float*, uint16_t, const char16_t* text, uintptr_t data) {
            reinterpret_cast<std::vector<std::u16string>*>(data)->push_back(text);
            return eOK;
        },
        reinterpret_cast<uintptr_t>(&drawn));
    // The callback was taken when the line was made: make it again.
    m_pMenus->FreeCredits();
    ASSERT_EQ(m_pMenus->LoadCredits(), eOK);
    m_pMenus->RenderCredits();
    char16_t expected[128];
    // The language id comes from the running system and is formatted here the same way, so the
    // test does not depend on the machine's language.
    FormatText(expected, u"v 2,050 [17] (0x%x) %s", static_cast<uint32_t>(GetSystemDefaultLangID()),
               g_RendererDescriptors[2].m_szShortName);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], expected);
    // The logos answer a click only with the links switch (their active areas).
    ClickAt(0.15f * 1024, 0.5f * 768);
    // 8 is the logo under the click, and 101 below means none.
    EXPECT_EQ(m_pMenus->GetCreditsHit(), 8u);
    m_pMenus->FreeCredits();
    State().m_bLinks = 0;
    // The logos have to be made again for the changed switch to count. The click is still in
    // place, so the same position now finds nothing.
    ASSERT_EQ(m_pMenus->LoadCredits(), eOK);
    EXPECT_EQ(m_pMenus->GetCreditsHit(), 101u);
}

// Checks which of the two times is shown, how it carries over into minutes and hours, and what
// stands for no time. The result is written into the record's own display field.
TEST_F(MenusPages, ThePlayTimeTextOfARecord)
{
    const struct
    {
        uint8_t m_bStarted;
        // Ticks, minutes and hours. The rows show 30 ticks to a second: 5000 ticks are 166 s, or 2
        // min 46 s, which turns 1 h 59 min into 02:01:46.
        SLevelTime m_Play, m_Best;
        const char16_t* m_szText;
    } cases[] = {
        {1, {0, 0, 0}, {kNoTimeTicks, 255, 255}, u"(00:00:01)"}, // a started game: one second ahead
        {1, {1799, 59, 2}, {0, 0, 0}, u"(03:00:00)"},            // 59 s + 1 carries a minute and an hour
        {1, {1770, 5, 0}, {0, 0, 0}, u"(00:06:00)"},
        {0, {1000, 1, 1}, {1799, 0, 0}, u"(00:00:59)"},          // not started: the best time
        {0, {0, 0, 0}, {kNoTimeTicks, 255, 255}, u"(00:00:00)"}, // no best time
        {0, {0, 0, 0}, {30, 255, 0}, u"(00:00:00)"},             // 255 minutes is none
        {0, {0, 0, 0}, {5000, 59, 1}, u"(02:01:46)"},            // more ticks than a minute still carry
    };
    for (const auto& c : cases)
    {
        // Zeroed for each case, so the display text cannot come from the one before.
        SProfileData record{};
        record.m_bStarted = c.m_bStarted;
        record.m_PlayTime = c.m_Play;
        record.m_BestTime = c.m_Best;
        m_pMenus->FormatPlayTime(record);
        EXPECT_EQ(std::u16string(record.m_szDisplay), c.m_szText);
    }
    // Switches to the paged font's symbols, in which the same text must come out encoded. The
    // record is not started and has no best time, so the plain text would be all zeros.
    UseIndexedSymbols();
    SProfileData record{};
    record.m_BestTime = {kNoTimeTicks, 255, 255};
    m_pMenus->FormatPlayTime(record);
    EXPECT_EQ(std::u16string(record.m_szDisplay), Indexed(u"(00:00:00)")) << "encoded for the paged font";
}
} // namespace
