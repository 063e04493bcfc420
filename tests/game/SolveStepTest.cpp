// The developer's solve action on a hidden-object level read from a hand-made body: the list's objects and its
// kind-8 objects found at once, the dependants revealed, the close-ups told, the next list begun; door mode's
// only door taken with Ctrl; the P key's shake.
#include "HoTestSupport.h"

#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>

namespace
{
using namespace level_tests;

// Runs the developer's solve on levels built from field structs and checks the result through
// object flags, the level's mode and the journal of noted calls. Each test loads a level, clears
// the journal so that only calls from the step under test remain, then calls SolveCurrentStep or
// sends a key message. The simulated Ctrl key is state outside the fixture, so TearDown releases
// it before the base class cleans up and no later test starts with it held.
class CSolveTest : public CHoTest
{
  protected:
    void TearDown() override
    {
        win32_test::SetKeyDown(VK_CONTROL, false);
        CHoTest::TearDown();
    }
    bool Visible(uint32_t i) const
    {
        return (Flags(i) & SCENE_OBJECT_VISIBLE) != 0;
    }
};
} // namespace

TEST_F(CSolveTest, TheListsObjectsAreFoundAtOnceAndTheNextListBegins)
{
    // Hidden objects 0 and 1, a kind-8 object, an inactive hidden object, a collection object that object 0
    // reveals, and an extra object for the next list.
    std::vector<SObjectFields> objects = {HoObject(1, kShown, 10),
                                          HoObject(1, kShown, 11),
                                          HoObject(8, kShown, 12),
                                          HoObject(1, SCENE_OBJECT_VISIBLE, 13),
                                          HoObject(2, SCENE_OBJECT_ACTIVE, 14),
                                          HoObject(0, kShown, 15)};
    SHoParamFields step;
    // List 1 takes the kind-8 object as a member, so object 2 must be found along with objects 0
    // and 1. Its next list is kind 0, which only object 5 has.
    step.m_Lists[1].m_bKind8Member = 1;
    step.m_Lists[1].m_nNextListKind = 0;
    step.m_Dependants.resize(objects.size());
    step.m_Dependants[0].m_Entries = {4};
    ASSERT_EQ(LoadHo(HoFields(objects, {step}), 1, 1), eOK);
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    ASSERT_EQ(m_pHo->m_dwMode, 1u);
    m_World.m_nGameState = 33;
    Journal().clear();

    m_World.SolveCurrentStep();
    for (uint32_t i : {0u, 1u, 2u})
    {
        EXPECT_TRUE(Found(i)) << i;
        EXPECT_FALSE(Visible(i)) << i;
        // Neither fade flag may be left: a solved object disappears at once.
        EXPECT_EQ(Flags(i) & (SCENE_OBJECT_FADING_IN | SCENE_OBJECT_FADING_OUT), 0u) << i;
    }
    EXPECT_FALSE(Found(3)) << "not clickable";
    EXPECT_TRUE(Visible(4)) << "revealed by its last dependency";
    EXPECT_FALSE(Found(4));
    // The numbers are level 0, object 4 and a fade flag of 1: the revealed object's copy fades,
    // while solved objects are told with 0.
    EXPECT_EQ(Noted("closeup 0 StartObject"), (std::vector<std::string>{"closeup 0 StartObject 0 4 1"}));
    EXPECT_EQ(m_pHo->m_dwMode, 0u) << "the next list";
    // Only object 5 is of kind 0, so the strip holds its 15 once.
    EXPECT_EQ(Strip(), (std::vector<std::string>{"15x1"}));
}

TEST_F(CSolveTest, ACollectionListTellsTheCloseUpsAndChecksThem)
{
    std::vector<SObjectFields> objects = {HoObject(2, kShown, 10), HoObject(2, kShown, 11)};
    SHoParamFields step;
    step.m_dwFirstListKind = 2;
    ASSERT_EQ(LoadHo(HoFields(objects, {step}), 1, 1), eOK);
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    ASSERT_EQ(m_pHo->m_dwMode, 2u);
    m_World.m_nGameState = 33;
    Journal().clear();
    m_World.SolveCurrentStep();
    EXPECT_TRUE(Found(0) && Found(1));
    // CheckAllFound must come once and last, after both objects have been started, so that it sees
    // the whole list.
    EXPECT_EQ(Noted("closeup 0"), (std::vector<std::string>{"closeup 0 StartObject 0 0 0",
                                                            "closeup 0 StartObject 0 1 0", "closeup 0 CheckAllFound"}));
}

TEST_F(CSolveTest, WithCtrlTheOnlyDoorLeftIsTaken)
{
    std::vector<SObjectFields> objects = {HoObject(6, kShown, 10), HoObject(6, kShown, 11)};
    SHoLevelFields fields = HoFields(objects, {SHoParamFields{}});
    // Each pair is a door's object and its target level: object 0 leads to level 1, object 1 to
    // level 2.
    fields.m_Level.m_Doors = {{0, 1}, {1, 2}};
    ASSERT_EQ(LoadHo(fields, 3), eOK);
    m_pHo->m_dwMode = kLevelModeDoors;
    m_World.m_nGameState = 33;
    win32_test::SetKeyDown(VK_CONTROL, true);
    Journal().clear();
    m_World.SolveCurrentStep();
    EXPECT_TRUE(Noted("SetPendingLevel").empty()) << "two doors: none is the only one";
    // A waiting door no longer counts, which leaves object 1 as the only one and level 2 as the
    // target.
    m_pHo->m_pObjects[0].m_dwFlags |= SCENE_OBJECT_WAITING;
    m_World.SolveCurrentStep();
    EXPECT_EQ(Noted("SetPendingLevel"), (std::vector<std::string>{"SetPendingLevel 2"}));
    win32_test::SetKeyDown(VK_CONTROL, false);
    // Door 0 still waits, so the released key is the only difference from the solve that took the
    // door.
    Journal().clear();
    m_World.SolveCurrentStep();
    EXPECT_TRUE(Noted("SetPendingLevel").empty()) << "only with Ctrl";
}

TEST_F(CSolveTest, PRunsTheShakeAgainOnlyWhenItIsOver)
{
    SHoLevelFields fields = HoFields({HoObject(1, kShown, 10)}, {SHoParamFields{}});
    fields.m_bShake = 1;
    ASSERT_EQ(LoadHo(fields), eOK);
    m_World.GameState()->m_bDeveloper = 1;
    MSG key{};
    key.message = WM_KEYDOWN;
    key.wParam = 'P';
    m_pHo->m_fShakeTimer = 0.0f;
    m_World.OnMessage(&key);
    EXPECT_EQ(m_pHo->m_fShakeTimer, 1.0f);
    // No frame runs between the key presses, so a changed timer could only come from the key: 0.5
    // means a shake still under way, which P must not restart.
    m_pHo->m_fShakeTimer = 0.5f;
    m_World.OnMessage(&key);
    EXPECT_EQ(m_pHo->m_fShakeTimer, 0.5f);
    // With the timer back at 0, only the level's missing shake can keep P from setting it to 1.
    m_pHo->m_bShake = 0;
    m_pHo->m_fShakeTimer = 0.0f;
    m_World.OnMessage(&key);
    EXPECT_EQ(m_pHo->m_fShakeTimer, 0.0f);
}
