// Meshes and index arrays on the call recorder: stored vertex encodings, the group draws, display lists,
// states, culling and the textures applied per group.
#include "OpenGLTestSupport.h"

#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/opengl/3DObjectIndexOpenGL.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// A mesh of groups quads: group g has base vertex 4g, start index 6g, two list triangles, cull code 0.
C3DObject* MakeMesh(C3DEngine& renderer, uint32_t flags, uint32_t renderFlags, uint32_t groups)
{
    C3DObject* mesh = renderer.CreateObject(flags, renderFlags);
    if (!mesh || Failed(mesh->Create(groups, 4 * groups, 6 * groups)))
        return mesh;
    mesh->Lock();
    for (uint32_t g = 0; g < groups; ++g)
    {
        for (uint32_t v = 0; v < 4; ++v)
            mesh->SetVertex(4 * g + v, float(v & 1), float(v >> 1), 0.0f, 0xFF102030, float(v & 1), float(v >> 1), 0, 0,
                            1, 0xFF000000);
        const uint32_t quad[6] = {0, 1, 2, 2, 1, 3};
        for (uint32_t i = 0; i < 6; ++i)
            mesh->SetIndex(6 * g + i, quad[i]);
        mesh->SetPrimitiveGroup(g, int32_t(4 * g), 4, int32_t(6 * g), 6, 2, 1, 0, -1);
    }
    return mesh;
}

size_t CountBetween(const CGLRecorder& gl, const std::string& name, size_t from, size_t to)
{
    size_t n = 0;
    for (size_t i = from; i < to && i < gl.m_Calls.size(); ++i)
        n += gl.m_Calls[i].m_strName == name;
    return n;
}
} // namespace

TEST(OpenGLVertices, StoredEncodingsRoundTripForEveryFormat)
{
    struct SCase
    {
        uint32_t m_dwFlag;
        uint8_t m_nStride;
        int m_nDiffuse, m_nUV, m_nUV2, m_nSpecular;
    };
    const SCase cases[] = {
        {0x2, 40, 24, 32, -1, 28},
        {0x4, 48, 24, 32, 40, 28},
        {0x8, 16, 12, -1, -1, -1},
        {0x10, 24, 12, 16, -1, -1},
    };
    for (const SCase& c : cases)
    {
        CRecordedRenderer r;
        C3DObject* mesh = r->CreateObject(c.m_dwFlag, 0);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->Create(1, 3, 3), eOK);
        mesh->Lock();
        uint8_t stride = 0;
        const uint8_t* data = static_cast<const uint8_t*>(mesh->GetVertexData(&stride));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(stride, c.m_nStride);
        const uint8_t* v1 = data + stride;

        mesh->SetVertexColor(1, 0x80FF0000);
        const uint8_t rgba[4] = {0xFF, 0x00, 0x00, 0x80};
        EXPECT_EQ(std::memcmp(v1 + c.m_nDiffuse, rgba, 4), 0) << c.m_dwFlag;
        EXPECT_EQ(mesh->GetVertexColor(1), 0x80FF0000u);

        const float uv[2] = {0.25f, 0.25f};
        mesh->SetVertexUV(1, uv);
        float back[2] = {9, 9};
        mesh->GetVertexUV(back, 1);
        if (c.m_nUV >= 0)
        {
            float stored[2];
            std::memcpy(stored, v1 + c.m_nUV, 8);
            EXPECT_EQ(stored[0], 0.25f);
            EXPECT_EQ(stored[1], 0.75f);
            EXPECT_EQ(back[0], 0.25f);
            EXPECT_EQ(back[1], 0.25f);
        }
        else
            EXPECT_EQ(back[0] + back[1], 0.0f);

        // SetVertex writes both coordinate sets of format 2; the second set of the others reads zero.
        mesh->SetVertex(2, 1, 2, 3, 0x11223344, 0.5f, 0.125f, 0, 1, 0, 0x55667788);
        float uv2[2] = {9, 9};
        mesh->GetVertexUV2(uv2, 2);
        if (c.m_nUV2 >= 0)
        {
            EXPECT_EQ(uv2[0], 0.5f);
            EXPECT_EQ(uv2[1], 0.125f);
        }
        else
            EXPECT_EQ(uv2[0] + uv2[1], 0.0f);
        EXPECT_EQ(mesh->GetVertexSpecular(2), c.m_nSpecular >= 0 ? 0x55667788u : 0u);
        float p[3];
        mesh->GetVertexPosition(p, 2);
        EXPECT_EQ(p[2], 3.0f);

        // Past the vertex count nothing is written and everything reads zero.
        mesh->SetVertexColor(3, 0xFFFFFFFF);
        EXPECT_EQ(mesh->GetVertexColor(3), 0u);
        mesh->Unlock(0);
        EXPECT_EQ(r->DeleteObject(mesh), eOK);
    }
}

