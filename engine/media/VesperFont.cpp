// The font object, its mesh and tables, the glyph-cache readers and the bitmap font.
#include "engine/media/VesperFont.h"

#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "base/BinaryIO.h"
#include "engine/core/FileStream.h"
#include "base/FormatText.h"
#include "engine/core/Log.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/PackerFile.h"
#include "engine/core/PackerStream.h"
#include "engine/core/Param.h"
#include "engine/core/ParamNumbers.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "base/Text.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// The text mesh's words: screen-space (format 4) or scene (format 1) vertices, 16-bit indices and the
// colour factor; coloured, textured, alpha-blended quads.
constexpr uint32_t kScreenMeshFlags = 0x28010;
constexpr uint32_t kSceneMeshFlags = 0x28002;
constexpr uint32_t kTextRenderFlags = 0x20C29;
} // namespace

// The rectangle is four little-endian floats in the order left, top, right, bottom, so field i
// starts at byte 4 * i. The bits are copied with memcpy because a conversion from the integer
// would change the value.
SGlyphRect CVesperFont::DecodeGlyphRect(const uint8_t* bytes)
{
    SGlyphRect r;
    float* fields[4] = {&r.m_fLeft, &r.m_fTop, &r.m_fRight, &r.m_fBottom};
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t v = ReadLE32(bytes + 4 * i);
        std::memcpy(fields[i], &v, 4);
    }
    return r;
}

// The char size is byte 0 and the two floats start at bytes 4 and 8; bytes 1 to 3 are padding and
// are not looked at.
SGlyphInfo CVesperFont::DecodeGlyphInfo(const uint8_t* bytes)
{
    SGlyphInfo info;
    const uint32_t w = ReadLE32(bytes + 4), h = ReadLE32(bytes + 8);
    info.m_nCharSize = bytes[0];
    std::memcpy(&info.m_fAtlasWidth, &w, 4);
    std::memcpy(&info.m_fAtlasHeight, &h, 4);
    return info;
}

CVesperFont::CVesperFont(SSharedInfos* sharedInfos, C3DEngine* renderer)
    : m_pSharedInfos(sharedInfos), m_p3DEngine(renderer)
{
}

CVesperFont::~CVesperFont() = default;

// All three arrays are made before any member is touched, so a failed allocation leaves the former
// tables in use. The trailing () zeroes them, which makes every code start as "no glyph". With 0
// pages one element is still allocated, so the pointers are not null while the page count is 0.
bool CVesperFont::AllocateTables(uint32_t pages)
{
    const size_t slots = size_t(pages) * 256;
    std::unique_ptr<SGlyphRect[]> glyphs(new (std::nothrow) SGlyphRect[slots ? slots : 1]());
    std::unique_ptr<SGlyphInfo[]> infos(new (std::nothrow) SGlyphInfo[pages ? pages : 1]());
    std::unique_ptr<uint32_t[]> fills(new (std::nothrow) uint32_t[pages ? pages : 1]());
    if (!glyphs || !infos || !fills)
        return false;
    m_pGlyphs = std::move(glyphs);
    m_pInfos = std::move(infos);
    m_pFillCounts = std::move(fills);
    m_dwGlyphPages = pages;
    return true;
}

// The page count goes back to 0 together with the arrays, since the range checks of GetGlyphRect
// and GetGlyphInfo depend on it.
void CVesperFont::FreeTables()
{
    m_pGlyphs.reset();
    m_pInfos.reset();
    m_pFillCounts.reset();
    m_dwGlyphPages = 0;
}

bool CVesperFont::MakeMesh(uint32_t flags, uint32_t renderFlags)
{
    // A font made again keeps nothing of its former mesh and tables.
    if (m_pMesh || m_pGlyphs)
        Release();
    // Release has already cleared m_pMesh, so a font without a renderer ends up here with a null
    // mesh and returns false.
    m_pMesh = m_p3DEngine ? m_p3DEngine->CreateObject(flags, renderFlags) : nullptr;
    return m_pMesh != nullptr;
}

