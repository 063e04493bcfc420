#include "platform/wininet/WinInet.h"
#include "tests/media_network/LoopbackServer.h"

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
        return HttpReply(404, "gone");
    });
    SOpened opened = Open(server.WideUrl("/a"));
    ASSERT_NE(opened.m_hUrl, nullptr);

    EXPECT_EQ(Status(opened.m_hUrl), 404u);
    char buffer[16] = {};
    DWORD read = 0;
    EXPECT_TRUE(InternetReadFile(opened.m_hUrl, buffer, sizeof(buffer), &read));
    EXPECT_EQ(std::string(buffer, read), "gone");
    InternetCloseHandle(opened.m_hUrl);
    InternetCloseHandle(opened.m_hInternet);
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
} // namespace
