#include "platform/d3d8/PixelPipeline.h"

#include "base/FloatConv.h"
#include "platform/d3d8/ColorKernels.h"
#include "platform/d3d8/TextureSampler.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr int kChunk = 64;
const uint32_t kZeros[kChunk] = {};

bool IsSupportedOp(DWORD op)
{
    return op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2 || op == D3DTOP_MODULATE || op == D3DTOP_ADD ||
           op == D3DTOP_MULTIPLYADD;
}

// Whether an operation reads argument 0, 1 or 2.
bool OpReads(DWORD op, int arg)
{
    switch (op)
    {
    case D3DTOP_SELECTARG1:
        return arg == 1;
    case D3DTOP_SELECTARG2:
        return arg == 2;
    case D3DTOP_MODULATE:
    case D3DTOP_ADD:
        return arg == 1 || arg == 2;
    case D3DTOP_MULTIPLYADD:
        return true;
    default:
        return false;
    }
}

inline bool Compare(DWORD func, uint32_t a, uint32_t b)
{
    switch (func)
    {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return a < b;
    case D3DCMP_EQUAL:
        return a == b;
    case D3DCMP_LESSEQUAL:
        return a <= b;
    case D3DCMP_GREATER:
        return a > b;
    case D3DCMP_NOTEQUAL:
        return a != b;
    case D3DCMP_GREATEREQUAL:
        return a >= b;
    default:
        return true;
    }
}

inline uint32_t StencilOp(DWORD op, uint32_t s, uint32_t ref)
{
    switch (op)
    {
    case D3DSTENCILOP_ZERO:
        return 0;
    case D3DSTENCILOP_REPLACE:
        return ref & 0xFF;
    case D3DSTENCILOP_INCRSAT:
        return s < 255 ? s + 1 : 255;
    case D3DSTENCILOP_DECRSAT:
        return s > 0 ? s - 1 : 0;
    case D3DSTENCILOP_INVERT:
        return ~s & 0xFF;
    case D3DSTENCILOP_INCR:
        return (s + 1) & 0xFF;
    case D3DSTENCILOP_DECR:
        return (s - 1) & 0xFF;
    default:
        return s;
    }
}

// ---- Colour arithmetic over whole chunks ----

void MultiplyAdd(const uint32_t* a0, const uint32_t* a1, const uint32_t* a2, uint32_t* out, int n)
{
    const uint8_t* x = reinterpret_cast<const uint8_t*>(a0);
    const uint8_t* y = reinterpret_cast<const uint8_t*>(a1);
    const uint8_t* z = reinterpret_cast<const uint8_t*>(a2);
    uint8_t* o = reinterpret_cast<uint8_t*>(out);
    for (int k = 0; k < n * 4; ++k)
    {
        uint16_t p = uint16_t(uint16_t(y[k]) * uint16_t(z[k]) + 128u);
        unsigned s = unsigned(x[k]) + ((p + (p >> 8)) >> 8);
        o[k] = uint8_t(s > 255 ? 255 : s);
    }
}

// The inputs of the texture stages for one chunk.
struct SStageInputs
{
    const uint32_t* diffuse;
    const uint32_t* specular;
    const uint32_t* texture[kStages];
    const uint32_t* factor;
    const uint32_t* zero;
    bool diffuseWhite;
};

struct SChunk
{
    int n = 0;
    uint32_t diffuse[kChunk];
    uint32_t specular[kChunk];
    uint32_t texture[kStages][kChunk];
    uint32_t factor[kChunk];
    uint32_t stageOut[2][kChunk];
    uint32_t alpha[kChunk];
    uint32_t scratch[3][kChunk]; // modified arguments of the operation being run
    uint32_t blendSrc[kChunk], blendDst[kChunk], blendOut[kChunk];
    uint32_t depth[kChunk];
    int64_t u[kChunk], v[kChunk];
    double w[kChunk];
    uint8_t live[kChunk];
};

const uint32_t* ArgumentArray(DWORD arg, const SStageInputs& in, const uint32_t* current, int stage)
{
    switch (arg & D3DTA_SELECTMASK)
    {
    case D3DTA_DIFFUSE:
        return in.diffuse;
    case D3DTA_CURRENT:
        return current;
    case D3DTA_TEXTURE:
        return in.texture[stage];
    case D3DTA_TFACTOR:
        return in.factor;
    case D3DTA_SPECULAR:
        return in.specular;
    default:
        return in.zero; // D3DTA_TEMP starts as 0 and nothing here writes it
    }
}

