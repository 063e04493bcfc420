// The camera and the pointer in process, on the sample's first level (1024 x 768, the whole screen at fit)
// through the game fixture: the level entered as the world enters it and played, and every input a window
// message as the player gives it.
#include "SampleLevelSupport.h"

#include "base/Text.h"
#include "game/interface/InertiaPosition.h"
#include "game/interface/Toolbar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
class CCameraPlayTest : public CGameFixture
{
  protected:
    // The level point under the pointer.
    static void PointUnderPointer(CGameRun& run, float* at)
    {
        const CHiddenObjectsWorld& world = run.World();
        at[0] = (run.Infos().m_fMouseX - world.m_vCamera[0]) / world.m_fZoom;
        at[1] = (run.Infos().m_fMouseY - world.m_vCamera[1]) / world.m_fZoom;
    }
    void ExpectNoBox()
    {
        for (const SGameBox& box : Boxes())
            ADD_FAILURE() << "box: " << Utf16ToUtf8(box.m_strText);
    }
};

TEST_F(CCameraPlayTest, TheWheelZoomsAboutThePointerAndADragPansAndGlidesOn)
{
    CLevelHiddenObjects* level = nullptr;
    int phase = 0, notches = 0, glides = 0;
    float before[2] = {}, zoomBefore = 0.0f, released[2] = {}, lastStep = 0.0f;
    const float drag = -27.0f; // each move of the drag, on both axes
    EXPECT_EQ(Run([&](CGameRun& run) {
                  CHiddenObjectsWorld& world = run.World();
                  if (!level)
                  {
                      level = PlaySampleLevel(run);
                      if (!level)
                          return;
                      // The fit leaves the menubar (60) and the strip (45) free: 964 / 1024 = 723 / 768.
                      EXPECT_EQ(world.m_fZoom, 964.0f / 1024.0f);
                      EXPECT_EQ(world.m_vCamera[0], 60.0f);
                      EXPECT_EQ(world.m_vCamera[1], 0.0f);
                      run.MoveTo(100.0f, 100.0f);
                      return;
                  }
                  switch (phase)
                  {
                  case 0: // one notch a frame up to the limit
                      if (notches > 0)
                      {
                          EXPECT_NEAR(world.m_fZoom, std::min(zoomBefore + 0.05f, 1.3f), 1e-5f) << notches;
                          // The first notch from fit is clamped by the limits of the fit, which hold the view;
                          // every later one keeps the point under the pointer.
                          if (notches > 1)
                          {
                              float at[2];
                              PointUnderPointer(run, at);
                              EXPECT_NEAR(at[0], before[0], 1e-3f) << notches;
                              EXPECT_NEAR(at[1], before[1], 1e-3f) << notches;
                          }
                      }
                      if (notches == 8)
                      {
                          EXPECT_EQ(world.m_fZoom, 1.3f) << "the wheel stops at the limit";
                          EXPECT_LT(world.m_vCamera[0], 60.0f);
                          run.Press(700.0f, 500.0f);
                          ++phase;
                          return;
                      }
                      PointUnderPointer(run, before);
                      zoomBefore = world.m_fZoom;
                      run.Wheel(1);
                      ++notches;
                      return;
                  case 1:
                  case 2:
                  case 3: // the drag, one move a frame, each moving the view along
                      if (phase > 1)
                      {
                          EXPECT_NEAR(world.m_vCamera[0], before[0] + drag, 1e-3f) << phase;
                          EXPECT_NEAR(world.m_vCamera[1], before[1] + drag, 1e-3f) << phase;
                      }
                      before[0] = world.m_vCamera[0];
                      before[1] = world.m_vCamera[1];
                      run.MoveTo(700.0f + drag * static_cast<float>(phase), 500.0f + drag * static_cast<float>(phase));
                      ++phase;
                      return;
                  case 4: // the last move and the release there
                      run.MoveTo(700.0f + drag * 4.0f, 500.0f + drag * 4.0f);
                      run.Release(700.0f + drag * 4.0f, 500.0f + drag * 4.0f);
                      released[0] = world.m_vCamera[0] + drag;
                      released[1] = world.m_vCamera[1] + drag;
                      ++phase;
                      return;
                  default: { // the glide: on along the drag, slower each frame
                      EXPECT_EQ(world.m_bPointerHeld, 0);
                      const float step = world.m_vCamera[0] - released[0];
                      EXPECT_LT(step, 0.0f) << glides;
                      EXPECT_NEAR(world.m_vCamera[1] - released[1], step, 1e-3f) << glides;
                      if (glides > 0)
                          EXPECT_NEAR(step, lastStep * 0.95f, 0.05f) << glides;
                      else
                          EXPECT_NEAR(step, drag, 0.05f) << "the first glide step is the drag's pace";
                      lastStep = step;
                      released[0] = world.m_vCamera[0];
                      released[1] = world.m_vCamera[1];
                      if (++glides == 3)
                          run.Quit();
                      return;
                  }
                  }
              }),
              0);
    ExpectNoBox();
    EXPECT_EQ(glides, 3);
}

