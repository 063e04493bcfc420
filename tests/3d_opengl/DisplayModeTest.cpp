// Display modes on a real context: the emulated fullscreen mode's offscreen framebuffer scaled into the window
// with black bars, a refused mode, and the context surviving the window's re-creation (Alt+Enter).
#include "OpenGLTestSupport.h"

#include "engine/3d/3DTexture.h"
#include "platform/win32/WindowSurface.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

TEST(OpenGLDisplayMode, AnEmulatedModeDrawsOffscreenAndIsScaledWithBars)
{
    // 800 x 400 on the offscreen driver's 1024 x 768 desktop: fitted to 1024 x 512, bars of 128 rows.
    CLoadedRenderer r(800, 400, true);
    ASSERT_TRUE(r.Loaded());
    EXPECT_EQ(r.m_pSharedInfos->m_bFullscreen, 1);
    SWindowPresentInfo info;
    ASSERT_TRUE(GetWindowPresentInfo(r.m_hWnd, &info));
    ASSERT_EQ(info.m_nOutputWidth, 1024);
    ASSERT_EQ(info.m_nOutputHeight, 768);

    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    ASSERT_NE(framebuffer, 0) << "frames of an emulated mode go to an offscreen framebuffer";
    GLint depth = 0, stencil = 0, red = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                          &depth);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                          &stencil);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE,
                                          &red);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(stencil, 8);
    EXPECT_EQ(red, 8);

    r.m_pSharedInfos->m_dwClearColor = 0xFF00FF00;
    ASSERT_EQ(r->BeginScene(), eOK);
    // The renderer's own arithmetic sees the mode's size; a scissor far outside does not cut the scaled frame.
    const SFrame drawn = r.ReadFrame();
    EXPECT_EQ(drawn.m_nWidth, 800);
    EXPECT_EQ(drawn.At(799, 399) & 0xFFFFFF, 0x00FF00u);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    ASSERT_EQ(r->EndScene(), eOK);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    const SFrame window = ReadFramebuffer(1024, 768);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(framebuffer));
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(window.At(512, 127) & 0xFFFFFF, 0u) << "bar above";
    EXPECT_EQ(window.At(512, 128) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(window.At(0, 384) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(window.At(1023, 639) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(window.At(512, 640) & 0xFFFFFF, 0u) << "bar below";
    // The renderer keeps drawing offscreen after the swap.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_NE(framebuffer, 0);
}

TEST(OpenGLDisplayMode, AWindowOfTheModesSizeIsDrawnDirectly)
{
    CLoadedRenderer r(64, 48);
    ASSERT_TRUE(r.Loaded());
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
}

TEST(OpenGLDisplayMode, ARefusedModeGoesOnInAWindow)
{
    CLoadedRenderer r(64, 48);
    ASSERT_TRUE(r.Loaded());
    // The display has no 8-bit modes.
    EXPECT_EQ(r->SetDisplayMode(r.m_hWnd, 64, 48, 1, 8, 0), eOK);
    EXPECT_EQ(r.m_pSharedInfos->m_bFullscreen, 0);
    EXPECT_EQ(r->SetDisplayMode(nullptr, 64, 48, 0, 32, 0), eNOT_REGISTERED);
    EXPECT_EQ(r.m_pSharedInfos->m_LastResult, eNOT_REGISTERED);
}

TEST(OpenGLDisplayMode, TheContextSurvivesTheWindowsRecreation)
{
    CLoadedRenderer r(16, 16);
    ASSERT_TRUE(r.Loaded());
    HGLRC context = r->GetData()->m_hGLRC;
    const uint8_t blue[4] = {0x00, 0x00, 0xFF, 0xFF};
    C3DTexture* texture = r->CreateTexture(0, 0x9);
    ASSERT_EQ(texture->CreateFromPixels(1, 1, 32, blue, nullptr), eOK);
    C3DObject* quad = MakeScreenQuad(r.m_pRenderer.get(), 0x400 | 0x800, 0, 0, 4, 4);
    quad->SetTexture(texture, 0);

    // Alt+Enter: the device objects go, the window is destroyed and made again, the mode is set on the new one.
    ASSERT_EQ(r->ReleaseDeviceObjects(1), eOK);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(r->GetData()->m_hDC, nullptr);
    DestroyWindow(r.m_hWnd);
    r.m_hWnd = MakeTestWindow(16, 16);
    ASSERT_NE(r.m_hWnd, nullptr);
    ASSERT_EQ(r->SetDisplayMode(r.m_hWnd, 16, 16, 0, 32, 1), eOK);
    EXPECT_EQ(r->GetData()->m_hGLRC, context);
    EXPECT_EQ(wglGetCurrentContext(), context);

    ASSERT_EQ(r->BeginScene(), eOK);
    quad->Render();
    const SFrame frame = r.ReadFrame();
    EXPECT_EQ(frame.At(1, 1) & 0xFFFFFF, 0x0000FFu) << "the texture and the list were kept";
    EXPECT_EQ(frame.At(8, 8) & 0xFFFFFF, 0u);
    r->EndScene();
    EXPECT_EQ(r->DeleteObject(quad), eOK);
    EXPECT_EQ(r->DeleteTexture(texture), eOK);
}

TEST(OpenGLDisplayMode, LoadWithoutAWindowFails)
{
    C3DMath math;
    auto si = MakeSharedInfos(64, 48, &math);
    C3DEngineOpenGL renderer(si.get());
    EXPECT_EQ(renderer.Load(nullptr), eFAILED);
    EXPECT_EQ(si->m_LastResult, eNOT_REGISTERED);
    EXPECT_EQ(renderer.Unload(), eOK);
}
