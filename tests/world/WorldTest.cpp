// CWorld: construction, parameters, module loading with its failures, render settings, input state over
// frames, the frame itself, resizing and release.
#include "engine/world/World.h"
#include "WorldFakes.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/Packer.h"
#include "base/Text.h"
#include "platform/win32/KernelTestHooks.h"
#include "platform/win32/Win32TestHooks.h"
#include "platform/win32/WinUser.h"
#include "tests/support/RuntimeDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class CRenderingWorld : public CWorld
{
  public:
    RESULT Render() override
    {
        Note("world Render");
        return eOK;
    }
    RESULT Update() override
    {
        Note("world Update");
        return m_bUpdateFails ? eFAILED : CWorld::Update();
    }
    bool m_bUpdateFails = false;
};

class CWorldTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Journal().clear();
        Behaviour() = SFakeBehaviour{};
        win32_test::Reset();
        kernel_test::SetPerformanceCounter(&m_nCounter, 30);
    }
    void TearDown() override
    {
        m_World.Unload();
        kernel_test::SetPerformanceCounter(nullptr, 0);
        win32_test::Reset();
    }

    // Registers the fakes, chooses them and loads the world at 1024 x 768.
    RESULT LoadWorld(const std::string& engineText = "", bool withInput = false, uint16_t rendererId = 2)
    {
        m_pEngineParam = std::make_unique<CTestParam>(engineText);
        m_World.SetParameters(m_pEngineParam.get(), m_pEngineParam.get(), nullptr, nullptr, 0, nullptr, nullptr);
        RegisterFakeModules(m_World.m_pSharedInfos, withInput);
        if (ValidPlatform(rendererId, 2, withInput ? 1 : 0, 1, m_World.m_pSharedInfos) != eOK)
            return eFAILED;
        Journal().clear();
        return m_World.Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, u"Data\\", 0xFFFF, 0xFFFF);
    }

    RESULT Message(UINT message, WPARAM wParam, LPARAM lParam = 0, HWND hwnd = nullptr)
    {
        MSG msg{hwnd, message, wParam, lParam, 0, {0, 0}};
        return m_World.OnMessage(&msg);
    }

    SSharedInfos& Infos()
    {
        return *m_World.m_pSharedInfos;
    }

    LONGLONG m_nCounter = 1000;
    std::unique_ptr<CTestParam> m_pEngineParam;
    CRenderingWorld m_World;
};

TEST_F(CWorldTest, ConstructionGivesAZeroedRecordWithItsFewWords)
{
    SSharedInfos expected;
    InitSharedInfos(expected);
    expected.m_pWorld = &m_World;
    EXPECT_EQ(memcmp(&expected, &Infos(), sizeof expected), 0);
    EXPECT_EQ(Infos().m_fScaleX, 1.0f);
    EXPECT_EQ(Infos().m_dwEngineWord, 0x30000u);
    EXPECT_EQ(Infos().m_nResourceWord, -1);
    EXPECT_EQ(m_World.m_p3DEngine, nullptr);
    EXPECT_EQ(m_World.m_pTimerFactor, nullptr);
    EXPECT_FALSE(m_World.WasLoaded());
}

TEST_F(CWorldTest, MissingMainPackerIsReportedWithItsPath)
{
    CTestParam param("");
    EXPECT_EQ(m_World.SetParameters(&param, &param, nullptr, u"Nowhere\\Grimholt_full_Win32.pak", 0, PackerFindEntry,
                                    u"log.txt"),
              ePACKER_NOT_FOUND);
    EXPECT_EQ(Infos().m_LastResult, ePACKER_NOT_FOUND);
    EXPECT_EQ(std::u16string(Infos().m_szErrorText), u"Missing file: Nowhere\\Grimholt_full_Win32.pak");
    EXPECT_EQ(std::u16string(Infos().m_szLogPath), u"log.txt");

    // Without a packer callback the packer is not opened at all.
    CWorld other;
    EXPECT_EQ(other.SetParameters(&param, &param, nullptr, u"Nowhere.pak", 0, nullptr, nullptr), eOK);
}

