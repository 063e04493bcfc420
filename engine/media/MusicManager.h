// The one looping music, switched on and off with its volume. The world makes it only when an audio module
// runs; the music is made and loaded at Load and starts with the first volume that is not 0.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;
class CAudioEngine;
class CSound;

class CMusicManager : public CEngineObject
{
  public:
    explicit CMusicManager(SSharedInfos* sharedInfos);
    ~CMusicManager() override;
    CMusicManager(const CMusicManager&) = delete;
    CMusicManager& operator=(const CMusicManager&) = delete;

    // Makes the looping music sound and loads the loose file MUSIC MUSIC_FILE_NAME of the data folder; the
    // music does not start. eFAILED without an audio module or when the sound cannot be made or loaded (a
    // sound that was made stays).
    virtual RESULT Load();
    // Deletes the music sound; 0.
    virtual RESULT Unload();

    // Stores the volume (unless it is -1.0) and gives it to the music. A volume of 0 stops the music (0 is
    // 20 dB down, not silence), whatever stop says; any other volume starts it when it is not playing.
    void SetVolume(float volume, uint8_t stop);

    SSharedInfos* m_pSharedInfos;
    CSound* m_pSound = nullptr; // null until Load
    float m_fVolume = 1.0f;     // 0 to 1

  private:
    CAudioEngine* Audio() const;
};
