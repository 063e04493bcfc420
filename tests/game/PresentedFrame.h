// The frame the Direct3D 8.1 renderer presented last on the software device, read back by the game tests.
#pragma once

#include "engine/3d/dx81/3DEngineDX81.h"
#include "platform/d3d8/D3D8TestHooks.h"
#include "tests/support/GameFixture.h"

#include <cstdint>
#include <vector>

// The frame presented last, at a point of the virtual 1024 x 768 screen; 0 without a frame.
inline uint32_t PixelAt(CGameRun& run, float x, float y)
{
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    IDirect3DDevice8* device = DeviceDX81(&run.Infos());
    if (!device || !d3d8_test::ReadPresentedFrame(device, &pixels, &width, &height))
        return 0;
    const int px = int(x * width / 1024.0f), py = int(y * height / 768.0f);
    return px >= 0 && py >= 0 && px < width && py < height ? pixels[size_t(py) * size_t(width) + size_t(px)] : 0;
}
