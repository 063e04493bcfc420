// The engine's font: glyph rectangles on an atlas texture and one text mesh into which text is laid out as
// textured quads. The atlas and its glyph table come from a TrueType font rasterised with FreeType, from a
// glyph-cache pair (a .glyph table and its PNG atlas) or from a bitmap-font picture described by parameter
// keys. Every part of the program shows text through RenderText, MeasureText, AlignText and WrapText.
//
// The glyph table is organised in pages of 256 codes, each page with its own SGlyphInfo and its own primitive
// group of the text mesh. This font has one page (codes 0 to 255; codes above have no glyph); the paged font
// (VesperPagedFont.h) reads any number of pages from a charset file.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"
#include "engine/core/Stream.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <memory>

struct SSharedInfos;
struct SPackerFile;
struct FT_FaceRec_;
class C3DEngine;
class C3DObject;
class C3DTexture;
class CParam;

// A glyph's rectangle on its atlas in texture coordinates (0..1), upper-left then lower-right corner.
// All four 0.0: no glyph (never drawn, no width).
struct SGlyphRect
{
    float m_fLeft;
    float m_fTop;
    float m_fRight;
    float m_fBottom;
};

// One atlas: the reference cell size in pixels (a glyph's width in text units is its atlas width in pixels
// divided by this size and multiplied by the caller's scale) and the atlas size in pixels.
struct SGlyphInfo
{
    uint8_t m_nCharSize;
    float m_fAtlasWidth;
    float m_fAtlasHeight;
};

// Create's flags.
enum EFontCreateFlags : uint32_t
{
    FONT_SCREEN = 0x1,    // screen-space coloured, textured vertices (the world's font)
    FONT_SCENE = 0x2,     // vertices with normals, for text placed in the 3D scene
    FONT_CULL_NONE = 0x4, // cull mode 0
    FONT_CULL_CCW = 0x8,  // cull mode 1
    FONT_CULL_CW = 0x10,  // cull mode 2
};

// The text flags of RenderText, MeasureText, AlignText and WrapText.
enum ETextFlags : uint32_t
{
    TEXT_CENTER_X = 0x1,          // x - width / 2
    TEXT_CENTER_Y = 0x2,          // y - height / 2
    TEXT_SCREEN_CENTER_X = 0x4,   // x + (screen width - width) / 2
    TEXT_SCREEN_CENTER_Y = 0x8,   // y + (screen height - height) / 2
    TEXT_ALIGN_RIGHT = 0x10,      // x + screen width - (width - size z)
    TEXT_SWAP_AXES = 0x20,        // laid out for a screen turned by a quarter
    TEXT_TURN_180 = 0x40,         // drawn from position + size with negated scale and line height
    TEXT_OUTSETS = 0x80,          // extra arguments: a table of (ox, oy) per code and its stride in bytes
    TEXT_SHADOW = 0x100,          // black drop shadow first, offset (2, 2), or (2, -2) with swapped axes
    TEXT_HOVER_TALL = 0x200,      // the hover box grows by 0.75 x the text height above and below
    TEXT_HOVER_HIGHLIGHT = 0x400, // on hover every non-zero colour channel becomes 255
    TEXT_ROTATE = 0x800,          // extra argument 1 points to an angle (radians) about z
    TEXT_MATRIX = 0x1000,         // extra argument 1 points to 16 floats used as the mesh matrix
    TEXT_ALIGN_MASK = 0xFFFF,     // alignment is done only when one of these bits is set
};

// Texture requests of the fonts: shared, with the common texture flags.
constexpr uint32_t kFontTextureKind = 0x1;
constexpr uint32_t kFontTextureFlags = 82;
// The atlas the TrueType path builds is this many pixels wide.
constexpr uint32_t kFontAtlasWidth = 1024;
// A .glyph file is exactly this long.
constexpr uint32_t kGlyphFileSize = 4110;
constexpr uint16_t kGlyphFileVersion = 2;
// The most characters one filling of the text mesh can hold (its indices stay within 24 bits per page).
constexpr uint32_t kFontMaxCapacity = 0x00FFFFFF / 6;

class CVesperFont : public CEngineObject
{
  public:
    // The font makes its text mesh and textures through renderer (the world's m_p3DEngine).
    CVesperFont(SSharedInfos* sharedInfos, C3DEngine* renderer);
    CVesperFont(const CVesperFont&) = delete;
    CVesperFont& operator=(const CVesperFont&) = delete;
    // Frees the tables; the owner calls Release first (the mesh belongs to the renderer).
    ~CVesperFont() override;

    // A second font with the source's glyphs, infos and cull mode, sharing its textures.
    virtual RESULT Clone(CVesperFont* source, uint32_t capacity);
    // Makes the text mesh for capacity characters per filling and the empty tables. The world calls it
    // with FONT_SCREEN and 1024.
    virtual RESULT Create(uint32_t flags, uint32_t capacity);
    // Deletes the mesh and frees the tables; 0.
    virtual RESULT Release();

