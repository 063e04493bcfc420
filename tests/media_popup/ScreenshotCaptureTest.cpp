// The screenshot on the real renderers: a frame of four coloured quarters is captured, and the capture drawn
// over a cleared frame gives the same quarters in the same places (nothing flipped or mirrored), on the
// Direct3D 8.1 renderer's software device and on the OpenGL renderer (Mesa under SDL's offscreen driver).
#include "tests/media_popup/MediaPopupSupport.h"
#include "tests/support/ScreenQuad.h"
#include "tests/support/TestRenderers.h"

#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace
{
constexpr uint16_t kWidth = 64, kHeight = 48;
constexpr uint32_t kQuadFlags = 0x400 | 0x800 | 0x8 | 0x20000; // states, stage 0, alpha, colour factor
constexpr uint32_t kPointFiltered = 0x1 | 0x8;
constexpr uint32_t kClearColor = 0xFF000000;

// Top-left, top-right, bottom-left, bottom-right.
constexpr uint32_t kQuarters[4] = {0xFFE02010, 0xFF10E020, 0xFF2010E0, 0xFFE0E0E0};

int ChannelDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

// A world around a test renderer, so the screenshot finds its renderer and the renderer's descriptor.
class CRendererWorld
{
  public:
    CRendererWorld(CTestRenderer& renderer, size_t descriptor) : m_pInfos(renderer.SharedInfos())
    {
        m_World.m_p3DEngine = renderer.Engine();
        m_pInfos->m_pWorld = &m_World;
        m_pInfos->m_Modules[MODULE_3D].m_pDescriptor = &g_RendererDescriptors[descriptor];
        m_pInfos->m_dwClearColor = kClearColor;
    }
    ~CRendererWorld()
    {
        m_pInfos->m_pWorld = nullptr;
        m_World.m_p3DEngine = nullptr;
    }
    SSharedInfos* m_pInfos;
    CBareManagedWorld m_World;
};

// Draws the four quarters of a width x height screen, each its own flat texture on a screen quad.
void DrawQuarters(C3DEngine* engine, uint16_t width, uint16_t height)
{
    const float w = width / 2.0f, h = height / 2.0f;
    for (int q = 0; q < 4; ++q)
    {
        C3DTexture* texture = engine->CreateTexture(0, kPointFiltered);
        ASSERT_NE(texture, nullptr);
        const uint32_t argb = kQuarters[q];
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 16; ++i)
            rgba.insert(rgba.end(), {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)});
        ASSERT_EQ(texture->CreateFromPixels(4, 4, 32, rgba.data(), nullptr), eOK);
        const float x = (q % 2) * w, y = (q / 2) * h;
        C3DObject* quad = MakeScreenQuad(engine, kQuadFlags, x, y, w, h);
        ASSERT_NE(quad, nullptr);
        quad->SetTexture(texture, 0);
        quad->SetColor(0xFFFFFFFF);
        quad->Render();
        engine->DeleteObject(quad);
        engine->DeleteTexture(texture);
    }
}

// The centre of each quarter has its colour.
void ExpectQuarters(const SFrame& frame, const char* what)
{
    const int w = frame.m_nWidth, h = frame.m_nHeight;
    const int probes[4][2] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (int q = 0; q < 4; ++q)
        EXPECT_LE(ChannelDistance(frame.At(probes[q][0], probes[q][1]), kQuarters[q]), 4)
            << what << ": quarter " << q << " at " << probes[q][0] << "," << probes[q][1] << " is " << std::hex
            << (frame.At(probes[q][0], probes[q][1]) & 0xFFFFFF) << " instead of " << (kQuarters[q] & 0xFFFFFF);
}

