/*
 * Builds and runs a paged grid of icons from which the player starts single mini-game levels. Load
 * turns the game parameters and the level kinds into one item per offered level, then has the grid
 * prepare its picture and layout. Update and Render need that finished grid: the first handles the
 * clicks and page turns, the second draws. The navigation buttons are borrowed from the menus, so
 * both reach them through the game object.
 */
#include "game/interface/MoreBonus.h"

#include "base/Text.h"
#include "engine/3d/Container.h"
#include "engine/3d/SceneBase.h"
#include "engine/core/Log.h"
#include "engine/core/Param.h"
#include "engine/core/SharedInfos.h"
#include "game/HiddenObjectsWorld.h"
#include "game/Level.h"
#include "game/interface/Background.h"
#include "game/interface/Menus.h"
#include "game/interface/ScreenQuads.h"

#include <new>
#include <string>

namespace
{
constexpr size_t kIndexListCapacity = 4096;

// The test is a range, so the mini-game kinds must stay next to each other in the enumeration,
// with the jigsaw first and the match-3 last.
bool IsMiniGame(uint32_t kind)
{
    return kind >= SCENE_KIND_LEVEL_JIGSAW && kind <= SCENE_KIND_LEVEL_MATCH3;
}
} // namespace

// The list holds level numbers from 1, separated by spaces, and the result holds indices from 0 in
// the same order. With mini games at levels 2 and 4, "4 2" gives 3 and 1. One bad entry refuses
// the whole list and leaves levels empty.
bool ReadBonusIndexList(const char16_t* list, const std::vector<uint32_t>& kinds, std::vector<uint32_t>& levels,
                        const char16_t* logPath)
{
    levels.clear();
    size_t miniGames = 0;
    for (uint32_t kind : kinds)
        miniGames += IsMiniGame(kind) ? 1 : 0;

    const std::u16string text = list ? list : u"";
    bool listed = false;
    for (size_t start = text.find_first_not_of(u' '); start != std::u16string::npos;
         start = text.find_first_not_of(u' ', start))
    {
        size_t end = text.find(u' ', start);
        if (end == std::u16string::npos)
            end = text.size();
        const std::u16string token = text.substr(start, end - start);
        start = end;
        listed = true;

        // Digits only, and no number beyond the levels (the value stays small while it is read).
        uint64_t number = 0;
        // The list may not be longer than the number of mini games. A repeated number is accepted
        // as long as it fits in that count.
        bool valid = levels.size() < miniGames;
        for (char16_t c : token)
        {
            valid = valid && c >= u'0' && c <= u'9';
            if (valid)
                number = number * 10 + (c - u'0');
            valid = valid && number <= kinds.size();
        }
        // Zero passes the digit test, so it is caught here, before number - 1 is used as an index.
        if (!valid || number == 0)
        {
            LogMessage(
                logPath, 0,
                u"# CMoreBonus::ReadParam_ItemIndex error: invalid index (\"%s\") in \"MORE_BONUS_INDEX_LIST\"!!!\n",
                token.c_str());
            levels.clear();
            return false;
        }
        if (!IsMiniGame(kinds[number - 1]))
        {
            LogMessage(logPath, 0,
                       u"# CMoreBonus::ReadParam_ItemIndex error: invalid index (\"%s\") in \"MORE_BONUS_INDEX_LIST\" "
                       u"this referenced index level is not a mini game!!!\n",
                       token.c_str());
            levels.clear();
            return false;
        }
        levels.push_back(static_cast<uint32_t>(number - 1));
    }
    // A null, empty or blank list offers all mini games in level order. If there are none, the
    // result is still true but empty, which Load refuses.
    if (!listed)
        for (uint32_t i = 0; i < kinds.size(); ++i)
            if (IsMiniGame(kinds[i]))
                levels.push_back(i);
    return true;
}

CMoreBonus::~CMoreBonus()
{
    delete[] m_pItems;
}

void CMoreBonus::Free()
{
    CIconGrid::Free();
    delete[] m_pItems;
    // Clearing the pointer lets Free run again and keeps the destructor from deleting the array
    // twice.
    m_pItems = nullptr;
}

SIconGridItem* CMoreBonus::GetItem(uint32_t index)
{
    return m_pItems && index < m_dwItemCount ? &m_pItems[index] : nullptr;
}

