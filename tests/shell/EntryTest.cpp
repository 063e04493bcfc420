// The program entry: its start-up failures and their boxes, the main loop and its ends, the frame timer,
// Shift at start, and the single running copy.
#include "base/Text.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/Modules.h"
#include "engine/world/ManagedWorld.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/KernelTestHooks.h"
#include "platform/win32/Win32TestHooks.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WindowSurface.h"
#include "shell/EntryTestHooks.h"
#include "shell/SelectPlatform.h"
#include "shell/WinMain.h"
#include "tests/support/BareManagedWorld.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/RaiseWait.h"
#include "tests/support/RuntimeDir.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/Xvfb.h"
#include "tests/world/WorldFakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace
{
// Rows and tests that expect a bare loading failure compare with this text; CLogPlaceTest appends
// the name of the missing file to it.
constexpr const char16_t* kLoadingError = u"An error occurred while loading.\n\nThe application will now exit.";

// One message box, used both for what was recorded and for what a row of kStartFailures expects.
// Those rows and RecordBox fill it by position, so the order caption, text, type must stay.
struct SBox
{
    std::u16string m_strCaption;
    std::u16string m_strText;
    UINT m_nType;
};

// The list outlives a single test, so SetUp has to clear it. It sits behind a function because the
// hook is a plain function that can capture nothing.
std::vector<SBox>& Boxes()
{
    static std::vector<SBox> boxes;
    return boxes;
}

// Takes the place of a real message box and answers IDOK at once, so a failing start does not wait
// for a user. The texts are copied, so the entry may free its buffers afterwards.
int RecordBox(HWND, const char16_t* text, const char16_t* caption, UINT type)
{
    Boxes().push_back({caption, text, type});
    return IDOK;
}

std::vector<DWORD>& Sleeps()
{
    static std::vector<DWORD> sleeps;
    return sleeps;
}

// Notes the time and returns without sleeping, so a test reads the requested length and loses no
// time to it.
void RecordSleep(DWORD milliseconds)
{
    Sleeps().push_back(milliseconds);
}

// The parameter texts the next start reads; empty means the built-in one.
std::string g_strEngineText, g_strGameText;

// Parameters that write their own deletion into the journal, which lets a test check when the
// entry frees them relative to the world. The name is kept as a bare pointer, so pass a string
// literal.
class CJournalParam : public CTestParam
{
  public:
    CJournalParam(std::string text, const char* name) : CTestParam(std::move(text)), m_szName(name)
    {
    }
    ~CJournalParam() override
    {
        Note(std::string(m_szName) + " deleted");
    }
    const char* m_szName;
};

// The text is chosen when the entry calls this, so a test must set g_strEngineText before Run. An
// empty string cannot stand for an empty file, since it selects the built-in text.
CParam* MakeEngineParam()
{
    return new CJournalParam(g_strEngineText.empty() ? std::string(BuiltinEngineParamText()) : g_strEngineText,
                             "engine param");
}

CParam* MakeGameParam()
{
    return new CJournalParam(g_strGameText.empty() ? std::string(BuiltinGameParamText()) : g_strGameText, "game param");
}

// What the world does on each frame: a negative result fails the frame.
std::function<RESULT(CManagedWorld&, int frame)> g_OnFrame;

// A world with nothing of the game, so the entry's own steps are what the tests see: the game's Load refuses
// an empty packer.
class CScriptWorld : public CBareManagedWorld
{
  public:
    ~CScriptWorld() override
    {
        Note("world destroyed");
    }
    // Journals the size and mode before handing on, so the line is there even if loading fails.
    // With the built-in parameters it reads "world Load 1024x768 fullscreen".
    RESULT Load(HWND window, uint16_t width, uint16_t height, uint8_t colorDepth, uint8_t fullscreen, uint8_t resizable,
                uint8_t vsync, uint32_t orientation, const char16_t* dataFolder, uint16_t virtualWidth,
                uint16_t virtualHeight) override
    {
        Note("world Load " + std::to_string(width) + "x" + std::to_string(height) +
             (fullscreen ? " fullscreen" : " windowed"));
        return CManagedWorld::Load(window, width, height, colorDepth, fullscreen, resizable, vsync, orientation,
                                   dataFolder, virtualWidth, virtualHeight);
    }
    RESULT Unload() override
    {
        Note("world Unload");
        return CManagedWorld::Unload();
    }
    // Frames count from 1, because the counter goes up before the callback runs. A negative
    // callback result is returned at once and the managed world's Update is skipped; any other
    // result is dropped and the managed world's own result counts.
    RESULT Update() override
    {
        ++m_nFrames;
        if (g_OnFrame)
            if (RESULT result = g_OnFrame(*this, m_nFrames); result < 0)
                return result;
        return CManagedWorld::Update();
    }
    // As the game's world: the managed world's handling, then 0.
    RESULT OnMessage(MSG* message) override
    {
        // Tests look for this line to be absent: the entry has to detach the world from the window
        // before the window is destroyed.
        if (message->message == WM_DESTROY)
            Note("world WM_DESTROY");
        CManagedWorld::OnMessage(message);
        return eOK;
    }
    int m_nFrames = 0;
};

// The note is written before the constructor runs, so "world created" comes ahead of anything the
// world itself may note.
CManagedWorld* MakeScriptWorld()
{
    Note("world created");
    return new CScriptWorld;
}

// Paths are relative, so this works only after SetUp has moved into the test's folder. The folder
// must come first, as a file stream does not create one; the unnamed stream then creates an empty
// file and closes it at the end of the statement.
void MakeEmptyPacker()
{
    std::filesystem::create_directory("Data_full_Win32");
    std::ofstream("Data_full_Win32/Grimholt_full_Win32.pak");
}

// Matches a whole journal line: "world Load" alone does not find "world Load 1024x768 windowed".
bool Contains(const std::string& line)
{
    return std::find(Journal().begin(), Journal().end(), line) != Journal().end();
}

// Gives a start clean recorders, scripted hooks and an empty folder. Without further arranging a
// start fails, because the packer is missing; MakeEmptyPacker gets it past that point.
class CEntryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        win32_test::Reset();
        win32_test::SetMessageBoxHook(RecordBox);
        kernel_test::SetSleepHook(RecordSleep);
        Boxes().clear();
        Sleeps().clear();
        Journal().clear();
        // The switches of the fake modules are shared by the whole process, so a failure asked for
        // by one test would otherwise carry over into the next.
        Behaviour() = SFakeBehaviour{};
        g_strEngineText.clear();
        g_strGameText.clear();
        g_OnFrame = nullptr;
        // The last hook stays null unless a test supplies its own module registration. Tests that
        // change m_Hooks call SetHooks again afterwards.
        m_Hooks = entry_test::SEntryHooks{MakeEngineParam, MakeGameParam, MakeScriptWorld, nullptr};
        entry_test::SetHooks(&m_Hooks);
        // Every start runs in a folder of its own, where the data folder is what the test makes of it.
        m_OldFolder = std::filesystem::current_path();
        // mkdtemp replaces the six X in place, so the pattern must be a writable array and not a
        // literal.
        char pattern[] = "/tmp/grim-entry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        // The current folder belongs to the whole process. TearDown puts the old one back.
        std::filesystem::current_path(m_Folder);
        // A log that cannot lie beside the data folder goes to the state folder: the test's own.
        m_Env.Set("XDG_STATE_HOME", (m_Folder / "state").c_str());
    }
    void TearDown() override
    {
        // The hooks were handed over by address, so they are withdrawn while m_Hooks still exists.
        entry_test::SetHooks(nullptr);
        kernel_test::SetSleepHook(nullptr);
        win32_test::SetKeyDown(VK_SHIFT, false);
        win32_test::Reset();
        // Leave the folder before it is deleted, or the next test would start in a folder that is
        // gone.
        std::filesystem::current_path(m_OldFolder);
        std::error_code ignored;
        // With an error code this overload reports trouble instead of throwing, so a folder that
        // cannot be removed does not fail the test.
        std::filesystem::remove_all(m_Folder, ignored);
    }

  public:
    // Runs the whole program and returns only when it ends. A test whose start succeeds must
    // therefore end the loop from g_OnFrame, by a message or a failing frame. It is static and
    // public so that the free function RunTwoTimedFrames can call it.
    static int Run(const char16_t* commandLine = u"")
    {
        // WinMain takes a writable command line, so the literal is copied first.
        std::u16string line = commandLine;
        return WinMain(GetModuleHandleW(nullptr), nullptr, line.data(), SW_SHOWDEFAULT);
    }

  protected:
    entry_test::SEntryHooks m_Hooks{};
    std::filesystem::path m_OldFolder, m_Folder;
    CScopedEnv m_Env;
};

