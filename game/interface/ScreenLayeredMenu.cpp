#include "game/interface/ScreenLayeredMenu.h"

CScreenLayeredMenu::CScreenLayeredMenu(SSharedInfos* sharedInfos, uint16_t index) : CScene(sharedInfos, index)
{
    m_dwKind = SCENE_KIND_LAYERED_MENU;
}

RESULT CScreenLayeredMenu::ReadRaw(CStream* stream)
{
    return CScene::ReadRaw(stream);
}

RESULT CScreenLayeredMenu::LoadMeshes()
{
    return CScene::LoadMeshes();
}

RESULT CScreenLayeredMenu::Unload()
{
    return CScene::Unload();
}

void CScreenLayeredMenu::ResetAnimation()
{
    m_fProgress = 0.0f;
}

uint32_t CScreenLayeredMenu::StepSlow()
{
    return 1;
}

uint32_t CScreenLayeredMenu::StepFast()
{
    return 1;
}

void CScreenLayeredMenu::EaseIn()
{
}

void CScreenLayeredMenu::EaseOut()
{
}

void CScreenLayeredMenu::RenderSlide()
{
}

void CScreenLayeredMenu::RenderFromCamera(uint8_t, uint8_t)
{
}
