#include "platform/d3d8/Presenter.h"

#include <SDL.h>

#include <algorithm>

bool RendersOnTheCpu(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || SDL_strncmp(info.name, "opengl", 6) != 0)
        return false;
    // SDL's GL renderers leave their context current, so the string names the implementation they draw with.
    using GetString = const unsigned char* (*)(unsigned int);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name)
        return false;
    const char* text = reinterpret_cast<const char*>(name);
    // Mesa's CPU rasterisers.
    return SDL_strstr(text, "llvmpipe") || SDL_strstr(text, "softpipe") || SDL_strstr(text, "Software Rasterizer");
}

namespace
{
// The live window of an id, or null: a window pointer is never used after SDL has destroyed the window.
SDL_Window* LiveWindow(uint32_t id)
{
    return id ? SDL_GetWindowFromID(id) : nullptr;
}

// The offscreen and dummy video drivers show nothing: their windows get the software renderer rather than a
// GL library loaded for no display.
bool HeadlessVideo()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

// The renderer a window gets when it has none: the software one on headless drivers, and where the first
// accelerated one turns out to rasterise on the CPU (unless the user named a render driver).
SDL_Renderer* CreateRenderer(SDL_Window* window)
{
    if (HeadlessVideo())
        return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (renderer && !(named && *named) && RendersOnTheCpu(renderer))
    {
        SDL_DestroyRenderer(renderer);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    return renderer;
}

// The refresh rate of the display showing the window, 0 when SDL does not know it.
int RefreshRate(SDL_Window* window)
{
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    return display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
}

// Source position (16.16) of a destination pixel centre when size d shows size s.
inline int64_t SourcePosition(int i, int s, int d)
{
    return ((2 * int64_t(i) + 1) * s * 32768) / d - 32768;
}
} // namespace

CPresenter::~CPresenter()
{
    Release();
}

void CPresenter::Release()
{
    SDL_Window* window = LiveWindow(m_nWindowId);
    if (window && m_pRenderer && SDL_GetRenderer(window) == m_pRenderer)
    {
        if (m_pTexture)
            SDL_DestroyTexture(m_pTexture);
        if (m_bOwnRenderer)
            SDL_DestroyRenderer(m_pRenderer);
    }
    // With the window gone its renderer went with it (or cannot be touched safely): just forget both.
    m_pTexture = nullptr;
    m_pRenderer = nullptr;
    m_bOwnRenderer = false;
    m_nWindowId = 0;
    m_nTextureWidth = m_nTextureHeight = 0;
    m_nVsync = -1;
}

bool CPresenter::Show(const SWindowPresentInfo& info, const uint32_t* pixels, int width, int height, bool vsync)
{
    if (!info.m_pWindow || width <= 0 || height <= 0)
        return false;
    const uint32_t id = SDL_GetWindowID(info.m_pWindow);
    if (id != m_nWindowId || !LiveWindow(m_nWindowId) || SDL_GetRenderer(info.m_pWindow) != m_pRenderer)
    {
        Release();
        m_nWindowId = id;
        m_pRenderer = SDL_GetRenderer(info.m_pWindow);
        if (!m_pRenderer)
        {
            m_pRenderer = CreateRenderer(info.m_pWindow);
            m_bOwnRenderer = m_pRenderer != nullptr;
        }
        if (!m_pRenderer)
        {
            m_nWindowId = 0;
            return false;
        }
    }
    if (!m_pTexture || m_nTextureWidth != width || m_nTextureHeight != height)
    {
        if (m_pTexture)
            SDL_DestroyTexture(m_pTexture);
        // The frame is opaque: without alpha and never blended it matches the usual window surface, which the
        // software renderer then copies (or stretches) straight.
        m_pTexture = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!m_pTexture)
        {
            m_nTextureWidth = m_nTextureHeight = 0;
            return false;
        }
        SDL_SetTextureScaleMode(m_pTexture, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(m_pTexture, SDL_BLENDMODE_NONE);
        m_nTextureWidth = width;
        m_nTextureHeight = height;
    }
    if (m_nVsync != int(vsync))
    {
        SDL_RenderSetVSync(m_pRenderer, vsync ? 1 : 0);
        m_nVsync = int(vsync);
    }
    SDL_UpdateTexture(m_pTexture, nullptr, pixels, width * 4);
    const SDL_Rect dest{info.m_nDestX, info.m_nDestY, info.m_nDestWidth, info.m_nDestHeight};
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(m_pRenderer, &outputWidth, &outputHeight);
    // Only the bars around the frame need black; the frame itself replaces every pixel it covers.
    const SDL_Rect bars[] = {
        {0, 0, outputWidth, dest.y},
        {0, dest.y + dest.h, outputWidth, outputHeight - (dest.y + dest.h)},
        {0, dest.y, dest.x, dest.h},
        {dest.x + dest.w, dest.y, outputWidth - (dest.x + dest.w), dest.h},
    };
    SDL_SetRenderDrawColor(m_pRenderer, 0, 0, 0, 255);
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0)
            SDL_RenderFillRect(m_pRenderer, &bar);
    SDL_RenderCopy(m_pRenderer, m_pTexture, nullptr, &dest);
    SDL_RenderPresent(m_pRenderer);
    if (vsync)
        m_pacer.AfterVsyncPresent(RefreshRate(info.m_pWindow));
    else
        m_pacer.AfterImmediatePresent();
    return true;
}

