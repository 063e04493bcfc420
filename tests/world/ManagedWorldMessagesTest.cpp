// The managed world's window messages: the pointer in virtual coordinates for every orientation and scale,
// the window's edges, the wheel, ignored input, activation and focus in fullscreen, the cursor, and
// Alt+Enter through the real message pump.
#include "ManagedWorldSupport.h"

#include "engine/3d/3DCamera.h"
#include "base/Text.h"
#include "engine/media/BrightnessManager.h"
#include "platform/win32/WindowSurface.h"

#include <SDL.h>

namespace
{
// ---- The pointer in virtual coordinates ----

struct SPointerCase
{
    // Also the suffix of the generated test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* m_szName;
    uint16_t m_wWindowWidth, m_wWindowHeight;
    uint32_t m_dwOrientation;
    UINT m_nMessage;
    // The point as the window reports it, in window pixels before scaling and turning.
    WORD m_wPixelX, m_wPixelY;
    std::vector<std::string> m_Expected; // what the game's pointer operations receive
};

// GoogleTest finds this overload by argument type and prints the case's name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const SPointerCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

// Window pixels scale to a 1024x768 virtual screen and are floored: 640 * 1024 / 1280 = 512, 3 *
// 1024 / 1280 = 2.4 gives 2, and 1 * 1024 / 800 = 1.28 gives 1. Upside down, (10, 20) becomes
// (1024 - 10, 768 - 20) = (1014, 748). The quarter turns swap the axes: orientation 3 gives (20,
// 768 - 10) and orientation 4 gives (1024 - 20, 10). A move exactly on an edge is dropped, while a
// click there still gets through.
const SPointerCase kPointerCases[] = {
    {"ClickAtScale1", 1024, 768, 1, WM_LBUTTONDOWN, 10, 20, {"down 10 20"}},
    {"WindowOf1280x960", 1280, 960, 1, WM_LBUTTONDOWN, 640, 480, {"down 512 384"}},
    {"WindowOf1280x960Floors", 1280, 960, 1, WM_LBUTTONUP, 3, 3, {"up 2 2"}},
    {"WindowOf800x600", 800, 600, 1, WM_LBUTTONDOWN, 400, 300, {"down 512 384"}},
    {"WindowOf800x600Floors", 800, 600, 1, WM_MOUSEMOVE, 1, 1, {"move 1 1"}},
    {"UpsideDown", 1024, 768, 2, WM_LBUTTONDOWN, 10, 20, {"down 1014 748"}},
    // A quarter turn exchanges the virtual width and height: the virtual width is 768 here.
    {"QuarterTurn3", 1024, 768, 3, WM_LBUTTONDOWN, 10, 20, {"down 20 758"}},
    {"QuarterTurn4", 1024, 768, 4, WM_LBUTTONDOWN, 10, 20, {"down 1004 10"}},
    {"MoveInside", 1024, 768, 1, WM_MOUSEMOVE, 1, 767, {"move 1 767"}},
    {"MoveOnTheLeftEdge", 1024, 768, 1, WM_MOUSEMOVE, 0, 300, {}},
    {"MoveOnTheRightEdge", 1024, 768, 1, WM_MOUSEMOVE, 1024, 300, {}},
    {"MoveOnTheTopEdge", 1024, 768, 1, WM_MOUSEMOVE, 300, 0, {}},
    {"MoveOnTheBottomEdge", 1024, 768, 1, WM_MOUSEMOVE, 300, 768, {}},
    {"ClickOnTheLeftEdge", 1024, 768, 1, WM_LBUTTONDOWN, 0, 300, {"down 0 300"}},
    {"ClickOnTheRightEdge", 1024, 768, 1, WM_LBUTTONDOWN, 1024, 300, {"down 1024 300"}},
};

class CPointerTest : public CLoadedWorldTest, public ::testing::WithParamInterface<SPointerCase>
{
};

TEST_P(CPointerTest, ReachesTheGameInVirtualCoordinates)
{
    const SPointerCase& c = GetParam();
    ASSERT_EQ(LoadWorld(c.m_wWindowWidth, c.m_wWindowHeight, c.m_dwOrientation), eOK);
    SSharedInfos& infos = *m_World.m_pSharedInfos;
    // No case expects -1, so finding it afterwards proves that a dropped move left the shared
    // position alone.
    infos.m_fMouseX = infos.m_fMouseY = -1.0f;
    Journal().clear();
    // The return value is eOK for dropped moves too, so the journal is what tells the two outcomes
    // apart.
    EXPECT_EQ(Send(c.m_nMessage, 0, MAKELPARAM(c.m_wPixelX, c.m_wPixelY)), eOK);
    EXPECT_EQ(Journal(), c.m_Expected);
    if (c.m_Expected.empty())
    {
        EXPECT_EQ(infos.m_fMouseX, -1.0f); // nor did the shared position move
        return;
    }
    // The record carries the virtual point on, and the shared position is that point.
    float x, y;
    // The expected numbers are read back out of the journal line: "down 512 384" skips the word
    // and gives x = 512 and y = 384.
    ASSERT_EQ(sscanf(c.m_Expected[0].c_str(), "%*s %f %f", &x, &y), 2);
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(m_LastMessage.lParam)), x);
    EXPECT_EQ(HIWORD(static_cast<uintptr_t>(m_LastMessage.lParam)), y);
    // The shared position is compared for moves and presses; for a release the journal and the
    // message record are what is checked.
    if (c.m_nMessage != WM_LBUTTONUP)
    {
        EXPECT_EQ(infos.m_fMouseX, x);
        EXPECT_EQ(infos.m_fMouseY, y);
    }
}

