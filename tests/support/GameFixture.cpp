/*
 * Plays the whole game under a test's script by calling WinMain with test hooks in place. Run
 * keeps the state of one run in a local that g_pRun points to, because the hooks carry no context.
 * The entry hook makes a world that, after each Update, calls the script, posts the input that has
 * fallen due and moves the performance counter on by one frame. The script acts through a
 * CGameRun, which mostly queues messages in that shared state. SetUp and TearDown give each test
 * its own folder, data home and cleared hooks.
 */
#include "tests/support/GameFixture.h"

#include "base/Text.h"
#include "engine/3d/Container.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/Log.h"
#include "engine/core/ParamText.h"
#include "game/interface/IconGrid.h"
#include "game/interface/Menus.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/KernelTestHooks.h"
#include "platform/win32/Win32TestHooks.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinUser.h"
#include "shell/EntryTestHooks.h"
#include "shell/SelectPlatform.h"
#include "shell/WinMain.h"
#include "tests/support/RuntimeDir.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
// The performance counter runs at 30 MHz, so one frame delta unit (1/30 s) is a whole number of counts and
// the drag inertia's microsecond stopwatch still has whole counts per microsecond.
constexpr LONGLONG kCounterFrequency = 30000000;
// 1,000,000 counts: a frame delta of 1.0 moves the counter by that much, a delta of 0.5 by
// 500,000.
constexpr LONGLONG kCountsPerDeltaUnit = kCounterFrequency / 30;

// An input message waiting for its frame. The queue keeps the order of the Post calls, so messages
// due in the same frame reach the window in that order.
struct SPendingMessage
{
    int m_nFrame; // posted after the Update of this frame
    UINT m_nMessage;
    WPARAM m_wParam;
    LPARAM m_lParam;
};

// The run in progress: the hooks of the program entry and the platform take no context.
struct SRunState
{
    FGameScript m_Script;
    int m_nFrameBudget = 0;
    // The kernel hook is given this field's address, so adding to it is what makes time pass for
    // the game.
    LONGLONG m_nCounter = 0;
    LONGLONG m_nCountsPerFrame = 0;
    // Set once by Run and not advanced by the frames, unlike the counter.
    DWORD m_dwTickCount = 0;
    std::vector<SPendingMessage> m_Pending;
    // Points at the fixture's list, so the boxes outlive this state and can be checked after the
    // run.
    std::vector<SGameBox>* m_pBoxes = nullptr;
};
// Set only while Run is inside its call; it points at a local there and must be null again before
// that local goes away.
SRunState* g_pRun = nullptr;

