// The layered menus: the raw body read field by field (cut at every byte, a count that cannot fit), a menu
// without its model, which layers each animation leaves out, and where each layer is drawn while the menu
// flies in, settles and follows the pointer.
#include "ScreenTestSupport.h"

#include "base/BinaryIO.h"
#include "engine/3d/3DObject.h"
#include "engine/core/VectorStream.h"
#include "game/interface/ScreenLayeredMenu.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

using namespace screens_test;

namespace
{
struct SLayer
{
    int32_t m_nGroup;
    uint8_t m_bSkipA, m_bSkipB;
    float m_fScale, m_fDx, m_fDy;
};

// A raw body as the game reads it: one scene object, then the layers, the offset and the flags.
std::vector<uint8_t> MenuBody(const std::vector<SLayer>& layers, uint32_t count, float x, float y, uint32_t flags)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.F32(1024.0f);
    w.F32(768.0f);
    w.U32(0); // scene value
    w.U32(1); // objects
    w.U8(0);  // class
    w.U32(7); // kind
    w.U32(1); // flags: visible
    w.U32(0); // key
    for (int i = 0; i < 7; ++i)
        w.F32(0.0f); // centre, target, radius
    w.U16(0);        // close-up link
    w.F32(0.0f);
    w.F32(0.0f); // parallax
    w.U8(0);
    w.U8(0);  // spare, mask index
    w.U16(0); // order
    w.U32(count);
    for (const SLayer& l : layers)
    {
        w.U32(static_cast<uint32_t>(l.m_nGroup));
        w.U8(l.m_bSkipA);
        w.U8(l.m_bSkipB);
        w.U16(0xABCD); // padding, not read
        w.F32(l.m_fScale);
        w.F32(l.m_fDx);
        w.F32(l.m_fDy);
    }
    w.F32(x);
    w.F32(y);
    w.U32(flags);
    return sink.m_Bytes;
}

class CLayeredMenuTest : public CScreenTest
{
  public:
    void SetUp() override
    {
        CScreenTest::SetUp();
        m_pMenu = std::make_unique<CScreenLayeredMenu>(Infos(), 1);
        ASSERT_EQ(m_pMenu->Init(), eOK);
    }
    void TearDown() override
    {
        m_pMenu->Unload();
        m_pMenu->Free();
        m_pMenu.reset();
        CScreenTest::TearDown();
    }
    RESULT Read(const std::vector<uint8_t>& bytes)
    {
        CVectorStream stream(bytes);
        return m_pMenu->ReadRaw(&stream);
    }
    // The model as LoadMeshes would leave it: groups quads of the display object.
    void Groups(uint32_t groups)
    {
        C3DObject* model = m_pMenu->m_pDisplayObject;
        ASSERT_EQ(model->Create(groups, 4 * groups, 4 * groups), eOK);
        ASSERT_EQ(model->Lock(), eOK);
        for (uint32_t g = 0; g < groups; ++g)
        {
            model->FillIndexRange(4 * g, 4);
            model->SetPrimitiveGroup(g, int32_t(4 * g), 4, int32_t(4 * g), 4, 2, 0, 1, -1);
        }
        ASSERT_EQ(model->Unlock(1), eOK);
    }
    // Reads layers over a model of groups groups, based at (512, 384).
    void Menu(const std::vector<SLayer>& layers, uint32_t groups)
    {
        ASSERT_EQ(Read(MenuBody(layers, uint32_t(layers.size()), 512.0f, 384.0f, 0)), eOK);
        Groups(groups);
    }
    std::vector<SGroupDraw> Drawn()
    {
        return TakeGroupDraws(m_pMenu->m_pDisplayObject);
    }
    std::vector<uint32_t> DrawnGroups()
    {
        std::vector<uint32_t> groups;
        for (const SGroupDraw& d : Drawn())
            groups.push_back(d.m_dwGroup);
        return groups;
    }

    std::unique_ptr<CScreenLayeredMenu> m_pMenu;
};
} // namespace

