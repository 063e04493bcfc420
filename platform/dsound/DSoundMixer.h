// The mixing arithmetic of the DirectSound stand-in, free of SDL and of locking: the audio callback runs it
// under the device lock, and tests and benchmarks can drive it directly.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>

namespace dsmix
{
constexpr uint32_t kDeviceRate = 44100;
constexpr uint32_t kDeviceChannels = 2;

// The linear gain of an attenuation in hundredths of a decibel; DSBVOLUME_MIN (-10000) and below are silence.
float GainFromAttenuation(LONG hundredthsDb);
// The per-side gains of a volume and a pan: the pan attenuates the side opposite its sign by its magnitude.
void SideGains(LONG volume, LONG pan, float* left, float* right);
// Source frames per device frame for a buffer frequency, in 32.32 fixed point.
uint64_t StepForFrequency(DWORD frequency);

// One playing sound as the mixer sees it.
struct SVoice
{
    const uint8_t* m_pData = nullptr; // whole sample frames
    uint32_t m_nFrames = 0;
    uint16_t m_nChannels = 1; // 1 (played on both sides) or 2
    uint16_t m_nBits = 16;    // 8 (unsigned) or 16 (signed little-endian)
    uint64_t m_Step = 0;      // StepForFrequency
    uint64_t m_Position = 0;  // source frame, 32.32 fixed point
    float m_fGainLeft = 1.0f;
    float m_fGainRight = 1.0f;
    bool m_bPlaying = false;
    bool m_bLooping = false;
};

// Adds the next frames device frames of a playing voice to accum (interleaved left/right sums), linearly
// interpolated between source frames, and advances it. A looping voice wraps to its start; any other
// stops at its end, its position back at 0.
void MixVoice(SVoice& voice, float* accum, uint32_t frames);
// Rounds the sums to 16-bit samples, clipping what lies outside their range.
void ClipToPcm16(const float* accum, int16_t* out, size_t samples);
} // namespace dsmix
