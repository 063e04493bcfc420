#include "engine/core/SharedInfos.h"
#include "base/Text.h"
#include "engine/media/NetworkClientHTTP.h"
#include "engine/media/NetworkEngineWinInet.h"
#include "platform/wininet/WinInetTestHooks.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What the response callback saw, one entry per call.
struct SAnswer
{
    std::string m_Body;
    bool m_bTerminated;
};

struct SAnswerLog
{
    std::vector<SAnswer> m_Answers;
    // Set to request a second address from inside the first callback.
    CNetworkClient* m_pClient = nullptr;
    std::u16string m_NextUrl;
    RESULT m_NextResult = 1;
};

void RecordAnswer(const char* data, uint32_t length, uintptr_t userData)
{
    SAnswerLog* log = reinterpret_cast<SAnswerLog*>(userData);
    log->m_Answers.push_back({std::string(data, length), data[length] == '\0'});
    if (log->m_pClient && !log->m_NextUrl.empty())
    {
        std::u16string next;
        next.swap(log->m_NextUrl); // only once
        log->m_NextResult = log->m_pClient->Get(next.c_str());
    }
}

class NetworkClientHTTP : public ::testing::Test
{
  protected:
    NetworkClientHTTP() : m_pInfos(std::make_unique<SSharedInfos>())
    {
        InitSharedInfos(*m_pInfos);
        m_pEngine = std::make_unique<CNetworkEngineWinInet>(m_pInfos.get());
        m_pClient = m_pEngine->CreateClientHTTP(RecordAnswer, reinterpret_cast<uintptr_t>(&m_Log));
    }
    ~NetworkClientHTTP() override
    {
        m_pEngine->DeleteClientHTTP(m_pClient);
        m_pEngine->Unload();
        wininet_test::SetTimeouts(0, 0);
        wininet_test::SetCaFile(nullptr);
    }

    RESULT Get(const std::u16string& url)
    {
        return m_pClient->Get(url.c_str());
    }

    std::unique_ptr<SSharedInfos> m_pInfos;
    std::unique_ptr<CNetworkEngineWinInet> m_pEngine;
    SAnswerLog m_Log;
    CNetworkClient* m_pClient = nullptr;
};

TEST_F(NetworkClientHTTP, OneByteAnswerArrivesWithLengthOneAndATerminator)
{
    CLoopbackServer server([](const SRecordedRequest&) { return HttpReply(200, "1"); });
    ASSERT_NE(m_pClient, nullptr);

    EXPECT_EQ(Get(server.WideUrl("/set_user?name=x")), eOK);

    ASSERT_EQ(m_Log.m_Answers.size(), 1u);
    EXPECT_EQ(m_Log.m_Answers[0].m_Body, "1");
    EXPECT_TRUE(m_Log.m_Answers[0].m_bTerminated);
    std::vector<SRecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].m_Method, "GET");
    EXPECT_EQ(requests[0].m_Target, "/set_user?name=x");
    EXPECT_EQ(requests[0].m_Headers["user-agent"], "WebForm 1");
}

TEST_F(NetworkClientHTTP, BodyIsCutToTheBufferAndAlwaysTerminated)
{
    // Past 64 KiB the layer pauses the transfer while the client drains the rest of the answer.
    for (size_t size : {0, 1, 16534, 16535, 16536, 20000, 300000})
    {
        SCOPED_TRACE(size);
        std::string body(size, '\0');
        for (size_t i = 0; i < size; ++i)
            body[i] = static_cast<char>('a' + i % 26);
        CLoopbackServer server([&](const SRecordedRequest&) { return HttpReply(200, body); });
        m_Log.m_Answers.clear();

        EXPECT_EQ(Get(server.WideUrl("/")), eOK);

        ASSERT_EQ(m_Log.m_Answers.size(), 1u);
        EXPECT_EQ(m_Log.m_Answers[0].m_Body, body.substr(0, CNetworkClientHTTP::kMaxResponseBytes));
        EXPECT_TRUE(m_Log.m_Answers[0].m_bTerminated);
    }
}