    // Draws text now (between the renderer's begin and end of the scene). position is where the text
    // starts (or the point the flags align to); hover (2 floats) may be null; extra1 and extra2 are the
    // outset table and stride, the angle or the matrix, as the flags say. Returns the pen after the text:
    // x where the last line ended, y one line height below the last line, and 1.0 when hover is on the text.
    virtual D3DVECTOR RenderText(const char16_t* text, const D3DVECTOR& position, uint32_t flags, uint32_t color,
                                 float scale, float lineHeight, const float* hover, const void* extra1,
                                 uint32_t extra2);
    // RenderText's inner steps: fills the mesh with up to capacity characters from text and moves the
    // cursor past them; returns the pen after the filled part.
    virtual D3DVECTOR BuildLineMesh(const char16_t* text, float startX, const D3DVECTOR& pen, uint32_t flags,
                                    uint32_t vertexColor, float scale, float lineHeight, const float* hover,
                                    const void* table, uint32_t stride);
    // Draws the filled mesh with the flags' matrix and shadow.
    virtual RESULT RenderLineMesh(uint32_t flags, const void* extra1, uint32_t extra2);

    // Bitmap font: a picture of a character grid, each code's cell named by the FONT keys of param.
    virtual RESULT MakeTextureFromAddress(const CParam* param, const char16_t* name, const void* data, uint32_t size);
    virtual RESULT LoadTextureFromPacker(const CParam* param, SPackerFile* entry);
    virtual RESULT LoadTextureFromFile(const CParam* param, const char16_t* path);

    // TrueType: rasterises codes 32 to 287 at charSize pixels into the 1024-wide atlas; each quad gets
    // spaceSize pixels beyond the glyph's advance.
    virtual RESULT MakeTTFFromAddress(const char16_t* name, const void* data, uint32_t size, uint8_t charSize,
                                      uint8_t spaceSize);
    virtual RESULT LoadTTFFromPacker(SPackerFile* entry, uint8_t charSize, uint8_t spaceSize);
    virtual RESULT LoadTTFFromFile(const char16_t* path, uint8_t charSize, uint8_t spaceSize);
    // The glyph-cache tool: writes path.1024xH.C.S.glyph and path.1024xH.C.S.png beside the TrueType file
    // and sets only the info.
    virtual RESULT MakeGlyphFilesFromTTF(const char16_t* path, uint8_t charSize, uint8_t spaceSize);

    // Glyph cache: the PNG atlas into the mesh, then the .glyph table; the first failure stops.
    virtual RESULT MakeGlyphFromAddress(const void* textureData, uint32_t textureSize, const void* glyphData,
                                        uint32_t glyphSize);
    virtual RESULT MakeGlyphTextureFromAddress(const void* data, uint32_t size);
    virtual RESULT MakeGlyphTableFromAddress(const void* data, uint32_t size);
    // Each step runs only when its entry is given (the two entries live in the same packer file).
    virtual RESULT LoadGlyphFromPacker(SPackerFile* textureEntry, SPackerFile* glyphEntry);
    // eOK without doing anything for a null entry.
    virtual RESULT LoadGlyphTextureFromPacker(SPackerFile* entry);
    virtual RESULT LoadGlyphTableFromPacker(SPackerFile* entry);
    virtual RESULT LoadGlyphFromFile(const char16_t* texturePath, const char16_t* glyphPath);
    virtual RESULT LoadGlyphTextureFromFile(const char16_t* path);
    virtual RESULT LoadGlyphTableFromFile(const char16_t* path);

    // (width, height, 0) of text; the height counts one line height per line.
    virtual D3DVECTOR MeasureText(const char16_t* text, float scale, float lineHeight);
    // Places a measured box as the flags say; z is copied from position.
    virtual D3DVECTOR AlignText(const D3DVECTOR& position, uint32_t flags, const D3DVECTOR& size);
    // Copies source to destination (capacity characters, terminator included; the rest is cut) with line
    // feeds inserted so that no line is wider than maxWidth: at the last breakChar that may break (not
    // before a character of noBreakBefore, not after one of noBreakAfter), else before the character that
    // overflows. A character wider than the line stands on a line of its own. A breakChar that ends the
    // source is dropped. Returns the characters written before the terminator.
    virtual uint32_t WrapText(float scale, float unused, const char16_t* source, char16_t* destination,
                              uint32_t capacity, uint16_t maxWidth, char16_t breakChar, const char16_t* noBreakAfter,
                              const char16_t* noBreakBefore);
    // The stage-0 texture of a group of the text mesh, or null.
    virtual C3DTexture* GetTexture(uint32_t group);
    // Reads 256 rectangles (codes 32 to 287) and the 12-byte info from an open stream placed after the
    // version; nothing changes unless all of it reads.
    virtual RESULT ReadGlyphTable(CStream* stream);

