#include "engine/media/NetworkClientHTTP.h"

#include "platform/wininet/WinInet.h"

namespace
{
// Reads and drops the rest of the body: only an answer whose transfer ended cleanly is handed on.
bool ReadToEnd(HINTERNET hUrl)
{
    char scratch[4096];
    for (;;)
    {
        DWORD read = 0;
        if (!InternetReadFile(hUrl, scratch, sizeof(scratch), &read))
            return false;
        if (read == 0)
            return true;
    }
}

bool StatusIsSuccess(HINTERNET hUrl)
{
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!HttpQueryInfoW(hUrl, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        return false;
    return status >= 200 && status < 300;
}
} // namespace

CNetworkClientHTTP::CNetworkClientHTTP(SSharedInfos* sharedInfos, PFN_HTTP_RESPONSE pfResponse, uintptr_t userData)
    : CNetworkClient(sharedInfos), m_UserData(userData), m_pfResponse(pfResponse)
{
}

RESULT CNetworkClientHTTP::Get(const char16_t* url)
{
    if (!url)
        return eFAILED;

    HINTERNET hInternet = InternetOpenW(u"WebForm 1", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!hInternet)
        return eFAILED;
    HINTERNET hUrl = InternetOpenUrlW(hInternet, url, nullptr, 0, INTERNET_FLAG_RELOAD, 0);
    if (!hUrl)
    {
        InternetCloseHandle(hInternet);
        return eFAILED;
    }

    // One byte more than the body may take, so the answer always ends with a zero byte.
    char response[kMaxResponseBytes + 1] = {};
    DWORD length = 0;
    bool answered =
        StatusIsSuccess(hUrl) && InternetReadFile(hUrl, response, kMaxResponseBytes, &length) && ReadToEnd(hUrl);

    InternetCloseHandle(hUrl);
    InternetCloseHandle(hInternet);
    if (!answered)
        return eFAILED;

    // Last use of this object: the callback may delete it.
    if (m_pfResponse)
        m_pfResponse(response, length, m_UserData);
    return eOK;
}
