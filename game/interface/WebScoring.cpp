/*
 * Registers the player's account and submits the level times of finished games by HTTP GET, then
 * turns the server's one- or two-byte answers into menu pages. QueueScores builds one request per
 * unsent record, SendNext sends the head, and the answer reaches OnResponse, which picks a handler
 * by the request kind. An accepted score marks its record as sent before the menus are asked to go
 * on with the next. The client comes from Load, so nothing can be sent before it. The answer
 * handlers don't reset the request kind themselves; ClearRequest does.
 */
#include "game/interface/WebScoring.h"

#include "base/FloatConv.h"
#include "base/FormatText.h"
#include "base/Text.h"
#include "engine/core/GameState.h"
#include "engine/core/Log.h"
#include "engine/core/Md5.h"
#include "engine/core/Modules.h"
#include "engine/core/Param.h"
#include "engine/core/SharedInfos.h"
#include "engine/media/NetworkClient.h"
#include "engine/media/NetworkEngine.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ProfileRecord.h"
#include "game/interface/Menus.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

namespace
{
// The menu pages of the answers.
constexpr int32_t kPageScoresSent = 23;
constexpr int32_t kPageScoreRefused = 24;
constexpr int32_t kPageAccountCreated = 25;
constexpr int32_t kPageAccountKnown = 26;
constexpr int32_t kPageLoginTaken = 27;
constexpr int32_t kPageEmailRefused = 28;
constexpr int32_t kPageNoAnswer = 29;

constexpr size_t kSaltLength = 3;

// The salt: WEB_SCORING WEB_SCORING_SALT of the external parameter file, else of the game parameters. false
// unless it is exactly three capital ASCII letters.
bool ReadSalt(const SSharedInfos* infos, char (&salt)[kSaltLength + 1])
{
    salt[0] = 0;
    const CManagedWorld* world = infos ? dynamic_cast<const CManagedWorld*>(infos->m_pWorld) : nullptr;
    const CParam* params[] = {world ? world->m_pExternalParam : nullptr, infos ? infos->m_pGameParam : nullptr};
    // Room for one unit more than a salt, so that a longer value is seen as such.
    char16_t value[kSaltLength + 2] = {};
    bool found = false;
    // The first file that yields a value decides. A malformed salt in the external file fails the
    // checks below and is not replaced by the game parameters' one.
    for (const CParam* param : params)
        if (param && param->GetString(u"WEB_SCORING", u"WEB_SCORING_SALT", u"", value, kSaltLength + 2) == eOK)
        {
            found = true;
            break;
        }
    // A value such as ABCD still fits the buffer and is refused here for its length of 4, where a
    // smaller buffer could have cut it to a valid-looking ABC.
    if (!found || WStrLen(value) != kSaltLength)
        return false;
    for (size_t i = 0; i < kSaltLength; ++i)
    {
        if (value[i] < u'A' || value[i] > u'Z')
            return false;
        salt[i] = static_cast<char>(value[i]);
    }
    salt[kSaltLength] = 0;
    return true;
}

// Appends a formatted piece; the pieces are short, so FormatString never cuts one.
template <class... A> void Append(std::u16string& out, const char16_t* format, const A&... args)
{
    out += FormatString(format, args...);
}

// Whether the answer is exactly one byte c.
bool IsAnswer(const char* data, uint32_t length, char c)
{
    // The length is tested first, so an empty answer never has its data read, and an answer of 10
    // is not mistaken for 1.
    return length == 1 && data[0] == c;
}
// Whether the answer is exactly "-" followed by the digit c; the second byte is read only for two bytes.
bool IsNegativeAnswer(const char* data, uint32_t length, char c)
{
    return length == 2 && data[0] == '-' && data[1] == c;
}
} // namespace

