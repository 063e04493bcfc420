// PNG through libpng 1.6. libpng reports errors by longjmp to the recovery point each decoder sets before
// its first call; everything that must survive the jump lives in a state record outside that frame.
#include "engine/3d/PictureDecoders.h"

#include "base/HostPath.h"
#include "engine/core/Log.h"
#include "engine/core/SharedInfos.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

namespace
{
const char16_t* LogPath(SSharedInfos* shared)
{
    return shared ? shared->m_szLogPath : nullptr;
}

struct SPngMessages
{
    SSharedInfos* m_pShared;
};

void PngError(png_structp png, png_const_charp message)
{
    auto* messages = static_cast<SPngMessages*>(png_get_error_ptr(png));
    LogMessage(LogPath(messages->m_pShared), 0, u"# libpng error: %S\n", message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp png, png_const_charp message)
{
    auto* messages = static_cast<SPngMessages*>(png_get_error_ptr(png));
    LogMessage(LogPath(messages->m_pShared), 0, u"# libpng warning: %S\n", message);
}

// Exactly the requested bytes, or a library error: a short block never yields made-up data.
void PngRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* source = static_cast<IByteSource*>(png_get_io_ptr(png));
    if (!source->ReadBytes(data, length))
        png_error(png, "read past the end of the picture");
}

struct SPngReadState
{
    SPngMessages m_Messages;
    IByteSource* m_pSource;
    png_structp m_pPng = nullptr;
    png_infop m_pInfo = nullptr;
    png_bytep* m_pRows = nullptr;
    SDecodedPicture m_Picture; // its pixels are freed unless the decoding succeeds
    RESULT m_Result = eFAILED;
};

// The part between the recovery point and the end; state is never reassigned, so it survives the jump.
void ReadPng(SPngReadState* const state)
{
    if (setjmp(png_jmpbuf(state->m_pPng)))
        return; // m_Result stays eFAILED (or whatever was stored before the jump)

    png_structp png = state->m_pPng;
    png_infop info = state->m_pInfo;
    png_set_read_fn(png, state->m_pSource, PngRead);
    png_set_sig_bytes(png, 1);
    png_read_info(png, info);
    // The header's sides are checked before the library makes its row buffers, the decoded bytes once the
    // channels are known (below), before ours.
    if (!PictureSizeAllowed(state->m_Messages.m_pShared, u"DecodePng", png_get_image_width(png, info),
                            png_get_image_height(png, info), 1))
        return;

    const int depth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (depth == 16)
        png_set_strip_16(png);
    else if (depth < 8)
        png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    png_uint_32 width = 0, height = 0;
    int finalDepth = 0, finalType = 0;
    png_get_IHDR(png, info, &width, &height, &finalDepth, &finalType, nullptr, nullptr, nullptr);
    uint32_t channels = 0;
    switch (finalType)
    {
    case PNG_COLOR_TYPE_GRAY:
        channels = 1;
        break;
    case PNG_COLOR_TYPE_RGB:
        channels = 3;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        channels = 2;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        channels = 4;
        break;
    default:
        return;
    }
    if (finalDepth != 8 || width == 0 || height == 0 ||
        !PictureSizeAllowed(state->m_Messages.m_pShared, u"DecodePng", width, height, channels))
        return;
    const size_t rowBytes = size_t(width) * channels;
    if (png_get_rowbytes(png, info) != rowBytes)
        return;

    uint8_t* const pixels = state->m_Picture.m_pPixels = static_cast<uint8_t*>(std::malloc(rowBytes * height));
    state->m_pRows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!pixels || !state->m_pRows)
    {
        RaiseError(state->m_Messages.m_pShared, eOUT_OF_MEMORY);
        state->m_Result = eOUT_OF_MEMORY;
        return;
    }
    // File row r goes to buffer row height - 1 - r: the buffer keeps the bottom row first.
    for (png_uint_32 r = 0; r < height; ++r)
        state->m_pRows[r] = pixels + size_t(height - 1 - r) * rowBytes;
    png_read_image(png, state->m_pRows);
    png_read_end(png, nullptr);

    state->m_Picture.m_wWidth = uint16_t(width);
    state->m_Picture.m_wHeight = uint16_t(height);
    state->m_Picture.m_nBitsPerPixel = uint8_t(channels * 8);
    state->m_Result = eOK;
}
} // namespace

