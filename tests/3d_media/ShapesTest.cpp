// Procedural shapes: the counts and groups of every code, the clamps and the refusals that leave the object
// as it was, and the geometry the edge cases name.
#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DObjectRaw.h"
#include "engine/3d/ModelFormats.h"
#include "engine/3d/ProceduralShapes.h"
#include "engine/core/Random.h"
#include "tests/support/Fake3DEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

namespace
{
class ShapesTest : public ::testing::Test
{
  protected:
    ShapesTest()
    {
        RandomSeed(&m_World.m_Infos, 1234);
    }
    ~ShapesTest() override
    {
        for (C3DObject* o : m_Objects)
            m_World.m_pEngine->DeleteObject(o);
    }
    C3DObject* NewObject(uint32_t renderFlags = 0, uint32_t flags = 0x2)
    {
        C3DObject* o = m_World.m_pEngine->CreateObject(flags, renderFlags);
        m_Objects.push_back(o);
        return o;
    }
    // The object's groups and indices obey the model rules (through its raw form).
    bool KeepsTheModelRules(C3DObject* o)
    {
        C3DObjectRaw raw(&m_World.m_Infos);
        if (Failed(o->SaveToRaw(&raw, 0)))
            return false;
        const char* reason = nullptr;
        const bool ok = ValidateRawModel(*raw.GetModel(), &reason);
        EXPECT_TRUE(ok) << (reason ? reason : "");
        raw.Release();
        return ok;
    }
    static SPrimitiveGroup Group(C3DObject* o, uint32_t g)
    {
        SPrimitiveGroup r{};
        o->GetGroup(g, &r);
        return r;
    }
    static std::array<float, 3> Position(C3DObject* o, uint32_t i)
    {
        std::array<float, 3> p;
        o->GetVertexPosition(p.data(), i);
        return p;
    }

