#include "game/ScreenLabels.h"

#include "game/SceneModel.h"

CScreenLabels::CScreenLabels(SSharedInfos* sharedInfos, uint16_t number) : CScene(sharedInfos, number)
{
    m_dwKind = SCENE_KIND_LABELS;
}

RESULT CScreenLabels::Init()
{
    return CScene::Init();
}

RESULT CScreenLabels::Free()
{
    return CScene::Free();
}

RESULT CScreenLabels::LoadMeshes()
{
    char16_t name[260];
    if (Failed(FormatSceneModelName(*this, u"labels", u".obj.3dx", name)) || Failed(LoadObject(m_pDisplayObject, name)))
        return eFAILED;
    return CScene::LoadMeshes();
}

RESULT CScreenLabels::Unload()
{
    return UnloadSceneModels(*this);
}

RESULT CScreenLabels::SaveState(CStream* stream)
{
    return CScene::SaveState(stream);
}

RESULT CScreenLabels::SaveCurrentState(CStream* stream)
{
    return CScene::SaveCurrentState(stream);
}

RESULT CScreenLabels::LoadState(CStream* stream)
{
    return CScene::LoadState(stream);
}

RESULT CScreenLabels::LoadCurrentState(CStream* stream)
{
    return CScene::LoadCurrentState(stream);
}

RESULT CScreenLabels::ReadRaw(CStream* stream)
{
    return CScene::ReadRaw(stream);
}

uint32_t CScreenLabels::GetLabelCount()
{
    return 0;
}

int32_t CScreenLabels::GetLabelSide(uint32_t)
{
    return 0;
}

uint16_t CScreenLabels::GetLabelWidth(uint32_t)
{
    return 0;
}

void CScreenLabels::GetLabelPosition(uint32_t, float* position)
{
    if (position)
        position[0] = position[1] = position[2] = 0.0f;
}

void CScreenLabels::RenderLabel(uint32_t, float)
{
}
