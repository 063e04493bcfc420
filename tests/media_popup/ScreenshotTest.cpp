// The screenshot on the fake renderer: the fade over its frames, the quad and texture for each renderer
// kind, the group each orientation draws, and the re-creation when the real size changed.
#include "tests/media_popup/MediaPopupSupport.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"

namespace
{
// Runs CScreenshot against an engine that keeps draws, textures and texture copies in memory, so
// the fade, the quad and the capture can be checked without a device. A test loads the screenshot,
// captures, moves the fade with Update or sets an alpha directly, then reads what the quad
// recorded. Load comes first, since the helpers read through the screenshot's quad. Real size,
// renderer and frame delta are world state that a test sets before the call that depends on it.
// Capture itself remakes the quad and texture when the real size no longer matches.
class ScreenshotFake : public CMediaWorldTest
{
  protected:
    void TearDown() override
    {
        // The quad and texture live in the test engine, so they are released before the base
        // fixture is torn down. A test that has already unloaded can still come through here, as a
        // second Unload returns eOK.
        m_Screenshot.Unload();
        CMediaWorldTest::TearDown();
    }
    // The alphas of the draws since the last call.
    std::vector<uint32_t> TakeAlphas()
    {
        std::vector<uint32_t> alphas;
        for (const SMemoryDraw& draw : AsMemory(m_Screenshot.m_pObject)->GetDraws())
            alphas.push_back(draw.m_dwColor >> 24);
        // Without the clearing, the next call would report these draws again and the one-element
        // comparisons in the fade test would fail.
        AsMemory(m_Screenshot.m_pObject)->ClearDraws();
        return alphas;
    }
    // Gathers x, y, texture coordinates and colour of one vertex and drops z. A group owns four
    // consecutive vertices, so group g starts at index 4 * g.
    SDrawnVertex Vertex(uint32_t i)
    {
        float p[3], uv[2];
        m_Screenshot.m_pObject->GetVertexPosition(p, i);
        m_Screenshot.m_pObject->GetVertexUV(uv, i);
        return {p[0], p[1], uv[0], uv[1], m_Screenshot.m_pObject->GetVertexColor(i)};
    }

