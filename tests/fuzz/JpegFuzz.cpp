// Drives the JPEG decoder with arbitrary blocks through both data sources (the memory source and the range
// source of packer entries and files); no input may end the process.
#include "base/BinaryIO.h"
#include "engine/3d/PictureDecoders.h"
#include "engine/core/SharedInfos.h"

#include <cstdint>
#include <cstdlib>

namespace
{
// The frame size of the first start-of-frame marker, as far as the segments can be walked the way the library
// walks them.
bool TooLarge(const uint8_t* data, size_t size)
{
    size_t p = 2;
    while (p + 9 <= size)
    {
        // The library skips stray bytes before a marker, and so does this walk.
        if (data[p] != 0xFF)
        {
            ++p;
            continue;
        }
        const uint8_t marker = data[p + 1];
        if (marker == 0xFF)
        {
            ++p;
            continue;
        }
        // FF 00 is a stuffed byte, not a marker, and the restart, start, end and TEM markers carry no length.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
        {
            p += 2;
            continue;
        }
        if (marker == 0xD9)
            return false;
        const size_t length = size_t(data[p + 2]) << 8 | data[p + 3];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        {
            const uint32_t height = uint32_t(data[p + 5]) << 8 | data[p + 6];
            const uint32_t width = uint32_t(data[p + 7]) << 8 | data[p + 8];
            return uint64_t(width) * height > 4096ull * 4096;
        }
        p += 2 + length;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pictures claiming more than 4096 x 4096 (within the decoder's own bound) only measure the allocator and the
    // decoder's speed on data that is not there.
    if (TooLarge(data, size))
        return 0;
    static SSharedInfos infos = [] {
        SSharedInfos i;
        InitSharedInfos(i);
        return i;
    }();
    SDecodedPicture picture;
    if (Succeeded(DecodeJpegMemory(&infos, data, uint32_t(size), picture)))
        std::free(picture.m_pPixels);
    CSpanSource source(data, size);
    picture = SDecodedPicture();
    if (Succeeded(DecodeJpegStream(&infos, source, picture)))
        std::free(picture.m_pPixels);
    return 0;
}
