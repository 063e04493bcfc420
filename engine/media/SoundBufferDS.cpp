#include "engine/media/SoundBufferDS.h"

#include "base/FloatConv.h"
#include "engine/core/SharedInfos.h"
#include "engine/media/AudioEngineDS8.h"
#include "engine/media/WaveFile.h"
#include "platform/win32/Kernel.h"

#include <cstring>
#include <memory>
#include <new>

namespace
{
constexpr double kRateBase = 44100.0; // rates are relative to the device rate
// A buffer that stays lost is given up after this many 10 ms waits (about a second).
constexpr int kMaxRestoreTries = 100;

float Clamp(float v, float lo, float hi)
{
    if (!(v >= lo)) // NaN too
        return lo;
    return v > hi ? hi : v;
}
} // namespace

CSoundBufferDS::CSoundBufferDS(SSharedInfos* sharedInfos, uint32_t flags, uint32_t stateBits)
    : CSound(sharedInfos, flags, stateBits)
{
}

CSoundBufferDS::~CSoundBufferDS()
{
    Release();
}

RESULT CSoundBufferDS::Init()
{
    return eOK;
}

RESULT CSoundBufferDS::Release()
{
    if (m_p3DBuffer)
    {
        m_p3DBuffer->Release();
        m_p3DBuffer = nullptr;
    }
    if (m_pBuffer)
    {
        m_pBuffer->Release();
        m_pBuffer = nullptr;
    }
    m_dwDataSize = 0;
    m_dwPausedPosition = kNotPaused;
    return eOK;
}

void CSoundBufferDS::Play()
{
    if (!m_pBuffer)
        return;
    m_pBuffer->SetCurrentPosition(m_dwPausedPosition != kNotPaused ? m_dwPausedPosition : 0);
    SetVolume(m_fVolume);
    m_pBuffer->Play(0, 0, GetLoop() ? DSBPLAY_LOOPING : 0);
    m_dwPausedPosition = kNotPaused;
}

void CSoundBufferDS::Stop()
{
    if (!m_pBuffer)
        return;
    m_pBuffer->Stop();
    m_dwPausedPosition = kNotPaused;
}

void CSoundBufferDS::Pause()
{
    if (!m_pBuffer || m_dwPausedPosition != kNotPaused)
        return;
    DWORD play = 0;
    m_pBuffer->GetCurrentPosition(&play, nullptr);
    m_dwPausedPosition = play;
    m_pBuffer->Stop();
}

float CSoundBufferDS::GetRate()
{
    DWORD frequency = 0;
    if (m_pBuffer)
        m_pBuffer->GetFrequency(&frequency);
    return float(frequency / kRateBase);
}

void CSoundBufferDS::SetRate(float rate)
{
    // Out-of-range rates (negative ones included) give a frequency the buffer refuses.
    if (m_pBuffer)
        m_pBuffer->SetFrequency(DWORD(FloatToIntClamp<LONG>(double(rate) * kRateBase)));
}

float CSoundBufferDS::GetPan()
{
    if (Is3D() || !m_pBuffer)
        return 0.0f;
    LONG pan = 0;
    m_pBuffer->GetPan(&pan);
    return float(pan) * 0.0001f;
}

void CSoundBufferDS::SetPan(float pan)
{
    if (Is3D() || !m_pBuffer)
        return;
    m_pBuffer->SetPan(FloatToIntClamp<LONG>(double(Clamp(pan, -1.0f, 1.0f)) * 10000.0));
}

float CSoundBufferDS::GetVolume()
{
    return m_fVolume;
}

void CSoundBufferDS::SetVolume(float volume)
{
    if (!m_pBuffer)
        return;
    // 1.0 is 0 dB and 0.0 is -20 dB: a quiet sound, never a silent one.
    m_fVolume = Clamp(volume, 0.0f, 1.0f);
    m_pBuffer->SetVolume(FloatToIntClamp<LONG>((1.0 - double(m_fVolume)) * -2000.0));
}

bool CSoundBufferDS::GetLoop()
{
    return (m_dwStateBits & kSoundStateLoop) != 0;
}

void CSoundBufferDS::SetLoop(bool loop)
{
    if (loop)
        m_dwStateBits |= kSoundStateLoop;
    else
        m_dwStateBits &= ~kSoundStateLoop;
    // Playing again only changes the looping flag of a buffer that plays.
    if (IsPlaying())
        m_pBuffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
}

bool CSoundBufferDS::IsPlaying()
{
    if (!m_pBuffer)
        return false;
    DWORD status = 0;
    if (FAILED(m_pBuffer->GetStatus(&status)))
        return false;
    return (status & DSBSTATUS_PLAYING) != 0;
}

void CSoundBufferDS::SetPlayPosition(uint32_t bytePosition)
{
    if (m_pBuffer)
        m_pBuffer->SetCurrentPosition(bytePosition);
}

void CSoundBufferDS::Rewind()
{
    if (m_pBuffer)
        m_pBuffer->SetCurrentPosition(0);
}

void CSoundBufferDS::SetPosition3D(float x, float y, float z)
{
    if (!Is3D())
    {
        SetPan(x);
        return;
    }
    if (!m_p3DBuffer)
        return;
    m_3DParams.vPosition = {x, y, z};
    m_p3DBuffer->SetAllParameters(&m_3DParams, m_dw3DApplyMode);
}

