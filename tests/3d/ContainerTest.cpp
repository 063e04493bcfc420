// Scene containers: hit tests, lookups, colour propagation, drawing and deletion through the renderer.
#include "tests/support/Fake3DEngine.h"

#include "engine/3d/CallbackContainer.h"
#include "engine/3d/ObjectContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class ContainerTest : public ::testing::Test
{
  protected:
    C3DContainer* Make(uint32_t id, uint8_t boundary = 0)
    {
        return m_Engine.CreateContainer(id, boundary);
    }
    void Place(C3DContainer* c, float x, float y)
    {
        const float p[3] = {x, y, 0.0f};
        c->SetPosition(p);
    }

    S3DTestWorld m_World;
    CFake3DEngine& m_Engine = *m_World.m_pEngine;
};

TEST_F(ContainerTest, CreatorsStoreIdAndKind)
{
    C3DContainer* a = m_Engine.CreateContainer(0x12345678, 0);
    C3DObjectContainer* b = m_Engine.CreateObjectContainer(7, 1);
    C3DCallbackContainer* c = m_Engine.CreateCallbackContainer(8, 0);
    EXPECT_EQ(a->GetId(), 0x345678u) << "the id keeps its low 24 bits";
    EXPECT_EQ(a->GetKind(), 0u);
    EXPECT_EQ(b->GetKind(), 0x01000000u);
    EXPECT_EQ(c->GetKind(), 0x02000000u);
    EXPECT_EQ(b->IsBoundary(), 1);
    EXPECT_EQ(a->GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(a->IsVisible(), 1);
    EXPECT_EQ(a->GetRoot(), a);
    EXPECT_EQ(a->GetOwner(), a);
    EXPECT_EQ(b->GetGroup(), -1);
}

TEST_F(ContainerTest, HitTestBoundsAreStrict)
{
    C3DContainer* c = Make(1);
    Place(c, 100, 100);
    c->SetExtents(10, 10, 10, 10);
    c->Update();
    struct
    {
        float x, y;
        bool hit;
    } const cases[] = {{95, 95, true},   {100, 100, true},  {110, 100, false},      {90, 100, false},
                       {100, 90, false}, {100, 110, false}, {109.9f, 109.9f, true}, {90.1f, 90.1f, true}};
    for (const auto& t : cases)
    {
        const float p[2] = {t.x, t.y};
        EXPECT_EQ(c->HitTest(p), t.hit) << t.x << "," << t.y;
    }
    c->ClearExtents();
    const float centre[2] = {100, 100};
    EXPECT_FALSE(c->HitTest(centre)) << "empty extents hit nothing";
}

TEST_F(ContainerTest, FindByIdSearchesEachSubtreeBeforeItsNode)
{
    C3DContainer* root = Make(5);
    C3DContainer* child = Make(6);
    C3DContainer* grandchild = Make(5);
    C3DContainer* second = Make(6);
    root->AddChild(child, 1);
    child->AddChild(grandchild, 1);
    root->AddChild(second, 1);
    EXPECT_EQ(root->FindById(5), grandchild) << "the grandchild is found before the root";
    EXPECT_EQ(root->FindById(6), child) << "the first child before the second";
    EXPECT_EQ(root->FindById(0x01000006), child) << "ids are compared on 24 bits";
    EXPECT_EQ(root->FindById(9), nullptr);
}

TEST_F(ContainerTest, HitTestDeepPrefersTheLastVisibleChild)
{
    C3DContainer* root = Make(1);
    C3DContainer* a = Make(2);
    C3DContainer* b = Make(3);
    C3DContainer* hidden = Make(4);
    for (C3DContainer* c : {a, b, hidden})
    {
        root->AddChild(c, 1);
        Place(c, 50, 50);
        c->SetExtents(10, 10, 10, 10);
    }
    hidden->SetVisible(0);
    root->Update();
    const float p[2] = {50, 50};
    EXPECT_EQ(root->HitTestDeep(p), b);
    const float away[2] = {500, 500};
    EXPECT_EQ(root->HitTestDeep(away), nullptr);
}

TEST_F(ContainerTest, UpdateComposesWorldMatricesOfVisibleChildren)
{
    C3DContainer* root = Make(1);
    C3DContainer* child = Make(2);
    C3DContainer* hidden = Make(3);
    root->AddChild(child, 1);
    root->AddChild(hidden, 0);
    Place(root, 10, 20);
    Place(child, 1, 2);
    Place(hidden, 7, 7);
    root->Update();
    float p[3];
    child->GetPosition(p);
    EXPECT_FLOAT_EQ(p[0], 11);
    EXPECT_FLOAT_EQ(p[1], 22);
    hidden->GetPosition(p);
    EXPECT_FLOAT_EQ(p[0], 0) << "invisible children are not updated";

    // Bounds start from the root's own rectangle turned inside out, (x + right, y + bottom) and
    // (x - left, y - top); each visible child of the kind lowers the minimum or else raises the maximum.
    C3DContainer* left = Make(4);
    root->AddChild(left, 1);
    Place(left, -5, 30);
    root->Update();
    float bounds[4];
    root->SetExtents(1, 1, 1, 1);
    root->GetChildrenBounds(bounds, 0);
    EXPECT_FLOAT_EQ(bounds[0], 5);  // left child at 10 - 5
    EXPECT_FLOAT_EQ(bounds[1], 21); // no child is above y + bottom
    EXPECT_FLOAT_EQ(bounds[2], 11); // the first child raised x - left = 9 to 11
    EXPECT_FLOAT_EQ(bounds[3], 50); // the left child at 20 + 30
    root->GetChildrenBounds(bounds, 0x01000000);
    EXPECT_FLOAT_EQ(bounds[0], 11) << "children of another kind are skipped";
    EXPECT_FLOAT_EQ(bounds[2], 9);
}

TEST_F(ContainerTest, SetVisibleAndAddChildCoverTheSubtree)
{
    C3DContainer* root = Make(1);
    C3DContainer* child = Make(2);
    C3DContainer* grandchild = Make(3);
    child->AddChild(grandchild, 1);
    child->SetVisible(0);
    EXPECT_EQ(grandchild->IsVisible(), 0);
    root->AddChild(child, 1);
    EXPECT_EQ(child->IsVisible(), 1);
    EXPECT_EQ(grandchild->IsVisible(), 1);
    EXPECT_EQ(grandchild->GetRoot(), root);
    EXPECT_EQ(root->AddChild(root, 1), eFAILED);
    EXPECT_EQ(root->RemoveChild(grandchild), eFAILED) << "not a direct child";
    EXPECT_EQ(root->RemoveChild(child), eOK);
    EXPECT_EQ(grandchild->GetRoot(), child);
    EXPECT_EQ(child->GetAttachCount(), 0u);
}

TEST_F(ContainerTest, AlphaReachesOnlyPlainWhiteDescendants)
{
    C3DContainer* root = Make(1);
    C3DContainer* white = Make(2);
    C3DContainer* red = Make(3);
    C3DContainer* whiteUnderRed = Make(4);
    C3DContainer* hidden = Make(5);
    red->SetColor(0xFFFF0000, 0, 0); // before its child is added: SetColor reaches the whole subtree
    root->AddChild(white, 1);
    root->AddChild(red, 1);
    red->AddChild(whiteUnderRed, 1);
    root->AddChild(hidden, 0);

    root->SetAlpha(128);
    EXPECT_EQ(root->GetColor(), 0x80FFFFFFu);
    EXPECT_EQ(root->GetAlpha(), 0x80u);
    EXPECT_EQ(white->GetColor(), 0x80FFFFFFu);
    EXPECT_EQ(red->GetColor(), 0xFFFF0000u);
    EXPECT_EQ(whiteUnderRed->GetColor(), 0x80FFFFFFu) << "the match is tested at every level";
    EXPECT_EQ(hidden->GetColor(), 0xFFFFFFFFu);

    // A second change only reaches nodes that are still plain white: the children keep 0x80.
    root->SetAlpha(64);
    EXPECT_EQ(root->GetColor(), 0x40FFFFFFu);
    EXPECT_EQ(white->GetColor(), 0x80FFFFFFu);
    EXPECT_EQ(whiteUnderRed->GetColor(), 0x80FFFFFFu);
}

// A container that reports its own deletion, listed through the fake renderer.
class CTrackedContainer : public C3DContainer
{
  public:
    CTrackedContainer(SSharedInfos* infos, uint32_t id, std::vector<uint32_t>* log)
        : C3DContainer(infos, id, 0), m_pLog(log)
    {
    }
    ~CTrackedContainer() override
    {
        m_pLog->push_back(GetId());
    }
    std::vector<uint32_t>* m_pLog;
};

TEST_F(ContainerTest, DeletingATreeFromItsRootDeletesDeepestFirst)
{
    std::vector<uint32_t> deleted;
    auto make = [&](uint32_t id) {
        auto* c = new CTrackedContainer(&m_World.m_Infos, id, &deleted);
        m_Engine.AdoptContainer(c);
        return c;
    };
    C3DContainer* root = make(1);
    C3DContainer* a = make(2);
    C3DContainer* a1 = make(3);
    C3DContainer* a2 = make(4);
    C3DContainer* b = make(5);
    C3DContainer* b1 = make(6);
    root->AddChild(a, 1);
    a->AddChild(a1, 1);
    a->AddChild(a2, 1);
    root->AddChild(b, 1);
    b->AddChild(b1, 1);
    EXPECT_EQ(m_Engine.DeleteContainer(root), eOK);
    EXPECT_EQ(deleted, (std::vector<uint32_t>{3, 4, 2, 6, 5, 1}));
}

TEST_F(ContainerTest, DetachingChildrenDeletesThemAndKeepsTheParent)
{
    C3DContainer* root = Make(1);
    C3DContainer* a = Make(2);
    C3DContainer* a1 = Make(3);
    C3DContainer* b = Make(4);
    root->AddChild(a, 1);
    a->AddChild(a1, 1);
    root->AddChild(b, 1);
    EXPECT_EQ(m_Engine.DetachContainerChildren(root), eOK);
    EXPECT_EQ(root->GetChildren().GetFirst(), 0u);
    EXPECT_FALSE(m_Engine.IsContainerListed(a));
    EXPECT_FALSE(m_Engine.IsContainerListed(a1));
    EXPECT_FALSE(m_Engine.IsContainerListed(b));
    EXPECT_TRUE(m_Engine.IsContainerListed(root));
    EXPECT_EQ(m_Engine.DeleteContainer(root), eOK);
    EXPECT_FALSE(m_Engine.IsContainerListed(root));
}

TEST_F(ContainerTest, DeletingAnAttachedChildIsRefusedAndTheParentStillDraws)
{
    C3DObject* mesh = m_Engine.CreateObject(0x10, 0);
    ASSERT_EQ(mesh->Create(1, 4, 6), eOK);
    mesh->SetPrimitiveGroup(0, 0, 4, 0, 6, 2, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, -1);
    C3DContainer* parent = Make(1);
    C3DObjectContainer* child = m_Engine.CreateObjectContainer(2, 0);
    child->SetObject(mesh);
    parent->AddChild(child, 1);

    EXPECT_EQ(m_Engine.DeleteContainer(child), eFAILED);
    EXPECT_TRUE(m_Engine.IsContainerListed(child));
    EXPECT_EQ(child->GetAttachCount(), 1u);

    Place(parent, 3, 4);
    parent->Update();
    parent->Render(0);
    ASSERT_EQ(AsMemory(mesh)->GetDraws().size(), 1u);
    EXPECT_EQ(AsMemory(mesh)->GetDraws()[0].m_pMatrix, child->GetWorldMatrix());

    // Once removed it may go.
    EXPECT_EQ(parent->RemoveChild(child), eOK);
    EXPECT_EQ(m_Engine.DeleteContainer(child), eOK);
    m_Engine.DeleteObject(mesh);
}

TEST_F(ContainerTest, ObjectContainerDrawsOneGroupWithItsTexture)
{
    C3DObject* mesh = m_Engine.CreateObject(0x10, 0x800);
    ASSERT_EQ(mesh->Create(3, 12, 18), eOK);
    for (uint32_t g = 0; g < 3; ++g)
        mesh->SetPrimitiveGroup(g, 4 * g, 4, 6 * g, 6, 2, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, -1);
    C3DTexture* texture = m_Engine.CreateTexture(0, 82);
    C3DObjectContainer* c = m_Engine.CreateObjectContainer(1, 0);
    c->SetObject(mesh);
    c->SetTexture(texture);
    c->SetGroup(2);
    c->SetColor(0x80112233, 0, 0);
    c->Update();
    c->Render(0);
    const auto& draws = AsMemory(mesh)->GetDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].m_dwRecord, 2u);
    EXPECT_EQ(draws[0].m_pTexture0, texture);
    EXPECT_EQ(draws[0].m_dwColor, 0x80112233u);
    EXPECT_EQ(mesh->GetGroupTexture(0, 0), nullptr);
    EXPECT_EQ(m_Engine.GetTextureRefCount(texture), 2) << "the mesh slot holds its own reference";
    m_Engine.DeleteObject(mesh);
    EXPECT_EQ(m_Engine.GetTextureRefCount(texture), 1);
    m_Engine.DeleteTexture(texture);
}

