// The mesh interface: sizing, texture slots and their references, models from raw data, merging, boxes,
// the segment test and the draw-id indirection.
#include "tests/support/Fake3DEngine.h"

#include "engine/3d/3DObjectRaw.h"
#include "engine/core/PackerFile.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
class ObjectTest : public ::testing::Test
{
  protected:
    C3DObject* NewMesh(uint32_t flags = 0x2, uint32_t renderFlags = 0x800)
    {
        C3DObject* o = m_Engine.CreateObject(flags, renderFlags);
        EXPECT_NE(o, nullptr);
        return o;
    }
    // A raw model of G triangle-list groups of one triangle each, every group naming the same texture.
    void MakeRaw(C3DObjectRaw& raw, uint32_t groups, const char* texture, int32_t cull = CULL_CCW)
    {
        ASSERT_EQ(raw.Create(groups, 3 * groups, 3 * groups), eOK);
        SObjectRawModel* m = raw.GetModel();
        for (uint32_t i = 0; i < 3 * groups; ++i)
        {
            m->m_pIndices[i] = i % 3;
            m->m_pPositions[3 * i] = float(i);
            m->m_pPositions[3 * i + 1] = float(i % 3 == 1);
            m->m_pDiffuse[i] = 0xFF000000u | i;
            m->m_pNormals[3 * i + 2] = 1.0f;
        }
        for (uint32_t g = 0; g < groups; ++g)
        {
            m->m_pGroups[g] = {int32_t(g), int32_t(3 * g), 3, int32_t(3 * g), 3, 1, PRIMITIVE_TRIANGLE_LIST, cull};
            if (texture)
                raw.SetGroupTexture(g, texture, 1, 82);
            m->m_pMaterials[g].m_fPower = float(g);
        }
    }

    S3DTestWorld m_World;
    CFake3DEngine& m_Engine = *m_World.m_pEngine;
    SSharedInfos& m_Infos = m_World.m_Infos;
};

TEST_F(ObjectTest, IndexTypeFollowsFlagsAndCounts)
{
    struct
    {
        uint32_t flags, vertices, indices, type;
    } const cases[] = {
        {0x2, 100, 100, 1},          {0x2, 65535, 65535, 1},        {0x2, 100, 70000, 2},         {0x2, 70000, 3, 2},
        {0x2 | 0x8000, 70000, 3, 2}, {0x2 | 0x8000, 100, 70000, 1}, {0x2 | 0x10000, 100, 100, 2},
    };
    for (const auto& c : cases)
    {
        C3DObject* o = NewMesh(c.flags);
        ASSERT_EQ(o->Create(1, c.vertices, c.indices), eOK);
        EXPECT_EQ(o->GetIndexObject()->GetIndexType(), c.type) << c.flags << " " << c.vertices << " " << c.indices;
        if (c.vertices > 65535)
        {
            EXPECT_TRUE(o->GetFlags() & 0x10000);
            EXPECT_FALSE(o->GetFlags() & 0x8000);
        }
        // Resizing replaces the index object.
        ASSERT_EQ(o->Create(2, 4, 6), eOK);
        EXPECT_EQ(o->GetIndexCount(), 6u);
        m_Engine.DeleteObject(o);
    }
}

TEST_F(ObjectTest, CreateMakesDefaultMaterialsAndEmptySlots)
{
    C3DObject* o = NewMesh();
    ASSERT_EQ(o->Create(2, 4, 6), eOK);
    const SMaterial* m = o->GetMaterial(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_fDiffuse[3], 0.0f) << "the default diffuse alpha is 0";
    EXPECT_EQ(m->m_fAmbient[3], 1.0f);
    EXPECT_EQ(m->m_fSpecular[0], 0.0f);
    EXPECT_EQ(m->m_fEmissive[3], 1.0f);
    EXPECT_EQ(m->m_fPower, 20.0f);
    EXPECT_EQ(o->GetGroupTexture(1, 1), nullptr);
    EXPECT_EQ(o->GetColor(), 0xFFFFFFFFu);
    o->SetColor(0x12345678);
    o->SetAlpha(0x80);
    EXPECT_EQ(o->GetColor(), 0x80345678u);
    m_Infos.m_fPointSpriteMin = 2.0f;
    m_Infos.m_fPointSpriteMax = 10.0f;
    o->SetPointSize(0.5f);
    EXPECT_FLOAT_EQ(o->GetPointSize(), 4.0f);
    m_Engine.DeleteObject(o);
}

