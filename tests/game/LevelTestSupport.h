// What the level tests share: a level whose steps are common records only, the world of recording fakes
// with a star, and hand-made level bodies read into levels of that world.
#pragma once

#include "GameFakes.h"
#include "LevelBodyWriter.h"

#include "engine/3d/3DObject.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundsManager.h"
#include "game/Action.h"
#include "game/RandomSource.h"

#include <array>
#include <memory>

namespace level_tests
{
using namespace game_tests;

// A level of common step records; the star and the hint rules are the test's to choose.
class CTestLevel : public CLevel
{
  public:
    using CLevel::CLevel;
    RESULT AllocParams(uint32_t count) override
    {
        return MakeParams<SLevelParam>(count);
    }
    bool IsStarDisabled() override
    {
        return m_bStarDisabled;
    }
    bool IsTimedStarDisabled() override
    {
        return m_bTimedStarDisabled;
    }
    bool m_bStarDisabled = false;
    bool m_bTimedStarDisabled = false;
};

class CNotingStars : public CStars
{
  public:
    using CStars::CStars;
    void PlaySound() override
    {
        Note("stars PlaySound");
    }
};

class CNotingHint : public CFakeHint
{
  public:
    using CFakeHint::CFakeHint;
    void AddHints(uint32_t count) override
    {
        Note("hint AddHints " + std::to_string(count));
        m_wCount = static_cast<uint16_t>(m_wCount + count);
    }
    void SetEnabled(uint8_t enabled) override
    {
        Note("hint SetEnabled " + std::to_string(enabled));
    }
};

class CNotingTimer : public CFakeTimer
{
  public:
    using CFakeTimer::CFakeTimer;
    void AddSeconds(uint32_t seconds) override
    {
        Note("timer AddSeconds " + std::to_string(seconds));
    }
    void Hide() override
    {
        Note("timer Hide");
    }
};

class CNotingCloseUp : public CFakeCloseUp
{
  public:
    using CFakeCloseUp::CFakeCloseUp;
    bool CheckAllFound() override
    {
        Note("closeup " + std::to_string(m_wSceneNumber) + " CheckAllFound");
        return false;
    }
    int32_t StartObject(uint32_t level, uint32_t object, uint8_t animate) override
    {
        Note("closeup " + std::to_string(m_wSceneNumber) + " StartObject " + std::to_string(level) + " " +
             std::to_string(object) + " " + std::to_string(animate));
        return -1;
    }
};

// A sound of the list that notes what it is asked ("sound 3 Play") and loads without a file.
class CNotingSound : public CSound
{
  public:
    CNotingSound(SSharedInfos* si, uint32_t index) : CSound(si, 0, 0), m_dwIndex(index)
    {
    }
    RESULT Init() override
    {
        return eOK;
    }
    RESULT Release() override
    {
        return eOK;
    }
    void Play() override
    {
        Note("sound " + std::to_string(m_dwIndex) + " Play");
    }
    void Stop() override
    {
        Note("sound " + std::to_string(m_dwIndex) + " Stop");
    }
    void Pause() override
    {
    }
    float GetRate() override
    {
        return 1.0f;
    }
    void SetRate(float) override
    {
    }
    float GetPan() override
    {
        return 0.0f;
    }
    void SetPan(float) override
    {
    }
    float GetVolume() override
    {
        return 1.0f;
    }
    void SetVolume(float) override
    {
    }
    bool GetLoop() override
    {
        return m_bLoop;
    }
    void SetLoop(bool loop) override
    {
        m_bLoop = loop;
    }
    bool IsPlaying() override
    {
        return m_bPlaying;
    }
    void SetPlayPosition(uint32_t) override
    {
    }
    void Rewind() override
    {
    }
    void SetPosition3D(float, float, float) override
    {
    }
    void SetVelocity3D(float, float, float) override
    {
    }
    RESULT LoadFromFile(const char16_t*, bool) override
    {
        Note("sound " + std::to_string(m_dwIndex) + " load loop " + std::to_string(m_bLoop));
        return eOK;
    }
    uint32_t m_dwIndex;
    bool m_bLoop = false;
    bool m_bPlaying = false;
};

// An audio module that makes no sound of its own: the level tests give the sounds manager theirs.
class CSilentAudio : public CAudioEngine
{
  public:
    using CAudioEngine::CAudioEngine;
    CSound* CreateSound(uint32_t, uint32_t) override
    {
        return nullptr;
    }
    RESULT DeleteSound(CSound*) override
    {
        return eOK;
    }
};

// Triangles of box (x0, y0, x1, y1) for each object, group i the object's box, as the groups of object.
inline void BoxGroups(C3DObject* c, const std::vector<std::array<float, 4>>& boxes)
{
    const auto groups = static_cast<uint32_t>(boxes.size());
    ASSERT_EQ(c->Create(groups, groups * 6, groups * 6), eOK);
    c->Lock();
    for (uint32_t g = 0; g < groups; ++g)
    {
        const auto [x0, y0, x1, y1] = boxes[g];
        const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
        for (uint32_t k = 0; k < 6; ++k)
        {
            c->SetVertex(g * 6 + k, corners[k][0], corners[k][1], 0.0f, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
            c->SetIndex(g * 6 + k, k);
        }
        c->SetPrimitiveGroup(g, int32_t(g * 6), 6, int32_t(g * 6), 6, 2, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, -1);
    }
    c->Unlock(0);
}

// The boxes as collision groups of scene.
inline void BoxCollision(CScene& scene, const std::vector<std::array<float, 4>>& boxes)
{
    BoxGroups(scene.m_pCollisionObject, boxes);
}

// The world of recording fakes with a star of half width 10 (reach 14.14), a noting hint and timer, and
// the levels and close-ups a test makes.
class CLevelTest : public CStateTest
{
  protected:
    void SetUp() override
    {
        CStateTest::SetUp();
        SSharedInfos* si = m_World.m_pSharedInfos;
        delete m_World.m_pHint;
        m_World.m_pHint = m_pHint = m_pNotingHint = new CNotingHint(si);
        delete m_World.m_pTimer;
        m_World.m_pTimer = m_pTimer = m_pNotingTimer = new CNotingTimer(si);
        m_World.m_pStars = m_pStars = new CNotingStars(si);
        m_pStars->m_fHalfWidth = 10.0f;
        m_pStars->m_fReach = 14.142136f;
        SGameState* gs = m_World.GameState();
        gs->m_dwMode = GAME_MODE_NORMAL;
        gs->m_fMaxZoomRatio = 1.5f;
        gs->m_fBackgroundTextureWidth = 1024.0f;
        gs->m_fBackgroundTextureHeight = 768.0f;
        C3DMath* math = si->m_p3DMath;
        math->MatrixIdentity(gs->m_matLevelView);
        math->MatrixIdentity(gs->m_matOverlayView);
        m_World.m_fZoom = 1.0f;
        Journal().clear();
    }
    void TearDown() override
    {
        if (m_pSounds)
        {
            m_World.m_pSoundsManager = m_pKeptSounds;
            m_World.m_pAudioEngine = nullptr;
            m_pSounds.reset();
            m_pAudio.reset();
        }
        game_test::SetRandomSource(nullptr);
        delete m_World.m_pStars;
        m_World.m_pStars = nullptr;
        CStateTest::TearDown();
    }

    // count empty levels (not read) and closeUps close-ups, level 0 current.
    void MakeScenes(uint32_t count, uint32_t closeUps = 0)
    {
        ReleaseScenes();
        SSharedInfos* si = m_World.m_pSharedInfos;
        m_World.m_ppLevels = new CLevel*[count]();
        m_World.m_dwLevelCount = count;
        for (uint32_t i = 0; i < count; ++i)
        {
            auto* level = new CTestLevel(si, static_cast<uint16_t>(i));
            m_World.m_ppLevels[i] = level;
            EXPECT_EQ(level->Init(), eOK);
        }
        m_World.m_nCurrentLevel = 0;
        m_World.m_ppCloseUps = new CTooltip*[closeUps ? closeUps : 1]();
        m_World.m_dwCloseUpCount = closeUps;
        for (uint32_t i = 0; i < closeUps; ++i)
            m_World.m_ppCloseUps[i] = new CNotingCloseUp(si, static_cast<uint16_t>(i));
        Journal().clear();
    }
    // The scenes of an earlier MakeScenes, as the world releases them.
    void ReleaseScenes()
    {
        for (uint32_t i = 0; m_World.m_ppLevels && i < m_World.m_dwLevelCount; ++i)
            if (CLevel* level = m_World.m_ppLevels[i])
            {
                level->Unload();
                level->Free();
                delete level;
            }
        delete[] m_World.m_ppLevels;
        m_World.m_ppLevels = nullptr;
        m_World.m_dwLevelCount = 0;
        for (uint32_t i = 0; m_World.m_ppCloseUps && i < m_World.m_dwCloseUpCount; ++i)
            delete m_World.m_ppCloseUps[i];
        delete[] m_World.m_ppCloseUps;
        m_World.m_ppCloseUps = nullptr;
        m_World.m_dwCloseUpCount = 0;
    }
    CTestLevel& Level(uint32_t i = 0)
    {
        return *static_cast<CTestLevel*>(m_World.m_ppLevels[i]);
    }
    // Level i reads body; the result of its ReadRaw.
    RESULT Read(const std::vector<uint8_t>& body, uint32_t i = 0)
    {
        CVectorStream stream(body);
        return Level(i).ReadRaw(&stream);
    }
    // A close-up reads a scene body of objects (the scene's part of its raw body).
    RESULT ReadCloseUp(uint32_t i, const std::vector<SObjectFields>& objects)
    {
        std::vector<uint16_t> order(objects.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = static_cast<uint16_t>(k);
        CVectorStream stream(SceneBody(100.0f, 100.0f, 0, objects, order));
        return m_World.m_ppCloseUps[i]->CScene::ReadRaw(&stream);
    }
    // The journal lines that begin with prefix.
    std::vector<std::string> Noted(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : Journal())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    // Draws from these values in turn.
    void Script(std::vector<uint32_t> values)
    {
        m_pRandom = std::make_unique<game_test::CScriptedRandomSource>(std::move(values));
        game_test::SetRandomSource(m_pRandom.get());
    }

    // No game is loaded: the end of the game then writes no saved game.
    void NoGameLoaded()
    {
        m_World.GameState()->m_dwMode = GAME_MODE_NONE;
    }
    // An audio module and a sounds manager of count noting sounds, all loaded and not asked for.
    void WithSounds(uint16_t count)
    {
        SSharedInfos* si = m_World.m_pSharedInfos;
        m_pAudio = std::make_unique<CSilentAudio>(si);
        m_World.m_pAudioEngine = m_pAudio.get();
        m_pSounds = std::make_unique<CSoundsManager>(si);
        m_pKeptSounds = m_World.m_pSoundsManager;
        m_World.m_pSoundsManager = m_pSounds.get();
        m_pSounds->m_pSounds = new SSoundEntry[count]();
        m_pSounds->m_pNames = new char16_t[2u * count]();
        m_pSounds->m_pNameOffsets = new uint16_t[count]();
        m_pSounds->m_nSounds = count;
        for (uint16_t i = 0; i < count; ++i)
        {
            m_Sounds.push_back(std::make_unique<CNotingSound>(si, i));
            m_pSounds->m_pSounds[i] = SSoundEntry{m_Sounds.back().get(), SOUND_NOT_ASKED};
            m_pSounds->m_pNames[2u * i] = u'a';
            m_pSounds->m_pNameOffsets[i] = static_cast<uint16_t>(2u * i);
        }
    }
    uint32_t SoundState(uint32_t i) const
    {
        return m_pSounds->m_pSounds[i].m_dwState;
    }

    std::unique_ptr<CSilentAudio> m_pAudio;
    std::unique_ptr<CSoundsManager> m_pSounds;
    std::vector<std::unique_ptr<CNotingSound>> m_Sounds;
    CSoundsManager* m_pKeptSounds = nullptr;
    CNotingHint* m_pNotingHint = nullptr;
    CNotingTimer* m_pNotingTimer = nullptr;
    CNotingStars* m_pStars = nullptr;
    std::unique_ptr<game_test::CScriptedRandomSource> m_pRandom;
};

// A body of one level: objects and steps as given, no doors.
inline SLevelFields Fields(std::vector<SParamFields> params, std::vector<SObjectFields> objects = {})
{
    SLevelFields l;
    l.m_Params = std::move(params);
    l.m_Objects = std::move(objects);
    return l;
}
} // namespace level_tests
