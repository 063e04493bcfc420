// The sample game's level 0 as datakit built it into the data folder: its raw file, and its models loaded
// through LoadObject by a scene that loads them as the levels do, then hit-tested at every object.
#include "tests/3d_scene/SceneTestSupport.h"

#include "base/Text.h"
#include "engine/3d/3DObjectRaw.h"
#include "engine/core/Packer.h"
#include "engine/core/PackerStream.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/SampleScene.h"
#include "tools/datakit/SampleText.h"
#include "tools/datakit/SceneFiles.h"
#include "tools/datakit/ScenePictures.h"

#include "tests/support/TestRenderers.h"

#include "engine/core/3DMath.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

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

// The level's scene as the sample describes it (its level part is datakit's tests').
void ReadSampleDesc(SSceneDesc& desc)
{
    std::string text;
    ASSERT_TRUE(ReadHostFile(std::string(GRIM_SAMPLE_DIR) + "/levels/level_0.params", text));
    CSampleText t(text, "level_0.params");
    ASSERT_TRUE(ReadSceneDesc(t, desc)) << t.Errors()[0];
}

// Opens the data set's main packer in the record and reads the level's raw file into the scene.
void OpenSampleScene(SSharedInfos& infos, CScene& scene)
{
    const std::string packer = std::string(GRIM_SAMPLE_DATA_DIR) + "/" + MainPackerFileName(kApplication);
    ASSERT_EQ(PackerOpen(&infos.m_MainPacker, Utf8ToUtf16(packer).c_str()), eOK) << packer;
    infos.pfGetResPacker = &PackerFindEntry;
    ASSERT_EQ(scene.Init(), eOK);
    ASSERT_EQ(PackerFindEntry(Utf8ToUtf16(LevelRawName(kLevel)).c_str(), &infos.m_MainPacker), eOK);
    CPackerStream stream(STREAM_READ, &infos.m_MainPacker);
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
    ASSERT_EQ(scene.ReadRaw(&stream), eOK);
    // The level's own part follows, from its step count (which the scene value holds too).
    uint32_t steps = 0;
    ASSERT_TRUE(r.U32(steps));
    EXPECT_EQ(steps, scene.m_dwSceneValue);
    EXPECT_GT(steps, 0u);
}

class SampleSceneTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ReadSampleDesc(m_Desc));
        // The fake renderer "decodes" exactly the pictures the level names.
        for (const SObjectDesc& o : m_Desc.m_Objects)
            m_World.m_pEngine->m_KnownPictures.insert(Utf8ToUtf16(LevelTextureName(kLevel, o.m_Name)));
        ASSERT_NO_FATAL_FAILURE(OpenSampleScene(m_Infos, m_Scene));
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
    // Whether a point lies inside object j's box.
    bool InBox(uint32_t j, const SPoint& p) const
    {
        const SObjectDesc& o = m_Desc.m_Objects[j];
        return p.x >= o.m_fX && p.x <= o.m_fX + o.m_fWidth && p.y >= o.m_fY && p.y <= o.m_fY + o.m_fHeight;
    }
    // Every object with a collision shape is hit at its centre by itself and by the objects whose collision
    // covers their whole box there (an occluder in front); the empty spot by none.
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
                EXPECT_EQ(m_Scene.HitTest(j, c.x, c.y, nullptr, nullptr) == eOK,
                          i == j || (m_Desc.m_Objects[j].m_bBoxCollision && InBox(j, c)))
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
    ASSERT_EQ(PackerFindEntry(display.c_str(), &m_Infos.m_MainPacker), eOK) << "the data set has no display model";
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

// The rendered frame: the level's display object drawn through each renderer (Direct3D 8.1 on the software
// device, OpenGL on llvmpipe), every group visible, in white through the identity level view.
enum class ERenderer
{
    Direct3D,
    OpenGL,
};

class SampleSceneFrameTest : public ::testing::TestWithParam<ERenderer>
{
  protected:
    static constexpr uint16_t kWidth = 1024, kHeight = 768;

    void SetUp() override
    {
        m_pRenderer = GetParam() == ERenderer::Direct3D ? MakeDirect3DTestRenderer(kWidth, kHeight)
                                                        : MakeOpenGLTestRenderer(kWidth, kHeight);
        ASSERT_NE(m_pRenderer, nullptr);
        m_pInfos = m_pRenderer->SharedInfos();
        for (float* m : {m_GameState.m_matLevelView, m_GameState.m_matOverlayView, m_GameState.m_matTimerView,
                         m_GameState.m_matBackgroundFit})
            m_Math.MatrixIdentity(m);
        m_GameState.m_fBackgroundTextureWidth = kWidth;
        m_GameState.m_fBackgroundTextureHeight = kHeight;
        m_pInfos->m_pGameState = &m_GameState;
        m_Host.m_p3DEngine = m_pRenderer->Engine();
        m_pInfos->m_pWorld = &m_Host;
        m_pScene = std::make_unique<CSampleScene>(m_pInfos, kLevel);
        ASSERT_NO_FATAL_FAILURE(ReadSampleDesc(m_Desc));
        ASSERT_NO_FATAL_FAILURE(OpenSampleScene(*m_pInfos, *m_pScene));
    }
    void TearDown() override
    {
        if (m_pScene)
            m_pScene->Free();
        if (m_pInfos)
            PackerClose(&m_pInfos->m_MainPacker);
        m_Host.m_p3DEngine = nullptr; // the renderer is the test renderer's
    }
    // The frame, top row first.
    SFrame DrawFrame()
    {
        EXPECT_EQ(m_pRenderer->Engine()->BeginScene(), eOK);
        C3DObject* display = m_pScene->m_pDisplayObject;
        display->SetColor(0xFFFFFFFFu);
        display->SetMatrixPointer(m_GameState.m_matLevelView);
        display->Render();
        SFrame frame = m_pRenderer->ReadFrame();
        m_pRenderer->Engine()->EndScene();
        EXPECT_EQ(frame.m_nWidth, kWidth);
        EXPECT_EQ(frame.m_nHeight, kHeight);
        return frame;
    }
    // The colour datakit drew at the middle of an object's picture.
    uint32_t PaintedCentre(const SObjectDesc& object)
    {
        CPicture picture;
        std::string error;
        EXPECT_TRUE(DrawObjectPicture(object, picture, error)) << error;
        return picture.Pixel(picture.Width() / 2, picture.Height() / 2);
    }

