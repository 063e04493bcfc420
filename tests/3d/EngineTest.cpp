// The renderer base: create and delete results, the texture cache and its references, unload order.
#include "tests/support/Fake3DEngine.h"

#include "engine/3d/ObjectContainer.h"
#include "engine/core/PackerFile.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
class EngineTest : public ::testing::Test
{
  protected:
    S3DTestWorld m_World;
    CFake3DEngine& m_Engine = *m_World.m_pEngine;
    SSharedInfos& m_Infos = m_World.m_Infos;
};

TEST_F(EngineTest, CreateObjectPicksTheFirstFormatBit)
{
    struct
    {
        uint32_t flags;
        uint32_t format; // 0: refused
    } const cases[] = {
        {0x2, 1}, {0x4, 2}, {0x8, 3},  {0x10, 4}, {0x2 | 0x10, 1}, {0x4 | 0x8, 2}, {0x8 | 0x10 | 0x1, 3},
        {0x1, 0}, {0, 0},   {0x20, 0},
    };
    for (const auto& c : cases)
    {
        m_Infos.m_LastResult = eOK;
        C3DObject* object = m_Engine.CreateObject(c.flags, 0x800);
        if (c.format == 0)
        {
            EXPECT_EQ(object, nullptr) << std::hex << c.flags;
            EXPECT_EQ(m_Infos.m_LastResult, eTEXTURE_NOT_CREATED) << std::hex << c.flags;
            continue;
        }
        ASSERT_NE(object, nullptr) << std::hex << c.flags;
        EXPECT_EQ(AsMemory(object)->GetFormat(), c.format);
        EXPECT_EQ(object->GetFlags(), c.flags);
        EXPECT_EQ(object->GetRenderFlags(), 0x800u);
        EXPECT_EQ(object->GetMatrix(), object->GetOwnMatrix()) << "Reset makes the transform usable";
        EXPECT_TRUE(m_Engine.IsObjectListed(object));
        EXPECT_EQ(m_Engine.DeleteObject(object), eOK);
    }
}

TEST_F(EngineTest, CreateObjectFailuresLeaveNothingListed)
{
    m_Engine.m_bFailNextObject = true;
    EXPECT_EQ(m_Engine.CreateObject(0x2, 0), nullptr);
    EXPECT_EQ(m_Infos.m_LastResult, eOUT_OF_MEMORY);

    // Reset copies render flag 0x20000 into the creation flags.
    C3DObject* object = m_Engine.CreateObject(0x2, 0x20000);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetFlags(), 0x2u | 0x20000u);
    m_Engine.DeleteObject(object);
}

TEST_F(EngineTest, DeleteResultsForNullUnlistedAndListedResources)
{
    // Objects: null, unlisted and formatless refused; listed deleted once.
    C3DObject* object = m_Engine.CreateObject(0x10, 0);
    EXPECT_EQ(m_Engine.DeleteObject(nullptr), eFAILED);
    C3DObjectMemory unlisted(&m_Infos, 1);
    unlisted.SetFlags(0x2, 0);
    EXPECT_EQ(m_Engine.DeleteObject(&unlisted), eFAILED);
    C3DObjectMemory formatless(&m_Infos, 1);
    EXPECT_EQ(m_Engine.DeleteObject(&formatless), eFAILED);
    EXPECT_EQ(m_Engine.DeleteObject(object), eOK);

    // Index objects: null and unknown types refused, unlisted kept with eOK.
    EXPECT_EQ(m_Engine.CreateObjectIndex(0, 0), nullptr);
    EXPECT_EQ(m_Engine.CreateObjectIndex(0, 3), nullptr);
    C3DObjectIndex* index = m_Engine.CreateObjectIndex(0, 2);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->GetIndexType(), 2u);
    EXPECT_EQ(m_Engine.DeleteObjectIndex(nullptr), eFAILED);
    C3DObjectIndexMemory loose(&m_Infos, 1);
    EXPECT_EQ(m_Engine.DeleteObjectIndex(&loose), eOK);
    EXPECT_EQ(m_Engine.DeleteObjectIndex(index), eOK);

    // Textures, shaders and shadows: null refused, unlisted kept with eOK.
    EXPECT_EQ(m_Engine.DeleteTexture(nullptr), eFAILED);
    CFakeTexture looseTexture(&m_Engine);
    EXPECT_EQ(m_Engine.DeleteTexture(&looseTexture), eOK);
    EXPECT_EQ(m_Engine.DeleteShader(nullptr), eFAILED);
    C3DShader looseShader(&m_Infos);
    EXPECT_EQ(m_Engine.DeleteShader(&looseShader), eOK);
    EXPECT_EQ(m_Engine.DeleteStencilShadow(nullptr), eFAILED);
    C3DShader* shader = m_Engine.CreateShader(1, 0);
    C3DStencilShadow* shadow = m_Engine.CreateStencilShadow(2, 0x80000000);
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->GetItemCount(), 2u);
    EXPECT_EQ(m_Engine.DeleteShader(shader), eOK);
    EXPECT_EQ(m_Engine.DeleteStencilShadow(shadow), eOK);

    // Containers: null and unlisted refused.
    EXPECT_EQ(m_Engine.DeleteContainer(nullptr), eFAILED);
    C3DContainer looseContainer(&m_Infos, 0, 0);
    EXPECT_EQ(m_Engine.DeleteContainer(&looseContainer), eFAILED);
    EXPECT_EQ(m_Engine.DetachContainerChildren(nullptr), eFAILED);
}

