#include "D3D8TestUtil.h"

#include <map>

namespace
{
using RasterRules = DeviceTest;

int CountColor(const std::vector<uint32_t>& p, uint32_t c)
{
    int n = 0;
    for (uint32_t v : p)
        n += v == c;
    return n;
}
} // namespace

TEST_F(RasterRules, RectangleCoversExactlyItsPixels)
{
    MakeDevice(8, 8);
    PlainState();
    ClearTo(0);
    m_device->BeginScene();
    Rect(0, 0, 5, 5, 0xFFFF0000);
    m_device->EndScene();
    auto p = Pixels();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(p[y * 8 + x], (x < 5 && y < 5) ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
}
