#include "tests/media_font/FontTestSupport.h"

#include "engine/core/PackerFile.h"
#include "engine/core/Text.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

uint32_t SDraw::Quads() const
{
    uint32_t quads = 0;
    for (const SDrawnGroup& g : m_Groups)
        quads += uint32_t(g.m_Record.m_nPrimitiveCount) / 2;
    return quads;
}

void CRecordingMesh::Render()
{
    SDraw draw;
    draw.m_dwColor = GetColor();
    draw.m_dwRenderFlags = GetRenderFlags();
    std::memcpy(draw.m_Matrix, GetMatrix(), sizeof draw.m_Matrix);
    for (uint32_t g = 0; g < GetGroupCount(); ++g)
    {
        SDrawnGroup group{};
        group.m_dwGroup = g;
        GetGroup(g, &group.m_Record);
        group.m_pTexture = GetGroupTexture(g, 0);
        for (int32_t k = 0; k < group.m_Record.m_nVertexCount; ++k)
        {
            const uint32_t i = uint32_t(group.m_Record.m_nBaseVertex + k);
            float p[3], uv[2];
            GetVertexPosition(p, i);
            GetVertexUV(uv, i);
            group.m_Vertices.push_back({p[0], p[1], uv[0], uv[1], GetVertexColor(i)});
        }
        draw.m_Groups.push_back(std::move(group));
    }
    m_Drawn.push_back(std::move(draw));
    C3DObjectMemory::Render();
}

CFontTestTexture::CFontTestTexture(CFontTestEngine* engine) : C3DTexture(engine->GetSharedInfos()), m_pEngine(engine)
{
    ++m_pEngine->m_nTexturesAlive;
    m_pEngine->m_Made.push_back(this);
}

CFontTestTexture::~CFontTestTexture()
{
    --m_pEngine->m_nTexturesAlive;
}

RESULT CFontTestTexture::CreateFromPixels(uint16_t width, uint16_t height, uint8_t bitsPerPixel, const uint8_t* pixels,
                                          const char16_t* name)
{
    m_wWidth = width;
    m_wHeight = height;
    m_nBitsPerPixel = bitsPerPixel;
    const size_t bytes = size_t(width) * height * bitsPerPixel / 8;
    m_Pixels.assign(pixels, pixels + (pixels ? bytes : 0));
    return C3DTexture::CreateFromPixels(width, height, bitsPerPixel, pixels, name);
}

RESULT CFontTestTexture::Decode(const char16_t* name)
{
    if (!name || !m_pEngine->m_KnownPictures.count(name))
        return eFAILED;
    const uint8_t pixel[4] = {255, 255, 255, 255};
    return CreateFromPixels(1, 1, 32, pixel, name);
}

RESULT CFontTestTexture::MakeFromAddress(const void* data, uint32_t size, const char16_t* name)
{
    return data && size ? Decode(name) : eFAILED;
}

RESULT CFontTestTexture::LoadFromPacker(SPackerFile* entry)
{
    return Decode(entry ? entry->m_szName : nullptr);
}

RESULT CFontTestTexture::LoadFromFile(const char16_t* path)
{
    return Decode(path);
}

C3DObject* CFontTestEngine::NewObject(uint32_t format)
{
    if (m_bFailNextObject)
    {
        m_bFailNextObject = false;
        return nullptr;
    }
    return new (std::nothrow) CRecordingMesh(m_pSharedInfos, format);
}

C3DObjectIndex* CFontTestEngine::NewObjectIndex(uint32_t type)
{
    return new (std::nothrow) C3DObjectIndexMemory(m_pSharedInfos, type);
}

C3DTexture* CFontTestEngine::NewTexture()
{
    if (m_bFailNextTexture)
    {
        m_bFailNextTexture = false;
        return nullptr;
    }
    return new (std::nothrow) CFontTestTexture(this);
}

C3DShader* CFontTestEngine::NewShader()
{
    return new (std::nothrow) C3DShader(m_pSharedInfos);
}

C3DStencilShadow* CFontTestEngine::NewStencilShadow()
{
    return new (std::nothrow) C3DStencilShadow(m_pSharedInfos);
}

SFontTestWorld::SFontTestWorld()
{
    InitSharedInfos(m_Infos);
    m_Infos.m_p3DMath = &m_Math;
    m_Infos.m_wVirtualWidth = 1024;
    m_Infos.m_wVirtualHeight = 768;
    m_pEngine = new CFontTestEngine(&m_Infos);
    m_pEngine->Load(nullptr);
}

SFontTestWorld::~SFontTestWorld()
{
    m_pEngine->Unload();
    delete m_pEngine;
}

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

CFontTempFolder::CFontTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "grim-font-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        m_Path = pattern;
}

CFontTempFolder::~CFontTempFolder()
{
    std::error_code ec;
    if (!m_Path.empty())
        std::filesystem::remove_all(m_Path, ec);
}

std::u16string CFontTempFolder::Engine(const std::string& name) const
{
    return Utf8ToUtf16(Host(name));
}

void CFontTempFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    std::ofstream(Host(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
