#include "tests/media_font/FontTestSupport.h"

#include "engine/core/PackerFile.h"
#include "base/Text.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

void SFileBytes::F32(float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
}

std::vector<uint8_t> GlyphFile(const std::map<uint32_t, SGlyphRect>& rects, uint8_t charSize, float atlasWidth,
                               float atlasHeight, uint16_t version)
{
    SFileBytes b;
    b.U16(version);
    for (uint32_t code = 32; code < 32 + 256; ++code)
    {
        auto it = rects.find(code);
        b.Rect(it == rects.end() ? SGlyphRect{0, 0, 0, 0} : it->second);
    }
    b.Info(charSize, atlasWidth, atlasHeight);
    return b.m_Bytes;
}

std::vector<uint8_t> CharsetFile(const std::vector<STestPage>& pages, uint32_t textureCount, uint16_t version)
{
    SFileBytes b;
    b.U16(version);
    b.U32(uint32_t(pages.size()));
    b.U32(textureCount);
    for (const STestPage& p : pages)
    {
        b.U32(p.m_dwValueA);
        b.U32(p.m_dwValueB);
        b.U32(uint32_t(p.m_Characters.size()));
        for (uint16_t c : p.m_Characters)
            b.U16(c);
    }
    for (const STestPage& p : pages)
        for (uint32_t slot = 0; slot < 256; ++slot)
        {
            auto it = p.m_Rects.find(slot);
            b.Rect(it == p.m_Rects.end() ? SGlyphRect{0, 0, 0, 0} : it->second);
        }
    for (const STestPage& p : pages)
        b.Info(p.m_nCharSize, p.m_fAtlasWidth, p.m_fAtlasHeight);
    return b.m_Bytes;
}

SGlyphRect RectOfWidth(float pixels, float left)
{
    return {left, 0.25f, left + pixels / 1024.0f, 0.5f};
}

std::vector<uint8_t> ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
