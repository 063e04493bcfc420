#include "game/Tooltip.h"

CTooltip::CTooltip(SSharedInfos* sharedInfos, uint16_t number) : CScene(sharedInfos, number)
{
    m_dwKind = SCENE_KIND_CLOSE_UP;
}

RESULT CTooltip::Init()
{
    return CScene::Init();
}

RESULT CTooltip::Free()
{
    return CScene::Free();
}

RESULT CTooltip::OnClick(float, float)
{
    return eFAILED;
}

RESULT CTooltip::SaveState(CStream* stream)
{
    return CScene::SaveState(stream);
}

RESULT CTooltip::SaveCurrentState(CStream* stream)
{
    return CScene::SaveCurrentState(stream);
}

RESULT CTooltip::LoadState(CStream* stream)
{
    return CScene::LoadState(stream);
}

RESULT CTooltip::LoadCurrentState(CStream* stream)
{
    return CScene::LoadCurrentState(stream);
}

RESULT CTooltip::ReadRaw(CStream* stream)
{
    return CScene::ReadRaw(stream);
}

void CTooltip::PreloadSounds()
{
}

bool CTooltip::ApplyFlagChanges(uint32_t, uint32_t)
{
    return false;
}

bool CTooltip::IsOpen()
{
    return m_dwState == CLOSE_UP_OPEN || m_dwState == CLOSE_UP_OPENING;
}

bool CTooltip::CheckAllFound()
{
    return false;
}

bool CTooltip::Open(int32_t)
{
    return false;
}

int32_t CTooltip::StartObject(uint32_t, uint32_t, uint8_t)
{
    return -1;
}

void CTooltip::ShowHint()
{
}

void CTooltip::RenderPreview(uint8_t)
{
}

void CTooltip::Close()
{
    if (IsOpen())
        m_dwState = CLOSE_UP_CLOSING;
}

int32_t CTooltip::UpdateCloseUp()
{
    return 0;
}

void CTooltip::RenderCloseUp()
{
}

RESULT CTooltip::OnClickClosed(float, float)
{
    return eFAILED;
}

uint32_t CTooltip::QueueText(int32_t stringIndex)
{
    return m_PendingTexts.Queue(stringIndex);
}

int32_t CTooltip::PeekText() const
{
    return m_PendingTexts.Peek();
}

void CTooltip::PopText()
{
    m_PendingTexts.Pop();
}