INSTANTIATE_TEST_SUITE_P(ManagedWorld, CPointerTest, ::testing::ValuesIn(kPointerCases),
                         [](const ::testing::TestParamInfo<SPointerCase>& info) { return info.param.m_szName; });

TEST_F(CLoadedWorldTest, ButtonsReachTheInputStateAsWell)
{
    ASSERT_EQ(LoadWorld(1280, 960), eOK);
    const SSharedInfos& infos = *m_World.m_pSharedInfos;
    // The press lands on 640 * 1024 / 1280 = 512, so the input state holds virtual coordinates,
    // just as the game's pointer operations do.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(640, 480));
    EXPECT_EQ(infos.m_MousePressed[0], 1);
    EXPECT_EQ(infos.m_fMousePressX, 512.0f);
    // The far corner of the 1280x960 window maps to the far corner of the virtual screen, 1024 and
    // 768.
    Send(WM_LBUTTONUP, 0, MAKELPARAM(1280, 960));
    EXPECT_EQ(infos.m_MouseReleased[0], 1);
    EXPECT_EQ(Journal().back(), "up 1024 768");
}

TEST_F(CLoadedWorldTest, WheelStepsByItsSign)
{
    ASSERT_EQ(LoadWorld(1024, 768), eOK);
    Journal().clear();
    // The size of the delta does not matter: 1 steps as far as 120, and 0 counts as a step down.
    // The casts keep the bits of -120 intact in the high word of wParam.
    for (int delta : {120, -120, 0, 1})
        Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<int16_t>(delta))), 0);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"wheel 0.05", "wheel -0.05", "wheel -0.05", "wheel 0.05"}));
}

