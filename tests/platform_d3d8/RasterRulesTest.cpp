#include "D3D8TestUtil.h"

#include <limits>
#include <set>
#include <utility>

namespace
{
using RasterRules = DeviceTest;

// Additive drawing of 1 per covered pixel, so the blue byte counts how often each pixel was hit.
void CountingState(IDirect3DDevice8* d)
{
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

STlVertex V(float x, float y, DWORD color = 0xFF000001, float z = 0.5f, float rhw = 1.0f)
{
    return {x, y, z, rhw, color, 0, 0};
}

std::set<std::pair<int, int>> Lit(const std::vector<uint32_t>& p, int width)
{
    std::set<std::pair<int, int>> s;
    for (size_t i = 0; i < p.size(); ++i)
        if ((p[i] & 0x00FFFFFF) != 0)
            s.insert({int(i % width), int(i / width)});
    return s;
}
} // namespace

TEST_F(RasterRules, PixelCentresAtIntegersDecideCoverage)
{
    MakeDevice(8, 8);
    PlainState();
    struct
    {
        float x0, y0, x1, y1;
    } cases[] = {{0, 0, 5, 5}, {0.5f, 0.5f, 2.5f, 4.5f}, {1, 1, 3, 5}};
    std::set<std::pair<int, int>> expected[3];
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            expected[0].insert({x, y});
    for (int y = 1; y <= 4; ++y)
        for (int x = 1; x <= 2; ++x)
            expected[1].insert({x, y}), expected[2].insert({x, y});
    for (int i = 0; i < 3; ++i)
    {
        ClearTo(0);
        m_device->BeginScene();
        Rect(cases[i].x0, cases[i].y0, cases[i].x1, cases[i].y1, 0xFFFFFFFF);
        m_device->EndScene();
        EXPECT_EQ(Lit(Pixels(), 8), expected[i]) << "case " << i;
    }
}

TEST_F(RasterRules, TrianglesSharingAnEdgeTouchEveryPixelOnce)
{
    MakeDevice(16, 16);
    PlainState();
    CountingState(m_device);
    // Each case: triangles that tile a region without overlap; every pixel must be hit at most once, and
    // the split of the square follows the top-left rule.
    ClearTo(0);
    m_device->BeginScene();
    Triangle(V(0, 0), V(5, 0), V(5, 5));
    m_device->EndScene();
    int first = int(Lit(Pixels(), 16).size());
    EXPECT_EQ(first, 15); // the shared diagonal is this triangle's left edge

    const float cx = 7.5f, cy = 8.25f;
    const float ring[][2] = {{1.3f, 1.0f},   {8.0f, 0.5f},  {14.7f, 2.0f}, {15.0f, 9.0f},
                             {13.0f, 15.5f}, {7.0f, 14.0f}, {0.5f, 15.0f}, {0.0f, 8.0f}};
    ClearTo(0);
    m_device->BeginScene();
    Triangle(V(0, 0), V(5, 0), V(5, 5));
    Triangle(V(0, 5), V(0, 0), V(5, 5));
    for (int i = 0; i < 8; ++i)
    {
        const float* a = ring[i];
        const float* b = ring[(i + 1) % 8];
        Triangle(V(cx, cy), V(a[0], a[1]), V(b[0], b[1]));
    }
    m_device->EndScene();
    // The fan overlaps the square; the square alone and the fan alone each hit every pixel at most once.
    auto p = Pixels();
    for (uint32_t v : p)
        EXPECT_LE(v & 0xFF, 2u);

    ClearTo(0);
    m_device->BeginScene();
    for (int i = 0; i < 8; ++i)
    {
        const float* a = ring[i];
        const float* b = ring[(i + 1) % 8];
        Triangle(V(cx, cy), V(a[0], a[1]), V(b[0], b[1]));
    }
    m_device->EndScene();
    p = Pixels();
    int covered = 0;
    for (uint32_t v : p)
    {
        EXPECT_LE(v & 0xFF, 1u);
        covered += (v & 0xFF) != 0;
    }
    // No gaps: the pixels inside the fan's outline are all covered.
    EXPECT_EQ(p[8 * 16 + 8] & 0xFF, 1u);
    EXPECT_EQ(p[4 * 16 + 4] & 0xFF, 1u);
    EXPECT_EQ(p[12 * 16 + 11] & 0xFF, 1u);
    EXPECT_GT(covered, 150);
}

TEST_F(RasterRules, CullModesFollowScreenWinding)
{
    MakeDevice(8, 8);
    PlainState();
    struct
    {
        DWORD cull;
        bool clockwiseDrawn, counterDrawn;
    } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
    for (const auto& c : cases)
    {
        m_device->SetRenderState(D3DRS_CULLMODE, c.cull);
        for (int winding = 0; winding < 2; ++winding)
        {
            ClearTo(0);
            m_device->BeginScene();
            // (0,0) -> (8,0) -> (0,8) runs clockwise on screen, where y grows downwards.
            if (winding == 0)
                Triangle(V(0, 0, 0xFFFFFFFF), V(8, 0, 0xFFFFFFFF), V(0, 8, 0xFFFFFFFF));
            else
                Triangle(V(0, 0, 0xFFFFFFFF), V(0, 8, 0xFFFFFFFF), V(8, 0, 0xFFFFFFFF));
            m_device->EndScene();
            EXPECT_EQ(Pixel(1, 1) == 0xFFFFFFFF, winding == 0 ? c.clockwiseDrawn : c.counterDrawn)
                << "cull " << c.cull << " winding " << winding;
        }
    }
    // A strip keeps one winding: both of its triangles survive back-face culling.
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    ClearTo(0);
    m_device->BeginScene();
    Rect(0, 0, 8, 8, 0xFFFFFFFF);
    m_device->EndScene();
    for (uint32_t v : Pixels())
        EXPECT_EQ(v, 0xFFFFFFFFu);
}

TEST_F(RasterRules, TransformedWindingIsJudgedOnScreen)
{
    MakeDevice(8, 8);
    PlainState();
    m_device->SetVertexShader(kColorFvf);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // Counter-clockwise with y up is clockwise on screen once the viewport flips y.
    SColorVertex tri[3] = {{-1, -1, 0.5f, 0xFFFFFFFF}, {-1, 1, 0.5f, 0xFFFFFFFF}, {1, -1, 0.5f, 0xFFFFFFFF}};
    ClearTo(0);
    m_device->BeginScene();
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(SColorVertex));
    m_device->EndScene();
    EXPECT_EQ(Pixel(1, 6), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(6, 1), 0xFF000000u);
}

