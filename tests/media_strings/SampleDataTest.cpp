// The managers on the sample data set that datakit builds: every language's tables in both forms against
// the texts of the description, the symbols against its glyph-code table, the sound list with its loose
// files, and the music the engine's parameters name.
#include "StringsTestSupport.h"

#include "engine/core/BuiltinParams.h"
#include "engine/core/Languages.h"
#include "engine/core/Packer.h"
#include "base/Text.h"
#include "engine/media/AudioEngineDS8.h"
#include "engine/media/MusicManager.h"
#include "engine/media/SoundBufferDS.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "tools/datakit/GlyphTable.h"
#include "tools/datakit/SampleText.h"

namespace
{
// Checks the built sample data against the text descriptions it was made from, by loading it
// through the game's own managers. The descriptions are read as plain files from one folder, while
// the managers read the pack and the loose sound files from another. Strings are compared entry by
// entry for each language, as glyph codes and as plain characters; sounds and music must load
// through a real audio engine. The fixture gives the world its parameters and data folder first,
// because the managers work from the world's shared infos.
std::string SampleFile(const std::string& name)
{
    std::string text;
    EXPECT_TRUE(ReadHostFile(std::string(GRIM_SAMPLE_DIR) + "/" + name, text)) << name;
    return text;
}

// Looks up a description entry and turns its written form into UTF-16. A missing key or a bad text
// is recorded as a test failure naming the key, and the caller still gets a string back, so the
// comparison loops run on.
std::u16string Text(CSampleText& param, const char* section, const std::string& key)
{
    std::string value, why;
    std::u16string text;
    EXPECT_TRUE(param.String(section, key.c_str(), value)) << key;
    EXPECT_TRUE(DescriptionText(value, text, why)) << key << ": " << why;
    return text;
}

class SampleDataTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const std::u16string packer = Utf8ToUtf16(std::string(GRIM_SAMPLE_DATA_DIR) + "/Grimholt_full_Win32.pak");
        ASSERT_EQ(m_World.SetParameters(nullptr, m_Param.Get(), nullptr, packer.c_str(), 0, PackerFindEntry, nullptr),
                  eOK);
        m_World.SetResourceMode(0x2422, u"Grimholt Test", u"Grimholt",
                                Utf8ToUtf16(std::string(GRIM_SAMPLE_DATA_DIR) + "/").c_str(), 0);
    }
    void TearDown() override
    {
        // This also deletes the audio engine that a test has put in the world.
        m_World.Unload();
    }

    // Declared before m_World, so it is destroyed after it: the world is given a pointer to these
    // parameters.
    CTestParamText m_Param{std::string(BuiltinGameParamText())};
    CBareManagedWorld m_World;
};

