// Depth through the camera as the world's Load sets it up (view distances 1 and 20000, the viewport over the
// whole screen), on both renderers: a depth-tested mesh nearer the camera hides a farther one whichever of
// the two is drawn first.
#include "OpenGLTestSupport.h"

#include "engine/3d/3DObjectIndex.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint16_t kSize = 64;
// States per draw, depth tested and written, colours from the vertices.
constexpr uint32_t kDepthTested = 0x400 | 0x8000 | 0x10000;

// A format-1 square facing the camera at distance z, half a side of h, wound clockwise on screen.
C3DObject* Square(C3DEngine* renderer, float z, float h, uint32_t color)
{
    C3DObject* o = renderer->CreateObject(0x2, kDepthTested);
    EXPECT_NE(o, nullptr);
    if (!o)
        return nullptr;
    EXPECT_EQ(o->Create(1, 4, 4), eOK);
    o->Lock();
    o->SetVertex(0, -h, h, z, color, 0, 0, 0, 0, -1, 0);
    o->SetVertex(1, h, h, z, color, 0, 0, 0, 0, -1, 0);
    o->SetVertex(2, -h, -h, z, color, 0, 0, 0, 0, -1, 0);
    o->SetVertex(3, h, -h, z, color, 0, 0, 0, 0, -1, 0);
    o->FillIndices();
    o->SetPrimitiveGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, -1);
    o->Unlock(1);
    return o;
}

TEST(BothRenderers, TheNearerMeshWinsWhicheverIsDrawnFirst)
{
    for (auto make : {MakeOpenGLTestRenderer, MakeDirect3DTestRenderer})
    {
        std::unique_ptr<CTestRenderer> renderer = make(kSize, kSize);
        ASSERT_NE(renderer, nullptr);
        C3DEngine* engine = renderer->Engine();
        renderer->SharedInfos()->m_dwClearColor = 0xFF000000;
        // The camera at the origin looks along +z: red at 100 covers the middle, green at 200 nearly everything.
        C3DObject* nearSquare = Square(engine, 100.0f, 20.0f, 0xFFFF0000);
        C3DObject* farSquare = Square(engine, 200.0f, 80.0f, 0xFF00FF00);
        ASSERT_TRUE(nearSquare && farSquare);
        for (bool nearFirst : {true, false})
        {
            ASSERT_EQ(engine->BeginScene(), eOK);
            (nearFirst ? nearSquare : farSquare)->Render();
            (nearFirst ? farSquare : nearSquare)->Render();
            const SFrame frame = renderer->ReadFrame();
            engine->EndScene();
            const char* order = nearFirst ? "near first" : "far first";
            EXPECT_EQ(frame.At(32, 32) & 0xFFFFFF, 0xFF0000u) << renderer->Name() << ", " << order;
            EXPECT_EQ(frame.At(27, 37) & 0xFFFFFF, 0xFF0000u) << renderer->Name() << ", " << order;
            EXPECT_EQ(frame.At(8, 8) & 0xFFFFFF, 0x00FF00u) << renderer->Name() << ", " << order;
        }
        engine->DeleteObject(nearSquare);
        engine->DeleteObject(farSquare);
    }
}
} // namespace
