// The raw body, the renderer objects a scene makes, and the two saved-game streams.
#include "tests/3d_scene/SceneTestSupport.h"

#include <gtest/gtest.h>

namespace
{
std::vector<SObjectFields> TwoObjects()
{
    SObjectFields a;
    a.m_nClass = 7;
    a.m_dwKind = 1;
    a.m_dwFlags = 0x23;
    a.m_dwKey = 4001;
    a.m_vCentre[0] = 10.5f;
    a.m_vCentre[1] = 20.25f;
    a.m_vCentre[2] = -1.0f;
    a.m_vTarget[0] = 30.0f;
    a.m_vTarget[1] = 40.0f;
    a.m_vTarget[2] = 50.0f;
    a.m_fRadius = 12.0f;
    a.m_wCloseUpLink = 3;
    a.m_fParallaxX = 0.5f;
    a.m_fParallaxY = -0.25f;
    a.m_nSpare = 0xEE;
    a.m_nMaskIndex = 9;
    SObjectFields b;
    b.m_dwKind = 11;
    b.m_dwFlags = 0x45;
    b.m_dwKey = 0xFFFFFFFF;
    b.m_wCloseUpLink = 0xFFFF;
    b.m_nMaskIndex = 255;
    return {a, b};
}

class SceneRawTest : public ::testing::Test
{
  protected:
    RESULT Read(CScene& scene, std::vector<uint8_t> bytes)
    {
        CVectorStream stream(std::move(bytes));
        return scene.ReadRaw(&stream);
    }
    // A scene of n objects whose display object has `groups` groups.
    void Prepare(CScene& scene, uint32_t n, uint32_t groups)
    {
        ASSERT_EQ(scene.Init(), eOK);
        std::vector<SObjectFields> objects(n);
        std::vector<uint16_t> order(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            objects[i].m_dwFlags = 0x100 + i;
            order[i] = uint16_t(i);
        }
        ASSERT_EQ(Read(scene, SceneBody(800, 600, 0, objects, order)), eOK);
        if (groups)
        {
            ASSERT_EQ(scene.m_pDisplayObject->Create(groups, 3, 3), eOK);
        }
    }

