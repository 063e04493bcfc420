// Textures, shaders and stencil shadows on the call recorder: the upload and filter tables, Apply, the frame
// copy's sizes, the shader's loaders and samplers, and the empty shadow item.
#include "OpenGLTestSupport.h"

#include "engine/3d/3DShader.h"
#include "engine/3d/3DStencilShadow.h"
#include "engine/3d/3DTexture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

TEST(OpenGLTextures, UploadFormatsByDepth)
{
    struct SCase
    {
        uint8_t m_nBits;
        uint32_t m_dwFlags;
        double m_dInternal, m_dFormat; // 0: refused
    };
    const SCase cases[] = {
        {8, 0x40, GL_ALPHA8, GL_ALPHA}, {8, 0x0, 1, GL_LUMINANCE}, {16, 0x40, 2, GL_LUMINANCE_ALPHA},
        {24, 0x52, 3, GL_RGB},          {32, 0x52, 4, GL_RGBA},    {12, 0x52, 0, 0},
    };
    const uint8_t pixels[2 * 2 * 4] = {};
    for (const SCase& c : cases)
    {
        CRecordedRenderer r;
        C3DTexture* texture = r->CreateTexture(0, c.m_dwFlags);
        r.m_GL.Clear();
        const RESULT result = texture->CreateFromPixels(2, 2, c.m_nBits, pixels, u"t.png");
        if (c.m_dInternal == 0)
        {
            EXPECT_EQ(result, eFAILED);
            EXPECT_TRUE(r.m_GL.m_Calls.empty());
            EXPECT_FALSE(texture->IsCreated());
        }
        else
        {
            EXPECT_EQ(result, eOK) << int(c.m_nBits);
            const auto builds = r.m_GL.Named("Build2DMipmaps");
            ASSERT_EQ(builds.size(), 1u);
            EXPECT_EQ(builds[0].m_Args,
                      (std::vector<double>{GL_TEXTURE_2D, c.m_dInternal, 2, 2, c.m_dFormat, GL_UNSIGNED_BYTE}));
            EXPECT_EQ(builds[0].m_Pointers[0], pixels) << "rows go as the picture keeps them";
            // Rows of pictures are packed, whatever their length.
            const size_t align = r.m_GL.Find("PixelStorei");
            ASSERT_NE(align, std::string::npos);
            EXPECT_EQ(r.m_GL.m_Calls[align].m_Args, (std::vector<double>{GL_UNPACK_ALIGNMENT, 1}));
            EXPECT_LT(align, r.m_GL.Find("Build2DMipmaps"));
            EXPECT_EQ(texture->GetBitsPerPixel(), c.m_nBits);
            ASSERT_NE(texture->GetName(), nullptr);
        }
        EXPECT_EQ(r->DeleteTexture(texture), eOK);
    }
}