// ---- Start-up failures ----

struct SStartFailure
{
    const char* m_szName;
    // Runs in the test body, after SetUp has reset everything, so its settings last until the
    // start. It gets the fixture's hooks to change.
    std::function<void(entry_test::SEntryHooks&)> m_Arrange;
    SBox m_Expected;
};

// GoogleTest finds this by argument type and prints the row's name in its messages; without it the
// raw bytes of the row would be shown.
void PrintTo(const SStartFailure& c, std::ostream* os)
{
    *os << c.m_szName;
}

// Offers a single renderer, with id 4, while the built-in engine text picks id 2. A start with
// this registration therefore finds no renderer to match.
void RegisterOnlyOpenGL(SSharedInfos* infos)
{
    *ModuleRegistry::Add(MODULE_3D, infos) =
        SModuleEntry{&g_RendererDescriptors[4], CreateFake<CFakeRenderer, MODULE_3D>, DestroyModule};
}

// The rows follow the start from its first checks to the loading of modules, and each expects
// exactly one box. MissingMainPacker arranges nothing, because the empty folder from SetUp is
// already its case.
const SStartFailure kStartFailures[] = {
    {"EmptyApplicationName",
     [](entry_test::SEntryHooks&) { g_strGameText = "[PATH]\nAPP_NAME =\n"; },
     {u"Warning (v2,051)", u"The Data path is unreachable.\n\nThe application will now exit.",
      MB_SETFOREGROUND | MB_ICONWARNING}},
    {"MissingMainPacker",
     [](entry_test::SEntryHooks&) {},
     {u"Error (v2,051)",
      u"An error occurred while loading.\n\nThe application will now exit.\n\n(Missing file: "
      u"Data_full_Win32\\Grimholt_full_Win32.pak)",
      MB_SETFOREGROUND | MB_ICONERROR}},
    {"UnknownRendererId",
     [](entry_test::SEntryHooks& hooks) {
         // With the packer in place the start gets past the missing file and reaches the choice of
         // renderer.
         MakeEmptyPacker();
         hooks.pfRegisterModules = RegisterOnlyOpenGL;
     },
     {u"Error (v2,051)", kLoadingError, MB_SETFOREGROUND | MB_ICONERROR}},
    {"PlatformDialogLeftByExit",
     [](entry_test::SEntryHooks&) {
         MakeEmptyPacker();
         g_strEngineText = "[WORLD]\nASK_ME_ON_START = 1\n";
         // The hook plays the user and presses Cancel, so the start fails although nothing is
         // missing.
         win32_test::SetDialogHook([](HWND dialog) { win32_test::ClickDialogButton(dialog, IDCANCEL); });
     },
     {u"Error (v2,051)", kLoadingError, MB_SETFOREGROUND | MB_ICONERROR}},
    {"RendererCannotBeCreated",
     [](entry_test::SEntryHooks& hooks) {
         MakeEmptyPacker();
         hooks.pfRegisterModules = [](SSharedInfos* infos) { RegisterFakeModules(infos); };
         Behaviour().m_bCreateReturnsNull[MODULE_3D] = true;
     },
     {u"Error (v2,051)", kLoadingError, MB_SETFOREGROUND | MB_ICONERROR}},
    {"DroppedModuleWarningIsNotTheReasonOfALaterFailure",
     [](entry_test::SEntryHooks& hooks) {
         MakeEmptyPacker();
         hooks.pfRegisterModules = [](SSharedInfos* infos) { RegisterFakeModules(infos); };
         // Failing audio alone is survivable: the module is dropped and leaves a warning text, as
         // kPlatformChoices shows. The fog failure then ends the start, and the box must show the
         // plain loading error without that earlier warning.
         Behaviour().m_bAudioLoadFails = true;
         Behaviour().m_bFogFails = true;
     },
     {u"Error (v2,051)", kLoadingError, MB_SETFOREGROUND | MB_ICONERROR}},
};

