// A stand-in for the Direct3D 8.1 renderer while it is being built: it starts and stops like a renderer,
// owns a camera, accepts the world's fog, point-sprite and lighting set-up and presents a black frame each
// frame. It makes no resources: every create operation gives null.
#pragma once

#include "engine/3d/3DEngine.h"

#include <cstdint>

class CPlaceholderRendererDX81 : public C3DEngine
{
  public:
    explicit CPlaceholderRendererDX81(SSharedInfos* sharedInfos);
    ~CPlaceholderRendererDX81() override;

    // Makes the camera, then the base Load.
    RESULT Load(HWND window) override;
    // The base Unload, then the camera goes.
    RESULT Unload() override;
    RESULT SetLight(uint32_t index) override;
    RESULT PointSpriteInit() override;
    RESULT FogingInit() override;
    // Presents a black frame on the window, paced to the display's refresh when vsync is on.
    RESULT EndScene() override;
    RESULT CheckCaps() override;

  protected:
    C3DObject* NewObject(uint32_t format) override;
    C3DObjectIndex* NewObjectIndex(uint32_t type) override;
    C3DTexture* NewTexture() override;
    C3DShader* NewShader() override;
    C3DStencilShadow* NewStencilShadow() override;

  private:
    uint64_t m_nLastPresent = 0; // SDL ticks of the last present
};

// The module's create callback: a new renderer on sharedInfos, or null when it cannot be allocated.
CEngineObject* CreatePlaceholderRendererDX81(SSharedInfos* sharedInfos);
