// The interface of one sound made by the audio engine. Users make it with CAudioEngine::CreateSound, load a
// file into it, then set its volume and loop and play and stop it; Release frees the data and keeps the
// object, so the same sound can be loaded again later.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>
#include <string>

struct SSharedInfos;
struct SPackerFile;

// Creation flags.
constexpr uint32_t kSoundFlagMusic = 0x2; // the sounds managers' volume setters leave it alone
constexpr uint32_t kSoundFlag3D = 0x4;    // positioned in 3D (mono files only)
// State bits.
constexpr uint32_t kSoundStateLoop = 0x1;

class CSound : public CEngineObject
{
  public:
    CSound(SSharedInfos* sharedInfos, uint32_t flags, uint32_t stateBits)
        : m_pSharedInfos(sharedInfos), m_dwFlags(flags), m_dwStateBits(stateBits)
    {
    }

    // Prepares a new sound; 0 or a failure.
    virtual RESULT Init() = 0;
    // Frees the sound's data and device interfaces; the object stays usable.
    virtual RESULT Release() = 0;
    // Plays from the paused position, or from the start.
    virtual void Play() = 0;
    // Stops; the next Play starts from the beginning.
    virtual void Stop() = 0;
    // Stops and remembers where, for the next Play.
    virtual void Pause() = 0;
    // The playing rate relative to 44,100 Hz.
    virtual float GetRate() = 0;
    virtual void SetRate(float rate) = 0;
    // -1 (left) to 1 (right); 2D sounds only.
    virtual float GetPan() = 0;
    virtual void SetPan(float pan) = 0;
    // 0 to 1: 1 is full level, 0 is 20 dB down (not silence).
    virtual float GetVolume() = 0;
    virtual void SetVolume(float volume) = 0;
    // The loop bit of the state.
    virtual bool GetLoop() = 0;
    // Takes effect at once on a sound that is playing, without restarting it.
    virtual void SetLoop(bool loop) = 0;
    // False for a sound without data.
    virtual bool IsPlaying() = 0;
    // The play position in bytes of sound data.
    virtual void SetPlayPosition(uint32_t bytePosition) = 0;
    // Back to the first byte.
    virtual void Rewind() = 0;
    // A 2D sound takes x as its pan; a 3D sound moves there.
    virtual void SetPosition3D(float x, float y, float z) = 0;
    // 3D sounds only.
    virtual void SetVelocity3D(float x, float y, float z) = 0;
    // Sounds come from files on this build: the memory and packer loaders only keep the name and fail.
    virtual RESULT MakeFromAddress(const void* data, uint32_t size, const char16_t* name);
    virtual RESULT LoadFromPacker(SPackerFile* packer);
    // Loads a WAV file; the name kept is the path after the resource prefix (the whole path in the game),
    // or the file name when there is no resource mode yet.
    virtual RESULT LoadFromFile(const char16_t* path, bool relative);

    uint32_t GetFlags() const
    {
        return m_dwFlags;
    }
    uint32_t GetStateBits() const
    {
        return m_dwStateBits;
    }
    const std::u16string& GetName() const
    {
        return m_Name;
    }

  protected:
    // The name rules of the three loaders.
    void KeepFileName(const char16_t* name);
    void KeepPathName(const char16_t* path, bool relative);

    SSharedInfos* m_pSharedInfos;
    uint32_t m_dwFlags;
    uint32_t m_dwStateBits;
    std::u16string m_Name;
};