class CStartFailureTest : public CEntryTest, public ::testing::WithParamInterface<SStartFailure>
{
};

// Arranges the row, hands the changed hooks over and starts with a non-empty command line, so that
// another running copy would not stop it.
TEST_P(CStartFailureTest, ShowsItsBoxAndEndsWithMinusOne)
{
    const SStartFailure& c = GetParam();
    c.m_Arrange(m_Hooks);
    entry_test::SetHooks(&m_Hooks);
    EXPECT_EQ(Run(u"--test"), -1);
    // Must be an ASSERT, as the checks below read element 0.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].m_strCaption, c.m_Expected.m_strCaption);
    EXPECT_EQ(Boxes()[0].m_strText, c.m_Expected.m_strText);
    EXPECT_EQ(Boxes()[0].m_nType, c.m_Expected.m_nType);
    // Whatever was made is gone again: the world (when it was made) and both parameter files.
    EXPECT_EQ(Contains("world created"), Contains("world destroyed"));
    EXPECT_TRUE(Contains("engine param deleted"));
    EXPECT_TRUE(Contains("game param deleted"));
    EXPECT_FALSE(IsWindow(FindWindowW(kWindowClassName, nullptr)));
}

// The row names become parts of test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Entry, CStartFailureTest, ::testing::ValuesIn(kStartFailures),
                         [](const ::testing::TestParamInfo<SStartFailure>& info) { return info.param.m_szName; });

// No packer is made, so the start fails before the world's Load: the journal has no Load line.
// Unload is still called on this world that was not loaded, so it must cope with that.
TEST_F(CEntryTest, FailedParametersUnloadAndDeleteTheWorld)
{
    EXPECT_EQ(Run(u"--test"), -1);
    std::vector<std::string> expected{"world created", "world Unload", "world destroyed", "engine param deleted",
                                      "game param deleted"};
    EXPECT_EQ(Journal(), expected);
}

