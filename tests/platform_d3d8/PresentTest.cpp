#include "D3D8TestUtil.h"

#include "platform/d3d8/FramePacer.h"
#include "platform/d3d8/Presenter.h"

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
using Presenting = DeviceTest;

// Leak checking off while SDL sets a window up (its driver libraries keep allocations to the end).
struct SdlAllocationsIgnored
{
    SdlAllocationsIgnored()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~SdlAllocationsIgnored()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
};

const HWND kWindow = reinterpret_cast<HWND>(0x5150);

// A 4 x 2 back buffer: red on the left half, blue on the right.
void DrawHalves(DeviceTest* t, IDirect3DDevice8* d)
{
    (void)t;
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    D3DRECT right{2, 0, 4, 2};
    d->Clear(1, &right, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
}

// Presenting into hidden windows of SDL's offscreen driver, drawn by its software renderer.
class SdlPresenting : public Presenting
{
  protected:
    void SetUp() override
    {
        Presenting::SetUp();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "no SDL video: " << SDL_GetError();
        m_bVideo = true;
    }
    void TearDown() override
    {
        if (m_device)
            m_device->Release();
        m_device = nullptr;
        if (SDL_Window* window = m_nWindowId ? SDL_GetWindowFromID(m_nWindowId) : nullptr)
            SDL_DestroyWindow(window);
        if (m_bVideo)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        Presenting::TearDown();
    }
    // A hidden window, destroyed after the test unless the test destroys it first.
    SDL_Window* MakeWindow(int width, int height, uint32_t flags = 0)
    {
        SDL_Window* window = SDL_CreateWindow("present", 0, 0, width, height, SDL_WINDOW_HIDDEN | flags);
        EXPECT_NE(window, nullptr) << SDL_GetError();
        m_nWindowId = window ? SDL_GetWindowID(window) : 0;
        return window;
    }

    // The offscreen driver's window framebuffers keep a few allocations of their own to the end.
    SdlAllocationsIgnored m_ignored;
    bool m_bVideo = false;
    uint32_t m_nWindowId = 0;
};
} // namespace

