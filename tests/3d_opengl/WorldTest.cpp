// The world started on the OpenGL renderer, chosen through the module registry, with the built-in engine
// parameters: its Load, frames and Unload drive the renderer in the order the game does.
#include "OpenGLTestSupport.h"

#include "engine/core/BuiltinParams.h"
#include "engine/core/Modules.h"
#include "engine/core/ParamText.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

TEST(OpenGLWorld, TheWorldRunsFramesOnRendererFour)
{
    const std::string_view text = BuiltinEngineParamText();
    CParamText engineParam(text.data(), uint32_t(text.size()));
    CWorld world;
    ASSERT_EQ(world.SetParameters(&engineParam, &engineParam, nullptr, nullptr, 0, nullptr, nullptr), eOK);
    SSharedInfos* si = world.m_pSharedInfos;
    RegisterRenderGL(si);
    ASSERT_EQ(ValidPlatform(4, 0, 0, 0, si), eOK);
    HWND window = MakeTestWindow(320, 240);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(world.Load(window, 320, 240, 32, 0, 0, 0, 1, u"Data\\", 0xFFFF, 0xFFFF), eOK);
    auto* renderer = dynamic_cast<C3DEngineOpenGL*>(world.m_p3DEngine);
    ASSERT_NE(renderer, nullptr);
    EXPECT_NE(renderer->GetData()->m_hGLRC, nullptr);
    // The built-in clear colour is black; the frames clear and swap.
    si->m_dwClearColor = 0x00405060;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(world.Frame(), eOK);
    EXPECT_EQ(ReadFramebuffer(320, 240).At(160, 120) & 0xFFFFFF, 0x405060u);
    EXPECT_EQ(world.Unload(), eOK);
    EXPECT_EQ(world.m_p3DEngine, nullptr);
    DestroyWindow(window);
}
