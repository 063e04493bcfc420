// The machine's memory bandwidth, measured beside the frame benchmarks so the bound it sets on the reference
// frame can be quoted from the same run: each iteration moves 25 MB, about what the reference frame moves (a
// copy of 12.5 MB reads and writes 25 MB in all; a fill writes 25 MB), so its time per iteration is that bound.
// With several threads each takes an equal share.
#include "bench/ReferenceFrame.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr size_t kMovedBytes = size_t(25) << 20;

// Threads that each run job(i) on their own share, once per Run, as the rasteriser's workers do.
class CBandwidthPool
{
  public:
    CBandwidthPool(int threads, std::function<void(int)> job) : m_job(std::move(job)), m_nThreads(threads)
    {
        for (int i = 1; i < threads; ++i)
            m_workers.emplace_back([this, i] { Loop(i); });
    }
    ~CBandwidthPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_workers)
            t.join();
    }
    void Run()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_nGeneration;
            m_nBusy = m_nThreads - 1;
        }
        m_wake.notify_all();
        m_job(0);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_nBusy == 0; });
    }

  private:
    void Loop(int i)
    {
        uint64_t seen = 0;
        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_bStop || m_nGeneration != seen; });
                if (m_bStop)
                    return;
                seen = m_nGeneration;
            }
            m_job(i);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (--m_nBusy == 0)
                m_done.notify_one();
        }
    }

    std::function<void(int)> m_job;
    int m_nThreads;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    uint64_t m_nGeneration = 0;
    int m_nBusy = 0;
    bool m_bStop = false;
};

// Share i of n threads over bytes: 64-byte aligned, the last takes the rest.
void Share(size_t bytes, int i, int n, size_t* offset, size_t* size)
{
    const size_t per = (bytes / size_t(n)) & ~size_t(63);
    *offset = per * size_t(i);
    *size = i == n - 1 ? bytes - *offset : per;
}

void BM_MemoryCopy(benchmark::State& state)
{
    const int threads = int(state.range(0));
    std::vector<char> dst(kMovedBytes / 2, 1), src(kMovedBytes / 2, 2);
    CBandwidthPool pool(threads, [&](int i) {
        size_t offset, size;
        Share(dst.size(), i, threads, &offset, &size);
        std::memcpy(dst.data() + offset, src.data() + offset, size);
    });
    for (auto _ : state)
    {
        pool.Run();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMovedBytes));
}

void BM_MemoryFill(benchmark::State& state)
{
    const int threads = int(state.range(0));
    std::vector<char> dst(kMovedBytes, 1);
    int value = 0;
    CBandwidthPool pool(threads, [&](int i) {
        size_t offset, size;
        Share(dst.size(), i, threads, &offset, &size);
        std::memset(dst.data() + offset, value & 0xFF, size);
    });
    for (auto _ : state)
    {
        ++value;
        pool.Run();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMovedBytes));
}
} // namespace

BENCHMARK(BM_MemoryCopy)
    ->ArgName("threads")
    ->Apply(reference_frame::OneAndAllThreads)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MemoryFill)
    ->ArgName("threads")
    ->Apply(reference_frame::OneAndAllThreads)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
