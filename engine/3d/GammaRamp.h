// The display gamma ramp the Direct3D camera hands to the device (the D3DGAMMARAMP layout).
#pragma once

#include <cstdint>

struct SSharedInfos;

struct SGammaRamp
{
    uint16_t m_wRed[256];
    uint16_t m_wGreen[256];
    uint16_t m_wBlue[256];
};

// Entry i of colour c = 65535 x h^(ln(x_c) / ln(0.5)) with h = i / 255 and x_c = (initial + correction_c) /
// 255 (both factors 1/255 in single precision; the level h is a single-precision value, so h = 1 exactly for
// entry 255; everything else in double precision). The sum is the 32-bit
// unsigned sum of the two shared words, so a negative correction read from the parameters lowers it. A NaN
// entry becomes 0; every other entry is clamped to 0..65535 before truncation. An initial level of 128
// without corrections is close to the identity; larger sums brighten, smaller ones darken.
void ComputeGammaRamp(uint32_t initial, uint32_t correctRed, uint32_t correctGreen, uint32_t correctBlue,
                      SGammaRamp* ramp);
// The same from the shared record's gamma level and corrections.
void ComputeGammaRamp(const SSharedInfos* sharedInfos, SGammaRamp* ramp);
