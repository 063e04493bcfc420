// Puts finished frames on screen through SDL: the back buffer is stretched to the window's client area, each
// axis on its own, and the client area lands in the destination rectangle the window layer gives (black bars
// around it when a fullscreen mode is emulated).
#pragma once

#include "platform/d3d8/FramePacer.h"
#include "platform/win32/WindowSurface.h"

#include <cstdint>
#include <utility>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

class CPresenter
{
  public:
    CPresenter() = default;
    ~CPresenter();
    CPresenter(const CPresenter&) = delete;
    CPresenter& operator=(const CPresenter&) = delete;

    // Shows a width x height ARGB frame in info's window; vsync waits for the vertical retrace (sleeping out
    // the display's refresh period where SDL's vsync returns at once). False when SDL cannot draw into the
    // window.
    bool Show(const SWindowPresentInfo& info, const uint32_t* pixels, int width, int height, bool vsync);
    // Lets go of the SDL objects (destroying them only while their window still exists).
    void Release();
    // Replaces the pacer of vsync presents (tests give it their own clock).
    void SetPacer(CFramePacer pacer)
    {
        m_pacer = std::move(pacer);
    }

  private:
    uint32_t m_nWindowId = 0;
    SDL_Renderer* m_pRenderer = nullptr;
    SDL_Texture* m_pTexture = nullptr;
    bool m_bOwnRenderer = false;
    int m_nTextureWidth = 0, m_nTextureHeight = 0;
    int m_nVsync = -1; // as last set on the renderer
    CFramePacer m_pacer;
};

// Whether an SDL renderer draws through an OpenGL implementation that rasterises on the CPU (Mesa's llvmpipe,
// softpipe or software rasteriser: no GPU, or a virtual display). Copying frames through one costs many
// threads of pixel work where SDL's software renderer copies them straight, so windows then get that one.
bool RendersOnTheCpu(SDL_Renderer* renderer);

// The picture Show puts in the window, in memory: an output-sized frame, black outside the destination
// rectangle, the frame scaled bilinearly into it (sample positions at pixel centres, edges clamped).
void ComposePresentedFrame(const uint32_t* pixels, int width, int height, const SWindowPresentInfo& info,
                           std::vector<uint32_t>* out);
