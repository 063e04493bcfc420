#include "engine/media/NetworkEngineWinInet.h"

#include "engine/core/SharedInfos.h"
#include "engine/media/NetworkClientHTTP.h"
#include "engine/media/NetworkClientTCP.h"
#include "engine/media/NetworkClientUDP.h"
#include "engine/media/NetworkServerTCP.h"
#include "engine/media/NetworkServerUDP.h"

#include <new>

namespace
{
// The value an object is listed under.
uintptr_t ListValue(CNetworkObject* object)
{
    return reinterpret_cast<uintptr_t>(object);
}

// Loads a newly made object and lists it; an object that fails either is deleted and null returned.
template <class T> T* Adopt(CList& list, T* object)
{
    if (!object)
        return nullptr;
    if (object->Load() < 0)
    {
        delete object;
        return nullptr;
    }
    if (list.AddTail(ListValue(object)) < 0)
    {
        object->Unload();
        delete object;
        return nullptr;
    }
    return object;
}

// Unloads and deletes an object of list. One that is not listed is not this module's to delete.
template <class T> RESULT Release(CList& list, T* object)
{
    if (!object)
        return eFAILED;
    if (list.Remove(ListValue(object)) < 0)
        return eOK;
    RESULT result = object->Unload();
    delete object;
    return result;
}
} // namespace

CNetworkEngineWinInet::CNetworkEngineWinInet(SSharedInfos* sharedInfos) : CNetworkEngine(sharedInfos), m_dwData(0)
{
    m_pSharedInfos->m_pNetworkData = &m_dwData;
}

CNetworkEngineWinInet::~CNetworkEngineWinInet()
{
    if (m_pSharedInfos->m_pNetworkData == &m_dwData)
        m_pSharedInfos->m_pNetworkData = nullptr;
}

CNetworkClient* CNetworkEngineWinInet::CreateClientHTTP(PFN_HTTP_RESPONSE pfResponse, uintptr_t userData)
{
    return Adopt(m_listNertworkClientHTTP, new (std::nothrow) CNetworkClientHTTP(m_pSharedInfos, pfResponse, userData));
}

RESULT CNetworkEngineWinInet::DeleteClientHTTP(CNetworkClient* client)
{
    return Release(m_listNertworkClientHTTP, client);
}

CNetworkClientTCP* CNetworkEngineWinInet::CreateClientTCP()
{
    return Adopt(m_listNertworkClientTCP, new (std::nothrow) CNetworkClientTCP(m_pSharedInfos));
}

RESULT CNetworkEngineWinInet::DeleteClientTCP(CNetworkClientTCP* client)
{
    return Release(m_listNertworkClientTCP, client);
}

CNetworkServerTCP* CNetworkEngineWinInet::CreateServerTCP()
{
    return Adopt(m_listNertworkServerTCP, new (std::nothrow) CNetworkServerTCP(m_pSharedInfos));
}

RESULT CNetworkEngineWinInet::DeleteServerTCP(CNetworkServerTCP* server)
{
    return Release(m_listNertworkServerTCP, server);
}

CNetworkClientUDP* CNetworkEngineWinInet::CreateClientUDP()
{
    return Adopt(m_listNertworkClientUDP, new (std::nothrow) CNetworkClientUDP(m_pSharedInfos));
}

RESULT CNetworkEngineWinInet::DeleteClientUDP(CNetworkClientUDP* client)
{
    return Release(m_listNertworkClientUDP, client);
}

CNetworkServerUDP* CNetworkEngineWinInet::CreateServerUDP()
{
    return Adopt(m_listNertworkServerUDP, new (std::nothrow) CNetworkServerUDP(m_pSharedInfos));
}

RESULT CNetworkEngineWinInet::DeleteServerUDP(CNetworkServerUDP* server)
{
    return Release(m_listNertworkServerUDP, server);
}

CEngineObject* CreateNetworkEngineWinInet(SSharedInfos* sharedInfos)
{
    return new (std::nothrow) CNetworkEngineWinInet(sharedInfos);
}
