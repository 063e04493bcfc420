// Windows, the queue, timers and the display, as the program entry and the world use them.
#include "PlatformTestWindow.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/KernelTestHooks.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/RuntimeDir.h"
#include "tests/support/ScopedEnv.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
const std::vector<UINT> kLifecycle = {WM_SIZE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_DESTROY};

std::vector<SRecordedMessage> Lifecycle()
{
    std::vector<SRecordedMessage> result;
    for (const SRecordedMessage& m : RecordedMessages())
        if (std::find(kLifecycle.begin(), kLifecycle.end(), m.m_nMessage) != kLifecycle.end())
            result.push_back(m);
    return result;
}

TEST_F(CPlatformTest, FirstShowActivatesFocusesAndSizes)
{
    HWND hwnd =
        CreateWindowExW(0, kTestClass, u"t", 0x06CA0000, 0, 0, 320, 200, GetDesktopWindow(), nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(Lifecycle().empty()); // a hidden window hears nothing yet
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    std::vector<SRecordedMessage> expected{
        {WM_ACTIVATE, WA_ACTIVE, 0}, {WM_SETFOCUS, 0, 0}, {WM_SIZE, SIZE_RESTORED, 0x00C80140}};
    EXPECT_EQ(Lifecycle(), expected);
    EXPECT_EQ(GetFocus(), hwnd);
    RecordedMessages().clear();
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW)); // already shown and active: nothing more
    SetFocus(hwnd);
    EXPECT_TRUE(Lifecycle().empty());
}

TEST_F(CPlatformTest, VisibleStyleShowsDuringCreation)
{
    HWND hwnd =
        CreateWindowExW(0, kTestClass, u"t", 0x96080000, 0, 0, 320, 200, GetDesktopWindow(), nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_EQ(Lifecycle().size(), 3u);
    EXPECT_EQ(Lifecycle()[2], (SRecordedMessage{WM_SIZE, SIZE_RESTORED, 0x00C80140}));
}

TEST_F(CPlatformTest, DestroyedWindowIsANoOpForEveryCall)
{
    HWND hwnd = MakeWindow();
    int value = 7;
    ASSERT_TRUE(SetPropW(hwnd, u"pWorld", &value));
    EXPECT_EQ(GetPropW(hwnd, u"PWORLD"), &value); // property names ignore case
    ASSERT_TRUE(PostMessageW(hwnd, WM_USER_TEST, 1, 2));
    ASSERT_NE(SetTimer(hwnd, 0, 40, nullptr), 0u);
    ASSERT_TRUE(DestroyWindow(hwnd));
    std::vector<SRecordedMessage> expected{{WM_ACTIVATE, WA_INACTIVE, 0}, {WM_KILLFOCUS, 0, 0}, {WM_DESTROY, 0, 0}};
    EXPECT_EQ(Lifecycle(), expected);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(win32_test::GetQueueLength(), 0u); // its queued message went with it
    EXPECT_EQ(win32_test::GetTimerPeriod(hwnd, 0), 0u);

    RecordedMessages().clear();
    RECT rect;
    SWindowPresentInfo info;
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_FALSE(SetWindowTextW(hwnd, u"x"));
    EXPECT_FALSE(GetWindowRect(hwnd, &rect));
    EXPECT_FALSE(SetWindowPos(hwnd, nullptr, 0, 0, 10, 10, 0));
    EXPECT_EQ(GetPropW(hwnd, u"pWorld"), nullptr);
    EXPECT_EQ(RemovePropW(hwnd, u"pWorld"), nullptr);
    EXPECT_FALSE(PostMessageW(hwnd, WM_USER_TEST, 0, 0));
    EXPECT_EQ(SetTimer(hwnd, 0, 40, nullptr), 0u);
    EXPECT_EQ(GetDC(hwnd), nullptr);
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_EQ(SetFocus(hwnd), nullptr);
    EXPECT_FALSE(GetWindowPresentInfo(hwnd, &info));
    Pump();
    EXPECT_TRUE(RecordedMessages().empty());
}

TEST_F(CPlatformTest, ClassesAreFoundWithoutCaseAndKeptWhileWindowsExist)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingWndProc;
    wc.lpszClassName = u"GRIMHOLT TEST WINDOW";
    EXPECT_EQ(RegisterClassW(&wc), 0); // already registered under another case
    HWND hwnd = MakeWindow();
    EXPECT_EQ(FindWindowW(u"grimholt test window", nullptr), hwnd);
    EXPECT_EQ(FindWindowW(kTestClass, u"test"), hwnd);
    EXPECT_EQ(FindWindowW(kTestClass, u"other title"), nullptr);
    EXPECT_FALSE(UnregisterClassW(kTestClass, nullptr));
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClassW(kTestClass, nullptr));
    EXPECT_EQ(CreateWindowExW(0, kTestClass, u"t", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(CPlatformTest, QueueOrderPostedThenQuitThenTimers)
{
    DWORD ticks = 1000;
    kernel_test::SetTickCount(&ticks);
    HWND hwnd = MakeWindow();
    ASSERT_EQ(SetTimer(hwnd, 0, 40, nullptr), 1u);
    EXPECT_EQ(win32_test::GetTimerPeriod(hwnd, 0), 40u);
    PostMessageW(hwnd, WM_USER_TEST, 1, 0);
    PostMessageW(hwnd, WM_USER_TEST, 2, 0);
    PostQuitMessage(3);
    ticks = 1040; // the timer is due
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 1u); // not removed: seen again
    std::vector<std::pair<UINT, WPARAM>> order;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        order.emplace_back(msg.message, msg.wParam);
    std::vector<std::pair<UINT, WPARAM>> expected{{WM_USER_TEST, 1}, {WM_USER_TEST, 2}, {WM_QUIT, 3}, {WM_TIMER, 0}};
    EXPECT_EQ(order, expected);
    ticks = 1079; // the next one is due 40 ms after the last was taken
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    ticks = 1080;
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_TRUE(KillTimer(hwnd, 0));
    ticks = 2000;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    kernel_test::SetTickCount(nullptr);
}

TEST_F(CPlatformTest, WaitMessageSleepsUntilTheTimerIsDue)
{
    HWND hwnd = MakeWindow();
    SetTimer(hwnd, 0, 30, nullptr);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitMessage());
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
}

