// The platform dialog's logic, run without its window: what it offers for a selection, and what each choice
// stores in the selection when the dialog ends.
#include "engine/core/Modules.h"
#include "engine/world/World.h"
#include "platform/win32/Win32TestHooks.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinUser.h"
#include "shell/SelectPlatform.h"
#include "tests/world/WorldFakes.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// What the user does with the dialog, in the test's hook.
std::function<void(HWND)> g_User;

// Installed once per test as the dialog hook; it forwards to g_User, so a test changes the user's
// behaviour by assigning a lambda.
void RunUser(HWND dialog)
{
    // Calling an empty std::function throws, and SetUp leaves g_User empty until a test assigns
    // it.
    if (g_User)
        g_User(dialog);
}

// Gives the zero-based line, or CB_ERR when no line is selected.
LRESULT Selected(HWND dialog, int list)
{
    return SendDlgItemMessageW(dialog, list, CB_GETCURSEL, 0, 0);
}

void Choose(HWND dialog, int list, int line)
{
    SendDlgItemMessageW(dialog, list, CB_SETCURSEL, static_cast<WPARAM>(line), 0);
}

bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// The selection the program entry makes from the built-in WORLD section.
SPlatformSelection EntrySelection()
{
    // The braces also initialise what is not set below. The tests count on that: the force
    // settings box starts unchecked and m_pWorld stays null when the dialog fails.
    SPlatformSelection s{};
    s.m_bAskMe = 1;
    s.m_wRendererId = 2;
    s.m_wAudioId = 2;
    s.m_wInputId = 0;
    s.m_wNetworkId = 1;
    s.m_wWidth = 1024;
    s.m_wHeight = 768;
    s.m_nColorDepth = 32;
    s.m_bFullscreen = 1;
    s.m_bVSync = 1;
    s.m_dwOrientation = 1;
    return s;
}

// Starts from a fresh entry selection on each call, so one case's changes cannot leak into another
// and a case names only what differs.
template <class F> SPlatformSelection With(F&& change)
{
    SPlatformSelection s = EntrySelection();
    change(s);
    return s;
}

// Leaves out m_pWorld, which SelectPlatform fills in on success; the parameterised test checks
// that pointer on its own.
bool SameChoices(const SPlatformSelection& a, const SPlatformSelection& b)
{
    return a.m_bAskMe == b.m_bAskMe && a.m_wRendererId == b.m_wRendererId && a.m_wAudioId == b.m_wAudioId &&
           a.m_wInputId == b.m_wInputId && a.m_wNetworkId == b.m_wNetworkId && a.m_wWidth == b.m_wWidth &&
           a.m_wHeight == b.m_wHeight && a.m_nColorDepth == b.m_nColorDepth && a.m_bFullscreen == b.m_bFullscreen &&
           a.m_bResizable == b.m_bResizable && a.m_bVSync == b.m_bVSync && a.m_bForceSettings == b.m_bForceSettings &&
           a.m_dwDialogFlags == b.m_dwDialogFlags && a.m_dwOrientation == b.m_dwOrientation;
}

// Prints fewer fields than SameChoices compares. If both texts in a failure look alike, the
// difference is in the resizable, v-sync, dialog flags or orientation field.
std::string Describe(const SPlatformSelection& s)
{
    return "ask " + std::to_string(s.m_bAskMe) + ", ids " + std::to_string(s.m_wRendererId) + "/" +
           std::to_string(s.m_wAudioId) + "/" + std::to_string(s.m_wInputId) + "/" + std::to_string(s.m_wNetworkId) +
           ", " + std::to_string(s.m_wWidth) + "x" + std::to_string(s.m_wHeight) + "x" +
           std::to_string(s.m_nColorDepth) + ", fullscreen " + std::to_string(s.m_bFullscreen) + ", force " +
           std::to_string(s.m_bForceSettings);
}

class CPlatformDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Reset also removes the dialog hook, so it has to come before SetDialogHook.
        win32_test::Reset();
        win32_test::SetDialogHook(RunUser);
        g_User = nullptr;
        // This build's modules, and the OpenGL renderer beside the Direct3D one.
        RegisterFakeModules(m_World.m_pSharedInfos);
        *ModuleRegistry::Add(MODULE_3D, m_World.m_pSharedInfos) =
            SModuleEntry{&g_RendererDescriptors[4], CreateFake<CFakeRenderer, MODULE_3D>, DestroyModule};
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown before it destroys the fixture's members, so m_World and its
        // shared infos still exist while the modules are freed.
        ModuleRegistry::Free(m_World.m_pSharedInfos);
        g_User = nullptr;
        win32_test::Reset();
    }
    // GoogleTest builds a new fixture object for each test, so every test starts with a world of
    // its own.
    CWorld m_World;
};

// The checks run in the hook, while SelectPlatform is still busy with the dialog. The hook must
// therefore be assigned before the call, and the button it clicks at the end decides the result.
TEST_F(CPlatformDialogTest, ControlsShowTheSelection)
{
    g_User = [](HWND dialog) {
        EXPECT_EQ(win32_test::GetDialogListLines(dialog, IDC_RENDERER_LIST),
                  (std::vector<std::u16string>{u"DirectX 8.1", u"OpenGL 1.2"}));
        EXPECT_EQ(Selected(dialog, IDC_RENDERER_LIST), 0);
        EXPECT_EQ(win32_test::GetDialogListLines(dialog, IDC_AUDIO_LIST),
                  (std::vector<std::u16string>{u"-Disabled-", u"DirectX Audio 8.1"}));
        EXPECT_EQ(Selected(dialog, IDC_AUDIO_LIST), 1);
        EXPECT_EQ(win32_test::GetDialogListLines(dialog, IDC_INPUT_LIST), std::vector<std::u16string>{u"-Disabled-"});
        EXPECT_EQ(Selected(dialog, IDC_INPUT_LIST), 0);
        EXPECT_FALSE(Enabled(dialog, IDC_INPUT_LIST)); // nothing to choose
        EXPECT_EQ(win32_test::GetDialogListLines(dialog, IDC_NETWORK_LIST),
                  (std::vector<std::u16string>{u"-Disabled-", u"Default OS Network"}));
        EXPECT_EQ(Selected(dialog, IDC_NETWORK_LIST), 1);
        EXPECT_TRUE(Enabled(dialog, IDC_NETWORK_LIST));

        const std::vector<std::u16string> resolutions = win32_test::GetDialogListLines(dialog, IDC_RESOLUTION_LIST);
        // A failed ASSERT leaves only this lambda, which protects the indexing below. No button is
        // clicked then, and the dialog ends in eFAILED.
        ASSERT_EQ(resolutions.size(), 21u);
        // A line holds its number counted from 1, the size, and height divided by width with a
        // decimal comma: 240 / 320 gives 0,75 and 1080 / 1920 = 0.5625 gives 0,56.
        EXPECT_EQ(resolutions[0], u"01- 200 x 200 - [1,00] 2");
        EXPECT_EQ(resolutions[2], u"03- 320 x 240 - [0,75] 2");
        EXPECT_EQ(resolutions[16], u"17- 1024 x 768 - [0,75] 0");
        EXPECT_EQ(resolutions[17], u"18- 1280 x 1024 - [0,80] 0");
        EXPECT_EQ(resolutions[20], u"21- 1920 x 1080 - [0,56] 0");
        // The selected index counts from 0 and the label from 1, so 1024 x 768 is index 16 but
        // reads "17-".
        EXPECT_EQ(Selected(dialog, IDC_RESOLUTION_LIST), 16);
        EXPECT_EQ(win32_test::GetDialogListLines(dialog, IDC_COLOR_DEPTH_LIST),
                  (std::vector<std::u16string>{u"16 bits", u"32 bits"}));
        EXPECT_EQ(Selected(dialog, IDC_COLOR_DEPTH_LIST), 1);

        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_FULLSCREEN), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_FORCE_SETTINGS), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_DONT_ASK_AGAIN), BST_UNCHECKED); // it asked
        char16_t ok[32];
        GetDlgItemTextW(dialog, IDOK, ok, 32);
        EXPECT_EQ(std::u16string(ok), u"SAVE AND LAUNCH");
        for (int id : {IDC_RENDERER_LIST, IDC_RESOLUTION_LIST, IDC_COLOR_DEPTH_LIST, IDC_FULLSCREEN, IDC_AUDIO_LIST,
                       IDC_DONT_ASK_AGAIN})
            EXPECT_TRUE(Enabled(dialog, id)) << id;
        win32_test::ClickDialogButton(dialog, IDCANCEL);
    };
    SPlatformSelection selection = EntrySelection();
    EXPECT_EQ(SelectPlatform(&selection, nullptr, &m_World), eFAILED);
}

