// Raw data files are outside input. Any header must be checked without a crash or an over-read, and one that
// passes must leave the stream on the body, right after the build text it names.
#include "engine/world/ManagedWorld.h"
#include "engine/core/MemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    CMemoryStream stream(STREAM_READ, data, static_cast<uint32_t>(size));
    if (stream.Open() != eOK)
        return 0;
    const ERawHeaderCheck check = CheckRawFileHeader(stream, kRawFileVersion, "Grimholt");
    if (check == RAW_HEADER_OK)
    {
        uint32_t length;
        memcpy(&length, data + 2, 4); // the test machines are little-endian, as the files are
        if (length > kRawBuildTextMax || stream.Remaining() != size - 6 - length ||
            strcmp(reinterpret_cast<const char*>(data + 6), "Grimholt") != 0)
            abort();
    }
    stream.Close();
    return 0;
}
