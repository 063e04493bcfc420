// The toolbar and the hint button in process on the sample's first level, through the game fixture: the
// level entered as the world enters it and played, every input a window message. The strip lists the
// level's objects; each found at its centre counts down and leaves after its fades until the strip is
// empty; the charged timer, clicked, uses a hint whose sparkle points at an object still to find.
#include "tests/game/SampleLevelSupport.h"

#include "base/Text.h"
#include "game/interface/Hint.h"
#include "game/interface/Toolbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CToolbarPlayTest : public CGameFixture
{
  protected:
    // The level's last list is done: it asked the world for level 1.
    bool AskedForTheNextLevel() const
    {
        for (const SGameLogLine& line : LogLines())
            if (line.m_strText == "# CHiddenObjectsWorld::SetPendingLevel 1\n")
                return true;
        return false;
    }
    // The objects the strip lists, as "key x count", each entry's first object of the list's kind with its key.
    static std::vector<std::string> Strip(CToolbar& toolbar, const CLevelHiddenObjects& level)
    {
        std::vector<std::string> out;
        for (const SToolbarEntry& e : EntriesToFind(toolbar))
        {
            const SSceneObject& o = level.m_pObjects[e.m_wGroup];
            EXPECT_EQ(o.m_dwKey, e.m_dwKey);
            EXPECT_EQ(o.m_dwKind, level.m_dwMode);
            out.push_back(std::to_string(e.m_dwKey) + "x" + std::to_string(e.m_dwCount));
        }
        return out;
    }
};

TEST_F(CToolbarPlayTest, FindsCountTheStripDownAndTheChargedTimerPointsAtAnObjectToFind)
{
    m_nFrameBudget = 1500;
    CLevelHiddenObjects* level = nullptr;
    enum
    {
        kFirstList,
        kCharge,
        kHint,
        kSecondList,
        kDone
    } phase = kFirstList;
    int wait = 0, emptied = 0;
    uint32_t clicked = 0xFFFF, listed = 0;
    uint16_t hintsBefore = 0;
    std::vector<uint32_t> lists, counts; // the list kinds played; the objects left to find before each find
    EXPECT_EQ(Run([&](CGameRun& run) {
                  CHiddenObjectsWorld& world = run.World();
                  CToolbar& toolbar = *world.m_pToolbar;
                  CHint& hint = *world.m_pHint;
                  if (!level)
                  {
                      if ((level = PlaySampleLevel(run)) != nullptr)
                      {
                          // The list as it starts: every listed object of the kind, nothing placed yet.
                          lists.push_back(level->m_dwMode);
                          EXPECT_EQ(Strip(toolbar, *level).size(), 5u);
                          EXPECT_EQ(toolbar.GetObjectState(toolbar.FirstEntry()->m_dwKey), 0);
                          listed = toolbar.GetObjectCount();
                          // A new game's hints.
                          hint.m_wCount = 0;
                          hint.AddHints(hint.m_wStartCount);
                      }
                      return;
                  }
                  ASSERT_EQ(run.ScreenState(), GAME_STATE_PLAYING);
                  // The in-game popup would show the level's texts as they come; the flow that opens it is a
                  // stand-in yet, so the texts go here (the strip and the timer wait while one is pending).
                  while (level->PeekText() != -1)
                      level->PopText();
                  if (lists.back() != level->m_dwMode)
                      lists.push_back(level->m_dwMode);
                  if (!toolbar.FirstEntry())
                      ++emptied;
                  // A click waits for its release, a frame later.
                  if (clicked != 0xFFFF && ++wait < 3)
                      return;
                  if (clicked != 0xFFFF && clicked < level->m_dwObjectCount)
                  {
                      EXPECT_TRUE(level->m_pObjects[clicked].m_dwFlags & SCENE_OBJECT_WAITING) << "object " << clicked;
                      EXPECT_EQ(toolbar.GetObjectCount(), counts.back() - 1) << "object " << clicked;
                  }
                  clicked = 0xFFFF;
                  wait = 0;
                  switch (phase)
                  {
                  case kFirstList:
                  case kSecondList: {
                      const std::vector<SToolbarEntry> entries = EntriesToFind(toolbar, true);
                      if (entries.empty())
                      {
                          // The found entries fade; then the strip is empty and the next list (or the next
                          // level) follows.
                          if (phase == kFirstList && lists.size() == 2)
                              phase = kCharge;
                          if (phase == kSecondList && AskedForTheNextLevel())
                          {
                              phase = kDone;
                              run.Quit();
                          }
                          return;
                      }
                      counts.push_back(toolbar.GetObjectCount());
                      clicked = entries.front().m_wGroup;
                      float x, y;
                      ScreenCentre(run, level->m_pObjects[clicked], x, y);
                      run.Click(x, y);
                      return;
                  }
                  case kCharge: // the timer charges over its ten seconds while the second list plays
                      if (hint.m_nTimerFrame < kHintTimerFull)
                      {
                          ASSERT_LT(++wait, 320) << "the timer never charged";
                          return;
                      }
                      hintsBefore = hint.m_wCount;
                      run.Click(30.0f, 738.0f);
                      clicked = 0xFFFE;
                      phase = kHint;
                      return;
                  case kHint: {
                      EXPECT_EQ(hint.m_wCount, hintsBefore - 1);
                      EXPECT_EQ(std::u16string(hint.CounterText()), Utf8ToUtf16(std::to_string(hintsBefore - 1)));
                      EXPECT_EQ(hint.m_nTimerFrame, 0);
                      EXPECT_NE(hint.m_dwSparkleState, uint32_t(HINT_SPARKLE_IDLE));
                      // The sparkle's target is the centre of an object of the list not found yet.
                      bool onObject = false;
                      for (uint32_t i = 0; i < level->m_dwObjectCount; ++i)
                      {
                          const SSceneObject& o = level->m_pObjects[i];
                          if (o.m_vCentre[0] == hint.m_vTarget[0] && o.m_vCentre[1] == hint.m_vTarget[1])
                          {
                              onObject = true;
                              EXPECT_EQ(o.m_dwKind, level->m_dwMode) << "object " << i;
                              EXPECT_FALSE(o.m_dwFlags & SCENE_OBJECT_WAITING) << "object " << i;
                              EXPECT_EQ(toolbar.GetObjectState(o.m_dwKey), 1) << "object " << i;
                          }
                      }
                      EXPECT_TRUE(onObject) << hint.m_vTarget[0] << "," << hint.m_vTarget[1];
                      phase = kSecondList;
                      return;
                  }
                  default:
                      return;
                  }
              }),
              0);
    for (const SGameBox& box : Boxes())
        ADD_FAILURE() << "box: " << Utf16ToUtf8(box.m_strText);
    EXPECT_EQ(phase, kDone);
    // The hidden objects, then the night's; each find took one object off the strip, and the strip emptied
    // after each list's fades.
    EXPECT_EQ(lists, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(listed, 5u);
    EXPECT_EQ(counts, (std::vector<uint32_t>{5, 4, 3, 2, 1, 2, 1}));
    EXPECT_GE(emptied, 2);
}
} // namespace
