#include "platform/d3d8/TextureSampler.h"

#include "platform/d3d8/SimdLevel.h"
#include "platform/d3d8/SpanKernels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr uint64_t kLaneMask = 0x00FF00FF00FF00FFull;
constexpr uint64_t kLaneHalf = 0x0080008000800080ull;

// ARGB spread into four 16-bit lanes (B, R, G, A from the low end), so one multiply weighs all channels.
inline uint64_t Spread(uint32_t t)
{
    uint64_t x = t;
    return (x | (x << 24)) & kLaneMask;
}

inline uint32_t Gather(uint64_t lanes)
{
    return uint32_t(lanes | (lanes >> 24));
}

inline uint64_t LerpLanes(uint64_t a, uint64_t b, unsigned w)
{
    return ((a * (256 - w) + b * w + kLaneHalf) >> 8) & kLaneMask;
}

inline uint32_t BilerpPlain(const uint32_t* p, int pitch, unsigned fx, unsigned fy)
{
    uint64_t left = LerpLanes(Spread(p[0]), Spread(p[pitch]), fy);
    uint64_t right = LerpLanes(Spread(p[1]), Spread(p[pitch + 1]), fy);
    return Gather(LerpLanes(left, right, fx));
}

// The four texels from (ix, iy), columns first, then across.
inline uint32_t Bilerp(const uint32_t* row0, int pitch, int ix, unsigned fx, unsigned fy)
{
    const uint32_t* p = row0 + ix;
#if defined(__SSE2__)
    if (SimdLevel() < eSimdSse2)
        return BilerpPlain(p, pitch, fx, fy);
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    // Left and right texel of the top and of the bottom row, 16 bits per channel.
    __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + pitch)), zero);
    __m128i columns = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(short(256 - fy))),
                                                                 _mm_mullo_epi16(bottom, _mm_set1_epi16(short(fy)))),
                                                   half),
                                     8);
    const short l = short(256 - fx), r = short(fx);
    __m128i weighed = _mm_mullo_epi16(columns, _mm_set_epi16(r, r, r, r, l, l, l, l));
    __m128i sum = _mm_add_epi16(weighed, _mm_srli_si128(weighed, 8));
    __m128i result = _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(result, result)));
#else
    return BilerpPlain(p, pitch, fx, fy);
#endif
}

inline int64_t Mod(int64_t v, int64_t m)
{
    int64_t r = v % m;
    return r < 0 ? r + m : r;
}

// A texel index for the address mode: wrapped into [0, size) or clamped into [lo, size - 1].
inline int AddressIndex(int64_t i, int size, bool wrap, int lo)
{
    if (wrap)
        return (i >= 0 && i < size) ? int(i) : int(Mod(i, size));
    return int(std::clamp<int64_t>(i, lo, size - 1));
}

// out = (a + b + 1) >> 1 per byte: the lerp below at weight 128, where (128 * (a + b) + 128) >> 8 is exactly the
// rounded-up average; texels sampled halfway between centres (a texture drawn 1:1) all take this path.
void AverageBytes(const uint8_t* a, const uint8_t* b, int bytes, uint8_t* out)
{
    if (SimdLevel() >= eSimdAvx2)
    {
        span_kernels::AverageBytesAvx2(a, b, bytes, out);
        return;
    }
    int k = 0;
#if defined(__SSE2__)
    const bool sse2 = SimdLevel() >= eSimdSse2;
    for (; sse2 && k + 16 <= bytes; k += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                         _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k))));
#endif
    for (; k < bytes; ++k)
        out[k] = uint8_t((a[k] + b[k] + 1) >> 1);
}

// Byte-wise lerps the compiler turns into vector code; out may be top.
void LerpRows(const uint8_t* top, const uint8_t* bottom, unsigned w, int bytes, uint8_t* out)
{
    if (w == 128)
    {
        AverageBytes(top, bottom, bytes, out);
        return;
    }
    if (SimdLevel() >= eSimdAvx2)
    {
        span_kernels::LerpBytesAvx2(top, bottom, w, bytes, out);
        return;
    }
    const uint16_t w1 = uint16_t(w), w0 = uint16_t(256 - w);
    for (int k = 0; k < bytes; ++k)
        out[k] = uint8_t((uint16_t(top[k] * w0) + uint16_t(bottom[k] * w1) + 128u) >> 8);
}