// The first matching flag wins, in the order NONE, CW, CCW. With none of them the mode stays as it
// was, which is 1 (counter-clockwise) for a new font.
void CVesperFont::SetCullFromFlags(uint32_t flags)
{
    if (flags & FONT_CULL_NONE)
        m_nCullMode = 0;
    else if (flags & FONT_CULL_CW)
        m_nCullMode = 2;
    else if (flags & FONT_CULL_CCW)
        m_nCullMode = 1;
}

// Each page is one group of m_dwCapacity quads with 6 vertices and 6 indices per quad, so
// m_dwCapacity must be set and the mesh made before this call. A capacity of 1024 gives 6144 per
// page, and page 1 starts at index 6144.
RESULT CVesperFont::SizeMesh(uint32_t pages)
{
    const uint32_t perPage = m_dwCapacity * 6;
    // perPage cannot overflow because the capacity is at most kFontMaxCapacity, but the product
    // with the pages can. At the largest capacity perPage is 16777212: 256 pages still fit in 32
    // bits and 257 do not, so the total is formed in 64 bits and then checked.
    const uint64_t total = uint64_t(perPage) * pages;
    if (total > UINT32_MAX || Failed(m_pMesh->Create(pages, uint32_t(total), uint32_t(total))))
        return eFAILED;
    m_pMesh->Lock();
    for (uint32_t p = 0; p < pages; ++p)
        m_pMesh->FillIndexRange(p * perPage, perPage);
    m_pMesh->Unlock(0);
    return eOK;
}

RESULT CVesperFont::MakeTextMesh(uint32_t flags, uint32_t capacity)
{
    // Without room for one character RenderText could never move its cursor.
    if (capacity == 0 || capacity > kFontMaxCapacity)
        return eFAILED;
    bool made = false;
    // FONT_SCREEN wins when both kinds are given. With neither, no mesh is made and the call ends
    // in eTEXTURE_NOT_CREATED.
    if (flags & FONT_SCREEN)
        made = MakeMesh(kScreenMeshFlags, kTextRenderFlags);
    else if (flags & FONT_SCENE)
        made = MakeMesh(kSceneMeshFlags, kTextRenderFlags);
    // The capacity is stored here, after MakeMesh, because SizeMesh reads it next when it sizes
    // the mesh.
    m_dwCapacity = capacity;
    if (!made)
    {
        RaiseError(m_pSharedInfos, eTEXTURE_NOT_CREATED);
        return eTEXTURE_NOT_CREATED;
    }
    SetCullFromFlags(flags);
    return eOK;
}

// The mesh object comes first, then its buffers, then the one page of tables. A failure in the
// later steps leaves the mesh in place until Release or another MakeMesh deletes it.
RESULT CVesperFont::Create(uint32_t flags, uint32_t capacity)
{
    const RESULT made = MakeTextMesh(flags, capacity);
    if (Failed(made))
        return made;
    if (Failed(SizeMesh(1)) || !AllocateTables(1))
        return eFAILED;
    return eOK;
}

// A null texture counts as success, so a font whose source has no atlas yet can still be cloned.
RESULT CVesperFont::ShareGroupTexture(C3DTexture* texture, uint32_t group)
{
    if (!texture)
        return eOK;
    C3DTexture* shared = m_p3DEngine->ShareTexture(texture);
    if (!shared)
        return eFAILED;
    // The slot takes its own reference; the one ShareTexture gave us is dropped again.
    const RESULT r = m_pMesh->SetGroupTexture(shared, group, 0);
    // The reference is dropped whether or not the slot took the texture, so a failed
    // SetGroupTexture leaks nothing; its result is returned afterwards.
    m_p3DEngine->DeleteTexture(shared);
    return r;
}

