// TGA (uncompressed and run-length true colour, 24 or 32 bits) and the fixed-size raw picture, read field
// by field. Sizes are checked against the bytes that remain before the pixel buffer is allocated.
#include "engine/3d/PictureDecoders.h"

#include "engine/core/SharedInfos.h"

#include <cstdlib>
#include <cstring>

namespace
{
// The first 12 bytes: no identification field, no colour map, true colour (2) or run-length true colour
// (10), origin 0, 0.
const uint8_t kTgaPlain[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kTgaRunLength[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

uint8_t* AllocatePixels(SSharedInfos* shared, size_t bytes)
{
    auto* pixels = static_cast<uint8_t*>(std::malloc(bytes));
    if (!pixels)
        RaiseError(shared, eOUT_OF_MEMORY);
    return pixels;
}

// File pixels are B, G, R (A); the buffer keeps R, G, B (A).
inline void StorePixel(uint8_t* dst, const uint8_t* filePixel, uint32_t bytesPerPixel)
{
    dst[0] = filePixel[2];
    dst[1] = filePixel[1];
    dst[2] = filePixel[0];
    if (bytesPerPixel == 4)
        dst[3] = filePixel[3];
}

RESULT ReadRunLength(CBinaryReader& reader, uint8_t* pixels, uint64_t total, uint32_t bytesPerPixel)
{
    uint64_t stored = 0;
    uint8_t pixel[4];
    while (stored < total)
    {
        uint8_t header;
        if (!reader.U8(header))
            return eFAILED;
        const uint32_t count = header >= 0x80 ? header - 127u : header + 1u;
        // A packet that would store more pixels than the picture has fails before storing the excess.
        if (stored + count > total)
            return eFAILED;
        if (header >= 0x80)
        {
            if (!reader.Bytes(pixel, bytesPerPixel))
                return eFAILED;
            for (uint32_t k = 0; k < count; ++k, ++stored)
                StorePixel(pixels + stored * bytesPerPixel, pixel, bytesPerPixel);
        }
        else
            for (uint32_t k = 0; k < count; ++k, ++stored)
            {
                if (!reader.Bytes(pixel, bytesPerPixel))
                    return eFAILED;
                StorePixel(pixels + stored * bytesPerPixel, pixel, bytesPerPixel);
            }
    }
    return eOK;
}
} // namespace

RESULT DecodeTga(SSharedInfos* shared, IByteSource& source, SDecodedPicture& out)
{
    CBinaryReader reader(source);
    uint8_t head[12];
    if (!reader.Bytes(head, sizeof head))
        return eFAILED;
    const bool runLength = std::memcmp(head, kTgaRunLength, sizeof head) == 0;
    if (!runLength && std::memcmp(head, kTgaPlain, sizeof head) != 0)
        return eFAILED;
    uint16_t width, height;
    uint8_t bitsPerPixel, descriptor;
    if (!reader.U16(width) || !reader.U16(height) || !reader.U8(bitsPerPixel) || !reader.U8(descriptor))
        return eFAILED;
    if (width == 0 || height == 0 || (bitsPerPixel != 24 && bitsPerPixel != 32))
        return eFAILED;
    const uint32_t bytesPerPixel = bitsPerPixel / 8u;
    if (!PictureSizeAllowed(shared, u"DecodeTga", width, height, bytesPerPixel))
        return eFAILED;
    const uint64_t total = uint64_t(width) * height;
    const uint64_t bytes = total * bytesPerPixel;

    uint8_t* pixels = nullptr;
    if (!runLength)
    {
        // Refused before allocating: the pixel bytes must be there.
        if (bytes > reader.Remaining())
            return eFAILED;
        if (!(pixels = AllocatePixels(shared, size_t(bytes))))
            return eOUT_OF_MEMORY;
        if (!reader.Bytes(pixels, size_t(bytes)))
        {
            std::free(pixels);
            return eFAILED;
        }
        for (uint64_t i = 0; i < total; ++i)
        {
            uint8_t* p = pixels + i * bytesPerPixel;
            const uint8_t b = p[0];
            p[0] = p[2];
            p[2] = b;
        }
    }
    else
    {
        // A packet of 1 + B bytes stores at most 128 pixels: more pixels than that can never be complete.
        if (total > 128 * (reader.Remaining() / (1 + bytesPerPixel)))
            return eFAILED;
        if (!(pixels = AllocatePixels(shared, size_t(bytes))))
            return eOUT_OF_MEMORY;
        if (Failed(ReadRunLength(reader, pixels, total, bytesPerPixel)))
        {
            std::free(pixels);
            return eFAILED;
        }
    }
    out.m_wWidth = width;
    out.m_wHeight = height;
    out.m_nBitsPerPixel = bitsPerPixel;
    out.m_pPixels = pixels;
    return eOK;
}

RESULT DecodeRaw(SSharedInfos* shared, IByteSource& source, SDecodedPicture& out)
{
    if (source.Remaining() != kRawPictureBytes)
        return eFAILED;
    uint8_t* pixels = AllocatePixels(shared, kRawPictureBytes);
    if (!pixels)
        return eOUT_OF_MEMORY;
    if (!source.ReadBytes(pixels, kRawPictureBytes))
    {
        std::free(pixels);
        return eFAILED;
    }
    out.m_wWidth = kRawPictureSide;
    out.m_wHeight = kRawPictureSide;
    out.m_nBitsPerPixel = 24;
    out.m_pPixels = pixels;
    return eOK;
}
