// The picture decoders behind C3DTextureRaw and its PNG writer. Each decoder reads from a byte source that
// holds exactly the picture's bytes (a memory block, a packer entry, a file), so none can read past the end
// of its block or into the next packer entry. A decoder makes a std::malloc buffer only on success; on
// failure nothing is left allocated.
#pragma once

#include "base/BinaryIO.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;

// A decoded picture: rows one after the other, channels R, G, B, A (grey, alpha for 16 bits).
struct SDecodedPicture
{
    uint16_t m_wWidth = 0;
    uint16_t m_wHeight = 0;
    uint8_t m_nBitsPerPixel = 0;
    uint8_t* m_pPixels = nullptr; // std::malloc; the caller owns it
};

enum class EPictureFormat
{
    None,
    Tga,
    Png,
    Jpeg,
    Raw,
};

// The decoder a name asks for, from the part after its last "\" or "/": the first of ".tga"/".TGA",
// ".png"/".PNG", ".jpg"/".JPG", ".raw"/".RAW" found there decides.
EPictureFormat PictureFormatFromName(const char16_t* name);

// The largest pictures the decoders take: a few bytes of header must not make a decoder allocate gigabytes.
// Larger ones are refused, with a log line, before anything is allocated for their pixels.
constexpr uint32_t kMaxPictureSide = 8192;
constexpr uint64_t kMaxPictureBytes = uint64_t(256) << 20;

// true when a picture of width x height pixels of bytesPerPixel bytes is within the bounds above; otherwise
// logs the refusal, naming the decoder.
bool PictureSizeAllowed(SSharedInfos* shared, const char16_t* decoder, uint32_t width, uint32_t height,
                        uint32_t bytesPerPixel);

// The fixed-size raw picture: 256 x 256 pixels of R, G, B, no header.
constexpr uint32_t kRawPictureSide = 256;
constexpr uint32_t kRawPictureBytes = kRawPictureSide * kRawPictureSide * 3;

// PNG of any colour type and depth, expanded to 8 bits per channel; buffer row 0 is the bottom row.
RESULT DecodePng(SSharedInfos* shared, IByteSource& source, SDecodedPicture& out);
// JPEG from a packer entry or a file (bottom row first), reading through the range source.
RESULT DecodeJpegStream(SSharedInfos* shared, IByteSource& source, SDecodedPicture& out);
// JPEG from memory (top row first), the block served to the library in one piece.
RESULT DecodeJpegMemory(SSharedInfos* shared, const void* data, uint32_t size, SDecodedPicture& out);
// TGA, plain or run-length, 24 or 32 bits; rows stay in the order stored.
RESULT DecodeTga(SSharedInfos* shared, IByteSource& source, SDecodedPicture& out);
// The raw picture; the source must hold exactly kRawPictureBytes.
RESULT DecodeRaw(SSharedInfos* shared, IByteSource& source, SDecodedPicture& out);

// Writes width x height pixels of 8, 16, 24 or 32 bits to a PNG file, row 0 first. eFILE_NOT_WRITABLE
// (stored) when the file does not open; eFAILED for another depth or a library error. The file is closed
// on every path.
RESULT EncodePngFile(SSharedInfos* shared, const char16_t* path, uint16_t width, uint16_t height, uint8_t bitsPerPixel,
                     const uint8_t* pixels);
