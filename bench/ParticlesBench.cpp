// The game's particle system at work: 2,000 live moving stars of sizes 15 to 25 (the four sparks of the
// sample's star texture at the three small sizes), spread over the screen, each flying, falling, turning and
// twinkling through its life of 1 to 3 seconds, with the frame delta of one tick. The system is loaded from
// the sample data set's packer as the world's load step loads it (kind flags 0xE, the game's shape table,
// the built-in parameters), on a bare managed world whose renderer is the Direct3D 8.1 renderer on the
// software screen. Stars that finish are replaced between frames, outside the timing, so each frame steps
// exactly 2,000.
//
// BM_ParticlesUpdate: the step alone. Figure to reach: under 1 ms.
// BM_ParticlesFrame: a whole frame on one thread and on all: the step, then BeginScene, the reference
// frame's background (bench/ReferenceFrame.h), the stars, EndScene (which presents into memory). Figures to
// reach: under 33 ms on one thread (the game's frame of 1/30 s), under 16 ms on all threads.
#include "base/Text.h"
#include "bench/ReferenceFrame.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/dx81/3DEngineDX81.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/Packer.h"
#include "engine/core/ParamText.h"
#include "engine/core/Random.h"
#include "engine/core/ResourceLoading.h"
#include "game/interface/Particules.h"
#include "tests/support/BareManagedWorld.h"
#include "tests/support/ScreenQuad.h"
#include "tests/support/SoftwareScreen.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace reference_frame;
constexpr size_t kLiveStars = 2000;
constexpr uint32_t kTexturedFlags = 0x20C29;

// The system with its live emitters counted.
class CCountedParticules : public CParticules
{
  public:
    using CParticules::CParticules;
    size_t Live()
    {
        size_t count = 0;
        for (uintptr_t v = m_listEmitters.GetFirst(); v; v = m_listEmitters.GetNext())
            ++count;
        return count;
    }
};

class CParticleScene
{
  public:
    explicit CParticleScene(int threads) : m_Screen(kWidth, kHeight, threads)
    {
        SSharedInfos& si = m_Screen.Infos();
        const std::string packer = std::string(GRIM_SAMPLE_DATA_DIR) + "/Grimholt_full_Win32.pak";
        if (!std::filesystem::exists(packer))
        {
            m_Problem = "the sample data set is not built";
            return;
        }
        if (Failed(m_Screen.Load()))
        {
            m_Problem = "the renderer does not load";
            return;
        }
        // The world the objects reach their renderer and resource kind through, as the game's world.
        si.m_pWorld = &m_World;
        m_World.m_p3DEngine = &m_Screen.Engine();
        m_World.m_dwResourceWord = 0x2422;
        si.m_pGameParam = &m_GameParam;
        si.pfGetResPacker = PackerFindEntry;
        si.m_dFrameDelta = 1.0;
        RandomSeed(&si, 1);
        if (Failed(PackerOpen(&si.m_MainPacker, Utf8ToUtf16(packer).c_str())))
        {
            m_Problem = "the sample packer does not open";
            return;
        }

        m_pParticules = std::make_unique<CCountedParticules>(&si);
        m_pParticules->SetFlags(0xE);
        if (Failed(m_pParticules->Init(kGameParticleShapes, kParticleGroupCount)))
        {
            m_Problem = "the particles do not load from the sample packer";
            return;
        }

        C3DEngine* renderer = &m_Screen.Engine();
        const std::vector<uint8_t> pixels = PicturePixels(kWidth, kHeight, BackgroundTexel);
        C3DTexture* background = renderer->CreateTexture(0, 0x10);
        background->CreateFromPixels(kWidth, kHeight, 32, pixels.data(), nullptr);
        m_pBackground = MakeScreenQuad(renderer, kTexturedFlags, 0, 0, kWidth, kHeight);
        m_pBackground->SetTexture(background, 0);
        renderer->DeleteTexture(background); // the quad holds its own reference

        // Mixed ages, as a game that has been bursting for a while has them.
        for (int frame = 0; frame < 90; ++frame)
        {
            TopUp();
            m_pParticules->Update();
        }
        TopUp();
    }
    ~CParticleScene()
    {
        if (m_pParticules)
            m_pParticules->Unload();
        m_pParticules.reset();
        PackerClose(&m_Screen.Infos().m_MainPacker);
        m_Screen.Infos().m_pWorld = nullptr;
        m_World.m_p3DEngine = nullptr;
    }

    const char* Problem() const
    {
        return m_Problem;
    }
    // Replaces the stars that finished.
    void TopUp()
    {
        SSharedInfos* si = &m_Screen.Infos();
        for (size_t live = m_pParticules->Live(); live < kLiveStars; ++live)
        {
            const D3DVECTOR at = {RandomFloat(si) * kWidth, RandomFloat(si) * kHeight, 0.0f};
            const D3DVECTOR velocity = {RandomFloat(si) * 4 - 2, RandomFloat(si) * -4, 0.0f};
            const uint32_t group = 4 + RandomRange(si, 12); // sizes 15, 20 and 25, each of the four sparks
            m_pParticules->SpawnStarTarget(at, 1, group, 3, velocity, 0.1f, 1.0f + 2 * RandomFloat(si), 0xFFFFFFFF,
                                           nullptr);
        }
    }
    void Update()
    {
        m_pParticules->Update();
    }
    void Draw()
    {
        C3DEngine& renderer = m_Screen.Engine();
        if (renderer.BeginScene() < 0)
            return;
        m_pBackground->Render();
        m_pParticules->Render();
        renderer.EndScene();
    }

  private:
    CSoftwareScreen m_Screen;
    CBareManagedWorld m_World;
    const std::string m_GameText{BuiltinGameParamText()};
    CParamText m_GameParam{m_GameText.data(), static_cast<uint32_t>(m_GameText.size())};
    std::unique_ptr<CCountedParticules> m_pParticules;
    C3DObject* m_pBackground = nullptr;
    const char* m_Problem = nullptr;
};

// Runs frame on a scene of that many rasteriser threads once per iteration, replacing the stars that
// finished outside the timing.
template <class F> void RunFrames(benchmark::State& state, int threads, F frame)
{
    CParticleScene scene(threads);
    if (scene.Problem())
    {
        state.SkipWithError(scene.Problem());
        return;
    }
    for (auto _ : state)
    {
        frame(scene);
        state.PauseTiming();
        scene.TopUp();
        state.ResumeTiming();
    }
}

void BM_ParticlesUpdate(benchmark::State& state)
{
    RunFrames(state, 1, [](CParticleScene& scene) { scene.Update(); });
    state.SetItemsProcessed(int64_t(state.iterations() * kLiveStars));
}

void BM_ParticlesFrame(benchmark::State& state)
{
    RunFrames(state, int(state.range(0)), [](CParticleScene& scene) {
        scene.Update();
        scene.Draw();
    });
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(BM_ParticlesUpdate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ParticlesFrame)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(AllThreads())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
