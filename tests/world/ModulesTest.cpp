// The module registry and the validation of a platform choice.
#include "engine/core/Modules.h"
#include "WorldFakes.h"
#include "base/FormatText.h"
#include "engine/core/Languages.h"

#include <gtest/gtest.h>

namespace
{
class CModulesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        InitSharedInfos(m_Infos);
        RegisterFakeModules(&m_Infos, true);
        *ModuleRegistry::Add(MODULE_3D, &m_Infos) =
            SModuleEntry{&g_RendererDescriptors[4], CreateFake<CFakeRenderer, MODULE_3D>, DestroyModule};
    }
    void TearDown() override
    {
        ModuleRegistry::Free(&m_Infos);
    }
    SSharedInfos m_Infos;
};

TEST_F(CModulesTest, RowsGrowAndStayNullTerminated)
{
    ASSERT_NE(m_Infos.m_pRegistry[MODULE_3D], nullptr);
    EXPECT_EQ(m_Infos.m_pRegistry[MODULE_3D][0]->m_pDescriptor->m_dwId, 2u);
    EXPECT_EQ(m_Infos.m_pRegistry[MODULE_3D][1]->m_pDescriptor->m_dwId, 4u);
    EXPECT_EQ(m_Infos.m_pRegistry[MODULE_3D][2], nullptr);
    SModuleEntry* added = ModuleRegistry::Add(MODULE_AUDIO, &m_Infos);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->m_pDescriptor, nullptr); // zeroed for the caller to fill
    EXPECT_EQ(m_Infos.m_pRegistry[MODULE_AUDIO][1], added);
    EXPECT_EQ(m_Infos.m_pRegistry[MODULE_AUDIO][2], nullptr);
    EXPECT_EQ(ModuleRegistry::Add(MODULE_KIND_COUNT, &m_Infos), nullptr);
}

struct SChoice
{
    uint16_t m_wRenderer, m_wAudio, m_wInput, m_wNetwork;
    RESULT m_Expected;
    int m_nRenderer, m_nAudio, m_nInput, m_nNetwork; // expected descriptor ids, -1 for no module
};

TEST_F(CModulesTest, ChoiceSelectsTheFirstEntryOfEachId)
{
    const SChoice choices[] = {
        {2, 2, 1, 1, eOK, 2, 2, 1, 1},
        {4, 0, 0, 0, eOK, 4, -1, -1, -1}, // "-Disabled-" gives id 0, which matches nothing
        {3, 2, 0, 1, eFAILED, -1, 2, -1, 1},
    };
    for (const SChoice& c : choices)
    {
        TearDown(); // a fresh registry for each choice
        SetUp();
        RESULT result = ValidPlatform(c.m_wRenderer, c.m_wAudio, c.m_wInput, c.m_wNetwork, &m_Infos);
        EXPECT_EQ(result, c.m_Expected) << c.m_wRenderer;
        const int expected[MODULE_KIND_COUNT] = {c.m_nRenderer, c.m_nAudio, c.m_nInput, c.m_nNetwork};
        for (int kind = 0; kind < MODULE_KIND_COUNT; ++kind)
        {
            const SModuleDescriptor* chosen = m_Infos.m_Modules[kind].m_pDescriptor;
            EXPECT_EQ(chosen ? static_cast<int>(chosen->m_dwId) : -1, expected[kind]) << "kind " << kind;
        }
        // Only a valid choice frees the registry.
        EXPECT_EQ(m_Infos.m_pRegistry[MODULE_3D] == nullptr, result == eOK);
    }
}

TEST(ModuleTables, DescriptorsAndPlatformsAsTheEngineNamesThem)
{
    EXPECT_EQ(std::u16string(g_RendererDescriptors[2].m_szLongName), u"DirectX 8.1");
    EXPECT_EQ(g_RendererDescriptors[2].m_dwFlags, 0x1000001u);
    EXPECT_EQ(std::u16string(g_RendererDescriptors[4].m_szLongName), u"OpenGL 1.2");
    EXPECT_EQ(g_RendererDescriptors[4].m_dwFlags, 0x1000010u);
    EXPECT_EQ(std::u16string(g_AudioDescriptors[0].m_szLongName), u"-Disabled-");
    EXPECT_EQ(g_AudioDescriptors[0].m_dwVersion, 0u);
    EXPECT_EQ(g_AudioDescriptors[2].m_dwFlags, 0x2020000u);
    EXPECT_EQ(g_NetworkDescriptors[1].m_dwFlags, 0x8400000u);
    EXPECT_EQ(std::u16string(g_PlatformKinds[PLATFORM_WIN32].m_szName), u"Win32");
    EXPECT_EQ(std::u16string(g_PlatformKinds[PLATFORM_WIN32].m_szUpperName), u"WIN32");
    EXPECT_EQ(std::u16string(g_PlatformKinds[12].m_szName), u"PSP");
}

