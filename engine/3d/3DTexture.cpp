#include "engine/3d/3DTexture.h"

#include "engine/3d/3DTextureRaw.h"
#include "engine/3d/ResourceName.h"
#include "engine/core/PackerFile.h"
#include "engine/core/SharedInfos.h"
#include "base/Text.h"

#include <new>

C3DTexture::C3DTexture(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

C3DTexture::~C3DTexture()
{
    delete[] m_pszName;
}

RESULT C3DTexture::Init()
{
    return eOK;
}

RESULT C3DTexture::Release()
{
    m_nBitsPerPixel = 0;
    m_wWidth = 0;
    m_wHeight = 0;
    return eOK;
}

void C3DTexture::Reserved3()
{
}

RESULT C3DTexture::Apply(uint32_t, uint32_t)
{
    return eOK;
}

void C3DTexture::Bind(uint32_t)
{
}

RESULT C3DTexture::CopyFromBackBuffer(uint8_t, uint8_t, uint8_t, int32_t)
{
    return eFAILED;
}

void C3DTexture::Reserved7(uint32_t, uint32_t, uint32_t)
{
}

uint32_t C3DTexture::GetPixel(float, float)
{
    return 0;
}

RESULT C3DTexture::CreateFromPixels(uint16_t, uint16_t, uint8_t, const uint8_t*, const char16_t* name)
{
    KeepName(name);
    return eOK;
}

RESULT C3DTexture::KeepName(const char16_t* name)
{
    if (!name)
        return eOK;
    char16_t* copy = CopyName(ResourceName(m_pSharedInfos, name));
    if (!copy)
        return eOUT_OF_MEMORY;
    delete[] m_pszName;
    m_pszName = copy;
    return eOK;
}

RESULT C3DTexture::CreateFromDecoder(C3DTextureRaw* raw, RESULT decoded, const char16_t* name)
{
    RESULT result = eFAILED;
    if (Succeeded(decoded))
    {
        if (Succeeded(Release()))
            result =
                CreateFromPixels(raw->GetWidth(), raw->GetHeight(), raw->GetBitsPerPixel(), raw->GetPixels(), name);
    }
    // The device texture holds its own copy of the pixels.
    raw->Free();
    delete raw;
    return result;
}

RESULT C3DTexture::MakeFromAddress(const void* data, uint32_t size, const char16_t* name)
{
    C3DTextureRaw* raw = new (std::nothrow) C3DTextureRaw(m_pSharedInfos);
    if (!raw)
        return eFAILED;
    return CreateFromDecoder(raw, raw->MakeFromAddress(data, size, name), name);
}

RESULT C3DTexture::LoadFromPacker(SPackerFile* entry)
{
    if (!entry)
        return eFAILED;
    C3DTextureRaw* raw = new (std::nothrow) C3DTextureRaw(m_pSharedInfos);
    if (!raw)
        return eFAILED;
    return CreateFromDecoder(raw, raw->LoadFromPacker(entry), entry->m_szName);
}

RESULT C3DTexture::LoadFromFile(const char16_t* path)
{
    C3DTextureRaw* raw = new (std::nothrow) C3DTextureRaw(m_pSharedInfos);
    if (!raw)
        return eFAILED;
    return CreateFromDecoder(raw, raw->LoadFromFile(path), path);
}

RESULT C3DTexture::Reserved13(uintptr_t)
{
    return eFAILED;
}

bool C3DTexture::IsCreated()
{
    return m_nBitsPerPixel != 0 || m_wWidth != 0 || m_wHeight != 0;
}
