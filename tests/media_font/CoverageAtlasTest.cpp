// The font's coverage atlas on both real renderers: glyphs blend over what lies beneath them alike on
// Direct3D 8.1 (software device) and OpenGL (llvmpipe), while a plain 8-bit picture stays opaque grey on
// Direct3D.
#include "tests/media_font/FontTestSupport.h"
#include "tests/support/ScreenQuad.h"
#include "tests/support/TestRenderers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace
{
constexpr uint16_t kSize = 64;
constexpr uint32_t kGrey = 0xFF808080;
// The quad: 32 x 32 pixels from (16, 16); the font places text at floor(x) + 0.5.
constexpr float kAt = 16.0f, kQuad = 32.0f;

int ChannelDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

// White at coverage c over the grey: c / 255 of white, the rest grey.
uint32_t Blended(uint8_t c)
{
    const uint32_t v = (255u * c + 0x80u * (255u - c) + 127u) / 255u;
    return (v << 16) | (v << 8) | v;
}

using FMakeRenderer = std::unique_ptr<CTestRenderer> (*)(uint16_t, uint16_t);

TEST(CoverageAtlas, GlyphsBlendOverTheBackgroundOnBothRenderers)
{
    // 2 x 2 texels, bottom row first; each is drawn over a 16 x 16 quarter of the quad.
    const uint8_t coverage[4] = {64, 0, 255, 128};
    struct SProbe
    {
        int m_nX, m_nY;
        uint8_t m_nCoverage;
    };
    // Points a quarter in from the quad's corners: far enough from the texel seam that clamped bilinear
    // filtering reads a single texel on either renderer.
    const int nearEdge = int(kAt) + 4, farEdge = int(kAt + kQuad) - 5;
    const SProbe probes[] = {
        {nearEdge, nearEdge, 255}, // top row, left: buffer row 1
        {farEdge, nearEdge, 128},
        {nearEdge, farEdge, 64}, // bottom row, left: buffer row 0
        {farEdge, farEdge, 0},
    };
    for (FMakeRenderer make : {MakeDirect3DTestRenderer, MakeOpenGLTestRenderer})
    {
        std::unique_ptr<CTestRenderer> renderer = make(kSize, kSize);
        ASSERT_NE(renderer, nullptr);
        SCOPED_TRACE(renderer->Name());
        SSharedInfos* infos = renderer->SharedInfos();
        infos->m_dwClearColor = kGrey;
        CVesperFont font(infos, renderer->Engine());
        ASSERT_EQ(font.Create(FONT_SCREEN, 4), eOK);
        // "A" covers the whole 2-pixel atlas and, at char size 2, is one unit wide.
        const std::vector<uint8_t> table = GlyphFile({{u'A', {0.0f, 0.0f, 1.0f, 1.0f}}}, 2, 2.0f, 2.0f);
        ASSERT_EQ(font.MakeGlyphTableFromAddress(table.data(), uint32_t(table.size())), eOK);
        ASSERT_EQ(font.MakeCoverageTexture(2, 2, coverage), eOK);

        ASSERT_EQ(renderer->Engine()->BeginScene(), eOK);
        font.RenderText(u"A", {kAt, kAt, 0.0f}, 0, 0xFFFFFFFF, kQuad, kQuad, nullptr, nullptr, 0);
        const SFrame frame = renderer->ReadFrame();
        renderer->Engine()->EndScene();

        for (const SProbe& p : probes)
            EXPECT_LE(ChannelDistance(frame.At(p.m_nX, p.m_nY), Blended(p.m_nCoverage)), 2)
                << "coverage " << int(p.m_nCoverage) << " at " << p.m_nX << "," << p.m_nY << ": " << std::hex
                << (frame.At(p.m_nX, p.m_nY) & 0xFFFFFF) << " instead of " << Blended(p.m_nCoverage);
        // Outside the quad the background is untouched.
        EXPECT_LE(ChannelDistance(frame.At(4, 4), kGrey), 1);
        font.Release();
    }
}

TEST(CoverageAtlas, AnEightBitPictureStaysOpaqueGreyOnDirect3D)
{
    std::unique_ptr<CTestRenderer> renderer = MakeDirect3DTestRenderer(kSize, kSize);
    ASSERT_NE(renderer, nullptr);
    C3DEngine* engine = renderer->Engine();
    renderer->SharedInfos()->m_dwClearColor = 0xFF0000FF;
    // The font's texture flags (alpha by the mesh) on a blending quad: the picture's luminance is all there is.
    C3DTexture* texture = engine->CreateTexture(0, kFontTextureFlags);
    ASSERT_NE(texture, nullptr);
    const uint8_t grey[4] = {0x60, 0x60, 0x60, 0x60};
    ASSERT_EQ(texture->CreateFromPixels(2, 2, 8, grey, nullptr), eOK);
    C3DObject* quad = MakeScreenQuad(engine, 0x400 | 0x800 | 0x8 | 0x20000, kAt, kAt, kQuad, kQuad);
    ASSERT_NE(quad, nullptr);
    quad->SetTexture(texture, 0);
    quad->SetColor(0xFFFFFFFF);

    ASSERT_EQ(engine->BeginScene(), eOK);
    quad->Render();
    const SFrame frame = renderer->ReadFrame();
    engine->EndScene();
    EXPECT_LE(ChannelDistance(frame.At(int(kAt + kQuad / 2), int(kAt + kQuad / 2)), 0x606060), 1)
        << std::hex << (frame.At(int(kAt + kQuad / 2), int(kAt + kQuad / 2)) & 0xFFFFFF);
    EXPECT_LE(ChannelDistance(frame.At(4, 4), 0x0000FF), 1);
    engine->DeleteObject(quad);
    engine->DeleteTexture(texture);
}
} // namespace
