// The three picture loaders and the PNG writer of C3DTextureRaw: the decoder chosen by the name, the
// power-of-two check and the shrink to the renderer's maximum texture size.
#include "engine/3d/3DTextureRaw.h"

#include "engine/3d/LimitedStreamSource.h"
#include "engine/3d/PictureDecoders.h"
#include "engine/core/FileStream.h"
#include "engine/core/Log.h"
#include "engine/core/PackerStream.h"
#include "engine/core/ResourceLoading.h"
#include "engine/core/SharedInfos.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

EPictureFormat PictureFormatFromName(const char16_t* name)
{
    if (!name)
        return EPictureFormat::None;
    // Engine paths keep backslashes and packer names may carry "/": only the last component counts.
    const std::u16string_view part(GetFileNamePart(GetFileNamePart(name)));
    auto has = [&part](const char16_t* lower, const char16_t* upper) {
        return part.find(lower) != std::u16string_view::npos || part.find(upper) != std::u16string_view::npos;
    };
    if (has(u".tga", u".TGA"))
        return EPictureFormat::Tga;
    if (has(u".png", u".PNG"))
        return EPictureFormat::Png;
    if (has(u".jpg", u".JPG"))
        return EPictureFormat::Jpeg;
    if (has(u".raw", u".RAW"))
        return EPictureFormat::Raw;
    return EPictureFormat::None;
}

bool PictureSizeAllowed(SSharedInfos* shared, const char16_t* decoder, uint32_t width, uint32_t height,
                        uint32_t bytesPerPixel)
{
    if (width <= kMaxPictureSide && height <= kMaxPictureSide &&
        uint64_t(width) * height * bytesPerPixel <= kMaxPictureBytes)
        return true;
    LogMessage(shared ? shared->m_szLogPath : nullptr, 1,
               u"# %s refused a picture of %u x %u pixels of %u bytes: more than %u a side or %u MB\n", decoder, width,
               height, bytesPerPixel, kMaxPictureSide, uint32_t(kMaxPictureBytes >> 20));
    return false;
}

