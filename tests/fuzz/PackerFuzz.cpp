// Packers are outside input. Any file must open without a crash or a hang, and the index must give
// exactly the results of the walk over the entries for every request.
#include "engine/core/Packer.h"
#include "engine/core/PackerStream.h"
#include "base/Text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
// One scratch file for the whole run, removed at exit (a plain array outlives every destructor).
char g_szPath[] = "/tmp/grim-packer-fuzz-XXXXXX";

const char* TempPath()
{
    static const bool made = [] {
        int fd = mkstemp(g_szPath);
        if (fd < 0)
            return false;
        close(fd);
        atexit([] { unlink(g_szPath); });
        return true;
    }();
    return made ? g_szPath : nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = TempPath();
    FILE* file = path ? fopen(path, "wb") : nullptr;
    if (!file)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    SPackerFile packer{};
    if (Failed(PackerOpen(&packer, Utf8ToUtf16(path).c_str())))
        return 0;
    // Requests: prefixes of the input's printable runs, and a few fixed ones.
    const char16_t* fixed[] = {u"", u"a", u"A", u"textures/", u"x.png"};
    auto check = [&](const char16_t* request) {
        RESULT a = PackerFindEntry(request, &packer);
        uint64_t offset = packer.m_nEntryOffset;
        uint32_t entrySize = packer.m_dwSize;
        RESULT b = PackerFindEntryScan(request, &packer);
        if (a != b || (Succeeded(a) && (offset != packer.m_nEntryOffset || entrySize != packer.m_dwSize)))
            abort();
        if (Succeeded(a))
        {
            CPackerStream stream(STREAM_READ, &packer);
            uint8_t buffer[64];
            if (Succeeded(stream.Open()))
                while (stream.Read(buffer, 1, stream.Remaining() < 64 ? stream.Remaining() : 64) &&
                       stream.Remaining() > 0)
                {
                }
        }
    };
    for (const char16_t* request : fixed)
        check(request);
    std::u16string run;
    for (size_t i = 0; i < size && i < 4096; ++i)
    {
        const char c = static_cast<char>(data[i] ^ static_cast<uint8_t>(kPackerNameKey >> (8 * (i & 3))));
        if (c >= 0x20 && c < 0x7F)
        {
            run += static_cast<char16_t>(c);
            continue;
        }
        if (!run.empty())
            check(run.c_str());
        run.clear();
    }
    PackerClose(&packer);
    return 0;
}
