// The renderer's own GL calls, on the call recorder: version and extension flags, fixed states, lights, fog,
// point sprites, clear, the camera's projections and scissor.
#include "OpenGLTestSupport.h"

#include "engine/3d/3DCamera.h"
#include "engine/core/Modules.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(OpenGLVersion, ParsesThreeNumbersThenTwo)
{
    struct SCase
    {
        const char* m_pszVersion;
        bool m_bParsed;
        uint32_t m_nMajor, m_nMinor;
    };
    const SCase cases[] = {
        {"2.1.2 vendor", true, 2, 1},
        {"1.4 vendor", true, 1, 4},
        {"1.3.1", true, 1, 3},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", true, 4, 5},
        {" 1.5", true, 1, 5},
        {"1", false, 0, 0},
        {"vendor 2.1", false, 0, 0},
        {"", false, 0, 0},
        {"99999999999999999999.1", true, 0x7FFFFFFF, 1},
    };
    for (const SCase& c : cases)
    {
        uint32_t major = 0, minor = 0;
        EXPECT_EQ(ParseGLVersion(c.m_pszVersion, &major, &minor), c.m_bParsed) << c.m_pszVersion;
        if (c.m_bParsed)
        {
            EXPECT_EQ(major, c.m_nMajor) << c.m_pszVersion;
            EXPECT_EQ(minor, c.m_nMinor) << c.m_pszVersion;
        }
    }
    EXPECT_FALSE(ParseGLVersion(nullptr, nullptr, nullptr));
}

TEST(OpenGLVersion, AttachSetsTheFlagsFromTheStrings)
{
    struct SCase
    {
        const char* m_pszVersion;
        const char* m_pszExtensions;
        uint8_t m_bGL14, m_bMultitexture;
    };
    const SCase cases[] = {
        {"2.1.2 vendor", "GL_EXT_a GL_ARB_multitexture", 1, 1},
        {"1.4 vendor", "", 1, 0},
        {"1.3.1", "GL_ARB_multitexture", 0, 1},
        {"-1.0", "", 1, 0}, // compared unsigned, as the renderer always has
        {"junk", "", 0, 0},
    };
    for (const SCase& c : cases)
    {
        C3DMath math;
        auto si = MakeSharedInfos(640, 480, &math);
        CGLRecorder gl;
        gl.m_strVersion = c.m_pszVersion;
        gl.m_strExtensions = c.m_pszExtensions;
        gl.m_nMaxTextureSize = 4096;
        C3DEngineOpenGL renderer(si.get());
        ASSERT_EQ(renderer.Attach(gl.Functions()), eOK);
        EXPECT_EQ(renderer.GetData()->m_bGL14, c.m_bGL14) << c.m_pszVersion;
        EXPECT_EQ(renderer.GetData()->m_bMultitexture, c.m_bMultitexture) << c.m_pszExtensions;
        EXPECT_EQ(si->m_dwMaxTextureWidth, 4096u);
        EXPECT_EQ(si->m_dwTextureWidthLimit, 4096u);
        EXPECT_EQ(si->m_dwTextureHeightLimit, 4096u);
        // The fixed states.
        EXPECT_TRUE(gl.Has("Fogi", {GL_FOG_MODE, GL_LINEAR}));
        EXPECT_TRUE(gl.Has("Hint", {GL_FOG_HINT, GL_NICEST}));
        EXPECT_TRUE(gl.Has("ShadeModel", {GL_SMOOTH}));
        EXPECT_TRUE(gl.Has("Hint", {GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST}));
        EXPECT_TRUE(gl.Has("Enable", {GL_POINT_SMOOTH}));
        EXPECT_TRUE(gl.Has("TexEnvf", {GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, 1.0}));
        renderer.Unload();
    }
}