// Converts a level time to whole seconds, with -1 for a level that has no time. At 30 ticks a
// second, 60 ticks, 2 minutes and 1 hour give 3600 + 120 + 2 = 3722.
int64_t WebScoreSeconds(float ticks, uint8_t minutes, uint8_t hours)
{
    if (IsNoTime(SLevelTime{ticks, minutes, hours}))
        return -1;
    // Two byte values give at most 918000 + 15300 = 933300, so subtracting this from INT64_MAX
    // below cannot overflow.
    const int64_t whole = int64_t(hours) * 3600 + int64_t(minutes) * 60;
    const int64_t seconds = FloatToIntClamp<int64_t>(double(ticks) / 30.0);
    // Only a broken time comes near the limit; it stays there rather than wrap.
    return seconds > INT64_MAX - whole ? INT64_MAX : whole + seconds;
}

// Writes the MD5 of the salt followed by the narrowed text as 32 lower-case hex digits. The
// caller's buffer must hold 33 units, the last for the terminator.
void ComputeRequestCrc(const char* salt, const char16_t* text, char16_t* out)
{
    const std::string narrow = WideToNarrow(text);
    SMd5Context context;
    Md5Init(&context);
    Md5Update(&context, reinterpret_cast<const uint8_t*>(salt), std::strlen(salt));
    Md5Update(&context, reinterpret_cast<const uint8_t*>(narrow.data()), narrow.size());
    uint8_t digest[16];
    Md5Final(digest, &context);
    // Each call writes two digits and a terminator, and the next call overwrites that terminator;
    // the last one stays at out[32].
    for (size_t i = 0; i < 16; ++i)
        FormatText(out + 2 * i, 3, u"%02x", digest[i]);
}

CWebScoring::~CWebScoring()
{
    FreeQueue();
}

CHiddenObjectsWorld* CWebScoring::Game() const
{
    return GameWorld(m_pSharedInfos);
}

RESULT CWebScoring::Load()
{
    CWorld* world = m_pSharedInfos ? m_pSharedInfos->m_pWorld : nullptr;
    if (!world || !world->m_pNetworkEngine)
        return eFAILED;
    // The client carries this object's address, which OnResponse casts back, so the object must
    // stay in place until Unload deletes the client. A second Load keeps the existing client.
    if (!m_pClient)
        m_pClient =
            world->m_pNetworkEngine->CreateClientHTTP(&CWebScoring::OnResponse, reinterpret_cast<uintptr_t>(this));
    return m_pClient ? eOK : eFAILED;
}

RESULT CWebScoring::Unload()
{
    CWorld* world = m_pSharedInfos ? m_pSharedInfos->m_pWorld : nullptr;
    if (m_pClient && world && world->m_pNetworkEngine)
        world->m_pNetworkEngine->DeleteClientHTTP(m_pClient);
    m_pClient = nullptr;
    // With no kind set, OnResponse ignores an answer.
    m_dwRequestKind = WEB_REQUEST_NONE;
    FreeQueue();
    return eOK;
}

void CWebScoring::FreeQueue()
{
    // The list holds bare addresses, so a record can be deleted before its entry is unlinked;
    // RemoveCurrent then yields the next address, or 0 at the end.
    for (uintptr_t entry = m_listQueue.GetFirst(); entry; entry = m_listQueue.RemoveCurrent())
        delete reinterpret_cast<SWebScoreEntry*>(entry);
}

// The buffer must hold kWebRequestCapacity units. It is emptied first, so a failure leaves an
// empty string rather than part of a request.
RESULT CWebScoring::BuildUserRequest(char16_t* out)
{
    out[0] = 0;
    const SGameState* gs = m_pSharedInfos ? m_pSharedInfos->m_pGameState : nullptr;
    if (!gs)
        return eFAILED;
    std::u16string url;
    Append(url, u"%s?action=set_user&login=%s&password=%s&email=%s", gs->m_szScoringServerUrl, gs->m_szLogin,
           gs->m_szPassword, gs->m_szEmail);
    // A length equal to the capacity is refused too, because the terminator needs a unit.
    if (url.size() >= kWebRequestCapacity)
        return eFAILED;
    WStrCopy(out, kWebRequestCapacity, url.c_str());
    return eOK;
}