void LerpNeighbours(const uint8_t* col, unsigned w, int bytes, uint8_t* out)
{
    if (w == 128)
    {
        AverageBytes(col, col + 4, bytes, out);
        return;
    }
    if (SimdLevel() >= eSimdAvx2)
    {
        span_kernels::LerpBytesAvx2(col, col + 4, w, bytes, out);
        return;
    }
    const uint16_t w1 = uint16_t(w), w0 = uint16_t(256 - w);
    for (int k = 0; k < bytes; ++k)
        out[k] = uint8_t((uint16_t(col[k] * w0) + uint16_t(col[k + 4] * w1) + 128u) >> 8);
}

// n pixels stepping one texel each along a row: the columns are blended once and shared by two pixels.
void BilerpRun(const uint32_t* row0, int pitch, int ix, unsigned fx, unsigned fy, int n, uint32_t* out)
{
    const uint32_t* p = row0 + ix;
    if (fx == 0 && fy == 0)
    {
        std::memcpy(out, p, size_t(n) * 4);
        return;
    }
    if (SimdLevel() >= eSimdAvx2)
    {
        // The columns and the blend across in registers, eight pixels at a time.
        span_kernels::BilerpStepsAvx2(row0, pitch, ix, 1, fx, fy, n, out);
        return;
    }
    uint32_t col[65];
    while (n > 0)
    {
        int m = std::min(n, 64);
        if (fy == 0)
            std::memcpy(col, p, size_t(m + 1) * 4);
        else
            LerpRows(reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p + pitch), fy, (m + 1) * 4,
                     reinterpret_cast<uint8_t*>(col));
        if (fx == 0)
            std::memcpy(out, col, size_t(m) * 4);
        else
            LerpNeighbours(reinterpret_cast<const uint8_t*>(col), fx, m * 4, reinterpret_cast<uint8_t*>(out));
        p += m;
        out += m;
        n -= m;
    }
}

// n pixels whose texel position steps by a whole number of texels: the weights stay the same along the span,
// so the four texels are gathered and blended as arrays.
void BilerpWholeSteps(const SSamplingImage& img, const uint32_t* row0, int64_t first, int step, unsigned fx,
                      unsigned fy, int n, uint32_t* out)
{
    uint32_t tl[64], tr[64], bl[64], br[64];
    const int pitch = img.pitch, w = img.width;
    while (n > 0)
    {
        const int m = std::min(n, 64);
        const int64_t last = first + int64_t(m - 1) * step;
        const bool inside = std::min(first, last) >= (img.wrapU ? 0 : -1) && std::max(first, last) <= w - 1;
        if (inside && SimdLevel() >= eSimdAvx2)
        {
            // Eight pixels at a time, straight from the image; a zero weight blends exactly to one side.
            span_kernels::BilerpStepsAvx2(row0, pitch, int(first), step, fx, fy, m, out);
            first += int64_t(m) * step;
            out += m;
            n -= m;
            continue;
        }
        if (inside && fx && fy)
        {
            // Every index is its own address, border column included, and both weights are in play: each pixel
            // blends its four texels straight from the image.
            for (int i = 0; i < m; ++i)
                out[i] = Bilerp(row0, pitch, int(first + int64_t(i) * step), fx, fy);
            first += int64_t(m) * step;
            out += m;
            n -= m;
            continue;
        }
        if (inside)
        {
            for (int i = 0; i < m; ++i)
            {
                const uint32_t* p = row0 + (first + int64_t(i) * step);
                tl[i] = p[0];
                tr[i] = p[1];
                bl[i] = p[pitch];
                br[i] = p[pitch + 1];
            }
        }
        else
            for (int i = 0; i < m; ++i)
            {
                const int ix = AddressIndex(first + int64_t(i) * step, w, img.wrapU, -1);
                tl[i] = row0[ix];
                tr[i] = row0[ix + 1];
                bl[i] = row0[ix + pitch];
                br[i] = row0[ix + pitch + 1];
            }
        if (fy)
        {
            LerpRows(reinterpret_cast<const uint8_t*>(tl), reinterpret_cast<const uint8_t*>(bl), fy, m * 4,
                     reinterpret_cast<uint8_t*>(tl));
            LerpRows(reinterpret_cast<const uint8_t*>(tr), reinterpret_cast<const uint8_t*>(br), fy, m * 4,
                     reinterpret_cast<uint8_t*>(tr));
        }
        if (fx)
            LerpRows(reinterpret_cast<const uint8_t*>(tl), reinterpret_cast<const uint8_t*>(tr), fx, m * 4,
                     reinterpret_cast<uint8_t*>(out));
        else
            std::memcpy(out, tl, size_t(m) * 4);
        first += int64_t(m) * step;
        out += m;
        n -= m;
    }
}

