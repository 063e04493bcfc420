#include "engine/core/ResourceLoading.h"
#include "engine/core/Packer.h"
#include "engine/core/ParamText.h"
#include "tests/core/ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What the recording callbacks and targets saw.
struct SRecord
{
    std::vector<std::string> m_Calls;
    bool m_bStaticFound = true;
    bool m_bPackerFound = true;
    bool m_bTargetFails = false;
};
SRecord* g_pRecord = nullptr;
SSharedInfos* g_pShared = nullptr;

RESULT RecordStatic(const char16_t* name, SStaticResource* resource)
{
    g_pRecord->m_Calls.push_back("static " + Utf16ToUtf8(name));
    if (!g_pRecord->m_bStaticFound)
        return eFAILED;
    static const char block[] = "BLOCK";
    resource->m_pAddress = block;
    resource->m_dwSize = 5;
    return eOK;
}

RESULT RecordPacker(const char16_t* name, SPackerFile* packer)
{
    g_pRecord->m_Calls.push_back(std::string(packer == &g_pShared->m_MainPacker ? "main packer " : "other packer ") +
                                 Utf16ToUtf8(name));
    return g_pRecord->m_bPackerFound ? eOK : eFAILED;
}

const std::string kParams = "[RES]\n"
                            "PICTURE = pictures/frame.png\n"
                            "EMPTY =\n";

class ResourceLoading : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_pShared = std::make_unique<SSharedInfos>();
        InitSharedInfos(*m_pShared);
        WStrCopy(m_pShared->m_szLogPath, m_Folder.Engine("test.log").c_str());
        WStrCopy(m_pShared->m_szDataFolder, (m_Folder.Engine("data") + u"\\").c_str());
        WStrCopy(m_pShared->m_szErrorText, u"untouched");
        m_pShared->pfGetResStatic = RecordStatic;
        m_pShared->pfGetResPacker = RecordPacker;
        g_pRecord = &m_Record;
        g_pShared = m_pShared.get();
    }
    void TearDown() override
    {
        g_pRecord = nullptr;
        g_pShared = nullptr;
    }
    std::string Log() const
    {
        std::ifstream in(m_Folder.Host("test.log"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string ErrorText() const
    {
        return Utf16ToUtf8(m_pShared->m_szErrorText);
    }
    std::string DataFolder() const
    {
        return Utf16ToUtf8(m_pShared->m_szDataFolder);
    }

    CTempFolder m_Folder;
    std::unique_ptr<SSharedInfos> m_pShared;
    SRecord m_Record;
    CParamText m_Param{kParams.data(), static_cast<uint32_t>(kParams.size())};
};

// A member of the family as the texture and font loaders are written: the shared pattern with a target
// whose three operations record their calls.
const SAutoLoadSteps kFakeSteps = {u"AutoLoadFakeFromParam", u"MakeFakeFromAddress", u"LoadFakeFromPacker",
                                   u"LoadFakeFromFile"};

RESULT AutoLoadFakeFromParam(uint32_t kind, const char16_t* section, const char16_t* key, const char16_t* def,
                             const CParam* param, SSharedInfos* shared)
{
    return AutoLoadResourceFromParam(
        kind, kFakeSteps, param, section, key, def, shared,
        [](const void* address, uint32_t size, const char16_t* name) {
            g_pRecord->m_Calls.push_back("address " + std::string(static_cast<const char*>(address), size) + " " +
                                         Utf16ToUtf8(name));
            return g_pRecord->m_bTargetFails ? eFAILED : eOK;
        },
        [](SPackerFile* packer) {
            g_pRecord->m_Calls.push_back(packer == &g_pShared->m_MainPacker ? "load main packer" : "load other");
            return g_pRecord->m_bTargetFails ? eFAILED : eOK;
        },
        [](const char16_t* path) {
            g_pRecord->m_Calls.push_back("file " + Utf16ToUtf8(path));
            return g_pRecord->m_bTargetFails ? eFAILED : eOK;
        });
}

// The form with the name given, as AutoLoadTexture: kind 4 loads data folder + name.
RESULT AutoLoadFake(uint32_t kind, const char16_t* name, SSharedInfos* shared)
{
    char16_t path[kMaxPathChars];
    WStrCopy(path, shared->m_szDataFolder);
    WStrCat(path, name);
    auto fail = [](auto&&...) { return eFAILED; };
    return AutoLoadResource(kind, kFakeSteps, shared, kind == RES__FILE ? path : name, name, fail, fail, fail);
}
} // namespace

TEST_F(ResourceLoading, EachKindFetchesFromItsSourceAndHandsItToTheTarget)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(AutoLoadFakeFromParam(RES__STATIC, u"RES", u"PICTURE", u"d.png", &m_Param, m_pShared.get()), eOK);
    EXPECT_EQ(m_Record.m_Calls, (V{"static pictures/frame.png", "address BLOCK pictures/frame.png"}));
    m_Record.m_Calls.clear();
    EXPECT_EQ(AutoLoadFakeFromParam(RES__PACKER, u"RES", u"MISSING", u"d.png", &m_Param, m_pShared.get()), eOK);
    EXPECT_EQ(m_Record.m_Calls, (V{"main packer d.png", "load main packer"}));
    m_Record.m_Calls.clear();
    EXPECT_EQ(AutoLoadFakeFromParam(RES__FILE, u"RES", u"MISSING", u"d.png", &m_Param, m_pShared.get()), eOK);
    EXPECT_EQ(m_Record.m_Calls, (V{"file " + DataFolder() + "d.png"}));
    m_Record.m_Calls.clear();
    // Kind 2 reads the plain string even when it is empty.
    EXPECT_EQ(AutoLoadFakeFromParam(RES__PACKER, u"RES", u"EMPTY", u"d.png", &m_Param, m_pShared.get()), eOK);
    EXPECT_EQ(m_Record.m_Calls, (V{"main packer ", "load main packer"}));
    m_Record.m_Calls.clear();
    // Unknown kinds load nothing and succeed.
    for (uint32_t kind : {0u, 3u, 5u, 8u, 15u})
        EXPECT_EQ(AutoLoadFakeFromParam(kind, u"RES", u"PICTURE", u"d.png", &m_Param, m_pShared.get()), eOK);
    EXPECT_TRUE(m_Record.m_Calls.empty());
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(ErrorText(), "untouched");
}

