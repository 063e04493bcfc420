// Direct3D 8.1 textures: storage by bits per pixel, the states Apply sets, texel reads and frame copies.
#include "tests/support/DX81TestWorld.h"

#include "engine/3d/3DTexture.h"
#include "engine/3d/dx81/3DTextureDX81.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
class TextureTest : public CLoadedDX81Test
{
  protected:
    DWORD Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE type)
    {
        return d3d8_test::GetTextureStageState(Device(), stage, type);
    }
    DWORD State(D3DRENDERSTATETYPE state)
    {
        DWORD value = 0;
        Device()->GetRenderState(state, &value);
        return value;
    }
};

// ---- Storage ----

struct SStorageCase
{
    const char* name;
    uint8_t bitsPerPixel;
    std::vector<uint8_t> bottom, top; // the picture's rows, each two pixels, bottom row first in memory
    D3DFORMAT format;
    std::vector<uint8_t> textureTop, textureBottom; // the device rows, top row first
    uint32_t topLeftArgb;                           // GetPixel(0, 0)
};

class StorageTest : public TextureTest, public ::testing::WithParamInterface<SStorageCase>
{
};

TEST_P(StorageTest, RowsFlippedIntoTheDeviceByteOrder)
{
    const SStorageCase& c = GetParam();
    // Texture flag 0x40 (the game's 82) changes nothing about the storage.
    auto* t = static_cast<C3DTextureDX81*>(Engine().CreateTexture(0, 82));
    std::vector<uint8_t> picture = c.bottom;
    picture.insert(picture.end(), c.top.begin(), c.top.end());
    ASSERT_EQ(t->CreateFromPixels(2, 2, c.bitsPerPixel, picture.data(), u"pic.png"), eOK);
    EXPECT_TRUE(t->IsCreated());
    EXPECT_EQ(t->GetBitsPerPixel(), c.bitsPerPixel);
    EXPECT_EQ(std::u16string(t->GetName()), u"pic.png");

    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(t->GetDeviceTexture()->GetSurfaceLevel(0, &level), D3D_OK);
    D3DSURFACE_DESC desc;
    level->GetDesc(&desc);
    level->Release();
    EXPECT_EQ(desc.Format, c.format);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(desc.Height, 2u);

    D3DLOCKED_RECT locked;
    ASSERT_EQ(t->GetDeviceTexture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const uint8_t* bits = static_cast<const uint8_t*>(locked.pBits);
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + c.textureTop.size()), c.textureTop);
    EXPECT_EQ(std::vector<uint8_t>(bits + locked.Pitch, bits + locked.Pitch + c.textureBottom.size()), c.textureBottom);
    t->GetDeviceTexture()->UnlockRect(0);
    EXPECT_EQ(t->GetPixel(0.0f, 0.0f), c.topLeftArgb);
    Engine().DeleteTexture(t);
}