TEST_F(ObjectTest, SettingTheSameTextureTwiceKeepsOneReference)
{
    C3DTexture* t = m_Engine.CreateTexture(0, 82);
    C3DObject* o = NewMesh();
    ASSERT_EQ(o->Create(2, 3, 3), eOK);
    EXPECT_EQ(o->SetGroupTexture(t, 0, 0), eOK);
    EXPECT_EQ(o->SetGroupTexture(t, 0, 0), eOK);
    EXPECT_EQ(m_Engine.GetTextureRefCount(t), 2);
    EXPECT_EQ(o->SetTexture(t, 0), 2u);
    EXPECT_EQ(m_Engine.GetTextureRefCount(t), 3) << "one per slot";
    // Replacing a texture drops the old one's reference.
    C3DTexture* u = m_Engine.CreateTexture(0, 82);
    o->SetGroupTexture(u, 1, 0);
    EXPECT_EQ(m_Engine.GetTextureRefCount(t), 2);
    // Clearing and releasing drop one per filled slot.
    o->SetTexture(nullptr, 0);
    EXPECT_EQ(m_Engine.GetTextureRefCount(t), 1);
    EXPECT_EQ(m_Engine.GetTextureRefCount(u), 1);
    o->SetGroupTexture(t, 1, 1);
    o->ReleaseGroupTexture(1, 1);
    o->ReleaseGroupTexture(1, 1);
    EXPECT_EQ(m_Engine.GetTextureRefCount(t), 1);
    EXPECT_EQ(o->SetGroupTexture(t, 5, 0), eFAILED) << "no such group";
    m_Engine.DeleteObject(o);
    m_Engine.DeleteTexture(t);
    m_Engine.DeleteTexture(u);
    EXPECT_EQ(m_Engine.m_nTexturesAlive, 0);
}

TEST_F(ObjectTest, AnUnsharedTextureOnTwoObjectsSurvivesTheFirstDeletion)
{
    C3DTexture* t = m_Engine.CreateTexture(0, 82);
    C3DObject* a = NewMesh();
    C3DObject* b = NewMesh();
    ASSERT_EQ(a->Create(1, 3, 3), eOK);
    ASSERT_EQ(b->Create(1, 3, 3), eOK);
    a->SetTexture(t, 0);
    b->SetTexture(t, 0);
    m_Engine.DeleteTexture(t); // the creator's own reference
    m_Engine.DeleteObject(a);
    EXPECT_EQ(m_Engine.m_nTexturesAlive, 1);
    EXPECT_EQ(m_Engine.GetTextureRefCount(t), 1);
    EXPECT_EQ(b->GetGroupTexture(0, 0), t);
    m_Engine.DeleteObject(b);
    EXPECT_EQ(m_Engine.m_nTexturesAlive, 0);
}