TEST(OpenGLTextures, FiltersAndWrapFromTheFlags)
{
    struct SCase
    {
        uint32_t m_dwKind, m_dwFlags;
        GLenum m_nMin, m_nMag, m_nWrapS, m_nWrapT;
    };
    const SCase cases[] = {
        {0, 0x52, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {0x2, 0x64, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE},
        {0x4, 0x9, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_REPEAT},
        {0x6, 0x404, GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT},
        {0, 0x7, GL_NEAREST, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {0, 0x6, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {0, 0x0, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
    };
    const uint8_t pixels[4] = {};
    for (const SCase& c : cases)
    {
        CRecordedRenderer r;
        C3DTexture* texture = r->CreateTexture(c.m_dwKind, c.m_dwFlags);
        r.m_GL.Clear();
        ASSERT_EQ(texture->CreateFromPixels(1, 1, 32, pixels, nullptr), eOK);
        EXPECT_TRUE(r.m_GL.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, double(c.m_nMin)}))
            << std::hex << c.m_dwFlags;
        EXPECT_TRUE(r.m_GL.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, double(c.m_nMag)}));
        EXPECT_TRUE(r.m_GL.Has("TexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, double(c.m_nWrapS)}));
        EXPECT_TRUE(r.m_GL.Has("TexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, double(c.m_nWrapT)}));
        EXPECT_EQ(r->DeleteTexture(texture), eOK);
    }
}

TEST(OpenGLTextures, RefusedUploadsLeaveNoTexture)
{
    CRecordedRenderer r;
    const uint8_t pixels[4] = {};
    C3DTexture* texture = r->CreateTexture(0, 0x52);
    r.m_GL.m_nMipmapResult = GLU_INVALID_VALUE;
    EXPECT_EQ(texture->CreateFromPixels(1, 1, 32, pixels, nullptr), eFAILED);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_TRUE(r.m_GL.Has("DeleteTextures", {1}));
    r.m_GL.m_nMipmapResult = 0;
    r.m_GL.m_nNextTexture = 0; // glGenTextures names nothing
    EXPECT_EQ(texture->CreateFromPixels(1, 1, 32, pixels, nullptr), eFAILED);
    EXPECT_EQ(texture->CreateFromPixels(1, 1, 32, nullptr, nullptr), eFAILED);
    EXPECT_EQ(r->DeleteTexture(texture), eOK);
}

TEST(OpenGLTextures, ApplyBlendingAndEnvironments)
{
    struct SCase
    {
        uint32_t m_dwTextureFlags, m_dwRenderFlags;
        bool m_bBlend;
        GLenum m_nDestination, m_nMode;
    };
    const SCase cases[] = {
        {0x52, 0x8, true, GL_ONE_MINUS_SRC_ALPHA, GL_MODULATE},
        {0x52, 0x0, false, GL_ONE_MINUS_SRC_ALPHA, GL_MODULATE},
        {0x12, 0x8, false, GL_ONE_MINUS_SRC_ALPHA, GL_MODULATE},
        {0xC0, 0x8, true, GL_ONE, GL_MODULATE},
        {0x140, 0x8, true, GL_ONE_MINUS_SRC_ALPHA, GL_REPLACE},
        {0x240, 0x8, true, GL_ONE_MINUS_SRC_ALPHA, GL_COMBINE_ARB},
    };
    for (const SCase& c : cases)
    {
        CRecordedRenderer r;
        r->GetData()->m_bMultitexture = 1;
        C3DTexture* texture = r->CreateTexture(0, c.m_dwTextureFlags);
        r.m_GL.Clear();
        texture->Apply(c.m_dwRenderFlags, 1);
        EXPECT_TRUE(r.m_GL.Has(c.m_bBlend ? "Enable" : "Disable", {GL_BLEND})) << std::hex << c.m_dwTextureFlags;
        EXPECT_TRUE(r.m_GL.Has(c.m_bBlend ? "Enable" : "Disable", {GL_ALPHA_TEST}));
        EXPECT_TRUE(r.m_GL.Has("BlendFunc", {GL_SRC_ALPHA, double(c.m_nDestination)}));
        EXPECT_TRUE(r.m_GL.Has("ActiveTextureARB", {GL_TEXTURE1_ARB}));
        EXPECT_TRUE(r.m_GL.Has("TexEnvi", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, double(c.m_nMode)}));
        EXPECT_TRUE(r.m_GL.Has("Disable", {GL_TEXTURE_GEN_Q}));
        EXPECT_EQ(r.m_GL.Has("TexEnvi", {GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB}),
                  c.m_nMode == GL_COMBINE_ARB);
        EXPECT_EQ(r->DeleteTexture(texture), eOK);
    }
    // The shared alpha switch off: never blended.
    CRecordedRenderer r;
    r.m_pSharedInfos->m_AlphaBlending.m_bCurrent = 0;
    r->GetData()->m_bMultitexture = 0;
    C3DTexture* texture = r->CreateTexture(0, 0x52);
    r.m_GL.Clear();
    texture->Apply(0x8, 0);
    EXPECT_TRUE(r.m_GL.Has("Disable", {GL_BLEND}));
    EXPECT_EQ(r.m_GL.Count("ActiveTextureARB"), 0u) << "without multitexture";
    EXPECT_EQ(r->DeleteTexture(texture), eOK);
}

TEST(OpenGLTextures, ProjectedModeGivesTheMatrixBack)
{
    CRecordedRenderer r;
    C3DTexture* texture = r->CreateTexture(0, 0x400);
    r.m_GL.Clear();
    texture->Apply(0, 0);
    EXPECT_EQ(r.m_GL.Count("PushMatrix"), 1u);
    EXPECT_EQ(r.m_GL.Count("PopMatrix"), 1u);
    EXPECT_EQ(r.m_GL.Count("TexGenfv"), 4u);
    EXPECT_TRUE(r.m_GL.Has("TexGenfv", {GL_S, GL_EYE_PLANE, -0.9783f, -0.4678f, -0.7288f, 1603.1221f}));
    EXPECT_TRUE(r.m_GL.Has("Enable", {GL_TEXTURE_GEN_Q}));
    EXPECT_TRUE(r.m_GL.Has("LookAt", {0, 0, -5000, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(r->DeleteTexture(texture), eOK);
}

TEST(OpenGLTextures, CopyFromBackBufferSizes)
{
    struct SCase
    {
        uint32_t m_dwOrientation;
        uint8_t m_bUpdate, m_bScreen, m_bGrey;
        double m_dWidth, m_dHeight;
    };
    const SCase cases[] = {
        {1, 0, 1, 0, 1024, 512}, {2, 0, 1, 1, 1024, 512}, {3, 0, 1, 0, 512, 1024},
        {4, 1, 1, 0, 512, 1024}, {1, 0, 0, 0, 128, 64},   {1, 1, 0, 0, 128, 64},
    };
    const uint8_t pixels[100 * 60 * 4] = {};
    for (const SCase& c : cases)
    {
        CRecordedRenderer r(640, 480);
        r.m_pSharedInfos->m_dwOrientation = c.m_dwOrientation;
        C3DTexture* texture = r->CreateTexture(0, 0x52);
        ASSERT_EQ(texture->CreateFromPixels(100, 60, 32, pixels, nullptr), eOK);
        r.m_GL.Clear();
        EXPECT_EQ(texture->CopyFromBackBuffer(c.m_bUpdate, c.m_bScreen, c.m_bGrey, 0), eOK);
        EXPECT_TRUE(r.m_GL.Has("Enable", {GL_TEXTURE_2D}));
        if (c.m_bUpdate)
        {
            EXPECT_TRUE(r.m_GL.Has("CopyTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 0, 0, c.m_dWidth, c.m_dHeight}));
        }
        else
        {
            EXPECT_TRUE(r.m_GL.Has("CopyTexImage2D", {GL_TEXTURE_2D, 0, double(c.m_bGrey ? GL_LUMINANCE : GL_RGB), 0, 0,
                                                      c.m_dWidth, c.m_dHeight, 0}))
                << c.m_dwOrientation;
        }
        // The texture keeps its own size and depth.
        EXPECT_EQ(texture->GetWidth(), 100);
        EXPECT_EQ(texture->GetBitsPerPixel(), 32);
        EXPECT_EQ(r->DeleteTexture(texture), eOK);
    }
}

TEST(OpenGLShaders, ApplyBindsTheThreeSamplers)
{
    CRecordedRenderer r;
    r->GetData()->m_bMultitexture = 1;
    C3DShader* shader = r->CreateShader(0, 0);
    C3DTexture* texture = r->CreateTexture(0, 0x52);
    const char source[] = "uniform sampler2D Texture0; void main() {}";
    ASSERT_EQ(shader->MakeFromAddress(source, sizeof source - 1, u"dir\\blur.fp"), eOK);
    EXPECT_EQ(r.m_GL.m_strSource, source);
    EXPECT_EQ(std::u16string(shader->GetName()), u"blur.fp");
    r.m_GL.Clear();
    shader->Apply(texture, nullptr, nullptr);
    EXPECT_EQ(r.m_GL.Count("UseProgramObjectARB"), 1u);
    EXPECT_TRUE(r.m_GL.Has("ActiveTextureARB", {GL_TEXTURE0_ARB}));
    EXPECT_EQ(r.m_GL.Count("BindTexture"), 1u);
    EXPECT_EQ(r.m_GL.m_Uniforms, (std::vector<std::string>{"Texture0", "Texture1", "Texture2"}));
    const auto uniforms = r.m_GL.Named("Uniform1iARB");
    ASSERT_EQ(uniforms.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(uniforms[i].m_Args[1], i);
    // The capture copies the screen into the texture.
    r.m_GL.Clear();
    EXPECT_EQ(shader->CaptureTexture(texture, 0), eOK);
    EXPECT_EQ(r.m_GL.Count("CopyTexImage2D"), 1u);
    r.m_GL.Clear();
    shader->Unapply();
    EXPECT_TRUE(r.m_GL.Has("UseProgramObjectARB", {0}));
    r.m_GL.Clear();
    EXPECT_EQ(r->DeleteShader(shader), eOK);
    EXPECT_EQ(r.m_GL.Count("DetachObjectARB"), 1u);
    EXPECT_EQ(r.m_GL.Count("DeleteObjectARB"), 2u);
    EXPECT_EQ(r->DeleteTexture(texture), eOK);
}

TEST(OpenGLShaders, FailuresOfTheLoaders)
{
    CRecordedRenderer r;
    C3DShader* shader = r->CreateShader(0, 0);
    const char source[] = "void main() {}";

    r.m_GL.m_nCompileStatus = 0;
    r.m_GL.m_strInfoLog = "0:1(1): error: syntax error";
    EXPECT_EQ(shader->MakeFromAddress(source, sizeof source - 1, u"a.fp"), eFAILED);
    r.m_GL.Clear();
    shader->Apply(nullptr, nullptr, nullptr);
    EXPECT_TRUE(r.m_GL.m_Calls.empty()) << "a shader that did not compile is never used";

    r.m_GL.m_nCompileStatus = 1;
    r.m_GL.m_nLinkStatus = 0;
    EXPECT_EQ(shader->MakeFromAddress(source, sizeof source - 1, u"a.fp"), eFAILED);

    r.m_GL.m_nLinkStatus = 1;
    r.m_GL.m_nNextObject = 0;
    EXPECT_EQ(shader->MakeFromAddress(source, sizeof source - 1, u"a.fp"), eNO_DEVICE);
    EXPECT_EQ(r.m_pSharedInfos->m_LastResult, eNO_DEVICE);
    r.m_GL.m_nNextObject = 10;

    EXPECT_EQ(shader->LoadFromFile(u"/nonexistent/x.fp"), eFILE_NOT_FOUND);
    EXPECT_EQ(r.m_pSharedInfos->m_LastResult, eFILE_NOT_FOUND);
    EXPECT_EQ(r->DeleteShader(shader), eOK);
}

TEST(OpenGLShaders, LoadFromFileReadsTheWholeFileFromItsStart)
{
    char path[] = "/tmp/grim_shader_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = "uniform sampler2D Texture0;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
    char16_t wide[64] = {};
    for (size_t i = 0; path[i]; ++i)
        wide[i] = char16_t(path[i]);

    CRecordedRenderer r;
    C3DShader* shader = r->CreateShader(0, 0);
    EXPECT_EQ(shader->LoadFromFile(wide), eOK);
    EXPECT_EQ(r.m_GL.m_strSource, text);
    EXPECT_EQ(r->DeleteShader(shader), eOK);
    std::remove(path);
}

TEST(OpenGLShadows, AnItemWithoutSideTrianglesDrawsNothing)
{
    CRecordedRenderer r;
    C3DStencilShadow* shadow = r->CreateStencilShadow(2, 0x80000000);
    ASSERT_NE(shadow, nullptr);
    r.m_GL.Clear();
    shadow->Render(0);
    shadow->Render(7);
    EXPECT_TRUE(r.m_GL.m_Calls.empty());
    EXPECT_EQ(r->DeleteStencilShadow(shadow), eOK);
}
