// The options before the window exists: the resource mode, the developer switches, the raw prefix and the
// player's options file ("options.sav", version 12, 326 bytes). The web-scoring password never stands in
// that file: it lives in the user's credential store, under the window class, the application name and the
// login.
#include "game/HiddenObjectsWorld.h"

#include "base/AtomicFile.h"
#include "base/FormatText.h"
#include "base/HostPath.h"
#include "engine/core/AtomicFileStream.h"
#include "engine/core/FileStream.h"
#include "engine/core/Log.h"
#include "engine/core/Modules.h"
#include "engine/media/BrightnessManager.h"
#include "engine/media/MusicManager.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "game/SaveFolder.h"
#include "platform/win32/WinCred.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// Prepares resource mode, switches and options at startup, and writes the options back on demand.
// LoadOptions reads the switches file, then the whole options file, and hands the bytes to
// ReadOptions. After that it settles the password: one still found in the file moves to the
// Windows credential store, otherwise a logged-in player's password is fetched from there.
// SaveOptions writes the same fields in the same order as ReadOptions takes them, so a change to
// one needs the same change to the other. Both work on the shared game state, and both get the
// file's path through the shared scratch buffer.
constexpr uint32_t kResourceWord = 0x2422; // resources and font pages from the packer
constexpr const char16_t* kClassName = u"Vyx Adventure";
constexpr const char16_t* kDataFolder = u"Data_full_Win32\\";
constexpr uint8_t kPrefetchVersion = 2;

constexpr const char16_t* kOptionsName = u"options.sav";
constexpr uint16_t kOptionsVersion = 12;
constexpr uint8_t kCharacterSize = 2;
constexpr uint32_t kNameUnits = 32;
constexpr uint32_t kLoginUnits = 12;
constexpr uint32_t kEmailUnits = 32;
// The fields before it add up to this: 18 bytes of header and settings, three names of 1 + 64
// bytes, the login flag and 24 bytes of login give 18 + 195 + 1 + 24 = 238. LoadOptions blanks the
// password by this offset, so it must move with any field added before it.
constexpr size_t kPasswordOffset = 238; // the 24-byte password field
// 238, plus 24 for the password and 64 for the e-mail.
constexpr size_t kOptionsBytes = 326;
// Where the credential of a login is kept: window class, application name, login.
constexpr const char16_t* kCredentialFormat = u"%s/%s/%s";

// Writes a fixed count and does not stop at a terminator, so text must hold at least that many
// units, and whatever follows a short text goes out too.
void WriteUnits(CBinaryWriter& w, const char16_t* text, uint32_t units)
{
    for (uint32_t i = 0; i < units; ++i)
        w.U16(text[i]);
}

// units UTF-16 units into text (units + 1), terminated.
bool ReadUnits(CBinaryReader& r, char16_t* text, uint32_t units)
{
    for (uint32_t i = 0; i < units; ++i)
        if (!r.U16(reinterpret_cast<uint16_t&>(text[i])))
        {
            // Ends the part that did arrive, so the caller can still treat the buffer as text.
            text[i] = 0;
            return false;
        }
    text[units] = 0;
    return true;
}

// A volume from the file: NaN is no volume to keep, so full volume stands.
float ClampVolume(float volume)
{
    // NaN must be caught first, since it compares neither below nor above a bound and clamp would
    // hand it back. 1.7 becomes 1.0 and -0.2 becomes 0.0.
    return std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f);
}

// A plain memset of a buffer that is not read again may be optimised away; explicit_bzero is not.
void Wipe(void* data, size_t size)
{
    if (data && size)
        explicit_bzero(data, size);
}
} // namespace

// Inverts each unit up to the terminator, so a second call restores the text: 'A' is 0x0041,
// becomes 0xFFBE and comes back. Zero padding stays zero. A unit 0xFFFF would turn into a
// terminator.
void ScrambleText(char16_t* text)
{
    for (; text && *text; ++text)
        *text = static_cast<char16_t>(~*text);
}