TEST_F(SampleDataTest, EveryLanguageReadsBackInBothFormsWithTheDescriptionsTexts)
{
    CGlyphTable glyphs;
    std::vector<std::string> errors;
    ASSERT_TRUE(glyphs.Read(SampleFile("fonts/glyphs.params"), "glyphs.params", errors));
    CSampleText tables(SampleFile("strings/strings.params"), "strings.params");
    std::vector<std::string> names;
    std::vector<std::u16string> commons;
    int64_t count = 0;
    ASSERT_TRUE(tables.Int("GAME", "COUNT", 0, 65535, count));
    for (int64_t i = 0; i < count; ++i)
    {
        names.emplace_back();
        ASSERT_TRUE(tables.String("GAME", ("STRING_" + std::to_string(i)).c_str(), names.back()));
    }
    ASSERT_TRUE(tables.Int("COMMONS", "COUNT", 0, 65535, count));
    // The common strings do not depend on the language, so they are decoded once, outside the
    // language loop.
    for (int64_t i = 0; i < count; ++i)
        commons.push_back(Text(tables, "COMMONS", "STRING_" + std::to_string(i)));

    CStringsManager strings(m_World.m_pSharedInfos);
    ASSERT_EQ(strings.OnRawSymbols(2, u"strings/"), eOK);
    for (uint32_t c = 0; c < kSymbolCount; ++c)
    {
        const int32_t code = glyphs.Code(char16_t(c));
        // A negative code means the glyph table has no glyph for the character, and such entries
        // are not compared.
        EXPECT_TRUE(code < 0 || strings.m_Symbols[c] == code) << c;
    }
    // What the game formats at run time encodes as the tables were encoded.
    std::u16string formatted = u"3 x 12:05 \u00E9t\u00E9 \u00AB!\u00BB", encoded;
    ASSERT_TRUE(glyphs.Encode(formatted, encoded));
    // Encodes in place, one code for one character, so the string keeps its length and can be
    // compared with the table's own encoding.
    strings.EncodeText(formatted.data());
    EXPECT_EQ(formatted, encoded);

    // Mode 2 reads the tables stored as glyph codes, mode 0 those stored as characters.
    for (const int32_t mode : {2, 0})
    {
        ASSERT_EQ(strings.ProbeLanguages(mode, u"strings/"), eOK);
        // The entry one past the last language holds the number of languages found.
        EXPECT_EQ(strings.m_bLanguageFound[kLanguageCount], kLanguageCount) << mode;
        for (uint32_t language = 0; language < kLanguageCount; ++language)
        {
            const std::string code = Utf16ToUtf8(LanguageCode(language));
            CSampleText texts(SampleFile("strings/" + code + ".params"), code);
            ASSERT_EQ(strings.OnRawLanguage(mode, u"strings/", language), eOK) << code;
            // Loading a language replaces the one before it; if strings piled up, this count would
            // be wrong from the second language on.
            ASSERT_EQ(strings.m_nStrings, names.size() + commons.size()) << code;
            ASSERT_EQ(strings.m_nCommonStrings, commons.size()) << code;
            for (size_t i = 0; i < names.size() + commons.size(); ++i)
            {
                // A language's own texts come first and the common ones follow. With 100 names,
                // index 99 is the last text and index 100 is commons[0].
                std::u16string expected = i < names.size() ? Text(texts, "TEXTS", names[i]) : commons[i - names.size()];
                if (mode == 2)
                {
                    std::u16string glyphCodes;
                    ASSERT_TRUE(glyphs.Encode(expected, glyphCodes));
                    expected = glyphCodes;
                }
                EXPECT_EQ(std::u16string(strings.GetString(int32_t(i))), expected) << code << " " << i;
            }
        }
    }
}

TEST_F(SampleDataTest, EveryListedSoundAndTheMusicLoadFromTheDataFolder)
{
    auto* audio = new CAudioEngineDS8(m_World.m_pSharedInfos);
    ASSERT_EQ(audio->Load(nullptr), eOK);
    // The world owns the engine from here on. It must be set before the lists are loaded, as both
    // managers fail without an audio engine.
    m_World.m_pAudioEngine = audio;
    CSoundsManager sounds(m_World.m_pSharedInfos);
    CMusicManager music(m_World.m_pSharedInfos);
    ASSERT_EQ(sounds.OnRawSounds(u"strings/"), eOK);
    EXPECT_GE(sounds.m_nSounds, 10);
    for (uint16_t i = 0; i < sounds.m_nSounds; ++i)
    {
        EXPECT_EQ(sounds.AddSound(i, 0), eOK) << Utf16ToUtf8(sounds.GetName(i));
        // AddSound's result is backed up by the buffer itself, which must hold sample data.
        EXPECT_GT(static_cast<CSoundBufferDS*>(sounds.m_pSounds[i].m_pSound)->GetDataSize(), 0u);
    }
    // The order of the list matters: sound 0 is the one played in place of an index that is not
    // listed.
    EXPECT_EQ(std::u16string(sounds.GetName(0)), u"sounds/click.wav");
    ASSERT_EQ(music.Load(), eOK);
    EXPECT_EQ(music.m_pSound->GetName(), Utf8ToUtf16(std::string(GRIM_SAMPLE_DATA_DIR) + "/sounds/music.wav"));
    // Load leaves the music silent; a volume above 0 is what starts it.
    music.SetVolume(0.5f, 0);
    EXPECT_TRUE(music.m_pSound->IsPlaying());
    // Both managers let go of their sounds before TearDown unloads the world and the audio engine
    // with it.
    sounds.Unload();
    music.Unload();
}
} // namespace
