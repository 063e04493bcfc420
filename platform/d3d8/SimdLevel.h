// The vector instruction level the pixel kernels run at. Every level gives exactly the same bytes; the plain
// level is the reference the others are checked against. The machine's level is found once (CPUID); tests may
// force a lower one.
#pragma once

enum ESimdLevel : int
{
    eSimdPlain = 0, // no vector intrinsics
    eSimdSse2 = 1,  // 128-bit, the x86-64 baseline
    eSimdAvx2 = 2,  // 256-bit, where the processor and the system support it
};

// The best level this machine runs.
ESimdLevel MachineSimdLevel();

namespace simd_detail
{
extern ESimdLevel g_eLevel;
extern bool g_bFusedSpans;
} // namespace simd_detail

inline ESimdLevel SimdLevel()
{
    return simd_detail::g_eLevel;
}

// Sets the level, at most the machine's; returns the level now in use. Only between frames.
ESimdLevel SetSimdLevel(ESimdLevel level);

// Whether the common states run through the fused span kernels (else through the general pixel stage).
inline bool FusedSpans()
{
    return simd_detail::g_bFusedSpans;
}
void SetFusedSpans(bool fused);
