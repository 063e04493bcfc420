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
    uint32_t c = 0;
    for (int k = 0; k < 32; k += 8)
        c |= kernels::Div255(((t >> k) & 255) * ((colour >> k) & 255) + 128) << k;
    if ((c >> 24) < f.alphaMin)
        return;
    const uint32_t d = *dst;
    uint32_t r = 0;
    if (f.blend == eFusedSourceAlpha)
    {
        const uint32_t a = c >> 24, ia = 255 - a;
        for (int k = 0; k < 32; k += 8)
            r |= kernels::Div255(((c >> k) & 255) * a + ((d >> k) & 255) * ia + 128) << k;
    }
    else if (f.blend == eFusedAdd)
        for (int k = 0; k < 32; k += 8)
        {
            uint32_t s = ((c >> k) & 255) + ((d >> k) & 255);
            r |= (s > 255 ? 255 : s) << k;
        }
    else
        r = c;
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
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128), full = _mm_set1_epi16(255);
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
            lo = kernels::Div255x8(_mm_add_epi16(_mm_mullo_epi16(lo, flo), half));
            hi = kernels::Div255x8(_mm_add_epi16(_mm_mullo_epi16(hi, fhi), half));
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
            const __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
            const __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xFF), 0xFF);
            const __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xFF), 0xFF);
            const __m128i blo = kernels::Div255x8(_mm_add_epi16(
                _mm_add_epi16(_mm_mullo_epi16(lo, alo), _mm_mullo_epi16(dlo, _mm_sub_epi16(full, alo))), half));
            const __m128i bhi = kernels::Div255x8(_mm_add_epi16(
                _mm_add_epi16(_mm_mullo_epi16(hi, ahi), _mm_mullo_epi16(dhi, _mm_sub_epi16(full, ahi))), half));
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
