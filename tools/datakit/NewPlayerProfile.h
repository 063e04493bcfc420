// The new-player file "_raw.full.Win32/_profile.full.raw": the game itself loads the data set just written,
// and its own SaveProfile writes a fresh record and the initial state of every level, close-up, the hint, the
// toolbar and the timer, with the counts and totals the game's Load computed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDataKit;

// The file's bytes (raw header and saved-game layout) from the game loaded on the data folder; false, with
// the reason in the kit's errors, when the game does not load or write.
bool MakeNewPlayerProfile(CDataKit& kit, const std::string& dataFolder, std::vector<uint8_t>& bytes);
// The packer entry's name.
std::string NewPlayerProfileName();