TEST_F(EngineTest, TextureCacheSharesOnlyEqualSharedRequests)
{
    m_Engine.m_KnownPictures = {u"a.png", u"b.png", u"dir1\\x.png", u"dir2\\x.png"};
    C3DTexture* first = m_Engine.LoadTextureFromFile(1, 82, u"a.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_Engine.GetTextureRefCount(first), 1);

    struct
    {
        uint32_t kind, flags;
        const char16_t* path;
        bool same;
    } const requests[] = {
        {1, 82, u"a.png", true},  // equal request: shared
        {1, 83, u"a.png", false}, // other texture flags
        {3, 82, u"a.png", false}, // other kind flags
        {0, 82, u"a.png", false}, // not shared: never looked up
        {1, 82, u"b.png", false}, // other name
        {1, 82, u"A.png", false}, // names compare case-sensitively (and the decoder does not know it)
    };
    int shared = 1;
    for (const auto& r : requests)
    {
        const int made = m_Engine.m_nTexturesMade;
        C3DTexture* t = m_Engine.LoadTextureFromFile(r.kind, r.flags, r.path);
        if (r.same)
        {
            EXPECT_EQ(t, first);
            EXPECT_EQ(m_Engine.GetTextureRefCount(first), ++shared);
            EXPECT_EQ(m_Engine.m_nTexturesMade, made);
        }
        else
        {
            EXPECT_NE(t, first);
            EXPECT_EQ(m_Engine.GetTextureRefCount(first), shared);
            if (t)
            {
                EXPECT_EQ(m_Engine.DeleteTexture(t), eOK);
            }
        }
    }
    // A shared texture goes with its last user.
    const int alive = m_Engine.m_nTexturesAlive;
    for (int i = shared; i > 1; --i)
    {
        EXPECT_EQ(m_Engine.DeleteTexture(first), eOK);
        EXPECT_EQ(m_Engine.m_nTexturesAlive, alive);
    }
    EXPECT_EQ(m_Engine.DeleteTexture(first), eOK);
    EXPECT_EQ(m_Engine.m_nTexturesAlive, alive - 1);
    EXPECT_EQ(m_Engine.m_nTexturesAlive, 0) << "failed loads delete their texture";
}

TEST_F(EngineTest, TextureCacheFromFileComparesByTheResourceNameRule)
{
    m_Engine.m_KnownPictures = {u"dir1\\x.png", u"dir2\\x.png"};
    // Skip count -1: only the file names are compared, so the second path finds the first texture.
    m_Infos.m_nResourceWord = -1;
    C3DTexture* a = m_Engine.LoadTextureFromFile(1, 82, u"dir1\\x.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::u16string(a->GetName()), u"x.png");
    EXPECT_EQ(m_Engine.LoadTextureFromFile(1, 82, u"dir2\\x.png"), a);
    m_Engine.DeleteTexture(a);
    m_Engine.DeleteTexture(a);

    // Skip count 0: the whole paths differ.
    m_Infos.m_nResourceWord = 0;
    C3DTexture* b = m_Engine.LoadTextureFromFile(1, 82, u"dir1\\x.png");
    C3DTexture* c = m_Engine.LoadTextureFromFile(1, 82, u"dir2\\x.png");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, c);
    m_Engine.DeleteTexture(b);
    m_Engine.DeleteTexture(c);
}

TEST_F(EngineTest, TextureCacheFromAddressAndPacker)
{
    m_Engine.m_KnownPictures = {u"p.png", u""};
    const uint8_t bytes[4] = {1, 2, 3, 4};
    C3DTexture* a = m_Engine.MakeTextureFromAddress(1, 82, bytes, 4, u"p.png");
    ASSERT_NE(a, nullptr);
    SPackerFile entry = {};
    WStrCopy(entry.m_szName, u"p.png");
    EXPECT_EQ(m_Engine.LoadTextureFromPacker(1, 82, &entry), a) << "same name through another source";
    EXPECT_EQ(m_Engine.GetTextureRefCount(a), 2);
    // Textures with an empty name are never shared with each other.
    C3DTexture* e1 = m_Engine.MakeTextureFromAddress(1, 82, bytes, 4, u"");
    C3DTexture* e2 = m_Engine.MakeTextureFromAddress(1, 82, bytes, 4, u"");
    ASSERT_NE(e1, nullptr);
    EXPECT_NE(e1, e2);
    // A failed load leaves nothing behind.
    const int alive = m_Engine.m_nTexturesAlive;
    EXPECT_EQ(m_Engine.MakeTextureFromAddress(1, 82, bytes, 4, u"unknown.png"), nullptr);
    EXPECT_EQ(m_Engine.m_nTexturesAlive, alive);
    for (C3DTexture* t : {a, a, e1, e2})
        m_Engine.DeleteTexture(t);
    EXPECT_EQ(m_Engine.m_nTexturesAlive, 0);
}

TEST_F(EngineTest, ShareTextureOnlyForSharedListedTextures)
{
    C3DTexture* shared = m_Engine.CreateTexture(1, 82);
    C3DTexture* plain = m_Engine.CreateTexture(0, 82);
    CFakeTexture loose(&m_Engine);
    loose.SetFlags(1, 82);
    EXPECT_EQ(m_Engine.ShareTexture(shared), shared);
    EXPECT_EQ(m_Engine.GetTextureRefCount(shared), 2);
    EXPECT_EQ(m_Engine.ShareTexture(plain), nullptr);
    EXPECT_EQ(m_Engine.ShareTexture(&loose), nullptr);
    EXPECT_EQ(m_Engine.ShareTexture(nullptr), nullptr);
    // The add-reference the objects use works for both kinds.
    EXPECT_EQ(m_Engine.AddTextureRef(plain), eOK);
    EXPECT_EQ(m_Engine.GetTextureRefCount(plain), 2);
    EXPECT_EQ(m_Engine.AddTextureRef(&loose), eFAILED);
    m_Engine.m_bFailNextTexture = true;
    EXPECT_EQ(m_Engine.CreateTexture(0, 0), nullptr);
}

TEST_F(EngineTest, LightingInitCount)
{
    m_Engine.LightingInit(-1);
    EXPECT_EQ(m_Engine.m_Lights, (std::vector<uint32_t>{0, 1}));
    m_Engine.m_Lights.clear();
    m_Engine.LightingInit(0);
    EXPECT_TRUE(m_Engine.m_Lights.empty());
    m_Engine.LightingInit(3);
    EXPECT_EQ(m_Engine.m_Lights, (std::vector<uint32_t>{0, 1, 2}));
}

// A camera that remembers the last viewport it was given.
class CViewportCamera : public C3DCamera
{
  public:
    using C3DCamera::C3DCamera;
    RESULT SetViewport(uint32_t x, uint32_t y, uint32_t w, uint32_t h) override
    {
        m_Viewport[0] = x;
        m_Viewport[1] = y;
        m_Viewport[2] = w;
        m_Viewport[3] = h;
        return eOK;
    }
    uint32_t m_Viewport[4] = {};
};

class CViewportEngine : public CFake3DEngine
{
  public:
    using CFake3DEngine::CFake3DEngine;
    RESULT Load(HWND window) override
    {
        m_pCamera = m_pViewport = new CViewportCamera(m_pSharedInfos);
        return C3DEngine::Load(window);
    }
    CViewportCamera* m_pViewport = nullptr;
};

TEST(EngineDisplayMode, StoresTheModeAndScalesTheViewport)
{
    C3DMath math;
    SSharedInfos infos;
    InitSharedInfos(infos);
    infos.m_p3DMath = &math;
    infos.m_fScaleX = 1.5f;
    infos.m_fScaleY = 0.75f;
    CViewportEngine engine(&infos);
    engine.Load(nullptr);
    HWND window = reinterpret_cast<HWND>(uintptr_t(0x1234));
    EXPECT_EQ(engine.SetDisplayMode(window, 1024, 768, 1, 32, 1), eOK);
    EXPECT_EQ(infos.m_wVirtualWidth, 1024);
    EXPECT_EQ(infos.m_wVirtualHeight, 768);
    EXPECT_EQ(infos.m_bFullscreen, 1);
    EXPECT_EQ(infos.m_nColorDepth, 32);
    EXPECT_EQ(infos.m_hWnd, window);
    const uint32_t expected[4] = {0, 0, 1536, 576};
    EXPECT_EQ(std::memcmp(engine.m_pViewport->m_Viewport, expected, sizeof(expected)), 0);
    EXPECT_EQ(engine.ReleaseDeviceObjects(0), eOK);
    EXPECT_EQ(engine.ReleaseDeviceObjects(1), eOK);
    engine.Unload();
}

// Meshes and index objects that note the device-object calls they get, and can be told to fail them.
struct SDeviceJournal
{
    std::vector<std::string> calls;
    std::string failing;
};

class CDeviceMesh : public C3DObjectMemory
{
  public:
    CDeviceMesh(SSharedInfos* infos, uint32_t format, SDeviceJournal* journal, std::string name)
        : C3DObjectMemory(infos, format), m_pJournal(journal), m_Name(std::move(name))
    {
    }
    RESULT ReleaseDeviceObjects() override
    {
        return Note("release ");
    }
    RESULT RestoreDeviceObjects() override
    {
        return Note("restore ");
    }
    RESULT Note(const std::string& what)
    {
        m_pJournal->calls.push_back(what + m_Name);
        return m_pJournal->failing == what + m_Name ? eFAILED : eOK;
    }
    SDeviceJournal* m_pJournal;
    std::string m_Name;
};

class CDeviceIndex : public C3DObjectIndexMemory
{
  public:
    CDeviceIndex(SSharedInfos* infos, uint32_t type, SDeviceJournal* journal, std::string name)
        : C3DObjectIndexMemory(infos, type), m_pJournal(journal), m_Name(std::move(name))
    {
    }
    RESULT ReleaseDeviceObjects() override
    {
        m_pJournal->calls.push_back("release " + m_Name);
        return eOK;
    }
    RESULT RestoreDeviceObjects() override
    {
        m_pJournal->calls.push_back("restore " + m_Name);
        return eOK;
    }
    SDeviceJournal* m_pJournal;
    std::string m_Name;
};

class CDeviceEngine : public CFake3DEngine
{
  public:
    using CFake3DEngine::CFake3DEngine;
    SDeviceJournal m_Journal;

  protected:
    C3DObject* NewObject(uint32_t format) override
    {
        return new CDeviceMesh(m_pSharedInfos, format, &m_Journal, "mesh " + std::to_string(++m_nMeshes));
    }
    C3DObjectIndex* NewObjectIndex(uint32_t type) override
    {
        return new CDeviceIndex(m_pSharedInfos, type, &m_Journal, "index " + std::to_string(++m_nIndexes));
    }
    int m_nMeshes = 0, m_nIndexes = 0;
};

TEST(EngineDeviceObjects, ReleaseAndRestoreReachEveryMeshThenEveryIndexAndStopAtAFailure)
{
    C3DMath math;
    SSharedInfos infos;
    InitSharedInfos(infos);
    infos.m_p3DMath = &math;
    CDeviceEngine engine(&infos);
    engine.Load(nullptr);
    SDeviceJournal& j = engine.m_Journal;
    for (int i = 0; i < 2; ++i)
    {
        C3DObject* mesh = engine.CreateObject(0x2, 0);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->Create(1, 3, 3), eOK); // each mesh makes its index object through the renderer
    }
    const std::vector<std::string> release = {"release mesh 1", "release mesh 2", "release index 1",
                                              "release index 2"};
    const std::vector<std::string> restore = {"restore mesh 1", "restore mesh 2", "restore index 1",
                                              "restore index 2"};

    EXPECT_EQ(engine.ReleaseDeviceObjects(0), eOK);
    EXPECT_TRUE(j.calls.empty()) << "false: nothing to release";
    EXPECT_EQ(engine.ReleaseDeviceObjects(1), eOK);
    EXPECT_EQ(j.calls, release);
    j.calls.clear();
    EXPECT_EQ(engine.SetDisplayMode(nullptr, 800, 600, 0, 32, 0), eOK);
    EXPECT_TRUE(j.calls.empty()) << "without restore nothing is restored";
    EXPECT_EQ(engine.SetDisplayMode(nullptr, 800, 600, 0, 32, 1), eOK);
    EXPECT_EQ(j.calls, restore);

    // The first failure ends the walk with eFAILED.
    j.calls.clear();
    j.failing = "release mesh 1";
    EXPECT_EQ(engine.ReleaseDeviceObjects(1), eFAILED);
    EXPECT_EQ(j.calls, std::vector<std::string>{"release mesh 1"});
    j.calls.clear();
    j.failing = "restore mesh 2";
    EXPECT_EQ(engine.SetDisplayMode(nullptr, 1024, 768, 0, 32, 1), eFAILED);
    EXPECT_EQ(j.calls, (std::vector<std::string>{"restore mesh 1", "restore mesh 2"}));
    EXPECT_EQ(infos.m_wVirtualWidth, 1024) << "the mode is stored before the restore";
    engine.Unload();
}

