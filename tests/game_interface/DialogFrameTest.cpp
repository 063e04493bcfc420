// The nine-part dialog frame on the fake renderer: the layout table with its rounding, tiling and short
// frames, Create's refusals, nothing before Create or after Release, and drawing through an object
// container with the element's colour and world matrix.
#include "tests/support/Fake3DEngine.h"

#include "engine/3d/3DObject.h"
#include "engine/3d/ObjectContainer.h"
#include "engine/world/World.h"
#include "game/interface/DialogFrame.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
class DialogFrame : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_World.m_Infos.m_pWorld = &m_BareWorld;
        m_BareWorld.m_p3DEngine = m_World.m_pEngine;
        // Every piece 8 x 8, the upper edge as the case says.
        for (uint32_t i = 0; i < FRAME_PIECES; ++i)
            m_Textures[i] = Texture(8, 8);
    }
    void TearDown() override
    {
        m_Frame.Release();
        for (C3DTexture* texture : m_Textures)
            if (texture)
                m_World.m_pEngine->DeleteTexture(texture);
        m_BareWorld.m_p3DEngine = nullptr;
        m_World.m_Infos.m_pWorld = nullptr;
    }
    C3DTexture* Texture(uint16_t width, uint16_t height)
    {
        C3DTexture* texture = m_World.m_pEngine->CreateTexture(0, 82);
        std::vector<uint8_t> pixels(size_t(width) * height * 4, 255);
        if (texture && (width || height))
            texture->CreateFromPixels(width, height, 32, pixels.data(), u"piece");
        return texture;
    }
    void SetUpper(uint16_t width, uint16_t height)
    {
        m_World.m_pEngine->DeleteTexture(m_Textures[FRAME_UPPER]);
        m_Textures[FRAME_UPPER] = Texture(width, height);
    }
    // The vertex k (0..3) of a piece: x, y, u, v.
    std::array<float, 4> Vertex(uint32_t piece, uint32_t k)
    {
        float p[3], uv[2];
        C3DObject* object = m_Frame.GetObject();
        object->GetVertexPosition(p, 4 * piece + k);
        object->GetVertexUV(uv, 4 * piece + k);
        return {p[0], p[1], uv[0], uv[1]};
    }

    // A world to reach the renderer through the shared record.
    class CWorldStub : public CWorld
    {
    };
    S3DTestWorld m_World;
    CWorldStub m_BareWorld;
    std::array<C3DTexture*, FRAME_PIECES> m_Textures{};
    CDialogFrame m_Frame{&m_World.m_Infos};
};

TEST_F(DialogFrame, LayoutRoundsTilesByTheUpperEdgeAndCollapsesShortFrames)
{
    struct SCase
    {
        float w, h, border, b; // the border given and as drawn
        uint16_t upperWidth, upperHeight;
        SFrameRect rect;
        float uRep, vRep;
        bool middle;
    };
    const SCase cases[] = {
        // -150.5 goes to -150, 149.5 to 150; inner 236 x 36 in 8 x 8 tiles: 29.5 and 4.5 round down.
        {300, 100, 32, 32, 8, 8, {-150, -50, 150, 50}, 29, 4, true},
        {300, 100, 32.5f, 32, 8, 8, {-150, -50, 150, 50}, 29, 4, true}, // border 32.5 is 32
        {300, 100, 32.6f, 33, 8, 8, {-150, -50, 150, 50}, 29, 4, true}, // 32.6 is 33: inner 234 x 34
        {264, 104, 32, 32, 32, 16, {-132, -52, 132, 52}, 6, 2, true},   // inner 200 x 40: 6.25 and 2.5 down
        {100, 64, 32, 32, 8, 8, {-50, -32, 50, 32}, 4, 0, false},       // exactly twice the border: d = 0
        {100, 40, 32, 32, 8, 8, {-50, -32, 50, 32}, 4, 0, false},       // 24 short: grows by 2d = 24
        {40, 100, 32, 32, 8, 8, {-20, -50, 20, 50}, -3, 4, true},       // the width is never adjusted
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " border " + std::to_string(c.border));
        SetUpper(c.upperWidth, c.upperHeight);
        m_Frame.Release();
        ASSERT_EQ(m_Frame.Create(m_Textures.data()), eOK);
        const SFrameRect r = m_Frame.Layout(c.w, c.h, c.border, 0x80FF0000);
        EXPECT_EQ(r.m_fLeft, c.rect.m_fLeft);
        EXPECT_EQ(r.m_fTop, c.rect.m_fTop);
        EXPECT_EQ(r.m_fRight, c.rect.m_fRight);
        EXPECT_EQ(r.m_fBottom, c.rect.m_fBottom);
        EXPECT_EQ(m_Frame.GetWidth(), c.w) << "the size is kept as given";
        EXPECT_EQ(m_Frame.GetHeight(), c.h);
        const float b = c.b;
        // The upper edge: x from L + b to R - b, u to uRep; the corners never tile.
        const std::array<float, 4> upper1 = Vertex(FRAME_UPPER, 1);
        EXPECT_EQ(upper1[0], r.m_fRight - b);
        EXPECT_EQ(upper1[2], c.uRep);
        EXPECT_EQ(Vertex(FRAME_UPPER_LEFT, 3), (std::array<float, 4>{r.m_fLeft + b, r.m_fTop + b, 1, 1}));
        EXPECT_EQ(Vertex(FRAME_LOWER_RIGHT, 0), (std::array<float, 4>{r.m_fRight - b, r.m_fBottom - b, 0, 0}));
        if (c.middle)
        {
            EXPECT_EQ(Vertex(FRAME_BODY, 3)[3], c.vRep);
            EXPECT_EQ(Vertex(FRAME_LEFT, 2)[1], r.m_fBottom - b);
        }
        else
            for (uint32_t piece : {FRAME_LEFT, FRAME_BODY, FRAME_RIGHT})
                for (uint32_t k = 0; k < 4; ++k)
                    EXPECT_EQ(Vertex(piece, k), (std::array<float, 4>{0, 0, 0, 0})) << piece;
        uint32_t color = 0;
        m_Frame.GetObject()->GetVertex(13, nullptr, &color, nullptr, nullptr, nullptr);
        EXPECT_EQ(color, 0x80FF0000u);
    }
}