// The mesh is made with the source's own flag words, so the copy draws the same kind of vertices.
// Only the source's first page is taken over. Cloning a font from itself is refused because
// MakeMesh releases this font's tables before they could be copied.
RESULT CVesperFont::Clone(CVesperFont* source, uint32_t capacity)
{
    // The source needs a first page to copy (a paged font may have none).
    if (!source || source == this || !source->m_pMesh || source->m_dwGlyphPages == 0 || capacity == 0 ||
        capacity > kFontMaxCapacity)
        return eFAILED;
    if (!MakeMesh(source->m_pMesh->GetFlags(), source->m_pMesh->GetRenderFlags()))
        return eFAILED;
    m_dwCapacity = capacity;
    m_nCullMode = source->m_nCullMode;
    if (Failed(SizeMesh(1)) || !AllocateTables(1))
        return eFAILED;
    // The fill counts are not copied: they only serve while a line mesh is being filled, and
    // AllocateTables has just zeroed them.
    std::memcpy(m_pGlyphs.get(), source->m_pGlyphs.get(), 256 * sizeof(SGlyphRect));
    m_pInfos[0] = source->m_pInfos[0];
    // This font has one group; a paged source shares its first page's texture.
    const uint32_t groups = std::min(source->m_pMesh->GetGroupCount(), 1u);
    for (uint32_t g = 0; g < groups; ++g)
        if (Failed(ShareGroupTexture(source->GetTexture(g), g)))
            return eFAILED;
    return eOK;
}

// The mesh belongs to the renderer and is deleted through it, while the tables are the font's own.
// Every pointer is cleared, so a second call does nothing. Capacity and cull mode are kept.
RESULT CVesperFont::Release()
{
    m_pCursor = nullptr;
    if (m_pMesh && m_p3DEngine)
        m_p3DEngine->DeleteObject(m_pMesh);
    m_pMesh = nullptr;
    FreeTables();
    return eOK;
}

C3DTexture* CVesperFont::GetTexture(uint32_t group)
{
    return m_pMesh ? m_pMesh->GetGroupTexture(group, 0) : nullptr;
}

// The mesh must exist. The texture is set in the slots before the caller's reference is dropped,
// so it is never left without a holder in between.
void CVesperFont::AdoptTexture(C3DTexture* texture)
{
    m_pMesh->SetTexture(texture, 0);
    m_p3DEngine->DeleteTexture(texture);
}

// The limit is the first page, whatever the page count. ReadGlyphTable relies on this: it passes
// codes up to 287 and those from 256 on are dropped here.
void CVesperFont::SetGlyphRect(uint16_t code, const SGlyphRect& rect)
{
    if (code < 256 && m_pGlyphs)
        m_pGlyphs[code] = rect;
}

// With one page the last valid code is 255; code 256 gives null. With no pages every code gives
// null.
const SGlyphRect* CVesperFont::GetGlyphRect(uint32_t code) const
{
    return m_pGlyphs && code < m_dwGlyphPages * 256 ? &m_pGlyphs[code] : nullptr;
}

const SGlyphInfo* CVesperFont::GetGlyphInfo(uint32_t page) const
{
    return m_pInfos && page < m_dwGlyphPages ? &m_pInfos[page] : nullptr;
}

// ---- Glyph cache ----------------------------------------------------------------------------------------

RESULT CVesperFont::ReadGlyphTable(CStream* stream)
{
    if (!stream || !m_pGlyphs)
        return eFAILED;
    // Read whole before anything is stored, so a short file leaves the table as it was.
    uint8_t bytes[256 * 16 + 12];
    for (size_t k = 0; k < 256 * 4; ++k)
        if (!stream->Read(bytes + 4 * k, 4, 1))
            return eFAILED;
    if (!stream->Read(bytes + 256 * 16, 12, 1))
        return eFAILED;
    // Entry k belongs to code 32 + k: entry 0 is the space and entry 33 is 'A' (65). Codes 0 to 31
    // have no entry and keep their rectangles.
    for (uint16_t k = 0; k < 256; ++k)
        SetGlyphRect(uint16_t(32 + k), DecodeGlyphRect(bytes + 16 * k));
    // The check of m_pGlyphs above covers m_pInfos too, because AllocateTables and FreeTables set
    // and clear them together.
    m_pInfos[0] = DecodeGlyphInfo(bytes + 256 * 16);
    return eOK;
}

