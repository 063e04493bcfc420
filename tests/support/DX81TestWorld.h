// The shared record of a screen (small by default) and a Direct3D 8.1 renderer on the software device,
// presenting into memory through a window handle the device treats as a window of that size.
#pragma once

#include "engine/3d/3DObject.h"
#include "engine/3d/3DObjectIndex.h"
#include "tests/support/SoftwareScreen.h"

#include "engine/3d/dx81/3DEngineDX81.h"
#include "platform/d3d8/D3D8TestHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The window handle the tests present to; no real window stands behind it.
inline HWND TestWindow()
{
    return CSoftwareScreen::Window();
}

class CDX81TestWorld
{
  public:
    static constexpr uint16_t kWidth = 64, kHeight = 48;

    // The record as the world leaves it before the renderer's Load (switches on, lights off), for a screen
    // of the given size (virtual and real alike).
    explicit CDX81TestWorld(uint16_t width = kWidth, uint16_t height = kHeight) : m_Screen(width, height)
    {
    }
    CDX81TestWorld(const CDX81TestWorld&) = delete;
    CDX81TestWorld& operator=(const CDX81TestWorld&) = delete;

    // The renderer's Load, then what the world does after it: fog, point sprites and lights, the view,
    // the orientation (which builds the projections) and the viewport.
    RESULT Load()
    {
        return m_Screen.Load();
    }

    C3DEngineDX81& Engine()
    {
        return m_Screen.Engine();
    }
    SSharedInfos& Infos()
    {
        return m_Screen.Infos();
    }
    IDirect3DDevice8* Device()
    {
        return m_Screen.Device();
    }

    // Begins a frame, runs draw, ends and presents it; the back buffer afterwards.
    template <class F> std::vector<uint32_t> Frame(F&& draw)
    {
        EXPECT_EQ(Engine().BeginScene(), eOK);
        draw();
        EXPECT_EQ(Engine().EndScene(), eOK);
        return BackBuffer();
    }
    std::vector<uint32_t> BackBuffer();
    std::vector<uint8_t> Stencil();

    // A format-4 quad of one group, a two-triangle strip over (x0, y0)-(x1, y1) in virtual pixels with
    // texture coordinates 0..1, wound clockwise on screen (or counter-clockwise) and with the cull code.
    C3DObject* Quad(uint32_t renderFlags, float x0, float y0, float x1, float y1, uint32_t color, int32_t cull = 1,
                    bool clockwise = true);
    // A device texture made from a uniform picture (bits per pixel 32, bytes R, G, B, A).
    C3DTexture* Texture(uint32_t kindFlags, uint32_t textureFlags, uint16_t width, uint16_t height, uint32_t argb);

    uint16_t Width() const
    {
        return m_Screen.Width();
    }
    uint16_t Height() const
    {
        return m_Screen.Height();
    }

  private:
    CSoftwareScreen m_Screen;
};

// Tests that run on a loaded renderer.
class CLoadedDX81Test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(m_World.Load(), eOK);
    }
    C3DEngineDX81& Engine()
    {
        return m_World.Engine();
    }
    IDirect3DDevice8* Device()
    {
        return m_World.Device();
    }
    CDX81TestWorld m_World;
};

inline uint32_t Pixel(const std::vector<uint32_t>& pixels, int x, int y)
{
    return pixels[size_t(y) * CDX81TestWorld::kWidth + size_t(x)] & 0x00FFFFFFu;
}

// The channel (16 red, 8 green, 0 blue) of an RGB value.
inline int Channel(uint32_t rgb, int shift)
{
    return int((rgb >> shift) & 0xFF);
}

// Colours that differ by at most one step in each channel (rounding of the blend and filter arithmetic).
::testing::AssertionResult NearColor(uint32_t actual, uint32_t expected, int tolerance = 1);
