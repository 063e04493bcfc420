// Face and smooth normals over lists, strips and fans, and when Unlock computes them.
#include "tests/support/Fake3DEngine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class NormalsTest : public ::testing::Test
{
  protected:
    C3DObject* Mesh(uint32_t groups, uint32_t vertices, uint32_t indices, uint32_t flags = 0x2)
    {
        C3DObject* o = m_Engine.CreateObject(flags, 0);
        EXPECT_EQ(o->Create(groups, vertices, indices), eOK);
        o->Lock();
        return o;
    }
    void Vertex(C3DObject* o, uint32_t i, float x, float y, float z)
    {
        o->SetVertex(i, x, y, z, 0xFFFFFFFF, 0, 0, 9, 9, 9, 0);
    }
    void ExpectNormal(C3DObject* o, uint32_t i, float x, float y, float z)
    {
        float n[3];
        o->GetVertexNormal(n, i);
        EXPECT_NEAR(n[0], x, 1e-5) << "vertex " << i;
        EXPECT_NEAR(n[1], y, 1e-5) << "vertex " << i;
        EXPECT_NEAR(n[2], z, 1e-5) << "vertex " << i;
    }

    S3DTestWorld m_World;
    CFake3DEngine& m_Engine = *m_World.m_pEngine;
};

// A unit quad in z = 0 folded along its diagonal: triangle (0, 1, 2) flat, triangle (0, 2, 3) tilted up.
TEST_F(NormalsTest, FaceNormalsOfAQuadSumOnTheSharedEdge)
{
    C3DObject* o = Mesh(1, 4, 6);
    Vertex(o, 0, 0, 0, 0);
    Vertex(o, 1, 1, 0, 0);
    Vertex(o, 2, 1, 1, 0);
    Vertex(o, 3, 0, 1, 1);
    const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    for (uint32_t i = 0; i < 6; ++i)
        o->SetIndex(i, idx[i]);
    o->SetPrimitiveGroup(0, 0, 4, 0, 6, 2, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, -1);
    o->ComputeFaceNormals();
    // Face normals as cross(a - b, a - c): (0,1,2) gives (0,0,1); (0,2,3) gives unit (1,-1,1).
    const float s = 1.0f / std::sqrt(3.0f);
    ExpectNormal(o, 1, 0, 0, 1);
    ExpectNormal(o, 3, s, -s, s);
    // Shared vertices: unit(unit(0 + f1) + f2).
    const float sum[3] = {s, -s, 1 + s};
    const float len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    ExpectNormal(o, 0, sum[0] / len, sum[1] / len, sum[2] / len);
    ExpectNormal(o, 2, sum[0] / len, sum[1] / len, sum[2] / len);
    o->Unlock(0);
    m_Engine.DeleteObject(o);
}

// A cube of 24 vertices, 4 per face, each face two list triangles facing outwards.
TEST_F(NormalsTest, SmoothNormalsOfACubeAreTheUnitDiagonals)
{
    C3DObject* o = Mesh(1, 24, 36);
    const float faces[6][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     // +x
        {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}, // -x
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     // +y
        {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}, // -y
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     // +z
        {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}, // -z
    };
    for (uint32_t f = 0; f < 6; ++f)
    {
        for (uint32_t k = 0; k < 4; ++k)
            Vertex(o, 4 * f + k, faces[f][k][0], faces[f][k][1], faces[f][k][2]);
        // The corners run counter-clockwise seen from outside, so cross(a - b, a - c) points outwards.
        const uint32_t q[6] = {0, 1, 2, 0, 2, 3};
        for (uint32_t k = 0; k < 6; ++k)
            o->SetIndex(6 * f + k, 4 * f + q[k]);
    }
    o->SetPrimitiveGroup(0, 0, 24, 0, 36, 12, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, -1);
    o->ComputeFaceNormals();
    ExpectNormal(o, 1, 1, 0, 0); // the faces' own winding is right
    o->ComputeSmoothNormals();
    const float s = 1.0f / std::sqrt(3.0f);
    for (uint32_t v = 0; v < 24; ++v)
    {
        float p[3];
        o->GetVertexPosition(p, v);
        ExpectNormal(o, v, p[0] * s, p[1] * s, p[2] * s);
    }
    o->Unlock(0);
    m_Engine.DeleteObject(o);
}

