// The flashlight: its ring, light and mask, the state table with the mask's alpha byte on the frames where
// the state changes, the reach of a press, the idle time and the held button, the play area beside the
// menubar and above the toolbar; and the borders' ring and colour.
#include "ScreenTestSupport.h"

#include "engine/3d/3DObject.h"
#include "game/Level.h"
#include "game/interface/Borders.h"
#include "game/interface/Flashlight.h"
#include "game/interface/Toolbar.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

using namespace screens_test;

namespace
{
// A level that hides the HUD (the menubar) or the toolbar when told.
class CShowingLevel : public CLevel
{
  public:
    using CLevel::CLevel;
    bool IsHudHidden() override
    {
        return m_bHudHidden;
    }
    bool IsToolbarHidden() override
    {
        return m_bToolbarHidden;
    }
    bool m_bHudHidden = false, m_bToolbarHidden = false;
};

class CFlashlightTest : public CScreenTest
{
  public:
    void SetUp() override
    {
        CScreenTest::SetUp();
        // A menubar 100 wide and a toolbar 90 high; the level shows both.
        m_Toolbar.m_fMenubarWidth = 100.0f;
        m_Toolbar.m_HeightModes[1].m_fBarHeight = 90.0f;
        m_Toolbar.m_dwHeightMode = 1;
        m_World.m_pToolbar = &m_Toolbar;
        m_pLevel = new CShowingLevel(Infos(), 0);
        m_World.m_ppLevels = new CLevel* [1] { m_pLevel };
        m_World.m_dwLevelCount = 1;
        m_World.m_nCurrentLevel = 0;
        ASSERT_EQ(m_Light.Load(), eOK);
        m_Light.Reset();
    }
    void TearDown() override
    {
        m_Light.Unload();
        m_World.m_pToolbar = nullptr;
        CScreenTest::TearDown();
    }
    void Frame(double delta = 1.0)
    {
        Infos()->m_dFrameDelta = delta;
        m_Light.Update();
    }
    uint32_t MaskByte() const
    {
        return m_Light.m_pMask->GetColor() >> 24;
    }

    CToolbar m_Toolbar{Infos()};
    CShowingLevel* m_pLevel = nullptr; // the world's
    CFlashlight m_Light{Infos()};
};
} // namespace

TEST_F(CFlashlightTest, TheRingTheLightAndTheMask)
{
    EXPECT_EQ(m_Light.m_fReach, 128.0f);
    EXPECT_FLOAT_EQ(m_Light.m_fIdleRate, 1.0f / 150.0f);
    C3DObject* light = m_Light.m_pLight;
    ASSERT_EQ(light->GetGroupCount(), 2u);
    // The ring alternates the light's corners (+-256) and those of 2.5 times the background's half size
    // (+-1280, +-960), from the upper left round and back, in black.
    const float ring[10][2] = {{-256, -256}, {-1280, -960}, {256, -256},  {1280, -960}, {256, 256},
                               {1280, 960},  {-256, 256},   {-1280, 960}, {-256, -256}, {-1280, -960}};
    for (uint32_t i = 0; i < 10; ++i)
    {
        float p[3];
        AsMemory(light)->GetVertexPosition(p, i);
        EXPECT_EQ(p[0], ring[i][0]) << i;
        EXPECT_EQ(p[1], ring[i][1]) << i;
        EXPECT_EQ(AsMemory(light)->GetVertexColor(i), 0xFF000000u) << i;
    }
    SPrimitiveGroup g0{}, g1{};
    light->GetGroup(0, &g0);
    light->GetGroup(1, &g1);
    EXPECT_EQ(g0.m_nPrimitiveCount, 8);
    EXPECT_EQ(g1.m_nBaseVertex, 10);
    // The light: white, its picture turned a quarter as the touch marks are.
    float p[3], uv[2];
    AsMemory(light)->GetVertexPosition(p, 11);
    AsMemory(light)->GetVertexUV(uv, 11);
    EXPECT_EQ(p[0], 256.0f);
    EXPECT_EQ(p[1], -256.0f);
    EXPECT_EQ(uv[0], 1.0f);
    EXPECT_EQ(uv[1], 1.0f);
    EXPECT_EQ(AsMemory(light)->GetVertexColor(11), 0xFFFFFFFFu);
    EXPECT_EQ(light->GetGroupTexture(0, 0), nullptr);
    EXPECT_EQ(NameOf(light->GetGroupTexture(1, 0)), "textures/flashlight.png");
    AsMemory(m_Light.m_pMask)->GetVertexPosition(p, 3);
    EXPECT_NEAR(p[0], 281.6f, 1e-3f);
    EXPECT_EQ(m_Light.m_vPosition[0], 512.0f);
    EXPECT_EQ(m_Light.m_vPosition[1], 384.0f);
}

