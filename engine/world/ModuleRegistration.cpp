// The modules this build carries. Each registration appends one entry to its row of the registry.
#include "engine/3d/dx81/3DEngineDX81.h"
#include "engine/3d/opengl/3DEngineOpenGL.h"
#include "engine/core/Modules.h"
#include "engine/media/AudioEngineDS8.h"
#include "engine/media/NetworkEngineWinInet.h"

namespace
{
// Files one entry under the row of a module kind. The entry keeps the descriptor's address, not a
// copy, so the descriptor must live as long as the entry does.
void Register(uint32_t row, const SModuleDescriptor& descriptor, PFN_CREATE_MODULE create, SSharedInfos* sharedInfos)
{
    // A null from Add means there is no entry to fill, and the registration is passed over. The
    // rows differ in descriptor and create callback but share DestroyModule.
    if (SModuleEntry* entry = ModuleRegistry::Add(row, sharedInfos))
        *entry = SModuleEntry{&descriptor, create, DestroyModule};
}
} // namespace

void RegisterRenderDX81(SSharedInfos* sharedInfos)
{
    Register(MODULE_3D, g_RendererDescriptors[2], Create3DEngineDX81, sharedInfos);
}

void RegisterRenderGL(SSharedInfos* sharedInfos)
{
    Register(MODULE_3D, g_RendererDescriptors[4], CreateRendererOpenGL, sharedInfos);
}

void RegisterAudioDX81(SSharedInfos* sharedInfos)
{
    Register(MODULE_AUDIO, g_AudioDescriptors[2], CreateAudioEngineDS8, sharedInfos);
}

void RegisterNetworkOS(SSharedInfos* sharedInfos)
{
    Register(MODULE_NETWORK, g_NetworkDescriptors[1], CreateNetworkEngineWinInet, sharedInfos);
}