TEST_F(CWorldTest, AFolderOrAFifoInThePlaceOfTheMainPackerIsAMissingFile)
{
    char folder[] = "/tmp/grim-packer-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = std::string(folder) + "/folder.pak", fifo = std::string(folder) + "/fifo.pak";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CTestParam param("");
    for (const std::string& path : {dir, fifo})
    {
        CWorld world;
        const std::u16string packer = Utf8ToUtf16(path);
        EXPECT_EQ(world.SetParameters(&param, &param, nullptr, packer.c_str(), 0, PackerFindEntry, nullptr),
                  ePACKER_NOT_FOUND)
            << path;
        EXPECT_EQ(std::u16string(world.m_pSharedInfos->m_szErrorText), u"Missing file: " + packer);
        EXPECT_EQ(world.m_pSharedInfos->m_MainPacker.m_pFile, nullptr);
    }
    unlink(fifo.c_str());
    rmdir(dir.c_str());
    rmdir(folder);
}

TEST_F(CWorldTest, OpenMainPackerIsClosedByUnload)
{
    char path[] = "/tmp/grim-packer-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    CTestParam param("");
    std::u16string packer = Utf8ToUtf16(path);
    ASSERT_EQ(m_World.SetParameters(&param, &param, nullptr, packer.c_str(), 0, PackerFindEntry, nullptr), eOK);
    EXPECT_NE(Infos().m_MainPacker.m_pFile, nullptr);
    EXPECT_EQ(m_World.Unload(), eOK);
    EXPECT_EQ(Infos().m_MainPacker.m_pFile, nullptr);
    unlink(path);
}

TEST_F(CWorldTest, LoadStartsTheRendererThenTheModulesThenTheCamera)
{
    ASSERT_EQ(LoadWorld("[GAMMA_CORRECTION]\nGAMMA_CORRECTION_ENABLE = 1\n"), eOK);
    std::vector<std::string> expected{"renderer created",
                                      "renderer Load",
                                      "audio Load",
                                      "network Load",
                                      "renderer FogingInit",
                                      "renderer PointSpriteInit",
                                      "renderer LightingInit -1",
                                      "camera ApplyGammaRamp",
                                      "camera ResetView",
                                      "camera SetOrientation 1",
                                      "camera SetViewport 0 0 1024 768"};
    EXPECT_EQ(Journal(), expected);
    EXPECT_TRUE(m_World.WasLoaded());
    EXPECT_EQ(Infos().m_nRenderMode, 1);
    EXPECT_EQ(Infos().m_wRealWidth, 1024);
    EXPECT_EQ(Infos().m_nColorDepth, 32);
    EXPECT_NE(Infos().m_p3DMath, nullptr);
    EXPECT_NE(Infos().m_pTimerFactor, nullptr);
    EXPECT_EQ(Infos().m_pRegistry[MODULE_3D], nullptr); // freed once the platform was chosen
}

struct SLoadFailureCase
{
    const char* m_szName;
    std::function<void()> m_Arrange;
    bool m_bWithInput;
    RESULT m_Expected;
    RESULT m_ExpectedLastResult;
    const char16_t* m_szExpectedText;
};