TEST_F(NetworkClientHTTP, NoCompleteSuccessfulAnswerFailsWithoutCallback)
{
    wininet_test::SetTimeouts(500, 1000);
    struct SCase
    {
        const char* name;
        SReply reply;
    };
    SReply silent;
    silent.m_bHang = true;
    SReply stalledBody = HttpReply(200, "");
    stalledBody.m_Bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789";
    stalledBody.m_bHang = true;
    SReply cutBody;
    cutBody.m_Bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n0123456789";
    const SCase cases[] = {
        {"not found", HttpReply(404, "1")},
        {"server error", HttpReply(500, "1")},
        {"redirect without a location", HttpReply(302, "1")},
        {"redirect loop", HttpReply(302, "", "Location: /again\r\n")},
        {"redirect to ftp", HttpReply(302, "", "Location: ftp://127.0.0.1/x\r\n")},
        {"redirect to a file", HttpReply(301, "", "Location: file:///etc/hostname\r\n")},
        {"body cut short", cutBody},
        {"body stalls", stalledBody},
        {"never answers", silent},
        {"not http", {"SSH-2.0-OpenSSH\r\n", false}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLoopbackServer server([&](const SRecordedRequest&) { return c.reply; });
        m_Log.m_Answers.clear();
        auto start = std::chrono::steady_clock::now();

        EXPECT_EQ(Get(server.WideUrl("/again")), eFAILED);

        EXPECT_TRUE(m_Log.m_Answers.empty());
        // Bounded by the 1 s set above, far from the 30 s default.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

TEST_F(NetworkClientHTTP, RequestThatCannotBeMadeFails)
{
    EXPECT_EQ(Get(u"http://127.0.0.1:" + Utf8ToUtf16(std::to_string(ClosedLoopbackPort())) + u"/"), eFAILED);
    EXPECT_EQ(Get(u"http://"), eFAILED);
    EXPECT_EQ(Get(u"http://bad host/"), eFAILED);
    EXPECT_EQ(m_pClient->Get(nullptr), eFAILED);
    EXPECT_TRUE(m_Log.m_Answers.empty());
}

TEST_F(NetworkClientHTTP, OnlyHttpAndHttpsAddressesAreOpened)
{
    CLoopbackServer server([](const SRecordedRequest&) { return HttpReply(200, "1"); });
    std::u16string hostPort = u"127.0.0.1:" + Utf8ToUtf16(std::to_string(server.Port()));
    for (const std::u16string& url :
         {u"ftp://" + hostPort + u"/x", std::u16string(u"FILE:///etc/hostname"), u"file://" + hostPort + u"/x",
          u"gopher://" + hostPort + u"/x", hostPort + u"/x", u" http://" + hostPort + u"/x"})
    {
        SCOPED_TRACE(Utf16ToUtf8(url));
        EXPECT_EQ(Get(url), eFAILED);
    }
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(m_Log.m_Answers.empty());

    // The scheme is read without regard to case.
    EXPECT_EQ(Get(u"HTTP://" + hostPort + u"/x"), eOK);
    EXPECT_EQ(m_Log.m_Answers.size(), 1u);
}

TEST_F(NetworkClientHTTP, RedirectToAnotherPathIsFollowed)
{
    CLoopbackServer server([](const SRecordedRequest& request) {
        if (request.m_Target == "/old")
            return HttpReply(302, "moved", "Location: /new?a=1\r\n");
        return HttpReply(200, "B");
    });

    EXPECT_EQ(Get(server.WideUrl("/old")), eOK);

    ASSERT_EQ(m_Log.m_Answers.size(), 1u);
    EXPECT_EQ(m_Log.m_Answers[0].m_Body, "B");
    std::vector<SRecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].m_Target, "/new?a=1");
}

TEST_F(NetworkClientHTTP, CallbackMayStartTheNextRequest)
{
    CLoopbackServer server(
        [](const SRecordedRequest& request) { return HttpReply(200, request.m_Target == "/first" ? "1" : "2"); });
    m_Log.m_pClient = m_pClient;
    m_Log.m_NextUrl = server.WideUrl("/second");

    EXPECT_EQ(Get(server.WideUrl("/first")), eOK);

    EXPECT_EQ(m_Log.m_NextResult, eOK);
    ASSERT_EQ(m_Log.m_Answers.size(), 2u);
    EXPECT_EQ(m_Log.m_Answers[0].m_Body, "1");
    EXPECT_EQ(m_Log.m_Answers[1].m_Body, "2");
}

TEST_F(NetworkClientHTTP, EachAnswerReachesTheObjectItsClientWasMadeFor)
{
    CLoopbackServer server([](const SRecordedRequest& request) { return HttpReply(200, request.m_Target); });
    // Objects above 4 GiB (the stack of a 64-bit process), whose address a 32-bit word would truncate.
    SAnswerLog first, second;
    CNetworkClient* a = m_pEngine->CreateClientHTTP(RecordAnswer, reinterpret_cast<uintptr_t>(&first));
    CNetworkClient* b = m_pEngine->CreateClientHTTP(RecordAnswer, reinterpret_cast<uintptr_t>(&second));
    ASSERT_TRUE(a && b);

    EXPECT_EQ(b->Get(server.WideUrl("/b").c_str()), eOK);
    EXPECT_EQ(a->Get(server.WideUrl("/a").c_str()), eOK);

    ASSERT_EQ(first.m_Answers.size(), 1u);
    ASSERT_EQ(second.m_Answers.size(), 1u);
    EXPECT_EQ(first.m_Answers[0].m_Body, "/a");
    EXPECT_EQ(second.m_Answers[0].m_Body, "/b");
    EXPECT_EQ(m_pEngine->DeleteClientHTTP(a), eOK);
    EXPECT_EQ(m_pEngine->DeleteClientHTTP(b), eOK);
}

TEST_F(NetworkClientHTTP, AddressGoesOutAsGivenSaveWhatARequestLineCannotHold)
{
    CLoopbackServer server([](const SRecordedRequest&) { return HttpReply(200, "1"); });
    const std::string printable = "/a/../b/./!\"$%&'()*+,-.:;<=>@[\\]^_`{|}~%zz?q=1&r=/%41?";

    EXPECT_EQ(Get(server.WideUrl(printable + " x\ty\x7F") + u"\u00E9\U0001F600#fragment"), eOK);

    std::vector<SRecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].m_Target, printable + "%20x%09y%7F%C3%A9%F0%9F%98%80");
}

