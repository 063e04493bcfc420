/*
 * Builds model entry names from the managed world's application name and releases a scene's two
 * model objects.
 */
#include "game/SceneModel.h"

#include "base/FormatText.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/Scene.h"
#include "engine/core/SharedInfos.h"
#include "engine/world/ManagedWorld.h"

RESULT FormatSceneModelName(const CScene& scene, const char16_t* part, const char16_t* suffix, char16_t* out)
{
    const auto* world = dynamic_cast<const CManagedWorld*>(scene.m_pSharedInfos->m_pWorld);
    if (!world)
        return eFAILED;
    const int n = FormatText(out, 260, u"%s_%s_%d%s", world->m_szApplicationName, part,
                             static_cast<int32_t>(scene.m_wSceneNumber), suffix);
    // The longest name accepted is 258 units; a count of 0, a negative one and 259 or more are
    // refused.
    return n > 0 && n < 259 ? eOK : eFAILED;
}

RESULT UnloadSceneModels(CScene& scene)
{
    // The qualified call bypasses virtual dispatch: Unload overrides such as the timer's call this
    // function, so a virtual call would recurse without end.
    scene.CScene::Unload();
    for (C3DObject* object : {scene.m_pDisplayObject, scene.m_pCollisionObject})
        if (object)
            object->Release();
    return eOK;
}