TEST(ModuleTables, BuildRegistersTheDirect3DRendererAudioAndNetwork)
{
    SSharedInfos infos;
    InitSharedInfos(infos);
    RegisterRenderDX81(&infos);
    RegisterRenderGL(&infos);
    RegisterAudioDX81(&infos);
    RegisterNetworkOS(&infos);
    ASSERT_NE(infos.m_pRegistry[MODULE_3D], nullptr);
    EXPECT_EQ(infos.m_pRegistry[MODULE_3D][0]->m_pDescriptor, &g_RendererDescriptors[2]);
    EXPECT_EQ(infos.m_pRegistry[MODULE_AUDIO][0]->m_pDescriptor, &g_AudioDescriptors[2]);
    EXPECT_EQ(infos.m_pRegistry[MODULE_INPUT], nullptr);
    EXPECT_EQ(infos.m_pRegistry[MODULE_NETWORK][0]->m_pDescriptor, &g_NetworkDescriptors[1]);
    EXPECT_EQ(ValidPlatform(2, 2, 0, 1, &infos), eOK);
    EXPECT_NE(infos.m_Modules[MODULE_3D].m_pfCreate, nullptr);
}
TEST(ModuleTables, ScreenTablesOfThePlatformDialog)
{
    const uint16_t sizes[kResolutionCount][2] = {
        {200, 200}, {320, 200},  {320, 240},  {320, 480},   {480, 272},  {480, 320},   {480, 360},
        {512, 512}, {640, 360},  {640, 480},  {760, 570},   {800, 480},  {800, 600},   {845, 480},
        {960, 640}, {1024, 600}, {1024, 768}, {1280, 1024}, {1440, 900}, {1600, 1200}, {1920, 1080}};
    for (size_t row = 0; row < kResolutionCount; ++row)
    {
        EXPECT_EQ(g_Resolutions[row].m_wWidth, sizes[row][0]) << row;
        EXPECT_EQ(g_Resolutions[row].m_wHeight, sizes[row][1]) << row;
        char16_t label[32];
        FormatText(label, u"%d x %d", sizes[row][0], sizes[row][1]);
        EXPECT_EQ(std::u16string(g_Resolutions[row].m_szLabel), label) << row;
    }
    EXPECT_EQ(g_ColorDepths[0].m_nBits, 16);
    EXPECT_EQ(std::u16string(g_ColorDepths[0].m_szLabel), u"16 bits");
    EXPECT_EQ(g_ColorDepths[1].m_nBits, 32);
    EXPECT_EQ(std::u16string(g_ColorDepths[1].m_szLabel), u"32 bits");
}

TEST(ModuleTables, LanguagesAndPlatformKinds)
{
    const struct
    {
        const char16_t* m_szCode;
        uint32_t m_dwCharsetBits, m_dwFlag;
    } languages[kLanguageCount] = {{u"en", 1, 0}, {u"fr", 1, 0}, {u"es", 1, 0}, {u"de", 1, 0},
                                   {u"it", 1, 0}, {u"jp", 4, 1}, {u"ch", 8, 1}, {u"ko", 16, 1},
                                   {u"ru", 2, 0}, {u"nl", 1, 0}, {u"pt", 1, 0}, {u"sv", 1, 0}};
    for (uint32_t i = 0; i < kLanguageCount; ++i)
    {
        EXPECT_EQ(std::u16string(g_Languages[i].m_szCode), languages[i].m_szCode) << i;
        EXPECT_EQ(g_Languages[i].m_dwCharsetBits, languages[i].m_dwCharsetBits) << i;
        EXPECT_EQ(g_Languages[i].m_dwFlag, languages[i].m_dwFlag) << i;
    }
    const struct
    {
        const char16_t *m_szUpper, *m_szName;
        uint32_t m_dwKind, m_dwValue;
    } kinds[kPlatformKindCount] = {{u"WIN32", u"Win32", 0, 5},
                                   {u"MACOS", u"MacOS", 0, 16},
                                   {u"LINUX", u"Linux", 0, 16},
                                   {u"IPHONE", u"iPhone", 1, 5},
                                   {u"IPAD", u"iPad", 0, 16},
                                   {u"ANDROID", u"Android", 1, 11},
                                   {u"FLASHAS3", u"FlashAS3", 0, 16},
                                   {u"XBOX360", u"Xbox360", 0, 16},
                                   {u"PS3", u"PS3", 0, 20},
                                   {u"WII", u"Wii", 0, 16},
                                   {u"WINCE", u"WinCE", 1, 9},
                                   {u"S60", u"S60", 1, 8},
                                   {u"PSP", u"PSP", 1, 4}};
    for (size_t i = 0; i < kPlatformKindCount; ++i)
    {
        EXPECT_EQ(std::u16string(g_PlatformKinds[i].m_szUpperName), kinds[i].m_szUpper) << i;
        EXPECT_EQ(std::u16string(g_PlatformKinds[i].m_szName), kinds[i].m_szName) << i;
        EXPECT_EQ(g_PlatformKinds[i].m_dwKind, kinds[i].m_dwKind) << i;
        EXPECT_EQ(g_PlatformKinds[i].m_dwValue, kinds[i].m_dwValue) << i;
    }
}

TEST(ModuleTables, DescriptorsAreFoundByTheirSixteenBitId)
{
    EXPECT_EQ(FindDescriptor(g_RendererDescriptors, kRendererDescriptorCount, 4), &g_RendererDescriptors[4]);
    EXPECT_EQ(FindDescriptor(g_RendererDescriptors, kRendererDescriptorCount, 10), nullptr);
    EXPECT_EQ(FindDescriptor(g_AudioDescriptors, kAudioDescriptorCount, 0)->m_szLongName,
              std::u16string(u"-Disabled-"));
    EXPECT_EQ(FindDescriptor(g_InputDescriptors, kInputDescriptorCount, 0xFFFF), nullptr);
}
} // namespace