INSTANTIATE_TEST_SUITE_P(Depths, StorageTest,
                         ::testing::Values(SStorageCase{"Grey8",
                                                        8,
                                                        {0x10, 0x20},
                                                        {0x30, 0x40},
                                                        D3DFMT_A8L8,
                                                        {0x30, 0xFF, 0x40, 0xFF},
                                                        {0x10, 0xFF, 0x20, 0xFF},
                                                        0xFF303030},
                                           SStorageCase{"GreyAlpha16",
                                                        16,
                                                        {0x10, 0x11, 0x20, 0x21},
                                                        {0x30, 0x31, 0x40, 0x41},
                                                        D3DFMT_A8L8,
                                                        {0x30, 0x31, 0x40, 0x41},
                                                        {0x10, 0x11, 0x20, 0x21},
                                                        0x31303030},
                                           // The first row red, the last blue: the top of the texture is blue.
                                           SStorageCase{"Rgb24",
                                                        24,
                                                        {0xFF, 0, 0, 0xFF, 0, 0},
                                                        {0, 0, 0xFF, 0x01, 0x02, 0x03},
                                                        D3DFMT_X8R8G8B8,
                                                        {0xFF, 0, 0, 0xFF, 0x03, 0x02, 0x01, 0xFF},
                                                        {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF},
                                                        0xFF0000FF},
                                           SStorageCase{"Rgba32",
                                                        32,
                                                        {1, 2, 3, 4, 5, 6, 7, 8},
                                                        {9, 10, 11, 12, 13, 14, 15, 16},
                                                        D3DFMT_A8R8G8B8,
                                                        {11, 10, 9, 12, 15, 14, 13, 16},
                                                        {3, 2, 1, 4, 7, 6, 5, 8},
                                                        0x0C090A0B}),
                         [](const ::testing::TestParamInfo<SStorageCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(TextureTest, DecodedPictureKeepsItsTopRowOnTop)
{
    // A 2 x 2 TGA, stored bottom row first: the bottom row red, the top row blue (B, G, R per pixel).
    const uint8_t tga[] = {0,    0, 2,    0,    0,  0,    0, 0, 0, 0, 0, 0, // true colour, no colour map, origin 0, 0
                           2,    0, 2,    0,    24, 0,                      // 2 x 2, 24 bits, bottom-left origin
                           0,    0, 0xFF, 0,    0,  0xFF,                   // bottom row: red, red
                           0xFF, 0, 0,    0xFF, 0,  0};                     // top row: blue, blue
    C3DTexture* t = Engine().MakeTextureFromAddress(0, 82, tga, sizeof tga, u"two.tga");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetBitsPerPixel(), 24);
    EXPECT_EQ(t->GetPixel(0.0f, 0.0f), 0xFF0000FFu);
    EXPECT_EQ(t->GetPixel(0.5f, 0.5f), 0xFFFF0000u);
    Engine().DeleteTexture(t);
}

TEST_F(TextureTest, UnsupportedDepthsAndMissingPixelsAreRefused)
{
    C3DTexture* t = Engine().CreateTexture(0, 0);
    const uint8_t pixels[16] = {};
    for (uint8_t bpp : {0, 1, 12, 15, 48})
    {
        EXPECT_EQ(t->CreateFromPixels(2, 2, bpp, pixels, nullptr), eFAILED) << int(bpp);
        EXPECT_FALSE(t->IsCreated());
    }
    EXPECT_EQ(t->CreateFromPixels(2, 2, 32, nullptr, nullptr), eFAILED);
    EXPECT_EQ(static_cast<C3DTextureDX81*>(t)->GetDeviceTexture(), nullptr);
    EXPECT_EQ(t->GetPixel(0.5f, 0.5f), 0u);
    EXPECT_EQ(t->CopyFromBackBuffer(0, 1, 0, 0), eFAILED);
    Engine().DeleteTexture(t);
}

TEST_F(TextureTest, GetPixelTruncatesInsideAndIsZeroOutside)
{
    // A 2 x 2 picture, bottom row (1, 2), top row (3, 4) in red.
    const uint8_t picture[] = {1, 0, 0, 255, 2, 0, 0, 255, 3, 0, 0, 255, 4, 0, 0, 255};
    C3DTexture* t = Engine().CreateTexture(0, 0);
    ASSERT_EQ(t->CreateFromPixels(2, 2, 32, picture, nullptr), eOK);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float u, v;
        uint32_t argb;
    } cases[] = {{0.0f, 0.0f, 0xFF030000},
                 {0.49f, 0.49f, 0xFF030000},
                 {0.5f, 0.0f, 0xFF040000},
                 {0.0f, 0.5f, 0xFF010000},
                 {0.99999994f, 0.99999994f, 0xFF020000},
                 {1.0f, 0.0f, 0},
                 {0.0f, 1.0f, 0},
                 {-0.01f, 0.5f, 0},
                 {0.5f, -1e-9f, 0},
                 {nan, 0.5f, 0},
                 {0.5f, nan, 0},
                 {1e30f, 0.5f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(t->GetPixel(c.u, c.v), c.argb) << c.u << ", " << c.v;
    Engine().DeleteTexture(t);
}

// ---- Apply ----

struct SApplyCase
{
    const char* name;
    uint32_t kindFlags, textureFlags, renderFlags;
    DWORD factorBefore;
    bool alpha;
    DWORD src, dest, factorAfter;
    DWORD colorOp, colorArg2, alphaOp;
    DWORD addressU, addressV, minFilter, magFilter;
};

class ApplyTest : public TextureTest, public ::testing::WithParamInterface<SApplyCase>
{
};

TEST_P(ApplyTest, SetsTheStageFromTheFlags)
{
    const SApplyCase& c = GetParam();
    auto* t = static_cast<C3DTextureDX81*>(m_World.Texture(c.kindFlags, c.textureFlags, 2, 2, 0xFFFFFFFF));
    for (DWORD stage : {0u, 1u})
    {
        Device()->SetRenderState(D3DRS_TEXTUREFACTOR, c.factorBefore);
        EXPECT_EQ(t->Apply(c.renderFlags, stage), eOK);
        EXPECT_EQ(State(D3DRS_ALPHATESTENABLE), DWORD(c.alpha));
        EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), DWORD(c.alpha));
        EXPECT_EQ(State(D3DRS_SRCBLEND), c.src);
        EXPECT_EQ(State(D3DRS_DESTBLEND), c.dest);
        EXPECT_EQ(State(D3DRS_TEXTUREFACTOR), c.factorAfter);
        EXPECT_EQ(Stage(stage, D3DTSS_COLOROP), c.colorOp);
        EXPECT_EQ(Stage(stage, D3DTSS_COLORARG0), D3DTA_CURRENT);
        EXPECT_EQ(Stage(stage, D3DTSS_COLORARG1), D3DTA_TEXTURE);
        EXPECT_EQ(Stage(stage, D3DTSS_COLORARG2), c.colorArg2);
        EXPECT_EQ(Stage(stage, D3DTSS_ALPHAOP), c.alphaOp);
        EXPECT_EQ(Stage(stage, D3DTSS_ALPHAARG1), D3DTA_TEXTURE);
        EXPECT_EQ(Stage(stage, D3DTSS_ADDRESSU), c.addressU);
        EXPECT_EQ(Stage(stage, D3DTSS_ADDRESSV), c.addressV);
        EXPECT_EQ(Stage(stage, D3DTSS_MINFILTER), c.minFilter);
        EXPECT_EQ(Stage(stage, D3DTSS_MAGFILTER), c.magFilter);
        EXPECT_EQ(Stage(stage, D3DTSS_MIPFILTER), c.magFilter);
        EXPECT_EQ(d3d8_test::GetTexture(Device(), stage), static_cast<IDirect3DBaseTexture8*>(t->GetDeviceTexture()));
    }
    Engine().DeleteTexture(t);
}

