/*
 * Builds the pages of other titles from the parameters and switches, frame by frame, between two
 * views: the grid and the description of one item. Load has to succeed first, since it fills the
 * item array and gives the base grid its counts. m_nSelected is the state the views share: -1
 * sends Update to UpdateGrid, an item number to UpdateDescription, and Render picks its view by
 * the same value. UpdateGrid sets it on a click and fills the popup; UpdateDescription puts it
 * back to -1 when the popup is done. Links from both views go through RequestLink.
 */
#include "game/interface/MoreGames.h"

#include "base/FormatText.h"
#include "base/Text.h"
#include "engine/3d/Container.h"
#include "engine/core/GameState.h"
#include "engine/core/Log.h"
#include "engine/core/Param.h"
#include "engine/core/SharedInfos.h"
#include "engine/media/PopupText.h"
#include "game/HiddenObjectsWorld.h"
#include "game/interface/Background.h"
#include "game/interface/IndexedStrings.h"
#include "game/interface/Menus.h"
#include "game/interface/ScreenQuads.h"

#include <new>

namespace
{
constexpr uint32_t kWebSiteButton = 22;      // in-game button: the main web site
constexpr uint32_t kItemLinkButton = 25;     // in-game button: the shown item's page
constexpr uint32_t kShowWebSiteButton = 2;   // ShowIngameButtons bit of button 22
constexpr uint32_t kShowItemLinkButton = 16; // ... of button 25
// The grid object's indices are 16-bit: four per item.
constexpr int32_t kMaxItems = 0x10000 / 4;

// Key MORE_GAMES_<i>_<suffix>.
void ItemKey(char16_t (&key)[64], uint32_t i, const char16_t* suffix)
{
    // With i 3 and the suffix URL the key is MORE_GAMES_3_URL. The 64 characters leave ample room
    // for the five digits of the largest item number.
    FormatText(key, u"MORE_GAMES_%d_%s", i, suffix);
}
} // namespace

CMoreGames::~CMoreGames()
{
    delete[] m_pItems;
}

void CMoreGames::Free()
{
    CIconGrid::Free();
    delete[] m_pItems;
    m_pItems = nullptr;
    // A selection must not outlive the items it numbers; after a new Load the screen starts in the
    // grid.
    m_nSelected = -1;
}

SIconGridItem* CMoreGames::GetItem(uint32_t index)
{
    // A negative number cast to uint32_t lies beyond the count and gives null. The pointer is to
    // the base part of a larger SMoreGamesItem, so a neighbour is reached by another call, not by
    // stepping the pointer.
    return m_pItems && index < m_dwItemCount ? &m_pItems[index] : nullptr;
}

RESULT CMoreGames::Load(uint32_t language)
{
    Free();
    SSharedInfos* si = m_pSharedInfos;
    CHiddenObjectsWorld* game = Game();
    if (!game || !game->GameState())
        return eFAILED;
    if (!ReadStrings(language, u".moregames", u"# CMoreGames::Load failed! \"%s\" is missing !!!\n"))
        return eFAILED;
    // ROW_COUNT is the number of items along a row, hence the columns; LINE_COUNT is the number of
    // rows. The keys ROW and LINE of each item below follow the same sense.
    const int32_t columns = GameParamInt(si, u"MORE_GAMES", u"MORE_GAMES_ROW_COUNT", 0);
    const int32_t rows = GameParamInt(si, u"MORE_GAMES", u"MORE_GAMES_LINE_COUNT", 0);
    const int32_t count = GameParamInt(si, u"MORE_GAMES", u"MORE_GAMES_COUNT", 0);
    // At the limit of 16384 items the four indices each take the numbers 0 to 65535, the full
    // 16-bit range.
    if (columns <= 0 || rows <= 0 || count <= 0 || count > kMaxItems)
        return eFAILED;
    // The parentheses zero the array, so an item skipped below keeps an empty name and address.
    m_pItems = new (std::nothrow) SMoreGamesItem[count]();
    if (!m_pItems)
        return eFAILED;
    m_dwItemCount = static_cast<uint32_t>(count);

    const CParam* file = game->GameState()->m_pMoreGamesParam;
    const CParam* params = si->m_pGameParam;
    uint32_t shown = 0;
    char16_t key[64];
    for (uint32_t k = 0; k < m_dwItemCount; ++k)
    {
        SMoreGamesItem& item = m_pItems[k];
        const uint32_t i = k + 1;
        ItemKey(key, i, u"ENABLE");
        // Without the more-games file every item is disabled, whatever the game parameters say.
        item.m_bEnabled = file ? file->GetBool(u"MORE_GAMES", key, 0) : 0;
        if (!item.m_bEnabled)
            continue;
        ItemKey(key, i, u"ROW");
        item.m_nColumn = GameParamInt(si, u"MORE_GAMES", key, 0);
        ItemKey(key, i, u"LINE");
        item.m_nRow = GameParamInt(si, u"MORE_GAMES", key, 0);
        ItemKey(key, i, u"APP_NAME");
        if (!params || Failed(params->GetString(u"MORE_GAMES", key, u"", item.m_szAppName, 32)))
            item.m_szAppName[0] = 0;
        // Keys count from 1 but texts from 0: k = 2 reads MORE_GAMES_3_ keys, title 4 and
        // description 5.
        TakeTitle(static_cast<int32_t>(2 * k), item.m_szTitle);
        MeasureTitle(item.m_szTitle);
        ItemKey(key, i, u"URL");
        // file needs no check here: only an enabled item gets this far, and enabling one took the
        // file.
        if (Failed(file->GetString(u"MORE_GAMES", key, u"", item.m_szUrl, 260)))
            item.m_szUrl[0] = 0;
        // A name that could not be read is empty and so differs from any non-empty program name,
        // which leaves the item shown. shown counts what remains, for Layout.
        if (WStrCompare(item.m_szAppName, game->m_szApplicationName) == 0)
            item.m_bEnabled = 0;
        else
            ++shown;
    }

    // The three steps run in this order and stop at the first failure; Free then drops whatever
    // was already made.
    if (Failed(Init(m_dwItemCount)) ||
        Failed(LoadPicture(u"MORE_GAMES", u"MORE_GAMES_TEXTURE_FILE_NAME_", u"more_games.png")) ||
        Failed(Layout(shown, static_cast<uint32_t>(columns), static_cast<uint32_t>(rows))))
    {
        Free();
        return eFAILED;
    }
    return eOK;
}

