// The audio module interface: the engine's list of sounds, and the sounds made and deleted through it.
// The world creates the module chosen at start-up, loads it with the main window, and unloads and deletes
// it at shutdown (or at once when its Load fails).
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/List.h"
#include "engine/core/ResultCodes.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

struct SSharedInfos;
class CSound;

class CAudioEngine : public CEngineObject
{
  public:
    explicit CAudioEngine(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
    {
    }
    CAudioEngine(const CAudioEngine&) = delete;
    CAudioEngine& operator=(const CAudioEngine&) = delete;
    // Deletes the sounds that are still listed.
    ~CAudioEngine() override;

    // Starts the sound device for the window; the base has no device and succeeds.
    virtual RESULT Load(HWND window);
    // Releases and deletes every sound in the list. 0.
    virtual RESULT Unload();
    // A new sound without data, listed with one reference; null when it cannot be made.
    virtual CSound* CreateSound(uint32_t flags, uint32_t stateBits) = 0;
    // Drops one reference; the last one releases and deletes the sound (the release result). A sound still
    // referenced, or not listed, stays (0); a null sound fails.
    virtual RESULT DeleteSound(CSound* sound) = 0;

  protected:
    void DeleteAllSounds();

    SSharedInfos* m_pSharedInfos;
    CRefList m_listSounds; // sound pointers, the data word being the sound's flags bit 0
};