TEST_F(ResourceLoading, FailuresLogTheNameAndStoreMissingFile)
{
    struct
    {
        uint32_t m_nKind;
        bool m_bSourceFails, m_bTargetFails;
        std::string m_Line, m_Error;
    } cases[] = {
        {RES__STATIC, true, false, "# AutoLoadFakeFromParam::MakeFakeFromAddress failed! (\"pictures/frame.png\")\n",
         "Missing file: pictures/frame.png"},
        {RES__STATIC, false, true, "# AutoLoadFakeFromParam::MakeFakeFromAddress failed! (\"pictures/frame.png\")\n",
         "Missing file: pictures/frame.png"},
        {RES__PACKER, true, false, "# AutoLoadFakeFromParam::LoadFakeFromPacker failed! (\"pictures/frame.png\")\n",
         "Missing file: pictures/frame.png"},
        {RES__PACKER, false, true, "# AutoLoadFakeFromParam::LoadFakeFromPacker failed! (\"pictures/frame.png\")\n",
         "Missing file: pictures/frame.png"},
    };
    for (const auto& c : cases)
    {
        m_Folder.Write("test.log", "");
        m_Record.m_bStaticFound = m_Record.m_bPackerFound = !c.m_bSourceFails;
        m_Record.m_bTargetFails = c.m_bTargetFails;
        EXPECT_EQ(AutoLoadFakeFromParam(c.m_nKind, u"RES", u"PICTURE", u"d.png", &m_Param, m_pShared.get()), eFAILED);
        EXPECT_EQ(Log(), c.m_Line);
        EXPECT_EQ(ErrorText(), c.m_Error);
    }
    m_Folder.Write("test.log", "");
    m_Record.m_bTargetFails = true;
    EXPECT_EQ(AutoLoadFakeFromParam(RES__FILE, u"RES", u"PICTURE", u"d.png", &m_Param, m_pShared.get()), eFAILED);
    const std::string path = DataFolder() + "pictures/frame.png";
    EXPECT_EQ(Log(), "# AutoLoadFakeFromParam::LoadFakeFromFile failed! (\"" + path + "\")\n");
    EXPECT_EQ(ErrorText(), "Missing file: " + path);
}

