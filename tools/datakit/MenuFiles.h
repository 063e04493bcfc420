// The menu dialog's files: its raw file (the item scale, the click sound and the string of each of the 101
// item templates, as sample/menus/menus.params names them) and the pictures the menus show, drawn with
// cairo at the names the engine's game parameters give (their built-in values, else the game's defaults).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDataKit;

constexpr uint32_t kMenuItemTemplates = 101;

extern const char* const kMenuDialogEntry;

// The body after the raw header: the item scale (f32), the click sound's entry in the sound list (u16)
// and the 101 string indexes (i32), little-endian.
std::vector<uint8_t> MenuDialogBodyBytes(float itemScale, uint16_t clickSound, const std::vector<int32_t>& strings);

// One picture the menus load, by the key that names it.
struct SMenuPicture
{
    const char* m_szSection;
    const char* m_szKey; // null: a name of its own (a copy another component loads)
    const char* m_szDefault;
    int m_nWidth, m_nHeight;
};
// Every picture the menus step draws.
const std::vector<SMenuPicture>& MenuPictures();
// The packer name of a picture: the key's built-in value, else its default.
std::string MenuPictureName(const SMenuPicture& picture);

// The sound list's entry of a sound name ([SOUNDS] SOUND_n of the sounds description); -1 when none, -2
// when the description does not read (the sounds step reports that).
int64_t SoundEntry(CDataKit& kit, const std::string& name);

// The menus step: [MENUS] DESCRIPTION's raw file and every picture.
bool BuildMenus(CDataKit& kit);
