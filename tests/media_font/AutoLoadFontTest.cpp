// The font members of the resource-loading family, on a real packer and real files.
#include "tests/media_font/FontTestSupport.h"

#include "engine/core/Packer.h"
#include "engine/core/ParamText.h"
#include "base/Text.h"
#include "engine/media/AutoLoadFont.h"
#include "engine/media/VesperPagedFont.h"
#include "tools/pak/PackerWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const std::vector<uint8_t>* g_pStaticBlock = nullptr;

RESULT StaticLookup(const char16_t*, SStaticResource* resource)
{
    resource->m_pAddress = g_pStaticBlock->data();
    resource->m_dwSize = uint32_t(g_pStaticBlock->size());
    return eOK;
}

class AutoLoadFont : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Face = ReadHostFile(kDejaVuSans);
        ASSERT_FALSE(m_Face.empty());
        m_Glyph = GlyphFile({{65, RectOfWidth(16)}}, 30);
        m_Charset = CharsetFile({STestPage{}, STestPage{}}, 2);
        CPackerWriter writer;
        ASSERT_TRUE(writer.AddData("fonts/main.ttf", m_Face.data(), m_Face.size()));
        ASSERT_TRUE(writer.AddData("fonts/main.ttf.1024x256.30.3.png", "png", 3));
        ASSERT_TRUE(writer.AddData("fonts/main.ttf.1024x256.30.3.glyph", m_Glyph.data(), m_Glyph.size()));
        ASSERT_TRUE(writer.AddData("fonts/main.charset", m_Charset.data(), m_Charset.size()));
        ASSERT_TRUE(writer.Write(m_Folder.Host("main.pak")));
        ASSERT_EQ(PackerOpen(&m_World.m_Infos.m_MainPacker, m_Folder.Engine("main.pak").c_str()), eOK);
        m_World.m_Infos.pfGetResPacker = PackerFindEntry;
        m_World.m_Infos.pfGetResStatic = StaticLookup;
        m_World.m_pEngine->m_KnownPictures.insert(u"fonts/main.ttf.1024x256.30.3.png");
        m_Folder.Write("main.charset", m_Charset);
        WStrCopy(m_World.m_Infos.m_szDataFolder, m_Folder.Engine("").c_str());
    }
    void TearDown() override
    {
        PackerClose(&m_World.m_Infos.m_MainPacker);
    }
    std::u16string ErrorText() const
    {
        return m_World.m_Infos.m_szErrorText;
    }
    std::vector<uint8_t> m_Face, m_Glyph, m_Charset;
    CTempFolder m_Folder;
    S3DTestWorld m_World;
    const std::string m_Text = "[MAIN_FONT]\nMAIN_FONT_TTF_FILE_PATH=fonts/main.ttf\n"
                               "MAIN_FONT_GLYPH_TEXTURE_PATH=fonts/main.ttf.1024x256.30.3.png\n"
                               "MAIN_FONT_GLYPH_FILE_PATH=fonts/main.ttf.1024x256.30.3.glyph\n"
                               "MAIN_FONT_CHARSET_FILE_PATH=fonts/main.charset\n"
                               "MISSING_GLYPH=fonts/other.glyph\nFILE_CHARSET=main.charset\n";
    CParamText m_Param{m_Text.data(), uint32_t(m_Text.size())};
};

TEST_F(AutoLoadFont, GlyphCachePairFromThePacker)
{
    CVesperFont font(&m_World.m_Infos, m_World.m_pEngine);
    ASSERT_EQ(font.Create(FONT_SCREEN, 16), eOK);
    EXPECT_EQ(AutoLoadFontGlyphFromParam(RES__PACKER, &font, &m_Param, u"MAIN_FONT", u"MAIN_FONT_GLYPH_TEXTURE_PATH",
                                         u"MAIN_FONT_GLYPH_TEXTURE_PATH", u"MAIN_FONT", u"MAIN_FONT_GLYPH_FILE_PATH",
                                         u"MAIN_FONT_GLYPH_FILE_PATH", &m_World.m_Infos),
              eOK);
    EXPECT_NE(font.GetTexture(0), nullptr);
    EXPECT_EQ(font.GetGlyphInfo(0)->m_nCharSize, 30);
    EXPECT_GT(font.GetGlyphRect(u'A')->m_fRight, 0.0f);

    EXPECT_EQ(AutoLoadFontGlyphFromParam(RES__PACKER, &font, &m_Param, u"MAIN_FONT", u"MAIN_FONT_GLYPH_TEXTURE_PATH",
                                         u"x", u"MAIN_FONT", u"MISSING_GLYPH", u"x", &m_World.m_Infos),
              eFAILED);
    EXPECT_EQ(ErrorText(), u"Missing file: fonts/other.glyph");
    font.Release();
}