// Puts together the address, account, game, one time and one mode per level, and the record's
// date, then signs the result. Every failure leaves the buffer empty, which SendNext recognises as
// a request that cannot go out.
RESULT CWebScoring::BuildScoreRequest(uint32_t slot, uint32_t mode, char16_t* out)
{
    out[0] = 0;
    CHiddenObjectsWorld* game = Game();
    const SGameState* gs = game ? game->GameState() : nullptr;
    if (!gs || slot >= kPlayerSlots || (mode != GAME_MODE_NORMAL && mode != GAME_MODE_TIMED))
        return eFAILED;
    const SProfileData& record = gs->m_Profiles[mode][slot];
    // A record without level times is accepted only when the game has no levels, since the loop
    // that reads them then never runs.
    if (game->m_dwLevelCount && !record.m_pLevelTimes)
        return eFAILED;
    char salt[kSaltLength + 1];
    if (!ReadSalt(m_pSharedInfos, salt))
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 0,
                   u"# CWebScoring::BuildScoreRequest failed! WEB_SCORING_SALT is not three capital letters !!!\n");
        return eFAILED;
    }

    const uint32_t version = mode == GAME_MODE_NORMAL ? gs->m_dwNormalScoreVersion : gs->m_dwTimedScoreVersion;
    // An index beyond the platform table sends an empty name instead of reading past its end.
    const char16_t* platform =
        game->m_dwPlatformIndex < kPlatformKindCount ? g_PlatformKinds[game->m_dwPlatformIndex].m_szUpperName : u"";
    std::u16string url;
    Append(url, u"%s?action=set_score&login=%s&password=%s&plateforme=%s&jeu=%s&version=%d", gs->m_szScoringServerUrl,
           gs->m_szLogin, gs->m_szPassword, platform, game->m_szApplicationName, version);
    // Parameters count levels from 1: a first level of 65 seconds adds &score1=65, one without a
    // time adds &score1=-1. The size test only stops needless growth; the check before signing
    // refuses the over-long request.
    for (uint32_t i = 0; i < game->m_dwLevelCount && url.size() < kWebRequestCapacity; ++i)
    {
        const SLevelTime& time = record.m_pLevelTimes[i];
        Append(url, u"&score%d=%I64d", i + 1, WebScoreSeconds(time.m_fTicks, time.m_nMinutes, time.m_nHours));
    }
    for (uint32_t i = 0; i < game->m_dwLevelCount && url.size() < kWebRequestCapacity; ++i)
        Append(url, mode == GAME_MODE_NORMAL ? u"&mode%d=story" : u"&mode%d=timeattack", i + 1);
    Append(url, u"&date=%04d-%02d-%02d_%02d%02d%02d", record.m_wYear, record.m_nMonth, record.m_nDay, record.m_nHour,
           record.m_nMinute, record.m_nSecond);

    // The signature's 5 + 32 units must fit as well: the whole request, or none of it.
    constexpr size_t kCrcUnits = 5 + 32;
    if (url.size() + kCrcUnits >= kWebRequestCapacity)
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 0,
                   u"# CWebScoring::BuildScoreRequest failed! the request would pass %d characters !!!\n",
                   kWebRequestCapacity - 1);
        std::memset(salt, 0, sizeof salt);
        return eFAILED;
    }
    char16_t crc[33];
    // The signature covers the whole text built so far, address included, so a new parameter must
    // be appended before this point.
    ComputeRequestCrc(salt, url.c_str(), crc);
    std::memset(salt, 0, sizeof salt);
    Append(url, u"&crc=%s", crc);
    WStrCopy(out, kWebRequestCapacity, url.c_str());
    return eOK;
}