TEST(OpenGLIndices, DrawElementsCountsPerPrimitiveCode)
{
    struct SCase
    {
        int32_t m_nCode;
        GLenum m_nMode;
        double m_dCount; // 0: nothing drawn
    };
    const SCase cases[] = {
        {0, GL_TRIANGLE_STRIP, 6},
        {1, GL_TRIANGLES, 12},
        {2, GL_TRIANGLE_FAN, 6},
        {3, GL_LINES, 8},
        {4, GL_LINE_STRIP, 5},
        {5, GL_POINTS, 4},
        {6, 0, 0},
        {-1, 0, 0},
    };
    for (uint32_t indexFlag : {0x8000u, 0x10000u})
        for (const SCase& c : cases)
        {
            CRecordedRenderer r;
            // Flag 0x20000 keeps the mesh on arrays, so every draw is a glDrawElements.
            C3DObject* mesh = r->CreateObject(0x8 | indexFlag, 0x20000);
            ASSERT_EQ(mesh->Create(1, 16, 16), eOK);
            mesh->Lock();
            mesh->FillIndices();
            mesh->SetPrimitiveGroup(0, 0, 16, 2, 12, 4, c.m_nCode, 0, -1);
            mesh->Unlock(1);
            r.m_GL.Clear();
            mesh->Render();
            const auto draws = r.m_GL.Named("DrawElements");
            if (c.m_dCount == 0)
                EXPECT_TRUE(draws.empty()) << c.m_nCode;
            else
            {
                ASSERT_EQ(draws.size(), 1u) << c.m_nCode;
                const bool wide = indexFlag == 0x10000;
                EXPECT_EQ(draws[0].m_Args, (std::vector<double>{double(c.m_nMode), c.m_dCount,
                                                                double(wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT)}));
                uint8_t size = 0;
                const uint8_t* indices = static_cast<const uint8_t*>(mesh->GetIndexData(&size));
                EXPECT_EQ(size, wide ? 4 : 2);
                EXPECT_EQ(draws[0].m_Pointers[0], indices + 2 * size) << "from the group's start index";
            }
            EXPECT_EQ(r->DeleteObject(mesh), eOK);
        }

    uint32_t count = 0;
    EXPECT_FALSE(DrawElementsCount(1, -1, &count));
}

TEST(OpenGLIndices, ARecordReachingPastTheIndicesDrawsNothing)
{
    CRecordedRenderer r;
    C3DObject* mesh = r->CreateObject(0x8, 0x20000);
    ASSERT_EQ(mesh->Create(2, 8, 12), eOK);
    mesh->Lock();
    mesh->FillIndices();
    mesh->SetPrimitiveGroup(0, 0, 4, 6, 6, 3, 1, 0, -1); // 9 indices from 6 of 12
    mesh->SetPrimitiveGroup(1, 9, 4, 0, 6, 2, 1, 0, -1); // base vertex past the vertices
    mesh->Unlock(1);
    r.m_GL.Clear();
    mesh->Render();
    EXPECT_EQ(r.m_GL.Count("DrawElements"), 0u);
    EXPECT_EQ(r->DeleteObject(mesh), eOK);
}

