// The network module interface: HTTP clients, TCP and UDP clients and servers, each kind kept in a list
// of its own (as CNetworkObject pointers) so that Unload can release whatever its users left behind.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/List.h"
#include "engine/core/ResultCodes.h"
#include "engine/media/NetworkClient.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

struct SSharedInfos;
class CNetworkClientTCP;
class CNetworkServerTCP;
class CNetworkClientUDP;
class CNetworkServerUDP;

class CNetworkEngine : public CEngineObject
{
  public:
    explicit CNetworkEngine(SSharedInfos* sharedInfos);
    // Releases the objects still listed, as Unload does.
    ~CNetworkEngine() override;

    // Starts the module for the main window; 0 on success. A failure makes the world drop the module.
    virtual RESULT Load(HWND hWnd);
    // Unloads and deletes every object still in the five lists (a leak of its creator, logged); 0.
    virtual RESULT Unload();

    // A new HTTP client whose answers go to pfResponse with userData; null when none can be made.
    virtual CNetworkClient* CreateClientHTTP(PFN_HTTP_RESPONSE pfResponse, uintptr_t userData);
    // Unloads and deletes a client of this module: the Unload result; eOK for a client not listed here
    // (left alone), eFAILED for null.
    virtual RESULT DeleteClientHTTP(CNetworkClient* client);
    // The TCP and UDP objects, created and deleted as the HTTP clients are.
    virtual CNetworkClientTCP* CreateClientTCP();
    virtual RESULT DeleteClientTCP(CNetworkClientTCP* client);
    virtual CNetworkServerTCP* CreateServerTCP();
    virtual RESULT DeleteServerTCP(CNetworkServerTCP* server);
    virtual CNetworkClientUDP* CreateClientUDP();
    virtual RESULT DeleteClientUDP(CNetworkClientUDP* client);
    virtual CNetworkServerUDP* CreateServerUDP();
    virtual RESULT DeleteServerUDP(CNetworkServerUDP* server);

  protected:
    SSharedInfos* m_pSharedInfos;
    CList m_listNertworkClientHTTP;
    CList m_listNertworkClientTCP;
    CList m_listNertworkServerTCP;
    CList m_listNertworkClientUDP;
    CList m_listNertworkServerUDP;

  private:
    // Unloads and deletes the objects of every list; with log set, names each list that held some.
    void ReleaseAll(bool log);
};
