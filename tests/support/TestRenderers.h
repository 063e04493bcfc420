// The renderers the tests draw real frames with: the OpenGL renderer on a window of SDL's offscreen driver
// (Mesa's llvmpipe draws) and the Direct3D 8.1 renderer on the software device, each on its own shared
// record, both reached through one interface so that a test can run against either.
#pragma once

#include "engine/3d/3DEngine.h"
#include "engine/3d/opengl/3DEngineOpenGL.h"
#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// A shared record as the world leaves it after its Load: the screen, the clear colour, lights and fog from the
// built-in engine parameters, identity view matrices, the math helper.
std::unique_ptr<SSharedInfos> MakeSharedInfos(uint16_t width, uint16_t height, C3DMath* math);

// The camera set up as the world's Load does: orientation 1 (both projections) and the full viewport.
void SetUpCamera(C3DEngine* renderer, SSharedInfos* si);

// A picture read back from the frame, top row first, RGBA bytes.
struct SFrame
{
    int m_nWidth = 0, m_nHeight = 0;
    std::vector<uint8_t> m_Pixels;

    // The pixel at (x, y) from the top-left corner, as 0xAARRGGBB.
    uint32_t At(int x, int y) const;
};

// The window test class, registered once per process; windows of it answer with DefWindowProcW.
const char16_t* TestWindowClass();
// A shown window of the test class: a captioned window of that client size, or with fullscreen a popup that
// the window layer shows on a desktop-fullscreen host window (the emulated display mode).
HWND MakeTestWindow(int width, int height, bool fullscreen = false);

// A renderer loaded on its own window under SDL's offscreen driver (Mesa's llvmpipe draws).
class CLoadedRenderer
{
  public:
    CLoadedRenderer(uint16_t width, uint16_t height, bool fullscreen = false);
    ~CLoadedRenderer();

    C3DEngineOpenGL* operator->()
    {
        return m_pRenderer.get();
    }
    bool Loaded() const
    {
        return m_Result == eOK;
    }
    // The frame drawn so far (the framebuffer the renderer draws into).
    SFrame ReadFrame() const;

    C3DMath m_Math;
    std::unique_ptr<SSharedInfos> m_pSharedInfos;
    HWND m_hWnd = nullptr;
    std::unique_ptr<C3DEngineOpenGL> m_pRenderer;
    RESULT m_Result = eFAILED;
};

// Reads the current read framebuffer's pixels.
SFrame ReadFramebuffer(int width, int height);

class CTestRenderer
{
  public:
    virtual ~CTestRenderer() = default;
    // What the report names it by.
    virtual const char* Name() const = 0;
    virtual C3DEngine* Engine() = 0;
    virtual SSharedInfos* SharedInfos() = 0;
    // The frame drawn since BeginScene, top row first.
    virtual SFrame ReadFrame() = 0;
};

// The OpenGL renderer on SDL's offscreen driver; null when it cannot load.
std::unique_ptr<CTestRenderer> MakeOpenGLTestRenderer(uint16_t width, uint16_t height);
// The Direct3D 8.1 renderer on the software device; null when it cannot load.
std::unique_ptr<CTestRenderer> MakeDirect3DTestRenderer(uint16_t width, uint16_t height);