constexpr DWORD kClamp = D3DTADDRESS_CLAMP, kWrap = D3DTADDRESS_WRAP, kLinear = D3DTEXF_LINEAR, kPoint = D3DTEXF_POINT;
constexpr DWORD kSrcAlpha = D3DBLEND_SRCALPHA, kInvSrcAlpha = D3DBLEND_INVSRCALPHA, kOne = D3DBLEND_ONE;

INSTANTIATE_TEST_SUITE_P(
    Flags, ApplyTest,
    ::testing::Values(
        // The font atlas: linear, alpha by the mesh's alpha flag, source-alpha blending, clamped.
        SApplyCase{"Atlas52", 0, 0x52, 0x8, 0x80FFFFFF, true, kSrcAlpha, kInvSrcAlpha, 0x80FFFFFF, D3DTOP_MODULATE,
                   D3DTA_DIFFUSE, D3DTOP_MODULATE, kClamp, kClamp, kLinear, kLinear},
        SApplyCase{"Atlas52WithoutMeshAlpha", 0x6, 0x52, 0, 0x80FFFFFF, false, kSrcAlpha, kInvSrcAlpha, 0x80FFFFFF,
                   D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTOP_MODULATE, kWrap, kWrap, kLinear, kLinear},
        // Additive with the colour factor: the factor becomes an opaque grey of its alpha.
        SApplyCase{"Additive80", 0x2, 0x80, 0x20000, 0x80FFFFFF, false, kOne, kOne, 0xFF808080, D3DTOP_MODULATE,
                   D3DTA_TFACTOR, D3DTOP_MODULATE, kWrap, kClamp, kLinear, kLinear},
        SApplyCase{"AdditiveWithoutFactor", 0x4, 0x80, 0x8, 0x80FFFFFF, false, kOne, kOne, 0x80FFFFFF, D3DTOP_MODULATE,
                   D3DTA_DIFFUSE, D3DTOP_MODULATE, kClamp, kWrap, kLinear, kLinear},
        SApplyCase{"InverseDiffuse200", 0, 0x200, 0, 0, false, kSrcAlpha, kInvSrcAlpha, 0, D3DTOP_MULTIPLYADD,
                   D3DTA_DIFFUSE | D3DTA_COMPLEMENT, D3DTOP_DISABLE, kClamp, kClamp, kLinear, kLinear},
        SApplyCase{"InverseDiffuseCancelled300", 0, 0x300, 0, 0, false, kSrcAlpha, kInvSrcAlpha, 0, D3DTOP_MODULATE,
                   D3DTA_DIFFUSE, D3DTOP_MODULATE, kClamp, kClamp, kLinear, kLinear},
        SApplyCase{"PointFilters", 0, 0x9, 0, 0, false, kSrcAlpha, kInvSrcAlpha, 0, D3DTOP_MODULATE, D3DTA_DIFFUSE,
                   D3DTOP_MODULATE, kClamp, kClamp, kPoint, kPoint},
        SApplyCase{"PointWinsOverLinear", 0, 0x18, 0, 0, false, kSrcAlpha, kInvSrcAlpha, 0, D3DTOP_MODULATE,
                   D3DTA_DIFFUSE, D3DTOP_MODULATE, kClamp, kClamp, kLinear, kPoint},
        SApplyCase{"Anisotropic", 0, 0x20, 0, 0, false, kSrcAlpha, kInvSrcAlpha, 0, D3DTOP_MODULATE, D3DTA_DIFFUSE,
                   D3DTOP_MODULATE, kClamp, kClamp, kLinear, D3DTEXF_ANISOTROPIC},
        SApplyCase{"AnisotropicSuppressed", 0, 0x420, 0, 0, false, kSrcAlpha, kInvSrcAlpha, 0, D3DTOP_MODULATE,
                   D3DTA_DIFFUSE, D3DTOP_MODULATE, kClamp, kClamp, kLinear, kLinear}),
    [](const ::testing::TestParamInfo<SApplyCase>& info) { return std::string(info.param.name); });

