// The sample game's level 0 as datakit built it into the data folder: its raw file, and its models loaded
// through LoadObject by a scene that loads them as the levels do, then hit-tested at every object.
#include "tests/3d_scene/SceneTestSupport.h"

#include "engine/3d/3DObjectRaw.h"
#include "engine/core/Packer.h"
#include "engine/core/PackerStream.h"
#include "engine/core/Text.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/SampleScene.h"
#include "tools/datakit/SceneFiles.h"
#include "tools/datakit/ScenePictures.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint32_t kLevel = 0;
const char* const kApplication = "Grimholt";

// A scene that loads the level's two models as the levels' LoadMeshes does.
class CSampleScene : public CScene
{
  public:
    using CScene::CScene;
    RESULT LoadMeshes() override
    {
        const std::u16string display = Utf8ToUtf16(LevelDisplayModelName(kApplication, kLevel));
        const std::u16string collision = Utf8ToUtf16(LevelCollisionModelName(kApplication, kLevel));
        if (Failed(LoadObject(m_pDisplayObject, display.c_str())) ||
            Failed(LoadObject(m_pCollisionObject, collision.c_str())))
            return eFAILED;
        return CScene::LoadMeshes();
    }
    RESULT Unload() override
    {
        CScene::Unload();
        m_pDisplayObject->Release();
        m_pCollisionObject->Release();
        return eOK;
    }
};

class SampleSceneTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string text;
        ASSERT_TRUE(ReadHostFile(std::string(GRIM_SAMPLE_DIR) + "/levels/level_0.params", text));
        std::vector<std::string> errors;
        ASSERT_TRUE(ReadSceneDesc(text, "level_0.params", m_Desc, errors));

        const std::string packer = std::string(GRIM_SAMPLE_DATA_DIR) + "/" + MainPackerFileName(kApplication);
        ASSERT_EQ(PackerOpen(&m_Infos.m_MainPacker, Utf8ToUtf16(packer).c_str()), eOK) << packer;
        m_Infos.pfGetResPacker = &PackerFindEntry;
        // The fake renderer "decodes" exactly the pictures the level names.
        for (const SObjectDesc& o : m_Desc.m_Objects)
            m_World.m_pEngine->m_KnownPictures.insert(Utf8ToUtf16(LevelTextureName(kLevel, o.m_Name)));

        ASSERT_EQ(m_Scene.Init(), eOK);
        ASSERT_EQ(PackerFindEntry(Utf8ToUtf16(LevelRawName(kLevel)).c_str(), &m_Infos.m_MainPacker), eOK);
        CPackerStream stream(STREAM_READ, &m_Infos.m_MainPacker);
        ASSERT_EQ(stream.Open(), eOK);
        // The raw-file header, then the scene body.
        CStreamSource source(stream);
        CBinaryReader r(source);
        uint16_t version = 0;
        uint32_t length = 0;
        char name[16] = {};
        ASSERT_TRUE(r.U16(version) && r.U32(length));
        EXPECT_EQ(version, 259);
        ASSERT_EQ(length, 9u);
        ASSERT_TRUE(r.Bytes(name, length));
        EXPECT_STREQ(name, kApplication);
        ASSERT_EQ(m_Scene.ReadRaw(&stream), eOK);
        EXPECT_EQ(stream.Remaining(), 0u);
    }
    void TearDown() override
    {
        m_Scene.Free();
        PackerClose(&m_Infos.m_MainPacker);
    }

    // The centre of object i in scene units (identity views: screen units too).
    SPoint Centre(size_t i) const
    {
        return {m_Desc.m_Objects[i].m_Record.m_vCentre[0], m_Desc.m_Objects[i].m_Record.m_vCentre[1]};
    }
    // A point of the background outside every other object's box.
    SPoint EmptySpot() const
    {
        for (float y = 8; y < m_Desc.m_fHeight; y += 16)
            for (float x = 8; x < m_Desc.m_fWidth; x += 16)
            {
                bool free = true;
                for (const SObjectDesc& o : m_Desc.m_Objects)
                    if (o.m_Shape != EShape::Landscape && x >= o.m_fX && x <= o.m_fX + o.m_fWidth && y >= o.m_fY &&
                        y <= o.m_fY + o.m_fHeight)
                        free = false;
                if (free)
                    return {x, y};
            }
        ADD_FAILURE() << "the sample scene has no empty spot";
        return {-1, -1};
    }
    // Every object with a collision shape is hit at its centre by itself alone; the empty spot by none.
    void ExpectEachCentreHitsItsObjectOnly()
    {
        const uint32_t n = uint32_t(m_Desc.m_Objects.size());
        ASSERT_EQ(m_Scene.m_pCollisionObject->GetGroupCount(), n);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!m_Desc.m_Objects[i].m_bCollision)
                continue;
            const SPoint c = Centre(i);
            for (uint32_t j = 0; j < n; ++j)
                EXPECT_EQ(m_Scene.HitTest(j, c.x, c.y, nullptr, nullptr) == eOK, i == j)
                    << m_Desc.m_Objects[j].m_Name << " at the centre of " << m_Desc.m_Objects[i].m_Name;
            // The centre of the box is the middle of its picture.
            float u = -1, v = -1;
            ASSERT_EQ(m_Scene.HitTest(i, c.x, c.y, &u, &v), eOK);
            EXPECT_NEAR(u, 0.5f, 1e-4f) << m_Desc.m_Objects[i].m_Name;
            EXPECT_NEAR(v, 0.5f, 1e-4f) << m_Desc.m_Objects[i].m_Name;
        }
        const SPoint empty = EmptySpot();
        for (uint32_t j = 0; j < n; ++j)
            EXPECT_NE(m_Scene.HitTest(j, empty.x, empty.y, nullptr, nullptr), eOK) << m_Desc.m_Objects[j].m_Name;
    }

    SSceneTestWorld m_World;
    SSharedInfos& m_Infos = m_World.m_Infos;
    SSceneDesc m_Desc;
    CSampleScene m_Scene{&m_Infos, kLevel};
};