// Draws the quarters, captures them, then draws the capture alone over a cleared frame; the frames read.
std::pair<SFrame, SFrame> CaptureAndReplay(CTestRenderer& renderer, CScreenshot& screenshot,
                                           const std::function<void()>& beforeCapture = {})
{
    C3DEngine* engine = renderer.Engine();
    SSharedInfos* infos = renderer.SharedInfos();
    EXPECT_EQ(engine->BeginScene(), eOK);
    DrawQuarters(engine, infos->m_wVirtualWidth, infos->m_wVirtualHeight);
    const SFrame drawn = renderer.ReadFrame();
    if (beforeCapture)
        beforeCapture();
    EXPECT_EQ(screenshot.Capture(0, 1, 0, 0), eOK);
    engine->EndScene();

    EXPECT_EQ(engine->BeginScene(), eOK);
    const SFrame cleared = renderer.ReadFrame();
    EXPECT_LE(ChannelDistance(cleared.At(cleared.m_nWidth / 4, cleared.m_nHeight / 4), kClearColor), 1);
    EXPECT_EQ(screenshot.SetAlpha(255), eOK);
    const SFrame replayed = renderer.ReadFrame();
    engine->EndScene();
    return {drawn, replayed};
}

struct SRendererCase
{
    const char* m_szName;
    std::unique_ptr<CTestRenderer> (*m_pfMake)(uint16_t, uint16_t);
    size_t m_nDescriptor;
};
const SRendererCase kRenderers[] = {
    {"Direct3D", MakeDirect3DTestRenderer, 2},
    {"OpenGL", MakeOpenGLTestRenderer, 4},
};

// One renderer per case, so each runs in a process of its own.
class ScreenshotCaptureOn : public ::testing::TestWithParam<SRendererCase>
{
};

TEST_P(ScreenshotCaptureOn, CapturedPictureComesBackTheRightWayRound)
{
    const SRendererCase& r = GetParam();
    std::unique_ptr<CTestRenderer> renderer = r.m_pfMake(kWidth, kHeight);
    ASSERT_NE(renderer, nullptr);
    CRendererWorld world(*renderer, r.m_nDescriptor);
    CScreenshot screenshot(renderer->SharedInfos());
    ASSERT_EQ(screenshot.Load(0x2422), eOK);
    // OpenGL keeps the capture in the lower part of a power-of-two texture.
    EXPECT_EQ(screenshot.m_pTexture->GetWidth(), kWidth);
    EXPECT_EQ(screenshot.m_pTexture->GetHeight(), r.m_nDescriptor == 4 ? 64 : kHeight);
    const auto [drawn, replayed] = CaptureAndReplay(*renderer, screenshot);
    ExpectQuarters(drawn, "drawn");
    ExpectQuarters(replayed, "captured");
    screenshot.Unload();
}

INSTANTIATE_TEST_SUITE_P(Renderers, ScreenshotCaptureOn, ::testing::ValuesIn(kRenderers),
                         [](const ::testing::TestParamInfo<SRendererCase>& info) {
                             return std::string(info.param.m_szName);
                         });

TEST(ScreenshotCapture, SizeChangeMakesTheTextureAnewForTheNewBackBuffer)
{
    std::unique_ptr<CTestRenderer> renderer = MakeDirect3DTestRenderer(kWidth, kHeight);
    ASSERT_NE(renderer, nullptr);
    CRendererWorld world(*renderer, 2);
    CScreenshot screenshot(renderer->SharedInfos());
    ASSERT_EQ(screenshot.Load(0), eOK);
    EXPECT_EQ(screenshot.m_pTexture->GetWidth(), kWidth);

    // The window became 32 x 24: the device is reset on it and the world records the new real size.
    SSharedInfos* infos = renderer->SharedInfos();
    ASSERT_EQ(renderer->Engine()->ReleaseDeviceObjects(1), eOK);
    ASSERT_EQ(renderer->Engine()->SetDisplayMode(static_cast<HWND>(infos->m_hWnd), 32, 24, 0, 32, 1), eOK);
    infos->m_wRealWidth = 32;
    infos->m_wRealHeight = 24;
    SetUpCamera(renderer->Engine(), infos);
    const auto [drawn, replayed] = CaptureAndReplay(*renderer, screenshot);
    EXPECT_NE(screenshot.m_pTexture, nullptr);
    EXPECT_EQ(screenshot.m_pTexture->GetWidth(), 32);
    EXPECT_EQ(screenshot.m_pTexture->GetHeight(), 24);
    EXPECT_EQ(drawn.m_nWidth, 32);
    ExpectQuarters(drawn, "drawn");
    ExpectQuarters(replayed, "captured");
    screenshot.Unload();
}
} // namespace