// Whether an argument reads opaque white over the whole chunk, so modulating by it changes nothing.
bool ArgumentIsWhite(DWORD arg, const SPixelState& s, const SStageInputs& in, int stage)
{
    if (arg & (D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE))
        return false;
    switch (arg & D3DTA_SELECTMASK)
    {
    case D3DTA_TFACTOR:
        return s.textureFactor == 0xFFFFFFFFu;
    case D3DTA_DIFFUSE:
        return in.diffuseWhite;
    case D3DTA_CURRENT:
        return stage == 0 && in.diffuseWhite;
    case D3DTA_TEXTURE:
        return s.stage[stage].image == nullptr;
    default:
        return false;
    }
}

const uint32_t* Argument(DWORD arg, const SStageInputs& in, const uint32_t* current, int stage, uint32_t* scratch,
                         int n)
{
    const uint32_t* src = ArgumentArray(arg, in, current, stage);
    if (!(arg & (D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)))
        return src;
    for (int i = 0; i < n; ++i)
    {
        uint32_t v = src[i];
        if (arg & D3DTA_ALPHAREPLICATE)
            v = (v >> 24) * 0x01010101u;
        if (arg & D3DTA_COMPLEMENT)
            v = ~v;
        scratch[i] = v;
    }
    return scratch;
}

// One operation over the chunk; returns where the result is (which may be an argument array).
const uint32_t* RunOperation(DWORD op, const DWORD* args, const SPixelState& s, const SStageInputs& in,
                             const uint32_t* current, int stage, SChunk& c, uint32_t* out)
{
    const int n = c.n;
    const uint32_t* a[3] = {nullptr, nullptr, nullptr};
    for (int k = 0; k < 3; ++k)
        if (OpReads(op, k))
            a[k] = Argument(args[k], in, current, stage, c.scratch[k], n);
    if (op == D3DTOP_MODULATE)
    {
        bool white1 = ArgumentIsWhite(args[1], s, in, stage), white2 = ArgumentIsWhite(args[2], s, in, stage);
        if (white1 || white2)
        {
            // The other argument alone is the result; a plain factor has no array of its own unless some
            // other use needed one.
            const DWORD other = white1 ? args[2] : args[1];
            if (other == D3DTA_TFACTOR && !s.factorArray)
            {
                std::fill(out, out + n, s.textureFactor);
                return out;
            }
            return white1 ? a[2] : a[1];
        }
        DWORD sel1 = args[1], sel2 = args[2];
        if (sel2 == D3DTA_TFACTOR)
            kernels::ModulateConst(a[1], s.textureFactor, out, n);
        else if (sel1 == D3DTA_TFACTOR)
            kernels::ModulateConst(a[2], s.textureFactor, out, n);
        else
            kernels::Modulate(a[1], a[2], out, n);
        return out;
    }
    switch (op)
    {
    case D3DTOP_SELECTARG1:
        return a[1];
    case D3DTOP_SELECTARG2:
        return a[2];
    case D3DTOP_ADD:
        kernels::AddSat(a[1], a[2], out, n);
        return out;
    default: // MULTIPLYADD
        MultiplyAdd(a[0], a[1], a[2], out, n);
        return out;
    }
}

// The texture stage cascade; returns the final colour of each pixel.
const uint32_t* RunStages(const SPixelState& s, const SStageInputs& in, SChunk& c)
{
    const uint32_t* current = in.diffuse;
    for (int st = 0; st < s.stageCount; ++st)
    {
        const SStagePixelState& stage = s.stage[st];
        uint32_t* out = c.stageOut[st & 1];
        const uint32_t* colour = RunOperation(stage.colorOp, stage.colorArg, s, in, current, st, c, out);
        if (colour == c.scratch[0] || colour == c.scratch[1] || colour == c.scratch[2])
        {
            // The scratch arrays are reused by the alpha operation and the next stage.
            std::memcpy(out, colour, size_t(c.n) * 4);
            colour = out;
        }
        const uint32_t* alpha;
        if (!IsSupportedOp(stage.alphaOp))
            alpha = current; // ALPHAOP DISABLE with the colour enabled passes the current alpha on
        else if (stage.alphaOp == stage.colorOp && std::equal(stage.alphaArg, stage.alphaArg + 3, stage.colorArg))
            alpha = colour;
        else
            alpha = RunOperation(stage.alphaOp, stage.alphaArg, s, in, current, st, c, c.alpha);
        if (alpha != colour)
        {
            for (int i = 0; i < c.n; ++i)
                out[i] = (colour[i] & 0x00FFFFFFu) | (alpha[i] & 0xFF000000u);
            current = out;
        }
        else
            current = colour;
    }
    return current;
}