// Here the failure comes later, inside the world's Load, when the window already exists. The
// clean-up must cut the link between window and world first, so that WM_DESTROY does not reach a
// world about to be deleted.
TEST_F(CEntryTest, WorldLoadFailureDetachesTheWindowBeforeTheWorldGoes)
{
    MakeEmptyPacker();
    m_Hooks.pfRegisterModules = [](SSharedInfos* infos) { RegisterFakeModules(infos); };
    entry_test::SetHooks(&m_Hooks);
    Behaviour().m_bRendererLoadFails = true;
    EXPECT_EQ(Run(u"--test"), -1);
    EXPECT_FALSE(Contains("world WM_DESTROY"));
    EXPECT_TRUE(Contains("world destroyed"));
    WNDCLASSW again{};
    again.lpfnWndProc = DefWindowProcW;
    again.lpszClassName = kWindowClassName;
    // Registering a class name that is still taken fails, so success here shows that the entry had
    // unregistered it.
    EXPECT_NE(RegisterClassW(&again), 0); // the class went with the window
}

// ---- The main loop ----

struct SLoopEnd
{
    const char* m_szName;
    // Copied into g_OnFrame; gets the world and the frame number, counted from 1.
    std::function<RESULT(CManagedWorld&, int)> m_OnFrame;
};

void PrintTo(const SLoopEnd& c, std::ostream* os)
{
    *os << c.m_szName;
}

// Three ways out of the loop, all taken in the third frame so that two ordinary frames run first.
// A failing frame ends the loop like the others and gives exit code 0, unlike a failing start,
// which gives -1.
const SLoopEnd kLoopEnds[] = {
    {"WindowClosed",
     [](CManagedWorld& world, int frame) {
         if (frame == 3)
             PostMessageW(static_cast<HWND>(world.m_pSharedInfos->m_hWnd), WM_CLOSE, 0, 0);
         return eOK;
     }},
    {"QuitPosted",
     [](CManagedWorld&, int frame) {
         // Puts the quit message in the queue directly, with the window still open, so the
         // shutdown has to remove the window itself.
         if (frame == 3)
             PostQuitMessage(0);
         return eOK;
     }},
    {"FrameFails", [](CManagedWorld&, int frame) { return frame == 3 ? eFAILED : eOK; }},
};

class CLoopEndTest : public CEntryTest, public ::testing::WithParamInterface<SLoopEnd>
{
};

