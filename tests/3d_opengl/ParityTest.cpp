// The same small scenes drawn through both renderers, built as the interface code builds its quads (format-4
// meshes, colour words as texture factors), compared within a small tolerance. Every scene also names a few
// pixels whose colour follows from the scene alone, checked for each renderer on its own.
//
// Where a texture is sampled it is flat-coloured or point filtered (texture flags 0x1 and 0x8), since Direct3D 8
// samples half a texel away from OpenGL under bilinear filtering. Wireframes compare by their edge pixels: each
// lit pixel of one picture lies within one pixel of a lit pixel of the other.
//
// Differences between the renderers that are kept on purpose, and that the scenes therefore stay clear of:
// - 8-bit pictures: Direct3D stores them as luminance with alpha 255, OpenGL as alpha only (texture flag 0x40,
//   which every texture of the game carries) or luminance without it.
// - Additive blending (texture flag 0x80): Direct3D blends ONE/ONE with a grey factor made from the colour word's
//   alpha, OpenGL SRC_ALPHA/ONE with the colour word itself; they agree for an opaque white colour word only.
// - The alpha test: Direct3D passes alpha GREATEREQUAL 1, OpenGL keeps GL's ALWAYS (alpha 0 still draws, though
//   blending makes it invisible).
// - The depth function of depth-tested meshes: Direct3D LESSEQUAL, OpenGL LESS (equal depths draw only on
//   Direct3D).
// - Bilinear filtering: the half-texel offset above.
// - Stencil shadows: Direct3D multiplies the shadowed pixels by the shadow colour, OpenGL scales them by its
//   alpha alone, and clears the stencil buffer for every item.
#include "OpenGLTestSupport.h"

#include "engine/3d/3DTexture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr uint16_t kSize = 64;
constexpr uint32_t kPoint = 0x1 | 0x8;
// States per draw, stage-0 texture, blending by the texture's alpha flag, the colour word as the factor.
constexpr uint32_t kTexturedQuad = 0x400 | 0x800 | 0x8 | 0x20000;

struct SRect
{
    int m_nX, m_nY, m_nW, m_nH;
};

struct SProbe
{
    int m_nX, m_nY;
    uint32_t m_dwRgb;
};

// What a scene made, released after the frame.
struct SSceneResources
{
    C3DEngine* m_pEngine = nullptr;
    std::vector<C3DObject*> m_Meshes;
    std::vector<C3DTexture*> m_Textures;

    ~SSceneResources()
    {
        for (C3DObject* mesh : m_Meshes)
            m_pEngine->DeleteObject(mesh);
        for (C3DTexture* texture : m_Textures)
            m_pEngine->DeleteTexture(texture);
    }

    // A texture from RGBA rows, bottom row first.
    C3DTexture* Texture(uint32_t flags, uint16_t w, uint16_t h, const std::vector<uint8_t>& rgba)
    {
        C3DTexture* texture = m_pEngine->CreateTexture(0, flags);
        EXPECT_NE(texture, nullptr);
        if (!texture)
            return nullptr;
        m_Textures.push_back(texture);
        EXPECT_EQ(texture->CreateFromPixels(w, h, 32, rgba.data(), nullptr), eOK);
        return texture;
    }

    C3DTexture* FlatTexture(uint32_t flags, uint32_t argb)
    {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 16; ++i)
            rgba.insert(rgba.end(), {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)});
        return Texture(flags, 4, 4, rgba);
    }

    C3DObject* Quad(uint32_t renderFlags, const SRect& r, uint32_t diffuse, C3DTexture* texture, uint32_t color)
    {
        C3DObject* quad =
            MakeScreenQuad(m_pEngine, renderFlags, float(r.m_nX), float(r.m_nY), float(r.m_nW), float(r.m_nH), diffuse);
        EXPECT_NE(quad, nullptr);
        if (!quad)
            return nullptr;
        m_Meshes.push_back(quad);
        if (texture)
            quad->SetTexture(texture, 0);
        quad->SetColor(color);
        return quad;
    }
};

struct SParityScene
{
    const char* m_pszName;
    uint32_t m_dwClearColor;
    bool m_bWireframe;
    std::vector<SRect> m_Rects; // where the quads lie: pixels next to their edges may differ
    std::vector<SProbe> m_Probes;
    std::function<void(SSceneResources&)> m_pfBuild;
};