// The game's world with the test's script after each Update.
class CScriptedGameWorld : public CHiddenObjectsWorld
{
  public:
    RESULT Load(HWND window, uint16_t width, uint16_t height, uint8_t colorDepth, uint8_t fullscreen, uint8_t resizable,
                uint8_t vsync, uint32_t orientation, const char16_t* dataFolder, uint16_t virtualWidth,
                uint16_t virtualHeight) override
    {
        const RESULT result = CHiddenObjectsWorld::Load(window, width, height, colorDepth, fullscreen, resizable, vsync,
                                                        orientation, dataFolder, virtualWidth, virtualHeight);
        // The first frame, too, comes a frame's time after the load.
        g_pRun->m_nCounter += g_pRun->m_nCountsPerFrame;
        return result;
    }
    RESULT Update() override
    {
        SRunState& run = *g_pRun;
        // Counts before playing, so the first frame is 1. With a budget of 900, frames 1 to 900
        // are played and the 901st call fails instead of updating the game.
        if (++m_nFrame > run.m_nFrameBudget)
        {
            // ADD_FAILURE records the failure and goes on, so the quit message still lets WinMain
            // return and Run remove its hooks.
            ADD_FAILURE() << "the run did not end within " << run.m_nFrameBudget << " frames; screen state "
                          << CGameRun(*this, m_nFrame).ScreenState();
            PostQuitMessage(0);
            return eOK;
        }
        // Shift was held for the start only (it asks for a window).
        if (m_nFrame == 1)
            win32_test::SetKeyDown(VK_SHIFT, false);
        const RESULT result = CHiddenObjectsWorld::Update();
        if (run.m_Script)
        {
            // Made anew for each frame and gone when the script returns; a script must not keep
            // the reference.
            CGameRun frame(*this, m_nFrame);
            run.m_Script(frame);
        }
        // Input the script (or an earlier frame) left for now.
        HWND hwnd = static_cast<HWND>(m_pSharedInfos->m_hWnd);
        // The index moves on only past a message that stays queued: erasing pulls the next one
        // into place i. A click made in frame 5 posts its move and press here in frame 5 and
        // leaves the release for frame 6.
        for (size_t i = 0; i < run.m_Pending.size();)
        {
            const SPendingMessage& m = run.m_Pending[i];
            if (m.m_nFrame > m_nFrame)
            {
                ++i;
                continue;
            }
            // The message is a reference into the vector, so it has to be posted before the erase
            // invalidates it.
            PostMessageW(hwnd, m.m_nMessage, m.m_wParam, m.m_lParam);
            run.m_Pending.erase(run.m_Pending.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // The next frame comes a fixed time later.
        run.m_nCounter += run.m_nCountsPerFrame;
        return result;
    }

  private:
    int m_nFrame = 0;
};

CManagedWorld* CreateScriptedWorld()
{
    return new (std::nothrow) CScriptedGameWorld;
}

// The built-in engine text, asking for the platform dialog at start.
CParam* CreateAskingEngineParam()
{
    // Static, so that the bytes passed on below stay valid after this function returns.
    static std::string text;
    text = std::string(BuiltinEngineParamText());
    const std::string from = "ASK_ME_ON_START = 0";
    const size_t at = text.find(from);
    // If the setting is not found, the text goes on unchanged.
    if (at != std::string::npos)
        text.replace(at, from.size(), "ASK_ME_ON_START = 1");
    return new (std::nothrow) CParamText(text.data(), static_cast<uint32_t>(text.size()));
}

// The player picks the OpenGL renderer in the platform dialog.
void ChooseOpenGL(HWND dialog)
{
    // The line's place in the list doubles as the index to select. If several lines match, the
    // last one wins; if none does, OK is still pressed with the selection as it was.
    const std::vector<std::u16string> lines = win32_test::GetDialogListLines(dialog, IDC_RENDERER_LIST);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(u"OpenGL") != std::u16string::npos)
            SendDlgItemMessageW(dialog, IDC_RENDERER_LIST, CB_SETCURSEL, i, 0);
    win32_test::ClickDialogButton(dialog, IDOK);
}

// The context is the fixture's line list, as Run hands it to the observer; disabled lines are
// stored as well, with their flag.
void RecordLogLine(const char16_t* line, uint8_t enable, void* context)
{
    static_cast<std::vector<SGameLogLine>*>(context)->push_back({Utf16ToUtf8(line), enable});
}

// Answers OK at once, so a message box cannot hold up a run with nobody to press its button. Null
// texts are stored as empty ones.
int RecordBox(HWND, const char16_t* text, const char16_t* caption, UINT)
{
    if (g_pRun && g_pRun->m_pBoxes)
        g_pRun->m_pBoxes->push_back({caption ? caption : u"", text ? text : u""});
    return IDOK;
}

// Gives an empty string when the file cannot be opened.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

CGameRun::CGameRun(CHiddenObjectsWorld& world, int frame) : m_World(world), m_nFrame(frame)
{
}

HWND CGameRun::Window() const
{
    return static_cast<HWND>(Infos().m_hWnd);
}

int32_t CGameRun::ScreenState() const
{
    return m_World.m_nGameState;
}

LPARAM CGameRun::Position(float x, float y) const
{
    const SSharedInfos& infos = Infos();
    // Uses the scale at the time of the call, not of the posting. With a horizontal scale of 0.5,
    // x = 301 gives 150.5, which rounds to 151. The x goes into the low word and the y into the
    // high word.
    const long px = std::lround(x * infos.m_fScaleX), py = std::lround(y * infos.m_fScaleY);
    return MAKELPARAM(static_cast<WORD>(px), static_cast<WORD>(py));
}

void CGameRun::Post(UINT message, WPARAM wParam, LPARAM lParam, int afterFrames)
{
    // With afterFrames 0 the message goes out in the current Update, right after the script
    // returns; with 1 it goes out after the next frame's Update.
    g_pRun->m_Pending.push_back({m_nFrame + afterFrames, message, wParam, lParam});
}

void CGameRun::SetFrameDelta(double delta)
{
    // A delta of 2.5 becomes 2,500,000 counts. The current Update already adds the new step at its
    // end, so the very next frame sees it.
    g_pRun->m_nCountsPerFrame = std::llround(delta * static_cast<double>(kCountsPerDeltaUnit));
}

void CGameRun::MoveTo(float x, float y)
{
    Post(WM_MOUSEMOVE, 0, Position(x, y));
}

void CGameRun::Click(float x, float y)
{
    // One whole Update runs between press and release, so the game sees the button held for a
    // frame.
    Press(x, y);
    Post(WM_LBUTTONUP, 0, Position(x, y), 1);
}

void CGameRun::Press(float x, float y)
{
    const LPARAM at = Position(x, y);
    // The move is queued first, so the pointer is already there when the button goes down.
    Post(WM_MOUSEMOVE, 0, at);
    Post(WM_LBUTTONDOWN, MK_LBUTTON, at);
}

void CGameRun::Release(float x, float y)
{
    Post(WM_LBUTTONUP, 0, Position(x, y));
}

void CGameRun::Wheel(int notches)
{
    // The signed distance goes into the high word: one notch towards the player is -120, which is
    // 0xFF88 as a WORD.
    const auto delta = static_cast<WORD>(static_cast<SHORT>(notches * WHEEL_DELTA));
    Post(WM_MOUSEWHEEL, MAKEWPARAM(0, delta), 0);
}

void CGameRun::KeyPress(UINT virtualKey)
{
    // A first press: repeat count 1, the key was up before; the release has the previous-state and
    // transition bits.
    Post(WM_KEYDOWN, virtualKey, 1);
    Post(WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u), 1);
}

