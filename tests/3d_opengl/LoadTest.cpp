// Starting the renderer on a real context: SDL's offscreen driver and Mesa's llvmpipe.
#include "OpenGLTestSupport.h"

#include "engine/3d/3DCamera.h"
#include "engine/core/Modules.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

TEST(OpenGLLoad, LoadsOnTheOffscreenDriverWithTheExtensionEntryPoints)
{
    CLoadedRenderer r(640, 480);
    ASSERT_EQ(r.m_Result, eOK) << "SDL_VIDEODRIVER=offscreen must give an EGL context";
    SOpenGLRendererData* data = r->GetData();
    EXPECT_NE(data->m_hGLRC, nullptr);
    EXPECT_NE(data->m_hDC, nullptr);
    EXPECT_EQ(data->m_bGlewReady, 1);
    EXPECT_NE(glActiveTextureARB, nullptr);
    EXPECT_NE(glCreateShaderObjectARB, nullptr);
    EXPECT_EQ(data->m_bMultitexture, 1);
    EXPECT_EQ(data->m_bGL14, 1);
    EXPECT_NE(r->GetCamera(), nullptr);
    EXPECT_GE(r.m_pSharedInfos->m_dwMaxTextureWidth, 2048u);
    EXPECT_EQ(r.m_pSharedInfos->m_dwTextureHeightLimit, r.m_pSharedInfos->m_dwMaxTextureHeight);
}
