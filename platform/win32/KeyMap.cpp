#include "platform/win32/KeyMap.h"

#include "platform/win32/WinUser.h"

namespace win32_detail
{
namespace
{
struct SKeyRow
{
    SDL_Scancode m_Scancode;
    int m_nVirtualKey;
    int m_nSideKey;
    int m_nScanCode;
    bool m_bExtended;
};

// Keys whose code does not depend on the layout or on Num Lock.
constexpr SKeyRow kKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, VK_OEM_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, VK_OEM_PLUS, 0x0D, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, VK_OEM_4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, VK_OEM_6, 0x1B, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, VK_OEM_1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, VK_OEM_7, 0x28, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, VK_OEM_3, 0x29, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, VK_OEM_2, 0x35, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, VK_OEM_102, 0x56, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, VK_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, VK_SCROLL, 0x46, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, VK_PAUSE, 0x45, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_HOME, VK_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_END, VK_END, VK_END, 0x4F, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_UP, VK_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, VK_NUMLOCK, 0x45, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, VK_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, VK_ADD, 0x4E, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_APPLICATION, VK_APPS, VK_APPS, 0x5D, true},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, VK_LCONTROL, 0x1D, false},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, VK_RCONTROL, 0x1D, true},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, VK_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, VK_RSHIFT, 0x36, false},
    {SDL_SCANCODE_LALT, VK_MENU, VK_LMENU, 0x38, false},
    {SDL_SCANCODE_RALT, VK_MENU, VK_RMENU, 0x38, true},
    {SDL_SCANCODE_LGUI, VK_LWIN, VK_LWIN, 0x5B, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, VK_RWIN, 0x5C, true},
};

// Set-1 scan codes of the letters by position (SDL_SCANCODE_A to SDL_SCANCODE_Z).
constexpr unsigned char kLetterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The keypad from 1 to 9, then 0 and the decimal point: digits with Num Lock, navigation without.
struct SKeypadRow
{
    int m_nDigit;
    int m_nNavigation;
    int m_nScanCode;
};
constexpr SKeypadRow kKeypad[] = {
    {VK_NUMPAD0 + 1, VK_END, 0x4F},  {VK_NUMPAD0 + 2, VK_DOWN, 0x50},  {VK_NUMPAD0 + 3, VK_NEXT, 0x51},
    {VK_NUMPAD0 + 4, VK_LEFT, 0x4B}, {VK_NUMPAD0 + 5, VK_CLEAR, 0x4C}, {VK_NUMPAD0 + 6, VK_RIGHT, 0x4D},
    {VK_NUMPAD0 + 7, VK_HOME, 0x47}, {VK_NUMPAD0 + 8, VK_UP, 0x48},    {VK_NUMPAD0 + 9, VK_PRIOR, 0x49},
    {VK_NUMPAD0, VK_INSERT, 0x52},   {VK_DECIMAL, VK_DELETE, 0x53},
};

SKeyCode Code(int virtualKey, int scanCode, bool extended = false)
{
    return SKeyCode{virtualKey, virtualKey, scanCode, extended};
}
} // namespace

SKeyCode MapSdlKey(const SDL_Keysym& key)
{
    const SDL_Scancode sc = key.scancode;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    {
        int scan = kLetterScanCodes[sc - SDL_SCANCODE_A];
        if (key.sym >= SDLK_a && key.sym <= SDLK_z)
            return Code('A' + (key.sym - SDLK_a), scan);
        return Code('A' + (sc - SDL_SCANCODE_A), scan);
    }
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return Code('1' + (sc - SDL_SCANCODE_1), 0x02 + (sc - SDL_SCANCODE_1));
    if (sc == SDL_SCANCODE_0)
        return Code('0', 0x0B);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    {
        int n = sc - SDL_SCANCODE_F1;
        return Code(VK_F1 + n, n < 10 ? 0x3B + n : 0x57 + (n - 10));
    }
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24)
        return Code(VK_F1 + 12 + (sc - SDL_SCANCODE_F13), 0);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_PERIOD)
    {
        const SKeypadRow& row = kKeypad[sc - SDL_SCANCODE_KP_1];
        return Code((key.mod & KMOD_NUM) ? row.m_nDigit : row.m_nNavigation, row.m_nScanCode);
    }
    for (const SKeyRow& row : kKeys)
        if (row.m_Scancode == sc)
            return SKeyCode{row.m_nVirtualKey, row.m_nSideKey, row.m_nScanCode, row.m_bExtended};
    return SKeyCode{0, 0, 0, false};
}
} // namespace win32_detail
