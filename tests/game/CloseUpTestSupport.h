// What the close-up tests share: close-up bodies written field by field (the scene body, the common part,
// then the collecting or the item close-up's part), close-ups that load no model file, and the world of the
// hidden-object level tests with the test's close-ups in it.
#pragma once

#include "HoTestSupport.h"

#include "base/Text.h"
#include "game/TooltipFindAll.h"
#include "game/TooltipUseItems.h"

#include <optional>

namespace level_tests
{
struct SZoneFields
{
    uint16_t m_wObject = 0xFFFF;
    uint16_t m_wLevel = 0;
    uint16_t m_wLevelObject = 0;
};

// The five actions of a completion or a group in their file order: SetLevelState (level pairs), ShowObjects,
// HideObjects, DisableItems, EnableItems (object references); 2-byte entries each.
using SCloseUpActionFields = std::array<SActionEntries, 5>;

struct SUseZoneFields
{
    std::vector<uint32_t> m_Keys;
    uint16_t m_wUses = 1;
    int32_t m_nUseText = -1;
    uint16_t m_wUseSound = 0xFFFF;
    int32_t m_nWrongText = -1;
    uint16_t m_wWrongSound = 0xFFFF;
    int32_t m_nUsedUpText = -1;
};

struct SGroupFields
{
    std::vector<uint16_t> m_Zones;
    int32_t m_nText = -1;
    SCloseUpActionFields m_Actions;
    uint16_t m_wSound = 0xFFFF;
};

struct SCloseUpFields
{
    std::vector<SObjectFields> m_Objects;
    uint8_t m_bHidden = 0;
    uint32_t m_dwState = CLOSE_UP_CLOSED;
    float m_fPanelX = 0.0f;
    uint16_t m_wClickSound = 0xFFFF;
    std::vector<SZoneFields> m_Zones;
    std::optional<uint32_t> m_ZoneCount; // written instead of the real count
    // The collecting close-up's part: one text per zone, the completion.
    std::vector<int32_t> m_ZoneTexts;
    int32_t m_nCompletionText = -1;
    SCloseUpActionFields m_Completion;
    uint16_t m_wCompletionSound = 0xFFFF;
    // The item close-up's part: one record per zone, the groups.
    std::vector<SUseZoneFields> m_UseZones;
    std::vector<SGroupFields> m_Groups;
    std::optional<uint32_t> m_GroupCount;
};

inline void WriteCloseUpActions(SBytes& b, const SCloseUpActionFields& actions)
{
    for (const SActionEntries& a : actions)
        WriteAction(b, a, 2);
}

// The scene body and the part every close-up has.
inline SBytes CloseUpCommonBody(const SCloseUpFields& c)
{
    std::vector<uint16_t> order;
    for (size_t i = 0; i < c.m_Objects.size(); ++i)
        order.push_back(static_cast<uint16_t>(i));
    SBytes b;
    b.m_Bytes = SceneBody(1024.0f, 768.0f, 0, c.m_Objects, order);
    b.U8(c.m_bHidden).U32(c.m_dwState).F32(c.m_fPanelX);
    b.U32(c.m_ZoneCount.value_or(static_cast<uint32_t>(c.m_Zones.size()))).U16(c.m_wClickSound);
    for (const SZoneFields& z : c.m_Zones)
        b.U16(z.m_wObject).U16(z.m_wLevel).U16(z.m_wLevelObject);
    return b;
}

inline std::vector<uint8_t> FindAllBody(const SCloseUpFields& c)
{
    SBytes b = CloseUpCommonBody(c);
    for (size_t i = 0; i < c.m_Zones.size(); ++i)
        b.U32(static_cast<uint32_t>(i < c.m_ZoneTexts.size() ? c.m_ZoneTexts[i] : -1));
    b.U32(static_cast<uint32_t>(c.m_nCompletionText));
    WriteCloseUpActions(b, c.m_Completion);
    b.U16(c.m_wCompletionSound);
    return b.m_Bytes;
}

inline std::vector<uint8_t> UseItemsBody(const SCloseUpFields& c)
{
    SBytes b = CloseUpCommonBody(c);
    for (size_t i = 0; i < c.m_Zones.size(); ++i)
    {
        const SUseZoneFields z = i < c.m_UseZones.size() ? c.m_UseZones[i] : SUseZoneFields{};
        b.U16(static_cast<uint16_t>(z.m_Keys.size()));
        for (uint32_t key : z.m_Keys)
            b.U32(key);
        b.U16(z.m_wUses).U32(static_cast<uint32_t>(z.m_nUseText)).U16(z.m_wUseSound);
        b.U32(static_cast<uint32_t>(z.m_nWrongText)).U16(z.m_wWrongSound).U32(static_cast<uint32_t>(z.m_nUsedUpText));
    }
    b.U32(c.m_GroupCount.value_or(static_cast<uint32_t>(c.m_Groups.size())));
    for (const SGroupFields& g : c.m_Groups)
    {
        b.U16(static_cast<uint16_t>(g.m_Zones.size()));
        for (uint16_t z : g.m_Zones)
            b.U16(z);
        b.U32(static_cast<uint32_t>(g.m_nText));
        WriteCloseUpActions(b, g.m_Actions);
        b.U16(g.m_wSound);
    }
    return b.m_Bytes;
}

// A close-up whose models are not files: LoadObject notes the names asked for and succeeds unless told.
template <class TBase> class TTestCloseUp : public TBase
{
  public:
    using TBase::TBase;
    RESULT LoadObject(C3DObject*, const char16_t* name) override
    {
        m_Models.push_back(Utf16ToUtf8(name));
        return m_bModels ? eOK : eFAILED;
    }
    std::vector<std::string> m_Models;
    bool m_bModels = true;
};
using CTestFindAll = TTestCloseUp<CTooltipFindAll>;
using CTestUseItems = TTestCloseUp<CTooltipUseItems>;

// A close-up object: kind, flags, centre and radius.
inline SObjectFields CloseUpObject(uint32_t kind, uint32_t flags, float cx = 0.0f, float cy = 0.0f, float radius = 0)
{
    SObjectFields o = Object(kind, flags);
    o.m_vCentre[0] = cx;
    o.m_vCentre[1] = cy;
    o.m_fRadius = radius;
    return o;
}

// An item of level L, object o.
constexpr uint32_t Item(uint32_t level, uint32_t object)
{
    return level << 16 | object;
}

// The hidden-object level of the level tests as level 0 (a step with a collection list of its objects),
// and the test's close-ups in the world's array.
class CCloseUpTest : public CHoTest
{
  protected:
    void SetUp() override
    {
        CHoTest::SetUp();
        m_World.GameState()->m_fObjectFadeOutSpeed = 0.25f;
        WStrCopy(m_World.m_szApplicationName, u"Grimholt");
        SHoParamFields step;
        step.m_dwFirstListKind = 2;
        ASSERT_EQ(LoadHo(HoFields(m_LevelObjects, {step}), 2, 0), eOK);
        ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
        Journal().clear();
    }
    void TearDown() override
    {
        for (auto& [scene, own] : m_Recorded)
            std::swap(scene->m_pDisplayObject, own);
        for (CGroupRecorder* recorder : m_Recorders)
        {
            recorder->Release();
            delete recorder;
        }
        CHoTest::TearDown();
    }