    // The base fixture's members are constructed first, so m_World already exists when its shared
    // infos are passed here.
    CScreenshot m_Screenshot{m_World.m_pSharedInfos};
};

TEST_F(ScreenshotFake, FadeFallsFromFullOverFourteenFrames)
{
    ASSERT_EQ(m_Screenshot.Load(0x2422), eOK);
    EXPECT_FLOAT_EQ(m_Screenshot.m_fSpeed, 0.075f);
    m_Screenshot.Render();
    EXPECT_TRUE(TakeAlphas().empty()) << "nothing is drawn before a capture";

    ASSERT_EQ(m_Screenshot.Capture(0, 1, 0, 0), eOK);
    Infos()->m_dFrameDelta = 1.0;
    // Alpha drawn after each Update: ratio x 255 truncated (0.925 x 255 = 235.875).
    const uint32_t expected[] = {255, 235, 216, 197, 178, 159, 140, 121, 102, 82, 63, 44, 25, 6};
    // Render comes before Update, so step 0 shows the full alpha. After 13 updates the ratio is 1
    // - 13 x 0.075 = 0.025, and 0.025 x 255 = 6.375 gives 6. One more step would reach -0.05,
    // which is held at 0.
    for (uint32_t step = 0; step < 14; ++step)
    {
        m_Screenshot.Render();
        EXPECT_EQ(TakeAlphas(), std::vector<uint32_t>{expected[step]}) << "after " << step << " updates";
        m_Screenshot.Update();
    }
    EXPECT_EQ(m_Screenshot.m_fRatio, 0.0f) << "the fourteenth update ends the fade";
    m_Screenshot.Render();
    EXPECT_TRUE(TakeAlphas().empty());

    // SetAlpha draws the capture whatever the fade.
    EXPECT_EQ(m_Screenshot.SetAlpha(255), eOK);
    EXPECT_EQ(TakeAlphas(), std::vector<uint32_t>{255});
}

TEST_F(ScreenshotFake, FadeSpeedComesFromTheGameParameters)
{
    SetGameParameters("[TEXTURES]\nSCREENSHOT_FADE_RATIO_SPEED=0.5\n");
    ASSERT_EQ(m_Screenshot.Load(0), eOK);
    ASSERT_EQ(m_Screenshot.Capture(0, 1, 0, 0), eOK);
    Infos()->m_dFrameDelta = 1.5;
    // The speed is a loss per unit of frame delta, not per call: 1 - 0.5 x 1.5 = 0.25.
    m_Screenshot.Update();
    EXPECT_FLOAT_EQ(m_Screenshot.m_fRatio, 0.25f);
}

TEST_F(ScreenshotFake, DirectXTextureHasTheRealSizeAndTheWholePicture)
{
    SetRealSize(1280, 720);
    ASSERT_EQ(m_Screenshot.Load(0), eOK);
    C3DTexture* texture = m_Screenshot.m_pTexture;
    EXPECT_EQ(texture->GetWidth(), 1280);
    EXPECT_EQ(texture->GetHeight(), 720);
    EXPECT_EQ(texture->GetBitsPerPixel(), 24);
    EXPECT_EQ(texture->GetKindFlags(), 1u);
    EXPECT_EQ(texture->GetTextureFlags(), 82u);
    // Vertices 1 and 2 are opposite corners of group 0, so between them they show that u and v
    // both run over the full 0 to 1.
    const SDrawnVertex v1 = Vertex(1), v2 = Vertex(2);
    EXPECT_FLOAT_EQ(v1.u, 1.0f);
    EXPECT_FLOAT_EQ(v1.v, 0.0f);
    EXPECT_FLOAT_EQ(v2.u, 0.0f);
    EXPECT_FLOAT_EQ(v2.v, 1.0f);
}

TEST_F(ScreenshotFake, OpenGLTextureIsRoundedToPowersOfTwo)
{
    SelectRenderer(4);
    struct SCase
    {
        uint16_t m_wWidth, m_wHeight;
        uint16_t m_wTextureWidth, m_wTextureHeight;
        float m_fUm, m_fVm;
    };
    // The texture sides round up to powers of two, um is width / texture width and vm is 1 -
    // height / texture height. For 1280x720 in 2048x1024 that is 0.625 and 1 - 0.703125 =
    // 0.296875. Sides that are already powers of two stay, giving um 1 and vm 0.
    const SCase cases[] = {
        {1280, 720, 2048, 1024, 0.625f, 0.296875f},
        {1024, 512, 1024, 512, 1.0f, 0.0f},
        {640, 480, 1024, 512, 0.625f, 0.0625f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.m_wWidth) + "x" + std::to_string(c.m_wHeight));
        SetRealSize(c.m_wWidth, c.m_wHeight);
        ASSERT_EQ(m_Screenshot.Load(0), eOK);
        EXPECT_EQ(m_Screenshot.m_pTexture->GetWidth(), c.m_wTextureWidth);
        EXPECT_EQ(m_Screenshot.m_pTexture->GetHeight(), c.m_wTextureHeight);
        // Group 0 in orientation 1: (-w, -h; 0, vm), (w, -h; um, vm), (-w, h; 0, 1), (w, h; um, 1).
        const SDrawnVertex corners[4] = {Vertex(0), Vertex(1), Vertex(2), Vertex(3)};
        // The positions are the same for the three real sizes because the quad is laid out in
        // virtual screen units; the real size shows up in um and vm alone.
        const float expected[4][4] = {
            {-512, -384, 0, c.m_fVm}, {512, -384, c.m_fUm, c.m_fVm}, {-512, 384, 0, 1}, {512, 384, c.m_fUm, 1}};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(corners[k].x, expected[k][0]) << k;
            EXPECT_FLOAT_EQ(corners[k].y, expected[k][1]) << k;
            EXPECT_FLOAT_EQ(corners[k].u, expected[k][2]) << k;
            EXPECT_FLOAT_EQ(corners[k].v, expected[k][3]) << k;
        }
        // The next case then starts with nothing loaded, and its Load takes the new real size.
        m_Screenshot.Unload();
    }
}

