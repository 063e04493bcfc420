// The close-ups on hand-made bodies in the world of the hidden-object level tests: reading field by field
// and refusing every short or inconsistent body, the slide and its timing, one open close-up at a time,
// hidden close-ups, the tab, items used on zones across item close-ups, groups, the collecting close-up's
// completion, sounds, the hint, drawing and the saved state.
#include "CloseUpTestSupport.h"

#include "engine/core/GameState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace level_tests;

constexpr uint32_t kWaiting = SCENE_OBJECT_WAITING;

// Particles whose trail list is full or empty as the test says.
class CFlyingParticules : public CNotingParticules
{
  public:
    using CNotingParticules::CNotingParticules;
    uint32_t IsTrailListEmpty() override
    {
        return m_bFlying ? 0 : 1;
    }
    bool m_bFlying = false;
};

// An item close-up: its tab (object 0, at 0..20 x 40..60), zone A (object 1) that takes level object 1 of
// level 0, zone B (object 2) that takes nothing, and a lid (object 3, hidden) its group shows. It slides in
// by 200 scene units.
SCloseUpFields ChestFields()
{
    SCloseUpFields c;
    c.m_Objects = {CloseUpObject(kCloseUpKindTab, kShown, 10, 50), CloseUpObject(kCloseUpKindZone, kShown, -125, 75, 9),
                   CloseUpObject(kCloseUpKindZone, kShown, -65, 75), CloseUpObject(7, 0)};
    c.m_fPanelX = 200.0f;
    c.m_wClickSound = 1;
    c.m_Zones = {{1, 0xFFFF, 0xFFFF}, {2, 0xFFFF, 0xFFFF}};
    SUseZoneFields a;
    a.m_Keys = {Item(0, 1)};
    a.m_wUses = 1;
    a.m_nUseText = 40;
    a.m_wUseSound = 2;
    a.m_nUsedUpText = 41;
    SUseZoneFields b;
    b.m_nWrongText = 50;
    b.m_wWrongSound = 3;
    c.m_UseZones = {a, b};
    SGroupFields g;
    g.m_Zones = {0};
    g.m_nText = 60;
    g.m_Actions[CLOSE_UP_SHOW_OBJECTS] = {0x8000u | 3}; // close-up 0, object 3: numbered as it is added first
    g.m_wSound = 4;
    c.m_Groups = {g};
    return c;
}

const std::vector<SShape> kChestShapes = {SShape{0, 40, 20, 60}, SShape{-150, 50, -100, 100}, SShape{-90, 50, -40, 100},
                                          SShape{-200, 0, -180, 20}};

// A collecting close-up: its tab (object 0), three zones for level 0's objects 0 and 1 and, without an
// object, for object 2; object 3 is what its completion shows.
SCloseUpFields JewelBoxFields()
{
    SCloseUpFields c;
    c.m_Objects = {CloseUpObject(kCloseUpKindTab, kShown), CloseUpObject(kCloseUpKindZone, 0, -150, 20),
                   CloseUpObject(kCloseUpKindZone, 0, -90, 20), CloseUpObject(7, 0)};
    c.m_fPanelX = 160.0f;
    c.m_wClickSound = 1;
    c.m_Zones = {{1, 0, 0}, {2, 0, 1}, {0xFFFF, 0, 2}};
    c.m_ZoneTexts = {70, -1, 71};
    c.m_nCompletionText = 72;
    c.m_Completion[CLOSE_UP_SET_LEVEL_STATE] = {0x0101}; // level 1, step 1
    c.m_Completion[CLOSE_UP_SHOW_OBJECTS] = {0x8000u | 3};
    c.m_wCompletionSound = 5;
    return c;
}

const std::vector<SShape> kJewelBoxShapes = {SShape{0, 0, 20, 20}, SShape{-160, 10, -140, 30},
                                             SShape{-100, 10, -80, 30}, SShape{-40, 10, -20, 30}};

class CTooltipTest : public CCloseUpTest
{
  protected:
    void SetUp() override
    {
        CCloseUpTest::SetUp();
        // The level's three objects in a row, each linked to close-up 1 (1-based) once the test adds it.
        Shapes({SShape{80, 80, 120, 120}, SShape{280, 80, 320, 120}, SShape{480, 80, 520, 120}});
        SSharedInfos* si = m_World.m_pSharedInfos;
        delete m_World.m_pParticules;
        m_World.m_pParticules = m_pParticules = m_pNotingParticules = m_pFlying = new CFlyingParticules(si);
        WithSounds(8);
        Journal().clear();
    }
    CTestUseItems* Chest()
    {
        CTestUseItems* chest = AddUseItems(ChestFields());
        SceneShapes(*chest, kChestShapes);
        return chest;
    }
    CTestFindAll* JewelBox()
    {
        CTestFindAll* box = AddFindAll(JewelBoxFields());
        SceneShapes(*box, kJewelBoxShapes);
        return box;
    }
    // The level's object 1 clicked: its close-up takes it as the selected item.
    void PickUpItem(uint32_t object = 1)
    {
        m_pHo->m_pObjects[object].m_wCloseUpLink = 1;
        EXPECT_EQ(Click(300, 100), eOK);
    }

    CFlyingParticules* m_pFlying = nullptr;
};

// ---- Reading ----

