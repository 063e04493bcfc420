// The game's sound effects: the names come from the sound list, each entry owns one sound made by the audio
// engine, and a sound's file is loaded when it is first asked for. The world makes it only when an audio
// module runs.
//
// Until the list itself is read this class keeps its fields and holds no sound.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;
class CSound;

// One entry of the sound list.
struct SSoundEntry
{
    CSound* m_pSound;
    uint32_t m_dwState; // 0 not loaded, 1 asked for since the last sweep, 2 not asked for since then
};

class CSoundsManager : public CEngineObject
{
  public:
    explicit CSoundsManager(SSharedInfos* sharedInfos);
    ~CSoundsManager() override;

    // Nothing; 0.
    virtual RESULT Load();
    // Stops every sound and frees the tables; 0.
    virtual RESULT Unload();

    SSharedInfos* m_pSharedInfos;
    SSoundEntry* m_pSounds = nullptr;
    char16_t* m_pNames = nullptr;
    uint16_t* m_pNameOffsets = nullptr;
    uint16_t m_nSounds = 0;
    float m_fVolume = 1.0f;
};
