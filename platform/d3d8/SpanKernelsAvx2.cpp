// The AVX2 kernels. Each function carries the target itself, so the rest of the build keeps the x86-64
// baseline and these run only where MachineSimdLevel found AVX2. Nothing here is inline from a header but the
// intrinsics, so no baseline code can end up compiled for AVX2.
#include "platform/d3d8/SpanKernels.h"

#include <immintrin.h>

#define GRIM_AVX2 __attribute__((target("avx2")))

namespace
{
GRIM_AVX2 inline __m256i Div255x16(__m256i p) // 16 lanes of 16 bits, each below 65281 + 128
{
    return _mm256_srli_epi16(_mm256_add_epi16(p, _mm256_srli_epi16(p, 8)), 8);
}

GRIM_AVX2 inline __m256i Load(const uint32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

GRIM_AVX2 inline void Store(uint32_t* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Elements 0, 2, ..., 14 and 1, 3, ..., 15 of the sixteen 32-bit words in a then b.
GRIM_AVX2 inline __m256i Evens(__m256i a, __m256i b)
{
    const __m256 e = _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0));
    return _mm256_permute4x64_epi64(_mm256_castps_si256(e), _MM_SHUFFLE(3, 1, 2, 0));
}

GRIM_AVX2 inline __m256i Odds(__m256i a, __m256i b)
{
    const __m256 o = _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1));
    return _mm256_permute4x64_epi64(_mm256_castps_si256(o), _MM_SHUFFLE(3, 1, 2, 0));
}

// (a * (256 - w) + b * w + 128) >> 8 for 16 lanes of 16 bits.
GRIM_AVX2 inline __m256i Lerp16(__m256i a, __m256i b, __m256i w0, __m256i w1)
{
    const __m256i half = _mm256_set1_epi16(128);
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, w0), _mm256_mullo_epi16(b, w1)), half), 8);
}

// What a fused span keeps in registers.
struct SFuseConstants
{
    __m256i zero, half, full, opaque, below, factor;
    bool modulate;
    GRIM_AVX2 explicit SFuseConstants(const SFusedSpan& f)
    {
        zero = _mm256_setzero_si256();
        half = _mm256_set1_epi16(128);
        full = _mm256_set1_epi16(255);
        opaque = _mm256_set1_epi32(int(0xFF000000u));
        below = _mm256_set1_epi32(int(f.alphaMin) - 1);
        factor = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(f.factor)), zero);
        modulate = f.colour || f.factor != 0xFFFFFFFFu;
    }
};

// Eight pixels of a fused span from their texels t (and colours, when the span modulates by them).
GRIM_AVX2 inline void FuseEight(const SFusedSpan& f, const SFuseConstants& k, __m256i t, const uint32_t* colour,
                                uint32_t* dst)
{
    __m256i lo = _mm256_unpacklo_epi8(t, k.zero), hi = _mm256_unpackhi_epi8(t, k.zero);
    if (k.modulate)
    {
        __m256i flo = k.factor, fhi = k.factor;
        if (colour)
        {
            const __m256i c = Load(colour);
            flo = _mm256_unpacklo_epi8(c, k.zero);
            fhi = _mm256_unpackhi_epi8(c, k.zero);
        }
        lo = Div255x16(_mm256_add_epi16(_mm256_mullo_epi16(lo, flo), k.half));
        hi = Div255x16(_mm256_add_epi16(_mm256_mullo_epi16(hi, fhi), k.half));
    }
    const __m256i c = _mm256_packus_epi16(lo, hi);
    const __m256i keep = _mm256_cmpgt_epi32(_mm256_srli_epi32(c, 24), k.below);
    const int kept = _mm256_movemask_epi8(keep);
    if (kept == 0)
        return;
    if (f.blend == eFusedOpaque && kept == -1)
    {
        // Nothing of the target is read: the texels replace it.
        Store(dst, _mm256_or_si256(c, k.opaque));
        return;
    }
    const __m256i d = Load(dst);
    __m256i r = c;
    if (f.blend == eFusedSourceAlpha)
    {
        const __m256i dlo = _mm256_unpacklo_epi8(d, k.zero), dhi = _mm256_unpackhi_epi8(d, k.zero);
        const __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lo, 0xFF), 0xFF);
        const __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(hi, 0xFF), 0xFF);
        const __m256i blo = Div255x16(_mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(lo, alo), _mm256_mullo_epi16(dlo, _mm256_sub_epi16(k.full, alo))),
            k.half));
        const __m256i bhi = Div255x16(_mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(hi, ahi), _mm256_mullo_epi16(dhi, _mm256_sub_epi16(k.full, ahi))),
            k.half));
        r = _mm256_packus_epi16(blo, bhi);
    }
    else if (f.blend == eFusedAdd)
        r = _mm256_adds_epu8(c, d);
    r = _mm256_or_si256(r, k.opaque);
    if (kept != -1)
        r = _mm256_blendv_epi8(d, r, keep);
    Store(dst, r);
}

