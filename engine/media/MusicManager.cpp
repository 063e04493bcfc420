#include "engine/media/MusicManager.h"

#include "engine/core/Log.h"
#include "engine/core/Param.h"
#include "engine/core/SharedInfos.h"
#include "base/Text.h"
#include "engine/world/World.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/Sound.h"

CMusicManager::CMusicManager(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

// The sound belongs to the audio engine, which deletes what is left at its own Unload.
CMusicManager::~CMusicManager() = default;

CAudioEngine* CMusicManager::Audio() const
{
    return WorldAudio(m_pSharedInfos);
}

RESULT CMusicManager::Load()
{
    CAudioEngine* audio = Audio();
    if (!audio)
        return eFAILED;
    if (m_pSound)
        audio->DeleteSound(m_pSound);
    m_pSound = audio->CreateSound(kSoundFlagMusic, 0);
    if (!m_pSound)
        return eFAILED;
    m_pSound->SetLoop(true);
    char16_t path[kMaxPathChars] = {};
    const char16_t* dataFolder = m_pSharedInfos->m_szDataFolder;
    if (const CParam* param = m_pSharedInfos->m_pGameParam)
        param->GetPath(u"MUSIC", u"MUSIC_FILE_NAME", u"music.wav", path, kMaxPathChars, dataFolder);
    else
        FormatText(path, u"%s%s", dataFolder, u"music.wav");
    if (Failed(m_pSound->LoadFromFile(path, false)))
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 0, u"# CMusicManager::Load failed! (\"%s\")\n", path);
        return eFAILED;
    }
    m_pSound->SetVolume(m_fVolume);
    return eOK;
}

RESULT CMusicManager::Unload()
{
    if (CAudioEngine* audio = Audio(); audio && m_pSound)
        audio->DeleteSound(m_pSound);
    m_pSound = nullptr;
    return eOK;
}

void CMusicManager::SetVolume(float volume, uint8_t /*stop*/)
{
    if (volume != -1.0f)
        m_fVolume = volume;
    if (!Audio() || !m_pSound)
        return;
    m_pSound->SetVolume(m_fVolume);
    if (m_fVolume == 0.0f)
    {
        if (m_pSound->IsPlaying())
            m_pSound->Stop();
        return;
    }
    if (!m_pSound->IsPlaying())
        m_pSound->Play();
}
