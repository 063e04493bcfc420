// The keyboard as the desktop sees it, for the time before the program has a window of its own (key
// events only reach a window). Only an X server can tell: it is asked through libX11, loaded when first
// needed, so the program runs where X is not installed. Elsewhere (Wayland, no display) no key is held.
#pragma once

namespace win32_detail
{
// True while the desktop reports the key held: VK_SHIFT, VK_LSHIFT and VK_RSHIFT; false for any other key
// and wherever the desktop cannot be asked.
bool HostKeyHeld(int virtualKey);
} // namespace win32_detail
