// What the in-process tests on the sample data share: a level entered as the world enters it, and clicks
// offered as the pointer's release offers them.
#pragma once

#include "tests/support/GameFixture.h"

#include "engine/core/3DMath.h"
#include "engine/core/GameState.h"
#include "game/LevelHiddenObjects.h"
#include "game/Tooltip.h"
#include "game/interface/Toolbar.h"

#include <gtest/gtest.h>

#include <vector>

namespace sample_play
{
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

// The release the pointer code hands to the level: the press and the mouse point of the shared record at
// (x, y), then the level's OnClick there.
inline RESULT ClickLevel(CGameRun& run, CLevel& level, float x, float y)
{
    SSharedInfos& si = run.Infos();
    si.m_fMousePressX = si.m_fMouseX = x;
    si.m_fMousePressY = si.m_fMouseY = y;
    return level.OnClick(x, y);
}

// Where object i's centre is on screen: through the level view the camera leaves.
inline void ScreenCentre(CGameRun& run, const SSceneObject& object, float& x, float& y)
{
    float at[3];
    run.Infos().m_p3DMath->Vec3TransformCoord(at, object.m_vCentre, run.Infos().m_pGameState->m_matLevelView);
    x = at[0];
    y = at[1];
}

// A find of the first entry of the toolbar: its object clicked at its centre, which takes it.
inline void FindFirstEntry(CGameRun& run, CLevelHiddenObjects& level)
{
    const std::vector<SToolbarEntry>& entries = run.World().m_pToolbar->m_Entries;
    if (entries.empty())
        return;
    const uint32_t object = entries.front().m_wGroup;
    float x, y;
    ScreenCentre(run, level.m_pObjects[object], x, y);
    EXPECT_EQ(ClickLevel(run, level, x, y), eOK) << "object " << object;
    EXPECT_TRUE(level.m_pObjects[object].m_dwFlags & SCENE_OBJECT_WAITING) << "object " << object;
}

} // namespace sample_play
