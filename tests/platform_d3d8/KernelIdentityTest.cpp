// The fused span kernels and every SIMD level give exactly the bytes of the plain general pixel stage, for every
// state they cover and every thread count.
#include "D3D8TestUtil.h"

#include "platform/d3d8/SpanKernels.h"
#include "platform/d3d8/TextureSampler.h"

#include <thread>

namespace
{
struct SRandom
{
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8 | (state << 24);
    }
    int Below(int n)
    {
        return int(uint64_t(Next()) * uint64_t(n) >> 32);
    }
    float Float(float lo, float hi)
    {
        return lo + (hi - lo) * float(Below(100000)) / 100000.0f;
    }
    // Texels whose alpha is often at the ends, where tests and blends turn.
    uint32_t Pixel()
    {
        const uint32_t ends[] = {0x00000000u, 0xFF000000u, 0x01000000u, 0xFE000000u};
        const uint32_t c = Next();
        return Below(3) == 0 ? (c & 0x00FFFFFFu) | ends[Below(4)] : c;
    }
};

std::vector<int> SimdLevels()
{
    std::vector<int> levels;
    for (int level = 0; level <= d3d8_test::MachineSimdLevel(); ++level)
        levels.push_back(level);
    return levels;
}

// The fixture's ClearAll puts the machine's level and the fused kernels back after each test.
using KernelIdentity = DeviceTest;
} // namespace

TEST_F(KernelIdentity, FusedKernelsGiveThePlainBytesAtEveryLevel)
{
    SRandom rnd{4242};
    for (int level : SimdLevels())
        for (EFusedBlend blend : {eFusedOpaque, eFusedSourceAlpha, eFusedAdd})
            for (uint32_t alphaMin : {0u, 1u, 64u, 128u, 254u, 255u})
                for (int source = 0; source < 3; ++source)
                    for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64})
                    {
                        std::vector<uint32_t> texel(size_t(n) + 1), colour(size_t(n) + 1), dst(size_t(n) + 1);
                        for (int i = 0; i <= n; ++i)
                        {
                            texel[i] = rnd.Pixel();
                            colour[i] = rnd.Pixel();
                            dst[i] = rnd.Next();
                        }
                        SFusedSpan f;
                        f.blend = blend;
                        f.alphaMin = alphaMin;
                        f.factor = source == 0 ? 0xFFFFFFFFu : rnd.Pixel();
                        f.colour = source == 2 ? colour.data() : nullptr;
                        std::vector<uint32_t> expected = dst, got = dst;
                        span_kernels::FusedPlain(f, texel.data(), expected.data(), n);
                        span_kernels::Fused(ESimdLevel(level), f, texel.data(), got.data(), n);
                        ASSERT_EQ(got, expected) << "level " << level << " blend " << int(blend) << " alpha "
                                                 << alphaMin << " source " << source << " n " << n;
                    }
}

TEST_F(KernelIdentity, SamplingGivesThePlainBytesAtEveryLevel)
{
    SRandom rnd{77};
    struct SSize
    {
        int w, h;
    };
    for (SSize size : {SSize{1, 1}, SSize{5, 3}, SSize{37, 23}, SSize{64, 64}})
        for (int wrap = 0; wrap < 4; ++wrap)
        {
            std::vector<uint32_t> texels(size_t(size.w) * size.h);
            for (uint32_t& t : texels)
                t = rnd.Pixel();
            SSamplingImage image;
            BuildSamplingImage(&image, D3DFMT_A8R8G8B8, reinterpret_cast<const uint8_t*>(texels.data()), size.w, size.h,
                               wrap & 1, wrap & 2);
            // Steps of whole texels (1:1, 2:1, 3:1, mirrored), fractions and none; positions at, between and
            // off texel centres.
            const int64_t steps[] = {65536, 131072, 196608, -65536, -131072, 45875, 0, 65536 * 5 + 77};
            const int64_t fractions[] = {0, 32768, 16384, 1, 65535};
            for (int k = 0; k < 240; ++k)
            {
                const int64_t du = steps[rnd.Below(8)];
                const int64_t dv = rnd.Below(2) ? 0 : steps[rnd.Below(8)] / 3;
                const int64_t u = (int64_t(rnd.Below(4 * size.w)) - size.w) * 65536 + fractions[rnd.Below(5)];
                const int64_t v = (int64_t(rnd.Below(4 * size.h)) - size.h) * 65536 + fractions[rnd.Below(5)];
                const int n = 1 + rnd.Below(70);
                for (bool linear : {false, true})
                {
                    const SSampler sampler{&image, linear};
                    std::vector<uint32_t> expected(static_cast<size_t>(n)), got(static_cast<size_t>(n));
                    std::vector<int64_t> us(static_cast<size_t>(n)), vs(static_cast<size_t>(n));
                    for (int i = 0; i < n; ++i)
                    {
                        us[i] = u + du * i;
                        vs[i] = v + dv * i;
                    }
                    d3d8_test::SetSimdLevel(0);
                    SampleAffine(sampler, u, du, v, dv, n, expected.data());
                    std::vector<uint32_t> each(static_cast<size_t>(n));
                    SampleEach(sampler, us.data(), vs.data(), n, each.data());
                    ASSERT_EQ(each, expected);
                    for (int level : SimdLevels())
                    {
                        d3d8_test::SetSimdLevel(level);
                        SampleAffine(sampler, u, du, v, dv, n, got.data());
                        ASSERT_EQ(got, expected) << "level " << level << " size " << size.w << "x" << size.h << " du "
                                                 << du << " dv " << dv << " u " << u << " v " << v;
                        SampleEach(sampler, us.data(), vs.data(), n, got.data());
                        ASSERT_EQ(got, expected) << "each, level " << level;
                    }
                }
            }
        }
}

