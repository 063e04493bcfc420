// Packer lookups per second in a packer of 10,000 entries: through the index built at open, against the
// walk over the entries that the index replaces.
#include "base/BinaryIO.h"
#include "engine/core/Packer.h"
#include "base/Text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kEntries = 10000;

// A packer file like a game's: nested names, data of a few kilobytes each.
class CBenchPacker
{
  public:
    CBenchPacker()
    {
        char path[] = "/tmp/grim-bench-XXXXXX";
        int fd = mkstemp(path);
        if (fd < 0)
            return;
        m_Path = path;
        FILE* file = fdopen(fd, "wb");
        std::mt19937 random(42);
        std::vector<char> data(8192, 'd');
        for (int i = 0; i < kEntries; ++i)
        {
            char name[64];
            snprintf(name, sizeof name, "textures.Desktop/level_%03d/object_%05d.png", i % 40, i);
            const uint32_t length = static_cast<uint32_t>(StrLenA(name));
            const uint32_t size = 256 + random() % 7936;
            uint8_t head[8];
            WriteLE32(head, size);
            WriteLE32(head + 4, length);
            PackerScrambleName(name, length);
            fwrite(head, 1, sizeof head, file);
            fwrite(name, 1, length, file);
            fwrite(data.data(), 1, size, file);
            PackerScrambleName(name, length);
            m_Names.push_back(Utf8ToUtf16(name));
        }
        fclose(file);
        // Requests in a fixed random order, so neither lookup profits from the file order.
        std::shuffle(m_Names.begin(), m_Names.end(), random);
    }
    ~CBenchPacker()
    {
        if (!m_Path.empty())
            unlink(m_Path.c_str());
    }
    std::u16string Path() const
    {
        return Utf8ToUtf16(m_Path);
    }

    std::string m_Path;
    std::vector<std::u16string> m_Names;
};

const CBenchPacker& Packer()
{
    static CBenchPacker packer;
    return packer;
}

void Lookups(benchmark::State& state, RESULT (*find)(const char16_t*, SPackerFile*))
{
    const CBenchPacker& bench = Packer();
    SPackerFile packer{};
    if (Failed(PackerOpen(&packer, bench.Path().c_str())))
    {
        state.SkipWithError("cannot write the packer");
        return;
    }
    size_t next = 0;
    for (auto _ : state)
    {
        RESULT r = find(bench.m_Names[next].c_str(), &packer);
        benchmark::DoNotOptimize(r);
        if (Failed(r))
            state.SkipWithError("lookup failed");
        next = (next + 1) % bench.m_Names.size();
    }
    state.SetItemsProcessed(state.iterations());
    PackerClose(&packer);
}

void BM_PackerLookupIndex(benchmark::State& state)
{
    Lookups(state, PackerFindEntry);
}

void BM_PackerLookupScan(benchmark::State& state)
{
    Lookups(state, PackerFindEntryScan);
}

// Opening reads every name once to build the index.
void BM_PackerOpen(benchmark::State& state)
{
    const CBenchPacker& bench = Packer();
    const std::u16string path = bench.Path();
    for (auto _ : state)
    {
        SPackerFile packer{};
        benchmark::DoNotOptimize(PackerOpen(&packer, path.c_str()));
        PackerClose(&packer);
    }
}
} // namespace

BENCHMARK(BM_PackerLookupIndex);
BENCHMARK(BM_PackerLookupScan);
BENCHMARK(BM_PackerOpen)->Unit(benchmark::kMillisecond);
