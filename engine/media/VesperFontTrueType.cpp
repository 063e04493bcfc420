// TrueType rasterisation with FreeType into the font's atlas, and the glyph-cache writer.
#include "base/BinaryIO.h"
#include "base/FormatText.h"
#include "base/HostPath.h"
#include "base/Text.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/3DTextureRaw.h"
#include "engine/core/SharedInfos.h"
#include "engine/media/VesperFont.h"
#include "engine/media/VesperFontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

uint32_t CountAtlasRows(const uint8_t* cellWidths, size_t count)
{
    uint32_t rows = 1, free = kAtlasRowPixels;
    for (size_t k = 0; k < count; ++k)
    {
        if (free < cellWidths[k])
        {
            ++rows;
            free = kAtlasRowPixels;
        }
        free -= cellWidths[k];
    }
    return rows;
}

uint32_t AtlasHeightFor(uint64_t need)
{
    uint32_t height = 16;
    while (height < need)
    {
        if (height >= kMaxAtlasHeight)
            return 0;
        height *= 2;
    }
    return height;
}

uint8_t AtlasCellWidth(int64_t advance)
{
    return uint8_t((advance >> 6) + kAtlasMargin);
}

void BlitCoverage(const uint8_t* buffer, int32_t pitch, uint32_t width, uint32_t rows, int64_t left, int64_t top,
                  uint8_t* atlas, uint32_t height)
{
    for (uint32_t i = 0; i < rows; ++i)
    {
        const int64_t y = top + i;
        if (y < 1 || y > int64_t(height))
            continue;
        const uint8_t* src = buffer + (pitch >= 0 ? int64_t(i) * pitch : int64_t(rows - 1 - i) * -int64_t(pitch));
        uint8_t* dst = atlas + size_t(height - y) * kFontAtlasWidth;
        for (uint32_t j = 0; j < width; ++j)
        {
            const int64_t column = left + j;
            if (column >= 0 && column < int64_t(kFontAtlasWidth))
                dst[column] = src[j];
        }
    }
}

namespace
{
// The codes the atlas holds: 32 to 287 (the last 32 take space and file records but never get a glyph).
constexpr uint32_t kFirstCode = 32;
constexpr uint32_t kCodeCount = 256;
// Outlines only: an embedded bitmap strike would not follow the sizes chosen here.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_BITMAP;

// The library and face, released on every path.
struct SFreeTypeFace
{
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
    ~SFreeTypeFace()
    {
        if (m_Face)
            FT_Done_Face(m_Face);
        if (m_Library)
            FT_Done_FreeType(m_Library);
    }
};

// Face 0 of a memory block (data) or a host file; it must be scalable and have horizontal metrics.
RESULT OpenFace(SFreeTypeFace& ft, const void* data, uint32_t size, const char* hostPath)
{
    if (FT_Init_FreeType(&ft.m_Library))
    {
        ft.m_Library = nullptr;
        return eFAILED;
    }
    const FT_Error error =
        data ? FT_New_Memory_Face(ft.m_Library, static_cast<const FT_Byte*>(data), FT_Long(size), 0, &ft.m_Face)
             : FT_New_Face(ft.m_Library, hostPath, 0, &ft.m_Face);
    if (error)
    {
        ft.m_Face = nullptr;
        return eFAILED;
    }
    const FT_Long needed = FT_FACE_FLAG_SCALABLE | FT_FACE_FLAG_HORIZONTAL;
    return (ft.m_Face->face_flags & needed) == needed ? eOK : eFAILED;
}

struct SAtlasLayout
{
    uint8_t m_CellWidths[kCodeCount];
    int64_t m_nMaxTop = 0;   // the largest bitmap_top
    int64_t m_nMaxBelow = 0; // the largest part of a bitmap below its baseline
    int64_t m_nRowHeight = 0;
    uint8_t m_nCellHeight = 0;
    uint32_t m_dwHeight = 0;
};

// First pass: each code's cell width (advance + 10, kept in 8 bits as the file format does), the extent
// above and below the baseline, and from them the atlas height.
RESULT MeasureAtlas(FT_Face face, SAtlasLayout& layout)
{
    for (uint32_t k = 0; k < kCodeCount; ++k)
    {
        const FT_UInt index = FT_Get_Char_Index(face, kFirstCode + k);
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | kLoadFlags))
        {
            // A glyph FreeType cannot load gets an empty cell.
            layout.m_CellWidths[k] = uint8_t(kAtlasMargin);
            continue;
        }
        const FT_GlyphSlot g = face->glyph;
        layout.m_CellWidths[k] = AtlasCellWidth(g->advance.x);
        layout.m_nMaxTop = std::max<int64_t>(layout.m_nMaxTop, g->bitmap_top);
        layout.m_nMaxBelow = std::max<int64_t>(layout.m_nMaxBelow, int64_t(g->bitmap.rows) - g->bitmap_top);
    }
    const uint32_t rows = CountAtlasRows(layout.m_CellWidths, kCodeCount);
    layout.m_nRowHeight = layout.m_nMaxTop + layout.m_nMaxBelow + kAtlasMargin;
    layout.m_nCellHeight = uint8_t(layout.m_nMaxTop + layout.m_nMaxBelow);
    layout.m_dwHeight = AtlasHeightFor(uint64_t(layout.m_nRowHeight) * rows + kAtlasMargin);
    return layout.m_dwHeight ? eOK : eFAILED;
}

