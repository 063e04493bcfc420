// The frame of a busy level on the sample data set at 1024 x 768: the cellar (level 1) at its treasures
// step, played as the game plays it (the two treasures found by clicks at their centres), then the ruby
// found, so that the gems' list is on the toolbar, the HUD (menubar and hint) beside it, the jewel box
// (close-up 0) slid open with the ruby's copy in its slot and a trail flying from the ruby into it, its
// sparks behind it. A trail takes 40 ticks; when one has ended another is launched the way a find launches
// it, outside the timing, so every frame has one in flight. Each round is one whole frame as the program runs
// it: the world's Update (the close-ups, the level, the particles, the toolbar and hint), BeginScene, the
// world's Render (the scene, the toolbar, the menubar, the close-ups, the sparks) and EndScene, which
// presents.
//
// BM_BusyLevelFrame: the Direct3D 8.1 renderer on the software device, presenting into memory, on one
// rasteriser thread and on all. Figures to reach: median at most 16 ms on one thread, 5 ms on all.
// BM_BusyLevelFrameOpenGL: the OpenGL renderer on a window of SDL's offscreen driver (Mesa's llvmpipe
// draws), each frame finished before the next. Figure to reach: under 16 ms.
#include "bench/SampleWorld.h"
#include "engine/3d/dx81/3DEngineDX81.h"
#include "engine/core/3DMath.h"
#include "engine/core/GameState.h"
#include "game/LevelHiddenObjects.h"
#include "game/Tooltip.h"
#include "game/interface/Particules.h"
#include "game/interface/Toolbar.h"

#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
using namespace bench;

constexpr uint32_t kCellar = 1, kTreasuresStep = 2, kJewelBox = 0, kRuby = 10;
constexpr uint32_t kCollectionList = 2;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// The busy level on a loaded world, and the ruby's trail as its find launches it.
class CBusyLevel
{
  public:
    explicit CBusyLevel(CHiddenObjectsWorld& world) : m_World(world), m_pSharedInfos(world.m_pSharedInfos)
    {
        m_pProblem = Prepare();
    }

    // Null once the frame is set; else what went wrong.
    const char* Problem() const
    {
        return m_pProblem;
    }
    // Whether the frame still shows what it should: the level played, the box open, a trail in flight.
    bool StillBusy() const
    {
        return m_World.m_nGameState == GAME_STATE_PLAYING && m_World.m_nCurrentLevel == int32_t(kCellar) &&
               m_pBox->m_dwState == CLOSE_UP_OPEN && !m_World.m_pParticules->IsTrailListEmpty();
    }
    bool TrailEnded() const
    {
        return m_World.m_pParticules->IsTrailListEmpty() != 0;
    }
    // Another trail from the ruby into its slot, as the find launched the first.
    void LaunchTrail()
    {
        m_World.m_pParticules->AddTrail(m_TrailStart, m_TrailTarget, 1, m_dwTrailGroup, 2, 1.0f, kWhite, nullptr);
    }

