// Localised texture names and the model loader.
#include "tests/3d_scene/SceneTestSupport.h"

#include "engine/3d/3DObjectRaw.h"
#include "engine/core/Languages.h"
#include "engine/core/Packer.h"
#include "base/Text.h"
#include "tools/pak/PackerWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace
{
TEST(MakeLocalizedName, CodeGoesBeforeTheLastDot)
{
    const struct
    {
        const char16_t* name;
        uint32_t language;
        RESULT result;
        const char16_t* out;
    } cases[] = {
        {u"wall.png", 1, eOK, u"wall.fr.png"},
        {u"a.b.png", 1, eOK, u"a.b.fr.png"},
        {u"levels/door.JPG", 5, eOK, u"levels/door.jp.JPG"},
        {u"sign.png", 11, eOK, u"sign.sv.png"},
        {u".png", 0, eOK, u".en.png"},
        {u"noextension", 1, eFAILED, u"untouched"},
        {u"wall.png", 12, eFAILED, u"untouched"},
        {u"wall.png", 0xFFFFFFFF, eFAILED, u"untouched"},
    };
    // A variant longer than a path holds is never built cut short.
    const std::u16string fits = std::u16string(252, u'x') + u".png";
    const std::u16string tooLong = std::u16string(253, u'x') + u".png";
    char16_t buffer[kMaxPathChars];
    EXPECT_EQ(MakeLocalizedName(fits.c_str(), 1, buffer), eOK);
    EXPECT_EQ(std::u16string(buffer), std::u16string(252, u'x') + u".fr.png");
    EXPECT_EQ(MakeLocalizedName(tooLong.c_str(), 1, buffer), eFAILED);
    for (const auto& c : cases)
    {
        char16_t out[kMaxPathChars] = u"untouched";
        EXPECT_EQ(MakeLocalizedName(c.name, c.language, out), c.result) << Utf16ToUtf8(c.name);
        EXPECT_EQ(std::u16string(out), c.out) << Utf16ToUtf8(c.name);
    }
}

// The main packer lookup, counting its requests; it finds only the names in s_Present.
struct SLookup
{
    static inline std::set<std::u16string> s_Present;
    static inline std::vector<std::u16string> s_Requests;
    static RESULT Find(const char16_t* name, SPackerFile*)
    {
        s_Requests.push_back(name);
        return s_Present.count(name) ? eOK : eFAILED;
    }
};

class SceneTexturesTest : public ::testing::Test
{
  protected:
    SceneTexturesTest()
    {
        m_World.m_Infos.pfGetResPacker = &SLookup::Find;
        SLookup::s_Present.clear();
        SLookup::s_Requests.clear();
    }
    // A raw model with one group per name.
    void MakeRaw(C3DObjectRaw& raw, const std::vector<const char*>& names)
    {
        ASSERT_EQ(raw.Create(uint32_t(names.size()), 0, 0), eOK);
        for (uint32_t g = 0; g < names.size(); ++g)
            raw.SetGroupTexture(g, names[g], 1, 82);
    }
    std::vector<std::string> Names(C3DObjectRaw& raw)
    {
        std::vector<std::string> out;
        for (uint32_t g = 0; g < raw.GetModel()->m_dwGroupCount; ++g)
            out.emplace_back(raw.GetModel()->m_pTextureNames[g]);
        return out;
    }

    SSceneTestWorld m_World;
    CScene m_Scene{&m_World.m_Infos, 0};
};

TEST_F(SceneTexturesTest, PresentVariantsReplaceTheNamesAndEqualNeighboursAreLookedUpOnce)
{
    SLookup::s_Present = {u"wall.fr.png"};
    m_World.m_Strings.m_nLanguage = 1;
    C3DObjectRaw raw(&m_World.m_Infos);
    MakeRaw(raw, {"wall.png", "wall.png", "door.png", "", "sky", "door.png", "wall.png"});
    EXPECT_EQ(m_Scene.LoadLocalizedTextures(&raw), eOK);
    EXPECT_EQ(Names(raw), (std::vector<std::string>{"wall.fr.png", "wall.fr.png", "door.png", "", "sky", "door.png",
                                                    "wall.fr.png"}));
    // The two walls in a row cost one lookup, the two doors in a row one; a name seen before but not last
    // is looked up again.
    EXPECT_EQ(SLookup::s_Requests, (std::vector<std::u16string>{u"wall.fr.png", u"door.fr.png", u"wall.fr.png"}));
    raw.Release();
}

TEST_F(SceneTexturesTest, ALanguageChangeNeverReusesTheLastLoadsAnswer)
{
    SLookup::s_Present = {u"wall.fr.png"};
    m_World.m_Strings.m_nLanguage = 1;
    C3DObjectRaw french(&m_World.m_Infos);
    MakeRaw(french, {"wall.png"});
    m_Scene.LoadLocalizedTextures(&french);
    EXPECT_EQ(Names(french)[0], "wall.fr.png");

    m_World.m_Strings.m_nLanguage = 3;
    C3DObjectRaw german(&m_World.m_Infos);
    MakeRaw(german, {"wall.png"});
    m_Scene.LoadLocalizedTextures(&german);
    EXPECT_EQ(Names(german)[0], "wall.png");
    EXPECT_EQ(SLookup::s_Requests, (std::vector<std::u16string>{u"wall.fr.png", u"wall.de.png"}));
    french.Release();
    german.Release();
}

TEST_F(SceneTexturesTest, WithoutALanguageNothingIsLookedUp)
{
    // The current language is none, or the world has no strings manager to hold one.
    for (const bool strings : {true, false})
    {
        m_World.m_Strings.m_nLanguage = kLanguageNone;
        if (!strings)
        {
            m_World.m_Strings.m_nLanguage = 1;
            m_World.m_Host.m_pStringsManager = nullptr;
        }
        C3DObjectRaw raw(&m_World.m_Infos);
        MakeRaw(raw, {"wall.png"});
        m_Scene.LoadLocalizedTextures(&raw);
        EXPECT_EQ(Names(raw)[0], "wall.png");
        EXPECT_TRUE(SLookup::s_Requests.empty());
        raw.Release();
    }
}

// A packer file of the given entries in a temporary folder, opened as the main packer.
class SceneLoadObjectTest : public ::testing::Test
{
  protected:
    void Open(CPackerWriter& writer)
    {
        char pattern[] = "/tmp/grim-scene-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        ASSERT_TRUE(writer.Write(m_Folder + "/main.pak"));
        ASSERT_EQ(PackerOpen(&m_World.m_Infos.m_MainPacker, Utf8ToUtf16(m_Folder + "/main.pak").c_str()), eOK);
        m_World.m_Infos.pfGetResPacker = &PackerFindEntry;
    }
    ~SceneLoadObjectTest() override
    {
        PackerClose(&m_World.m_Infos.m_MainPacker);
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder);
    }

    SSceneTestWorld m_World;
    std::string m_Folder;
};