void PrintTo(const SLoadFailureCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

class CWorldLoadFailureTest : public CWorldTest, public ::testing::WithParamInterface<SLoadFailureCase>
{
};

TEST_P(CWorldLoadFailureTest, StopsWithItsCode)
{
    const SLoadFailureCase& c = GetParam();
    c.m_Arrange();
    EXPECT_EQ(LoadWorld("", c.m_bWithInput), c.m_Expected);
    EXPECT_EQ(Infos().m_LastResult, c.m_ExpectedLastResult);
    EXPECT_EQ(std::u16string(Infos().m_szErrorText), c.m_szExpectedText);
    // What was made before the failure stays until Unload, which releases it (the leak checker watches).
}

const SLoadFailureCase kLoadFailures[] = {
    {"RendererCreateGivesNull", [] { Behaviour().m_bCreateReturnsNull[MODULE_3D] = true; }, false, eOUT_OF_MEMORY,
     eOUT_OF_MEMORY, u""},
    {"AudioCreateGivesNull", [] { Behaviour().m_bCreateReturnsNull[MODULE_AUDIO] = true; }, false, eFAILED, eOK, u""},
    {"InputCreateGivesNull", [] { Behaviour().m_bCreateReturnsNull[MODULE_INPUT] = true; }, true, eFAILED, eOK, u""},
    {"NetworkCreateGivesNull", [] { Behaviour().m_bCreateReturnsNull[MODULE_NETWORK] = true; }, false, eFAILED, eOK,
     u""},
    {"RendererLoadFails", [] { Behaviour().m_bRendererLoadFails = true; }, false, eFAILED, eOK, u""},
    {"FogingInitFails", [] { Behaviour().m_bFogFails = true; }, false, eFAILED, eOK, u""},
    {"PointSpriteInitFails", [] { Behaviour().m_bPointSpriteFails = true; }, false, eFAILED, eOK, u""},
    {"LightingInitFails", [] { Behaviour().m_bLightingFails = true; }, false, eFAILED, eOK, u""},
};
INSTANTIATE_TEST_SUITE_P(Load, CWorldLoadFailureTest, ::testing::ValuesIn(kLoadFailures),
                         [](const ::testing::TestParamInfo<SLoadFailureCase>& info) { return info.param.m_szName; });

TEST_F(CWorldTest, LoadWithoutARendererIsNotRegistered)
{
    m_pEngineParam = std::make_unique<CTestParam>("");
    m_World.SetParameters(m_pEngineParam.get(), m_pEngineParam.get(), nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(m_World.Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, u"", 0xFFFF, 0xFFFF), eNOT_REGISTERED);
    EXPECT_EQ(Infos().m_LastResult, eNOT_REGISTERED);
    EXPECT_EQ(std::u16string(Infos().m_szErrorText), u"The main module is not correctly registered");
}

TEST_F(CWorldTest, ModuleThatCannotStartIsDroppedAndLoadingGoesOn)
{
    Behaviour().m_bAudioLoadFails = true;
    Behaviour().m_bInputLoadFails = true;
    ASSERT_EQ(LoadWorld("", true), eOK);
    EXPECT_EQ(m_World.m_pAudioEngine, nullptr);
    EXPECT_EQ(m_World.m_pInputEngine, nullptr);
    EXPECT_NE(m_World.m_pNetworkEngine, nullptr);
    std::vector<std::string> expected{"renderer created", "renderer Load",      "audio Load",   "audio Unload",
                                      "audio destroyed",  "input Load",         "input Unload", "input destroyed",
                                      "network Load",     "renderer FogingInit"};
    ASSERT_GE(Journal().size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(Journal().begin(), Journal().begin() + expected.size()), expected);
    // The last device's text stays in the record, and the world knows it for a warning.
    EXPECT_EQ(std::u16string(Infos().m_szErrorText), u"No input device was found");
    EXPECT_TRUE(m_World.IsModuleWarning(Infos().m_szErrorText));
    EXPECT_FALSE(m_World.IsModuleWarning(u"Missing file: x"));
}

TEST_F(CWorldTest, NetworkThatCannotStartIsDroppedWithItsWarning)
{
    Behaviour().m_bNetworkLoadFails = true;
    ASSERT_EQ(LoadWorld(), eOK);
    EXPECT_EQ(m_World.m_pNetworkEngine, nullptr);
    EXPECT_EQ(std::u16string(Infos().m_szErrorText), u"No network device was found");
}

TEST_F(CWorldTest, EngineTextWithoutFogEnableRequestsFog)
{
    ASSERT_EQ(LoadWorld("[FOG]\nFOG_START = 5\n"), eOK);
    EXPECT_EQ(Infos().m_Fog.m_bEnabled, 1);
    EXPECT_EQ(Infos().m_Fog.m_bCurrent, 1);
    EXPECT_EQ(Infos().m_Fog.m_fStart, 5.0f);
    EXPECT_EQ(Infos().m_Fog.m_fEnd, 2000.0f);
}

TEST_F(CWorldTest, ColoursArePackedAlphaRedGreenBlue)
{
    ASSERT_EQ(LoadWorld("[FOG]\nFOG_COLOR_A = 1\nFOG_COLOR_R = 2\nFOG_COLOR_G = 3\nFOG_COLOR_B = 4\n"
                        "[TEXT]\nCOLOR_TEXT_A = 255\nCOLOR_TEXT_B = 16\n"),
              eOK);
    EXPECT_EQ(Infos().m_Fog.m_dwColor, 0x01020304u);
    EXPECT_EQ(Infos().m_dwTextColor, 0xFF00FF10u);    // the keys given, the defaults for the others
    EXPECT_EQ(Infos().m_dwClearColor, 0x00969696u);   // 0, 150, 150, 150
    EXPECT_EQ(Infos().m_dwAmbientColor, 0x007F7F7Fu); // 0, 127, 127, 127
    EXPECT_EQ(Infos().m_dwWireframeColor, 0x00009600u);
}

TEST_F(CWorldTest, SavedFogCopyPrecedesItsLastThreeFields)
{
    ASSERT_EQ(LoadWorld("[FOG]\nFOG_ENABLE = 0\nFOG_DENSITY = 0.5\n"), eOK);
    const SFogInfos& fog = Infos().m_Fog;
    const SFogInfos& saved = Infos().m_SavedFog;
    EXPECT_EQ(fog.m_bTableFog, 1);
    EXPECT_EQ(fog.m_dwMode, 0u);
    EXPECT_EQ(fog.m_bFlag, 1);
    EXPECT_EQ(saved.m_bTableFog, 0);
    EXPECT_EQ(saved.m_dwMode, 0u);
    EXPECT_EQ(saved.m_bFlag, 0);
    EXPECT_EQ(saved.m_bEnabled, 0);
    EXPECT_EQ(saved.m_fDensity, 0.5f);
    EXPECT_EQ(saved.m_dwColor, 0xFFD4DDEEu);
}

TEST_F(CWorldTest, LightsSwitchesAndSpritesFromTheBuiltInText)
{
    std::string_view text = BuiltinEngineParamText();
    ASSERT_EQ(LoadWorld(std::string(text)), eOK);
    const SLightInfos& light = Infos().m_Lights[0];
    EXPECT_EQ(light.m_dwType, 1u); // the value carries a comment after it
    EXPECT_EQ(light.m_fPosZ, -5000.0f);
    EXPECT_EQ(light.m_fDiffuse, 2.0f);
    EXPECT_EQ(Infos().m_Lights[1].m_bEnabled, 0);
    EXPECT_EQ(Infos().m_Lights[1].m_bCurrent, 0);
    EXPECT_EQ(memcmp(&Infos().m_SavedLights, &Infos().m_Lights, sizeof Infos().m_Lights), 0);
    EXPECT_EQ(Infos().m_Fog.m_bEnabled, 0);
    EXPECT_EQ(Infos().m_bTextOverlay, 1);
    EXPECT_EQ(Infos().m_fPointSpriteMax, 10.0f);
    EXPECT_EQ(Infos().m_Lighting.m_bParam, 1);
    EXPECT_EQ(Infos().m_StencilShadow.m_bCurrent, 1);
    EXPECT_EQ(Infos().m_AlwaysOn.m_bCurrent, 1);
    EXPECT_EQ(Infos().m_AlwaysOn.m_bParam, 1);
    EXPECT_EQ(Infos().m_dwGammaLevel, 128u);
    EXPECT_EQ(Infos().m_fFov, 45.0f);
}

TEST_F(CWorldTest, KeyTableMapsVirtualKeysToKeyIndices)
{
    const std::pair<uint32_t, uint8_t> cases[] = {
        {VK_ESCAPE, 1},   {VK_F1, 2},       {VK_F12, 13},     {VK_SHIFT, 16},  {VK_SPACE, 20},
        {VK_RETURN, 26},  {VK_LEFT, 37},    {VK_DECIMAL, 44}, {'0', 45},       {'9', 54},
        {VK_NUMPAD9, 64}, {VK_OEM_102, 66}, {VK_OEM_8, 74},   {'A', 75},       {'Z', 100},
        {VK_MENU, 0},     {VK_LSHIFT, 0},   {0x100, 0},       {0xFFFFFFFF, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyIndexFromVirtualKey(c.first), c.second) << std::hex << c.first;
}

TEST_F(CWorldTest, KeyPressAndReleaseWithinOneFrameLeaveBothEdges)
{
    ASSERT_EQ(LoadWorld(), eOK);
    EXPECT_EQ(Message(WM_KEYDOWN, 'A'), eFAILED);
    Message(WM_KEYUP, 'A');
    EXPECT_EQ(Infos().m_KeyPressed[75], 1);
    EXPECT_EQ(Infos().m_KeyReleased[75], 1);
    EXPECT_EQ(Infos().m_KeyDown[75], 0);
    EXPECT_EQ(Infos().m_nKeyDownCount, 1);
    EXPECT_EQ(Infos().m_nKeyUpCount, 1);
    ASSERT_EQ(m_World.Frame(), eOK);
    EXPECT_EQ(Infos().m_KeyPressed[75], 0);
    EXPECT_EQ(Infos().m_KeyReleased[75], 0);
    EXPECT_EQ(Infos().m_nKeyDownCount, 0);
    EXPECT_EQ(Infos().m_nKeyUpCount, 0);
}

TEST_F(CWorldTest, KeyUpWithoutKeyDownCountsButSetsNoEdge)
{
    ASSERT_EQ(LoadWorld(), eOK);
    Message(WM_KEYUP, VK_SPACE);
    EXPECT_EQ(Infos().m_nKeyUpCount, 1);
    EXPECT_EQ(Infos().m_KeyReleased[20], 0);
}

TEST_F(CWorldTest, KeyCountsWrapAtEightBitsAndUntrackedKeysUseEntryZero)
{
    ASSERT_EQ(LoadWorld(), eOK);
    for (int i = 0; i < 257; ++i)
        Message(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(Infos().m_nKeyDownCount, 1);
    Message(WM_KEYDOWN, VK_MENU);
    EXPECT_EQ(Infos().m_KeyDown[0], 1);
    EXPECT_EQ(Infos().m_nKeyDownCount, 2);
    // A code beyond the table names no key at all: nothing changes.
    Message(WM_KEYDOWN, 0x100 + 'A');
    Message(WM_KEYUP, 0x10000);
    EXPECT_EQ(Infos().m_nKeyDownCount, 2);
    EXPECT_EQ(Infos().m_nKeyUpCount, 0);
    EXPECT_EQ(Infos().m_KeyDown[75], 0);
}

TEST_F(CWorldTest, KeysGoToTheInputModuleWhenThereIsOne)
{
    ASSERT_EQ(LoadWorld("", true), eOK);
    Message(WM_KEYDOWN, 'A');
    EXPECT_EQ(Infos().m_nKeyDownCount, 0);
    Message(WM_CHAR, 0x1F600); // characters still arrive: the low 16 bits
    EXPECT_EQ(Infos().m_wLastChar, 0xF600);
}

TEST_F(CWorldTest, CaptureLastsUntilTheLastButtonIsReleased)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"Grimholt World Test";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND hwnd =
        CreateWindowExW(0, wc.lpszClassName, u"w", 0x06CA0000, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_EQ(LoadWorld(), eOK);
    Message(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20), hwnd);
    EXPECT_EQ(GetCapture(), hwnd);
    EXPECT_EQ(Infos().m_fMousePressX, 10.0f);
    EXPECT_EQ(Infos().m_fMousePressY, 20.0f);
    Message(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(30, 40), hwnd);
    EXPECT_EQ(Infos().m_fMouseX, 10.0f); // the right button does not move the pointer
    Message(WM_LBUTTONUP, MK_RBUTTON, MAKELPARAM(30, 40), hwnd);
    EXPECT_EQ(GetCapture(), hwnd);
    EXPECT_EQ(Infos().m_MouseReleased[0], 1);
    EXPECT_EQ(Infos().m_MouseDown[0], 0);
    EXPECT_EQ(Infos().m_MouseDown[2], 1);
    Message(WM_RBUTTONUP, 0, MAKELPARAM(30, 40), hwnd);
    EXPECT_EQ(GetCapture(), nullptr);
    // A release of a button that was not held sets no edge.
    m_World.Frame();
    Message(WM_MBUTTONUP, 0, 0, hwnd);
    EXPECT_EQ(Infos().m_MouseReleased[1], 0);
}

TEST_F(CWorldTest, MousePositionIsTheUnsignedWordsOfLParam)
{
    ASSERT_EQ(LoadWorld(), eOK);
    Message(WM_MOUSEMOVE, 0, MAKELPARAM(0xFFFB, 700));
    EXPECT_EQ(Infos().m_fMouseX, 65531.0f);
    EXPECT_EQ(Infos().m_fMouseY, 700.0f);
}

TEST_F(CWorldTest, FrameDrawsBetweenBeginAndEndScene)
{
    ASSERT_EQ(LoadWorld(), eOK);
    Journal().clear();
    m_nCounter += 2;
    ASSERT_EQ(m_World.Frame(), eOK);
    std::vector<std::string> expected{"world Update", "camera UpdateView", "renderer BeginScene", "world Render",
                                      "renderer EndScene"};
    EXPECT_EQ(Journal(), expected);
    EXPECT_EQ(Infos().m_dFrameDelta, 2.0);
}

TEST_F(CWorldTest, MinimisedFrameOnlyAdvancesTheClock)
{
    ASSERT_EQ(LoadWorld(), eOK);
    Message(WM_KEYDOWN, 'A');
    Infos().m_bMinimized = 1;
    Journal().clear();
    m_nCounter += 3;
    ASSERT_EQ(m_World.Frame(), eOK);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(Infos().m_dFrameDelta, 3.0);
    EXPECT_EQ(Infos().m_KeyPressed[75], 1); // the edges wait for a real frame
}

TEST_F(CWorldTest, FailedUpdateFailsTheFrameAndKeepsTheEdges)
{
    ASSERT_EQ(LoadWorld(), eOK);
    Message(WM_KEYDOWN, 'A');
    m_World.m_bUpdateFails = true;
    Journal().clear();
    EXPECT_EQ(m_World.Frame(), eFAILED);
    EXPECT_EQ(Journal(), std::vector<std::string>{"world Update"});
    EXPECT_EQ(Infos().m_KeyPressed[75], 1);
}

TEST_F(CWorldTest, FailedBeginSceneSkipsDrawingButEndsTheFrame)
{
    ASSERT_EQ(LoadWorld(), eOK);
    Message(WM_KEYDOWN, 'A');
    Behaviour().m_bBeginSceneFails = true;
    Journal().clear();
    EXPECT_EQ(m_World.Frame(), eOK);
    std::vector<std::string> expected{"world Update", "camera UpdateView", "renderer BeginScene"};
    EXPECT_EQ(Journal(), expected);
    EXPECT_EQ(Infos().m_KeyPressed[75], 0);
}

TEST_F(CWorldTest, NothingIsDrawnBeforeRenderingIsOn)
{
    ASSERT_EQ(LoadWorld(), eOK);
    Infos().m_nRenderMode = 0;
    Journal().clear();
    EXPECT_EQ(m_World.Frame(), eOK);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"world Update", "camera UpdateView"}));
}