RESULT CHiddenObjectsWorld::LoadOptions(const char16_t* applicationName)
{
    SGameState* gs = GameState();
    SetResourceMode(kResourceWord, kClassName, applicationName, kDataFolder, 0);
    if (!gs)
        return eFAILED;
    // The result is ignored: without the switches file the defaults set there stand. The call uses
    // the game state, hence its place after the null test.
    ReadPrefetchParams();
    // An index outside the platform table falls back to Win32, which keeps the lookup below in
    // range.
    const uint32_t platform = m_dwPlatformIndex < kPlatformKindCount ? m_dwPlatformIndex : PLATFORM_WIN32;
    FormatText(gs->m_szRawPrefix, u"_raw.%s.%s/", u"full", g_PlatformKinds[platform].m_szName);

    if (Failed(SaveFolder::Build(m_pSharedInfos, m_szApplicationName, kOptionsName, 0)))
        return eFAILED;
    char16_t path[kMaxPathChars];
    // The path is copied out because the scratch buffer is shared and the path is needed again for
    // the rewrite.
    WStrCopy(path, m_pSharedInfos->m_szScratchPath);
    // The whole file first: an old one is rewritten from the very bytes read.
    std::vector<uint8_t> bytes;
    {
        CFileStream stream(STREAM_READ, path);
        if (Failed(stream.Open()))
            return eFAILED;
        // Anything past the 326th byte is ignored. A shorter file passes here and fails in
        // ReadOptions at the first field it lacks; an empty one fails at the version.
        const uint64_t size = std::min<uint64_t>(stream.Remaining(), kOptionsBytes);
        bytes.resize(size);
        const bool read = size == 0 || stream.Read(bytes.data(), 1, bytes.size());
        // Closed before the rewrite below replaces the same file.
        stream.Close();
        if (!read)
            return eFAILED;
    }
    bool legacyPassword = false;
    const RESULT result = ReadOptions(bytes, legacyPassword);
    // The flag is set only once the whole password field was read, so at least 262 bytes are there
    // and the memset stays inside them. This branch also runs when ReadOptions then failed at the
    // e-mail.
    if (legacyPassword)
    {
        // An earlier version kept the password in the file: it moves to the store, and the file loses it now.
        memset(bytes.data() + kPasswordOffset, 0, 2 * kLoginUnits);
        if (!AtomicWriteFile(ResolveHostPath(path, true), bytes.data(), bytes.size()))
            LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# CHiddenObjectsWorld::LoadOptions failed! \"%s\" !!!\n",
                       path);
        if (!StorePassword())
        {
            // A password that could not be stored is dropped from memory too, and the player
            // counts as logged out.
            Wipe(gs->m_szPassword, sizeof gs->m_szPassword);
            gs->m_bLoggedIn = 0;
        }
    }
    else if (gs->m_bLoggedIn && !ReadStoredPassword())
        gs->m_bLoggedIn = 0; // the menus then offer the account pages
    Wipe(bytes.data(), bytes.size());
    return result;
}