TEST_F(DialogFrame, CreateBuildsNineStripsOneTexturePerGroupAndRefusesWhatLayoutCannotUse)
{
    ASSERT_EQ(m_Frame.Create(m_Textures.data()), eOK);
    C3DObject* object = m_Frame.GetObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetGroupCount(), 9u);
    for (uint32_t i = 0; i < 9; ++i)
    {
        int32_t base, count, start, indexCount, primitives, type, cull, id;
        object->GetGroupFields(i, &base, &count, &start, &indexCount, &primitives, &type, &cull, &id);
        EXPECT_EQ(base, int32_t(4 * i));
        EXPECT_EQ(start, int32_t(4 * i));
        EXPECT_EQ(indexCount, 4);
        EXPECT_EQ(primitives, 2);
        EXPECT_EQ(type, 0);
        EXPECT_EQ(cull, 1);
        EXPECT_EQ(id, int32_t(i));
        EXPECT_EQ(object->GetIndex(4 * i + 3), 3u) << "indices run 0..3 from the group's first vertex";
        EXPECT_EQ(object->GetGroupTexture(i, 0), m_Textures[i]);
    }
    m_Frame.Release();
    EXPECT_EQ(m_Frame.GetObject(), nullptr);

    // A missing piece, an upper edge without width or height, no renderer object: refused, nothing made.
    for (uint32_t piece = 0; piece < FRAME_PIECES; ++piece)
    {
        std::array<C3DTexture*, FRAME_PIECES> textures = m_Textures;
        textures[piece] = nullptr;
        EXPECT_EQ(m_Frame.Create(textures.data()), eFAILED) << piece;
        EXPECT_EQ(m_Frame.GetObject(), nullptr);
    }
    EXPECT_EQ(m_Frame.Create(nullptr), eFAILED);
    for (const auto& size : {std::pair<uint16_t, uint16_t>{0, 8}, {8, 0}, {0, 0}})
    {
        SetUpper(size.first, size.second);
        EXPECT_EQ(m_Frame.Create(m_Textures.data()), eFAILED) << size.first << " x " << size.second;
        EXPECT_EQ(m_Frame.GetObject(), nullptr);
    }
    SetUpper(8, 8);
    m_World.m_pEngine->m_bFailNextObject = true;
    EXPECT_EQ(m_Frame.Create(m_Textures.data()), eFAILED);
}

TEST_F(DialogFrame, NothingHappensBeforeCreateOrAfterRelease)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        const SFrameRect r = m_Frame.Layout(300, 100, 32, 0xFFFFFFFF);
        EXPECT_EQ(r.m_fRight - r.m_fLeft, 0.0f);
        EXPECT_EQ(m_Frame.GetWidth(), 0.0f) << "no size is kept";
        m_Frame.Render();
        if (pass == 0)
        {
            ASSERT_EQ(m_Frame.Create(m_Textures.data()), eOK);
            m_Frame.Release();
        }
    }
}

TEST_F(DialogFrame, AnObjectContainerDrawsTheFrameWithItsColourAndWorldMatrix)
{
    ASSERT_EQ(m_Frame.Create(m_Textures.data()), eOK);
    m_Frame.Layout(200, 100, 16, 0xFFFFFFFF);
    C3DObjectContainer* element = m_World.m_pEngine->CreateObjectContainer(7, 0);
    ASSERT_NE(element, nullptr);
    element->SetObject(&m_Frame);
    element->SetColor(0xAF7F7F7F, 0, 0);
    const float at[3] = {512, 300, 0};
    element->SetPosition(at);
    element->Update();
    element->Render(0);
    const auto& drawn = Recording(m_Frame.GetObject())->m_Drawn;
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_dwColor, 0xAF7F7F7Fu);
    EXPECT_EQ(drawn[0].m_Matrix[12], 512.0f);
    EXPECT_EQ(drawn[0].m_Matrix[13], 300.0f);
    EXPECT_EQ(drawn[0].m_Groups.size(), 9u);
    EXPECT_EQ(element->GetObject(), &m_Frame);
    // The frame's own alpha and colour operations.
    m_Frame.SetColor(0x12345678);
    m_Frame.SetAlpha(0x80);
    EXPECT_EQ(m_Frame.GetColor(), 0x80345678u);
    m_World.m_pEngine->DeleteContainer(element);
}
} // namespace
