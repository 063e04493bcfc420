#include "engine/media/StringsManager.h"

CStringsManager::CStringsManager(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

CStringsManager::~CStringsManager()
{
    Unload();
}

RESULT CStringsManager::Load()
{
    return eOK;
}

RESULT CStringsManager::Unload()
{
    delete[] m_pText;
    m_pText = nullptr;
    delete[] m_pOffsets;
    m_pOffsets = nullptr;
    m_nStrings = m_nCommonStrings = 0;
    return eOK;
}
