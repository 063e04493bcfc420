// Pictures drawn by Mesa's llvmpipe and read back: clear colour, pictures whose rows are not multiples of four
// bytes, a textured group followed by an untextured one, a stencil shadow.
#include "OpenGLTestSupport.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DStencilShadow.h"
#include "engine/3d/3DTexture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Nearest sampling both ways: drawn 1:1, every pixel shows exactly one texel.
constexpr uint32_t kPointFiltered = 0x1 | 0x8;
// States applied per draw, stage-0 texture.
constexpr uint32_t kTexturedQuad = 0x400 | 0x800;

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}
} // namespace

TEST(OpenGLPixels, ClearColour)
{
    CLoadedRenderer r(32, 32);
    ASSERT_TRUE(r.Loaded());
    r.m_pSharedInfos->m_dwClearColor = 0x00112233;
    ASSERT_EQ(r->BeginScene(), eOK);
    const SFrame frame = r.ReadFrame();
    EXPECT_EQ(frame.At(0, 0), 0x00112233u);
    EXPECT_EQ(frame.At(31, 31), 0x00112233u);
    EXPECT_EQ(r->EndScene(), eOK);
}

TEST(OpenGLPixels, PicturesWithUnalignedRowsUploadExactly)
{
    struct SCase
    {
        uint8_t m_nBits;
        std::vector<uint8_t> m_Pixels; // bottom row first
        uint32_t m_Expected[4];        // top-left, top-right, bottom-left, bottom-right (RGB)
    };
    const SCase cases[] = {
        // 2 x 2 RGB: 6-byte rows.
        {24,
         {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0},
         {0x708090, 0xA0B0C0, 0x102030, 0x405060}},
        // 2 x 2 luminance: 2-byte rows.
        {8, {0x11, 0x22, 0x33, 0x44}, {0x333333, 0x444444, 0x111111, 0x222222}},
    };
    for (const SCase& c : cases)
    {
        CLoadedRenderer r(16, 16);
        ASSERT_TRUE(r.Loaded());
        C3DTexture* texture = r->CreateTexture(0, kPointFiltered);
        ASSERT_EQ(texture->CreateFromPixels(2, 2, c.m_nBits, c.m_Pixels.data(), nullptr), eOK);
        C3DObject* quad = MakeScreenQuad(r.m_pRenderer.get(), kTexturedQuad, 0, 0, 2, 2);
        ASSERT_NE(quad, nullptr);
        quad->SetTexture(texture, 0);
        ASSERT_EQ(r->BeginScene(), eOK);
        quad->Render();
        const SFrame frame = r.ReadFrame();
        EXPECT_EQ(frame.At(0, 0) & 0xFFFFFF, c.m_Expected[0]) << int(c.m_nBits);
        EXPECT_EQ(frame.At(1, 0) & 0xFFFFFF, c.m_Expected[1]);
        EXPECT_EQ(frame.At(0, 1) & 0xFFFFFF, c.m_Expected[2]);
        EXPECT_EQ(frame.At(1, 1) & 0xFFFFFF, c.m_Expected[3]);
        EXPECT_EQ(frame.At(2, 0) & 0xFFFFFF, 0u) << "the quad covers exactly 2 x 2 pixels";
        r->EndScene();
        EXPECT_EQ(r->DeleteObject(quad), eOK);
        EXPECT_EQ(r->DeleteTexture(texture), eOK);
    }
}

TEST(OpenGLPixels, AnUntexturedGroupAfterATexturedOneShowsItsOwnColour)
{
    // From display lists, and from arrays with the colour word.
    for (uint32_t colorWord : {0u, 0x20000u})
    {
        CLoadedRenderer r(16, 16);
        ASSERT_TRUE(r.Loaded());
        const uint8_t red[4] = {0xFF, 0x00, 0x00, 0xFF};
        C3DTexture* texture = r->CreateTexture(0, kPointFiltered);
        ASSERT_EQ(texture->CreateFromPixels(1, 1, 32, red, nullptr), eOK);
        C3DObject* mesh = r->CreateObject(0x10, kTexturedQuad | colorWord);
        ASSERT_EQ(mesh->Create(2, 8, 12), eOK);
        mesh->Lock();
        for (uint32_t g = 0; g < 2; ++g)
        {
            const float x = 8.0f * g;
            const uint32_t color = g ? 0xFF00FF00 : 0xFFFFFFFF;
            mesh->SetVertex(4 * g + 0, x, 0, 0, color, 0, 0, 0, 0, 0, 0);
            mesh->SetVertex(4 * g + 1, x + 8, 0, 0, color, 1, 0, 0, 0, 0, 0);
            mesh->SetVertex(4 * g + 2, x, 8, 0, color, 0, 1, 0, 0, 0, 0);
            mesh->SetVertex(4 * g + 3, x + 8, 8, 0, color, 1, 1, 0, 0, 0, 0);
            const uint32_t quad[6] = {0, 1, 2, 2, 1, 3};
            for (uint32_t i = 0; i < 6; ++i)
                mesh->SetIndex(6 * g + i, quad[i]);
            mesh->SetPrimitiveGroup(g, int32_t(4 * g), 4, int32_t(6 * g), 6, 2, 1, 0, -1);
        }
        mesh->Unlock(1);
        ASSERT_EQ(mesh->SetGroupTexture(texture, 0, 0), eOK);
        // With the colour word, the word is the only colour: green for both groups.
        mesh->SetColor(colorWord ? 0xFF00FF00 : 0xFFFFFFFF);
        ASSERT_EQ(r->BeginScene(), eOK);
        mesh->Render();
        const SFrame frame = r.ReadFrame();
        EXPECT_EQ(frame.At(12, 4) & 0xFFFFFF, 0x00FF00u) << "colour word " << colorWord;
        EXPECT_EQ(frame.At(4, 4) & 0xFFFFFF, colorWord ? 0u : 0xFF0000u) << "the textured group";
        r->EndScene();
        EXPECT_EQ(r->DeleteObject(mesh), eOK);
        EXPECT_EQ(r->DeleteTexture(texture), eOK);
    }
}