TEST(OpenGLLists, ThreeGroupsGiveThreeListsNamedByRecord)
{
    CRecordedRenderer r;
    C3DObject* mesh = MakeMesh(r.Renderer(), 0x10, 0x800, 3);
    // Slot 0 draws record 2, slot 1 record 0, slot 2 record 1.
    const int32_t drawIds[3] = {2, 0, 1};
    for (uint32_t g = 0; g < 3; ++g)
        mesh->SetPrimitiveGroup(g, int32_t(4 * g), 4, int32_t(6 * g), 6, 2, 1, 0, drawIds[g]);
    r.m_GL.Clear();
    EXPECT_EQ(mesh->Unlock(1), eOK);
    EXPECT_TRUE(r.m_GL.Has("GenLists", {3}));
    const auto lists = r.m_GL.Named("NewList");
    ASSERT_EQ(lists.size(), 3u);
    for (uint32_t g = 0; g < 3; ++g)
        EXPECT_EQ(lists[g].m_Args, (std::vector<double>{100.0 + drawIds[g], GL_COMPILE}));
    EXPECT_EQ(r.m_GL.Count("EndList"), 3u);
    // Each list holds one group's six vertices.
    EXPECT_EQ(r.m_GL.Count("Vertex3f"), 18u);

    r.m_GL.Clear();
    mesh->Render();
    const auto calls = r.m_GL.Named("CallList");
    ASSERT_EQ(calls.size(), 3u);
    for (uint32_t g = 0; g < 3; ++g)
        EXPECT_EQ(calls[g].m_Args[0], 100.0 + drawIds[g]);
    EXPECT_EQ(r.m_GL.Count("DrawElements"), 0u);

    r.m_GL.Clear();
    EXPECT_EQ(r->DeleteObject(mesh), eOK);
    EXPECT_TRUE(r.m_GL.Has("DeleteLists", {100, 3}));
}

TEST(OpenGLLists, ColourWordMeshesDrawFromArraysInTheirColour)
{
    CRecordedRenderer r;
    C3DObject* mesh = MakeMesh(r.Renderer(), 0x10, 0x20000, 2);
    r.m_GL.Clear();
    mesh->Unlock(1);
    EXPECT_EQ(r.m_GL.Count("GenLists"), 0u);
    mesh->SetColor(0x80FF0000);
    r.m_GL.Clear();
    mesh->Render();
    EXPECT_EQ(r.m_GL.Count("CallList"), 0u);
    EXPECT_EQ(r.m_GL.Count("DrawElements"), 2u);
    const auto colors = r.m_GL.Named("Color4f");
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_NEAR(colors[0].m_Args[0], 1.0, 1e-6);
    EXPECT_EQ(colors[0].m_Args[1], 0.0);
    EXPECT_NEAR(colors[0].m_Args[3], 128 * 0.003921569, 1e-6);
    // The colour array is switched off after it was set, so the colour word is what draws.
    const size_t colorArray = r.m_GL.Find("ColorPointer");
    ASSERT_NE(colorArray, std::string::npos);
    bool off = false;
    for (size_t i = colorArray; i < r.m_GL.Find("DrawElements"); ++i)
        off |= r.m_GL.m_Calls[i].m_strName == "DisableClientState" && r.m_GL.m_Calls[i].m_Args[0] == GL_COLOR_ARRAY;
    EXPECT_TRUE(off);
    // The arrays start at each group's base vertex.
    uint8_t stride;
    const uint8_t* vertices = static_cast<const uint8_t*>(mesh->GetVertexData(&stride));
    const auto pointers = r.m_GL.Named("VertexPointer");
    ASSERT_EQ(pointers.size(), 2u);
    EXPECT_EQ(pointers[1].m_Pointers[0], vertices + 4 * stride);
    EXPECT_EQ(r->DeleteObject(mesh), eOK);
}

TEST(OpenGLLists, ListsAreDeletedFromTheirOwnBase)
{
    CRecordedRenderer r;
    // Every slot draws record 1: record 0 never gets a list, so the table's first entry stays 0.
    C3DObject* mesh = MakeMesh(r.Renderer(), 0x10, 0, 3);
    for (uint32_t g = 0; g < 3; ++g)
        mesh->SetPrimitiveGroup(g, 0, 4, 0, 6, 2, 1, 0, 1);
    mesh->Unlock(1);
    mesh->Lock();
    r.m_GL.m_nListBase = 200;
    r.m_GL.Clear();
    mesh->Unlock(1);
    EXPECT_TRUE(r.m_GL.Has("DeleteLists", {100, 3}));
    r.m_GL.Clear();
    EXPECT_EQ(r->DeleteObject(mesh), eOK);
    EXPECT_TRUE(r.m_GL.Has("DeleteLists", {200, 3}));
}

