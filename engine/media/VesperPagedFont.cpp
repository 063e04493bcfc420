#include "engine/media/VesperPagedFont.h"

#include "base/BinaryIO.h"
#include "base/FormatText.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/core/FileStream.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/PackerStream.h"
#include "engine/core/Param.h"

#include <cstring>
#include <new>

CVesperPagedFont::CVesperPagedFont(SSharedInfos* sharedInfos, C3DEngine* renderer) : CVesperFont(sharedInfos, renderer)
{
}

CVesperPagedFont::~CVesperPagedFont() = default;

RESULT CVesperPagedFont::Create(uint32_t flags, uint32_t capacity)
{
    return MakeTextMesh(flags, capacity);
}

RESULT CVesperPagedFont::Release()
{
    CVesperFont::Release();
    m_pPages.reset();
    m_dwTextureCount = 0;
    return eOK;
}

namespace
{
// A page record with its own copy of count characters; false when the memory is not there.
bool CopyPage(SCharsetPage& to, const SCharsetPage& from)
{
    to.m_dwValueA = from.m_dwValueA;
    to.m_dwValueB = from.m_dwValueB;
    to.m_dwCharacterCount = from.m_dwCharacterCount;
    to.m_pCharacters.reset(new (std::nothrow) char16_t[from.m_dwCharacterCount ? from.m_dwCharacterCount : 1]);
    if (!to.m_pCharacters)
        return false;
    if (from.m_dwCharacterCount)
        std::memcpy(to.m_pCharacters.get(), from.m_pCharacters.get(), from.m_dwCharacterCount * sizeof(char16_t));
    return true;
}
} // namespace

RESULT CVesperPagedFont::Clone(CVesperFont* source, uint32_t capacity)
{
    CVesperPagedFont* src = dynamic_cast<CVesperPagedFont*>(source);
    if (!src || src == this || !src->m_pMesh || capacity == 0 || capacity > kFontMaxCapacity)
        return eFAILED;
    if (!MakeMesh(src->m_pMesh->GetFlags(), src->m_pMesh->GetRenderFlags()))
        return eFAILED;
    m_dwCapacity = capacity;
    m_nCullMode = src->m_nCullMode;
    const uint32_t pages = src->m_dwGlyphPages;
    std::unique_ptr<SCharsetPage[]> copies(new (std::nothrow) SCharsetPage[pages ? pages : 1]());
    if (!copies || !AllocateTables(pages))
        return eFAILED;
    for (uint32_t p = 0; p < pages; ++p)
        if (!CopyPage(copies[p], src->m_pPages[p]))
            return eFAILED;
    m_pPages = std::move(copies);
    m_dwTextureCount = src->m_dwTextureCount;
    std::memcpy(m_pGlyphs.get(), src->m_pGlyphs.get(), size_t(pages) * 256 * sizeof(SGlyphRect));
    std::memcpy(m_pInfos.get(), src->m_pInfos.get(), size_t(pages) * sizeof(SGlyphInfo));
    if (Failed(SizeMesh(pages)))
        return eFAILED;
    for (uint32_t p = 0; p < pages; ++p)
        if (Failed(ShareGroupTexture(src->GetTexture(p), p)))
            return eFAILED;
    return eOK;
}