TEST_F(TextureTest, AlphaFollowsTheSharedAlphaSwitch)
{
    C3DTexture* t = m_World.Texture(0, 0x52, 2, 2, 0xFFFFFFFF);
    m_World.Infos().m_AlphaBlending.m_bCurrent = 0;
    t->Apply(0x8, 0);
    EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 0u);
    Engine().DeleteTexture(t);
}

// ---- Copies of the frame ----

TEST_F(TextureTest, CopyFromBackBufferIntoSameSizeAndSmallerTextures)
{
    // Columns alternate black and white on the left half; the right half is green.
    m_World.Frame([&] {
        IDirect3DDevice8* d = Device();
        for (LONG x = 0; x < 32; x += 2)
        {
            const D3DRECT column{x, 0, x + 1, CDX81TestWorld::kHeight};
            d->Clear(1, &column, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
        }
        const D3DRECT right{32, 0, CDX81TestWorld::kWidth, CDX81TestWorld::kHeight};
        d->Clear(1, &right, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    });
    C3DTexture* same = m_World.Texture(0, 0, CDX81TestWorld::kWidth, CDX81TestWorld::kHeight, 0xFF123456);
    C3DTexture* half = m_World.Texture(0, 0, 32, 24, 0xFF123456);
    ASSERT_EQ(same->CopyFromBackBuffer(0, 1, 0, 0), eOK);
    ASSERT_EQ(half->CopyFromBackBuffer(1, 0, 1, 3), eOK); // the arguments change nothing here
    const float du = 1.0f / CDX81TestWorld::kWidth, dv = 1.0f / CDX81TestWorld::kHeight;
    EXPECT_EQ(same->GetPixel(0.0f, 0.0f), 0xFFFFFFFFu);
    EXPECT_EQ(same->GetPixel(du, 10 * dv), 0xFF000000u);
    EXPECT_EQ(same->GetPixel(40 * du, 47 * dv), 0xFF00FF00u);
    // Each texel of the half-size copy averages two black and two white pixels, or four green ones.
    for (float u : {0.0f, 0.25f, 0.45f})
        EXPECT_TRUE(NearColor(half->GetPixel(u, 0.5f), 0x808080)) << u;
    EXPECT_EQ(half->GetPixel(0.75f, 0.5f), 0xFF00FF00u);
    Engine().DeleteTexture(same);
    Engine().DeleteTexture(half);
}

TEST_F(TextureTest, TexturesSurviveADeviceReset)
{
    C3DTexture* t = m_World.Texture(0, 82, 2, 2, 0xFF102030);
    ASSERT_EQ(Engine().ReleaseDeviceObjects(1), eOK);
    ASSERT_EQ(Engine().SetDisplayMode(TestWindow(), CDX81TestWorld::kWidth, CDX81TestWorld::kHeight, 0, 32, 1), eOK);
    EXPECT_EQ(t->GetPixel(0.5f, 0.5f), 0xFF102030u);
    Engine().DeleteTexture(t);
}
} // namespace
