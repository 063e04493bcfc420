// A Direct3D 8.1 pixel shader assembled from ps.1.x text by D3DX. The game ships no shader text, and a
// device without pixel shaders (ours) refuses every text: the loaders then fail cleanly and Apply does
// nothing.
#pragma once

#include "engine/3d/3DShader.h"
#include "platform/d3d8/D3D8.h"

class ID3DXBuffer;

class C3DShaderDX81 : public C3DShader
{
  public:
    explicit C3DShaderDX81(SSharedInfos* sharedInfos);
    ~C3DShaderDX81() override;

    // Frees the name and deletes the device shader.
    RESULT Release() override;
    // With a shader loaded, copies the frame into the texture the shader reads; eOK otherwise.
    RESULT CaptureTexture(C3DTexture* texture, int32_t level) override;
    // Makes the shader current (the textures are bound by the meshes).
    void Apply(C3DTexture* texture0, C3DTexture* texture1, C3DTexture* texture2) override;
    // Back to the fixed-function pipeline.
    void Unapply() override;
    // Assembles the text held in memory.
    RESULT MakeFromAddress(const void* source, uint32_t size, const char16_t* name) override;
    // Assembles the text of the packer entry found last.
    RESULT LoadFromPacker(SPackerFile* entry) override;
    // Assembles a text file.
    RESULT LoadFromFile(const char16_t* path) override;

    DWORD GetHandle() const
    {
        return m_dwShader;
    }

  private:
    void DeleteDeviceShader();
    // Creates the device shader from an assembly result; the buffer is released.
    RESULT CreateFromAssembly(HRESULT assembled, ID3DXBuffer* compiled);

    DWORD m_dwShader = 0;
};
