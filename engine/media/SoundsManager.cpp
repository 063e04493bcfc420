#include "engine/media/SoundsManager.h"

CSoundsManager::CSoundsManager(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

CSoundsManager::~CSoundsManager()
{
    Unload();
}

RESULT CSoundsManager::Load()
{
    return eOK;
}

RESULT CSoundsManager::Unload()
{
    delete[] m_pSounds;
    m_pSounds = nullptr;
    delete[] m_pNames;
    m_pNames = nullptr;
    delete[] m_pNameOffsets;
    m_pNameOffsets = nullptr;
    m_nSounds = 0;
    return eOK;
}