TEST_F(CPlatformDialogTest, ControlFlagsDisableTheirControlsAndRenameOk)
{
    // Each flag is tried alone in a dialog of its own, paired with the control it must disable.
    const struct
    {
        uint32_t m_dwFlag;
        int m_nControl;
    } flags[] = {{DIALOG_DISABLE_DONT_ASK, IDC_DONT_ASK_AGAIN},
                 {DIALOG_DISABLE_INPUT, IDC_INPUT_LIST},
                 {DIALOG_DISABLE_AUDIO, IDC_AUDIO_LIST},
                 {DIALOG_DISABLE_NETWORK, IDC_NETWORK_LIST},
                 {DIALOG_DISABLE_RENDERER, IDC_RENDERER_LIST},
                 {DIALOG_DISABLE_RESOLUTION, IDC_RESOLUTION_LIST},
                 {DIALOG_DISABLE_COLOR_DEPTH, IDC_COLOR_DEPTH_LIST},
                 {DIALOG_DISABLE_FULLSCREEN, IDC_FULLSCREEN}};
    for (const auto& f : flags)
    {
        // Static, so the lambda can read it without a capture; it is set before SelectPlatform
        // runs the hook.
        static int s_nControl;
        s_nControl = f.m_nControl;
        g_User = [](HWND dialog) {
            EXPECT_FALSE(Enabled(dialog, s_nControl)) << s_nControl;
            EXPECT_TRUE(Enabled(dialog, IDC_FORCE_SETTINGS)); // no flag for it
            win32_test::ClickDialogButton(dialog, IDOK);
        };
        SPlatformSelection selection = With([&](SPlatformSelection& s) { s.m_dwDialogFlags = f.m_dwFlag; });
        EXPECT_EQ(SelectPlatform(&selection, nullptr, &m_World), eOK);
    }
    g_User = [](HWND dialog) {
        char16_t ok[32];
        GetDlgItemTextW(dialog, IDOK, ok, 32);
        EXPECT_EQ(std::u16string(ok), u"SAVE AND EXIT");
        win32_test::ClickDialogButton(dialog, IDOK);
    };
    SPlatformSelection selection = With([](SPlatformSelection& s) { s.m_dwDialogFlags = DIALOG_SAVE_AND_EXIT; });
    EXPECT_EQ(SelectPlatform(&selection, nullptr, &m_World), eOK);
}

// One run of the dialog: the selection handed in, what the user does, and the result and selection
// expected back. For a run that fails, m_Out equals m_In.
struct SDialogCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* m_szName;
    SPlatformSelection m_In;
    bool m_bWithWorld;
    std::function<void(HWND)> m_User;
    RESULT m_Expected;
    SPlatformSelection m_Out;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SDialogCase; without it a failure would print the struct's raw bytes.