void FillPlaneColours(const SPlane64* planes, int x, int y, int n, uint32_t* out)
{
    int64_t v[4], step[4];
    for (int k = 0; k < 4; ++k)
    {
        v[k] = planes[k].At(x, y);
        step[k] = planes[k].b;
    }
    for (int i = 0; i < n; ++i)
    {
        uint32_t pix = 0;
        for (int k = 0; k < 4; ++k)
        {
            int64_t t = v[k] >> 16;
            t = t < 0 ? 0 : (t > 255 ? 255 : t);
            pix |= uint32_t(t) << (8 * k);
            v[k] += step[k];
        }
        out[i] = pix;
    }
}

void FillPerspectiveColours(const SPrimitive& p, const SPlaneF* planes, int x, int y, const double* w, int n,
                            uint32_t* out)
{
    const double fy = double(y) - p.oy;
    for (int i = 0; i < n; ++i)
    {
        const double fx = double(x + i) - p.ox;
        uint32_t pix = 0;
        for (int k = 0; k < 4; ++k)
        {
            double v = (planes[k].a + planes[k].b * fx + planes[k].c * fy) * w[i];
            int t = std::clamp(FloatToIntClamp<int>(v + 0.5), 0, 255);
            pix |= uint32_t(t) << (8 * k);
        }
        out[i] = pix;
    }
}

// Blend factors for one side of the blend, per byte.
void BlendFactors(DWORD mode, const uint32_t* src, const uint32_t* dst, int n, uint32_t* out)
{
    for (int i = 0; i < n; ++i)
    {
        uint32_t sa = src[i] >> 24;
        uint32_t f;
        switch (mode)
        {
        case D3DBLEND_ZERO:
        case D3DBLEND_INVDESTALPHA: // the back buffer has no alpha: it reads 1
            f = 0;
            break;
        case D3DBLEND_SRCCOLOR:
            f = src[i];
            break;
        case D3DBLEND_INVSRCCOLOR:
            f = ~src[i];
            break;
        case D3DBLEND_SRCALPHA:
        case D3DBLEND_BOTHSRCALPHA:
            f = sa * 0x01010101u;
            break;
        case D3DBLEND_INVSRCALPHA:
        case D3DBLEND_BOTHINVSRCALPHA:
            f = (255 - sa) * 0x01010101u;
            break;
        case D3DBLEND_DESTCOLOR:
            f = dst[i] | 0xFF000000u;
            break;
        case D3DBLEND_INVDESTCOLOR:
            f = ~(dst[i] | 0xFF000000u);
            break;
        case D3DBLEND_SRCALPHASAT: // min(As, 1 - Ad) with Ad = 1
            f = 0xFF000000u;
            break;
        default: // ONE, DESTALPHA
            f = 0xFFFFFFFFu;
            break;
        }
        out[i] = f;
    }
}

void BlendGeneric(const uint32_t* src, const uint32_t* fs, const uint32_t* dst, const uint32_t* fd, int n,
                  uint32_t* out)
{
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    const uint8_t* a = reinterpret_cast<const uint8_t*>(fs);
    const uint8_t* d = reinterpret_cast<const uint8_t*>(dst);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(fd);
    uint8_t* o = reinterpret_cast<uint8_t*>(out);
    for (int k = 0; k < n * 4; ++k)
    {
        uint32_t r = kernels::Div255(uint32_t(s[k]) * a[k] + uint32_t(d[k]) * b[k] + 128);
        o[k] = uint8_t(r > 255 ? 255 : r);
    }
}

