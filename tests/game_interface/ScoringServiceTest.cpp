// The tests' scoring service as the game's HTTP client reaches it: its answers to set_user and set_score,
// the accounts and scores it keeps (a password with a space and an e-mail with "+" as they were typed), and
// the requests it records.
#include "tests/support/ScoringService.h"
#include "base/Text.h"
#include "engine/core/SharedInfos.h"
#include "engine/media/NetworkClient.h"
#include "engine/media/NetworkEngineWinInet.h"
#include "platform/wininet/WinInetTestHooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The client hands userData back untouched: it is the address of the string to fill, cast to an
// integer. The text is copied by its length, so it needs no terminator, and each call replaces
// what was there before.
void KeepAnswer(const char* data, uint32_t length, uintptr_t userData)
{
    *reinterpret_cast<std::string*>(userData) = std::string(data, length);
}

// Each test gets its own service, network engine and HTTP client. The client reports to
// KeepAnswer, which writes m_Answer, so a test reads the result of its last request from there.
class ScoringServiceTable : public ::testing::Test
{
  protected:
    ScoringServiceTable() : m_pInfos(std::make_unique<SSharedInfos>())
    {
        InitSharedInfos(*m_pInfos);
        // The timeouts are set through a free function and not on the client, so they would
        // outlast this fixture; the destructor sets both to 0 again.
        wininet_test::SetTimeouts(2000, 5000);
        m_pNetwork = std::make_unique<CNetworkEngineWinInet>(m_pInfos.get());
        m_pClient = m_pNetwork->CreateClientHTTP(KeepAnswer, reinterpret_cast<uintptr_t>(&m_Answer));
    }
    ~ScoringServiceTable() override
    {
        // The client goes back to the engine that created it before that engine is unloaded. The
        // members are destroyed only after this body, m_pNetwork ahead of the m_pInfos it was
        // built on.
        m_pNetwork->DeleteClientHTTP(m_pClient);
        m_pNetwork->Unload();
        wininet_test::SetTimeouts(0, 0);
    }
    // The service's answer to the query, sent as the game sends it.
    std::string Ask(const std::string& query)
    {
        // A marker no row expects, so a request that brings no answer cannot pass on the text left
        // by the one before.
        m_Answer = "(none)";
        const std::u16string url = Utf8ToUtf16(m_Service.ServerUrl() + "?" + query);
        // An ASSERT would not compile here, since it returns without a value and this method
        // returns a string.
        EXPECT_EQ(m_pClient->Get(url.c_str()), eOK);
        return m_Answer;
    }
    // A set_score query signed with salt over the service's own address.
    std::string Signed(const std::string& query, const std::string& salt = "KRW")
    {
        // The signature covers the whole address up to "&crc=", with spaces still as typed and not
        // yet as %20. The default salt is the one m_Service is built with; any other gives "-1".
        return query + "&crc=" + ScoringSignature(salt, m_Service.ServerUrl() + "?" + query);
    }

    std::unique_ptr<SSharedInfos> m_pInfos;
    std::unique_ptr<CNetworkEngineWinInet> m_pNetwork;
    CNetworkClient* m_pClient = nullptr;
    std::string m_Answer;
    CScoringService m_Service{"KRW"};
};