    SSceneTestWorld m_World;
    SGameState& m_State = m_World.m_GameState;
};

TEST_F(SceneRawTest, ConstructorTakesTheBackgroundSizeAndReadRawReplacesIt)
{
    CScene scene(&m_World.m_Infos, 4);
    EXPECT_EQ(scene.m_dwKind, uint32_t(SCENE_KIND_PLAIN));
    EXPECT_EQ(scene.m_wSceneNumber, 4);
    EXPECT_EQ(scene.m_fWidth, 1024.0f);
    EXPECT_EQ(scene.m_fHeight, 768.0f);
    EXPECT_EQ(Read(scene, SceneBody(2048.0f, 1536.5f, 17, {}, {})), eOK);
    EXPECT_EQ(scene.m_fWidth, 2048.0f);
    EXPECT_EQ(scene.m_fHeight, 1536.5f);
    EXPECT_EQ(scene.m_dwSceneValue, 17u);
    EXPECT_EQ(scene.m_dwObjectCount, 0u);
    EXPECT_EQ(scene.m_pObjects, nullptr);
}

TEST_F(SceneRawTest, ReadRawTakesEveryFieldInFileOrder)
{
    CScene scene(&m_World.m_Infos, 0);
    m_State.m_dwSceneObjectTotal = 5;
    ASSERT_EQ(Read(scene, SceneBody(1024, 768, 3, TwoObjects(), {1, 0})), eOK);
    ASSERT_EQ(scene.m_dwObjectCount, 2u);
    EXPECT_EQ(m_State.m_dwSceneObjectTotal, 7u);

    const SSceneObject& a = scene.m_pObjects[0];
    EXPECT_EQ(a.m_nClass, 7);
    EXPECT_EQ(a.m_dwKind, 1u);
    EXPECT_EQ(a.m_dwFlags, 0x23u);
    EXPECT_EQ(a.m_dwKey, 4001u);
    EXPECT_EQ(a.m_fFade, 0.0f);
    EXPECT_EQ(a.m_vCentre[0], 10.5f);
    EXPECT_EQ(a.m_vCentre[1], 20.25f);
    EXPECT_EQ(a.m_vCentre[2], -1.0f);
    EXPECT_EQ(a.m_vTarget[0], 30.0f);
    EXPECT_EQ(a.m_vTarget[1], 40.0f);
    EXPECT_EQ(a.m_vTarget[2], 50.0f);
    EXPECT_EQ(a.m_fRadius, 12.0f);
    EXPECT_EQ(a.m_wCloseUpLink, 3);
    EXPECT_EQ(a.m_fParallaxX, 0.5f);
    EXPECT_EQ(a.m_fParallaxY, -0.25f);
    EXPECT_EQ(a.m_nSpare, 0xEE);
    EXPECT_EQ(a.m_nMaskIndex, 9);

    const SSceneObject& b = scene.m_pObjects[1];
    EXPECT_EQ(b.m_dwKind, 11u);
    EXPECT_EQ(b.m_dwFlags, 0x45u);
    EXPECT_EQ(b.m_dwKey, 0xFFFFFFFFu);
    EXPECT_EQ(b.m_wCloseUpLink, 0xFFFF);
    EXPECT_EQ(b.m_nMaskIndex, 255);
    EXPECT_EQ(scene.m_pOrder[0], 1);
    EXPECT_EQ(scene.m_pOrder[1], 0);
}

TEST_F(SceneRawTest, TruncationAtAnyFieldFailsAndLeavesTheTotal)
{
    const std::vector<uint8_t> full = SceneBody(1024, 768, 3, TwoObjects(), {1, 0});
    ASSERT_EQ(full.size(), 16u + 2 * 53 + 2 * 2);
    for (size_t cut = 0; cut < full.size(); ++cut)
    {
        CScene scene(&m_World.m_Infos, 0);
        EXPECT_EQ(Read(scene, std::vector<uint8_t>(full.begin(), full.begin() + long(cut))), eFAILED) << cut;
        EXPECT_EQ(m_State.m_dwSceneObjectTotal, 0u) << cut;
        // A failed read leaves no half-read table behind.
        EXPECT_EQ(scene.m_dwObjectCount, 0u) << cut;
    }
}

TEST_F(SceneRawTest, CountBeyondTheRemainingBytesIsRefusedBeforeAllocation)
{
    for (uint32_t count : {0xFFFFFFFFu, 0x10000000u, 3u})
    {
        SBytes b;
        b.F32(1).F32(1).U32(0).U32(count);
        b.m_Bytes.resize(b.m_Bytes.size() + 2 * 55, 0); // room for two objects only
        CScene scene(&m_World.m_Infos, 0);
        EXPECT_EQ(Read(scene, b.m_Bytes), eFAILED) << count;
        EXPECT_EQ(scene.m_pObjects, nullptr);
    }
    EXPECT_EQ(m_State.m_dwSceneObjectTotal, 0u);
}

TEST_F(SceneRawTest, InitMakesBothObjectsAndFreeDeletesThem)
{
    CScene scene(&m_World.m_Infos, 0);
    ASSERT_EQ(scene.Init(), eOK);
    ASSERT_NE(scene.m_pDisplayObject, nullptr);
    ASSERT_NE(scene.m_pCollisionObject, nullptr);
    EXPECT_EQ(scene.m_pDisplayObject->GetFlags(), 0x28010u);
    EXPECT_EQ(scene.m_pDisplayObject->GetRenderFlags(), 0x20C29u);
    EXPECT_EQ(scene.m_pCollisionObject->GetFlags(), 0x28010u);
    EXPECT_EQ(scene.m_pCollisionObject->GetRenderFlags(), 0x24429u);
    EXPECT_EQ(AsMemory(scene.m_pDisplayObject)->GetFormat(), 4u);
    C3DObject* display = scene.m_pDisplayObject;
    C3DObject* collision = scene.m_pCollisionObject;
    ASSERT_EQ(Read(scene, SceneBody(1, 1, 0, TwoObjects(), {0, 1})), eOK);
    scene.m_pDisplayObject->Create(2, 3, 3);
    scene.SnapshotFlags();
    EXPECT_EQ(scene.Free(), eOK);
    EXPECT_FALSE(m_World.m_pEngine->IsObjectListed(display));
    EXPECT_FALSE(m_World.m_pEngine->IsObjectListed(collision));
    EXPECT_EQ(scene.m_pDisplayObject, nullptr);
    EXPECT_EQ(scene.m_pObjects, nullptr);
    EXPECT_EQ(scene.m_pOrder, nullptr);
    EXPECT_EQ(scene.m_pFlagsSnapshot, nullptr);
}

TEST_F(SceneRawTest, InitFailsWithoutARendererOrAnObject)
{
    CScene scene(&m_World.m_Infos, 0);
    m_World.m_pEngine->m_bFailNextObject = true;
    EXPECT_EQ(scene.Init(), eFAILED);
    scene.Free();

    m_World.m_Infos.m_pWorld = nullptr;
    CScene orphan(&m_World.m_Infos, 0);
    EXPECT_EQ(orphan.Init(), eFAILED);
    EXPECT_EQ(orphan.m_pDisplayObject, nullptr);
}

TEST_F(SceneRawTest, StateStreamIsCountThenFlagsAndFadeAndRoundTrips)
{
    CScene a(&m_World.m_Infos, 0);
    Prepare(a, 3, 0);
    for (uint32_t i = 0; i < 3; ++i)
    {
        a.m_pObjects[i].m_dwFlags = 0x11 * (i + 1);
        a.m_pObjects[i].m_fFade = 0.25f * float(i);
    }
    CVectorStream out;
    ASSERT_EQ(a.SaveState(&out), eOK);
    SBytes expected;
    expected.U32(3).U32(0x11).F32(0.0f).U32(0x22).F32(0.25f).U32(0x33).F32(0.5f);
    EXPECT_EQ(out.m_Bytes, expected.m_Bytes);

    CScene b(&m_World.m_Infos, 1);
    Prepare(b, 3, 0);
    CVectorStream in(out.m_Bytes);
    ASSERT_EQ(b.LoadState(&in), eOK);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(b.m_pObjects[i].m_dwFlags, a.m_pObjects[i].m_dwFlags);
        EXPECT_EQ(b.m_pObjects[i].m_fFade, a.m_pObjects[i].m_fFade);
    }
    a.Free();
    b.Free();
}

