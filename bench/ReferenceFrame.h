// The reference frame both device benchmarks draw at 1024 x 768: an opaque full-screen background, 60
// alpha-blended 128 x 128 sprites and 300 additive 32 x 32 particles (from a 64 x 64 texture), in that order.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <thread>
#include <vector>

namespace reference_frame
{
constexpr int kWidth = 1024, kHeight = 768;

enum class EKind
{
    Background,
    Sprite,
    Particle
};

// The textures' ARGB texels, (x, y) counting rows from the top.
inline uint32_t BackgroundTexel(int x, int y)
{
    return 0xFF000000u | (uint32_t(x & 255) << 16) | (uint32_t(y & 255) << 8) | uint32_t((x ^ y) & 255);
}

inline uint32_t SpriteTexel(int x, int y)
{
    int dx = x - 64, dy = y - 64;
    int a = std::max(0, 255 - (dx * dx + dy * dy) / 16);
    return (uint32_t(a) << 24) | 0x00C08040u | uint32_t((x * 2) & 255);
}

inline uint32_t ParticleTexel(int x, int y)
{
    int dx = x - 32, dy = y - 32;
    int v = std::max(0, 255 - (dx * dx + dy * dy) / 4);
    return (uint32_t(v) << 24) | uint32_t(v) * 0x010101u;
}

// A picture's 32-bit pixels (R, G, B, A) from its ARGB texels, rows bottom-up as the renderers' pictures keep them.
template <class F> std::vector<uint8_t> PicturePixels(int w, int h, F texel)
{
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint32_t argb = texel(x, y);
            uint8_t* p = &pixels[(size_t(h - 1 - y) * w + size_t(x)) * 4];
            p[0] = uint8_t(argb >> 16);
            p[1] = uint8_t(argb >> 8);
            p[2] = uint8_t(argb);
            p[3] = uint8_t(argb >> 24);
        }
    return pixels;
}

// Calls add(kind, x, y, width, height) for each quad of the frame in drawing order.
template <class F> void ForEachQuad(F add)
{
    add(EKind::Background, 0.0f, 0.0f, 1024.0f, 768.0f);
    for (int i = 0; i < 60; ++i)
        add(EKind::Sprite, std::fmod(37.31f * i, 896.0f), std::fmod(53.17f * i, 640.0f), 128.0f, 128.0f);
    for (int i = 0; i < 300; ++i)
        add(EKind::Particle, std::fmod(91.7f * i, 992.0f), std::fmod(61.3f * i, 736.0f), 32.0f, 32.0f);
}

// The threads the machine has.
inline int AllThreads()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// The thread curve: 1, 2, 4, 8 and all, each at most all.
inline void ThreadCurve(benchmark::internal::Benchmark* b)
{
    const int all = AllThreads();
    for (int n : {1, 2, 4, 8})
        if (n < all)
            b->Arg(n);
    b->Arg(all);
}

// One thread and all of them, for the benchmarks that quote only the two ends.
inline void OneAndAllThreads(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(AllThreads());
}

// CPU time of the whole process (every thread), in seconds.
inline double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Reports the process CPU time per frame, in milliseconds, beside the wall time.
inline void SetCpuPerFrame(benchmark::State& state, double cpuSeconds)
{
    state.counters["cpu_ms"] = benchmark::Counter(cpuSeconds * 1e3, benchmark::Counter::kAvgIterations);
}

// Runs frame() once per iteration and reports the CPU per frame.
template <class F> void RunFrames(benchmark::State& state, F frame)
{
    const double cpu0 = ProcessCpuSeconds();
    for (auto _ : state)
        frame();
    SetCpuPerFrame(state, ProcessCpuSeconds() - cpu0);
    state.SetItemsProcessed(state.iterations());
}
} // namespace reference_frame
