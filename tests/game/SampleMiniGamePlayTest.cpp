// The sample's match-3 and sliding puzzle played in process through the game fixture: each level entered as
// the world enters it and played in the playing state, every move a window message as the player gives it
// (the match-3's swaps chosen from the dealt board through the level's own possible-move scan, the puzzle's
// drags from its layout, the skip button once its charge is full), until the level hands back to the flow;
// and the jigsaw's turned-over pieces as the Direct3D 8.1 renderer draws them on the software device.
#include "MiniGameMoves.h"
#include "PresentedFrame.h"
#include "SampleLevelSupport.h"

#include "game/LevelJigsaw.h"
#include "game/LevelMatch3.h"
#include "game/LevelSliding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
class CSampleMiniGamePlayTest : public CGameFixture
{
};
} // namespace

TEST_F(CSampleMiniGamePlayTest, TheChestsGemsAreSwappedIntoRunsUntilTheGoalLeadsToTheBox)
{
    m_nFrameBudget = 4000;
    CLevelMatch3* level = nullptr;
    int phase = 0, waited = 0, swaps = 0, restarts = 0, askedFrame = 0;
    uint32_t from = 0, to = 0;
    EXPECT_EQ(Run([&](CGameRun& run) {
                  if (!level)
                  {
                      if (run.ScreenState() != GAME_STATE_MAIN_MENU)
                          return;
                      level = PlaySampleGame<CLevelMatch3>(run, 2);
                      ASSERT_NE(level, nullptr);
                      CMatch3Rules& rules = level->Match3();
                      // A fresh deal falls in; swap mode is on, the slide can be chosen, both charges count.
                      EXPECT_EQ(rules.m_dwAnimation, uint32_t(MATCH3_FALLING_IN));
                      EXPECT_EQ(rules.m_Cells.size(), 64u);
                      EXPECT_TRUE(rules.IsShown(MINI_BUTTON_SWAP_ON) && rules.IsShown(MINI_BUTTON_LINE));
                      EXPECT_TRUE(rules.IsShown(MINI_BUTTON_SOLVE_CHARGING) &&
                                  rules.IsShown(MINI_BUTTON_SKIP_CHARGING));
                      EXPECT_FALSE(level->CanPan()) << "in swap mode every release is a click";
                      return;
                  }
                  if (Logged("# CHiddenObjectsWorld::SetPendingLevel 3\n"))
                  {
                      // The goal reached, never passed.
                      EXPECT_EQ(level->Match3().m_nScore, 150);
                      EXPECT_EQ(level->Match3().m_bFinished, 1);
                      askedFrame = run.Frame();
                      run.Quit();
                      return;
                  }
                  CMatch3Rules& rules = level->Match3();
                  if (rules.m_bFinished)
                      return; // the finish rule comes
                  switch (phase)
                  {
                  case 0: { // a move once the board is still
                      if (rules.Animating() || rules.m_bNoMoves)
                          return;
                      waited = 0;
                      if (!FindSwap(rules, from, to))
                      {
                          const SScreenPoint at = MiniGameButton(run, MINI_BUTTON_RESTART);
                          run.Click(at.x, at.y);
                          ++restarts;
                          phase = 3;
                          return;
                      }
                      const SScreenPoint at = CellCentre(rules.m_Geometry, from % 8, from / 8);
                      run.Click(at.x, at.y);
                      phase = 1;
                      return;
                  }
                  case 1: // the first click selects, the second swaps
                      if (rules.m_wSelected == from)
                      {
                          const SScreenPoint at = CellCentre(rules.m_Geometry, to % 8, to / 8);
                          run.Click(at.x, at.y);
                          phase = 2;
                          waited = 0;
                      }
                      else if (++waited > 10)
                          phase = 0;
                      return;
                  case 2:
                      if (rules.m_dwAnimation == MATCH3_SWAPPING)
                      {
                          ++swaps;
                          phase = 0;
                      }
                      else if (++waited > 10)
                          phase = 0;
                      return;
                  default: // the restart's new deal
                      if (rules.Animating() || ++waited > 10)
                          phase = 0;
                      return;
                  }
              }),
              0);
    ExpectNoBox();
    ASSERT_NE(level, nullptr);
    EXPECT_GT(askedFrame, 0) << "the finished game never handed back to the flow";
    EXPECT_GE(swaps, 2);
    EXPECT_EQ(restarts, 0) << "the sample's board always offers a swap";
    EXPECT_EQ(Logged("# CHiddenObjectsWorld::SetPendingLevel 3\n"), 1u) << "once";
}

