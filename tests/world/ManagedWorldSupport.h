// A managed world for the tests: the bare world whose pointer operations write what they receive into the
// shared journal ("down 20 1014", "wheel -0.05").
#pragma once

#include "WorldFakes.h"
#include "engine/world/ManagedWorld.h"
#include "engine/core/Packer.h"
#include "platform/win32/Win32TestHooks.h"
#include "platform/win32/WinUser.h"
#include "tests/support/BareManagedWorld.h"
#include "tests/support/Fake3DEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

class CTestManagedWorld : public CBareManagedWorld
{
  public:
    RESULT OnMouseDown(float x, float y, uint32_t id) override
    {
        return Pointer("down", x, y, id);
    }
    RESULT OnMouseMove(float x, float y, uint32_t id) override
    {
        return Pointer("move", x, y, id);
    }
    RESULT OnMouseReset() override
    {
        Note("reset");
        return eOK;
    }
    RESULT OnMouseUp(float x, float y, uint32_t id) override
    {
        return Pointer("up", x, y, id);
    }
    RESULT OnMouseWheel(float step) override
    {
        char line[32];
        snprintf(line, sizeof line, "wheel %g", static_cast<double>(step));
        Note(line);
        return eOK;
    }

  private:
    static RESULT Pointer(const char* what, float x, float y, uint32_t id)
    {
        char line[64];
        snprintf(line, sizeof line, "%s %g %g%s", what, static_cast<double>(x), static_cast<double>(y),
                 id ? " finger" : "");
        Note(line);
        return eOK;
    }
};

// The fake renderer of the 3D tests (real camera, textures and meshes in memory), noting the device calls
// the managed world makes around activation and the fullscreen switch.
class CRecordingEngine : public CFake3DEngine
{
  public:
    using CFake3DEngine::CFake3DEngine;
    RESULT ReleaseDeviceObjects(uint8_t release) override
    {
        Note("renderer ReleaseDeviceObjects " + std::to_string(release));
        return s_bFailRelease ? eFAILED : CFake3DEngine::ReleaseDeviceObjects(release);
    }
    RESULT SetDisplayMode(HWND window, uint16_t width, uint16_t height, uint8_t fullscreen, uint8_t colorDepth,
                          uint8_t restore) override
    {
        Note("renderer SetDisplayMode " + std::to_string(width) + "x" + std::to_string(height) +
             (fullscreen ? " fullscreen" : " windowed"));
        return CFake3DEngine::SetDisplayMode(window, width, height, fullscreen, colorDepth, restore);
    }
    static inline bool s_bFailRelease = false;
};

inline CEngineObject* CreateRecordingEngine(SSharedInfos* sharedInfos)
{
    return new CRecordingEngine(sharedInfos);
}

// A managed world loaded on the recording renderer, with the game text given and the main packer when one is
// named; its window, when the test makes one, is of a class whose procedure hands every message to the world.
class CLoadedWorldTest : public ::testing::Test
{
  protected:
    static constexpr const char16_t* kClass = u"Grimholt Loaded World Test";

    void SetUp() override
    {
        Journal().clear();
        Behaviour() = SFakeBehaviour{};
        CRecordingEngine::s_bFailRelease = false;
        win32_test::Reset();
        WNDCLASSW wc{};
        wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (auto* world = static_cast<CManagedWorld*>(GetPropW(hwnd, u"pWorld")))
            {
                MSG record{hwnd, message, wParam, lParam, 0, {0, 0}};
                world->OnMessage(&record);
            }
            return DefWindowProcW(hwnd, message, wParam, lParam);
        };
        wc.lpszClassName = kClass;
        ASSERT_NE(RegisterClassW(&wc), 0);
        Send(WM_SYSKEYUP, VK_MENU, 0); // whatever the last test held, Alt+Enter is free again
    }
    void TearDown() override
    {
        m_World.DestroyMainWindow(&m_WindowInfo);
        m_World.Unload();
        win32_test::Reset();
    }

    // Loads the world for a window of width x height on the virtual 1024 x 768.
    RESULT LoadWorld(uint16_t width, uint16_t height, uint32_t orientation = 1, const std::string& gameText = "",
                     const std::u16string& mainPacker = u"",
                     const SModuleDescriptor* renderer = &g_RendererDescriptors[2])
    {
        m_pParam = std::make_unique<CTestParam>(gameText);
        const bool packer = !mainPacker.empty();
        if (m_World.SetParameters(m_pParam.get(), m_pParam.get(), nullptr, packer ? mainPacker.c_str() : nullptr, 0,
                                  packer ? PackerFindEntry : nullptr, nullptr) != eOK)
            return eFAILED;
        *ModuleRegistry::Add(MODULE_3D, m_World.m_pSharedInfos) =
            SModuleEntry{renderer, CreateRecordingEngine, DestroyModule};
        if (ValidPlatform(static_cast<uint16_t>(renderer->m_dwId), 0, 0, 0, m_World.m_pSharedInfos) != eOK)
            return eFAILED;
        return m_World.Load(nullptr, width, height, 32, 0, 0, 1, orientation, u"", 1024, 768);
    }
    CRecordingEngine* Engine() const
    {
        return static_cast<CRecordingEngine*>(m_World.m_p3DEngine);
    }
    // A shown main window of the test's class, as the program entry makes it.
    HWND ShowWindowOfTheWorld(uint8_t fullscreen = 0)
    {
        m_World.SetResourceMode(0x2422, kClass, u"Grimholt", u"", 0);
        EXPECT_EQ(m_World.CreateMainWindow(1024, 768, fullscreen, 0, kClass, u"Grimholt", &m_WindowInfo), eOK);
        m_World.m_pSharedInfos->m_hWnd = m_WindowInfo.m_hWnd;
        m_World.m_pSharedInfos->m_bFullscreen = fullscreen;
        m_World.ShowMainWindow(&m_WindowInfo);
        return m_WindowInfo.m_hWnd;
    }
    // Sends a message to the world as the window procedure does; the world's result.
    RESULT Send(UINT message, WPARAM wParam, LPARAM lParam, HWND hwnd = nullptr)
    {
        MSG record{hwnd, message, wParam, lParam, 0, {0, 0}};
        m_LastMessage = record;
        RESULT result = m_World.OnMessage(&record);
        m_LastMessage = record;
        return result;
    }

    std::unique_ptr<CTestParam> m_pParam;
    CTestManagedWorld m_World;
    SWindowInfo m_WindowInfo{};
    MSG m_LastMessage{}; // the record as the world left it
};
