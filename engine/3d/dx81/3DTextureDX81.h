// A Direct3D 8.1 texture: a managed device texture made from a decoded picture, with the stage states it
// sets when a mesh draws it, a copy of the frame drawn so far, and a texel read.
#pragma once

#include "engine/3d/3DTexture.h"
#include "platform/d3d8/D3D8.h"

// Texture flags (CreateTexture's second word) as Apply reads them.
enum ETextureFlagsDX81 : uint32_t
{
    TEXTURE_MIN_POINT = 0x1,        // minification POINT, else LINEAR
    TEXTURE_MAG_POINT = 0x8,        // magnification and mip filter POINT
    TEXTURE_MAG_LINEAR = 0x10,      // ... LINEAR
    TEXTURE_MAG_ANISOTROPIC = 0x20, // ... ANISOTROPIC, unless 0x400
    TEXTURE_ALPHA = 0x40,           // alpha test and blending follow the mesh's alpha flag
    TEXTURE_ADDITIVE = 0x80,        // source ONE, destination ONE
    TEXTURE_ADD_INVERSE_BIT = 0x100,
    TEXTURE_ADD_INVERSE = 0x200, // without 0x100: the stage adds texture x (1 - diffuse)
    TEXTURE_NO_ANISOTROPIC = 0x400,
};

class C3DTextureDX81 : public C3DTexture
{
  public:
    explicit C3DTextureDX81(SSharedInfos* sharedInfos);
    ~C3DTextureDX81() override;

    // Frees the device texture, then the base release.
    RESULT Release() override;
    // Sets alpha, blending, the stage's operations, address modes and filters for a mesh with the given
    // render flags, then binds the texture to the stage.
    RESULT Apply(uint32_t renderFlags, uint32_t stage) override;
    void Bind(uint32_t stage) override;
    // Copies the back buffer, scaled to the texture's size; the four arguments are not used here.
    RESULT CopyFromBackBuffer(uint8_t update, uint8_t screenSize, uint8_t grey, int32_t level) override;
    // The texel at (u, v) as ARGB; 0 outside [0, 1) or when the texture cannot be read.
    uint32_t GetPixel(float u, float v) override;
    // Makes the device texture: 8 bits as A8L8 (alpha 255), 16 bits as A8L8, 24 bits as X8R8G8B8, 32 bits
    // as A8R8G8B8, the picture's bottom-up rows turned top row first.
    RESULT CreateFromPixels(uint16_t width, uint16_t height, uint8_t bitsPerPixel, const uint8_t* pixels,
                            const char16_t* name) override;

    IDirect3DTexture8* GetDeviceTexture() const
    {
        return m_pTexture;
    }

  private:
    void ReleaseDeviceTexture();

    IDirect3DTexture8* m_pTexture = nullptr;
};