TEST_F(ResourceLoading, WithoutAStaticCallbackKindOneFails)
{
    m_pShared->pfGetResStatic = nullptr;
    EXPECT_EQ(AutoLoadFakeFromParam(RES__STATIC, u"RES", u"PICTURE", u"d.png", &m_Param, m_pShared.get()), eFAILED);
    EXPECT_TRUE(m_Record.m_Calls.empty());
    EXPECT_EQ(Log(), "# AutoLoadFakeFromParam::MakeFakeFromAddress failed! (\"pictures/frame.png\")\n");
    EXPECT_EQ(AutoExistingFromParam(RES__STATIC, u"RES", u"PICTURE", u"d.png", &m_Param, m_pShared.get()), eFAILED);
}

TEST_F(ResourceLoading, AMissingKeyAndEmptyDefaultLeaveTheFilePathEmpty)
{
    m_Record.m_bTargetFails = true;
    EXPECT_EQ(AutoLoadFakeFromParam(RES__FILE, u"RES", u"MISSING", u"", &m_Param, m_pShared.get()), eFAILED);
    EXPECT_EQ(m_Record.m_Calls, (std::vector<std::string>{"file "}));
}

TEST_F(ResourceLoading, NameGivenFormLogsThePathButStoresThePlainName)
{
    EXPECT_EQ(AutoLoadFake(RES__FILE, u"textures/a.png", m_pShared.get()), eFAILED);
    EXPECT_EQ(Log(), "# AutoLoadFakeFromParam::LoadFakeFromFile failed! (\"" + DataFolder() + "textures/a.png\")\n");
    EXPECT_EQ(ErrorText(), "Missing file: textures/a.png");
}

TEST_F(ResourceLoading, ExistingFromParamChecksEachSourceAndStoresNoErrorText)
{
    using V = std::vector<std::string>;
    m_Folder.Write("data/pictures/frame.png", "png");
    EXPECT_EQ(AutoExistingFromParam(RES__STATIC, u"RES", u"PICTURE", u"d.png", &m_Param, m_pShared.get()), eOK);
    EXPECT_EQ(AutoExistingFromParam(RES__PACKER, u"RES", u"PICTURE", u"d.png", &m_Param, m_pShared.get()), eOK);
    EXPECT_EQ(AutoExistingFromParam(RES__FILE, u"RES", u"PICTURE", u"d.png", &m_Param, m_pShared.get()), eOK);
    EXPECT_EQ(AutoExistingFromParam(3, u"RES", u"PICTURE", u"d.png", &m_Param, m_pShared.get()), eOK);
    EXPECT_EQ(m_Record.m_Calls, (V{"static pictures/frame.png", "main packer pictures/frame.png"}));
    EXPECT_EQ(Log(), "");

    m_Record.m_bStaticFound = m_Record.m_bPackerFound = false;
    EXPECT_EQ(AutoExistingFromParam(RES__STATIC, u"RES", u"PICTURE", u"d.png", &m_Param, m_pShared.get()), eFAILED);
    EXPECT_EQ(AutoExistingFromParam(RES__PACKER, u"RES", u"PICTURE", u"d.png", &m_Param, m_pShared.get()), eFAILED);
    EXPECT_EQ(AutoExistingFromParam(RES__FILE, u"RES", u"MISSING", u"d.png", &m_Param, m_pShared.get()), eFAILED);
    EXPECT_EQ(Log(), "# AutoExistingFromParam::m_pSharedInfos->pfGetResStatic failed! Section:\"RES\" Key:\"PICTURE\"\n"
                     "# AutoExistingFromParam::m_pSharedInfos->pfGetResPacker failed! Section:\"RES\" Key:\"PICTURE\"\n"
                     "# AutoExistingFromParam::FileOpen failed! Section:\"RES\" Key:\"MISSING\"\n");
    EXPECT_EQ(ErrorText(), "untouched");
}

