// Pixel shaders (which the software device never assembles) and stencil shadows darkening what lies
// inside their volumes.
#include "tests/support/DX81TestWorld.h"

#include "engine/3d/3DTexture.h"
#include "engine/3d/dx81/3DShaderDX81.h"
#include "engine/3d/dx81/3DStencilShadowDX81.h"
#include "engine/core/PackerFile.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
class ShaderShadowTest : public CLoadedDX81Test
{
};

// ---- Shaders ----

TEST_F(ShaderShadowTest, ShaderTextThatDoesNotAssembleLeavesNoShader)
{
    auto* shader = static_cast<C3DShaderDX81*>(Engine().CreateShader(0, 0));
    ASSERT_NE(shader, nullptr);
    const char text[] = "ps.1.1\ntex t0\nmov r0, t0\n";
    EXPECT_EQ(shader->MakeFromAddress(text, sizeof text - 1, u"fx\\glow.psh"), eFAILED);
    EXPECT_EQ(shader->GetHandle(), 0u);
    EXPECT_EQ(std::u16string(shader->GetName()), u"glow.psh");
    EXPECT_EQ(shader->MakeFromAddress(nullptr, 0, u"none.psh"), eFAILED);
    EXPECT_EQ(shader->LoadFromFile(u"no such folder\\none.psh"), eFAILED);

    // Without a shader, Apply keeps the fixed-function pipeline and the capture copies nothing.
    C3DTexture* t = m_World.Texture(0, 0, 2, 2, 0xFF102030);
    shader->Apply(t, nullptr, nullptr);
    shader->Unapply();
    EXPECT_EQ(shader->CaptureTexture(t, 0), eOK);
    EXPECT_EQ(t->GetPixel(0.0f, 0.0f), 0xFF102030u);
    Engine().DeleteTexture(t);
    Engine().DeleteShader(shader);
}

TEST_F(ShaderShadowTest, PackerEntryLargerThanThePackerIsRefused)
{
    auto* shader = static_cast<C3DShaderDX81*>(Engine().CreateShader(0, 0));
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const char text[] = "ps.1.1\nmov r0, v0\n";
    std::fwrite(text, 1, sizeof text - 1, file);
    std::fflush(file);
    SPackerFile entry{};
    entry.m_pFile = file;
    std::memcpy(entry.m_szName, u"glow.psh", sizeof u"glow.psh");
    const struct
    {
        uint64_t offset;
        uint32_t size;
    } cases[] = {{0, sizeof text - 1}, {0, sizeof text}, {4, sizeof text - 4}, {0, 0xFFFFFFFFu}, {1ull << 40, 1}};
    // The text itself never assembles here; what matters is that no case reads or allocates past the file.
    for (const auto& c : cases)
    {
        entry.m_nEntryOffset = c.offset;
        entry.m_dwSize = c.size;
        EXPECT_EQ(shader->LoadFromPacker(&entry), eFAILED);
        EXPECT_EQ(std::u16string(shader->GetName()), u"glow.psh");
    }
    EXPECT_EQ(shader->LoadFromPacker(nullptr), eFAILED);
    std::fclose(file);
    Engine().DeleteShader(shader);
}

// ---- Stencil shadows ----

class StencilShadowTest : public ShaderShadowTest
{
  protected:
    void SetUp() override
    {
        ShaderShadowTest::SetUp();
        // Clip space is world space: identity projection and view.
        SSharedInfos& si = m_World.Infos();
        si.m_p3DMath->MatrixIdentity(si.m_matProjection);
        // The light lies beyond the scene: volumes reach 0.5 from their casters towards the viewer
        // (P - 10 L), and casters facing the viewer (clockwise on screen) are lit.
        si.m_Lights[0].m_fPosX = 0.0f;
        si.m_Lights[0].m_fPosY = 0.0f;
        si.m_Lights[0].m_fPosZ = 0.05f;
        si.m_p3DMath->MatrixIdentity(m_Matrix);
    }
    // A format-1 mesh of one triangle-list group over the given clip-space points.
    C3DObject* Mesh(uint32_t renderFlags, std::initializer_list<float> xyz, uint32_t color)
    {
        C3DObject* o = Engine().CreateObject(0x2, renderFlags);
        const uint32_t n = uint32_t(xyz.size() / 3);
        EXPECT_EQ(o->Create(1, n, n), eOK);
        o->Lock();
        auto p = xyz.begin();
        for (uint32_t v = 0; v < n; ++v, p += 3)
            o->SetVertex(v, p[0], p[1], p[2], color, 0, 0, 0, 0, -1, 0);
        o->FillIndices();
        o->SetPrimitiveGroup(0, 0, int32_t(n), 0, int32_t(n), int32_t(n / 3), PRIMITIVE_TRIANGLE_LIST, 0, -1);
        o->Unlock(1);
        return o;
    }
    float m_Matrix[16];
};

