#include "engine/media/AudioEngineDS8.h"

#include "engine/core/SharedInfos.h"
#include "engine/media/SoundBufferDS.h"

#include <new>

CAudioEngineDS8::CAudioEngineDS8(SSharedInfos* sharedInfos)
    : CAudioEngine(sharedInfos), m_pData(new (std::nothrow) SAudioDataDS8{})
{
    if (m_pData && m_pSharedInfos)
        m_pSharedInfos->m_pAudioData = m_pData;
}

CAudioEngineDS8::~CAudioEngineDS8()
{
    DeleteAllSounds();
    ReleaseDevice();
    if (m_pSharedInfos && m_pSharedInfos->m_pAudioData == m_pData)
        m_pSharedInfos->m_pAudioData = nullptr;
    delete m_pData;
}

void CAudioEngineDS8::ReleaseDevice()
{
    if (!m_pData)
        return;
    if (m_pData->m_pListener)
    {
        m_pData->m_pListener->Release();
        m_pData->m_pListener = nullptr;
    }
    if (m_pData->m_pDirectSound)
    {
        m_pData->m_pDirectSound->Release();
        m_pData->m_pDirectSound = nullptr;
    }
}

RESULT CAudioEngineDS8::Load(HWND window)
{
    if (!m_pData)
        return eFAILED;
    ReleaseDevice();

    if (FAILED(DirectSoundCreate8(nullptr, &m_pData->m_pDirectSound, nullptr)))
        return eFAILED;
    IDirectSound8* ds = m_pData->m_pDirectSound;
    if (FAILED(ds->SetCooperativeLevel(window, DSSCL_PRIORITY)))
        return eFAILED;

    // The primary format: what every secondary buffer is mixed into.
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(DSBUFFERDESC);
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    if (FAILED(ds->CreateSoundBuffer(&desc, &primary, nullptr)))
        return eFAILED;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 176400;
    const HRESULT formatResult = primary->SetFormat(&format);
    primary->Release();
    if (FAILED(formatResult))
        return eFAILED;

    // The listener lives on a primary buffer made with 3D control.
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    primary = nullptr;
    if (FAILED(ds->CreateSoundBuffer(&desc, &primary, nullptr)))
        return eFAILED;
    const HRESULT listenerResult =
        primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&m_pData->m_pListener));
    primary->Release();
    if (FAILED(listenerResult))
        return eFAILED;

    // Distance and motion never change what is heard.
    m_pData->m_dwApplyMode = DS3D_IMMEDIATE;
    m_pData->m_ListenerParams.dwSize = sizeof(DS3DLISTENER);
    m_pData->m_pListener->GetAllParameters(&m_pData->m_ListenerParams);
    m_pData->m_ListenerParams.flRolloffFactor = 0.0f;
    m_pData->m_ListenerParams.flDopplerFactor = 0.0f;
    m_pData->m_pListener->SetAllParameters(&m_pData->m_ListenerParams, DS3D_IMMEDIATE);
    return eOK;
}

RESULT CAudioEngineDS8::Unload()
{
    if (Failed(CAudioEngine::Unload()))
        return eFAILED;
    ReleaseDevice();
    return eOK;
}

CSound* CAudioEngineDS8::CreateSound(uint32_t flags, uint32_t stateBits)
{
    CSoundBufferDS* sound = new (std::nothrow) CSoundBufferDS(m_pSharedInfos, flags, stateBits);
    if (!sound)
        return nullptr;
    // Not listed yet, so a failure is undone here rather than through DeleteSound.
    if (Failed(sound->Init()) || Failed(m_listSounds.AddTailRef(reinterpret_cast<uintptr_t>(sound), flags & 1)))
    {
        sound->Release();
        delete sound;
        return nullptr;
    }
    return sound;
}

RESULT CAudioEngineDS8::DeleteSound(CSound* sound)
{
    if (!sound)
        return eFAILED;
    if (m_listSounds.ReleaseByValue(reinterpret_cast<uintptr_t>(sound), false) != eOK)
        return eOK; // still referenced elsewhere, or not ours
    const RESULT result = sound->Release();
    delete sound;
    return result;
}

CEngineObject* CreateAudioEngineDS8(SSharedInfos* sharedInfos)
{
    return new (std::nothrow) CAudioEngineDS8(sharedInfos);
}