// The weights of bilinear samples that step by whole texels.
struct SBilerpWeights
{
    __m256i zero, fy0, fy1, fx0, fx1, lanes;
    bool average;
    GRIM_AVX2 SBilerpWeights(unsigned fx, unsigned fy, int step)
    {
        zero = _mm256_setzero_si256();
        fy0 = _mm256_set1_epi16(short(256 - fy));
        fy1 = _mm256_set1_epi16(short(fy));
        fx0 = _mm256_set1_epi16(short(256 - fx));
        fx1 = _mm256_set1_epi16(short(fx));
        lanes = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(step));
        // Halfway between four texels (a picture drawn 1:1 without the half-texel shift): at weight 128 each
        // blend is exactly the rounded-up average.
        average = step == 1 && fx == 128 && fy == 128;
    }
};

// Eight bilinear samples whose left texel index steps by step from first: column blends first, then across.
GRIM_AVX2 inline __m256i BilerpEight(const SBilerpWeights& w, const uint32_t* row0, int pitch, int first, int step)
{
    __m256i tl, tr, bl, br;
    if (step == 1)
    {
        const uint32_t* p = row0 + first;
        if (w.average)
            return _mm256_avg_epu8(_mm256_avg_epu8(Load(p), Load(p + pitch)),
                                   _mm256_avg_epu8(Load(p + 1), Load(p + pitch + 1)));
        tl = Load(p);
        tr = Load(p + 1);
        bl = Load(p + pitch);
        br = Load(p + pitch + 1);
    }
    else if (step == 2)
    {
        // Sixteen texels in a row: the even ones are the left texels, the odd ones the right.
        const uint32_t* p = row0 + first;
        tl = Evens(Load(p), Load(p + 8));
        tr = Odds(Load(p), Load(p + 8));
        bl = Evens(Load(p + pitch), Load(p + pitch + 8));
        br = Odds(Load(p + pitch), Load(p + pitch + 8));
    }
    else
    {
        const int* base = reinterpret_cast<const int*>(row0);
        const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(first), w.lanes);
        tl = _mm256_i32gather_epi32(base, index, 4);
        tr = _mm256_i32gather_epi32(base + 1, index, 4);
        bl = _mm256_i32gather_epi32(base + pitch, index, 4);
        br = _mm256_i32gather_epi32(base + pitch + 1, index, 4);
    }
    const __m256i llo = Lerp16(_mm256_unpacklo_epi8(tl, w.zero), _mm256_unpacklo_epi8(bl, w.zero), w.fy0, w.fy1);
    const __m256i lhi = Lerp16(_mm256_unpackhi_epi8(tl, w.zero), _mm256_unpackhi_epi8(bl, w.zero), w.fy0, w.fy1);
    const __m256i rlo = Lerp16(_mm256_unpacklo_epi8(tr, w.zero), _mm256_unpacklo_epi8(br, w.zero), w.fy0, w.fy1);
    const __m256i rhi = Lerp16(_mm256_unpackhi_epi8(tr, w.zero), _mm256_unpackhi_epi8(br, w.zero), w.fy0, w.fy1);
    return _mm256_packus_epi16(Lerp16(llo, rlo, w.fx0, w.fx1), Lerp16(lhi, rhi, w.fx0, w.fx1));
}
} // namespace

