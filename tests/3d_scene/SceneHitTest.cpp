// The hit test: which matrix places the collision model, the parallax offset, the ray along the view
// axis, the first hit and the texture coordinates under the point.
#include "tests/3d_scene/SceneTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct SCorner
{
    float x, y, z, u, v;
};
using STriangle = std::array<SCorner, 3>;

// A square of two triangles over [x0, x1] x [y0, y1] at depth z, u and v spanning 0..1 (v up).
std::vector<STriangle> Square(float x0, float y0, float x1, float y1, float z = 0.0f)
{
    const SCorner tl{x0, y0, z, 0, 1}, tr{x1, y0, z, 1, 1}, bl{x0, y1, z, 0, 0}, br{x1, y1, z, 1, 0};
    return {{tl, tr, br}, {tl, br, bl}};
}

class SceneHitTest : public ::testing::Test
{
  protected:
    // One object per group, with the given flags and parallax; the collision model holds the groups'
    // triangles, each group with its own base vertex and start index.
    void Prepare(const std::vector<std::vector<STriangle>>& groups, const std::vector<SObjectFields>& objects)
    {
        ASSERT_EQ(m_Scene.Init(), eOK);
        CVectorStream in(SceneBody(1024, 768, 0, objects, std::vector<uint16_t>(objects.size())));
        ASSERT_EQ(m_Scene.ReadRaw(&in), eOK);
        uint32_t vertices = 0;
        for (const auto& g : groups)
            vertices += uint32_t(g.size() * 3);
        C3DObject* c = m_Scene.m_pCollisionObject;
        ASSERT_EQ(c->Create(uint32_t(groups.size()), vertices, vertices), eOK);
        c->Lock();
        uint32_t base = 0;
        for (uint32_t g = 0; g < groups.size(); ++g)
        {
            const uint32_t n = uint32_t(groups[g].size() * 3);
            for (uint32_t k = 0; k < n; ++k)
            {
                const SCorner& p = groups[g][k / 3][k % 3];
                c->SetVertex(base + k, p.x, p.y, p.z, 0xFFFFFFFF, p.u, p.v, 0, 0, 0, 0);
                c->SetIndex(base + k, k); // local to the group's base vertex
            }
            c->SetPrimitiveGroup(g, int32_t(base), int32_t(n), int32_t(base), int32_t(n), int32_t(n / 3),
                                 PRIMITIVE_TRIANGLE_LIST, CULL_NONE, -1);
            base += n;
        }
        c->Unlock(0);
    }
    void TearDown() override
    {
        m_Scene.Free();
    }
    bool Hit(uint32_t i, float x, float y)
    {
        return m_Scene.HitTest(i, x, y, nullptr, nullptr) == eOK;
    }

    SSceneTestWorld m_World;
    SGameState& m_State = m_World.m_GameState;
    C3DMath& m_Math = m_World.m_Math;
    CScene m_Scene{&m_World.m_Infos, 0};
};

TEST_F(SceneHitTest, IdentityViewsHitWhereTheModelIs)
{
    Prepare({Square(100, 100, 200, 200), Square(300, 100, 400, 200)}, std::vector<SObjectFields>(2));
    EXPECT_TRUE(Hit(0, 150, 150));
    EXPECT_FALSE(Hit(1, 150, 150));
    EXPECT_TRUE(Hit(1, 350, 120));
    EXPECT_FALSE(Hit(0, 250, 150));
    EXPECT_FALSE(Hit(0, 150, 250));
    // A click counts only when the press and the release both hit: here the release misses.
    const bool press = Hit(0, 190, 150), release = Hit(0, 210, 150);
    EXPECT_TRUE(press);
    EXPECT_FALSE(release);
}

TEST_F(SceneHitTest, TheMatrixComesFromTheKindAndTheScreenSpaceFlag)
{
    std::vector<SObjectFields> objects(2);
    objects[1].m_dwFlags = SCENE_OBJECT_SCREEN_SPACE;
    Prepare({Square(0, 0, 100, 100), Square(0, 0, 100, 100)}, objects);
    // The level is zoomed by 2 and panned by (500, 0); the overlay is shifted by (0, 300).
    m_Math.MatrixIdentity(m_State.m_matLevelView);
    m_Math.MatrixScale(m_State.m_matLevelView, 2, 2, 1);
    m_Math.MatrixSetTranslationXYZ(m_State.m_matLevelView, 500, 0, 0);
    m_Math.MatrixSetTranslationXYZ(m_State.m_matOverlayView, 0, 300, 0);

    EXPECT_TRUE(Hit(0, 690, 190));
    EXPECT_FALSE(Hit(0, 50, 50));
    // A screen-space object is hit where the overlay draws it, whatever the zoom and pan.
    EXPECT_TRUE(Hit(1, 50, 350));
    EXPECT_FALSE(Hit(1, 550, 50));

    // A close-up's collision model is placed by its own matrix, for every object.
    m_Scene.m_dwKind = SCENE_KIND_CLOSE_UP_FIND_ALL;
    m_Scene.m_pCollisionObject->SetPosition(std::array<float, 3>{200, 0, 0}.data());
    EXPECT_TRUE(Hit(0, 250, 50));
    EXPECT_TRUE(Hit(1, 250, 50));
    EXPECT_FALSE(Hit(0, 690, 190));
    EXPECT_FALSE(Hit(1, 50, 350));
}