  private:
    const char* Prepare()
    {
        CHiddenObjectsWorld& world = m_World;
        SGameState* gs = world.GameState();
        if (world.m_dwLevelCount <= kCellar || world.m_dwCloseUpCount <= kJewelBox ||
            world.m_ppLevels[kCellar]->m_dwKind != SCENE_KIND_LEVEL_HIDDEN_OBJECTS || !world.m_ppCloseUps[kJewelBox])
            return "the sample has no cellar with its jewel box";
        m_pLevel = static_cast<CLevelHiddenObjects*>(world.m_ppLevels[kCellar]);
        m_pBox = world.m_ppCloseUps[kJewelBox];

        // What the world's EnterLevel does in a normal game, at the treasures step.
        gs->m_dwMode = GAME_MODE_NORMAL;
        world.m_nCurrentLevel = int32_t(kCellar);
        world.m_nPendingLevel = -1;
        m_pLevel->m_dwCurrentParam = kTreasuresStep;
        if (Failed(m_pLevel->LoadMeshes()))
            return "the cellar's models do not load";
        m_pLevel->NextList(1, nullptr);
        m_pLevel->SnapshotFlags();
        for (uint32_t i = 0; i < world.m_dwCloseUpCount; ++i)
            if (world.m_ppCloseUps[i])
                world.m_ppCloseUps[i]->SnapshotFlags();
        // The player has seen the tutorial and reads each text away: nothing stops the play.
        const uint32_t tutorial = m_pLevel->GetTutorialIndex();
        if (tutorial < kTutorialFlags && gs->m_nPlayerSlot < kPlayerSlots)
            gs->m_Profiles[gs->m_dwMode][gs->m_nPlayerSlot].m_TutorialDone[tutorial] = 1;
        world.m_nGameState = GAME_STATE_PLAYING;
        world.RestartLevelCamera();
        m_pSharedInfos->m_bHasFocus = 1;

        // The treasures, one a frame, until the gems' list comes.
        for (int frame = 0; frame < 300 && m_pLevel->m_dwMode != kCollectionList; ++frame)
        {
            Frame();
            for (const SToolbarEntry* e = world.m_pToolbar->FirstEntry(); e; e = world.m_pToolbar->NextEntry())
                if (e->m_dwCount != 0 && e->m_bShown)
                {
                    Click(e->m_wGroup);
                    break;
                }
        }
        if (m_pLevel->m_dwMode != kCollectionList)
            return "the treasures' list does not end";
        // The gems' list comes on to the strip.
        for (int frame = 0; frame < 300 && !OnStrip(kRuby); ++frame)
            Frame();

        // The ruby: its copy fades into the box, which slides open, and its trail flies.
        const SSceneObject& ruby = m_pLevel->m_pObjects[kRuby];
        const int32_t slot = m_pBox->FindZone(kCellar, kRuby);
        if (slot < 0 || uint32_t(slot) >= m_pBox->m_dwObjectCount)
            return "the jewel box has no slot for the ruby";
        if (!Click(kRuby) || world.m_pParticules->IsTrailListEmpty())
            return "the ruby's find launches no trail";
        // Where the find's trail starts and ends.
        C3DMath* math = m_pSharedInfos->m_p3DMath;
        float start[3];
        math->Vec3TransformCoord(start, ruby.m_vCentre, gs->m_matLevelView);
        m_TrailStart = {start[0] + gs->m_vMenuParallax[0] * ruby.m_fParallaxX,
                        start[1] + gs->m_vMenuParallax[1] * ruby.m_fParallaxY, start[2]};
        const float d = std::max(m_pSharedInfos->m_wVirtualWidth / gs->m_fBackgroundTextureWidth,
                                 m_pSharedInfos->m_wVirtualHeight / gs->m_fBackgroundTextureHeight);
        const float* centre = m_pBox->m_pObjects[slot].m_vCentre;
        m_TrailTarget = {world.m_pToolbar->m_fMenubarWidth + d * (m_pBox->m_fPanelX + centre[0]), d * centre[1],
                         d * centre[2]};
        m_dwTrailGroup = m_pLevel->CurrentHoParam()->m_Lists[kCollectionList].m_nBurstShape + 4u;
        // The slide takes ten frames; the trail still flies then.
        for (int frame = 0; frame < 12; ++frame)
            Frame();
        if (!StillBusy())
            return "the jewel box does not open while the trail flies";
        return nullptr;
    }

