#include "engine/media/NetworkEngine.h"

#include "engine/core/Log.h"
#include "engine/core/SharedInfos.h"
#include "engine/media/NetworkObject.h"

namespace
{
// Unloads and deletes every object of list; true when there was any.
bool ReleaseList(CList& list)
{
    bool held = false;
    for (uintptr_t value = list.GetFirst(); value != 0; value = list.RemoveCurrent())
    {
        CNetworkObject* object = reinterpret_cast<CNetworkObject*>(value);
        object->Unload();
        delete object;
        held = true;
    }
    return held;
}
} // namespace

CNetworkEngine::CNetworkEngine(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

CNetworkEngine::~CNetworkEngine()
{
    ReleaseAll(false);
}

RESULT CNetworkEngine::Load(HWND /*hWnd*/)
{
    return eOK;
}

RESULT CNetworkEngine::Unload()
{
    ReleaseAll(true);
    return eOK;
}

void CNetworkEngine::ReleaseAll(bool log)
{
    struct SLeakCheck
    {
        bool held;
        const char16_t* line;
    };
    const SLeakCheck checks[] = {
        {ReleaseList(m_listNertworkClientHTTP),
         u"# CNetworkEngine::m_listNertworkClientHTTP detected memory leaks !\n"},
        {ReleaseList(m_listNertworkClientTCP), u"# CNetworkEngine::m_listNertworkClientTCP detected memory leaks !\n"},
        {ReleaseList(m_listNertworkServerTCP), u"# CNetworkEngine::m_listNertworkServerTCP detected memory leaks !\n"},
        {ReleaseList(m_listNertworkClientUDP), u"# CNetworkEngine::m_listNertworkClientUDP detected memory leaks !\n"},
        {ReleaseList(m_listNertworkServerUDP), u"# CNetworkEngine::m_listNertworkServerUDP detected memory leaks !\n"},
    };
    if (!log)
        return;
    for (const SLeakCheck& check : checks)
        if (check.held)
            LogMessage(m_pSharedInfos->m_szLogPath, 0, check.line);
}

CNetworkClient* CNetworkEngine::CreateClientHTTP(PFN_HTTP_RESPONSE /*pfResponse*/, uintptr_t /*userData*/)
{
    return nullptr;
}

RESULT CNetworkEngine::DeleteClientHTTP(CNetworkClient* /*client*/)
{
    return eFAILED;
}

CNetworkClientTCP* CNetworkEngine::CreateClientTCP()
{
    return nullptr;
}

RESULT CNetworkEngine::DeleteClientTCP(CNetworkClientTCP* /*client*/)
{
    return eFAILED;
}

CNetworkServerTCP* CNetworkEngine::CreateServerTCP()
{
    return nullptr;
}

RESULT CNetworkEngine::DeleteServerTCP(CNetworkServerTCP* /*server*/)
{
    return eFAILED;
}

CNetworkClientUDP* CNetworkEngine::CreateClientUDP()
{
    return nullptr;
}

RESULT CNetworkEngine::DeleteClientUDP(CNetworkClientUDP* /*client*/)
{
    return eFAILED;
}

CNetworkServerUDP* CNetworkEngine::CreateServerUDP()
{
    return nullptr;
}

RESULT CNetworkEngine::DeleteServerUDP(CNetworkServerUDP* /*server*/)
{
    return eFAILED;
}
