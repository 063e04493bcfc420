#include "engine/media/Screenshot.h"

CScreenshot::CScreenshot(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

CScreenshot::~CScreenshot() = default;

RESULT CScreenshot::Load()
{
    return eOK;
}

RESULT CScreenshot::Unload()
{
    return eOK;
}

void CScreenshot::Update()
{
}

void CScreenshot::Render()
{
}

RESULT CScreenshot::Load(uint32_t loadArgument)
{
    m_dwLoadArgument = loadArgument;
    return eOK;
}
