// The web-scoring client on the game's world with its menus (fake renderer), the real network module and a
// loopback server: the requests and their signature against values worked out independently (md5sum), the
// salt setting, the seconds sent, the refusals, the answers and the pages they lead to, chains of games, and
// what never reaches the log.
#include "MenusTestSupport.h"

#include "engine/media/NetworkEngineWinInet.h"
#include "game/interface/WebScoring.h"
#include "platform/wininet/WinInetTestHooks.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScoringService.h"

#include <atomic>

using namespace menus_test;

namespace
{
const char16_t* const kServer = u"https://scores.grimholt.invalid/scoring.php";
// The text a normal game of the fixture signs: its three levels took 1 h 2 min 1500 ticks, no time, and
// 1799.9 ticks; it was finished on 2026-03-07 at 14:05:09.
const std::u16string kNormalText =
    u"https://scores.grimholt.invalid/scoring.php?action=set_score&login=ada&password=open sesame"
    u"&plateforme=WIN32&jeu=Grimholt&version=3&score1=3770&score2=-1&score3=59&mode1=story&mode2=story"
    u"&mode3=story&date=2026-03-07_140509";
// md5sum of "TRM" followed by that text, and of "QZP" followed by it.
const std::u16string kNormalCrc = u"9a7aa2b4e19ecdab76a2715cd2aa0f7c";
const std::u16string kNormalCrcQzp = u"a16e4a40a049a0e15770b49fc9cc9e7f";

// Every log line, enabled or not, and the world calls the menus' tests look for.
std::vector<std::string>& LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}
void ObserveLog(const char16_t* line, uint8_t enable, void* context)
{
    LogLines().push_back(Utf16ToUtf8(line));
    ObserveWorldCalls(line, enable, context);
}

// A server answering each request with the next reply of its script (the last one again when it runs out).
class CScriptedServer
{
  public:
    explicit CScriptedServer(std::vector<SReply> replies)
        : m_Replies(std::move(replies)), m_Server([this](const SRecordedRequest&) {
              const size_t i = m_nNext++;
              return m_Replies[std::min(i, m_Replies.size() - 1)];
          })
    {
    }
    CLoopbackServer& Server()
    {
        return m_Server;
    }

  private:
    std::vector<SReply> m_Replies;
    std::atomic<size_t> m_nNext{0};
    CLoopbackServer m_Server;
};

class WebScoring : public CMenusTest
{
  public:
    void SetUp() override
    {
        CMenusTest::SetUp();
        LogLines().clear();
        log_test::SetObserver(ObserveLog, nullptr);
        wininet_test::SetTimeouts(2000, 5000);
        WStrCopy(m_World.m_szApplicationName, u"Grimholt");
        SGameState& gs = State();
        WStrCopy(gs.m_szScoringServerUrl, kServer);
        WStrCopy(gs.m_szLogin, u"ada");
        WStrCopy(gs.m_szPassword, u"open sesame");
        WStrCopy(gs.m_szEmail, u"ada+scores@example.invalid");
        gs.m_dwNormalScoreVersion = 3;
        gs.m_dwTimedScoreVersion = 5;
        SetLevelCount(3);
        m_pNetwork = std::make_unique<CNetworkEngineWinInet>(Infos());
        m_World.m_pNetworkEngine = m_pNetwork.get();
        m_pClient = std::make_unique<CWebScoring>(Infos());
        ASSERT_EQ(m_pClient->Load(), eOK);
        m_World.m_pWebScoring = m_pClient.get();
    }
    void TearDown() override
    {
        m_pClient->Unload();
        m_World.m_pWebScoring = nullptr;
        m_pNetwork->Unload();
        m_World.m_pExternalParam = nullptr;
        wininet_test::SetTimeouts(0, 0);
        CMenusTest::TearDown();
    }