namespace
{
struct SSource
{
    DWORD op, arg1, arg2;
    bool fused;
};
const SSource kSources[] = {
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR, true},
    {D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_TEXTURE, true},
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, true},
    {D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TEXTURE, true},
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, true},
    {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, true},
    {D3DTOP_SELECTARG2, D3DTA_DIFFUSE, D3DTA_TEXTURE, true},
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_SPECULAR, false},
    {D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_TFACTOR, false},
    {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, false},
};
struct SBlend
{
    bool enable;
    DWORD src, dest;
    bool fused;
};
const SBlend kBlends[] = {
    {false, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, true},
    {true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true},
    {true, D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, true},
    {true, D3DBLEND_ONE, D3DBLEND_ONE, true},
    {true, D3DBLEND_ONE, D3DBLEND_ZERO, true},
    {true, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, false},
    {true, D3DBLEND_SRCALPHA, D3DBLEND_ONE, false},
};
struct SAlphaTest
{
    bool enable;
    DWORD func, ref;
    bool fused;
};
const SAlphaTest kAlphaTests[] = {
    {false, D3DCMP_LESS, 0x80, true},   {true, D3DCMP_GREATEREQUAL, 0x40, true}, {true, D3DCMP_GREATEREQUAL, 0, true},
    {true, D3DCMP_GREATER, 0x7F, true}, {true, D3DCMP_GREATER, 255, false},      {true, D3DCMP_ALWAYS, 0x10, true},
    {true, D3DCMP_LESS, 0x80, false},
};

