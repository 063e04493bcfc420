// datakit's menus step: the dialog's raw body written field by field and read back from the sample's
// packer, every picture the menus load at its name and size, and the description's mistakes named.
#include "tools/datakit/MenuFiles.h"
#include "tests/datakit/SampleCopy.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/ScenePictures.h"

#include "base/BinaryIO.h"
#include "base/Text.h"
#include "engine/core/Packer.h"
#include "engine/core/PackerStream.h"
#include "engine/core/SharedInfos.h"
#include "engine/world/ManagedWorld.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(MenuFiles, TheBodyIsScaleSoundAndOneIndexPerTemplate)
{
    // Three templates make 4 + 2 + 3 * 4 = 18 bytes: the scale at offset 0, the sound at 4, then
    // the indexes at 6, 10 and 14. The -1 checks that a negative index keeps its two's complement
    // bits, 0xFFFFFFFF.
    const std::vector<uint8_t> body = MenuDialogBodyBytes(24.0f, 3, {8, -1, 66});
    ASSERT_EQ(body.size(), 4u + 2 + 3 * 4);
    float scale;
    std::memcpy(&scale, body.data(), 4);
    EXPECT_EQ(scale, 24.0f);
    EXPECT_EQ(body[4] | body[5] << 8, 3);
    EXPECT_EQ(ReadLE32(&body[6]), 8u);
    EXPECT_EQ(ReadLE32(&body[10]), 0xFFFFFFFFu);
    EXPECT_EQ(ReadLE32(&body[14]), 66u);
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class MenuFilesRun : public CSampleRunTest
{
};

TEST_F(MenuFilesRun, TheDialogFileAndEveryPictureAreInThePacker)
{
    const std::vector<uint8_t> raw = Entry(kMenuDialogEntry);
    ASSERT_FALSE(raw.empty());
    CBinaryReader reader(raw.data(), raw.size());
    // The sound starts away from the expected 0, so a value never filled in could not pass.
    uint16_t version = 0, sound = 0xFFFF;
    uint32_t length = 0;
    // The && keeps the reads in file order: version first, then the length that sizes the build
    // text.
    ASSERT_TRUE(reader.U16(version) && reader.U32(length));
    EXPECT_EQ(version, kRawFileVersion);
    std::vector<uint8_t> build(length);
    ASSERT_TRUE(reader.Bytes(build.data(), length));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(build.data())), "Grimholt");
    float scale = 0;
    ASSERT_TRUE(reader.F32(scale) && reader.U16(sound));
    EXPECT_EQ(scale, 24.0f);
    EXPECT_EQ(sound, 0) << "CLICK is the sound list's entry 0";
    std::vector<int32_t> strings(kMenuItemTemplates);
    for (int32_t& s : strings)
        ASSERT_TRUE(reader.I32(s));
    // With every template's index read, nothing may be left over, which pins the entry's exact
    // size.
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_EQ(strings[0], 8) << "PLAY";
    EXPECT_EQ(strings[61], 93) << "BACK";
    // ITEM_62 is COMMON_2, so its index is 147 + 2 = 149.
    EXPECT_EQ(strings[62], 147 + 2) << "the commons follow the 147 game strings";
    EXPECT_EQ(strings[73], 147 + 13);
    EXPECT_EQ(strings[2], 13) << "an item on no page names MENU";

    for (const SMenuPicture& p : MenuPictures())
    {
        const std::string name = MenuPictureName(p);
        SCOPED_TRACE(name);
        CPicture picture;
        ASSERT_TRUE(picture.DecodePng(Entry(name)));
        EXPECT_EQ(picture.Width(), p.m_nWidth);
        EXPECT_EQ(picture.Height(), p.m_nHeight);
    }
    // Position 18 ties this check to the table's order: inserting a picture before it moves the
    // expected name.
    EXPECT_EQ(MenuPictureName(MenuPictures()[18]), "textures.Desktop/buttons.games.png") << "the built-in value";
    // The upper edge and the body are the panel's middle: they repeat.
    CPicture upper, body;
    ASSERT_TRUE(upper.DecodePng(Entry("dlg_up.png")) && body.DecodePng(Entry("dlg_body.png")));
    // Samples rows 0, 5, up to 30, comparing the first and last of 32 columns.
    for (int y = 0; y < 32; y += 5)
        EXPECT_EQ(upper.Pixel(0, y), upper.Pixel(31, y)) << y;
    EXPECT_EQ(body.Pixel(0, 0), body.Pixel(31, 31));
    EXPECT_NE(body.Pixel(16, 16) >> 24, 0u);
}

TEST(MenuFilesErrors, EachMistakeIsNamedWithItsKey)
{
    // Each row gives a file, the text to replace, its replacement and a part of the expected
    // message. Removing ITEM_100 takes its newline too, so the whole line goes and the key counts
    // as missing.
    const SBreakingEdit edits[] = {
        {"menus/menus.params", "ITEM_SCALE = 24", "ITEM_SCALE = 0", "[DIALOG] ITEM_SCALE: must be above 0"},
        {"menus/menus.params", "CLICK_SOUND = CLICK", "CLICK_SOUND = CLACK", "\"CLACK\" is not a sound"},
        {"menus/menus.params", "ITEM_0 = PLAY", "ITEM_0 = PLAYY", "[ITEMS] ITEM_0: \"PLAYY\" is neither"},
        {"menus/menus.params", "ITEM_62 = COMMON_2", "ITEM_62 = COMMON_14", "[ITEMS] ITEM_62"},
        {"menus/menus.params", "ITEM_100 = MENU\n", "", "[ITEMS] ITEM_100: missing"},
        {"menus/menus.params", "[ITEMS]", "[ITEMS]\nITEM_S = MENU", "ITEM_S: not a key of this section"},
        {"sample.params", "DESCRIPTION = menus/menus.params", "DESCRIPTION = menus/none.params",
         "none.params: cannot be read"},
    };
    ExpectEachEditNamed(edits);
}
} // namespace