TEST(OpenGLPointSprites, OnlyAnImplementationOfVersionOnePointFourGetsThem)
{
    for (const char* version : {"1.3.1", "1.4 vendor"})
    {
        C3DMath math;
        auto si = MakeSharedInfos(640, 480, &math);
        si->m_fPointSpriteMin = 1.0f;
        si->m_fPointSpriteMax = 64.0f;
        si->m_fPointSpriteAtten[2] = 0.5f;
        CGLRecorder gl;
        gl.m_strVersion = version;
        C3DEngineOpenGL renderer(si.get());
        ASSERT_EQ(renderer.Attach(gl.Functions()), eOK);
        gl.Clear();
        EXPECT_EQ(renderer.PointSpriteInit(), eOK);
        if (renderer.GetData()->m_bGL14)
        {
            EXPECT_TRUE(gl.Has("PointParameterfv", {GL_POINT_DISTANCE_ATTENUATION, 1.0, 0.0, 0.5}));
            EXPECT_TRUE(gl.Has("PointParameterf", {GL_POINT_SIZE_MAX, 64.0}));
            EXPECT_TRUE(gl.Has("PointParameterf", {GL_POINT_SIZE_MIN, 1.0}));
        }
        else
            EXPECT_TRUE(gl.m_Calls.empty()) << version;
        renderer.Unload();
    }
}

TEST(OpenGLLights, DirectionalAndPointLights)
{
    CRecordedRenderer r;
    SLightInfos& light = r.m_pSharedInfos->m_Lights[0];
    light.m_dwType = 0;
    light.m_fPosX = 0.0f;
    light.m_fPosY = 0.0f;
    light.m_fPosZ = -5000.0f;
    light.m_fDiffuse = 2.0f;
    EXPECT_EQ(r->SetLight(0), eOK);
    EXPECT_TRUE(r.m_GL.Has("Enable", {GL_LIGHT0}));
    EXPECT_TRUE(r.m_GL.Has("Lightfv", {GL_LIGHT0, GL_POSITION, 0.0, 0.0, -1.0, 0.0}));
    EXPECT_TRUE(r.m_GL.Has("Lightfv", {GL_LIGHT0, GL_DIFFUSE, 2.0, 2.0, 2.0, 1.0}));
    EXPECT_TRUE(r.m_GL.Has("Materialf", {GL_FRONT_AND_BACK, GL_SHININESS, 25.0}));
    EXPECT_TRUE(r.m_GL.Has("Materialfv", {GL_FRONT_AND_BACK, GL_EMISSION, 0.0, 0.0, 0.0, 1.0}));
    EXPECT_TRUE(r.m_GL.Has("Lightf", {GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1.0}));
    // The direction is written back into the record.
    EXPECT_FLOAT_EQ(light.m_fExtra[2], -1.0f);

    r.m_GL.Clear();
    light.m_dwType = 1;
    light.m_fPosX = 3.0f;
    EXPECT_EQ(r->SetLight(0), eOK);
    EXPECT_TRUE(r.m_GL.Has("Lightfv", {GL_LIGHT0, GL_POSITION, 3.0, 0.0, -5000.0, 1.0}));
    EXPECT_FLOAT_EQ(light.m_fExtra[0], 0.0f);
    EXPECT_FLOAT_EQ(light.m_fExtra[2], 0.0f);

    r.m_GL.Clear();
    r.m_pSharedInfos->m_Lights[1].m_bEnabled = 0;
    EXPECT_EQ(r->SetLight(1), eOK);
    ASSERT_EQ(r.m_GL.m_Calls.size(), 1u);
    EXPECT_TRUE(r.m_GL.Has("Disable", {GL_LIGHT1}));

    // The light table has two records.
    r.m_GL.Clear();
    EXPECT_EQ(r->SetLight(2), eFAILED);
    EXPECT_TRUE(r.m_GL.m_Calls.empty());
}

