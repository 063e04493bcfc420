#include "engine/3d/3DShader.h"

#include "engine/3d/ResourceName.h"
#include "engine/core/PackerFile.h"
#include "engine/core/ResourceLoading.h"
#include "base/Text.h"

#include <new>

C3DShader::C3DShader(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

C3DShader::~C3DShader()
{
    delete[] m_pszName;
}

RESULT C3DShader::Init()
{
    return eOK;
}

RESULT C3DShader::Release()
{
    delete[] m_pszName;
    m_pszName = nullptr;
    return eOK;
}

void C3DShader::Reserved3()
{
}

RESULT C3DShader::CaptureTexture(C3DTexture*, int32_t)
{
    return eOK;
}

void C3DShader::Apply(C3DTexture*, C3DTexture*, C3DTexture*)
{
}

void C3DShader::Unapply()
{
}

RESULT C3DShader::SetName(const char16_t* name)
{
    delete[] m_pszName;
    m_pszName = CopyName(name);
    return name && !m_pszName ? eOUT_OF_MEMORY : eOK;
}

RESULT C3DShader::MakeFromAddress(const void*, uint32_t, const char16_t* name)
{
    return SetName(GetFileNamePart(name));
}

RESULT C3DShader::LoadFromPacker(SPackerFile* entry)
{
    return SetName(entry ? entry->m_szName : nullptr);
}

RESULT C3DShader::LoadFromFile(const char16_t* path)
{
    return SetName(ResourceName(m_pSharedInfos, path));
}

RESULT C3DShader::Reserved11(uintptr_t)
{
    return eFAILED;
}
