#include "engine/media/AudioEngine.h"

#include "engine/core/Log.h"
#include "engine/core/SharedInfos.h"
#include "engine/media/Sound.h"

CAudioEngine::~CAudioEngine()
{
    DeleteAllSounds();
}

RESULT CAudioEngine::Load(HWND)
{
    return eOK;
}

void CAudioEngine::DeleteAllSounds()
{
    for (uintptr_t value = m_listSounds.GetFirst(); value; value = m_listSounds.RemoveCurrent())
    {
        CSound* sound = reinterpret_cast<CSound*>(value);
        sound->Release();
        delete sound;
    }
}

RESULT CAudioEngine::Unload()
{
    DeleteAllSounds();
    if (m_listSounds.GetFirst())
        LogMessage(m_pSharedInfos ? m_pSharedInfos->m_szLogPath : nullptr, 0,
                   u"# C3DEngine::m_plistObjects detected memory leaks !\n");
    return eOK;
}