TEST_F(CTooltipTest, AnItemCloseUpReadsItsBodyFieldByFieldAndLoadsBothModelsAtOnce)
{
    SCloseUpFields c = ChestFields();
    c.m_bHidden = 1;
    c.m_dwState = CLOSE_UP_OPEN;
    c.m_UseZones[0].m_Keys = {Item(0, 1), Item(1, 7)};
    c.m_Groups.push_back(SGroupFields{{1, 0}, -1, {}, 0xFFFF});
    CTestUseItems* chest = AddUseItems(c);
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->m_dwKind, SCENE_KIND_CLOSE_UP_USE_ITEMS);
    EXPECT_EQ(chest->m_bHidden, 1);
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_OPEN));
    EXPECT_EQ(chest->m_fPanelX, 200.0f);
    EXPECT_EQ(chest->GetSoundRecord()->m_wClickSound, 1);
    ASSERT_EQ(chest->GetZoneCount(), 2u);
    const SUseItemsZone& a = chest->m_Zones[0];
    EXPECT_EQ(a.m_wObject, 1);
    EXPECT_EQ(a.m_Keys, (std::vector<uint32_t>{Item(0, 1), Item(1, 7)}));
    EXPECT_EQ(a.m_wUses, 1);
    EXPECT_EQ(a.m_nUseText, 40);
    EXPECT_EQ(a.m_wUseSound, 2);
    EXPECT_EQ(a.m_nUsedUpText, 41);
    EXPECT_EQ(chest->m_Zones[1].m_nWrongText, 50);
    EXPECT_EQ(chest->m_Zones[1].m_wWrongSound, 3);
    ASSERT_EQ(chest->m_Groups.size(), 2u);
    EXPECT_EQ(chest->m_Groups[0].m_nText, 60);
    EXPECT_EQ(chest->m_Groups[0].m_wSound, 4);
    EXPECT_EQ(chest->m_Groups[0].m_wPending, 1);
    EXPECT_NE(chest->m_Groups[0].m_Actions.m_pActions[CLOSE_UP_SHOW_OBJECTS], nullptr);
    EXPECT_EQ(chest->m_Groups[1].m_Zones, (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(chest->m_nSelectedItem, -1);
    // The models of close-up 0, with the application name, display first.
    EXPECT_EQ(chest->m_Models, (std::vector<std::string>{"Grimholt_tooltip_0.obj.3dx", "Grimholt_tooltip_0.col.3dx"}));
}

TEST_F(CTooltipTest, ACollectingCloseUpReadsItsZoneTextsAndCompletion)
{
    CTestFindAll* box = AddFindAll(JewelBoxFields());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->m_dwKind, SCENE_KIND_CLOSE_UP_FIND_ALL);
    ASSERT_EQ(box->m_Zones.size(), 3u);
    EXPECT_EQ(box->m_Zones[1].m_wObject, 2);
    EXPECT_EQ(box->m_Zones[1].m_wLevelObject, 1);
    EXPECT_EQ(box->m_Zones[2].m_wObject, kNoZoneObject);
    EXPECT_EQ(box->m_Zones[0].m_nText, 70);
    EXPECT_EQ(box->m_Zones[2].m_nText, 71);
    EXPECT_EQ(box->Record()->m_nCompletionText, 72);
    EXPECT_EQ(box->Record()->m_wCompletionSound, 5);
    EXPECT_NE(box->Record()->m_Actions.m_pActions[CLOSE_UP_SET_LEVEL_STATE], nullptr);
    // An empty action reads its count alone.
    const auto* hide =
        static_cast<TAction<uint16_t>*>(box->Record()->m_Actions.m_pActions[CLOSE_UP_HIDE_OBJECTS].get());
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->m_nCount, 0);
}

// Every body cut short, anywhere, is refused.
TEST_F(CTooltipTest, EveryTruncationRefusesTheBody)
{
    const SCloseUpFields chest = ChestFields();
    const SCloseUpFields box = JewelBoxFields();
    const std::vector<uint8_t> bodies[2] = {UseItemsBody(chest), FindAllBody(box)};
    SSharedInfos* si = m_World.m_pSharedInfos;
    for (int kind = 0; kind < 2; ++kind)
        for (size_t n = 0; n < bodies[kind].size(); ++n)
        {
            std::unique_ptr<CTooltip> closeUp;
            if (kind == 0)
                closeUp = std::make_unique<CTestUseItems>(si, 0);
            else
                closeUp = std::make_unique<CTestFindAll>(si, 0);
            ASSERT_EQ(closeUp->Init(), eOK);
            CVectorStream stream(std::vector<uint8_t>(bodies[kind].begin(), bodies[kind].begin() + long(n)));
            EXPECT_EQ(closeUp->ReadRaw(&stream), eFAILED) << kind << " cut at " << n;
            closeUp->Free();
        }
}

