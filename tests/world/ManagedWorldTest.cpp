// The managed world's part that the program entry uses: its Load scaling, the main window operations and
// the window messages it handles itself; and the game world that stands on it.
#include "ManagedWorldSupport.h"
#include "game/HiddenObjectsWorld.h"
#include "platform/win32/Win32TestHooks.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WindowSurface.h"
#include "tests/support/RuntimeDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr const char16_t* kClass = u"Grimholt Managed Test";

// The window procedure of the program entry, in short: messages go to the attached world.
LRESULT ForwardingWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto* world = static_cast<CManagedWorld*>(GetPropW(hwnd, u"pWorld")))
    {
        MSG record{hwnd, message, wParam, lParam, 0, {0, 0}};
        world->OnMessage(&record);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class CManagedWorldTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Journal().clear();
        Behaviour() = SFakeBehaviour{};
        win32_test::Reset();
        WNDCLASSW wc{};
        wc.lpfnWndProc = ForwardingWndProc;
        wc.lpszClassName = kClass;
        ASSERT_NE(RegisterClassW(&wc), 0);
    }
    void TearDown() override
    {
        m_World.DestroyMainWindow(&m_WindowInfo);
        m_World.Unload();
        win32_test::Reset();
    }

    RESULT LoadWorld(uint16_t width, uint16_t height, uint16_t virtualWidth, uint16_t virtualHeight,
                     const std::string& gameText = "")
    {
        m_pGameParam = std::make_unique<CTestParam>(gameText);
        m_World.SetParameters(m_pGameParam.get(), m_pGameParam.get(), nullptr, nullptr, 0, nullptr, nullptr);
        RegisterFakeModules(m_World.m_pSharedInfos);
        ValidPlatform(2, 2, 0, 1, m_World.m_pSharedInfos);
        return m_World.Load(nullptr, width, height, 32, 0, 0, 1, 1, u"Data\\", virtualWidth, virtualHeight);
    }

    std::unique_ptr<CTestParam> m_pGameParam;
    CTestManagedWorld m_World;
    SWindowInfo m_WindowInfo{};
};

TEST_F(CManagedWorldTest, ConstructionValues)
{
    EXPECT_EQ(m_World.m_dwResourceWord, 0x400u);
    EXPECT_EQ(m_World.m_dwPlatformIndex, 13u);
    EXPECT_EQ(m_World.m_fSpeedFactor, 1.0f);
    EXPECT_EQ(m_World.m_bForceCharsetFont, 0);
    EXPECT_EQ(m_World.m_bIgnoreInput, 0);
    EXPECT_EQ(m_World.m_pWindowInfo, nullptr);
    EXPECT_EQ(m_World.pfOnHostEvent(10, 0), eFAILED);
}

TEST_F(CManagedWorldTest, VirtualSizeScalesTheWindowSize)
{
    ASSERT_EQ(LoadWorld(1280, 960, 1024, 768, "[CAMERA]\nSPEED_FACTOR = 2.5\n"), eOK);
    const SSharedInfos& infos = *m_World.m_pSharedInfos;
    EXPECT_EQ(infos.m_wVirtualWidth, 1024);
    EXPECT_EQ(infos.m_wVirtualHeight, 768);
    EXPECT_EQ(infos.m_wRealWidth, 1280);
    EXPECT_EQ(infos.m_wRealHeight, 960);
    EXPECT_EQ(infos.m_fScaleX, 1.25f);
    EXPECT_EQ(m_World.m_fSpeedFactor, 2.5f);
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "camera SetViewport 0 0 1280 960"), Journal().end());
}

TEST_F(CManagedWorldTest, WithoutAVirtualSizeTheWindowSizeIsUsed)
{
    ASSERT_EQ(LoadWorld(800, 600, 0xFFFF, 0xFFFF), eOK);
    EXPECT_EQ(m_World.m_pSharedInfos->m_wVirtualWidth, 800);
    EXPECT_EQ(m_World.m_pSharedInfos->m_fScaleX, 1.0f);
}