TEST_F(CLayeredMenuTest, TheBodyReadsFieldByField)
{
    const std::vector<SLayer> layers = {{2, 1, 0, 0.5f, 10.0f, -4.0f}, {0, 0, 1, 0.0f, 0.0f, 0.0f}};
    const std::vector<uint8_t> bytes = MenuBody(layers, 2, 512.0f, 300.0f, 0xA1B2C3D4);
    CVectorStream stream(bytes);
    ASSERT_EQ(m_pMenu->ReadRaw(&stream), eOK);
    EXPECT_EQ(stream.Remaining(), 0u);
    EXPECT_EQ(m_pMenu->m_dwKind, SCENE_KIND_LAYERED_MENU);
    EXPECT_EQ(m_pMenu->m_dwObjectCount, 1u);
    ASSERT_EQ(m_pMenu->m_dwLayerCount, 2u);
    const SMenuLayer& l = m_pMenu->m_pLayers[0];
    EXPECT_EQ(l.m_nGroup, 2);
    EXPECT_EQ(l.m_bSkipOnAnimation, 1);
    EXPECT_EQ(l.m_bSkipOnPointer, 0);
    EXPECT_EQ(l.m_fScale, 0.5f);
    EXPECT_EQ(l.m_fDx, 10.0f);
    EXPECT_EQ(l.m_fDy, -4.0f);
    EXPECT_EQ(m_pMenu->m_pLayers[1].m_bSkipOnPointer, 1);
    EXPECT_EQ(m_pMenu->m_fOffsetX, 512.0f);
    EXPECT_EQ(m_pMenu->m_fOffsetY, 300.0f);
    EXPECT_EQ(m_pMenu->m_dwFlags, 0xA1B2C3D4u);
    EXPECT_EQ(State().m_dwSceneObjectTotal, 1u);
    EXPECT_EQ(kMenuLayerFileBytes * 2 + 4 + kMenuTailFileBytes, bytes.size() - (16 + 53 + 2));

    // No layers: no records, then the offset and the flags.
    ASSERT_EQ(Read(MenuBody({}, 0, 1.0f, 2.0f, 3)), eOK);
    EXPECT_EQ(m_pMenu->m_dwLayerCount, 0u);
    EXPECT_EQ(m_pMenu->m_pLayers, nullptr);
    EXPECT_EQ(m_pMenu->m_fOffsetY, 2.0f);
}

TEST_F(CLayeredMenuTest, ABodyCutShortAtAnyByteFailsAndKeepsNoLayers)
{
    const std::vector<uint8_t> whole = MenuBody({{0, 0, 0, 1, 2, 3}, {1, 1, 1, 4, 5, 6}}, 2, 5.0f, 6.0f, 7);
    for (size_t n = 0; n < whole.size(); ++n)
    {
        auto menu = std::make_unique<CScreenLayeredMenu>(Infos(), 0);
        CVectorStream stream(std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)));
        EXPECT_EQ(menu->ReadRaw(&stream), eFAILED) << n << " of " << whole.size() << " bytes";
        EXPECT_EQ(menu->m_dwLayerCount, 0u) << n;
        EXPECT_EQ(menu->m_pLayers, nullptr) << n;
    }
}

TEST_F(CLayeredMenuTest, ACountWhoseRecordsCannotFitFailsBeforeAllocating)
{
    // 0xFFFFFFFF records would be 80 GB; 3 records need 60 bytes and the tail 12 more.
    std::vector<uint8_t> huge = MenuBody({{0, 0, 0, 1, 1, 1}}, 0xFFFFFFFF, 0, 0, 0);
    huge.resize(huge.size() + 4096);
    EXPECT_EQ(Read(huge), eFAILED);
    EXPECT_EQ(m_pMenu->m_pLayers, nullptr);
    std::vector<uint8_t> tailless = MenuBody({{0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}}, 3, 0, 0, 0);
    tailless.resize(tailless.size() - 1);
    EXPECT_EQ(Read(tailless), eFAILED) << "the records fit, the tail does not";
    EXPECT_EQ(m_pMenu->m_pLayers, nullptr);
}