    // Every record gets count per-level times, all no time.
    void SetLevelCount(uint32_t count)
    {
        m_World.m_dwLevelCount = count;
        for (auto& mode : State().m_Profiles)
            for (SProfileData& record : mode)
            {
                delete[] record.m_pLevelTimes;
                record.m_pLevelTimes = new SLevelTime[std::max<uint32_t>(count, 1)];
                std::fill(record.m_pLevelTimes, record.m_pLevelTimes + count, SLevelTime{kNoTimeTicks, 255, 255});
            }
    }
    // The record of (mode, slot) finished and unsent, with the fixture's times and date.
    SProfileData& Finish(uint32_t mode, uint32_t slot)
    {
        SProfileData& record = State().m_Profiles[mode][slot];
        record.m_bStarted = record.m_bFinished = 1;
        record.m_bScoresSent = 0;
        record.m_wYear = 2026;
        record.m_nMonth = 3;
        record.m_nDay = 7;
        record.m_nHour = 14;
        record.m_nMinute = 5;
        record.m_nSecond = 9;
        record.m_bDateSet = 1;
        record.m_pLevelTimes[0] = {1500.0f, 2, 1};
        record.m_pLevelTimes[1] = {kNoTimeTicks, 255, 255};
        record.m_pLevelTimes[2] = {1799.9f, 0, 0};
        return record;
    }
    // The external parameter file of the data set.
    void UseExternalText(const std::string& text)
    {
        m_pExternal = std::make_unique<CTextParam>(text);
        m_World.m_pExternalParam = m_pExternal.get();
    }
    std::u16string ScoreRequest(uint32_t slot, uint32_t mode, RESULT expected = eOK)
    {
        std::vector<char16_t> out(kWebRequestCapacity, u'?');
        EXPECT_EQ(m_pClient->BuildScoreRequest(slot, mode, out.data()), expected);
        return out.data();
    }
    void PointAt(const std::string& server)
    {
        WStrCopy(State().m_szScoringServerUrl, Utf8ToUtf16(server).c_str());
    }
    // The menus' frames until their web-scoring steps are over (at most 12).
    void RunSteps()
    {
        for (int frame = 0; frame < 12 && m_pMenus->m_dwWebRequestState != 0; ++frame)
            m_pMenus->Render();
    }

    std::unique_ptr<CNetworkEngineWinInet> m_pNetwork;
    std::unique_ptr<CWebScoring> m_pClient;
    std::unique_ptr<CTextParam> m_pExternal;
};

TEST_F(WebScoring, GoldenRequestsForAFixedAccountServerLevelsAndDate)
{
    std::vector<char16_t> user(kWebRequestCapacity);
    ASSERT_EQ(m_pClient->BuildUserRequest(user.data()), eOK);
    EXPECT_EQ(std::u16string(user.data()), u"https://scores.grimholt.invalid/scoring.php?action=set_user&login=ada"
                                           u"&password=open sesame&email=ada+scores@example.invalid");

    Finish(GAME_MODE_NORMAL, 1);
    EXPECT_EQ(ScoreRequest(1, GAME_MODE_NORMAL), kNormalText + u"&crc=" + kNormalCrc);

    // The timed game: its version, "timeattack" for every level, and the signature over that text.
    Finish(GAME_MODE_TIMED, 2);
    EXPECT_EQ(ScoreRequest(2, GAME_MODE_TIMED),
              u"https://scores.grimholt.invalid/scoring.php?action=set_score&login=ada&password=open sesame"
              u"&plateforme=WIN32&jeu=Grimholt&version=5&score1=3770&score2=-1&score3=59&mode1=timeattack"
              u"&mode2=timeattack&mode3=timeattack&date=2026-03-07_140509&crc=abcb4431f1501654011daefde40fbb63");

    // One character of the server address changes the signature.
    WStrCopy(State().m_szScoringServerUrl, u"https://scores.grimholt.invalid/scoring.phq");
    const std::u16string changed = ScoreRequest(1, GAME_MODE_NORMAL);
    EXPECT_EQ(changed.substr(changed.size() - 32), u"5209ece78adeb67c3eb9a31028304fb5");

    // The bonus mode has no request, nor does a slot beyond the three.
    EXPECT_EQ(ScoreRequest(0, GAME_MODE_BONUS, eFAILED), u"");
    EXPECT_EQ(ScoreRequest(3, GAME_MODE_NORMAL, eFAILED), u"");
}

