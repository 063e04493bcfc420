// The OpenGL renderer: the renderer interface on OpenGL, with the window-system part in platform/gl and the
// extension entry points (multitexture, point parameters, shader objects) through GLEW. The module registry
// offers it as renderer id 4, "OpenGL 1.2". It owns the window's device context and the GL context; its mesh,
// index, texture, shader and shadow classes reach GL through its renderer data block. It has no device loss:
// its begin-scene never fails, and the context survives a display-mode change and the window's re-creation.
#pragma once

#include "engine/3d/3DEngine.h"
#include "engine/core/SharedInfos.h"
#include "platform/gl/WinGL.h"

#include <cstdint>

struct SGLFunctions;
class C3DEngineOpenGL;

// The renderer data block; the shared record's renderer-block pointer points at it.
struct SOpenGLRendererData
{
    HWND m_hWnd;             // from Load or SetDisplayMode
    HDC m_hDC;               // GetDC of the window, taken by SetDisplayMode
    HGLRC m_hGLRC;           // created by Load
    uint8_t m_bGlewReady;    // GLEW has loaded the entry points (they are process-wide)
    uint8_t m_bGL14;         // the implementation reports version 1.4 or later
    uint8_t m_bMultitexture; // the extension string names GL_ARB_multitexture
    // The entry points in use: the real ones while a context lives, otherwise ones that do nothing (so the
    // resources released after the context are no GL calls without a context).
    const SGLFunctions* m_pGL;
    C3DEngineOpenGL* m_pRenderer; // whose camera the resources draw through
};

// The block of the OpenGL renderer working on sharedInfos.
inline SOpenGLRendererData* OpenGLData(SSharedInfos* sharedInfos)
{
    return static_cast<SOpenGLRendererData*>(sharedInfos->m_pRendererData);
}

class C3DEngineOpenGL : public C3DEngine
{
  public:
    explicit C3DEngineOpenGL(SSharedInfos* sharedInfos);
    // Deletes a context and device context still held (Unload normally has), then the camera.
    ~C3DEngineOpenGL() override;

    // The display mode and pixel format, the context, GLEW, then Attach with the real entry points.
    RESULT Load(HWND window) override;
    // Lets go of the context and the device context, deletes the context, then releases every resource.
    RESULT Unload() override;
    // Emulated fullscreen mode, pixel format and device context of the window; the context is made current on
    // it (with the vertical-sync setting as the swap interval).
    RESULT SetDisplayMode(HWND window, uint16_t width, uint16_t height, uint8_t fullscreen, uint8_t colorDepth,
                          uint8_t restore) override;
    // Gives the desktop mode back and lets go of the context and the device context before a mode change.
    RESULT ReleaseDeviceObjects(uint8_t release) override;
    RESULT SetLight(uint32_t index) override;
    RESULT PointSpriteInit() override;
    RESULT FogingInit() override;
    // Clear, the view matrix, the perspective projection, fog and lights; never fails.
    RESULT BeginScene() override;
    // Swaps the window's buffers.
    RESULT EndScene() override;
    void Clear() override;
    RESULT CheckCaps() override;

    // Starts the renderer on a table of GL entry points (Load's steps after the context: the camera, the
    // version and extension flags, the fixed states, the texture size limit). Load passes the real entry
    // points; tests pass a table of their own and need no context. eOUT_OF_MEMORY or eFAILED for the camera.
    RESULT Attach(const SGLFunctions* functions);

    SOpenGLRendererData* GetData()
    {
        return &m_Data;
    }

  protected:
    C3DObject* NewObject(uint32_t format) override;
    C3DObjectIndex* NewObjectIndex(uint32_t type) override;
    C3DTexture* NewTexture() override;
    C3DShader* NewShader() override;
    C3DStencilShadow* NewStencilShadow() override;

  private:
    // Chooses and sets the window's pixel format; formats that need a palette are refused.
    RESULT SetupPixelFormat(HWND window);
    // Makes the context current on the device context, with the vsync setting as the swap interval.
    bool MakeContextCurrent();
    // Load's failure to get a context: the error text, the log line and eNO_DEVICE.
    RESULT NoDevice();

    SOpenGLRendererData m_Data{};
};

// Parses a GL_VERSION string as "%d.%d.%d", failing that as "%d.%d"; false when neither gives a major and a
// minor number. Numbers too large for 32 bits saturate.
bool ParseGLVersion(const char* version, uint32_t* major, uint32_t* minor);

// The module's create callback: a new renderer on sharedInfos, or null when it cannot be allocated.
CEngineObject* CreateRendererOpenGL(SSharedInfos* sharedInfos);
