// The texture and shader bases: names, emptiness and the decoder path.
#include "tests/support/Fake3DEngine.h"

#include "engine/3d/3DTextureRaw.h"
#include "engine/3d/ResourceName.h"
#include "engine/core/PackerFile.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class TextureTest : public ::testing::Test
{
  protected:
    S3DTestWorld m_World;
    SSharedInfos& m_Infos = m_World.m_Infos;
};

TEST_F(TextureTest, ResourceNameRule)
{
    struct
    {
        int32_t skip;
        const char16_t* path;
        const char16_t* name;
    } const cases[] = {
        {-1, u"a\\b\\c.png", u"c.png"},   {-1, u"a/b/c.png", u"c.png"}, {-1, u"a/b\\c.png", u"c.png"},
        {-1, u"a\\b/c.png", u"b/c.png"},  {-1, u"c.png", u"c.png"},     {0, u"a\\b\\c.png", u"a\\b\\c.png"},
        {2, u"a\\b\\c.png", u"b\\c.png"}, {50, u"a\\b", u""},           {-1, u"dir\\", u""},
    };
    for (const auto& c : cases)
    {
        m_Infos.m_nResourceWord = c.skip;
        EXPECT_EQ(std::u16string(ResourceName(&m_Infos, c.path)), c.name) << c.skip;
    }
    EXPECT_EQ(ResourceName(&m_Infos, nullptr), nullptr);
}

TEST_F(TextureTest, NamesAndEmptiness)
{
    C3DTexture texture(&m_Infos);
    EXPECT_FALSE(texture.IsCreated());
    EXPECT_EQ(texture.GetName(), nullptr);
    m_Infos.m_nResourceWord = -1;
    EXPECT_EQ(texture.CreateFromPixels(1, 1, 32, nullptr, u"one\\two\\pic.png"), eOK);
    EXPECT_EQ(std::u16string(texture.GetName()), u"pic.png");
    EXPECT_EQ(texture.CreateFromPixels(1, 1, 32, nullptr, nullptr), eOK);
    EXPECT_EQ(std::u16string(texture.GetName()), u"pic.png") << "a null name keeps the old one";
    EXPECT_EQ(texture.CopyFromBackBuffer(0, 0, 0, 0), eFAILED);
    EXPECT_EQ(texture.GetPixel(0.5f, 0.5f), 0u);

    CFakeTexture fake(m_World.m_pEngine);
    m_World.m_pEngine->m_KnownPictures = {u"x.png"};
    EXPECT_EQ(fake.LoadFromFile(u"x.png"), eOK);
    EXPECT_TRUE(fake.IsCreated());
    fake.Release();
    EXPECT_FALSE(fake.IsCreated());
}

TEST_F(TextureTest, AFailedDecodeLeavesTheTextureEmpty)
{
    // No decoder knows this name, whatever decoders are built.
    C3DTexture texture(&m_Infos);
    const uint8_t bytes[16] = {};
    EXPECT_EQ(texture.MakeFromAddress(bytes, sizeof(bytes), u"picture.unknown"), eFAILED);
    EXPECT_EQ(texture.LoadFromFile(u"no\\such\\file.unknown"), eFAILED);
    SPackerFile entry = {};
    WStrCopy(entry.m_szName, u"entry.unknown");
    EXPECT_EQ(texture.LoadFromPacker(&entry), eFAILED);
    EXPECT_FALSE(texture.IsCreated());
    EXPECT_EQ(texture.GetName(), nullptr);
}

TEST_F(TextureTest, PictureBufferCopyAndAttach)
{
    C3DTextureRaw raw(&m_Infos);
    const uint8_t pixels[2 * 3 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(raw.CreateCopy(2, 3, 32, pixels), eOK);
    EXPECT_EQ(raw.GetWidth(), 2);
    EXPECT_EQ(raw.GetPixels()[7], 8);
    EXPECT_NE(raw.GetPixels(), pixels);
    raw.Free();
    EXPECT_EQ(raw.GetPixels(), nullptr);
    uint8_t mine[4] = {};
    raw.Attach(1, 1, 32, mine);
    EXPECT_EQ(raw.GetPixels(), mine);
}

TEST_F(TextureTest, ShaderNames)
{
    C3DShader shader(&m_Infos);
    m_Infos.m_nResourceWord = 0;
    EXPECT_EQ(shader.MakeFromAddress("text", 4, u"fx\\glow.psh"), eOK);
    EXPECT_EQ(std::u16string(shader.GetName()), u"glow.psh") << "from memory: the file-name part";
    SPackerFile entry = {};
    WStrCopy(entry.m_szName, u"fx/glow.psh");
    EXPECT_EQ(shader.LoadFromPacker(&entry), eOK);
    EXPECT_EQ(std::u16string(shader.GetName()), u"fx/glow.psh") << "from the packer: as it is";
    EXPECT_EQ(shader.LoadFromFile(u"fx\\glow.psh"), eOK);
    EXPECT_EQ(std::u16string(shader.GetName()), u"fx\\glow.psh") << "from a file: the resource-name rule";
    EXPECT_EQ(shader.Release(), eOK);
    EXPECT_EQ(shader.GetName(), nullptr);
    EXPECT_EQ(shader.Reserved11(0), eFAILED);
}
} // namespace
