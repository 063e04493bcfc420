// Byte-wise colour arithmetic over arrays of ARGB pixels, the pixel stage's inner loops. Each has an SSE2
// version and a plain one (run at the plain level) that compute exactly the same bytes:
//   product  = (x * y + 128 + ((x * y + 128) >> 8)) >> 8   (x * y / 255, rounded)
//   blend    = the same division applied to s * a + d * (255 - a)
//   sum      = min(x + y, 255)
#pragma once

#include "platform/d3d8/SimdLevel.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kernels
{
inline uint32_t Div255(uint32_t p) // p already holds the + 128
{
    return (p + (p >> 8)) >> 8;
}

// One pixel of each operation below, in plain arithmetic.
inline uint32_t ModulatePixel(uint32_t a, uint32_t b)
{
    uint32_t r = 0;
    for (int k = 0; k < 32; k += 8)
        r |= Div255(((a >> k) & 255) * ((b >> k) & 255) + 128) << k;
    return r;
}

inline uint32_t AddSatPixel(uint32_t a, uint32_t b)
{
    uint32_t r = 0;
    for (int k = 0; k < 32; k += 8)
    {
        uint32_t s = ((a >> k) & 255) + ((b >> k) & 255);
        r |= (s > 255 ? 255 : s) << k;
    }
    return r;
}

inline uint32_t BlendSourceAlphaPixel(uint32_t src, uint32_t dst)
{
    uint32_t a = src >> 24, ia = 255 - a, r = 0;
    for (int k = 0; k < 32; k += 8)
        r |= Div255(((src >> k) & 255) * a + ((dst >> k) & 255) * ia + 128) << k;
    return r;
}

#if defined(__SSE2__)
inline __m128i Div255x8(__m128i p) // 8 lanes of 16 bits, each below 65281 + 128
{
    return _mm_srli_epi16(_mm_add_epi16(p, _mm_srli_epi16(p, 8)), 8);
}

// Two pixels widened to 16-bit lanes: x * y per lane.
inline __m128i ModulateLanes(__m128i x, __m128i y)
{
    return Div255x8(_mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(128)));
}

// Two pixels widened to 16-bit lanes: s * a + d * (255 - a) per lane, a each source pixel's alpha.
inline __m128i BlendSourceAlphaLanes(__m128i s, __m128i d)
{
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    return Div255x8(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), a))),
                      _mm_set1_epi16(128)));
}
#endif

// out = a * b per byte.
inline void Modulate(const uint32_t* a, const uint32_t* b, uint32_t* out, int n)
{
    int i = 0;
#if defined(__SSE2__)
    if (SimdLevel() >= eSimdSse2)
    {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 4 <= n; i += 4)
        {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            __m128i lo = ModulateLanes(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero));
            __m128i hi = ModulateLanes(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = ModulatePixel(a[i], b[i]);
}

// out = a * c per byte, c one colour for all pixels.
inline void ModulateConst(const uint32_t* a, uint32_t c, uint32_t* out, int n)
{
    int i = 0;
#if defined(__SSE2__)
    if (SimdLevel() >= eSimdSse2)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i f = _mm_unpacklo_epi8(_mm_set1_epi32(int(c)), zero);
        for (; i + 4 <= n; i += 4)
        {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            __m128i lo = ModulateLanes(_mm_unpacklo_epi8(x, zero), f);
            __m128i hi = ModulateLanes(_mm_unpackhi_epi8(x, zero), f);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = ModulatePixel(a[i], c);
}

// out = min(a + b, 255) per byte.
inline void AddSat(const uint32_t* a, const uint32_t* b, uint32_t* out, int n)
{
    int i = 0;
#if defined(__SSE2__)
    if (SimdLevel() >= eSimdSse2)
    {
        for (; i + 4 <= n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
    }
#endif
    for (; i < n; ++i)
        out[i] = AddSatPixel(a[i], b[i]);
}

// out = (s * a + d * (255 - a)) / 255 per colour byte, a the source alpha; the alpha byte of out is unused.
inline void BlendSourceAlpha(const uint32_t* src, const uint32_t* dst, uint32_t* out, int n)
{
    int i = 0;
#if defined(__SSE2__)
    if (SimdLevel() >= eSimdSse2)
    {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 4 <= n; i += 4)
        {
            __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            __m128i lo = BlendSourceAlphaLanes(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
            __m128i hi = BlendSourceAlphaLanes(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = BlendSourceAlphaPixel(src[i], dst[i]);
}

// Writes the masked channels of each pixel whose live byte is set; alpha in the target always reads 255.
inline void WritePixels(const uint32_t* result, const uint8_t* live, uint32_t put, uint32_t* dst, int n)
{
    const uint32_t keep = ~put & 0x00FFFFFFu;
    int i = 0;
#if defined(__SSE2__)
    if (SimdLevel() >= eSimdSse2)
    {
        const __m128i vput = _mm_set1_epi32(int(put)), vkeep = _mm_set1_epi32(int(keep)),
                      opaque = _mm_set1_epi32(int(0xFF000000u)), zero = _mm_setzero_si128();
        for (; i + 4 <= n; i += 4)
        {
            uint32_t l4;
            __builtin_memcpy(&l4, live + i, 4);
            if (l4 == 0)
                continue;
            __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(result + i));
            __m128i d = _mm_loadu_si128(reinterpret_cast<__m128i*>(dst + i));
            __m128i v = _mm_or_si128(_mm_or_si128(_mm_and_si128(r, vput), _mm_and_si128(d, vkeep)), opaque);
            if (l4 != 0x01010101u)
            {
                // Live bytes widened to whole pixels.
                __m128i m = _mm_cvtsi32_si128(int(l4));
                m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(m, m), _mm_unpacklo_epi8(m, m));
                m = _mm_cmpgt_epi32(m, zero);
                v = _mm_or_si128(_mm_and_si128(m, v), _mm_andnot_si128(m, d));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
        }
    }
#endif
    for (; i < n; ++i)
        if (live[i])
            dst[i] = (result[i] & put) | (dst[i] & keep) | 0xFF000000u;
}
} // namespace kernels