// A mesh whose release deletes a sibling through the renderer, as an owner object might.
class CSiblingKiller : public C3DObjectMemory
{
  public:
    using C3DObjectMemory::C3DObjectMemory;
    RESULT Release() override
    {
        if (m_pSibling)
        {
            C3DObject* s = m_pSibling;
            m_pSibling = nullptr;
            GetEngine()->DeleteObject(s);
        }
        return C3DObjectMemory::Release();
    }
    C3DObject* m_pSibling = nullptr;
};

class CKillerEngine : public CFake3DEngine
{
  public:
    using CFake3DEngine::CFake3DEngine;
    C3DObject* NewObject(uint32_t format) override
    {
        return new CSiblingKiller(m_pSharedInfos, format);
    }
};

TEST(EngineUnload, ReleasesEverythingEvenWhenAReleaseDeletesASibling)
{
    C3DMath math;
    SSharedInfos infos;
    InitSharedInfos(infos);
    infos.m_p3DMath = &math;
    auto* engine = new CKillerEngine(&infos);
    engine->Load(nullptr);
    engine->m_KnownPictures = {u"t.png"};
    auto* a = static_cast<CSiblingKiller*>(engine->CreateObject(0x2, 0x800));
    auto* b = static_cast<CSiblingKiller*>(engine->CreateObject(0x2, 0x800));
    auto* c = static_cast<CSiblingKiller*>(engine->CreateObject(0x2, 0x800));
    ASSERT_TRUE(a && b && c);
    // Released first, a deletes c while the unload walks the list: a cursor walk would then unlink or
    // release the wrong node.
    a->m_pSibling = c;
    ASSERT_EQ(a->Create(1, 3, 3), eOK);
    ASSERT_EQ(a->LoadTextureFromFile(1, 82, u"t.png", 0), eOK);
    engine->CreateTexture(0, 82);
    engine->CreateShader(0, 0);
    engine->CreateStencilShadow(1, 0);
    C3DContainer* parent = engine->CreateContainer(1, 0);
    C3DContainer* child = engine->CreateObjectContainer(2, 0);
    parent->AddChild(child, 1);
    EXPECT_EQ(engine->Unload(), eOK);
    EXPECT_EQ(engine->m_nTexturesAlive, 0);
    EXPECT_FALSE(engine->IsContainerListed(parent));
    delete engine; // the sanitizer reports anything left
}
} // namespace
