// The sample's levels in process: a level entered as the world enters it, and where its objects are on
// screen, and a click and a find as the pointer makes them.
#pragma once

#include "engine/core/3DMath.h"
#include "engine/core/GameState.h"
#include "engine/media/Screenshot.h"
#include "game/Level.h"
#include "game/LevelHiddenObjects.h"
#include "game/Tooltip.h"
#include "game/interface/Toolbar.h"
#include "tests/support/GameFixture.h"

#include <gtest/gtest.h>

#include <vector>

// What the world's EnterLevel does for a hidden-object level that is not resumed: it becomes the current
// level with its models loaded (a pending step, when given, its current step), begins its step's first
// list, and the level and every close-up take their flag snapshots.
inline CLevelHiddenObjects* EnterSampleLevel(CHiddenObjectsWorld& world, uint32_t index, int32_t pendingStep = -1)
{
    if (index >= world.m_dwLevelCount || world.m_ppLevels[index]->m_dwKind != SCENE_KIND_LEVEL_HIDDEN_OBJECTS)
        return nullptr;
    auto* level = static_cast<CLevelHiddenObjects*>(world.m_ppLevels[index]);
    world.m_nCurrentLevel = int32_t(index);
    world.m_nPendingLevel = -1;
    if (pendingStep != -1)
        level->m_dwCurrentParam = uint32_t(pendingStep);
    if (!level->m_bShown && Failed(level->LoadMeshes()))
        return nullptr;
    level->NextList(1, nullptr);
    level->SnapshotFlags();
    for (uint32_t i = 0; i < world.m_dwCloseUpCount; ++i)
        if (world.m_ppCloseUps[i])
            world.m_ppCloseUps[i]->SnapshotFlags();
    return level;
}

// Nothing is on its way: no fade, no state pending, the left button up.
inline bool Settled(CGameRun& run)
{
    CHiddenObjectsWorld& world = run.World();
    return world.m_pScreenshot->m_fRatio == 0.0f && world.m_nPendingGameState == GAME_STATE_NONE &&
           !run.Infos().m_MouseDown[0];
}

// Once the main menu shows: level index entered and played (the playing state), its camera at the entry
// view; null before.
inline CLevelHiddenObjects* PlaySampleLevel(CGameRun& run, uint32_t index = 0)
{
    if (run.ScreenState() != GAME_STATE_MAIN_MENU)
        return nullptr;
    CHiddenObjectsWorld& world = run.World();
    CLevelHiddenObjects* level = EnterSampleLevel(world, index);
    if (!level)
        return nullptr;
    world.m_nGameState = GAME_STATE_PLAYING;
    world.RestartLevelCamera();
    return level;
}

// What the world's EnterLevel does for a mini-game that is not resumed: the level becomes the current one
// with its models loaded, its step starts (Enter 14), its flags are snapshot and its sounds asked for; then
// it is played with the level's camera.
template <class T> T* PlaySampleGame(CGameRun& run, uint32_t index)
{
    CHiddenObjectsWorld& world = run.World();
    if (index >= world.m_dwLevelCount)
        return nullptr;
    auto* level = dynamic_cast<T*>(world.m_ppLevels[index]);
    if (!level)
        return nullptr;
    world.m_nCurrentLevel = int32_t(index);
    world.m_nPendingLevel = -1;
    if ((!level->m_bShown && Failed(level->LoadMeshes())) || Failed(level->Enter(kEnterStep)))
        return nullptr;
    level->SnapshotFlags();
    level->PreloadSounds();
    world.m_nGameState = GAME_STATE_PLAYING;
    world.RestartLevelCamera();
    return level;
}

// Where object i's centre is on screen: through the level view the camera leaves.
inline void ScreenCentre(CGameRun& run, const SSceneObject& object, float& x, float& y)
{
    float at[3];
    run.Infos().m_p3DMath->Vec3TransformCoord(at, object.m_vCentre, run.Infos().m_pGameState->m_matLevelView);
    x = at[0];
    y = at[1];
}

// The toolbar's entries whose objects are still to find, in order (a found entry highlights and fades out
// before it leaves the list); with onStrip only those a frame has placed on the strip, which a click finds.
inline std::vector<SToolbarEntry> EntriesToFind(CToolbar& toolbar, bool onStrip = false)
{
    std::vector<SToolbarEntry> out;
    for (const SToolbarEntry* e = toolbar.FirstEntry(); e; e = toolbar.NextEntry())
        if (e->m_dwCount != 0 && (e->m_bShown || !onStrip))
            out.push_back(*e);
    return out;
}

// The release the pointer code hands to the level: the press and the mouse point of the shared record at
// (x, y), then the level's OnClick there.
inline RESULT ClickLevel(CGameRun& run, CLevel& level, float x, float y)
{
    SSharedInfos& si = run.Infos();
    si.m_fMousePressX = si.m_fMouseX = x;
    si.m_fMousePressY = si.m_fMouseY = y;
    return level.OnClick(x, y);
}

// A find of the first entry of the toolbar still to find: its object clicked at its centre, which takes it.
inline void FindFirstEntry(CGameRun& run, CLevelHiddenObjects& level)
{
    const std::vector<SToolbarEntry> entries = EntriesToFind(*run.World().m_pToolbar, true);
    if (entries.empty())
        return;
    const uint32_t object = entries.front().m_wGroup;
    float x, y;
    ScreenCentre(run, level.m_pObjects[object], x, y);
    EXPECT_EQ(ClickLevel(run, level, x, y), eOK) << "object " << object;
    EXPECT_TRUE(level.m_pObjects[object].m_dwFlags & SCENE_OBJECT_WAITING) << "object " << object;
}
