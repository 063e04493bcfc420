// The raw model's building operations and the group table's writer.
#include "tests/support/Fake3DEngine.h"

#include "engine/3d/3DObjectRaw.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class RawTest : public ::testing::Test
{
  protected:
    S3DTestWorld m_World;
    C3DObjectRaw m_Raw{&m_World.m_Infos};
};

TEST_F(RawTest, CreateMakesZeroedArraysAndDefaultMaterials)
{
    ASSERT_EQ(m_Raw.Create(2, 3, 4), eOK);
    const SObjectRawModel* m = m_Raw.GetModel();
    EXPECT_EQ(m->m_dwGroupCount, 2u);
    EXPECT_EQ(m->m_dwVertexCount, 3u);
    EXPECT_EQ(m->m_dwIndexCount, 4u);
    EXPECT_EQ(m->m_matTransform[0], 1.0f);
    EXPECT_EQ(m->m_pMaterials[1].m_fPower, 20.0f);
    EXPECT_EQ(m->m_pMaterials[1].m_fDiffuse[3], 0.0f);
    EXPECT_EQ(m->m_pIndices[3], 0u);
    EXPECT_EQ(m->m_pTextureNames[1][0], 0);
    // Without groups there are no group arrays; AddGroups makes them.
    ASSERT_EQ(m_Raw.Create(0, 0, 0), eOK);
    EXPECT_EQ(m_Raw.GetModel()->m_pGroups, nullptr);
    ASSERT_EQ(m_Raw.AddGroups(2, PRIMITIVE_TRIANGLE_STRIP, CULL_CW, "door"), eOK);
    m = m_Raw.GetModel();
    EXPECT_EQ(m->m_dwGroupCount, 2u);
    EXPECT_EQ(m->m_pGroups[1].m_nPrimitiveType, PRIMITIVE_TRIANGLE_STRIP);
    EXPECT_EQ(m->m_pGroups[1].m_nCullMode, CULL_CW);
    EXPECT_EQ(m->m_pGroups[1].m_nDrawId, 1) << "each new group draws its own record";
    EXPECT_EQ(m->m_pGroups[1].m_nIndexCount, 0);
    EXPECT_STREQ(m->m_pGroupNames[1], "door");
    EXPECT_EQ(m->m_pMaterials[1].m_fPower, 20.0f);
    m_Raw.Release();
    EXPECT_EQ(m_Raw.GetModel(), nullptr);
}

TEST_F(RawTest, FinishCountsPrimitivesAndLaysOutTheGroups)
{
    ASSERT_EQ(m_Raw.Create(0, 0, 0), eOK);
    struct
    {
        int32_t type;
        uint32_t vertices;
        int32_t primitives, start;
    } const groups[] = {
        {PRIMITIVE_TRIANGLE_LIST, 7, 2, 0}, {PRIMITIVE_TRIANGLE_STRIP, 5, 3, 7}, {PRIMITIVE_LINE_STRIP, 1, 0, 12},
        {PRIMITIVE_LINE_LIST, 5, 2, 13},    {PRIMITIVE_POINT_LIST, 2, 2, 18},    {PRIMITIVE_TRIANGLE_FAN, 2, 0, 20},
        {PRIMITIVE_TRIANGLE_FAN, 4, 2, 22},
    };
    uint32_t g = 0;
    for (const auto& t : groups)
    {
        ASSERT_EQ(m_Raw.AddGroups(1, t.type, CULL_NONE, nullptr), eOK);
        for (uint32_t v = 0; v < t.vertices; ++v)
            ASSERT_EQ(m_Raw.AddVertex(g, float(g), float(v), 0, 0xFF00FF00, 0.5f, 0.25f, 0, 0, 1, 7), eOK);
        ++g;
    }
    ASSERT_EQ(m_Raw.Finish(), eOK);
    const SObjectRawModel* m = m_Raw.GetModel();
    EXPECT_EQ(m->m_dwVertexCount, 26u);
    EXPECT_EQ(m->m_dwIndexCount, 26u);
    for (uint32_t i = 0; i < g; ++i)
    {
        EXPECT_EQ(m->m_pGroups[i].m_nPrimitiveCount, groups[i].primitives) << i;
        EXPECT_EQ(m->m_pGroups[i].m_nStartIndex, groups[i].start) << i;
        EXPECT_EQ(m->m_pGroups[i].m_nBaseVertex, groups[i].start) << i;
    }
    // Indices restart at 0 in every group (they are local to its base vertex).
    EXPECT_EQ(m->m_pIndices[6], 6u);
    EXPECT_EQ(m->m_pIndices[7], 0u);
    EXPECT_EQ(m->m_pIndices[11], 4u);
    EXPECT_FLOAT_EQ(m->m_pPositions[3 * 8 + 1], 1.0f);
    EXPECT_EQ(m->m_pSpecular[25], 7u);
}

