// JPEG through libjpeg (the 6b interface of libjpeg62-turbo), with our own data sources: a range source that
// reads a packer entry or a file in chunks and never past its end, and a memory source over the caller's
// block. The standard error manager would exit the program on a fatal error; ours jumps back to the
// decoder, which returns eFAILED.
#include "engine/3d/PictureDecoders.h"

#include "engine/core/Log.h"
#include "engine/core/SharedInfos.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace
{
constexpr size_t kJpegChunk = 4096;

// The library's source manager first, so the library's pointer is ours.
struct jpeg_range_source_mgr
{
    jpeg_source_mgr pub;
    IByteSource* m_pSource;   // null for a memory source
    int64_t m_nEndOffset;     // bytes the source may deliver in all; -1 for a memory source
    int64_t m_nDelivered;     // bytes delivered so far
    const JOCTET* m_pBuffer;  // the file source's own buffer, or the caller's block
    uint32_t m_dwBufferBytes; // the block's size (memory source)
    boolean m_bStartOfFile;
};

// End of image, served once the data runs out; never written into anybody's buffer.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void init_source(j_decompress_ptr cinfo)
{
    reinterpret_cast<jpeg_range_source_mgr*>(cinfo->src)->m_bStartOfFile = TRUE;
}

// Nothing more to serve: an empty input is an error, a truncated one a warning and an end-of-image marker.
void ServeEndOfImage(j_decompress_ptr cinfo, jpeg_range_source_mgr* src)
{
    if (src->m_bStartOfFile)
        ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = sizeof kEndOfImage;
}

boolean range_fill_input_buffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<jpeg_range_source_mgr*>(cinfo->src);
    const int64_t left = src->m_nEndOffset - src->m_nDelivered;
    const size_t n = left <= 0 ? 0 : size_t(left < int64_t(kJpegChunk) ? left : int64_t(kJpegChunk));
    JOCTET* buffer = const_cast<JOCTET*>(src->m_pBuffer);
    if (n > 0 && src->m_pSource->ReadBytes(buffer, n))
    {
        src->m_nDelivered += int64_t(n);
        src->pub.next_input_byte = buffer;
        src->pub.bytes_in_buffer = n;
    }
    else
    {
        src->m_nDelivered = src->m_nEndOffset; // a failed read ends the data
        ServeEndOfImage(cinfo, src);
    }
    src->m_bStartOfFile = FALSE;
    return TRUE;
}

boolean memory_fill_input_buffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<jpeg_range_source_mgr*>(cinfo->src);
    if (src->m_bStartOfFile && src->m_dwBufferBytes > 0)
    {
        src->pub.next_input_byte = src->m_pBuffer;
        src->pub.bytes_in_buffer = src->m_dwBufferBytes;
        src->m_nDelivered = src->m_dwBufferBytes;
    }
    else
        ServeEndOfImage(cinfo, src);
    src->m_bStartOfFile = FALSE;
    return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    while (size_t(count) > src->bytes_in_buffer)
    {
        count -= long(src->bytes_in_buffer);
        (*src->fill_input_buffer)(cinfo);
        // Past the end only the end-of-image marker is left: skipping stops at it.
        if (src->next_input_byte == kEndOfImage)
            return;
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void term_source(j_decompress_ptr)
{
}

jpeg_range_source_mgr* PrepareSource(j_decompress_ptr cinfo)
{
    if (!cinfo->src)
        cinfo->src = static_cast<jpeg_source_mgr*>(
            (*cinfo->mem->alloc_small)(j_common_ptr(cinfo), JPOOL_PERMANENT, sizeof(jpeg_range_source_mgr)));
    auto* src = reinterpret_cast<jpeg_range_source_mgr*>(cinfo->src);
    src->pub.init_source = init_source;
    src->pub.skip_input_data = skip_input_data;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = term_source;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
    src->m_nDelivered = 0;
    src->m_bStartOfFile = TRUE;
    return src;
}

// A packer entry or a file of size bytes, read in chunks into a buffer of the permanent pool (two spare
// bytes, as the marker buffer has always had).
void jpeg_file_range_src(j_decompress_ptr cinfo, IByteSource* source, int64_t size)
{
    const bool first = cinfo->src == nullptr;
    jpeg_range_source_mgr* src = PrepareSource(cinfo);
    if (first)
        src->m_pBuffer = static_cast<const JOCTET*>(
            (*cinfo->mem->alloc_small)(j_common_ptr(cinfo), JPOOL_PERMANENT, kJpegChunk + 2));
    src->pub.fill_input_buffer = range_fill_input_buffer;
    src->m_pSource = source;
    src->m_nEndOffset = size;
    src->m_dwBufferBytes = 0;
}

void jpeg_memory_src(j_decompress_ptr cinfo, const void* address, uint32_t size)
{
    jpeg_range_source_mgr* src = PrepareSource(cinfo);
    src->pub.fill_input_buffer = memory_fill_input_buffer;
    src->m_pSource = nullptr;
    src->m_nEndOffset = -1;
    src->m_pBuffer = static_cast<const JOCTET*>(address);
    src->m_dwBufferBytes = address ? size : 0;
}

struct SJpegErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf m_Jump;
    SSharedInfos* m_pShared;
};