TEST_F(CLoadedWorldTest, IgnoredInputLastsUntilTheNextUpdate)
{
    // The speed factor of 1.5 is there for the Update check further down, where a frame delta of
    // 2.0 must become 3.0.
    ASSERT_EQ(LoadWorld(1024, 768, 1, "[CAMERA]\nSPEED_FACTOR = 1.5\n"), eOK);
    SSharedInfos& infos = *m_World.m_pSharedInfos;
    Journal().clear();
    // From here on presses, moves and the wheel must leave no trace in either the journal or the
    // input state.
    m_World.m_bIgnoreInput = 1;
    Send(WM_KEYDOWN, VK_ESCAPE, 1);
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 0);
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    Send(WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(infos.m_KeyDown[1], 0);
    EXPECT_EQ(infos.m_MouseDown[2], 0);
    EXPECT_EQ(infos.m_MousePressed[0], 0);
    Send(WM_KEYUP, VK_ESCAPE, 1); // releases are never dropped
    EXPECT_EQ(infos.m_nKeyUpCount, 1);

    // Update: the delta scaled in place, the world's update, then input comes through again.
    infos.m_dFrameDelta = 2.0;
    // Update both scales the delta and lifts the ignore flag, so the same key press that was
    // dropped above is recorded after it.
    EXPECT_EQ(m_World.Update(), eOK);
    EXPECT_DOUBLE_EQ(infos.m_dFrameDelta, 3.0);
    EXPECT_EQ(m_World.m_bIgnoreInput, 0);
    Send(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(infos.m_KeyDown[1], 1);
}

// ---- Activation, focus and the cursor ----

struct SActivationCase
{
    const char* m_szName;
    WPARAM m_wState;
    const SModuleDescriptor* m_pRenderer;
    // Deactivation is acted on when the first is true and the second false; the test derives its
    // expectation from this pair.
    bool m_bFullscreen, m_bSwitching;
    bool m_bModeSet;                   // the display reports the virtual size afterwards
    std::vector<std::string> m_Device; // the renderer's device calls
};

void PrintTo(const SActivationCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

// A plain activation and one by a click must behave alike. On deactivation the Direct3D renderer
// has to release its device objects, while the OpenGL one gets no device call. The last two rows
// change one flag each, to show that either is enough to have the message ignored.
const SActivationCase kActivationCases[] = {
    {"Activated", WA_ACTIVE, &g_RendererDescriptors[2], true, false, true, {}},
    {"ActivatedByAClick", 2 /* WA_CLICKACTIVE */, &g_RendererDescriptors[2], true, false, true, {}},
    {"DeactivatedDirect3D",
     WA_INACTIVE,
     &g_RendererDescriptors[2],
     true,
     false,
     false,
     {"renderer ReleaseDeviceObjects 1"}},
    {"DeactivatedOpenGL", WA_INACTIVE, &g_RendererDescriptors[4], true, false, false, {}},
    {"WindowedIgnoresIt", WA_INACTIVE, &g_RendererDescriptors[2], false, false, false, {}},
    {"SwitchingIgnoresIt", WA_INACTIVE, &g_RendererDescriptors[2], true, true, false, {}},
};

class CActivationTest : public CLoadedWorldTest, public ::testing::WithParamInterface<SActivationCase>
{
};

// Runs the queue; whether WM_SETCURSOR came for the window.
bool PumpSawCursorRequest(HWND hwnd)
{
    bool cursor = false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        // The result sticks once a request was seen, but the loop still empties the queue, so a
        // second call reports new messages only.
        cursor = cursor || (msg.message == WM_SETCURSOR && msg.hwnd == hwnd);
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return cursor;
}

TEST_P(CActivationTest, RestoresOrLeavesTheDisplayOnlyInFullscreen)
{
    const SActivationCase& c = GetParam();
    ASSERT_EQ(LoadWorld(1024, 768, 1, "", u"", c.m_pRenderer), eOK);
    // Read before the window is shown, because going fullscreen may change the reported screen
    // size.
    const int desktopWidth = GetSystemMetrics(SM_CXSCREEN);
    HWND hwnd = ShowWindowOfTheWorld(c.m_bFullscreen);
    SSharedInfos& infos = *m_World.m_pSharedInfos;
    // One condition predicts both the minimising and the new cursor request. The activation rows
    // are fullscreen and not switching, so it is true for them as well.
    const bool handled = c.m_bFullscreen && !c.m_bSwitching;
    bool cursor;
    if (c.m_wState == WA_INACTIVE)
    {
        // The host takes the focus away: the window layer deactivates the window and tells the world.
        PumpSawCursorRequest(hwnd);
        // Set after the first pump, so that messages left over from showing the window are handled
        // outside a switch and cannot be counted in the result.
        infos.m_bDisplaySwitching = c.m_bSwitching;
        Journal().clear();
        SWindowPresentInfo present;
        ASSERT_TRUE(GetWindowPresentInfo(hwnd, &present));
        SDL_Event lost{};
        lost.type = SDL_WINDOWEVENT;
        // The event must carry the id of the host window behind this handle, which the present
        // info supplies; the window layer then finds the right window to deactivate.
        lost.window.windowID = SDL_GetWindowID(present.m_pWindow);
        lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        ASSERT_EQ(SDL_PushEvent(&lost), 1);
        cursor = PumpSawCursorRequest(hwnd);
        EXPECT_EQ(IsIconic(hwnd) != FALSE, handled);
    }
    else
    {
        // The window is minimised first so that the restore can be observed.
        ShowWindow(hwnd, SW_MINIMIZE);
        PumpSawCursorRequest(hwnd);
        // Returns to the default display mode, so a width of 1024 measured later has to come from
        // the activation itself.
        ChangeDisplaySettingsW(nullptr, 0);
        Journal().clear();
        EXPECT_EQ(Send(WM_ACTIVATE, c.m_wState, 0, hwnd), eOK);
        cursor = PumpSawCursorRequest(hwnd);
        EXPECT_FALSE(IsIconic(hwnd)); // restored
    }
    std::vector<std::string> device;
    for (const std::string& line : Journal())
        if (line.rfind("renderer", 0) == 0)
            device.push_back(line);
    EXPECT_EQ(device, c.m_Device);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.m_bModeSet ? 1024 : desktopWidth);
    EXPECT_EQ(cursor, handled); // both branches ask for the cursor again
    // Cleared so that the fixture's teardown does not run as if a display switch were under way.
    infos.m_bDisplaySwitching = 0;
}

INSTANTIATE_TEST_SUITE_P(ManagedWorld, CActivationTest, ::testing::ValuesIn(kActivationCases),
                         [](const ::testing::TestParamInfo<SActivationCase>& info) { return info.param.m_szName; });

TEST_F(CLoadedWorldTest, DeactivationFailsWhenTheDeviceCannotBeReleased)
{
    ASSERT_EQ(LoadWorld(1024, 768), eOK);
    HWND hwnd = ShowWindowOfTheWorld(1);
    // With the release refused, the message reports the failure and the window must stay
    // unminimised.
    CRecordingEngine::s_bFailRelease = true;
    EXPECT_EQ(Send(WM_ACTIVATE, WA_INACTIVE, 0, hwnd), eFAILED);
    EXPECT_FALSE(IsIconic(hwnd));
}

// Notes the call and then runs the real Restore, so the journal shows the call without changing
// the behaviour.
class CJournalBrightness : public CBrightnessManager
{
  public:
    using CBrightnessManager::CBrightnessManager;
    RESULT Restore() override
    {
        Note("brightness Restore");
        return CBrightnessManager::Restore();
    }
};

TEST_F(CLoadedWorldTest, FocusReachesTheBrightnessManagerOnceItExists)
{
    ASSERT_EQ(LoadWorld(1024, 768), eOK);
    // With no brightness manager yet, both focus messages must be harmless.
    Send(WM_SETFOCUS, 0, 0); // nothing to re-apply or restore yet
    Send(WM_KILLFOCUS, 0, 0);
    m_World.m_pBrightnessManager = new CJournalBrightness(m_World.m_pSharedInfos);
    m_World.m_pBrightnessManager->m_wLevel = 200;
    Journal().clear();
    Send(WM_SETFOCUS, 0, 0);
    EXPECT_EQ(m_World.m_pBrightnessManager->m_wLevel, 200); // re-applied as it was
    Send(WM_KILLFOCUS, 0, 0);
    // Comparing the whole journal shows that losing the focus restores exactly once and that
    // gaining it does not restore.
    EXPECT_EQ(Journal(), std::vector<std::string>{"brightness Restore"});
}

TEST_F(CLoadedWorldTest, CancelModeMinimisesOnlyInFullscreen)
{
    ASSERT_EQ(LoadWorld(1024, 768), eOK);
    HWND hwnd = ShowWindowOfTheWorld(0);
    Send(WM_CANCELMODE, 0, 0, hwnd);
    EXPECT_FALSE(IsIconic(hwnd));
    // Only the flag changes and the window stays the same, which shows that the handler decides by
    // the shared record and not by the window's style.
    m_World.m_pSharedInfos->m_bFullscreen = 1;
    Send(WM_CANCELMODE, 0, 0, hwnd);
    EXPECT_TRUE(IsIconic(hwnd));
}

TEST_F(CLoadedWorldTest, CursorIsConfinedToTheWindowInFullscreenAndShown)
{
    ASSERT_EQ(LoadWorld(1024, 768), eOK);
    HWND hwnd = ShowWindowOfTheWorld(1);
    Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), HTCLIENT, hwnd);
    RECT window, clip;
    ASSERT_TRUE(GetWindowRect(hwnd, &window));
    ASSERT_TRUE(GetClipCursor(&clip));
    EXPECT_EQ(clip.right - clip.left, window.right - window.left);
    EXPECT_EQ(clip.bottom - clip.top, window.bottom - window.top);

    m_World.m_pSharedInfos->m_bFullscreen = 0;
    Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), HTCLIENT, hwnd);
    ASSERT_TRUE(GetClipCursor(&clip));
    EXPECT_EQ(clip.right, GetSystemMetrics(SM_CXSCREEN)); // free again
    // ShowCursor returns the new display count. From 0, the two messages above raise it to 2, and
    // this hide brings it to 1.
    EXPECT_EQ(ShowCursor(FALSE), 1);                      // shown once per message
}