TEST_F(SampleSceneTest, TheRawFileHoldsTheDescribedObjects)
{
    ASSERT_EQ(m_Scene.m_dwObjectCount, m_Desc.m_Objects.size());
    EXPECT_EQ(m_Scene.m_fWidth, m_Desc.m_fWidth);
    EXPECT_EQ(m_Scene.m_fHeight, m_Desc.m_fHeight);
    EXPECT_EQ(m_World.m_GameState.m_dwSceneObjectTotal, m_Desc.m_Objects.size());
    for (uint32_t i = 0; i < m_Scene.m_dwObjectCount; ++i)
    {
        const SSceneObject& a = m_Scene.m_pObjects[i];
        const SSceneObject& b = m_Desc.m_Objects[i].m_Record;
        EXPECT_EQ(a.m_dwKind, b.m_dwKind) << i;
        EXPECT_EQ(a.m_dwFlags, b.m_dwFlags) << i;
        EXPECT_EQ(a.m_dwKey, b.m_dwKey) << i;
        EXPECT_EQ(a.m_vCentre[0], b.m_vCentre[0]) << i;
        EXPECT_EQ(a.m_vCentre[1], b.m_vCentre[1]) << i;
        EXPECT_EQ(m_Scene.m_pOrder[i], m_Desc.m_Order[i]) << i;
    }
}

TEST_F(SampleSceneTest, TheShapesDatakitBuildsHitEachObjectAtItsCentreOnly)
{
    // The collision model as datakit makes it, handed to the mesh directly: the geometry and the hit test
    // without the model file.
    C3DObjectRaw raw(&m_Infos);
    ASSERT_TRUE(BuildCollisionModel(m_Desc, raw));
    ASSERT_EQ(m_Scene.m_pCollisionObject->LoadFromRaw(&raw, nullptr, nullptr, nullptr), eOK);
    raw.Release();
    ExpectEachCentreHitsItsObjectOnly();
}

TEST_F(SampleSceneTest, LoadObjectLoadsTheModelsFromTheDataFolder)
{
    const std::u16string display = Utf8ToUtf16(LevelDisplayModelName(kApplication, kLevel));
    if (Failed(PackerFindEntry(display.c_str(), &m_Infos.m_MainPacker)))
        GTEST_SKIP() << "pending: the data set has no models until the engine's .3dx writer is built";
    ASSERT_EQ(m_Scene.LoadMeshes(), eOK);
    EXPECT_EQ(m_Scene.m_bShown, 1);
    const uint32_t n = uint32_t(m_Desc.m_Objects.size());
    ASSERT_EQ(m_Scene.m_pDisplayObject->GetGroupCount(), n);
    for (uint32_t i = 0; i < n; ++i)
    {
        C3DTexture* texture = m_Scene.m_pDisplayObject->GetGroupTexture(i, 0);
        ASSERT_NE(texture, nullptr) << i;
        EXPECT_EQ(Utf16ToUtf8(texture->GetName()), LevelTextureName(kLevel, m_Desc.m_Objects[i].m_Name));
    }
    ExpectEachCentreHitsItsObjectOnly();
    EXPECT_EQ(m_Scene.Unload(), eOK);
    EXPECT_EQ(m_Scene.m_bShown, 0);
    EXPECT_EQ(m_Scene.m_pDisplayObject->GetGroupCount(), 0u);
}

// The rendered frame. With the Direct3D 8.1 renderer on the software device (and later the OpenGL
// renderer on llvmpipe), the test world makes that renderer instead of the fake one, LoadMeshes as above,
// draws the display object with every group visible in white through the identity level view, and reads
// the frame back. Then:
//   - the frame matches a stored reference picture (tests/fixtures/) within a per-channel tolerance;
//   - the pixel at each object's centre (Centre(i)) has the colour datakit drew there: the middle pixel of
//     the object's picture, DrawObjectPicture(object).Pixel(width / 2, height / 2);
//   - the pixel at EmptySpot() has the background's colour there: the meadow picture's Pixel(x, y).
TEST_F(SampleSceneTest, TheDisplayObjectDrawsAsDatakitPaintedIt)
{
    GTEST_SKIP() << "pending: needs the Direct3D 8.1 renderer";
}
} // namespace
