// RenderText through the recording renderer: the quads, chunks, flags, shadows, matrices, hover boxes, and
// the font's mesh, cull modes and shared textures.
#include "tests/media_font/FontTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Letters 1 unit wide at scale 1 (16 pixels at char size 16), "W" 3 units.
class Draw : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(m_Font.Create(FONT_SCREEN, 1024), eOK);
        std::map<uint32_t, SGlyphRect> rects;
        for (uint32_t c = u'a'; c <= u'z'; ++c)
            rects[c] = RectOfWidth(16, float(c - u'a') / 32.0f);
        rects[u'W'] = RectOfWidth(48, 0.9f);
        const std::vector<uint8_t> file = GlyphFile(rects, 16);
        ASSERT_EQ(m_Font.MakeGlyphTableFromAddress(file.data(), uint32_t(file.size())), eOK);
    }
    void TearDown() override
    {
        m_Font.Release();
    }
    const std::vector<SDraw>& Drawn()
    {
        return Recording(m_Font)->m_Drawn;
    }
    D3DVECTOR Render(const char16_t* text, D3DVECTOR at, uint32_t flags = 0, const float* hover = nullptr,
                     const void* extra1 = nullptr, uint32_t extra2 = 0, uint32_t color = 0x80402010)
    {
        Recording(m_Font)->m_Drawn.clear();
        return m_Font.RenderText(text, at, flags, color, 1.0f, 10.0f, hover, extra1, extra2);
    }
    S3DTestWorld m_World;
    CVesperFont m_Font{&m_World.m_Infos, m_World.m_pEngine};
};

// The six vertices of the quad laid out from (x0, y0) to (x1, y1); with swapped axes each corner (x, y) is
// drawn at (y, height - x).
void ExpectQuad(const std::vector<SDrawnVertex>& v, size_t first, float x0, float y0, float x1, float y1,
                bool swapped = false, float height = 768)
{
    ASSERT_GE(v.size(), first + 6);
    const float xs[6] = {x0, x1, x0, x0, x1, x1}, ys[6] = {y0, y0, y1, y1, y0, y1};
    for (size_t k = 0; k < 6; ++k)
    {
        EXPECT_FLOAT_EQ(v[first + k].x, swapped ? ys[k] : xs[k]) << "vertex " << first + k;
        EXPECT_FLOAT_EQ(v[first + k].y, swapped ? height - xs[k] : ys[k]) << "vertex " << first + k;
    }
}

bool IsIdentity(const float* m)
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f))
            return false;
    return true;
}

TEST_F(Draw, TwoLettersMakeTwoQuadsFromTheRoundedPosition)
{
    const D3DVECTOR end = Render(u"ab", {10.7f, 20, 0});
    EXPECT_FLOAT_EQ(end.x, 12.5f);
    EXPECT_FLOAT_EQ(end.y, 30.0f);
    EXPECT_EQ(end.z, 0.0f);
    ASSERT_EQ(Drawn().size(), 1u);
    const SDraw& d = Drawn()[0];
    EXPECT_EQ(d.m_dwColor, 0x80402010u);
    EXPECT_TRUE(d.m_dwRenderFlags & 0x8); // alpha blending for an opaque vertex colour
    EXPECT_TRUE(IsIdentity(d.m_Matrix));
    ASSERT_EQ(d.m_Groups.size(), 1u);
    const SPrimitiveGroup& g = d.m_Groups[0].m_Record;
    EXPECT_EQ(g.m_nBaseVertex, 0);
    EXPECT_EQ(g.m_nVertexCount, 12);
    EXPECT_EQ(g.m_nStartIndex, 0);
    EXPECT_EQ(g.m_nIndexCount, 12);
    EXPECT_EQ(g.m_nPrimitiveCount, 4);
    EXPECT_EQ(g.m_nPrimitiveType, 1);
    EXPECT_EQ(g.m_nCullMode, 1);
    const std::vector<SDrawnVertex>& v = d.m_Groups[0].m_Vertices;
    ExpectQuad(v, 0, 10.5f, 20, 11.5f, 30);
    ExpectQuad(v, 6, 11.5f, 20, 12.5f, 30);
    // Texture coordinates follow the corners: left/top, right/top, left/bottom twice, right/top, right/bottom.
    const SGlyphRect& b = *m_Font.GetGlyphRect(u'b');
    const float us[6] = {b.m_fLeft, b.m_fRight, b.m_fLeft, b.m_fLeft, b.m_fRight, b.m_fRight};
    const float vs[6] = {b.m_fTop, b.m_fTop, b.m_fBottom, b.m_fBottom, b.m_fTop, b.m_fBottom};
    for (size_t k = 0; k < 6; ++k)
    {
        EXPECT_FLOAT_EQ(v[6 + k].u, us[k]);
        EXPECT_FLOAT_EQ(v[6 + k].v, vs[k]);
        EXPECT_EQ(v[6 + k].color, 0xFFFFFFFFu);
    }
}

