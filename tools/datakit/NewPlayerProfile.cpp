/*
 * Produces the new-player profile by running the game itself on the finished data set and letting
 * it save. MakeNewPlayerProfile points the user data folder at a stage folder, gives the world the
 * built-in parameters and the packer, registers a tool renderer, loads, saves a blank record to
 * memory and unloads. The order matters, since each stage relies on the one before, and a failure
 * ends the run with an error in the kit.
 */
#include "tools/datakit/NewPlayerProfile.h"

#include "base/Text.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/Modules.h"
#include "engine/core/Packer.h"
#include "engine/core/ParamText.h"
#include "engine/core/VectorStream.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ProfileRecord.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/SceneFiles.h"
#include "tools/datakit/ToolRenderer.h"

#include <cstdlib>
#include <memory>
#include <optional>

namespace
{
// Gives null instead of throwing when memory runs out. The registry entry pairs it with
// DestroyModule.
CEngineObject* CreateToolRenderer(SSharedInfos* sharedInfos)
{
    return new (std::nothrow) CToolRenderer(sharedInfos);
}

// The user's data folder is the stage folder while the game runs here, so the options it reads and writes at
// its start and end are none of the user's.
class CDataHome
{
  public:
    explicit CDataHome(const std::string& folder)
    {
        // The old value is copied because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* old = getenv("XDG_DATA_HOME"))
            m_Old = old;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    // A variable that was not set is removed again, not left behind as an empty string.
    ~CDataHome()
    {
        if (m_Old)
            setenv("XDG_DATA_HOME", m_Old->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

  private:
    std::optional<std::string> m_Old;
};
} // namespace

std::string NewPlayerProfileName()
{
    return "_raw.full.Win32/_profile.full.raw";
}

// The bytes are assigned only after a successful save, so on false the caller's vector is
// unchanged.
bool MakeNewPlayerProfile(CDataKit& kit, const std::string& dataFolder, std::vector<uint8_t>& bytes)
{
    std::string stage;
    if (!kit.StagePath("data-home", stage))
        return false;
    // Declared before the world, so it is destroyed after it: whatever the world does while
    // closing still goes to the stage folder. The environment belongs to the whole process, so the
    // change shows everywhere until then.
    CDataHome home(stage);

    const std::string_view engineText = BuiltinEngineParamText();
    const std::string_view gameText = BuiltinGameParamText();
    CParamText engineParam(engineText.data(), static_cast<uint32_t>(engineText.size()));
    CParamText gameParam(gameText.data(), static_cast<uint32_t>(gameText.size()));
    auto world = std::make_unique<CHiddenObjectsWorld>();
    SSharedInfos* si = world->m_pSharedInfos;
    const std::u16string packer = Utf8ToUtf16(kit.PackerPath());
    const std::u16string application = Utf8ToUtf16(kit.ApplicationName());
    const std::u16string folder = Utf8ToUtf16(dataFolder + "/");
    // Adds the engine's own error text to the message. It reads that through si, which comes from
    // the world, so it can be called only while the world exists.
    const auto fail = [&kit, si](const std::string& what) {
        return kit.Error(NewPlayerProfileName() + ": " + what + ": " + Utf16ToUtf8(si->m_szErrorText));
    };
    if (Failed(world->SetParameters(&engineParam, &gameParam, nullptr, packer.c_str(), 0, PackerFindEntry, nullptr)))
        return fail("the game does not take the data set's packer");
    *ModuleRegistry::Add(MODULE_3D, si) = SModuleEntry{&g_RendererDescriptors[2], CreateToolRenderer, DestroyModule};
    // The renderer is registered first, so that this check and the load below can find it.
    if (Failed(ValidPlatform(2, 0, 0, 0, si)))
        return fail("no renderer");
    world->m_dwPlatformIndex = PLATFORM_WIN32;
    world->m_bForceCharsetFont = 1; // as the program starts it
    world->LoadOptions(application.c_str());
    WStrCopy(si->m_szDataFolder, folder.c_str());
    if (Failed(world->Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, si->m_szDataFolder, 0xFFFF, 0xFFFF)))
    {
        // The result is not returned directly because the world still has to be unloaded.
        fail("the game does not load the data set");
        world->Unload();
        return false;
    }

    // A record not started, every time 0 but the best time, which is none; the world as Load leaves it.
    std::vector<SLevelTime> times(std::max<uint32_t>(world->m_dwLevelCount, 1), SLevelTime{0.0f, 0, 0});
    // The braces set the whole record to zero before the two fields below are filled. The record
    // points into times, which must outlive the save; times has at least one entry, so the pointer
    // is valid even for a world with 0 levels.
    SProfileData record{};
    record.m_pLevelTimes = times.data();
    record.m_BestTime = kNoTime;
    CVectorStream stream;
    // The result is kept and checked after Unload, so the world is unloaded whether or not the
    // save worked.
    const RESULT saved = world->SaveProfile(&stream, record);
    world->Unload();
    if (Failed(saved))
        return fail("the game does not write it");
    // The raw header comes first and the saved game follows it directly.
    bytes = RawFileHeader(kit.ApplicationName());
    bytes.insert(bytes.end(), stream.m_Bytes.begin(), stream.m_Bytes.end());
    return true;
}
