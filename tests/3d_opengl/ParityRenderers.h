// The renderers the parity suite draws its scenes through: each is made on its own shared record with a small
// screen, draws through the engine's renderer interface, and reads its frame back.
#pragma once

#include "OpenGLTestSupport.h"

#include <memory>

class CParityRenderer
{
  public:
    virtual ~CParityRenderer() = default;
    // What the report names it by.
    virtual const char* Name() const = 0;
    virtual C3DEngine* Engine() = 0;
    virtual SSharedInfos* SharedInfos() = 0;
    // The frame drawn since BeginScene, top row first.
    virtual SFrame ReadFrame() = 0;
};

// The OpenGL renderer on SDL's offscreen driver; null when it cannot load.
std::unique_ptr<CParityRenderer> MakeOpenGLParityRenderer(uint16_t width, uint16_t height);
// The Direct3D 8.1 renderer on the software device; null when it cannot load.
std::unique_ptr<CParityRenderer> MakeDirect3DParityRenderer(uint16_t width, uint16_t height);