// Fields are taken in file order and the first one missing ends the read; those already taken keep
// their new values. A wrong version or character size is refused before any state is touched.
RESULT CHiddenObjectsWorld::ReadOptions(const std::vector<uint8_t>& bytes, bool& legacyPassword)
{
    SSharedInfos* si = m_pSharedInfos;
    SGameState* gs = GameState();
    CBinaryReader r(bytes.data(), bytes.size());
    uint16_t version = 0;
    uint8_t characterSize = 0;
    if (!r.U16(version) || version != kOptionsVersion || !r.U8(characterSize) || characterSize != kCharacterSize)
        return eFAILED;

    int32_t language = 0;
    uint8_t slot = 0, brightness = 0;
    float music = 1.0f, sound = 1.0f;
    if (!r.U8(si->m_bFullscreen) || !r.I32(language))
        return eFAILED;
    // Numbers from the file are brought into range before they reach a member: a language of -3
    // becomes 0, and a slot beyond the last becomes the last.
    m_nSavedLanguage = std::clamp(language, 0, kNoLanguage - 1);
    if (!r.U8(slot))
        return eFAILED;
    gs->m_nPlayerSlot = std::min<uint8_t>(slot, kPlayerSlots - 1);
    if (!r.F32(music))
        return eFAILED;
    m_fSavedMusicVolume = ClampVolume(music);
    if (!r.F32(sound))
        return eFAILED;
    m_fSavedSoundVolume = ClampVolume(sound);
    if (!r.U8(brightness))
        return eFAILED;
    m_wSavedBrightness = brightness;
    for (char16_t* name : gs->m_szPlayerNames)
    {
        uint8_t size = 0;
        if (!r.U8(size) || size != kCharacterSize || !ReadUnits(r, name, kNameUnits))
            return eFAILED;
    }
    if (!r.U8(gs->m_bLoggedIn))
        return eFAILED;
    const bool login = ReadUnits(r, gs->m_szLogin, kLoginUnits);
    // Done before the failure test, so a login cut short is not left inverted in the game state.
    ScrambleText(gs->m_szLogin);
    if (!login)
        return eFAILED;

    char16_t password[kLoginUnits + 1];
    const bool passwordRead = ReadUnits(r, password, kLoginUnits);
    // SaveOptions fills this field with zeros, so a first unit other than zero means a password is
    // still kept in the file.
    legacyPassword = passwordRead && password[0] != 0;
    if (legacyPassword)
    {
        ScrambleText(password);
        WStrCopy(gs->m_szPassword, password);
    }
    Wipe(password, sizeof password);
    if (!passwordRead)
        return eFAILED;

    const bool email = ReadUnits(r, gs->m_szEmail, kEmailUnits);
    ScrambleText(gs->m_szEmail);
    return email ? eOK : eFAILED;
}

RESULT CHiddenObjectsWorld::SaveOptions()
{
    SSharedInfos* si = m_pSharedInfos;
    SGameState* gs = GameState();
    if (!gs || Failed(SaveFolder::Build(si, m_szApplicationName, kOptionsName, 1)))
        return eFAILED;
    // The values come from the live managers, so saving needs them to exist. The two audio
    // managers are required only with an audio engine; without one both volumes are written as
    // 1.0.
    if (!m_pStringsManager || !m_pBrightnessManager || (m_pAudioEngine && (!m_pSoundsManager || !m_pMusicManager)))
        return eFAILED;
    // With an empty password in memory the credential already stored is left as it is.
    if (gs->m_bLoggedIn && gs->m_szPassword[0])
        StorePassword();

    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U16(kOptionsVersion);
    w.U8(kCharacterSize);
    w.U8(si->m_bFullscreen);
    w.I32(static_cast<int32_t>(m_pStringsManager->m_nLanguage));
    w.U8(gs->m_nPlayerSlot);
    w.F32(m_pAudioEngine ? m_pMusicManager->m_fVolume : 1.0f);
    w.F32(m_pAudioEngine ? m_pSoundsManager->m_fVolume : 1.0f);
    // The level is wider than its byte in the file: 300 is written as 255, where a bare cast would
    // give 44.
    w.U8(static_cast<uint8_t>(std::min<uint16_t>(m_pBrightnessManager->m_wLevel, 255)));
    for (const char16_t* name : gs->m_szPlayerNames)
    {
        w.U8(kCharacterSize);
        WriteUnits(w, name, kNameUnits);
    }
    w.U8(gs->m_bLoggedIn);
    char16_t scratch[kEmailUnits + 1] = {};
    WStrCopy(scratch, gs->m_szLogin);
    ScrambleText(scratch);
    WriteUnits(w, scratch, kLoginUnits);
    // Zeros keep the field's 24 bytes, so the e-mail stays at offset 262 and the next load finds
    // no password here.
    const char16_t noPassword[kLoginUnits] = {};
    WriteUnits(w, noPassword, kLoginUnits);
    // WriteUnits writes all 32 units, so without this the tail of a long login could follow a
    // short e-mail into the file.
    memset(scratch, 0, sizeof scratch);
    WStrCopy(scratch, gs->m_szEmail);
    ScrambleText(scratch);
    WriteUnits(w, scratch, kEmailUnits);

    CAtomicFileStream stream(STREAM_WRITE, si->m_szScratchPath);
    // Close is checked as well, since a write can still fail there.
    if (!w.Ok() || Failed(stream.Open()) || !stream.Write(sink.m_Bytes.data(), 1, sink.m_Bytes.size()) ||
        Failed(stream.Close()))
    {
        LogMessage(si->m_szLogPath, 1, u"# CHiddenObjectsWorld::SaveOptions failed! \"%s\" !!!\n", stream.m_szPath);
        return eFAILED;
    }
    return eOK;
}