TEST_F(WebScoring, TheSaltIsASettingOfThreeCapitalLetters)
{
    Finish(GAME_MODE_NORMAL, 1);
    const struct
    {
        const char* m_szExternal; // null: no external file
        const char16_t* m_szCrc;  // null: no request
    } rows[] = {
        {nullptr, kNormalCrc.c_str()},                                    // the built-in salt
        {"[WEB_SCORING]\nNORMAL_MODE_VERSION = 1\n", kNormalCrc.c_str()}, // a file without the key
        {"[WEB_SCORING]\nWEB_SCORING_SALT = QZP\n", kNormalCrcQzp.c_str()},
        {"[WEB_SCORING]\nWEB_SCORING_SALT = AB\n", nullptr},
        {"[WEB_SCORING]\nWEB_SCORING_SALT = AbC\n", nullptr},
        {"[WEB_SCORING]\nWEB_SCORING_SALT = ABCD\n", nullptr},
        {"[WEB_SCORING]\nWEB_SCORING_SALT = A1C\n", nullptr},
        {"[WEB_SCORING]\nWEB_SCORING_SALT =\n", nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.m_szExternal ? row.m_szExternal : "(none)");
        if (row.m_szExternal)
            UseExternalText(row.m_szExternal);
        else
            m_World.m_pExternalParam = nullptr;
        const std::u16string request = ScoreRequest(1, GAME_MODE_NORMAL, row.m_szCrc ? eOK : eFAILED);
        EXPECT_EQ(request, row.m_szCrc ? kNormalText + u"&crc=" + row.m_szCrc : u"");
    }

    // A bad salt queues the game without a request: the send ends on the error page, and nothing is sent.
    CScoringService service("QZP");
    PointAt(service.ServerUrl());
    UseExternalText("[WEB_SCORING]\nWEB_SCORING_SALT = qzp\n");
    m_pMenus->SendScores();
    RunSteps();
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 29);
    EXPECT_FALSE(m_pClient->IsBusy());
    EXPECT_TRUE(service.Requests().empty());
    EXPECT_EQ(State().m_Profiles[GAME_MODE_NORMAL][1].m_bScoresSent, 0);
}

TEST_F(WebScoring, TheSecondsOfALevelTime)
{
    const struct
    {
        float m_fTicks;
        uint8_t m_nMinutes, m_nHours;
        int64_t m_nSeconds;
    } rows[] = {
        {1500.0f, 2, 1, 3770},
        {1799.9f, 0, 0, 59},
        {0.0f, 0, 0, 0},
        {29.9f, 0, 0, 0},
        {30.0f, 59, 254, 254 * 3600 + 59 * 60 + 1},
        {kNoTimeTicks, 255, 255, -1},
        // Not exactly no time: counted, in 64 bits, the ticks clamped.
        {kNoTimeTicks, 1, 0, INT64_MAX},
        {1500.0f, 255, 255, 255 * 3600 + 255 * 60 + 50},
    };
    for (const auto& row : rows)
        EXPECT_EQ(WebScoreSeconds(row.m_fTicks, row.m_nMinutes, row.m_nHours), row.m_nSeconds) << row.m_fTicks;
}

TEST_F(WebScoring, ARequestThatWouldPass4096UnitsIsRefusedNotCut)
{
    // The largest level count that still fits, and one more.
    uint32_t fits = 0;
    std::u16string longest;
    for (uint32_t count = 100; count < 400; ++count)
    {
        SetLevelCount(count);
        Finish(GAME_MODE_NORMAL, 0);
        std::vector<char16_t> out(kWebRequestCapacity);
        if (Failed(m_pClient->BuildScoreRequest(0, GAME_MODE_NORMAL, out.data())))
        {
            EXPECT_EQ(out[0], 0);
            break;
        }
        fits = count;
        longest = out.data();
    }
    ASSERT_GT(fits, 100u);
    EXPECT_LT(longest.size(), kWebRequestCapacity);
    // One more level adds its score and its mode: the request would not have fit.
    const size_t more = (u"&score" + Utf8ToUtf16(std::to_string(fits + 1)) + u"=-1").size() +
                        (u"&mode" + Utf8ToUtf16(std::to_string(fits + 1)) + u"=story").size();
    EXPECT_GE(longest.size() + more, kWebRequestCapacity);
    EXPECT_EQ(longest.substr(longest.size() - 37, 5), u"&crc=");

    // Queued, it is sent nowhere: the error page.
    CScoringService service("TRM");
    PointAt(service.ServerUrl());
    SetLevelCount(fits + 1);
    Finish(GAME_MODE_NORMAL, 0);
    m_pMenus->SendScores();
    RunSteps();
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 29);
    EXPECT_TRUE(service.Requests().empty());
}