void CGameRun::Char(char16_t c)
{
    Post(WM_CHAR, c, 1);
}

void CGameRun::Quit()
{
    // Posted at once instead of queued, so it goes out ahead of any input the script queues in
    // this frame. Close works the same way.
    PostQuitMessage(0);
}

void CGameRun::Close()
{
    PostMessageW(Window(), WM_CLOSE, 0, 0);
}

bool ElementAt(CGameRun& run, uint32_t id, float* x, float* y)
{
    // Looks only in the current item container; x and y are left untouched when the element is not
    // found.
    C3DContainer* items = run.World().m_pMenus->GetItemContainer();
    C3DContainer* element = items ? items->FindById(id) : nullptr;
    if (!element)
        return false;
    float p[3];
    element->GetPosition(p);
    *x = p[0];
    *y = p[1];
    return true;
}

bool IconAt(const CIconGrid& screen, uint32_t index, float* x, float* y)
{
    // The cells carry the item index as their id. A screen without a root counts as having no
    // cell.
    C3DContainer* cell = screen.GetRoot() ? screen.GetRoot()->FindById(index) : nullptr;
    if (!cell)
        return false;
    float p[3];
    cell->GetPosition(p);
    *x = p[0];
    *y = p[1];
    return true;
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    // Compares the three low bytes and ignores the top one, alpha. The limit is inclusive: with
    // tolerance 6, channel values 0x10 and 0x16 are near, 0x10 and 0x17 are not.
    for (int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

void CGameFixture::SetUp()
{
    win32_test::Reset();
    m_strOldFolder = fs::current_path().string();
    // A writable array, because mkdtemp puts the real name in place of the X's.
    char pattern[] = "/tmp/grim-game-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Stored only once the folder exists; TearDown removes nothing while this is empty.
    m_strFolder = pattern;
    std::error_code ec;
    // The game plays on a copy, so whatever it writes does not reach the sample data.
    fs::copy(GRIM_SAMPLE_DATA_DIR, m_strFolder + "/Data_full_Win32", fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << "the sample data set " << GRIM_SAMPLE_DATA_DIR << ": " << ec.message();
    fs::create_directory(m_strFolder + "/data-home");
    if (const char* home = getenv("XDG_DATA_HOME"))
    {
        // Tells a variable that was set, even to an empty value, from one that was not, so
        // TearDown can restore or unset it.
        m_bHadDataHome = true;
        m_strOldDataHome = home;
    }
    setenv("XDG_DATA_HOME", (m_strFolder + "/data-home").c_str(), 1);
    fs::current_path(m_strFolder);
}

void CGameFixture::TearDown()
{
    // Clears the same hooks as the end of Run, for a run that was left before it got there.
    entry_test::SetHooks(nullptr);
    kernel_test::SetPerformanceCounter(nullptr, 0);
    kernel_test::SetTickCount(nullptr);
    log_test::SetObserver(nullptr, nullptr);
    win32_test::SetKeyDown(VK_SHIFT, false);
    win32_test::Reset();
    if (m_bHadDataHome)
        setenv("XDG_DATA_HOME", m_strOldDataHome.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    // Leaves the temporary folder before deleting it. The error code overloads keep a failed
    // cleanup from throwing.
    fs::current_path(m_strOldFolder, ec);
    if (!m_strFolder.empty())
        fs::remove_all(m_strFolder, ec);
}

int CGameFixture::Run(const FGameScript& script)
{
    SRunState run;
    run.m_Script = script;
    run.m_nFrameBudget = m_nFrameBudget;
    // Starts at 1000 seconds, so the game does not see a counter of zero.
    run.m_nCounter = 1000 * kCounterFrequency;
    run.m_nCountsPerFrame = std::llround(m_dFrameDelta * static_cast<double>(kCountsPerDeltaUnit));
    run.m_dwTickCount = m_dwTickCount;
    m_LogLines.clear();
    m_Boxes.clear();
    run.m_pBoxes = &m_Boxes;
    // Must be set before WinMain, since the world and the box hook reach the run through it.
    g_pRun = &run;

    // Hands over addresses, not values: the game reads whatever the world has last added to the
    // counter.
    kernel_test::SetPerformanceCounter(&run.m_nCounter, kCounterFrequency);
    kernel_test::SetTickCount(&run.m_dwTickCount);
    win32_test::SetMessageBoxHook(RecordBox);
    log_test::SetObserver(RecordLogLine, &m_LogLines);
    entry_test::SEntryHooks hooks{nullptr, nullptr, CreateScriptedWorld, nullptr};
    if (m_Renderer == EGameRenderer::OpenGL)
    {
        // Only this choice needs the dialog: the changed parameter text makes the game ask, and
        // the hook answers.
        hooks.pfCreateEngineParam = CreateAskingEngineParam;
        win32_test::SetDialogHook(ChooseOpenGL);
    }
    entry_test::SetHooks(&hooks);
    win32_test::SetKeyDown(VK_SHIFT, true);

    // Any non-empty command line: a copy of the game running elsewhere is no reason to stop.
    std::u16string commandLine = u"--test";
    // Returns only when the game has ended; all frames and script calls happen inside this call.
    const int result = WinMain(GetModuleHandleW(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);

    // Frame 1 releases Shift too, but a failed start never gets that far. The hooks below hold
    // addresses of locals here, so they go before the return.
    win32_test::SetKeyDown(VK_SHIFT, false);
    entry_test::SetHooks(nullptr);
    win32_test::SetDialogHook(nullptr);
    win32_test::SetMessageBoxHook(nullptr);
    log_test::SetObserver(nullptr, nullptr);
    kernel_test::SetPerformanceCounter(nullptr, 0);
    kernel_test::SetTickCount(nullptr);
    g_pRun = nullptr;
    return result;
}

std::string CGameFixture::LogFileText() const
{
    return ReadText(m_strFolder + "/Grimholt.log");
}

size_t CGameFixture::Logged(const std::string& line) const
{
    // Counts exact matches, line feed included, and does not look at the enable flag.
    size_t n = 0;
    for (const SGameLogLine& l : m_LogLines)
        n += l.m_strText == line;
    return n;
}

void CGameFixture::ExpectNoBox() const
{
    for (const SGameBox& box : m_Boxes)
        ADD_FAILURE() << "box: " << Utf16ToUtf8(box.m_strText);
}
