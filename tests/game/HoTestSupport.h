// What the hidden-object level tests share: the world of recording fakes of the level tests with particles,
// close-ups and sounds that note what the level asks of them, a hidden-object level read from a hand-made
// body as level 0, and the objects' shapes in its collision and display models.
#pragma once

#include "HoBodyWriter.h"
#include "LevelTestSupport.h"

#include "engine/3d/3DObjectMemory.h"
#include "engine/3d/3DTexture.h"
#include "game/LevelHiddenObjects.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace level_tests
{
inline std::string Point(const D3DVECTOR& p)
{
    return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
}

// Particles that note each effect and hand out emitter ids from 1.
class CNotingParticules : public CFakeParticules
{
  public:
    using CFakeParticules::CFakeParticules;
    EmitterId SpawnPulse(const D3DVECTOR& at, uint32_t, uint32_t group, uint32_t, float, uint8_t randomStart, uint32_t,
                         const float*) override
    {
        Note("pulse " + std::to_string(m_dwNext) + " shape " + std::to_string(group) + " start " +
             std::to_string(randomStart) + " at " + Point(at));
        return m_dwNext++;
    }
    RESULT DestroyEmitter(EmitterId emitter) override
    {
        Note("destroy " + std::to_string(emitter));
        return eOK;
    }
    RESULT ExplosionUp(const D3DVECTOR& at, uint32_t, uint32_t group, uint32_t, float, uint32_t, const float*) override
    {
        Note("burst shape " + std::to_string(group) + " at " + Point(at));
        return eOK;
    }
    RESULT AddTrail(const D3DVECTOR& start, const D3DVECTOR& target, uint32_t, uint32_t group, uint32_t, float,
                    uint32_t, const float*) override
    {
        Note("trail shape " + std::to_string(group) + " from " + Point(start) + " to " + Point(target));
        return eOK;
    }
    void Clear() override
    {
        Note("particules Clear");
    }
    EmitterId m_dwNext = 1;
};

// A hint that notes where it points.
class CPointingHint : public CNotingHint
{
  public:
    using CNotingHint::CNotingHint;
    void ShowAt(const float* target, float, float, uint8_t) override
    {
        Note("hint ShowAt " + std::to_string(static_cast<int>(target[0])) + "," +
             std::to_string(static_cast<int>(target[1])) + "," + std::to_string(static_cast<int>(target[2])));
    }
};

// An item close-up (0x2002) whose answers the test sets.
class CItemCloseUp : public CNotingCloseUp
{
  public:
    CItemCloseUp(SSharedInfos* si, uint16_t number) : CNotingCloseUp(si, number)
    {
        m_dwKind = SCENE_KIND_CLOSE_UP_USE_ITEMS;
    }
    bool Open(int32_t item) override
    {
        Note("closeup " + std::to_string(m_wSceneNumber) + " Open " + std::to_string(item));
        return m_bOpens;
    }
    int32_t StartObject(uint32_t level, uint32_t object, uint8_t animate) override
    {
        CNotingCloseUp::StartObject(level, object, animate);
        return m_nZone;
    }
    bool m_bOpens = true;
    int32_t m_nZone = -1;
};

// A display object that notes each group drawn with its colour and the translation it is drawn at.
class CGroupRecorder : public C3DObjectMemory
{
  public:
    using C3DObjectMemory::C3DObjectMemory;
    void RenderGroup(uint32_t group) override
    {
        const float* m = GetMatrix();
        char text[64];
        std::snprintf(text, sizeof text, "group %u %08X at %d,%d", group, GetColor(), static_cast<int>(m[12]),
                      static_cast<int>(m[13]));
        Note(text);
    }
};

// A screen rectangle an object's collision shape covers, with the texture coordinates of its corners.
struct SShape
{
    float x0, y0, x1, y1;
    float u0 = 0.0f, v0 = 1.0f, u1 = 1.0f, v1 = 0.0f; // at (x0, y0) and (x1, y1)
};

inline SObjectFields HoObject(uint32_t kind, uint32_t flags, uint32_t key, float cx = 0.0f, float cy = 0.0f)
{
    SObjectFields o = Object(kind, flags, key);
    o.m_vCentre[0] = o.m_vTarget[0] = cx;
    o.m_vCentre[1] = o.m_vTarget[1] = cy;
    return o;
}

constexpr uint32_t kShown = SCENE_OBJECT_VISIBLE | SCENE_OBJECT_ACTIVE;

// One step of the given hidden-object part with a default common record.
inline SHoLevelFields HoFields(std::vector<SObjectFields> objects, std::vector<SHoParamFields> steps)
{
    SHoLevelFields l;
    l.m_Level.m_Objects = std::move(objects);
    l.m_Level.m_Params.resize(steps.size());
    l.m_Ho = std::move(steps);
    return l;
}

class CHoTest : public CLevelTest
{
  protected:
    void SetUp() override
    {
        CLevelTest::SetUp();
        SSharedInfos* si = m_World.m_pSharedInfos;
        delete m_World.m_pParticules;
        m_World.m_pParticules = m_pParticules = m_pNotingParticules = new CNotingParticules(si);
        delete m_World.m_pHint;
        m_World.m_pHint = m_pHint = m_pNotingHint = new CPointingHint(si);
        m_World.GameState()->m_fObjectFadeOutSpeed = 0.5f;
        m_pToolbar->m_fMenubarWidth = 0.0f;
        // A strip wide enough for every entry the tests list (their texts have no font to measure them).
        m_pToolbar->m_fStripWidth = 1.0e6f;
    }
    // levels levels, level 0 the hidden-object level read from body (its ReadRaw's result); closeUps item
    // close-ups.
    RESULT LoadHo(const std::vector<uint8_t>& body, uint32_t levels = 1, uint32_t closeUps = 0)
    {
        MakeScenes(levels, 0);
        SSharedInfos* si = m_World.m_pSharedInfos;
        CLevel* old = m_World.m_ppLevels[0];
        old->Free();
        delete old;
        m_pHo = new CLevelHiddenObjects(si, 0);
        m_World.m_ppLevels[0] = m_pHo;
        EXPECT_EQ(m_pHo->Init(), eOK);
        // No star places: the tests' scripted draws are the level's own.
        m_pHo->m_Stars.clear();
        delete[] m_World.m_ppCloseUps;
        m_World.m_ppCloseUps = new CTooltip*[closeUps ? closeUps : 1]();
        m_World.m_dwCloseUpCount = closeUps;
        for (uint32_t i = 0; i < closeUps; ++i)
            m_World.m_ppCloseUps[i] = new CItemCloseUp(si, static_cast<uint16_t>(i));
        CVectorStream stream(body);
        return m_pHo->ReadRaw(&stream);
    }
    RESULT LoadHo(const SHoLevelFields& fields, uint32_t levels = 1, uint32_t closeUps = 0)
    {
        return LoadHo(HoBody(fields), levels, closeUps);
    }
    CItemCloseUp& CloseUp(uint32_t i)
    {
        return *static_cast<CItemCloseUp*>(m_World.m_ppCloseUps[i]);
    }

    // The objects' shapes: collision group i covers shapes[i]; the display object gets a group per object,
    // and textures[i] (width, height; 0 none) in stage 0.
    void Shapes(const std::vector<SShape>& shapes, const std::vector<std::pair<uint16_t, uint16_t>>& textures = {})
    {
        SceneShapes(*m_pHo, shapes, textures);
    }
    // The same for any scene of the world.
    void SceneShapes(CScene& scene, const std::vector<SShape>& shapes,
                     const std::vector<std::pair<uint16_t, uint16_t>>& textures = {})
    {
        const uint32_t n = static_cast<uint32_t>(shapes.size());
        for (C3DObject* object : {scene.m_pCollisionObject, scene.m_pDisplayObject})
        {
            ASSERT_EQ(object->Create(n, 4 * n, 6 * n), eOK);
            object->Lock();
            for (uint32_t g = 0; g < n; ++g)
            {
                const SShape& s = shapes[g];
                object->SetVertex(4 * g + 0, s.x0, s.y0, 0, 0xFFFFFFFF, s.u0, s.v0, 0, 0, 0, 0);
                object->SetVertex(4 * g + 1, s.x1, s.y0, 0, 0xFFFFFFFF, s.u1, s.v0, 0, 0, 0, 0);
                object->SetVertex(4 * g + 2, s.x0, s.y1, 0, 0xFFFFFFFF, s.u0, s.v1, 0, 0, 0, 0);
                object->SetVertex(4 * g + 3, s.x1, s.y1, 0, 0xFFFFFFFF, s.u1, s.v1, 0, 0, 0, 0);
                const uint32_t quad[6] = {0, 1, 2, 2, 1, 3};
                for (uint32_t k = 0; k < 6; ++k)
                    object->SetIndex(6 * g + k, quad[k]);
                object->SetPrimitiveGroup(g, int32_t(4 * g), 4, int32_t(6 * g), 6, 2, PRIMITIVE_TRIANGLE_LIST,
                                          CULL_NONE, -1);
            }
            object->Unlock(0);
        }
        C3DEngine* engine = m_World.m_p3DEngine;
        for (uint32_t g = 0; g < textures.size(); ++g)
        {
            if (textures[g].first == 0)
                continue;
            C3DTexture* texture = engine->CreateTexture(0, 82);
            ASSERT_NE(texture, nullptr);
            const uint16_t w = textures[g].first, h = textures[g].second;
            std::vector<uint8_t> pixels(size_t(w) * h * 4, 0xFF);
            ASSERT_EQ(texture->CreateFromPixels(w, h, 32, pixels.data(), u"mask"), eOK);
            ASSERT_EQ(scene.m_pDisplayObject->SetGroupTexture(texture, g, 0), eOK);
            engine->DeleteTexture(texture);
        }
    }
    // A press at (px, py) released at (x, y), offered to the level after a frame has placed the toolbar's
    // entries.
    RESULT Click(float px, float py, float x, float y)
    {
        ToolbarFrame(0.0);
        SSharedInfos* si = m_World.m_pSharedInfos;
        si->m_fMousePressX = px;
        si->m_fMousePressY = py;
        si->m_fMouseX = x;
        si->m_fMouseY = y;
        return m_pHo->OnClick(x, y);
    }
    RESULT Click(float x, float y)
    {
        return Click(x, y, x, y);
    }
    uint32_t Flags(uint32_t i) const
    {
        return m_pHo->m_pObjects[i].m_dwFlags;
    }
    bool Found(uint32_t i) const
    {
        return (Flags(i) & SCENE_OBJECT_WAITING) != 0;
    }
    // Copies of the toolbar's entries, in order.
    std::vector<SToolbarEntry> Entries() const
    {
        std::vector<SToolbarEntry> out;
        for (const SToolbarEntry* e = m_pToolbar->FirstEntry(); e; e = m_pToolbar->NextEntry())
            out.push_back(*e);
        return out;
    }
    // The toolbar's entries as "key x count" in order.
    std::vector<std::string> Strip() const
    {
        std::vector<std::string> out;
        for (const SToolbarEntry& e : Entries())
            out.push_back(std::to_string(e.m_dwKey) + "x" + std::to_string(e.m_dwCount));
        return out;
    }
    // The toolbar's part of a frame of play: its entries placed on the strip and animated by delta.
    void ToolbarFrame(double delta)
    {
        m_World.m_pSharedInfos->m_dFrameDelta = delta;
        m_pToolbar->CToolbar::Update();
    }
    // Frames of the toolbar and of IsBusy as the playing state runs them, until neither the level nor the
    // toolbar is busy (at most limit): the found entries gone, the new ones faded in.
    void Settle(int limit = 200)
    {
        for (int i = 0; i < limit; ++i)
        {
            ToolbarFrame(1.0);
            if (m_pHo->IsBusy() != 3 && !m_pToolbar->m_bBusy)
                break;
        }
    }
    // The same frames until the level alone is not busy.
    void SettleLevel(int limit = 200)
    {
        for (int i = 0; i < limit; ++i)
        {
            ToolbarFrame(1.0);
            if (m_pHo->IsBusy() != 3)
                break;
        }
    }

    CLevelHiddenObjects* m_pHo = nullptr;
    CNotingParticules* m_pNotingParticules = nullptr;
};
} // namespace level_tests
