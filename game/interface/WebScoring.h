// The web-scoring client: registers or checks the player's account (set_user) and submits the per-level
// times of every finished game not yet submitted (set_score, one request per game, signed with an MD5
// digest over the salt and the request). The menus drive it from their web-scoring steps; each request
// goes out synchronously through the network module's HTTP client, whose answer comes back through
// OnResponse inside the same call and decides the menu page and the saved games.
//
// The salt is the setting WEB_SCORING WEB_SCORING_SALT: the external parameter file's value, else the game
// parameters'. Neither the salt, the password nor any request address is ever logged.
#pragma once

#include "engine/core/List.h"
#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class CNetworkClient;
class CHiddenObjectsWorld;

// The request capacity of a queue entry, terminator included; a longer request is refused, never cut.
constexpr uint32_t kWebRequestCapacity = 4096;

enum EWebRequestKind : uint32_t
{
    WEB_REQUEST_NONE = 0,
    WEB_REQUEST_USER = 1,
    WEB_REQUEST_SCORE = 2,
};

// One game's set_score request and the record it reports. An empty address stands for a game whose request
// could not be built: it is queued in its place so that the send fails there.
struct SWebScoreEntry
{
    char16_t m_szUrl[kWebRequestCapacity];
    uint8_t m_nSlot;
    uint8_t m_nMode;
};

class CWebScoring : public CWorldComponent
{
  public:
    explicit CWebScoring(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }
    CWebScoring(const CWebScoring&) = delete;
    CWebScoring& operator=(const CWebScoring&) = delete;
    // Frees the queue.
    ~CWebScoring() override;

    // An HTTP client of the world's network module answering to OnResponse; eFAILED without one.
    RESULT Load() override;
    // The client goes back to the network module; the queue is freed.
    RESULT Unload() override;

    // Sends set_user for the account of the game state; eFAILED (and no request) when it cannot be sent.
    virtual RESULT SendUser();
    // Whether a finished game of a normal or timed record of any slot waits to be submitted.
    virtual bool HasUnsent();
    // Empties the queue, then queues every such game: normal then timed, slots 0 to 2.
    virtual void QueueScores();
    // Sends the first queued request; eFAILED (and no request) when the queue is empty, the entry could not
    // be built or the send fails.
    virtual RESULT SendNext();
    // Removes the first entry, giving its slot and mode (either may be null); nothing when the queue is empty.
    virtual void PopSent(uint8_t* slot, uint8_t* mode);
    // No request is out any more.
    virtual void ClearRequest();
    // Whether a request is out (its kind not 0), and whether entries wait in the queue.
    virtual bool IsBusy();
    virtual bool HasQueued();

    // The set_user address of the game state's account into out (kWebRequestCapacity units); eFAILED when it
    // would not fit.
    RESULT BuildUserRequest(char16_t* out);
    // The signed set_score address of saved game (slot, mode) into out (kWebRequestCapacity units); eFAILED
    // for a mode other than normal or timed, a salt that is not three capital letters, or a request that
    // would not fit.
    RESULT BuildScoreRequest(uint32_t slot, uint32_t mode, char16_t* out);
    // The answer handler of the HTTP client; userData is the client object.
    static void OnResponse(const char* data, uint32_t length, uintptr_t userData);

    uint32_t GetRequestKind() const
    {
        return m_dwRequestKind;
    }

  protected:
    CHiddenObjectsWorld* Game() const;
    void FreeQueue();
    void HandleUserAnswer(const char* data, uint32_t length);
    void HandleScoreAnswer(const char* data, uint32_t length);
    // The menus show page, their request state reset first.
    void ShowMenuPage(int32_t page);

    CNetworkClient* m_pClient = nullptr;
    uint32_t m_dwRequestKind = WEB_REQUEST_NONE;
    CList m_listQueue; // owned SWebScoreEntry
};

// The seconds a level time is sent as: hours x 3600 + minutes x 60 + whole seconds of the ticks, in 64 bits;
// -1 for no time.
int64_t WebScoreSeconds(float ticks, uint8_t minutes, uint8_t hours);
// The signature of a request: MD5 over the salt followed by the low byte of each unit of text, as 32
// lowercase hexadecimal digits (out holds 33 characters).
void ComputeRequestCrc(const char* salt, const char16_t* text, char16_t* out);
