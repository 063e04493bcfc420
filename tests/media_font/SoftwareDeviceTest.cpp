// A short text drawn through the Direct3D 8.1 renderer on the software device: ink only where the text is,
// the gap of a space left bare, and the whole picture against a stored reference.
#include "tests/media_font/FontTestSupport.h"
#include "tests/support/DX81TestWorld.h"

#include "engine/3d/3DTextureRaw.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
constexpr uint16_t kWidth = 256, kHeight = 64;
constexpr float kScale = 30.0f, kLineHeight = 30.0f;
const D3DVECTOR kAt = {10.0f, 12.0f, 0.0f};
const char16_t kText[] = u"Grim 42";

uint32_t Brightness(uint32_t argb)
{
    return ((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF);
}

TEST(FontOnSoftwareDevice, AShortTextInksOnlyItsGlyphsAndMatchesTheReference)
{
    CDX81TestWorld screen(kWidth, kHeight);
    ASSERT_EQ(screen.Load(), eOK);
    const std::vector<uint8_t> face = ReadHostFile(kDejaVuSans);
    ASSERT_FALSE(face.empty()) << kDejaVuSans;
    CVesperFont font(&screen.Infos(), &screen.Engine());
    ASSERT_EQ(font.Create(FONT_SCREEN, 64), eOK);
    ASSERT_EQ(font.MakeTTFFromAddress(u"DejaVuSans.ttf", face.data(), uint32_t(face.size()), 30, 3), eOK);

    const std::vector<uint32_t> frame = screen.Frame(
        [&] { font.RenderText(kText, kAt, 0, 0xFFFFFFFF, kScale, kLineHeight, nullptr, nullptr, 0); });
    ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight);
    auto at = [&](int x, int y) { return frame[size_t(y) * kWidth + size_t(x)]; };

    // Ink lies within the measured box (a pixel of filtering around it), and there is plenty of it.
    const D3DVECTOR size = font.MeasureText(kText, kScale, kLineHeight);
    const int x0 = int(kAt.x) - 1, y0 = int(kAt.y) - 1;
    const int x1 = int(kAt.x + size.x) + 1, y1 = int(kAt.y + size.y) + 1;
    size_t inked = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
            if (!inside)
                ASSERT_EQ(Brightness(at(x, y)), 0u) << "ink outside the text at " << x << "," << y;
            else if (Brightness(at(x, y)) > 3 * 128)
                ++inked;
        }
    EXPECT_GT(inked, 200u);

    // The middle of the space carries no ink from top to bottom.
    const float before = font.MeasureText(u"Grim", kScale, kLineHeight).x;
    const float after = font.MeasureText(u"Grim ", kScale, kLineHeight).x;
    ASSERT_GT(after - before, 4.0f);
    const int gap = int(kAt.x + (before + after) / 2);
    for (int y = 0; y < kHeight; ++y)
        EXPECT_EQ(Brightness(at(gap, y)), 0u) << "ink in the space at " << gap << "," << y;

    // The whole picture against the stored one (GRIM_WRITE_REFERENCE=1 writes it: the PNG writer takes buffer
    // row 0 as the picture's top row, the decoder gives the bottom row first).
    const std::string reference = std::string(GRIM_FIXTURES_DIR) + "/font_grim_42.png";
    if (const char* write = getenv("GRIM_WRITE_REFERENCE"); write && *write)
    {
        C3DTextureRaw out(&screen.Infos());
        std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
                const uint32_t c = at(x, y);
                p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c), p[3] = 255;
            }
        ASSERT_EQ(out.Attach(kWidth, kHeight, 32, rgba.data()), eOK);
        ASSERT_EQ(out.SaveToPNG(Utf8ToUtf16(reference).c_str()), eOK);
    }
    C3DTextureRaw stored(&screen.Infos());
    ASSERT_EQ(stored.LoadFromFile(Utf8ToUtf16(reference).c_str()), eOK) << reference;
    ASSERT_EQ(stored.GetWidth(), kWidth);
    ASSERT_EQ(stored.GetHeight(), kHeight);
    const int channels = stored.GetBitsPerPixel() / 8;
    ASSERT_GE(channels, 3);
    size_t differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            // Decoded PNG rows are bottom first.
            const uint8_t* p = stored.GetPixels() + (size_t(kHeight - 1 - y) * kWidth + x) * channels;
            const uint32_t c = at(x, y);
            const int d = std::max({std::abs(p[0] - int((c >> 16) & 0xFF)), std::abs(p[1] - int((c >> 8) & 0xFF)),
                                    std::abs(p[2] - int(c & 0xFF))});
            differing += d > 8;
        }
    stored.Free();
    EXPECT_LE(differing, 20u) << differing << " pixels differ from the reference";
    font.Release();
}
} // namespace