TEST_F(NetworkClientHTTP, ProxyIsTakenFromTheEnvironment)
{
    CLoopbackServer proxy([](const SRecordedRequest&) { return HttpReply(200, "via proxy"); });
    setenv("http_proxy", proxy.Url("").c_str(), 1);

    EXPECT_EQ(Get(u"http://scores.invalid/set_user?x=1"), eOK);

    unsetenv("http_proxy");
    ASSERT_EQ(m_Log.m_Answers.size(), 1u);
    EXPECT_EQ(m_Log.m_Answers[0].m_Body, "via proxy");
    std::vector<SRecordedRequest> requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].m_Target, "http://scores.invalid/set_user?x=1");
}

TEST_F(NetworkClientHTTP, HttpsChecksTheServerCertificate)
{
    CTestCertificate certificate;
    CLoopbackServer server([](const SRecordedRequest&) { return HttpReply(200, "secure"); }, certificate.Context());

    // Issued by nobody the system trusts.
    EXPECT_EQ(Get(server.WideUrl("/")), eFAILED);
    EXPECT_TRUE(m_Log.m_Answers.empty());
    EXPECT_EQ(server.Connections(), 1);

    wininet_test::SetCaFile(certificate.PemPath().c_str());
    EXPECT_EQ(Get(server.WideUrl("/")), eOK);
    ASSERT_EQ(m_Log.m_Answers.size(), 1u);
    EXPECT_EQ(m_Log.m_Answers[0].m_Body, "secure");

    // Trusted, but issued for another name.
    m_Log.m_Answers.clear();
    EXPECT_EQ(Get(u"https://localhost:" + Utf8ToUtf16(std::to_string(server.Port())) + u"/"), eFAILED);
    EXPECT_TRUE(m_Log.m_Answers.empty());
    EXPECT_EQ(server.Connections(), 3); // refused at the handshake, not for want of a server
}

TEST_F(NetworkClientHTTP, HttpsIsNeverRedirectedToPlainHttp)
{
    CLoopbackServer plain([](const SRecordedRequest&) { return HttpReply(200, "in clear"); });
    CTestCertificate certificate;
    const std::string target = plain.Url("/set_user?password=secret");
    CLoopbackServer secure(
        [&](const SRecordedRequest&) { return HttpReply(302, "", "Location: " + target + "\r\n"); },
        certificate.Context());
    wininet_test::SetCaFile(certificate.PemPath().c_str());

    EXPECT_EQ(Get(secure.WideUrl("/")), eFAILED);
    EXPECT_TRUE(m_Log.m_Answers.empty());
    EXPECT_TRUE(plain.Requests().empty());
}
} // namespace
