// The DirectSound 8 audio module ("DirectX Audio 8.1"): the device at 44,100 Hz, 16-bit stereo, its 3D
// listener, and sounds that each hold one whole WAV file in a secondary buffer.
#pragma once

#include "engine/media/AudioEngine.h"
#include "platform/dsound/DSound.h"

// The device block, which the shared record points to (m_pAudioData) so that sounds find the device.
struct SAudioDataDS8
{
    IDirectSound8* m_pDirectSound;
    DWORD m_dwApplyMode; // DS3D_IMMEDIATE, for listener settings
    IDirectSound3DListener* m_pListener;
    DS3DLISTENER m_ListenerParams;
};

class CAudioEngineDS8 : public CAudioEngine
{
  public:
    explicit CAudioEngineDS8(SSharedInfos* sharedInfos);
    ~CAudioEngineDS8() override;

    // Creates the device, sets the primary format and takes the listener, rolloff and Doppler off.
    // eFAILED without a sound device.
    RESULT Load(HWND window) override;
    // Deletes the sounds, then lets the device go.
    RESULT Unload() override;
    CSound* CreateSound(uint32_t flags, uint32_t stateBits) override;
    RESULT DeleteSound(CSound* sound) override;

    SAudioDataDS8* GetData() const
    {
        return m_pData;
    }

  private:
    void ReleaseDevice();

    SAudioDataDS8* m_pData;
};

// The module's create callback: a new engine for the shared record, or null when it cannot be allocated.
CEngineObject* CreateAudioEngineDS8(SSharedInfos* sharedInfos);
