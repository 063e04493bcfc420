// The README's screenshots, taken only when asked for (GRIM_SCREENSHOTS=1): the game started through the
// game fixture on the Direct3D 8.1 renderer, the logos cut short by clicks, then the main menu, the first
// level, the cellar's jewel box open with the ruby flown into it, and each mini-game, each screen played to
// where it shows what it is and its last presented frame written into docs/ through the engine's PNG writer.
// Without the variable every case is skipped and nothing is written.
#include "SampleLevelSupport.h"

#include "base/Text.h"
#include "engine/3d/PictureDecoders.h"
#include "engine/3d/dx81/3DEngineDX81.h"
#include "game/LevelJigsaw.h"
#include "game/LevelMatch3.h"
#include "game/LevelShoot.h"
#include "game/LevelSliding.h"
#include "game/interface/Particules.h"
#include "platform/d3d8/D3D8TestHooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr uint32_t kCellar = 1, kTreasuresStep = 2, kJewelBox = 0, kRuby = 10;
constexpr uint32_t kCollectionList = 2;

// The repository's docs/ folder, beside tests/.
fs::path DocsFolder()
{
    return fs::path(GRIM_FIXTURES_DIR).parent_path().parent_path() / "docs";
}

bool Asked()
{
    const char* value = std::getenv("GRIM_SCREENSHOTS");
    return value && value[0] && std::strcmp(value, "0") != 0;
}

// The release as the pointer code offers it in play: the close-ups first, then the level. True when one
// took it.
bool ClickObject(CGameRun& run, CLevel& level, const SSceneObject& object)
{
    float x, y;
    ScreenCentre(run, object, x, y);
    SSharedInfos& si = run.Infos();
    si.m_fMousePressX = si.m_fMouseX = x;
    si.m_fMousePressY = si.m_fMouseY = y;
    return Succeeded(run.World().ClickCloseUps(x, y)) || Succeeded(level.OnClick(x, y));
}

// How a shot's screen is reached once the main menu shows: the level entered (null for the menu itself),
// then each frame a step that plays on and says whether the screen is ready.
using FEnter = CLevel* (*)(CGameRun& run);
using FReady = bool (*)(CGameRun& run, CLevel* level, int frames);

CLevel* EnterFirstLevel(CGameRun& run)
{
    return PlaySampleLevel(run, 0);
}

// The cellar at its treasures step in a normal game, with the jewel box and the chest.
CLevel* EnterCellarTreasures(CGameRun& run)
{
    CHiddenObjectsWorld& world = run.World();
    world.GameState()->m_dwMode = GAME_MODE_NORMAL;
    CLevelHiddenObjects* level = EnterSampleLevel(world, kCellar, int32_t(kTreasuresStep));
    if (!level)
        return nullptr;
    world.m_nGameState = GAME_STATE_PLAYING;
    world.RestartLevelCamera();
    return level;
}

template <class T, uint32_t index> CLevel* EnterMiniGame(CGameRun& run)
{
    return PlaySampleGame<T>(run, index);
}

// A screen that needs only time: its animations (the menu's layers, a deal, the toolbar's slide) settle.
template <int settle> bool AfterFrames(CGameRun&, CLevel*, int frames)
{
    return frames >= settle;
}

// The treasures found, one every few frames, then the ruby; ready once the box is open and the ruby's
// trail has reached it.
bool RubyInTheJewelBox(CGameRun& run, CLevel* level, int frames)
{
    CHiddenObjectsWorld& world = run.World();
    CTooltip* box = world.m_ppCloseUps[kJewelBox];
    SSceneObject& ruby = level->m_pObjects[kRuby];
    if (ruby.m_dwFlags & SCENE_OBJECT_WAITING)
        return box->m_dwState == CLOSE_UP_OPEN && world.m_pParticules->IsTrailListEmpty();
    if (frames % 3 != 0)
        return false;
    const std::vector<SToolbarEntry> entries = EntriesToFind(*world.m_pToolbar, true);
    for (const SToolbarEntry& e : entries)
        if (level->m_dwMode != kCollectionList || e.m_wGroup == kRuby)
        {
            ClickObject(run, *level, level->m_pObjects[e.m_wGroup]);
            break;
        }
    return false;
}

// The gallery once its waves have brought three targets into sight.
bool TargetsInSight(CGameRun&, CLevel* level, int)
{
    int shown = 0;
    for (const SShootSlot& slot : static_cast<CLevelShoot*>(level)->Shoot().m_Slots)
        shown += slot.m_nTarget != kShootFreeSlot && slot.m_dwState == SHOOT_SHOWN;
    return shown >= 3;
}