TEST_F(RawTest, AppendGroupFromCopiesByIndexPosition)
{
    C3DObjectRaw source(&m_World.m_Infos);
    ASSERT_EQ(source.Create(0, 0, 0), eOK);
    ASSERT_EQ(source.AddGroups(2, PRIMITIVE_TRIANGLE_LIST, CULL_CW, nullptr), eOK);
    for (uint32_t v = 0; v < 3; ++v)
        source.AddVertex(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (uint32_t v = 0; v < 6; ++v)
        source.AddVertex(1, float(v), 1, 2, 0xFF000000u | v, 0, 0, 0, 0, 1, 0);
    source.SetGroupTexture(1, "wood.png", 7, 99);
    ASSERT_EQ(source.Finish(), eOK);

    ASSERT_EQ(m_Raw.Create(0, 0, 0), eOK);
    ASSERT_EQ(m_Raw.AppendGroupFrom(1, &source), eOK);
    const SObjectRawModel* m = m_Raw.GetModel();
    EXPECT_EQ(m->m_dwGroupCount, 1u);
    EXPECT_EQ(m->m_dwVertexCount, 6u);
    EXPECT_EQ(m->m_pGroups[0].m_nCullMode, CULL_CW);
    EXPECT_EQ(m->m_pDiffuse[5], 0xFF000005u);
    EXPECT_STREQ(m->m_pTextureNames[0], "wood.png");
    EXPECT_EQ(m->m_pKindFlags[0], 1u) << "always kind 1 and texture flags 82";
    EXPECT_EQ(m->m_pTextureFlags[0], 82u);
    EXPECT_EQ(m_Raw.AppendGroupFrom(5, &source), eFAILED);
    // Appending a group of the model to itself reads it before its arrays move.
    ASSERT_EQ(m_Raw.AppendGroupFrom(0, &m_Raw), eOK);
    EXPECT_EQ(m_Raw.GetModel()->m_dwVertexCount, 12u);
    EXPECT_EQ(m_Raw.GetModel()->m_pDiffuse[11], 0xFF000005u);
    source.Release();
}

TEST_F(RawTest, LongNamesAreCutToTheField)
{
    char longName[400];
    std::memset(longName, 'a', sizeof(longName) - 1);
    longName[sizeof(longName) - 1] = 0;
    ASSERT_EQ(m_Raw.Create(1, 0, 0), eOK);
    m_Raw.SetGroupTexture(0, longName, 1, 82);
    ASSERT_EQ(m_Raw.AddGroups(1, 1, 0, longName), eOK);
    EXPECT_EQ(std::strlen(m_Raw.GetModel()->m_pTextureNames[0]), kRawNameBytes - 1);
    EXPECT_EQ(std::strlen(m_Raw.GetModel()->m_pGroupNames[1]), kRawNameBytes - 1);
}

TEST_F(RawTest, GroupTableWriterAndFillers)
{
    C3DObjectIndexMemory index(&m_World.m_Infos, 1);
    ASSERT_EQ(index.Create(4, 10), eOK);
    index.SetPrimitiveGroup(3, 1, 2, 3, 4, 5, 6, 7, -1);
    int32_t f[8];
    index.GetGroupFields(3, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7]);
    EXPECT_EQ(f[0], 1);
    EXPECT_EQ(f[6], 7);
    EXPECT_EQ(f[7], 3);
    index.SetPrimitiveGroup(2, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(index.GetDrawGroup(2), index.GetGroup(0));
    index.SetPrimitiveGroup(1, 0, 0, 0, 0, 0, 0, 0, 9);
    EXPECT_EQ(index.GetDrawGroup(1), nullptr) << "a draw id outside the table names no record";
    EXPECT_EQ(index.FillIndices(), 10u);
    EXPECT_EQ(index.GetIndex(9), 9u);
    EXPECT_EQ(index.FillIndexRange(6, 4), 10u);
    EXPECT_EQ(index.GetIndex(9), 3u);
    index.SetIndex(0, 70000);
    EXPECT_EQ(index.GetIndex(0), 70000u & 0xFFFF) << "16-bit storage";
    uint8_t size = 0;
    EXPECT_NE(index.GetIndexData(&size), nullptr);
    EXPECT_EQ(size, 2);
}
} // namespace
