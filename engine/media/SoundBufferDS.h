// A sound held whole in one static DirectSound secondary buffer, filled from a WAV file.
#pragma once

#include "engine/media/Sound.h"
#include "platform/dsound/DSound.h"

class CWaveFile;

class CSoundBufferDS : public CSound
{
  public:
    CSoundBufferDS(SSharedInfos* sharedInfos, uint32_t flags, uint32_t stateBits);
    ~CSoundBufferDS() override;

    RESULT Init() override;
    RESULT Release() override;
    void Play() override;
    void Stop() override;
    void Pause() override;
    float GetRate() override;
    void SetRate(float rate) override;
    float GetPan() override;
    void SetPan(float pan) override;
    float GetVolume() override;
    void SetVolume(float volume) override;
    bool GetLoop() override;
    void SetLoop(bool loop) override;
    bool IsPlaying() override;
    void SetPlayPosition(uint32_t bytePosition) override;
    void Rewind() override;
    void SetPosition3D(float x, float y, float z) override;
    void SetVelocity3D(float x, float y, float z) override;
    RESULT MakeFromAddress(const void* data, uint32_t size, const char16_t* name) override;
    RESULT LoadFromPacker(SPackerFile* packer) override;
    RESULT LoadFromFile(const char16_t* path, bool relative) override;

    // The secondary buffer (null while the sound has no data).
    IDirectSoundBuffer* GetBuffer() const
    {
        return m_pBuffer;
    }
    // Bytes of sound data in the buffer.
    uint32_t GetDataSize() const
    {
        return m_dwDataSize;
    }

  private:
    RESULT LoadWave(const char16_t* path);
    RESULT FillBuffer(IDirectSoundBuffer* buffer, bool loop, CWaveFile* wave);
    RESULT RestoreBuffer(IDirectSoundBuffer* buffer, bool* restored);
    bool Is3D() const
    {
        return (m_dwFlags & kSoundFlag3D) != 0;
    }

    IDirectSoundBuffer* m_pBuffer = nullptr;
    uint32_t m_dwDataSize = 0;
    IDirectSound3DBuffer* m_p3DBuffer = nullptr;
    DS3DBUFFER m_3DParams{};
    DWORD m_dw3DApplyMode = DS3D_IMMEDIATE;
    uint32_t m_dwPausedPosition = kNotPaused;
    // The volume as set: the buffer's whole hundredths of a decibel would drift at each Play's re-apply.
    float m_fVolume = 1.0f;

    static constexpr uint32_t kNotPaused = 0xFFFFFFFFu;
};
