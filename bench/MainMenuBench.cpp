// The main menu's frame on the sample data set: the world loaded once with the Direct3D 8.1 renderer on the
// software device at 1024 x 768, the intro layered menu opened (its model and every layer's picture), the
// screen state the main menu (page 0 of the menus with the in-game bar's buttons), the pointer off centre so
// that the layers stand aside; each round is one whole frame as the program runs it: the world's Update, the
// renderer's BeginScene, the world's Render (the layers through the pointer parallax, the in-game buttons,
// the menus, the screenshot and the touch marks) and EndScene, which presents into memory.
// Figures to reach: median at most 16 ms on one thread, 5 ms on all threads.
#include "bench/SampleWorld.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/dx81/3DEngineDX81.h"
#include "engine/media/Screenshot.h"
#include "engine/world/World.h"
#include "game/interface/Background.h"
#include "game/interface/Menus.h"
#include "game/interface/ScreenLayeredMenu.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace bench;

void BM_MainMenuFrame(benchmark::State& state)
{
    SBuiltinParams params;
    std::unique_ptr<CHiddenObjectsWorld> world = LoadSampleWorld(state, params);
    if (!world)
        return;
    SSharedInfos* si = world->m_pSharedInfos;
    d3d8_test::SetRasterThreads(DeviceDX81(si), int(state.range(0)));
    world->m_pLayeredMenu = world->ShowIntroMenu();
    CScreenLayeredMenu* menu = world->m_pLayeredMenu;
    if (!menu || !menu->m_bShown || !menu->m_pDisplayObject || menu->m_pDisplayObject->GetGroupCount() == 0)
    {
        state.SkipWithError("the intro menu's model does not load");
        world->Unload();
        return;
    }
    world->m_pBackground->FreeLogo();
    world->m_nGameState = GAME_STATE_MAIN_MENU;
    world->m_pScreenshot->m_fRatio = 0.0f;
    si->m_fMouseX = 300.0f;
    si->m_fMouseY = 600.0f;
    si->m_dFrameDelta = 1.0;
    si->m_bHasFocus = 1;
    RunFrame(*world); // the first frame lays the page out
    for (auto _ : state)
    {
        si->m_dFrameDelta = 1.0;
        RunFrame(*world);
    }
    if (world->m_nGameState != GAME_STATE_MAIN_MENU || world->m_pMenus->m_nCurrentPage != 0)
        state.SkipWithError("the frames left the main menu");
    world->Unload();
    d3d8_test::ClearAll();
}
} // namespace

BENCHMARK(BM_MainMenuFrame)->Apply(OnOneAndAllThreads);