TEST_F(NormalsTest, StripTrianglesKeepOneWinding)
{
    // A strip of four vertices in z = 0: every triangle must face +z once every second one is flipped.
    C3DObject* o = Mesh(1, 4, 4);
    Vertex(o, 0, 0, 0, 0);
    Vertex(o, 1, 0, 1, 0);
    Vertex(o, 2, 1, 0, 0);
    Vertex(o, 3, 1, 1, 0);
    o->FillIndices();
    o->SetPrimitiveGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, CULL_NONE, -1);
    o->ComputeFaceNormals();
    for (uint32_t v = 0; v < 4; ++v)
        ExpectNormal(o, v, 0, 0, -1);
    o->ComputeSmoothNormals();
    for (uint32_t v = 0; v < 4; ++v)
        ExpectNormal(o, v, 0, 0, -1); // every vertex of a strip triangle is counted: no division by 0
    o->Unlock(0);
    m_Engine.DeleteObject(o);
}

TEST_F(NormalsTest, FanHubIsTheIndexAtTheGroupsStart)
{
    // Group 0 takes positions 0..5 (a list that is never used for the fan); the fan starts at index 6.
    C3DObject* o = Mesh(2, 8, 11);
    Vertex(o, 0, 5, 5, 5);
    Vertex(o, 1, 0, 0, 0); // the hub
    Vertex(o, 2, 1, 0, 0);
    Vertex(o, 3, 1, 1, 0);
    Vertex(o, 4, 0, 1, 0);
    for (uint32_t v = 5; v < 8; ++v)
        Vertex(o, v, 9, 9, 9);
    const uint32_t idx[11] = {5, 6, 7, 5, 6, 7, 1, 2, 3, 4, 0};
    for (uint32_t i = 0; i < 11; ++i)
        o->SetIndex(i, idx[i]);
    o->SetPrimitiveGroup(0, 0, 8, 0, 6, 2, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, -1);
    o->SetPrimitiveGroup(1, 0, 5, 6, 4, 2, PRIMITIVE_TRIANGLE_FAN, CULL_NONE, -1);
    o->ComputeFaceNormals();
    // (1, 2, 3) and (1, 3, 4): both face +z, the hub first in each.
    ExpectNormal(o, 1, 0, 0, 1);
    ExpectNormal(o, 4, 0, 0, 1);
    ExpectNormal(o, 0, 0, 0, 0); // index 10 lies outside the fan's four indices
    o->Unlock(0);
    m_Engine.DeleteObject(o);
}

TEST_F(NormalsTest, UnlockComputesRequestedNormalsOnFormatsThatHaveThem)
{
    struct
    {
        uint32_t flags;
        bool computed;
    } const cases[] = {{0x2 | 0x2000, true}, {0x4 | 0x4000, true}, {0x10 | 0x2000, false}, {0x8 | 0x4000, false}};
    for (const auto& c : cases)
    {
        C3DObject* o = Mesh(1, 3, 3, c.flags);
        Vertex(o, 0, 0, 0, 0);
        Vertex(o, 1, 1, 0, 0);
        Vertex(o, 2, 0, 1, 0);
        o->FillIndices();
        o->SetPrimitiveGroup(0, 0, 3, 0, 3, 1, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, -1);
        EXPECT_EQ(o->Unlock(1), eOK);
        EXPECT_EQ(AsMemory(o)->GetRecordCount(), 1u);
        if (c.computed)
        {
            o->Lock();
            ExpectNormal(o, 0, 0, 0, 1);
            o->Unlock(0);
            EXPECT_EQ(o->GetFlags() & 0x6000, 0u) << "the request is cleared";
        }
        else
            EXPECT_EQ(o->GetFlags() & 0x6000, c.flags & 0x6000) << "formats without normals keep the request";
        m_Engine.DeleteObject(o);
    }
}
} // namespace