// Every source, blend and alpha test the fused kernels know and some they do not, drawn with both filters,
// both address modes, flat and smooth colours, whole, fractional, mirrored and rotated texel steps, spans from
// one pixel up. Records for each draw whether it ran fused.
void DrawKernelFrame(IDirect3DDevice8* d, IDirect3DTexture8* const* textures, std::vector<bool>* fused)
{
    SRandom rnd{31337};
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF335577, 1.0f, 0);
    d->BeginScene();
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetVertexShader(kTlFvf);
    const int sources = int(std::size(kSources)), blends = int(std::size(kBlends));
    const int total = sources * blends * int(std::size(kAlphaTests));
    for (int i = 0; i < total; ++i)
    {
        const SSource& src = kSources[i % sources];
        const SBlend& blend = kBlends[(i / sources) % blends];
        const SAlphaTest& test = kAlphaTests[i / (sources * blends)];
        d->SetTextureStageState(0, D3DTSS_COLOROP, src.op);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, src.arg1);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, src.arg2);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, src.op);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, src.arg1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, src.arg2);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, blend.enable);
        d->SetRenderState(D3DRS_SRCBLEND, blend.src);
        d->SetRenderState(D3DRS_DESTBLEND, blend.dest);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, test.enable);
        d->SetRenderState(D3DRS_ALPHAFUNC, test.func);
        d->SetRenderState(D3DRS_ALPHAREF, test.ref);
        d->SetRenderState(D3DRS_TEXTUREFACTOR, rnd.Below(4) == 0 ? 0xFFFFFFFFu : rnd.Pixel());
        d->SetRenderState(D3DRS_SHADEMODE, rnd.Below(3) == 0 ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
        d->SetTexture(0, i % 11 == 5 ? nullptr : textures[i % 2]);
        const DWORD filter = rnd.Below(2) ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
        d->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
        d->SetTextureStageState(0, D3DTSS_ADDRESSU, rnd.Below(2) ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
        d->SetTextureStageState(0, D3DTSS_ADDRESSV, rnd.Below(2) ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);

        // Texels per pixel along x: whole steps, a fraction, mirrored; the 64-texel texture is textures[0].
        const float scales[] = {1.0f, 2.0f, 3.0f, 0.7f, -1.0f, 1.0f};
        const float texW = i % 2 ? 37.0f : 64.0f, texH = i % 2 ? 23.0f : 64.0f;
        const float scale = scales[rnd.Below(6)];
        const float x = float(rnd.Below(150)) - 10.0f + (rnd.Below(2) ? 0.0f : rnd.Float(0, 1));
        const float y = float(rnd.Below(100)) - 10.0f + (rnd.Below(2) ? 0.0f : rnd.Float(0, 1));
        const float w = float(1 + rnd.Below(rnd.Below(4) == 0 ? 90 : 24)), h = float(1 + rnd.Below(30));
        const float u0 = float(rnd.Below(8)) / texW + (rnd.Below(2) ? 0.0f : rnd.Float(0, 1) / texW);
        const float v0 = float(rnd.Below(8)) / texH;
        const float u1 = u0 + w * scale / texW, v1 = v0 + h * std::fabs(scale) / texH;
        const bool flat = rnd.Below(2);
        auto colour = [&] { return flat ? 0x80C0E0FFu : rnd.Pixel(); };
        STlVertex v[4] = {{x, y, 0.5f, 1, colour(), u0, v0},
                          {x + w, y, 0.5f, 1, colour(), u1, v0},
                          {x, y + h, 0.5f, 1, colour(), u0, v1},
                          {x + w, y + h, 0.5f, 1, colour(), u1, v1}};
        if (rnd.Below(5) == 0)
        {
            // Rotated: texel steps along both axes per pixel.
            v[1].y += h * 0.3f;
            v[2].x -= w * 0.2f;
            v[3].x -= w * 0.2f;
            v[3].y += h * 0.3f;
        }
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(STlVertex));
        fused->push_back(d3d8_test::LastDrawFused(d));
    }
    d->EndScene();
}
} // namespace

TEST_F(KernelIdentity, FramesGiveThePlainGeneralBytesAtEveryLevelAndThreadCount)
{
    MakeDevice(150, 101); // partial tiles on the right and at the bottom
    SRandom rnd{5};
    std::vector<uint32_t> big(64 * 64), odd(37 * 23);
    for (uint32_t& t : big)
        t = rnd.Pixel();
    for (uint32_t& t : odd)
        t = rnd.Pixel();
    IDirect3DTexture8* textures[2] = {MakeTexture(64, 64, big), MakeTexture(37, 23, odd)};

    auto render = [&](int level, bool fusedSpans, int threads, std::vector<bool>* fused) {
        d3d8_test::SetSimdLevel(level);
        d3d8_test::SetFusedSpans(fusedSpans);
        d3d8_test::SetRasterThreads(m_device, threads);
        fused->clear();
        DrawKernelFrame(m_device, textures, fused);
        return Pixels();
    };
    std::vector<bool> fused;
    const std::vector<uint32_t> reference = render(0, false, 1, &fused);
    // Each draw ran fused exactly when its state is one the kernels cover.
    const int sources = int(std::size(kSources)), blends = int(std::size(kBlends));
    int fusedDraws = 0;
    for (size_t i = 0; i < fused.size(); ++i)
    {
        const bool expected = kSources[i % sources].fused && kBlends[(i / sources) % blends].fused &&
                              kAlphaTests[i / (sources * blends)].fused;
        EXPECT_EQ(fused[i], expected) << "draw " << i;
        fusedDraws += fused[i];
    }
    EXPECT_GT(fusedDraws, 150);
    int distinct = 0;
    for (size_t i = 1; i < reference.size(); ++i)
        distinct += reference[i] != reference[i - 1];
    EXPECT_GT(distinct, 2000);

    // Workers get the frame in batches while it is drawn: whole, or one draw at a time.
    const int all = int(std::max(1u, std::thread::hardware_concurrency()));
    for (int64_t batch : {int64_t(1) << 40, int64_t(1)})
    {
        d3d8_test::SetRasterBatchPixels(m_device, batch);
        for (int level : SimdLevels())
            for (bool fusedSpans : {false, true})
                for (int threads = 1; threads <= all; ++threads)
                    EXPECT_TRUE(render(level, fusedSpans, threads, &fused) == reference)
                        << "level " << level << (fusedSpans ? " fused" : " general") << ", " << threads
                        << " threads, batches of " << batch << " pixels";
    }
    m_device->SetTexture(0, nullptr);
    for (IDirect3DTexture8* t : textures)
        t->Release();
}