TEST_F(CTooltipTest, CountsBeyondTheBytesIndicesBeyondTheirTablesAndMissingModelsRefuseTheBody)
{
    const struct
    {
        const char* m_szName;
        void (*m_pfEdit)(SCloseUpFields&);
    } cases[] = {
        {"zone count beyond the bytes", [](SCloseUpFields& c) { c.m_ZoneCount = 0x10000000; }},
        {"zone object beyond the objects", [](SCloseUpFields& c) { c.m_Zones[1].m_wObject = 4; }},
        {"group count beyond the bytes", [](SCloseUpFields& c) { c.m_GroupCount = 0x40000000; }},
        {"group zone beyond the zones",
         [](SCloseUpFields& c) {
             c.m_Groups[0].m_Zones = {0, 2};
         }},
        {"key count beyond the bytes", [](SCloseUpFields& c) { c.m_UseZones[1].m_Keys.assign(3, 0); }},
    };
    for (const auto& c : cases)
    {
        SCloseUpFields fields = ChestFields();
        c.m_pfEdit(fields);
        std::vector<uint8_t> body = UseItemsBody(fields);
        if (std::string(c.m_szName) == "key count beyond the bytes")
            body.resize(body.size() - 40); // the keys run past the end
        CTestUseItems* made = nullptr;
        EXPECT_EQ(Add(body, &made), eFAILED) << c.m_szName;
    }
    // A missing model.
    CTestUseItems chest(m_World.m_pSharedInfos, 0);
    chest.m_bModels = false;
    ASSERT_EQ(chest.Init(), eOK);
    CVectorStream stream(UseItemsBody(ChestFields()));
    EXPECT_EQ(chest.ReadRaw(&stream), eFAILED);
    chest.Free();
    // The base kind holds no sound record and no zone.
    TTestCloseUp<CTooltip> base(m_World.m_pSharedInfos, 0);
    ASSERT_EQ(base.Init(), eOK);
    CVectorStream again(FindAllBody(JewelBoxFields()));
    EXPECT_EQ(base.ReadRaw(&again), eFAILED);
    base.Free();
}

// ---- The slide ----

TEST_F(CTooltipTest, TheSlideTakesTenFrameUnitsEasedBesideTheMenubarAndIsBusyUntilItArrives)
{
    CTestFindAll* box = JewelBox();
    m_pToolbar->m_fMenubarWidth = 64.0f;
    EXPECT_EQ(Frames(*box, 1), 0);
    EXPECT_EQ(TranslationX(*box), 0.0f); // closed: where the scene puts it
    box->Open(-1);
    for (int k = 1; k <= 10; ++k)
    {
        EXPECT_EQ(Frames(*box, 1), 3) << k;
        const float s = std::sin(std::min(1.0f, 0.1f * k) * 1.5707964f);
        EXPECT_NEAR(TranslationX(*box), 64.0f * s + 160.0f * s, 1e-3) << k;
        EXPECT_EQ(box->m_dwState, uint32_t(k < 10 ? CLOSE_UP_OPENING : CLOSE_UP_OPEN)) << k;
    }
    EXPECT_EQ(Frames(*box, 1), 0);
    EXPECT_FLOAT_EQ(TranslationX(*box), 224.0f);
    // Half a frame unit a frame: twice the frames back.
    box->Close();
    m_World.m_pSharedInfos->m_dFrameDelta = 0.5;
    int frames = 0;
    while (box->UpdateCloseUp() == 3 && frames < 100)
        ++frames;
    EXPECT_EQ(frames, 20);
    EXPECT_EQ(box->m_dwState, uint32_t(CLOSE_UP_CLOSED));
    EXPECT_EQ(TranslationX(*box), 0.0f);
    // A level that hides its HUD leaves no room for the menubar.
    m_pHo->CurrentParam()->m_bHudHidden = 1;
    box->m_dwState = CLOSE_UP_OPEN;
    EXPECT_EQ(Frames(*box, 1), 0);
    EXPECT_FLOAT_EQ(TranslationX(*box), 160.0f);
}

TEST_F(CTooltipTest, ObjectFadesKeepTheCloseUpBusyUntilTheyEnd)
{
    CTestFindAll* box = JewelBox();
    SSceneObject& zone = box->m_pObjects[1];
    StartToggleFade(zone); // hidden: fades in
    // 0.25 a frame: the fourth frame passes its end.
    EXPECT_EQ(Frames(*box, 4), 3);
    EXPECT_TRUE(zone.m_dwFlags & SCENE_OBJECT_FADING_IN);
    EXPECT_EQ(Frames(*box, 1), 3);
    EXPECT_EQ(zone.m_dwFlags & (SCENE_OBJECT_VISIBLE | SCENE_OBJECT_FADING_IN), uint32_t(SCENE_OBJECT_VISIBLE));
    EXPECT_EQ(Frames(*box, 1), 0);
}

TEST_F(CTooltipTest, OpeningOneCloseUpClosesTheOthersAndOnlyAnItemCloseUpTakesAnItem)
{
    CTestFindAll* box = JewelBox();
    CTestUseItems* chest = Chest();
    box->m_dwState = CLOSE_UP_OPEN;
    EXPECT_FALSE(chest->Open(-1));
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_OPENING));
    EXPECT_EQ(box->m_dwState, uint32_t(CLOSE_UP_CLOSING));
    EXPECT_EQ(chest->m_nSelectedItem, -1);
    EXPECT_FALSE(box->Open(int32_t(Item(0, 1))));
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_CLOSING));
    EXPECT_EQ(box->m_dwState, uint32_t(CLOSE_UP_OPENING));
    EXPECT_TRUE(chest->Open(int32_t(Item(0, 1))));
    EXPECT_EQ(chest->m_nSelectedItem, int32_t(Item(0, 1)));
    // Open and opening close-ups close; closed ones are left; CloseNow is at once.
    chest->Close();
    chest->Close();
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_CLOSING));
    chest->m_fProgress = 0.5f;
    chest->CloseNow();
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_CLOSED));
    EXPECT_EQ(chest->m_fProgress, 0.0f);
}