RESULT CWebScoring::SendUser()
{
    // Set before Get because the answer may arrive inside that call, and OnResponse finds its
    // handler by this value.
    m_dwRequestKind = WEB_REQUEST_USER;
    char16_t url[kWebRequestCapacity];
    // The callback runs inside Get and may change the kind: nothing of this object is read after it.
    if (m_pClient && Succeeded(BuildUserRequest(url)) && Succeeded(m_pClient->Get(url)))
        return eOK;
    m_dwRequestKind = WEB_REQUEST_NONE;
    return eFAILED;
}

// Uses the same modes and the same finished-but-unsent test as QueueScores; the two must change
// together, or this could announce games that are never queued.
bool CWebScoring::HasUnsent()
{
    const SGameState* gs = m_pSharedInfos ? m_pSharedInfos->m_pGameState : nullptr;
    if (!gs)
        return false;
    // The bonus mode is never saved, so it is never submitted either.
    for (uint32_t mode : {GAME_MODE_NORMAL, GAME_MODE_TIMED})
        for (uint32_t slot = 0; slot < kPlayerSlots; ++slot)
            if (gs->m_Profiles[mode][slot].m_bFinished && !gs->m_Profiles[mode][slot].m_bScoresSent)
                return true;
    return false;
}

// Rebuilds the queue from the records, normal games before timed ones and by slot within each
// mode. When memory runs out, the entries already added stay queued.
void CWebScoring::QueueScores()
{
    FreeQueue();
    const SGameState* gs = m_pSharedInfos ? m_pSharedInfos->m_pGameState : nullptr;
    if (!gs)
        return;
    for (uint32_t mode : {GAME_MODE_NORMAL, GAME_MODE_TIMED})
        for (uint32_t slot = 0; slot < kPlayerSlots; ++slot)
        {
            const SProfileData& record = gs->m_Profiles[mode][slot];
            if (!record.m_bFinished || record.m_bScoresSent)
                continue;
            auto* entry = new (std::nothrow) SWebScoreEntry;
            if (!entry)
                return;
            entry->m_nSlot = static_cast<uint8_t>(slot);
            entry->m_nMode = static_cast<uint8_t>(mode);
            // A request that cannot be built stays queued, empty, so the send ends on it.
            BuildScoreRequest(slot, mode, entry->m_szUrl);
            // The entry belongs to the queue only once it has been added; until then it must be
            // deleted here.
            if (Failed(m_listQueue.AddTail(reinterpret_cast<uintptr_t>(entry))))
            {
                delete entry;
                return;
            }
        }
}

// Sends the head of the queue but leaves it there, since HandleScoreAnswer needs its slot and mode
// to know which record was answered.
RESULT CWebScoring::SendNext()
{
    const auto* entry = reinterpret_cast<const SWebScoreEntry*>(m_listQueue.GetFirst());
    if (!entry || !entry->m_szUrl[0] || !m_pClient)
    {
        m_dwRequestKind = WEB_REQUEST_NONE;
        return eFAILED;
    }
    m_dwRequestKind = WEB_REQUEST_SCORE;
    // The callback may free the queue and build it again: the entry is not touched after Get.
    if (Succeeded(m_pClient->Get(entry->m_szUrl)))
        return eOK;
    m_dwRequestKind = WEB_REQUEST_NONE;
    return eFAILED;
}

// Removes the head and hands back its slot and mode; either pointer may be null. An empty queue
// leaves the outputs untouched, so callers must set them beforehand.
void CWebScoring::PopSent(uint8_t* slot, uint8_t* mode)
{
    auto* entry = reinterpret_cast<SWebScoreEntry*>(m_listQueue.GetFirst());
    if (!entry)
        return;
    if (slot)
        *slot = entry->m_nSlot;
    if (mode)
        *mode = entry->m_nMode;
    // Works on the head because GetFirst above made it the list's current entry.
    m_listQueue.RemoveCurrent();
    delete entry;
}

void CWebScoring::ClearRequest()
{
    m_dwRequestKind = WEB_REQUEST_NONE;
}