TEST_F(ScreenshotFake, QuadIsCentredOnTheVirtualScreenWithFourStripGroups)
{
    ASSERT_EQ(m_Screenshot.Load(0), eOK);
    C3DObject* quad = m_Screenshot.m_pObject;
    EXPECT_EQ(quad->GetFlags(), 0x28010u);
    EXPECT_EQ(quad->GetRenderFlags(), 0x20C29u);
    ASSERT_EQ(quad->GetGroupCount(), 4u);
    // Four indices making two primitives is a strip (4 - 2 = 2). The groups share no vertices or
    // indices, so group 2 starts at 8 in both.
    for (uint32_t g = 0; g < 4; ++g)
    {
        int32_t base, count, start, indices, primitives, type, cull;
        quad->GetGroupFields(g, &base, &count, &start, &indices, &primitives, &type, &cull, nullptr);
        EXPECT_EQ(base, int32_t(4 * g));
        EXPECT_EQ(count, 4);
        EXPECT_EQ(start, int32_t(4 * g));
        EXPECT_EQ(indices, 4);
        EXPECT_EQ(primitives, 2);
        EXPECT_EQ(type, 0);
        EXPECT_EQ(cull, 1);
        EXPECT_EQ(quad->GetGroupTexture(g, 0), m_Screenshot.m_pTexture);
    }
    const float* matrix = quad->GetMatrix();
    // Elements 12 and 13 hold the translation, half of the 1024 x 768 virtual screen; the vertices
    // are offsets around that point.
    EXPECT_FLOAT_EQ(matrix[12], 512.0f);
    EXPECT_FLOAT_EQ(matrix[13], 384.0f);
    // Group 3 lays the quad out on the exchanged extents.
    EXPECT_FLOAT_EQ(Vertex(12).x, -384.0f);
    EXPECT_FLOAT_EQ(Vertex(12).y, -512.0f);
}

TEST(ScreenshotGroups, EachOrientationDrawsItsGroup)
{
    // Orientations 3 and 4 take groups 3 and 2, so the group is not simply the orientation less
    // one. Values outside 1 to 4 give -1, meaning no group.
    const std::pair<uint32_t, int32_t> table[] = {{1, 0}, {2, 1}, {3, 3}, {4, 2}, {0, -1}, {5, -1}};
    for (const auto& [orientation, group] : table)
        EXPECT_EQ(ScreenshotGroupForOrientation(orientation), group) << orientation;
}

TEST_F(ScreenshotFake, SetAlphaDrawsTheGroupOfTheCameraOrientation)
{
    ASSERT_EQ(m_Screenshot.Load(0), eOK);
    for (uint32_t orientation : {1u, 2u, 3u, 4u})
    {
        m_pEngine->GetCamera()->SetOrientation(orientation);
        // No capture has been made here: SetAlpha draws the quad regardless, with the given alpha
        // in the top byte of the colour.
        m_Screenshot.SetAlpha(128);
        const auto& draws = AsMemory(m_Screenshot.m_pObject)->GetDraws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].m_dwRecord, uint32_t(ScreenshotGroupForOrientation(orientation))) << orientation;
        EXPECT_EQ(draws[0].m_dwColor >> 24, 128u);
        AsMemory(m_Screenshot.m_pObject)->ClearDraws();
    }
}

