// The sample's first level played in process, through the game fixture: entered as the world enters a
// level, every listed object clicked at its centre as the pointer's release hands a click to the level, the
// level busy-checked every frame as the playing state does, until it asks for the next level.
#include "tests/support/GameFixture.h"

#include "base/Text.h"
#include "engine/core/3DMath.h"
#include "engine/core/GameState.h"
#include "game/LevelHiddenObjects.h"
#include "game/Tooltip.h"
#include "game/interface/Toolbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// What the world's EnterLevel does for a hidden-object level that is not resumed: it becomes the current
// level with its models loaded, begins its step's first list, and the level and every close-up take their
// flag snapshots.
CLevelHiddenObjects* EnterSampleLevel(CHiddenObjectsWorld& world, uint32_t index)
{
    if (index >= world.m_dwLevelCount || world.m_ppLevels[index]->m_dwKind != SCENE_KIND_LEVEL_HIDDEN_OBJECTS)
        return nullptr;
    auto* level = static_cast<CLevelHiddenObjects*>(world.m_ppLevels[index]);
    world.m_nCurrentLevel = int32_t(index);
    world.m_nPendingLevel = -1;
    if (!level->m_bShown && Failed(level->LoadMeshes()))
        return nullptr;
    level->NextList(1, nullptr);
    level->SnapshotFlags();
    for (uint32_t i = 0; i < world.m_dwCloseUpCount; ++i)
        if (world.m_ppCloseUps[i])
            world.m_ppCloseUps[i]->SnapshotFlags();
    return level;
}

// The release the pointer code hands to the level: the press and the mouse point of the shared record at
// (x, y), then the level's OnClick there.
RESULT ClickLevel(CGameRun& run, CLevel& level, float x, float y)
{
    SSharedInfos& si = run.Infos();
    si.m_fMousePressX = si.m_fMouseX = x;
    si.m_fMousePressY = si.m_fMouseY = y;
    return level.OnClick(x, y);
}

// Where object i's centre is on screen: through the level view the camera leaves.
void ScreenCentre(CGameRun& run, const SSceneObject& object, float& x, float& y)
{
    float at[3];
    run.Infos().m_p3DMath->Vec3TransformCoord(at, object.m_vCentre, run.Infos().m_pGameState->m_matLevelView);
    x = at[0];
    y = at[1];
}

class CSampleLevelPlayTest : public CGameFixture
{
  protected:
    bool Logged(const std::string& line) const
    {
        for (const SGameLogLine& l : LogLines())
            if (l.m_strText == line)
                return true;
        return false;
    }
};

TEST_F(CSampleLevelPlayTest, EveryListedObjectIsFoundAtItsCentreUntilTheLevelAsksForTheNext)
{
    m_nFrameBudget = 1500;
    CLevelHiddenObjects* level = nullptr;
    std::vector<uint32_t> lists;    // the list kinds played, in order
    std::vector<std::string> found; // the objects found by their clicks, in order
    std::vector<uint32_t> sizes;    // the toolbar's entry count before each find
    int askedFrame = 0, emptiedLists = 0;
    const uint32_t apple = 6, light = 2, moon = 1;
    EXPECT_EQ(Run([&](CGameRun& run) {
                  CHiddenObjectsWorld& world = run.World();
                  if (!level)
                  {
                      if (run.ScreenState() != GAME_STATE_MAIN_MENU)
                          return;
                      level = EnterSampleLevel(world, 0);
                      ASSERT_NE(level, nullptr);
                      // The sample level fills the view: the camera's fit leaves the level view at identity.
                      float identity[16];
                      run.Infos().m_p3DMath->MatrixIdentity(identity);
                      for (int k = 0; k < 16; ++k)
                          EXPECT_EQ(run.Infos().m_pGameState->m_matLevelView[k], identity[k]) << k;
                      // Behind the bush's leaves the apple cannot be taken.
                      EXPECT_EQ(ClickLevel(run, *level, 780, 572), eFAILED);
                      EXPECT_FALSE(level->m_pObjects[apple].m_dwFlags & SCENE_OBJECT_WAITING);
                      return;
                  }
                  level->IsBusy();
                  if (Logged("# CHiddenObjectsWorld::SetPendingLevel 1\n"))
                  {
                      askedFrame = run.Frame();
                      // The lantern took its light along; the moon rose and was found.
                      EXPECT_TRUE(level->m_pObjects[light].m_dwFlags & SCENE_OBJECT_WAITING);
                      EXPECT_TRUE(level->m_pObjects[moon].m_dwFlags & SCENE_OBJECT_WAITING);
                      run.Quit();
                      return;
                  }
                  if (lists.empty() || lists.back() != level->m_dwMode)
                      lists.push_back(level->m_dwMode);
                  // One find a frame: the first entry's object, at its centre.
                  const std::vector<SToolbarEntry>& entries = world.m_pToolbar->m_Entries;
                  if (entries.empty())
                      return;
                  const uint32_t object = entries.front().m_wGroup;
                  const SSceneObject& o = level->m_pObjects[object];
                  ASSERT_EQ(o.m_dwKind, level->m_dwMode);
                  float x, y;
                  ScreenCentre(run, o, x, y);
                  sizes.push_back(uint32_t(entries.size()));
                  ASSERT_EQ(ClickLevel(run, *level, x, y), eOK) << "object " << object;
                  EXPECT_TRUE(o.m_dwFlags & SCENE_OBJECT_WAITING) << "object " << object;
                  found.push_back(std::to_string(object));
                  if (entries.empty())
                      ++emptiedLists;
              }),
              0);
    for (const SGameBox& box : Boxes())
        ADD_FAILURE() << "box: " << Utf16ToUtf8(box.m_strText);
    EXPECT_NE(level, nullptr); // gone with the world now
    EXPECT_GT(askedFrame, 0) << "the level never asked for the next level";

    // The hidden objects in the level's order (lantern, book, crystal, apple, shield), then the night's two
    // (the moon, risen once the book and the crystal were found, and the mushroom); each find took one
    // entry off the toolbar until the list was empty.
    EXPECT_EQ(lists, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(found, (std::vector<std::string>{"3", "4", "5", "6", "8", "1", "9"}));
    EXPECT_EQ(sizes, (std::vector<uint32_t>{5, 4, 3, 2, 1, 2, 1}));
    EXPECT_EQ(emptiedLists, 2);
}
} // namespace