TEST_F(WebScoring, TheAnswerTable)
{
    const struct
    {
        std::string m_Answer;
        int32_t m_nUserPage, m_nScorePage;
    } rows[] = {
        {"1", 25, 23},   {"2", 26, 23}, {"-1", 27, 24}, {"-2", 28, 24}, {"-3", 29, 24},
        {"1\n", 29, 29}, {"", 29, 29},  {"12", 29, 29}, {"x", 29, 29},  {"-4", 29, 29},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE("\"" + row.m_Answer + "\"");
        CScriptedServer server({HttpReply(200, row.m_Answer)});
        PointAt(server.Server().Url("/scoring.php"));

        State().m_bLoggedIn = 0;
        m_pMenus->ShowPage(22);
        m_pMenus->m_dwWebRequestState = 1;
        RunSteps();
        EXPECT_EQ(m_pMenus->m_nCurrentPage, row.m_nUserPage);
        EXPECT_EQ(State().m_bLoggedIn, row.m_nUserPage == 25 || row.m_nUserPage == 26 ? 1 : 0);
        m_pClient->ClearRequest();

        SProfileData& record = Finish(GAME_MODE_NORMAL, 0);
        m_pMenus->SendScores();
        RunSteps();
        EXPECT_EQ(m_pMenus->m_nCurrentPage, row.m_nScorePage);
        EXPECT_EQ(m_pMenus->m_dwWebRequestState, 0u);
        EXPECT_EQ(record.m_bScoresSent, row.m_nScorePage == 23 ? 1 : 0);
        // The game went from the queue whatever the answer; a refused one stays unsubmitted.
        EXPECT_FALSE(m_pClient->HasQueued());
        EXPECT_EQ(m_pClient->HasUnsent(), row.m_nScorePage != 23);
        EXPECT_EQ(server.Server().Requests().size(), 2u);
        m_pClient->ClearRequest();
    }
}

TEST_F(WebScoring, TwoGamesASuccessRequeuesAndSendsTheSecondInsideTheCallback)
{
    // The first answer's handler frees the entry Get was given and builds the queue again (under the
    // sanitizers, a use of either after the callback shows).
    CScoringService service("TRM");
    service.AddAccount("ada", "open sesame", "ada+scores@example.invalid");
    PointAt(service.ServerUrl());
    SProfileData& first = Finish(GAME_MODE_NORMAL, 2);
    SProfileData& second = Finish(GAME_MODE_TIMED, 0);

    m_pMenus->SendScores();
    m_pMenus->Render(); // 4 -> 5
    m_pMenus->Render(); // 5 -> 6, the first game sent and answered
    EXPECT_EQ(first.m_bScoresSent, 1);
    EXPECT_EQ(second.m_bScoresSent, 0);
    EXPECT_EQ(m_pMenus->m_dwWebRequestState, 4u); // queued again for the following frames
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 21);
    EXPECT_TRUE(m_pClient->HasQueued());
    RunSteps();
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 23);
    EXPECT_EQ(second.m_bScoresSent, 1);

    const std::vector<SRecordedRequest> requests = service.Requests("set_score");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(service.Answers(), (std::vector<std::string>{"1", "1"}));
    // Normal before timed; each as the game built it, the password's space sent as %20.
    EXPECT_NE(requests[0].m_Target.find("&password=open%20sesame&"), std::string::npos);
    EXPECT_NE(requests[0].m_Target.find("&mode1=story&"), std::string::npos);
    EXPECT_NE(requests[1].m_Target.find("&mode1=timeattack&"), std::string::npos);
    ASSERT_EQ(service.Scores().size(), 2u);
    EXPECT_EQ(service.Scores()[0].m_Scores, (std::vector<int64_t>{3770, -1, 59}));
    EXPECT_EQ(service.Scores()[1].m_nVersion, 5);
}

TEST_F(WebScoring, TwoGamesARefusalOfTheFirstEndsWithoutSendingTheSecond)
{
    for (const char* answer : {"-2", "oops"})
    {
        SCOPED_TRACE(answer);
        CScriptedServer server({HttpReply(200, answer), HttpReply(200, "1")});
        PointAt(server.Server().Url("/scoring.php"));
        SProfileData& first = Finish(GAME_MODE_NORMAL, 0);
        SProfileData& second = Finish(GAME_MODE_NORMAL, 1);
        m_pMenus->SendScores();
        RunSteps();
        EXPECT_EQ(m_pMenus->m_nCurrentPage, std::string(answer) == "-2" ? 24 : 29);
        EXPECT_EQ(server.Server().Requests().size(), 1u);
        EXPECT_EQ(first.m_bScoresSent, 0);
        EXPECT_EQ(second.m_bScoresSent, 0);
        // Both are queued again the next time.
        m_pClient->QueueScores();
        uint8_t slot = 9, mode = 9;
        m_pClient->PopSent(&slot, &mode);
        EXPECT_EQ(slot, 0);
        m_pClient->PopSent(&slot, &mode);
        EXPECT_EQ(slot, 1);
        EXPECT_FALSE(m_pClient->HasQueued());
    }
}

