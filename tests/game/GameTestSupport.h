// What the game-world tests share: one journal every fake writes into, the log lines the world writes
// (seen through the log observer), a renderer whose textures accept any picture, a packer lookup that can
// hide entries, and the game world loaded on the sample data set.
#pragma once

#include "base/Text.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/Log.h"
#include "engine/core/Modules.h"
#include "engine/core/Packer.h"
#include "engine/core/ParamText.h"
#include "engine/core/SharedInfos.h"
#include "game/HiddenObjectsWorld.h"
#include "tests/support/Fake3DEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace game_tests
{
// The load steps' labels in order: each step's log line is "# CHiddenObjectsWorld::Load - CManagedWorld::"
// followed by its label and a line feed.
inline constexpr const char* kLoadStepLabels[] = {
    "Load 001",
    "LoadExternalPacker 001",
    "LoadFont 002",
    "LoadScreenshot 003",
    "LoadSoundsManager 004",
    "LoadMusicManager 005",
    "LoadConstructParam 006",
    "LoadStringsManager 007",
    "PARAM_NAME_FACEBOOK_PLATFORM 008",
    "PARAM_NAME_ASK_RATING_PLATFORM 009",
    "CMenus 010",
    "LoadStringsManager 011",
    "LoadBrightnessManager 012",
    "CWebScoring 013",
    "PARAM_NAME_MORE_GAMES_PLATFORM 014",
    "CToolbar 015",
    "CBorders 016",
    "CHint 017",
    "CStars 018",
    "CBackground 019",
    "CParticules 020",
    "CFlashlight 021",
    "CBubbleText 022",
    "CTouchScreen 023",
    "CInertiaPosition 024",
    "CInertiaPosition 025",
    "CScreenLayeredMenu 026",
    "CScreenLayeredMenu 027",
    "CPopupText 028",
    "OnPrepareGame 029",
    "OnPrepareGame 030",
    "OnPrepareGame 031",
    "OnPrepareGame 032",
    "OnPrepareGame 033",
    "OnLoadProfile 034",
    "eOK 035",
};

inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

inline void Note(const std::string& line)
{
    Journal().push_back(line);
}

// Every line the log writer was asked for, enabled or not, without "# " and the line feed.
inline std::vector<std::string>& LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// The world's own lines ("# CHiddenObjectsWorld::NewGame 0") also go to the journal, as "NewGame 0";
// the load steps' labels and the preparation's do not.
inline void ObserveLog(const char16_t* line, uint8_t, void*)
{
    std::string text = Utf16ToUtf8(line);
    if (text.rfind("# ", 0) == 0)
        text.erase(0, 2);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    LogLines().push_back(text);
    const std::string world = "CHiddenObjectsWorld::";
    if (text.rfind(world, 0) == 0 && text.rfind(world + "Load ", 0) != 0 && text.rfind(world + "OnPrepareGame", 0) != 0)
        Note(text.substr(world.size()));
}

// Installs the observer for the lifetime of the object.
class CLogObserver
{
  public:
    CLogObserver()
    {
        LogLines().clear();
        log_test::SetObserver(ObserveLog, nullptr);
    }
    ~CLogObserver()
    {
        log_test::SetObserver(nullptr, nullptr);
    }
    CLogObserver(const CLogObserver&) = delete;
    CLogObserver& operator=(const CLogObserver&) = delete;
};

inline bool Logged(const std::string& line)
{
    const auto& lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A fake renderer whose textures decode every picture they are given (as a 1 x 1 white one).
class CAnyPictureEngine;
class CAnyPictureTexture : public CFakeTexture
{
  public:
    explicit CAnyPictureTexture(CAnyPictureEngine* engine);
    RESULT MakeFromAddress(const void* data, uint32_t size, const char16_t* name) override;
    RESULT LoadFromPacker(SPackerFile* entry) override;
    RESULT LoadFromFile(const char16_t* path) override;

  private:
    CAnyPictureEngine* m_pOwner;
};

class CAnyPictureEngine : public CFake3DEngine
{
  public:
    using CFake3DEngine::CFake3DEngine;

  protected:
    C3DTexture* NewTexture() override
    {
        return new CAnyPictureTexture(this);
    }
};

inline CAnyPictureTexture::CAnyPictureTexture(CAnyPictureEngine* engine) : CFakeTexture(engine), m_pOwner(engine)
{
}

inline RESULT CAnyPictureTexture::MakeFromAddress(const void* data, uint32_t size, const char16_t* name)
{
    if (name)
        m_pOwner->m_KnownPictures.insert(name);
    return CFakeTexture::MakeFromAddress(data, size, name);
}

inline RESULT CAnyPictureTexture::LoadFromPacker(SPackerFile* entry)
{
    if (entry)
        m_pOwner->m_KnownPictures.insert(entry->m_szName);
    return CFakeTexture::LoadFromPacker(entry);
}

inline RESULT CAnyPictureTexture::LoadFromFile(const char16_t* path)
{
    if (path)
        m_pOwner->m_KnownPictures.insert(path);
    return CFakeTexture::LoadFromFile(path);
}

inline CEngineObject* CreateAnyPictureEngine(SSharedInfos* sharedInfos)
{
    return new CAnyPictureEngine(sharedInfos);
}

// Entries the packer lookup pretends are not there (names compared ignoring ASCII case).
inline std::set<std::string>& HiddenEntries()
{
    static std::set<std::string> hidden;
    return hidden;
}

inline std::string Folded(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

inline RESULT HidingFindEntry(const char16_t* name, SPackerFile* packer)
{
    if (name && HiddenEntries().count(Folded(Utf16ToUtf8(name))))
        return eFAILED;
    return PackerFindEntry(name, packer);
}

// A parameter text that keeps its own copy.
class CTextParam : public CParamText
{
  public:
    explicit CTextParam(std::string text) : CTextParam(std::make_unique<std::string>(std::move(text)))
    {
    }

  private:
    explicit CTextParam(std::unique_ptr<std::string> text)
        : CParamText(text->data(), static_cast<uint32_t>(text->size())), m_pText(std::move(text))
    {
    }
    std::unique_ptr<std::string> m_pText;
};

// The built-in game parameters with the first "KEY = value" line of a key given another value.
inline std::string GameTextWith(const std::vector<std::pair<std::string, std::string>>& edits)
{
    std::string text(BuiltinGameParamText());
    for (const auto& [key, value] : edits)
    {
        const size_t at = text.find("\n" + key + " =");
        EXPECT_NE(at, std::string::npos) << key;
        if (at == std::string::npos)
            continue;
        const size_t end = text.find('\n', at + 1);
        text.replace(at + 1, end - at - 1, key + " = " + value);
    }
    return text;
}

// The sample data set's folder and main packer.
inline std::string SampleData()
{
    return GRIM_SAMPLE_DATA_DIR;
}

// A game world as the program entry makes it, on the sample data set, with the fake renderer and
// optionally the real audio module.
struct SGameSetup
{
    std::string m_strGameText = std::string(BuiltinGameParamText());
    bool m_bAudio = false;
};

class CGameWorldHarness
{
  public:
    CGameWorldHarness() = default;
    ~CGameWorldHarness()
    {
        HiddenEntries().clear();
        if (m_pWorld)
            m_pWorld->Unload();
    }
    CGameWorldHarness(const CGameWorldHarness&) = delete;
    CGameWorldHarness& operator=(const CGameWorldHarness&) = delete;

    // Prepares the world up to its options (the resource mode, the switches and the raw prefix), with the
    // sample data folder as its data folder.
    void Prepare(const SGameSetup& setup = {})
    {
        m_pEngineParam = std::make_unique<CTextParam>(std::string(BuiltinEngineParamText()));
        m_pGameParam = std::make_unique<CTextParam>(setup.m_strGameText);
        m_pWorld = std::make_unique<CHiddenObjectsWorld>();
        const std::u16string packer = Utf8ToUtf16(SampleData() + "/Grimholt_full_Win32.pak");
        ASSERT_EQ(m_pWorld->SetParameters(m_pEngineParam.get(), m_pGameParam.get(), nullptr, packer.c_str(), 0,
                                          HidingFindEntry, nullptr),
                  eOK);
        SSharedInfos* si = m_pWorld->m_pSharedInfos;
        *ModuleRegistry::Add(MODULE_3D, si) =
            SModuleEntry{&g_RendererDescriptors[2], CreateAnyPictureEngine, DestroyModule};
        if (setup.m_bAudio)
            RegisterAudioDX81(si);
        ASSERT_EQ(ValidPlatform(2, setup.m_bAudio ? 2 : 0, 0, 0, si), eOK);
        m_pWorld->m_dwPlatformIndex = PLATFORM_WIN32;
        m_pWorld->m_bForceCharsetFont = 1;
        m_pWorld->LoadOptions(u"Grimholt");
        const std::u16string folder = Utf8ToUtf16(SampleData() + "/");
        WStrCopy(si->m_szDataFolder, folder.c_str());
    }
    // Prepare, then the world's Load as the program entry calls it.
    RESULT Load(const SGameSetup& setup = {})
    {
        Prepare(setup);
        if (!m_pWorld)
            return eFAILED;
        return m_pWorld->Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, m_pWorld->m_pSharedInfos->m_szDataFolder, 0xFFFF,
                              0xFFFF);
    }
    std::string ErrorText() const
    {
        return Utf16ToUtf8(m_pWorld->m_pSharedInfos->m_szErrorText);
    }
    CHiddenObjectsWorld& World()
    {
        return *m_pWorld;
    }
    SGameState& State()
    {
        return *m_pWorld->GameState();
    }
    // Unloads and deletes the world as the program entry does; Unload's result.
    RESULT Shutdown()
    {
        const RESULT result = m_pWorld->Unload();
        m_pWorld.reset();
        return result;
    }

  private:
    std::unique_ptr<CTextParam> m_pEngineParam;
    std::unique_ptr<CTextParam> m_pGameParam;
    std::unique_ptr<CHiddenObjectsWorld> m_pWorld;
};
} // namespace game_tests