    std::unique_ptr<CTestRenderer> m_pRenderer;
    SSharedInfos* m_pInfos = nullptr;
    C3DMath m_Math;
    SGameState m_GameState{};
    CWorld m_Host;
    SSceneDesc m_Desc;
    std::unique_ptr<CSampleScene> m_pScene;
};

bool NearRgb(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

TEST_P(SampleSceneFrameTest, TheDisplayObjectDrawsAsDatakitPaintedIt)
{
    ASSERT_EQ(m_pScene->LoadMeshes(), eOK);
    const SFrame frame = DrawFrame();
    ASSERT_EQ(frame.m_Pixels.size(), size_t(kWidth) * kHeight * 4);

    // Every object's middle shows its own picture's middle; spots of bare background show the meadow.
    for (const SObjectDesc& o : m_Desc.m_Objects)
    {
        if (o.m_Shape == EShape::Landscape)
            continue;
        const int x = int(o.m_fX + o.m_fWidth / 2), y = int(o.m_fY + o.m_fHeight / 2);
        EXPECT_TRUE(NearRgb(frame.At(x, y), PaintedCentre(o), 4))
            << o.m_Name << std::hex << ": 0x" << frame.At(x, y) << " against 0x" << PaintedCentre(o);
    }
    const SObjectDesc* meadow = nullptr;
    for (const SObjectDesc& o : m_Desc.m_Objects)
        if (o.m_Shape == EShape::Landscape)
            meadow = &o;
    ASSERT_NE(meadow, nullptr);
    CPicture background;
    std::string error;
    ASSERT_TRUE(DrawObjectPicture(*meadow, background, error)) << error;
    for (const SPoint spot : {SPoint{8, 8}, SPoint{1000, 740}, SPoint{512, 300}})
        EXPECT_TRUE(NearRgb(frame.At(int(spot.x), int(spot.y)), background.Pixel(int(spot.x), int(spot.y)), 4))
            << std::hex << "0x" << frame.At(int(spot.x), int(spot.y)) << " at " << std::dec << spot.x << "," << spot.y;

    // The whole frame against the stored reference picture (GRIM_WRITE_REFERENCE=1 writes it from the
    // Direct3D frame).
    const std::string reference = std::string(GRIM_FIXTURES_DIR) + "/sample_level_0.png";
    const char* write = getenv("GRIM_WRITE_REFERENCE");
    if (write && *write && GetParam() == ERenderer::Direct3D)
    {
        CPicture out;
        ASSERT_TRUE(out.Create(kWidth, kHeight));
        uint8_t* data = cairo_image_surface_get_data(out.Surface());
        const int stride = cairo_image_surface_get_stride(out.Surface());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                reinterpret_cast<uint32_t*>(data + size_t(y) * stride)[x] = frame.At(x, y) | 0xFF000000u;
        cairo_surface_mark_dirty(out.Surface());
        std::vector<uint8_t> png;
        ASSERT_TRUE(out.EncodePng(png));
        std::ofstream(reference, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    }
    std::string bytes;
    ASSERT_TRUE(ReadHostFile(reference, bytes)) << reference;
    CPicture stored;
    ASSERT_TRUE(stored.DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end())));
    ASSERT_EQ(stored.Width(), kWidth);
    ASSERT_EQ(stored.Height(), kHeight);
    // The reference is the Direct3D frame; OpenGL samples half a texel away from Direct3D under bilinear
    // filtering, which moves every drawn edge by that much: the edges may differ, the fills may not.
    size_t off = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            off += !NearRgb(frame.At(x, y), stored.Pixel(x, y), 6);
    const size_t allowed = size_t(kWidth) * kHeight / (GetParam() == ERenderer::Direct3D ? 1000 : 50);
    EXPECT_LE(off, allowed) << off << " pixels differ from the reference";
}

INSTANTIATE_TEST_SUITE_P(BothRenderers, SampleSceneFrameTest, ::testing::Values(ERenderer::Direct3D, ERenderer::OpenGL),
                         [](const ::testing::TestParamInfo<ERenderer>& info) {
                             return info.param == ERenderer::Direct3D ? "Direct3D" : "OpenGL";
                         });
} // namespace