RESULT CVesperFont::OutOfMemory(SSharedInfos* shared)
{
    RaiseError(shared, eOUT_OF_MEMORY);
    return eOUT_OF_MEMORY;
}

RESULT CVesperFont::ReadGlyphFile(CStream& stream)
{
    // Every source is held to the one size a glyph file has.
    uint8_t version[2];
    // The size is tested before anything is read, so a file of another length is refused even when
    // its start looks right: 2 bytes of version, 4096 of rectangles and 12 of info make 4110.
    if (stream.Remaining() != kGlyphFileSize || !stream.Read(version, 2, 1) || ReadLE16(version) != kGlyphFileVersion)
        return eFAILED;
    return Failed(ReadGlyphTable(&stream)) ? eFAILED : eOK;
}

RESULT CVesperFont::MakeGlyphTableFromAddress(const void* data, uint32_t size)
{
    if (!data || size != kGlyphFileSize)
        return eFAILED;
    // The stream is allocated without throwing and may be null; ReadThroughStream turns that into
    // a stored eOUT_OF_MEMORY and otherwise closes and deletes the stream itself.
    return ReadThroughStream(m_pSharedInfos, new (std::nothrow) CMemoryStream(STREAM_READ, data, size),
                             [this](CStream& s) { return ReadGlyphFile(s); });
}

RESULT CVesperFont::LoadGlyphTableFromPacker(SPackerFile* entry)
{
    if (!entry)
        return eFAILED;
    return ReadThroughStream(m_pSharedInfos, new (std::nothrow) CPackerStream(STREAM_READ, entry),
                             [this](CStream& s) { return ReadGlyphFile(s); });
}

RESULT CVesperFont::LoadGlyphTableFromFile(const char16_t* path)
{
    if (!path || !path[0])
        return eFAILED;
    return ReadThroughStream(m_pSharedInfos, new (std::nothrow) CFileStream(STREAM_READ, path),
                             [this](CStream& s) { return ReadGlyphFile(s); });
}

RESULT CVesperFont::MakeGlyphTextureFromAddress(const void* data, uint32_t size)
{
    if (!m_pMesh || !data || size == 0)
        return eFAILED;
    // The picture decoder goes by the name, and the texture cache shares by it: a block gets a name of its
    // own, so two fonts made from different blocks never share an atlas.
    const uint64_t address = reinterpret_cast<uintptr_t>(data);
    char16_t name[64];
    // A block of 5000 bytes at address 0x1A2B3C40 is named "glyph.000000001a2b3c40.5000.png". The
    // address is printed in two halves of 8 digits; the longest name has 37 characters and fits
    // the buffer.
    FormatText(name, 64, u"glyph.%08x%08x.%u.png", uint32_t(address >> 32), uint32_t(address), size);
    return Failed(m_pMesh->MakeTextureFromAddress(kFontTextureKind, kFontTextureFlags, data, size, 0, name)) ? eFAILED
                                                                                                             : eOK;
}

RESULT CVesperFont::LoadGlyphTextureFromPacker(SPackerFile* entry)
{
    if (!entry)
        return eOK;
    if (!m_pMesh)
        return eFAILED;
    return Failed(m_pMesh->LoadTextureFromPacker(kFontTextureKind, kFontTextureFlags, entry, 0)) ? eFAILED : eOK;
}

RESULT CVesperFont::LoadGlyphTextureFromFile(const char16_t* path)
{
    if (!m_pMesh || !path || !path[0])
        return eFAILED;
    return Failed(m_pMesh->LoadTextureFromFile(kFontTextureKind, kFontTextureFlags, path, 0)) ? eFAILED : eOK;
}

// The atlas is set first. When the table is then refused, the new atlas stays in the mesh while
// the rectangles are still the former ones.
RESULT CVesperFont::MakeGlyphFromAddress(const void* textureData, uint32_t textureSize, const void* glyphData,
                                         uint32_t glyphSize)
{
    if (Failed(MakeGlyphTextureFromAddress(textureData, textureSize)) ||
        Failed(MakeGlyphTableFromAddress(glyphData, glyphSize)))
        return eFAILED;
    return eOK;
}

