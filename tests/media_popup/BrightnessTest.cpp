// Display gamma over a faked platform ramp: the level-to-ramp table, what each operation reports when the
// display takes or refuses ramps, and the desktop ramp coming back when the process ends without
// restoring it.
#include "tests/media_popup/MediaPopupSupport.h"
#include "tests/support/HelperProcess.h"

#include "engine/media/BrightnessManager.h"
#include "platform/win32/Win32TestHooks.h"
#include "platform/win32/WinUser.h"

#include <csignal>
#include <cstring>

namespace
{
// The display the hooks stand for: its ramp, whether it refuses reads or writes, and every ramp written.
struct SFakeDisplay
{
    SBrightnessRamp m_Ramp;
    bool m_bRefuseGet = false;
    bool m_bRefuseSet = false;
    std::vector<SBrightnessRamp> m_Written;
};
SFakeDisplay g_Display;

BOOL FakeGet(HDC, LPVOID ramp)
{
    if (g_Display.m_bRefuseGet)
        return FALSE;
    memcpy(ramp, &g_Display.m_Ramp, sizeof(SBrightnessRamp));
    return TRUE;
}

BOOL FakeSet(HDC, LPVOID ramp)
{
    if (g_Display.m_bRefuseSet)
        return FALSE;
    memcpy(&g_Display.m_Ramp, ramp, sizeof(SBrightnessRamp));
    g_Display.m_Written.push_back(g_Display.m_Ramp);
    if (HelperMode())
        HelperReport(("set " + std::to_string(g_Display.m_Ramp.m_wRed[255])).c_str());
    return TRUE;
}

// A desktop ramp no level produces: entry i = 100 i (entry 255 = 25500).
void SetDesktopRamp()
{
    for (int i = 0; i < 256; ++i)
        g_Display.m_Ramp.m_wRed[i] = g_Display.m_Ramp.m_wGreen[i] = g_Display.m_Ramp.m_wBlue[i] = uint16_t(i * 100);
}

class Brightness : public CMediaWorldTest
{
  protected:
    void SetUp() override
    {
        CMediaWorldTest::SetUp();
        g_Display = SFakeDisplay{};
        SetDesktopRamp();
        win32_test::SetGammaRampHooks(FakeGet, FakeSet);
    }
    void TearDown() override
    {
        g_Display.m_bRefuseSet = false;
        m_Manager.RestoreRamp(); // no ramp of ours is left for the exit to find
        win32_test::SetGammaRampHooks(nullptr, nullptr);
        CMediaWorldTest::TearDown();
    }
    CBrightnessManager m_Manager{m_World.m_pSharedInfos};
};

TEST(BrightnessRamp, LevelGivesALinearRampCappedAtTheTop)
{
    struct SCase
    {
        uint16_t m_wLevel;
        uint32_t m_nEntry;
        uint16_t m_wValue;
    };
    const SCase cases[] = {
        {127, 0, 0},        {127, 1, 255},      {127, 2, 510},   {127, 255, 65025}, {255, 171, 65493},
        {255, 172, 0xFFFF}, {255, 255, 0xFFFF}, {0, 255, 32640}, {0, 1, 128},       {300, 172, 0xFFFF},
    };
    for (const SCase& c : cases)
    {
        SBrightnessRamp ramp;
        ComputeBrightnessRamp(c.m_wLevel, &ramp);
        EXPECT_EQ(ramp.m_wRed[c.m_nEntry], c.m_wValue) << "level " << c.m_wLevel << " entry " << c.m_nEntry;
        EXPECT_EQ(ramp.m_wGreen[c.m_nEntry], c.m_wValue);
        EXPECT_EQ(ramp.m_wBlue[c.m_nEntry], c.m_wValue);
    }
}

TEST_F(Brightness, SetLevelStoresTheLevelAndReportsWhetherTheDisplayTookIt)
{
    EXPECT_EQ(m_Manager.SetLevel(300), eOK);
    EXPECT_EQ(m_Manager.m_wLevel, 255);
    EXPECT_EQ(g_Display.m_Ramp.m_wRed[172], 0xFFFF);

    EXPECT_EQ(m_Manager.SetLevel(100), eOK);
    g_Display.m_Written.clear();
    EXPECT_EQ(m_Manager.SetLevel(kBrightnessKeepLevel), eOK) << "0xFFFF re-applies the stored level";
    EXPECT_EQ(m_Manager.m_wLevel, 100);
    ASSERT_EQ(g_Display.m_Written.size(), 1u);
    EXPECT_EQ(g_Display.m_Written[0].m_wBlue[255], 255 * 228);

    g_Display.m_bRefuseSet = true;
    EXPECT_EQ(m_Manager.SetLevel(20), eFAILED) << "a refused ramp is a failure";
    EXPECT_EQ(m_Manager.m_wLevel, 20) << "the level is kept for a later focus";
}

TEST_F(Brightness, EveryOperationFailsOffWin32AndLeavesTheDisplayAlone)
{
    m_World.m_dwPlatformIndex = PLATFORM_NONE;
    EXPECT_EQ(m_Manager.SaveRamp(), eFAILED);
    EXPECT_EQ(m_Manager.SetLevel(200), eFAILED);
    EXPECT_EQ(m_Manager.m_wLevel, 200);
    EXPECT_EQ(m_Manager.RestoreRamp(), eFAILED);
    EXPECT_TRUE(g_Display.m_Written.empty());
}

TEST_F(Brightness, SaveAndRestoreTheDesktopRamp)
{
    EXPECT_EQ(m_Manager.RestoreRamp(), eFAILED) << "nothing saved yet";
    EXPECT_TRUE(g_Display.m_Written.empty());

    EXPECT_EQ(m_Manager.SaveRamp(), eOK);
    EXPECT_EQ(m_Manager.m_bSaved, 1);
    EXPECT_EQ(m_Manager.m_SavedRamp.m_wGreen[255], 25500);
    EXPECT_EQ(m_Manager.SetLevel(0), eOK);
    EXPECT_EQ(g_Display.m_Ramp.m_wGreen[255], 32640);
    EXPECT_EQ(m_Manager.RestoreRamp(), eOK);
    EXPECT_EQ(g_Display.m_Ramp.m_wGreen[255], 25500);

    // A later read the display refuses keeps the ramp saved before.
    g_Display.m_bRefuseGet = true;
    EXPECT_EQ(m_Manager.SaveRamp(), eOK);
    EXPECT_EQ(m_Manager.m_SavedRamp.m_wGreen[255], 25500);
    g_Display.m_bRefuseSet = true;
    EXPECT_EQ(m_Manager.RestoreRamp(), eFAILED);
}

TEST_F(Brightness, DisplayThatRefusesEveryRampStillLetsTheWorldRun)
{
    g_Display.m_bRefuseGet = g_Display.m_bRefuseSet = true;
    EXPECT_EQ(m_Manager.SaveRamp(), eFAILED);
    EXPECT_EQ(m_Manager.Save(), eOK) << "the load step does not fail";
    EXPECT_EQ(m_Manager.SetLevel(kBrightnessKeepLevel), eFAILED);
    EXPECT_EQ(m_Manager.RestoreRamp(), eFAILED);
    EXPECT_EQ(m_Manager.Restore(), eOK);

    m_World.m_pBrightnessManager = &m_Manager;
    MSG focus{nullptr, WM_SETFOCUS, 0, 0, 0, {0, 0}};
    EXPECT_EQ(m_World.OnMessage(&focus), eOK);
    MSG lost{nullptr, WM_KILLFOCUS, 0, 0, 0, {0, 0}};
    EXPECT_EQ(m_World.OnMessage(&lost), eOK);
    m_World.m_pBrightnessManager = nullptr;
}

TEST_F(Brightness, FocusReappliesTheLevelAndLosingItRestoresTheDesktop)
{
    m_World.m_pBrightnessManager = &m_Manager;
    ASSERT_EQ(m_Manager.Save(), eOK);
    m_Manager.m_wLevel = 255;
    MSG focus{nullptr, WM_SETFOCUS, 0, 0, 0, {0, 0}};
    m_World.OnMessage(&focus);
    EXPECT_EQ(g_Display.m_Ramp.m_wRed[255], 0xFFFF);
    MSG lost{nullptr, WM_KILLFOCUS, 0, 0, 0, {0, 0}};
    m_World.OnMessage(&lost);
    EXPECT_EQ(g_Display.m_Ramp.m_wRed[255], 25500);
    m_World.m_pBrightnessManager = nullptr;
}

// In a child process: a ramp of ours on the display, then the way out the mode names. The fake display
// reports every ramp written, so the parent sees whether the desktop one came back.
TEST(BrightnessHelper, Run)
{
    const char* mode = HelperMode();
    if (!mode)
        GTEST_SKIP() << "run by BrightnessExit";
    CBareManagedWorld world;
    world.m_dwPlatformIndex = PLATFORM_WIN32;
    SetDesktopRamp();
    win32_test::SetGammaRampHooks(FakeGet, FakeSet);
    CBrightnessManager manager(world.m_pSharedInfos);
    manager.SaveRamp();
    manager.SetLevel(255);
    const std::string how = mode;
    if (how == "exit")
        exit(3);
    if (how == "restored")
    {
        manager.RestoreRamp();
        exit(0);
    }
    if (how == "abort")
        abort();
    if (how == "terminate")
        raise(SIGTERM);
    if (how == "trap")
        __builtin_trap(); // a fault of the processor: it happens again once the handler returns
    HelperReport("still running");
}

TEST(BrightnessExit, DesktopRampComesBackHoweverTheProcessEnds)
{
    // Our ramp (entry 255 at 65535), then the desktop's (25500) exactly once.
    const std::vector<std::string> expected = {"set 65535", "set 25500"};
    for (const char* mode : {"exit", "abort", "terminate", "trap", "restored"})
    {
        SCOPED_TRACE(mode);
        CHelperProcess child("BrightnessHelper.Run", mode);
        ASSERT_TRUE(child.Started());
        std::vector<std::string> lines;
        for (std::string line = child.ReadLine(); !line.empty(); line = child.ReadLine())
            lines.push_back(line);
        EXPECT_EQ(lines, expected);
        child.Wait();
    }
}
} // namespace
