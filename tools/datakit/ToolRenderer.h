// A renderer without a device, for the engine operations datakit runs as a tool: the font's glyph-cache
// writer needs a font with its text mesh. Meshes and index storage live in memory; it makes no textures,
// shaders or shadows, and draws nothing.
#pragma once

#include "engine/3d/3DEngine.h"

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
    C3DTexture* NewTexture() override
    {
        return nullptr;
    }
    C3DShader* NewShader() override
    {
        return nullptr;
    }
    C3DStencilShadow* NewStencilShadow() override
    {
        return nullptr;
    }
};
