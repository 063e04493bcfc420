// The renderer-independent part of a pixel (Direct3D) or fragment (OpenGL) shader: its name and the three
// ways of loading its source. The base loaders only keep the name; the renderers compile the source.
// Shaders are made through C3DEngine::CreateShader and deleted through C3DEngine::DeleteShader.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;
struct SPackerFile;
class C3DTexture;

class C3DShader : public CEngineObject
{
  public:
    explicit C3DShader(SSharedInfos* sharedInfos);
    C3DShader(const C3DShader&) = delete;
    C3DShader& operator=(const C3DShader&) = delete;

    // Frees the name.
    ~C3DShader() override;
    // Prepares a new shader; eOK in the base.
    virtual RESULT Init();
    // Frees the name; the renderers also free the compiled shader.
    virtual RESULT Release();
    // Unused slot of the interface.
    virtual void Reserved3();
    // Captures the frame into the texture the shader reads, when a shader is loaded; eOK in the base.
    virtual RESULT CaptureTexture(C3DTexture* texture, int32_t level);
    // Makes the shader current, with up to three input textures (null entries skipped).
    virtual void Apply(C3DTexture* texture0, C3DTexture* texture1, C3DTexture* texture2);
    // Returns to fixed-function drawing.
    virtual void Unapply();
    // Loads the source held in memory; the base keeps the name's file-name part.
    virtual RESULT MakeFromAddress(const void* source, uint32_t size, const char16_t* name);
    // Loads the source of the packer entry found last; the base keeps the entry's name.
    virtual RESULT LoadFromPacker(SPackerFile* entry);
    // Loads the source file; the base keeps the path after the resource-name rule.
    virtual RESULT LoadFromFile(const char16_t* path);
    // Unused slot of the interface; eFAILED.
    virtual RESULT Reserved11(uintptr_t);

    const char16_t* GetName() const
    {
        return m_pszName;
    }

  protected:
    // Frees the old name and keeps a copy of name (null keeps none); eOUT_OF_MEMORY when it cannot.
    RESULT SetName(const char16_t* name);

    SSharedInfos* m_pSharedInfos;
    uint32_t m_dwWord0 = 0; // two words the renderers may use, cleared at construction
    uint32_t m_dwWord1 = 0;
    char16_t* m_pszName = nullptr;
};
