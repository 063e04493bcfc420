// The HTTP client interface that the network module hands out: one synchronous GET at a time, whose
// answer comes back through the response callback the client was created with.
#pragma once

#include "engine/media/NetworkObject.h"

#include <cstdint>

// An answer: the body (always followed by a zero byte), its length and the client's user data.
using PFN_HTTP_RESPONSE = void (*)(const char* data, uint32_t length, uintptr_t userData);

class CNetworkClient : public CNetworkObject
{
  public:
    using CNetworkObject::CNetworkObject;

    // Requests url and hands a complete answer to the response callback before returning.
    virtual RESULT Get(const char16_t* /*url*/)
    {
        return eFAILED;
    }
    // Ends the client's connection, where it keeps one.
    virtual RESULT Close()
    {
        return eOK;
    }
};