TEST_F(CFlashlightTest, TheStateTable)
{
    // Each step: what happens, then the state, the level and the mask's alpha byte after it. Updates run one
    // tick each; a press is inside the play area and far from the light.
    struct SStep
    {
        std::string m_strWhat;
        int m_nFrames; // updates, 0 for a press
        uint32_t m_dwState;
        float m_fLevel;
        uint32_t m_dwMask;
    };
    const SStep steps[] = {
        {"dark after Reset", 1, FLASHLIGHT_DARK, 0.0f, 255},
        {"a press lights it up", 0, FLASHLIGHT_LIGHTING_UP, 0.0f, 255},
        {"0.1 a tick", 1, FLASHLIGHT_LIGHTING_UP, 0.1f, 229},
        // The tenth tick passes 1: the level just above 1 leaves the mask clear, not wrapped round to dark.
        {"past 1: lit", 9, FLASHLIGHT_LIT, 1.0000001f, 0},
        {"lit holds 1", 1, FLASHLIGHT_LIT, 1.0f, 0},
        // The press's idle time runs out on the 151st tick at 1/150 a tick.
        {"idle time runs out", 140, FLASHLIGHT_GOING_DARK, 1.0f, 0},
        {"dims 0.01 a tick", 1, FLASHLIGHT_GOING_DARK, 0.99f, 2},
        {"down to 0.01", 98, FLASHLIGHT_GOING_DARK, 0.01f, 252},
        {"not yet below 0", 1, FLASHLIGHT_GOING_DARK, 0.0f, 254},
        // Below 0 it is dark: the level just under 0 gives an opaque mask, not one wrapped round to clear.
        {"below 0: dark", 1, FLASHLIGHT_DARK, -0.01f, 255},
        {"dark holds 0", 1, FLASHLIGHT_DARK, 0.0f, 255},
    };
    for (const SStep& s : steps)
    {
        if (s.m_nFrames == 0)
        {
            EXPECT_EQ(m_Light.OnMouseDown(900.0f, 100.0f), eFAILED) << "the click goes on to the level";
            Frame(0.0);
        }
        for (int i = 0; i < s.m_nFrames; ++i)
            Frame();
        EXPECT_EQ(m_Light.m_dwState, s.m_dwState) << s.m_strWhat;
        EXPECT_NEAR(m_Light.m_fLevel, s.m_fLevel, 2e-5f) << s.m_strWhat;
        EXPECT_EQ(MaskByte(), s.m_dwMask) << s.m_strWhat;
        EXPECT_EQ(m_Light.m_pMask->GetColor() & 0xFFFFFF, 0u) << "black";
    }
}

