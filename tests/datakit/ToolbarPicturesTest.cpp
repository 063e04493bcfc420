// datakit: the play screen's interface pictures at the names the engine's game parameters give them, read
// back from the packer through the engine's picture decoder: power-of-two sides, the toolbar frame's edges
// and body repeating along their length, the menubar's shown part, the timer's filling pictures and its
// disabled one, and the sparkle's colour multiplied by its alpha.
#include "tools/datakit/ToolbarPictures.h"
#include "tests/datakit/SampleCopy.h"
#include "tools/datakit/DataKit.h"

#include "base/Text.h"
#include "engine/3d/3DTextureRaw.h"
#include "engine/core/Packer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
// A decoded picture's pixel as ARGB (opaque without an alpha channel), (x, y) counting rows from the top.
uint32_t Pixel(const C3DTextureRaw& raw, int x, int y)
{
    const int row = raw.GetHeight() - 1 - y; // the buffer's row 0 is the bottom row
    const size_t bytes = raw.GetBitsPerPixel() / 8;
    const uint8_t* p = raw.GetPixels() + (size_t(row) * raw.GetWidth() + size_t(x)) * bytes;
    const uint32_t alpha = bytes == 4 ? p[3] : 0xFF;
    return alpha << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

class ToolbarPicturesTest : public CSampleRunTest
{
  protected:
    void SetUp() override
    {
        CSampleRunTest::SetUp();
        for (const SToolbarPicture& p : ToolbarPictures())
            m_Names[p.m_szKey] = p.m_strName;
    }
    // The picture named by key, decoded as the game decodes it.
    void Decode(const std::string& key, C3DTextureRaw& raw)
    {
        ASSERT_TRUE(m_Names.count(key)) << key;
        const std::string& name = m_Names[key];
        ASSERT_EQ(PackerFindEntry(Utf8ToUtf16(name).c_str(), &m_Infos.m_MainPacker), eOK) << name;
        raw.Init();
        ASSERT_EQ(raw.LoadFromPacker(&m_Infos.m_MainPacker), eOK) << name;
        ASSERT_TRUE(raw.GetBitsPerPixel() == 32 || raw.GetBitsPerPixel() == 24) << name;
        EXPECT_EQ(raw.GetWidth() & (raw.GetWidth() - 1), 0) << name << ": a power of two";
        EXPECT_EQ(raw.GetHeight() & (raw.GetHeight() - 1), 0) << name << ": a power of two";
    }

    std::map<std::string, std::string> m_Names;
};

TEST_F(ToolbarPicturesTest, TheNamesAreTheBuiltInOnes)
{
    EXPECT_EQ(m_Names["DLG_UPPER_LEFT_TEXTURE_FILE_NAME"], "textures.Desktop/toolbar_up_left.png");
    EXPECT_EQ(m_Names["DLG_LOWER_RIGHT_TEXTURE_FILE_NAME"], "textures.Desktop/toolbar_bottom_right.png");
    EXPECT_EQ(m_Names["MENUBAR_TEXTURE_FILE_NAME"], "textures.Desktop/menubar.60x768.png");
    EXPECT_EQ(m_Names["BUTTONS_MENU_TEXTURE_1_FILE_NAME"], "textures/buttons.ingame.png");
    EXPECT_EQ(m_Names["TIMER_TEXTURE_FILE_NAME"], "textures/timer.png");
    EXPECT_EQ(m_Names["HINT_TEXTURE_FILE_NAME"], "textures/hint.png");
    EXPECT_EQ(m_Names.size(), 13u);
}

TEST_F(ToolbarPicturesTest, TheFrameEdgesRepeatAlongTheirLengthAndTheBodyIsClear)
{
    const char* const horizontal[] = {"DLG_UPPER_TEXTURE_FILE_NAME", "DLG_LOWER_TEXTURE_FILE_NAME"};
    const char* const vertical[] = {"DLG_LEFT_TEXTURE_FILE_NAME", "DLG_RIGHT_TEXTURE_FILE_NAME"};
    for (const char* key : horizontal)
    {
        C3DTextureRaw raw(&m_Infos);
        Decode(key, raw);
        ASSERT_FALSE(HasFatalFailure());
        int opaque = 0;
        for (int y = 0; y < raw.GetHeight(); ++y)
        {
            opaque += Pixel(raw, 0, y) >> 24 == 0xFF;
            for (int x = 1; x < raw.GetWidth(); ++x)
                ASSERT_EQ(Pixel(raw, x, y), Pixel(raw, 0, y)) << key << " at " << x << "," << y;
        }
        EXPECT_GT(opaque, 0) << key << ": the border line";
        raw.Free();
    }
    for (const char* key : vertical)
    {
        C3DTextureRaw raw(&m_Infos);
        Decode(key, raw);
        ASSERT_FALSE(HasFatalFailure());
        for (int x = 0; x < raw.GetWidth(); ++x)
            for (int y = 1; y < raw.GetHeight(); ++y)
                ASSERT_EQ(Pixel(raw, x, y), Pixel(raw, x, 0)) << key << " at " << x << "," << y;
        raw.Free();
    }
    // The entries lie under the frame: its body shows them.
    C3DTextureRaw body(&m_Infos);
    Decode("DLG_BODY_TEXTURE_FILE_NAME", body);
    ASSERT_FALSE(HasFatalFailure());
    for (int y = 0; y < body.GetHeight(); ++y)
        for (int x = 0; x < body.GetWidth(); ++x)
            ASSERT_EQ(Pixel(body, x, y) >> 24, 0u) << x << "," << y;
    body.Free();
    // A corner joins the two edges: its line meets the upper edge's at the right side.
    C3DTextureRaw corner(&m_Infos), upper(&m_Infos);
    Decode("DLG_UPPER_LEFT_TEXTURE_FILE_NAME", corner);
    ASSERT_FALSE(HasFatalFailure());
    Decode("DLG_UPPER_TEXTURE_FILE_NAME", upper);
    ASSERT_FALSE(HasFatalFailure());
    for (int y = 0; y < upper.GetHeight(); ++y)
        EXPECT_EQ(Pixel(corner, corner.GetWidth() - 1, y) >> 24 > 0x80, Pixel(upper, 0, y) >> 24 > 0x80) << y;
    corner.Free();
    upper.Free();
}

TEST_F(ToolbarPicturesTest, TheMenubarIsStoredAtThePowerOfTwoSizeAroundItsName)
{
    C3DTextureRaw raw(&m_Infos);
    Decode("MENUBAR_TEXTURE_FILE_NAME", raw);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(raw.GetWidth(), 64);
    EXPECT_EQ(raw.GetHeight(), 1024);
    // Opaque all over: the game stretches the whole picture over its 60 x 768 units.
    EXPECT_EQ(Pixel(raw, 0, 0) >> 24, 0xFFu);
    EXPECT_EQ(Pixel(raw, 63, 1023) >> 24, 0xFFu);
    raw.Free();
}

TEST_F(ToolbarPicturesTest, TheTimerFillsThroughItsFifteenPicturesAndTheLastIsGrey)
{
    C3DTextureRaw raw(&m_Infos);
    Decode("TIMER_TEXTURE_FILE_NAME", raw);
    ASSERT_FALSE(HasFatalFailure());
    const int cell = raw.GetWidth() / 4;
    ASSERT_EQ(raw.GetHeight(), raw.GetWidth());
    // The ring's point a little right of its top fills from picture 1 on; its point left of the top only
    // in the full picture 14.
    const auto at = [&](int picture, double dx) {
        const int x0 = (picture % 4) * cell, y0 = (picture / 4) * cell;
        return Pixel(raw, x0 + int(cell / 2 + dx * cell), y0 + int(cell * 0.12));
    };
    EXPECT_NE(at(0, 0.05), at(1, 0.05));
    EXPECT_EQ(at(1, 0.05), at(13, 0.05));
    EXPECT_NE(at(13, -0.05), at(14, -0.05));
    // The disabled look is grey.
    const uint32_t grey = at(15, 0.05);
    EXPECT_EQ(grey >> 16 & 0xFF, grey >> 8 & 0xFF);
    EXPECT_EQ(grey >> 8 & 0xFF, grey & 0xFF);
    raw.Free();
}

TEST_F(ToolbarPicturesTest, TheButtonsAndTheSparkleFillTheirPictures)
{
    C3DTextureRaw buttons(&m_Infos);
    Decode("BUTTONS_MENU_TEXTURE_1_FILE_NAME", buttons);
    ASSERT_FALSE(HasFatalFailure());
    const int half = buttons.GetWidth() / 2;
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(Pixel(buttons, (q % 2) * half + half / 2, (q / 2) * half + half / 2) >> 24, 0xFFu) << q;
    // The inactive buttons (the lower row) have grey faces, the others coloured ones.
    for (int q = 0; q < 4; ++q)
    {
        const uint32_t face = Pixel(buttons, (q % 2) * half + half / 2, (q / 2) * half + half * 4 / 5);
        EXPECT_EQ((face >> 16 & 0xFF) == (face & 0xFF), q >= 2) << q;
    }
    buttons.Free();

    C3DTextureRaw sparkle(&m_Infos);
    Decode("HINT_TEXTURE_FILE_NAME", sparkle);
    ASSERT_FALSE(HasFatalFailure());
    const int side = sparkle.GetWidth();
    EXPECT_GT(Pixel(sparkle, side / 2, side / 2) >> 24, 0xC0u);
    EXPECT_EQ(Pixel(sparkle, 0, 0) >> 24, 0u);
    // Added to the screen: no colour channel exceeds the alpha.
    for (int y = 0; y < side; y += 7)
        for (int x = 0; x < side; x += 7)
        {
            const uint32_t p = Pixel(sparkle, x, y);
            for (int shift : {0, 8, 16})
                ASSERT_LE(p >> shift & 0xFF, p >> 24) << x << "," << y;
        }
    sparkle.Free();
}
} // namespace