void Blend(const SPixelState& s, const uint32_t* src, const uint32_t* dst, SChunk& c, uint32_t* out)
{
    const int n = c.n;
    DWORD sb = s.srcBlend, db = s.destBlend;
    if (sb == D3DBLEND_BOTHSRCALPHA)
        db = D3DBLEND_INVSRCALPHA;
    else if (sb == D3DBLEND_BOTHINVSRCALPHA)
        db = D3DBLEND_SRCALPHA;
    if (sb == D3DBLEND_SRCALPHA && db == D3DBLEND_INVSRCALPHA)
        kernels::BlendSourceAlpha(src, dst, out, n);
    else if (sb == D3DBLEND_ONE && db == D3DBLEND_ONE)
        kernels::AddSat(src, dst, out, n);
    else if (sb == D3DBLEND_ONE && db == D3DBLEND_ZERO)
        std::memcpy(out, src, size_t(n) * 4);
    else
    {
        uint32_t* fs = c.blendSrc;
        uint32_t* fd = c.blendDst;
        BlendFactors(sb, src, dst, n, fs);
        BlendFactors(db, src, dst, n, fd);
        BlendGeneric(src, fs, dst, fd, n, out);
    }
}

// Clears the live byte of each pixel whose alpha is below ref (0..255).
void AlphaTestAtLeast(const uint32_t* colour, uint8_t* live, int n, uint32_t ref)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i vref = _mm_set1_epi8(char(ref)), one = _mm_set1_epi8(1);
    const bool sse2 = SimdLevel() >= eSimdSse2;
    for (; sse2 && i + 16 <= n; i += 16)
    {
        const __m128i* c = reinterpret_cast<const __m128i*>(colour + i);
        // The alpha bytes of 16 pixels in order; each is below 256, so the saturating packs keep them.
        __m128i a = _mm_packus_epi16(
            _mm_packs_epi32(_mm_srli_epi32(_mm_loadu_si128(c), 24), _mm_srli_epi32(_mm_loadu_si128(c + 1), 24)),
            _mm_packs_epi32(_mm_srli_epi32(_mm_loadu_si128(c + 2), 24), _mm_srli_epi32(_mm_loadu_si128(c + 3), 24)));
        __m128i pass = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(a, vref), a), one);
        __m128i* l = reinterpret_cast<__m128i*>(live + i);
        _mm_storeu_si128(l, _mm_and_si128(_mm_loadu_si128(l), pass));
    }
#endif
    for (; i < n; ++i)
        live[i] = uint8_t(live[i] & uint8_t((colour[i] >> 24) >= ref));
}