TEST_P(CLoopEndTest, ShutsDownInOrderAndReturnsZero)
{
    MakeEmptyPacker();
    g_OnFrame = GetParam().m_OnFrame;
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(Boxes().empty());
    // The whole journal is compared, so an extra or misplaced step fails too. The world must be
    // unloaded and destroyed before the parameters are deleted, the engine's ahead of the game's.
    std::vector<std::string> expected{"world created",   "world Load 1024x768 fullscreen", "world Unload",
                                      "world destroyed", "engine param deleted",           "game param deleted"};
    EXPECT_EQ(Journal(), expected); // the window was detached before it went: no WM_DESTROY reached the world
    EXPECT_EQ(FindWindowW(kWindowClassName, nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Entry, CLoopEndTest, ::testing::ValuesIn(kLoopEnds),
                         [](const ::testing::TestParamInfo<SLoopEnd>& info) { return info.param.m_szName; });

// Runs two frames with the frame timer of the engine text; the timer's period as the frames saw it.
UINT RunTwoTimedFrames(const char* engineText, std::chrono::steady_clock::duration* took)
{
    MakeEmptyPacker();
    g_strEngineText = engineText;
    UINT period = 0;
    // The callback holds a reference to the local period, which is sound because Run ends before
    // this function returns. It stays in g_OnFrame afterwards, so another Run in the same test
    // needs a new callback.
    g_OnFrame = [&period](CManagedWorld& world, int frame) {
        HWND hwnd = static_cast<HWND>(world.m_pSharedInfos->m_hWnd);
        // Read anew in both frames, so the value returned is the one seen in the second.
        period = win32_test::GetTimerPeriod(hwnd, 0);
        if (frame == 2)
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return eOK;
    };
    auto start = std::chrono::steady_clock::now();
    // An EXPECT, because the ASSERT macros work only in functions that return void.
    EXPECT_EQ(CEntryTest::Run(), 0);
    *took = std::chrono::steady_clock::now() - start;
    return period;
}

TEST_F(CEntryTest, FrameTimer25GivesA40MillisecondTimerAndNoSleep)
{
    std::chrono::steady_clock::duration took;
    // 25 frames a second give 1000 / 25 = 40 ms. SLEEP_TIMER is set as well, to show that it has
    // no effect beside a frame timer.
    EXPECT_EQ(RunTwoTimedFrames("[WORLD]\nFRAME_TIMER = 25\nSLEEP_TIMER = 5\n", &took), 40u);
    EXPECT_TRUE(Sleeps().empty());
    // Two periods are 80 ms; the bound leaves 10 ms of slack yet is more than a single period
    // could take.
    EXPECT_GE(took, std::chrono::milliseconds(70)); // the loop waited for the timer between frames
}

TEST_F(CEntryTest, FrameTimer3GivesA333MillisecondTimer)
{
    std::chrono::steady_clock::duration took;
    // 1000 / 3 is 333.3, and the fraction is cut off. The time bound below is again a little under
    // two periods, 666 ms.
    EXPECT_EQ(RunTwoTimedFrames("[WORLD]\nFRAME_TIMER = 3\n", &took), 333u);
    EXPECT_TRUE(Sleeps().empty());
    EXPECT_GE(took, std::chrono::milliseconds(600));
}

TEST_F(CEntryTest, SleepTimerSleepsAfterEachIdlePass)
{
    MakeEmptyPacker();
    g_strEngineText = "[WORLD]\nSLEEP_TIMER = 7\n";
    g_OnFrame = [](CManagedWorld& world, int frame) {
        if (frame == 3)
            PostMessageW(static_cast<HWND>(world.m_pSharedInfos->m_hWnd), WM_CLOSE, 0, 0);
        return eOK;
    };
    EXPECT_EQ(Run(), 0);
    // A lower bound, since the number of idle passes is not fixed. The recorder returns at once,
    // so the 7 ms are noted but not spent.
    ASSERT_GE(Sleeps().size(), 3u);
    EXPECT_EQ(Sleeps()[0], 7u);
}

// A timer belongs to one window handle and goes with it, so the loop has to set it again after the
// window is replaced. The test swaps windows in frame 2 and looks at the new one in frame 4.
TEST_F(CEntryTest, TimerFollowsARecreatedWindow)
{
    MakeEmptyPacker();
    g_strEngineText = "[WORLD]\nFRAME_TIMER = 50\n";
    HWND first = nullptr, second = nullptr;
    UINT periodOnSecond = 0;
    g_OnFrame = [&](CManagedWorld& world, int frame) {
        SSharedInfos* infos = world.m_pSharedInfos;
        SWindowInfo* windowInfo = world.m_pWindowInfo;
        if (frame == 2)
        {
            // As the fullscreen switch does it: a new window in the other mode.
            first = windowInfo->m_hWnd;
            // The flag is up from before the old window is destroyed until the new one is shown,
            // and goes down before the frame returns to the loop.
            infos->m_bDisplaySwitching = 1;
            world.DestroyMainWindow(windowInfo);
            world.CreateMainWindow(640, 480, 0, 0, kWindowClassName, u"Grimholt", windowInfo);
            world.ShowMainWindow(windowInfo);
            infos->m_bDisplaySwitching = 0;
            // The shared infos keep a handle of their own beside the one in the window info.
            // Without this line they would still name the destroyed window.
            infos->m_hWnd = windowInfo->m_hWnd;
            second = windowInfo->m_hWnd;
        }
        // Two frames after the swap, so the loop has had a full pass with the new window.
        if (frame == 4)
        {
            periodOnSecond = win32_test::GetTimerPeriod(second, 0);
            PostMessageW(second, WM_CLOSE, 0, 0);
        }
        return eOK;
    };
    EXPECT_EQ(Run(), 0);
    // Also fails if the swap did not run, as both handles would still be null.
    EXPECT_NE(first, second);
    // FRAME_TIMER = 50 gives 1000 / 50 = 20 ms.
    EXPECT_EQ(periodOnSecond, 20u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CEntryTest, ShiftAtStartGivesAWindow)
{
    MakeEmptyPacker();
    // Must be set before Run, because the mode is chosen before the world loads. Without Shift the
    // same parameters give fullscreen.
    win32_test::SetKeyDown(VK_SHIFT, true);
    bool windowed = false;
    g_OnFrame = [&windowed](CManagedWorld& world, int) {
        SWindowPresentInfo info;
        HWND hwnd = static_cast<HWND>(world.m_pSharedInfos->m_hWnd);
        // The order matters: info is filled by the call, so its widths are read only once that has
        // succeeded.
        windowed = GetWindowPresentInfo(hwnd, &info) && info.m_nDestWidth == info.m_nOutputWidth &&
                   !world.m_pSharedInfos->m_bFullscreen;
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return eOK;
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(Contains("world Load 1024x768 windowed"));
    EXPECT_TRUE(windowed);
}

// Holds a key on the X server of DISPLAY through the X test extension for as long as it lives: the server
// lets go of the keys a client pressed when that client leaves, so xdotool stays connected, sleeping, until
// it is ended.
class CHeldKey
{
  public:
    // Create this only after DISPLAY is set, since the child inherits the environment of that
    // moment. The arguments are copied into writable buffers because argv takes non-const
    // pointers.
    explicit CHeldKey(const char* key)
    {
        std::string keyArg = key;
        char program[] = "xdotool", keydown[] = "keydown", sleep[] = "sleep", seconds[] = "600";
        char* argv[] = {program, keydown, keyArg.data(), sleep, seconds, nullptr};
        // On failure posix_spawnp need not leave a usable process id, so the field is put back to
        // its "none" value.
        if (posix_spawnp(&m_nPid, program, nullptr, nullptr, argv, environ) != 0)
            m_nPid = -1;
    }
    ~CHeldKey()
    {
        if (m_nPid > 0)
        {
            kill(m_nPid, SIGTERM);
            // Waits for the child to end, so no zombie stays behind and the client has left when
            // the destructor returns.
            waitpid(m_nPid, nullptr, 0);
        }
    }
    // Tells only that the process was launched, not that the key is down yet; the caller has to
    // ask the server for that.
    bool Started() const
    {
        return m_nPid > 0;
    }

  private:
    // -1 means no process. The checks for a positive id also matter for kill, where -1 would
    // signal every process it may reach.
    pid_t m_nPid = -1;
};

// Shift as the X server reports it before there is any window, with no key table filled by the test.
struct SShiftOnServer
{
    const char* m_szName;
    const char* m_szHeldKey; // null: nothing held
    // The journal line that must appear, which tells the mode the world was loaded in.
    const char* m_szLoad;
};

void PrintTo(const SShiftOnServer& c, std::ostream* os)
{
    *os << c.m_szName;
}

// The Control row shows that some other held key does not count as Shift, and the last row gives
// the plain start to compare with.
const SShiftOnServer kShiftOnServer[] = {
    {"LeftShiftHeld", "Shift_L", "world Load 1024x768 windowed"},
    {"RightShiftHeld", "Shift_R", "world Load 1024x768 windowed"},
    {"OtherKeyHeld", "Control_L", "world Load 1024x768 fullscreen"},
    {"NothingHeld", nullptr, "world Load 1024x768 fullscreen"},
};

class CShiftOnServerTest : public CEntryTest, public ::testing::WithParamInterface<SShiftOnServer>
{
};

TEST_P(CShiftOnServerTest, DecidesTheWindowBeforeThereIsOne)
{
    const SShiftOnServer& c = GetParam();
    // Locals are destroyed in reverse order: the held key goes first, while its server is still
    // running.
    CXvfb server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    CScopedEnv env;
    env.Set("DISPLAY", server.Display().c_str()); // the windows still go to SDL's offscreen driver
    // Without a session bus, SDL's video start would have D-Bus launch one on this display.
    env.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    std::optional<CHeldKey> key;
    if (c.m_szHeldKey)
    {
        // Built in place on purpose: a copy of a CHeldKey would end the same process when
        // destroyed.
        key.emplace(c.m_szHeldKey);
        ASSERT_TRUE(key->Started()) << "xdotool did not start";
        // Held once the server says so; the key of another row must never read as Shift.
        const bool shift = c.m_szHeldKey[0] == 'S';
        // xdotool presses the key some time after it is launched, so the state is polled for up to
        // 20 seconds. A negative key state means held. For Control the expected answer, not held,
        // is true from the beginning and the loop ends at once, which is why that case waits
        // separately below.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((GetKeyState(VK_SHIFT) < 0) != shift && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!shift) // a key that is not Shift: give xdotool the time to press it
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(GetKeyState(VK_SHIFT) < 0, shift) << "the X server's answer, before any window";
    }
    MakeEmptyPacker();
    g_OnFrame = [](CManagedWorld& world, int) {
        PostMessageW(static_cast<HWND>(world.m_pSharedInfos->m_hWnd), WM_CLOSE, 0, 0);
        return eOK;
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(Contains(c.m_szLoad)) << ::testing::PrintToString(Journal());
}

INSTANTIATE_TEST_SUITE_P(Entry, CShiftOnServerTest, ::testing::ValuesIn(kShiftOnServer),
                         [](const ::testing::TestParamInfo<SShiftOnServer>& info) { return info.param.m_szName; });

// With no display, or one that cannot be reached, the question must still get an answer: a state
// of zero or more, meaning not held.
TEST_F(CEntryTest, WithoutAnXServerShiftIsNotHeld)
{
    CScopedEnv env;
    env.Set("DISPLAY", nullptr);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    env.Set("DISPLAY", ":ghost"); // a display that does not answer
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

// ---- Where failures are told ----

// Where the log goes and what it says about a packer that is there but cannot be read: a socket in its
// place, which no one can open, whatever their rights.
struct SLogPlace
{
    const char* m_szName;
    bool m_bBesideBlocked; // a folder stands where the log file beside the data folder would be
};

void PrintTo(const SLogPlace& c, std::ostream* os)
{
    *os << c.m_szName;
}

const SLogPlace kLogPlaces[] = {
    {"BesideTheDataFolder", false},
    {"StateFolderWhenBesideCannotBeWritten", true},
};

class CLogPlaceTest : public CEntryTest, public ::testing::WithParamInterface<SLogPlace>
{
};

// A file that cannot be opened gives an empty string, so comparing with an expected line fails
// instead of crashing.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_P(CLogPlaceTest, AnUnreadablePackerIsExplainedInTheLogAndOnStandardError)
{
    const SLogPlace& c = GetParam();
    std::filesystem::create_directory("Data_full_Win32");
    const std::filesystem::path packer = m_Folder / "Data_full_Win32" / "Grimholt_full_Win32.pak";
    // Binding a Unix socket creates an entry at the packer's path. Opening that as a file fails
    // with "No such device or address", even for root, where removed read rights would not stop
    // it.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, to leave room for the closing zero that strcpy writes into the fixed-size
    // array.
    ASSERT_LT(packer.string().size(), sizeof address.sun_path);
    strcpy(address.sun_path, packer.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A folder of this name cannot be opened for writing as a file, which forces the log into the
    // state folder.
    if (c.m_bBesideBlocked)
        std::filesystem::create_directory("Grimholt.log");

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run(u"--test"), -1);
    const std::string written = ::testing::internal::GetCapturedStderr();
    // Closing does not remove the socket's entry in the folder; TearDown deletes it with the rest.
    close(fd);

    ASSERT_EQ(Boxes().size(), 1u); // the box says what it always said
    EXPECT_EQ(Boxes()[0].m_strText,
              std::u16string(kLoadingError) + u"\n\n(Missing file: Data_full_Win32\\Grimholt_full_Win32.pak)");
    const std::string line =
        "# WinMain failed! \"" + packer.string() + "\" cannot be read: No such device or address\n";
    EXPECT_NE(written.find(line), std::string::npos) << written;
    // Standard error also carries the caption and text of the box. The log does not, as the exact
    // comparisons below show.
    EXPECT_NE(written.find("Error (v2,051)\nAn error occurred while loading."), std::string::npos) << written;
    // Lies below the XDG_STATE_HOME that SetUp points into the test's folder.
    const std::filesystem::path fallback = m_Folder / "state" / "Vyx Adventure" / "Grimholt" / "Grimholt.log";
    if (c.m_bBesideBlocked)
        EXPECT_EQ(ReadAll(fallback), line);
    else
    {
        EXPECT_EQ(ReadAll(m_Folder / "Grimholt.log"), line);
        EXPECT_FALSE(std::filesystem::exists(m_Folder / "state")); // nothing made where it is not needed
    }
}

INSTANTIATE_TEST_SUITE_P(Entry, CLogPlaceTest, ::testing::ValuesIn(kLogPlaces),
                         [](const ::testing::TestParamInfo<SLogPlace>& info) { return info.param.m_szName; });

// The counterpart of the unreadable packer: nothing stands at the path, so the box's missing-file
// text is the whole story and no reason is added.
TEST_F(CEntryTest, ATrulyMissingPackerAddsNoReason)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run(u"--test"), -1);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written.find("cannot be read"), std::string::npos) << written;
    // The silent lines make no file, wherever the log would go.
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "Grimholt.log"));
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "state" / "Vyx Adventure" / "Grimholt" / "Grimholt.log"));
}

