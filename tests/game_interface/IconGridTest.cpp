// The icon-grid screens on the game's world with its menus (fake renderer, whole-unit font): the layout as a
// pure function, the more-games items the more-games file shows, the index list of the more-bonus screen,
// the grid and description modes with their buttons, the links switch, and the loads that fail.
#include "MenusTestSupport.h"
#include "tests/media_strings/StringsTestSupport.h"

#include "engine/3d/SceneBase.h"
#include "engine/media/PopupText.h"
#include "game/Level.h"
#include "game/interface/IconGrid.h"
#include "game/interface/IndexedStrings.h"
#include "game/interface/MoreBonus.h"
#include "game/interface/MoreGames.h"

#include <map>

using namespace menus_test;

namespace
{
const char16_t* const kGamesTable = u"strings/_strings.en.moregames.utf8.ucs2.raw";
const char16_t* const kBonusTable = u"strings/_strings.en.morebonus.utf8.ucs2.raw";
const char16_t* const kGamesPicture = u"textures.Desktop/more_games.png";
const char16_t* const kBonusPicture = u"textures.Desktop/more_bonus.png";

// Titles "Game 01" ... and descriptions "About game n"; the first description has two pages.
std::vector<uint8_t> GamesTable(uint32_t items)
{
    std::vector<std::u16string> strings;
    for (uint32_t k = 0; k < items; ++k)
    {
        strings.push_back(FormatString(u"Game %02d", k + 1));
        strings.push_back(k == 0 ? u"About game 1#More about it" : FormatString(u"About game %d", k + 1));
    }
    return Table(strings);
}

// Log lines that are not the world's calls.
std::vector<std::string>& OtherLines()
{
    static std::vector<std::string> lines;
    return lines;
}
void ObserveAll(const char16_t* line, uint8_t enable, void* context)
{
    const std::string text = Utf16ToUtf8(line);
    if (text.rfind("# CHiddenObjectsWorld::", 0) != 0)
        OtherLines().push_back(text);
    ObserveWorldCalls(line, enable, context);
}

// ---- The layout ----

TEST(IconGridLayout, PureFunctionTable)
{
    // A 256 x 256 picture of 4 x 4 cells (cw = ch = 32), text height 32, a 1000 x 700 screen, band 100.
    const SIconGridMetrics base = {256, 256, 4, 4, 40, 16, 32, 1000, 700, 100};
    struct SRow
    {
        const char* m_szName;
        SIconGridMetrics m_Metrics;
        uint32_t m_dwShown;
        bool m_bFits;
        float m_fSlotWidth;
        uint32_t m_dwAcross, m_dwDown, m_dwPages;
    };
    const auto with = [&base](auto change) {
        SIconGridMetrics m = base;
        change(m);
        return m;
    };
    const SRow rows[] = {
        // SW = 1.25 x 64 = 80; SH = 1.1 x (12 + 64 + 16) = 101.2; 12 across, 4 down: 48 a page.
        {"the cells decide", base, 48, true, 80.0f, 12, 4, 1},
        {"one more than a page", base, 49, true, 80.0f, 12, 4, 2},
        {"nothing shown", base, 0, true, 80.0f, 12, 4, 0},
        {"a title wider than a cell", with([](auto& m) { m.m_fTitleWidth = 100; }), 20, true, 125.0f, 8, 4, 1},
        {"a title wider than the screen", with([](auto& m) { m.m_fTitleWidth = 900; }), 1, false, 0, 0, 0, 0},
        {"a cell wider than the screen", with([](auto& m) { m.m_fPictureWidth = 4096; }), 1, false, 0, 0, 0, 0},
        {"no room above the band", with([](auto& m) { m.m_fNavigationBand = 300; }), 1, false, 0, 0, 0, 0},
        {"a band as high as the screen", with([](auto& m) { m.m_fNavigationBand = 700; }), 1, false, 0, 0, 0, 0},
        {"no columns", with([](auto& m) { m.m_dwColumns = 0; }), 1, false, 0, 0, 0, 0},
        {"no rows", with([](auto& m) { m.m_dwRows = 0; }), 1, false, 0, 0, 0, 0},
        {"no picture and no title", with([](auto& m) { m.m_fPictureWidth = m.m_fTitleWidth = 0; }), 1, false, 0, 0, 0,
         0},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_szName);
        SIconGridLayout layout;
        ASSERT_EQ(ComputeIconGridLayout(row.m_Metrics, row.m_dwShown, layout), row.m_bFits);
        if (!row.m_bFits)
            continue;
        EXPECT_FLOAT_EQ(layout.m_fCellHalfWidth, 32.0f);
        EXPECT_FLOAT_EQ(layout.m_fSlotWidth, row.m_fSlotWidth);
        EXPECT_FLOAT_EQ(layout.m_fSlotHeight, 101.2f);
        EXPECT_EQ(layout.m_dwAcross, row.m_dwAcross);
        EXPECT_EQ(layout.m_dwDown, row.m_dwDown);
        EXPECT_EQ(layout.m_dwPerPage, row.m_dwAcross * row.m_dwDown);
        EXPECT_EQ(layout.m_dwPageCount, row.m_dwPages);
        // The block of slots is centred across, and on the screen above the band less the band again.
        EXPECT_FLOAT_EQ(layout.m_fPageX, (1000.0f - (row.m_dwAcross - 1) * row.m_fSlotWidth) / 2.0f);
        EXPECT_FLOAT_EQ(layout.m_fPageY, (700.0f - 3 * 101.2f) / 2.0f - 100.0f);
    }
}