TEST_F(CPlatformTest, WindowedRectanglesAndMoves)
{
    HWND hwnd = MakeWindow(0x06CF0000, 400, 300);
    RECT rect{1, 2, 3, 4};
    ASSERT_TRUE(SetRect(&rect, 0, 0, 400, 300));
    ASSERT_TRUE(AdjustWindowRect(&rect, 0x06CF0000, FALSE));
    EXPECT_EQ(rect.right - rect.left, 400); // the host draws the frame outside
    ASSERT_TRUE(SetWindowPos(hwnd, HWND_NOTOPMOST, 50, 60, 500, 350, SWP_SHOWWINDOW));
    ASSERT_TRUE(GetWindowRect(hwnd, &rect));
    EXPECT_EQ(rect.left, 50);
    EXPECT_EQ(rect.top, 60);
    EXPECT_EQ(rect.right, 550);
    EXPECT_EQ(rect.bottom, 410);
    EXPECT_EQ(Lifecycle(), (std::vector<SRecordedMessage>{{WM_SIZE, SIZE_RESTORED, 0x015E01F4}}));
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &rect));
    EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GT(rect.right, 0);
}

TEST_F(CPlatformTest, MinimiseDeactivatesAndRestoreSizesAgain)
{
    HWND hwnd = MakeWindow();
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(hwnd));
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_FALSE(IsIconic(hwnd));
    std::vector<SRecordedMessage> expected{{WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0},
                                           {WM_KILLFOCUS, 0, 0},
                                           {WM_ACTIVATE, WA_ACTIVE, 0},
                                           {WM_SETFOCUS, 0, 0},
                                           {WM_SIZE, SIZE_RESTORED, 0x01E00280}};
    EXPECT_EQ(Lifecycle(), expected);
}