    // Sets the face's pixel size to the largest whose scaled bounding-box height does not exceed charSize
    // pixels (or the first that reaches it exactly). eFAILED for a face without a usable bounding box.
    static RESULT FindCharSize(FT_FaceRec_* face, uint8_t charSize);
    // Stores a rectangle for a code of the first page; other codes are ignored.
    void SetGlyphRect(uint16_t code, const SGlyphRect& rect);
    // Makes the atlas texture from 8-bit coverage (width x height bytes, bottom row first as pictures keep
    // them) and sets it in stage 0 of every group. The renderer gets a white picture whose alpha is the
    // coverage: a renderer may store a plain 8-bit picture as opaque grey, and glyphs must blend on all.
    RESULT MakeCoverageTexture(uint16_t width, uint16_t height, const uint8_t* coverage);
    // Whether hover is strictly inside the box of the given size at position (virtual height H for
    // swapped axes); on true position.z becomes 1.0.
    bool HitTestText(const D3DVECTOR& size, uint32_t flags, D3DVECTOR& position, const float* hover,
                     float virtualHeight) const;
    // The bitmap font's cells: each keyed code of 32 to 137 whose FONT value reads "column.row".
    RESULT ReadCharsetParams(const CParam* param, float cellWidth, float cellHeight);

    // The rectangle of a code, null beyond the table.
    const SGlyphRect* GetGlyphRect(uint32_t code) const;
    // The info of a page, null beyond the table.
    const SGlyphInfo* GetGlyphInfo(uint32_t page) const;
    C3DObject* GetMesh() const
    {
        return m_pMesh;
    }
    uint32_t GetCapacity() const
    {
        return m_dwCapacity;
    }
    int32_t GetCullMode() const
    {
        return m_nCullMode;
    }
    // The character BuildLineMesh lays out next; null when the text is done.
    const char16_t* GetCursor() const
    {
        return m_pCursor;
    }
    uint32_t GetGlyphPageCount() const
    {
        return m_dwGlyphPages;
    }

  protected:
    // The file layouts of a rectangle (four floats) and of an info (the char size byte, 3 padding bytes and
    // the two floats), little-endian.
    static SGlyphRect DecodeGlyphRect(const uint8_t* bytes);
    static SGlyphInfo DecodeGlyphInfo(const uint8_t* bytes);
    // Opens a stream made by the caller, runs read on it, then closes and deletes it. A stream that could not
    // be made stores and returns eOUT_OF_MEMORY; one that does not open gives eFAILED.
    template <class FRead> static RESULT ReadThroughStream(SSharedInfos* shared, CStream* stream, FRead&& read)
    {
        if (!stream)
            return OutOfMemory(shared);
        const RESULT result = Failed(stream->Open()) ? eFAILED : read(*stream);
        CloseStream(stream);
        return result;
    }
    static RESULT OutOfMemory(SSharedInfos* shared);

    // The width in text units of code c drawn at scale, 0 when c has no glyph.
    float GlyphWidth(uint32_t c, float scale) const;
    // Create's first steps: the capacity and the text mesh by the flags (eTEXTURE_NOT_CREATED, stored, when
    // there is none), then the cull mode.
    RESULT MakeTextMesh(uint32_t flags, uint32_t capacity);
    // Makes the text mesh with the given words; false (and nothing kept) when the renderer gives none.
    bool MakeMesh(uint32_t flags, uint32_t renderFlags);
    // Create's cull mode from its flags (otherwise kept).
    void SetCullFromFlags(uint32_t flags);
    // Sizes the mesh for pages groups of capacity quads each, with their index ranges.
    RESULT SizeMesh(uint32_t pages);
    // Replaces the glyph pages, infos and fill counts by new ones of pages pages (zeroed); false when the
    // memory is not there (nothing changed).
    bool AllocateTables(uint32_t pages);
    // Frees the glyph pages, infos and fill counts.
    void FreeTables();
    // Stores the texture in stage 0 of every group and drops the reference the caller got with it.
    void AdoptTexture(C3DTexture* texture);
    // Stores a texture of the source in group g of this mesh; eFAILED when the renderer cannot share it.
    RESULT ShareGroupTexture(C3DTexture* texture, uint32_t group);

    SSharedInfos* m_pSharedInfos;
    C3DEngine* m_p3DEngine;
    std::unique_ptr<SGlyphRect[]> m_pGlyphs;   // glyph pages x 256 rectangles, entry c for code c
    std::unique_ptr<SGlyphInfo[]> m_pInfos;    // one per glyph page
    std::unique_ptr<uint32_t[]> m_pFillCounts; // vertices written per page while a line mesh is filled
    uint32_t m_dwGlyphPages = 0;
    const char16_t* m_pCursor = nullptr;
    int32_t m_nCullMode = 1;
    uint32_t m_dwCapacity = 1024;
    C3DObject* m_pMesh = nullptr;

  private:
    // The version and table of a glyph file over an opened stream; eFAILED unless exactly kGlyphFileSize
    // bytes remain.
    RESULT ReadGlyphFile(CStream& stream);
    // The bitmap font's steps: the grid size, the picture through load, then the keyed cells.
    template <class FLoad>
    RESULT LoadBitmapFont(const CParam* param, const char16_t* logFormat, const char16_t* name, FLoad&& load);
    // The TrueType build over a memory block (data) or a host file.
    RESULT MakeTTF(const void* data, uint32_t size, const char* hostPath, uint8_t charSize, uint8_t spaceSize);
};
