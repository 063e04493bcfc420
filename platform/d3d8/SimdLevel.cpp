#include "platform/d3d8/SimdLevel.h"

ESimdLevel MachineSimdLevel()
{
#if defined(__x86_64__) || defined(__i386__)
    // The check covers the system saving the 256-bit registers as well as the processor's flag.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return eSimdAvx2;
    return eSimdSse2;
#else
    return eSimdPlain;
#endif
}

namespace simd_detail
{
// Read before this is set (a static constructor elsewhere), the plain level still gives the same bytes.
ESimdLevel g_eLevel = MachineSimdLevel();
bool g_bFusedSpans = true;
} // namespace simd_detail

ESimdLevel SetSimdLevel(ESimdLevel level)
{
    const ESimdLevel machine = MachineSimdLevel();
    simd_detail::g_eLevel = level < eSimdPlain ? eSimdPlain : (level > machine ? machine : level);
    return simd_detail::g_eLevel;
}

void SetFusedSpans(bool fused)
{
    simd_detail::g_bFusedSpans = fused;
}