TEST_F(SceneRawTest, LoadStateWithAnotherCountOrShortFailsAndChangesNothing)
{
    CScene scene(&m_World.m_Infos, 0);
    Prepare(scene, 2, 0);
    SBytes three;
    three.U32(3).U32(1).F32(1).U32(1).F32(1).U32(1).F32(1);
    SBytes shortTwo;
    shortTwo.U32(2).U32(0x7F).F32(0.5f).U32(0x7F);
    for (const SBytes* bytes : {&three, &shortTwo})
    {
        CVectorStream in(bytes->m_Bytes);
        EXPECT_EQ(scene.LoadState(&in), eFAILED);
        EXPECT_EQ(scene.m_pObjects[0].m_dwFlags, 0x100u);
        EXPECT_EQ(scene.m_pObjects[0].m_fFade, 0.0f);
        EXPECT_EQ(scene.m_pObjects[1].m_dwFlags, 0x101u);
    }
    scene.Free();
}

TEST_F(SceneRawTest, FlagsStreamCarriesTheSnapshotWithItsOwnLength)
{
    CScene a(&m_World.m_Infos, 0);
    Prepare(a, 3, 3);
    CVectorStream none;
    ASSERT_EQ(a.SaveCurrentState(&none), eOK);
    EXPECT_EQ(none.m_Bytes, SBytes().U32(0).m_Bytes);

    a.SnapshotFlags();
    CVectorStream out;
    ASSERT_EQ(a.SaveCurrentState(&out), eOK);
    EXPECT_EQ(out.m_Bytes, SBytes().U32(3).U32(0x100).U32(0x101).U32(0x102).m_Bytes);

    // A level reads its flags while its models are unloaded: no display groups, yet the snapshot is kept
    // whole and written back as it came.
    CScene b(&m_World.m_Infos, 1);
    Prepare(b, 3, 0);
    CVectorStream in(out.m_Bytes);
    ASSERT_EQ(b.LoadCurrentState(&in), eOK);
    ASSERT_EQ(b.m_dwSnapshotCount, 3u);
    EXPECT_EQ(b.m_pFlagsSnapshot[2], 0x102u);
    CVectorStream again;
    ASSERT_EQ(b.SaveCurrentState(&again), eOK);
    EXPECT_EQ(again.m_Bytes, out.m_Bytes);

    // Any count the remaining bytes hold is taken, whatever the scene's own counts.
    CVectorStream longer(SBytes().U32(5).U32(1).U32(2).U32(3).U32(4).U32(5).m_Bytes);
    ASSERT_EQ(b.LoadCurrentState(&longer), eOK);
    EXPECT_EQ(b.m_dwSnapshotCount, 5u);
    EXPECT_EQ(b.FlagObjectCount(), 0u); // still no display groups to walk
    a.Free();
    b.Free();
}

TEST_F(SceneRawTest, LoadCurrentStateDropsTheOldSnapshotAndRefusesAnOversizedCount)
{
    CScene scene(&m_World.m_Infos, 0);
    Prepare(scene, 2, 2);
    struct
    {
        std::vector<uint8_t> bytes;
        RESULT result;
    } const cases[] = {
        {SBytes().U32(0).m_Bytes, eOK},
        {SBytes().U32(3).U32(1).U32(2).m_Bytes, eFAILED},
        {SBytes().U32(0xFFFFFFFF).m_Bytes, eFAILED},
        {SBytes().U16(1).m_Bytes, eFAILED},
    };
    for (const auto& c : cases)
    {
        scene.SnapshotFlags();
        ASSERT_NE(scene.m_pFlagsSnapshot, nullptr);
        CVectorStream in(c.bytes);
        EXPECT_EQ(scene.LoadCurrentState(&in), c.result);
        EXPECT_EQ(scene.m_pFlagsSnapshot, nullptr);
        EXPECT_EQ(scene.m_dwSnapshotCount, 0u);
    }
    scene.Free();
}
} // namespace