TEST_F(CTooltipTest, AHiddenCloseUpIgnoresClicksAndDrawsNothingButKeepsItsSlide)
{
    CTestUseItems* chest = Chest();
    chest->m_bHidden = 1;
    Record(*chest, 4);
    // Its tab does not open it.
    EXPECT_EQ(Offer(10, 50), eFAILED);
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_CLOSED));
    // Opened by the game, it slides as ever.
    chest->m_dwState = CLOSE_UP_OPENING;
    EXPECT_EQ(Frames(*chest, 10), 3);
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_OPEN));
    EXPECT_EQ(Offer(210, 50), eFAILED); // the tab, open
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_OPEN));
    // Nor does it take an item on its zone.
    chest->m_nSelectedItem = int32_t(Item(0, 1));
    EXPECT_EQ(Offer(75, 75), eFAILED);
    EXPECT_EQ(chest->m_Zones[0].m_wUses, 1);
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_OPEN));
    Journal().clear();
    chest->RenderCloseUp();
    EXPECT_TRUE(Noted("group").empty());
}

// ---- The tab ----

TEST_F(CTooltipTest, TheTabOpensAClosedCloseUpAndClosesAnOpenOneWithTheClickSound)
{
    CTestFindAll* box = JewelBox();
    // Pressed on the tab and released beside it, or a tab that is waiting: no click.
    SSharedInfos* si = m_World.m_pSharedInfos;
    si->m_fMousePressX = 10;
    si->m_fMousePressY = 10;
    si->m_fMouseX = 40;
    si->m_fMouseY = 10;
    EXPECT_EQ(m_World.ClickCloseUps(40, 10), eFAILED);
    box->m_pObjects[0].m_dwFlags |= kWaiting;
    EXPECT_EQ(Offer(10, 10), eFAILED);
    box->m_pObjects[0].m_dwFlags &= ~kWaiting;
    Journal().clear();
    EXPECT_EQ(Offer(10, 10), eOK);
    EXPECT_EQ(box->m_dwState, uint32_t(CLOSE_UP_OPENING));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"sound 1 Play"}));
    // Open, the tab stands 160 units further right.
    Frames(*box, 10);
    EXPECT_EQ(Offer(10, 10), eFAILED);
    EXPECT_EQ(box->m_dwState, uint32_t(CLOSE_UP_OPEN));
    Journal().clear();
    EXPECT_EQ(Offer(170, 10), eOK);
    EXPECT_EQ(box->m_dwState, uint32_t(CLOSE_UP_CLOSING));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"sound 1 Play"}));
    // Closing, its tab opens it again.
    EXPECT_EQ(Offer(170, 10), eOK);
    EXPECT_EQ(box->m_dwState, uint32_t(CLOSE_UP_OPENING));
}

TEST_F(CTooltipTest, WhileATrailFliesTheCloseButtonDoesNotReactButAZoneTakesItsItem)
{
    CTestUseItems* chest = Chest();
    chest->m_dwState = CLOSE_UP_OPEN;
    Frames(*chest, 1);
    m_pFlying->m_bFlying = true;
    EXPECT_EQ(Offer(210, 50), eFAILED);
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_OPEN));
    // With an item selected, the zone's click is no miss.
    chest->m_nSelectedItem = int32_t(Item(0, 1));
    EXPECT_EQ(Offer(75, 75), eOK);
    EXPECT_EQ(chest->m_Zones[0].m_wUses, 0);
    m_pFlying->m_bFlying = false;
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_CLOSING));
}

// ---- Items ----

TEST_F(CTooltipTest, AnItemUsedOnTheZoneThatTakesItIsFoundByTheLevelAndItsGroupFires)
{
    CTestUseItems* chest = Chest();
    PickUpItem();
    EXPECT_EQ(chest->m_nSelectedItem, int32_t(Item(0, 1)));
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_OPENING));
    EXPECT_FALSE(Found(1));
    EXPECT_EQ(Frames(*chest, 10), 3);
    EXPECT_EQ(Frames(*chest, 1), 0);
    Journal().clear();
    EXPECT_EQ(Offer(75, 75), eOK); // zone A, open
    // The zone's one use is gone: hidden at once, its used-up text and its sound; the group fires.
    EXPECT_EQ(chest->m_Zones[0].m_wUses, 0);
    EXPECT_FALSE(chest->m_pObjects[1].m_dwFlags & SCENE_OBJECT_VISIBLE);
    EXPECT_TRUE(chest->m_pObjects[3].m_dwFlags & SCENE_OBJECT_VISIBLE);
    EXPECT_EQ(chest->m_Groups[0].m_wPending, 0);
    EXPECT_EQ(Noted("sound"), (std::vector<std::string>{"sound 2 Play", "sound 4 Play"}));
    std::vector<int32_t> texts;
    for (; m_pHo->PeekText() != -1; m_pHo->PopText())
        texts.push_back(m_pHo->PeekText());
    EXPECT_EQ(texts, (std::vector<int32_t>{41, 60}));
    EXPECT_EQ(chest->PeekText(), -1); // the level speaks, not the close-up
    // The close-up closes, no item is selected, the level found its object.
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_CLOSING));
    EXPECT_EQ(chest->m_nSelectedItem, -1);
    EXPECT_TRUE(Found(1));
    EXPECT_EQ(m_pHo->m_pFlightCloseUp, nullptr);
}