TEST_F(CSampleMiniGamePlayTest, TheBoxOpensWhenTheRedBarIsDraggedToItsLockAndTheJigsawFollows)
{
    m_nFrameBudget = 1500;
    CLevelSliding* level = nullptr;
    // The stone aside, the post down, the bar to the lock: (cell, cells across, cells down).
    const int moves[3][4] = {{2, 3, -1, 0}, {2, 0, 0, 2}, {0, 1, 2, 0}};
    int move = 0, step = 0, solvedFrame = 0, endedFrame = 0;
    std::vector<std::string> boards;
    EXPECT_EQ(Run([&](CGameRun& run) {
                  if (!level)
                  {
                      if (run.ScreenState() != GAME_STATE_MAIN_MENU)
                          return;
                      level = PlaySampleGame<CLevelSliding>(run, 3);
                      ASSERT_NE(level, nullptr);
                      EXPECT_FALSE(level->Sliding().IsSolved());
                      return;
                  }
                  CSlidingRules& rules = level->Sliding();
                  if (Logged("# CHiddenObjectsWorld::SetPendingLevel 4\n"))
                  {
                      endedFrame = run.Frame();
                      run.Quit();
                      return;
                  }
                  if (rules.m_bSolved && !solvedFrame)
                      solvedFrame = run.Frame();
                  if (move == 3)
                      return;
                  const int* m = moves[move];
                  const float w = rules.m_Geometry.m_fCellWidth, h = rules.m_Geometry.m_fCellHeight;
                  const SScreenPoint at = CellCentre(rules.m_Geometry, uint32_t(m[0]), uint32_t(m[1]));
                  const float dx = float(m[2]) * w, dy = float(m[3]) * h;
                  // One message a frame: press, half the way, the whole way, release.
                  switch (step++)
                  {
                  case 0:
                      run.Press(at.x, at.y);
                      break;
                  case 1:
                      run.MoveTo(at.x + dx / 2, at.y + dy / 2);
                      break;
                  case 2:
                      run.MoveTo(at.x + dx, at.y + dy);
                      break;
                  case 3:
                      run.Release(at.x + dx, at.y + dy);
                      break;
                  default: {
                      std::string board;
                      for (const SSlidingCell& cell : rules.m_Board)
                          board += cell.m_wTile == kSlidingEmpty ? '.' : char('A' + cell.m_wTile);
                      boards.push_back(board);
                      ++move;
                      step = 0;
                  }
                  }
              }),
              0);
    ExpectNoBox();
    // Each board after its move (tiles by their letters: the post B, the stone C, the bar K).
    EXPECT_EQ(boards, (std::vector<std::string>{"..B.KKB......C..", "....KK....B..CB.", "......KK..B..CB."}));
    EXPECT_GT(solvedFrame, 0);
    // The bar's exit takes twenty frames; the next leads on to the jigsaw.
    EXPECT_GE(endedFrame - solvedFrame, 20);
    EXPECT_LE(endedFrame - solvedFrame, 23);
}

TEST_F(CSampleMiniGamePlayTest, TheSkipButtonComesOnceItsChargeIsFullAndLeadsOnWithoutTheExit)
{
    m_nFrameBudget = 1500;
    CLevelSliding* level = nullptr;
    int phase = 0, clickedFrame = 0, endedFrame = 0;
    EXPECT_EQ(Run([&](CGameRun& run) {
                  if (!level)
                  {
                      if (run.ScreenState() != GAME_STATE_MAIN_MENU)
                          return;
                      level = PlaySampleGame<CLevelSliding>(run, 3);
                      ASSERT_NE(level, nullptr);
                      // Three minutes of charge in long frames.
                      run.SetFrameDelta(600.0);
                      return;
                  }
                  CSlidingRules& rules = level->Sliding();
                  switch (phase)
                  {
                  case 0:
                      if (!rules.IsShown(MINI_BUTTON_SKIP))
                      {
                          EXPECT_TRUE(rules.IsShown(MINI_BUTTON_SKIP_CHARGING));
                          return;
                      }
                      EXPECT_TRUE(rules.IsShown(MINI_BUTTON_SOLVE)) << "the shorter charge came first";
                      EXPECT_FALSE(rules.IsShown(MINI_BUTTON_SKIP_CHARGING));
                      EXPECT_EQ(run.World().GameState()->m_fSkipCounter, 0.0f);
                      run.SetFrameDelta(1.0);
                      ++phase;
                      return;
                  case 1: {
                      const SScreenPoint at = MiniGameButton(run, MINI_BUTTON_SKIP);
                      run.Click(at.x, at.y);
                      clickedFrame = run.Frame();
                      ++phase;
                      return;
                  }
                  default:
                      if (Logged("# CHiddenObjectsWorld::SetPendingLevel 4\n"))
                      {
                          EXPECT_EQ(rules.m_bFinished, 1);
                          EXPECT_EQ(rules.m_bSolved, 0) << "a skip has no exit";
                          endedFrame = run.Frame();
                          run.Quit();
                      }
                  }
              }),
              0);
    ExpectNoBox();
    EXPECT_GT(clickedFrame, 0);
    EXPECT_GT(endedFrame, clickedFrame);
    EXPECT_LE(endedFrame - clickedFrame, 4);
}