TEST_F(RasterRules, ClipsAgainstNearAndFarPlanes)
{
    MakeDevice(16, 4);
    PlainState();
    m_device->SetVertexShader(kColorFvf);
    m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    // With identity transforms clip space is object space: z runs with x, from -1 at the left to 2 at the
    // right, so only the columns where 0 <= z <= 1 survive.
    SColorVertex quad[4] = {
        {-1, 1, -1, 0xFFFFFFFF}, {1, 1, 2, 0xFFFFFFFF}, {-1, -1, -1, 0xFFFFFFFF}, {1, -1, 2, 0xFFFFFFFF}};
    ClearTo(0);
    m_device->BeginScene();
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SColorVertex));
    m_device->EndScene();
    auto p = Pixels();
    std::vector<uint32_t> depth;
    std::vector<uint8_t> stencil;
    d3d8_test::ReadDepthStencil(m_device, &depth, &stencil);
    for (int x = 0; x < 16; ++x)
    {
        // Pixel centre x maps to z = -1 + 3 * x / 16.
        double z = -1.0 + 3.0 * x / 16.0;
        bool inside = z >= 0.0 && z <= 1.0;
        EXPECT_EQ(p[16 + x] == 0xFFFFFFFF, inside) << "column " << x;
        if (inside)
        {
            EXPECT_NEAR(depth[16 + x] / 16777215.0, z, 1e-6) << "column " << x;
        }
    }
}