TEST_F(CFlashlightTest, APressNearTheLitLightKeepsItLitAndAFarOneLightsItAgain)
{
    m_Light.m_dwState = FLASHLIGHT_LIT;
    m_Light.m_fLevel = 1.0f;
    m_Light.m_vPosition[0] = 400.0f;
    m_Light.m_vPosition[1] = 300.0f;
    m_Light.OnMouseDown(472.0f, 396.0f); // 120 away: within the reach
    EXPECT_EQ(m_Light.m_dwState, FLASHLIGHT_LIT);
    EXPECT_EQ(m_Light.m_fLevel, 1.0f);
    EXPECT_EQ(m_Light.m_vPosition[0], 472.0f);
    m_Light.OnMouseDown(600.0f, 396.0f); // exactly the reach: not farther
    EXPECT_EQ(m_Light.m_dwState, FLASHLIGHT_LIT);
    m_Light.OnMouseDown(729.0f, 396.0f);
    EXPECT_EQ(m_Light.m_dwState, FLASHLIGHT_LIGHTING_UP);
    EXPECT_EQ(m_Light.m_fLevel, 0.0f);

    // Going dark, a press lights it up again from where it is.
    m_Light.m_dwState = FLASHLIGHT_GOING_DARK;
    m_Light.m_fLevel = 0.4f;
    m_Light.OnMouseDown(600.0f, 300.0f);
    EXPECT_EQ(m_Light.m_dwState, FLASHLIGHT_LIGHTING_UP);
    EXPECT_EQ(m_Light.m_fLevel, 0.4f);
    EXPECT_EQ(m_Light.m_fIdleTimer, 1.0f);
}

TEST_F(CFlashlightTest, AHeldButtonStopsTheIdleTimeAndAMoveStartsItAgain)
{
    m_Light.OnMouseDown(500.0f, 300.0f);
    Infos()->m_MouseDown[0] = 1;
    for (int i = 0; i < 400; ++i)
        Frame();
    EXPECT_EQ(m_Light.m_fIdleTimer, 1.0f);
    EXPECT_EQ(m_Light.m_dwState, FLASHLIGHT_LIT);
    Infos()->m_MouseDown[0] = 0;
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_EQ(m_Light.OnMouseMove(510.0f, 320.0f), eFAILED);
    EXPECT_EQ(m_Light.m_fIdleTimer, 1.0f);
    EXPECT_EQ(m_Light.m_vPosition[0], 510.0f);
    EXPECT_EQ(m_Light.m_vPosition[1], 320.0f);
    for (int i = 0; i < 150; ++i)
        Frame();
    EXPECT_EQ(m_Light.m_dwState, FLASHLIGHT_LIT) << "150 ticks are not yet past the idle time";
    Frame();
    EXPECT_EQ(m_Light.m_dwState, FLASHLIGHT_GOING_DARK);
    EXPECT_EQ(m_Light.OnMouseUp(0, 0), eFAILED);
}

TEST_F(CFlashlightTest, ThePlayAreaLiesBesideTheMenubarAndAboveTheToolbar)
{
    const struct
    {
        bool m_bHudHidden, m_bToolbarHidden;
        float x, y;
        bool m_bInside;
    } cases[] = {
        {false, false, 100, 678, true}, {false, false, 99.9f, 400, false}, {false, false, 500, 678.1f, false},
        {true, false, 0, 400, true},    {true, false, 500, 678.1f, false}, {false, true, 500, 768, true},
        {false, true, 99, 500, false},  {true, true, 0, 768, true},
    };
    for (const auto& c : cases)
    {
        m_pLevel->m_bHudHidden = c.m_bHudHidden;
        m_pLevel->m_bToolbarHidden = c.m_bToolbarHidden;
        m_Light.Reset();
        EXPECT_EQ(m_Light.InPlayArea(c.x, c.y), c.m_bInside) << c.x << ", " << c.y;
        m_Light.OnMouseDown(c.x, c.y);
        EXPECT_EQ(m_Light.m_dwState, c.m_bInside ? FLASHLIGHT_LIGHTING_UP : FLASHLIGHT_DARK) << c.x << ", " << c.y;
        m_Light.OnMouseMove(c.x, c.y);
        EXPECT_EQ(m_Light.m_vPosition[0] == c.x, c.m_bInside) << c.x << ", " << c.y;
    }
}