// ---- The platform choice ----

void RegisterBothRenderers(SSharedInfos* infos)
{
    // The fakes go in first, so their renderer, id 2, is entry 0 of the dialog's list and the
    // OpenGL one added here, id 4, is entry 1.
    RegisterFakeModules(infos);
    *ModuleRegistry::Add(MODULE_3D, infos) =
        SModuleEntry{&g_RendererDescriptors[4], CreateFake<CFakeRenderer, MODULE_3D>, DestroyModule};
}

struct SPlatformChoice
{
    const char* m_szName;
    void (*m_pfRegister)(SSharedInfos*);
    const char* m_szEngineText;           // empty: the built-in text (which does not ask)
    // Null where the row shows no dialog.
    win32_test::PFN_DIALOG_HOOK m_pfUser; // what the user does in the dialog
    std::function<void()> m_Arrange;
    int m_nResult;
    int m_nRenderer; // the running renderer's id, -1 when none ran
    bool m_bAudio, m_bNetwork;
    std::u16string m_strErrorText; // while running
};

void PrintTo(const SPlatformChoice& c, std::ostream* os)
{
    *os << c.m_szName;
}

const SPlatformChoice kPlatformChoices[] = {
    {"Direct3DByDefault", RegisterBothRenderers, "", nullptr, [] {}, 0, 2, true, true, u""},
    {"OpenGLChosenInTheDialog", RegisterBothRenderers, "[WORLD]\nASK_ME_ON_START = 1\n",
     [](HWND dialog) {
         // Entry 1 is the second registered renderer, so the row expects id 4. The message changes
         // the selection without telling the dialog, which must therefore read the list when OK is
         // pressed.
         SendDlgItemMessageW(dialog, IDC_RENDERER_LIST, CB_SETCURSEL, 1, 0);
         win32_test::ClickDialogButton(dialog, IDOK);
     },
     [] {}, 0, 4, true, true, u""},
    {"AudioDisabledInTheDialog", RegisterBothRenderers, "[WORLD]\nASK_ME_ON_START = 1\n",
     [](HWND dialog) {
         // Entry 0 of the audio list stands for no audio, so the row expects no audio engine while
         // the renderer and network stay as they were.
         SendDlgItemMessageW(dialog, IDC_AUDIO_LIST, CB_SETCURSEL, 0, 0);
         win32_test::ClickDialogButton(dialog, IDOK);
     },
     [] {}, 0, 2, false, true, u""},
    {"UnknownRendererIdIsRefused", RegisterOnlyOpenGL, "", nullptr, [] {}, -1, -1, false, false, u""},
    {"AudioThatCannotStartIsDropped", RegisterBothRenderers, "", nullptr, [] { Behaviour().m_bAudioLoadFails = true; },
     0, 2, false, true, u"No audio device was found"},
    {"NetworkThatCannotStartIsDropped", RegisterBothRenderers, "", nullptr,
     [] { Behaviour().m_bNetworkLoadFails = true; }, 0, 2, true, false, u"No network device was found"},
};