void ComposePresentedFrame(const uint32_t* pixels, int width, int height, const SWindowPresentInfo& info,
                           std::vector<uint32_t>* out)
{
    const int ow = std::max(info.m_nOutputWidth, 0), oh = std::max(info.m_nOutputHeight, 0);
    out->assign(size_t(ow) * size_t(oh), 0xFF000000u);
    const int dx0 = std::max(info.m_nDestX, 0), dy0 = std::max(info.m_nDestY, 0);
    const int dx1 = std::min(info.m_nDestX + info.m_nDestWidth, ow),
              dy1 = std::min(info.m_nDestY + info.m_nDestHeight, oh);
    if (width <= 0 || height <= 0 || info.m_nDestWidth <= 0 || info.m_nDestHeight <= 0)
        return;
    for (int y = dy0; y < dy1; ++y)
    {
        int64_t sy = SourcePosition(y - info.m_nDestY, height, info.m_nDestHeight);
        sy = std::clamp<int64_t>(sy, 0, int64_t(height - 1) << 16);
        const int y0 = int(sy >> 16), y1 = std::min(y0 + 1, height - 1);
        const uint32_t fy = uint32_t(sy >> 8) & 255;
        for (int x = dx0; x < dx1; ++x)
        {
            int64_t sx = SourcePosition(x - info.m_nDestX, width, info.m_nDestWidth);
            sx = std::clamp<int64_t>(sx, 0, int64_t(width - 1) << 16);
            const int x0 = int(sx >> 16), x1 = std::min(x0 + 1, width - 1);
            const uint32_t fx = uint32_t(sx >> 8) & 255;
            const uint32_t t00 = pixels[size_t(y0) * width + x0], t10 = pixels[size_t(y0) * width + x1];
            const uint32_t t01 = pixels[size_t(y1) * width + x0], t11 = pixels[size_t(y1) * width + x1];
            uint32_t r = 0xFF000000u;
            for (int k = 0; k < 24; k += 8)
            {
                uint32_t l = (((t00 >> k) & 255) * (256 - fy) + ((t01 >> k) & 255) * fy + 128) >> 8;
                uint32_t rr = (((t10 >> k) & 255) * (256 - fy) + ((t11 >> k) & 255) * fy + 128) >> 8;
                r |= ((l * (256 - fx) + rr * fx + 128) >> 8) << k;
            }
            (*out)[size_t(y) * ow + x] = r;
        }
    }
}
