// What the OpenGL renderer's tests share: a renderer started on the call recorder (no context), and a renderer
// loaded on a real window of SDL's offscreen driver, drawing with Mesa's llvmpipe, with frame read-back.
#pragma once

#include "GLRecorder.h"

#include "engine/3d/3DObject.h"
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

// A renderer on the call recorder: started by Attach, camera set up, recording cleared.
class CRecordedRenderer
{
  public:
    explicit CRecordedRenderer(uint16_t width = 1024, uint16_t height = 768);
    ~CRecordedRenderer();

    C3DEngineOpenGL* operator->()
    {
        return m_pRenderer.get();
    }
    C3DEngineOpenGL& Renderer()
    {
        return *m_pRenderer;
    }

    C3DMath m_Math;
    std::unique_ptr<SSharedInfos> m_pSharedInfos;
    CGLRecorder m_GL;
    std::unique_ptr<C3DEngineOpenGL> m_pRenderer;
};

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

// A format-4 quad mesh (interface quad) of one group covering the virtual rectangle (x, y, w, h), with
// coordinates 0..1 and a white diffuse colour; null when the renderer refuses.
C3DObject* MakeScreenQuad(C3DEngine* renderer, uint32_t renderFlags, float x, float y, float w, float h,
                          uint32_t diffuse = 0xFFFFFFFF);
