// The game's sound effects: the names come from the sound list (a string table of file names relative to
// the data folder), each entry owns one sound made by the audio engine, and a sound's file is loaded only
// when it is first asked for. A sweep at each change of screen releases the sounds the new screen did not
// ask for. The world makes it only when an audio module runs; without one every operation does nothing or
// fails.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;
class CAudioEngine;
class CSound;

// The states of a list entry.
enum ESoundState : uint32_t
{
    SOUND_NOT_LOADED = 0,
    SOUND_ASKED = 1,       // loaded, and asked for since the last sweep
    SOUND_NOT_ASKED = 2,   // loaded, and not asked for since the last sweep
    SOUND_ASKED_AGAIN = 3, // loaded, and marked in use again by its player (the doors); swept as SOUND_ASKED
};

// One entry of the sound list.
struct SSoundEntry
{
    CSound* m_pSound;
    uint32_t m_dwState; // ESoundState
};

class CSoundsManager : public CEngineObject
{
  public:
    explicit CSoundsManager(SSharedInfos* sharedInfos);
    // Frees the tables; the sounds belong to the audio engine.
    ~CSoundsManager() override;
    CSoundsManager(const CSoundsManager&) = delete;
    CSoundsManager& operator=(const CSoundsManager&) = delete;

    // Nothing; 0.
    virtual RESULT Load();
    // Stops every sound and frees the tables (the audio engine deletes the sounds); 0.
    virtual RESULT Unload();

    // Reads the sound list "_sounds.ascii.ucs2.raw" of folder and makes one unloaded sound per entry.
    // eFAILED without an audio module, for a missing or refused list, or when a sound cannot be made (the
    // entries made so far stay).
    RESULT OnRawSounds(const char16_t* folder);
    // Makes sure the sound of entry index is loaded with that loop setting and the current volume, and marks
    // it asked for. The caller plays it. eFAILED without an audio module, for an index beyond the list, or
    // when its file is missing (the entry stays, unloaded, and a later call tries again).
    RESULT AddSound(uint16_t index, uint8_t loop);
    // Plays the sound of entry index (entry 0 for an index beyond the list) when the volume is not 0;
    // nothing with an empty list.
    void PlaySound(uint32_t index);
    // The sound a list index plays: its entry's, entry 0's for an index at or beyond the count; null when
    // the list is empty. For the callers that play list sounds themselves.
    CSound* ListedSound(uint32_t index) const;
    // Releases the sounds not asked for since the last sweep; the ones asked for wait for the next.
    void SweepSounds();
    // Stores the volume (unless it is -1.0) and gives it to the loaded sounds not asked for since the last
    // sweep; ApplyVolume gives a volume without storing it (fades).
    void SetVolume(float volume);
    void ApplyVolume(float volume);

    // The file name of entry index, relative to the data folder; null beyond the list.
    const char16_t* GetName(uint32_t index) const;

    SSharedInfos* m_pSharedInfos;
    SSoundEntry* m_pSounds = nullptr;
    char16_t* m_pNames = nullptr;       // the sound list's text
    uint16_t* m_pNameOffsets = nullptr; // one per entry
    uint16_t m_nSounds = 0;
    float m_fVolume = 1.0f; // 0 to 1

  private:
    CAudioEngine* Audio() const;
    // Frees the tables without touching the sounds.
    void FreeTables();
};