TEST_F(ObjectTest, AModelOfThreeGroupsFromOneTextureGivesItsReferencesBack)
{
    m_Engine.m_KnownPictures = {u"tex\\skin.png"};
    // Another user holds the shared texture already.
    C3DTexture* held = m_Engine.LoadTextureFromFile(1, 82, u"tex\\skin.png");
    ASSERT_NE(held, nullptr);
    C3DObjectRaw raw(&m_Infos);
    MakeRaw(raw, 3, "skin.png");
    C3DObject* o = NewMesh(0x2, 0x800);
    EXPECT_EQ(o->LoadFromRaw(&raw, nullptr, nullptr, u"tex\\"), eOK);
    for (uint32_t g = 0; g < 3; ++g)
        EXPECT_EQ(o->GetGroupTexture(g, 0), held);
    EXPECT_EQ(m_Engine.GetTextureRefCount(held), 4);
    m_Engine.DeleteObject(o);
    EXPECT_EQ(m_Engine.GetTextureRefCount(held), 1) << "the count is where it was before the load";

    // Loaded into every group at once (-1): one reference per group, none kept by the loader.
    C3DObject* p = NewMesh();
    ASSERT_EQ(p->Create(3, 3, 3), eOK);
    EXPECT_EQ(p->LoadTextureFromFile(1, 82, u"tex\\skin.png", 0), eOK);
    EXPECT_EQ(m_Engine.GetTextureRefCount(held), 4);
    EXPECT_EQ(p->LoadTextureFromFile(1, 82, u"", 0), eOK) << "an empty path clears the stage";
    EXPECT_EQ(p->GetGroupTexture(2, 0), nullptr);
    EXPECT_EQ(m_Engine.GetTextureRefCount(held), 1);
    EXPECT_EQ(p->LoadTextureFromFile(1, 82, u"missing.png", 0), eFAILED);
    m_Engine.DeleteObject(p);
    m_Engine.DeleteTexture(held);
    EXPECT_EQ(m_Engine.m_nTexturesAlive, 0);
}

TEST_F(ObjectTest, LoadFromRawCullCodes)
{
    struct
    {
        uint32_t renderFlags;
        int32_t cull;
    } const cases[] = {
        {0, 3}, {0x40, 0}, {0x80, 1}, {0x100, 2}, {0x40 | 0x100, 0}, {0x80 | 0x100, 1},
    };
    for (const auto& c : cases)
    {
        C3DObjectRaw raw(&m_Infos);
        MakeRaw(raw, 2, nullptr, 3);
        C3DObject* o = NewMesh(0x2, c.renderFlags);
        EXPECT_EQ(o->LoadFromRaw(&raw, nullptr, nullptr, nullptr), eOK);
        EXPECT_EQ(o->GetGroupCullMode(1), c.cull) << c.renderFlags;
        // The geometry and materials are copied.
        float p[3];
        o->Lock();
        o->GetVertexPosition(p, 4);
        EXPECT_EQ(o->GetVertexColor(4), 0xFF000004u);
        o->Unlock(0);
        EXPECT_FLOAT_EQ(p[0], 4.0f);
        EXPECT_FLOAT_EQ(o->GetMaterial(1)->m_fPower, 1.0f);
        EXPECT_EQ(o->GetIndex(5), 2u);
        m_Engine.DeleteObject(o);
    }
}

TEST_F(ObjectTest, LoadFromRawTextureGatingAndMissingTextures)
{
    // Neither texture stage marked: the names are ignored and the load succeeds.
    {
        C3DObjectRaw raw(&m_Infos);
        MakeRaw(raw, 2, "absent.png");
        C3DObject* o = NewMesh(0x2, 0);
        EXPECT_EQ(o->LoadFromRaw(&raw, nullptr, nullptr, u"p\\"), eOK);
        EXPECT_EQ(o->GetGroupTexture(0, 0), nullptr);
        m_Engine.DeleteObject(o);
    }
    // Stage 1 marked, a prefix given, one texture missing: eMISSING_FILE, its text, the geometry whole.
    {
        m_Engine.m_KnownPictures = {u"p\\here.png"};
        C3DObjectRaw raw(&m_Infos);
        MakeRaw(raw, 2, "here.png");
        raw.SetGroupTexture(1, "gone.png", 1, 82);
        C3DObject* o = NewMesh(0x2, 0x1000);
        EXPECT_EQ(o->LoadFromRaw(&raw, nullptr, nullptr, u"p\\"), eMISSING_FILE);
        EXPECT_EQ(m_Infos.m_LastResult, eMISSING_FILE);
        EXPECT_EQ(std::u16string(m_Infos.m_szErrorText), u"Missing file: p\\gone.png");
        EXPECT_NE(o->GetGroupTexture(0, 0), nullptr);
        EXPECT_EQ(o->GetGroupTexture(1, 0), nullptr);
        EXPECT_EQ(o->GetGroupCount(), 2u);
        EXPECT_EQ(o->GetVertexCount(), 6u);
        EXPECT_EQ(o->GetGroupPrimitiveType(1), PRIMITIVE_TRIANGLE_LIST);
        m_Engine.DeleteObject(o);
    }
    // No texture source at all: eFAILED, nothing logged or stored.
    {
        C3DObjectRaw raw(&m_Infos);
        MakeRaw(raw, 1, "here.png");
        m_Infos.m_szErrorText[0] = 0;
        C3DObject* o = NewMesh(0x2, 0x800);
        EXPECT_EQ(o->LoadFromRaw(&raw, nullptr, nullptr, nullptr), eFAILED);
        EXPECT_EQ(m_Infos.m_szErrorText[0], 0);
        m_Engine.DeleteObject(o);
    }
    EXPECT_EQ(m_Engine.m_nTexturesAlive, 0);
}

