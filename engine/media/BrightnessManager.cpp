#include "engine/media/BrightnessManager.h"

CBrightnessManager::CBrightnessManager(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

CBrightnessManager::~CBrightnessManager() = default;

RESULT CBrightnessManager::Save()
{
    SaveRamp();
    return eOK;
}

RESULT CBrightnessManager::Restore()
{
    RestoreRamp();
    return eOK;
}

RESULT CBrightnessManager::SetLevel(uint16_t level)
{
    if (level != kBrightnessKeepLevel)
        m_wLevel = level > 255 ? 255 : level;
    return 0; // no ramp applied
}

RESULT CBrightnessManager::SaveRamp()
{
    return eFAILED; // no ramp saved
}

RESULT CBrightnessManager::RestoreRamp()
{
    return eFAILED;
}