TEST_F(CPlatformTest, FullscreenSeesItsSizeAndPointerIsMappedBack)
{
    HWND hwnd = MakeWindow(0x96080000, 640, 400);
    SWindowPresentInfo info;
    ASSERT_TRUE(GetWindowPresentInfo(hwnd, &info));
    EXPECT_EQ(info.m_nClientWidth, 640);
    EXPECT_EQ(info.m_nClientHeight, 400);
    int x, y, w, h;
    FitClientToOutput(640, 400, info.m_nOutputWidth, info.m_nOutputHeight, &x, &y, &w, &h);
    EXPECT_EQ(info.m_nDestX, x);
    EXPECT_EQ(info.m_nDestY, y);
    EXPECT_EQ(info.m_nDestWidth, w);
    EXPECT_EQ(info.m_nDestHeight, h);
    RECT client;
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 400);

    // The host's point in the middle of the fitted frame is the middle of the client; above it is a bar.
    int hostWidth, hostHeight;
    SDL_GetWindowSize(info.m_pWindow, &hostWidth, &hostHeight);
    SDL_Event centre{};
    centre.type = SDL_MOUSEMOTION;
    centre.motion.windowID = SDL_GetWindowID(info.m_pWindow);
    centre.motion.x = (x + w / 2) * hostWidth / info.m_nOutputWidth;
    centre.motion.y = (y + h / 2) * hostHeight / info.m_nOutputHeight;
    SDL_PushEvent(&centre);
    Pump();
    SDL_Event bar = centre;
    bar.motion.y = 0;
    SDL_PushEvent(&bar);
    Pump();
    auto moves = Received({WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_NEAR(GET_X_LPARAM(moves[0].m_lParam), 320, 1);
    EXPECT_NEAR(GET_Y_LPARAM(moves[0].m_lParam), 200, 1);
    if (y > 0)
    {
        // The offscreen display is 4:3, so a 16:10 client has bars above and below.
        EXPECT_LT(GET_Y_LPARAM(moves[1].m_lParam), 0);
    }

    // A host resize never changes the size the engine sees; SetWindowPos does.
    RecordedMessages().clear();
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.windowID = SDL_GetWindowID(info.m_pWindow);
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resized.window.data1 = 1920;
    resized.window.data2 = 1080;
    SDL_PushEvent(&resized);
    Pump();
    EXPECT_TRUE(Received({WM_SIZE}).empty());
    SetWindowPos(hwnd, nullptr, 0, 0, 800, 600, 0);
    EXPECT_EQ(Received({WM_SIZE}), (std::vector<SRecordedMessage>{{WM_SIZE, SIZE_RESTORED, 0x02580320}}));
}

TEST_F(CPlatformTest, DisplayModeIsWhatTheScreenMetricsReport)
{
    const int desktopWidth = GetSystemMetrics(SM_CXSCREEN);
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    mode.dmPelsWidth = 800;
    mode.dmPelsHeight = 600;
    mode.dmBitsPerPel = 32;
    EXPECT_EQ(ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    mode.dmBitsPerPel = 7;
    EXPECT_EQ(ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    mode.dmBitsPerPel = 32;
    mode.dmPelsWidth = 0;
    EXPECT_EQ(ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(ChangeDisplaySettingsW(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), desktopWidth);
}

TEST_F(CPlatformTest, GammaRampRefusalIsAFailure)
{
    WORD ramp[3][256] = {};
    HDC screen = GetDC(nullptr);
    EXPECT_FALSE(GetDeviceGammaRamp(screen, ramp)); // no window to act on
    MakeWindow();
    // The offscreen display has no gamma ramp to set; that must not pass for success.
    EXPECT_FALSE(SetDeviceGammaRamp(screen, ramp));
    ReleaseDC(nullptr, screen);
}

TEST_F(CPlatformTest, DeviceContextsBelongToTheirWindow)
{
    HWND hwnd = MakeWindow();
    HDC dc = GetDC(hwnd);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(WindowFromDC(dc), hwnd);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
    EXPECT_EQ(WindowFromDC(dc), nullptr);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 0);
}

TEST_F(CPlatformTest, CursorCounterAndCapture)
{
    HWND hwnd = MakeWindow();
    EXPECT_EQ(ShowCursor(TRUE), 1);
    EXPECT_EQ(ShowCursor(FALSE), 0);
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(SetCapture(hwnd), nullptr);
    EXPECT_EQ(GetCapture(), hwnd);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    RECT all{0, 0, 640, 480};
    EXPECT_TRUE(ClipCursor(&all));
    EXPECT_TRUE(ClipCursor(nullptr));
}

int AnswerCancel(HWND, const char16_t*, const char16_t*, UINT)
{
    return IDCANCEL;
}

TEST_F(CPlatformTest, EveryMessageBoxAlsoGoesToStandardError)
{
    win32_test::SetMessageBoxHook(AnswerCancel); // a box on the screen, as far as the caller can tell
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxW(nullptr, u"The Data path is unreachable.\n\nThe application will now exit.",
                          u"Warning (v2,051)", MB_SETFOREGROUND | MB_ICONWARNING),
              IDCANCEL);
    std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "Warning (v2,051)\nThe Data path is unreachable.\n\nThe application will now exit.\n");
}

// In a child process, whose video has not started yet: no display and no driver asked for.
TEST(NoDisplayHelper, Run)
{
    if (!HelperMode())
        GTEST_SKIP() << "runs only as the helper of another test";
    char runtime[] = "/tmp/grim-nodisplay-XXXXXX"; // no Wayland socket to find by its default name either
    ASSERT_NE(mkdtemp(runtime), nullptr);
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"})
        unsetenv(name);
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kTestClass;
    ASSERT_NE(RegisterClassW(&wc), 0);
    ::testing::internal::CaptureStderr();
    HWND hwnd =
        CreateWindowExW(0, kTestClass, u"t", 0x06CA0000, 0, 0, 320, 200, GetDesktopWindow(), nullptr, nullptr, nullptr);
    std::string written = ::testing::internal::GetCapturedStderr();
    rmdir(runtime);
    HelperReport(hwnd ? "window" : "no window");
    for (size_t start = 0, end; (end = written.find('\n', start)) != std::string::npos; start = end + 1)
        if (written.compare(start, 2, "# ") == 0)
            HelperReport(written.substr(start, end - start).c_str());
}

TEST(NoDisplay, SaysSoInsteadOfRunningInvisibly)
{
    CHelperProcess child("NoDisplayHelper.Run", "run");
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.ReadLine(), "no window");
    EXPECT_EQ(child.ReadLine(), "# No display: neither DISPLAY nor WAYLAND_DISPLAY is set, so no window can be "
                                "shown (SDL_VIDEODRIVER=offscreen runs without one).");
    EXPECT_EQ(child.ReadLine(300), ""); // one line, nothing more
    EXPECT_EQ(child.Wait(), 0);
}