TEST_F(AutoLoadFont, TrueTypeFromThePackerAFileAndAMemoryBlock)
{
    CVesperFont font(&m_World.m_Infos, m_World.m_pEngine);
    ASSERT_EQ(font.Create(FONT_SCREEN, 16), eOK);
    EXPECT_EQ(AutoLoadFontTTFFromParam(RES__PACKER, &font, 30, 3, &m_Param, u"MAIN_FONT", u"MAIN_FONT_TTF_FILE_PATH",
                                       u"MAIN_FONT_TTF_FILE_PATH", &m_World.m_Infos),
              eOK);
    EXPECT_EQ(font.GetGlyphInfo(0)->m_nCharSize, 30);
    g_pStaticBlock = &m_Face;
    EXPECT_EQ(AutoLoadFontTTFFromParam(RES__STATIC, &font, 20, 3, &m_Param, u"MAIN_FONT", u"MAIN_FONT_TTF_FILE_PATH",
                                       u"x", &m_World.m_Infos),
              eOK);
    EXPECT_EQ(font.GetGlyphInfo(0)->m_nCharSize, 20);
    WStrCopy(m_World.m_Infos.m_szDataFolder, u"/usr/share/fonts/truetype/dejavu/");
    EXPECT_EQ(AutoLoadFontTTFFromParam(RES__FILE, &font, 12, 3, nullptr, u"MAIN_FONT", u"MAIN_FONT_TTF_FILE_PATH",
                                       u"DejaVuSans.ttf", &m_World.m_Infos),
              eOK);
    EXPECT_EQ(font.GetGlyphInfo(0)->m_nCharSize, 12);
    EXPECT_EQ(AutoLoadFontTTFFromParam(RES__FILE, &font, 12, 3, nullptr, u"MAIN_FONT", u"MAIN_FONT_TTF_FILE_PATH",
                                       u"Nothing.ttf", &m_World.m_Infos),
              eFAILED);
    EXPECT_EQ(ErrorText(), u"Missing file: /usr/share/fonts/truetype/dejavu/Nothing.ttf");
    // Kinds other than 1, 2 and 4 load nothing.
    EXPECT_EQ(AutoLoadFontTTFFromParam(0, nullptr, 12, 3, nullptr, u"A", u"B", u"C", &m_World.m_Infos), eOK);
    font.Release();
}

TEST_F(AutoLoadFont, CharsetFromThePackerAndAFile)
{
    CVesperPagedFont font(&m_World.m_Infos, m_World.m_pEngine);
    ASSERT_EQ(font.Create(FONT_SCREEN, 16), eOK);
    EXPECT_EQ(AutoLoadFontCharsetFromParam(RES__PACKER, &font, &m_Param, u"MAIN_FONT", u"MAIN_FONT_CHARSET_FILE_PATH",
                                           u"", &m_World.m_Infos),
              eOK);
    EXPECT_EQ(font.GetPageCount(), 2u);
    const std::vector<uint8_t> one = CharsetFile({STestPage{}}, 1);
    m_Folder.Write("main.charset", one);
    EXPECT_EQ(
        AutoLoadFontCharsetFromParam(RES__FILE, &font, &m_Param, u"MAIN_FONT", u"FILE_CHARSET", u"", &m_World.m_Infos),
        eOK);
    EXPECT_EQ(font.GetPageCount(), 1u);
    EXPECT_EQ(AutoLoadFontCharsetFromParam(RES__PACKER, &font, &m_Param, u"MAIN_FONT", u"NO_KEY", u"fonts/none",
                                           &m_World.m_Infos),
              eFAILED);
    EXPECT_EQ(ErrorText(), u"Missing file: fonts/none");
    font.Release();
}
} // namespace
