#include "platform/wininet/WinInet.h"
#include "platform/wininet/WinInetTestHooks.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct SOpened
{
    HINTERNET m_hInternet;
    HINTERNET m_hUrl;
};

SOpened Open(const std::u16string& url)
{
    HINTERNET hInternet = InternetOpenW(u"WebForm 1", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    return {hInternet, InternetOpenUrlW(hInternet, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0)};
}

DWORD Status(HINTERNET hUrl)
{
    DWORD status = 0, size = sizeof(status);
    EXPECT_TRUE(HttpQueryInfoW(hUrl, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr));
    return status;
}

TEST(WinInet, LongBodyIsReadWholeInPiecesThenEnds)
{
    std::string body(1 << 20, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7 + i / 251);
    CLoopbackServer server([&](const SRecordedRequest&) { return HttpReply(200, body); });
    SOpened opened = Open(server.WideUrl("/big"));
    ASSERT_NE(opened.m_hUrl, nullptr);
    // The session may go first: its requests stand on their own.
    EXPECT_TRUE(InternetCloseHandle(opened.m_hInternet));

    std::string received;
    char piece[7000];
    DWORD read = 0;
    while (InternetReadFile(opened.m_hUrl, piece, sizeof(piece), &read) && read != 0)
    {
        // Each read is filled unless the body ends first.
        EXPECT_TRUE(read == sizeof(piece) || received.size() + read == body.size());
        received.append(piece, read);
    }
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(received == body);
    EXPECT_EQ(Status(opened.m_hUrl), 200u);
    EXPECT_TRUE(InternetCloseHandle(opened.m_hUrl));
}

TEST(WinInet, StatusIsTheFinalResponsesAfterRedirects)
{
    CLoopbackServer server([](const SRecordedRequest& request) {
        if (request.m_Target == "/a")
            return HttpReply(301, "", "Location: /b\r\n");
        if (request.m_Target == "/b")
            return HttpReply(307, "", "LOCATION: " + std::string("/c") + "\r\n");
        if (request.m_Target == "/n")
            return HttpReply(304, "", "Location: /c\r\n"); // curl follows this one too
        return HttpReply(404, "gone");
    });
    for (const char* first : {"/a", "/n"})
    {
        SOpened opened = Open(server.WideUrl(first));
        ASSERT_NE(opened.m_hUrl, nullptr);

        EXPECT_EQ(Status(opened.m_hUrl), 404u) << first;
        char buffer[16] = {};
        DWORD read = 0;
        EXPECT_TRUE(InternetReadFile(opened.m_hUrl, buffer, sizeof(buffer), &read));
        EXPECT_EQ(std::string(buffer, read), "gone");
        InternetCloseHandle(opened.m_hUrl);
        InternetCloseHandle(opened.m_hInternet);
    }
}

TEST(WinInet, ForeignAndClosedHandlesAreRefused)
{
    CLoopbackServer server([](const SRecordedRequest&) { return HttpReply(200, "1"); });
    SOpened opened = Open(server.WideUrl("/"));
    ASSERT_NE(opened.m_hUrl, nullptr);
    char buffer[4];
    DWORD read = 0;
    int local = 0;

    // A session is no request, and a request no session.
    EXPECT_FALSE(InternetReadFile(opened.m_hInternet, buffer, sizeof(buffer), &read));
    EXPECT_EQ(InternetOpenUrlW(opened.m_hUrl, server.WideUrl("/").c_str(), nullptr, 0, 0, 0), nullptr);
    EXPECT_FALSE(InternetCloseHandle(&local));
    EXPECT_TRUE(InternetCloseHandle(opened.m_hUrl));
    EXPECT_FALSE(InternetCloseHandle(opened.m_hUrl));
    EXPECT_FALSE(InternetReadFile(opened.m_hUrl, buffer, sizeof(buffer), &read));
    EXPECT_TRUE(InternetCloseHandle(opened.m_hInternet));
    EXPECT_EQ(InternetOpenUrlW(opened.m_hInternet, server.WideUrl("/").c_str(), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(InternetOpenW(u"x", 1, nullptr, nullptr, 0), nullptr); // only the system's settings are offered
}

// Answers fed from memory (the hook the fuzz target uses): what each kind of answer gives the caller.
TEST(WinInet, CannedAnswersGiveTheirFinalStatusAndBody)
{
    struct
    {
        const char* m_szWhat;
        std::string m_Answer;
        bool m_bOpens;
        DWORD m_dwStatus;
        std::string m_Body;
        bool m_bEndsWell;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, 200, "hello", true},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n2\r\n!!\r\n0\r\n\r\n", true,
         200, "hello!!", true},
        {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone",
         true, 404, "gone", true},
        {"until the close", "HTTP/1.0 200 OK\r\n\r\nrest", true, 200, "rest", true},
        {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", true, 200, "short", false},
        {"not modified", "HTTP/1.1 304 Not Modified\r\nETag: \"1\"\r\n\r\n", true, 304, "", true},
        {"redirect to a blank location", "HTTP/1.1 301 Moved\r\nLocation:  \r\nContent-Length: 2\r\n\r\nhi", true, 301,
         "hi", true},
        // curl follows a 304 with a location like any redirect, here for ever (each connection is answered alike).
        {"not modified with a location", "HTTP/1.1 304 Not Modified\r\nLocation: /x\r\n\r\n", false, 0, "", false},
        {"redirected for ever", "HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n", false, 0, "",
         false},
        {"no status line", "hello", false, 0, "", false},
        {"nothing", "", false, 0, "", false},
    };
    HINTERNET session = InternetOpenW(u"WebForm 1", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    for (const auto& c : cases)
    {
        wininet_test::SetCannedResponse(c.m_Answer.data(), c.m_Answer.size());
        HINTERNET request = InternetOpenUrlW(session, u"http://127.0.0.1/canned", nullptr, 0, 0, 0);
        ASSERT_EQ(request != nullptr, c.m_bOpens) << c.m_szWhat;
        if (!request)
            continue;
        EXPECT_EQ(Status(request), c.m_dwStatus) << c.m_szWhat;
        std::string body;
        char piece[3];
        DWORD read = 0;
        BOOL ok;
        while ((ok = InternetReadFile(request, piece, sizeof piece, &read)) && read != 0)
            body.append(piece, read);
        EXPECT_EQ(body, c.m_Body) << c.m_szWhat;
        EXPECT_EQ(ok != FALSE, c.m_bEndsWell) << c.m_szWhat;
        InternetCloseHandle(request);
    }
    wininet_test::SetCannedResponse(nullptr, 0);
    InternetCloseHandle(session);
}
} // namespace