    // Adds a close-up of the class made from body; the result of its Init and ReadRaw.
    template <class T> RESULT Add(const std::vector<uint8_t>& body, T** made = nullptr)
    {
        SSharedInfos* si = m_World.m_pSharedInfos;
        const uint32_t n = m_World.m_dwCloseUpCount;
        auto** closeUps = new CTooltip*[n + 1]();
        for (uint32_t i = 0; i < n; ++i)
            closeUps[i] = m_World.m_ppCloseUps[i];
        delete[] m_World.m_ppCloseUps;
        m_World.m_ppCloseUps = closeUps;
        T* closeUp = new T(si, static_cast<uint16_t>(n));
        closeUps[n] = closeUp;
        m_World.m_dwCloseUpCount = n + 1;
        if (made)
            *made = closeUp;
        if (Failed(closeUp->Init()))
            return eFAILED;
        CVectorStream stream(body);
        const RESULT result = closeUp->ReadRaw(&stream);
        if (Succeeded(result))
        {
            EXPECT_EQ(stream.Remaining(), 0u);
        }
        return result;
    }
    CTestFindAll* AddFindAll(const SCloseUpFields& c)
    {
        CTestFindAll* made = nullptr;
        EXPECT_EQ(Add(FindAllBody(c), &made), eOK);
        return made;
    }
    CTestUseItems* AddUseItems(const SCloseUpFields& c)
    {
        CTestUseItems* made = nullptr;
        EXPECT_EQ(Add(UseItemsBody(c), &made), eOK);
        return made;
    }
    // A press and a release at (x, y) as the world offers them: every close-up's closed click, then their
    // click; the result of the first that takes it, or eFAILED.
    RESULT Offer(float x, float y)
    {
        SSharedInfos* si = m_World.m_pSharedInfos;
        si->m_fMousePressX = si->m_fMouseX = x;
        si->m_fMousePressY = si->m_fMouseY = y;
        return m_World.ClickCloseUps(x, y);
    }
    // Frames of the close-ups' update at delta 1, as the playing state runs them; the last answers.
    int32_t Frames(CTooltip& closeUp, int count)
    {
        m_World.m_pSharedInfos->m_dFrameDelta = 1.0;
        int32_t busy = 0;
        for (int i = 0; i < count; ++i)
            busy = closeUp.UpdateCloseUp();
        return busy;
    }
    // The display object of scene replaced by one that notes what it draws.
    void Record(CScene& scene, uint32_t groups)
    {
        auto* recorder = new CGroupRecorder(m_World.m_pSharedInfos, 4);
        recorder->SetEngine(m_World.m_p3DEngine);
        recorder->SetFlags(kSceneObjectFlags, kSceneDisplayRenderFlags);
        ASSERT_EQ(recorder->Reset(), eOK);
        ASSERT_EQ(recorder->Create(groups, 4 * groups, 6 * groups), eOK);
        C3DObject* own = recorder;
        std::swap(scene.m_pDisplayObject, own);
        // The recorder takes over the matrix the close-up set up.
        recorder->SetMatrix(own->GetMatrix());
        m_Recorders.push_back(recorder);
        m_Recorded.emplace_back(&scene, own);
    }
    float TranslationX(const CScene& scene) const
    {
        return scene.m_pDisplayObject->GetMatrix()[12];
    }

    // Level 0's objects: three collection objects at (100, 100), (300, 100), (500, 100).
    std::vector<SObjectFields> m_LevelObjects = {HoObject(2, kShown, 100, 100, 100), HoObject(2, kShown, 101, 300, 100),
                                                 HoObject(2, kShown, 102, 500, 100)};
    std::vector<CGroupRecorder*> m_Recorders;
    std::vector<std::pair<CScene*, C3DObject*>> m_Recorded;
};
} // namespace level_tests
