#include "tools/datakit/ToolRenderer.h"

#include "base/HostPath.h"
#include "engine/3d/3DObjectMemory.h"
#include "engine/core/PackerFile.h"

#include <cstdio>

#include <new>

CToolRenderer::~CToolRenderer()
{
    Unload();
}

C3DObject* CToolRenderer::NewObject(uint32_t format)
{
    return new (std::nothrow) C3DObjectMemory(m_pSharedInfos, format);
}

C3DObjectIndex* CToolRenderer::NewObjectIndex(uint32_t type)
{
    return new (std::nothrow) C3DObjectIndexMemory(m_pSharedInfos, type);
}

C3DTexture* CToolRenderer::NewTexture()
{
    return new (std::nothrow) CToolTexture(m_pSharedInfos);
}

RESULT CToolTexture::Take(const char16_t* name)
{
    Release();
    m_wWidth = m_wHeight = 1;
    m_nBitsPerPixel = 32;
    return C3DTexture::CreateFromPixels(1, 1, 32, nullptr, name);
}

RESULT CToolTexture::MakeFromAddress(const void* data, uint32_t size, const char16_t* name)
{
    return data && size ? Take(name) : eFAILED;
}

RESULT CToolTexture::LoadFromPacker(SPackerFile* entry)
{
    return entry ? Take(entry->m_szName) : eFAILED;
}

RESULT CToolTexture::LoadFromFile(const char16_t* path)
{
    FILE* file = path ? OpenEngineFile(path, "rb") : nullptr;
    if (!file)
        return eFAILED;
    fclose(file);
    return Take(path);
}