TEST_F(CTooltipTest, AZoneThatDoesNotTakeTheItemSaysSoAndTheItemStaysSelected)
{
    CTestUseItems* chest = Chest();
    PickUpItem();
    Frames(*chest, 11);
    Journal().clear();
    EXPECT_EQ(Offer(135, 75), eFAILED); // zone B
    EXPECT_EQ(m_pHo->PeekText(), 50);
    EXPECT_EQ(Noted("sound"), (std::vector<std::string>{"sound 3 Play"}));
    EXPECT_EQ(chest->m_nSelectedItem, int32_t(Item(0, 1)));
    EXPECT_EQ(chest->m_Zones[0].m_wUses, 1);
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_CLOSING));
    EXPECT_FALSE(Found(1));
    // Beside every zone: closed as well, and nothing said.
    chest->m_dwState = CLOSE_UP_OPEN;
    m_pHo->PopText();
    EXPECT_EQ(Offer(500, 500), eFAILED);
    EXPECT_EQ(m_pHo->PeekText(), -1);
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_CLOSING));
    // Its tab closes it, and takes the click.
    chest->m_dwState = CLOSE_UP_OPEN;
    EXPECT_EQ(Offer(210, 50), eOK);
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_CLOSING));
    EXPECT_EQ(chest->m_nSelectedItem, int32_t(Item(0, 1)));
}

TEST_F(CTooltipTest, AnOccluderOverTheZonesStopsTheClickAndAnItemOfAnotherLevelIsNotUsed)
{
    SCloseUpFields c = ChestFields();
    c.m_Objects.push_back(CloseUpObject(kCloseUpKindOccluder, kShown));
    CTestUseItems* chest = AddUseItems(c);
    std::vector<SShape> shapes = kChestShapes;
    shapes.push_back(SShape{-150, 70, -40, 100}); // over the lower half of both zones
    SceneShapes(*chest, shapes);
    chest->m_nSelectedItem = int32_t(Item(0, 1));
    EXPECT_EQ(Offer(-125, 90), eFAILED);
    EXPECT_EQ(chest->m_Zones[0].m_wUses, 1);
    EXPECT_EQ(m_pHo->PeekText(), -1);
    // Above the occluder zone A takes it.
    EXPECT_EQ(Offer(-125, 60), eOK);
    EXPECT_EQ(chest->m_Zones[0].m_wUses, 0);
    while (m_pHo->PeekText() != -1)
        m_pHo->PopText();
    // An item of level 1 (not the current one) that a zone takes: not used, not refused either.
    chest->m_Zones[0].m_wUses = 1;
    chest->m_Zones[0].m_Keys = {Item(1, 1)};
    chest->m_pObjects[1].m_dwFlags |= SCENE_OBJECT_VISIBLE;
    chest->m_nSelectedItem = int32_t(Item(1, 1));
    EXPECT_EQ(Offer(-125, 60), eFAILED);
    EXPECT_EQ(chest->m_Zones[0].m_wUses, 1);
    EXPECT_EQ(m_pHo->PeekText(), -1);
}

TEST_F(CTooltipTest, AnItemCountsInEveryItemCloseUpThatTakesItButOnlyTheClickedOneSpeaksAndFires)
{
    CTestUseItems* chest = Chest();
    SCloseUpFields other = ChestFields();
    other.m_UseZones[0].m_wUses = 1;
    other.m_UseZones[0].m_nUseText = 90;
    CTestUseItems* second = AddUseItems(other);
    JewelBox(); // a collecting close-up is no item close-up
    chest->m_Zones[0].m_wUses = 2;
    Journal().clear();
    ASSERT_EQ(chest->UseItem(1, 0, 0, 1, Item(0, 1)), eOK);
    EXPECT_EQ(chest->m_Zones[0].m_wUses, 1);
    EXPECT_TRUE(chest->m_pObjects[1].m_dwFlags & SCENE_OBJECT_VISIBLE);
    EXPECT_EQ(second->m_Zones[0].m_wUses, 0);
    EXPECT_FALSE(second->m_pObjects[1].m_dwFlags & SCENE_OBJECT_VISIBLE);
    // The clicked zone's use text (uses are left) and sound; the other close-up's group waits.
    EXPECT_EQ(m_pHo->PeekText(), 40);
    m_pHo->PopText();
    EXPECT_EQ(m_pHo->PeekText(), -1);
    EXPECT_EQ(Noted("sound"), (std::vector<std::string>{"sound 2 Play"}));
    EXPECT_EQ(second->m_Groups[0].m_wPending, 1);
    EXPECT_EQ(chest->m_Groups[0].m_wPending, 1);
}

TEST_F(CTooltipTest, AOneUseZoneGoesAtTheFirstUseATwoUseZoneAtTheSecond)
{
    const struct
    {
        uint16_t m_wUses;
        std::vector<uint32_t> m_Keys;
        std::vector<bool> m_VisibleAfter; // after each use
        std::vector<int32_t> m_Texts;     // queued by each use
    } cases[] = {
        {1, {Item(0, 1)}, {false, false}, {41, 41}},
        {2, {Item(0, 1)}, {true, false}, {40, 41}},
        {2, {Item(0, 1), Item(0, 1)}, {false, false}, {40, 41, 41, 41}}, // each listing counts
        {0, {Item(0, 1)}, {true, true}, {41, 41}},                       // none left: shown, and used up
    };
    for (const auto& c : cases)
    {
        CTestUseItems* chest = Chest();
        chest->m_Zones[0].m_wUses = c.m_wUses;
        chest->m_Zones[0].m_Keys = c.m_Keys;
        std::vector<int32_t> texts;
        for (size_t use = 0; use < c.m_VisibleAfter.size(); ++use)
        {
            chest->UseItem(1, 0, 0, 1, Item(0, 1));
            EXPECT_EQ((chest->m_pObjects[1].m_dwFlags & SCENE_OBJECT_VISIBLE) != 0, c.m_VisibleAfter[use])
                << c.m_wUses << " use " << use;
            for (; m_pHo->PeekText() != -1; m_pHo->PopText())
                if (m_pHo->PeekText() != 60)
                    texts.push_back(m_pHo->PeekText());
        }
        EXPECT_EQ(texts, c.m_Texts) << c.m_wUses << " uses, " << c.m_Keys.size() << " keys";
    }
}

