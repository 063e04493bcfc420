// The corrupted-data table's tools: the entries of a packer read back and written again with the packer
// writer, and the ways a file is damaged (cut in its header or its middle, bytes of its body flipped, a count
// made huge) or altered and still valid (a picture encoded again with another colour).
#pragma once

#include "engine/3d/PictureDecoders.h"
#include "engine/core/Packer.h"
#include "engine/core/SharedInfos.h"
#include "tests/support/TempFolder.h"
#include "tools/pak/PackerWriter.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace corrupt_test
{
struct SPackerEntry
{
    std::string m_Name;
    std::string m_Data;
};

// Every entry of a packer file, in file order; stops at the first entry the file does not hold whole.
inline std::vector<SPackerEntry> ReadPackerEntries(const std::string& bytes)
{
    std::vector<SPackerEntry> entries;
    size_t at = 0;
    const auto u32 = [&bytes](size_t p) {
        return uint32_t(uint8_t(bytes[p])) | uint32_t(uint8_t(bytes[p + 1])) << 8 |
               uint32_t(uint8_t(bytes[p + 2])) << 16 | uint32_t(uint8_t(bytes[p + 3])) << 24;
    };
    while (at + 8 <= bytes.size())
    {
        const uint32_t size = u32(at), nameLength = u32(at + 4);
        at += 8;
        if (nameLength > bytes.size() - at || size > bytes.size() - at - nameLength)
            break;
        std::string name = bytes.substr(at, nameLength);
        PackerScrambleName(name.data(), nameLength);
        at += nameLength;
        entries.push_back({name, bytes.substr(at, size)});
        at += size;
    }
    return entries;
}

// The packer's bytes as the packer writer builds them from the entries.
inline std::string BuildPacker(const std::vector<SPackerEntry>& entries)
{
    CPackerWriter writer;
    for (const SPackerEntry& entry : entries)
        writer.AddData(entry.m_Name, entry.m_Data.data(), entry.m_Data.size());
    std::vector<uint8_t> out;
    writer.Build(out);
    return std::string(out.begin(), out.end());
}

inline void PutU32LE(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4 && at + i < bytes.size(); ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

inline void PutU32BE(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4 && at + i < bytes.size(); ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * (3 - i)));
}

// How a row's count is written huge.
enum class ECount
{
    None,     // the format has no count
    U32LE,    // a little-endian 32-bit count at the row's offset
    PngSize,  // the PNG header's width and height, its check sum mended so that the size alone is wrong
    JpegSize, // the frame header's height and width, at 65535 each
    WavData,  // the size of the WAV's "data" chunk
};

// Cut, flip or grow the bytes as the damage asks. header is the size of the format's fixed head.
enum class EDamage
{
    CutInHeader,
    CutInMiddle,
    FlippedBody,
    HugeCount,
    ValidPicture, // a colour of a picture changed and the picture encoded again
};

inline const char* DamageName(EDamage damage)
{
    switch (damage)
    {
    case EDamage::CutInHeader:
        return "CutInHeader";
    case EDamage::CutInMiddle:
        return "CutInMiddle";
    case EDamage::FlippedBody:
        return "FlippedBody";
    case EDamage::HugeCount:
        return "HugeCount";
    case EDamage::ValidPicture:
        return "ValidPicture";
    }
    return "?";
}

// The picture decoded, its top left pixel made another colour, encoded again through the engine's writer.
inline std::string RecolouredPng(const std::string& png)
{
    SSharedInfos infos;
    InitSharedInfos(infos);
    CSpanSource source(png.data(), png.size());
    SDecodedPicture picture;
    if (Failed(DecodePng(&infos, source, picture)) || !picture.m_pPixels)
        return png;
    const uint32_t bytesPerPixel = picture.m_nBitsPerPixel / 8;
    for (uint32_t i = 0; i < bytesPerPixel && i < 3; ++i)
        picture.m_pPixels[i] = static_cast<uint8_t>(picture.m_pPixels[i] ^ 0x5A);
    CTempFolder folder;
    const RESULT written = EncodePngFile(&infos, folder.Engine("recoloured.png").c_str(), picture.m_wWidth,
                                         picture.m_wHeight, picture.m_nBitsPerPixel, picture.m_pPixels);
    std::free(picture.m_pPixels);
    return Succeeded(written) ? HostFileText(folder.Host("recoloured.png")) : png;
}

inline std::string Damaged(std::string bytes, EDamage damage, size_t header, ECount count, size_t countAt)
{
    switch (damage)
    {
    case EDamage::CutInHeader:
        bytes.resize(std::min(bytes.size(), header / 2));
        break;
    case EDamage::CutInMiddle:
        bytes.resize(bytes.size() / 2);
        break;
    case EDamage::FlippedBody: {
        // Sixteen bytes half way through the body.
        const size_t from = header + (bytes.size() > header ? (bytes.size() - header) / 2 : 0);
        for (size_t i = from; i < from + 16 && i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(~bytes[i]);
        break;
    }
    case EDamage::HugeCount:
        switch (count)
        {
        case ECount::None:
            break;
        case ECount::U32LE:
            PutU32LE(bytes, countAt, 0x7FFFFFF0u);
            break;
        case ECount::PngSize: {
            // Signature, then the header chunk: length, type, width, height, five bytes, check sum.
            PutU32BE(bytes, 16, 0x7FFFFFF0u);
            PutU32BE(bytes, 20, 0x7FFFFFF0u);
            const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17);
            PutU32BE(bytes, 29, static_cast<uint32_t>(crc));
            break;
        }
        case ECount::JpegSize:
            for (size_t i = 2; i + 9 < bytes.size(); ++i)
                if (uint8_t(bytes[i]) == 0xFF && (uint8_t(bytes[i + 1]) == 0xC0 || uint8_t(bytes[i + 1]) == 0xC2))
                {
                    // Marker, length, precision, then height and width.
                    for (size_t b = i + 5; b < i + 9; ++b)
                        bytes[b] = static_cast<char>(0xFF);
                    break;
                }
            break;
        case ECount::WavData: {
            const size_t data = bytes.find("data", 12);
            if (data != std::string::npos)
                PutU32LE(bytes, data + 4, 0x7FFFFFF0u);
            break;
        }
        }
        break;
    case EDamage::ValidPicture:
        bytes = RecolouredPng(bytes);
        break;
    }
    return bytes;
}
} // namespace corrupt_test
