// The sample's first level played in process, through the game fixture: entered as the world enters a
// level, every listed object clicked at its centre as the pointer's release hands a click to the level, the
// level busy-checked every frame as the playing state does, until it asks for the next level.
#include "SampleLevelSupport.h"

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
class CSampleLevelPlayTest : public CGameFixture
{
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
                  // The playing state's frame of the toolbar and the level: the entries placed and animated.
                  world.m_pToolbar->Update();
                  level->IsBusy();
                  if (Logged("# CHiddenObjectsWorld::SetPendingLevel 1\n") != 0)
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
                  const std::vector<SToolbarEntry> entries = EntriesToFind(*world.m_pToolbar, true);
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
                  if (EntriesToFind(*world.m_pToolbar).empty())
                      ++emptiedLists;
              }),
              0);
    ExpectNoBox();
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

// The cellar step by step, each step entered as the world enters a pending one (the level reset, the step
// current): the four things found lead to the quiz; a wrong answer asks the quiz again, the right one shows
// the candle again and leads to the two treasures; then the door leads on to the chest of gems.
TEST_F(CSampleLevelPlayTest, TheCellarLeadsFromItsFindsThroughItsQuizToTheDoorToTheChest)
{
    m_nFrameBudget = 1500;
    const uint32_t door = 2, candle = 3;
    CLevelHiddenObjects* level = nullptr;
    int phase = 0, led = 0;
    std::vector<uint32_t> modes;
    auto nextStep = [&](CGameRun& run, int32_t step) {
        level->Reset();
        level = EnterSampleLevel(run.World(), 1, step);
        ASSERT_NE(level, nullptr);
        modes.push_back(level->m_dwMode);
        ++phase;
    };
    EXPECT_EQ(Run([&](CGameRun& run) {
                  if (!level)
                  {
                      if (run.ScreenState() == GAME_STATE_MAIN_MENU)
                      {
                          level = EnterSampleLevel(run.World(), 1);
                          ASSERT_NE(level, nullptr);
                          modes.push_back(level->m_dwMode);
                      }
                      return;
                  }
                  run.World().m_pToolbar->Update();
                  level->IsBusy();
                  switch (phase)
                  {
                  case 0: // the four things
                      if (Logged("# CHiddenObjectsWorld::SetPendingParam 1\n") == 1)
                          return nextStep(run, 1);
                      return FindFirstEntry(run, *level);
                  case 1: // the quiz: the key is wrong
                      ASSERT_TRUE(level->IsQuizMode());
                      level->m_nSelectedAnswer = 1;
                      EXPECT_EQ(level->AnswerQuiz(), eOK);
                      EXPECT_EQ(Logged("# CHiddenObjectsWorld::SetPendingParam 1\n"), 2u);
                      return nextStep(run, 1);
                  case 2: // the candle is right
                      ASSERT_TRUE(level->IsQuizMode());
                      EXPECT_FALSE(level->m_pObjects[candle].m_dwFlags & SCENE_OBJECT_VISIBLE);
                      level->m_nSelectedAnswer = 0;
                      EXPECT_EQ(level->AnswerQuiz(), eOK);
                      EXPECT_TRUE(level->m_pObjects[candle].m_dwFlags & SCENE_OBJECT_VISIBLE);
                      EXPECT_EQ(Logged("# CHiddenObjectsWorld::SetPendingParam 2\n"), 1u);
                      return nextStep(run, 2);
                  case 3: // the two treasures, then door mode
                      if (level->m_dwMode == kListKindDoors)
                      {
                          ++phase;
                          modes.push_back(level->m_dwMode);
                          return;
                      }
                      return FindFirstEntry(run, *level);
                  default: { // the door
                      float x, y;
                      ScreenCentre(run, level->m_pObjects[door], x, y);
                      EXPECT_EQ(ClickLevel(run, *level, x, y), eOK);
                      led = int(Logged("# CHiddenObjectsWorld::SetPendingLevel 2\n"));
                      run.Quit();
                  }
                  }
              }),
              0);
    EXPECT_EQ(phase, 4);
    // The step's hidden list, the quiz twice, the treasures, the door mode.
    EXPECT_EQ(modes, (std::vector<uint32_t>{1, kListKindQuiz, kListKindQuiz, 0, kListKindDoors}));
    EXPECT_EQ(led, 1);
    EXPECT_EQ(Logged("# CHiddenObjectsWorld::FinishGame 0\n"), 0u);
}
} // namespace
