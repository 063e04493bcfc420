#include "engine/3d/dx81/3DShaderDX81.h"

#include "engine/3d/3DTexture.h"
#include "engine/3d/dx81/3DEngineDX81.h"
#include "engine/core/PackerFile.h"
#include "engine/core/PackerStream.h"
#include "platform/d3d8/D3DX8.h"

#include <sys/stat.h>

#include <memory>
#include <new>

namespace
{
// True when the packer file really holds size bytes at the entry's offset, so a damaged or forged entry
// record cannot make us allocate more than the packer has.
bool EntryFitsPacker(const SPackerFile* entry)
{
    struct stat st;
    if (!entry->m_pFile || fstat(fileno(entry->m_pFile), &st) != 0 || st.st_size < 0)
        return false;
    const uint64_t fileSize = uint64_t(st.st_size);
    return entry->m_nEntryOffset <= fileSize && entry->m_dwSize <= fileSize - entry->m_nEntryOffset;
}
} // namespace

C3DShaderDX81::C3DShaderDX81(SSharedInfos* sharedInfos) : C3DShader(sharedInfos)
{
}

C3DShaderDX81::~C3DShaderDX81()
{
    DeleteDeviceShader();
}

void C3DShaderDX81::DeleteDeviceShader()
{
    if (m_dwShader)
        if (IDirect3DDevice8* d = DeviceDX81(m_pSharedInfos))
            d->DeletePixelShader(m_dwShader);
    m_dwShader = 0;
}

RESULT C3DShaderDX81::Release()
{
    const RESULT result = C3DShader::Release();
    DeleteDeviceShader();
    return result;
}

RESULT C3DShaderDX81::CaptureTexture(C3DTexture* texture, int32_t level)
{
    if (m_dwShader && texture)
        return texture->CopyFromBackBuffer(0, 1, 0, level);
    return eOK;
}

void C3DShaderDX81::Apply(C3DTexture*, C3DTexture*, C3DTexture*)
{
    if (m_dwShader)
        if (IDirect3DDevice8* d = DeviceDX81(m_pSharedInfos))
            d->SetPixelShader(m_dwShader);
}

void C3DShaderDX81::Unapply()
{
    if (IDirect3DDevice8* d = DeviceDX81(m_pSharedInfos))
        d->SetPixelShader(0);
}

RESULT C3DShaderDX81::CreateFromAssembly(HRESULT assembled, ID3DXBuffer* compiled)
{
    RESULT result = eFAILED;
    IDirect3DDevice8* d = DeviceDX81(m_pSharedInfos);
    if (SUCCEEDED(assembled) && compiled && d)
    {
        DWORD handle = 0;
        if (SUCCEEDED(d->CreatePixelShader(static_cast<const DWORD*>(compiled->GetBufferPointer()), &handle)))
        {
            m_dwShader = handle;
            result = eOK;
        }
    }
    if (compiled)
        compiled->Release();
    return result;
}

RESULT C3DShaderDX81::MakeFromAddress(const void* source, uint32_t size, const char16_t* name)
{
    Release();
    C3DShader::MakeFromAddress(source, size, name);
    if (!source)
        return eFAILED;
    ID3DXBuffer* compiled = nullptr;
    const HRESULT hr = D3DXAssembleShader(source, size, 0, nullptr, &compiled, nullptr);
    return CreateFromAssembly(hr, compiled);
}

RESULT C3DShaderDX81::LoadFromPacker(SPackerFile* entry)
{
    Release();
    C3DShader::LoadFromPacker(entry);
    if (!entry || !EntryFitsPacker(entry))
        return eFAILED;
    const uint32_t size = entry->m_dwSize;
    // One byte more than the text, zeroed, so the assembler always finds an end.
    std::unique_ptr<char[]> text(new (std::nothrow) char[size_t(size) + 1]());
    if (!text)
        return eFAILED;
    CPackerStream stream(STREAM_READ, entry);
    if (Failed(stream.Open()) || !stream.Read(text.get(), 1, size))
        return eFAILED;
    stream.Close();
    ID3DXBuffer* compiled = nullptr;
    const HRESULT hr = D3DXAssembleShader(text.get(), size, 0, nullptr, &compiled, nullptr);
    return CreateFromAssembly(hr, compiled);
}

RESULT C3DShaderDX81::LoadFromFile(const char16_t* path)
{
    Release();
    C3DShader::LoadFromFile(path);
    if (!path)
        return eFAILED;
    ID3DXBuffer* compiled = nullptr;
    const HRESULT hr = D3DXAssembleShaderFromFileW(path, 0, nullptr, &compiled, nullptr);
    return CreateFromAssembly(hr, compiled);
}
