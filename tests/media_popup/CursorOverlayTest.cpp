// The cursor overlay on the fake renderer: the quads and pictures each flag makes, the corner only while
// windowed, and the cursor drawn at the mouse through a matrix that outlives the draw.
#include "tests/media_popup/MediaPopupSupport.h"

#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "base/Text.h"
#include "engine/media/CursorOverlay.h"

namespace
{
// Stands in for the packer lookup: it reports success for whatever name it is given and copies the
// name unchanged, so m_KnownPictures alone decides which pictures can be loaded.
RESULT FindPicture(const char16_t* name, SPackerFile* packer)
{
    WStrCopy(packer->m_szName, name);
    return eOK;
}

class CursorOverlay : public CMediaWorldTest
{
  protected:
    void SetUp() override
    {
        CMediaWorldTest::SetUp();
        Infos()->pfGetResPacker = FindPicture;
        m_pEngine->m_KnownPictures = {u"mouse.png", u"corner.png", u"arrow.png"};
    }
    void TearDown() override
    {
        // The overlay lets go of its object while the world it was made in is still up, so this
        // comes before the base class's TearDown.
        m_Overlay.Unload();
        CMediaWorldTest::TearDown();
    }
    // The groups drawn since the last call.
    std::vector<uint32_t> TakeDrawnGroups()
    {
        std::vector<uint32_t> groups;
        for (const SMemoryDraw& draw : AsMemory(m_Overlay.m_pObject)->GetDraws())
            groups.push_back(draw.m_dwRecord);
        // Clearing after the copy makes the next call report newer draws alone. The object must
        // exist, so call this after a successful Make.
        AsMemory(m_Overlay.m_pObject)->ClearDraws();
        return groups;
    }
    float VertexX(uint32_t i)
    {
        float p[3];
        return m_Overlay.m_pObject->GetVertexPosition(p, i)[0];
    }
    float VertexY(uint32_t i)
    {
        float p[3];
        return m_Overlay.m_pObject->GetVertexPosition(p, i)[1];
    }

    CCursorOverlay m_Overlay{m_World.m_pSharedInfos};
};

TEST_F(CursorOverlay, CornerOnlyDrawsTheCornerAndOnlyWindowed)
{
    ASSERT_EQ(m_Overlay.Make(CURSOR_OVERLAY_CORNER), eOK);
    EXPECT_EQ(m_Overlay.m_pObject->GetFlags(), 0x8010u);
    EXPECT_EQ(m_Overlay.m_pObject->GetRenderFlags(), 0xC29u);
    // Group 0 is the cursor quad and group 1 the corner quad; a group whose flag was not given has
    // no texture.
    EXPECT_EQ(m_Overlay.m_pObject->GetGroupTexture(0, 0), nullptr);
    ASSERT_NE(m_Overlay.m_pObject->GetGroupTexture(1, 0), nullptr);
    EXPECT_EQ(std::u16string(m_Overlay.m_pObject->GetGroupTexture(1, 0)->GetName()), u"corner.png");
    // The default 16 x 16 corner in the lower-right corner of the virtual screen.
    EXPECT_FLOAT_EQ(VertexX(4), 1008.0f);
    EXPECT_FLOAT_EQ(VertexY(4), 752.0f);
    // Vertices 4 to 7 are the corner quad, with 7 opposite 4: 1008 + 16 = 1024 and 752 + 16 = 768.
    EXPECT_FLOAT_EQ(VertexX(7), 1024.0f);
    EXPECT_FLOAT_EQ(VertexY(7), 768.0f);

    m_Overlay.Render();
    EXPECT_EQ(TakeDrawnGroups(), std::vector<uint32_t>{1});
    // Set after Make, so the overlay has to look at the flag on each Render.
    Infos()->m_bFullscreen = 1;
    m_Overlay.Render();
    EXPECT_TRUE(TakeDrawnGroups().empty());
}

TEST_F(CursorOverlay, CursorIsDrawnAtTheMouseThroughAMatrixThatOutlivesTheDraw)
{
    // The parameters go in before Make, which takes the cursor's size and picture name from them.
    SetGameParameters("[EXTRA_PLATFORM]\nMOUSE_CURSOR_SIZE_WIDTH=20\nMOUSE_CURSOR_SIZE_HEIGHT=40\n"
                      "MOUSE_CURSOR_TEXTURE_FILE_NAME=arrow.png\n");
    ASSERT_EQ(m_Overlay.Make(CURSOR_OVERLAY_CURSOR | CURSOR_OVERLAY_CORNER), eOK);
    EXPECT_EQ(std::u16string(m_Overlay.m_pObject->GetGroupTexture(0, 0)->GetName()), u"arrow.png");
    // The cursor quad is built at the origin, so its far corner equals its size; the mouse
    // position comes in through the matrix alone.
    EXPECT_FLOAT_EQ(VertexX(3), 20.0f);
    EXPECT_FLOAT_EQ(VertexY(3), 40.0f);

    Infos()->m_fMouseX = 300.0f;
    Infos()->m_fMouseY = 200.0f;
    m_Overlay.Render();
    const auto& draws = AsMemory(m_Overlay.m_pObject)->GetDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].m_dwRecord, 1u) << "the corner first, through the object's own matrix";
    EXPECT_EQ(draws[0].m_pMatrix, m_Overlay.m_pObject->GetOwnMatrix());
    EXPECT_EQ(draws[1].m_dwRecord, 0u);
    // The matrix the object keeps still holds the mouse position once Render has returned.
    const float* matrix = m_Overlay.m_pObject->GetMatrix();
    // The object keeps a pointer to this matrix, so it must not be a local of Render, or the reads
    // below would touch a dead stack frame.
    EXPECT_NE(matrix, m_Overlay.m_pObject->GetOwnMatrix());
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(matrix[i], identity[i]) << i;
    // Elements 12 to 14 are the translation, which carries the mouse position.
    EXPECT_FLOAT_EQ(matrix[12], 300.0f);
    EXPECT_FLOAT_EQ(matrix[13], 200.0f);
    EXPECT_FLOAT_EQ(matrix[14], 0.0f);
    EXPECT_FLOAT_EQ(matrix[15], 1.0f);
}

TEST_F(CursorOverlay, MissingPictureOrObjectFailsMake)
{
    m_pEngine->m_KnownPictures = {u"corner.png"};
    EXPECT_EQ(m_Overlay.Make(CURSOR_OVERLAY_CURSOR), eFAILED);
    EXPECT_EQ(m_Overlay.Make(CURSOR_OVERLAY_CORNER), eOK) << "making again replaces the object";
    // One texture alive means that neither the failed Make nor the replacement left an extra one
    // behind.
    EXPECT_EQ(m_pEngine->m_nTexturesAlive, 1);
    m_Overlay.Unload();
    m_pEngine->m_bFailNextObject = true;
    EXPECT_EQ(m_Overlay.Make(CURSOR_OVERLAY_CORNER), eFAILED);
    // After a failed Make there is no object, and Render has to return without touching one.
    m_Overlay.Render(); // nothing to draw
}
} // namespace
