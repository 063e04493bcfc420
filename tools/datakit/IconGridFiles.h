// The pictures of the icon-grid screens, drawn with cairo at the names the engine's built-in game parameters
// give: the more-games picture (MORE_GAMES_ROW_COUNT x MORE_GAMES_LINE_COUNT cells, one icon in the cell of
// each game of the MORE_GAMES list) and the more-bonus picture (MORE_BONUS_ROW_COUNT x MORE_BONUS_LINE_COUNT
// cells, the mini-games' icons in reading order). Both are powers of two on each side, as every renderer
// takes them.
#pragma once

#include <string>

class CDataKit;

// The side of one cell in texels.
constexpr int kIconCellSize = 128;

// The icon-grid pictures step.
bool BuildIconGrids(CDataKit& kit);
