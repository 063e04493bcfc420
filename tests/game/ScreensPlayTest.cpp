// The screens around play end to end on the sample data set, through the game fixture and the Direct3D 8.1
// renderer on the software device: the intro shows the splash picture, then the three logos, each cut short
// by a click; and the layered main menu flies in, settles and follows the pointer, checked at points of the
// pictures datakit drew.
#include "PresentedFrame.h"
#include "tests/game_interface/MenusRunSupport.h"
#include "tests/support/GameFixture.h"

#include "engine/3d/3DObject.h"
#include "engine/media/Screenshot.h"
#include "game/interface/Menus.h"
#include "game/interface/ScreenLayeredMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The colours datakit fills the intro's pictures with (tools/datakit/ScreenFiles.cpp), and those of the intro
// menu's layers (sample/menus/intro.params).
constexpr uint32_t kSplash = 0xFF102848;
constexpr uint32_t kPublisher = 0xFF5A1414;
constexpr uint32_t kStudio = 0xFF143C24;
constexpr uint32_t kCollection = 0xFF2E1A4A;
constexpr uint32_t kTower = 0xFF50465A;
// A row of the screen through the tower that no button of the main page covers.
constexpr float kTowerRow = 376;

bool FadeDone(CGameRun& run)
{
    return run.World().m_pScreenshot->m_fRatio == 0.0f;
}

// The packer as the game finds it, but for the intro menu's model.
PFN_GET_RES_PACKER g_pfPacker = nullptr;
RESULT PackerWithoutTheIntroModel(const char16_t* name, SPackerFile* packer)
{
    if (name && std::u16string(name) == u"_raw.full.Win32/_menu_0.obj.3dx")
        return eFAILED;
    return g_pfPacker(name, packer);
}

class CScreensPlayTest : public CGameFixture
{
};
} // namespace

TEST_F(CScreensPlayTest, TheIntroShowsTheSplashThenTheLogosEachSkippedByAClick)
{
    const uint32_t expected[4] = {kSplash, kPublisher, kStudio, kCollection};
    std::vector<int32_t> states;
    std::vector<int> framesShown;
    bool clicked = false;
    EXPECT_EQ(Run([&](CGameRun& run) {
                  const int32_t state = run.ScreenState();
                  if (states.empty() || states.back() != state)
                  {
                      states.push_back(state);
                      framesShown.push_back(0);
                      clicked = false;
                  }
                  ++framesShown.back();
                  if (state == GAME_STATE_FADE_TO_MENU)
                  {
                      run.Quit();
                      return;
                  }
                  // Once the cross-fade is over the logo fills the screen; then a click ends it.
                  if (state > GAME_STATE_LOGO_4 || clicked || !FadeDone(run) || framesShown.back() < 2)
                      return;
                  const uint32_t corner = PixelAt(run, 40, 40);
                  EXPECT_TRUE(Near(corner, expected[state - 1])) << "state " << state << ": " << Hex(corner);
                  run.Click(512, 384);
                  clicked = true;
              }),
              0);
    EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 3, 4, 5})) << "the splash, then logos 2 to 4";
    // Each logo lasts 3 seconds (90 frames here); the click ended each one long before.
    for (size_t i = 0; i + 1 < framesShown.size(); ++i)
        EXPECT_LT(framesShown[i], 40) << "state " << states[i];
}