TEST_F(ScreenshotFake, CaptureAfterASizeChangeMakesTheTextureAnewBeforeCopying)
{
    ASSERT_EQ(m_Screenshot.Load(0x2422), eOK);
    ASSERT_EQ(m_Screenshot.Capture(1, 0, 1, 2), eOK);
    auto* first = m_pEngine->LastTexture();
    EXPECT_EQ(first->m_Copies, std::vector<std::string>{"1024x768 1012"}) << "the arguments go through unchanged";

    // The first texture is freed by then, and the allocator may give its block to the new one: count
    // the textures made rather than compare addresses.
    const int made = m_pEngine->m_nTexturesMade;
    SetRealSize(1280, 720);
    // No Load is called after the size change; Capture notices it and remakes the texture. The new
    // texture then holds exactly one copy, at the new size.
    ASSERT_EQ(m_Screenshot.Capture(0, 1, 0, 0), eOK);
    EXPECT_EQ(m_pEngine->m_nTexturesMade, made + 1) << "a new texture was made";
    auto* second = m_pEngine->LastTexture();
    EXPECT_EQ(m_Screenshot.m_pTexture, second);
    EXPECT_EQ(second->m_Copies, std::vector<std::string>{"1280x720 0100"});
    EXPECT_EQ(m_Screenshot.m_wWidth, 1280);
    EXPECT_EQ(m_Screenshot.m_wHeight, 720);
    // The remake must reuse the argument of the first Load, so it has to survive the release of
    // the old texture.
    EXPECT_EQ(m_Screenshot.m_dwLoadArgument, 0x2422u);
    EXPECT_EQ(m_pEngine->m_nTexturesAlive, 1) << "the old texture was released";
}

TEST_F(ScreenshotFake, FailedRemakeLeavesTheScreenshotUnloaded)
{
    ASSERT_EQ(m_Screenshot.Load(0), eOK);
    SetRealSize(800, 600);
    // Makes the engine refuse the next object, so the remake inside Capture fails after the size
    // change. Neither the old texture nor a half-made replacement may stay behind.
    m_pEngine->m_bFailNextObject = true;
    EXPECT_EQ(m_Screenshot.Capture(0, 1, 0, 0), eFAILED);
    EXPECT_EQ(m_Screenshot.m_pObject, nullptr);
    EXPECT_EQ(m_Screenshot.m_pTexture, nullptr);
    EXPECT_EQ(m_Screenshot.m_fRatio, 0.0f) << "no fade without a capture";
    EXPECT_EQ(m_pEngine->m_nTexturesAlive, 0);
    EXPECT_EQ(m_Screenshot.SetAlpha(255), eOK);
}

TEST_F(ScreenshotFake, CaptureRestartsTheFrameClock)
{
    ASSERT_EQ(m_Screenshot.Load(0), eOK);
    // 90 units stand for 3 seconds, 30 to the second. At a speed of 0.075 they would take 6.75 off
    // the ratio, ending the fade in a single Update before the picture had been seen.
    Infos()->m_dFrameDelta = 90.0;
    ASSERT_EQ(m_Screenshot.Capture(0, 1, 0, 0), eOK);
    // The clock restarts at the capture: what is left is the capture's own time (a second at most even on a
    // loaded machine), never the 3 seconds before it.
    EXPECT_LT(Infos()->m_dFrameDelta, 30.0) << "the time before the capture no longer counts";
    EXPECT_EQ(m_Screenshot.m_fRatio, 1.0f);
}

TEST_F(ScreenshotFake, UnloadReleasesQuadAndTexture)
{
    ASSERT_EQ(m_Screenshot.Load(0), eOK);
    // Taken before Unload so the engine can be asked afterwards whether it still lists the quad.
    C3DObject* quad = m_Screenshot.m_pObject;
    EXPECT_EQ(m_pEngine->GetTextureRefCount(m_Screenshot.m_pTexture), 5) << "its own and one per group";
    EXPECT_EQ(m_Screenshot.Unload(), eOK);
    EXPECT_FALSE(m_pEngine->IsObjectListed(quad));
    EXPECT_EQ(m_pEngine->m_nTexturesAlive, 0);
    EXPECT_EQ(m_Screenshot.Unload(), eOK) << "a second unload has nothing to do";
}

TEST_F(ScreenshotFake, TextureRefusedByTheRendererFailsLoad)
{
    // The refusal must come back as a failed Load with no quad left, since a quad without its
    // texture would have nothing to show.
    m_pEngine->m_bFailNextTexture = true;
    EXPECT_EQ(m_Screenshot.Load(0), eFAILED);
    EXPECT_EQ(m_Screenshot.m_pObject, nullptr);
}
} // namespace