// ---- The more-bonus index list ----

TEST(MoreBonusIndexList, Table)
{
    // Levels 1 and 3 are mini-games, level 2 a hidden-object level.
    const std::vector<uint32_t> kinds = {SCENE_KIND_LEVEL_SLIDING, SCENE_KIND_LEVEL_HIDDEN_OBJECTS,
                                         SCENE_KIND_LEVEL_MATCH3};
    const std::string invalid = "# CMoreBonus::ReadParam_ItemIndex error: invalid index (\"%\") in "
                                "\"MORE_BONUS_INDEX_LIST\"!!!\n";
    const std::string notMini = "# CMoreBonus::ReadParam_ItemIndex error: invalid index (\"2\") in "
                                "\"MORE_BONUS_INDEX_LIST\" this referenced index level is not a mini game!!!\n";
    const auto line = [&invalid](const std::string& token) {
        std::string text = invalid;
        return text.replace(text.find('%'), 1, token);
    };
    const struct
    {
        const char16_t* m_szList;
        std::vector<uint32_t> m_Levels; // 0-based
        std::string m_Line;             // empty: none
    } rows[] = {
        {u"", {0, 2}, ""},           {u"   ", {0, 2}, ""},
        {u"3 1", {2, 0}, ""},        {u"3  1", {2, 0}, ""},
        {u" 1 ", {0}, ""},           {u"3", {2}, ""},
        {u"2", {}, notMini},         {u"0", {}, line("0")},
        {u"99", {}, line("99")},     {u"4", {}, line("4")},
        {u"x", {}, line("x")},       {u"1x", {}, line("1x")},
        {u"-1", {}, line("-1")},     {u"99999999999999999999999", {}, line("99999999999999999999999")},
        {u"1\t3", {}, line("1\t3")}, {u"3 1 3", {}, line("3")}, // more numbers than mini-game levels
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Utf16ToUtf8(row.m_szList));
        OtherLines().clear();
        log_test::SetObserver(ObserveAll, nullptr);
        std::vector<uint32_t> levels = {7};
        EXPECT_EQ(ReadBonusIndexList(row.m_szList, kinds, levels, u""), row.m_Line.empty());
        log_test::SetObserver(nullptr, nullptr);
        EXPECT_EQ(levels, row.m_Levels);
        EXPECT_EQ(OtherLines(), row.m_Line.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.m_Line});
    }
}