void LogJpegMessage(j_common_ptr cinfo, const char16_t* format)
{
    auto* err = reinterpret_cast<SJpegErrorManager*>(cinfo->err);
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    LogMessage(err->m_pShared ? err->m_pShared->m_szLogPath : nullptr, 0, format, text);
}

void JpegErrorExit(j_common_ptr cinfo)
{
    LogJpegMessage(cinfo, u"# libjpeg error: %S\n");
    std::longjmp(reinterpret_cast<SJpegErrorManager*>(cinfo->err)->m_Jump, 1);
}

void JpegOutputMessage(j_common_ptr cinfo)
{
    LogJpegMessage(cinfo, u"# libjpeg warning: %S\n");
}

struct SJpegState
{
    jpeg_decompress_struct m_Info;
    SJpegErrorManager m_Error;
    IByteSource* m_pSource; // null: memory
    int64_t m_nSize;
    const void* m_pAddress;
    uint32_t m_dwAddressSize;
    SDecodedPicture m_Picture; // its pixels are freed unless the decoding succeeds
    RESULT m_Result;
};

// Everything from the recovery point on; state is never reassigned, so it is intact after the jump.
void ReadJpeg(SJpegState* const state)
{
    if (setjmp(state->m_Error.m_Jump))
        return;
    j_decompress_ptr cinfo = &state->m_Info;
    jpeg_create_decompress(cinfo);
    const bool fromMemory = state->m_pSource == nullptr;
    if (fromMemory)
        jpeg_memory_src(cinfo, state->m_pAddress, state->m_dwAddressSize);
    else
        jpeg_file_range_src(cinfo, state->m_pSource, state->m_nSize);
    // A tables-only stream has no picture to decode.
    if (jpeg_read_header(cinfo, fromMemory ? TRUE : FALSE) != JPEG_HEADER_OK)
        return;
    // The size is known from the frame header: a picture too large is refused before the library allocates
    // its buffers for it, and before ours.
    jpeg_calc_output_dimensions(cinfo);
    const uint32_t width = cinfo->output_width, height = cinfo->output_height;
    const uint32_t components = uint32_t(cinfo->output_components);
    if (width == 0 || height == 0 || components == 0 || components > 4 ||
        !PictureSizeAllowed(state->m_Error.m_pShared, u"DecodeJpeg", width, height, components))
        return;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_width != width || cinfo->output_height != height ||
        uint32_t(cinfo->output_components) != components)
        return;
    // Every byte is written by the scanlines below, so the buffer is neither zeroed nor padded.
    const size_t rowBytes = size_t(width) * components;
    uint8_t* const pixels = state->m_Picture.m_pPixels = static_cast<uint8_t*>(std::malloc(rowBytes * height));
    if (!pixels)
    {
        RaiseError(state->m_Error.m_pShared, eOUT_OF_MEMORY);
        state->m_Result = eOUT_OF_MEMORY;
        return;
    }
    while (cinfo->output_scanline < height)
    {
        const uint32_t i = cinfo->output_scanline;
        // From memory the top row stays first; from files the bottom row comes first.
        JSAMPROW row = pixels + size_t(fromMemory ? i : height - 1 - i) * rowBytes;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
            return;
    }
    jpeg_finish_decompress(cinfo);
    state->m_Picture.m_wWidth = uint16_t(width);
    state->m_Picture.m_wHeight = uint16_t(height);
    state->m_Picture.m_nBitsPerPixel = uint8_t(components * 8);
    state->m_Result = eOK;
}

RESULT DecodeJpeg(SJpegState& state, SSharedInfos* shared, SDecodedPicture& out)
{
    std::memset(&state.m_Info, 0, sizeof state.m_Info);
    state.m_Info.err = jpeg_std_error(&state.m_Error.pub);
    state.m_Error.pub.error_exit = JpegErrorExit;
    state.m_Error.pub.output_message = JpegOutputMessage;
    state.m_Error.m_pShared = shared;
    state.m_Picture = SDecodedPicture();
    state.m_Result = eFAILED;
    ReadJpeg(&state);
    jpeg_destroy_decompress(&state.m_Info);
    if (Failed(state.m_Result))
        std::free(state.m_Picture.m_pPixels);
    else
        out = state.m_Picture;
    return state.m_Result;
}
} // namespace

RESULT DecodeJpegStream(SSharedInfos* shared, IByteSource& source, SDecodedPicture& out)
{
    SJpegState state;
    state.m_pSource = &source;
    state.m_nSize = int64_t(source.Remaining());
    state.m_pAddress = nullptr;
    state.m_dwAddressSize = 0;
    return DecodeJpeg(state, shared, out);
}

RESULT DecodeJpegMemory(SSharedInfos* shared, const void* data, uint32_t size, SDecodedPicture& out)
{
    SJpegState state;
    state.m_pSource = nullptr;
    state.m_nSize = 0;
    state.m_pAddress = data;
    state.m_dwAddressSize = size;
    return DecodeJpeg(state, shared, out);
}