TEST_F(CLayeredMenuTest, AMenuWithoutItsModelDrawsNoLayerAndStillAnimates)
{
    ASSERT_EQ(Read(MenuBody({{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}}, 2, 512, 384, 0)), eOK);
    EXPECT_EQ(m_pMenu->LoadMeshes(), eFAILED);
    EXPECT_EQ(m_pMenu->m_bShown, 0);
    EXPECT_EQ(Lookups(), std::vector<std::u16string>{u"_raw.full.Win32/_menu_1.obj.3dx"})
        << "the model takes the raw prefix";
    m_pMenu->EaseIn();
    m_pMenu->RenderSlide();
    m_pMenu->RenderFromCamera(0, 0);
    EXPECT_TRUE(Drawn().empty());
    // The states that open the main menu still move on.
    uint32_t ticks = 1;
    while (m_pMenu->StepSlow() == 0)
        ++ticks;
    EXPECT_EQ(ticks, 101u);
    EXPECT_EQ(m_pMenu->StepFast(), 0u);
    EXPECT_EQ(m_pMenu->StepFast(), 0u);
    EXPECT_EQ(m_pMenu->StepFast(), 1u);
}

TEST_F(CLayeredMenuTest, LayersWhoseGroupTheModelLacksAreLeftOut)
{
    Menu({{-1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}, 2);
    m_pMenu->RenderFromCamera(0, 0);
    EXPECT_EQ(DrawnGroups(), (std::vector<uint32_t>{1, 0}));
}

TEST_F(CLayeredMenuTest, EachAnimationLeavesOutTheLayersItSkips)
{
    // Layer i is group i: (skip on animation, skip on pointer) = (0, 0), (1, 0), (0, 1), (1, 1).
    Menu({{0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {2, 0, 1, 0, 0, 0}, {3, 1, 1, 0, 0, 0}}, 4);
    const struct
    {
        const char* m_szLabel;
        std::function<void(CScreenLayeredMenu&)> m_pfRender;
        std::vector<uint32_t> m_Groups;
    } cases[] = {
        {"fly-in", [](CScreenLayeredMenu& m) { m.EaseIn(); }, {0, 2}},
        {"outro fly-in", [](CScreenLayeredMenu& m) { m.EaseOut(); }, {0, 2}},
        {"settle", [](CScreenLayeredMenu& m) { m.RenderSlide(); }, {0, 2}},
        {"outro menu", [](CScreenLayeredMenu& m) { m.RenderFromCamera(0, 0); }, {0, 1, 2, 3}},
        {"main page", [](CScreenLayeredMenu& m) { m.RenderFromCamera(1, 0); }, {0, 2}},
        {"other pages", [](CScreenLayeredMenu& m) { m.RenderFromCamera(1, 1); }, {0}},
        {"pointer only", [](CScreenLayeredMenu& m) { m.RenderFromCamera(0, 1); }, {0, 1}},
    };
    for (const auto& c : cases)
    {
        c.m_pfRender(*m_pMenu);
        EXPECT_EQ(DrawnGroups(), c.m_Groups) << c.m_szLabel;
    }
}

TEST_F(CLayeredMenuTest, LayersFlyInSettleAndFollowThePointer)
{
    // The view scales by 2: each layer's matrix is its own scale and move, then the view.
    m_Math.MatrixIdentity(State().m_matLevelView);
    m_Math.MatrixScaleUniform(State().m_matLevelView, 2.0f);
    Menu({{0, 0, 0, 0.5f, 10.0f, 20.0f}, {1, 0, 0, 0.0f, 30.0f, 40.0f}}, 2);
    // Scale, x and y on screen of each layer drawn.
    const auto placed = [this] {
        std::vector<std::array<float, 3>> out;
        for (const SGroupDraw& d : Drawn())
            out.push_back({d.m_Matrix[0] / 2, d.m_Matrix[12] / 2, d.m_Matrix[13] / 2});
        return out;
    };
    const auto near = [](const std::vector<std::array<float, 3>>& got, const std::vector<std::array<float, 3>>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[i][k], want[i][k], 1e-4f) << "layer " << i << " value " << k;
    };

    // The fly-in: from scale 1 to 1 + scale at the base position; a layer of scale 0 stays at 1.
    m_pMenu->ResetAnimation();
    m_pMenu->EaseIn();
    near(placed(), {{1.0f, 512, 384}, {1.0f, 512, 384}});
    m_pMenu->m_fProgress = 1.0f / 3.0f; // sin(pi / 6) = 0.5
    m_pMenu->EaseIn();
    near(placed(), {{1.25f, 512, 384}, {1.0f, 512, 384}});
    m_pMenu->m_fProgress = 1.0f;
    m_pMenu->EaseIn();
    near(placed(), {{1.5f, 512, 384}, {1.0f, 512, 384}});
    // The outro's: from 1 + 2 x scale down to 1 + scale.
    m_pMenu->ResetAnimation();
    m_pMenu->EaseOut();
    near(placed(), {{2.0f, 512, 384}, {1.0f, 512, 384}});
    m_pMenu->m_fProgress = 1.0f;
    m_pMenu->EaseOut();
    near(placed(), {{1.5f, 512, 384}, {1.0f, 512, 384}});

    // The settle: towards the slide vector by dx and dy, at the settled scale 1 + scale.
    m_pMenu->m_vCamera[0] = 1.0f;
    m_pMenu->m_vCamera[1] = -0.5f;
    m_pMenu->m_fProgress = 0.5f;
    m_pMenu->RenderSlide();
    near(placed(), {{1.5f, 517, 379}, {1.0f, 527, 374}});

    // The menu: the pointer parallax of the game state, z unused.
    State().m_vMenuParallax[0] = -1.0f;
    State().m_vMenuParallax[1] = 0.25f;
    State().m_vMenuParallax[2] = 100.0f;
    m_pMenu->RenderFromCamera(0, 0);
    near(placed(), {{1.5f, 502, 389}, {1.0f, 482, 394}});
    for (const SGroupDraw& d : Drawn())
        EXPECT_EQ(d.m_Matrix[14], 0.0f);
}

TEST_F(CLayeredMenuTest, TheSlowStepLasts100TicksTheFast2AndResetClearsBothTimes)
{
    m_pMenu->m_fProgress = 0.7f;
    m_pMenu->m_fProgress2 = 0.3f;
    m_pMenu->ResetAnimation();
    EXPECT_EQ(m_pMenu->m_fProgress, 0.0f);
    EXPECT_EQ(m_pMenu->m_fProgress2, 0.0f);
    for (int tick = 1; tick <= 100; ++tick)
        ASSERT_EQ(m_pMenu->StepSlow(), 0u) << tick;
    EXPECT_NEAR(m_pMenu->m_fProgress, 1.0f, 1e-5f);
    EXPECT_EQ(m_pMenu->StepSlow(), 1u) << "past 1 after the 100 ticks";
    EXPECT_EQ(m_pMenu->m_fProgress, 0.0f) << "and starts again";
    Infos()->m_dFrameDelta = 2.0;
    EXPECT_EQ(m_pMenu->StepFast(), 0u) << "1 is not past 1";
    EXPECT_EQ(m_pMenu->StepFast(), 1u);
    EXPECT_EQ(m_pMenu->GetZoomRatio(), 1.0f);
}

TEST_F(CLayeredMenuTest, UnloadLetsTheModelGoAndFreeTheLayers)
{
    Menu({{0, 0, 0, 0, 0, 0}}, 1);
    m_pMenu->m_bShown = 1;
    EXPECT_EQ(m_pMenu->Unload(), eOK);
    EXPECT_EQ(m_pMenu->m_bShown, 0);
    EXPECT_EQ(m_pMenu->m_pDisplayObject->GetGroupCount(), 0u);
    m_pMenu->RenderFromCamera(0, 0);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(m_pMenu->Free(), eOK);
    EXPECT_EQ(m_pMenu->m_pLayers, nullptr);
    EXPECT_EQ(m_pMenu->m_pDisplayObject, nullptr);
    ASSERT_EQ(m_pMenu->Init(), eOK); // for TearDown
}
