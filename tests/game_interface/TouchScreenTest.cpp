// The touch marks: the turned quad, fading per tick, two marks fading apart, a mark touched again, and a fade
// that lands exactly on 0.
#include "ScreenTestSupport.h"

#include "engine/3d/3DObject.h"
#include "game/interface/TouchScreen.h"

#include <gtest/gtest.h>

#include <array>

using namespace screens_test;

namespace
{
class CTouchScreenTest : public CScreenTest
{
  public:
    void SetUp() override
    {
        CScreenTest::SetUp();
        ASSERT_EQ(m_Touch.Init(16.0f, 0x80FF8040, u"TOUCH_SCREEN", u"TOUCH_TEXTURE_FILE_NAME"), eOK);
    }
    void TearDown() override
    {
        m_Touch.Unload();
        CScreenTest::TearDown();
    }
    void Step(double delta)
    {
        Infos()->m_dFrameDelta = delta;
        m_Touch.Update();
    }
    // Each mark drawn: its place and its alpha byte.
    std::vector<std::array<uint32_t, 3>> Drawn()
    {
        m_Touch.Render();
        std::vector<std::array<uint32_t, 3>> out;
        for (const SDraw& d : TakeDraws(m_Touch.m_pMark))
        {
            EXPECT_EQ(d.m_dwColor & 0xFFFFFF, 0xFF8040u) << "the colour Init gave";
            out.push_back({uint32_t(d.m_Matrix[12]), uint32_t(d.m_Matrix[13]), d.m_dwColor >> 24});
        }
        return out;
    }
    CTouchScreen m_Touch{Infos()};
};
} // namespace

TEST_F(CTouchScreenTest, TheMarkIsATurnedQuadOfItsPicture)
{
    C3DObject* mark = m_Touch.m_pMark;
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetFlags(), 0x28010u);
    EXPECT_EQ(mark->GetRenderFlags(), 0x20C09u);
    const float corners[4][4] = {{-16, -16, 1, 0}, {16, -16, 1, 1}, {-16, 16, 0, 0}, {16, 16, 0, 1}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        float p[3], uv[2];
        AsMemory(mark)->GetVertexPosition(p, i);
        AsMemory(mark)->GetVertexUV(uv, i);
        EXPECT_EQ(p[0], corners[i][0]) << i;
        EXPECT_EQ(p[1], corners[i][1]) << i;
        EXPECT_EQ(uv[0], corners[i][2]) << i;
        EXPECT_EQ(uv[1], corners[i][3]) << i;
    }
    EXPECT_EQ(NameOf(mark->GetGroupTexture(0, 0)), "textures/touch.png");
    EXPECT_TRUE(Drawn().empty()) << "no mark before a touch";
    CTouchScreen missing(Infos());
    Entries().erase(u"textures/touch.png");
    EXPECT_NE(missing.Init(16.0f, 0xFFFFFFFF, u"TOUCH_SCREEN", u"TOUCH_TEXTURE_FILE_NAME"), eOK);
    missing.Unload();
}

TEST_F(CTouchScreenTest, MarksFadeApartAndATouchAgainStartsOver)
{
    m_Touch.Touch(100, 200, 0);
    Step(1.0);
    EXPECT_EQ(m_Touch.m_bActive, 1);
    // 1 - 0.075 = 0.925: byte 235.
    EXPECT_EQ(Drawn(), (std::vector<std::array<uint32_t, 3>>{{100, 200, 235}}));
    m_Touch.Touch(300, 400, 7); // any non-zero mark is mark 1
    Step(2.0);
    // Mark 0 at 0.775 (197), mark 1 at 0.85 (216), each with its own alpha.
    EXPECT_EQ(Drawn(), (std::vector<std::array<uint32_t, 3>>{{100, 200, 197}, {300, 400, 216}}));
    m_Touch.Touch(50, 60, 0);
    EXPECT_EQ(Drawn(), (std::vector<std::array<uint32_t, 3>>{{50, 60, 255}, {300, 400, 216}}));

    // Mark 1 runs out first: below 0 it ends; the update that ends it still counts it active.
    Step(12.0); // mark 0 at 0.1, mark 1 below 0
    EXPECT_EQ(m_Touch.m_Marks[1].m_bVisible, 0);
    EXPECT_EQ(m_Touch.m_Marks[1].m_fAlpha, 0.0f);
    EXPECT_EQ(Drawn().size(), 1u);
    Step(3.0);
    EXPECT_EQ(m_Touch.m_bActive, 1);
    EXPECT_TRUE(Drawn().empty());
    Step(1.0);
    EXPECT_EQ(m_Touch.m_bActive, 0) << "nothing visible any more";
}

TEST_F(CTouchScreenTest, AFadeLandingExactlyOnZeroEndsTheMark)
{
    // 13.333333 x 0.075 is exactly 1 in floats, and two steps of 6.6666665 reach 0 exactly too.
    for (const std::vector<double>& steps :
         {std::vector<double>{13.333333f}, std::vector<double>{6.66666651f, 6.66666651f}})
    {
        m_Touch.Touch(10, 10, 1);
        for (double delta : steps)
            Step(delta);
        EXPECT_EQ(m_Touch.m_Marks[1].m_fAlpha, 0.0f);
        EXPECT_EQ(m_Touch.m_Marks[1].m_bVisible, 0) << "a mark at exactly 0 would stay visible for ever";
        Step(1.0);
        EXPECT_EQ(m_Touch.m_bActive, 0);
        EXPECT_TRUE(Drawn().empty());
    }
}

TEST_F(CTouchScreenTest, AMarkNeverInitialisedDrawsNothing)
{
    CTouchScreen bare(Infos());
    bare.Touch(1, 2, 0);
    bare.Update();
    bare.Render();
    EXPECT_EQ(bare.m_bActive, 1);
    EXPECT_EQ(bare.Unload(), eOK);
}