// Lookups for the memory and packer sources.
RESULT FindStatic(const char16_t* name, SStaticResource* out)
{
    static const uint8_t bytes[8] = {};
    if (std::u16string(name) != u"mem.png")
        return eFAILED;
    out->m_pAddress = bytes;
    out->m_dwSize = sizeof(bytes);
    return eOK;
}

RESULT FindPacked(const char16_t* name, SPackerFile* packer)
{
    if (std::u16string(name) != u"pak.png")
        return eFAILED;
    WStrCopy(packer->m_szName, name);
    return eOK;
}

TEST_F(ObjectTest, LoadFromRawThroughMemoryAndPackerLookups)
{
    m_Engine.m_KnownPictures = {u"mem.png", u"pak.png"};
    {
        C3DObjectRaw raw(&m_Infos);
        MakeRaw(raw, 2, "mem.png");
        raw.SetGroupTexture(1, "nope.png", 1, 82);
        C3DObject* o = NewMesh();
        EXPECT_EQ(o->LoadFromRaw(&raw, FindStatic, FindPacked, nullptr), eMISSING_FILE);
        EXPECT_NE(o->GetGroupTexture(0, 0), nullptr);
        EXPECT_EQ(std::u16string(m_Infos.m_szErrorText), u"Missing file: nope.png");
        m_Engine.DeleteObject(o);
    }
    {
        C3DObjectRaw raw(&m_Infos);
        MakeRaw(raw, 1, "pak.png");
        C3DObject* o = NewMesh();
        EXPECT_EQ(o->LoadFromRaw(&raw, nullptr, FindPacked, nullptr), eOK);
        ASSERT_NE(o->GetGroupTexture(0, 0), nullptr);
        EXPECT_EQ(std::u16string(o->GetGroupTexture(0, 0)->GetName()), u"pak.png");
        m_Engine.DeleteObject(o);
    }
    // A high byte in a stored name is widened with its sign, as the model files expect.
    {
        C3DObjectRaw raw(&m_Infos);
        MakeRaw(raw, 1, "\xE9.png");
        C3DObject* o = NewMesh();
        EXPECT_EQ(o->LoadFromRaw(&raw, nullptr, nullptr, u""), eMISSING_FILE);
        EXPECT_EQ(m_Infos.m_szErrorText[14], char16_t(0xFFE9));
        m_Engine.DeleteObject(o);
    }
}

TEST_F(ObjectTest, ModelLoadsWithoutAReaderFailCleanly)
{
    C3DObject* o = NewMesh();
    const uint8_t bytes[4] = {};
    EXPECT_EQ(o->MakeFromAddress(bytes, 4, u"m.3dx"), eFAILED);
    EXPECT_EQ(o->LoadFromFile(u"nowhere.3dx", u""), eFAILED);
    EXPECT_EQ(o->GetName(), nullptr);
    EXPECT_EQ(o->SaveToFile(u"out.3dx", 0), eFAILED) << "no index object yet";
    m_Engine.DeleteObject(o);
}