TEST_F(CPlatformTest, MessageBoxWithoutADisplayGoesToStandardError)
{
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    std::string savedDisplay = display ? display : "", savedWayland = wayland ? wayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxW(nullptr, u"An error occurred", u"Error (v2,051)", MB_SETFOREGROUND | MB_ICONERROR), IDOK);
    std::string written = ::testing::internal::GetCapturedStderr();
    if (display)
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    if (wayland)
        setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
    EXPECT_NE(written.find("Error (v2,051)\nAn error occurred\n"), std::string::npos) << written;
}

TEST_F(CPlatformTest, SystemLanguageFromTheLocale)
{
    // The locale is LC_ALL, else LC_MESSAGES, else LANG; the desktop's LANGUAGE list goes first, as gettext
    // reads it: its first entry that is one of the game's languages, never under C or POSIX.
    struct SCase
    {
        const char* m_szLcAll;
        const char* m_szLcMessages;
        const char* m_szLang;
        const char* m_szLanguage; // null: not set
        LANGID m_wExpected;
    };
    const SCase cases[] = {
        {"", "", "fr_CA.UTF-8", nullptr, 0x0C0C},
        {"", "", "de_AT", nullptr, 0x0C07},
        {"", "", "es_ES.UTF-8", nullptr, 0x0C0A},
        {"", "", "es_AR", nullptr, 0x2C0A},
        {"", "", "pt_BR.UTF-8", nullptr, 0x0416},
        {"", "", "zh_TW.UTF-8", nullptr, 0x0404},
        {"", "", "ja", nullptr, 0x0411},
        {"", "", "sv_FI", nullptr, 0x081D},
        {"", "", "fr", nullptr, 0x040C},
        {"", "", "pl_PL", nullptr, 0x0415},
        {"", "", "C", nullptr, 0x0409},
        {"", "", "POSIX", nullptr, 0x0409},
        {"", "", "xx_YY", nullptr, 0x0409},
        {"", "", "", nullptr, 0x0409},
        {"it_IT.UTF-8", "", "fr_FR", nullptr, 0x0410},
        {"", "", "english", nullptr, 0x0409},
        {"", "", "nl_BE@euro", nullptr, 0x0813},
        {"", "", "ru_RU.KOI8-R", nullptr, 0x0419},
        // LC_MESSAGES between LC_ALL and LANG.
        {"", "de_DE.UTF-8", "fr_FR.UTF-8", nullptr, 0x0407},
        {"sv_SE.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", nullptr, 0x041D},
        // LANGUAGE: the first entry the game speaks, with its country; others are passed over.
        {"", "", "en_US.UTF-8", "fr_CA:fr:en", 0x0C0C},
        {"", "", "en_US.UTF-8", "pl:cs:de_AT:fr", 0x0C07},
        {"", "", "fr_FR.UTF-8", "en_GB:en", 0x0809},
        {"", "", "fr_FR.UTF-8", "pt_BR", 0x0416},
        {"de_DE.UTF-8", "", "", "ja_JP.UTF-8:ko", 0x0411},
        {"", "", "fr_FR.UTF-8", "::zh_CN:", 0x0804},
        // A list with nothing the game speaks, or an empty one, leaves the locale.
        {"", "", "fr_FR.UTF-8", "pl:cs", 0x040C},
        {"", "", "de_DE.UTF-8", "", 0x0407},
        {"", "", "xx_YY", "pl:tlh", 0x0409},
        // The C locale ignores LANGUAGE, and so does no locale at all.
        {"C", "", "fr_FR.UTF-8", "de", 0x0409},
        {"", "POSIX", "fr_FR.UTF-8", "de", 0x0409},
        {"", "", "C.UTF-8", "de", 0x0409},
        {"", "", "", "de", 0x0409},
    };
    CScopedEnv env;
    for (const SCase& c : cases)
    {
        env.Set("LC_ALL", c.m_szLcAll);
        env.Set("LC_MESSAGES", c.m_szLcMessages);
        env.Set("LANG", c.m_szLang);
        env.Set("LANGUAGE", c.m_szLanguage);
        EXPECT_EQ(GetSystemDefaultLangID(), c.m_wExpected)
            << c.m_szLcAll << " / " << c.m_szLcMessages << " / " << c.m_szLang << " / "
            << (c.m_szLanguage ? c.m_szLanguage : "(LANGUAGE not set)");
    }
}

TEST_F(CPlatformTest, KernelLookups)
{
    HMODULE user32 = LoadLibraryW(u"USER32.DLL");
    ASSERT_NE(user32, nullptr);
    EXPECT_EQ(GetProcAddress(user32, "SetProcessDPIAware"), nullptr);
    EXPECT_TRUE(FreeLibrary(user32));
    EXPECT_EQ(LoadLibraryW(u"d3d8.dll"), nullptr);
    EXPECT_NE(GetModuleHandleW(nullptr), nullptr);

    setenv("XDG_DATA_HOME", "/data/home", 1);
    char16_t buffer[64];
    EXPECT_EQ(GetEnvironmentVariableW(u"APPDATA", buffer, 64), 10u);
    EXPECT_EQ(std::u16string(buffer), u"/data/home");
    EXPECT_EQ(GetEnvironmentVariableW(u"APPDATA", buffer, 10), 11u); // too small: the size it needs
    unsetenv("GRIM_NOT_SET");
    EXPECT_EQ(GetEnvironmentVariableW(u"GRIM_NOT_SET", buffer, 64), 0u);
}
} // namespace
