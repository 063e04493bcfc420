#include "tests/support/DX81TestWorld.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DTexture.h"

#include <cstdlib>
#include <cstring>

std::vector<uint32_t> CDX81TestWorld::BackBuffer()
{
    std::vector<uint32_t> pixels = m_Screen.BackBuffer();
    EXPECT_EQ(pixels.size(), size_t(Width()) * Height());
    return pixels;
}

std::vector<uint8_t> CDX81TestWorld::Stencil()
{
    std::vector<uint32_t> depth;
    std::vector<uint8_t> stencil;
    d3d8_test::ReadDepthStencil(Device(), &depth, &stencil);
    return stencil;
}

C3DObject* CDX81TestWorld::Quad(uint32_t renderFlags, float x0, float y0, float x1, float y1, uint32_t color,
                                int32_t cull, bool clockwise)
{
    C3DObject* o = Engine().CreateObject(0x28010, renderFlags);
    if (!o || o->Create(1, 4, 4) != eOK)
        return o;
    o->Lock();
    // Strip order top-left, top-right, bottom-left, bottom-right is clockwise on screen (y down).
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1}, us[4] = {0, 1, 0, 1}, vs[4] = {0, 0, 1, 1};
    const int order[2][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}};
    for (int i = 0; i < 4; ++i)
    {
        const int k = order[clockwise ? 0 : 1][i];
        o->SetVertex(uint32_t(i), xs[k], ys[k], 0.0f, color, us[k], vs[k], 0, 0, 0, 0);
    }
    o->FillIndices();
    o->SetPrimitiveGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, cull, -1);
    o->Unlock(1);
    return o;
}

C3DTexture* CDX81TestWorld::Texture(uint32_t kindFlags, uint32_t textureFlags, uint16_t width, uint16_t height,
                                    uint32_t argb)
{
    C3DTexture* t = Engine().CreateTexture(kindFlags, textureFlags);
    if (!t)
        return nullptr;
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = uint8_t(argb >> 16);
        pixels[i + 1] = uint8_t(argb >> 8);
        pixels[i + 2] = uint8_t(argb);
        pixels[i + 3] = uint8_t(argb >> 24);
    }
    EXPECT_EQ(t->CreateFromPixels(width, height, 32, pixels.data(), nullptr), eOK);
    return t;
}

::testing::AssertionResult NearColor(uint32_t actual, uint32_t expected, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << (actual & 0xFFFFFF) << " is not near 0x" << (expected & 0xFFFFFF);
    return ::testing::AssertionSuccess();
}
