// The network module of the desktop build ("Default OS Network"): HTTP clients over WinINet; its TCP and
// UDP objects are empty.
#pragma once

#include "engine/media/NetworkEngine.h"

class CNetworkEngineWinInet : public CNetworkEngine
{
  public:
    // Points the shared record's network block at this module's data word.
    explicit CNetworkEngineWinInet(SSharedInfos* sharedInfos);
    ~CNetworkEngineWinInet() override;

    CNetworkClient* CreateClientHTTP(PFN_HTTP_RESPONSE pfResponse, uintptr_t userData) override;
    RESULT DeleteClientHTTP(CNetworkClient* client) override;
    CNetworkClientTCP* CreateClientTCP() override;
    RESULT DeleteClientTCP(CNetworkClientTCP* client) override;
    CNetworkServerTCP* CreateServerTCP() override;
    RESULT DeleteServerTCP(CNetworkServerTCP* server) override;
    CNetworkClientUDP* CreateClientUDP() override;
    RESULT DeleteClientUDP(CNetworkClientUDP* client) override;
    CNetworkServerUDP* CreateServerUDP() override;
    RESULT DeleteServerUDP(CNetworkServerUDP* server) override;

  protected:
    uint32_t m_dwData;
};

// The module's create callback: a new module on sharedInfos, or null when it cannot be allocated.
// It is destroyed through its virtual destructor.
CEngineObject* CreateNetworkEngineWinInet(SSharedInfos* sharedInfos);
