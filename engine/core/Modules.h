// Platform modules: each renderer, audio, input and network implementation is a module with a descriptor
// and a pair of callbacks that create and destroy it. The program entry registers the modules this build
// carries, the choice is validated (the chosen entries are copied into the shared record, where the world's
// Load finds their create callbacks) and the registry is freed. The platform's fixed tables live here too.
#pragma once

#include "engine/core/SharedInfos.h"

#include <cstddef>
#include <cstdint>

// Capability flags: the kind bit of each module kind, plus a bit of the module's own.
constexpr uint32_t MODULE_FLAG_3D = 0x1000000;
constexpr uint32_t MODULE_FLAG_AUDIO = 0x2000000;
constexpr uint32_t MODULE_FLAG_INPUT = 0x4000000;
constexpr uint32_t MODULE_FLAG_NETWORK = 0x8000000;

struct SModuleDescriptor
{
    uint32_t m_dwId; // compared as 16 bits
    const char16_t* m_szShortName;
    const char16_t* m_szLongName;
    uint32_t m_dwVersion; // 0x10000 for real modules, 0 for the disabled rows
    uint32_t m_dwFlags;   // the kind bit and the module's own bit
};

// The descriptor tables: renderers by id 0 to 9; audio, input and network with their "-Disabled-" row 0.
constexpr size_t kRendererDescriptorCount = 10;
constexpr size_t kAudioDescriptorCount = 5;
constexpr size_t kInputDescriptorCount = 3;
constexpr size_t kNetworkDescriptorCount = 2;
extern const SModuleDescriptor g_RendererDescriptors[kRendererDescriptorCount];
extern const SModuleDescriptor g_AudioDescriptors[kAudioDescriptorCount];
extern const SModuleDescriptor g_InputDescriptors[kInputDescriptorCount];
extern const SModuleDescriptor g_NetworkDescriptors[kNetworkDescriptorCount];

// The platform kinds: the upper-case name builds per-platform parameter keys ("DEFAULT_%s_WIDTH"), the
// other name goes into file names ("%s%s_full_%s.pak").
struct SPlatformKind
{
    const char16_t* m_szUpperName;
    const char16_t* m_szName;
    uint32_t m_dwKind; // 0 desktop, 1 embedded
    uint32_t m_dwValue;
};
constexpr size_t kPlatformKindCount = 13;
constexpr uint32_t PLATFORM_WIN32 = 0;
constexpr uint32_t PLATFORM_NONE = 13; // a world's platform index before the program entry sets one
extern const SPlatformKind g_PlatformKinds[kPlatformKindCount];

// The screen resolutions and colour depths the platform dialog offers.
struct SResolution
{
    uint16_t m_wWidth;
    uint16_t m_wHeight;
    const char16_t* m_szLabel; // "width x height"
};
constexpr size_t kResolutionCount = 21;
extern const SResolution g_Resolutions[kResolutionCount];

struct SColorDepth
{
    uint8_t m_nBits;
    const char16_t* m_szLabel;
};
constexpr size_t kColorDepthCount = 2;
extern const SColorDepth g_ColorDepths[kColorDepthCount];

// The descriptor of a table whose id is the given one (16-bit compare), or null.
const SModuleDescriptor* FindDescriptor(const SModuleDescriptor* table, size_t count, uint16_t id);

// One registered module.
struct SModuleEntry
{
    const SModuleDescriptor* m_pDescriptor;
    PFN_CREATE_MODULE m_pfCreate;
    PFN_DESTROY_MODULE m_pfDestroy;
};

namespace ModuleRegistry
{
// A new zeroed entry appended to the row (MODULE_3D to MODULE_NETWORK), which stays null-terminated; the
// caller fills it. Null when the row does not exist or memory runs out.
SModuleEntry* Add(uint32_t row, SSharedInfos* sharedInfos);
// Frees every entry and the four rows, and nulls them.
void Free(SSharedInfos* sharedInfos);
} // namespace ModuleRegistry

// The choice of modules and screen, filled by the program entry from the engine parameters and possibly
// changed by the platform dialog.
struct SPlatformSelection
{
    uint8_t m_bAskMe;
    uint16_t m_wRendererId;
    uint16_t m_wAudioId;
    uint16_t m_wInputId;
    uint16_t m_wNetworkId;
    uint16_t m_wWidth;
    uint16_t m_wHeight;
    uint8_t m_nColorDepth;
    uint8_t m_bFullscreen;
    uint8_t m_bResizable;
    uint8_t m_bVSync;
    uint8_t m_bForceSettings;
    uint32_t m_dwDialogFlags;
    uint32_t m_dwOrientation;
    CWorld* m_pWorld; // set for the dialog
};

// For the audio, input, network and renderer rows in this order, the first entry whose descriptor id equals
// the requested one (16-bit compare) becomes that kind's selection in the shared record; a kind without a
// match has no module. eFAILED when no renderer matched (the registry stays); otherwise the registry is freed
// and the result is 0.
RESULT ValidPlatform(uint16_t rendererId, uint16_t audioId, uint16_t inputId, uint16_t networkId,
                     SSharedInfos* sharedInfos);

// The destroy callback every module of this build shares: its virtual deleting destructor.
void DestroyModule(CEngineObject* module);

// The modules of this build, registered by the program entry in this order.
void RegisterRenderDX81(SSharedInfos* sharedInfos);
void RegisterRenderGL(SSharedInfos* sharedInfos);
void RegisterAudioDX81(SSharedInfos* sharedInfos);
void RegisterNetworkOS(SSharedInfos* sharedInfos);