TEST_F(ResourceLoading, PackerKindSearchesTheMainPackerOnly)
{
    // Two real packers; the name is only in the one that is not the main packer.
    SPackerBytes mainBytes, externalBytes;
    mainBytes.Entry("main.png", "m");
    externalBytes.Entry("external.png", "e");
    m_Folder.Write("main.pak", mainBytes.m_Bytes);
    m_Folder.Write("external.pak", externalBytes.m_Bytes);
    SPackerFile external{};
    ASSERT_EQ(PackerOpen(&m_pShared->m_MainPacker, m_Folder.Engine("main.pak").c_str()), eOK);
    ASSERT_EQ(PackerOpen(&external, m_Folder.Engine("external.pak").c_str()), eOK);
    m_pShared->pfGetResPacker = PackerFindEntry;
    EXPECT_EQ(AutoExistingFromParam(RES__PACKER, u"RES", u"MISSING", u"main.png", &m_Param, m_pShared.get()), eOK);
    EXPECT_EQ(AutoExistingFromParam(RES__PACKER, u"RES", u"MISSING", u"external.png", &m_Param, m_pShared.get()),
              eFAILED);
    EXPECT_EQ(AutoLoadFakeFromParam(RES__PACKER, u"RES", u"MISSING", u"external.png", &m_Param, m_pShared.get()),
              eFAILED);
    EXPECT_EQ(ErrorText(), "Missing file: external.png");
    PackerClose(&external);
    PackerClose(&m_pShared->m_MainPacker);
}

TEST(StringUtilities, CutFileNameReplaceCount)
{
    char16_t path[] = u"textures/menu/frame.png";
    char16_t* cut = WStrCutAtLast(path, u'/');
    EXPECT_EQ(cut, path + 13);
    EXPECT_EQ(std::u16string(path), u"textures/menu");
    EXPECT_EQ(WStrCutAtLast(path, u'\\'), nullptr);
    EXPECT_EQ(std::u16string(path), u"textures/menu");
    EXPECT_EQ(WStrCutAtLast(nullptr, u'/'), nullptr);

    struct
    {
        const char16_t* m_szPath;
        const char16_t* m_szName;
    } names[] = {
        {u"Data_full_Win32\\sounds\\a.wav", u"a.wav"},
        {u"textures/a.png", u"a.png"},
        {u"a\\b/c.png", u"b/c.png"}, // a backslash wins over a later slash
        {u"plain", u"plain"},
        {u"folder/", u""},
    };
    for (const auto& n : names)
        EXPECT_EQ(std::u16string(GetFileNamePart(n.m_szPath)), n.m_szName) << Utf16ToUtf8(n.m_szPath);
    EXPECT_EQ(GetFileNamePart(static_cast<const char16_t*>(nullptr)), nullptr);

    char16_t text[] = u"a/b/c";
    EXPECT_EQ(WStrCountChar(text, u'/'), 2u);
    EXPECT_EQ(WStrReplaceChar(text, u'/', u'\\'), 2u);
    EXPECT_EQ(std::u16string(text), u"a\\b\\c");
    EXPECT_EQ(WStrCountChar(text, u'/'), 0u);
    EXPECT_EQ(WStrReplaceChar(nullptr, u'/', u'\\'), 0u);
    EXPECT_EQ(StrLenA("four"), 4u);
}

TEST(StringUtilities, ParseSizeFromName)
{
    struct
    {
        const char16_t* m_szName;
        int32_t m_nWidth, m_nHeight;
    } cases[] = {
        {u"textures.Desktop/toolbar.1024x45.png", 1024, 45},
        {u"fonts/EFFLB.TTF.1024x256.30.3.png", -1, -1}, // only the last part before the extension counts
        {u"noextension", -1, -1},
        {u"one.png", -1, -1},
        {u"a.12x.png", -1, -1},
        {u"a.x12.png", -1, -1},
        {u"a.12X34.png", -1, -1},
        {u"a.12x34junk.png", 12, 34},
        {u"a.-5x+7.png", -5, 7},
        {u"a. 12x 34.png", 12, 34},
        {u"a.99999999999x1.png", INT32_MAX, 1},
        {u"", -1, -1},
    };
    for (const auto& c : cases)
    {
        int32_t w = 0, h = 0;
        ParseSizeFromName(&w, &h, c.m_szName);
        EXPECT_EQ(w, c.m_nWidth) << Utf16ToUtf8(c.m_szName);
        EXPECT_EQ(h, c.m_nHeight) << Utf16ToUtf8(c.m_szName);
    }
}