TEST_F(CWorldTest, ResizeSetsRealSizeScalesAndViewport)
{
    ASSERT_EQ(LoadWorld(), eOK);
    Journal().clear();
    EXPECT_EQ(m_World.OnResize(1280, 960), eOK);
    EXPECT_EQ(Infos().m_wRealWidth, 1280);
    EXPECT_EQ(Infos().m_wRealHeight, 960);
    EXPECT_EQ(Infos().m_fScaleX, 1.25f);
    EXPECT_EQ(Infos().m_fScaleY, 1.25f);
    EXPECT_EQ(Infos().m_fScaleZ, 1.0f);
    EXPECT_EQ(Journal(), std::vector<std::string>{"camera SetViewport 0 0 1280 960"});
    EXPECT_EQ(Infos().m_nRenderMode, 1);
    Infos().m_nRenderMode = 0;
    m_World.OnResize(1024, 768);
    EXPECT_EQ(Infos().m_nRenderMode, 2);
}

TEST_F(CWorldTest, UnloadReleasesTheModulesInCreationOrder)
{
    ASSERT_EQ(LoadWorld("", true), eOK);
    Journal().clear();
    EXPECT_EQ(m_World.Unload(), eOK);
    std::vector<std::string> expected{"renderer Unload", "renderer destroyed", "audio Unload",   "audio destroyed",
                                      "input Unload",    "input destroyed",    "network Unload", "network destroyed"};
    EXPECT_EQ(Journal(), expected);
    EXPECT_EQ(m_World.m_p3DEngine, nullptr);
    EXPECT_EQ(Infos().m_p3DMath, nullptr);
    EXPECT_EQ(Infos().m_pTimerFactor, nullptr);
    EXPECT_EQ(m_World.Unload(), eOK); // a second Unload finds nothing left
}

TEST_F(CWorldTest, UnloadFreesARegistryThatWasNeverValidated)
{
    RegisterFakeModules(m_World.m_pSharedInfos);
    EXPECT_EQ(m_World.Unload(), eOK);
    for (SModuleEntry** row : Infos().m_pRegistry)
        EXPECT_EQ(row, nullptr);
}
} // namespace