TEST_F(WebScoring, ABonusRecordIsNeitherCountedNorSent)
{
    CScoringService service("TRM");
    PointAt(service.ServerUrl());
    Finish(GAME_MODE_BONUS, 0);
    EXPECT_FALSE(m_pClient->HasUnsent());
    m_pClient->QueueScores();
    EXPECT_FALSE(m_pClient->HasQueued());
    EXPECT_EQ(m_pClient->SendNext(), eFAILED);
    EXPECT_FALSE(m_pClient->IsBusy());

    Finish(GAME_MODE_TIMED, 1);
    EXPECT_TRUE(m_pClient->HasUnsent());
    m_pClient->QueueScores();
    uint8_t slot = 9, mode = 9;
    m_pClient->PopSent(&slot, &mode);
    EXPECT_EQ(mode, GAME_MODE_TIMED);
    EXPECT_EQ(slot, 1);
    EXPECT_FALSE(m_pClient->HasQueued());
    EXPECT_TRUE(service.Requests().empty());
}

TEST_F(WebScoring, AServerErrorAndAClosedPortEndOnTheErrorPageWithTheRequestCleared)
{
    CScriptedServer server({HttpReply(500, "1")});
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/scoring.php";
    for (const std::string& address : {server.Server().Url("/scoring.php"), closed})
    {
        SCOPED_TRACE(address);
        PointAt(address);
        m_pMenus->ShowPage(22);
        m_pMenus->m_dwWebRequestState = 1;
        RunSteps();
        EXPECT_EQ(m_pMenus->m_nCurrentPage, 29);
        EXPECT_FALSE(m_pClient->IsBusy());
        EXPECT_EQ(State().m_bLoggedIn, 0);

        SProfileData& record = Finish(GAME_MODE_NORMAL, 0);
        m_pMenus->SendScores();
        RunSteps();
        EXPECT_EQ(m_pMenus->m_nCurrentPage, 29);
        EXPECT_EQ(m_pMenus->m_dwWebRequestState, 0u);
        EXPECT_FALSE(m_pClient->IsBusy());
        EXPECT_EQ(record.m_bScoresSent, 0);
    }
    EXPECT_EQ(server.Server().Requests().size(), 2u);
}

TEST_F(WebScoring, NeitherTheSaltNorThePasswordNorAnAddressReachesTheLog)
{
    CScoringService service("QZP");
    service.AddAccount("ada", "hunter two", "ada@example.invalid");
    UseExternalText("[WEB_SCORING]\nWEB_SCORING_SALT = QZP\n");
    WStrCopy(State().m_szPassword, u"hunter two");
    PointAt(service.ServerUrl());

    m_pMenus->ShowPage(22);
    m_pMenus->m_dwWebRequestState = 1;
    RunSteps();
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 26);
    Finish(GAME_MODE_NORMAL, 0);
    m_pMenus->SendScores();
    RunSteps();
    EXPECT_EQ(m_pMenus->m_nCurrentPage, 23);
    ASSERT_EQ(service.Scores().size(), 1u);
    // The failures log their lines too.
    SetLevelCount(400);
    Finish(GAME_MODE_NORMAL, 0);
    ScoreRequest(0, GAME_MODE_NORMAL, eFAILED);
    UseExternalText("[WEB_SCORING]\nWEB_SCORING_SALT = QZPX\n");
    ScoreRequest(0, GAME_MODE_NORMAL, eFAILED);
    PointAt("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/scoring.php");
    m_pMenus->ShowPage(22);
    m_pMenus->m_dwWebRequestState = 1;
    RunSteps();

    ASSERT_FALSE(LogLines().empty());
    for (const std::string& line : LogLines())
    {
        EXPECT_EQ(line.find("QZP"), std::string::npos) << line;
        EXPECT_EQ(line.find("hunter"), std::string::npos) << line;
        EXPECT_EQ(line.find("127.0.0.1"), std::string::npos) << line;
        EXPECT_EQ(line.find("action="), std::string::npos) << line;
    }
}
} // namespace
