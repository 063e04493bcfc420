// The speech bubble: its frame from the nine pictures, the layout table (the minimum size, the rounding of
// the frame, the arrow on either side), its place on the screen, the drawing order, and a popup with a
// bubble label laying it out and drawing it through the world's popup host.
#include "ScreenTestSupport.h"

#include "engine/3d/3DObject.h"
#include "engine/media/PopupText.h"
#include "game/ScreenLabels.h"
#include "game/interface/BubbleText.h"
#include "game/interface/DialogFrame.h"

#include <gtest/gtest.h>

#include <array>

using namespace screens_test;

namespace
{
class CBubbleTextTest : public CScreenTest
{
  public:
    void SetUp() override
    {
        CScreenTest::SetUp();
        m_nTexturesBefore = m_pEngine->m_nTexturesAlive;
        ASSERT_EQ(m_Bubble.Load(), eOK);
    }
    void TearDown() override
    {
        m_Bubble.Unload();
        EXPECT_EQ(m_pEngine->m_nTexturesAlive, m_nTexturesBefore) << "every picture goes with Unload";
        CScreenTest::TearDown();
    }
    // The frame's outer corners (left, top, right, bottom) as its vertices hold them.
    std::array<float, 4> FrameRect() const
    {
        float upperLeft[3], lowerRight[3];
        AsMemory(m_Bubble.m_pFrame->GetObject())->GetVertexPosition(upperLeft, 0);
        AsMemory(m_Bubble.m_pFrame->GetObject())->GetVertexPosition(lowerRight, 35);
        return {upperLeft[0], upperLeft[1], lowerRight[0], lowerRight[1]};
    }
    // The arrow's four corners, x y u v each.
    std::array<std::array<float, 4>, 4> Arrow() const
    {
        std::array<std::array<float, 4>, 4> out{};
        for (uint32_t i = 0; i < 4; ++i)
        {
            float p[3], uv[2];
            AsMemory(m_Bubble.m_pArrow)->GetVertexPosition(p, i);
            AsMemory(m_Bubble.m_pArrow)->GetVertexUV(uv, i);
            out[i] = {p[0], p[1], uv[0], uv[1]};
        }
        return out;
    }

    int m_nTexturesBefore = 0;
    CBubbleText m_Bubble{Infos()};
};
} // namespace

TEST_F(CBubbleTextTest, LoadsTheFrameAndTheArrowFromSectionBubbleText)
{
    EXPECT_EQ(m_Bubble.m_fBorder, 32.0f);
    EXPECT_EQ(m_Bubble.m_fArrowWidth, 64.0f);
    EXPECT_EQ(m_Bubble.m_fArrowHeight, 64.0f);
    EXPECT_EQ(m_Bubble.m_fMinWidth, 256.0f);
    EXPECT_EQ(m_Bubble.m_fMinHeight, 64.0f);
    C3DObject* frame = m_Bubble.m_pFrame->GetObject();
    const char* pieces[9] = {"up_left", "body",        "up_right", "body",        "body",
                             "body",    "bottom_left", "body",     "bottom_right"};
    for (uint32_t g = 0; g < 9; ++g)
        EXPECT_EQ(NameOf(frame->GetGroupTexture(g, 0)), std::string("textures/bubble_") + pieces[g] + ".png") << g;
    EXPECT_EQ(frame->GetGroupTexture(1, 0), frame->GetGroupTexture(4, 0)) << "one shared picture";
    EXPECT_EQ(NameOf(m_Bubble.m_pArrow->GetGroupTexture(0, 0)), "textures/bubble_arrow.png");

    // Any missing picture fails the load.
    for (const char16_t* missing : {u"textures/bubble_bottom_right.png", u"textures/bubble_arrow.png"})
    {
        CBubbleText other(Infos());
        Entries().erase(missing);
        EXPECT_EQ(other.Load(), eFAILED) << Utf16ToUtf8(missing);
        other.Unload();
        Declare(missing);
    }
}