TEST_F(CLoadedWorldTest, DestroyQuitsOnlyOutsideADisplaySwitch)
{
    MSG msg;
    // The window is destroyed during a switch as a matter of course, so that must not end the
    // program; the same message without the flag must post WM_QUIT.
    m_World.m_pSharedInfos->m_bDisplaySwitching = 1;
    Send(WM_DESTROY, 0, 0);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    m_World.m_pSharedInfos->m_bDisplaySwitching = 0;
    Send(WM_DESTROY, 0, 0);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
}

// ---- Alt+Enter ----

SDL_Event Key(bool down, SDL_Scancode scancode, SDL_Keycode sym, bool repeat = false)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    // Alt is set as a modifier on each event made here, so Return arrives as Alt+Enter without
    // relying on SDL's own keyboard state.
    e.key.keysym.mod = KMOD_LALT;
    return e;
}

// Host key events, then the queue runs as the program's loop runs it.
void Type(std::initializer_list<SDL_Event> events)
{
    // A failed assertion leaves this helper but not the calling test, which goes on to its own
    // checks.
    for (SDL_Event e : events)
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        ASSERT_NE(msg.message, WM_QUIT);
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

TEST_F(CLoadedWorldTest, AltEnterSwitchesOncePerPressAndKeepsTheWindowCurrent)
{
    ASSERT_EQ(LoadWorld(1024, 768), eOK);
    HWND first = ShowWindowOfTheWorld(0);
    SSharedInfos& infos = *m_World.m_pSharedInfos;
    Journal().clear();

    // Held down, the keys repeat: one switch.
    Type({Key(true, SDL_SCANCODE_LALT, SDLK_LALT), Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN),
          Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, true), Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, true)});
    EXPECT_EQ(infos.m_bFullscreen, 1);
    // A switch replaces the window instead of changing it, so the old handle dies and the window
    // info, the shared record and the window property must all name the new one.
    EXPECT_FALSE(IsWindow(first));
    HWND second = m_WindowInfo.m_hWnd;
    ASSERT_TRUE(IsWindow(second));
    EXPECT_EQ(static_cast<HWND>(infos.m_hWnd), second);
    // The property is an untyped pointer, so the world is converted to CManagedWorld* first to
    // compare the same address.
    EXPECT_EQ(GetPropW(second, u"pWorld"), static_cast<CManagedWorld*>(&m_World));
    EXPECT_EQ(infos.m_bDisplaySwitching, 0);
    SWindowPresentInfo present;
    ASSERT_TRUE(GetWindowPresentInfo(second, &present));
    int desktopWidth, desktopHeight;
    ASSERT_TRUE(GetDesktopSize(&desktopWidth, &desktopHeight));
    // The client area keeps the virtual width of 1024 while the output spans the desktop: the
    // picture is scaled and the desktop mode is kept.
    EXPECT_EQ(present.m_nClientWidth, 1024);
    EXPECT_EQ(present.m_nOutputWidth, desktopWidth); // on the whole screen
    // The order matters: device objects are released before the new mode is set. A second pair
    // here would mean that a key repeat had switched again.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"renderer ReleaseDeviceObjects 1",
                                                   "renderer SetDisplayMode 1024x768 fullscreen"}));

    // Released and pressed again: back to a window. (Each key waits for the switch before it, as a hand does:
    // messages queued for a window that a switch destroys go with it.)
    Type({Key(false, SDL_SCANCODE_RETURN, SDLK_RETURN)});
    Type({Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN)});
    Type({Key(false, SDL_SCANCODE_RETURN, SDLK_RETURN), Key(false, SDL_SCANCODE_LALT, SDLK_LALT)});
    EXPECT_EQ(infos.m_bFullscreen, 0);
    HWND third = m_WindowInfo.m_hWnd;
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(static_cast<HWND>(infos.m_hWnd), third);
    ASSERT_TRUE(GetWindowPresentInfo(third, &present));
    EXPECT_EQ(present.m_nDestWidth, present.m_nOutputWidth); // the frame covers the window
    // The journal was not cleared in between: two switches with two device calls each make 4
    // lines.
    EXPECT_EQ(Journal().size(), 4u);
    EXPECT_EQ(infos.m_wRealWidth, 1024);
}