class CPlatformChoiceTest : public CEntryTest, public ::testing::WithParamInterface<SPlatformChoice>
{
};

TEST_P(CPlatformChoiceTest, RunsTheChosenModules)
{
    const SPlatformChoice& c = GetParam();
    MakeEmptyPacker();
    m_Hooks.pfRegisterModules = c.m_pfRegister;
    entry_test::SetHooks(&m_Hooks);
    g_strEngineText = c.m_szEngineText;
    win32_test::SetDialogHook(c.m_pfUser);
    c.m_Arrange();
    // These starting values are also the expected ones for a refused start, where no frame runs to
    // change them.
    int renderer = -1;
    bool audio = false, network = false;
    std::u16string errorText;
    // What ran is read during the first frame, because the world and its infos are gone once Run
    // returns. The error text is copied for the same reason.
    g_OnFrame = [&](CManagedWorld& world, int) {
        const SSharedInfos* infos = world.m_pSharedInfos;
        renderer = world.m_p3DEngine ? static_cast<int>(infos->m_Modules[MODULE_3D].m_pDescriptor->m_dwId) : -1;
        audio = world.m_pAudioEngine != nullptr;
        network = world.m_pNetworkEngine != nullptr;
        errorText = infos->m_szErrorText;
        PostMessageW(static_cast<HWND>(infos->m_hWnd), WM_CLOSE, 0, 0);
        return eOK;
    };
    EXPECT_EQ(Run(u"--test"), c.m_nResult);
    EXPECT_EQ(renderer, c.m_nRenderer);
    EXPECT_EQ(audio, c.m_bAudio);
    EXPECT_EQ(network, c.m_bNetwork);
    EXPECT_EQ(errorText, c.m_strErrorText); // a dropped module leaves its warning
    if (c.m_nResult == 0)
    {
        EXPECT_TRUE(Boxes().empty());
        return;
    }
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].m_strText, kLoadingError);
}

