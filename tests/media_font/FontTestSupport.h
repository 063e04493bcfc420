// What the font tests run on: a renderer without a device whose meshes record every draw (the vertices of
// each group drawn, the group records, colour, matrix and stage-0 textures), textures that keep the pixels
// they are made from, a shared record and math helper, and the glyph and charset files written field by
// field.
#pragma once

#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DObjectMemory.h"
#include "engine/3d/3DShader.h"
#include "engine/3d/3DStencilShadow.h"
#include "engine/3d/3DTexture.h"
#include "engine/core/3DMath.h"
#include "engine/core/BinaryIO.h"
#include "engine/core/SharedInfos.h"
#include "engine/media/VesperFont.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

class CFontTestEngine;

// One vertex as a draw saw it.
struct SDrawnVertex
{
    float x, y, u, v;
    uint32_t color;
};

// One group of one draw.
struct SDrawnGroup
{
    uint32_t m_dwGroup;
    SPrimitiveGroup m_Record;
    C3DTexture* m_pTexture;
    std::vector<SDrawnVertex> m_Vertices; // the group's vertex range, from its base vertex
};

// One Render call.
struct SDraw
{
    uint32_t m_dwColor;
    uint32_t m_dwRenderFlags;
    float m_Matrix[16];
    std::vector<SDrawnGroup> m_Groups;
    // The quads drawn (groups' primitive counts / 2).
    uint32_t Quads() const;
};

class CRecordingMesh : public C3DObjectMemory
{
  public:
    using C3DObjectMemory::C3DObjectMemory;
    void Render() override;
    std::vector<SDraw> m_Drawn;
};

// A texture made from pixels keeps them; its loaders accept the names the engine knows.
class CFontTestTexture : public C3DTexture
{
  public:
    explicit CFontTestTexture(CFontTestEngine* engine);
    ~CFontTestTexture() override;
    RESULT CreateFromPixels(uint16_t width, uint16_t height, uint8_t bitsPerPixel, const uint8_t* pixels,
                            const char16_t* name) override;
    RESULT MakeFromAddress(const void* data, uint32_t size, const char16_t* name) override;
    RESULT LoadFromPacker(SPackerFile* entry) override;
    RESULT LoadFromFile(const char16_t* path) override;

    std::vector<uint8_t> m_Pixels;

  private:
    RESULT Decode(const char16_t* name);
    CFontTestEngine* m_pEngine;
};

class CFontTestEngine : public C3DEngine
{
  public:
    explicit CFontTestEngine(SSharedInfos* sharedInfos) : C3DEngine(sharedInfos)
    {
    }
    RESULT SetLight(uint32_t) override
    {
        return eOK;
    }
    RESULT PointSpriteInit() override
    {
        return eOK;
    }
    RESULT FogingInit() override
    {
        return eOK;
    }
    RESULT CheckCaps() override
    {
        return eOK;
    }

    std::set<std::u16string> m_KnownPictures;
    bool m_bFailNextObject = false;
    bool m_bFailNextTexture = false;
    int m_nTexturesAlive = 0;
    std::vector<CFontTestTexture*> m_Made; // every texture made, in order (pointers may dangle once freed)

  protected:
    C3DObject* NewObject(uint32_t format) override;
    C3DObjectIndex* NewObjectIndex(uint32_t type) override;
    C3DTexture* NewTexture() override;
    C3DShader* NewShader() override;
    C3DStencilShadow* NewStencilShadow() override;
};

// The shared record, math helper and renderer of one test (virtual screen 1024 x 768).
struct SFontTestWorld
{
    SFontTestWorld();
    ~SFontTestWorld();
    C3DMath m_Math;
    SSharedInfos m_Infos;
    CFontTestEngine* m_pEngine;
};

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

// A fresh folder, removed with everything in it.
class CFontTempFolder
{
  public:
    CFontTempFolder();
    ~CFontTempFolder();
    std::string Host(const std::string& name) const
    {
        return m_Path + "/" + name;
    }
    std::u16string Engine(const std::string& name) const;
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

  private:
    std::string m_Path;
};

// The DejaVu Sans face of the Debian package, and its bytes.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
std::vector<uint8_t> ReadHostFile(const std::string& path);
