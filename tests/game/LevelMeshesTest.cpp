// A level's models on the sample data set: "<application>_level_<n>.obj.3dx" and ".col.3dx" from the main
// packer, the star places chosen with them, and the release at Unload.
#include "LevelTestSupport.h"

using namespace level_tests;

namespace
{
class CLevelMeshesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(m_Harness.Load(), eOK) << m_Harness.ErrorText();
        m_pLevel = std::make_unique<CTestLevel>(m_Harness.World().m_pSharedInfos, 0);
        ASSERT_EQ(m_pLevel->Init(), eOK);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when an ASSERT in SetUp has failed, and then the level may
        // not have been made yet.
        if (m_pLevel)
        {
            m_pLevel->Unload();
            m_pLevel->Free();
        }
    }
    CLogObserver m_Observer;
    CGameWorldHarness m_Harness;
    // Declared after the harness and so destroyed before it, because the level works on the
    // harness's shared infos.
    std::unique_ptr<CTestLevel> m_pLevel;
};
} // namespace

TEST_F(CLevelMeshesTest, LoadsBothModelsAndPlacesTheStars)
{
    CTestLevel& level = *m_pLevel;
    ASSERT_EQ(level.LoadMeshes(), eOK);
    EXPECT_EQ(level.m_bShown, 1);
    EXPECT_GT(level.m_pDisplayObject->GetGroupCount(), 0u);
    EXPECT_EQ(level.m_pCollisionObject->GetGroupCount(), level.m_pDisplayObject->GetGroupCount());
    // The places are drawn inside the picture.
    ASSERT_EQ(level.StarCount(), 5u);
    for (const SLevelStar& star : level.m_Stars)
    {
        EXPECT_EQ(star.m_dwFlags, uint32_t(SCENE_OBJECT_ACTIVE | SCENE_OBJECT_VISIBLE));
        EXPECT_GE(star.m_vPosition[0], 0.0f);
        EXPECT_LE(star.m_vPosition[0], 1024.0f);
        EXPECT_LE(star.m_vPosition[1], 768.0f);
    }
    ASSERT_EQ(level.Unload(), eOK);
    EXPECT_EQ(level.m_bShown, 0);
    EXPECT_EQ(level.m_pDisplayObject->GetGroupCount(), 0u);
    EXPECT_EQ(level.m_pCollisionObject->GetGroupCount(), 0u);
}

TEST_F(CLevelMeshesTest, AWaitingStarKeepsItsPlace)
{
    CTestLevel& level = *m_pLevel;
    // -5 lies outside the range the drawn places keep to, so finding it unchanged shows that no
    // new place was drawn for star 3. The star has to be the current one, which the next line
    // sets.
    level.m_Stars[3].m_vPosition[0] = -5.0f;
    level.m_wCurrentStar = 3;
    ASSERT_EQ(level.LoadMeshes(), eOK);
    EXPECT_EQ(level.m_Stars[3].m_vPosition[0], -5.0f);
}

TEST_F(CLevelMeshesTest, AMissingModelFailsTheLoad)
{
    for (const char* entry : {"Grimholt_level_0.obj.3dx", "Grimholt_level_0.col.3dx"})
    {
        // Assigning replaces the whole list, so each pass hides just one of the two models while
        // the other can still be found.
        HiddenEntries() = {Folded(entry)};
        EXPECT_EQ(m_pLevel->LoadMeshes(), eFAILED) << entry;
        EXPECT_EQ(m_pLevel->m_bShown, 0);
        m_pLevel->Unload();
    }
    // The hiding ends here, so the failure below comes from the data set itself.
    HiddenEntries().clear();
    // A level the data set has no models for.
    CTestLevel other(m_Harness.World().m_pSharedInfos, 40);
    ASSERT_EQ(other.Init(), eOK);
    EXPECT_EQ(other.LoadMeshes(), eFAILED);
    // TearDown looks after m_pLevel alone, so this level is freed by hand.
    other.Free();
}