struct SShot
{
    const char* m_szName; // the picture's name in docs/, without .png
    FEnter m_pfEnter;
    FReady m_pfReady;
};

// The parameter as the test names it.
void PrintTo(const SShot& shot, std::ostream* os)
{
    *os << shot.m_szName;
}

const SShot kShots[] = {
    {"main-menu", nullptr, AfterFrames<45>},
    {"level", EnterFirstLevel, AfterFrames<60>},
    {"close-up", EnterCellarTreasures, RubyInTheJewelBox},
    {"match3", EnterMiniGame<CLevelMatch3, 2>, AfterFrames<90>},
    {"sliding", EnterMiniGame<CLevelSliding, 3>, AfterFrames<60>},
    {"jigsaw", EnterMiniGame<CLevelJigsaw, 4>, AfterFrames<60>},
    {"gallery", EnterMiniGame<CLevelShoot, 5>, TargetsInSight},
};

// The last presented frame as a 24-bit PNG; false when there is none or it cannot be written.
bool WriteFrame(CGameRun& run, const fs::path& path)
{
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    IDirect3DDevice8* device = DeviceDX81(&run.Infos());
    if (!device || !d3d8_test::ReadPresentedFrame(device, &pixels, &width, &height) || width <= 0 || height <= 0)
        return false;
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (uint32_t p : pixels)
        rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    return Succeeded(EncodePngFile(&run.Infos(), Utf8ToUtf16(path.string()).c_str(), uint16_t(width), uint16_t(height),
                                   24, rgb.data()));
}

class CScreenshotsTest : public CGameFixture, public ::testing::WithParamInterface<SShot>
{
};

TEST_P(CScreenshotsTest, TheScreenIsPlayedToAndItsFrameWrittenIntoDocs)
{
    if (!Asked())
        GTEST_SKIP() << "screenshots are taken with GRIM_SCREENSHOTS=1";
    const SShot& shot = GetParam();
    const fs::path path = DocsFolder() / (std::string(shot.m_szName) + ".png");
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    m_nFrameBudget = 1500;
    bool entered = false, written = false;
    CLevel* level = nullptr;
    int frames = 0;
    EXPECT_EQ(Run([&](CGameRun& run) {
                  CHiddenObjectsWorld& world = run.World();
                  const int32_t state = run.ScreenState();
                  if (state <= GAME_STATE_LOGO_4 && run.Frame() % 4 == 0)
                      run.Click(512, 384);
                  if (!entered)
                  {
                      if (state != GAME_STATE_MAIN_MENU)
                          return;
                      entered = true;
                      if (shot.m_pfEnter)
                      {
                          level = shot.m_pfEnter(run);
                          ASSERT_NE(level, nullptr) << shot.m_szName;
                      }
                      else
                          run.MoveTo(300, 600); // the layers stand aside
                      // The player has seen the tutorials.
                      SGameState* gs = world.GameState();
                      if (gs->m_dwMode < kProfileModes && gs->m_nPlayerSlot < kPlayerSlots)
                          for (uint8_t& done : gs->m_Profiles[gs->m_dwMode][gs->m_nPlayerSlot].m_TutorialDone)
                              done = 1;
                  }
                  // The step's texts are read away before the frame would show them.
                  if (level)
                  {
                      for (; level->PeekText() != -1; level->PopText())
                      {
                      }
                      for (uint32_t i = 0; i < world.m_dwCloseUpCount; ++i)
                          if (CTooltip* closeUp = world.m_ppCloseUps[i])
                              for (; closeUp->PeekText() != -1; closeUp->PopText())
                              {
                              }
                  }
                  if (!shot.m_pfReady(run, level, ++frames))
                      return;
                  EXPECT_EQ(state, level ? GAME_STATE_PLAYING : GAME_STATE_MAIN_MENU) << shot.m_szName;
                  written = WriteFrame(run, path);
                  run.Quit();
              }),
              0);
    ExpectNoBox();
    EXPECT_TRUE(written) << path;
}

INSTANTIATE_TEST_SUITE_P(Readme, CScreenshotsTest, ::testing::ValuesIn(kShots),
                         [](const ::testing::TestParamInfo<SShot>& info) {
                             std::string name = info.param.m_szName;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });
} // namespace