TEST_F(StencilShadowTest, DarkensExactlyThePixelsWhereTheReceiverCutsTheVolume)
{
    // The receiver fills the screen at depth 0.5, writing depth.
    C3DObject* receiver =
        Mesh(0x400 | 0x8000 | 0x10000, {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f, 1, 1, 0.5f, 1, -1, 0.5f, -1, -1, 0.5f},
             0xFFC0A080);
    // The caster at depth 0.7; its volume reaches depth 0.2, in front of the receiver.
    C3DObject* caster = Mesh(0x400, {-0.5f, -0.25f, 0.7f, -0.5f, 0.75f, 0.7f, 0.5f, -0.25f, 0.7f}, 0xFFFFFFFF);
    auto* shadow = static_cast<C3DStencilShadowDX81*>(Engine().CreateStencilShadow(1, 0x80404080));
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(shadow->GetScreenQuad(), nullptr);
    const float lo[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX}, hi[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    ASSERT_EQ(shadow->SetItem(0, caster, m_Matrix, lo, hi), eOK);
    ASSERT_EQ(shadow->Build(0), eOK);
    ASSERT_GT(shadow->GetItem(0)->m_dwSideCount, 0u);

    // Where the caster covers the screen, drawn as a plain mesh.
    const std::vector<uint32_t> reference = m_World.Frame([&] { caster->Render(); });
    const std::vector<uint32_t> px = m_World.Frame([&] {
        receiver->Render();
        shadow->Render(0);
    });
    const std::vector<uint8_t> stencil = m_World.Stencil();
    const uint32_t darkened = (0xC0 * 0x40 / 255) << 16 | (0xA0 * 0x40 / 255) << 8 | (0x80 * 0x80 / 255);
    int inside = 0;
    for (int y = 0; y < CDX81TestWorld::kHeight; ++y)
        for (int x = 0; x < CDX81TestWorld::kWidth; ++x)
        {
            const bool covered = Pixel(reference, x, y) != 0;
            inside += covered ? 1 : 0;
            ASSERT_EQ(stencil[size_t(y) * CDX81TestWorld::kWidth + size_t(x)] != 0, covered) << x << ", " << y;
            ASSERT_TRUE(NearColor(Pixel(px, x, y), covered ? darkened : 0xC0A080)) << x << ", " << y;
        }
    EXPECT_GT(inside, 200);

    // A receiver in front of the whole volume stays untouched.
    const float nearer[3] = {0.0f, 0.0f, -0.4f};
    receiver->SetPosition(nearer); // the receiver now at depth 0.1
    const std::vector<uint32_t> behind = m_World.Frame([&] {
        receiver->Render();
        shadow->Render(0);
    });
    for (uint32_t c : behind)
        ASSERT_EQ(c & 0xFFFFFF, 0xC0A080u);

    Engine().DeleteStencilShadow(shadow);
    Engine().DeleteObject(caster);
    Engine().DeleteObject(receiver);
}

TEST_F(StencilShadowTest, ItemWithoutSidesDrawsNothing)
{
    C3DObject* receiver =
        Mesh(0x400 | 0x8000 | 0x10000, {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f, 1, 1, 0.5f, 1, -1, 0.5f, -1, -1, 0.5f},
             0xFFC0A080);
    C3DStencilShadow* shadow = Engine().CreateStencilShadow(2, 0x80000000);
    const std::vector<uint32_t> px = m_World.Frame([&] {
        receiver->Render();
        shadow->Render(0); // never built
        shadow->Render(5); // no such item
    });
    for (uint32_t c : px)
        ASSERT_EQ(c & 0xFFFFFF, 0xC0A080u);
    for (uint8_t s : m_World.Stencil())
        ASSERT_EQ(s, 0);
    Engine().DeleteStencilShadow(shadow);
    Engine().DeleteObject(receiver);
}
} // namespace
