#include "game/ScreenTimer.h"

#include "game/SceneModel.h"

CScreenTimer::CScreenTimer(SSharedInfos* sharedInfos, uint16_t number) : CScene(sharedInfos, number)
{
    m_dwKind = SCENE_KIND_TIMER;
}

RESULT CScreenTimer::Init()
{
    return CScene::Init();
}

RESULT CScreenTimer::Free()
{
    return CScene::Free();
}

RESULT CScreenTimer::LoadMeshes()
{
    char16_t name[260];
    if (Failed(FormatSceneModelName(*this, u"timer", u".obj.3dx", name)) || Failed(LoadObject(m_pDisplayObject, name)))
        return eFAILED;
    return CScene::LoadMeshes();
}

RESULT CScreenTimer::Unload()
{
    return UnloadSceneModels(*this);
}

RESULT CScreenTimer::SaveState(CStream* stream)
{
    return CScene::SaveState(stream);
}

RESULT CScreenTimer::LoadState(CStream* stream)
{
    return CScene::LoadState(stream);
}

RESULT CScreenTimer::ReadRaw(CStream* stream)
{
    return CScene::ReadRaw(stream);
}

void CScreenTimer::Render()
{
}

uint32_t CScreenTimer::UpdateTimer()
{
    return 0;
}

void CScreenTimer::Start(uint32_t)
{
}

void CScreenTimer::AddSeconds(uint32_t)
{
}

void CScreenTimer::Hide()
{
}