const std::vector<SParityScene>& Scenes()
{
    static const std::vector<SParityScene> scenes = {
        {"TexturedQuadWithFactorAndAlpha",
         0xFF204060,
         false,
         {{4, 4, 16, 16}, {24, 4, 16, 16}, {4, 24, 32, 32}},
         {
             {8, 8, 0xC86432},   // the opaque flat texture
             {30, 10, 0x323232}, // tinted by the colour word (0x40, 0x80, 0xFF)
             {5, 25, 0x3080C0},  // top-left texel of the checker
             {34, 25, 0xC04030}, // top-right texel
             {5, 54, 0x20C040},  // bottom-left texel
             {34, 54, 0x7484A0}, // bottom-right texel, half over the clear colour
         },
         [](SSceneResources& s) {
             C3DTexture* flat = s.FlatTexture(0x40 | kPoint, 0xFFC86432);
             s.Quad(kTexturedQuad, {4, 4, 16, 16}, 0xFFFFFFFF, flat, 0xFFFFFFFF)->Render();
             s.Quad(kTexturedQuad, {24, 4, 16, 16}, 0xFFFFFFFF, flat, 0xFF4080FF)->Render();
             // 2 x 2 texels, rows bottom first, drawn 16 times larger with point sampling; the last texel's alpha
             // is half, and the colour word's alpha keeps it there.
             const std::vector<uint8_t> checker = {0x20, 0xC0, 0x40, 0xFF, 0xC8, 0xC8, 0xE0, 0x80,
                                                   0x30, 0x80, 0xC0, 0xFF, 0xC0, 0x40, 0x30, 0xFF};
             C3DTexture* texels = s.Texture(0x40 | kPoint, 2, 2, checker);
             s.Quad(kTexturedQuad, {4, 24, 32, 32}, 0xFFFFFFFF, texels, 0xFFFFFFFF)->Render();
         }},
        {"AdditiveQuad",
         0xFF282828,
         false,
         {{8, 8, 48, 48}},
         {{32, 32, 0x6496C8}, {2, 2, 0x282828}},
         [](SSceneResources& s) {
             // Opaque white colour word: the one additive case both renderers draw alike.
             C3DTexture* glow = s.FlatTexture(0x40 | 0x80 | kPoint, 0xFF3C6EA0);
             s.Quad(kTexturedQuad, {8, 8, 48, 48}, 0xFFFFFFFF, glow, 0xFFFFFFFF)->Render();
         }},
        {"UntexturedColouredQuad",
         0xFF000000,
         false,
         {{0, 0, 40, 24}, {16, 16, 40, 40}},
         {{4, 4, 0x30C060}, {40, 40, 0xF0A000}, {20, 20, 0xF0A000}, {60, 4, 0x000000}},
         [](SSceneResources& s) {
             s.Quad(0x400, {0, 0, 40, 24}, 0xFF30C060, nullptr, 0xFFFFFFFF)->Render();
             s.Quad(0x400, {16, 16, 40, 40}, 0xFFF0A000, nullptr, 0xFFFFFFFF)->Render();
         }},
        {"Wireframe",
         0xFF000000,
         true,
         {{8, 8, 48, 40}},
         {{16, 16, 0x000000}, {48, 40, 0x000000}}, // inside, away from the edges and the diagonal
         [](SSceneResources& s) {
             s.Quad(0x400 | 0x4000, {8, 8, 48, 40}, 0xFFFFFFFF, nullptr, 0xFFFFFFFF)->Render();
         }},
    };
    return scenes;
}

SFrame DrawScene(CTestRenderer& renderer, const SParityScene& scene)
{
    renderer.SharedInfos()->m_dwClearColor = scene.m_dwClearColor;
    EXPECT_EQ(renderer.Engine()->BeginScene(), eOK);
    SFrame frame;
    {
        SSceneResources resources;
        resources.m_pEngine = renderer.Engine();
        scene.m_pfBuild(resources);
        frame = renderer.ReadFrame();
    }
    renderer.Engine()->EndScene();
    return frame;
}

int ChannelDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

