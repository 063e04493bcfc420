// An OpenGL texture: a mipmapped GL texture made from a decoded picture, the texture-unit states it sets when
// a mesh draws it, and the copy of the frame drawn so far into it (the screenshot's capture).
#pragma once

#include "engine/3d/3DTexture.h"

// Texture flags (CreateTexture's second word) as this renderer reads them.
enum ETextureFlagsOpenGL : uint32_t
{
    TEXTURE_MIN_NEAREST = 0x1,
    TEXTURE_MIN_LINEAR = 0x2,
    TEXTURE_MIN_MIPMAP = 0x4,
    TEXTURE_MAG_NEAREST = 0x8,
    TEXTURE_ALPHA = 0x40,    // blending follows the mesh's alpha flag; an 8-bit picture is alpha only
    TEXTURE_ADDITIVE = 0x80, // source alpha onto the frame, added
    TEXTURE_REPLACE = 0x100,
    TEXTURE_INTERPOLATE = 0x200,
    TEXTURE_PROJECTED = 0x400,
};

class C3DTextureOpenGL : public C3DTexture
{
  public:
    explicit C3DTextureOpenGL(SSharedInfos* sharedInfos);
    // Deletes the GL texture.
    ~C3DTextureOpenGL() override;

    // The GL texture goes with the picture.
    RESULT Release() override;
    // Blending and alpha test by the texture's and the mesh's alpha flags, the blend function, then the
    // texture on unit stage with its environment. Always eOK.
    RESULT Apply(uint32_t renderFlags, uint32_t stage) override;
    void Bind(uint32_t stage) override;
    // The frame (the real screen size, or the texture's size) rounded up to powers of two, copied into mip
    // level level; an update keeps the texture's format.
    RESULT CopyFromBackBuffer(uint8_t update, uint8_t screenSize, uint8_t grey, int32_t level) override;
    // Texel reads are not offered on this renderer: 0.
    uint32_t GetPixel(float u, float v) override;
    // Uploads the picture (rows bottom first, bytes as they are) with its mipmaps; eFAILED for a depth other
    // than 8, 16, 24 or 32 bits or when GL refuses it.
    RESULT CreateFromPixels(uint16_t width, uint16_t height, uint8_t bitsPerPixel, const uint8_t* pixels,
                            const char16_t* name) override;

    uint32_t GetTextureName() const
    {
        return m_dwTexture;
    }

  private:
    void DeleteTexture();
    // The light-projection mode of texture flag 0x400: eye-linear coordinates from fixed planes.
    void ApplyProjected();

    uint32_t m_dwTexture = 0; // the GL texture name, 0 until made
};