TEST(OpenGLPixels, StencilShadowScalesShadowedPixelsByTheAlpha)
{
    CLoadedRenderer r(128, 128);
    ASSERT_TRUE(r.Loaded());
    SSharedInfos* si = r.m_pSharedInfos.get();
    // The camera sits between the caster and the floor, looking along +z; the light is straight above.
    si->m_matView[13] = -50.0f;
    r->GetCamera()->UpdateView();
    si->m_Lights[0].m_fPosX = 0.0f;
    si->m_Lights[0].m_fPosY = 5000.0f;
    si->m_Lights[0].m_fPosZ = 0.0f;

    // The floor: white, depth tested and written.
    C3DObject* floor = r->CreateObject(0x2, 0x400 | 0x8000 | 0x10000);
    ASSERT_EQ(floor->Create(1, 4, 6), eOK);
    floor->Lock();
    floor->SetVertex(0, -2000, -100, 100, 0xFFFFFFFF, 0, 0, 0, 1, 0, 0);
    floor->SetVertex(1, 2000, -100, 100, 0xFFFFFFFF, 0, 0, 0, 1, 0, 0);
    floor->SetVertex(2, -2000, -100, 5000, 0xFFFFFFFF, 0, 0, 0, 1, 0, 0);
    floor->SetVertex(3, 2000, -100, 5000, 0xFFFFFFFF, 0, 0, 0, 1, 0, 0);
    floor->FillIndices();
    floor->SetPrimitiveGroup(0, 0, 4, 0, 4, 2, 0, 0, -1);
    floor->Unlock(1);

    // The caster: one lit triangle at the camera's height plus 50, not drawn itself.
    C3DObject* caster = r->CreateObject(0x2, 0);
    ASSERT_EQ(caster->Create(1, 3, 3), eOK);
    caster->Lock();
    caster->SetVertex(0, -100, 0, 400, 0, 0, 0, 0, 1, 0, 0);
    caster->SetVertex(1, 100, 0, 400, 0, 0, 0, 0, 1, 0, 0);
    caster->SetVertex(2, 0, 0, 600, 0, 0, 0, 0, 1, 0, 0);
    caster->FillIndices();
    caster->SetPrimitiveGroup(0, 0, 3, 0, 3, 1, 1, 0, -1);
    caster->Unlock(0);

    C3DStencilShadow* shadow = r->CreateStencilShadow(1, 0x80FF00FF);
    ASSERT_NE(shadow, nullptr);
    float identity[16];
    r.m_Math.MatrixIdentity(identity);
    const float boxMin[3] = {-1e6f, -1e6f, -1e6f}, boxMax[3] = {1e6f, 1e6f, 1e6f};
    ASSERT_EQ(shadow->SetItem(0, caster, identity, boxMin, boxMax), eOK);
    ASSERT_EQ(shadow->Build(0), eOK);
    ASSERT_EQ(shadow->GetItem(0)->m_dwSideCount, 18u);

    ASSERT_EQ(r->BeginScene(), eOK);
    floor->Render();
    const SFrame lit = r.ReadFrame();
    shadow->Render(0);
    const SFrame shadowed = r.ReadFrame();
    r->EndScene();

    // The floor under the caster (about z = 500) is darkened to about half, whatever the colour's red, green and
    // blue; the floor in front of it and behind it is not.
    EXPECT_TRUE(Near(lit.At(64, 79), 0xFFFFFF, 0)) << std::hex << lit.At(64, 79);
    EXPECT_TRUE(Near(shadowed.At(64, 79), 0x808080, 2)) << std::hex << shadowed.At(64, 79);
    EXPECT_TRUE(Near(shadowed.At(64, 95), 0xFFFFFF, 0)) << std::hex << shadowed.At(64, 95);
    EXPECT_TRUE(Near(shadowed.At(64, 67), 0xFFFFFF, 0)) << std::hex << shadowed.At(64, 67);
    EXPECT_TRUE(Near(shadowed.At(10, 79), 0xFFFFFF, 0)) << std::hex << shadowed.At(10, 79);

    EXPECT_EQ(r->DeleteStencilShadow(shadow), eOK);
    EXPECT_EQ(r->DeleteObject(caster), eOK);
    EXPECT_EQ(r->DeleteObject(floor), eOK);
}
