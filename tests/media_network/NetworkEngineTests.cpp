#include "engine/core/SharedInfos.h"
#include "engine/media/NetworkClientHTTP.h"
#include "engine/media/NetworkClientTCP.h"
#include "engine/media/NetworkClientUDP.h"
#include "engine/media/NetworkEngineWinInet.h"
#include "engine/media/NetworkServerTCP.h"
#include "engine/media/NetworkServerUDP.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
void IgnoreAnswer(const char*, uint32_t, uintptr_t)
{
}

// Opens the lists to the tests.
class CInspectedEngine : public CNetworkEngineWinInet
{
  public:
    using CNetworkEngineWinInet::CNetworkEngineWinInet;
    bool ListsEmpty()
    {
        return !m_listNertworkClientHTTP.GetFirst() && !m_listNertworkClientTCP.GetFirst() &&
               !m_listNertworkServerTCP.GetFirst() && !m_listNertworkClientUDP.GetFirst() &&
               !m_listNertworkServerUDP.GetFirst();
    }
};

class NetworkEngine : public ::testing::Test
{
  protected:
    NetworkEngine() : m_pInfos(std::make_unique<SSharedInfos>())
    {
        InitSharedInfos(*m_pInfos);
    }
    std::unique_ptr<SSharedInfos> m_pInfos;
};

// Create, delete, delete again (no longer listed) and delete null, for one kind.
template <class T, class Create, class Delete> void CheckKind(Create create, Delete destroy)
{
    T* object = create();
    ASSERT_NE(object, nullptr);
    T* other = create();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(object, other);
    EXPECT_EQ(destroy(object), eOK);
    EXPECT_EQ(destroy(object), eOK); // compared by value only, never touched
    EXPECT_EQ(destroy(nullptr), eFAILED);
    EXPECT_EQ(destroy(other), eOK);
}

TEST_F(NetworkEngine, EveryKindIsCreatedListedAndDeleted)
{
    CInspectedEngine engine(m_pInfos.get());
    CheckKind<CNetworkClient>([&] { return engine.CreateClientHTTP(IgnoreAnswer, 7); },
                              [&](CNetworkClient* c) { return engine.DeleteClientHTTP(c); });
    CheckKind<CNetworkClientTCP>([&] { return engine.CreateClientTCP(); },
                                 [&](CNetworkClientTCP* c) { return engine.DeleteClientTCP(c); });
    CheckKind<CNetworkServerTCP>([&] { return engine.CreateServerTCP(); },
                                 [&](CNetworkServerTCP* s) { return engine.DeleteServerTCP(s); });
    CheckKind<CNetworkClientUDP>([&] { return engine.CreateClientUDP(); },
                                 [&](CNetworkClientUDP* c) { return engine.DeleteClientUDP(c); });
    CheckKind<CNetworkServerUDP>([&] { return engine.CreateServerUDP(); },
                                 [&](CNetworkServerUDP* s) { return engine.DeleteServerUDP(s); });
    EXPECT_TRUE(engine.ListsEmpty());
}

TEST_F(NetworkEngine, ClientOfAnotherModuleIsLeftAlone)
{
    CNetworkEngineWinInet owner(m_pInfos.get());
    CNetworkEngineWinInet stranger(m_pInfos.get());
    CNetworkClient* client = owner.CreateClientHTTP(IgnoreAnswer, 0);
    ASSERT_NE(client, nullptr);

    EXPECT_EQ(stranger.DeleteClientHTTP(client), eOK);

    // Still alive (the sanitizer would catch a use after free) and still the owner's to delete.
    EXPECT_EQ(client->Close(), eOK);
    EXPECT_EQ(owner.DeleteClientHTTP(client), eOK);
}

TEST_F(NetworkEngine, UnloadReleasesWhatItsUsersLeftBehind)
{
    CInspectedEngine engine(m_pInfos.get());
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(engine.CreateClientHTTP(IgnoreAnswer, 0), nullptr);
        ASSERT_NE(engine.CreateClientTCP(), nullptr);
        ASSERT_NE(engine.CreateServerTCP(), nullptr);
        ASSERT_NE(engine.CreateClientUDP(), nullptr);
        ASSERT_NE(engine.CreateServerUDP(), nullptr);
    }

    EXPECT_EQ(engine.Unload(), eOK);

    // Emptied and freed (the leak checker would report what was not); a second Unload finds nothing.
    EXPECT_TRUE(engine.ListsEmpty());
    EXPECT_EQ(engine.Unload(), eOK);
}

TEST_F(NetworkEngine, ModuleMadeByItsCreateCallbackOwnsTheNetworkDataWord)
{
    CEngineObject* module = CreateNetworkEngineWinInet(m_pInfos.get());
    CNetworkEngine* network = dynamic_cast<CNetworkEngine*>(module);
    ASSERT_NE(network, nullptr);
    ASSERT_NE(m_pInfos->m_pNetworkData, nullptr);
    EXPECT_EQ(*static_cast<uint32_t*>(m_pInfos->m_pNetworkData), 0u);

    EXPECT_EQ(network->Load(nullptr), eOK);
    EXPECT_NE(network->CreateClientHTTP(IgnoreAnswer, 0), nullptr); // left for the module to release
    EXPECT_EQ(network->Unload(), eOK);
    delete module;

    EXPECT_EQ(m_pInfos->m_pNetworkData, nullptr);
}
} // namespace