// ---- The screens ----

class IconGridScreen : public CMenusTest
{
  public:
    void SetUp() override
    {
        CMenusTest::SetUp();
        OtherLines().clear();
        log_test::SetObserver(ObserveAll, nullptr);
        WStrCopy(m_World.m_szApplicationName, u"Grimholt");
        WStrCopy(State().m_szWebSiteUrl, u"https://www.grimholt.invalid/");
        // The screens' tables and pictures are static blocks.
        Blocks().clear();
        Infos()->pfGetResStatic = GetBlock;
        m_World.m_dwResourceWord = 0x1422;
        for (const char16_t* picture : {kGamesPicture, kBonusPicture})
        {
            Blocks()[picture] = {1};
            m_pEngine->m_KnownPictures.insert(picture);
        }
        // 4 x 8 cells of 128 x 256 texels: a slot of 160 x 306.35 (six across, one down) with the titles'
        // 15-unit characters; 4 x 4 cells of 64 for the bonus.
        m_pEngine->m_PictureSizes[kGamesPicture] = {512, 2048};
        m_pEngine->m_PictureSizes[kBonusPicture] = {256, 256};
        Blocks()[kGamesTable] = GamesTable(18);
    }
    void TearDown() override
    {
        for (CIconGrid* screen : {static_cast<CIconGrid*>(m_pGames.get()), static_cast<CIconGrid*>(m_pBonus.get())})
            if (screen)
                screen->Unload();
        m_pGames.reset();
        m_pBonus.reset();
        m_World.m_pMoreGames = nullptr;
        m_World.m_pMoreBonus = nullptr;
        CMenusTest::TearDown();
    }

    // The more-games file of the data set; null removes it.
    void UseMoreGamesFile(const char* text)
    {
        delete State().m_pMoreGamesParam;
        State().m_pMoreGamesParam = text ? new CTextParam(text) : nullptr;
    }
    // ENABLE for the items given (1-based), with an address for those in linked.
    static std::string FileEnabling(const std::vector<uint32_t>& items, const std::vector<uint32_t>& linked = {})
    {
        std::string text = "[MORE_GAMES]\nENABLE_MORE_GAMES = 1\n";
        for (uint32_t i : items)
            text += "MORE_GAMES_" + std::to_string(i) + "_ENABLE = 1\n";
        for (uint32_t i : linked)
            text += "MORE_GAMES_" + std::to_string(i) + "_URL = https://game" + std::to_string(i) + ".invalid/\n";
        return text;
    }
    RESULT LoadGames(uint32_t language = 0)
    {
        m_pGames = std::make_unique<CMoreGames>(Infos());
        m_World.m_pMoreGames = m_pGames.get();
        return m_pGames->Load(language);
    }
    // The items of the visible page, by index, in order.
    std::vector<uint32_t> VisibleItems(CIconGrid& screen)
    {
        std::vector<uint32_t> items;
        CList& pages = screen.GetRoot()->GetChildren();
        for (uintptr_t p = pages.GetFirst(); p; p = pages.GetNext())
        {
            auto* page = reinterpret_cast<C3DContainer*>(p);
            if (!page->IsVisible())
                continue;
            CList& cells = page->GetChildren();
            for (uintptr_t c = cells.GetFirst(); c; c = cells.GetNext())
                items.push_back(reinterpret_cast<C3DContainer*>(c)->GetId());
        }
        return items;
    }
    // A frame of the screen with a click at an element's place (null: no click).
    void Frame(CIconGrid& screen, C3DContainer* clicked = nullptr)
    {
        if (clicked)
        {
            const auto [x, y] = Where(clicked);
            ClickAt(x, y);
        }
        screen.Update();
        EndFrame();
    }
    C3DContainer* Item(CIconGrid& screen, uint32_t index)
    {
        return screen.GetRoot()->FindById(index);
    }
    C3DContainer* Nav(uint32_t id)
    {
        for (C3DObjectContainer* button : m_pMenus->m_pNavButtons)
            if (button && button->GetId() == id)
                return button;
        return nullptr;
    }
    std::vector<uint32_t> IngameShown()
    {
        std::vector<uint32_t> shown;
        CList& buttons = m_pMenus->m_pIngameButtons->GetChildren();
        for (uintptr_t v = buttons.GetFirst(); v; v = buttons.GetNext())
            if (reinterpret_cast<C3DContainer*>(v)->IsVisible())
                shown.push_back(reinterpret_cast<C3DContainer*>(v)->GetId());
        return shown;
    }
    size_t UrlRequests()
    {
        return static_cast<size_t>(std::count(WorldCalls().begin(), WorldCalls().end(), "RequestUrl"));
    }

