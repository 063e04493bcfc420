#include "platform/dsound/DSoundMixer.h"

#include "platform/dsound/DSound.h"

#include "base/BinaryIO.h"

#include <cmath>

namespace dsmix
{
float GainFromAttenuation(LONG hundredthsDb)
{
    if (hundredthsDb <= DSBVOLUME_MIN)
        return 0.0f;
    if (hundredthsDb >= 0)
        return 1.0f;
    return std::pow(10.0f, float(hundredthsDb) / 2000.0f);
}

void SideGains(LONG volume, LONG pan, float* left, float* right)
{
    const float gain = GainFromAttenuation(volume);
    *left = pan > 0 ? gain * GainFromAttenuation(-pan) : gain;
    *right = pan < 0 ? gain * GainFromAttenuation(pan) : gain;
}

uint64_t StepForFrequency(DWORD frequency)
{
    return (uint64_t(frequency) << 32) / kDeviceRate;
}

namespace
{
template <int Bits> inline float Sample(const uint8_t* p)
{
    if constexpr (Bits == 8)
        return float(int(p[0]) - 128) * 256.0f;
    else
        return float(int16_t(ReadLE16(p)));
}

template <int Bits, int Channels> void MixFrames(SVoice& voice, float* accum, uint32_t frames)
{
    constexpr size_t kSampleBytes = Bits / 8;
    constexpr size_t kFrameBytes = kSampleBytes * Channels;
    constexpr float kFraction = 1.0f / 4294967296.0f;
    const uint64_t end = uint64_t(voice.m_nFrames) << 32;
    const uint32_t last = voice.m_nFrames - 1;
    const float gainLeft = voice.m_fGainLeft;
    const float gainRight = voice.m_fGainRight;
    const uint8_t* data = voice.m_pData;
    uint64_t position = voice.m_Position < end ? voice.m_Position : 0;

    for (uint32_t k = 0; k < frames; ++k)
    {
        const uint32_t i = uint32_t(position >> 32);
        // The frame after the last is the first again when looping; otherwise the last one is held.
        const uint32_t j = i < last ? i + 1 : (voice.m_bLooping ? 0 : i);
        const float t = float(uint32_t(position)) * kFraction;
        const uint8_t* a = data + size_t(i) * kFrameBytes;
        const uint8_t* b = data + size_t(j) * kFrameBytes;
        const float l0 = Sample<Bits>(a);
        const float left = l0 + (Sample<Bits>(b) - l0) * t;
        float right = left;
        if constexpr (Channels == 2)
        {
            const float r0 = Sample<Bits>(a + kSampleBytes);
            right = r0 + (Sample<Bits>(b + kSampleBytes) - r0) * t;
        }
        accum[2 * k] += left * gainLeft;
        accum[2 * k + 1] += right * gainRight;

        position += voice.m_Step;
        if (position >= end)
        {
            if (!voice.m_bLooping)
            {
                voice.m_bPlaying = false;
                position = 0;
                break;
            }
            position %= end; // a step may pass a very short buffer more than once
        }
    }
    voice.m_Position = position;
}
} // namespace

void MixVoice(SVoice& voice, float* accum, uint32_t frames)
{
    if (!voice.m_bPlaying)
        return;
    if (!voice.m_pData || voice.m_nFrames == 0)
    {
        voice.m_bPlaying = false;
        voice.m_Position = 0;
        return;
    }
    const bool stereo = voice.m_nChannels == 2;
    if (voice.m_nBits == 8)
        stereo ? MixFrames<8, 2>(voice, accum, frames) : MixFrames<8, 1>(voice, accum, frames);
    else
        stereo ? MixFrames<16, 2>(voice, accum, frames) : MixFrames<16, 1>(voice, accum, frames);
}

void ClipToPcm16(const float* accum, int16_t* out, size_t samples)
{
    for (size_t i = 0; i < samples; ++i)
    {
        float v = accum[i];
        v = v < -32768.0f ? -32768.0f : (v > 32767.0f ? 32767.0f : v);
        out[i] = int16_t(std::lrint(v));
    }
}
} // namespace dsmix