TEST_F(ObjectTest, SaveToRawCopiesTheMesh)
{
    m_Engine.m_KnownPictures = {u"t\\s.png"};
    C3DObjectRaw source(&m_Infos);
    MakeRaw(source, 2, "s.png", 2);
    C3DObject* o = NewMesh(0x2, 0x800);
    ASSERT_EQ(o->LoadFromRaw(&source, nullptr, nullptr, u"t\\"), eOK);
    C3DObjectRaw copy(&m_Infos);
    EXPECT_EQ(o->SaveToRaw(&copy, 0), eOK);
    const SObjectRawModel* a = source.GetModel();
    const SObjectRawModel* b = copy.GetModel();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_dwIndexType, 1u);
    EXPECT_EQ(std::memcmp(a->m_pIndices, b->m_pIndices, 6 * 4), 0);
    EXPECT_EQ(std::memcmp(a->m_pPositions, b->m_pPositions, 6 * 12), 0);
    EXPECT_EQ(std::memcmp(a->m_pDiffuse, b->m_pDiffuse, 6 * 4), 0);
    EXPECT_EQ(std::memcmp(a->m_pGroups, b->m_pGroups, 2 * sizeof(SPrimitiveGroup)), 0);
    EXPECT_STREQ(b->m_pTextureNames[1], "t\\s.png") << "the texture's own name, narrowed";
    EXPECT_EQ(b->m_pTextureFlags[1], 82u);
    EXPECT_EQ(b->m_pMaterials[1].m_fPower, 1.0f);
    copy.Release();
    source.Release();
    m_Engine.DeleteObject(o);
}

TEST_F(ObjectTest, DrawIdIndirection)
{
    C3DObject* o = NewMesh(0x10, 0x800);
    ASSERT_EQ(o->Create(4, 16, 24), eOK);
    C3DTexture* t = m_Engine.CreateTexture(0, 82);
    for (uint32_t g = 0; g < 4; ++g)
        o->SetPrimitiveGroup(g, 4 * g, 4, 6 * g, 6, 2, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, -1);
    int32_t id = 99;
    o->GetGroupFields(3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &id);
    EXPECT_EQ(id, 3) << "draw id -1 stores the group's own number";
    o->SetPrimitiveGroup(3, 0, 4, 0, 6, 2, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, 0);
    o->SetGroupTexture(t, 0, 0);
    o->Render();
    o->RenderGroup(3);
    const auto& draws = AsMemory(o)->GetDraws();
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_EQ(draws[0].m_dwRecord, 0u);
    EXPECT_EQ(draws[3].m_dwRecord, 0u) << "slot 3 draws record 0's range";
    EXPECT_EQ(draws[4].m_dwRecord, 0u);
    EXPECT_EQ(draws[4].m_pTexture0, t);
    EXPECT_EQ(AsMemory(o)->GetScreenProjections(), 2u) << "format 4 draws through the screen projection";

    // Measuring goes through the draw id as well.
    o->Lock();
    for (uint32_t v = 0; v < 16; ++v)
    {
        const float p[3] = {float(v), float(v), 0};
        o->SetVertexPosition(v, p);
    }
    o->FillIndexRange(0, 6);
    o->FillIndexRange(18, 6);
    o->Unlock(0);
    float lo[3], hi[3];
    o->GetGroupBoundingBox(3, lo, hi, 0);
    EXPECT_FLOAT_EQ(lo[0], 0.0f);
    EXPECT_FLOAT_EQ(hi[0], 5.0f) << "record 0: indices 0..5 from base 0";
    m_Engine.DeleteObject(o);
    m_Engine.DeleteTexture(t);
}