TEST_F(Presenting, WithoutAWindowTheFrameStaysInMemory)
{
    MakeDevice(4, 2);
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    EXPECT_FALSE(d3d8_test::ReadPresentedFrame(m_device, &frame, &w, &h));
    DrawHalves(this, m_device);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_TRUE(d3d8_test::ReadPresentedFrame(m_device, &frame, &w, &h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(frame[0], 0xFFFF0000u);
    EXPECT_EQ(frame[3], 0xFF0000FFu);
    EXPECT_FALSE(d3d8_test::LastPresentWaitedForVsync(m_device));
    // Rendering the next frame does not change the one shown.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    ASSERT_TRUE(d3d8_test::ReadPresentedFrame(m_device, &frame, &w, &h));
    EXPECT_EQ(frame[0], 0xFFFF0000u);
    RECT r{0, 0, 1, 1};
    EXPECT_EQ(m_device->Present(&r, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    d3d8_test::QueuePresentResult(D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(Presenting, StretchesEachAxisToTheClientArea)
{
    // A window of 8 x 6 client pixels shows the 4 x 2 frame stretched 2 x 3 without bars.
    d3d8_test::SetFakeWindow(kWindow, {nullptr, 8, 6, 8, 6, 0, 0, 8, 6});
    D3DPRESENT_PARAMETERS pp = WindowedParameters(4, 2, kWindow);
    MakeDevice(4, 2, &pp);
    DrawHalves(this, m_device);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    ASSERT_TRUE(d3d8_test::ReadPresentedFrame(m_device, &frame, &w, &h));
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 6);
    for (int y = 0; y < 6; ++y)
    {
        // Columns 0..2 sample source x <= 0.75 (red), 5..7 x >= 2.25 (blue); 3 and 4 blend across the edge.
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(frame[y * 8 + x], 0xFFFF0000u) << x << "," << y;
        for (int x = 5; x < 8; ++x)
            EXPECT_EQ(frame[y * 8 + x], 0xFF0000FFu) << x << "," << y;
        EXPECT_EQ(frame[y * 8 + 3], 0xFFBF0040u) << y;
    }
}

TEST_F(Presenting, EmulatedModesSitBetweenBlackBars)
{
    // A 4 x 2 mode on a 16 x 4 screen: the window layer fits it as 8 x 4 at x = 4.
    SWindowPresentInfo info{nullptr, 4, 2, 16, 4, 0, 0, 0, 0};
    FitClientToOutput(4, 2, 16, 4, &info.m_nDestX, &info.m_nDestY, &info.m_nDestWidth, &info.m_nDestHeight);
    ASSERT_EQ(info.m_nDestX, 4);
    ASSERT_EQ(info.m_nDestWidth, 8);
    d3d8_test::SetFakeWindow(kWindow, info);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(4, 2, kWindow);
    pp.Windowed = FALSE;
    pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    MakeDevice(4, 2, &pp);
    DrawHalves(this, m_device);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    ASSERT_TRUE(d3d8_test::ReadPresentedFrame(m_device, &frame, &w, &h));
    ASSERT_EQ(w, 16);
    for (int y = 0; y < 4; ++y)
    {
        for (int x : {0, 3, 12, 15})
            EXPECT_EQ(frame[y * 16 + x], 0xFF000000u) << x << "," << y;
        EXPECT_EQ(frame[y * 16 + 4], 0xFFFF0000u);
        EXPECT_EQ(frame[y * 16 + 11], 0xFF0000FFu);
    }
    EXPECT_TRUE(d3d8_test::LastPresentWaitedForVsync(m_device));
}

TEST_F(Presenting, VerticalSyncOnlyWhereAsked)
{
    d3d8_test::SetFakeWindow(kWindow, {nullptr, 4, 4, 4, 4, 0, 0, 4, 4});
    struct
    {
        BOOL windowed;
        D3DSWAPEFFECT swap;
        UINT interval;
        HWND window;
        bool waits;
    } cases[] = {
        {TRUE, D3DSWAPEFFECT_COPY_VSYNC, 0, kWindow, true},
        {TRUE, D3DSWAPEFFECT_DISCARD, 0, kWindow, false},
        {FALSE, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_ONE, kWindow, true},
        {FALSE, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_IMMEDIATE, kWindow, false},
        {TRUE, D3DSWAPEFFECT_COPY_VSYNC, 0, nullptr, false}, // never without a window
        {FALSE, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_ONE, nullptr, false},
    };
    for (const auto& c : cases)
    {
        D3DPRESENT_PARAMETERS pp = WindowedParameters(4, 4, c.window);
        pp.Windowed = c.windowed;
        pp.SwapEffect = c.swap;
        pp.FullScreen_PresentationInterval = c.interval;
        IDirect3DDevice8* d = nullptr;
        ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, c.window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                      &pp, &d),
                  D3D_OK);
        // Frames that stay in memory are never paced, vsync or not.
        int sleeps = 0;
        d3d8_test::SetFrameClock(
            d, [] { return uint64_t(0); }, [&](uint64_t) { ++sleeps; });
        ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(d3d8_test::LastPresentWaitedForVsync(d), c.waits)
            << "windowed " << c.windowed << " swap " << c.swap << " interval " << c.interval;
        EXPECT_EQ(sleeps, 0);
        d->Release();
    }
}

TEST_F(Presenting, GammaRampAppliesOnlyWhileFullscreen)
{
    D3DGAMMARAMP ramp;
    for (int i = 0; i < 256; ++i)
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = WORD((255 - i) * 257); // inverts
    for (BOOL windowed : {TRUE, FALSE})
    {
        D3DPRESENT_PARAMETERS pp = WindowedParameters(2, 2);
        pp.Windowed = windowed;
        IDirect3DDevice8* d = nullptr;
        ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                      &pp, &d),
                  D3D_OK);
        d->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
        EXPECT_EQ(d3d8_test::GetGammaRamp(d).red[0], 65535); // kept either way
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
        ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        std::vector<uint32_t> frame;
        int w, h;
        ASSERT_TRUE(d3d8_test::ReadPresentedFrame(d, &frame, &w, &h));
        EXPECT_EQ(frame[0], windowed ? 0xFF102030u : 0xFFEFDFCFu) << "windowed " << windowed;
        d->Release();
    }
}

TEST_F(Presenting, SixteenBitBackBuffersAreQuantisedWhenShown)
{
    D3DPRESENT_PARAMETERS pp = WindowedParameters(2, 2);
    pp.BackBufferFormat = D3DFMT_R5G6B5;
    MakeDevice(2, 2, &pp);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF1F2F3F, 1.0f, 0);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<uint32_t> frame;
    int w, h;
    ASSERT_TRUE(d3d8_test::ReadPresentedFrame(m_device, &frame, &w, &h));
    // 5, 6 and 5 bits, widened back by repeating the top bits.
    const uint32_t r = 0x1F >> 3, g = 0x2F >> 2, b = 0x3F >> 3;
    const uint32_t expected =
        0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
    EXPECT_EQ(frame[0], expected);
}