TEST_F(RasterRules, ViewportOutsideTheTargetOrTheDepthRangeIsRefusedAndTheOldOneKept)
{
    MakeDevice(8, 8);
    D3DVIEWPORT8 good{2, 2, 4, 4, 0.25f, 0.75f};
    ASSERT_EQ(m_device->SetViewport(&good), D3D_OK);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    D3DVIEWPORT8 bad[] = {
        {0, 0, 9, 8, 0, 1},     {5, 0, 4, 8, 0, 1},      {0, 1, 8, 8, 0, 1},     {0xFFFFFFFF, 0, 2, 2, 0, 1},
        {0, 0, 8, 8, 1, 20000}, {0, 0, 8, 8, -0.01f, 1}, {0, 0, 8, 8, 0, 1.01f}, {0, 0, 8, 8, 0.6f, 0.4f},
        {0, 0, 8, 8, nan, 1},   {0, 0, 8, 8, 0, nan},
    };
    for (const auto& vp : bad)
        EXPECT_EQ(m_device->SetViewport(&vp), D3DERR_INVALIDCALL)
            << vp.X << "," << vp.Y << " " << vp.Width << "x" << vp.Height << " z " << vp.MinZ << ".." << vp.MaxZ;
    const D3DVIEWPORT8 kept = d3d8_test::GetViewport(m_device);
    EXPECT_EQ(kept.X, 2u);
    EXPECT_EQ(kept.Width, 4u);
    EXPECT_EQ(kept.MinZ, 0.25f);
    EXPECT_EQ(kept.MaxZ, 0.75f);
    // Empty and single-value depth ranges are valid.
    for (D3DVIEWPORT8 vp :
         {D3DVIEWPORT8{0, 0, 8, 8, 0, 0}, D3DVIEWPORT8{0, 0, 8, 8, 1, 1}, D3DVIEWPORT8{8, 8, 0, 0, 0, 1}})
        EXPECT_EQ(m_device->SetViewport(&vp), D3D_OK);
    // A refused viewport records nothing into a state block either.
    ASSERT_EQ(m_device->BeginStateBlock(), D3D_OK);
    EXPECT_EQ(m_device->SetViewport(&bad[4]), D3DERR_INVALIDCALL);
    DWORD block = 0;
    ASSERT_EQ(m_device->EndStateBlock(&block), D3D_OK);
    ASSERT_EQ(m_device->ApplyStateBlock(block), D3D_OK);
    EXPECT_EQ(d3d8_test::GetViewport(m_device).X, 8u);
    EXPECT_EQ(d3d8_test::GetViewport(m_device).MinZ, 0.0f);
    m_device->DeleteStateBlock(block);
}

TEST_F(RasterRules, ViewportLimitsDrawingAndClearing)
{
    MakeDevice(8, 8);
    PlainState();
    ClearTo(0xFF0000FF);
    D3DVIEWPORT8 vp{2, 3, 4, 2, 0.0f, 1.0f};
    m_device->SetViewport(&vp);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    m_device->BeginScene();
    Rect(-10, -10, 20, 20, 0xFFFF0000);
    m_device->EndScene();
    auto p = Pixels();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
            EXPECT_EQ(p[y * 8 + x], inside ? 0xFFFF0000u : 0xFF0000FFu) << x << "," << y;
        }
    // Clear rectangles are cut to the viewport too.
    D3DRECT r{0, 0, 3, 8};
    m_device->Clear(1, &r, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    EXPECT_EQ(Pixel(2, 3), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(1, 3), 0xFF0000FFu);
    EXPECT_EQ(Pixel(3, 3), 0xFFFF0000u);
}

TEST_F(RasterRules, WireframeDrawsTheEdgesOnly)
{
    MakeDevice(8, 8);
    PlainState();
    m_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    ClearTo(0);
    m_device->BeginScene();
    Triangle(V(1, 1, 0xFFFFFFFF), V(6, 1, 0xFFFFFFFF), V(1, 6, 0xFFFFFFFF));
    m_device->EndScene();
    std::set<std::pair<int, int>> expected;
    for (int x = 1; x <= 6; ++x)
        expected.insert({x, 1});
    for (int i = 0; i <= 5; ++i)
        expected.insert({6 - i, 1 + i});
    for (int y = 1; y <= 6; ++y)
        expected.insert({1, y});
    EXPECT_EQ(Lit(Pixels(), 8), expected);
}

TEST_F(RasterRules, LinesStopBeforeTheLastPixelWhenAsked)
{
    MakeDevice(8, 4);
    PlainState();
    STlVertex line[2] = {V(1, 1, 0xFFFFFFFF), V(6, 3, 0xFFFFFFFF)};
    for (int last = 0; last < 2; ++last)
    {
        m_device->SetRenderState(D3DRS_LASTPIXEL, last);
        ClearTo(0);
        m_device->BeginScene();
        m_device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(STlVertex));
        m_device->EndScene();
        // x-major: one pixel per column, the row rounded from y = 1 + (x - 1) * 2 / 5.
        std::set<std::pair<int, int>> expected = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}};
        if (last)
            expected.insert({6, 3});
        EXPECT_EQ(Lit(Pixels(), 8), expected) << "LASTPIXEL " << last;
    }
}

