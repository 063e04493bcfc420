/*
 * Times MD5 hashing of a buffer, reported as bytes per second, and the formatting of one log line
 * with five arguments into a stack buffer.
 */
#include "base/FormatText.h"
#include "engine/core/Md5.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_Md5Throughput(benchmark::State& state)
{
    std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
    uint8_t digest[16];
    for (auto _ : state)
    {
        SMd5Context ctx;
        Md5Init(&ctx);
        Md5Update(&ctx, data.data(), data.size());
        Md5Final(digest, &ctx);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// MD5 padding adds a whole block to a 64-byte message, so 128 bytes are processed for 64 counted;
// at 1 MiB that extra block hardly shows.
BENCHMARK(BM_Md5Throughput)->Arg(64)->Arg(1 << 20);

static void BM_FormatTextLogLine(benchmark::State& state)
{
    char16_t buffer[4096];
    for (auto _ : state)
    {
        int n = FormatText(buffer, u"# CHiddenObjectsWorld::Load - %s %03d (%d x %d) %.3f\n",
                           u"CManagedWorld::LoadFont", 2, 1024, 768, 0.5);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_FormatTextLogLine);