TEST_F(SceneLoadObjectTest, AMissingOrUnreadableModelFailsAndLeavesTheObjectEmpty)
{
    CPackerWriter writer;
    const std::string junk = "not a model at all";
    ASSERT_TRUE(writer.AddData("junk.3dx", junk.data(), junk.size()));
    Open(writer);
    CScene scene(&m_World.m_Infos, 0);
    ASSERT_EQ(scene.Init(), eOK);
    EXPECT_EQ(scene.LoadObject(scene.m_pDisplayObject, u"missing.3dx"), eFAILED);
    EXPECT_EQ(scene.LoadObject(scene.m_pDisplayObject, u"junk.3dx"), eFAILED);
    EXPECT_EQ(scene.LoadObject(nullptr, u"junk.3dx"), eFAILED);
    EXPECT_EQ(scene.m_pDisplayObject->GetGroupCount(), 0u);
    scene.Free();
}

TEST_F(SceneLoadObjectTest, OnlyTheDisplayObjectGetsLocalisedTextures)
{
    // One triangle group naming "sign.png"; the packer holds the model and both pictures.
    C3DObjectRaw raw(&m_World.m_Infos);
    ASSERT_EQ(raw.Create(0, 0, 0), eOK);
    ASSERT_EQ(raw.AddGroups(1, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, "sign"), eOK);
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(raw.AddVertex(0, float(k & 1), float(k >> 1), 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0), eOK);
    raw.SetGroupTexture(0, "sign.png", 1, 82);
    ASSERT_EQ(raw.Finish(), eOK);
    char pattern[] = "/tmp/grim-scene-model-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string model = std::string(pattern) + "/sign.3dx";
    const RESULT saved = raw.SaveToFile(Utf8ToUtf16(model).c_str(), 0x3F70000);
    raw.Release();
    if (Failed(saved))
        std::filesystem::remove_all(pattern);
    ASSERT_EQ(saved, eOK);
    CPackerWriter writer;
    ASSERT_TRUE(writer.AddFile("sign.3dx", model));
    ASSERT_TRUE(writer.AddData("sign.fr.png", "x", 1));
    ASSERT_TRUE(writer.AddData("sign.png", "x", 1));
    Open(writer);
    std::filesystem::remove_all(pattern);
    m_World.m_pEngine->m_KnownPictures = {u"sign.png", u"sign.fr.png"};
    m_World.m_Strings.m_nLanguage = 1;

    CScene scene(&m_World.m_Infos, 0);
    ASSERT_EQ(scene.Init(), eOK);
    ASSERT_EQ(scene.LoadObject(scene.m_pDisplayObject, u"sign.3dx"), eOK);
    ASSERT_EQ(scene.LoadObject(scene.m_pCollisionObject, u"sign.3dx"), eOK);
    C3DTexture* texture = scene.m_pDisplayObject->GetGroupTexture(0, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(std::u16string(texture->GetName()), u"sign.fr.png");
    EXPECT_EQ(scene.m_pCollisionObject->GetGroupTexture(0, 0), nullptr); // not textured
    EXPECT_EQ(scene.m_pCollisionObject->GetGroupCount(), 1u);
    scene.Free();
}
} // namespace