TEST_F(CSampleMiniGamePlayTest, AMirroredPieceWithoutAMirroredPictureIsDrawnWhiteOnTheSoftwareDevice)
{
    CLevelJigsaw* level = nullptr;
    std::string mirroredName;
    int phase = 0, waited = 0;
    // Without and with the mirrored picture: the pixels at the centre and near the four corners of a
    // turned-over piece, and at the centre of an upright one.
    uint32_t mirrored[2][5] = {}, plain[2] = {};
    // Every piece home and upright, the one at position 5 turned over, none selected.
    const auto arrange = [](CJigsawRules& rules) {
        for (uint32_t p = 0; p < rules.m_Tiles.size(); ++p)
            rules.m_Tiles[p] = SJigsawTile{uint16_t(p), uint8_t(p == 5), 0, 0, 0};
        rules.m_nSelected = -1;
    };
    const auto centre = [](CJigsawRules& rules, uint32_t p) { return CellCentre(rules.m_Geometry, p % 4, p / 4); };
    EXPECT_EQ(Run([&](CGameRun& run) {
                  if (!level)
                  {
                      if (run.ScreenState() != GAME_STATE_MAIN_MENU)
                          return;
                      // The finer cut of the painting, its mirrored picture's name taken away.
                      auto* jigsaw = dynamic_cast<CLevelJigsaw*>(run.World().m_ppLevels[4]);
                      ASSERT_NE(jigsaw, nullptr);
                      SJigsawStep* step = jigsaw->GameStep(1);
                      ASSERT_NE(step, nullptr);
                      ASSERT_TRUE(step->m_wMoveFlags & kJigsawMirroring);
                      ASSERT_EQ(step->m_nColumns, 4);
                      mirroredName = step->m_szMirroredPicture;
                      ASSERT_FALSE(mirroredName.empty());
                      step->m_szMirroredPicture[0] = 0;
                      jigsaw->m_dwCurrentParam = 1;
                      level = PlaySampleGame<CLevelJigsaw>(run, 4);
                      ASSERT_NE(level, nullptr);
                      arrange(level->Jigsaw());
                      run.MoveTo(4.0f, 4.0f); // the pointer away from the board
                      return;
                  }
                  // A few frames drawn and presented, then the pixels read.
                  if (++waited < 3)
                      return;
                  CJigsawRules& rules = level->Jigsaw();
                  const SScreenPoint turned = centre(rules, 5), upright = centre(rules, 6);
                  const float dx = 0.35f * rules.m_Geometry.m_fCellWidth, dy = 0.35f * rules.m_Geometry.m_fCellHeight;
                  const float at[5][2] = {{0, 0}, {-dx, -dy}, {dx, -dy}, {-dx, dy}, {dx, dy}};
                  for (int k = 0; k < 5; ++k)
                      mirrored[phase][k] = PixelAt(run, turned.x + at[k][0], turned.y + at[k][1]);
                  plain[phase] = PixelAt(run, upright.x, upright.y);
                  if (phase++ == 1)
                  {
                      run.Quit();
                      return;
                  }
                  // The step again with its mirrored picture: the board is built again for it.
                  SJigsawStep* step = level->GameStep(1);
                  std::copy(mirroredName.begin(), mirroredName.end(), step->m_szMirroredPicture);
                  step->m_szMirroredPicture[mirroredName.size()] = 0;
                  ASSERT_EQ(level->Enter(kEnterStep), eOK);
                  arrange(rules);
                  waited = 0;
              }),
              0);
    ExpectNoBox();
    EXPECT_NE(plain[0], 0u) << "a frame was read";
    EXPECT_NE(plain[0] & 0xFFFFFF, 0xFFFFFFu) << "the painting";
    EXPECT_EQ(plain[1], plain[0]);
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(mirrored[0][k] & 0xFFFFFF, 0xFFFFFFu) << k << ": a plain white quad, " << std::hex << mirrored[0][k];
        EXPECT_NE(mirrored[1][k] & 0xFFFFFF, 0xFFFFFFu) << k << ": the mirrored picture's piece";
    }
}