TEST_F(ObjectTest, BoundingBoxes)
{
    C3DObject* o = NewMesh(0x4, 0);
    float lo[3], hi[3];
    ASSERT_EQ(o->Create(1, 0, 0), eOK);
    o->GetBoundingBox(lo, hi, 0);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(lo[k], 3.4028235e38f);
        EXPECT_EQ(hi[k], 1.1754944e-38f);
    }
    ASSERT_EQ(o->Create(1, 3, 3), eOK);
    o->Lock();
    o->SetVertex(0, -1, 2, 3, 0, 0.5f, 0.25f, 0, 0, 1, 0);
    o->SetVertex(1, 4, -5, 6, 0, 0.1f, 0.9f, 0, 0, 1, 0);
    o->SetVertex(2, 0, 0, -7, 0, 0.7f, 0.3f, 0, 0, 1, 0);
    const float uv2[2] = {2, 3};
    o->SetVertexUV2(1, uv2);
    o->Unlock(0);
    o->GetBoundingBox(lo, hi, 0);
    EXPECT_FLOAT_EQ(lo[0], -1);
    EXPECT_FLOAT_EQ(lo[1], -5);
    EXPECT_FLOAT_EQ(lo[2], -7);
    EXPECT_FLOAT_EQ(hi[0], 4);
    EXPECT_FLOAT_EQ(hi[2], 6);
    const float offset[3] = {10, 0, 0};
    o->Translate(offset);
    o->GetBoundingBox(lo, hi, 1);
    EXPECT_FLOAT_EQ(lo[0], 9) << "both corners are transformed";
    EXPECT_FLOAT_EQ(hi[0], 14);
    float uvlo[2], uvhi[2];
    o->GetUVBoundingBox(uvlo, uvhi);
    EXPECT_FLOAT_EQ(uvlo[0], 0.1f);
    EXPECT_FLOAT_EQ(uvhi[1], 0.9f);
    o->GetUV2BoundingBox(uvlo, uvhi);
    EXPECT_FLOAT_EQ(uvhi[0], 2) << "format 2 keeps both coordinate sets";
    EXPECT_FLOAT_EQ(uvlo[0], 0.5f) << "SetVertex wrote the first set into the second";
    m_Engine.DeleteObject(o);
}

TEST_F(ObjectTest, IntersectHitsTrianglesBetweenStartAndEnd)
{
    C3DObject* o = NewMesh(0x2, 0);
    ASSERT_EQ(o->Create(2, 6, 6), eOK);
    o->Lock();
    // Group 0: a triangle in the plane z = 5; group 1: a strip that Intersect ignores.
    o->SetVertex(0, -1, -1, 5, 0, 0, 0, 0, 0, 1, 0);
    o->SetVertex(1, 1, -1, 5, 0, 0, 0, 0, 0, 1, 0);
    o->SetVertex(2, 0, 1, 5, 0, 0, 0, 0, 0, 1, 0);
    for (uint32_t v = 3; v < 6; ++v)
        o->SetVertex(v, float(v), 0, 1, 0, 0, 0, 0, 0, 1, 0);
    o->FillIndices();
    o->SetPrimitiveGroup(0, 0, 3, 0, 3, 1, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, -1);
    o->SetPrimitiveGroup(1, 0, 3, 3, 3, 1, PRIMITIVE_TRIANGLE_STRIP, CULL_NONE, -1);
    o->Unlock(0);

    int32_t cache[3] = {-1, 0, 0};
    const float start[3] = {0, 0, 0};
    const float beyond[3] = {0, 0, 10};
    const float before[3] = {0, 0, 3};
    const float t = o->Intersect(start, beyond, cache);
    EXPECT_NEAR(t, -5.0f, 1e-5) << "hit: negative distance back from the end";
    EXPECT_EQ(cache[0], 0);
    EXPECT_EQ(cache[2], 2);
    EXPECT_NEAR(o->Intersect(start, beyond, cache), -5.0f, 1e-5) << "again through the cache";
    EXPECT_GE(o->Intersect(start, before, cache), 0.0f) << "a triangle beyond the end is not hit";
    EXPECT_EQ(cache[0], -1) << "a missed cache entry is forgotten";
    m_Engine.DeleteObject(o);
}

