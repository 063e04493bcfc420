// The texture and mesh members of the resource-loading family, on the fake renderer.
#include "tests/support/Fake3DEngine.h"

#include "engine/3d/AutoLoad3D.h"
#include "engine/core/ParamText.h"
#include "base/Text.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::u16string> g_PackerLookups;

// Finds every name except those starting with "missing".
RESULT FakePackerLookup(const char16_t* name, SPackerFile* packer)
{
    g_PackerLookups.emplace_back(name);
    if (WStrNCompare(name, u"missing", 7) == 0)
        return eFAILED;
    WStrCopy(packer->m_szName, name);
    return eOK;
}

RESULT FakeStaticLookup(const char16_t* name, SStaticResource* resource)
{
    static const char bytes[] = "picture";
    resource->m_pAddress = bytes;
    resource->m_dwSize = WStrCompare(name, u"empty.png") == 0 ? 0 : sizeof bytes;
    return eOK;
}

class AutoLoad3D : public testing::Test
{
  protected:
    void SetUp() override
    {
        g_PackerLookups.clear();
        m_Infos.pfGetResPacker = FakePackerLookup;
        m_Infos.pfGetResStatic = FakeStaticLookup;
        WStrCopy(m_Infos.m_szDataFolder, u"Data_full_Win32\\");
        m_World.m_pEngine->m_KnownPictures = {u"toolbar.png", u"Data_full_Win32\\toolbar.png", u"star.png"};
    }
    std::u16string ErrorText() const
    {
        return m_Infos.m_szErrorText;
    }

    S3DTestWorld m_World;
    SSharedInfos& m_Infos = m_World.m_Infos;
    const char m_Text[64] = "[TOOLBAR]\nTOOLBAR_TEXTURE_FILE_NAME=toolbar.png\n";
    CParamText m_Param{m_Text, sizeof "[TOOLBAR]\nTOOLBAR_TEXTURE_FILE_NAME=toolbar.png\n" - 1};
};

TEST_F(AutoLoad3D, TextureFromEachSourceKind)
{
    CFakeTexture texture(m_World.m_pEngine);
    EXPECT_EQ(AutoLoadTextureFromParam(RES__PACKER, &texture, u"TOOLBAR", u"TOOLBAR_TEXTURE_FILE_NAME", u"x.png",
                                       &m_Param, &m_Infos),
              eOK);
    EXPECT_EQ(g_PackerLookups, std::vector<std::u16string>{u"toolbar.png"});
    EXPECT_TRUE(texture.IsCreated());

    CFakeTexture fromFile(m_World.m_pEngine);
    EXPECT_EQ(AutoLoadTextureFromParam(RES__FILE, &fromFile, u"TOOLBAR", u"TOOLBAR_TEXTURE_FILE_NAME", u"x.png",
                                       &m_Param, &m_Infos),
              eOK); // data folder + value

    CFakeTexture fromMemory(m_World.m_pEngine);
    EXPECT_EQ(
        AutoLoadTextureFromParam(RES__STATIC, &fromMemory, u"TOOLBAR", u"NO_SUCH_KEY", u"star.png", &m_Param, &m_Infos),
        eOK);
    CFakeTexture unknownKind(m_World.m_pEngine);
    EXPECT_EQ(AutoLoadTextureFromParam(0, &unknownKind, u"TOOLBAR", u"TOOLBAR_TEXTURE_FILE_NAME", u"x.png", &m_Param,
                                       &m_Infos),
              eOK);
    EXPECT_FALSE(unknownKind.IsCreated());
}

TEST_F(AutoLoad3D, NamedTextureLogsThePathButNamesThePlainName)
{
    CFakeTexture texture(m_World.m_pEngine);
    testing::internal::CaptureStderr();
    EXPECT_EQ(AutoLoadTexture(RES__FILE, &texture, u"absent.png", &m_Infos), eFAILED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "# AutoLoadTexture::LoadTextureFromFile failed! (\"Data_full_Win32\\absent.png\")\n");
    EXPECT_EQ(ErrorText(), u"Missing file: absent.png");

    EXPECT_EQ(AutoLoadTexture(RES__FILE, &texture, u"toolbar.png", &m_Infos), eOK);
    EXPECT_EQ(AutoLoadTexture(RES__PACKER, &texture, u"star.png", &m_Infos), eOK);
}