// ---- The stored password ----

namespace
{
// The credential's target name; false without a login, which names nothing.
bool CredentialName(const char16_t* className, const char16_t* applicationName, const char16_t* login,
                    char16_t (&name)[kMaxPathChars])
{
    if (!login || !login[0])
        return false;
    FormatText(name, kCredentialFormat, className, applicationName, login);
    return true;
}
} // namespace

// Callers must have checked the game state. An existing credential with the same target is
// replaced.
bool CHiddenObjectsWorld::StorePassword()
{
    SGameState* gs = GameState();
    char16_t target[kMaxPathChars];
    if (!CredentialName(m_szClassName, m_szApplicationName, gs->m_szLogin, target))
        return false;
    // The blob is the password's UTF-16 units, little-endian, without a terminator.
    uint8_t blob[2 * kLoginUnits];
    size_t units = 0;
    // Stops at the terminator or after 12 units: "abc" gives the six bytes 61 00 62 00 63 00.
    for (; units < kLoginUnits && gs->m_szPassword[units]; ++units)
        WriteLE16(blob + 2 * units, gs->m_szPassword[units]);
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target;
    credential.CredentialBlobSize = static_cast<DWORD>(2 * units);
    credential.CredentialBlob = blob;
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    credential.UserName = gs->m_szLogin;
    const bool stored = CredWriteW(&credential, 0) != FALSE;
    Wipe(blob, sizeof blob);
    return stored;
}

// On a false return from the lookup the password in memory is untouched. An empty stored password
// also returns false, so the caller treats it as none.
bool CHiddenObjectsWorld::ReadStoredPassword()
{
    SGameState* gs = GameState();
    char16_t target[kMaxPathChars];
    CREDENTIALW* credential = nullptr;
    if (!CredentialName(m_szClassName, m_szApplicationName, gs->m_szLogin, target) ||
        !CredReadW(target, CRED_TYPE_GENERIC, 0, &credential))
        return false;
    // The blob's size comes from the store, so it is capped at 12 units, which leaves room for the
    // terminator; an odd last byte is dropped.
    const size_t units = std::min<size_t>(credential->CredentialBlobSize / 2, kLoginUnits);
    for (size_t i = 0; i < units; ++i)
        gs->m_szPassword[i] = static_cast<char16_t>(ReadLE16(credential->CredentialBlob + 2 * i));
    gs->m_szPassword[units] = 0;
    CredFree(credential);
    return units > 0;
}

// The target is built from the current login, so call this before the login is changed or cleared.
// The password in memory stays, and a login with nothing stored gives eFAILED.
RESULT CHiddenObjectsWorld::DeleteStoredPassword()
{
    SGameState* gs = GameState();
    char16_t target[kMaxPathChars];
    if (!gs || !CredentialName(m_szClassName, m_szApplicationName, gs->m_szLogin, target))
        return eFAILED;
    return CredDeleteW(target, CRED_TYPE_GENERIC, 0) ? eOK : eFAILED;
}

// ---- The developer switches ----

RESULT CHiddenObjectsWorld::ReadPrefetchParams()
{
    SGameState* gs = GameState();
    // Web scoring and links are on unless the file turns them off; the developer switch has no
    // default here and keeps its value.
    gs->m_bWebScoring = 1;
    gs->m_bLinks = 1;
    RESULT result = eFAILED;
    char16_t path[kMaxPathChars];
    FormatText(path, u"%s%s", m_pSharedInfos->m_szDataFolder, u"prefetch.params");
    CStream* stream = new (std::nothrow) CFileStream(STREAM_READ, path);
    if (stream && Succeeded(stream->Open()))
    {
        // An opened file counts as success even if its version or length then keeps the switches
        // from being taken.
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
    // Copied after the read, so the overlay follows the switch from the file when there is one.
    gs->m_bDeveloperOverlay = gs->m_bDeveloper;
    return result;
}
