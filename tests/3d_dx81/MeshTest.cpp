// Direct3D 8.1 meshes and index buffers: vertex layouts, recorded states, and what Render, the group
// draws and DrawRange put on the screen.
#include "tests/support/DX81TestWorld.h"

#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/dx81/3DObjectDX81.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace
{
// Builds small meshes through the engine, writes their vertices between Lock and Unlock, and
// checks the outcome at three levels: bytes in the vertex buffer, entries in the recorded state
// block, and pixels of a rendered frame. The layout and state checks run one test body over a
// table of cases, while the drawing tests set up their own scenes in a shared test world. State
// tests call Unlock(1) before they read the state block; tests concerned only with buffer contents
// use Unlock(0). Every test deletes the objects it created.
class MeshTest : public CLoadedDX81Test
{
};

// ---- Vertex layouts ----

struct SLayoutCase
{
    const char* name;
    uint32_t flags;
    DWORD fvf;
    uint8_t stride;
    int position, normal, diffuse, specular, uv, uv2; // byte offsets, -1 when absent
};

class VertexLayoutTest : public MeshTest, public ::testing::WithParamInterface<SLayoutCase>
{
};

// Copies the bytes out instead of casting the pointer, so the offset needs no alignment and T only
// has to be trivially copyable. The offset must not be negative: the tables use -1 for an absent
// attribute, so callers test for that before reading an optional one.
template <class T> T ReadAt(const uint8_t* bytes, int offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

TEST_P(VertexLayoutTest, AttributesLandAtTheirOffsets)
{
    const SLayoutCase& c = GetParam();
    C3DObject* o = Engine().CreateObject(c.flags, 0);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->Create(1, 2, 3), eOK);
    auto* mesh = static_cast<C3DObjectDX81*>(o);
    EXPECT_EQ(mesh->GetFVF(), c.fvf);
    uint8_t stride = 0;
    // GetVertexData hands back the vertex buffer itself, not a pointer to vertex memory, and
    // reports the stride through its argument.
    EXPECT_EQ(o->GetVertexData(&stride), mesh->GetVertexBuffer());
    EXPECT_EQ(stride, c.stride);

    o->Lock();
    // The same call serves all formats, and attributes the format lacks are dropped. Position,
    // texture coordinates, normal and the two colours all get different values, so an attribute
    // stored in the wrong place shows up as a wrong number.
    o->SetVertex(1, 1.0f, 2.0f, 3.0f, 0x11223344, 0.25f, 0.75f, 4.0f, 5.0f, 6.0f, 0x55667788);
    const float uv2[2] = {0.5f, 0.125f};
    o->SetVertexUV2(1, uv2);
    // The getters read attributes back, zeros for those the format lacks.
    float position[3], uv[2], normal[3];
    // Both start at 1 so that the zero expected for a missing specular colour proves that the
    // getter wrote it.
    uint32_t diffuse = 1, specular = 1;
    o->GetVertex(1, position, &diffuse, uv, normal, &specular);
    o->Unlock(0);
    EXPECT_EQ(position[2], 3.0f);
    EXPECT_EQ(diffuse, 0x11223344u);
    EXPECT_EQ(uv[0], c.uv >= 0 ? 0.25f : 0.0f);
    EXPECT_EQ(normal[1], c.normal >= 0 ? 5.0f : 0.0f);
    EXPECT_EQ(specular, c.specular >= 0 ? 0x55667788u : 0u);

    BYTE* data = nullptr;
    // The mesh has released its own lock by now, so the raw buffer can be locked directly; offset
    // 0 and size 0 lock the whole buffer. This checks the real bytes without relying on the
    // getters, which could share a wrong offset with the setters.
    ASSERT_EQ(mesh->GetVertexBuffer()->Lock(0, 0, &data, 0), D3D_OK);
    const uint8_t* first = data;
    const uint8_t* v = data + c.stride;
    for (int i = 0; i < c.stride; ++i)
        EXPECT_EQ(first[i], 0) << "vertex 0 byte " << i; // only vertex 1 was written
    EXPECT_EQ(ReadAt<float>(v, c.position), 1.0f);
    EXPECT_EQ(ReadAt<float>(v, c.position + 8), 3.0f);
    EXPECT_EQ(ReadAt<uint32_t>(v, c.diffuse), 0x11223344u);
    if (c.normal >= 0)
    {
        EXPECT_EQ(ReadAt<float>(v, c.normal + 4), 5.0f);
    }
    if (c.specular >= 0)
    {
        EXPECT_EQ(ReadAt<uint32_t>(v, c.specular), 0x55667788u);
    }
    if (c.uv >= 0)
    {
        EXPECT_EQ(ReadAt<float>(v, c.uv), 0.25f);
        EXPECT_EQ(ReadAt<float>(v, c.uv + 4), 0.75f);
    }
    if (c.uv2 >= 0)
    {
        // SetVertex wrote both sets; SetVertexUV2 changed the second only.
        EXPECT_EQ(ReadAt<float>(v, c.uv2), 0.5f);
        EXPECT_EQ(ReadAt<float>(v, c.uv2 + 4), 0.125f);
    }
    mesh->GetVertexBuffer()->Unlock();
    Engine().DeleteObject(o);
}

// Each stride is the last offset plus the size of that attribute. Format1: position at 0 (12
// bytes), normal at 12 (12), diffuse at 24 (4), specular at 28 (4), uv at 32 (8), giving 40.
// Format2 adds a second uv pair at 40, giving 48. Format3 stops after the diffuse colour at 12,
// giving 16.
INSTANTIATE_TEST_SUITE_P(Formats, VertexLayoutTest,
                         ::testing::Values(SLayoutCase{"Format1", 0x2, 0x1D2, 40, 0, 12, 24, 28, 32, -1},
                                           SLayoutCase{"Format2", 0x4, 0x2D2, 48, 0, 12, 24, 28, 32, 40},
                                           SLayoutCase{"Format3", 0x8, 0x42, 16, 0, -1, 12, -1, -1, -1},
                                           SLayoutCase{"Format4", 0x10, 0x142, 24, 0, -1, 12, -1, 16, -1}),
                         [](const ::testing::TestParamInfo<SLayoutCase>& info) {
                             return std::string(info.param.name);
                         });

// Locks are counted: the inner Unlock leaves the outer lock in force, so the colour can still be
// read. Once the count reaches zero, reads give 0 and writes are dropped, which the final Lock
// confirms by finding the old colour. Code that touches vertices must therefore hold a lock, or
// its changes vanish without an error.
TEST_F(MeshTest, NestedLocksKeepTheVerticesOpenUntilTheLastUnlock)
{
    C3DObject* o = Engine().CreateObject(0x10, 0);
    ASSERT_EQ(o->Create(1, 4, 4), eOK);
    o->Lock();
    o->SetVertexColor(2, 0xFF010203);
    o->Lock();
    o->Unlock(0);
    EXPECT_EQ(o->GetVertexColor(2), 0xFF010203u);
    o->Unlock(0);
    EXPECT_EQ(o->GetVertexColor(2), 0u); // unlocked: nothing to read
    o->SetVertexColor(2, 0xFFFFFFFF);    // and nothing written
    o->Lock();
    EXPECT_EQ(o->GetVertexColor(2), 0xFF010203u);
    EXPECT_EQ(o->GetVertexColor(4), 0u); // beyond the vertex count
    o->Unlock(0);
    Engine().DeleteObject(o);
}

// The vertex count given to Create picks the index width, not the index count, which is 4 for both
// meshes: 10 vertices fit 16-bit indices, 70000 do not.
TEST_F(MeshTest, IndexBuffersOfBothWidths)
{
    C3DObject* small = Engine().CreateObject(0x10, 0);
    ASSERT_EQ(small->Create(1, 10, 4), eOK);
    C3DObject* large = Engine().CreateObject(0x10, 0);
    ASSERT_EQ(large->Create(1, 70000, 4), eOK);
    EXPECT_EQ(small->GetIndexObject()->GetIndexType(), uint32_t(INDEX_16));
    EXPECT_EQ(large->GetIndexObject()->GetIndexType(), uint32_t(INDEX_32));
    for (C3DObject* o : {small, large})
    {
        o->Lock();
        uint8_t size = 0;
        EXPECT_NE(o->GetIndexData(&size), nullptr);
        EXPECT_EQ(size, o == small ? 2 : 4);
        o->SetIndex(3, 69999);
        // The 16-bit buffer keeps only the low half of the value: 69999 - 65536 = 4463. SetIndex
        // does not compare the value with the vertex count, since 4463 is stored in a mesh of 10
        // vertices.
        EXPECT_EQ(o->GetIndex(3), o == small ? 69999u & 0xFFFF : 69999u);
        EXPECT_EQ(o->GetIndex(4), 0xFFFFFFFFu); // beyond the index count
        o->Unlock(0);
        // Index data is reachable only under a lock, so a pointer from GetIndexData must not be
        // used after the last Unlock.
        EXPECT_EQ(o->GetIndexData(&size), nullptr);
        Engine().DeleteObject(o);
    }
}

// ---- Recorded states ----

std::optional<DWORD> Recorded(const d3d8_test::SStateBlockView& view, D3DRENDERSTATETYPE state)
{
    // The first match wins, and the empty optional lets callers tell a state that was never
    // recorded from one recorded as 0.
    for (const auto& e : view.renderStates)
        if (e.first == state)
            return e.second;
    return std::nullopt;
}

std::optional<DWORD> RecordedStage(const d3d8_test::SStateBlockView& view, DWORD stage, D3DTEXTURESTAGESTATETYPE type)
{
    for (const auto& e : view.stageStates)
        if (e.stage == stage && e.type == type)
            return e.value;
    return std::nullopt;
}

// Direct3D 8 passes float render states as a DWORD holding the float's bit pattern. 10.0f has to
// become 0x41200000; a plain conversion would give 10.
DWORD Bits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// Used in two ways: as an expected value it demands that the state is not in the block, and as the
// fallback of value_or it makes an unrecorded state fail its comparison. That holds as long as no
// case expects this number as a real value.
constexpr DWORD kAbsent = 0xDEADBEEF;

// One mesh and the part of its state block to check. Entries not listed are not compared, so an
// empty list means no expectation, not an empty block.
struct SRecordCase
{
    const char* name;
    uint32_t objectFlags, renderFlags;
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> states;
    std::vector<d3d8_test::SStageStateEntry> stages;
    std::vector<std::pair<DWORD, bool>> lights;
};

class RecordStatesTest : public MeshTest, public ::testing::WithParamInterface<SRecordCase>
{
};

TEST_P(RecordStatesTest, RenderFlagsChooseTheRecordedStates)
{
    const SRecordCase& c = GetParam();
    SSharedInfos& si = m_World.Infos();
    // These values feed the recording, so they are set before Unlock(1). Fog and light 0 are on
    // here, yet the Plain case expects both off: the render flags must ask for them as well. Light
    // 1 is off, so the Switches case expects it to stay disabled even though its flags enable
    // lighting.
    si.m_Fog.m_bCurrent = 1;
    si.m_Lights[0].m_bCurrent = 1;
    si.m_Lights[1].m_bCurrent = 0;
    si.m_dwAmbientColor = 0x00102030;
    C3DObject* o = Engine().CreateObject(c.objectFlags, c.renderFlags);
    ASSERT_EQ(o->Create(1, 4, 4), eOK);
    o->SetColor(0x80FF0000);
    o->Lock();
    o->Unlock(1);
    // Read after Unlock(1), which does the recording; the block then holds the colour word set
    // above.
    const DWORD handle = static_cast<C3DObjectDX81*>(o)->GetStateBlock();
    d3d8_test::SStateBlockView view;
    ASSERT_TRUE(d3d8_test::GetStateBlock(m_World.Device(), handle, &view));
    for (const auto& s : c.states)
    {
        const std::optional<DWORD> value = Recorded(view, s.first);
        if (s.second == kAbsent)
            EXPECT_FALSE(value.has_value()) << "state " << s.first;
        else
            EXPECT_EQ(value.value_or(kAbsent), s.second) << "state " << s.first;
    }
    for (const auto& s : c.stages)
        EXPECT_EQ(RecordedStage(view, s.stage, D3DTEXTURESTAGESTATETYPE(s.type)).value_or(kAbsent), s.value)
            << "stage " << s.stage << " state " << s.type;
    for (const auto& l : c.lights)
    {
        // Every recorded entry for the light is compared, and the flag catches a light with no
        // entry at all, which the loop alone would let pass.
        bool found = false;
        for (const auto& e : view.lightEnables)
            if (e.first == l.first)
            {
                found = true;
                EXPECT_EQ(e.second, l.second) << "light " << l.first;
            }
        EXPECT_TRUE(found) << "light " << l.first;
    }
    Engine().DeleteObject(o);
}

// With render flags 0 the switches are recorded as FALSE rather than left out, so applying the
// block also turns off what an earlier mesh switched on. Alpha testing is the exception: it is
// absent, so the block leaves the device's current setting alone. The texture factor is the colour
// word from SetColor, and the ambient value comes from the shared infos.
const std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> kPlainStates = {{D3DRS_ZENABLE, D3DZB_FALSE},
                                                                        {D3DRS_ZWRITEENABLE, FALSE},
                                                                        {D3DRS_LIGHTING, FALSE},
                                                                        {D3DRS_FOGENABLE, FALSE},
                                                                        {D3DRS_SPECULARENABLE, FALSE},
                                                                        {D3DRS_TEXTUREFACTOR, 0x80FF0000},
                                                                        {D3DRS_AMBIENT, 0x00102030},
                                                                        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                                                                        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                                                                        {D3DRS_ALPHAREF, 1},
                                                                        {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
                                                                        {D3DRS_ALPHATESTENABLE, kAbsent},
                                                                        {D3DRS_CLIPPING, TRUE},
                                                                        {D3DRS_STENCILENABLE, FALSE},
                                                                        {D3DRS_POINTSPRITEENABLE, FALSE},
                                                                        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
                                                                        {D3DRS_NORMALIZENORMALS, TRUE},
                                                                        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR2},
                                                                        {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR2},
                                                                        {D3DRS_COLORVERTEX, TRUE}};

// Compare neighbouring rows to see what a flag does. Render flags 0x20000 take the first colour
// argument from the texture factor and the second from the diffuse colour; adding 0x800 (0x20800)
// switches the second to the texture. The two factor rows share object flags 0x10, so only that
// bit differs between them.
INSTANTIATE_TEST_SUITE_P(
    Flags, RecordStatesTest,
    ::testing::Values(
        SRecordCase{"Plain",
                    0x10,
                    0,
                    kPlainStates,
                    {{0, D3DTSS_COLOROP, D3DTOP_MODULATE},
                     {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
                     {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
                     {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                     {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
                     {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
                     {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
                     {1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
                     {1, D3DTSS_TEXCOORDINDEX, 0}},
                    {{0, false}, {1, false}, {2, false}}},
        SRecordCase{"Switches",
                    0x2,
                    0x1 | 0x2 | 0x4 | 0x10,
                    {{D3DRS_LIGHTING, TRUE}, {D3DRS_FOGENABLE, TRUE}, {D3DRS_SPECULARENABLE, TRUE}},
                    {},
                    {{0, true}, {1, false}, {2, false}}},
        SRecordCase{"Depth", 0x10, 0x8000 | 0x10000, {{D3DRS_ZENABLE, D3DZB_TRUE}, {D3DRS_ZWRITEENABLE, TRUE}}, {}, {}},
        SRecordCase{"Material",
                    0x2,
                    0x20,
                    {{D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
                     {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
                     {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1},
                     {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL}},
                    {},
                    {}},
        SRecordCase{"AlphaRecorded", 0x10, 0x2000, {{D3DRS_ALPHATESTENABLE, TRUE}}, {}, {}},
        SRecordCase{"FactorTextured",
                    0x10,
                    0x20800,
                    {},
                    {{0, D3DTSS_COLORARG1, D3DTA_TFACTOR},
                     {0, D3DTSS_COLORARG2, D3DTA_TEXTURE},
                     {0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR},
                     {0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE}},
                    {}},
        SRecordCase{"FactorUntextured",
                    0x10,
                    0x20000,
                    {},
                    {{0, D3DTSS_COLORARG1, D3DTA_TFACTOR}, {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}},
                    {}},
        SRecordCase{"PointObject",
                    0x8,
                    0x2,
                    {{D3DRS_LIGHTING, FALSE},
                     {D3DRS_SHADEMODE, D3DSHADE_FLAT},
                     {D3DRS_POINTSPRITEENABLE, TRUE},
                     {D3DRS_POINTSIZE, Bits(10.0f)},
                     {D3DRS_POINTSIZE_MIN, Bits(0.0f)},
                     {D3DRS_POINTSIZE_MAX, Bits(100.0f)},
                     {D3DRS_POINTSCALE_A, Bits(1.0f)}},
                    {{0, D3DTSS_COLORARG2, D3DTA_TFACTOR}, {1, D3DTSS_COLOROP, D3DTOP_DISABLE}},
                    {}}),
    [](const ::testing::TestParamInfo<SRecordCase>& info) { return std::string(info.param.name); });

// The handle must survive a second recording while the contents change, so the new colour has to
// appear under the handle fetched before SetColor.
TEST_F(MeshTest, RecordingAgainCapturesIntoTheSameBlock)
{
    C3DObject* o = m_World.Quad(0x400, 0, 0, 8, 8, 0xFFFFFFFF);
    const DWORD handle = static_cast<C3DObjectDX81*>(o)->GetStateBlock();
    o->SetColor(0xFF00FF00);
    o->Lock();
    o->Unlock(1);
    EXPECT_EQ(static_cast<C3DObjectDX81*>(o)->GetStateBlock(), handle);
    d3d8_test::SStateBlockView view;
    ASSERT_TRUE(d3d8_test::GetStateBlock(m_World.Device(), handle, &view));
    EXPECT_EQ(Recorded(view, D3DRS_TEXTUREFACTOR).value_or(0), 0xFF00FF00u);
    Engine().DeleteObject(o);
}

// ---- What meshes draw ----

TEST_F(MeshTest, GameFlagWordsDrawAsExpected)
{
    m_World.Infos().m_dwClearColor = 0x000000FF;
    // 0x20C29: an interface quad, textured, its colour word as factor and alpha.
    C3DObject* textured = m_World.Quad(0x20C29, 4, 4, 28, 20, 0xFFFFFFFF);
    C3DTexture* white = m_World.Texture(0, 82, 4, 4, 0xFFFFFFFF);
    textured->SetTexture(white, 0);
    Engine().DeleteTexture(white);
    textured->SetColor(0x80FF0000);
    // 0x421: untextured, vertex colours (the borders).
    C3DObject* plain = m_World.Quad(0x421, 36, 4, 60, 20, 0xFF336699);
    // 0x24429: wireframe (the collision shapes), the factor times the vertex colour.
    C3DObject* wire = m_World.Quad(0x24429, 8, 26, 56, 44, 0xFFFF8000);

    const std::vector<uint32_t> px = m_World.Frame([&] {
        textured->Render();
        plain->Render();
        wire->Render();
    });
    // With alpha 0x80 the red channel is 255 * 128 / 255 = 0x80, and the blue background keeps 255
    // * 127 / 255 = 0x7F.
    EXPECT_TRUE(NearColor(Pixel(px, 16, 12), 0x80007F, 2)); // red at alpha 0x80 over blue
    EXPECT_EQ(Pixel(px, 2, 2), 0x0000FFu);
    EXPECT_EQ(Pixel(px, 48, 12), 0x336699u);
    EXPECT_EQ(Pixel(px, 32, 36), 0x0000FFu); // inside the wireframe quad: nothing filled
    // The rows scanned lie below the two filled quads, so only the wireframe can match. Two
    // horizontal edges of 48 pixels, two sides of 18 and a diagonal of about 48 make roughly 180,
    // between the bounds of 96 and 432. The upper bound fails if the quad is filled.
    int edge = 0;
    for (int y = 24; y < 47; ++y)
        for (int x = 0; x < 64; ++x)
            edge += Pixel(px, x, y) == 0xFF8000u ? 1 : 0;
    // The outline and the diagonal, not the area (48 x 18).
    EXPECT_GT(edge, 2 * 48);
    EXPECT_LT(edge, 48 * 18 / 2);
    EXPECT_EQ(Pixel(px, 32, 26), 0xFF8000u); // on the top edge
    for (C3DObject* o : {textured, plain, wire})
        Engine().DeleteObject(o);
}

TEST_F(MeshTest, ColourWordAloneWhereTheOtherArgumentIsWhite)
{
    // White vertices under the colour-word flag, and a textured word without its texture: the factor.
    C3DObject* untextured = m_World.Quad(0x20400, 0, 0, 32, 48, 0xFFFFFFFF);
    untextured->SetColor(0xFF3366CC);
    // The grey vertices must not count here. Multiplied in, they would halve the factor 0xCC6633
    // to about 0x66331A.
    C3DObject* missing = m_World.Quad(0x20C00, 32, 0, 64, 48, 0xFF808080);
    missing->SetColor(0xFFCC6633);
    const std::vector<uint32_t> px = m_World.Frame([&] {
        untextured->Render();
        missing->Render();
    });
    EXPECT_EQ(Pixel(px, 16, 24), 0x3366CCu);
    EXPECT_EQ(Pixel(px, 48, 24), 0xCC6633u);
    Engine().DeleteObject(untextured);
    Engine().DeleteObject(missing);
}

TEST_F(MeshTest, CullCodesOfGroupsAndOfDrawRange)
{
    struct
    {
        // Codes -1 and 0 draw both windings, 1 keeps the clockwise quad and 2 the
        // counter-clockwise one. The other values tried, 3, 7 and -5, behave like 1.
        int32_t code;
        bool clockwiseDrawn, counterDrawn;
    } cases[] = {{-1, true, true}, {0, true, true},  {1, true, false}, {2, false, true},
                 {3, true, false}, {7, true, false}, {-5, true, false}};
    for (const auto& c : cases)
    {
        C3DObject* cw = m_World.Quad(0x421, 0, 0, 32, 48, 0xFFFFFFFF, c.code, true);
        C3DObject* ccw = m_World.Quad(0x421, 32, 0, 64, 48, 0xFFFFFFFF, c.code, false);
        const std::vector<uint32_t> px = m_World.Frame([&] {
            cw->Render();
            ccw->Render();
        });
        EXPECT_EQ(Pixel(px, 16, 24) != 0, c.clockwiseDrawn) << "code " << c.code;
        EXPECT_EQ(Pixel(px, 48, 24) != 0, c.counterDrawn) << "code " << c.code;
        Engine().DeleteObject(cw);
        Engine().DeleteObject(ccw);
    }
    // DrawRange takes -1 as counter-clockwise culling.
    C3DObject* cw = m_World.Quad(0x421, 0, 0, 32, 48, 0xFFFFFFFF, 0, true);
    C3DObject* ccw = m_World.Quad(0x421, 32, 0, 64, 48, 0xFFFFFFFF, 0, false);
    // Both groups have cull code 0, which would draw either winding, so the missing right-hand
    // quad comes from the -1 passed to DrawRange. It also shows that RenderGroupTextured only
    // prepares the states and draws nothing itself. The same -1 means no culling when it is a
    // group's code.
    const std::vector<uint32_t> px = m_World.Frame([&] {
        cw->RenderGroupTextured(0);
        cw->DrawRange(0, 0, 2, PRIMITIVE_TRIANGLE_STRIP, -1);
        ccw->RenderGroupTextured(0);
        ccw->DrawRange(0, 0, 2, PRIMITIVE_TRIANGLE_STRIP, -1);
    });
    EXPECT_NE(Pixel(px, 16, 24), 0u);
    EXPECT_EQ(Pixel(px, 48, 24), 0u);
    Engine().DeleteObject(cw);
    Engine().DeleteObject(ccw);
}

TEST_F(MeshTest, GroupFieldsOutOfRangeDrawNothing)
{
    C3DObject* o = m_World.Quad(0x421, 0, 0, 64, 48, 0xFFFFFFFF);
    struct
    {
        int32_t base, start, primitives, type, drawId;
    } cases[] = {{0, 0, 2, 6, -1},  {0, 0, 2, -1, -1}, {0, 0, 2, 1000, -1},    {0, -4, 2, 0, -1},
                 {0, 0, -2, 0, -1}, {0, 0, 2, 0, 7},   {1 << 20, 0, 2, 0, -1}, {0, 2, 100, 0, -1}};
    for (const auto& c : cases)
    {
        // Each row puts one aspect of the group out of range: type, start index, primitive count,
        // draw id, base or the reach of the range. The group is then drawn through three different
        // entry points, because each of them has to cope with the bad field.
        o->SetPrimitiveGroup(0, c.base, 4, c.start, 4, c.primitives, c.type, 0, c.drawId);
        const std::vector<uint32_t> px = m_World.Frame([&] {
            o->Render();
            o->DrawGroups();
            o->DrawGroup(0);
            o->RenderGroup(1); // no such group
        });
        if (c.start != 2) // a range past the indices draws what it can reach
        {
            EXPECT_EQ(Pixel(px, 32, 24), 0u) << c.type << " " << c.start << " " << c.primitives;
        }
    }
    o->DrawRange(0, 0, 2, 9, 0); // outside a scene and with an unknown code: nothing happens
    Engine().DeleteObject(o);
}

TEST_F(MeshTest, DrawGroupsKeepTheStatesDrawGroupAlsoTheCullMode)
{
    C3DObject* first = m_World.Quad(0x421, 0, 0, 16, 48, 0xFFFF0000, 1, true);
    C3DObject* second = m_World.Quad(0x421, 32, 0, 64, 48, 0xFF00FF00, 0, false);
    // The order matters: first->Render() leaves its cull mode on the device for the next draw to
    // inherit. Both quads use flags 0x421, so the remaining states already suit the second one and
    // only the culling can make it disappear.
    std::vector<uint32_t> px = m_World.Frame([&] {
        first->Render();      // cull mode CCW from its group
        second->DrawGroup(0); // keeps CCW: its counter-clockwise quad is culled
    });
    EXPECT_EQ(Pixel(px, 8, 24), 0xFF0000u);
    EXPECT_EQ(Pixel(px, 48, 24), 0u);
    px = m_World.Frame([&] {
        first->Render();
        second->DrawGroups(); // sets its group's cull code 0
    });
    EXPECT_EQ(Pixel(px, 48, 24), 0x00FF00u);
    Engine().DeleteObject(first);
    Engine().DeleteObject(second);
}

TEST_F(MeshTest, RenderGroupTexturedThenDrawRangeUsesTheGroupsTexture)
{
    C3DObject* o = m_World.Quad(0x20C29, 0, 0, 64, 48, 0xFFFFFFFF);
    C3DTexture* green = m_World.Texture(0, 82, 2, 2, 0xFF00FF00);
    o->SetTexture(green, 0);
    // The test gives up its texture before drawing, so the green pixel also proves that the mesh
    // keeps the texture alive. Without it the mesh would show its colour word instead, as the test
    // for a missing texture does.
    Engine().DeleteTexture(green);
    const std::vector<uint32_t> px = m_World.Frame([&] {
        o->RenderGroupTextured(0);
        o->DrawRange(0, 0, 2, PRIMITIVE_TRIANGLE_STRIP, 1);
        o->EndGroupTextured();
    });
    EXPECT_EQ(Pixel(px, 32, 24), 0x00FF00u);
    Engine().DeleteObject(o);
}

TEST_F(MeshTest, AdditiveGroupsAllFadeWithTheMeshAlpha)
{
    // Two groups, one texture each of flags 210 (additive, alpha), drawn with the colour word's alpha 0x80.
    C3DObject* o = Engine().CreateObject(0x28010, 0x20C29);
    ASSERT_EQ(o->Create(2, 8, 8), eOK);
    o->Lock();
    for (uint32_t g = 0; g < 2; ++g)
    {
        const float x0 = 32.0f * g, x1 = x0 + 32.0f;
        o->SetVertex(4 * g + 0, x0, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
        o->SetVertex(4 * g + 1, x1, 0, 0, 0xFFFFFFFF, 1, 0, 0, 0, 0, 0);
        o->SetVertex(4 * g + 2, x0, 48, 0, 0xFFFFFFFF, 0, 1, 0, 0, 0, 0);
        o->SetVertex(4 * g + 3, x1, 48, 0, 0xFFFFFFFF, 1, 1, 0, 0, 0, 0);
        o->FillIndexRange(4 * g, 4);
        // The second group starts at vertex 4 and index 4. Its corners run top left, top right,
        // bottom left, bottom right, which makes the strip clockwise, as cull code 1 requires.
        o->SetPrimitiveGroup(g, int32_t(4 * g), 4, int32_t(4 * g), 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, -1);
    }
    o->Unlock(1);
    C3DTexture* glow = m_World.Texture(0, 210, 4, 4, 0xFFFFFFFF);
    o->SetTexture(glow, 0);
    Engine().DeleteTexture(glow);
    // Set after Unlock(1), so drawing has to use the current colour word, not the one present when
    // the states were recorded.
    o->SetColor(0x80FFFFFF);
    const std::vector<uint32_t> px = m_World.Frame([&] { o->Render(); });
    // White scaled by 0x80 / 255 and added to black gives 0x80 per channel. Both groups must
    // match: if the fade were applied again for the second group, it would come out near 0x404040.
    EXPECT_TRUE(NearColor(Pixel(px, 16, 24), 0x808080));
    EXPECT_TRUE(NearColor(Pixel(px, 48, 24), 0x808080));
    DWORD factor = 0;
    m_World.Device()->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
    // The alpha has been folded into the colour: 0xFF * 0x80 / 0xFF = 0x80 in red, green and blue,
    // with the alpha itself raised to 0xFF.
    EXPECT_EQ(factor, 0xFF808080u);
    Engine().DeleteObject(o);
}

TEST_F(MeshTest, PointObjectDrawsItsGroupsStartIndexAsFirstVertex)
{
    // Clip space is world space: the perspective projection and the view are identities here.
    SSharedInfos& si = m_World.Infos();
    si.m_p3DMath->MatrixIdentity(si.m_matProjection);
    C3DObject* o = Engine().CreateObject(0x8, 0x400);
    ASSERT_EQ(o->Create(1, 2, 2), eOK);
    o->Lock();
    o->SetVertex(0, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
    o->SetVertex(1, 0.5f, -0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
    o->FillIndices();
    // One point starting at index 1, so only vertex 1 is drawn. On the 64 x 48 screen its position
    // (0.5, -0.5) lands at x = 1.5 * 32 = 48 and y = 1.5 * 24 = 36; vertex 0 would land at (16,
    // 12).
    o->SetPrimitiveGroup(0, 0, 2, 1, 1, 1, PRIMITIVE_POINT_LIST, 0, -1);
    o->Unlock(1);
    // The vertices are white, so the cyan pixels show that a point object takes its colour from
    // the colour word.
    o->SetColor(0xFF00FFFF);
    EXPECT_FLOAT_EQ(o->GetPointSize(), 10.0f);
    const std::vector<uint32_t> px = m_World.Frame([&] { o->Render(); });
    EXPECT_EQ(Pixel(px, 48, 36), 0x00FFFFu); // vertex 1, a sprite of 10 pixels
    // A sprite of 10 pixels reaches about 5 to each side of x = 48, so 44 lies inside and 36
    // outside.
    EXPECT_EQ(Pixel(px, 44, 36), 0x00FFFFu);
    EXPECT_EQ(Pixel(px, 36, 36), 0u);
    EXPECT_EQ(Pixel(px, 16, 12), 0u); // vertex 0 is not drawn
    Engine().DeleteObject(o);
}

TEST_F(MeshTest, EmptyMeshesMakeNoBuffersAndDrawNothing)
{
    C3DObject* o = Engine().CreateObject(0x10, 0x421);
    // Zero vertices and indices are accepted, but no vertex buffer exists afterwards. Locking,
    // writing a vertex, recording and rendering must all cope with that.
    ASSERT_EQ(o->Create(1, 0, 0), eOK);
    EXPECT_EQ(o->GetVertexData(nullptr), nullptr);
    o->Lock();
    o->SetVertex(0, 0, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
    o->Unlock(1);
    m_World.Frame([&] { o->Render(); });
    // Sized again, it draws.
    ASSERT_EQ(o->Create(1, 4, 4), eOK);
    o->Lock();
    o->SetVertex(0, 0, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
    o->SetVertex(1, 64, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
    o->SetVertex(2, 0, 48, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
    o->SetVertex(3, 64, 48, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
    o->FillIndices();
    // The group is described again after the second Create, once the mesh has vertices and indices
    // for it to refer to.
    o->SetPrimitiveGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, -1);
    o->Unlock(1);
    EXPECT_EQ(Pixel(m_World.Frame([&] { o->Render(); }), 32, 24), 0xFFFFFFu);
    Engine().DeleteObject(o);
}
} // namespace
