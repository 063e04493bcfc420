/*
 * Creates scene objects from a numeric kind code behind a replaceable function pointer.
 * CreateScene calls through that pointer, which starts at CreateGameScene and can be switched by
 * SetSceneFactory; the switch then holds for later calls anywhere in the process. The new object
 * goes straight to the caller, as nothing here keeps or deletes it.
 */
#include "game/SceneFactory.h"

#include "engine/3d/SceneBase.h"
#include "game/LevelHiddenObjects.h"
#include "game/LevelJigsaw.h"
#include "game/LevelMatch3.h"
#include "game/LevelShoot.h"
#include "game/LevelSliding.h"
#include "game/ScreenLabels.h"
#include "game/ScreenTimer.h"
#include "game/TooltipFindAll.h"
#include "game/TooltipUseItems.h"

#include <new>

namespace
{
PFN_CREATE_SCENE g_pfCreateScene = CreateGameScene;
} // namespace

CScene* CreateGameScene(SSharedInfos* sharedInfos, uint32_t kind, uint16_t number)
{
    // A new kind needs its own case here, as any other code falls to the default and yields null;
    // the caller cannot tell that null from a failed allocation.
    switch (kind)
    {
    case SCENE_KIND_LEVEL_HIDDEN_OBJECTS:
        return new (std::nothrow) CLevelHiddenObjects(sharedInfos, number);
    case SCENE_KIND_LEVEL_JIGSAW:
        return new (std::nothrow) CLevelJigsaw(sharedInfos, number);
    case SCENE_KIND_LEVEL_SHOOT:
        return new (std::nothrow) CLevelShoot(sharedInfos, number);
    case SCENE_KIND_LEVEL_SLIDING:
        return new (std::nothrow) CLevelSliding(sharedInfos, number);
    case SCENE_KIND_LEVEL_MATCH3:
        return new (std::nothrow) CLevelMatch3(sharedInfos, number);
    case SCENE_KIND_CLOSE_UP_FIND_ALL:
        return new (std::nothrow) CTooltipFindAll(sharedInfos, number);
    case SCENE_KIND_CLOSE_UP_USE_ITEMS:
        return new (std::nothrow) CTooltipUseItems(sharedInfos, number);
    case SCENE_KIND_TIMER:
        return new (std::nothrow) CScreenTimer(sharedInfos, number);
    case SCENE_KIND_LABELS:
        return new (std::nothrow) CScreenLabels(sharedInfos, number);
    default:
        return nullptr;
    }
}

CScene* CreateScene(SSharedInfos* sharedInfos, uint32_t kind, uint16_t number)
{
    return g_pfCreateScene(sharedInfos, kind, number);
}

void game_test::SetSceneFactory(PFN_CREATE_SCENE factory)
{
    g_pfCreateScene = factory ? factory : CreateGameScene;
}