TEST_F(CTooltipTest, AGroupFiresOnceWhenTheLastOfItsZonesRunsOut)
{
    SCloseUpFields c = ChestFields();
    c.m_UseZones[1].m_Keys = {Item(0, 2)};
    c.m_Groups[0].m_Zones = {0, 1};
    CTestUseItems* chest = AddUseItems(c);
    chest->UseItem(1, 0, 0, 1, Item(0, 1));
    EXPECT_EQ(chest->m_Groups[0].m_wPending, 1);
    EXPECT_FALSE(chest->m_pObjects[3].m_dwFlags & SCENE_OBJECT_VISIBLE);
    Journal().clear();
    chest->UseItem(2, 1, 0, 2, Item(0, 2));
    EXPECT_EQ(chest->m_Groups[0].m_wPending, 0);
    EXPECT_TRUE(chest->m_pObjects[3].m_dwFlags & SCENE_OBJECT_VISIBLE);
    EXPECT_EQ(Noted("sound"), (std::vector<std::string>{"sound 4 Play"}));
    // Used again (the zones have nothing left): the group has fired already.
    chest->m_pObjects[3].m_dwFlags = 0;
    Journal().clear();
    chest->UseItem(2, 1, 0, 2, Item(0, 2));
    EXPECT_FALSE(chest->m_pObjects[3].m_dwFlags & SCENE_OBJECT_VISIBLE);
    EXPECT_TRUE(Noted("sound 4").empty());
}

TEST_F(CTooltipTest, ZonesWithoutAnObjectAreNeitherUsedNorStarted)
{
    SCloseUpFields c = ChestFields();
    c.m_Zones[0].m_wObject = 0xFFFF;
    c.m_Zones[0].m_wLevel = 0;
    c.m_Zones[0].m_wLevelObject = 1;
    CTestUseItems* chest = AddUseItems(c);
    chest->UseItem(1, 0, 0, 1, Item(0, 1));
    EXPECT_EQ(chest->m_Zones[0].m_wUses, 1);
    EXPECT_EQ(chest->FindZone(0, 1), -1);
    EXPECT_EQ(chest->StartObject(0, 1, 1), -1);
    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_CLOSED));
}

TEST_F(CTooltipTest, WithoutAHiddenObjectLevelNoItemIsUsed)
{
    CTestUseItems* chest = Chest();
    m_World.m_nCurrentLevel = 1; // a level of common steps only
    chest->m_nSelectedItem = int32_t(Item(1, 1));
    chest->m_Zones[0].m_Keys = {Item(1, 1)};
    EXPECT_EQ(Offer(-125, 75), eFAILED);
    EXPECT_EQ(chest->UseItem(1, 0, 1, 1, Item(1, 1)), eOK);
    EXPECT_EQ(chest->m_Zones[0].m_wUses, 1);
    EXPECT_EQ(chest->m_nSelectedItem, int32_t(Item(1, 1)));
}

TEST_F(CTooltipTest, TheHintPointsAtTheFirstZoneThatTakesTheSelectedItem)
{
    CTestUseItems* chest = Chest();
    m_pToolbar->m_fMenubarWidth = 30.0f;
    chest->m_dwState = CLOSE_UP_OPEN;
    Frames(*chest, 1); // placed at 30 + 200
    Journal().clear();
    chest->ShowHint();
    EXPECT_TRUE(Noted("hint").empty()); // nothing selected
    chest->m_nSelectedItem = int32_t(Item(0, 1));
    chest->ShowHint();
    // Zone A's centre (-125, 75) and radius 9, moved by the close-up's translation less the menubar.
    EXPECT_EQ(Noted("hint"), (std::vector<std::string>{"hint ShowAt 75,75,9"}));
}

// ---- The collecting close-up ----

TEST_F(CTooltipTest, ACollectingCloseUpShowsEachFoundObjectAndCompletesOnceEveryZoneWithAnObjectHoldsIt)
{
    CTestFindAll* box = JewelBox();
    EXPECT_FALSE(box->CheckAllFound());
    m_pHo->FindObject(0, 0, 0xFFFF);
    // Its copy fades in and waits; the close-up opens; the zone's text is the close-up's to say.
    EXPECT_EQ(box->m_pObjects[1].m_dwFlags & (kWaiting | SCENE_OBJECT_FADING_IN), kWaiting | SCENE_OBJECT_FADING_IN);
    EXPECT_EQ(box->m_dwState, uint32_t(CLOSE_UP_OPENING));
    EXPECT_EQ(box->PeekText(), 70);
    box->PopText();
    EXPECT_EQ(Noted("trail").size(), 1u);
    EXPECT_FALSE(box->CheckAllFound());
    m_pHo->FindObject(1, 0, 0xFFFF);
    EXPECT_EQ(box->PeekText(), -1); // zone 1 has no text
    // Zone 2 has no object: the close-up is complete.
    Journal().clear();
    EXPECT_TRUE(box->CheckAllFound());
    EXPECT_EQ(box->m_bDone, 1);
    EXPECT_EQ(box->PeekText(), 72);
    EXPECT_TRUE(box->m_pObjects[3].m_dwFlags & SCENE_OBJECT_VISIBLE);
    EXPECT_EQ(m_World.m_ppLevels[1]->m_dwCurrentParam, 0u); // level 1 has no step 1 to take
    EXPECT_EQ(Noted("sound"), (std::vector<std::string>{"sound 5 Play"}));
}

