// The options before the window exists: the resource mode, the developer switches and the raw prefix. The
// options file itself is read and written with the saved games.
#include "game/HiddenObjectsWorld.h"

#include "base/FormatText.h"
#include "engine/core/FileStream.h"
#include "engine/core/Modules.h"

#include <new>

namespace
{
constexpr uint32_t kResourceWord = 0x2422; // resources and font pages from the packer
constexpr const char16_t* kClassName = u"Vyx Adventure";
constexpr const char16_t* kDataFolder = u"Data_full_Win32\\";
constexpr uint8_t kPrefetchVersion = 2;
} // namespace

RESULT CHiddenObjectsWorld::LoadOptions(const char16_t* applicationName)
{
    SGameState* gs = GameState();
    SetResourceMode(kResourceWord, kClassName, applicationName, kDataFolder, 0);
    if (!gs)
        return eFAILED;
    ReadPrefetchParams();
    const uint32_t platform = m_dwPlatformIndex < kPlatformKindCount ? m_dwPlatformIndex : PLATFORM_WIN32;
    FormatText(gs->m_szRawPrefix, u"_raw.%s.%s/", u"full", g_PlatformKinds[platform].m_szName);
    // No options file is read yet: the parameters' size and mode stand.
    return eFAILED;
}

RESULT CHiddenObjectsWorld::SaveOptions()
{
    return eFAILED;
}

RESULT CHiddenObjectsWorld::ReadPrefetchParams()
{
    SGameState* gs = GameState();
    gs->m_bWebScoring = 1;
    gs->m_bLinks = 1;
    RESULT result = eFAILED;
    char16_t path[kMaxPathChars];
    FormatText(path, u"%s%s", m_pSharedInfos->m_szDataFolder, u"prefetch.params");
    CStream* stream = new (std::nothrow) CFileStream(STREAM_READ, path);
    if (stream && Succeeded(stream->Open()))
    {
        result = eOK;
        uint8_t version = 0;
        uint8_t switches[5];
        // A file cut short before its last switch sets none of them.
        if (stream->Read(&version, 1, 1) && version == kPrefetchVersion && stream->Read(switches, 1, 5))
        {
            gs->m_bDeveloper = switches[0];
            gs->m_bWebScoring = switches[1];
            gs->m_bLinks = switches[2];
            m_bForceCharsetFont = switches[4];
        }
        stream->Close();
    }
    delete stream;
    gs->m_bDeveloperOverlay = gs->m_bDeveloper;
    return result;
}
