// datakit's screens and layered menus: the menu body written field by field, the sample's two menus read
// back by the game's layered menu with their models, every screen picture at its built-in name and of a
// power-of-two size, the splash as a JPEG the game's decoder takes, and a description's mistakes named.
#include "tools/datakit/ScreenFiles.h"
#include "tests/datakit/SampleCopy.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/GameFiles.h"
#include "tools/datakit/ScenePictures.h"

#include "base/BinaryIO.h"
#include "base/Text.h"
#include "engine/3d/3DObjectRaw.h"
#include "engine/3d/3DTextureRaw.h"
#include "engine/core/GameState.h"
#include "engine/core/Packer.h"
#include "engine/core/PackerStream.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/VectorStream.h"
#include "engine/world/ManagedWorld.h"
#include "game/interface/ScreenLayeredMenu.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(ScreenFiles, TheMenuBodyIsCountLayersOffsetAndFlags)
{
    SLayeredMenuDesc menu;
    menu.m_Layers = {{3, 1, 0, 0.25f, 10.0f, -2.0f}};
    menu.m_fOffsetX = 512.0f;
    menu.m_fOffsetY = 384.0f;
    menu.m_dwFlags = 0x01020304;
    const std::vector<uint8_t> body = LayeredMenuBodyBytes(menu);
    ASSERT_EQ(body.size(), 4u + 20 + 12);
    const auto f32 = [&](size_t at) {
        float v;
        std::memcpy(&v, &body[at], 4);
        return v;
    };
    EXPECT_EQ(ReadLE32(&body[0]), 1u);
    EXPECT_EQ(ReadLE32(&body[4]), 3u);
    EXPECT_EQ(body[8], 1);
    EXPECT_EQ(body[9], 0);
    EXPECT_EQ(body[10] | body[11], 0) << "padding";
    EXPECT_EQ(f32(12), 0.25f);
    EXPECT_EQ(f32(16), 10.0f);
    EXPECT_EQ(f32(20), -2.0f);
    EXPECT_EQ(f32(24), 512.0f);
    EXPECT_EQ(f32(28), 384.0f);
    EXPECT_EQ(ReadLE32(&body[32]), 0x01020304u);
    EXPECT_EQ(LayeredMenuModelName(1), "_raw.full.Win32/_menu_1.obj.3dx");
    EXPECT_EQ(SplashFileName(2, 800, 600), "splashscreen_2_800x600.jpg");
}

// The run's packer, with a game state and a math helper for the game's layered menu and the model reader.
class ScreenFilesRun : public CSampleRunTest
{
  protected:
    void SetUp() override
    {
        CSampleRunTest::SetUp();
        m_Infos.m_pGameState = &m_State;
        m_Infos.m_p3DMath = &m_Math;
    }
    void TearDown() override
    {
        m_Infos.m_pGameState = nullptr;
        m_Infos.m_p3DMath = nullptr;
        CSampleRunTest::TearDown();
    }

    SGameState m_State{};
    C3DMath m_Math;
};

TEST_F(ScreenFilesRun, TheSampleMenusReadAsLayeredMenusWithTheirModels)
{
    for (uint32_t index : {0u, 1u})
    {
        SCOPED_TRACE(index);
        std::vector<uint8_t> raw = Entry(LayeredMenuEntry(index));
        ASSERT_FALSE(raw.empty());
        CVectorStream stream(raw);
        ASSERT_EQ(CheckRawFileHeader(stream, kRawFileVersion, "Grimholt"), RAW_HEADER_OK);
        CScreenLayeredMenu menu(&m_Infos, uint16_t(index));
        ASSERT_EQ(menu.ReadRaw(&stream), eOK);
        EXPECT_EQ(stream.Remaining(), 0u);
        EXPECT_EQ(menu.m_fOffsetX, 512.0f);
        EXPECT_EQ(menu.m_fOffsetY, 384.0f);
        // At least three layers, one left out of the animations and one of the pointer's pages, each a
        // group of the model.
        ASSERT_GE(menu.m_dwLayerCount, 3u);
        uint32_t skipA = 0, skipB = 0, moving = 0;
        for (uint32_t i = 0; i < menu.m_dwLayerCount; ++i)
        {
            const SMenuLayer& l = menu.m_pLayers[i];
            ASSERT_GE(l.m_nGroup, 0);
            ASSERT_LT(uint32_t(l.m_nGroup), menu.m_dwObjectCount);
            skipA += l.m_bSkipOnAnimation;
            skipB += l.m_bSkipOnPointer;
            moving += l.m_fDx != 0.0f;
        }
        EXPECT_GE(skipA, 1u);
        EXPECT_GE(skipB, 1u);
        EXPECT_GE(moving, 2u);

        ASSERT_EQ(PackerFindEntry(Utf8ToUtf16(LayeredMenuModelName(index)).c_str(), &m_Infos.m_MainPacker), eOK);
        C3DObjectRaw model(&m_Infos);
        ASSERT_EQ(model.LoadFromPacker(&m_Infos.m_MainPacker), eOK);
        ASSERT_EQ(model.GetModel()->m_dwGroupCount, menu.m_dwObjectCount);
        const std::string folder = LayeredMenuTextureFolder(index) + "/";
        for (uint32_t g = 0; g < model.GetModel()->m_dwGroupCount; ++g)
        {
            const std::string texture = model.GetModel()->m_pTextureNames[g];
            EXPECT_EQ(texture.rfind(folder, 0), 0u) << texture;
            EXPECT_FALSE(Entry(texture).empty()) << texture;
        }
        model.Release();
    }
}