    std::unique_ptr<CMoreGames> m_pGames;
    std::unique_ptr<CMoreBonus> m_pBonus;
};

TEST_F(IconGridScreen, TheMoreGamesFileDecidesWhatIsShownAndTheProgramsOwnTitleNeverIs)
{
    // Item 8 is the program's own (APP_NAME Grimholt).
    const struct
    {
        const char* m_szName;
        std::string m_File; // empty: no file
        std::vector<uint32_t> m_Shown;
    } rows[] = {
        {"no more-games file", "", {}},
        {"ENABLE missing, 0 and 1",
         "[MORE_GAMES]\nMORE_GAMES_2_ENABLE = 0\nMORE_GAMES_3_ENABLE = 1\nMORE_GAMES_5_ENABLE = 1\n",
         {2, 4}},
        {"the program's own enabled", FileEnabling({7, 8, 9}), {6, 8}},
        {"every item",
         FileEnabling({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}),
         {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.m_szName);
        UseMoreGamesFile(row.m_File.empty() ? nullptr : row.m_File.c_str());
        ASSERT_EQ(LoadGames(), eOK);
        std::vector<uint32_t> shown;
        for (uint32_t k = 0; k < m_pGames->GetItemCount(); ++k)
            if (m_pGames->GetItem(k)->m_bEnabled)
                shown.push_back(k);
        EXPECT_EQ(shown, row.m_Shown);
        // Six a page (with a title), in index order: the pages hold exactly the shown items.
        const uint32_t perPage = m_pGames->GetLayout().m_dwPerPage;
        ASSERT_EQ(perPage, row.m_Shown.empty() ? 12u : 6u);
        EXPECT_EQ(m_pGames->GetPageCount(), (row.m_Shown.size() + perPage - 1) / perPage);
        std::vector<uint32_t> paged;
        for (uint32_t page = 0; page < m_pGames->GetPageCount(); ++page)
        {
            m_pGames->ShowPage(page);
            const std::vector<uint32_t> items = VisibleItems(*m_pGames);
            paged.insert(paged.end(), items.begin(), items.end());
        }
        EXPECT_EQ(paged, row.m_Shown);
        m_pGames->Unload();
    }
    // The item's cell, title and address as the keys give them.
    UseMoreGamesFile(FileEnabling({6}, {6}).c_str());
    ASSERT_EQ(LoadGames(), eOK);
    const auto& item = static_cast<const SMoreGamesItem&>(*m_pGames->GetItem(5));
    EXPECT_EQ(item.m_nColumn, 1);
    EXPECT_EQ(item.m_nRow, 1);
    EXPECT_EQ(std::u16string(item.m_szAppName), u"Thimblecrest Manor");
    EXPECT_EQ(std::u16string(item.m_szTitle), u"Game 06");
    EXPECT_EQ(std::u16string(item.m_szUrl), u"https://game6.invalid/");
}

TEST_F(IconGridScreen, TheIconsAreCellsOfThePictureAndTheTitlesDrawUnderThem)
{
    UseMoreGamesFile(FileEnabling({6}).c_str());
    ASSERT_EQ(LoadGames(), eOK);
    C3DObjectMemory* grid = AsMemory(m_pGames->GetGridObject());
    // Item 6 (index 5): column 1, row 1 of 4 x 8 cells; a 128 x 256 rectangle about the origin.
    float position[3], uv[2];
    grid->GetVertexPosition(position, 4 * 5);
    EXPECT_FLOAT_EQ(position[0], -64.0f);
    EXPECT_FLOAT_EQ(position[1], -128.0f);
    grid->GetVertexUV(uv, 4 * 5);
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[1], 0.125f);
    grid->GetVertexUV(uv, 4 * 5 + 3);
    EXPECT_FLOAT_EQ(uv[0], 0.5f);
    EXPECT_FLOAT_EQ(uv[1], 0.25f);

    C3DContainer* cell = Item(*m_pGames, 5);
    ASSERT_NE(cell, nullptr);
    CList& parts = cell->GetChildren();
    auto* shadow = reinterpret_cast<C3DObjectContainer*>(parts.GetFirst());
    auto* icon = reinterpret_cast<C3DObjectContainer*>(parts.GetNext());
    auto* title = reinterpret_cast<C3DCallbackContainer*>(parts.GetNext());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(shadow->GetColor(), 0x7F000000u);
    EXPECT_EQ(shadow->GetGroup(), 5);
    EXPECT_EQ(icon->GetGroup(), 5);
    EXPECT_EQ(icon->GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(std::u16string(title->GetText()), u"Game 06");
    float extents[4];
    cell->GetExtents(extents);
    EXPECT_FLOAT_EQ(extents[0], 80.0f - 7.5f);
    EXPECT_FLOAT_EQ(extents[1], 306.35f / 2 - 7.5f);
    m_pGames->GetRoot()->Update();
    // The first slot of the page: six slots of 160 centred across ((1024 - 5 x 160) / 2), one row at the
    // screen's centre less the band (80), the item less half a title (15 units).
    const auto [x, y] = Where(cell);
    EXPECT_FLOAT_EQ(x, 112.0f);
    EXPECT_FLOAT_EQ(y, 384.0f - 80.0f - 7.5f);
    const auto [sx, sy] = Where(shadow);
    EXPECT_FLOAT_EQ(sx, x + 9.6f);
    EXPECT_FLOAT_EQ(sy, y + 19.2f);
    const auto [tx, ty] = Where(title);
    EXPECT_FLOAT_EQ(tx, x - 512.0f);
    EXPECT_FLOAT_EQ(ty, y + 128.0f);
}

TEST_F(IconGridScreen, GridAndDescription)
{
    // Seven shown items, six a page: two pages, the first with the next button.
    UseMoreGamesFile(FileEnabling({1, 2, 3, 4, 5, 6, 7}, {1}).c_str());
    ASSERT_EQ(LoadGames(), eOK);
    ASSERT_EQ(m_pGames->GetPageCount(), 2u);
    Frame(*m_pGames);
    EXPECT_EQ(VisibleItems(*m_pGames), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(NavShown(), (std::vector<uint32_t>{999, 998}));
    EXPECT_EQ(IngameShown(), (std::vector<uint32_t>{22}));

    Frame(*m_pGames, Nav(998));
    EXPECT_EQ(m_pGames->GetCurrentPage(), 1u);
    // The page shown stands in place at once: what the frame draws, and a click the next frame finds.
    EXPECT_FLOAT_EQ(Where(Item(*m_pGames, 6)).first, 112.0f);
    Frame(*m_pGames);
    EXPECT_EQ(VisibleItems(*m_pGames), (std::vector<uint32_t>{6}));
    EXPECT_EQ(NavShown(), (std::vector<uint32_t>{999, 996}));
    Frame(*m_pGames, Nav(998)); // hidden on the last page: nothing
    EXPECT_EQ(m_pGames->GetCurrentPage(), 1u);
    Frame(*m_pGames, Nav(996));
    EXPECT_EQ(m_pGames->GetCurrentPage(), 0u);
    Frame(*m_pGames);

    // An item opens its description: its first page, the link button, previous while a page follows.
    const int clicks = m_pMenus->m_nClicks;
    Frame(*m_pGames, Item(*m_pGames, 0));
    EXPECT_EQ(m_pGames->GetSelected(), 0);
    EXPECT_EQ(m_pMenus->m_nClicks, clicks + 1);
    EXPECT_EQ(std::u16string(m_pGames->GetPopup()->GetPage()), u"About game 1");
    Frame(*m_pGames);
    EXPECT_EQ(NavShown(), (std::vector<uint32_t>{997, 996}));
    EXPECT_EQ(IngameShown(), (std::vector<uint32_t>{25}));
    // A click where an icon stood does nothing now.
    Frame(*m_pGames, Item(*m_pGames, 1));
    EXPECT_EQ(m_pGames->GetSelected(), 0);
    // Next: the second page; next again: back to the grid.
    Frame(*m_pGames, Nav(997));
    EXPECT_EQ(std::u16string(m_pGames->GetPopup()->GetPage()), u"More about it");
    EXPECT_EQ(m_pGames->GetSelected(), 0);
    Frame(*m_pGames);
    EXPECT_EQ(NavShown(), (std::vector<uint32_t>{997}));
    Frame(*m_pGames, Nav(997));
    EXPECT_EQ(m_pGames->GetSelected(), -1);
    Frame(*m_pGames);
    EXPECT_EQ(NavShown(), (std::vector<uint32_t>{999, 998}));
    EXPECT_EQ(IngameShown(), (std::vector<uint32_t>{22}));

    // An item without an address has no link button.
    Frame(*m_pGames, Item(*m_pGames, 1));
    EXPECT_EQ(m_pGames->GetSelected(), 1);
    Frame(*m_pGames);
    EXPECT_EQ(IngameShown(), (std::vector<uint32_t>{}));
    EXPECT_EQ(std::u16string(m_pGames->GetPopup()->GetPage()), u"About game 2");
}

TEST_F(IconGridScreen, TheLinkButtonsAskForAnAddressOnlyWithTheLinksSwitch)
{
    UseMoreGamesFile(FileEnabling({1, 2}, {1}).c_str());
    for (const uint8_t links : {0, 1})
    {
        SCOPED_TRACE(int(links));
        State().m_bLinks = links;
        ASSERT_EQ(LoadGames(), eOK);
        WorldCalls().clear();
        Frame(*m_pGames);
        Frame(*m_pGames, IngameButton(22));
        EXPECT_EQ(std::u16string(State().m_szPendingUrl), links ? u"https://www.grimholt.invalid/" : u"");
        State().m_szPendingUrl[0] = 0;
        Frame(*m_pGames, Item(*m_pGames, 0));
        Frame(*m_pGames);
        Frame(*m_pGames, IngameButton(25));
        EXPECT_EQ(std::u16string(State().m_szPendingUrl), links ? u"https://game1.invalid/" : u"");
        State().m_szPendingUrl[0] = 0;
        EXPECT_EQ(UrlRequests(), links ? 2u : 0u);
        m_pGames->Unload();
    }
}

TEST_F(IconGridScreen, TheLoadsThatFail)
{
    UseMoreGamesFile(FileEnabling({1, 2}).c_str());
    // A missing table, logged with its name.
    Blocks().erase(kGamesTable);
    EXPECT_EQ(LoadGames(), eFAILED);
    EXPECT_EQ(OtherLines(), (std::vector<std::string>{
                                "# CMoreGames::Load failed! \"strings/_strings.en.moregames.utf8.ucs2.raw\" is missing "
                                "!!!\n"}));
    // The paged font's form is another file.
    m_World.m_nFontType = FONT_TYPE_CHARSET;
    Blocks()[kGamesTable] = GamesTable(18);
    OtherLines().clear();
    EXPECT_EQ(LoadGames(), eFAILED);
    ASSERT_EQ(OtherLines().size(), 1u);
    EXPECT_NE(OtherLines()[0].find("_strings.en.moregames.utf8.indexed.ucs2.raw"), std::string::npos);
    m_World.m_nFontType = FONT_TYPE_TRUETYPE;
    // A refused table.
    Blocks()[kGamesTable] = {2, 1, 0};
    EXPECT_EQ(LoadGames(), eFAILED);
    Blocks()[kGamesTable] = GamesTable(18);
    EXPECT_EQ(LoadGames(), eOK);

    // Zero counts, a missing picture, and a screen where no icon fits.
    const std::string builtin(BuiltinGameParamText());
    const auto replaced = [&builtin](const std::string& from, const std::string& to) {
        std::string text = builtin;
        return text.replace(text.find(from), from.size(), to);
    };
    for (const std::string& text :
         {replaced("MORE_GAMES_ROW_COUNT = 4", "MORE_GAMES_ROW_COUNT = 0"),
          replaced("MORE_GAMES_LINE_COUNT = 8", "MORE_GAMES_LINE_COUNT = 0"),
          replaced("MORE_GAMES_COUNT = 18", "MORE_GAMES_COUNT = 0"),
          replaced("MORE_GAMES_COUNT = 18", "MORE_GAMES_COUNT = -3"),
          replaced("textures.Desktop/more_games.png", "textures.Desktop/elsewhere.png"),
          replaced("MORE_GAMES_LINE_COUNT = 8", "MORE_GAMES_LINE_COUNT = 1")}) // a cell higher than the screen
    {
        SetGameParameters(text);
        EXPECT_EQ(LoadGames(), eFAILED);
        EXPECT_EQ(m_pGames->GetRoot(), nullptr);
        EXPECT_EQ(m_pGames->GetItemCount(), 0u);
    }
}

TEST_F(IconGridScreen, AStringBeyondTheTableIsAnEmptyTitleAndLanguage12HasNoTexts)
{
    UseMoreGamesFile(FileEnabling({1, 18}).c_str());
    Blocks()[kGamesTable] = GamesTable(3);
    ASSERT_EQ(LoadGames(), eOK);
    EXPECT_EQ(std::u16string(m_pGames->GetItem(0)->m_szTitle), u"Game 01");
    EXPECT_EQ(std::u16string(m_pGames->GetItem(17)->m_szTitle), u"");
    ASSERT_EQ(LoadGames(12), eOK);
    EXPECT_EQ(std::u16string(m_pGames->GetItem(0)->m_szTitle), u"");
    EXPECT_EQ(m_pGames->GetStrings()->Count(), 0u);
}

TEST_F(IconGridScreen, TheLineSymbolBreaksATitle)
{
    UseIndexedSymbols();
    m_World.m_nFontType = FONT_TYPE_CHARSET;
    const char16_t* indexed = u"strings/_strings.en.moregames.utf8.indexed.ucs2.raw";
    Blocks()[indexed] = Table({Indexed(u"Two|lines"), Indexed(u"About")});
    UseMoreGamesFile(FileEnabling({1}).c_str());
    ASSERT_EQ(LoadGames(), eOK);
    EXPECT_EQ(std::u16string(m_pGames->GetItem(0)->m_szTitle), Indexed(u"Two") + u"\n" + Indexed(u"lines"));
}

class MoreBonusScreen : public IconGridScreen
{
  public:
    void SetUp() override
    {
        IconGridScreen::SetUp();
        // Levels 1, 3 and 4 are mini-games.
        const uint32_t kinds[] = {SCENE_KIND_LEVEL_JIGSAW, SCENE_KIND_LEVEL_HIDDEN_OBJECTS, SCENE_KIND_LEVEL_SHOOT,
                                  SCENE_KIND_LEVEL_MATCH3};
        m_World.m_ppLevels = new CLevel*[4];
        m_World.m_dwLevelCount = 4;
        for (uint32_t i = 0; i < 4; ++i)
        {
            m_World.m_ppLevels[i] = new CLevel(Infos(), static_cast<uint16_t>(i));
            m_World.m_ppLevels[i]->m_dwKind = kinds[i];
        }
        Blocks()[kBonusTable] = Table({u"Puzzle", u"Gallery", u"Gems"});
    }
    RESULT LoadBonus(const std::string& list, uint32_t language = 0)
    {
        std::string text(BuiltinGameParamText());
        const std::string key = "MORE_BONUS_INDEX_LIST =";
        text.replace(text.find(key), key.size(), key + " " + list);
        SetGameParameters(text);
        m_pBonus = std::make_unique<CMoreBonus>(Infos());
        m_World.m_pMoreBonus = m_pBonus.get();
        return m_pBonus->Load(language);
    }
    std::vector<uint32_t> Levels()
    {
        std::vector<uint32_t> levels;
        for (uint32_t k = 0; k < m_pBonus->GetItemCount(); ++k)
            levels.push_back(static_cast<const SMoreBonusItem*>(m_pBonus->GetItem(k))->m_dwLevel);
        return levels;
    }
};

TEST_F(MoreBonusScreen, TheMiniGameLevelsInOrderOrAsTheListSays)
{
    ASSERT_EQ(LoadBonus(""), eOK);
    EXPECT_EQ(Levels(), (std::vector<uint32_t>{0, 2, 3}));
    // Titles by position, with a line feed after each; the cells in reading order.
    EXPECT_EQ(std::u16string(m_pBonus->GetItem(1)->m_szTitle), u"Gallery\n");
    EXPECT_EQ(m_pBonus->GetItem(2)->m_nColumn, 2);
    EXPECT_EQ(m_pBonus->GetItem(2)->m_nRow, 0);

    ASSERT_EQ(LoadBonus("4  1"), eOK);
    EXPECT_EQ(Levels(), (std::vector<uint32_t>{3, 0}));
    EXPECT_EQ(std::u16string(m_pBonus->GetItem(0)->m_szTitle), u"Puzzle\n");

    OtherLines().clear();
    EXPECT_EQ(LoadBonus("2"), eFAILED);
    ASSERT_EQ(OtherLines().size(), 1u);
    EXPECT_NE(OtherLines()[0].find("is not a mini game"), std::string::npos);
    EXPECT_EQ(LoadBonus("1 3 4 1"), eFAILED);

    // Without a table at all (language 12) the screen still opens, without titles.
    ASSERT_EQ(LoadBonus("", 12), eOK);
    EXPECT_EQ(std::u16string(m_pBonus->GetItem(0)->m_szTitle), u"");
    // A missing table fails, unlogged.
    Blocks().erase(kBonusTable);
    OtherLines().clear();
    EXPECT_EQ(LoadBonus(""), eFAILED);
    EXPECT_TRUE(OtherLines().empty());
}

TEST_F(MoreBonusScreen, AClickStartsTheLevelInTheBonusMode)
{
    ASSERT_EQ(LoadBonus("3 4"), eOK);
    Frame(*m_pBonus);
    EXPECT_EQ(NavShown(), (std::vector<uint32_t>{999}));
    EXPECT_TRUE(IngameShown().empty());
    WorldCalls().clear();
    Frame(*m_pBonus, Item(*m_pBonus, 1));
    ASSERT_FALSE(WorldCalls().empty());
    EXPECT_EQ(WorldCalls()[0], "StartBonusGame 3");
}

TEST_F(MoreBonusScreen, WithoutAMiniGameThereIsNoScreen)
{
    for (uint32_t i = 0; i < 4; ++i)
        m_World.m_ppLevels[i]->m_dwKind = SCENE_KIND_LEVEL_HIDDEN_OBJECTS;
    EXPECT_EQ(LoadBonus(""), eFAILED);
}
} // namespace
