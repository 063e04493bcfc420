// Decode time of a 1024 x 1024 picture from memory: C3DTextureRaw's PNG and JPEG decoders beside the plain
// decode loop of each library on the same bytes, so the difference is the wrapper's own cost.
#include "engine/3d/3DTextureRaw.h"
#include "engine/core/SharedInfos.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace
{
constexpr uint32_t kSide = 1024;

// A picture that compresses like a painted background: smooth gradients with a little noise.
std::vector<uint8_t> Pixels()
{
    std::vector<uint8_t> p(size_t(kSide) * kSide * 3);
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
        {
            noise = noise * 1103515245 + 12345;
            uint8_t* q = &p[(size_t(y) * kSide + x) * 3];
            q[0] = uint8_t(x / 4 + (noise >> 28));
            q[1] = uint8_t(y / 4 + (noise >> 29));
            q[2] = uint8_t((x + y) / 8);
        }
    return p;
}

void Append(png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

const std::vector<uint8_t>& PngBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        const std::vector<uint8_t> pixels = Pixels();
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, Append, nullptr);
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (uint32_t y = 0; y < kSide; ++y)
            png_write_row(png, pixels.data() + size_t(y) * kSide * 3);
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return out;
    }();
    return bytes;
}

const std::vector<uint8_t>& JpegBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        const std::vector<uint8_t> pixels = Pixels();
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = kSide;
        cinfo.image_height = kSide;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 85, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < kSide)
        {
            JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(cinfo.next_scanline) * kSide * 3);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        std::vector<uint8_t> out(buffer, buffer + size);
        std::free(buffer);
        return out;
    }();
    return bytes;
}

SSharedInfos& Infos()
{
    static SSharedInfos infos = [] {
        SSharedInfos i;
        InitSharedInfos(i);
        return i;
    }();
    return infos;
}

void DecodeWith(benchmark::State& state, const std::vector<uint8_t>& bytes, const char16_t* name)
{
    for (auto _ : state)
    {
        C3DTextureRaw raw(&Infos());
        if (Failed(raw.MakeFromAddress(bytes.data(), uint32_t(bytes.size()), name)))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(raw.GetPixels());
        raw.Free();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 3);
}

void BM_PngEngineDecode(benchmark::State& state)
{
    DecodeWith(state, PngBytes(), u"bench.png");
}
BENCHMARK(BM_PngEngineDecode)->Unit(benchmark::kMillisecond);

struct SMemoryRead
{
    const uint8_t* m_pData;
    size_t m_nLeft;
};

void ReadMemory(png_structp png, png_bytep out, png_size_t n)
{
    auto* r = static_cast<SMemoryRead*>(png_get_io_ptr(png));
    if (n > r->m_nLeft)
        png_error(png, "short");
    std::memcpy(out, r->m_pData, n);
    r->m_pData += n;
    r->m_nLeft -= n;
}

// libpng's plain loop: read the header, allocate the rows, read the image.
void BM_PngLibraryDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = PngBytes();
    for (auto _ : state)
    {
        SMemoryRead source{bytes.data(), bytes.size()};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        uint8_t* pixels = nullptr;
        std::vector<png_bytep> rows(kSide);
        if (setjmp(png_jmpbuf(png)) == 0)
        {
            png_set_read_fn(png, &source, ReadMemory);
            png_read_info(png, info);
            png_read_update_info(png, info);
            const size_t rowBytes = png_get_rowbytes(png, info);
            pixels = static_cast<uint8_t*>(std::malloc(rowBytes * kSide));
            for (uint32_t y = 0; y < kSide; ++y)
                rows[y] = pixels + y * rowBytes;
            png_read_image(png, rows.data());
            png_read_end(png, nullptr);
        }
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 3);
}
BENCHMARK(BM_PngLibraryDecode)->Unit(benchmark::kMillisecond);

void BM_JpegEngineDecode(benchmark::State& state)
{
    DecodeWith(state, JpegBytes(), u"bench.jpg");
}
BENCHMARK(BM_JpegEngineDecode)->Unit(benchmark::kMillisecond);

// libjpeg's plain loop over its own memory source.
void BM_JpegLibraryDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = JpegBytes();
    for (auto _ : state)
    {
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        const size_t rowBytes = size_t(cinfo.output_width) * cinfo.output_components;
        auto* pixels = static_cast<uint8_t*>(std::malloc(rowBytes * cinfo.output_height));
        while (cinfo.output_scanline < cinfo.output_height)
        {
            JSAMPROW row = pixels + cinfo.output_scanline * rowBytes;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 3);
}
BENCHMARK(BM_JpegLibraryDecode)->Unit(benchmark::kMillisecond);
} // namespace