bool NextToAnEdge(const SParityScene& scene, int x, int y)
{
    for (const SRect& r : scene.m_Rects)
    {
        const bool nearX = std::abs(x - r.m_nX) <= 1 || std::abs(x - (r.m_nX + r.m_nW - 1)) <= 1;
        const bool nearY = std::abs(y - r.m_nY) <= 1 || std::abs(y - (r.m_nY + r.m_nH - 1)) <= 1;
        const bool insideX = x >= r.m_nX - 1 && x <= r.m_nX + r.m_nW;
        const bool insideY = y >= r.m_nY - 1 && y <= r.m_nY + r.m_nH;
        if ((nearX && insideY) || (nearY && insideX))
            return true;
    }
    return false;
}

// Pixels of a that differ from the clear colour and have no such pixel within one pixel in b.
int UnmatchedEdgePixels(const SFrame& a, const SFrame& b, uint32_t clear)
{
    auto lit = [clear](const SFrame& f, int x, int y) {
        return x >= 0 && y >= 0 && x < f.m_nWidth && y < f.m_nHeight && ChannelDistance(f.At(x, y), clear) > 8;
    };
    int unmatched = 0;
    for (int y = 0; y < a.m_nHeight; ++y)
        for (int x = 0; x < a.m_nWidth; ++x)
        {
            if (!lit(a, x, y))
                continue;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = lit(b, x + dx, y + dy);
            unmatched += !found;
        }
    return unmatched;
}

class CParityTest : public ::testing::TestWithParam<size_t>
{
};

TEST_P(CParityTest, EachRendererDrawsTheSceneAsItIsMeant)
{
    const SParityScene& scene = Scenes()[GetParam()];
    for (auto make : {MakeOpenGLTestRenderer, MakeDirect3DTestRenderer})
    {
        std::unique_ptr<CTestRenderer> renderer = make(kSize, kSize);
        ASSERT_NE(renderer, nullptr);
        const SFrame frame = DrawScene(*renderer, scene);
        for (const SProbe& p : scene.m_Probes)
            EXPECT_LE(ChannelDistance(frame.At(p.m_nX, p.m_nY), p.m_dwRgb), 2)
                << renderer->Name() << " at " << p.m_nX << "," << p.m_nY << ": " << std::hex
                << (frame.At(p.m_nX, p.m_nY) & 0xFFFFFF) << " instead of " << p.m_dwRgb;
        if (scene.m_bWireframe)
        {
            // The outline (176 pixels) and the diagonal of the two triangles (about 48), each one pixel wide.
            int lit = 0;
            for (int y = 0; y < frame.m_nHeight; ++y)
                for (int x = 0; x < frame.m_nWidth; ++x)
                    lit += ChannelDistance(frame.At(x, y), scene.m_dwClearColor) > 8;
            EXPECT_GE(lit, 200) << renderer->Name();
            EXPECT_LE(lit, 260) << renderer->Name();
        }
    }
}

TEST_P(CParityTest, BothRenderersDrawTheSamePicture)
{
    const SParityScene& scene = Scenes()[GetParam()];
    std::unique_ptr<CTestRenderer> direct3d = MakeDirect3DTestRenderer(kSize, kSize);
    ASSERT_NE(direct3d, nullptr);
    const SFrame d3d = DrawScene(*direct3d, scene);
    direct3d.reset();
    std::unique_ptr<CTestRenderer> opengl = MakeOpenGLTestRenderer(kSize, kSize);
    ASSERT_NE(opengl, nullptr);
    const SFrame gl = DrawScene(*opengl, scene);

    if (scene.m_bWireframe)
    {
        EXPECT_EQ(UnmatchedEdgePixels(gl, d3d, scene.m_dwClearColor), 0);
        EXPECT_EQ(UnmatchedEdgePixels(d3d, gl, scene.m_dwClearColor), 0);
        return;
    }
    int differing = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (ChannelDistance(gl.At(x, y), d3d.At(x, y)) > 3 && !NextToAnEdge(scene, x, y))
            {
                if (differing++ < 5)
                    ADD_FAILURE() << scene.m_pszName << " at " << x << "," << y << ": OpenGL " << std::hex
                                  << (gl.At(x, y) & 0xFFFFFF) << ", Direct3D " << (d3d.At(x, y) & 0xFFFFFF);
            }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, CParityTest, ::testing::Range(size_t(0), Scenes().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(Scenes()[info.param].m_pszName);
                         });
} // namespace