    S3DTestWorld m_World;
    std::vector<C3DObject*> m_Objects;
};

SShapeSphere Sphere(uint32_t n)
{
    return {10.0f, n, 0xFFFF0000, 0xFF00FF00};
}
SShapeDisc Disc(uint32_t n)
{
    return {4.0f, n, 0.0f, 2, 0, 0xFFFFFFFF, 0, 1.0f, 1.0f};
}
SShapePlane Plane(uint32_t c, uint32_t r)
{
    return {2.0f, 4.0f, c, r, 0, 0xFFFFFFFF, 0, 1.0f, 1.0f};
}
SShapeBox Box(uint32_t layout)
{
    return {1.0f, 2.0f, 3.0f, layout, 0xFFFFFFFF, 0, 0.0f, 1.0f};
}
SShapeViewCone ViewCone(uint32_t n)
{
    return {n, 1.0f, 11.0f, 0.5f, 0xFF0000FF, 0x800000FF};
}
SShapeTerrain Terrain(int32_t n, uint8_t keepBorder = 0)
{
    SShapeTerrain t{};
    t.m_fSize = 30.0f;
    t.m_nCells = n;
    t.m_fLow = 1.0f;
    t.m_fHigh = 3.0f;
    t.m_bKeepBorder = keepBorder;
    t.m_fScaleU = t.m_fScaleV = 1.0f;
    return t;
}
SShapeTube Tube(uint32_t n)
{
    return {2.0f, 4.0f, 6.0f, 1, n, 1, 0, 0xFFFFFFFF, 0, 1.0f, 1.0f};
}
SShapeBowl Bowl(uint32_t n, uint32_t rings)
{
    return {5.0f, n, 2.0f, 0.5f, rings, 2, 0xFFFFFFFF, 0};
}

TEST_F(ShapesTest, EveryCodeBuildsItsCountsAndGroups)
{
    SShapeSphere sphere = Sphere(4), half = Sphere(5);
    SShapeDisc disc = Disc(6);
    SShapePlane plane = Plane(3, 2);
    SShapeBox box = Box(0);
    SShapeAxes axes{5.0f, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    SShapeViewCone cone = ViewCone(5);
    SShapeTerrain terrain = Terrain(3);
    SShapeTube tube = Tube(8);
    SShapeBowl bowl = Bowl(6, 3);
    struct
    {
        uint32_t code;
        void* record;
        uint32_t vertices, indices, groups;
        int32_t primitiveType, primitives, cull;
    } const cases[] = {
        {1, &sphere, 23, 72, 1, PRIMITIVE_TRIANGLE_LIST, 24, 0},
        {2, &half, 34, 120, 1, PRIMITIVE_TRIANGLE_LIST, 40, 0},
        {3, &disc, 8, 8, 1, PRIMITIVE_TRIANGLE_FAN, 6, 0},
        {4, &plane, 12, 36, 1, PRIMITIVE_TRIANGLE_LIST, 12, 0},
        {5, &box, 24, 24, 6, PRIMITIVE_TRIANGLE_STRIP, 2, 0},
        {6, &axes, 6, 6, 1, PRIMITIVE_LINE_LIST, 3, -1},
        {7, &cone, 7, 7, 1, PRIMITIVE_TRIANGLE_FAN, 5, -1},
        {8, &terrain, 16, 54, 1, PRIMITIVE_TRIANGLE_LIST, 18, 1},
        {9, &tube, 16, 16, 1, PRIMITIVE_TRIANGLE_STRIP, 14, 0},
        {10, &bowl, 25, 90, 1, PRIMITIVE_TRIANGLE_LIST, 30, 0},
    };
    for (const auto& c : cases)
    {
        C3DObject* o = NewObject();
        ASSERT_EQ(o->CreatePrimitive(c.code, c.record), eOK) << c.code;
        EXPECT_EQ(o->GetVertexCount(), c.vertices) << c.code;
        EXPECT_EQ(o->GetIndexCount(), c.indices) << c.code;
        ASSERT_EQ(o->GetGroupCount(), c.groups) << c.code;
        for (uint32_t g = 0; g < c.groups; ++g)
        {
            const SPrimitiveGroup r = Group(o, g);
            EXPECT_EQ(r.m_nPrimitiveType, c.primitiveType) << c.code;
            EXPECT_EQ(r.m_nPrimitiveCount, c.primitives) << c.code;
            EXPECT_EQ(r.m_nCullMode, c.cull) << c.code;
            EXPECT_EQ(r.m_nDrawId, int32_t(g)) << c.code;
        }
        EXPECT_TRUE(KeepsTheModelRules(o)) << c.code;
    }
}

TEST_F(ShapesTest, GroupsTakeTheirCullCodeFromTheRenderFlags)
{
    struct
    {
        uint32_t renderFlags;
        int32_t sphereCull, terrainCull;
    } const cases[] = {
        {0, 0, 1}, {0x40, 0, 0}, {0x80, 1, 1}, {0x100, 2, 2}, {0x40 | 0x100, 0, 0}, {0x80 | 0x100, 2, 1},
    };
    for (const auto& c : cases)
    {
        SShapeSphere sphere = Sphere(3);
        C3DObject* o = NewObject(c.renderFlags);
        ASSERT_EQ(o->CreatePrimitive(SHAPE_SPHERE, &sphere), eOK);
        EXPECT_EQ(Group(o, 0).m_nCullMode, c.sphereCull) << c.renderFlags;
        // The terrain goes through the model loader, whose order is 0x40, 0x80, 0x100.
        SShapeTerrain terrain = Terrain(2);
        ASSERT_EQ(o->CreatePrimitive(SHAPE_TERRAIN, &terrain), eOK);
        EXPECT_EQ(Group(o, 0).m_nCullMode, c.terrainCull) << c.renderFlags;
        // The marker lines keep -1 whatever the flags.
        SShapeAxes axes{1, 1, 2, 3};
        ASSERT_EQ(o->CreatePrimitive(SHAPE_AXES, &axes), eOK);
        EXPECT_EQ(Group(o, 0).m_nCullMode, -1);
    }
}

TEST_F(ShapesTest, SegmentClampsAreWrittenBack)
{
    C3DObject* o = NewObject();
    SShapeSphere sphere = Sphere(2);
    ASSERT_EQ(o->CreatePrimitive(SHAPE_SPHERE, &sphere), eOK);
    EXPECT_EQ(sphere.m_dwSegments, 3u);
    EXPECT_EQ(o->GetVertexCount(), 14u);
    EXPECT_EQ(o->GetIndexCount(), 36u);
    sphere.m_dwSegments = 1000;
    ASSERT_EQ(o->CreatePrimitive(SHAPE_SPHERE, &sphere), eOK);
    EXPECT_EQ(sphere.m_dwSegments, 255u);
    EXPECT_EQ(o->GetVertexCount(), 255u * 255 + 2 * 255 - 1);
    SShapeDisc disc = Disc(1);
    ASSERT_EQ(o->CreatePrimitive(SHAPE_DISC, &disc), eOK);
    EXPECT_EQ(disc.m_dwSegments, 3u);
    SShapeTube tube = Tube(0);
    ASSERT_EQ(o->CreatePrimitive(SHAPE_TUBE, &tube), eOK);
    EXPECT_EQ(tube.m_dwSegments, 3u);
    EXPECT_EQ(o->GetVertexCount(), 6u);
}

TEST_F(ShapesTest, RefusedShapesLeaveTheObjectAsItWas)
{
    C3DObject* o = NewObject(0, 0x2 | 0x4000);
    SShapePlane start = Plane(1, 1);
    ASSERT_EQ(o->CreatePrimitive(SHAPE_PLANE, &start), eOK); // codes 1 to 5 drop the normal requests
    const uint32_t flags = o->GetFlags() | 0x2000;
    o->SetFlags(flags, o->GetRenderFlags());

    SShapePlane noColumns = Plane(0, 3), noRows = Plane(3, 0), huge = Plane(65536, 65536);
    SShapeTerrain noCells = Terrain(0), negative = Terrain(-5), bigTerrain = Terrain(20000);
    SShapeViewCone noSides = ViewCone(0);
    SShapeBowl noRings = Bowl(8, 0), noSegments = Bowl(0, 4), bigBowl = Bowl(0x10000, 0x10000);
    SShapeDisc bigDisc = Disc(0xFFFFFFFF);
    SShapeTube bigTube = Tube(0x40000000);
    SShapeSphere sphere = Sphere(5);
    struct
    {
        const char* what;
        uint32_t code;
        void* record;
    } const cases[] = {
        {"plane of 0 columns", SHAPE_PLANE, &noColumns},
        {"plane of 0 rows", SHAPE_PLANE, &noRows},
        {"plane past 2^31 - 1 vertices", SHAPE_PLANE, &huge},
        {"terrain of 0 cells", SHAPE_TERRAIN, &noCells},
        {"terrain of -5 cells", SHAPE_TERRAIN, &negative},
        {"terrain past 2^31 - 1 indices", SHAPE_TERRAIN, &bigTerrain},
        {"view cone of 0 sides", SHAPE_VIEW_CONE, &noSides},
        {"bowl of 0 rings", SHAPE_BOWL, &noRings},
        {"bowl of 0 segments", SHAPE_BOWL, &noSegments},
        {"bowl past 2^31 - 1 vertices", SHAPE_BOWL, &bigBowl},
        {"disc past 2^31 - 1 vertices", SHAPE_DISC, &bigDisc},
        {"tube past 2^31 - 1 vertices", SHAPE_TUBE, &bigTube},
        {"unknown code 11", 11, &sphere},
        {"unknown code 0", 0, &sphere},
        {"no record", SHAPE_SPHERE, nullptr},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(o->CreatePrimitive(c.code, c.record), eFAILED) << c.what;
        EXPECT_EQ(o->GetVertexCount(), 4u) << c.what;
        EXPECT_EQ(o->GetIndexCount(), 6u) << c.what;
        EXPECT_EQ(o->GetGroupCount(), 1u) << c.what;
        EXPECT_EQ(o->GetFlags(), flags) << c.what;
    }
}

TEST_F(ShapesTest, PlaneBoxAndSphereGeometry)
{
    C3DObject* o = NewObject();
    SShapePlane plane = Plane(1, 1);
    ASSERT_EQ(o->CreatePrimitive(SHAPE_PLANE, &plane), eOK);
    const uint32_t expected[] = {2, 0, 1, 2, 1, 3};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(o->GetIndex(i), expected[i]);
    EXPECT_EQ(Position(o, 0), (std::array<float, 3>{-1, 2, 0}));
    EXPECT_EQ(Position(o, 3), (std::array<float, 3>{1, -2, 0}));

    SShapeBox box = Box(0);
    ASSERT_EQ(o->CreatePrimitive(SHAPE_BOX, &box), eOK);
    for (uint32_t g = 0; g < 6; ++g)
    {
        const SPrimitiveGroup r = Group(o, g);
        EXPECT_EQ(r.m_nBaseVertex, int32_t(4 * g));
        EXPECT_EQ(r.m_nStartIndex, int32_t(4 * g));
        for (uint32_t k = 0; k < 4; ++k)
            EXPECT_EQ(o->GetIndex(4 * g + k), k);
    }
    // Layout 0, face 0: corner 0 at (-x, y, z) with coordinates (b, a); face 3's normal is (-1, 0, 0).
    EXPECT_EQ(Position(o, 0), (std::array<float, 3>{-1, 2, 3}));
    float uv[2], normal[3];
    o->GetVertexUV(uv, 0);
    EXPECT_EQ(uv[0], 1.0f);
    EXPECT_EQ(uv[1], 0.0f);
    o->GetVertexNormal(normal, 12);
    EXPECT_EQ(normal[0], -1.0f);
    // Layout 2, face 4: corner 0 at (x, -y, -z).
    box.m_dwLayout = 2;
    ASSERT_EQ(o->CreatePrimitive(SHAPE_BOX, &box), eOK);
    EXPECT_EQ(Position(o, 16), (std::array<float, 3>{1, -2, -3}));

    // Sphere of 4 segments: the first ring lies a quarter turn below the pole, every normal is unit length
    // and the generated normals survive even when smooth normals were asked for.
    C3DObject* s = NewObject(0, 0x2 | 0x4000);
    SShapeSphere sphere = Sphere(4);
    ASSERT_EQ(s->CreatePrimitive(SHAPE_SPHERE, &sphere), eOK);
    EXPECT_EQ(s->GetFlags() & 0x6000, 0u);
    const auto p = Position(s, 4); // ring 1, k = 0
    EXPECT_NEAR(p[0], -10 * std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(p[1], 10 * std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(p[2], 0, 1e-4);
    s->GetVertexNormal(normal, 0);
    EXPECT_EQ(normal[1], 1.0f);
    EXPECT_EQ(s->GetVertexColor(7), 0xFFFF0000u);
    EXPECT_EQ(s->GetVertexSpecular(7), 0xFF00FF00u);
    const auto bottom = Position(s, 4 * 4 + 4 - 1);
    EXPECT_EQ(bottom[1], -10.0f);
}

TEST_F(ShapesTest, ViewConeTubeAndTerrainGeometry)
{
    C3DObject* o = NewObject();
    SShapeViewCone cone = ViewCone(4);
    ASSERT_EQ(o->CreatePrimitive(SHAPE_VIEW_CONE, &cone), eOK);
    EXPECT_EQ(Position(o, 0)[2], -1.0f);
    // The rectangle's corners: E = tan(0.5) x 11, y stretched by 1024 / 768; the fifth repeats the first.
    const float e = std::tan(0.5f) * 11.0f;
    const auto c1 = Position(o, 1);
    EXPECT_NEAR(c1[0], e * std::cos(3 * 3.14159265f / 4), 1e-4);
    EXPECT_NEAR(c1[1], e * std::sin(3 * 3.14159265f / 4) * 1024.0f / 768.0f, 1e-4);
    EXPECT_EQ(c1[2], 10.0f);
    const auto c5 = Position(o, 5);
    EXPECT_NEAR(c5[0], c1[0], 1e-4);
    EXPECT_NEAR(c5[1], c1[1], 1e-4);
    EXPECT_EQ(o->GetVertexColor(3), 0x800000FFu);

    SShapeTube tube = Tube(5);
    ASSERT_EQ(o->CreatePrimitive(SHAPE_TUBE, &tube), eOK);
    EXPECT_EQ(Position(o, 1), (std::array<float, 3>{0, -3, 2})); // bottom of the first pair
    EXPECT_EQ(Position(o, 0), (std::array<float, 3>{0, 3, 1}));  // its top
    float uv[2];
    o->GetVertexUV(uv, 1);
    EXPECT_EQ(uv[0], 1.0f);
    EXPECT_EQ(uv[1], 1.0f);
    const auto last = Position(o, 9); // the last pair repeats the first place
    EXPECT_NEAR(last[0], 0, 1e-5);
    EXPECT_NEAR(last[2], 2, 1e-5);

    // The same random state builds the same terrain; without the keep-border byte the border is flat at 0,
    // and opposite edges share their normals.
    SShapeTerrain terrain = Terrain(4);
    RandomSeed(&m_World.m_Infos, 99);
    ASSERT_EQ(o->CreatePrimitive(SHAPE_TERRAIN, &terrain), eOK);
    C3DObject* again = NewObject();
    RandomSeed(&m_World.m_Infos, 99);
    ASSERT_EQ(again->CreatePrimitive(SHAPE_TERRAIN, &terrain), eOK);
    bool inside = false;
    for (uint32_t v = 0; v < 25; ++v)
    {
        const uint32_t i = v % 5, j = v / 5;
        EXPECT_EQ(Position(o, v), Position(again, v));
        const float h = Position(o, v)[1];
        if (i == 0 || j == 0 || i == 4 || j == 4)
            EXPECT_EQ(h, 0.0f) << v;
        else
            inside = inside || h != 0.0f;
    }
    EXPECT_TRUE(inside);
    EXPECT_EQ(Position(o, 6)[0], -7.5f);
    float a[3], b[3];
    o->GetVertexNormal(a, 5);
    o->GetVertexNormal(b, 9);
    EXPECT_EQ(std::vector<float>(a, a + 3), std::vector<float>(b, b + 3));
    EXPECT_NEAR(a[0] * a[0] + a[1] * a[1] + a[2] * a[2], 1.0f, 1e-4);
    terrain.m_bKeepBorder = 1;
    ASSERT_EQ(o->CreatePrimitive(SHAPE_TERRAIN, &terrain), eOK);
    EXPECT_NE(Position(o, 0)[1], 0.0f) << "heights run from low to high: 1 + 2 x (1 - 0.02 h)";
}
} // namespace