namespace
{
bool IsPowerOfTwo(uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

// A packer entry or a file, through the reader of each format.
RESULT DecodeStream(SSharedInfos* shared, EPictureFormat format, IByteSource& source, SDecodedPicture& out)
{
    switch (format)
    {
    case EPictureFormat::Tga:
        return DecodeTga(shared, source, out);
    case EPictureFormat::Png:
        return DecodePng(shared, source, out);
    case EPictureFormat::Jpeg:
        return DecodeJpegStream(shared, source, out);
    case EPictureFormat::Raw:
        return DecodeRaw(shared, source, out);
    default:
        return eFAILED;
    }
}

// Shrinks a power-of-two picture that exceeds the renderer's maximum texture size by whole factors, each new
// pixel the average of the source pixels it covers.
void Shrink(SSharedInfos* shared, C3DTextureRaw& raw, const char16_t* name)
{
    const uint8_t* source = raw.GetPixels();
    if (!shared || !source)
        return;
    const uint32_t maxW = shared->m_dwMaxTextureWidth, maxH = shared->m_dwMaxTextureHeight;
    const uint32_t w = raw.GetWidth(), h = raw.GetHeight();
    if (!IsPowerOfTwo(maxW) || !IsPowerOfTwo(maxH) || !IsPowerOfTwo(w) || !IsPowerOfTwo(h) || (w <= maxW && h <= maxH))
        return;
    const uint32_t newW = w < maxW ? w : maxW, newH = h < maxH ? h : maxH;
    const uint32_t fx = w / newW, fy = h / newH;
    LogMessage(shared->m_szLogPath, 0, u"# C3DTextureRaw resized texture from %dx%d to %dx%d : \"%s\"\n", int(w),
               int(h), int(newW), int(newH), name ? name : u"N/A texture name");

    const uint32_t bpp = raw.GetBitsPerPixel() / 8u;
    const size_t bytes = size_t(newW) * newH * bpp;
    auto* pixels = static_cast<uint8_t*>(std::malloc(bytes));
    if (!pixels)
        return; // the picture keeps its size; the device may still take it
    const uint64_t area = uint64_t(fx) * fy;
    for (uint32_t y = 0; y < newH; ++y)
        for (uint32_t x = 0; x < newW; ++x)
            for (uint32_t c = 0; c < bpp; ++c)
            {
                uint64_t sum = 0;
                for (uint32_t j = 0; j < fy; ++j)
                {
                    const uint8_t* row = source + (size_t(y) * fy + j) * w * bpp;
                    for (uint32_t i = 0; i < fx; ++i)
                        sum += row[(size_t(x) * fx + i) * bpp + c];
                }
                pixels[(size_t(y) * newW + x) * bpp + c] = uint8_t(sum / area);
            }
    raw.Free();
    raw.Attach(uint16_t(newW), uint16_t(newH), raw.GetBitsPerPixel(), pixels);
}

// Hands a decoded picture to raw, then the power-of-two check and the shrink.
RESULT FinishDecode(SSharedInfos* shared, C3DTextureRaw& raw, RESULT decoded, const SDecodedPicture& picture,
                    RESULT notPow2, const char16_t* name)
{
    // A failed decode reports its own failure, not a size it never read.
    if (Failed(decoded))
        return decoded;
    raw.Attach(picture.m_wWidth, picture.m_wHeight, picture.m_nBitsPerPixel, picture.m_pPixels);
    if (shared && shared->m_bTexturePow2 && (!IsPowerOfTwo(picture.m_wWidth) || !IsPowerOfTwo(picture.m_wHeight)))
    {
        RaiseError(shared, notPow2);
        return notPow2;
    }
    Shrink(shared, raw, name);
    return decoded;
}
} // namespace

RESULT C3DTextureRaw::MakeFromAddress(const void* data, uint32_t size, const char16_t* name)
{
    const EPictureFormat format = PictureFormatFromName(name);
    SDecodedPicture picture;
    CSpanSource block(data, data ? size : 0);
    RESULT result;
    switch (format)
    {
    case EPictureFormat::Jpeg:
        result = DecodeJpegMemory(m_pSharedInfos, data, data ? size : 0, picture);
        break;
    case EPictureFormat::None:
        result = eFAILED;
        break;
    default:
        result = DecodeStream(m_pSharedInfos, format, block, picture);
        break;
    }
    return FinishDecode(m_pSharedInfos, *this, result, picture, eTEXTURE_NOT_POW2_ADDRESS, name);
}

RESULT C3DTextureRaw::LoadFromPacker(SPackerFile* entry)
{
    if (!entry)
        return eFAILED;
    const EPictureFormat format = PictureFormatFromName(entry->m_szName);
    SDecodedPicture picture;
    RESULT result = eFAILED;
    CPackerStream stream(STREAM_READ, entry);
    if (format != EPictureFormat::None && Succeeded(stream.Open()))
    {
        CLimitedStreamSource source(stream, entry->m_dwSize);
        result = DecodeStream(m_pSharedInfos, format, source, picture);
        stream.Close();
    }
    return FinishDecode(m_pSharedInfos, *this, result, picture, eTEXTURE_NOT_POW2, entry->m_szName);
}

RESULT C3DTextureRaw::LoadFromFile(const char16_t* path)
{
    CFileStream stream(STREAM_READ, path);
    if (!path || !path[0] || Failed(stream.Open()))
    {
        RaiseError(m_pSharedInfos, eFILE_NOT_FOUND);
        return eFILE_NOT_FOUND;
    }
    const EPictureFormat format = PictureFormatFromName(path);
    SDecodedPicture picture;
    RESULT result = eFAILED;
    // The size from the end of the file, then back to its first byte for the decoder.
    long size = -1;
    if (stream.Seek(0, SEEK_END))
        size = stream.Tell();
    if (format != EPictureFormat::None && size >= 0 && stream.Seek(0, SEEK_SET))
    {
        CLimitedStreamSource source(stream, uint64_t(size));
        result = DecodeStream(m_pSharedInfos, format, source, picture);
    }
    stream.Close();
    return FinishDecode(m_pSharedInfos, *this, result, picture, eTEXTURE_NOT_POW2, path);
}

RESULT C3DTextureRaw::SaveToPNG(const char16_t* path)
{
    if (!path)
        return eFAILED;
    const std::u16string_view p(path);
    if (p.find(u".png") == std::u16string_view::npos && p.find(u".PNG") == std::u16string_view::npos)
        return eFAILED;
    return EncodePngFile(m_pSharedInfos, path, m_wWidth, m_wHeight, m_nBitsPerPixel, m_pPixels);
}
