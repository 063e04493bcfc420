// The WinINet calls the network engine makes: synchronous HTTP GET requests.
//
// Only http:// and https:// addresses are opened. A request connects within 10 s and finishes within 30 s
// in all, follows at most a few redirects (http and https only), checks server certificates, takes its
// proxy from the usual environment variables (http_proxy, https_proxy, no_proxy) and sends the address
// exactly as given, except that bytes which cannot stand in a request line (controls, space, DEL and
// anything beyond ASCII, the latter as UTF-8) are percent-encoded. Handles may be used from one thread
// at a time.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>

using HINTERNET = void*;

// InternetOpenW access type: the proxy settings the system has (here: the environment).
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;

// InternetOpenUrlW flag: fetch from the origin server, never from a cache (there is no cache here).
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000u;

// HttpQueryInfoW information level and modifier.
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000u;

// Opens a session; agent becomes the User-Agent of its requests. Only INTERNET_OPEN_TYPE_PRECONFIG without
// flags is offered (proxy and bypass are then ignored, as WinINet does). Null on failure.
HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD flags);

// Sends a GET for url and waits for the final response's headers (redirects followed). Extra headers are
// not offered (headers must be null or headersLength 0). Null when the address is refused, or when the
// server cannot be reached or does not answer in time.
HINTERNET InternetOpenUrlW(HINTERNET internet, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD flags,
                           uintptr_t context);

// Reads the response body: waits until bytesToRead bytes have come or the body has ended. TRUE with
// *bytesRead 0 means the whole body has been read; FALSE means the transfer failed or timed out (bytes that
// came before the failure are handed out first, the failure by the next call).
BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD bytesToRead, DWORD* bytesRead);

// Only HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER: the final status code as a DWORD in *buffer
// (*bufferLength at least 4, set to 4).
BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* bufferLength, DWORD* index);

// Closes a session or a request handle. A session's requests stay usable until they are closed themselves.
BOOL InternetCloseHandle(HINTERNET internet);
