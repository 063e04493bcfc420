#include "tests/support/Fake3DEngine.h"

#include "base/Text.h"
#include "engine/core/PackerFile.h"

#include <cstring>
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
    draw.m_dwSequence = static_cast<CFake3DEngine*>(GetEngine())->m_dwDraws++;
    m_Drawn.push_back(std::move(draw));
    C3DObjectMemory::Render();
}

void CRecordingMesh::RenderGroup(uint32_t group)
{
    SGroupDraw draw{};
    draw.m_dwGroup = group;
    draw.m_dwColor = GetColor();
    std::memcpy(draw.m_Matrix, GetMatrix(), sizeof draw.m_Matrix);
    draw.m_pTexture = group < GetGroupCount() ? GetGroupTexture(group, 0) : nullptr;
    draw.m_dwSequence = static_cast<CFake3DEngine*>(GetEngine())->m_dwDraws++;
    m_GroupsDrawn.push_back(draw);
    C3DObjectMemory::RenderGroup(group);
}

CFakeTexture::CFakeTexture(CFake3DEngine* engine) : C3DTexture(engine->GetSharedInfos()), m_pEngine(engine)
{
    ++m_pEngine->m_nTexturesAlive;
    ++m_pEngine->m_nTexturesMade;
    m_pEngine->m_Made.push_back(this);
}

CFakeTexture::~CFakeTexture()
{
    --m_pEngine->m_nTexturesAlive;
}

RESULT CFakeTexture::CreateFromPixels(uint16_t width, uint16_t height, uint8_t bitsPerPixel, const uint8_t* pixels,
                                      const char16_t* name)
{
    m_wWidth = width;
    m_wHeight = height;
    m_nBitsPerPixel = bitsPerPixel;
    const size_t bytes = size_t(width) * height * bitsPerPixel / 8;
    m_Pixels.assign(pixels, pixels + (pixels ? bytes : 0));
    return C3DTexture::CreateFromPixels(width, height, bitsPerPixel, pixels, name);
}

RESULT CFakeTexture::Decode(const char16_t* name)
{
    if (!name || !m_pEngine->m_KnownPictures.count(name))
        return eFAILED;
    const auto size = m_pEngine->m_PictureSizes.find(name);
    const uint16_t width = size == m_pEngine->m_PictureSizes.end() ? 1 : size->second.first;
    const uint16_t height = size == m_pEngine->m_PictureSizes.end() ? 1 : size->second.second;
    const std::vector<uint8_t> pixels(size_t(width) * height * 4, 255);
    Release();
    return CreateFromPixels(width, height, 32, pixels.data(), name);
}

RESULT CFakeTexture::MakeFromAddress(const void* data, uint32_t size, const char16_t* name)
{
    return data && size ? Decode(name) : eFAILED;
}

RESULT CFakeTexture::LoadFromPacker(SPackerFile* entry)
{
    return Decode(entry ? entry->m_szName : nullptr);
}

RESULT CFakeTexture::LoadFromFile(const char16_t* path)
{
    return Decode(path);
}

RESULT CFake3DEngine::Load(HWND window)
{
    m_pCamera = new C3DCamera(m_pSharedInfos);
    m_pCamera->Init();
    return C3DEngine::Load(window);
}

RESULT CFake3DEngine::Unload()
{
    if (m_pCamera)
    {
        m_pCamera->Release();
        delete m_pCamera;
        m_pCamera = nullptr;
    }
    return C3DEngine::Unload();
}

bool CFake3DEngine::IsContainerListed(C3DContainer* container)
{
    for (uintptr_t v = m_listContainer.GetFirst(); v; v = m_listContainer.GetNext())
        if (v == reinterpret_cast<uintptr_t>(container))
            return true;
    return false;
}

bool CFake3DEngine::IsObjectListed(C3DObject* object)
{
    for (uintptr_t v = m_plistObjects.GetFirst(); v; v = m_plistObjects.GetNext())
        if (v == reinterpret_cast<uintptr_t>(object))
            return true;
    return false;
}

C3DObject* CFake3DEngine::NewObject(uint32_t format)
{
    if (m_bFailNextObject)
    {
        m_bFailNextObject = false;
        return nullptr;
    }
    return new (std::nothrow) CRecordingMesh(m_pSharedInfos, format);
}

C3DObjectIndex* CFake3DEngine::NewObjectIndex(uint32_t type)
{
    return new (std::nothrow) C3DObjectIndexMemory(m_pSharedInfos, type);
}

C3DTexture* CFake3DEngine::NewTexture()
{
    if (m_bFailNextTexture)
    {
        m_bFailNextTexture = false;
        return nullptr;
    }
    return new (std::nothrow) CFakeTexture(this);
}

C3DShader* CFake3DEngine::NewShader()
{
    return new (std::nothrow) C3DShader(m_pSharedInfos);
}

C3DStencilShadow* CFake3DEngine::NewStencilShadow()
{
    return new (std::nothrow) C3DStencilShadow(m_pSharedInfos);
}

S3DTestWorld::S3DTestWorld()
{
    InitSharedInfos(m_Infos);
    m_Infos.m_p3DMath = &m_Math;
    m_Infos.m_wVirtualWidth = 1024;
    m_Infos.m_wVirtualHeight = 768;
    m_Infos.m_wRealWidth = 1024;
    m_Infos.m_wRealHeight = 768;
    m_Infos.m_fViewNear = 1.0f;
    m_Infos.m_fViewFar = 20000.0f;
    m_Infos.m_fScreenNear = -1000.0f;
    m_Infos.m_fScreenFar = 1000.0f;
    m_Infos.m_fFov = 45.0f;
    m_Infos.m_nResourceWord = 0;
    m_pEngine = new CFake3DEngine(&m_Infos);
    m_pEngine->Load(nullptr);
}

S3DTestWorld::~S3DTestWorld()
{
    m_pEngine->Unload();
    delete m_pEngine;
}
