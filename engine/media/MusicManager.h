// The one looping music, switched on and off with its volume. The world makes it only when an audio module
// runs.
//
// Until the music itself is loaded this class keeps its fields and plays nothing.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

struct SSharedInfos;
class CSound;

class CMusicManager : public CEngineObject
{
  public:
    explicit CMusicManager(SSharedInfos* sharedInfos);
    ~CMusicManager() override;

    // Makes the music sound and loads its file (MUSIC MUSIC_FILE_NAME); the music does not start.
    virtual RESULT Load();
    // Deletes the music sound; 0.
    virtual RESULT Unload();

    SSharedInfos* m_pSharedInfos;
    CSound* m_pSound = nullptr;
    float m_fVolume = 1.0f;
};
