// What the OpenGL renderer's tests share besides the test renderers: a renderer started on the call recorder
// (no context), and interface quads.
#pragma once

#include "GLRecorder.h"
#include "tests/support/ScreenQuad.h"
#include "tests/support/TestRenderers.h"

#include "engine/3d/3DObject.h"
#include "engine/3d/opengl/3DEngineOpenGL.h"
#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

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
