// Fixtures for the picture and model tests: PNG and JPEG written with the libraries at test time, TGA bytes
// written field by field, packers holding one entry followed by other data, and a count of open files.
#pragma once

#include "base/Text.h"
#include "engine/core/Packer.h"
#include "engine/core/SharedInfos.h"
#include "tests/core/ResourceTestSupport.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <png.h>
#include <string>
#include <vector>

#include <jpeglib.h>

using Bytes = std::vector<uint8_t>;

struct SPngFixture
{
    uint32_t m_dwWidth = 1, m_dwHeight = 1;
    int m_nColorType = PNG_COLOR_TYPE_RGB;
    int m_nDepth = 8;
    std::vector<Bytes> m_Rows;        // packed as the file stores them, top row first
    std::vector<png_color> m_Palette; // colour type 3
    Bytes m_Trns;                     // palette alphas
    bool m_bGreyTrns = false;         // tRNS for grey: this grey value is transparent
    uint16_t m_wTrnsGrey = 0;
};

inline void PngAppend(png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

inline Bytes MakePng(const SPngFixture& f)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngAppend, nullptr);
    png_set_IHDR(png, info, f.m_dwWidth, f.m_dwHeight, f.m_nDepth, f.m_nColorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!f.m_Palette.empty())
        png_set_PLTE(png, info, f.m_Palette.data(), int(f.m_Palette.size()));
    if (!f.m_Trns.empty())
        png_set_tRNS(png, info, f.m_Trns.data(), int(f.m_Trns.size()), nullptr);
    png_color_16 grey{};
    grey.gray = f.m_wTrnsGrey;
    if (f.m_bGreyTrns)
        png_set_tRNS(png, info, nullptr, 0, &grey);
    png_write_info(png, info);
    for (const Bytes& row : f.m_Rows)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A JPEG of width x height pixels of the given components (1 grey, 3 RGB), rows top first.
inline Bytes MakeJpeg(uint32_t width, uint32_t height, int components, const Bytes& pixels, int quality = 100)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(cinfo.next_scanline) * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// TGA bytes written field by field.
struct STgaBytes
{
    Bytes m_Bytes;
    void U8(uint8_t v)
    {
        m_Bytes.push_back(v);
    }
    void U16(uint16_t v)
    {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    // The 18-byte header: image type 2 (plain) or 10 (run-length), no id, no colour map, origin 0, 0.
    void Header(uint8_t type, uint16_t width, uint16_t height, uint8_t bits)
    {
        U8(0);
        U8(0);
        U8(type);
        for (int i = 0; i < 9; ++i)
            U8(0);
        U16(width);
        U16(height);
        U8(bits);
        U8(0);
    }
    // One file pixel: B, G, R (A).
    void Pixel(uint8_t r, uint8_t g, uint8_t b)
    {
        U8(b);
        U8(g);
        U8(r);
    }
};

// A packer file holding a filler entry, the named entry and then more data, opened and positioned on the
// named entry.
struct SPackerFixture
{
    CTempFolder m_Folder;
    SPackerFile m_Packer{};
    size_t m_nEntryOffset = 0;

    bool Open(const std::string& name, const Bytes& data, const Bytes& after = Bytes(5000, 0xA5))
    {
        SPackerBytes p;
        p.Entry("filler.bin", "xyz");
        m_nEntryOffset = p.Entry(name, std::string(data.begin(), data.end()));
        p.Entry("after.bin", std::string(after.begin(), after.end()));
        m_Folder.Write("test.pak", p.m_Bytes);
        if (Failed(PackerOpen(&m_Packer, m_Folder.Engine("test.pak").c_str())))
            return false;
        return Succeeded(PackerFindEntry(Utf8ToUtf16(name).c_str(), &m_Packer));
    }
    ~SPackerFixture()
    {
        PackerClose(&m_Packer);
    }
};

// Open file descriptors of this process, to show that a failing writer leaves none behind.
inline int CountOpenFiles()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd"))
    {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

// Points a shared record's log at a file of its own, so a test can read the lines a refusal wrote.
struct SLogFile
{
    CTempFolder m_Folder;

    explicit SLogFile(SSharedInfos& shared)
    {
        WStrCopy(shared.m_szLogPath, m_Folder.Engine("test.log").c_str());
    }
    std::string Text() const
    {
        std::ifstream in(m_Folder.Host("test.log"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};
