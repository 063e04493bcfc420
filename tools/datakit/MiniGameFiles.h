// The mini-game levels' own parts as the game reads them after the common level body (the match-3's and the
// sliding puzzle's level fields and step fields), and the pictures datakit draws for them: the gem sheet and
// the block sheet.
#pragma once

#include "tools/datakit/LevelFiles.h"

#include <cstdint>
#include <string>
#include <vector>

class CDataKit;
class CPicture;

// The level's own part after the common step records: the level fields, then each step's fields, unused
// fields 0.
std::vector<uint8_t> MiniGameBodyBytes(const SLevelDesc& level);

// Draws a mini-game picture: each tile that has a colour a gem (round, faceted) or a block (a bevelled
// square) of it, the others transparent.
bool DrawMiniGamePicture(const SMiniGamePictureDesc& desc, CPicture& out);

// Adds the level's mini-game pictures to the packer.
bool AddMiniGamePictures(CDataKit& kit, const std::string& description, const SLevelDesc& level);