// The texel nearest to (u, v), in 16.16 texels.
inline uint32_t PointTexel(const SSamplingImage& img, int64_t u, int64_t v)
{
    int ix = AddressIndex(u >> 16, img.width, img.wrapU, 0);
    int iy = AddressIndex(v >> 16, img.height, img.wrapV, 0);
    return img.origin[iy * img.pitch + ix];
}

// The bilinear blend at (u, v), in 16.16 texels already moved back by half a texel to the texel centres.
inline uint32_t BilinearTexel(const SSamplingImage& img, int64_t u, int64_t v)
{
    int ix = AddressIndex(u >> 16, img.width, img.wrapU, -1);
    int iy = AddressIndex(v >> 16, img.height, img.wrapV, -1);
    return Bilerp(img.origin + iy * img.pitch, img.pitch, ix, unsigned(u >> 8) & 255, unsigned(v >> 8) & 255);
}

void PointAffine(const SSamplingImage& img, int64_t u, int64_t du, int64_t v, int64_t dv, int n, uint32_t* out)
{
    for (int i = 0; i < n; ++i, u += du, v += dv)
        out[i] = PointTexel(img, u, v);
}

void BilinearAffine(const SSamplingImage& img, int64_t u, int64_t du, int64_t v, int64_t dv, int n, uint32_t* out)
{
    u -= 32768;
    v -= 32768;
    const int w = img.width, h = img.height;
    if (dv == 0)
    {
        // One row pair for the whole span.
        int iy = AddressIndex(v >> 16, h, img.wrapV, -1);
        unsigned fy = unsigned(v >> 8) & 255;
        const uint32_t* row0 = img.origin + iy * img.pitch;
        if (du == 65536)
        {
            unsigned fx = unsigned(u >> 8) & 255;
            int64_t first = u >> 16;
            if (img.wrapU)
            {
                int ix = int(Mod(first, w));
                while (n > 0)
                {
                    int m = std::min(n, w - ix); // up to the last column; the border holds column 0
                    BilerpRun(row0, img.pitch, ix, fx, fy, m, out);
                    out += m;
                    n -= m;
                    ix = 0;
                }
                return;
            }
            if (first >= -1 && first + n - 1 <= w - 1)
            {
                BilerpRun(row0, img.pitch, int(first), fx, fy, n, out);
                return;
            }
        }
        if ((du & 0xFFFF) == 0 && du > -(int64_t(1) << 40) && du < (int64_t(1) << 40))
        {
            BilerpWholeSteps(img, row0, u >> 16, int(du >> 16), unsigned(u >> 8) & 255, fy, n, out);
            return;
        }
        for (int i = 0; i < n; ++i, u += du)
            out[i] = Bilerp(row0, img.pitch, AddressIndex(u >> 16, w, img.wrapU, -1), unsigned(u >> 8) & 255, fy);
        return;
    }
    if (img.wrapU && img.wrapV && du > -(int64_t(w) << 16) && du < (int64_t(w) << 16) && dv > -(int64_t(h) << 16) &&
        dv < (int64_t(h) << 16))
    {
        // Stay inside one period and step with single corrections instead of a division per pixel.
        const int64_t pu = int64_t(w) << 16, pv = int64_t(h) << 16;
        int64_t ru = Mod(u, pu), rv = Mod(v, pv);
        const int64_t su = Mod(du, pu), sv = Mod(dv, pv);
        for (int i = 0; i < n; ++i)
        {
            out[i] = Bilerp(img.origin + int(rv >> 16) * img.pitch, img.pitch, int(ru >> 16), unsigned(ru >> 8) & 255,
                            unsigned(rv >> 8) & 255);
            ru += su;
            if (ru >= pu)
                ru -= pu;
            rv += sv;
            if (rv >= pv)
                rv -= pv;
        }
        return;
    }
    for (int i = 0; i < n; ++i, u += du, v += dv)
        out[i] = BilinearTexel(img, u, v);
}
} // namespace

