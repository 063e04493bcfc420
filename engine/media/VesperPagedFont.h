// The paged font: character sets larger than 256 glyphs, as the Asian interface languages need. A 16-bit
// glyph code c lies on page c div 256 at slot c mod 256; each page has its own atlas picture, rectangles and
// SGlyphInfo, and its own primitive group of the text mesh. The glyphs and infos come from a .charset file;
// the page pictures are loaded by the caller and handed over with SetCharsetTextures. This is the font the
// desktop game draws with; its texts hold glyph codes from the strings manager's encoding.
//
// Measuring, aligning, wrapping and drawing are the base font's, which already go by page: a code on a
// page at or beyond the page count has no glyph.
#pragma once

#include "base/Text.h"
#include "engine/media/VesperFont.h"

#include <memory>

// One page of a charset file.
struct SCharsetPage
{
    // The character-set bits (a language's, Languages.h) of the languages whose texts draw from the page. Both
    // words carry them; the page serves a language whose bits either word holds.
    uint32_t m_dwValueA;
    uint32_t m_dwValueB;
    std::unique_ptr<char16_t[]> m_pCharacters;
    uint32_t m_dwCharacterCount;
};

constexpr uint16_t kCharsetFileVersion = 6;
// A 16-bit code space has no more pages than this.
constexpr uint32_t kMaxCharsetPages = 256;

class CVesperPagedFont : public CVesperFont
{
  public:
    CVesperPagedFont(SSharedInfos* sharedInfos, C3DEngine* renderer);
    ~CVesperPagedFont() override;

    // A copy of a paged source: pages, glyphs, infos and cull mode, sharing every page's texture.
    RESULT Clone(CVesperFont* source, uint32_t capacity) override;
    // Only the mesh and the cull mode: ReadCharset sizes the mesh and makes the tables.
    RESULT Create(uint32_t flags, uint32_t capacity) override;
    // The base release, then the pages.
    RESULT Release() override;

    // Read a charset file from a memory block, a packer entry or a file.
    virtual RESULT MakeCharsetFromAddress(const void* data, uint32_t size);
    virtual RESULT LoadCharsetFromPacker(SPackerFile* entry);
    virtual RESULT LoadCharsetFromFile(const char16_t* path);
    // Texture i becomes the stage-0 texture of page i's group; eFAILED (nothing changed) when count exceeds
    // the texture count the file announced. Each group takes its own reference; the caller keeps its own.
    virtual RESULT SetCharsetTextures(C3DTexture** textures, uint32_t count);
    // Unused slot of the interface.
    virtual void Reserved(uintptr_t);
    // Replaces each code whose page exists and whose slot is below that page's character count by the
    // page's character at that slot.
    virtual void MapCharacters(char16_t* text);
    // Reads a whole charset file from an open stream, then sizes the mesh for its pages. A file that does not
    // read leaves the font as it was.
    virtual RESULT ReadCharset(CStream* stream);

    // One page's stage-0 texture, as SetCharsetTextures sets it; null lets go of the page's texture. eFAILED
    // (nothing changed) for a page at or beyond the texture count.
    RESULT SetPageTexture(uint32_t page, C3DTexture* texture);
    // Whether a page serves the languages of these character-set bits; false beyond the pages.
    bool PageServesCharset(uint32_t page, uint32_t charsetBits) const;
    // The picture name of a page: MAIN_FONT MAIN_FONT_CHARSET_TEXTURE_PATH of param (default "charset.%d.png")
    // formatted with the page number. The one place where page pictures are named.
    static void FormatPageName(const CParam* param, uint32_t page, char16_t (&name)[kMaxPathChars]);

    uint32_t GetPageCount() const
    {
        return m_dwGlyphPages;
    }
    uint32_t GetTextureCount() const
    {
        return m_dwTextureCount;
    }
    const SCharsetPage* GetPage(uint32_t page) const
    {
        return m_pPages && page < m_dwGlyphPages ? &m_pPages[page] : nullptr;
    }

  private:
    std::unique_ptr<SCharsetPage[]> m_pPages; // one per glyph page
    uint32_t m_dwTextureCount = 0;
};