TEST(OpenGLLists, WithoutUsableListsTheGroupsDrawFromArrays)
{
    for (bool listRefused : {true, false})
    {
        CRecordedRenderer r;
        C3DObject* mesh = MakeMesh(r.Renderer(), 0x10, 0, 2);
        mesh->Unlock(1);
        mesh->Lock();
        // The next rebuild gets no lists: glGenLists fails, or names something glIsList does not know.
        if (listRefused)
            r.m_GL.m_nListBase = 0;
        else
            r.m_GL.m_bIsList = GL_FALSE;
        mesh->Unlock(1);
        r.m_GL.Clear();
        mesh->Render();
        EXPECT_EQ(r.m_GL.Count("CallList"), 0u) << "no deleted list is called";
        EXPECT_EQ(r.m_GL.Count("DrawElements"), 2u);
        EXPECT_EQ(r->DeleteObject(mesh), eOK);
    }
}

TEST(OpenGLLists, ADrawIdOutsideTheTableIsRefused)
{
    CRecordedRenderer r;
    C3DObject* mesh = MakeMesh(r.Renderer(), 0x10, 0, 2);
    mesh->SetPrimitiveGroup(1, 4, 4, 6, 6, 2, 1, 0, 5);
    r.m_GL.Clear();
    EXPECT_EQ(mesh->Unlock(1), eFAILED);
    const auto lists = r.m_GL.Named("NewList");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].m_Args[0], 100.0);
    r.m_GL.Clear();
    mesh->Render();
    EXPECT_EQ(r.m_GL.Count("CallList"), 1u);
    EXPECT_EQ(r->DeleteObject(mesh), eOK);
}

TEST(OpenGLLists, ListsHoldVertexDataInTheStoredEncodings)
{
    CRecordedRenderer r;
    r->GetData()->m_bMultitexture = 1;
    C3DObject* mesh = r->CreateObject(0x4, 0x1000);
    ASSERT_EQ(mesh->Create(1, 1, 1), eOK);
    mesh->Lock();
    mesh->SetIndex(0, 0);
    mesh->SetVertex(0, 1, 2, 3, 0x80FF0000, 0.25f, 0.25f, 0, 0, 1, 0xFF0000FF);
    const float second[2] = {0.5f, 0.0f};
    mesh->SetVertexUV2(0, second);
    mesh->SetPrimitiveGroup(0, 0, 1, 0, 1, 1, 5, 0, -1);
    r.m_GL.Clear();
    mesh->Unlock(1);
    EXPECT_TRUE(r.m_GL.Has("Begin", {GL_POINTS}));
    EXPECT_TRUE(r.m_GL.Has("MultiTexCoord2fARB", {GL_TEXTURE0_ARB, 0.25, 0.75}));
    EXPECT_TRUE(r.m_GL.Has("MultiTexCoord2fARB", {GL_TEXTURE1_ARB, 0.5, 1.0}));
    EXPECT_TRUE(r.m_GL.Has("Normal3f", {0, 0, 1}));
    EXPECT_TRUE(r.m_GL.Has("Vertex3f", {1, 2, 3}));
    const auto colors = r.m_GL.Named("Color4f");
    ASSERT_EQ(colors.size(), 1u);
    EXPECT_NEAR(colors[0].m_Args[0], 1.0, 1e-6);
    EXPECT_NEAR(colors[0].m_Args[3], 128 * 0.003921569, 1e-6);
    const auto specular = r.m_GL.Named("Materialfv");
    ASSERT_EQ(specular.size(), 1u);
    EXPECT_EQ(specular[0].m_Args[1], GL_SPECULAR);
    EXPECT_NEAR(specular[0].m_Args[4], 1.0, 1e-6) << "blue of 0xFF0000FF";
    EXPECT_EQ(r->DeleteObject(mesh), eOK);
}