// Alpha, stencil and depth tests for the live pixels, with their stencil and depth writes.
void TestPixels(const SPixelState& s, const uint32_t* colour, uint32_t* ds, SChunk& c, bool testAlpha)
{
    if (testAlpha && !ds)
    {
        const uint32_t ref = s.alphaRef;
        switch (s.alphaFunc)
        {
        case D3DCMP_GREATEREQUAL:
            AlphaTestAtLeast(colour, c.live, c.n, ref);
            return;
        case D3DCMP_GREATER:
            if (ref < 255)
                AlphaTestAtLeast(colour, c.live, c.n, ref + 1);
            else
                std::memset(c.live, 0, size_t(c.n));
            return;
        default:
            break;
        }
    }
    for (int i = 0; i < c.n; ++i)
    {
        if (!c.live[i])
            continue;
        if (testAlpha && !Compare(s.alphaFunc, colour[i] >> 24, s.alphaRef))
        {
            c.live[i] = 0;
            continue;
        }
        if (!ds)
            continue;
        uint32_t cell = ds[i];
        uint32_t stencil = cell & 0xFF;
        uint32_t newStencil = stencil;
        bool pass = true;
        if (s.stencil)
        {
            if (!Compare(s.stencilFunc, s.stencilRef & s.stencilMask, stencil & s.stencilMask))
            {
                newStencil = StencilOp(s.stencilFail, stencil, s.stencilRef);
                pass = false;
            }
        }
        if (pass && s.depthTest && !Compare(s.depthFunc, c.depth[i], cell >> 8))
        {
            if (s.stencil)
                newStencil = StencilOp(s.stencilZFail, stencil, s.stencilRef);
            pass = false;
        }
        if (pass)
        {
            if (s.stencil)
                newStencil = StencilOp(s.stencilPass, stencil, s.stencilRef);
            if (s.depthTest && s.depthWrite)
                cell = (c.depth[i] << 8) | (cell & 0xFF);
        }
        if (s.stencil)
            cell = (cell & ~s.stencilWriteMask) | (newStencil & s.stencilWriteMask);
        ds[i] = cell;
        c.live[i] = pass;
    }
}
// Whether a fused span kernel covers the state, and with what.
void FindFusedKernel(SPixelState* s)
{
    s->fused = false;
    const SStagePixelState& st = s->stage[0];
    if (s->stageCount != 1 || s->specularAdd || s->depthTest || s->stencil || s->colorWriteMask != 0x00FFFFFFu)
        return;
    if (st.alphaOp != st.colorOp || !std::equal(st.alphaArg, st.alphaArg + 3, st.colorArg))
        return;
    // Texture times one other plain argument, or the texture alone.
    DWORD other;
    if (st.colorOp == D3DTOP_MODULATE && st.colorArg[1] == D3DTA_TEXTURE)
        other = st.colorArg[2];
    else if (st.colorOp == D3DTOP_MODULATE && st.colorArg[2] == D3DTA_TEXTURE)
        other = st.colorArg[1];
    else if ((st.colorOp == D3DTOP_SELECTARG1 && st.colorArg[1] == D3DTA_TEXTURE) ||
             (st.colorOp == D3DTOP_SELECTARG2 && st.colorArg[2] == D3DTA_TEXTURE))
        other = D3DTA_TFACTOR, s->fusedFactor = 0xFFFFFFFFu;
    else
        return;
    if (st.colorOp == D3DTOP_MODULATE)
    {
        if (other == D3DTA_TFACTOR)
            s->fusedFactor = s->textureFactor;
        else if (other != D3DTA_DIFFUSE && other != D3DTA_CURRENT)
            return;
    }
    s->fusedDiffuse = st.colorOp == D3DTOP_MODULATE && other != D3DTA_TFACTOR;

    s->fusedAlphaMin = 0;
    if (s->alphaTest && s->alphaFunc == D3DCMP_GREATEREQUAL)
        s->fusedAlphaMin = s->alphaRef;
    else if (s->alphaTest && s->alphaFunc == D3DCMP_GREATER && s->alphaRef < 255)
        s->fusedAlphaMin = s->alphaRef + 1;
    else if (s->alphaTest && s->alphaFunc != D3DCMP_ALWAYS)
        return;

    DWORD sb = s->srcBlend, db = s->destBlend;
    if (sb == D3DBLEND_BOTHSRCALPHA)
        sb = D3DBLEND_SRCALPHA, db = D3DBLEND_INVSRCALPHA;
    if (!s->blend || (sb == D3DBLEND_ONE && db == D3DBLEND_ZERO))
        s->fusedBlend = eFusedOpaque;
    else if (sb == D3DBLEND_SRCALPHA && db == D3DBLEND_INVSRCALPHA)
        s->fusedBlend = eFusedSourceAlpha;
    else if (sb == D3DBLEND_ONE && db == D3DBLEND_ONE)
        s->fusedBlend = eFusedAdd;
    else
        return;
    s->fused = true;
}

// The fused kernels' span: per chunk the texels are sampled, then modulated, tested, blended and written in one
// pass.
void ShadeFusedSpan(const SPrimitive& p, const SPixelState& s, const SRenderTarget& rt, int y, int x0, int x1)
{
    const ESimdLevel level = SimdLevel();
    uint32_t texel[kChunk], colour[kChunk];
    SFusedSpan f;
    f.factor = s.fusedFactor;
    f.alphaMin = s.fusedAlphaMin;
    f.blend = s.fusedBlend;
    if (s.fusedDiffuse)
    {
        if (p.diffuseFlat)
            f.factor = p.flatDiffuse;
        else
            f.colour = colour;
    }
    const SSampler sampler{s.stage[0].image, p.texLinear[0]};
    const SPlane64 &pu = p.tex[0][0], &pv = p.tex[0][1];
    uint32_t* row = rt.color + size_t(y) * size_t(rt.pitch);
    // Without colours per pixel nothing needs chunks: the whole span in one go when the row allows.
    if (!f.colour && SampleAffineFused(sampler, pu.At(x0, y), pu.b, pv.At(x0, y), pv.b, x1 - x0, f, row + x0))
        return;
    for (int x = x0; x < x1; x += kChunk)
    {
        const int n = std::min(kChunk, x1 - x);
        if (f.colour)
            FillPlaneColours(p.diffuse, x, y, n, colour);
        if (SampleAffineFused(sampler, pu.At(x, y), pu.b, pv.At(x, y), pv.b, n, f, row + x))
            continue;
        SampleAffine(sampler, pu.At(x, y), pu.b, pv.At(x, y), pv.b, n, texel);
        span_kernels::Fused(level, f, texel, row + x, n);
    }
}
} // namespace