TEST_F(ScreenFilesRun, EveryScreenPictureIsAtItsBuiltInNameOfAPowerOfTwoSize)
{
    const char* const names[] = {
        "textures/background.png",
        "textures/loading_small.png",
        "textures/loading_big.png",
        "textures/logo_publisher.png",
        "textures/logo_studio.png",
        "textures/logo_collection.png",
        "textures/touch.png",
        "textures/bubble_up_left.png",
        "textures/bubble_up_right.png",
        "textures/bubble_bottom_left.png",
        "textures/bubble_bottom_right.png",
        "textures/bubble_body.png",
        "textures/bubble_arrow.png",
        "textures/flashlight.png",
    };
    for (const char* name : names)
    {
        CPicture picture;
        ASSERT_TRUE(picture.DecodePng(Entry(name))) << name;
        const int w = picture.Width(), h = picture.Height();
        EXPECT_TRUE(w > 0 && (w & (w - 1)) == 0 && h > 0 && (h & (h - 1)) == 0) << name << " " << w << "x" << h;
    }
    // The background takes alpha from its picture for the black layer: it is opaque.
    CPicture background;
    ASSERT_TRUE(background.DecodePng(Entry("textures/background.png")));
    EXPECT_EQ(background.Pixel(5, 5) >> 24, 0xFFu);
    // The flashlight's picture is clear at its middle and dark at its corners.
    CPicture light;
    ASSERT_TRUE(light.DecodePng(Entry("textures/flashlight.png")));
    EXPECT_EQ(light.Pixel(light.Width() / 2, light.Height() / 2) >> 24, 0u);
    EXPECT_EQ(light.Pixel(0, 0), 0xFF000000u);
}

TEST_F(ScreenFilesRun, TheSplashIsASquareJpegTheGameDecodesAtItsName)
{
    const std::string path = Data() + "/" + SplashFileName(1, 1024, 768);
    std::string bytes;
    ASSERT_TRUE(ReadHostFile(path, bytes)) << path;
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
    EXPECT_EQ(uint8_t(bytes[1]), 0xD8) << "a JPEG";
    // The game takes power-of-two pictures only: the splash is a square it stretches over the screen.
    m_Infos.m_bTexturePow2 = 1;
    C3DTextureRaw picture(&m_Infos);
    ASSERT_EQ(picture.LoadFromFile(Utf8ToUtf16(path).c_str()), eOK);
    EXPECT_EQ(picture.GetWidth(), 1024);
    EXPECT_EQ(picture.GetHeight(), 1024);
    picture.Free();
}

TEST(ScreenFilesMistakes, AreNamedWithTheirFileSectionAndKey)
{
    const SBreakingEdit edits[] = {
        {"menus/intro.params", "LAYER_3_OBJECT = tower", "LAYER_3_OBJECT = castle",
         "\"castle\" is no object of the scene"},
        {"menus/outro.params", "LAYER_2_DX = 16", "LAYER_2_DRIFT = 16", "LAYER_2_DRIFT"},
        {"menus/outro.params", "COUNT = 5", "COUNT = 0", "COUNT"},
        {"menus/intro.params", "WIDTH = 128\nHEIGHT = 256", "WIDTH = 120\nHEIGHT = 256", "120 is not a power of two"},
    };
    ExpectEachEditNamed(edits);
}
} // namespace
