#include "engine/media/MusicManager.h"

CMusicManager::CMusicManager(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

CMusicManager::~CMusicManager() = default;

RESULT CMusicManager::Load()
{
    return eOK;
}

RESULT CMusicManager::Unload()
{
    return eOK;
}
