// Field-by-field reads of 1 MB (262,144 32-bit fields through the binary reader, each checked against the
// bytes remaining) from a file stream and from a packer entry holding the same bytes. Readers use both
// alike, so the two should cost about the same.
#include "base/BinaryIO.h"
#include "base/Text.h"
#include "engine/core/FileStream.h"
#include "engine/core/Packer.h"
#include "engine/core/PackerStream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr uint32_t kBytes = 1 << 20;
constexpr char kEntryName[] = "models/field.bin";

// The data as a loose file and as the one entry of a packer.
class CStreamFiles
{
  public:
    CStreamFiles()
    {
        std::vector<uint8_t> data(kBytes);
        for (uint32_t i = 0; i < kBytes; ++i)
            data[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
        m_File = Write("grim-bench-stream", data);

        const uint32_t length = sizeof kEntryName - 1;
        char name[sizeof kEntryName];
        StrCopyA(name, sizeof name, kEntryName);
        PackerScrambleName(name, length);
        std::vector<uint8_t> packer(8);
        WriteLE32(packer.data(), kBytes);
        WriteLE32(packer.data() + 4, length);
        packer.insert(packer.end(), name, name + length);
        packer.insert(packer.end(), data.begin(), data.end());
        m_Packer = Write("grim-bench-pak", packer);
    }
    ~CStreamFiles()
    {
        for (const std::string* path : {&m_File, &m_Packer})
            if (!path->empty())
                unlink(path->c_str());
    }

    std::string m_File, m_Packer;

  private:
    static std::string Write(const char* stem, const std::vector<uint8_t>& bytes)
    {
        std::string path = std::string("/tmp/") + stem + "-XXXXXX";
        int fd = mkstemp(path.data());
        if (fd < 0)
            return {};
        FILE* file = fdopen(fd, "wb");
        const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        fclose(file);
        return ok ? path : std::string();
    }
};

const CStreamFiles& Files()
{
    static CStreamFiles files;
    return files;
}

// Reads the whole stream as 32-bit fields; false when a read fails or the stream ends early.
bool ReadFields(CStream& stream)
{
    CStreamSource source(stream);
    CBinaryReader reader(source);
    uint32_t sum = 0, v = 0;
    for (uint32_t i = 0; i < kBytes / 4; ++i)
    {
        if (!reader.U32(v))
            return false;
        sum += v;
    }
    benchmark::DoNotOptimize(sum);
    return reader.Remaining() == 0;
}

void BM_FieldReadsFileStream(benchmark::State& state)
{
    const std::u16string path = Utf8ToUtf16(Files().m_File);
    for (auto _ : state)
    {
        CFileStream stream(STREAM_READ, path.c_str());
        if (Files().m_File.empty() || Failed(stream.Open()) || !ReadFields(stream))
            state.SkipWithError("cannot read the file");
        stream.Close();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}

void BM_FieldReadsPackerStream(benchmark::State& state)
{
    SPackerFile packer{};
    if (Files().m_Packer.empty() || Failed(PackerOpen(&packer, Utf8ToUtf16(Files().m_Packer).c_str())))
    {
        state.SkipWithError("cannot open the packer");
        return;
    }
    std::u16string entry = Utf8ToUtf16(kEntryName);
    for (auto _ : state)
    {
        if (Failed(PackerFindEntry(entry.c_str(), &packer)))
        {
            state.SkipWithError("cannot find the entry");
            break;
        }
        CPackerStream stream(STREAM_READ, &packer); // takes the entry just found
        if (Failed(stream.Open()) || !ReadFields(stream))
            state.SkipWithError("cannot read the entry");
        stream.Close();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
    PackerClose(&packer);
}
} // namespace

BENCHMARK(BM_FieldReadsFileStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldReadsPackerStream)->Unit(benchmark::kMillisecond);
