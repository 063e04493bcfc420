#include "engine/media/SoundsManager.h"

#include "engine/core/Log.h"
#include "engine/world/ManagedWorld.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "base/Text.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/Sound.h"
#include "engine/media/StringsManager.h"

#include <algorithm>
#include <new>

namespace
{
constexpr const char16_t* kSoundListFile = u"_sounds.ascii.ucs2.raw";

bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

bool IsDriveLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A listed name names a file inside the data folder: it is not absolute, has no drive and no ".." component.
bool StaysInDataFolder(const char16_t* name)
{
    if (IsSeparator(name[0]) || (IsDriveLetter(name[0]) && name[1] == u':'))
        return false;
    for (const char16_t* part = name; *part;)
    {
        const char16_t* end = part;
        while (*end && !IsSeparator(*end))
            ++end;
        if (end - part == 2 && part[0] == u'.' && part[1] == u'.')
            return false;
        part = *end ? end + 1 : end;
    }
    return true;
}
} // namespace

CSoundsManager::CSoundsManager(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

CSoundsManager::~CSoundsManager()
{
    FreeTables();
}

RESULT CSoundsManager::Load()
{
    return eOK;
}

CAudioEngine* CSoundsManager::Audio() const
{
    return WorldAudio(m_pSharedInfos);
}

void CSoundsManager::FreeTables()
{
    delete[] m_pSounds;
    m_pSounds = nullptr;
    delete[] m_pNames;
    m_pNames = nullptr;
    delete[] m_pNameOffsets;
    m_pNameOffsets = nullptr;
    m_nSounds = 0;
}

RESULT CSoundsManager::Unload()
{
    if (Audio())
        for (uint32_t i = 0; i < m_nSounds; ++i)
            if (m_pSounds[i].m_pSound)
                m_pSounds[i].m_pSound->Stop();
    FreeTables();
    return eOK;
}

RESULT CSoundsManager::OnRawSounds(const char16_t* folder)
{
    CAudioEngine* audio = Audio();
    auto* world = m_pSharedInfos ? dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld) : nullptr;
    if (!audio || !world)
        return eFAILED;
    char16_t path[kMaxPathChars];
    CStream* stream = MakeResourcePath(*world, folder, kSoundListFile, path)
                          ? world->OpenResource(path, RESOURCE_SEARCH_ANY)
                          : nullptr;
    if (!stream)
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 0, u"# CSoundsManager::OnRawSounds failed! \"%s\" is missing !!!\n",
                   path);
        return eFAILED;
    }
    SStringTable list;
    const RESULT read = ReadStringTable(*stream, list);
    CloseStream(stream);
    if (Failed(read))
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 0,
                   u"# CSoundsManager::OnRawSounds failed! \"%s\" is not a sound list !!!\n", path);
        return eFAILED;
    }

    // A list read again replaces the old one and its sounds.
    for (uint32_t i = 0; i < m_nSounds; ++i)
        audio->DeleteSound(m_pSounds[i].m_pSound);
    FreeTables();
    const uint16_t count = static_cast<uint16_t>(list.Count()); // the entry count is 16-bit
    if (count == 0)
        return eOK;
    m_pNames = new (std::nothrow) char16_t[list.m_Text.size()];
    m_pNameOffsets = new (std::nothrow) uint16_t[count];
    m_pSounds = new (std::nothrow) SSoundEntry[count]();
    if (!m_pNames || !m_pNameOffsets || !m_pSounds)
    {
        FreeTables();
        return eOUT_OF_MEMORY;
    }
    std::copy(list.m_Text.begin(), list.m_Text.end(), m_pNames);
    std::copy(list.m_Offsets.begin(), list.m_Offsets.begin() + count, m_pNameOffsets);
    for (uint16_t i = 0; i < count; ++i)
    {
        m_pSounds[i] = SSoundEntry{audio->CreateSound(0, 0), SOUND_NOT_LOADED};
        if (!m_pSounds[i].m_pSound)
            return eFAILED;
        m_nSounds = static_cast<uint16_t>(i + 1);
    }
    return eOK;
}

const char16_t* CSoundsManager::GetName(uint32_t index) const
{
    return index < m_nSounds ? m_pNames + m_pNameOffsets[index] : nullptr;
}

RESULT CSoundsManager::AddSound(uint16_t index, uint8_t loop)
{
    if (!Audio())
        return eFAILED;
    if (index >= m_nSounds)
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# CSoundsManager::AddSound failed! invalid index !!!\n");
        return eFAILED;
    }
    SSoundEntry& entry = m_pSounds[index];
    CSound* sound = entry.m_pSound;
    if (entry.m_dwState == SOUND_NOT_ASKED && sound->GetLoop() != (loop != 0))
        sound->SetLoop(loop != 0);
    if (entry.m_dwState == SOUND_NOT_LOADED)
    {
        const char16_t* name = GetName(index);
        const char16_t* dataFolder = m_pSharedInfos->m_szDataFolder;
        char16_t path[kMaxPathChars];
        FormatText(path, u"%s%s", dataFolder, name);
        // A name that leaves the data folder, or whose path would be cut short, names no sound of ours.
        const bool named = StaysInDataFolder(name) && WStrLen(dataFolder) + WStrLen(name) < kMaxPathChars;
        sound->SetLoop(loop != 0);
        if (!named || Failed(sound->LoadFromFile(path, false)))
        {
            LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# CSoundsManager::AddSound failed! \"%s\" is missing !!!\n",
                       path);
            entry.m_dwState = SOUND_NOT_LOADED;
            sound->Stop();
            sound->Release();
            return eFAILED;
        }
        if ((sound->GetFlags() & kSoundFlagMusic) && m_fVolume != 0.0f)
            sound->Play();
    }
    sound->SetVolume(m_fVolume);
    entry.m_dwState = SOUND_ASKED;
    return eOK;
}

CSound* CSoundsManager::ListedSound(uint32_t index) const
{
    if (m_nSounds == 0)
        return nullptr;
    return m_pSounds[index < m_nSounds ? index : 0].m_pSound;
}

void CSoundsManager::PlaySound(uint32_t index)
{
    if (!Audio() || m_fVolume == 0.0f)
        return;
    if (CSound* sound = ListedSound(index))
        sound->Play();
}

void CSoundsManager::SweepSounds()
{
    if (!Audio())
        return;
    for (uint32_t i = 0; i < m_nSounds; ++i)
    {
        SSoundEntry& entry = m_pSounds[i];
        switch (entry.m_dwState)
        {
        case SOUND_NOT_ASKED:
            entry.m_dwState = SOUND_NOT_LOADED;
            entry.m_pSound->Stop();
            entry.m_pSound->Release(); // the data goes; the sound stays for a later AddSound
            break;
        case SOUND_ASKED:
        case SOUND_ASKED_AGAIN:
            entry.m_dwState = SOUND_NOT_ASKED;
            break;
        default:
            break;
        }
    }
}

void CSoundsManager::SetVolume(float volume)
{
    if (volume != -1.0f)
        m_fVolume = volume;
    ApplyVolume(m_fVolume);
}

void CSoundsManager::ApplyVolume(float volume)
{
    if (!Audio())
        return;
    for (uint32_t i = 0; i < m_nSounds; ++i)
    {
        const SSoundEntry& entry = m_pSounds[i];
        if (entry.m_dwState == SOUND_NOT_ASKED && !(entry.m_pSound->GetFlags() & kSoundFlagMusic))
            entry.m_pSound->SetVolume(volume);
    }
}