RESULT CVesperFont::LoadGlyphFromPacker(SPackerFile* textureEntry, SPackerFile* glyphEntry)
{
    if (textureEntry && Failed(LoadGlyphTextureFromPacker(textureEntry)))
        return eFAILED;
    // LoadGlyphTableFromPacker refuses a null entry, so this test is what makes the table
    // optional. With both entries null the call succeeds and changes nothing.
    if (glyphEntry && Failed(LoadGlyphTableFromPacker(glyphEntry)))
        return eFAILED;
    return eOK;
}

RESULT CVesperFont::LoadGlyphFromFile(const char16_t* texturePath, const char16_t* glyphPath)
{
    if (Failed(LoadGlyphTextureFromFile(texturePath)) || Failed(LoadGlyphTableFromFile(glyphPath)))
        return eFAILED;
    return eOK;
}

RESULT CVesperFont::LoadTTFFromPacker(SPackerFile* entry, uint8_t charSize, uint8_t spaceSize)
{
    if (!entry)
        return eFAILED;
    const char16_t* name = entry->m_szName;
    return ReadThroughStream(m_pSharedInfos, new (std::nothrow) CPackerStream(STREAM_READ, entry), [&](CStream& s) {
        const uint64_t size = s.Remaining();
        // The size is passed on as 32 bits, so a larger entry is refused here instead of being
        // cut; an empty one holds no font.
        if (size == 0 || size > UINT32_MAX)
            return eFAILED;
        std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size]);
        if (!data)
            return eOUT_OF_MEMORY;
        if (!s.Read(data.get(), size_t(size), 1))
            return eFAILED;
        // The buffer lives only until this lambda returns, so the font data is there for the
        // duration of the build and no longer.
        return MakeTTFFromAddress(name, data.get(), uint32_t(size), charSize, spaceSize);
    });
}

// ---- Bitmap font ----------------------------------------------------------------------------------------

namespace
{
// The FONT key of a code of the bitmap font; false for codes without one (^ ` | ~ and everything from 127).
bool FontKeyFor(uint32_t code, char16_t (&key)[16])
{
    static const struct
    {
        char16_t m_Code;
        const char16_t* m_pszKey;
    } kNamed[] = {{u' ', u"SPACE"},         {u',', u"VIRGULE"},  {u'.', u"POINT"},  {u':', u"2POINTS"},
                  {u';', u"POINT_VIRG"},    {u'=', u"EGAL"},     {u'@', u"AROBAZ"}, {u'[', u"CROCHET_OPEN"},
                  {u']', u"CROCHET_CLOSE"}, {u'%', u"POURCENT"}, {u'{', u"}"},      {u'}', u"}"}};
    // The named codes are looked up first, then letters, then characters that are their own key.
    // The longest name has 13 characters, so it fits the 16 of key. When no rule matches, key is
    // left unwritten, and callers must test the result before using it.
    for (const auto& named : kNamed)
        if (named.m_Code == code)
        {
            WStrCopy(key, named.m_pszKey);
            return true;
        }
    if (code >= u'A' && code <= u'Z')
    {
        // A capital such as 'A' gives "MAJ_A" and a small 'a' gives "MIN_a". The letter overwrites
        // the terminator of the prefix, so a new one is written after it.
        WStrCopy(key, u"MAJ_");
        key[4] = char16_t(code);
        key[5] = 0;
        return true;
    }
    if (code >= u'a' && code <= u'z')
    {
        WStrCopy(key, u"MIN_");
        key[4] = char16_t(code);
        key[5] = 0;
        return true;
    }
    static const char16_t kThemselves[] = u"0123456789\"!#$&'()*+-/<>?\\_";
    for (const char16_t* c = kThemselves; *c; ++c)
        if (*c == code)
        {
            key[0] = *c;
            key[1] = 0;
            return true;
        }
    return false;
}

// The grid's column or row count, kept to what divides 256 into whole cells.
int32_t GridCount(const CParam* param, const char16_t* key)
{
    const int32_t n = param ? param->GetInt(u"FONT", key, 16) : 16;
    // The lower bound keeps LoadBitmapFont from dividing by 0, and the upper one keeps 256 / n at
    // 1 or more, so the second division there is valid too.
    return std::clamp(n, 1, 256);
}
} // namespace

