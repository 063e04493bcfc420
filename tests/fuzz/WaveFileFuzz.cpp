// Drives the WAV reader (and the mmio chunk walking under it) with arbitrary files.
#include "base/Text.h"
#include "engine/media/WaveFile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes files only, so each input becomes one.
    static const std::string path = "/tmp/grim_wavefuzz_" + std::to_string(getpid()) + ".wav";
    static const std::u16string enginePath = Utf8ToUtf16(path);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);

    CWaveFile wave(nullptr);
    if (Failed(wave.Open(enginePath.c_str())))
        return 0;
    // The reported size is never more than the file holds.
    if (wave.GetSize() > size)
        __builtin_trap();
    std::vector<uint8_t> buffer(4099);
    for (int pass = 0; pass < 2; ++pass)
    {
        uint64_t total = 0;
        uint32_t n = 0;
        while (Succeeded(wave.Read(buffer.data(), uint32_t(buffer.size()), &n)) && n > 0)
            total += n;
        if (total > wave.GetSize())
            __builtin_trap();
        if (Failed(wave.ResetFile()))
            break;
    }
    return 0;
}