struct SCallbackCall
{
    float x, y, sx, sy;
    uint32_t color;
    uint16_t flags;
    std::u16string text;
    uintptr_t user;
};
std::vector<SCallbackCall> g_Calls;

RESULT RecordCall(const float* position, uint32_t color, const float* scale, uint16_t textFlags, const char16_t* text,
                  uintptr_t userData)
{
    g_Calls.push_back({position[0], position[1], scale[0], scale[1], color, textFlags, text ? text : u"", userData});
    return eOK;
}

TEST_F(ContainerTest, CallbackContainerCallsItsOwnerAtItsPosition)
{
    g_Calls.clear();
    C3DCallbackContainer* c = m_Engine.CreateCallbackContainer(1, 0);
    c->SetCallback(RecordCall);
    c->SetUserData(uintptr_t(0xFEEDFACECAFEull));
    c->SetScale(2.0f, 3.0f);
    c->SetTextFlags(12);
    c->SetUserWord(300);
    EXPECT_EQ(c->SetText(u"Hello"), eOK);
    c->ScaleXYZ(0.5f, 4.0f, 1.0f);
    Place(c, 30, 40);
    c->Update();
    c->Render(0);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_FLOAT_EQ(g_Calls[0].x, 30);
    EXPECT_FLOAT_EQ(g_Calls[0].y, 40);
    EXPECT_FLOAT_EQ(g_Calls[0].sx, 1.0f);
    EXPECT_FLOAT_EQ(g_Calls[0].sy, 12.0f);
    EXPECT_EQ(g_Calls[0].flags, 12);
    EXPECT_EQ(g_Calls[0].text, u"Hello");
    EXPECT_EQ(g_Calls[0].user, uintptr_t(0xFEEDFACECAFEull)) << "user data is pointer-sized";
    EXPECT_EQ(c->GetUserWord(), 300);

    // A given matrix moves the position only.
    float m[16];
    m_World.m_Math.MatrixIdentity(m);
    m_World.m_Math.MatrixSetTranslationXYZ(m, 7, 8, 0);
    static const char16_t kept[] = u"kept";
    c->SetTextPointer(kept);
    c->RenderWithMatrix(m);
    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_FLOAT_EQ(g_Calls[1].x, 7);
    EXPECT_FLOAT_EQ(g_Calls[1].sy, 12.0f);
    EXPECT_EQ(c->GetText(), kept);
}
} // namespace
