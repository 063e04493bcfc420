// What the particle tests run on: a bare managed world reading its resources from the packer, the fake
// renderer as its renderer, a packer lookup that finds every name but the ones a test hides (and notes each
// name asked for), the built-in game parameters or a text of the test's, a scripted random source and an
// injected frame delta. The systems are reached through subclasses that open their lists.
#pragma once

#include "tests/support/BareManagedWorld.h"
#include "tests/support/Fake3DEngine.h"

#include "base/Text.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/ParamText.h"
#include "engine/core/ResourceLoading.h"
#include "game/RandomSource.h"
#include "game/interface/Particle.h"
#include "game/interface/Particules.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace particle_tests
{
// The packer names asked for, and the ones that are not there.
inline std::vector<std::u16string>& Lookups()
{
    static std::vector<std::u16string> lookups;
    return lookups;
}
inline std::set<std::u16string>& Hidden()
{
    static std::set<std::u16string> hidden;
    return hidden;
}
inline RESULT FindInPacker(const char16_t* name, SPackerFile* packer)
{
    Lookups().emplace_back(name);
    if (Hidden().count(name))
        return eFAILED;
    WStrCopy(packer->m_szName, name);
    return eOK;
}

constexpr const char16_t* kStarTexture = u"textures/particule.4x4.png";
constexpr const char16_t* kPulseTexture = u"textures/pulse.4x4.png";

// The emitter list opened up, in list order.
template <class TSystem> class TOpen : public TSystem
{
  public:
    using TSystem::FindEmitter;
    using TSystem::m_dwNextEmitterId;
    using TSystem::TSystem;
    std::vector<CParticle*> Emitters()
    {
        std::vector<CParticle*> out;
        for (uintptr_t v = this->m_listEmitters.GetFirst(); v; v = this->m_listEmitters.GetNext())
            out.push_back(reinterpret_cast<CParticle*>(v));
        return out;
    }
    template <class T> T* Find(EmitterId id)
    {
        return static_cast<T*>(FindEmitter(id));
    }
};
using COpenSystem = TOpen<CParticleSystem>;

class COpenParticules : public TOpen<CParticules>
{
  public:
    using TOpen::TOpen;
    // The burst settings as Init read them.
    std::vector<float> Settings() const
    {
        return {float(m_nUpMinCount), float(m_nUpMaxCount), m_fUpMinGravity,          m_fUpMaxGravity,
                m_fUpMinSpeed,        m_fUpMaxSpeed,        float(m_nAroundMinCount), float(m_nAroundMaxCount),
                m_fAroundMinSpeed,    m_fAroundMaxSpeed};
    }
};

// A 32-bit random value whose [0, 1) scaling is r (r = k / 2^24 exactly).
inline uint32_t R(double r)
{
    return uint32_t(r * 16777216.0) << 8;
}

class CParticleTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SSharedInfos* si = Infos();
        si->m_p3DMath = &m_Math;
        si->m_wVirtualWidth = si->m_wRealWidth = 1024;
        si->m_wVirtualHeight = si->m_wRealHeight = 768;
        si->m_fViewNear = 1.0f;
        si->m_fViewFar = 20000.0f;
        si->m_fScreenNear = -1000.0f;
        si->m_fScreenFar = 1000.0f;
        si->m_fFov = 45.0f;
        si->m_dwOrientation = 1;
        si->m_dFrameDelta = 1.0;
        si->pfGetResPacker = FindInPacker;
        m_World.m_dwResourceWord = RES__PACKER << 12;
        m_pEngine = new CFake3DEngine(si);
        ASSERT_EQ(m_pEngine->Load(nullptr), eOK);
        m_pEngine->m_KnownPictures = {kStarTexture, kPulseTexture, u"firework.png"};
        m_World.m_p3DEngine = m_pEngine;
        SetGameParameters(std::string(BuiltinGameParamText()));
        Lookups().clear();
        Hidden().clear();
        game_test::SetRandomSource(&m_Random);
    }
    void TearDown() override
    {
        game_test::SetRandomSource(nullptr);
        m_pEngine->Unload();
        delete m_pEngine;
        m_World.m_p3DEngine = nullptr;
    }

    SSharedInfos* Infos() const
    {
        return m_World.m_pSharedInfos;
    }
    void SetGameParameters(const std::string& text)
    {
        m_GameText = text;
        m_pGameParam = std::make_unique<CParamText>(m_GameText.data(), static_cast<uint32_t>(m_GameText.size()));
        Infos()->m_pGameParam = m_pGameParam.get();
    }
    // The random values every draw takes from now on, in order, starting over after the last.
    void Script(std::vector<uint32_t> values)
    {
        m_Random = game_test::CScriptedRandomSource(std::move(values));
    }
    size_t Draws() const
    {
        return m_Random.Draws();
    }
    void SetDelta(double ticks)
    {
        Infos()->m_dFrameDelta = ticks;
    }
    // The draws the system's sprite object made since the last call.
    static std::vector<SMemoryDraw> TakeDraws(CParticleSystem& system)
    {
        auto* mesh = AsMemory(system.GetSprite());
        std::vector<SMemoryDraw> draws = mesh->GetDraws();
        mesh->ClearDraws();
        return draws;
    }

    CBareManagedWorld m_World;
    C3DMath m_Math;
    CFake3DEngine* m_pEngine = nullptr;
    std::string m_GameText;
    std::unique_ptr<CParamText> m_pGameParam;
    game_test::CScriptedRandomSource m_Random{{0}};
};
} // namespace particle_tests
