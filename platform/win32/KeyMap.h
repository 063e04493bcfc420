// SDL keys to Windows virtual-key codes and the PC keyboard's scan codes (set 1), as key messages carry them.
#pragma once

#include <SDL.h>

namespace win32_detail
{
struct SKeyCode
{
    int m_nVirtualKey; // the generic code (VK_SHIFT for both Shift keys); 0 for a key Windows has no code for
    int m_nSideKey;    // VK_LSHIFT, VK_RCONTROL, ... for the keys that have sides; else the same code
    int m_nScanCode;   // set-1 scan code, 0 when unknown
    bool m_bExtended;  // the E0-prefixed keys: right Ctrl and Alt, the navigation block, keypad Enter and /
};

// Letters follow the layout (the key's symbol) as Windows codes do; every other key follows its position.
// The keypad gives digits with Num Lock on and the navigation codes with it off.
SKeyCode MapSdlKey(const SDL_Keysym& key);
} // namespace win32_detail