TEST_F(SceneHitTest, ParallaxShiftsTheObjectThroughTheViewScale)
{
    std::vector<SObjectFields> objects(2);
    objects[0].m_fParallaxX = 2.0f;
    objects[0].m_fParallaxY = 0.5f;
    objects[1] = objects[0];
    objects[1].m_dwFlags = SCENE_OBJECT_SCREEN_SPACE;
    Prepare({Square(100, 100, 110, 110), Square(100, 100, 110, 110)}, objects);
    m_State.m_vMenuParallax[0] = 10.0f;
    m_State.m_vMenuParallax[1] = 20.0f;
    // Offset (20, 10): the overlay takes it as it is.
    EXPECT_TRUE(Hit(1, 125, 115));
    EXPECT_FALSE(Hit(1, 105, 105));
    // The level view scales it by 3 but does not add its translation to it.
    m_Math.MatrixIdentity(m_State.m_matLevelView);
    m_Math.MatrixScale(m_State.m_matLevelView, 3, 3, 1);
    m_Math.MatrixSetTranslationXYZ(m_State.m_matLevelView, 1000, 0, 0);
    EXPECT_TRUE(Hit(0, 1300 + 60 + 15, 300 + 30 + 15));
    EXPECT_FALSE(Hit(0, 1300 + 15, 300 + 15));
}

TEST_F(SceneHitTest, TextureCoordinatesAreInterpolatedFromTheCollisionModel)
{
    const SCorner a{0, 0, 0, 0.1f, 0.2f}, b{100, 0, 0, 0.9f, 0.3f}, c{0, 100, 0, 0.4f, 0.8f};
    Prepare({{STriangle{a, b, c}}}, std::vector<SObjectFields>(1));
    const struct
    {
        float x, y, u, v;
    } cases[] = {
        {0, 0, 0.1f, 0.2f}, {100, 0, 0.9f, 0.3f}, {0, 100, 0.4f, 0.8f}, {50, 0, 0.5f, 0.25f}, {25, 25, 0.375f, 0.375f},
    };
    for (const auto& k : cases)
    {
        float u = -1, v = -1;
        ASSERT_EQ(m_Scene.HitTest(0, k.x, k.y, &u, &v), eOK) << k.x << "," << k.y;
        EXPECT_NEAR(u, k.u, 1e-5f) << k.x << "," << k.y;
        EXPECT_NEAR(v, k.v, 1e-5f) << k.x << "," << k.y;
    }
    // With one output missing neither is written.
    float u = -1;
    EXPECT_EQ(m_Scene.HitTest(0, 10, 10, &u, nullptr), eOK);
    EXPECT_EQ(u, -1.0f);
}

TEST_F(SceneHitTest, OnlyADistanceOfExactlyZeroIsAMiss)
{
    // Group 0 lies at depth 1.0, where the ray starts; group 1 lies behind the start (a negative distance),
    // which still counts.
    Prepare({Square(0, 0, 100, 100, 1.0f), Square(0, 0, 100, 100, 2.0f)}, std::vector<SObjectFields>(2));
    EXPECT_FALSE(Hit(0, 50, 50));
    EXPECT_TRUE(Hit(1, 50, 50));
}

TEST_F(SceneHitTest, TheFirstHitTriangleGivesTheCoordinates)
{
    // Two triangles over the same point with different coordinates: the earlier one answers.
    const SCorner a{0, 0, 0, 0, 0}, b{100, 0, 0, 0, 0}, c{0, 100, 0, 0, 0};
    const SCorner d{0, 0, 0.5f, 1, 1}, e{100, 0, 0.5f, 1, 1}, f{0, 100, 0.5f, 1, 1};
    Prepare({{STriangle{a, b, c}, STriangle{d, e, f}}}, std::vector<SObjectFields>(1));
    float u = -1, v = -1;
    ASSERT_EQ(m_Scene.HitTest(0, 10, 10, &u, &v), eOK);
    EXPECT_EQ(u, 0.0f);
    EXPECT_EQ(v, 0.0f);
}

TEST_F(SceneHitTest, AnIndexBeyondEitherCountFails)
{
    // Three objects, two collision groups (a scene whose third object has no shape).
    Prepare({Square(0, 0, 100, 100), Square(0, 0, 100, 100)}, std::vector<SObjectFields>(3));
    EXPECT_TRUE(Hit(1, 50, 50));
    EXPECT_FALSE(Hit(2, 50, 50));
    EXPECT_FALSE(Hit(3, 50, 50));
    EXPECT_FALSE(Hit(0xFFFFFFFF, 50, 50));
}

TEST_F(SceneHitTest, HitTestReadsGroupRecordsDirectlyAndStaysInsideTheStorage)
{
    Prepare({Square(0, 0, 100, 100), Square(500, 500, 600, 600)}, std::vector<SObjectFields>(2));
    C3DObject* c = m_Scene.m_pCollisionObject;
    // Group 1 says to draw record 0; the hit test still takes record 1's triangles.
    c->SetPrimitiveGroup(1, 6, 6, 6, 6, 2, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, 0);
    EXPECT_TRUE(Hit(1, 550, 550));
    EXPECT_FALSE(Hit(1, 50, 50));
    // A record reaching past the indices or the vertices finds no triangle there.
    c->SetPrimitiveGroup(1, 6, 6, 10, 600, 200, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, 1);
    EXPECT_FALSE(Hit(1, 550, 550));
    c->SetPrimitiveGroup(1, 1000, 6, 6, 6, 2, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, 1);
    EXPECT_FALSE(Hit(1, 550, 550));
    c->SetPrimitiveGroup(1, 6, 6, -3, 6, 2, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, 1);
    EXPECT_FALSE(Hit(1, 590, 510));
}
} // namespace
