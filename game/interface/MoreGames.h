// The more-games screen: a paged grid of the maker's other titles, each with a description and a link to its
// web page. The items are the game parameters' MORE_GAMES keys; the more-games file of the data set
// ("HiddenObjects.MoreGames.<platform>.ini") says which are shown and gives their addresses; the texts come
// from the indexed table ".moregames" (entry 2k the title of item k, 2k + 1 its description).
#pragma once

#include "game/interface/IconGrid.h"

struct SMoreGamesItem : SIconGridItem
{
    char16_t m_szAppName[32]; // the program's own is never shown
    char16_t m_szUrl[260];
};

class CMoreGames : public CIconGrid
{
  public:
    explicit CMoreGames(SSharedInfos* sharedInfos) : CIconGrid(sharedInfos)
    {
    }
    ~CMoreGames() override;

    // The items, the texts of language (12: none), the picture and the layout; eFAILED (logged for a missing
    // table) for a missing or refused table, a zero count, a picture or object that cannot be made, or a page
    // that holds no icon.
    RESULT Load(uint32_t language) override;
    using CIconGrid::Load;
    void Free() override;
    // The grid (its page buttons, the web-site button, a click on an item opening its description) or the
    // description (its pages, its link button, back to the grid).
    void Update() override;
    // The black layer, the grid or the description, the menus' buttons.
    void Render() override;
    SIconGridItem* GetItem(uint32_t index) override;

    // The item whose description is shown, -1 in the grid.
    int32_t GetSelected() const
    {
        return m_nSelected;
    }

  protected:
    void UpdateGrid();
    void UpdateDescription();
    // Asks the world for a link, when links are on and there is an address.
    void RequestLink(const char16_t* address);

    SMoreGamesItem* m_pItems = nullptr;
    int32_t m_nSelected = -1;
};