void FinishPixelState(SPixelState* s)
{
    s->stageCount = 0;
    for (int st = 0; st < kStages; ++st)
    {
        if (!IsSupportedOp(s->stage[st].colorOp))
            break;
        s->stageCount = st + 1;
    }
    s->needDiffuse = s->stageCount == 0;
    s->needSpecular = s->specularAdd;
    for (int st = 0; st < s->stageCount; ++st)
    {
        SStagePixelState& stage = s->stage[st];
        stage.usesTexture = false;
        for (int pass = 0; pass < 2; ++pass)
        {
            DWORD op = pass == 0 ? stage.colorOp : stage.alphaOp;
            const DWORD* args = pass == 0 ? stage.colorArg : stage.alphaArg;
            if (!IsSupportedOp(op))
            {
                // The alpha passes the current value on: at stage 0 that is the diffuse alpha.
                if (st == 0)
                    s->needDiffuse = true;
                continue;
            }
            for (int k = 0; k < 3; ++k)
            {
                if (!OpReads(op, k))
                    continue;
                DWORD sel = args[k] & D3DTA_SELECTMASK;
                if (sel == D3DTA_DIFFUSE || (sel == D3DTA_CURRENT && st == 0))
                    s->needDiffuse = true;
                else if (sel == D3DTA_SPECULAR)
                    s->needSpecular = true;
                else if (sel == D3DTA_TEXTURE)
                    stage.usesTexture = true;
            }
        }
    }
    // The factor as an array is needed unless every use is a plain TFACTOR multiplied in (MODULATE).
    s->factorArray = false;
    for (int st = 0; st < s->stageCount; ++st)
        for (int pass = 0; pass < 2; ++pass)
        {
            const SStagePixelState& stage = s->stage[st];
            DWORD op = pass == 0 ? stage.colorOp : stage.alphaOp;
            const DWORD* args = pass == 0 ? stage.colorArg : stage.alphaArg;
            const bool bothFactor = args[1] == D3DTA_TFACTOR && args[2] == D3DTA_TFACTOR;
            for (int k = 0; k < 3; ++k)
                if (IsSupportedOp(op) && OpReads(op, k) && (args[k] & D3DTA_SELECTMASK) == D3DTA_TFACTOR &&
                    !(op == D3DTOP_MODULATE && args[k] == D3DTA_TFACTOR && !bothFactor))
                    s->factorArray = true;
        }
    bool colourWrites = s->colorWriteMask != 0;
    bool depthWrites = s->depthTest && s->depthWrite;
    s->writesNothing = !colourWrites && !depthWrites && !s->stencil;
    FindFusedKernel(s);
}