void SampleAffine(const SSampler& s, int64_t u, int64_t du, int64_t v, int64_t dv, int n, uint32_t* out)
{
    if (!s.image)
    {
        std::fill(out, out + n, 0xFFFFFFFFu);
        return;
    }
    if (s.linear)
        BilinearAffine(*s.image, u, du, v, dv, n, out);
    else
        PointAffine(*s.image, u, du, v, dv, n, out);
}

bool SampleAffineFused(const SSampler& s, int64_t u, int64_t du, int64_t v, int64_t dv, int n, const SFusedSpan& f,
                       uint32_t* dst)
{
    if (!s.image || !s.linear || dv != 0 || (du != 65536 && du != 131072) || SimdLevel() < eSimdAvx2)
        return false;
    const SSamplingImage& img = *s.image;
    // As BilinearAffine: positions moved back to the texel centres, one row pair for the span.
    u -= 32768;
    v -= 32768;
    const int step = int(du >> 16);
    const int64_t first = u >> 16, last = first + int64_t(n - 1) * step;
    if (first < (img.wrapU ? 0 : -1) || last > img.width - 1)
        return false;
    const int iy = AddressIndex(v >> 16, img.height, img.wrapV, -1);
    span_kernels::FusedBilerpStepsAvx2(f, img.origin + iy * img.pitch, img.pitch, int(first), step,
                                       unsigned(u >> 8) & 255, unsigned(v >> 8) & 255, dst, n);
    return true;
}

void SampleEach(const SSampler& s, const int64_t* u, const int64_t* v, int n, uint32_t* out)
{
    if (!s.image)
    {
        std::fill(out, out + n, 0xFFFFFFFFu);
        return;
    }
    const SSamplingImage& img = *s.image;
    if (s.linear)
        for (int i = 0; i < n; ++i)
            out[i] = BilinearTexel(img, u[i] - 32768, v[i] - 32768);
    else
        for (int i = 0; i < n; ++i)
            out[i] = PointTexel(img, u[i], v[i]);
}

void BuildSamplingImage(SSamplingImage* image, D3DFORMAT format, const uint8_t* bits, int width, int height, bool wrapU,
                        bool wrapV)
{
    const int pitch = width + 2;
    const size_t bpp = format == D3DFMT_A8L8 ? 2 : 4;
    image->texels.assign(size_t(pitch) * size_t(height + 2), 0);
    image->width = width;
    image->height = height;
    image->pitch = pitch;
    image->wrapU = wrapU;
    image->wrapV = wrapV;
    uint32_t* base = image->texels.data();
    image->origin = base + pitch + 1;
    for (int y = 0; y < height; ++y)
    {
        uint32_t* row = base + size_t(y + 1) * pitch + 1;
        const uint8_t* src = bits + size_t(y) * size_t(width) * bpp;
        if (format == D3DFMT_A8R8G8B8)
            std::memcpy(row, src, size_t(width) * 4);
        else
            for (int x = 0; x < width; ++x)
                row[x] = TexelToArgb(format, src + size_t(x) * bpp);
        row[-1] = wrapU ? row[width - 1] : row[0];
        row[width] = wrapU ? row[0] : row[width - 1];
    }
    const uint32_t* firstRow = base + size_t(wrapV ? height : 1) * pitch;
    const uint32_t* lastRow = base + size_t(wrapV ? 1 : height) * pitch;
    std::memcpy(base, firstRow, size_t(pitch) * 4);
    std::memcpy(base + size_t(height + 1) * pitch, lastRow, size_t(pitch) * 4);
}
