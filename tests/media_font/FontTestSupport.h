// What the font tests run on besides the fake renderer: the glyph and charset files written field by field.
#pragma once

#include "tests/support/Fake3DEngine.h"
#include "tests/support/TempFolder.h"

#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DObjectMemory.h"
#include "engine/3d/3DShader.h"
#include "engine/3d/3DStencilShadow.h"
#include "engine/3d/3DTexture.h"
#include "engine/core/3DMath.h"
#include "base/BinaryIO.h"
#include "engine/core/SharedInfos.h"
#include "engine/media/VesperFont.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

inline CRecordingMesh* Recording(CVesperFont& font)
{
    return static_cast<CRecordingMesh*>(font.GetMesh());
}

// Little-endian file bytes, field by field.
struct SFileBytes
{
    std::vector<uint8_t> m_Bytes;
    void U8(uint8_t v)
    {
        m_Bytes.push_back(v);
    }
    void U16(uint16_t v)
    {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8(uint8_t(v >> (8 * i)));
    }
    void F32(float f);
    void Rect(const SGlyphRect& r)
    {
        F32(r.m_fLeft);
        F32(r.m_fTop);
        F32(r.m_fRight);
        F32(r.m_fBottom);
    }
    void Info(uint8_t charSize, float width, float height)
    {
        U8(charSize);
        U8(0);
        U8(0);
        U8(0);
        F32(width);
        F32(height);
    }
};

// A glyph file: version, the 256 records of codes 32 to 287 (those not in rects are zero) and the info.
std::vector<uint8_t> GlyphFile(const std::map<uint32_t, SGlyphRect>& rects, uint8_t charSize = 16,
                               float atlasWidth = 1024.0f, float atlasHeight = 256.0f, uint16_t version = 2);

// A charset page for CharsetFile.
struct STestPage
{
    uint32_t m_dwValueA = 0, m_dwValueB = 0;
    std::vector<uint16_t> m_Characters;
    std::map<uint32_t, SGlyphRect> m_Rects; // by slot
    uint8_t m_nCharSize = 16;
    float m_fAtlasWidth = 1024.0f, m_fAtlasHeight = 256.0f;
};
std::vector<uint8_t> CharsetFile(const std::vector<STestPage>& pages, uint32_t textureCount, uint16_t version = 6);

// The rectangle of a glyph pixels wide on a 1024-wide atlas (a char size 16 font: 16 pixels per unit).
SGlyphRect RectOfWidth(float pixels, float left = 0.0f);


// The DejaVu Sans face of the Debian package, and its bytes.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
std::vector<uint8_t> ReadHostFile(const std::string& path);