TEST_F(CCameraPlayTest, AClickAtAnObjectsCentreFindsItAndThreeQuickMissesBringThePenalty)
{
    CLevelHiddenObjects* level = nullptr;
    int phase = 0, wait = 0, misses = 0;
    uint32_t object = 0;
    size_t entries = 0;
    // The sky above the meadow holds nothing to find.
    const float sky[3][2] = {{300.0f, 100.0f}, {320.0f, 110.0f}, {340.0f, 120.0f}};
    EXPECT_EQ(Run([&](CGameRun& run) {
                  CHiddenObjectsWorld& world = run.World();
                  if (!level)
                  {
                      level = PlaySampleLevel(run);
                      if (!level)
                          return;
                      const std::vector<SToolbarEntry> list = EntriesToFind(*world.m_pToolbar);
                      ASSERT_FALSE(list.empty());
                      entries = list.size();
                      object = list.front().m_wGroup;
                      float x, y;
                      ScreenCentre(run, level->m_pObjects[object], x, y);
                      run.Click(x, y);
                      return;
                  }
                  switch (phase)
                  {
                  case 0: // the press and, a frame later, the release at the centre
                      if (++wait < 2)
                          return;
                      EXPECT_TRUE(level->m_pObjects[object].m_dwFlags & SCENE_OBJECT_WAITING) << "object " << object;
                      EXPECT_EQ(EntriesToFind(*world.m_pToolbar).size(), entries - 1);
                      EXPECT_EQ(world.m_nMisclickCount, 1);
                      wait = 0;
                      ++phase;
                      return;
                  case 1: // the find's fade ends; then the misses, two frames apart
                      if (++wait < 40 || (misses > 0 && wait % 2))
                          return;
                      if (misses == 3)
                      {
                          ++phase;
                          return;
                      }
                      EXPECT_EQ(run.ScreenState(), GAME_STATE_PLAYING);
                      run.Click(sky[misses][0], sky[misses][1]);
                      ++misses;
                      return;
                  case 2: // the third miss's release asks for the penalty, which comes with the next Render
                      if (run.ScreenState() != GAME_STATE_PENALTY)
                      {
                          ASSERT_LT(++wait, 60) << "no penalty";
                          return;
                      }
                      EXPECT_EQ(world.m_nMisclickCount, 3);
                      EXPECT_GT(world.m_fPenaltyCountdown, 50.0f);
                      EXPECT_LE(world.m_fPenaltyCountdown, 60.0f);
                      wait = 0;
                      ++phase;
                      return;
                  default: // two seconds later play goes on with a new series
                      if (run.ScreenState() == GAME_STATE_PENALTY)
                      {
                          ASSERT_LT(++wait, 90) << "the penalty never ended";
                          return;
                      }
                      EXPECT_EQ(run.ScreenState(), GAME_STATE_PLAYING);
                      EXPECT_EQ(world.m_nMisclickCount, 1);
                      EXPECT_GE(wait, 58);
                      run.Quit();
                      return;
                  }
              }),
              0);
    ExpectNoBox();
    EXPECT_EQ(misses, 3);
    EXPECT_EQ(phase, 3);
}
} // namespace
