// The module registry and the validation of a platform choice.
#include "engine/core/Modules.h"
#include "WorldFakes.h"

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
} // namespace
