// Drives the WinINet layer's response handling (status line, header blocks, redirects, body sizes and the
// paused body buffer) with arbitrary server answers, fed from memory through the canned-response hook.
// The first byte picks the sizes of the body reads; the rest is what the server sends.
#include "platform/wininet/WinInet.h"
#include "platform/wininet/WinInetTestHooks.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static HINTERNET session = [] {
        // A response that stops short waits for no one, but a stuck transfer must still end.
        wininet_test::SetTimeouts(2000, 4000);
        return InternetOpenW(u"Fuzz", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    }();
    if (!session)
        __builtin_trap();
    static const DWORD kReadSizes[] = {1, 3, 64, 4096, 65536, 100000, 7, 1000};
    const uint8_t pick = data[0];
    ++data;
    --size;
    wininet_test::SetCannedResponse(data, size);

    HINTERNET request = InternetOpenUrlW(session, u"http://127.0.0.1/fuzz?a=1", nullptr, 0, INTERNET_FLAG_RELOAD, 0);
    if (!request)
        return 0;
    DWORD status = 0, length = sizeof status;
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr) ||
        length != sizeof status || status > 999)
        __builtin_trap();

    // Without content coding the body is never more than the server sent.
    std::vector<uint8_t> buffer(100000);
    uint64_t total = 0;
    for (uint32_t i = 0;; ++i)
    {
        const DWORD want = kReadSizes[(pick + i) % (sizeof kReadSizes / sizeof kReadSizes[0])];
        DWORD got = 0xFFFFFFFF;
        const BOOL ok = InternetReadFile(request, buffer.data(), want, &got);
        if (got > want)
            __builtin_trap();
        total += got;
        if (total > size)
            __builtin_trap();
        if (!ok || got == 0)
        {
            // The end (or the failure) is told again, never followed by more body.
            DWORD again = 0xFFFFFFFF;
            InternetReadFile(request, buffer.data(), 16, &again);
            if (again != 0)
                __builtin_trap();
            break;
        }
    }
    if (!InternetCloseHandle(request))
        __builtin_trap();
    return 0;
}