RESULT CVesperFont::ReadCharsetParams(const CParam* param, float cellWidth, float cellHeight)
{
    // The value is read into the scratch path of the shared infos, so whatever that buffer held is
    // lost.
    char16_t* value = m_pSharedInfos->m_szScratchPath;
    for (uint32_t code = 32; code <= 137; ++code)
    {
        char16_t key[16];
        if (!FontKeyFor(code, key))
            continue;
        // Without parameters, or when the read fails, the code gets cell "1.1", the upper-left
        // one.
        if (!param || Failed(param->GetString(u"FONT", key, u"1.1", value, kMaxPathChars)))
            WStrCopy(value, kMaxPathChars, u"1.1");
        const char16_t* dot = value;
        while (*dot && *dot != u'.')
            ++dot;
        // A value without a dot has no row, so the code is skipped and keeps the rectangle it had.
        if (!*dot)
            continue;
        const float c = float(WStrToInt(value)), r = float(WStrToInt(dot + 1));
        // Columns and rows count from 1. With cells of 1/16, the value "3.2" gives left 0.125, top
        // 0.0625, right 0.1875 and bottom 0.125.
        SetGlyphRect(uint16_t(code), {(c - 1) * cellWidth, (r - 1) * cellHeight, c * cellWidth, r * cellHeight});
    }
    return eOK;
}

template <class FLoad>
RESULT CVesperFont::LoadBitmapFont(const CParam* param, const char16_t* logFormat, const char16_t* name, FLoad&& load)
{
    const int32_t columns = GridCount(param, u"NB_COL"), rows = GridCount(param, u"NB_ROW");
    // load runs last in this test, so the callers' lambdas can use m_pMesh without checking it. A
    // failure is logged under the caller's own format, and the glyph rectangles stay as they were.
    if (!m_pMesh || !m_pGlyphs || Failed(load()))
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 0, logFormat, name);
        return eFAILED;
    }
    // The default count of 16 gives 256 / 16 = 16 and so a cell of 1/16 of the picture, 0.0625 in
    // texture coordinates.
    return ReadCharsetParams(param, 1.0f / float(256 / columns), 1.0f / float(256 / rows));
}

RESULT CVesperFont::MakeTextureFromAddress(const CParam* param, const char16_t* name, const void* data, uint32_t size)
{
    return LoadBitmapFont(param, u"# CVesperFont::MakeTextureFromAddress failed! (\"%s\")\n", name, [&] {
        // An empty block would only clear the mesh's texture: there is no picture to load.
        return data && size ? m_pMesh->MakeTextureFromAddress(kFontTextureKind, kFontTextureFlags, data, size, 0, name)
                            : eFAILED;
    });
}

RESULT CVesperFont::LoadTextureFromPacker(const CParam* param, SPackerFile* entry)
{
    // A null entry still goes through LoadBitmapFont so that the failure is logged; the empty name
    // gives the format a string to print.
    const char16_t* name = entry ? entry->m_szName : u"";
    return LoadBitmapFont(param, u"# CVesperFont::LoadTextureFromPacker failed! (\"%s\")\n", name, [&] {
        return entry ? m_pMesh->LoadTextureFromPacker(kFontTextureKind, kFontTextureFlags, entry, 0) : eFAILED;
    });
}

RESULT CVesperFont::LoadTextureFromFile(const CParam* param, const char16_t* path)
{
    return LoadBitmapFont(param, u"# CVesperFont::LoadTextureFromFile failed! (\"%s\")\n", path, [&] {
        return path && path[0] ? m_pMesh->LoadTextureFromFile(kFontTextureKind, kFontTextureFlags, path, 0) : eFAILED;
    });
}
