// Fused span kernels: one pass over a run of sampled texels for the states drawn most, doing what the general
// pixel stage does in separate passes (modulate, alpha test, blend, write) with exactly its bytes. One version
// per SIMD level; the AVX2 ones also hold the texture sampler's wide inner loops.
#pragma once

#include "platform/d3d8/SimdLevel.h"

#include <cstdint>

enum EFusedBlend : uint8_t
{
    eFusedOpaque,      // no blending, or ONE/ZERO
    eFusedSourceAlpha, // SRCALPHA/INVSRCALPHA (and BOTHSRCALPHA)
    eFusedAdd,         // ONE/ONE
};

// What a fused span does with each texel t: c = t * (colour ? colour[i] : factor) per byte; the pixel is kept when
// c's alpha is at least alphaMin; the kept ones are blended with the target as the mode says and written opaque.
struct SFusedSpan
{
    const uint32_t* colour = nullptr;
    uint32_t factor = 0xFFFFFFFFu;
    uint32_t alphaMin = 0; // 0..255
    EFusedBlend blend = eFusedOpaque;
};

namespace span_kernels
{
void FusedPlain(const SFusedSpan& f, const uint32_t* texel, uint32_t* dst, int n);
void FusedSse2(const SFusedSpan& f, const uint32_t* texel, uint32_t* dst, int n);
void FusedAvx2(const SFusedSpan& f, const uint32_t* texel, uint32_t* dst, int n);

inline void Fused(ESimdLevel level, const SFusedSpan& f, const uint32_t* texel, uint32_t* dst, int n)
{
    if (level >= eSimdAvx2)
        FusedAvx2(f, texel, dst, n);
    else if (level >= eSimdSse2)
        FusedSse2(f, texel, dst, n);
    else
        FusedPlain(f, texel, dst, n);
}

// The fused span of n bilinear samples stepping as BilerpStepsAvx2 below, sampled and shaded in one pass.
void FusedBilerpStepsAvx2(const SFusedSpan& f, const uint32_t* row0, int pitch, int first, int step, unsigned fx,
                          unsigned fy, uint32_t* dst, int n);

// The sampler's loops at 256 bits (same bytes as its plain loops):
// out = (a + b + 1) >> 1 per byte.
void AverageBytesAvx2(const uint8_t* a, const uint8_t* b, int bytes, uint8_t* out);
// out = (a * (256 - w) + b * w + 128) >> 8 per byte, w in 0..256; out may be a.
void LerpBytesAvx2(const uint8_t* a, const uint8_t* b, unsigned w, int bytes, uint8_t* out);
// n bilinear samples whose left texel index steps by step from first, all with the weights (fx, fy): column
// blends first, then across. Every index and its right neighbour lie inside the row (border included).
void BilerpStepsAvx2(const uint32_t* row0, int pitch, int first, int step, unsigned fx, unsigned fy, int n,
                     uint32_t* out);
} // namespace span_kernels