void Blit(const FT_GlyphSlot g, int64_t x, int64_t baseline, uint8_t* atlas, uint32_t height)
{
    const FT_Bitmap& b = g->bitmap;
    if (b.pixel_mode == FT_PIXEL_MODE_GRAY && b.buffer)
        BlitCoverage(b.buffer, b.pitch, b.width, b.rows, x + g->bitmap_left, baseline - g->bitmap_top, atlas, height);
}

// Second pass: places each code's cell, hands its rectangle to onRect and blits its glyph.
template <class FRect>
void RasteriseAtlas(FT_Face face, const SAtlasLayout& layout, uint8_t spaceSize, uint8_t* atlas, FRect&& onRect)
{
    const float height = float(layout.m_dwHeight);
    int64_t baseline = layout.m_nMaxTop + kAtlasMargin, x = kAtlasMargin;
    for (uint32_t k = 0; k < kCodeCount; ++k)
    {
        const uint8_t cell = layout.m_CellWidths[k];
        const FT_UInt index = FT_Get_Char_Index(face, kFirstCode + k);
        const bool rendered = !FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | kLoadFlags) &&
                              !FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        if (int64_t(kFontAtlasWidth) - x < cell)
        {
            baseline += layout.m_nRowHeight;
            x = kAtlasMargin;
        }
        SGlyphRect r;
        r.m_fLeft = float(x) / float(kFontAtlasWidth);
        r.m_fTop = float(baseline - layout.m_nMaxTop) / height;
        r.m_fRight = float(x + cell + spaceSize - int64_t(kAtlasMargin)) / float(kFontAtlasWidth);
        r.m_fBottom = r.m_fTop + float(layout.m_nCellHeight) / height;
        onRect(kFirstCode + k, r);
        if (rendered)
            Blit(face->glyph, x, baseline, atlas, layout.m_dwHeight);
        x += cell;
    }
}

// Opens and measures a face: library, face, pixel size and layout.
RESULT PrepareFace(SFreeTypeFace& ft, const void* data, uint32_t size, const char* hostPath, uint8_t charSize,
                   SAtlasLayout& layout)
{
    if (Failed(OpenFace(ft, data, size, hostPath)) || Failed(CVesperFont::FindCharSize(ft.m_Face, charSize)))
        return eFAILED;
    return MeasureAtlas(ft.m_Face, layout);
}
} // namespace

RESULT CVesperFont::FindCharSize(FT_FaceRec_* face, uint8_t charSize)
{
    if (!face)
        return eFAILED;
    const FT_Long d = face->bbox.yMax - face->bbox.yMin;
    // Without a positive height or an em size there is nothing to scale by.
    if (d <= 0 || face->units_per_EM == 0)
        return eFAILED;
    const uint64_t target = uint64_t(charSize) * 64;
    uint64_t size = uint64_t(charSize) * face->units_per_EM / uint64_t(d);
    size = std::clamp<uint64_t>(size, 1, 0xFFFF);
    uint64_t h = 0;
    auto measure = [&]() -> bool {
        if (FT_Set_Pixel_Sizes(face, FT_UInt(size), FT_UInt(size)))
            return false;
        const FT_Long scaled = FT_MulFix(d, face->size->metrics.y_scale);
        h = scaled > 0 ? uint64_t(scaled) : 0;
        return true;
    };
    if (!measure())
        return eFAILED;
    while (h < target && size < 0xFFFF)
    {
        ++size;
        if (!measure())
            return eFAILED;
    }
    while (h > target && size > 1)
    {
        --size;
        if (!measure())
            return eFAILED;
    }
    return eOK;
}

RESULT CVesperFont::MakeTTF(const void* data, uint32_t size, const char* hostPath, uint8_t charSize, uint8_t spaceSize)
{
    if (!m_pMesh || !m_pGlyphs || !m_p3DEngine)
        return eFAILED;
    SFreeTypeFace ft;
    SAtlasLayout layout;
    if (Failed(PrepareFace(ft, data, size, hostPath, charSize, layout)))
        return eFAILED;
    const uint32_t height = layout.m_dwHeight;
    std::unique_ptr<uint8_t[]> atlas(new (std::nothrow) uint8_t[size_t(kFontAtlasWidth) * height]());
    if (!atlas)
        return eOUT_OF_MEMORY;
    RasteriseAtlas(ft.m_Face, layout, spaceSize, atlas.get(),
                   [this](uint32_t code, const SGlyphRect& r) { SetGlyphRect(uint16_t(code), r); });

    const RESULT result = MakeCoverageTexture(uint16_t(kFontAtlasWidth), uint16_t(height), atlas.get());
    m_pInfos[0] = {charSize, float(kFontAtlasWidth), float(height)};
    return result;
}