TEST(OpenGLMeshes, CullCodes)
{
    struct SCase
    {
        int32_t m_nCode;
        bool m_bCull;
        GLenum m_nFront;
    };
    const SCase cases[] = {{0, false, GL_CW}, {-1, false, GL_CW}, {1, true, GL_CW},
                           {2, true, GL_CCW}, {3, true, GL_CW},   {7, true, GL_CW}};
    for (const SCase& c : cases)
    {
        CRecordedRenderer r;
        C3DObject* mesh = MakeMesh(r.Renderer(), 0x10, 0, 1);
        mesh->SetGroupCullMode(0, c.m_nCode);
        mesh->Unlock(1);
        r.m_GL.Clear();
        mesh->RenderGroup(0);
        EXPECT_TRUE(r.m_GL.Has(c.m_bCull ? "Enable" : "Disable", {GL_CULL_FACE})) << c.m_nCode;
        EXPECT_TRUE(r.m_GL.Has("FrontFace", {double(c.m_nFront)})) << c.m_nCode;
        EXPECT_TRUE(r.m_GL.Has("CullFace", {GL_BACK}));
        EXPECT_EQ(r->DeleteObject(mesh), eOK);
    }
}

TEST(OpenGLMeshes, AGroupWithoutTextureDrawsUntextured)
{
    CRecordedRenderer r;
    C3DTexture* texture = r->CreateTexture(0, 0x52);
    C3DObject* mesh = MakeMesh(r.Renderer(), 0x10, 0x800, 2);
    mesh->Unlock(1);
    ASSERT_EQ(mesh->SetGroupTexture(texture, 0, 0), eOK);
    r.m_GL.Clear();
    mesh->Render();
    const size_t first = r.m_GL.Find("CallList");
    const size_t second = r.m_GL.Find("CallList", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(CountBetween(r.m_GL, "BindTexture", 0, first), 1u);
    EXPECT_EQ(CountBetween(r.m_GL, "BindTexture", first, second), 0u);
    EXPECT_TRUE(r.m_GL.Has("Disable", {GL_TEXTURE_2D}));
    bool disabled = false;
    for (size_t i = first; i < second; ++i)
        disabled |= r.m_GL.m_Calls[i].m_strName == "Disable" && r.m_GL.m_Calls[i].m_Args[0] == GL_TEXTURE_2D;
    EXPECT_TRUE(disabled);
    EXPECT_EQ(r->DeleteObject(mesh), eOK);
    EXPECT_EQ(r->DeleteTexture(texture), eOK);
}

TEST(OpenGLMeshes, WireframeDrawsLinesWithoutTextures)
{
    CRecordedRenderer r;
    C3DTexture* texture = r->CreateTexture(0, 0x52);
    C3DObject* mesh = MakeMesh(r.Renderer(), 0x10, 0x4000 | 0x1000 | 0x800 | 0x400, 1);
    mesh->Unlock(1);
    mesh->SetTexture(texture, 0);
    r.m_GL.Clear();
    mesh->Render();
    EXPECT_TRUE(r.m_GL.Has("PolygonMode", {GL_FRONT_AND_BACK, GL_LINE}));
    EXPECT_EQ(r.m_GL.Count("BindTexture"), 0u);
    EXPECT_EQ(r->DeleteObject(mesh), eOK);
    EXPECT_EQ(r->DeleteTexture(texture), eOK);
}

TEST(OpenGLMeshes, ArraysFollowTheFormat)
{
    struct SCase
    {
        uint32_t m_dwFlag;
        bool m_bTexCoords, m_bNormals;
    };
    for (const SCase& c : {SCase{0x2, true, true}, SCase{0x8, false, false}, SCase{0x10, true, false}})
    {
        CRecordedRenderer r;
        C3DObject* mesh = MakeMesh(r.Renderer(), c.m_dwFlag, 0x20000, 1);
        mesh->Unlock(1);
        r.m_GL.Clear();
        mesh->Render();
        EXPECT_TRUE(r.m_GL.Has(c.m_bTexCoords ? "EnableClientState" : "DisableClientState", {GL_TEXTURE_COORD_ARRAY}));
        EXPECT_TRUE(r.m_GL.Has(c.m_bNormals ? "EnableClientState" : "DisableClientState", {GL_NORMAL_ARRAY}));
        EXPECT_TRUE(r.m_GL.Has("EnableClientState", {GL_VERTEX_ARRAY}));
        EXPECT_EQ(r->DeleteObject(mesh), eOK);
    }
}

TEST(OpenGLMeshes, TexturedGroupSequenceLeavesTheMatrixStackAsItWas)
{
    CRecordedRenderer r;
    C3DObject* mesh = MakeMesh(r.Renderer(), 0x10, 0x400 | 0x20000, 2);
    mesh->Unlock(1);
    r.m_GL.Clear();
    mesh->RenderGroupTextured(1);
    mesh->DrawRange(1, 0, 0, 0, 0);
    mesh->EndGroupTextured();
    EXPECT_EQ(r.m_GL.Count("PushMatrix"), 1u);
    EXPECT_EQ(r.m_GL.Count("PopMatrix"), 1u);
    EXPECT_EQ(r.m_GL.Count("DrawElements"), 1u);
    EXPECT_TRUE(r.m_GL.Has("LightModeli", {GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR}));
    // The other draws push and pop once each.
    for (int kind = 0; kind < 4; ++kind)
    {
        r.m_GL.Clear();
        kind == 0   ? mesh->Render()
        : kind == 1 ? mesh->RenderGroup(0)
        : kind == 2 ? mesh->DrawGroups()
                    : mesh->DrawGroup(1);
        EXPECT_EQ(r.m_GL.Count("PushMatrix"), r.m_GL.Count("PopMatrix")) << kind;
    }
    EXPECT_EQ(r->DeleteObject(mesh), eOK);
}

TEST(OpenGLMeshes, StatesFromTheRenderFlags)
{
    CRecordedRenderer r;
    SSharedInfos* si = r.m_pSharedInfos.get();
    si->m_Fog.m_bCurrent = 1;
    C3DObject* mesh = r->CreateObject(0x10, 0x4 | 0x8 | 0x8000 | 0x10000);
    r.m_GL.Clear();
    mesh->ApplyStates();
    EXPECT_TRUE(r.m_GL.Has("Enable", {GL_FOG}));
    EXPECT_TRUE(r.m_GL.Has("Enable", {GL_ALPHA_TEST}));
    EXPECT_TRUE(r.m_GL.Has("Enable", {GL_BLEND}));
    EXPECT_TRUE(r.m_GL.Has("BlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_TRUE(r.m_GL.Has("Enable", {GL_DEPTH_TEST}));
    EXPECT_TRUE(r.m_GL.Has("DepthFunc", {GL_LESS}));
    EXPECT_TRUE(r.m_GL.Has("DepthMask", {GL_TRUE}));
    EXPECT_TRUE(r.m_GL.Has("Disable", {GL_POINT_SPRITE_ARB}));
    EXPECT_TRUE(r.m_GL.Has("PolygonMode", {GL_FRONT_AND_BACK, GL_FILL}));
    EXPECT_EQ(r->DeleteObject(mesh), eOK);

    // Depth writes without the test: always passing; neither: no test at all.
    mesh = r->CreateObject(0x10, 0x10000);
    r.m_GL.Clear();
    mesh->ApplyStates();
    EXPECT_TRUE(r.m_GL.Has("Enable", {GL_DEPTH_TEST}));
    EXPECT_TRUE(r.m_GL.Has("DepthFunc", {GL_ALWAYS}));
    EXPECT_EQ(r->DeleteObject(mesh), eOK);
    si->m_bWireframe = 1;
    mesh = r->CreateObject(0x8, 0x1 | 0x2 | 0x20);
    r.m_GL.Clear();
    mesh->ApplyStates();
    EXPECT_TRUE(r.m_GL.Has("Disable", {GL_DEPTH_TEST}));
    EXPECT_TRUE(r.m_GL.Has("DepthFunc", {GL_NEVER}));
    EXPECT_TRUE(r.m_GL.Has("PolygonMode", {GL_FRONT_AND_BACK, GL_LINE}));
    EXPECT_TRUE(r.m_GL.Has("Enable", {GL_POINT_SPRITE_ARB}));
    EXPECT_TRUE(r.m_GL.Has("PointSize", {mesh->GetPointSize()}));
    EXPECT_TRUE(r.m_GL.Has("Enable", {GL_LIGHTING}));
    EXPECT_TRUE(r.m_GL.Has("Enable", {GL_LIGHT0}));
    EXPECT_TRUE(r.m_GL.Has("Disable", {GL_LIGHT1}));
    EXPECT_TRUE(r.m_GL.Has("Enable", {GL_COLOR_MATERIAL}));
    EXPECT_TRUE(r.m_GL.Has("Disable", {GL_FOG}));
    EXPECT_EQ(r->DeleteObject(mesh), eOK);
}
