// Shadow volumes: silhouettes from lit triangles of list and fan groups.
#include "tests/support/Fake3DEngine.h"

#include "engine/core/Param.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace
{
class ShadowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The light above the z = 0 plane: triangles wound to face +z are lit (n . L >= 0).
        m_World.m_Infos.m_Lights[0].m_fPosX = 0;
        m_World.m_Infos.m_Lights[0].m_fPosY = 0;
        m_World.m_Infos.m_Lights[0].m_fPosZ = 10;
        m_World.m_Math.MatrixIdentity(m_Matrix);
        m_pShadow = m_Engine.CreateStencilShadow(1, 0x80000000);
        ASSERT_NE(m_pShadow, nullptr);
    }
    void TearDown() override
    {
        m_Engine.DeleteStencilShadow(m_pShadow);
    }
    // A mesh of one group over the given vertices (x, y in z = 0) and indices.
    C3DObject* Mesh(int32_t type, std::initializer_list<float> xy, std::initializer_list<uint32_t> indices,
                    int32_t start = 0, int32_t base = 0)
    {
        C3DObject* o = m_Engine.CreateObject(0x2, 0);
        const uint32_t nv = uint32_t(xy.size() / 2);
        const uint32_t ni = uint32_t(indices.size());
        EXPECT_EQ(o->Create(1, nv, ni), eOK);
        o->Lock();
        auto p = xy.begin();
        for (uint32_t v = 0; v < nv; ++v, p += 2)
            o->SetVertex(v, p[0], p[1], 0, 0, 0, 0, 0, 0, 1, 0);
        uint32_t i = 0;
        for (uint32_t index : indices)
            o->SetIndex(i++, index);
        o->SetPrimitiveGroup(0, base, int32_t(nv), start, int32_t(ni) - start, 1, type, CULL_NONE, -1);
        o->Unlock(0);
        return o;
    }
    const SShadowItem* Build(C3DObject* o)
    {
        const float lo[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        const float hi[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
        EXPECT_EQ(m_pShadow->SetItem(0, o, m_Matrix, lo, hi), eOK);
        EXPECT_EQ(m_pShadow->Build(0), eOK);
        return m_pShadow->GetItem(0);
    }

    S3DTestWorld m_World;
    CFake3DEngine& m_Engine = *m_World.m_pEngine;
    float m_Matrix[16];
    C3DStencilShadow* m_pShadow = nullptr;
};

TEST_F(ShadowTest, OneLitTriangleHasThreeEdges)
{
    // (0,0), (0,1), (1,0): (pc - pb) x (pb - pa) points to +z for this winding.
    C3DObject* o = Mesh(PRIMITIVE_TRIANGLE_LIST, {0, 0, 0, 1, 1, 0}, {0, 1, 2});
    const SShadowItem* item = Build(o);
    EXPECT_EQ(item->m_dwCapacity, 600u);
    EXPECT_EQ(item->m_dwSideCount, 18u);
    EXPECT_EQ(item->m_dwCapCount, 18u);
    // Side triangle 1: Pu, Pv, Cu with C = P - 10 L.
    EXPECT_FLOAT_EQ(item->m_pSideVertices[2 * 3 + 2], -100.0f);
    // Cap: the near centre is the mean of the edge ends, each end counted twice over the three edges.
    EXPECT_FLOAT_EQ(item->m_pCapVertices[0], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(item->m_pCapVertices[1], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(item->m_pCapVertices[3 * 3 + 2], -100.0f) << "the far centre";
    m_Engine.DeleteObject(o);
}

TEST_F(ShadowTest, ATriangleFacingAwayCastsNothing)
{
    C3DObject* o = Mesh(PRIMITIVE_TRIANGLE_LIST, {0, 0, 1, 0, 0, 1}, {0, 1, 2});
    const SShadowItem* item = Build(o);
    EXPECT_EQ(item->m_dwSideCount, 0u);
    EXPECT_EQ(item->m_dwCapCount, 0u);
    m_Engine.DeleteObject(o);
}

TEST_F(ShadowTest, TwoAdjacentLitTrianglesShareNoEdge)
{
    // A quad of two lit triangles sharing the edge (1, 2): four silhouette edges remain.
    C3DObject* o = Mesh(PRIMITIVE_TRIANGLE_LIST, {0, 0, 0, 1, 1, 0, 1, 1}, {0, 1, 2, 2, 1, 3});
    const SShadowItem* item = Build(o);
    EXPECT_EQ(item->m_dwSideCount, 4u * 6u);
    EXPECT_EQ(item->m_dwCapCount, 4u * 6u);
    m_Engine.DeleteObject(o);
}

TEST_F(ShadowTest, AGroupWithANonZeroStartIndex)
{
    // The group's indices start at position 3 (positions 0..2 belong to nothing) and add a base vertex.
    C3DObject* o = Mesh(PRIMITIVE_TRIANGLE_LIST, {9, 9, 9, 9, 0, 0, 0, 1, 1, 0}, {0, 0, 0, 0, 1, 2}, 3, 2);
    const SShadowItem* item = Build(o);
    EXPECT_EQ(item->m_dwSideCount, 18u);
    EXPECT_FLOAT_EQ(item->m_pSideVertices[0], 0.0f) << "the first edge starts at vertex 2 (0, 0)";
    EXPECT_FLOAT_EQ(item->m_pSideVertices[1], 0.0f);
    m_Engine.DeleteObject(o);
}

TEST_F(ShadowTest, FanGroups)
{
    // A fan of two lit triangles around the hub (0,0): its outer edges (1,2) and (2,3) remain.
    C3DObject* fan = Mesh(PRIMITIVE_TRIANGLE_FAN, {0, 0, 0, 1, 1, 1, 1, 0}, {0, 1, 2, 3});
    const SShadowItem* item = Build(fan);
    EXPECT_EQ(item->m_dwSideCount, 2u * 6u);
    m_Engine.DeleteObject(fan);
    // Fewer than three indices: nothing.
    C3DObject* small = Mesh(PRIMITIVE_TRIANGLE_FAN, {0, 0, 0, 1}, {0, 1});
    item = Build(small);
    EXPECT_EQ(item->m_dwSideCount, 0u);
    m_Engine.DeleteObject(small);
}

TEST_F(ShadowTest, FullArraysStopAppendingAndPointsStayInTheBox)
{
    // Three vertices give room for 600 positions (100 edges). 34 groups of the same lit triangle give
    // 102 edges, since edges only cancel within a group: the last ones are cut, each edge whole.
    const uint32_t groups = 34;
    C3DObject* o = m_Engine.CreateObject(0x2, 0);
    ASSERT_EQ(o->Create(groups, 3, 3), eOK);
    o->Lock();
    o->SetVertex(0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0);
    o->SetVertex(1, 0, 5, 0, 0, 0, 0, 0, 0, 1, 0);
    o->SetVertex(2, 5, 0, 0, 0, 0, 0, 0, 0, 1, 0);
    o->FillIndices();
    for (uint32_t g = 0; g < groups; ++g)
        o->SetPrimitiveGroup(g, 0, 3, 0, 3, 1, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, -1);
    o->Unlock(0);
    const float lo[3] = {-1, -1, -50}, hi[3] = {1, 1, 1};
    ASSERT_EQ(m_pShadow->SetItem(0, o, m_Matrix, lo, hi), eOK);
    const SShadowItem* item = m_pShadow->GetItem(0);
    EXPECT_EQ(item->m_dwCapacity, 600u);
    EXPECT_EQ(m_pShadow->Build(0), eOK);
    EXPECT_EQ(item->m_dwSideCount, 600u);
    EXPECT_EQ(item->m_dwCapCount, 600u);
    for (uint32_t k = 0; k < item->m_dwSideCount; ++k)
    {
        const float* p = item->m_pSideVertices + 3 * k;
        EXPECT_TRUE(p[0] >= -1 && p[0] <= 1 && p[1] >= -1 && p[1] <= 1 && p[2] >= -50 && p[2] <= 1) << k;
    }
    EXPECT_EQ(m_pShadow->SetItem(3, o, m_Matrix, lo, hi), eFAILED) << "no such item";
    EXPECT_EQ(m_pShadow->Build(3), eOK);
    // Building again starts from empty arrays.
    EXPECT_EQ(m_pShadow->Build(0), eOK);
    EXPECT_EQ(item->m_dwSideCount, 600u);
    m_Engine.DeleteObject(o);
    m_pShadow->SetItem(0, nullptr, nullptr, lo, hi);
}
} // namespace