RESULT DecodePng(SSharedInfos* shared, IByteSource& source, SDecodedPicture& out)
{
    uint8_t signature = 0;
    if (!source.ReadBytes(&signature, 1) || png_sig_cmp(&signature, 0, 1) != 0)
        return eFAILED;

    SPngReadState state;
    state.m_Messages.m_pShared = shared;
    state.m_pSource = &source;
    state.m_pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state.m_Messages, PngError, PngWarning);
    if (!state.m_pPng)
        return eFAILED;
    state.m_pInfo = png_create_info_struct(state.m_pPng);
    if (state.m_pInfo)
        ReadPng(&state);
    png_destroy_read_struct(&state.m_pPng, state.m_pInfo ? &state.m_pInfo : nullptr, nullptr);
    std::free(state.m_pRows);
    if (Failed(state.m_Result))
        std::free(state.m_Picture.m_pPixels);
    else
        out = state.m_Picture;
    return state.m_Result;
}

namespace
{
struct SPngWriteState
{
    SPngMessages m_Messages;
    FILE* m_pFile;
    png_structp m_pPng = nullptr;
    png_infop m_pInfo = nullptr;
    png_bytep* m_pRows = nullptr;
    uint16_t m_wWidth, m_wHeight;
    int m_nColorType;
    uint32_t m_dwRowBytes;
    const uint8_t* m_pPixels;
    RESULT m_Result = eFAILED;
};

void WritePng(SPngWriteState* const state)
{
    if (setjmp(png_jmpbuf(state->m_pPng)))
        return;
    png_structp png = state->m_pPng;
    png_init_io(png, state->m_pFile);
    png_set_IHDR(png, state->m_pInfo, state->m_wWidth, state->m_wHeight, 8, state->m_nColorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, state->m_pInfo);
    state->m_pRows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * state->m_wHeight));
    if (!state->m_pRows)
    {
        RaiseError(state->m_Messages.m_pShared, eOUT_OF_MEMORY);
        state->m_Result = eOUT_OF_MEMORY;
        return;
    }
    // PNG row r is buffer row r: a bottom-first buffer is reversed by the caller.
    for (uint32_t r = 0; r < state->m_wHeight; ++r)
        state->m_pRows[r] = const_cast<png_bytep>(state->m_pPixels + size_t(r) * state->m_dwRowBytes);
    png_write_image(png, state->m_pRows);
    png_write_end(png, nullptr);
    state->m_Result = eOK;
}
} // namespace

RESULT EncodePngFile(SSharedInfos* shared, const char16_t* path, uint16_t width, uint16_t height, uint8_t bitsPerPixel,
                     const uint8_t* pixels)
{
    int colorType;
    switch (bitsPerPixel)
    {
    case 8:
        colorType = PNG_COLOR_TYPE_GRAY;
        break;
    case 16:
        colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        break;
    case 24:
        colorType = PNG_COLOR_TYPE_RGB;
        break;
    case 32:
        colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        break;
    default:
        return eFAILED; // refused before the file is opened, so nothing is emptied
    }
    if (!pixels || width == 0 || height == 0)
        return eFAILED;

    FILE* file = OpenEngineFile(path, "wb");
    if (!file)
    {
        RaiseError(shared, eFILE_NOT_WRITABLE);
        return eFILE_NOT_WRITABLE;
    }
    SPngWriteState state;
    state.m_Messages.m_pShared = shared;
    state.m_pFile = file;
    state.m_wWidth = width;
    state.m_wHeight = height;
    state.m_nColorType = colorType;
    state.m_dwRowBytes = uint32_t(width) * (bitsPerPixel / 8);
    state.m_pPixels = pixels;
    state.m_pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state.m_Messages, PngError, PngWarning);
    if (state.m_pPng)
    {
        state.m_pInfo = png_create_info_struct(state.m_pPng);
        if (state.m_pInfo)
            WritePng(&state);
        png_destroy_write_struct(&state.m_pPng, state.m_pInfo ? &state.m_pInfo : nullptr);
    }
    std::free(state.m_pRows);
    // A buffered write error shows only at close.
    if (std::fclose(file) != 0 && Succeeded(state.m_Result))
        state.m_Result = eFAILED;
    return state.m_Result;
}
