#include "engine/core/Modules.h"

#include "engine/core/EngineObject.h"

#include <cstdlib>

const SModuleDescriptor g_RendererDescriptors[kRendererDescriptorCount] = {
    {0, u"DX10", u"DirectX 10.0", 0x10000, MODULE_FLAG_3D | 0x4},
    {1, u"DX9", u"DirectX 9.0", 0x10000, MODULE_FLAG_3D | 0x2},
    {2, u"DX81", u"DirectX 8.1", 0x10000, MODULE_FLAG_3D | 0x1},
    {3, u"DXM", u"DirectX Mobile", 0x10000, MODULE_FLAG_3D | 0x8},
    {4, u"GL", u"OpenGL 1.2", 0x10000, MODULE_FLAG_3D | 0x10},
    {5, u"GLES", u"OpenGLES 1.1", 0x10000, MODULE_FLAG_3D | 0x20},
    {6, u"Vs3D", u"Vespers3D Vs3D", 0x10000, MODULE_FLAG_3D | 0x40},
    {7, u"PSGL", u"PS OpenGLES", 0x10000, MODULE_FLAG_3D | 0x80},
    {8, u"PSPGU", u"PSP GU", 0x10000, MODULE_FLAG_3D | 0x100},
    {9, u"FLASH", u"Flash AS3", 0x10000, MODULE_FLAG_3D | 0x200},
};

const SModuleDescriptor g_AudioDescriptors[kAudioDescriptorCount] = {
    {0, u"", u"-Disabled-", 0, MODULE_FLAG_AUDIO},
    {1, u"OS", u"Default OS Audio", 0x10000, MODULE_FLAG_AUDIO | 0x10000},
    {2, u"DX81", u"DirectX Audio 8.1", 0x10000, MODULE_FLAG_AUDIO | 0x20000},
    {3, u"AL1", u"OpenAL 1.0", 0x10000, MODULE_FLAG_AUDIO | 0x40000},
    {4, u"FMOD4", u"FMOD 4", 0x10000, MODULE_FLAG_AUDIO | 0x80000},
};

const SModuleDescriptor g_InputDescriptors[kInputDescriptorCount] = {
    {0, u"", u"-Disabled-", 0, MODULE_FLAG_INPUT},
    {1, u"OS", u"Default OS Input", 0x10000, MODULE_FLAG_INPUT | 0x100000},
    {2, u"DX81", u"DirectX Input 8.1", 0x10000, MODULE_FLAG_INPUT | 0x200000},
};

const SModuleDescriptor g_NetworkDescriptors[kNetworkDescriptorCount] = {
    {0, u"", u"-Disabled-", 0, MODULE_FLAG_NETWORK},
    {1, u"OS", u"Default OS Network", 0x10000, MODULE_FLAG_NETWORK | 0x400000},
};

const SPlatformKind g_PlatformKinds[kPlatformKindCount] = {
    {u"WIN32", u"Win32", 0, 5},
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
    {u"PSP", u"PSP", 1, 4},
};

const SResolution g_Resolutions[kResolutionCount] = {
    {200, 200, u"200 x 200"},   {320, 200, u"320 x 200"},     {320, 240, u"320 x 240"},
    {320, 480, u"320 x 480"},   {480, 272, u"480 x 272"},     {480, 320, u"480 x 320"},
    {480, 360, u"480 x 360"},   {512, 512, u"512 x 512"},     {640, 360, u"640 x 360"},
    {640, 480, u"640 x 480"},   {760, 570, u"760 x 570"},     {800, 480, u"800 x 480"},
    {800, 600, u"800 x 600"},   {845, 480, u"845 x 480"},     {960, 640, u"960 x 640"},
    {1024, 600, u"1024 x 600"}, {1024, 768, u"1024 x 768"},   {1280, 1024, u"1280 x 1024"},
    {1440, 900, u"1440 x 900"}, {1600, 1200, u"1600 x 1200"}, {1920, 1080, u"1920 x 1080"},
};

const SColorDepth g_ColorDepths[kColorDepthCount] = {
    {16, u"16 bits"},
    {32, u"32 bits"},
};

const SModuleDescriptor* FindDescriptor(const SModuleDescriptor* table, size_t count, uint16_t id)
{
    for (size_t i = 0; table && i < count; ++i)
        if (static_cast<uint16_t>(table[i].m_dwId) == id)
            return &table[i];
    return nullptr;
}

SModuleEntry* ModuleRegistry::Add(uint32_t row, SSharedInfos* sharedInfos)
{
    if (!sharedInfos || row >= MODULE_KIND_COUNT)
        return nullptr;
    SModuleEntry** entries = sharedInfos->m_pRegistry[row];
    size_t count = 0;
    while (entries && entries[count])
        ++count;
    SModuleEntry* entry = static_cast<SModuleEntry*>(calloc(1, sizeof(SModuleEntry)));
    if (!entry)
        return nullptr;
    // One more slot for the entry and one for the terminator.
    SModuleEntry** grown = static_cast<SModuleEntry**>(realloc(entries, (count + 2) * sizeof(SModuleEntry*)));
    if (!grown)
    {
        free(entry);
        return nullptr;
    }
    grown[count] = entry;
    grown[count + 1] = nullptr;
    sharedInfos->m_pRegistry[row] = grown;
    return entry;
}

void ModuleRegistry::Free(SSharedInfos* sharedInfos)
{
    if (!sharedInfos)
        return;
    for (SModuleEntry**& entries : sharedInfos->m_pRegistry)
    {
        for (size_t i = 0; entries && entries[i]; ++i)
            free(entries[i]);
        free(entries);
        entries = nullptr;
    }
}

RESULT ValidPlatform(uint16_t rendererId, uint16_t audioId, uint16_t inputId, uint16_t networkId,
                     SSharedInfos* sharedInfos)
{
    if (!sharedInfos)
        return eFAILED;
    const struct
    {
        EModuleKind m_Kind;
        uint16_t m_wId;
    } order[] = {
        {MODULE_AUDIO, audioId}, {MODULE_INPUT, inputId}, {MODULE_NETWORK, networkId}, {MODULE_3D, rendererId}};
    for (const auto& wanted : order)
    {
        SModuleSelection& selection = sharedInfos->m_Modules[wanted.m_Kind];
        selection = SModuleSelection{};
        for (SModuleEntry** entry = sharedInfos->m_pRegistry[wanted.m_Kind]; entry && *entry; ++entry)
        {
            const SModuleDescriptor* descriptor = (*entry)->m_pDescriptor;
            if (descriptor && static_cast<uint16_t>(descriptor->m_dwId) == wanted.m_wId)
            {
                selection = SModuleSelection{descriptor, (*entry)->m_pfCreate, (*entry)->m_pfDestroy};
                break;
            }
        }
    }
    if (!sharedInfos->m_Modules[MODULE_3D].m_pDescriptor)
        return eFAILED;
    ModuleRegistry::Free(sharedInfos);
    return eOK;
}

void DestroyModule(CEngineObject* module)
{
    delete module;
}