INSTANTIATE_TEST_SUITE_P(Entry, CPlatformChoiceTest, ::testing::ValuesIn(kPlatformChoices),
                         [](const ::testing::TestParamInfo<SPlatformChoice>& info) { return info.param.m_szName; });

// ---- One running copy ----

// The first copy, in a child process: a window of the game's class that reports when it is raised.
TEST(EntryHelper, Run)
{
    // In an ordinary test run there is no mode and the test skips itself. CHelperProcess starts it
    // by the name "EntryHelper.Run", so renaming it here means changing those callers.
    const char* mode = HelperMode();
    if (!mode)
        GTEST_SKIP() << "runs only as the helper of another test";
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kWindowClassName;
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND hwnd = CreateWindowExW(0, kWindowClassName, u"Vyx Adventure - Grimholt", kFixedWindowStyle, 0, 0, 320, 200,
                                GetDesktopWindow(), nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    // Sent only once the window is shown, so the parent cannot start its own copy before there is
    // one to find.
    HelperReport("ready");
    HelperWaitUntilRaised();
}

TEST_F(CEntryTest, SecondStartWithAnEmptyCommandLineRaisesTheFirst)
{
    CHelperProcess first("EntryHelper.Run", "serve");
    ASSERT_EQ(first.ReadLine(), "ready");
    // The second copy gives way with -1 but shows no box, which sets this result apart from a
    // failed start.
    EXPECT_EQ(Run(u""), -1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(Contains("world created")); // nothing else was even opened
    EXPECT_EQ(first.ReadLine(), "raised");
}

TEST_F(CEntryTest, CommandLineLetsASecondCopyStart)
{
    CHelperProcess first("EntryHelper.Run", "serve");
    ASSERT_EQ(first.ReadLine(), "ready");
    EXPECT_EQ(Run(u"-windowed"), -1); // it starts, and stops at the missing data
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].m_strText.find(u"Missing file"), std::u16string::npos);
    // The first copy must report nothing within the waiting time: a start with a command line
    // leaves its window alone.
    EXPECT_EQ(first.ReadLine(300), "");
}

// The first copy dies without closing its window or cleaning up. The next start, even with an
// empty command line, must go on to the missing-data box instead of giving way to a dead process.
TEST_F(CEntryTest, KilledCopyDoesNotStopTheNextStart)
{
    CHelperProcess first("EntryHelper.Run", "serve");
    ASSERT_EQ(first.ReadLine(), "ready");
    first.Kill();
    EXPECT_EQ(Run(u""), -1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].m_strText.find(u"Missing file"), std::u16string::npos);
}
} // namespace