TEST_F(ObjectTest, MergeOffsetsGroupsAndTakesItsOwnReferences)
{
    C3DTexture* t = m_Engine.CreateTexture(0, 82);
    C3DObject* a = NewMesh(0x2, 0x80);  // cull flags win over the records: 0x80 gives 1
    C3DObject* b = NewMesh(0x2, 0x180); // 0x100 is tested before 0x80: 2
    C3DObject* c = NewMesh(0x2, 0);
    ASSERT_EQ(a->Create(1, 4, 6), eOK);
    ASSERT_EQ(b->Create(2, 6, 12), eOK);
    ASSERT_EQ(c->Create(1, 3, 3), eOK);
    a->Lock();
    for (uint32_t v = 0; v < 4; ++v)
        a->SetVertex(v, float(v), 0, 0, 0xFF0000FF, 0, 0, 0, 1, 0, 0);
    a->FillIndices();
    a->SetPrimitiveGroup(0, 0, 4, 0, 6, 2, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, -1);
    a->Unlock(0);
    b->Lock();
    b->FillIndexRange(0, 6);
    b->FillIndexRange(6, 6);
    b->SetPrimitiveGroup(0, 0, 3, 0, 6, 2, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, -1);
    b->SetPrimitiveGroup(1, 3, 3, 6, 6, 2, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, -1);
    b->Unlock(0);
    c->SetPrimitiveGroup(0, 0, 3, 0, 3, 1, PRIMITIVE_TRIANGLE_LIST, 3, -1);
    b->SetGroupTexture(t, 1, 0);
    const float shift[3] = {0, 100, 0};
    a->Translate(shift);

    C3DObject* merged = NewMesh(0x2, 0);
    C3DObject* sources[3] = {a, b, c};
    ASSERT_EQ(merged->Merge(sources, 3, nullptr), eOK);
    EXPECT_EQ(merged->GetGroupCount(), 4u);
    EXPECT_EQ(merged->GetVertexCount(), 13u);
    EXPECT_EQ(merged->GetIndexCount(), 21u);
    SPrimitiveGroup g;
    merged->GetGroup(2, &g);
    EXPECT_EQ(g.m_nBaseVertex, 3 + 4);
    EXPECT_EQ(g.m_nStartIndex, 6 + 6);
    EXPECT_EQ(g.m_nDrawId, 2);
    merged->GetGroup(3, &g);
    EXPECT_EQ(g.m_nBaseVertex, 10);
    EXPECT_EQ(g.m_nStartIndex, 18);
    EXPECT_EQ(merged->GetGroupCullMode(0), 1);
    EXPECT_EQ(merged->GetGroupCullMode(1), 2);
    EXPECT_EQ(merged->GetGroupCullMode(3), 3) << "no flag: the record's code";
    merged->Lock();
    float p[3];
    merged->GetVertexPosition(p, 2);
    EXPECT_FLOAT_EQ(p[1], 100.0f) << "vertices are transformed by the source's matrix";
    EXPECT_EQ(merged->GetVertexColor(2), 0xFF0000FFu);
    EXPECT_EQ(merged->GetIndex(8), 2u) << "index values are kept as they are";
    merged->Unlock(0);
    EXPECT_EQ(merged->GetGroupTexture(2, 0), t);
    EXPECT_EQ(m_Engine.GetTextureRefCount(t), 3);
    m_Engine.DeleteObject(b);
    EXPECT_EQ(m_Engine.GetTextureRefCount(t), 2) << "the merged object keeps its own reference";

    C3DObject* self[2] = {a, merged};
    EXPECT_EQ(merged->Merge(self, 2, nullptr), eFAILED) << "a target among its sources is refused";
    EXPECT_EQ(merged->GetGroupCount(), 4u);

    C3DObject* normals = NewMesh(0x8, 0);
    C3DObject* one[1] = {c};
    ASSERT_EQ(c->Create(1, 3, 3), eOK);
    ASSERT_EQ(normals->MergeEx(one, 1, 2.0f, 0xFF00FF00), eOK);
    EXPECT_EQ(normals->GetVertexCount(), 6u);
    EXPECT_EQ(normals->GetIndexCount(), 6u);
    normals->GetGroup(0, &g);
    EXPECT_EQ(g.m_nPrimitiveCount, 3);
    EXPECT_EQ(g.m_nPrimitiveType, PRIMITIVE_LINE_LIST);
    for (C3DObject* o : {a, c, merged, normals})
        m_Engine.DeleteObject(o);
    m_Engine.DeleteTexture(t);
    EXPECT_EQ(m_Engine.m_nTexturesAlive, 0);
}
} // namespace