TEST_F(CManagedWorldTest, MainWindowIsTitledAndCarriesTheWorld)
{
    ASSERT_EQ(m_World.CreateMainWindow(640, 480, 0, 0, kClass, u"Grimholt", &m_WindowInfo), eOK);
    HWND hwnd = m_WindowInfo.m_hWnd;
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(GetPropW(hwnd, u"pWorld"), static_cast<CManagedWorld*>(&m_World));
    SWindowPresentInfo info;
    ASSERT_TRUE(GetWindowPresentInfo(hwnd, &info));
    EXPECT_STREQ(SDL_GetWindowTitle(info.m_pWindow), "Grimholt Managed Test - Grimholt");
    EXPECT_EQ(info.m_nClientWidth, 640);
    EXPECT_EQ(info.m_nDestWidth, info.m_nOutputWidth); // windowed: the frame covers the window

    RECT rect = m_World.GetWindowRectForStyle(640, 480, 1, 0);
    EXPECT_EQ(rect.right - rect.left, 640);
    EXPECT_EQ(rect.bottom - rect.top, 480);
}

TEST_F(CManagedWorldTest, FullscreenMainWindowKeepsItsSizeOnTheWholeScreen)
{
    ASSERT_EQ(m_World.CreateMainWindow(640, 480, 1, 0, kClass, u"Grimholt", &m_WindowInfo), eOK);
    SWindowPresentInfo info;
    ASSERT_TRUE(GetWindowPresentInfo(m_WindowInfo.m_hWnd, &info));
    EXPECT_EQ(info.m_nClientWidth, 640);
    EXPECT_EQ(info.m_nClientHeight, 480);
    int width, height;
    ASSERT_TRUE(GetDesktopSize(&width, &height));
    EXPECT_EQ(info.m_nOutputWidth, width);
    EXPECT_EQ(info.m_nOutputHeight, height);
}

TEST_F(CManagedWorldTest, NoWindowIsNoDevice)
{
    EXPECT_EQ(m_World.CreateMainWindow(640, 480, 0, 0, u"No Such Class", u"Grimholt", &m_WindowInfo), eNO_DEVICE);
    EXPECT_EQ(m_World.m_pSharedInfos->m_LastResult, eNO_DEVICE);
    EXPECT_EQ(m_WindowInfo.m_hWnd, nullptr);
}

TEST_F(CManagedWorldTest, CentringMovesOnlyAWindowThatFitsAndIsWindowed)
{
    int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_EQ(m_World.CreateMainWindow(640, 480, 0, 0, kClass, u"G", &m_WindowInfo), eOK);
    ASSERT_EQ(m_World.CenterMainWindow(&m_WindowInfo), eOK);
    RECT rect;
    GetWindowRect(m_WindowInfo.m_hWnd, &rect);
    EXPECT_EQ(rect.left, (screenWidth - 640) / 2);
    EXPECT_EQ(rect.top, (screenHeight - 480) / 2);

    m_World.DestroyMainWindow(&m_WindowInfo);
    ASSERT_EQ(m_World.CreateMainWindow(static_cast<uint16_t>(screenWidth + 1), 100, 0, 0, kClass, u"G", &m_WindowInfo),
              eOK);
    m_World.CenterMainWindow(&m_WindowInfo);
    GetWindowRect(m_WindowInfo.m_hWnd, &rect);
    EXPECT_EQ(rect.left, 0);

    m_World.DestroyMainWindow(&m_WindowInfo);
    ASSERT_EQ(m_World.CreateMainWindow(100, 100, 0, 0, kClass, u"G", &m_WindowInfo), eOK);
    m_World.m_pSharedInfos->m_bFullscreen = 1;
    m_World.CenterMainWindow(&m_WindowInfo);
    GetWindowRect(m_WindowInfo.m_hWnd, &rect);
    EXPECT_EQ(rect.left, 0);
}

TEST_F(CManagedWorldTest, ShownWindowIsRememberedAndFocused)
{
    // As the program entry does it: the window, the world's Load, then the window is shown.
    ASSERT_EQ(m_World.CreateMainWindow(640, 480, 0, 0, kClass, u"G", &m_WindowInfo), eOK);
    ASSERT_EQ(LoadWorld(1024, 768, 0xFFFF, 0xFFFF), eOK);
    ASSERT_EQ(m_World.ShowMainWindow(&m_WindowInfo), eOK);
    EXPECT_EQ(m_World.m_pWindowInfo, &m_WindowInfo);
    EXPECT_EQ(GetFocus(), m_WindowInfo.m_hWnd);
    EXPECT_EQ(m_World.m_pSharedInfos->m_wRealWidth, 640); // the first show's WM_SIZE reached the world
}