void ShadeSpan(const SPrimitive& p, const SPixelState& s, const SRenderTarget& rt, int y, int x0, int x1)
{
    if (s.writesNothing)
        return;
    if (s.fused && !p.perspective && FusedSpans())
    {
        ShadeFusedSpan(p, s, rt, y, x0, x1);
        return;
    }
    SChunk c;
    const bool needDepth = rt.depthStencil && (s.depthTest || s.stencil);
    for (int x = x0; x < x1; x += kChunk)
    {
        const int n = std::min(kChunk, x1 - x);
        c.n = n;
        std::memset(c.live, 1, sizeof c.live); // the whole array is a few stores; bytes past n are never read
        uint32_t* dst = rt.color + size_t(y) * size_t(rt.pitch) + x;
        uint32_t* ds = needDepth ? rt.depthStencil + size_t(y) * size_t(rt.pitch) + x : nullptr;

        if (needDepth && s.depthTest)
        {
            int64_t z = p.depth.At(x, y);
            for (int i = 0; i < n; ++i, z += p.depth.b)
                c.depth[i] = uint32_t(std::clamp<int64_t>(z >> 16, 0, 0xFFFFFF));
        }
        // Without an alpha test nothing after the stages can reject a pixel: test first and skip hidden work.
        if (!s.alphaTest && ds)
        {
            TestPixels(s, nullptr, ds, c, false);
            bool any = false;
            for (int i = 0; i < n; ++i)
                any |= c.live[i] != 0;
            if (!any)
                continue;
        }
        if (s.colorWriteMask == 0 && !s.alphaTest)
            continue;

        if (p.perspective)
        {
            const double fy = double(y) - p.oy;
            for (int i = 0; i < n; ++i)
            {
                double fx = double(x + i) - p.ox;
                double q = p.q.a + p.q.b * fx + p.q.c * fy;
                c.w[i] = 1.0 / (q > 1e-30 ? q : 1e-30);
            }
        }

        SStageInputs in;
        in.zero = kZeros;
        in.diffuseWhite = false;
        if (s.needDiffuse)
        {
            if (p.diffuseFlat)
            {
                std::fill(c.diffuse, c.diffuse + n, p.flatDiffuse);
                in.diffuseWhite = p.flatDiffuse == 0xFFFFFFFFu;
            }
            else if (p.perspective)
                FillPerspectiveColours(p, p.diffuseP, x, y, c.w, n, c.diffuse);
            else
                FillPlaneColours(p.diffuse, x, y, n, c.diffuse);
        }
        if (s.needSpecular)
        {
            if (p.specularFlat)
                std::fill(c.specular, c.specular + n, p.flatSpecular);
            else if (p.perspective)
                FillPerspectiveColours(p, p.specularP, x, y, c.w, n, c.specular);
            else
                FillPlaneColours(p.specular, x, y, n, c.specular);
        }
        in.diffuse = c.diffuse;
        in.specular = c.specular;
        for (int st = 0; st < s.stageCount; ++st)
        {
            const SStagePixelState& stage = s.stage[st];
            in.texture[st] = c.texture[st];
            if (!stage.usesTexture)
                continue;
            SSampler sampler{stage.image, p.texLinear[st]};
            if (p.perspective)
            {
                const double fy = double(y) - p.oy;
                for (int i = 0; i < n; ++i)
                {
                    double fx = double(x + i) - p.ox;
                    const SPlaneF& pu = p.texP[st][0];
                    const SPlaneF& pv = p.texP[st][1];
                    c.u[i] = FloatToIntClamp<int64_t>((pu.a + pu.b * fx + pu.c * fy) * c.w[i] * 65536.0);
                    c.v[i] = FloatToIntClamp<int64_t>((pv.a + pv.b * fx + pv.c * fy) * c.w[i] * 65536.0);
                    c.u[i] = std::clamp<int64_t>(c.u[i], -(int64_t(1) << 46), int64_t(1) << 46);
                    c.v[i] = std::clamp<int64_t>(c.v[i], -(int64_t(1) << 46), int64_t(1) << 46);
                }
                SampleEach(sampler, c.u, c.v, n, c.texture[st]);
            }
            else
                SampleAffine(sampler, p.tex[st][0].At(x, y), p.tex[st][0].b, p.tex[st][1].At(x, y), p.tex[st][1].b, n,
                             c.texture[st]);
        }
        if (s.factorArray)
            std::fill(c.factor, c.factor + n, s.textureFactor);
        in.factor = c.factor;
        for (int st = s.stageCount; st < kStages; ++st)
            in.texture[st] = kZeros;

        const uint32_t* colour = RunStages(s, in, c);
        if (s.specularAdd)
        {
            uint32_t* out = c.stageOut[0] == colour ? c.stageOut[1] : c.stageOut[0];
            for (int i = 0; i < n; ++i)
            {
                uint32_t a = colour[i], b = c.specular[i], r = a & 0xFF000000u;
                for (int k = 0; k < 24; k += 8)
                {
                    uint32_t v = ((a >> k) & 0xFF) + ((b >> k) & 0xFF);
                    r |= (v > 255 ? 255 : v) << k;
                }
                out[i] = r;
            }
            colour = out;
        }
        if (s.alphaTest)
        {
            TestPixels(s, colour, ds, c, true);
        }
        if (s.colorWriteMask == 0)
            continue;

        const uint32_t* result = colour;
        if (s.blend)
        {
            uint32_t* out = c.blendOut;
            Blend(s, colour, dst, c, out);
            result = out;
        }
        kernels::WritePixels(result, c.live, s.colorWriteMask, dst, n);
    }
}
