// The flag snapshot and the release of waiting objects when their event key comes.
#include "tests/3d_scene/SceneTestSupport.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint32_t V = SCENE_OBJECT_VISIBLE, A = SCENE_OBJECT_ACTIVE, W = SCENE_OBJECT_WAITING,
                   FI = SCENE_OBJECT_FADING_IN, FO = SCENE_OBJECT_FADING_OUT;

class SceneFlagsTest : public ::testing::Test
{
  protected:
    // Objects of the given kinds and snapshot flags; the display object gets `groups` groups (-1: one per
    // object).
    void Prepare(const std::vector<uint32_t>& kinds, const std::vector<uint32_t>& flags, int groups = -1)
    {
        ASSERT_EQ(m_Scene.Init(), eOK);
        std::vector<SObjectFields> objects(kinds.size());
        for (size_t i = 0; i < kinds.size(); ++i)
        {
            objects[i].m_dwKind = kinds[i];
            objects[i].m_dwFlags = flags[i];
        }
        CVectorStream in(SceneBody(1024, 768, 0, objects, std::vector<uint16_t>(kinds.size())));
        ASSERT_EQ(m_Scene.ReadRaw(&in), eOK);
        const uint32_t g = groups < 0 ? uint32_t(kinds.size()) : uint32_t(groups);
        if (g)
        {
            ASSERT_EQ(m_Scene.m_pDisplayObject->Create(g, 3, 3), eOK);
        }
    }
    void TearDown() override
    {
        m_Scene.Free();
    }

    SSceneTestWorld m_World;
    CScene m_Scene{&m_World.m_Infos, 0};
};

TEST_F(SceneFlagsTest, SnapshotCopiesOneWordPerDisplayGroup)
{
    Prepare({1, 2, 3}, {V, V | A, W}, 4);
    m_Scene.SnapshotFlags();
    ASSERT_EQ(m_Scene.m_dwSnapshotCount, 4u);
    EXPECT_EQ(m_Scene.m_pFlagsSnapshot[0], V);
    EXPECT_EQ(m_Scene.m_pFlagsSnapshot[1], V | A);
    EXPECT_EQ(m_Scene.m_pFlagsSnapshot[2], W);
    EXPECT_EQ(m_Scene.m_pFlagsSnapshot[3], 0u); // a group without an object
    EXPECT_EQ(m_Scene.FlagObjectCount(), 3u);
}

TEST_F(SceneFlagsTest, ApplyFlagChangesReleasesChangedWaitingObjectsOfTheKey)
{
    // Each row is one object: its kind, its flags at the snapshot, then the flags and fade it has when the
    // key comes, and what it must have afterwards. Key 3; object 7 is the skipped one.
    struct SRow
    {
        uint32_t kind, snapshot, flags;
        float fade;
        uint32_t expectedFlags;
        float expectedFade;
    } const rows[] = {
        // a hidden waiting object of the key's kind fades in
        {3, A, W, 0.0f, A | FI, 0.0f},
        // kind 8 answers every key; a visible one fades out
        {8, A, V | W, 0.0f, V | A | FO, 1.0f},
        // another kind stays waiting
        {2, A, W, 0.0f, W, 0.0f},
        // unchanged since the snapshot: not looked at
        {3, W, W, 0.0f, W, 0.0f},
        // a running fade-in is finished: visible, fade bits cleared
        {1, 0, FI, 0.5f, V, 0.5f},
        // a running fade-out is finished: not visible
        {1, V, V | FO, 0.5f, 0, 0.5f},
        // a fade-in that has reached 1 is not running: left alone
        {1, 0, FI, 1.0f, FI, 1.0f},
        // skipped
        {3, A, W, 0.0f, W, 0.0f},
        // a running fade is finished before the release decides: the finished fade-in makes it visible, so
        // it starts fading out
        {3, A, FI | W, 0.25f, V | A | FO, 1.0f},
    };
    std::vector<uint32_t> kinds, snapshot;
    for (const SRow& r : rows)
    {
        kinds.push_back(r.kind);
        snapshot.push_back(r.snapshot);
    }
    Prepare(kinds, snapshot);
    m_Scene.SnapshotFlags();
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        m_Scene.m_pObjects[i].m_dwFlags = rows[i].flags;
        m_Scene.m_pObjects[i].m_fFade = rows[i].fade;
    }
    EXPECT_TRUE(m_Scene.ApplyFlagChanges(3, 7));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        EXPECT_EQ(m_Scene.m_pObjects[i].m_dwFlags, rows[i].expectedFlags) << "row " << i;
        EXPECT_EQ(m_Scene.m_pObjects[i].m_fFade, rows[i].expectedFade) << "row " << i;
    }
}

TEST_F(SceneFlagsTest, NothingReleasedAnswersFalse)
{
    Prepare({2, 3}, {A, W});
    m_Scene.SnapshotFlags();
    m_Scene.m_pObjects[0].m_dwFlags = W; // changed, but of another kind
    EXPECT_FALSE(m_Scene.ApplyFlagChanges(3, 0xFFFFFFFF));
    EXPECT_EQ(m_Scene.m_pObjects[0].m_dwFlags, W);
}

TEST_F(SceneFlagsTest, WithoutSnapshotOrGroupsNothingHappens)
{
    Prepare({3}, {A});
    m_Scene.m_pObjects[0].m_dwFlags = W;
    EXPECT_FALSE(m_Scene.ApplyFlagChanges(3, 0xFFFFFFFF));
    EXPECT_EQ(m_Scene.m_pObjects[0].m_dwFlags, W);

    m_Scene.SnapshotFlags();
    m_Scene.m_pDisplayObject->Release(); // the models were unloaded
    EXPECT_FALSE(m_Scene.ApplyFlagChanges(3, 0xFFFFFFFF));
    EXPECT_EQ(m_Scene.m_pObjects[0].m_dwFlags, W);
}

TEST_F(SceneFlagsTest, OnlyObjectsBelowEveryCountAreWalked)
{
    // Three objects but two display groups: the third has no snapshot word and is never touched.
    Prepare({3, 3, 3}, {A, A, A}, 2);
    m_Scene.SnapshotFlags();
    for (uint32_t i = 0; i < 3; ++i)
        m_Scene.m_pObjects[i].m_dwFlags = W;
    EXPECT_TRUE(m_Scene.ApplyFlagChanges(3, 0xFFFFFFFF));
    EXPECT_EQ(m_Scene.m_pObjects[1].m_dwFlags, A | FI);
    EXPECT_EQ(m_Scene.m_pObjects[2].m_dwFlags, W);

    // More display groups than objects: the snapshot is longer than the table and stays inside it.
    CScene wide(&m_World.m_Infos, 1);
    ASSERT_EQ(wide.Init(), eOK);
    CVectorStream in(SceneBody(1, 1, 0, std::vector<SObjectFields>(1), {0}));
    ASSERT_EQ(wide.ReadRaw(&in), eOK);
    ASSERT_EQ(wide.m_pDisplayObject->Create(5, 3, 3), eOK);
    wide.SnapshotFlags();
    wide.m_pObjects[0].m_dwFlags = W;
    EXPECT_EQ(wide.FlagObjectCount(), 1u);
    EXPECT_FALSE(wide.ApplyFlagChanges(3, 0xFFFFFFFF));
    wide.Free();
}
} // namespace