TEST_F(CLoadedWorldTest, FailedSwitchQuitsAndLeavesTheSwitchFlag)
{
    ASSERT_EQ(LoadWorld(1024, 768), eOK);
    ShowWindowOfTheWorld(0);
    // Spoils the class name after the first window exists, so that just the creation during the
    // switch fails.
    WStrCopy(m_World.m_szClassName, u"No Such Class"); // the new window cannot be made
    Send(WM_SYSKEYDOWN, VK_RETURN, 0x201C0001, m_WindowInfo.m_hWnd);
    Send(WM_SYSKEYUP, VK_RETURN, 0xE01C0001);
    // The flag stays set after the failure, so code that reads it still sees a switch in progress.
    EXPECT_EQ(m_World.m_pSharedInfos->m_bDisplaySwitching, 1);
    MSG msg;
    bool quit = false;
    // Takes messages off without dispatching them and goes on to the end, so no WM_QUIT is left in
    // the queue for the next test.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        quit = quit || msg.message == WM_QUIT;
    EXPECT_TRUE(quit);
    m_World.m_pSharedInfos->m_bDisplaySwitching = 0;
}

TEST_F(CLoadedWorldTest, SwitchToTheCurrentModeDoesNothing)
{
    ASSERT_EQ(LoadWorld(1024, 768), eOK);
    HWND hwnd = ShowWindowOfTheWorld(0);
    Journal().clear();
    // The requested mode, 0, is the one the window already has. The call succeeds, keeps the same
    // handle and makes no device call.
    EXPECT_EQ(m_World.ToggleFullscreen(kClass, u"Grimholt", 0), eOK);
    EXPECT_EQ(m_WindowInfo.m_hWnd, hwnd);
    EXPECT_TRUE(Journal().empty());
}
} // namespace
