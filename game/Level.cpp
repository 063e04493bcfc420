#include "game/Level.h"

const char16_t* const kItemKindCodes[kItemKindCount + 1] = {u"XO", u"HO", u"CO", u"BO", u"BT"};

CLevel::CLevel(SSharedInfos* sharedInfos, uint16_t levelNumber) : CScene(sharedInfos, levelNumber)
{
    m_dwKind = SCENE_KIND_LEVEL;
}

CLevel::~CLevel() = default;

RESULT CLevel::Init()
{
    return CScene::Init();
}

RESULT CLevel::Free()
{
    return CScene::Free();
}

void CLevel::Update()
{
}

void CLevel::Render()
{
}

RESULT CLevel::OnMouseDown(float, float)
{
    return eFAILED;
}

RESULT CLevel::OnMouseMove(float, float, uint32_t)
{
    return eFAILED;
}

RESULT CLevel::OnMouseUp(float, float)
{
    return eFAILED;
}

RESULT CLevel::OnClick(float, float)
{
    return eFAILED;
}

RESULT CLevel::LoadMeshes()
{
    return CScene::LoadMeshes();
}

RESULT CLevel::Unload()
{
    return CScene::Unload();
}

RESULT CLevel::SaveState(CStream* stream)
{
    return CScene::SaveState(stream);
}

RESULT CLevel::SaveCurrentState(CStream* stream)
{
    return CScene::SaveCurrentState(stream);
}

RESULT CLevel::LoadState(CStream* stream)
{
    return CScene::LoadState(stream);
}

RESULT CLevel::LoadCurrentState(CStream* stream)
{
    return CScene::LoadCurrentState(stream);
}

RESULT CLevel::ReadRaw(CStream* stream)
{
    return CScene::ReadRaw(stream);
}

uint32_t CLevel::GetZoomMode()
{
    return CScene::GetZoomMode();
}

bool CLevel::IsQuizMode()
{
    return false;
}

float CLevel::GetZoomRatio()
{
    return 0.0f;
}

float CLevel::GetToolbarSpeed()
{
    return CScene::GetToolbarSpeed();
}

bool CLevel::IsMisclickFree()
{
    return CScene::IsMisclickFree();
}

bool CLevel::HandlesDrag()
{
    return CScene::HandlesDrag();
}

bool CLevel::IsDragInverted()
{
    return CScene::IsDragInverted();
}

bool CLevel::IsHudHidden()
{
    return CScene::IsHudHidden();
}

bool CLevel::IsToolbarHidden()
{
    return CScene::IsToolbarHidden();
}

bool CLevel::IsHintPaused()
{
    return CScene::IsHintPaused();
}

bool CLevel::IsHintDisabled()
{
    return CScene::IsHintDisabled();
}

void CLevel::PreloadSounds()
{
}

RESULT CLevel::Enter(uint32_t)
{
    return eOK;
}

void CLevel::Reset()
{
}

bool CLevel::IsStartEdgeFlipped()
{
    return CScene::IsStartEdgeFlipped();
}

bool CLevel::PinsViewX()
{
    return false;
}

bool CLevel::PinsViewY()
{
    return false;
}

uint32_t CLevel::GetTutorialIndex()
{
    return 8;
}

bool CLevel::AlwaysShowTutorial()
{
    return false;
}

bool CLevel::IsStarDisabled()
{
    return true;
}

bool CLevel::IsTimedStarDisabled()
{
    return true;
}

bool CLevel::IsHintEnabled()
{
    return true;
}

RESULT CLevel::AllocParams(uint32_t)
{
    return eFAILED;
}

SLevelParam* CLevel::GetParam(uint32_t)
{
    return nullptr;
}

void CLevel::StopTimer()
{
    m_bHeld = 0;
}

void CLevel::SetFinished()
{
    m_bFinished = 1;
    m_bHeld = 1;
}

void CLevel::OnLastParamDone()
{
}

int32_t CLevel::IsBusy()
{
    return 0;
}

void CLevel::RenderDoorItems()
{
}

void CLevel::OnLeave()
{
}

int32_t CLevel::OnHintCharged()
{
    return 0;
}

void CLevel::OnHintUsed()
{
}

uint32_t CLevel::GetFirstTutorialStep()
{
    return 0;
}

uint32_t CLevel::GetLastTutorialStep()
{
    return 0;
}

bool CLevel::IsTutorialStepUsed(uint32_t)
{
    return false;
}

RESULT CLevel::BeginTutorial(const uint8_t*, uint32_t)
{
    return eFAILED;
}

bool CLevel::HasPreviousTutorialStep()
{
    return false;
}

RESULT CLevel::PreviousTutorialStep()
{
    return eFAILED;
}

bool CLevel::HasNextTutorialStep()
{
    return false;
}

RESULT CLevel::NextTutorialStep()
{
    return eFAILED;
}

void CLevel::ShowTutorialStep()
{
}

void CLevel::RenderTutorialStep()
{
}

void CLevel::RenderLevelMenu()
{
}

bool CLevel::CanPan()
{
    return false;
}

uint32_t CLevel::QueueText(int32_t stringIndex)
{
    return m_PendingTexts.Queue(stringIndex);
}

int32_t CLevel::PeekText() const
{
    return m_PendingTexts.Peek();
}

void CLevel::PopText()
{
    m_PendingTexts.Pop();
}

int32_t CLevel::GetIntroText(int32_t)
{
    return m_nIntroText;
}

void CLevel::UpdateAmbientSounds()
{
}

void CLevel::RearmAmbientSounds()
{
}

void CLevel::UpdateStars()
{
}

void CLevel::RenderStar()
{
}
