// datakit: the particle textures at the names the engine's game parameters give them, read back from the
// packer through the engine's picture decoder: power-of-two sheets with alpha, their colours multiplied by
// it, whose quarters (the particle shapes' cuts) each hold one whole picture.
#include "tools/datakit/ParticleTextures.h"
#include "tests/datakit/SampleCopy.h"
#include "tools/datakit/DataKit.h"

#include "base/Text.h"
#include "engine/3d/3DTextureRaw.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/Packer.h"
#include "engine/core/ParamText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A decoded picture's alpha, (x, y) counting rows from the top.
class CAlpha
{
  public:
    explicit CAlpha(const C3DTextureRaw& raw) : m_Raw(raw)
    {
    }
    int operator()(int x, int y) const
    {
        const int row = m_Raw.GetHeight() - 1 - y; // the buffer's row 0 is the bottom row
        return m_Raw.GetPixels()[(size_t(row) * m_Raw.GetWidth() + size_t(x)) * 4 + 3];
    }
    // The quarter's pixels, R, G, B, A.
    std::vector<uint8_t> Quarter(int q) const
    {
        const int half = m_Raw.GetWidth() / 2;
        std::vector<uint8_t> out;
        for (int y = 0; y < half; ++y)
        {
            const int row = m_Raw.GetHeight() - 1 - (y + (q / 2) * half);
            const uint8_t* p = m_Raw.GetPixels() + (size_t(row) * m_Raw.GetWidth() + size_t((q % 2) * half)) * 4;
            out.insert(out.end(), p, p + size_t(half) * 4);
        }
        return out;
    }

  private:
    const C3DTextureRaw& m_Raw;
};

class ParticleTexturesTest : public CSampleRunTest
{
  protected:
    // The picture at the name the built-in game parameters give key, decoded as the game decodes it.
    void Decode(const char16_t* key, C3DTextureRaw& raw)
    {
        const std::string text(BuiltinGameParamText());
        CParamText builtin(text.data(), static_cast<uint32_t>(text.size()));
        char16_t name[260];
        ASSERT_EQ(builtin.GetString(u"PARTICULES", key, u"", name, 260), eOK);
        ASSERT_EQ(PackerFindEntry(name, &m_Infos.m_MainPacker), eOK) << Utf16ToUtf8(name);
        raw.Init();
        ASSERT_EQ(raw.LoadFromPacker(&m_Infos.m_MainPacker), eOK);
        ASSERT_EQ(raw.GetBitsPerPixel(), 32);
        ASSERT_EQ(raw.GetWidth(), raw.GetHeight());
        ASSERT_EQ(raw.GetWidth() & (raw.GetWidth() - 1), 0) << "a power of two";
        // The sprites add their colour to the screen: it fades with the alpha, so no channel exceeds it.
        size_t brighter = 0;
        const uint8_t* p = raw.GetPixels();
        for (size_t i = 0; i < size_t(raw.GetWidth()) * raw.GetHeight(); ++i, p += 4)
            brighter += p[0] > p[3] || p[1] > p[3] || p[2] > p[3];
        EXPECT_EQ(brighter, 0u);
    }
};

TEST_F(ParticleTexturesTest, TheSparkSheetHoldsFourDifferentSparksOneInEachQuarter)
{
    C3DTextureRaw raw(&m_Infos);
    Decode(u"STAR_TEXTURE_FILE_NAME", raw);
    EXPECT_EQ(raw.GetWidth(), kSparkSheetSide);
    const CAlpha alpha(raw);
    const int half = raw.GetWidth() / 2;
    for (int q = 0; q < 4; ++q)
    {
        SCOPED_TRACE(q);
        const int x = (q % 2) * half, y = (q / 2) * half;
        EXPECT_EQ(alpha(x + half / 2, y + half / 2), 255); // a white heart
        for (const auto& [cx, cy] : {std::pair{0, 0}, {half - 1, 0}, {0, half - 1}, {half - 1, half - 1}})
            EXPECT_EQ(alpha(x + cx, y + cy), 0); // nothing reaches across a cut
        for (int other = q + 1; other < 4; ++other)
            EXPECT_NE(alpha.Quarter(q), alpha.Quarter(other)) << other;
    }
    raw.Free();
}

TEST_F(ParticleTexturesTest, ThePulseIsASoftRoundGlowInEveryQuarter)
{
    C3DTextureRaw raw(&m_Infos);
    Decode(u"PULSE_TEXTURE_FILE_NAME", raw);
    EXPECT_EQ(raw.GetWidth(), kPulseSheetSide);
    const CAlpha alpha(raw);
    const int half = raw.GetWidth() / 2, c = half / 2;
    for (int q = 0; q < 4; ++q)
    {
        SCOPED_TRACE(q);
        const int x = (q % 2) * half + c, y = (q / 2) * half + c;
        EXPECT_GE(alpha(x, y), 250); // all but opaque at its centre
        EXPECT_EQ(alpha(x - c, y - c), 0);
        // Soft: it fades step by step from the centre to the rim, alike in every direction.
        for (int r = 1; r < c - 2; ++r)
        {
            EXPECT_LE(alpha(x + r, y), alpha(x + r - 1, y)) << r;
            EXPECT_NEAR(alpha(x, y + r), alpha(x + r, y), 2) << r;
            EXPECT_NEAR(alpha(x - 1 - r, y), alpha(x + r, y), 2) << r; // the centre lies between two pixels
        }
        EXPECT_GT(alpha(x + c / 2, y), 0);
        EXPECT_LT(alpha(x + c / 2, y), 255);
    }
    raw.Free();
}
} // namespace