TEST_F(Draw, EmptyTextDrawsNothingAndEndsOneLineDown)
{
    const D3DVECTOR end = Render(u"", {10.7f, 20, 0});
    EXPECT_FLOAT_EQ(end.x, 10.5f);
    EXPECT_FLOAT_EQ(end.y, 30.0f);
    for (const SDraw& d : Drawn())
        EXPECT_EQ(d.Quads(), 0u);
    const D3DVECTOR none = Render(nullptr, {3, 4, 0});
    EXPECT_FLOAT_EQ(none.x, 3.5f);
    EXPECT_FLOAT_EQ(none.y, 14.0f);
}

TEST_F(Draw, LineFeedsReturnToTheStartAndSkippedCharactersTakeNoQuad)
{
    const D3DVECTOR end = Render(u"a\r\x01\nbc", {0, 0, 0});
    ASSERT_EQ(Drawn().size(), 1u);
    const std::vector<SDrawnVertex>& v = Drawn()[0].m_Groups[0].m_Vertices;
    ASSERT_EQ(v.size(), 18u);
    ExpectQuad(v, 0, 0.5f, 0, 1.5f, 10);
    ExpectQuad(v, 6, 0.5f, 10, 1.5f, 20);
    ExpectQuad(v, 12, 1.5f, 10, 2.5f, 20);
    EXPECT_FLOAT_EQ(end.x, 2.5f);
    EXPECT_FLOAT_EQ(end.y, 20.0f);
}

TEST_F(Draw, LongTextIsDrawnInChunksOfTheCapacityOnOneLine)
{
    const std::u16string text(1500, u'a');
    const D3DVECTOR end = Render(text.c_str(), {0, 100, 0});
    ASSERT_EQ(Drawn().size(), 2u);
    EXPECT_EQ(Drawn()[0].Quads(), 1024u);
    EXPECT_EQ(Drawn()[1].Quads(), 476u);
    // The second chunk goes on where the first ended, on the same line.
    const std::vector<SDrawnVertex>& second = Drawn()[1].m_Groups[0].m_Vertices;
    ExpectQuad(second, 0, 1024.5f, 100, 1025.5f, 110);
    EXPECT_FLOAT_EQ(end.x, 1500.5f);
    EXPECT_FLOAT_EQ(end.y, 110.0f);
    EXPECT_EQ(m_Font.GetCursor(), nullptr);
}

TEST_F(Draw, ShadowIsDrawnFirstInBlackWithTheOffset)
{
    Render(u"a", {0, 0, 0}, TEXT_SHADOW, nullptr, nullptr, 0, 0x80FF8040);
    ASSERT_EQ(Drawn().size(), 2u);
    EXPECT_EQ(Drawn()[0].m_dwColor, 0x80000000u);
    EXPECT_FLOAT_EQ(Drawn()[0].m_Matrix[12], 2.0f);
    EXPECT_FLOAT_EQ(Drawn()[0].m_Matrix[13], 2.0f);
    EXPECT_EQ(Drawn()[1].m_dwColor, 0x80FF8040u);
    EXPECT_TRUE(IsIdentity(Drawn()[1].m_Matrix));
    EXPECT_EQ(m_Font.GetMesh()->GetColor(), 0x80FF8040u);

    Render(u"a", {0, 0, 0}, TEXT_SHADOW | TEXT_SWAP_AXES);
    ASSERT_EQ(Drawn().size(), 2u);
    EXPECT_FLOAT_EQ(Drawn()[0].m_Matrix[12], 2.0f);
    EXPECT_FLOAT_EQ(Drawn()[0].m_Matrix[13], -2.0f);
}

