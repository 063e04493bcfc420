// The renderer-independent part of a texture: its two flag words, size, bits per pixel and name, and the
// three ways of loading it through the picture decoder C3DTextureRaw. The renderers add the device
// texture (CreateFromPixels, Apply, Bind, CopyFromBackBuffer, GetPixel) and create textures through
// C3DEngine::CreateTexture, which lists them; they are deleted through C3DEngine::DeleteTexture.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;
struct SPackerFile;
class C3DTextureRaw;

class C3DTexture : public CEngineObject
{
  public:
    explicit C3DTexture(SSharedInfos* sharedInfos);
    C3DTexture(const C3DTexture&) = delete;
    C3DTexture& operator=(const C3DTexture&) = delete;

    // Frees the name.
    ~C3DTexture() override;
    // Prepares a new texture after the renderer stored its flags; eOK in the base.
    virtual RESULT Init();
    // Empties the texture (size and depth 0); the renderers also free the device texture.
    virtual RESULT Release();
    // Unused slot of the interface.
    virtual void Reserved3();
    // Sets the stage's texture states for a mesh with the given render flags, then binds the texture.
    virtual RESULT Apply(uint32_t renderFlags, uint32_t stage);
    // Binds the texture to a stage without touching states.
    virtual void Bind(uint32_t stage);
    // Copies the frame drawn so far into the texture (the screenshot's capture); eFAILED in the base.
    virtual RESULT CopyFromBackBuffer(uint8_t update, uint8_t screenSize, uint8_t grey, int32_t level);
    // Unused slot of the interface.
    virtual void Reserved7(uint32_t, uint32_t, uint32_t);
    // The texel at (u, v) in 0..1 as ARGB; 0 in the base.
    virtual uint32_t GetPixel(float u, float v);
    // Makes the device texture from a picture buffer (rows bottom first); the base keeps the name.
    virtual RESULT CreateFromPixels(uint16_t width, uint16_t height, uint8_t bitsPerPixel, const uint8_t* pixels,
                                    const char16_t* name);
    // Decodes a picture held in memory (the decoder is chosen by the name) and makes the texture.
    virtual RESULT MakeFromAddress(const void* data, uint32_t size, const char16_t* name);
    // Decodes the packer entry found last and makes the texture.
    virtual RESULT LoadFromPacker(SPackerFile* entry);
    // Decodes a picture file and makes the texture.
    virtual RESULT LoadFromFile(const char16_t* path);
    // Unused slot of the interface; eFAILED.
    virtual RESULT Reserved13(uintptr_t);
    // True once the texture holds a picture (depth, width or height non-zero).
    virtual bool IsCreated();

    uint32_t GetKindFlags() const
    {
        return m_dwKindFlags;
    }
    uint32_t GetTextureFlags() const
    {
        return m_dwTextureFlags;
    }
    uint8_t GetBitsPerPixel() const
    {
        return m_nBitsPerPixel;
    }
    uint16_t GetWidth() const
    {
        return m_wWidth;
    }
    uint16_t GetHeight() const
    {
        return m_wHeight;
    }
    // The name the texture cache compares; null when none.
    const char16_t* GetName() const
    {
        return m_pszName;
    }
    // The two words CreateTexture stores before Init.
    void SetFlags(uint32_t kindFlags, uint32_t textureFlags)
    {
        m_dwKindFlags = kindFlags;
        m_dwTextureFlags = textureFlags;
    }

  protected:
    // Replaces the name by a copy of name after the resource-name rule; a null name keeps the old one.
    // eOUT_OF_MEMORY when the copy cannot be made (the old name then stays).
    RESULT KeepName(const char16_t* name);
    // The loaders' common steps once the decoder ran: release, make from its pixels, free the decoder.
    RESULT CreateFromDecoder(C3DTextureRaw* raw, RESULT decoded, const char16_t* name);

    SSharedInfos* m_pSharedInfos;
    uint32_t m_dwKindFlags = 0;
    uint32_t m_dwTextureFlags = 0;
    uint8_t m_nBitsPerPixel = 0;
    uint16_t m_wWidth = 0;
    uint16_t m_wHeight = 0;
    char16_t* m_pszName = nullptr;
};
