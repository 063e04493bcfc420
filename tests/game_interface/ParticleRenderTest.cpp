// The game's particles drawn for real: loaded from the sample data set's packer as the world's load step
// loads them, through the Direct3D 8.1 renderer on the software screen. Each group shows a square of its
// size where the emitter is, holding its cut of the spark sheet (the sample's four sparks are told apart by
// their tint).
#include "tests/support/BareManagedWorld.h"
#include "tests/support/SoftwareScreen.h"

#include "base/Text.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/Packer.h"
#include "engine/core/ParamText.h"
#include "game/RandomSource.h"
#include "game/interface/Particules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
class ParticleRenderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SSharedInfos& si = m_Screen.Infos();
        ASSERT_EQ(m_Screen.Load(), eOK);
        si.m_pWorld = &m_World;
        m_World.m_p3DEngine = &m_Screen.Engine();
        m_World.m_dwResourceWord = 0x2422; // packer, as the options loader sets it
        si.m_pGameParam = &m_GameParam;
        si.pfGetResPacker = PackerFindEntry;
        si.m_dFrameDelta = 0;
        const std::string packer = std::string(GRIM_SAMPLE_DATA_DIR) + "/Grimholt_full_Win32.pak";
        ASSERT_EQ(PackerOpen(&si.m_MainPacker, Utf8ToUtf16(packer).c_str()), eOK) << packer;
        game_test::SetRandomSource(&m_Random); // every start angle 0
    }
    void TearDown() override
    {
        game_test::SetRandomSource(nullptr);
        m_Particules.Unload();
        PackerClose(&m_Screen.Infos().m_MainPacker);
        m_Screen.Infos().m_pWorld = nullptr;
        m_World.m_p3DEngine = nullptr;
    }

    CSoftwareScreen m_Screen{1024, 768};
    CBareManagedWorld m_World;
    const std::string m_GameText{BuiltinGameParamText()};
    CParamText m_GameParam{m_GameText.data(), static_cast<uint32_t>(m_GameText.size())};
    game_test::CScriptedRandomSource m_Random{{0}};
    CParticules m_Particules{&m_Screen.Infos()};
};

TEST_F(ParticleRenderTest, EachGroupDrawsASquareOfItsSizeWithItsCut)
{
    m_Particules.SetFlags(0xE);
    ASSERT_EQ(m_Particules.Init(kGameParticleShapes, kParticleGroupCount), eOK);
    // The strongest and the weakest channel of each spark's tint: gold, blue, pink, green (red and blue
    // tie in the green one, so only its strongest is told).
    enum
    {
        R,
        G,
        B,
        Any
    };
    const int kTints[4][2] = {{R, B}, {B, R}, {R, G}, {G, Any}};
    for (const uint32_t group : {0u, 3u, 4u, 5u, 6u, 7u, 9u, 14u, 16u, 19u})
    {
        SCOPED_TRACE(group);
        const SParticleShape& shape = kGameParticleShapes[group];
        const int cx = 500, cy = 400;
        m_Particules.Clear();
        ASSERT_NE(m_Particules.SpawnStar({float(cx), float(cy), 0}, 1, group, 4, 1.0f, 0xFFFFFFFF, nullptr),
                  kNoEmitter);
        C3DEngine& renderer = m_Screen.Engine();
        ASSERT_GE(renderer.BeginScene(), 0);
        m_Particules.Render();
        renderer.EndScene();
        const std::vector<uint32_t> frame = m_Screen.BackBuffer();

        int left = 1024, right = -1, top = 768, bottom = -1;
        uint64_t sum[3] = {};
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
            {
                const uint32_t p = frame[size_t(y) * 1024 + size_t(x)] & 0xFFFFFF;
                if (!p)
                    continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                sum[R] += p >> 16, sum[G] += (p >> 8) & 255, sum[B] += p & 255;
            }
        ASSERT_GE(right, 0) << "nothing drawn";
        const float h = shape.m_fSize / 2;
        EXPECT_GE(left, cx - h - 1);
        EXPECT_LE(right, cx + h);
        EXPECT_GE(top, cy - h - 1);
        EXPECT_LE(bottom, cy + h);
        // The smallest spark (the ring) spans three quarters of its cut.
        EXPECT_GE(right - left + 1, 0.7f * shape.m_fSize);
        EXPECT_GE(bottom - top + 1, 0.7f * shape.m_fSize);
        if (shape.m_dwCut == 0)
            continue;
        const int* tint = kTints[shape.m_dwCut - 1];
        const int strongest = int(std::max_element(sum, sum + 3) - sum);
        EXPECT_EQ(strongest, tint[0]);
        if (tint[1] != Any)
        {
            EXPECT_EQ(int(std::min_element(sum, sum + 3) - sum), tint[1]);
        }
    }
}
} // namespace