TEST_F(Draw, RotationAndMatrixComeFromTheFirstExtraArgument)
{
    const float angle = 0.5f;
    Render(u"a", {0, 0, 0}, TEXT_ROTATE | TEXT_SHADOW, nullptr, &angle);
    float expected[16];
    m_World.m_Math.MatrixIdentity(expected);
    m_World.m_Math.MatrixRotateZ(expected, angle);
    ASSERT_EQ(Drawn().size(), 2u);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(Drawn()[1].m_Matrix[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(Drawn()[1].m_Matrix[1], std::sin(angle));

    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i + 1);
    Render(u"a", {0, 0, 0}, TEXT_MATRIX, nullptr, matrix);
    ASSERT_EQ(Drawn().size(), 1u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Drawn()[0].m_Matrix[i], matrix[i]) << i;
}

TEST_F(Draw, SwappedAxesTurnEveryCorner)
{
    Render(u"a", {100, 50, 0}, TEXT_SWAP_AXES);
    ASSERT_EQ(Drawn().size(), 1u);
    const std::vector<SDrawnVertex>& v = Drawn()[0].m_Groups[0].m_Vertices;
    // Screen x runs from pen.y to pen.y + line height, screen y from 768 - pen.x down.
    ExpectQuad(v, 0, 100.5f, 50, 101.5f, 60, true);
    EXPECT_FLOAT_EQ(v[0].x, 50);
    EXPECT_FLOAT_EQ(v[0].y, 667.5f);
    EXPECT_FLOAT_EQ(v[5].x, 60);
    EXPECT_FLOAT_EQ(v[5].y, 666.5f);
}

TEST_F(Draw, TurnedTextStartsAtTheFarCornerWithNegatedSteps)
{
    const D3DVECTOR end = Render(u"ab", {100, 50, 0}, TEXT_TURN_180);
    ASSERT_EQ(Drawn().size(), 1u);
    const std::vector<SDrawnVertex>& v = Drawn()[0].m_Groups[0].m_Vertices;
    ExpectQuad(v, 0, 102.5f, 60, 101.5f, 50);
    ExpectQuad(v, 6, 101.5f, 60, 100.5f, 50);
    EXPECT_FLOAT_EQ(end.x, 100.5f);
    EXPECT_FLOAT_EQ(end.y, 50.0f);
}

TEST_F(Draw, OutsetsGrowEachQuadAndFollowTheScreenAxes)
{
    // Entry of code c at c x stride: (ox, oy).
    struct SOutset
    {
        float ox, oy, unused;
    };
    std::vector<SOutset> table(256, SOutset{0, 0, 0});
    table[u'a'] = {1, 2, 0};
    Render(u"a", {10, 20, 0}, TEXT_OUTSETS, nullptr, table.data(), sizeof(SOutset));
    ASSERT_EQ(Drawn().size(), 1u);
    ExpectQuad(Drawn()[0].m_Groups[0].m_Vertices, 0, 9.5f, 18, 12.5f, 32);
    // With swapped axes the first value still widens the screen's x range and the second its y range.
    Render(u"a", {10, 20, 0}, TEXT_OUTSETS | TEXT_SWAP_AXES, nullptr, table.data(), sizeof(SOutset));
    // Screen x from pen.y - ox to pen.y + ox + line height, screen y from 768 - (pen.x - oy).
    const std::vector<SDrawnVertex>& v = Drawn()[0].m_Groups[0].m_Vertices;
    ExpectQuad(v, 0, 10.5f - 2, 20 - 1, 11.5f + 2, 30 + 1, true);
    EXPECT_FLOAT_EQ(v[0].x, 19);
    EXPECT_FLOAT_EQ(v[5].x, 31);
    EXPECT_FLOAT_EQ(v[0].y, 768 - 8.5f);
    EXPECT_FLOAT_EQ(v[5].y, 768 - 13.5f);
}

TEST_F(Draw, HoverIsStrictlyInsideTheBox)
{
    // "ab" at (100, 50): the box runs from x 100 to 102 and y 50 to 60.
    const struct
    {
        float m_Hover[2];
        uint32_t m_dwFlags;
        float m_fHit;
    } cases[] = {
        {{101, 55}, TEXT_CENTER_X, 0.0f}, // centred: the box is 99 to 101, so 101 is its edge
        {{100.5f, 55}, TEXT_CENTER_X, 1.0f},
        {{101, 55}, 0, 1.0f},                               // no alignment flag: tested at the position itself
        {{100, 55}, 0, 0.0f},                               // on the left edge
        {{101, 61}, TEXT_HOVER_TALL | TEXT_CENTER_Y, 1.0f}, // centred on y: 45 to 55, grown by 7.5
        {{100.5f, 63}, TEXT_HOVER_TALL | TEXT_CENTER_Y, 0.0f},
    };
    for (const auto& c : cases)
    {
        const D3DVECTOR end = Render(u"ab", {100, 50, 0}, c.m_dwFlags, c.m_Hover);
        EXPECT_EQ(end.z, c.m_fHit) << c.m_Hover[0] << "," << c.m_Hover[1] << " flags " << c.m_dwFlags;
    }
}

TEST_F(Draw, HoverHighlightRaisesEveryLitChannel)
{
    const float on[2] = {101, 55}, off[2] = {200, 55};
    Render(u"ab", {100, 50, 0}, TEXT_HOVER_HIGHLIGHT, on, nullptr, 0, 0x80102000);
    EXPECT_EQ(Drawn()[0].m_dwColor, 0x80FFFF00u);
    Render(u"ab", {100, 50, 0}, TEXT_HOVER_HIGHLIGHT, off, nullptr, 0, 0x80102000);
    EXPECT_EQ(Drawn()[0].m_dwColor, 0x80102000u);
}

TEST_F(Draw, BuildLineMeshSetsBlendingFromTheVertexAlpha)
{
    m_Font.BuildLineMesh(u"a", 0, {0, 0, 0}, 0, 0x00FFFFFF, 1, 10, nullptr, nullptr, 0);
    EXPECT_FALSE(m_Font.GetMesh()->GetRenderFlags() & 0x8);
    m_Font.BuildLineMesh(u"a", 0, {0, 0, 0}, 0, 0x01FFFFFF, 1, 10, nullptr, nullptr, 0);
    EXPECT_TRUE(m_Font.GetMesh()->GetRenderFlags() & 0x8);
}

TEST(FontMesh, CreateFlagsPickTheMeshAndTheCullMode)
{
    S3DTestWorld world;
    const struct
    {
        uint32_t m_dwFlags;
        uint32_t m_dwMeshFlags;
        int32_t m_nCull;
    } cases[] = {
        {FONT_SCREEN, 0x28010, 1},
        {FONT_SCREEN | FONT_SCENE, 0x28010, 1},
        {FONT_SCENE, 0x28002, 1},
        {FONT_SCREEN | FONT_CULL_NONE | FONT_CULL_CW, 0x28010, 0},
        {FONT_SCREEN | FONT_CULL_CW | FONT_CULL_CCW, 0x28010, 2},
        {FONT_SCREEN | FONT_CULL_CCW, 0x28010, 1},
    };
    for (const auto& c : cases)
    {
        CVesperFont font(&world.m_Infos, world.m_pEngine);
        ASSERT_EQ(font.Create(c.m_dwFlags, 16), eOK);
        EXPECT_EQ(font.GetMesh()->GetFlags() & 0xFFFF, c.m_dwMeshFlags & 0xFFFF);
        EXPECT_EQ(font.GetMesh()->GetRenderFlags(), 0x20C29u);
        EXPECT_EQ(font.GetCullMode(), c.m_nCull);
        EXPECT_EQ(font.GetMesh()->GetVertexCount(), 96u);
        EXPECT_EQ(font.GetMesh()->GetGroupCount(), 1u);
        font.Release();
    }
    CVesperFont none(&world.m_Infos, world.m_pEngine);
    EXPECT_EQ(none.Create(FONT_CULL_NONE, 16), eTEXTURE_NOT_CREATED);
    EXPECT_EQ(world.m_Infos.m_LastResult, eTEXTURE_NOT_CREATED);
    world.m_pEngine->m_bFailNextObject = true;
    EXPECT_EQ(none.Create(FONT_SCREEN, 16), eTEXTURE_NOT_CREATED);
    EXPECT_EQ(none.Create(FONT_SCREEN, 0), eFAILED); // no room for a character
    // Text without a mesh measures and draws nothing, and returns.
    const D3DVECTOR end = none.RenderText(u"ab", {0, 0, 0}, 0, 0xFFFFFFFF, 1, 10, nullptr, nullptr, 0);
    EXPECT_FLOAT_EQ(end.x, 0.5f);
}

TEST(FontMesh, CloneSharesTheAtlasWithOneReferencePerSlot)
{
    S3DTestWorld world;
    const std::vector<uint8_t> face = ReadHostFile(kDejaVuSans);
    ASSERT_FALSE(face.empty());
    CVesperFont source(&world.m_Infos, world.m_pEngine);
    ASSERT_EQ(source.Create(FONT_SCREEN | FONT_CULL_CW, 1024), eOK);
    ASSERT_EQ(source.MakeTTFFromAddress(u"DejaVuSans.ttf", face.data(), uint32_t(face.size()), 20, 3), eOK);
    C3DTexture* atlas = source.GetTexture(0);
    ASSERT_EQ(world.m_pEngine->GetTextureRefCount(atlas), 1);
    {
        CVesperFont copy(&world.m_Infos, world.m_pEngine);
        ASSERT_EQ(copy.Clone(&source, 64), eOK);
        EXPECT_EQ(copy.GetTexture(0), atlas);
        EXPECT_EQ(world.m_pEngine->GetTextureRefCount(atlas), 2);
        EXPECT_EQ(copy.GetCapacity(), 64u);
        EXPECT_EQ(copy.GetCullMode(), 2);
        EXPECT_EQ(copy.GetGlyphRect(u'Q')->m_fLeft, source.GetGlyphRect(u'Q')->m_fLeft);
        EXPECT_EQ(copy.GetGlyphInfo(0)->m_nCharSize, 20);
        copy.Release();
    }
    EXPECT_EQ(world.m_pEngine->GetTextureRefCount(atlas), 1);
    source.Release();
    EXPECT_EQ(world.m_pEngine->m_nTexturesAlive, 0);
}
} // namespace