TEST_F(CManagedWorldTest, SizeBeforeTheRendererOrWithoutAnAreaChangesNothing)
{
    MSG size{nullptr, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600), 0, {0, 0}};
    m_World.OnMessage(&size); // not loaded yet: no renderer
    EXPECT_EQ(m_World.m_pSharedInfos->m_wRealWidth, 0);
    EXPECT_EQ(m_World.m_pSharedInfos->m_fScaleX, 1.0f);
    ASSERT_EQ(LoadWorld(1024, 768, 0xFFFF, 0xFFFF), eOK);
    for (LPARAM empty : {MAKELPARAM(0, 0), MAKELPARAM(0, 600), MAKELPARAM(800, 0)})
    {
        MSG minimised{nullptr, WM_SIZE, 1 /* SIZE_MINIMIZED */, empty, 0, {0, 0}};
        m_World.OnMessage(&minimised);
        EXPECT_EQ(m_World.m_pSharedInfos->m_wRealWidth, 1024);
        EXPECT_EQ(m_World.m_pSharedInfos->m_fScaleX, 1.0f);
    }
}

TEST_F(CManagedWorldTest, DestroyingTheMainWindowDoesNotQuit)
{
    ASSERT_EQ(m_World.CreateMainWindow(640, 480, 0, 0, kClass, u"G", &m_WindowInfo), eOK);
    HWND hwnd = m_WindowInfo.m_hWnd;
    ASSERT_EQ(m_World.DestroyMainWindow(&m_WindowInfo), eOK);
    EXPECT_EQ(m_WindowInfo.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)); // the world was detached first
}

TEST_F(CManagedWorldTest, DestroyQuitsUnlessTheDisplayIsSwitching)
{
    MSG destroy{nullptr, WM_DESTROY, 0, 0, 0, {0, 0}};
    m_World.m_pSharedInfos->m_bDisplaySwitching = 1;
    EXPECT_EQ(m_World.OnMessage(&destroy), eOK);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    m_World.m_pSharedInfos->m_bDisplaySwitching = 0;
    EXPECT_EQ(m_World.OnMessage(&destroy), eOK);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(CManagedWorldTest, SizeResizesAndOtherMessagesReachTheInputState)
{
    ASSERT_EQ(LoadWorld(1024, 768, 0xFFFF, 0xFFFF), eOK);
    MSG size{nullptr, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600), 0, {0, 0}};
    EXPECT_EQ(m_World.OnMessage(&size), eOK);
    EXPECT_EQ(m_World.m_pSharedInfos->m_wRealWidth, 800);
    EXPECT_EQ(m_World.m_pSharedInfos->m_wRealHeight, 600);
    MSG key{nullptr, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    EXPECT_EQ(m_World.OnMessage(&key), eOK);
    EXPECT_EQ(m_World.m_pSharedInfos->m_KeyDown[1], 1);
}

TEST_F(CManagedWorldTest, ResourceModeStoresNamesAndFolder)
{
    m_World.SetResourceMode(0x2422, u"Vyx Adventure", u"Grimholt", u"Data_full_Win32\\", 0);
    EXPECT_EQ(m_World.m_dwResourceWord, 0x2422u);
    EXPECT_EQ(std::u16string(m_World.m_szClassName), u"Vyx Adventure");
    EXPECT_EQ(std::u16string(m_World.m_szApplicationName), u"Grimholt");
    EXPECT_STREQ(m_World.m_szApplicationNameA, "Grimholt");
    EXPECT_EQ(std::u16string(m_World.m_pSharedInfos->m_szDataFolder), u"Data_full_Win32\\");
    EXPECT_EQ(m_World.m_pSharedInfos->m_nResourceWord, 0);
}

TEST(GameWorld, ReadsNoOptionsButSetsTheResourceMode)
{
    std::unique_ptr<CManagedWorld> world(CreateGameWorld());
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->LoadOptions(u"Grimholt"), eFAILED);
    EXPECT_EQ(world->m_dwResourceWord, 0x2422u);
    EXPECT_EQ(std::u16string(world->m_szClassName), u"Vyx Adventure");
    EXPECT_EQ(std::u16string(world->m_pSharedInfos->m_szDataFolder), u"Data_full_Win32\\");
    EXPECT_EQ(world->m_pSharedInfos->m_nResourceWord, 0);
    MSG key{nullptr, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_EQ(world->OnMessage(&key), eOK); // never a failure: default processing goes on
    EXPECT_EQ(world->m_pSharedInfos->m_KeyDown[75], 1);
    world->Unload();
}
} // namespace