void PrintTo(const SDialogCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

const SDialogCase kDialogCases[] = {
    {"OkKeepsWhatWasShown", EntrySelection(), true, [](HWND d) { win32_test::ClickDialogButton(d, IDOK); }, eOK,
     EntrySelection()},
    {"EveryChoiceReachesTheSelection", EntrySelection(), true,
     [](HWND d) {
         Choose(d, IDC_RENDERER_LIST, 1);
         Choose(d, IDC_RESOLUTION_LIST, 17);
         Choose(d, IDC_COLOR_DEPTH_LIST, 0);
         Choose(d, IDC_AUDIO_LIST, 0);
         Choose(d, IDC_NETWORK_LIST, 0);
         CheckDlgButton(d, IDC_FULLSCREEN, BST_UNCHECKED);
         CheckDlgButton(d, IDC_FORCE_SETTINGS, BST_CHECKED);
         // The box is the inverse of m_bAskMe: checking it stores 0.
         CheckDlgButton(d, IDC_DONT_ASK_AGAIN, BST_CHECKED);
         win32_test::ClickDialogButton(d, IDOK);
     },
     eOK, With([](SPlatformSelection& s) {
         s.m_wRendererId = 4;
         s.m_wWidth = 1280;
         s.m_wHeight = 1024;
         s.m_nColorDepth = 16;
         s.m_wAudioId = 0;
         s.m_wNetworkId = 0;
         s.m_bFullscreen = 0;
         s.m_bForceSettings = 1;
         s.m_bAskMe = 0; // for this run: nothing is written anywhere
     })},
    {"ExitKeepsTheSelection", EntrySelection(), true,
     [](HWND d) {
         // A choice is made first, to show that it is dropped when the dialog is cancelled.
         Choose(d, IDC_RENDERER_LIST, 1);
         win32_test::ClickDialogButton(d, IDCANCEL);
     },
     eFAILED, EntrySelection()},
    {"CloseBoxKeepsTheSelection", EntrySelection(), true,
     [](HWND d) {
         Choose(d, IDC_RENDERER_LIST, 1);
         win32_test::CloseDialog(d);
     },
     eFAILED, EntrySelection()},
    {"DialogLeftOpenFails", EntrySelection(), true, [](HWND) {}, eFAILED, EntrySelection()},
    {"SizeWithoutALineIsKept", With([](SPlatformSelection& s) { s.m_wWidth = 1000, s.m_wHeight = 700; }), true,
     [](HWND d) {
         // The list has no 1000 x 700, so nothing is selected, and OK leaves the stored width and
         // height as they were.
         EXPECT_EQ(Selected(d, IDC_RESOLUTION_LIST), CB_ERR);
         win32_test::ClickDialogButton(d, IDOK);
     },
     eOK, With([](SPlatformSelection& s) { s.m_wWidth = 1000, s.m_wHeight = 700; })},
    {"DepthWithoutALineIsKept", With([](SPlatformSelection& s) { s.m_nColorDepth = 24; }), true,
     [](HWND d) {
         EXPECT_EQ(Selected(d, IDC_COLOR_DEPTH_LIST), CB_ERR);
         win32_test::ClickDialogButton(d, IDOK);
     },
     eOK, With([](SPlatformSelection& s) { s.m_nColorDepth = 24; })},
    {"RendererBeyondTheTableGivesNoId", With([](SPlatformSelection& s) { s.m_wRendererId = 12; }), true,
     [](HWND d) {
         // Unlike a size or depth, a renderer without a line is not kept: OK replaces 12 with
         // 0xFFFF. The next two cases show the same for the unregistered renderer 3, while the
         // unregistered audio id 4 falls back to 0.
         EXPECT_EQ(Selected(d, IDC_RENDERER_LIST), CB_ERR);
         win32_test::ClickDialogButton(d, IDOK);
     },
     eOK, With([](SPlatformSelection& s) { s.m_wRendererId = 0xFFFF; })},
    {"UnregisteredRendererGivesNoId", With([](SPlatformSelection& s) { s.m_wRendererId = 3; }), true,
     [](HWND d) { win32_test::ClickDialogButton(d, IDOK); }, eOK,
     With([](SPlatformSelection& s) { s.m_wRendererId = 0xFFFF; })},
    {"UnregisteredAudioStaysDisabled", With([](SPlatformSelection& s) { s.m_wAudioId = 4; }), true,
     [](HWND d) { win32_test::ClickDialogButton(d, IDOK); }, eOK,
     With([](SPlatformSelection& s) { s.m_wAudioId = 0; })},
    // Without a world every row of the tables is a line, and a line gives its row.
    {"WithoutAWorldLinesAreTableRows", EntrySelection(), false,
     [](HWND d) {
         EXPECT_EQ(win32_test::GetDialogListLines(d, IDC_RENDERER_LIST).size(), 10u);
         EXPECT_EQ(Selected(d, IDC_RENDERER_LIST), 2);
         EXPECT_EQ(win32_test::GetDialogListLines(d, IDC_AUDIO_LIST).size(), 5u);
         EXPECT_EQ(Selected(d, IDC_INPUT_LIST), 0);
         EXPECT_TRUE(Enabled(d, IDC_INPUT_LIST));
         // The last of the ten rows; it is accepted although no module is registered for it.
         Choose(d, IDC_RENDERER_LIST, 9);
         Choose(d, IDC_AUDIO_LIST, 3);
         win32_test::ClickDialogButton(d, IDOK);
     },
     eOK, With([](SPlatformSelection& s) {
         s.m_wRendererId = 9;
         s.m_wAudioId = 3;
     })},
};

class CPlatformDialogCaseTest : public CPlatformDialogTest, public ::testing::WithParamInterface<SDialogCase>
{
};

TEST_P(CPlatformDialogCaseTest, ChoicesInSelectionOut)
{
    const SDialogCase& c = GetParam();
    g_User = c.m_User;
    SPlatformSelection selection = c.m_In;
    CWorld* world = c.m_bWithWorld ? &m_World : nullptr;
    EXPECT_EQ(SelectPlatform(&selection, nullptr, world), c.m_Expected);
    EXPECT_TRUE(SameChoices(selection, c.m_Out)) << Describe(selection) << "\nexpected " << Describe(c.m_Out);
    // The world passed in is stored only when the dialog succeeds; after a failure the pointer is
    // still null.
    EXPECT_EQ(selection.m_pWorld, c.m_Expected == eOK ? world : nullptr);
}

INSTANTIATE_TEST_SUITE_P(SelectPlatform, CPlatformDialogCaseTest, ::testing::ValuesIn(kDialogCases),
                         [](const ::testing::TestParamInfo<SDialogCase>& info) { return info.param.m_szName; });

// The dialog itself answers eOK for a selection without a usable renderer, so the caller has to
// run ValidPlatform afterwards to catch the 0xFFFF.
TEST_F(CPlatformDialogTest, NoIdLeftByTheDialogPassesValidation)
{
    g_User = [](HWND d) { win32_test::ClickDialogButton(d, IDOK); };
    SPlatformSelection selection = With([](SPlatformSelection& s) { s.m_wRendererId = 12; });
    // Asserted, so that the failure expected below can come only from the validation.
    ASSERT_EQ(SelectPlatform(&selection, nullptr, &m_World), eOK);
    EXPECT_EQ(ValidPlatform(selection.m_wRendererId, selection.m_wAudioId, selection.m_wInputId, selection.m_wNetworkId,
                            m_World.m_pSharedInfos),
              eFAILED);
}

// A plain TEST, because the fixture would install the hook that replaces the window.
TEST(PlatformDialog, WithoutADisplayTheDialogCannotBeShown)
{
    win32_test::Reset(); // no hook: the real window, which needs a display the test programs do not have
    // With a display the real window could open and wait for a user. A variable that is set but
    // empty also skips the test.
    if (getenv("DISPLAY") || getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "a display is there";
    SPlatformSelection selection = EntrySelection();
    testing::internal::CaptureStderr(); // the toolkit's complaint
    EXPECT_EQ(SelectPlatform(&selection, nullptr, nullptr), eFAILED);
    // Ends the capture begun above and drops its text; GoogleTest allows only one stderr capture
    // at a time.
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(SameChoices(selection, EntrySelection()));
}
} // namespace
