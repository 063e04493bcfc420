// Test-only control of the DirectSound stand-in.
#pragma once

#include "platform/dsound/DSound.h"

#include <cstdint>

namespace dsound_test
{
// Stops the SDL callback of this device from mixing, so that Mix alone advances its buffers.
void HoldDevice(IDirectSound8* directSound);
// Mixes the next frames device frames of every playing buffer of the device into out (interleaved
// 16-bit stereo at 44,100 Hz), exactly as the audio callback does.
void Mix(IDirectSound8* directSound, int16_t* out, uint32_t frames);
// Secondary buffers created from now on start lost: Restore answers DSERR_BUFFERLOST lostAnswers times
// (for ever when negative), then finalAnswer (the buffer is back only when that is DS_OK).
void SetNewBuffersLost(bool lost, int lostAnswers = 0, HRESULT finalAnswer = DS_OK);
// How many times Play was called on a secondary buffer of this stand-in, answered or refused; 0 for any
// other buffer.
uint32_t PlayCount(IDirectSoundBuffer* buffer);
} // namespace dsound_test
