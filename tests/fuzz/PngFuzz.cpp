// Drives the PNG decoder with arbitrary blocks: any input decodes or fails cleanly, and a decoded picture
// has the buffer its size says.
#include "base/BinaryIO.h"
#include "engine/3d/3DTextureRaw.h"
#include "engine/core/SharedInfos.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pictures claiming more than 4096 x 4096 only measure the allocator; the decoder's own bound is 8192 a side.
    if (size >= 24 && data[0] == 0x89 && ReadLE32(data + 8) == 13u << 24 &&
        uint64_t(data[16] << 24 | data[17] << 16 | data[18] << 8 | data[19]) *
                uint64_t(data[20] << 24 | data[21] << 16 | data[22] << 8 | data[23]) >
            4096ull * 4096)
        return 0;
    static SSharedInfos infos = [] {
        SSharedInfos i;
        InitSharedInfos(i);
        return i;
    }();
    C3DTextureRaw raw(&infos);
    if (Succeeded(raw.MakeFromAddress(data, uint32_t(size), u"fuzz.png")))
    {
        const size_t bytes = size_t(raw.GetWidth()) * raw.GetHeight() * (raw.GetBitsPerPixel() / 8);
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < bytes; i += 61)
            sum = sum + raw.GetPixels()[i];
        if (bytes)
            sum = sum + raw.GetPixels()[bytes - 1];
    }
    raw.Free();
    return 0;
}