TEST_F(CBubbleTextTest, TheLayoutTable)
{
    const struct
    {
        float m_fWidth, m_fHeight;
        uint8_t m_bLeft;
        std::array<float, 4> m_Rect; // left, top, right, bottom
    } cases[] = {
        // Below the minimum: exactly 256 x 64.
        {10, 10, 1, {-128, -32, 128, 32}},
        {0, 0, 0, {-128, -32, 128, 32}},
        // 300 + 1.5 x 32 = 348 by 100 + 48 = 148.
        {300, 100, 1, {-174, -74, 174, 74}},
        {300, 100, 0, {-174, -74, 174, 74}},
        // 349 wide: halves round down, so the middle is at -0.5.
        {301, 20, 1, {-175, -34, 174, 34}},
    };
    for (const auto& c : cases)
    {
        m_Bubble.Layout(c.m_fWidth, c.m_fHeight, c.m_bLeft);
        EXPECT_EQ(FrameRect(), c.m_Rect) << c.m_fWidth << " x " << c.m_fHeight;
        const float middle = (c.m_Rect[0] + c.m_Rect[2]) / 2, bottom = c.m_Rect[3];
        // The arrow hangs from the middle of the bottom edge, out to the left or mirrored to the right.
        const float far = c.m_bLeft ? middle - 64 : middle + 64;
        const std::array<std::array<float, 4>, 4> arrow = {
            {{far, bottom, 0, 0}, {middle, bottom, 1, 0}, {far, bottom + 64, 0, 1}, {middle, bottom + 64, 1, 1}}};
        EXPECT_EQ(Arrow(), arrow) << c.m_fWidth << " x " << c.m_fHeight << (c.m_bLeft ? " left" : " right");
    }
}

TEST_F(CBubbleTextTest, ItStandsWhereThePopupPutsItAndDrawsTheArrowFirst)
{
    m_Bubble.Layout(10, 10, 1);
    const float at[3] = {10.0f, -20.0f, 5.0f};
    m_Bubble.SetPosition(at);
    const float* m = m_Bubble.m_pFrame->GetMatrix();
    EXPECT_EQ(m[12], 522.0f);
    EXPECT_EQ(m[13], 364.0f);
    EXPECT_EQ(m[14], 0.0f);
    m_Bubble.RenderAlpha(0x80);
    const std::vector<SDraw> arrow = TakeDraws(m_Bubble.m_pArrow);
    const std::vector<SDraw> frame = TakeDraws(m_Bubble.m_pFrame->GetObject());
    ASSERT_EQ(arrow.size(), 1u);
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_LT(arrow[0].m_dwSequence, frame[0].m_dwSequence);
    EXPECT_EQ(arrow[0].m_dwColor, 0x80FFFFFFu);
    EXPECT_EQ(frame[0].m_dwColor, 0x80FFFFFFu);
    EXPECT_EQ(arrow[0].m_Matrix[12], 522.0f) << "the arrow rides on the frame's matrix";
    EXPECT_EQ(arrow[0].m_Matrix[13], 364.0f);
    EXPECT_EQ(arrow[0].m_Groups[0].m_Record.m_nCullMode, 0) << "mirrored, it turns over: not culled";
}

namespace
{
// One speaking label, whose bubble has its arrow on the left.
class CBubbleLabels : public CScreenLabels
{
  public:
    using CScreenLabels::CScreenLabels;
    uint32_t GetLabelCount() override
    {
        return 1;
    }
    int32_t GetLabelSide(uint32_t) override
    {
        return POPUP_LABEL_BUBBLE_LEFT;
    }
    uint16_t GetLabelWidth(uint32_t) override
    {
        return 0;
    }
    void GetLabelPosition(uint32_t, float* position) override
    {
        position[0] = position[1] = position[2] = 0.0f;
    }
    void RenderLabel(uint32_t, float) override
    {
    }
};
} // namespace

TEST_F(CBubbleTextTest, APopupWithABubbleLabelLaysOutAndDrawsTheBubbleThroughTheWorld)
{
    UseWholeUnitFont();
    State().m_wPopupTextFlags = 12;
    CBubbleLabels labels(Infos(), 0);
    m_World.m_pLabels = &labels;
    m_World.m_pBubbleText = &m_Bubble;
    CPopupText popup(Infos(), m_World.PopupHost());
    ASSERT_EQ(popup.Init(60.0f, 30.0f), eOK);
    popup.SetText(-1, u"\\L=1\\Hello");
    popup.ShowNextChunk(0);
    popup.Update(4, 0.0f, 0);
    popup.Render();

    // "Hello" is 5 x 60 by 30 units: a frame of 348 x 78, the arrow on the left under its middle.
    EXPECT_EQ(FrameRect(), (std::array<float, 4>{-174, -39, 174, 39}));
    EXPECT_EQ(Arrow()[0], (std::array<float, 4>{-64, 39, 0, 0}));
    const std::vector<SDraw> arrow = TakeDraws(m_Bubble.m_pArrow);
    const std::vector<SDraw> frame = TakeDraws(m_Bubble.m_pFrame->GetObject());
    ASSERT_EQ(arrow.size(), 1u);
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].m_dwColor >> 24, 255u);
    // The popup placed the bubble about the text's place, relative to the screen centre.
    const float* m = m_Bubble.m_pFrame->GetMatrix();
    EXPECT_NE(m[12], 0.0f);
    EXPECT_EQ(arrow[0].m_Matrix[12], m[12]);

    popup.Unload();
    m_World.m_pBubbleText = nullptr;
    m_World.m_pLabels = nullptr;
}