TEST_F(CScreensPlayTest, TheMainMenuFliesInSettlesAndFollowsThePointer)
{
    std::vector<int32_t> states;
    bool early = false, late = false;
    int menuFrames = 0;
    uint32_t skyLeft = 0;
    EXPECT_EQ(Run([&](CGameRun& run) {
                  const int32_t state = run.ScreenState();
                  if (states.empty() || states.back() != state)
                      states.push_back(state);
                  if (state <= GAME_STATE_LOGO_4 && run.Frame() % 4 == 0)
                      run.Click(512, 384);
                  CScreenLayeredMenu* menu = run.World().m_pLayeredMenu;
                  if (state == GAME_STATE_MENU_FLY_IN && menu && FadeDone(run))
                  {
                      // The tower (scale 0.15) grows about the screen's middle: its right edge passes x 775
                      // only late in the fly-in.
                      const float progress = menu->m_fProgress;
                      const uint32_t edge = PixelAt(run, 775, 300);
                      if (progress < 0.25f && !early)
                      {
                          EXPECT_FALSE(Near(edge, kTower)) << Hex(edge) << " at " << progress;
                          early = true;
                      }
                      if (progress > 0.95f && !late)
                      {
                          EXPECT_TRUE(Near(edge, kTower)) << Hex(edge) << " at " << progress;
                          late = true;
                      }
                  }
                  if (state != GAME_STATE_MAIN_MENU)
                      return;
                  // The pointer at the left edge moves the tower (dx 40) right, at the right edge left; the
                  // sky (no dx) stays. (A move onto the window's very edge is no position in the game, so the
                  // pointer goes one pixel inside.) The tower is looked at between the main page's second and
                  // third buttons, which stand over its left side.
                  switch (++menuFrames)
                  {
                  case 1:
                      run.MoveTo(1, 730);
                      break;
                  case 4:
                      EXPECT_EQ(run.Infos().m_fMouseX, 1.0f);
                      EXPECT_TRUE(Near(PixelAt(run, 770, kTowerRow), kTower)) << Hex(PixelAt(run, 770, kTowerRow));
                      EXPECT_FALSE(Near(PixelAt(run, 610, kTowerRow), kTower)) << Hex(PixelAt(run, 610, kTowerRow));
                      skyLeft = PixelAt(run, 200, 200);
                      run.MoveTo(1022, 730);
                      break;
                  case 7:
                      EXPECT_FALSE(Near(PixelAt(run, 770, kTowerRow), kTower)) << Hex(PixelAt(run, 770, kTowerRow));
                      EXPECT_TRUE(Near(PixelAt(run, 610, kTowerRow), kTower)) << Hex(PixelAt(run, 610, kTowerRow));
                      EXPECT_EQ(PixelAt(run, 200, 200), skyLeft);
                      run.Quit();
                      break;
                  default:
                      break;
                  }
              }),
              0);
    EXPECT_TRUE(early && late) << "the fly-in was seen early and late";
    const auto at = [&](int32_t state) { return std::find(states.begin(), states.end(), state) - states.begin(); };
    EXPECT_LT(at(GAME_STATE_MENU_FLY_IN), at(GAME_STATE_MENU_SETTLE));
    EXPECT_LT(at(GAME_STATE_MENU_SETTLE), at(GAME_STATE_MAIN_MENU));
    EXPECT_EQ(states.back(), GAME_STATE_MAIN_MENU);
    EXPECT_EQ(menuFrames, 7);
}

TEST_F(CScreensPlayTest, WithoutItsModelTheMainMenuShowsNoLayerAndItsPagesStillAnswer)
{
    int menuFrames = 0;
    EXPECT_EQ(Run([&](CGameRun& run) {
                  SSharedInfos& si = run.Infos();
                  if (si.pfGetResPacker != PackerWithoutTheIntroModel)
                  {
                      g_pfPacker = si.pfGetResPacker;
                      si.pfGetResPacker = PackerWithoutTheIntroModel;
                  }
                  const int32_t state = run.ScreenState();
                  if (state <= GAME_STATE_LOGO_4 && run.Frame() % 4 == 0)
                      run.Click(512, 384);
                  if (state != GAME_STATE_MAIN_MENU)
                      return;
                  CScreenLayeredMenu* menu = run.World().m_pIntroMenu;
                  CMenus& menus = *run.World().m_pMenus;
                  switch (++menuFrames)
                  {
                  case 1:
                      EXPECT_EQ(run.World().m_pLayeredMenu, menu);
                      EXPECT_EQ(menu->m_bShown, 0) << "its model did not load";
                      EXPECT_EQ(menu->m_pDisplayObject->GetGroupCount(), 0u);
                      break;
                  case 3: {
                      EXPECT_FALSE(Near(PixelAt(run, 770, 330), kTower)) << "no layer drawn";
                      EXPECT_EQ(menus.m_nCurrentPage, MENU_PAGE_MAIN);
                      float x = 0, y = 0;
                      EXPECT_TRUE(ElementAt(run, 4, &x, &y)); // the main page's players button
                      run.Click(x, y);
                      break;
                  }
                  default:
                      if (menus.m_nCurrentPage == MENU_PAGE_PLAYERS || menuFrames > 60)
                          run.Quit();
                      break;
                  }
              }),
              0);
    EXPECT_LE(menuFrames, 60) << "the players page opened";
}