TEST_F(CTooltipTest, StartingAnObjectTogglesItsZoneFadedOrAtOnceAndOpensTheCloseUpUnlessItIsHidden)
{
    CTestFindAll* box = JewelBox();
    EXPECT_EQ(box->StartObject(0, 1, 0), 2);
    EXPECT_EQ(box->m_pObjects[2].m_dwFlags, uint32_t(SCENE_OBJECT_VISIBLE | kWaiting));
    EXPECT_EQ(box->StartObject(0, 1, 1), 2); // shown: it fades out from 1
    EXPECT_TRUE(box->m_pObjects[2].m_dwFlags & SCENE_OBJECT_FADING_OUT);
    EXPECT_EQ(box->m_pObjects[2].m_fFade, 1.0f);
    EXPECT_EQ(box->StartObject(1, 1, 1), -1); // no zone names level 1's object
    box->CloseNow();
    box->m_bHidden = 1;
    EXPECT_EQ(box->StartObject(0, 0, 1), 1);
    EXPECT_EQ(box->m_dwState, uint32_t(CLOSE_UP_CLOSED));
}

// ---- Sounds, flags, drawing ----

TEST_F(CTooltipTest, EachKindPreloadsItsOwnSoundsAndAHiddenOneOnlyItsCompletionSound)
{
    const auto asked = [&] {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < 8; ++i)
            if (SoundState(i) == SOUND_ASKED)
                out.push_back(i);
        return out;
    };
    CTestFindAll* box = JewelBox();
    box->m_bHidden = 1;
    box->PreloadSounds();
    EXPECT_EQ(asked(), (std::vector<uint32_t>{5}));
    box->m_bHidden = 0;
    box->PreloadSounds();
    EXPECT_EQ(asked(), (std::vector<uint32_t>{1, 5}));
    for (uint32_t i = 0; i < 8; ++i)
        m_pSounds->m_pSounds[i].m_dwState = SOUND_NOT_ASKED;
    CTestUseItems* chest = Chest();
    chest->m_bHidden = 1;
    chest->PreloadSounds();
    EXPECT_TRUE(asked().empty());
    chest->m_bHidden = 0;
    chest->PreloadSounds();
    // The zones' use and wrong sounds, the group's; not its click sound.
    EXPECT_EQ(asked(), (std::vector<uint32_t>{2, 3, 4}));
}

TEST_F(CTooltipTest, FlagChangesPutEveryObjectButTheSkippedOneBackToItsSnapshot)
{
    CTestFindAll* box = JewelBox();
    box->SnapshotFlags();
    for (uint32_t i = 0; i < 4; ++i)
        box->m_pObjects[i].m_dwFlags = kWaiting | SCENE_OBJECT_FADING_IN;
    EXPECT_FALSE(box->ApplyFlagChanges(2, 1));
    EXPECT_EQ(box->m_pObjects[0].m_dwFlags, uint32_t(kShown));
    EXPECT_EQ(box->m_pObjects[1].m_dwFlags, kWaiting | SCENE_OBJECT_FADING_IN);
    EXPECT_EQ(box->m_pObjects[2].m_dwFlags, 0u);
}

TEST_F(CTooltipTest, TheCloseUpDrawsWhatShowsWhereItStandsAndThePreviewAtItsOpenPlace)
{
    CTestUseItems* chest = Chest();
    m_pToolbar->m_fMenubarWidth = 30.0f;
    chest->m_dwState = CLOSE_UP_OPEN;
    Frames(*chest, 1);
    chest->m_pObjects[2].m_dwFlags |= SCENE_OBJECT_FADING_OUT;
    chest->m_pObjects[2].m_fFade = 0.5f;
    Record(*chest, 4);
    Journal().clear();
    chest->RenderCloseUp();
    EXPECT_EQ(Noted("group"), (std::vector<std::string>{"group 0 FFFFFFFF at 230,0", "group 1 FFFFFFFF at 230,0",
                                                        "group 2 7FFFFFFF at 230,0"}));
    Journal().clear();
    chest->RenderPreview(0);
    chest->RenderPreview(1);
    EXPECT_EQ(Noted("group"), (std::vector<std::string>{"group 0 FFFFFFFF at 0,0", "group 1 FFFFFFFF at 0,0",
                                                        "group 2 7FFFFFFF at 0,0", "group 0 FFFFFFFF at 230,0",
                                                        "group 1 FFFFFFFF at 230,0", "group 2 7FFFFFFF at 230,0"}));
}