// Stays true after an answer has been handled, until ClearRequest, Unload or a failed send resets
// the kind.
bool CWebScoring::IsBusy()
{
    return m_dwRequestKind != WEB_REQUEST_NONE;
}

bool CWebScoring::HasQueued()
{
    return m_listQueue.GetFirst() != 0;
}

// Without a game world or menus nothing is shown, but the handlers' changes to the login flag and
// the records still stand.
void CWebScoring::ShowMenuPage(int32_t page)
{
    CHiddenObjectsWorld* game = Game();
    if (!game || !game->m_pMenus)
        return;
    game->m_pMenus->m_dwWebRequestState = 0;
    game->m_pMenus->ShowPage(page);
}

void CWebScoring::OnResponse(const char* data, uint32_t length, uintptr_t userData)
{
    auto* client = reinterpret_cast<CWebScoring*>(userData);
    if (!client)
        return;
    // A null answer becomes an empty one: it matches no known reply, so the handlers treat it as
    // no answer.
    if (!data)
        length = 0;
    switch (client->m_dwRequestKind)
    {
    case WEB_REQUEST_USER:
        client->HandleUserAnswer(data, length);
        break;
    case WEB_REQUEST_SCORE:
        client->HandleScoreAnswer(data, length);
        break;
    default:
        break;
    }
}

// Both 1 and 2 log the player in and differ only in the page shown. -1 and -2 report the login and
// the e-mail address, and anything else counts as no answer.
void CWebScoring::HandleUserAnswer(const char* data, uint32_t length)
{
    SGameState* gs = m_pSharedInfos->m_pGameState;
    if (IsAnswer(data, length, '1') || IsAnswer(data, length, '2'))
    {
        if (gs)
            gs->m_bLoggedIn = 1;
        ShowMenuPage(data[0] == '1' ? kPageAccountCreated : kPageAccountKnown);
    }
    else if (IsNegativeAnswer(data, length, '1'))
        ShowMenuPage(kPageLoginTaken);
    else if (IsNegativeAnswer(data, length, '2'))
        ShowMenuPage(kPageEmailRefused);
    else
        ShowMenuPage(kPageNoAnswer);
}

void CWebScoring::HandleScoreAnswer(const char* data, uint32_t length)
{
    if (IsAnswer(data, length, '1') || IsAnswer(data, length, '2'))
    {
        uint8_t slot = 0, mode = 0;
        // Without this check an unexpected answer would leave slot and mode at 0 and mark that
        // record as sent.
        if (!HasQueued())
        {
            // Nothing was waiting for this answer.
            ShowMenuPage(kPageNoAnswer);
            return;
        }
        PopSent(&slot, &mode);
        CHiddenObjectsWorld* game = Game();
        if (game && game->GameState())
        {
            // The flag must be set before SendScores below: the rebuilt queue skips only records
            // marked as sent, so this game would otherwise be submitted again.
            game->GameState()->m_Profiles[mode][slot].m_bScoresSent = 1;
            game->SaveProfileSlot(slot, mode);
        }
        if (HasQueued() && game && game->m_pMenus)
        {
            // The next game goes on the following frames; its queue is built again from the records.
            game->m_pMenus->m_dwWebRequestState = 0;
            game->m_pMenus->SendScores();
        }
        else
            ShowMenuPage(kPageScoresSent);
        return;
    }
    // The game whose submission was refused or not understood stays unsubmitted: it is queued again next time.
    PopSent(nullptr, nullptr);
    // The three refusals share one page. No further game is sent from here; entries still queued
    // wait until the queue is next rebuilt or freed.
    if (IsNegativeAnswer(data, length, '1') || IsNegativeAnswer(data, length, '2') ||
        IsNegativeAnswer(data, length, '3'))
        ShowMenuPage(kPageScoreRefused);
    else
        ShowMenuPage(kPageNoAnswer);
}