RESULT CMoreBonus::Load(uint32_t language)
{
    // Loading again starts from nothing, so the old items are released first.
    Free();
    SSharedInfos* si = m_pSharedInfos;
    CHiddenObjectsWorld* game = Game();
    if (!game || !ReadStrings(language, u".morebonus", nullptr))
        return eFAILED;
    // The parameter called row count is the number of columns, and line count the number of rows.
    // Columns must be above zero because the item positions are divided by it.
    const int32_t columns = GameParamInt(si, u"MORE_BONUS", u"MORE_BONUS_ROW_COUNT", 0);
    const int32_t rows = GameParamInt(si, u"MORE_BONUS", u"MORE_BONUS_LINE_COUNT", 0);
    if (columns <= 0 || rows <= 0)
        return eFAILED;

    std::vector<uint32_t> kinds;
    // A missing level still gets an entry, of kind 0, so that positions in kinds match the level
    // numbers.
    for (uint32_t i = 0; i < game->m_dwLevelCount; ++i)
        kinds.push_back(game->m_ppLevels && game->m_ppLevels[i] ? game->m_ppLevels[i]->m_dwKind : 0);
    char16_t list[kIndexListCapacity] = {};
    if (si->m_pGameParam &&
        Failed(si->m_pGameParam->GetString(u"MORE_BONUS", u"MORE_BONUS_INDEX_LIST", u"", list, kIndexListCapacity)))
        list[0] = 0;
    std::vector<uint32_t> levels;
    if (!ReadBonusIndexList(list, kinds, levels, si->m_szLogPath) || levels.empty())
        return eFAILED;

    m_pItems = new (std::nothrow) SMoreBonusItem[levels.size()]();
    if (!m_pItems)
        return eFAILED;
    m_dwItemCount = static_cast<uint32_t>(levels.size());
    for (uint32_t k = 0; k < m_dwItemCount; ++k)
    {
        SMoreBonusItem& item = m_pItems[k];
        // Items fill a row from left to right: with 3 columns, item 7 goes to column 1, row 2. The
        // row number is not limited by rows here.
        item.m_nColumn = static_cast<int32_t>(k % static_cast<uint32_t>(columns));
        item.m_nRow = static_cast<int32_t>(k / static_cast<uint32_t>(columns));
        item.m_bEnabled = 1;
        item.m_dwLevel = levels[k];
        TakeTitle(static_cast<int32_t>(k), item.m_szTitle);
        // The line break goes on before measuring, so the measured text is the one that is kept.
        if (item.m_szTitle[0])
            WStrCat(item.m_szTitle, u"\n");
        MeasureTitle(item.m_szTitle);
    }

    // The first step that fails stops the rest, and Free then drops the items already built.
    if (Failed(Init(m_dwItemCount)) ||
        Failed(LoadPicture(u"MORE_BONUS", u"MORE_BONUS_TEXTURE_FILE_NAME_", u"MORE_BONUS.png")) ||
        Failed(Layout(m_dwItemCount, static_cast<uint32_t>(columns), static_cast<uint32_t>(rows))))
    {
        Free();
        return eFAILED;
    }
    return eOK;
}

void CMoreBonus::Update()
{
    CHiddenObjectsWorld* game = Game();
    CMenus* menus = game ? game->m_pMenus : nullptr;
    if (!menus || !m_pRoot)
        return;
    menus->HideIngameButtons();
    menus->HideNavButtons();
    // Adding one on the left also works for a page count of 0, where subtracting one from the
    // unsigned count would wrap around.
    menus->ShowNavButtons(m_dwCurrentPage > 0, m_dwCurrentPage + 1 < m_dwPageCount, 1);
    menus->UpdateNavButtons();
    m_pRoot->Update();

    const int32_t clicked = ClickedItem();
    if (clicked >= 0)
    {
        menus->PlayClickSound();
        // The item's level is an index from 0, as ReadBonusIndexList returned it. The return below
        // keeps a page turn out of the same frame.
        game->StartBonusGame(m_pItems[clicked].m_dwLevel);
        return;
    }
    TurnPage(menus->GetNavButtonHit());
}

void CMoreBonus::Render()
{
    CHiddenObjectsWorld* game = Game();
    if (!game)
        return;
    // The fade is drawn first so that the icons and navigation buttons lie on top of it.
    if (game->m_pBackground)
        game->m_pBackground->RenderBlackFade(255);
    if (m_pRoot)
        m_pRoot->Render(0);
    if (game->m_pMenus)
        game->m_pMenus->RenderNavButtons();
}