TEST_F(AutoLoad3D, MeshTexturesFillTheRequestedSlots)
{
    C3DObject* object = m_World.m_pEngine->CreateObject(0x28010, 0x20C29);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->Create(2, 8, 8), eOK);

    EXPECT_EQ(AutoLoad3DObjectOneTextureFromParam(RES__PACKER, object, 1, 0, 1, 82, u"TOOLBAR",
                                                  u"TOOLBAR_TEXTURE_FILE_NAME", u"x.png", &m_Param, &m_Infos),
              eOK);
    EXPECT_EQ(object->GetGroupTexture(0, 0), nullptr);
    ASSERT_NE(object->GetGroupTexture(1, 0), nullptr);

    EXPECT_EQ(AutoLoad3DObjectTextureFromParam(RES__PACKER, object, 1, 82, 0, u"STARS", u"STARS_TEXTURE_FILE_NAME",
                                               u"star.png", &m_Param, &m_Infos),
              eOK);
    EXPECT_NE(object->GetGroupTexture(0, 0), nullptr);
    EXPECT_EQ(object->GetGroupTexture(0, 0), object->GetGroupTexture(1, 0));

    testing::internal::CaptureStderr();
    EXPECT_EQ(AutoLoad3DObjectTextureFromParam(RES__PACKER, object, 1, 82, 0, u"STARS", u"STARS_TEXTURE_FILE_NAME",
                                               u"missing.png", &m_Param, &m_Infos),
              eFAILED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "# AutoLoad3DObjectTextureFromParam::LoadTextureFromPacker failed! (\"missing.png\")\n");
    EXPECT_EQ(ErrorText(), u"Missing file: missing.png");
    m_World.m_pEngine->DeleteObject(object);
}
TEST_F(AutoLoad3D, TextureOfItsOwnComesThroughTheRenderersCache)
{
    CWorld host; // the renderer is reached through the world of the shared record
    host.m_p3DEngine = m_World.m_pEngine;
    m_Infos.m_pWorld = &host;
    CFake3DEngine& engine = *m_World.m_pEngine;

    C3DTexture* shared = AutoLoadTextureFromParamEx(RES__PACKER, 1, 82, u"TOOLBAR", u"TOOLBAR_TEXTURE_FILE_NAME",
                                                    u"x.png", &m_Param, &m_Infos);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(g_PackerLookups, std::vector<std::u16string>{u"toolbar.png"});
    EXPECT_EQ(shared->GetKindFlags(), 1u);
    EXPECT_EQ(shared->GetTextureFlags(), 82u);
    EXPECT_EQ(AutoLoadTextureFromParamEx(RES__PACKER, 1, 82, u"TOOLBAR", u"TOOLBAR_TEXTURE_FILE_NAME", u"x.png",
                                         &m_Param, &m_Infos),
              shared);
    EXPECT_EQ(engine.GetTextureRefCount(shared), 2);
    C3DTexture* own = AutoLoadTextureFromParamEx(RES__FILE, 0, 82, u"TOOLBAR", u"TOOLBAR_TEXTURE_FILE_NAME", u"x.png",
                                                 &m_Param, &m_Infos); // data folder + value
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    C3DTexture* fromMemory =
        AutoLoadTextureFromParamEx(RES__STATIC, 0, 82, u"TOOLBAR", u"NO_SUCH_KEY", u"star.png", &m_Param, &m_Infos);
    ASSERT_NE(fromMemory, nullptr);

    testing::internal::CaptureStderr();
    EXPECT_EQ(AutoLoadTextureFromParamEx(RES__PACKER, 1, 82, u"STARS", u"STARS_TEXTURE_FILE_NAME", u"missing.png",
                                         &m_Param, &m_Infos),
              nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "# AutoLoadTextureFromParamEx::eLoadTextureFromPacker failed! (\"missing.png\")\n");
    EXPECT_EQ(ErrorText(), u"Missing file: missing.png");
    g_PackerLookups.clear();
    const int made = engine.m_nTexturesMade;
    EXPECT_EQ(
        AutoLoadTextureFromParamEx(0x3, 1, 82, u"TOOLBAR", u"TOOLBAR_TEXTURE_FILE_NAME", u"x.png", &m_Param, &m_Infos),
        nullptr); // a kind that loads nothing
    EXPECT_TRUE(g_PackerLookups.empty());

    // Without a world there is no renderer to make the texture.
    m_Infos.m_pWorld = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(AutoLoadTextureFromParamEx(RES__FILE, 0, 82, u"TOOLBAR", u"TOOLBAR_TEXTURE_FILE_NAME", u"x.png", &m_Param,
                                         &m_Infos),
              nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "# AutoLoadTextureFromParamEx::eLoadTextureFromFile failed! (\"Data_full_Win32\\toolbar.png\")\n");
    EXPECT_EQ(engine.m_nTexturesMade, made);

    for (C3DTexture* texture : {shared, shared, own, fromMemory})
        engine.DeleteTexture(texture);
    EXPECT_EQ(engine.m_nTexturesAlive, 0);
    host.m_p3DEngine = nullptr;
}
} // namespace
