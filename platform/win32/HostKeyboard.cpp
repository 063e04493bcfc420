#include "platform/win32/HostKeyboard.h"

#include "platform/win32/WinUser.h"

#include <cstdlib>
#include <dlfcn.h>

namespace win32_detail
{
namespace
{
// The few libX11 entry points the query needs, with the library's documented signatures.
struct SXDisplay;
using KeySym = unsigned long;
using PFN_XOpenDisplay = SXDisplay* (*)(const char* name);
using PFN_XCloseDisplay = int (*)(SXDisplay* display);
using PFN_XQueryKeymap = int (*)(SXDisplay* display, char keys[32]);
using PFN_XKeysymToKeycode = unsigned char (*)(SXDisplay* display, KeySym keysym);
using PFN_XIOErrorExitHandler = void (*)(SXDisplay* display, void* userData);
using PFN_XSetIOErrorExitHandler = void (*)(SXDisplay* display, PFN_XIOErrorExitHandler handler, void* userData);

constexpr KeySym kXkShiftL = 0xFFE1;
constexpr KeySym kXkShiftR = 0xFFE2;

struct SXlib
{
    PFN_XOpenDisplay pfOpenDisplay = nullptr;
    PFN_XCloseDisplay pfCloseDisplay = nullptr;
    PFN_XQueryKeymap pfQueryKeymap = nullptr;
    PFN_XKeysymToKeycode pfKeysymToKeycode = nullptr;
    PFN_XSetIOErrorExitHandler pfSetIOErrorExitHandler = nullptr;
};

// Loaded once and kept: the library stays mapped for the life of the process, as SDL keeps it too.
const SXlib* Xlib()
{
    static const SXlib* xlib = []() -> const SXlib* {
        void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (!library)
            return nullptr;
        static SXlib loaded;
        loaded.pfOpenDisplay = reinterpret_cast<PFN_XOpenDisplay>(dlsym(library, "XOpenDisplay"));
        loaded.pfCloseDisplay = reinterpret_cast<PFN_XCloseDisplay>(dlsym(library, "XCloseDisplay"));
        loaded.pfQueryKeymap = reinterpret_cast<PFN_XQueryKeymap>(dlsym(library, "XQueryKeymap"));
        loaded.pfKeysymToKeycode = reinterpret_cast<PFN_XKeysymToKeycode>(dlsym(library, "XKeysymToKeycode"));
        // Without it a connection lost in the middle of the query would end the process (Xlib's default
        // is exit): no key state is worth that, so older libraries are not asked.
        loaded.pfSetIOErrorExitHandler =
            reinterpret_cast<PFN_XSetIOErrorExitHandler>(dlsym(library, "XSetIOErrorExitHandler"));
        if (!loaded.pfOpenDisplay || !loaded.pfCloseDisplay || !loaded.pfQueryKeymap || !loaded.pfKeysymToKeycode ||
            !loaded.pfSetIOErrorExitHandler)
            return nullptr;
        return &loaded;
    }();
    return xlib;
}

// A lost connection leaves the display dead, and every later call on it returns at once.
void KeepRunning(SXDisplay*, void*)
{
}

bool KeyDown(const char (&keys)[32], unsigned char keycode)
{
    return keycode != 0 && (keys[keycode >> 3] >> (keycode & 7)) & 1;
}
} // namespace

bool HostKeyHeld(int virtualKey)
{
    if (virtualKey != VK_SHIFT && virtualKey != VK_LSHIFT && virtualKey != VK_RSHIFT)
        return false;
    const char* displayName = getenv("DISPLAY");
    if (!displayName || !displayName[0])
        return false;
    const SXlib* xlib = Xlib();
    if (!xlib)
        return false;
    SXDisplay* display = xlib->pfOpenDisplay(displayName);
    if (!display)
        return false;
    xlib->pfSetIOErrorExitHandler(display, KeepRunning, nullptr);
    char keys[32] = {};
    xlib->pfQueryKeymap(display, keys);
    const bool left = virtualKey != VK_RSHIFT && KeyDown(keys, xlib->pfKeysymToKeycode(display, kXkShiftL));
    const bool right = virtualKey != VK_LSHIFT && KeyDown(keys, xlib->pfKeysymToKeycode(display, kXkShiftR));
    xlib->pfCloseDisplay(display);
    return left || right;
}
} // namespace win32_detail