TEST_F(RasterRules, PointsAreSquaresOfThePointSize)
{
    MakeDevice(16, 16);
    PlainState();
    struct
    {
        float size, minSize, maxSize;
        int expectedSide;
    } cases[] = {{4, 1, 64, 4}, {1, 1, 64, 1}, {40, 1, 6, 6}, {0.5f, 2, 64, 2}};
    for (const auto& c : cases)
    {
        m_device->SetRenderState(D3DRS_POINTSIZE, FloatBits(c.size));
        m_device->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(c.minSize));
        m_device->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(c.maxSize));
        ClearTo(0);
        STlVertex p = V(8, 8, 0xFFFFFFFF);
        m_device->BeginScene();
        m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &p, sizeof(STlVertex));
        m_device->EndScene();
        std::set<std::pair<int, int>> expected;
        const int lo = int(std::ceil(8 - c.expectedSide / 2.0)), hi = int(std::ceil(8 + c.expectedSide / 2.0));
        for (int y = lo; y < hi; ++y)
            for (int x = lo; x < hi; ++x)
                expected.insert({x, y});
        EXPECT_EQ(Lit(Pixels(), 16), expected) << "size " << c.size;
    }
}

TEST_F(RasterRules, FlatShadingUsesTheFirstVertexOfEachTriangle)
{
    MakeDevice(8, 8);
    PlainState();
    m_device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    ClearTo(0);
    // A fan's triangle i takes its colour from vertex i + 1.
    STlVertex fan[4] = {V(0, 0, 0xFF0000FF), V(8, 0, 0xFF00FF00), V(8, 8, 0xFFFF0000), V(0, 8, 0xFFFFFF00)};
    m_device->BeginScene();
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(STlVertex));
    m_device->EndScene();
    EXPECT_EQ(Pixel(6, 1), 0xFF00FF00u);
    EXPECT_EQ(Pixel(1, 6), 0xFFFF0000u);
}

TEST_F(RasterRules, GouraudInterpolatesBetweenVertexColours)
{
    MakeDevice(9, 1);
    PlainState();
    ClearTo(0);
    // Red from 0 at x = 0 to 255 at x = 8: the pixel centres get 255 * x / 8, rounded.
    STlVertex v[4] = {V(0, 0, 0xFF000000), V(8, 0, 0xFFFF0000), V(0, 1, 0xFF000000), V(8, 1, 0xFFFF0000)};
    m_device->BeginScene();
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(STlVertex));
    m_device->EndScene();
    auto p = Pixels();
    for (int x = 0; x < 8; ++x)
        EXPECT_NEAR(int((p[x] >> 16) & 255), 255.0 * x / 8, 0.51) << x;
}

TEST_F(RasterRules, TextureCoordinatesArePerspectiveCorrect)
{
    MakeDevice(16, 1);
    PlainState();
    IDirect3DTexture8* t = MakeTexture(2, 1, {0xFFFF0000, 0xFF0000FF});
    m_device->SetTexture(0, t);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // u runs 0..1 with rhw 1 on the left and 0.25 on the right: u reaches 0.5 at 80 % of the width.
    STlVertex v[4] = {{0, 0, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0},
                      {16, 0, 0.5f, 0.25f, 0xFFFFFFFF, 1, 0},
                      {0, 1, 0.5f, 1.0f, 0xFFFFFFFF, 0, 1},
                      {16, 1, 0.5f, 0.25f, 0xFFFFFFFF, 1, 1}};
    ClearTo(0);
    m_device->BeginScene();
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(STlVertex));
    m_device->EndScene();
    EXPECT_EQ(Pixel(10, 0), 0xFFFF0000u); // affine interpolation would already be blue here
    EXPECT_EQ(Pixel(12, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(13, 0), 0xFF0000FFu);
    m_device->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(RasterRules, AZeroRhwCountsAsOne)
{
    MakeDevice(4, 4);
    PlainState();
    ClearTo(0);
    STlVertex v[3] = {{0, 0, 0.5f, 0.0f, 0xFFFFFFFF, 0, 0},
                      {8, 0, 0.5f, 0.0f, 0xFFFFFFFF, 0, 0},
                      {0, 8, 0.5f, 0.0f, 0xFFFFFFFF, 0, 0}};
    m_device->BeginScene();
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(STlVertex));
    m_device->EndScene();
    EXPECT_EQ(Pixel(1, 1), 0xFFFFFFFFu);
}