RESULT CVesperPagedFont::ReadCharset(CStream* stream)
{
    if (!stream)
        return eFAILED;
    uint8_t head[10];
    if (!stream->Read(head, 2, 1) || ReadLE16(head) != kCharsetFileVersion)
        return eFAILED;
    if (!stream->Read(head + 2, 4, 2))
        return eFAILED;
    const uint32_t pages = ReadLE32(head + 2), textures = ReadLE32(head + 6);
    // Every count is checked before anything is allocated, and all of the file is read before the font
    // changes.
    if (pages > kMaxCharsetPages || textures > pages)
        return eFAILED;
    std::unique_ptr<SCharsetPage[]> newPages(new (std::nothrow) SCharsetPage[pages ? pages : 1]());
    if (!newPages)
        return OutOfMemory(m_pSharedInfos);
    for (uint32_t p = 0; p < pages; ++p)
    {
        uint8_t record[12];
        if (!stream->Read(record, 4, 3))
            return eFAILED;
        SCharsetPage& page = newPages[p];
        page.m_dwValueA = ReadLE32(record);
        page.m_dwValueB = ReadLE32(record + 4);
        page.m_dwCharacterCount = ReadLE32(record + 8);
        const uint64_t bytes = uint64_t(page.m_dwCharacterCount) * 2;
        if (bytes > stream->Remaining())
            return eFAILED;
        std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[bytes ? bytes : 1]);
        page.m_pCharacters.reset(new (std::nothrow) char16_t[page.m_dwCharacterCount ? page.m_dwCharacterCount : 1]);
        if (!raw || !page.m_pCharacters)
            return OutOfMemory(m_pSharedInfos);
        if (bytes && !stream->Read(raw.get(), 2, page.m_dwCharacterCount))
            return eFAILED;
        for (uint32_t i = 0; i < page.m_dwCharacterCount; ++i)
            page.m_pCharacters[i] = char16_t(ReadLE16(raw.get() + 2 * i));
    }

    const uint64_t tableBytes = uint64_t(pages) * (256 * 16 + 12);
    if (tableBytes > stream->Remaining())
        return eFAILED;
    const size_t slots = size_t(pages) * 256;
    std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[tableBytes ? tableBytes : 1]);
    std::unique_ptr<SGlyphRect[]> glyphs(new (std::nothrow) SGlyphRect[slots ? slots : 1]());
    std::unique_ptr<SGlyphInfo[]> infos(new (std::nothrow) SGlyphInfo[pages ? pages : 1]());
    std::unique_ptr<uint32_t[]> fills(new (std::nothrow) uint32_t[pages ? pages : 1]());
    if (!raw || !glyphs || !infos || !fills)
        return OutOfMemory(m_pSharedInfos);
    if (pages && (!stream->Read(raw.get(), 4, slots * 4) || !stream->Read(raw.get() + slots * 16, 12, pages)))
        return eFAILED;
    for (size_t c = 0; c < slots; ++c)
        glyphs[c] = DecodeGlyphRect(raw.get() + 16 * c);
    for (uint32_t p = 0; p < pages; ++p)
        infos[p] = DecodeGlyphInfo(raw.get() + slots * 16 + 12 * p);

    m_pPages = std::move(newPages);
    m_pGlyphs = std::move(glyphs);
    m_pInfos = std::move(infos);
    m_pFillCounts = std::move(fills);
    m_dwGlyphPages = pages;
    m_dwTextureCount = textures;
    m_pCursor = nullptr;
    if (!m_pMesh)
        return eOK;
    // One group per page; the old groups' textures go with them.
    if (Failed(m_pMesh->Release()) || Failed(SizeMesh(pages)))
    {
        // Pages without a mesh to draw them in are of no use.
        FreeTables();
        m_pPages.reset();
        m_dwTextureCount = 0;
        return eFAILED;
    }
    return eOK;
}

RESULT CVesperPagedFont::MakeCharsetFromAddress(const void* data, uint32_t size)
{
    return ReadThroughStream(m_pSharedInfos, new (std::nothrow) CMemoryStream(STREAM_READ, data, size),
                             [this](CStream& s) { return Failed(ReadCharset(&s)) ? eFAILED : eOK; });
}

RESULT CVesperPagedFont::LoadCharsetFromPacker(SPackerFile* entry)
{
    if (!entry)
        return eFAILED;
    return ReadThroughStream(m_pSharedInfos, new (std::nothrow) CPackerStream(STREAM_READ, entry),
                             [this](CStream& s) { return Failed(ReadCharset(&s)) ? eFAILED : eOK; });
}

RESULT CVesperPagedFont::LoadCharsetFromFile(const char16_t* path)
{
    if (!path || !path[0])
        return eFAILED;
    return ReadThroughStream(m_pSharedInfos, new (std::nothrow) CFileStream(STREAM_READ, path),
                             [this](CStream& s) { return Failed(ReadCharset(&s)) ? eFAILED : eOK; });
}

RESULT CVesperPagedFont::SetCharsetTextures(C3DTexture** textures, uint32_t count)
{
    if (count > m_dwTextureCount || (count && !textures) || !m_pMesh)
        return eFAILED;
    for (uint32_t i = 0; i < count; ++i)
        SetPageTexture(i, textures[i]);
    return eOK;
}

RESULT CVesperPagedFont::SetPageTexture(uint32_t page, C3DTexture* texture)
{
    if (page >= m_dwTextureCount || !m_pMesh)
        return eFAILED;
    return m_pMesh->SetGroupTexture(texture, page, 0);
}

bool CVesperPagedFont::PageServesCharset(uint32_t page, uint32_t charsetBits) const
{
    const SCharsetPage* p = GetPage(page);
    return p && ((p->m_dwValueA | p->m_dwValueB) & charsetBits) != 0;
}

void CVesperPagedFont::FormatPageName(const CParam* param, uint32_t page, char16_t (&name)[kMaxPathChars])
{
    static const char16_t kDefault[] = u"charset.%d.png";
    char16_t pattern[kMaxPathChars];
    WStrCopy(pattern, kDefault);
    if (param &&
        Failed(param->GetString(u"MAIN_FONT", u"MAIN_FONT_CHARSET_TEXTURE_PATH", kDefault, pattern, kMaxPathChars)))
        WStrCopy(pattern, kDefault);
    FormatText(name, pattern, static_cast<int32_t>(page));
}

void CVesperPagedFont::Reserved(uintptr_t)
{
}

void CVesperPagedFont::MapCharacters(char16_t* text)
{
    if (!text || !m_pPages)
        return;
    for (; *text; ++text)
    {
        const uint32_t page = *text >> 8, slot = *text & 0xFF;
        if (page < m_dwGlyphPages && slot < m_pPages[page].m_dwCharacterCount)
            *text = m_pPages[page].m_pCharacters[slot];
    }
}