TEST_F(ScoringServiceTable, AnswersAccountsAndScores)
{
    // Must come before the rows are sent: the fourth one expects "-2" for this address, which is
    // otherwise well formed.
    m_Service.RefuseEmail("no@example.invalid");
    const std::string score = "action=set_score&login=ada&password=open sesame&plateforme=WIN32&jeu=Grimholt"
                              "&version=2&score1=3770&score2=-1&mode1=story&mode2=story&date=2026-03-07_140509";
    const struct
    {
        std::string m_Query;
        const char* m_szAnswer;
    } rows[] = {
        {"action=set_user&login=ada&password=open sesame&email=ada+scores@example.invalid", "1"},
        {"action=set_user&login=ada&password=open sesame&email=other@example.invalid", "2"},
        {"action=set_user&login=ada&password=opensesame&email=ada+scores@example.invalid", "-1"},
        {"action=set_user&login=bob&password=pw&email=no@example.invalid", "-2"},
        {"action=set_user&login=bob&password=pw&email=nowhere", "-2"},
        {"action=set_user&login=bob&email=bob@example.invalid", "-3"},
        {Signed(score), "1"},
        {Signed(score, "KRX"), "-1"},
        // A character changed after signing, the space itself included.
        {Signed(score).replace(Signed(score).find("version=2"), 9, "version=3"), "-1"},
        {Signed(score).replace(Signed(score).find("open sesame"), 11, "open+sesame"), "-1"},
        {Signed("action=set_score&login=eve&password=open sesame&plateforme=WIN32&jeu=Grimholt&version=2"
                "&score1=1&mode1=story&date=2026-03-07_140509"),
         "-2"},
        {Signed("action=set_score&login=ada&password=open&plateforme=WIN32&jeu=Grimholt&version=2"
                "&score1=1&mode1=story&date=2026-03-07_140509"),
         "-2"},
        {Signed("action=set_score&login=ada&password=open sesame&plateforme=WIN32&jeu=Grimholt"
                "&score1=1&mode1=story&date=2026-03-07_140509"),
         "-3"},
        {Signed("action=set_score&login=ada&password=open sesame&plateforme=WIN32&jeu=Grimholt&version=2"
                "&score1=x&mode1=story&date=2026-03-07_140509"),
         "-3"},
        {Signed("action=set_score&login=ada&password=open sesame&plateforme=WIN32&jeu=Grimholt&version=2"
                "&score1=1&date=2026-03-07_140509"),
         "-3"},
        {score, "-3"}, // no signature at all
        {"action=get_scores", "-3"},
    };
    // The rows depend on their order. The first creates ada's account, the second and third meet
    // it with another e-mail and another password, and the score rows need it to exist. The rows
    // expecting "-2" or "-3" with a signature are signed correctly, so their login, password or
    // fields decide the answer.
    for (const auto& row : rows)
        EXPECT_EQ(Ask(row.m_Query), row.m_szAnswer) << row.m_Query;

    // One account means that none of bob's three refused attempts left anything behind. The e-mail
    // checked below is still the first one, so the row answered "2" did not replace it.
    ASSERT_EQ(m_Service.Accounts().size(), 1u);
    EXPECT_EQ(m_Service.Accounts()[0].m_Password, "open sesame");
    EXPECT_EQ(m_Service.Accounts()[0].m_Email, "ada+scores@example.invalid");
    // Only the correctly signed, complete score was kept. Its second score of -1 is stored as a
    // value like any other.
    ASSERT_EQ(m_Service.Scores().size(), 1u);
    const SScoringScore stored = m_Service.Scores()[0];
    EXPECT_EQ(stored.m_Login, "ada");
    EXPECT_EQ(stored.m_Platform, "WIN32");
    EXPECT_EQ(stored.m_Game, "Grimholt");
    EXPECT_EQ(stored.m_nVersion, 2);
    EXPECT_EQ(stored.m_Scores, (std::vector<int64_t>{3770, -1}));
    EXPECT_EQ(stored.m_Modes, (std::vector<std::string>{"story", "story"}));
    EXPECT_EQ(stored.m_Date, "2026-03-07_140509");

    // Every request is recorded as it came: the space as %20, the plus as itself.
    const std::vector<SRecordedRequest> requests = m_Service.Requests();
    ASSERT_EQ(requests.size(), std::size(rows));
    EXPECT_EQ(requests[0].m_Target, "/scoring.php?action=set_user&login=ada&password=open%20sesame"
                                    "&email=ada+scores@example.invalid");
    // Refused requests count as well: six rows are set_user, and just two of them were accepted.
    EXPECT_EQ(m_Service.Requests("set_user").size(), 6u);
    EXPECT_EQ(m_Service.Answers().size(), std::size(rows));
}

TEST_F(ScoringServiceTable, AnsweringWithAStatus)
{
    // The body "1" would read as success, so this shows that the status alone makes Get fail and
    // that the body never reaches KeepAnswer.
    m_Service.AnswerWithStatus(500, "1");
    m_Answer = "(none)";
    // Built by hand because Ask expects Get to succeed.
    const std::u16string url = Utf8ToUtf16(m_Service.ServerUrl() + "?action=set_user&login=a&password=b&email=c@d");
    EXPECT_EQ(m_pClient->Get(url.c_str()), eFAILED);
    EXPECT_EQ(m_Answer, "(none)");
    // Status 0 ends the forced answer, and the same query is then answered by the service's own
    // rules.
    m_Service.AnswerWithStatus(0);
    EXPECT_EQ(Ask("action=set_user&login=a&password=b&email=c@d"), "1");
    // The request answered with 500 was recorded too.
    EXPECT_EQ(m_Service.Requests().size(), 2u);
}
} // namespace