TEST_F(CFlashlightTest, TheLightIsPlacedAtTheLevelViewsScaleAndRenderAtDrawsItLit)
{
    m_Math.MatrixIdentity(State().m_matLevelView);
    m_Math.MatrixTranslate(State().m_matLevelView, 30.0f, 40.0f, 0.0f);
    m_Math.MatrixScaleUniform(State().m_matLevelView, 1.5f);
    m_Light.OnMouseDown(600.0f, 200.0f);
    Frame();
    m_Light.Render();
    const std::vector<SDraw> light = TakeDraws(m_Light.m_pLight), mask = TakeDraws(m_Light.m_pMask);
    ASSERT_EQ(light.size(), 1u);
    ASSERT_EQ(mask.size(), 1u);
    EXPECT_LT(light[0].m_dwSequence, mask[0].m_dwSequence);
    EXPECT_EQ(light[0].m_Groups.size(), 2u);
    EXPECT_EQ(light[0].m_Matrix[0], 1.5f);
    EXPECT_EQ(light[0].m_Matrix[12], 600.0f);
    EXPECT_EQ(light[0].m_Matrix[13], 200.0f);
    EXPECT_EQ(mask[0].m_Matrix[12], 600.0f) << "the mask shares the light's matrix";
    EXPECT_EQ(mask[0].m_dwColor, 0xE5000000u);

    const float at[3] = {512.0f, 192.0f, 0.0f};
    m_Light.RenderAt(at);
    const std::vector<SDraw> shown = TakeDraws(m_Light.m_pLight), clear = TakeDraws(m_Light.m_pMask);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(clear.size(), 1u);
    EXPECT_EQ(shown[0].m_Matrix[12], 512.0f);
    EXPECT_EQ(shown[0].m_Matrix[13], 192.0f);
    EXPECT_EQ(clear[0].m_dwColor, 0u) << "fully lit";
    EXPECT_EQ(m_Light.m_dwState, FLASHLIGHT_LIGHTING_UP) << "drawing it there changes nothing";
    EXPECT_EQ(m_Light.m_vPosition[0], 600.0f);
    EXPECT_EQ(MaskByte(), 0xE5u);
}

namespace
{
class CBordersTest : public CScreenTest
{
};
} // namespace

TEST_F(CBordersTest, TheRingAroundThePictureInTheBorderColour)
{
    AddParameters("[BORDER]", "BORDER_COLOR_R = 1\nBORDER_COLOR_G = 2\nBORDER_COLOR_B = 259\n");
    CBorders borders(Infos());
    ASSERT_EQ(borders.Load(), eOK);
    const float ring[10][2] = {{0, 0},      {-256, -192}, {1024, 0},   {1280, -192}, {1024, 768},
                               {1280, 960}, {0, 768},     {-256, 960}, {0, 0},       {-256, -192}};
    C3DObject* object = borders.m_pBorder;
    for (uint32_t i = 0; i < 10; ++i)
    {
        float p[3];
        AsMemory(object)->GetVertexPosition(p, i);
        EXPECT_EQ(p[0], ring[i][0]) << i;
        EXPECT_EQ(p[1], ring[i][1]) << i;
        EXPECT_EQ(AsMemory(object)->GetVertexColor(i), 0xFF010203u) << "259 keeps its low byte";
    }
    EXPECT_EQ(object->GetRenderFlags(), 0x421u);
    m_Math.MatrixIdentity(State().m_matLevelView);
    m_Math.MatrixScaleUniform(State().m_matLevelView, 0.5f);
    borders.Update();
    borders.Render();
    const std::vector<SDraw> drawn = TakeDraws(object);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_Matrix[0], 0.5f) << "through the level view";
    ASSERT_EQ(drawn[0].m_Groups.size(), 1u);
    EXPECT_EQ(drawn[0].m_Groups[0].m_Record.m_nPrimitiveCount, 8);
    EXPECT_EQ(drawn[0].m_Groups[0].m_Record.m_nPrimitiveType, 0) << "a strip";
    borders.Unload();
    EXPECT_EQ(borders.m_pBorder, nullptr);
}
