// The more-bonus screen: a paged grid of the game's mini-game levels, which the player can replay from there.
// The levels come in level order or in the order of MORE_BONUS_INDEX_LIST; the titles from the indexed table
// ".morebonus" (entry k the title of item k).
#pragma once

#include "game/interface/IconGrid.h"

#include <vector>

struct SMoreBonusItem : SIconGridItem
{
    uint32_t m_dwLevel; // the level index StartBonusGame is given
};

// The level order of a MORE_BONUS_INDEX_LIST: tokens separated by one or more spaces, each the 1-based number
// of a level whose kind (kinds[number - 1]) is a mini-game, at most one number per mini-game level. An empty
// list (or one of spaces only) gives every mini-game level in level order. false, with the log line of the
// first bad token written to logPath, for 0, a number beyond the levels, anything but digits, a level that is
// not a mini-game, or more numbers than there are mini-game levels.
bool ReadBonusIndexList(const char16_t* list, const std::vector<uint32_t>& kinds, std::vector<uint32_t>& levels,
                        const char16_t* logPath);

class CMoreBonus : public CIconGrid
{
  public:
    explicit CMoreBonus(SSharedInfos* sharedInfos) : CIconGrid(sharedInfos)
    {
    }
    ~CMoreBonus() override;

    // The mini-game levels, the texts of language (12: none), the picture and the layout; eFAILED for a
    // missing or refused table, no cells or no mini-game level, a refused index list (logged), a picture or
    // object that cannot be made, or a page that holds no icon.
    RESULT Load(uint32_t language) override;
    using CIconGrid::Load;
    void Free() override;
    // The grid: its page buttons, and a click on an item starting its level in the bonus mode.
    void Update() override;
    // The black layer, the grid, the menus' buttons.
    void Render() override;
    SIconGridItem* GetItem(uint32_t index) override;

  protected:
    SMoreBonusItem* m_pItems = nullptr;
};