namespace span_kernels
{
GRIM_AVX2 void FusedAvx2(const SFusedSpan& f, const uint32_t* texel, uint32_t* dst, int n)
{
    const SFuseConstants k(f);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        FuseEight(f, k, Load(texel + i), f.colour ? f.colour + i : nullptr, dst + i);
    if (i < n)
    {
        // The last few pixels one by one.
        SFusedSpan rest = f;
        if (f.colour)
            rest.colour = f.colour + i;
        FusedPlain(rest, texel + i, dst + i, n - i);
    }
}

GRIM_AVX2 void FusedBilerpStepsAvx2(const SFusedSpan& f, const uint32_t* row0, int pitch, int first, int step,
                                    unsigned fx, unsigned fy, uint32_t* dst, int n)
{
    const SFuseConstants k(f);
    const SBilerpWeights w(fx, fy, step);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        FuseEight(f, k, BilerpEight(w, row0, pitch, first + i * step, step), f.colour ? f.colour + i : nullptr,
                  dst + i);
    if (i < n)
    {
        uint32_t texel[8];
        BilerpStepsAvx2(row0, pitch, first + i * step, step, fx, fy, n - i, texel);
        SFusedSpan rest = f;
        if (f.colour)
            rest.colour = f.colour + i;
        FusedPlain(rest, texel, dst + i, n - i);
    }
}

GRIM_AVX2 void AverageBytesAvx2(const uint8_t* a, const uint8_t* b, int bytes, uint8_t* out)
{
    int k = 0;
    for (; k + 32 <= bytes; k += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                            _mm256_avg_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + k)),
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k))));
    for (; k < bytes; ++k)
        out[k] = uint8_t((a[k] + b[k] + 1) >> 1);
}

GRIM_AVX2 void LerpBytesAvx2(const uint8_t* a, const uint8_t* b, unsigned w, int bytes, uint8_t* out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i w0 = _mm256_set1_epi16(short(256 - w)), w1 = _mm256_set1_epi16(short(w));
    int k = 0;
    for (; k + 32 <= bytes; k += 32)
    {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + k));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k));
        const __m256i lo = Lerp16(_mm256_unpacklo_epi8(x, zero), _mm256_unpacklo_epi8(y, zero), w0, w1);
        const __m256i hi = Lerp16(_mm256_unpackhi_epi8(x, zero), _mm256_unpackhi_epi8(y, zero), w0, w1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_packus_epi16(lo, hi));
    }
    for (; k < bytes; ++k)
        out[k] = uint8_t((a[k] * (256 - w) + b[k] * w + 128u) >> 8);
}

GRIM_AVX2 void BilerpStepsAvx2(const uint32_t* row0, int pitch, int first, int step, unsigned fx, unsigned fy, int n,
                               uint32_t* out)
{
    const SBilerpWeights w(fx, fy, step);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        Store(out + i, BilerpEight(w, row0, pitch, first + i * step, step));
    for (; i < n; ++i)
    {
        const uint32_t* p = row0 + (first + i * step);
        uint32_t r = 0;
        for (int k = 0; k < 32; k += 8)
        {
            const uint32_t l = (((p[0] >> k) & 255) * (256 - fy) + ((p[pitch] >> k) & 255) * fy + 128) >> 8;
            const uint32_t rr = (((p[1] >> k) & 255) * (256 - fy) + ((p[pitch + 1] >> k) & 255) * fy + 128) >> 8;
            r |= ((l * (256 - fx) + rr * fx + 128) >> 8) << k;
        }
        out[i] = r;
    }
}
} // namespace span_kernels