    // A frame of the setting up; the texts the step says are read away before the frame's drawing would show
    // them in the in-game popup.
    void Frame()
    {
        m_pSharedInfos->m_dFrameDelta = 1.0;
        m_World.Update();
        DrainTexts();
        C3DEngine* renderer = m_World.m_p3DEngine;
        if (renderer->BeginScene() >= 0)
        {
            m_World.Render();
            renderer->EndScene();
        }
    }
    void DrainTexts()
    {
        for (; m_pLevel->PeekText() != -1; m_pLevel->PopText())
        {
        }
        for (uint32_t i = 0; i < m_World.m_dwCloseUpCount; ++i)
            if (CTooltip* closeUp = m_World.m_ppCloseUps[i])
                for (; closeUp->PeekText() != -1; closeUp->PopText())
                {
                }
    }
    bool OnStrip(uint32_t object) const
    {
        for (const SToolbarEntry* e = m_World.m_pToolbar->FirstEntry(); e; e = m_World.m_pToolbar->NextEntry())
            if (e->m_wGroup == object)
                return e->m_dwCount != 0 && e->m_bShown;
        return false;
    }
    // A click at the object's centre as the pointer's release offers it in play: the close-ups, then the
    // level. True when one took it.
    bool Click(uint32_t object)
    {
        float at[3];
        m_pSharedInfos->m_p3DMath->Vec3TransformCoord(at, m_pLevel->m_pObjects[object].m_vCentre,
                                                      m_World.GameState()->m_matLevelView);
        SSharedInfos& si = *m_pSharedInfos;
        si.m_fMousePressX = si.m_fMouseX = at[0];
        si.m_fMousePressY = si.m_fMouseY = at[1];
        return Succeeded(m_World.ClickCloseUps(at[0], at[1])) || Succeeded(m_pLevel->OnClick(at[0], at[1]));
    }

    CHiddenObjectsWorld& m_World;
    SSharedInfos* m_pSharedInfos;
    CLevelHiddenObjects* m_pLevel = nullptr;
    CTooltip* m_pBox = nullptr;
    D3DVECTOR m_TrailStart{}, m_TrailTarget{};
    uint32_t m_dwTrailGroup = 0;
    const char* m_pProblem = nullptr;
};

// The frames of the busy level on a loaded world; finish ends each frame's drawing before the next.
template <class F> void RunBusyFrames(benchmark::State& state, CHiddenObjectsWorld& world, F finish)
{
    CBusyLevel busy(world);
    if (busy.Problem())
    {
        state.SkipWithError(busy.Problem());
        return;
    }
    int64_t trails = 0;
    for (auto _ : state)
    {
        world.m_pSharedInfos->m_dFrameDelta = 1.0;
        RunFrame(world);
        finish();
        if (busy.TrailEnded())
        {
            state.PauseTiming();
            busy.LaunchTrail();
            ++trails;
            state.ResumeTiming();
        }
    }
    if (!busy.StillBusy())
        state.SkipWithError("the frames left the busy level");
    state.counters["trails"] = double(trails);
}

void BM_BusyLevelFrame(benchmark::State& state)
{
    SBuiltinParams params;
    std::unique_ptr<CHiddenObjectsWorld> world = LoadSampleWorld(state, params);
    if (!world)
        return;
    d3d8_test::SetRasterThreads(DeviceDX81(world->m_pSharedInfos), int(state.range(0)));
    RunBusyFrames(state, *world, [] {});
    world->Unload();
    d3d8_test::ClearAll();
}

void BM_BusyLevelFrameOpenGL(benchmark::State& state)
{
    HWND window = MakeOpenGLWindow();
    if (!window)
    {
        state.SkipWithError("no window for the OpenGL renderer");
        return;
    }
    SBuiltinParams params;
    if (std::unique_ptr<CHiddenObjectsWorld> world = LoadSampleWorld(state, params, window))
    {
        RunBusyFrames(state, *world, [] { glFinish(); });
        world->Unload();
    }
    DestroyWindow(window);
    d3d8_test::ClearAll();
}
} // namespace

BENCHMARK(BM_BusyLevelFrame)->Apply(OnOneAndAllThreads);
BENCHMARK(BM_BusyLevelFrameOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