TEST_F(SdlPresenting, ShowsFramesInAnSdlWindowAndLetsGoOfIt)
{
    SDL_Window* window = MakeWindow(8, 6);
    ASSERT_NE(window, nullptr);
    d3d8_test::SetFakeWindow(kWindow, {window, 4, 2, 8, 6, 0, 0, 8, 6});
    D3DPRESENT_PARAMETERS pp = WindowedParameters(4, 2, kWindow);
    MakeDevice(4, 2, &pp);
    DrawHalves(this, m_device);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    ASSERT_NE(renderer, nullptr);
    uint32_t pixels[8 * 6] = {};
    ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, 8 * 4), 0) << SDL_GetError();
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[7] & 0xFFFFFF, 0x0000FFu);
    // Releasing the device gives the window back without a renderer (the one it made is destroyed).
    m_device->Release();
    m_device = nullptr;
    EXPECT_EQ(SDL_GetRenderer(window), nullptr);
    // The window layer destroys a window's renderer before the window; the device then lets go of it untouched.
    MakeDevice(4, 2, &pp);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    SDL_DestroyRenderer(SDL_GetRenderer(window));
    SDL_DestroyWindow(window);
    d3d8_test::SetFakeWindow(kWindow, {nullptr, 4, 2, 8, 6, 0, 0, 8, 6});     // the window layer no longer has it
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK); // no live window: memory only
}

TEST(FramePacer, SleepsOutTheRefreshPeriodOnlyAfterEarlyVsyncPresents)
{
    constexpr uint64_t kMs = 1000000, k60Hz = 16666666;
    uint64_t now = 0, overshoot = 0;
    std::vector<uint64_t> sleeps;
    CFramePacer pacer([&] { return now; },
                      [&](uint64_t ns) {
                          sleeps.push_back(ns);
                          now += ns + overshoot;
                      });
    struct
    {
        const char* what;
        uint64_t work;  // time since the previous present returned
        int hz;         // 0: vsync, display rate unknown; -1: no vsync
        uint64_t slept; // 0: no sleep
    } steps[] = {
        {"the first present has nothing to wait for", 5 * kMs, 60, 0},
        {"2 ms of work: the rest of the period", 2 * kMs, 60, k60Hz - 2 * kMs},
        {"an unknown rate counts as 60 Hz", 3 * kMs, 0, k60Hz - 3 * kMs},
        {"a present that waited returns about a period later", k60Hz - kMs / 2, 60, 0},
        {"a frame longer than the period", 20 * kMs, 60, 0},
        {"144 Hz", kMs, 144, 1000000000 / 144 - kMs},
        {"without vsync nothing waits", 0, -1, 0},
        {"and the next vsync present starts afresh", 0, 60, 0},
        {"", kMs, 60, k60Hz - kMs},
    };
    for (const auto& step : steps)
    {
        now += step.work;
        sleeps.clear();
        if (step.hz < 0)
            pacer.AfterImmediatePresent();
        else
            pacer.AfterVsyncPresent(step.hz);
        const std::vector<uint64_t> expected = step.slept ? std::vector<uint64_t>{step.slept} : std::vector<uint64_t>{};
        EXPECT_EQ(sleeps, expected) << step.what;
    }
    // A sleep that ends late shortens the next one: the frames keep the display's cadence.
    overshoot = kMs;
    now += kMs;
    pacer.AfterVsyncPresent(60);
    now += kMs;
    sleeps.clear();
    pacer.AfterVsyncPresent(60);
    EXPECT_EQ(sleeps, std::vector<uint64_t>{k60Hz - 2 * kMs});
}