void CMoreGames::RequestLink(const char16_t* address)
{
    CHiddenObjectsWorld* game = Game();
    // Callers may pass null or an empty address; both are ignored here.
    if (game && game->GameState() && game->GameState()->m_bLinks && address && address[0])
        game->RequestUrl(address);
}

void CMoreGames::Update()
{
    if (m_nSelected < 0)
        UpdateGrid();
    else
        UpdateDescription();
}

void CMoreGames::UpdateGrid()
{
    CHiddenObjectsWorld* game = Game();
    CMenus* menus = game ? game->m_pMenus : nullptr;
    if (!menus || !m_pRoot)
        return;
    // Both views hide the buttons before showing their own, so none stays behind from the other
    // view.
    menus->HideIngameButtons();
    menus->ShowIngameButtons(kShowWebSiteButton);
    menus->HideNavButtons();
    // On page 0 of 3 the first two arguments are 0 and 1, on page 2 they are 1 and 0. Adding 1 to
    // the page, not subtracting it from the count, keeps a count of 0 from wrapping.
    menus->ShowNavButtons(m_dwCurrentPage > 0, m_dwCurrentPage + 1 < m_dwPageCount, 1);
    menus->UpdateIngameButtons();
    menus->UpdateNavButtons();
    m_pRoot->Update();

    const int32_t clicked = ClickedItem();
    if (clicked >= 0)
    {
        // A click on an item comes before the page and web-site buttons, and the return keeps the
        // same frame from acting on those too. The description is first updated in the next call.
        menus->PlayClickSound();
        m_nSelected = clicked;
        if (m_pPopup)
        {
            const int32_t description = 2 * clicked + 1;
            m_pPopup->SetText(description, m_pStrings ? m_pStrings->Get(description) : u"");
            m_pPopup->ShowNextChunk(1);
        }
        return;
    }
    if (TurnPage(menus->GetNavButtonHit()))
        return;
    if (menus->GetIngameButtonHit() == kWebSiteButton)
    {
        menus->PlayClickSound();
        RequestLink(game->GameState() ? game->GameState()->m_szWebSiteUrl : nullptr);
    }
}

void CMoreGames::UpdateDescription()
{
    CHiddenObjectsWorld* game = Game();
    CMenus* menus = game ? game->m_pMenus : nullptr;
    SIconGridItem* selected = GetItem(static_cast<uint32_t>(m_nSelected));
    if (!menus || !m_pPopup || !selected)
    {
        // This also catches a click made while there is no popup: UpdateGrid sets the selection
        // anyway, and the next call falls back to the grid here.
        m_nSelected = -1;
        return;
    }
    const SMoreGamesItem& item = static_cast<const SMoreGamesItem&>(*selected);
    menus->HideIngameButtons();
    if (item.m_szUrl[0])
        menus->ShowIngameButtons(kShowItemLinkButton);
    menus->HideNavButtons();
    menus->ShowNavButtons(m_pPopup->HasNextPage(), 1, 0);
    menus->UpdateIngameButtons();
    menus->UpdateNavButtons();

    // The text stands in the middle of the screen above the navigation band.
    const float band = static_cast<float>(m_pSharedInfos->m_wVirtualHeight) - menus->GetNavRowY();
    // With a virtual height of 480 and the navigation row at 400, band is 80 and the text is moved
    // by -40. The popup gets the navigation hit itself and its answer tells when to leave.
    const uint32_t answer = m_pPopup->Update(menus->GetNavButtonHit(), -band / 2.0f, 0);
    if (answer == POPUP_MESSAGE_FORWARD || answer == POPUP_MESSAGE_CLOSE)
    {
        m_pPopup->Reset();
        m_nSelected = -1;
        return;
    }
    if (menus->GetIngameButtonHit() == kItemLinkButton)
    {
        menus->PlayClickSound();
        RequestLink(item.m_szUrl);
    }
}

void CMoreGames::Render()
{
    CHiddenObjectsWorld* game = Game();
    if (!game)
        return;
    if (game->m_pBackground)
        game->m_pBackground->RenderBlackFade(255);
    // The popup is tested as well, so a selection without one still draws the grid.
    if (m_nSelected >= 0 && m_pPopup)
    {
        m_pPopup->RenderLabel(0, 0, 0);
        m_pPopup->Render();
    }
    else if (m_pRoot)
        m_pRoot->Render(0);
    if (game->m_pMenus)
    {
        game->m_pMenus->RenderIngameButtons();
        game->m_pMenus->RenderNavButtons();
    }
}
