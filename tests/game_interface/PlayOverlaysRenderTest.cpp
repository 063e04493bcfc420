// The flashlight, the borders and the speech bubble drawn for real: loaded from the sample data set's packer,
// through the Direct3D 8.1 renderer on the software screen over a white screen. The rings are strips of one
// winding that the interface's cull mode keeps, and the bubble's arrow shows on either side.
#include "tests/support/BareManagedWorld.h"
#include "tests/support/ScreenQuad.h"
#include "tests/support/SoftwareScreen.h"

#include "base/Text.h"
#include "engine/3d/3DObject.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/GameState.h"
#include "engine/core/Packer.h"
#include "engine/core/ParamText.h"
#include "game/interface/Borders.h"
#include "game/interface/BubbleText.h"
#include "game/interface/Flashlight.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kWhite = 0xFFFFFFFF;

class PlayOverlaysRenderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SSharedInfos& si = m_Screen.Infos();
        ASSERT_EQ(m_Screen.Load(), eOK);
        si.m_pWorld = &m_World;
        m_World.m_p3DEngine = &m_Screen.Engine();
        m_World.m_dwResourceWord = 0x2422; // packer, as the options loader sets it
        si.m_pGameParam = &m_GameParam;
        si.pfGetResPacker = PackerFindEntry;
        si.m_dFrameDelta = 1.0;
        m_pState = std::make_unique<SGameState>();
        m_pState->m_fBackgroundTextureWidth = 1024.0f;
        m_pState->m_fBackgroundTextureHeight = 768.0f;
        si.m_p3DMath->MatrixIdentity(m_pState->m_matLevelView);
        si.m_pGameState = m_pState.get();
        const std::string packer = std::string(GRIM_SAMPLE_DATA_DIR) + "/Grimholt_full_Win32.pak";
        ASSERT_EQ(PackerOpen(&si.m_MainPacker, Utf8ToUtf16(packer).c_str()), eOK) << packer;
    }
    void TearDown() override
    {
        PackerClose(&m_Screen.Infos().m_MainPacker);
        m_Screen.Infos().m_pGameState = nullptr;
        m_Screen.Infos().m_pWorld = nullptr;
        m_World.m_p3DEngine = nullptr;
    }
    // One frame: the screen in the paper colour, then what draw draws; the frame's pixels.
    template <class F> std::vector<uint32_t> Frame(F draw)
    {
        C3DEngine& renderer = m_Screen.Engine();
        C3DObject* paper = MakeScreenQuad(&renderer, 0x421, 0, 0, 1024, 768, m_dwPaper);
        EXPECT_NE(paper, nullptr);
        EXPECT_GE(renderer.BeginScene(), 0);
        if (paper)
            paper->Render();
        draw();
        renderer.EndScene();
        renderer.DeleteObject(paper);
        return m_Screen.BackBuffer();
    }
    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y)
    {
        return pixels[size_t(y) * 1024 + size_t(x)] & 0xFFFFFF;
    }

    CSoftwareScreen m_Screen{1024, 768};
    CBareManagedWorld m_World;
    const std::string m_GameText{BuiltinGameParamText()};
    CParamText m_GameParam{m_GameText.data(), static_cast<uint32_t>(m_GameText.size())};
    std::unique_ptr<SGameState> m_pState;
    uint32_t m_dwPaper = kWhite;
};
} // namespace

TEST_F(PlayOverlaysRenderTest, TheFlashlightDarkensAllButItsLitCircle)
{
    CFlashlight light(&m_Screen.Infos());
    ASSERT_EQ(light.Load(), eOK);
    light.Reset();
    light.OnMouseDown(400.0f, 300.0f);
    for (int i = 0; i < 12; ++i)
        light.Update(); // lit
    ASSERT_EQ(light.m_dwState, FLASHLIGHT_LIT);
    const std::vector<uint32_t> pixels = Frame([&] { light.Render(); });
    EXPECT_EQ(At(pixels, 400, 300), 0xFFFFFFu) << "the scene shows at the light's middle";
    for (const auto& [x, y] : {std::pair{20, 20}, {1000, 20}, {1000, 740}, {20, 740}, {400, 40}, {700, 300}})
        EXPECT_EQ(At(pixels, x, y), 0u) << x << ", " << y << ": the ring is dark all round";
    EXPECT_EQ(At(pixels, 400 + 250, 300 + 250), 0u) << "the light's corner is dark";
    light.Unload();
}

TEST_F(PlayOverlaysRenderTest, TheBordersPaintAroundThePicture)
{
    m_pState->m_fBackgroundTextureWidth = 512.0f;
    m_pState->m_fBackgroundTextureHeight = 384.0f;
    // The view moves the half-size picture to the middle of the screen.
    m_Screen.Infos().m_p3DMath->MatrixTranslate(m_pState->m_matLevelView, 256.0f, 192.0f, 0.0f);
    CBorders borders(&m_Screen.Infos());
    ASSERT_EQ(borders.Load(), eOK);
    borders.Update();
    const std::vector<uint32_t> pixels = Frame([&] { borders.Render(); });
    EXPECT_EQ(At(pixels, 512, 384), 0xFFFFFFu) << "the picture's place is left alone";
    EXPECT_EQ(At(pixels, 256 + 4, 192 + 4), 0xFFFFFFu);
    for (const auto& [x, y] : {std::pair{200, 384}, {830, 384}, {512, 150}, {512, 620}, {140, 100}, {880, 650}})
        EXPECT_EQ(At(pixels, x, y), 0u) << x << ", " << y << ": in the border colour, black";
    EXPECT_EQ(At(pixels, 20, 20), 0xFFFFFFu) << "beyond a quarter of the picture";
    borders.Unload();
}

TEST_F(PlayOverlaysRenderTest, TheBubblesArrowShowsOnEitherSide)
{
    CBubbleText bubble(&m_Screen.Infos());
    ASSERT_EQ(bubble.Load(), eOK);
    // Over a dark screen, the paper-white bubble and its arrow stand out.
    m_dwPaper = 0xFF000000;
    const float middle[3] = {0.0f, -100.0f, 0.0f};
    for (const bool left : {true, false})
    {
        bubble.Layout(300.0f, 60.0f, left ? 1 : 0);
        bubble.SetPosition(middle);
        const std::vector<uint32_t> pixels = Frame([&] { bubble.RenderAlpha(255); });
        // The frame is 348 x 108 about (512, 284); the arrow hangs 64 below its bottom, from the middle.
        EXPECT_NE(At(pixels, 512, 284), 0u) << "the body";
        const int side = left ? -1 : 1;
        EXPECT_NE(At(pixels, 512 + side * 12, 338 + 8), 0u) << (left ? "left" : "right") << " arrow near its root";
        EXPECT_EQ(At(pixels, 512 - side * 12, 338 + 8), 0u) << "nothing on the other side";
    }
    bubble.Unload();
}
