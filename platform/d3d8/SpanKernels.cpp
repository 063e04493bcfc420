#include "platform/d3d8/SpanKernels.h"

#include "platform/d3d8/ColorKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// One pixel of the fused span, in the general stage's plain arithmetic.
inline void FusedPixel(const SFusedSpan& f, uint32_t t, uint32_t colour, uint32_t* dst)
{
    const uint32_t c = kernels::ModulatePixel(t, colour);
    if ((c >> 24) < f.alphaMin)
        return;
    uint32_t r = c;
    if (f.blend == eFusedSourceAlpha)
        r = kernels::BlendSourceAlphaPixel(c, *dst);
    else if (f.blend == eFusedAdd)
        r = kernels::AddSatPixel(c, *dst);
    *dst = r | 0xFF000000u;
}
} // namespace

namespace span_kernels
{
void FusedPlain(const SFusedSpan& f, const uint32_t* texel, uint32_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        FusedPixel(f, texel[i], f.colour ? f.colour[i] : f.factor, dst + i);
}

void FusedSse2(const SFusedSpan& f, const uint32_t* texel, uint32_t* dst, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u)), below = _mm_set1_epi32(int(f.alphaMin) - 1);
    const __m128i factor = _mm_unpacklo_epi8(_mm_set1_epi32(int(f.factor)), zero);
    const bool modulate = f.colour || f.factor != 0xFFFFFFFFu;
    for (; i + 4 <= n; i += 4)
    {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texel + i));
        __m128i lo = _mm_unpacklo_epi8(t, zero), hi = _mm_unpackhi_epi8(t, zero);
        if (modulate)
        {
            __m128i flo = factor, fhi = factor;
            if (f.colour)
            {
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.colour + i));
                flo = _mm_unpacklo_epi8(c, zero);
                fhi = _mm_unpackhi_epi8(c, zero);
            }
            lo = kernels::ModulateLanes(lo, flo);
            hi = kernels::ModulateLanes(hi, fhi);
        }
        const __m128i c = _mm_packus_epi16(lo, hi);
        __m128i keep = _mm_cmpgt_epi32(_mm_srli_epi32(c, 24), below);
        const int kept = _mm_movemask_epi8(keep);
        if (kept == 0)
            continue;
        if (f.blend == eFusedOpaque && kept == 0xFFFF)
        {
            // Nothing of the target is read: the texels replace it.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(c, opaque));
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i r = c;
        if (f.blend == eFusedSourceAlpha)
        {
            const __m128i blo = kernels::BlendSourceAlphaLanes(lo, _mm_unpacklo_epi8(d, zero));
            const __m128i bhi = kernels::BlendSourceAlphaLanes(hi, _mm_unpackhi_epi8(d, zero));
            r = _mm_packus_epi16(blo, bhi);
        }
        else if (f.blend == eFusedAdd)
            r = _mm_adds_epu8(c, d);
        r = _mm_or_si128(r, opaque);
        if (kept != 0xFFFF)
            r = _mm_or_si128(_mm_and_si128(keep, r), _mm_andnot_si128(keep, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
    }
#endif
    for (; i < n; ++i)
        FusedPixel(f, texel[i], f.colour ? f.colour[i] : f.factor, dst + i);
}
} // namespace span_kernels
