// Charset and .glyph files are outside input (they live in the packers): any bytes must be read or refused
// without reading outside them, and whatever tables they leave must measure, wrap and map text safely.
#include "engine/core/MemoryStream.h"
#include "engine/core/SharedInfos.h"
#include "engine/media/VesperPagedFont.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
// A font with its one-page tables but no renderer, so the glyph reader has a table to fill.
class CTableFont : public CVesperFont
{
  public:
    explicit CTableFont(SSharedInfos* shared) : CVesperFont(shared, nullptr)
    {
        AllocateTables(1);
    }
};

// Lays text made of the input's own words out with whatever the font holds.
void Exercise(CVesperFont& font, const uint8_t* data, size_t size)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < size && text.size() < 512; i += 2)
    {
        const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        text += c ? c : u' ';
    }
    font.MeasureText(text.c_str(), 1.5f, 20.0f);
    font.MeasureText(text.c_str(), -1.0f, -10.0f);
    std::u16string out(text.size() * 2 + 1, u'\0');
    font.WrapText(1.0f, 0.0f, text.c_str(), out.data(), uint32_t(out.size()), 40, u' ', u"\u00AB", u"!?.");
    font.WrapText(1.0f, 0.0f, text.c_str(), out.data(), 8, 3, 0, nullptr, nullptr);
    if (auto* paged = dynamic_cast<CVesperPagedFont*>(&font))
        paged->MapCharacters(text.data());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SSharedInfos* shared = [] {
        static SSharedInfos infos;
        InitSharedInfos(infos);
        infos.m_wVirtualWidth = 1024;
        infos.m_wVirtualHeight = 768;
        return &infos;
    }();

    CVesperPagedFont paged(shared, nullptr);
    if (paged.MakeCharsetFromAddress(data, uint32_t(size)) == eOK)
        Exercise(paged, data, size);
    paged.Release();

    CTableFont glyphs(shared);
    glyphs.MakeGlyphTableFromAddress(data, uint32_t(size));
    // The table reader itself on any length, as a stream that ends anywhere would give it.
    CMemoryStream stream(STREAM_READ, data, uint32_t(size));
    if (stream.Open() == eOK)
        glyphs.ReadGlyphTable(&stream);
    Exercise(glyphs, data, size);
    return 0;
}
