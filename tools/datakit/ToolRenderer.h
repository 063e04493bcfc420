// A renderer without a device, for the engine operations datakit runs as a tool: the font's glyph-cache
// writer needs a font with its text mesh, and the new-player file is written by the game itself over the data
// set just made. Meshes and index storage live in memory; textures keep their name and decode nothing; it
// makes no shaders or shadows, and draws nothing.
#pragma once

#include "engine/3d/3DEngine.h"
#include "engine/3d/3DTexture.h"

// A texture that is a name: a picture from memory, a packer entry or a file that opens is taken as a
// 1 x 1 picture without reading it.
class CToolTexture : public C3DTexture
{
  public:
    using C3DTexture::C3DTexture;
    RESULT MakeFromAddress(const void* data, uint32_t size, const char16_t* name) override;
    RESULT LoadFromPacker(SPackerFile* entry) override;
    RESULT LoadFromFile(const char16_t* path) override;

  private:
    RESULT Take(const char16_t* name);
};

class CToolRenderer : public C3DEngine
{
  public:
    explicit CToolRenderer(SSharedInfos* sharedInfos) : C3DEngine(sharedInfos)
    {
    }
    // Releases whatever is still listed.
    ~CToolRenderer() override;

    RESULT SetLight(uint32_t) override
    {
        return eOK;
    }
    RESULT PointSpriteInit() override
    {
        return eOK;
    }
    RESULT FogingInit() override
    {
        return eOK;
    }
    RESULT CheckCaps() override
    {
        return eOK;
    }

  protected:
    C3DObject* NewObject(uint32_t format) override;
    C3DObjectIndex* NewObjectIndex(uint32_t type) override;
    C3DTexture* NewTexture() override;
    C3DShader* NewShader() override
    {
        return nullptr;
    }
    C3DStencilShadow* NewStencilShadow() override
    {
        return nullptr;
    }
};