TEST(OpenGLClear, TheDefaultClearColourAndTheFrame)
{
    CRecordedRenderer r;
    // The code default: alpha 0, red, green and blue 150.
    r.m_pSharedInfos->m_dwClearColor = 0x00969696;
    r->Clear();
    const auto clears = r.m_GL.Named("ClearColor");
    ASSERT_EQ(clears.size(), 1u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(clears[0].m_Args[i], 0.588, 0.0005);
    EXPECT_EQ(clears[0].m_Args[3], 0.0);
    EXPECT_TRUE(r.m_GL.Has("Clear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}));
    EXPECT_TRUE(r.m_GL.Has("DepthFunc", {GL_LESS}));

    // A frame: clear, the view matrix on the model-view stack, the perspective projection, fog and two lights.
    r.m_GL.Clear();
    r.m_pSharedInfos->m_matViewInverse[12] = 7.0f;
    EXPECT_EQ(r->BeginScene(), eOK);
    const size_t view = r.m_GL.Find("LoadMatrixf");
    ASSERT_NE(view, std::string::npos);
    EXPECT_EQ(r.m_GL.m_Calls[view - 1].m_Args, std::vector<double>{GL_MODELVIEW});
    EXPECT_EQ(r.m_GL.m_Calls[view].m_Args[12], 7.0);
    EXPECT_TRUE(r.m_GL.Has("MatrixMode", {GL_PROJECTION}));
    EXPECT_EQ(r.m_GL.Count("Fogfv"), 1u);
    EXPECT_TRUE(r.m_GL.Has("Enable", {GL_LIGHT0}));
    EXPECT_TRUE(r.m_GL.Has("Disable", {GL_LIGHT1}));
    EXPECT_EQ(r->EndScene(), eOK); // no device context: the swap has nothing to show
}

TEST(OpenGLFog, ColourRangeAndDensity)
{
    CRecordedRenderer r;
    r.m_pSharedInfos->m_Fog.m_dwColor = 0x80FF0000;
    EXPECT_EQ(r->FogingInit(), eOK);
    const auto fog = r.m_GL.Named("Fogfv");
    ASSERT_EQ(fog.size(), 1u);
    EXPECT_EQ(fog[0].m_Args[0], GL_FOG_COLOR);
    EXPECT_NEAR(fog[0].m_Args[1], 1.0, 1e-6);
    EXPECT_EQ(fog[0].m_Args[2], 0.0);
    EXPECT_NEAR(fog[0].m_Args[4], 128 * 0.003921569, 1e-6);
    EXPECT_TRUE(r.m_GL.Has("Fogf", {GL_FOG_START, 1000.0}));
    EXPECT_TRUE(r.m_GL.Has("Fogf", {GL_FOG_END, 2000.0}));
    EXPECT_TRUE(r.m_GL.Has("Fogf", {GL_FOG_DENSITY, 1.0}));
}

TEST(OpenGLCamera, ProjectionsViewportAndScissor)
{
    CRecordedRenderer r;
    C3DCamera* camera = r->GetCamera();
    camera->ApplyProjection();
    camera->ApplyView();
    const auto loads = r.m_GL.Named("LoadMatrixf");
    ASSERT_EQ(loads.size(), 2u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(loads[0].m_Args[i], r.m_pSharedInfos->m_matProjection[i]);
        EXPECT_EQ(loads[1].m_Args[i], r.m_pSharedInfos->m_matScreenProjection[i]);
    }
    EXPECT_EQ(r.m_GL.Count("MatrixMode"), 2u);

    r.m_GL.Clear();
    EXPECT_EQ(camera->SetScissor(10, 20, 100, 50), eOK);
    EXPECT_TRUE(r.m_GL.Has("Scissor", {10, 698, 100, 50}));
    EXPECT_TRUE(r.m_GL.Has("Enable", {GL_SCISSOR_TEST}));
    EXPECT_EQ(camera->ClearScissor(), eOK);
    EXPECT_TRUE(r.m_GL.Has("Disable", {GL_SCISSOR_TEST}));
    EXPECT_EQ(camera->SetViewport(1, 2, 300, 400), eOK);
    EXPECT_TRUE(r.m_GL.Has("Viewport", {1, 2, 300, 400}));
    // Far outside the screen the rectangle's bottom row is clamped, never overflowed.
    r.m_GL.Clear();
    camera->SetScissor(0, INT32_MIN, 10, 10);
    EXPECT_TRUE(r.m_GL.Has("Scissor", {0, double(INT32_MAX)}));
    EXPECT_EQ(camera->ApplyGammaRamp(), eOK);
}

TEST(OpenGLModules, RegisterRenderGLOffersRendererFour)
{
    C3DMath math;
    auto si = MakeSharedInfos(640, 480, &math);
    RegisterRenderGL(si.get());
    ASSERT_EQ(ValidPlatform(4, 0, 0, 0, si.get()), eOK);
    const SModuleSelection& selection = si->m_Modules[MODULE_3D];
    ASSERT_NE(selection.m_pDescriptor, nullptr);
    EXPECT_EQ(selection.m_pDescriptor->m_dwId, 4u);
    CEngineObject* module = selection.m_pfCreate(si.get());
    ASSERT_NE(dynamic_cast<C3DEngineOpenGL*>(module), nullptr);
    EXPECT_EQ(si->m_pRendererData, static_cast<C3DEngineOpenGL*>(module)->GetData());
    selection.m_pfDestroy(module);
    EXPECT_EQ(si->m_pRendererData, nullptr);
}
