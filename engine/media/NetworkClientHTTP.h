// The HTTP client of the WinINet network module: a synchronous GET whose body reaches the response
// callback once the transfer has ended.
#pragma once

#include "engine/media/NetworkClient.h"

#include <cstddef>

class CNetworkClientHTTP : public CNetworkClient
{
  public:
    // The body handed to the callback is cut to this many bytes.
    static constexpr size_t kMaxResponseBytes = 16535;

    CNetworkClientHTTP(SSharedInfos* sharedInfos, PFN_HTTP_RESPONSE pfResponse, uintptr_t userData);

    // eOK when a complete 2xx answer came: the callback, when set, has then had its first kMaxResponseBytes
    // bytes (length 0 for an empty body). eFAILED, without a callback, when the request cannot be made, the
    // transfer fails or times out, or the status is not 2xx. The callback runs after the request's handles
    // are closed, so it may start the next Get (or delete this client, which Get no longer touches).
    RESULT Get(const char16_t* url) override;

  protected:
    uintptr_t m_UserData;
    PFN_HTTP_RESPONSE m_pfResponse;
};
