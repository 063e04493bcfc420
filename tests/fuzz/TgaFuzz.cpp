// Drives the TGA and raw readers with arbitrary blocks, from memory and through the bounded stream source.
#include "engine/3d/3DTextureRaw.h"
#include "engine/3d/PictureDecoders.h"
#include "base/BinaryIO.h"
#include "engine/core/SharedInfos.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SSharedInfos infos = [] {
        SSharedInfos i;
        InitSharedInfos(i);
        return i;
    }();
    C3DTextureRaw raw(&infos);
    if (Succeeded(raw.MakeFromAddress(data, uint32_t(size), u"fuzz.tga")))
    {
        const size_t bytes = size_t(raw.GetWidth()) * raw.GetHeight() * (raw.GetBitsPerPixel() / 8);
        volatile uint8_t last = raw.GetPixels()[bytes - 1];
        (void)last;
    }
    raw.Free();
    // The reader of packer entries and files, over the same bytes.
    CSpanSource source(data, size);
    SDecodedPicture picture;
    if (Succeeded(DecodeTga(&infos, source, picture)))
        std::free(picture.m_pPixels);
    return 0;
}
