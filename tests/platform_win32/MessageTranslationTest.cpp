// Host events in, Win32 messages out: what the window procedure receives for each kind of input.
#include "PlatformTestWindow.h"
#include "tests/support/RuntimeDir.h"

#include <cstring>
#include <functional>
#include <string>

namespace
{
SDL_Event Key(uint32_t window, bool down, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE,
              bool repeat = false)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event Text(uint32_t window, const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window;
    strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

SDL_Event Motion(uint32_t window, int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event Button(uint32_t window, bool down, Uint8 button, int x, int y)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 2; // a second click still gives a plain press
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event Wheel(uint32_t window, int notches, bool flipped, int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window;
    e.wheel.y = notches;
    e.wheel.preciseY = static_cast<float>(notches);
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    return e;
}

SDL_Event WindowEvent(uint32_t window, SDL_WindowEventID id, int data1 = 0, int data2 = 0)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = id;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

struct STranslationCase
{
    const char* m_szName;
    std::function<std::vector<SDL_Event>(uint32_t window)> m_Events;
    std::vector<UINT> m_Kinds; // the messages looked at
    std::vector<SRecordedMessage> m_Expected;
    std::function<void(HWND)> m_Setup = {}; // before the events, when given
};

const STranslationCase kCases[] = {
    {"KeyPressRepeatAndRelease",
     [](uint32_t w) {
         return std::vector<SDL_Event>{Key(w, true, SDL_SCANCODE_A, SDLK_a),
                                       Key(w, true, SDL_SCANCODE_A, SDLK_a, 0, true),
                                       Key(w, false, SDL_SCANCODE_A, SDLK_a)};
     },
     {WM_KEYDOWN, WM_KEYUP, WM_CHAR},
     {{WM_KEYDOWN, 'A', 0x001E0001}, {WM_KEYDOWN, 'A', 0x401E0001}, {WM_KEYUP, 'A', 0xC01E0001}}},
    {"LetterFollowsTheLayout", // the AZERTY key in the Q position types an A
     [](uint32_t w) { return std::vector<SDL_Event>{Key(w, true, SDL_SCANCODE_Q, SDLK_a)}; },
     {WM_KEYDOWN},
     {{WM_KEYDOWN, 'A', 0x00100001}}},
    {"AltEnterIsASystemKeyWithTheContextBit",
     [](uint32_t w) {
         return std::vector<SDL_Event>{Key(w, true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT),
                                       Key(w, true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
                                       Key(w, false, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
                                       Key(w, false, SDL_SCANCODE_LALT, SDLK_LALT)};
     },
     {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_CHAR},
     {{WM_SYSKEYDOWN, VK_MENU, 0x20380001},
      {WM_SYSKEYDOWN, VK_RETURN, 0x201C0001},
      {WM_SYSKEYUP, VK_RETURN, 0xE01C0001},
      {WM_SYSKEYUP, VK_MENU, 0xC0380001}}},
    {"F10AloneIsASystemKey",
     [](uint32_t w) {
         return std::vector<SDL_Event>{Key(w, true, SDL_SCANCODE_F10, SDLK_F10),
                                       Key(w, false, SDL_SCANCODE_F10, SDLK_F10)};
     },
     {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP},
     {{WM_SYSKEYDOWN, VK_F10, 0x00440001}, {WM_SYSKEYUP, VK_F10, 0xC0440001}}},
    {"BothShiftKeysAreVkShiftAndRightCtrlIsExtended",
     [](uint32_t w) {
         return std::vector<SDL_Event>{Key(w, true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
                                       Key(w, true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_SHIFT),
                                       Key(w, false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_RSHIFT),
                                       Key(w, true, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL)};
     },
     {WM_KEYDOWN, WM_KEYUP},
     {{WM_KEYDOWN, VK_SHIFT, 0x002A0001},
      {WM_KEYDOWN, VK_SHIFT, 0x00360001},
      {WM_KEYUP, VK_SHIFT, 0xC02A0001},
      {WM_KEYDOWN, VK_CONTROL, 0x011D0001}}},
    {"KeypadFollowsNumLock",
     [](uint32_t w) {
         return std::vector<SDL_Event>{Key(w, true, SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM),
                                       Key(w, true, SDL_SCANCODE_KP_8, SDLK_KP_8)};
     },
     {WM_KEYDOWN},
     {{WM_KEYDOWN, VK_NUMPAD0 + 7, 0x00470001}, {WM_KEYDOWN, VK_UP, 0x00480001}}},
    {"TextIsUtf16UnitsWithSurrogatesSplit",
     [](uint32_t w) { return std::vector<SDL_Event>{Text(w, "\xC3\xA9\xF0\x9F\x98\x80")}; }, // é and U+1F600
     {WM_CHAR},
     {{WM_CHAR, 0x00E9, 1}, {WM_CHAR, 0xD83D, 1}, {WM_CHAR, 0xDE00, 1}}},
    {"BackspaceEnterTabAndEscapeGiveCharacters",
     [](uint32_t w) {
         return std::vector<SDL_Event>{
             Key(w, true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), Key(w, true, SDL_SCANCODE_RETURN, SDLK_RETURN),
             Key(w, true, SDL_SCANCODE_TAB, SDLK_TAB), Key(w, true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)};
     },
     {WM_CHAR},
     {{WM_CHAR, 0x08, 0x000E0001},
      {WM_CHAR, 0x0D, 0x001C0001},
      {WM_CHAR, 0x09, 0x000F0001},
      {WM_CHAR, 0x1B, 0x00010001}}},
    {"CtrlLetterGivesAControlCharacterAfterItsKey",
     [](uint32_t w) {
         return std::vector<SDL_Event>{Key(w, true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL),
                                       Key(w, true, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL),
                                       Key(w, true, SDL_SCANCODE_D, SDLK_d, KMOD_LCTRL)};
     },
     {WM_KEYDOWN, WM_CHAR},
     {{WM_KEYDOWN, VK_CONTROL, 0x001D0001},
      {WM_KEYDOWN, 'C', 0x002E0001},
      {WM_CHAR, 3, 0x002E0001},
      {WM_KEYDOWN, 'D', 0x00200001},
      {WM_CHAR, 4, 0x00200001}}},
    {"ButtonsAndMovesCarryClientCoordinatesAndButtonFlags",
     [](uint32_t w) {
         return std::vector<SDL_Event>{Motion(w, 10, 20),
                                       Button(w, true, SDL_BUTTON_LEFT, 10, 20),
                                       Motion(w, 30, 40),
                                       Button(w, true, SDL_BUTTON_RIGHT, 30, 40),
                                       Button(w, false, SDL_BUTTON_LEFT, 31, 41),
                                       Button(w, true, SDL_BUTTON_MIDDLE, 1, 2),
                                       Button(w, false, SDL_BUTTON_RIGHT, 3, 4)};
     },
     {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP, 0x0203},
     {{WM_MOUSEMOVE, 0, 0x0014000A},
      {WM_LBUTTONDOWN, MK_LBUTTON, 0x0014000A},
      {WM_MOUSEMOVE, MK_LBUTTON, 0x0028001E},
      {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 0x0028001E},
      {WM_LBUTTONUP, MK_RBUTTON, 0x0029001F},
      {WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON, 0x00020001},
      {WM_RBUTTONUP, MK_MBUTTON, 0x00040003}}},
    {"CapturedMovesOutsideTheWindowKeepTheirSignedCoordinates",
     [](uint32_t w) {
         // A character between the moves keeps them apart.
         return std::vector<SDL_Event>{Motion(w, -5, 700), Text(w, "a"), Motion(w, 650, -3)};
     },
     {WM_MOUSEMOVE, WM_SETCURSOR},
     {{WM_MOUSEMOVE, 0, 0x02BCFFFB}, {WM_MOUSEMOVE, 0, 0xFFFD028A}},
     [](HWND hwnd) { SetCapture(hwnd); }},
    {"MovesOneAfterAnotherArriveAsTheNewest",
     [](uint32_t w) {
         return std::vector<SDL_Event>{Motion(w, 10, 20), Motion(w, 30, 40), Motion(w, 50, 60)};
     },
     {WM_MOUSEMOVE},
     {{WM_MOUSEMOVE, 0, 0x003C0032}}},
    {"AButtonBetweenMovesKeepsEveryMessageInItsPlace",
     [](uint32_t w) {
         return std::vector<SDL_Event>{Motion(w, 10, 20), Button(w, true, SDL_BUTTON_LEFT, 10, 20), Motion(w, 30, 40),
                                       Motion(w, 35, 45), Button(w, false, SDL_BUTTON_LEFT, 35, 45)};
     },
     {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP},
     {{WM_MOUSEMOVE, 0, 0x0014000A},
      {WM_LBUTTONDOWN, MK_LBUTTON, 0x0014000A},
      {WM_MOUSEMOVE, MK_LBUTTON, 0x002D0023},
      {WM_LBUTTONUP, 0, 0x002D0023}}},
    {"WheelNotchesAreMultiplesOf120",
     [](uint32_t w) {
         return std::vector<SDL_Event>{Wheel(w, 1, false, 5, 6), Wheel(w, -2, false, 5, 6), Wheel(w, 1, true, 5, 6),
                                       Wheel(w, 0, false, 5, 6)};
     },
     {WM_MOUSEWHEEL},
     {{WM_MOUSEWHEEL, 0x00780000, 0x00060005},
      {WM_MOUSEWHEEL, 0xFF100000, 0x00060005},
      {WM_MOUSEWHEEL, 0xFF880000, 0x00060005}}},
    {"WindowSizeFocusAndClose",
     [](uint32_t w) {
         return std::vector<SDL_Event>{
             WindowEvent(w, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), WindowEvent(w, SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0),
             WindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED),
             WindowEvent(w, SDL_WINDOWEVENT_CLOSE)};
     },
     {WM_SIZE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_CLOSE, WM_DESTROY},
     {{WM_SIZE, SIZE_RESTORED, 0x02580320},
      {WM_ACTIVATE, WA_INACTIVE, 0},
      {WM_KILLFOCUS, 0, 0},
      {WM_ACTIVATE, WA_ACTIVE, 0},
      {WM_SETFOCUS, 0, 0},
      {WM_CLOSE, 0, 0},
      {WM_ACTIVATE, WA_INACTIVE, 0},
      {WM_KILLFOCUS, 0, 0},
      {WM_DESTROY, 0, 0}}},
};

void PrintTo(const STranslationCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

class CTranslationTest : public CPlatformTest, public ::testing::WithParamInterface<STranslationCase>
{
};

TEST_P(CTranslationTest, WindowReceives)
{
    const STranslationCase& c = GetParam();
    HWND hwnd = MakeWindow();
    if (c.m_Setup)
        c.m_Setup(hwnd);
    for (SDL_Event& e : c.m_Events(SdlId(hwnd)))
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    Pump();
    std::vector<SRecordedMessage> received;
    for (const SRecordedMessage& m : RecordedMessages())
        if (std::find(c.m_Kinds.begin(), c.m_Kinds.end(), m.m_nMessage) != c.m_Kinds.end())
            received.push_back(m);
    EXPECT_EQ(received, c.m_Expected);
}

INSTANTIATE_TEST_SUITE_P(Events, CTranslationTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<STranslationCase>& info) { return info.param.m_szName; });

TEST_F(CPlatformTest, MovesInsideTheClientAskForTheCursorFirst)
{
    HWND hwnd = MakeWindow();
    SDL_Event inside = Motion(SdlId(hwnd), 10, 20);
    SDL_PushEvent(&inside);
    Pump();
    std::vector<SRecordedMessage> expected{
        {WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)},
        {WM_MOUSEMOVE, 0, 0x0014000A}};
    EXPECT_EQ(Received({WM_SETCURSOR, WM_MOUSEMOVE}), expected);
}

TEST_F(CPlatformTest, OnlyMovesForOneWindowOneAfterAnotherMerge)
{
    HWND first = MakeWindow();
    HWND second = MakeWindow();
    ASSERT_TRUE(PostMessageW(first, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1)));
    ASSERT_TRUE(PostMessageW(second, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2)));
    ASSERT_TRUE(PostMessageW(second, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3)));
    ASSERT_TRUE(PostMessageW(first, WM_MOUSEMOVE, 0, MAKELPARAM(4, 4)));
    EXPECT_EQ(win32_test::GetQueueLength(), 3u);
    MSG msg;
    std::vector<std::pair<HWND, LPARAM>> moves;
    while (PeekMessageW(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE))
        moves.emplace_back(msg.hwnd, msg.lParam);
    const std::vector<std::pair<HWND, LPARAM>> expected{
        {first, MAKELPARAM(1, 1)}, {second, MAKELPARAM(3, 3)}, {first, MAKELPARAM(4, 4)}};
    EXPECT_EQ(moves, expected);
}

TEST_F(CPlatformTest, KeyStateFollowsRetrievedMessages)
{
    HWND hwnd = MakeWindow();
    SDL_Event down = Key(SdlId(hwnd), true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT);
    SDL_PushEvent(&down);
    MSG msg;
    // Taken from the host but not yet retrieved: the asynchronous state knows, the message state not yet.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    Pump();
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
    EXPECT_GE(GetKeyState(VK_LSHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 1, 1); // toggled by the press
    SDL_Event up = Key(SdlId(hwnd), false, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT);
    SDL_PushEvent(&up);
    Pump();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}
} // namespace
