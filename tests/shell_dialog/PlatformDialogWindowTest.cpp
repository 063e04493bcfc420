// The platform dialog's window: the GTK 3 window opens on an X server of the test's own and closes with its
// OK button. The window runs in a child process, whose environment carries the leak checker's suppressions
// for what the toolkit keeps until the process ends (GTK, GLib, Pango, fontconfig).
#include "base/Text.h"
#include "engine/core/Modules.h"
#include "engine/world/World.h"
#include "platform/win32/Win32TestHooks.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinUser.h"
#include "shell/SelectPlatform.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace
{
TEST(PlatformDialogWindow, OpensOnTheScreenAndClosesWithOk)
{
    CXvfb server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1); // a desktop whose locale the toolkit would take over
    CHelperProcess child("PlatformDialogWindowChild.Run", "window");
    unsetenv("DISPLAY");
    unsetenv("LC_ALL");
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.ReadLine(30000), "shown VespersSDK - Select platform :");
    // The choices made while the window was up came back from it.
    EXPECT_EQ(child.ReadLine(30000), "result 0 renderer 4 size 1280x1024 ask 0");
    EXPECT_EQ(child.Wait(30000), 0); // its own checks, and its leak check, passed
}

// In the child: the dialog on the X server, worked through its window.
TEST(PlatformDialogWindowChild, Run)
{
    if (!HelperMode())
        GTEST_SKIP() << "runs only as the helper of another test";
    CWorld world;
    for (const SModuleDescriptor* renderer : {&g_RendererDescriptors[2], &g_RendererDescriptors[4]})
        *ModuleRegistry::Add(MODULE_3D, world.m_pSharedInfos) = SModuleEntry{renderer, nullptr, nullptr};
    *ModuleRegistry::Add(MODULE_AUDIO, world.m_pSharedInfos) = SModuleEntry{&g_AudioDescriptors[2], nullptr, nullptr};
    win32_test::SetDialogShownHook([](HWND dialog) {
        HelperReport(("shown " + Utf16ToUtf8(win32_test::GetDialogWindowTitle(dialog))).c_str());
        // The window follows the controls, and the OK button reads the window back.
        SendDlgItemMessageW(dialog, IDC_RENDERER_LIST, CB_SETCURSEL, 1, 0);
        SendDlgItemMessageW(dialog, IDC_RESOLUTION_LIST, CB_SETCURSEL, 17, 0);
        CheckDlgButton(dialog, IDC_DONT_ASK_AGAIN, BST_CHECKED);
        win32_test::ClickDialogButton(dialog, IDOK);
    });
    SPlatformSelection selection{};
    selection.m_bAskMe = 1;
    selection.m_wRendererId = 2;
    selection.m_wAudioId = 2;
    selection.m_wNetworkId = 1;
    selection.m_wWidth = 1024;
    selection.m_wHeight = 768;
    selection.m_nColorDepth = 32;
    const RESULT result = SelectPlatform(&selection, nullptr, &world);
    const std::string line = "result " + std::to_string(result) + " renderer " +
                             std::to_string(selection.m_wRendererId) + " size " + std::to_string(selection.m_wWidth) +
                             "x" + std::to_string(selection.m_wHeight) + " ask " + std::to_string(selection.m_bAskMe);
    HelperReport(line.c_str());
    // The toolkit left the process locale alone: numbers still read and print the C way.
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
    ModuleRegistry::Free(world.m_pSharedInfos);
    win32_test::SetDialogShownHook(nullptr);
}
} // namespace