void CSoundBufferDS::SetVelocity3D(float x, float y, float z)
{
    if (!Is3D() || !m_p3DBuffer)
        return;
    m_3DParams.vVelocity = {x, y, z};
    m_p3DBuffer->SetAllParameters(&m_3DParams, m_dw3DApplyMode);
}

RESULT CSoundBufferDS::MakeFromAddress(const void* data, uint32_t size, const char16_t* name)
{
    Release();
    return CSound::MakeFromAddress(data, size, name);
}

RESULT CSoundBufferDS::LoadFromPacker(SPackerFile* packer)
{
    Release();
    return CSound::LoadFromPacker(packer);
}

RESULT CSoundBufferDS::LoadFromFile(const char16_t* path, bool relative)
{
    Release();
    KeepPathName(path, relative);
    const RESULT result = LoadWave(path);
    if (Failed(result))
        Release(); // a sound that did not load keeps no half-filled buffer
    return result;
}

RESULT CSoundBufferDS::LoadWave(const char16_t* path)
{
    const SAudioDataDS8* device =
        m_pSharedInfos ? static_cast<const SAudioDataDS8*>(m_pSharedInfos->m_pAudioData) : nullptr;
    if (!path || !device || !device->m_pDirectSound)
        return eFAILED;

    const DWORD flags = Is3D() ? (DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME)
                               : (DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME);
    std::unique_ptr<CWaveFile> wave(new (std::nothrow) CWaveFile(m_pSharedInfos));
    if (!wave || Failed(wave->Open(path)))
        return eFAILED;
    WAVEFORMATEX format = *wave->GetFormat();
    if (Is3D() && (format.wFormatTag != WAVE_FORMAT_PCM || format.nChannels != 1))
        return eFAILED;
    m_dwDataSize = wave->GetSize();

    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(DSBUFFERDESC);
    desc.dwFlags = flags;
    desc.dwBufferBytes = m_dwDataSize;
    desc.lpwfxFormat = &format;
    desc.guid3DAlgorithm = Is3D() ? DS3DALG_NO_VIRTUALIZATION : DS3DALG_DEFAULT;
    if (FAILED(device->m_pDirectSound->CreateSoundBuffer(&desc, &m_pBuffer, nullptr)))
    {
        m_pBuffer = nullptr;
        return eFAILED;
    }
    if (Failed(FillBuffer(m_pBuffer, false, wave.get())))
        return eFAILED;
    m_pBuffer->SetCurrentPosition(0);

    if (Is3D())
    {
        if (FAILED(m_pBuffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&m_p3DBuffer))))
        {
            m_p3DBuffer = nullptr;
            return eFAILED;
        }
        m_3DParams = DS3DBUFFER{};
        m_3DParams.dwSize = sizeof(DS3DBUFFER);
        m_p3DBuffer->GetAllParameters(&m_3DParams);
        m_3DParams.dwMode = DS3DMODE_HEADRELATIVE;
        m_p3DBuffer->SetAllParameters(&m_3DParams, m_dw3DApplyMode);
    }

    wave.reset();
    SetPan(0.0f);
    SetVolume(1.0f);
    SetLoop(GetLoop());
    return eOK;
}

RESULT CSoundBufferDS::FillBuffer(IDirectSoundBuffer* buffer, bool loop, CWaveFile* wave)
{
    bool restored = false;
    if (Failed(RestoreBuffer(buffer, &restored)))
        return eFAILED;

    void* locked = nullptr;
    DWORD lockedBytes = 0;
    if (FAILED(buffer->Lock(0, m_dwDataSize, &locked, &lockedBytes, nullptr, nullptr, 0)))
        return eFAILED;
    uint8_t* area = static_cast<uint8_t*>(locked);
    const WAVEFORMATEX* format = wave->GetFormat();
    const uint8_t silence = format && format->wBitsPerSample == 8 ? 0x80 : 0x00;

    uint32_t read = 0;
    RESULT result = wave->ResetFile();
    if (Succeeded(result))
        result = wave->Read(area, lockedBytes, &read);
    if (Succeeded(result))
    {
        if (read == 0)
            memset(area, silence, lockedBytes);
        else if (read < lockedBytes && !loop)
            memset(area + read, silence, lockedBytes - read);
        else
        {
            // Repeat the file until the area is full; a pass that brings nothing ends the fill.
            while (read < lockedBytes && Succeeded(result))
            {
                uint32_t more = 0;
                result = wave->ResetFile();
                if (Succeeded(result))
                    result = wave->Read(area + read, lockedBytes - read, &more);
                if (Succeeded(result) && more == 0)
                    result = eFAILED;
                read += more;
            }
        }
    }
    buffer->Unlock(locked, lockedBytes, nullptr, 0);
    return Succeeded(result) ? eOK : eFAILED;
}

RESULT CSoundBufferDS::RestoreBuffer(IDirectSoundBuffer* buffer, bool* restored)
{
    *restored = false;
    DWORD status = 0;
    if (FAILED(buffer->GetStatus(&status)))
        return eFAILED;
    if (!(status & DSBSTATUS_BUFFERLOST))
        return eOK;
    for (int tries = 1;; ++tries)
    {
        const HRESULT hr = buffer->Restore();
        if (SUCCEEDED(hr))
            break;
        if (hr != DSERR_BUFFERLOST || tries >= kMaxRestoreTries)
            return eFAILED;
        Sleep(10);
    }
    *restored = true;
    return eOK;
}