TEST_F(SdlPresenting, VsyncPresentsToAnSdlWindowArePacedByTheDisplay)
{
    SDL_Window* window = MakeWindow(4, 4);
    ASSERT_NE(window, nullptr);
    SDL_DisplayMode mode{};
    SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode);
    const uint64_t period = 1000000000u / uint64_t(mode.refresh_rate > 0 ? mode.refresh_rate : 60);
    d3d8_test::SetFakeWindow(kWindow, {window, 4, 4, 4, 4, 0, 0, 4, 4});
    struct
    {
        BOOL windowed;
        D3DSWAPEFFECT swap;
        UINT interval;
        bool paced;
    } cases[] = {
        {TRUE, D3DSWAPEFFECT_COPY_VSYNC, 0, true},
        {TRUE, D3DSWAPEFFECT_DISCARD, 0, false},
        {FALSE, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_ONE, true},
        {FALSE, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_IMMEDIATE, false},
    };
    for (const auto& c : cases)
    {
        D3DPRESENT_PARAMETERS pp = WindowedParameters(4, 4, kWindow);
        pp.Windowed = c.windowed;
        pp.SwapEffect = c.swap;
        pp.FullScreen_PresentationInterval = c.interval;
        MakeDevice(4, 4, &pp);
        // A clock that only the pacer's sleeps move: every present after the first comes back at once.
        uint64_t now = 1;
        std::vector<uint64_t> sleeps;
        d3d8_test::SetFrameClock(
            m_device, [&] { return now; },
            [&](uint64_t ns) {
                sleeps.push_back(ns);
                now += ns;
            });
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        const std::vector<uint64_t> expected =
            c.paced ? std::vector<uint64_t>{period, period} : std::vector<uint64_t>{};
        EXPECT_EQ(sleeps, expected) << "windowed " << c.windowed << " swap " << c.swap << " interval " << c.interval;
        m_device->Release();
        m_device = nullptr;
    }
}

TEST_F(SdlPresenting, BarsAroundTheFrameAreBlackInAnSdlWindow)
{
    SDL_Window* window = MakeWindow(8, 6);
    ASSERT_NE(window, nullptr);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(4, 2, kWindow);
    // First the frame over the whole window, then between bars a row high above and below it and two
    // columns wide on the right: what the first frame left there must turn black.
    d3d8_test::SetFakeWindow(kWindow, {window, 4, 2, 8, 6, 0, 0, 8, 6});
    MakeDevice(4, 2, &pp);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    d3d8_test::SetFakeWindow(kWindow, {window, 4, 2, 8, 6, 0, 1, 6, 4});
    DrawHalves(this, m_device);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    uint32_t pixels[8 * 6] = {};
    ASSERT_EQ(SDL_RenderReadPixels(SDL_GetRenderer(window), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, 8 * 4), 0)
        << SDL_GetError();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
        {
            if (y == 0 || y == 5 || x >= 6)
            {
                EXPECT_EQ(pixels[y * 8 + x] & 0xFFFFFF, 0u) << x << "," << y;
            }
        }
    // The frame between them, stretched (its middle columns blend the halves).
    for (int y = 1; y < 5; ++y)
    {
        EXPECT_EQ(pixels[y * 8] & 0xFFFFFF, 0xFF0000u) << y;
        EXPECT_EQ(pixels[y * 8 + 5] & 0xFFFFFF, 0x0000FFu) << y;
    }
}

TEST_F(SdlPresenting, MesaCpuRasterisersAreRecognised)
{
    SDL_Window* window = MakeWindow(8, 8, SDL_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr);
    int gl = -1, software = -1;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i)
    {
        SDL_RendererInfo info{};
        SDL_GetRenderDriverInfo(i, &info);
        if (gl < 0 && SDL_strncmp(info.name, "opengl", 6) == 0)
            gl = i;
        if (SDL_strcmp(info.name, "software") == 0)
            software = i;
    }
    ASSERT_GE(software, 0);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, software, 0);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    EXPECT_FALSE(RendersOnTheCpu(renderer)); // SDL's own pixel copies, not a GL implementation
    SDL_DestroyRenderer(renderer);
    // The tests' GL is Mesa's llvmpipe, on a display without a GPU.
    renderer = gl >= 0 ? SDL_CreateRenderer(window, gl, 0) : nullptr;
    if (renderer)
    {
        EXPECT_TRUE(RendersOnTheCpu(renderer));
        SDL_DestroyRenderer(renderer);
    }
    if (!renderer)
        GTEST_SKIP() << "no GL renderer on the offscreen driver";
}