RESULT CVesperFont::MakeCoverageTexture(uint16_t width, uint16_t height, const uint8_t* coverage)
{
    if (!m_pMesh || !m_p3DEngine || !coverage)
        return eFAILED;
    // Luminance and alpha pairs, which both renderers store as they are.
    const size_t pixels = size_t(width) * height;
    std::unique_ptr<uint8_t[]> picture(new (std::nothrow) uint8_t[pixels ? pixels * 2 : 1]);
    if (!picture)
        return eOUT_OF_MEMORY;
    for (size_t i = 0; i < pixels; ++i)
    {
        picture[2 * i] = 255;
        picture[2 * i + 1] = coverage[i];
    }
    C3DTexture* texture = m_p3DEngine->CreateTexture(kFontTextureKind, kFontTextureFlags);
    if (!texture)
        return eFAILED;
    const RESULT result = texture->CreateFromPixels(width, height, 16, picture.get(), nullptr);
    if (Succeeded(result))
        AdoptTexture(texture);
    else
        m_p3DEngine->DeleteTexture(texture);
    return result;
}

RESULT CVesperFont::MakeTTFFromAddress(const char16_t*, const void* data, uint32_t size, uint8_t charSize,
                                       uint8_t spaceSize)
{
    if (!data || size == 0)
        return eFAILED;
    return MakeTTF(data, size, nullptr, charSize, spaceSize);
}

RESULT CVesperFont::LoadTTFFromFile(const char16_t* path, uint8_t charSize, uint8_t spaceSize)
{
    if (!path || !path[0])
        return eFAILED;
    return MakeTTF(nullptr, 0, ResolveHostPath(path).c_str(), charSize, spaceSize);
}

RESULT CVesperFont::MakeGlyphFilesFromTTF(const char16_t* path, uint8_t charSize, uint8_t spaceSize)
{
    if (!m_pInfos || !path || !path[0])
        return eFAILED;
    SFreeTypeFace ft;
    SAtlasLayout layout;
    if (Failed(PrepareFace(ft, nullptr, 0, ResolveHostPath(path).c_str(), charSize, layout)))
        return eFAILED;
    const uint32_t height = layout.m_dwHeight;
    const int32_t w = int32_t(kFontAtlasWidth), h = int32_t(height), c = charSize, s = spaceSize;
    char16_t* glyphName = m_pSharedInfos->m_szScratchPath;
    FormatText(glyphName, kMaxPathChars, u"%s.%dx%d.%d.%d.glyph", path, w, h, c, s);
    FILE* file = OpenEngineFile(glyphName, "wb");
    RESULT result = file ? eOK : eFAILED;

    std::unique_ptr<uint8_t[]> atlas(new (std::nothrow) uint8_t[size_t(kFontAtlasWidth) * height]());
    if (!atlas)
    {
        if (file)
            std::fclose(file);
        return eOUT_OF_MEMORY;
    }
    CVectorSink bytes;
    CBinaryWriter out(bytes);
    out.U16(kGlyphFileVersion);
    RasteriseAtlas(ft.m_Face, layout, spaceSize, atlas.get(), [&out](uint32_t, const SGlyphRect& r) {
        out.F32(r.m_fLeft);
        out.F32(r.m_fTop);
        out.F32(r.m_fRight);
        out.F32(r.m_fBottom);
    });

    if (Succeeded(result))
    {
        // White everywhere, the coverage as alpha; picture row r is the atlas row r from the top.
        uint8_t* picture = static_cast<uint8_t*>(std::malloc(size_t(kFontAtlasWidth) * height * 4));
        if (!picture)
            result = eFAILED;
        else
        {
            for (uint32_t r = 0; r < height; ++r)
                for (uint32_t x = 0; x < kFontAtlasWidth; ++x)
                {
                    uint8_t* px = picture + (size_t(r) * kFontAtlasWidth + x) * 4;
                    px[0] = px[1] = px[2] = 255;
                    px[3] = r == 0 ? 0 : atlas[size_t(height - r) * kFontAtlasWidth + x];
                }
            C3DTextureRaw raw(m_pSharedInfos);
            raw.Attach(uint16_t(kFontAtlasWidth), uint16_t(height), 32, picture);
            char16_t pngName[kMaxPathChars];
            FormatText(pngName, kMaxPathChars, u"%s.%dx%d.%d.%d.png", path, w, h, c, s);
            if (Failed(raw.SaveToPNG(pngName)))
                result = eFAILED;
            raw.Free();
        }
    }

    m_pInfos[0] = {charSize, float(kFontAtlasWidth), float(height)};
    const uint8_t padding[3] = {0, 0, 0};
    out.U8(charSize);
    out.Bytes(padding, 3);
    out.F32(m_pInfos[0].m_fAtlasWidth);
    out.F32(m_pInfos[0].m_fAtlasHeight);
    if (file)
    {
        if (std::fwrite(bytes.m_Bytes.data(), 1, bytes.m_Bytes.size(), file) != bytes.m_Bytes.size())
            result = eFAILED;
        if (std::fclose(file) != 0)
            result = eFAILED;
    }
    return result;
}