TEST_F(CTooltipTest, TheDeveloperOverlayColoursTheCollisionGroupsByKindAndTheZonesThatTakeTheItem)
{
    CTestUseItems* chest = Chest();
    chest->m_nSelectedItem = int32_t(Item(0, 1));
    chest->m_pObjects[2].m_dwFlags = 0; // zone B hidden
    Frames(*chest, 1);
    // The collision object drawn through the display object's placement.
    auto* recorder = new CGroupRecorder(m_World.m_pSharedInfos, 4);
    recorder->SetEngine(m_World.m_p3DEngine);
    recorder->SetFlags(kSceneObjectFlags, kSceneCollisionRenderFlags);
    ASSERT_EQ(recorder->Reset(), eOK);
    ASSERT_EQ(recorder->Create(4, 16, 24), eOK);
    C3DObject* own = recorder;
    std::swap(chest->m_pCollisionObject, own);
    Journal().clear();
    chest->RenderCloseUp();
    EXPECT_TRUE(Noted("group").empty());
    SGameState* gs = m_World.GameState();
    gs->m_bDeveloper = 1;
    gs->m_bDeveloperLevels = 1;
    chest->RenderCloseUp();
    EXPECT_EQ(Noted("group"), (std::vector<std::string>{"group 0 FFFFFFFF at 0,0", "group 1 FF00FF00 at 0,0",
                                                        "group 2 FF808080 at 0,0", "group 3 FF808080 at 0,0"}));
    chest->m_nSelectedItem = -1;
    Journal().clear();
    chest->RenderCloseUp();
    EXPECT_EQ(Noted("group 1"), (std::vector<std::string>{"group 1 FFC8C800 at 0,0"}));
    std::swap(chest->m_pCollisionObject, own);
    recorder->Release();
    delete recorder;
}

// ---- Saved state ----

TEST_F(CTooltipTest, TheSavedStateHoldsTheSlideTheTextsAndEachKindsOwnFieldsAndRoundTrips)
{
    CTestUseItems* chest = Chest();
    chest->m_bDone = 1;
    chest->m_fProgress = 0.25f;
    chest->m_dwState = CLOSE_UP_OPENING;
    chest->QueueText(7);
    chest->QueueText(8);
    chest->m_nSelectedItem = int32_t(Item(0, 2));
    chest->m_Zones[1].m_wUses = 3;
    chest->m_Groups[0].m_wPending = 0;
    CVectorStream saved;
    ASSERT_EQ(chest->SaveState(&saved), eOK);
    // After the scene's state (the count and each object's flags and fade): done, hidden, slide, state, the
    // texts, then the selected item, the uses and the pending words.
    SBytes expected;
    expected.U32(4);
    for (uint32_t i = 0; i < 4; ++i)
        expected.U32(chest->m_pObjects[i].m_dwFlags).F32(0.0f);
    expected.U8(1).U8(0).F32(0.25f).U32(CLOSE_UP_OPENING).U32(2).U32(7).U32(8);
    expected.U32(Item(0, 2)).U16(1).U16(3).U16(0);
    EXPECT_EQ(saved.m_Bytes, expected.m_Bytes);

    CTestUseItems* copy = Chest();
    CVectorStream again(saved.m_Bytes);
    ASSERT_EQ(copy->LoadState(&again), eOK);
    EXPECT_EQ(again.Remaining(), 0u);
    EXPECT_EQ(copy->m_bDone, 1);
    EXPECT_EQ(copy->m_fProgress, 0.25f);
    EXPECT_EQ(copy->m_dwState, uint32_t(CLOSE_UP_OPENING));
    EXPECT_EQ(copy->PeekText(), 7);
    EXPECT_EQ(copy->m_PendingTexts.Count(), 2u);
    EXPECT_EQ(copy->m_nSelectedItem, int32_t(Item(0, 2)));
    EXPECT_EQ(copy->m_Zones[1].m_wUses, 3);
    EXPECT_EQ(copy->m_Groups[0].m_wPending, 0);
    // Every shorter stream is refused.
    for (size_t n = 0; n < saved.m_Bytes.size(); ++n)
    {
        CVectorStream cut(std::vector<uint8_t>(saved.m_Bytes.begin(), saved.m_Bytes.begin() + long(n)));
        EXPECT_EQ(copy->LoadState(&cut), eFAILED) << n;
    }

    // The collecting close-up keeps its completion text.
    CTestFindAll* box = JewelBox();
    box->Record()->m_nCompletionText = 99;
    CVectorStream boxSaved;
    ASSERT_EQ(box->SaveState(&boxSaved), eOK);
    EXPECT_EQ(std::vector<uint8_t>(boxSaved.m_Bytes.end() - 4, boxSaved.m_Bytes.end()),
              (std::vector<uint8_t>{99, 0, 0, 0}));
    box->Record()->m_nCompletionText = -1;
    CVectorStream boxAgain(boxSaved.m_Bytes);
    ASSERT_EQ(box->LoadState(&boxAgain), eOK);
    EXPECT_EQ(box->Record()->m_nCompletionText, 99);
}

TEST_F(CTooltipTest, ARestoredSelectedItemMustNameAnObjectOfALevel)
{
    CTestUseItems* chest = Chest();
    const struct
    {
        uint32_t m_dwItem;
        int32_t m_nRestored;
    } cases[] = {
        {Item(0, 2), int32_t(Item(0, 2))}, {Item(0, 3), -1}, {Item(2, 0), -1}, {0xFFFFFFFF, -1}, {Item(1, 0), -1},
    };
    for (const auto& c : cases)
    {
        chest->m_nSelectedItem = static_cast<int32_t>(c.m_dwItem);
        CVectorStream saved;
        ASSERT_EQ(chest->SaveState(&saved), eOK);
        chest->m_nSelectedItem = 12345;
        CVectorStream again(saved.m_Bytes);
        ASSERT_EQ(chest->LoadState(&again), eOK);
        EXPECT_EQ(chest->m_nSelectedItem, c.m_nRestored) << std::hex << c.m_dwItem;
    }
}
} // namespace
