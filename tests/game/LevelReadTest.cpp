// The common level body on hand-made bodies written field by field: a minimal body, a step with every
// field, every truncation, each action slot shifting what follows, and the counts and targets the level
// refuses.
#include "LevelTestSupport.h"

using namespace level_tests;

namespace
{
class CLevelReadTest : public CLevelTest
{
  protected:
    void SetUp() override
    {
        CLevelTest::SetUp();
        // Three levels exist, so a door may lead to 0, 1 or 2, or to 3 for the end of the game.
        // The refused bodies rely on this count.
        MakeScenes(3);
    }
};

// A step whose every field differs from its neighbours' and from zero.
SParamFields FullParam()
{
    SParamFields p;
    p.m_bMisclickFree = 1;
    p.m_dwZoomMode = 2;
    p.m_bHandlesDrag = 1;
    p.m_bDragInverted = 1;
    p.m_bHudHidden = 1;
    p.m_bToolbarHidden = 1;
    p.m_fExtraZoom = 1.25f;
    p.m_fToolbarSpeed = 0.5f;
    p.m_bStartEdgeFlipped = 1;
    p.m_wIntroSound = 7;
    p.m_Intro = {11, 1, 12, 0};
    p.m_strPicture = "pictures/step.png";
    p.m_Enter = {21, 0, 22, 1};
    p.m_Spare = {31, 1, 32, 1};
    p.m_wStepSound = 8;
    p.m_Leave = {41, 0, 42, 0};
    p.m_Ambient[0] = {30.0f, 90.0f, 3, 1};
    p.m_Ambient[1] = {60.0f, 60.0f, 4, 0};
    // One entry for each door, so a body that uses this step needs two door records.
    p.m_DoorSounds = {5, 0xFFFF};
    p.m_bDoorKind8 = 1;
    return p;
}

// The count is held by the template, one class for each entry width, so each width is tried in
// turn. A null action or an unknown class gives 0xFFFFFFFF, which matches none of the counts the
// tests expect.
uint32_t EntryCount(const CAction* action)
{
    if (auto* a = dynamic_cast<const TAction<uint8_t>*>(action))
        return a->m_nCount;
    if (auto* a = dynamic_cast<const TAction<uint16_t>*>(action))
        return a->m_nCount;
    if (auto* a = dynamic_cast<const TAction<uint32_t>*>(action))
        return a->m_nCount;
    return 0xFFFFFFFF;
}
} // namespace

TEST_F(CLevelReadTest, MinimalBodyHasNoStepsAndIsNeverEntered)
{
    SLevelFields l;
    l.m_dwSceneValue = 9; // the step count replaces it
    // With no steps at all an initial step of 5 is accepted and the current step becomes 0. Once
    // there are steps, an initial step at or above their count is refused.
    l.m_dwInitialParam = 5;
    ASSERT_EQ(Read(LevelBody(l)), eOK);
    EXPECT_EQ(Level().ParamCount(), 0u);
    EXPECT_EQ(Level().GetParam(0), nullptr);
    EXPECT_EQ(Level().m_dwCurrentParam, 0u);
    EXPECT_EQ(m_World.GameState()->m_dwLevelParamTotal, 0u);
    // Entering looks up the current step and finds none, which is a logged failure and no crash.
    EXPECT_EQ(Level().Enter(kEnterStep), eFAILED);
    EXPECT_TRUE(Logged("CLevel::Enter level 0 has no step 0"));
    // The queries keep the scene's answers.
    EXPECT_EQ(Level().GetZoomMode(), 0u);
    EXPECT_FLOAT_EQ(Level().GetToolbarSpeed(), 1.0f);
    EXPECT_FALSE(Level().IsHudHidden());
}

TEST_F(CLevelReadTest, ReadsEveryFieldOfTheSteps)
{
    SLevelFields l = Fields({SParamFields{}, FullParam()}, {Object(6, 3), Object(1, 3)});
    // Starts on the full step, so the queries at the end have to take their answers from it and
    // not from the default step before it.
    l.m_dwInitialParam = 1;
    l.m_Doors = {{0, 2}, {1, 3}};
    // Two doors mean two sounds in every step, so step 0 needs its own pair as well. Its second
    // entry is checked further down.
    l.m_Params[0].m_DoorSounds = {9, 10};
    ASSERT_EQ(Read(LevelBody(l)), eOK);
    CLevel& level = Level();
    ASSERT_EQ(level.ParamCount(), 2u);
    EXPECT_EQ(level.m_dwCurrentParam, 1u);
    EXPECT_EQ(m_World.GameState()->m_dwLevelParamTotal, 2u);
    ASSERT_EQ(level.m_Doors.size(), 2u);
    EXPECT_EQ(level.m_Doors[1].m_dwObject, 1u);
    EXPECT_EQ(level.m_Doors[1].m_dwTarget, 3u); // the level count: the end of the game

    const SLevelParam& p = *level.GetParam(1);
    EXPECT_EQ(p.m_bMisclickFree, 1);
    EXPECT_EQ(p.m_dwZoomMode, 2u);
    // The four flags are written as 1, so a sum of 4 means that none was lost.
    EXPECT_EQ(p.m_bHandlesDrag + p.m_bDragInverted + p.m_bHudHidden + p.m_bToolbarHidden, 4);
    EXPECT_FLOAT_EQ(p.m_fExtraZoom, 1.25f);
    EXPECT_FLOAT_EQ(p.m_fToolbarSpeed, 0.5f);
    EXPECT_EQ(p.m_bStartEdgeFlipped, 1);
    EXPECT_EQ(p.m_wIntroSound, 7);
    EXPECT_EQ(p.m_Intro.m_nText, 11);
    EXPECT_EQ(p.m_Intro.m_bRepeat, 1);
    EXPECT_EQ(p.m_Intro.m_dwSpare, 12u);
    EXPECT_STREQ(p.m_szPicture, "pictures/step.png");
    EXPECT_EQ(p.m_Enter.m_nText, 21);
    EXPECT_EQ(p.m_Enter.m_bShown, 1);
    EXPECT_EQ(p.m_Spare.m_nText, 31);
    EXPECT_EQ(p.m_Spare.m_dwSpare, 32u);
    EXPECT_EQ(p.m_wStepSound, 8);
    EXPECT_EQ(p.m_Leave.m_nText, 41);
    EXPECT_EQ(p.m_Leave.m_dwSpare, 42u);
    EXPECT_FLOAT_EQ(p.m_Ambient[0].m_fMinDelay, 30.0f); // already in ticks
    EXPECT_FLOAT_EQ(p.m_Ambient[0].m_fMaxDelay, 90.0f);
    EXPECT_EQ(p.m_Ambient[0].m_wSound, 3);
    EXPECT_EQ(p.m_Ambient[0].m_bOnce, 1);
    EXPECT_EQ(p.m_Ambient[1].m_wSound, 4);
    EXPECT_EQ(p.m_pDoorSounds[0], 5);
    EXPECT_EQ(p.m_pDoorSounds[1], 0xFFFF);
    EXPECT_EQ(p.m_bDoorKind8, 1);
    // The runtime pairs start at zero.
    EXPECT_EQ(p.m_EnterHint.m_nText, 0);
    EXPECT_EQ(p.m_LeaveSpare.m_bFlag, 0);
    EXPECT_EQ(level.GetParam(0)->m_pDoorSounds[1], 10);

    // The current step answers the queries.
    EXPECT_EQ(level.GetZoomMode(), 2u);
    // One false answer fails the whole line, so on a failure each query has to be looked at
    // singly.
    EXPECT_TRUE(level.IsMisclickFree() && level.HandlesDrag() && level.IsDragInverted() && level.IsHudHidden() &&
                level.IsToolbarHidden() && level.IsStartEdgeFlipped() && level.IsHintPaused() &&
                level.IsHintDisabled());
    EXPECT_FLOAT_EQ(level.GetToolbarSpeed(), 0.5f);
    // The step has a zoom mode other than 0 and handles drags itself, and either is enough to
    // forbid panning.
    EXPECT_FALSE(level.CanPan());
}

TEST_F(CLevelReadTest, EveryTruncationFails)
{
    SLevelFields l = Fields({FullParam(), FullParam()}, {Object(6, 3)});
    l.m_Doors = {{0, 1}, {0, 2}};
    // Entries in an action of each step make some of the cuts fall inside a list, after its count
    // has been read.
    l.m_Params[0].m_EnterActions[LEVEL_ENTER_HIDE_OBJECTS] = {0x0001, 0x0002};
    l.m_Params[1].m_ResetActions[LEVEL_RESET_SHOW_TOOLTIPS] = {3};
    const std::vector<uint8_t> body = LevelBody(l);
    // Builds the scene part alone to learn where the level's own bytes begin. The arguments have
    // to match what LevelBody writes for the scene, or the loop would start at the wrong place.
    const size_t scene = SceneBody(1024.0f, 768.0f, 0, l.m_Objects, {0}).size();
    for (size_t length = scene; length < body.size(); ++length)
    {
        // Fresh scenes for every length, so nothing a failed read left behind can help or spoil
        // the next one.
        MakeScenes(3);
        EXPECT_EQ(Read({body.begin(), body.begin() + static_cast<std::ptrdiff_t>(length)}), eFAILED) << length;
    }
    MakeScenes(3);
    // The whole body reads well, which shows that the failures above came from the missing bytes
    // and not from a fault in the body.
    EXPECT_EQ(Read(body), eOK);
}

// Entries in one slot move every later field: the step's last byte and the next step still read right.
TEST_F(CLevelReadTest, EachActionSlotShiftsWhatFollows)
{
    // Counts through the enter actions first and the reset actions after them, so slot
    // kLevelEnterActions is reset action 0.
    for (uint32_t slot = 0; slot < kLevelEnterActions + kLevelResetActions; ++slot)
    {
        SCOPED_TRACE(slot);
        MakeScenes(3);
        SLevelFields l = Fields({FullParam(), FullParam()});
        l.m_Doors = {{0, 1}, {0, 2}};
        const bool enter = slot < kLevelEnterActions;
        const uint32_t k = enter ? slot : slot - kLevelEnterActions;
        // A reference, so that the assignment below changes the step's fields before LevelBody
        // writes them.
        SActionEntries& entries = enter ? l.m_Params[0].m_EnterActions[k] : l.m_Params[0].m_ResetActions[k];
        entries = {0x0102, 0x0001, 0x0203};
        // FullParam gives 7 here. Reading 99 back shows that the second step begins at the right
        // byte, after the longer first one.
        l.m_Params[1].m_wIntroSound = 99;
        ASSERT_EQ(Read(LevelBody(l)), eOK);
        const SLevelParam& p = *Level().GetParam(0);
        const CAction* action = enter ? p.m_pEnterActions[k] : p.m_pResetActions[k];
        // Only the number of entries is compared, not their values.
        EXPECT_EQ(EntryCount(action), 3u);
        // The other enter slots stay empty.
        for (uint32_t other = 0; other < kLevelEnterActions; ++other)
            EXPECT_EQ(EntryCount(p.m_pEnterActions[other]), enter && other == k ? 3u : 0u);
        EXPECT_EQ(p.m_Spare.m_nText, 31);
        EXPECT_EQ(p.m_Leave.m_nText, 41);
        EXPECT_EQ(p.m_Ambient[1].m_wSound, 4);
        EXPECT_EQ(p.m_pDoorSounds[0], 5);
        EXPECT_EQ(p.m_bDoorKind8, 1);
        EXPECT_EQ(Level().GetParam(1)->m_wIntroSound, 99);
    }
}

// The step has no entries at all, yet each slot must hold an object of its class, as a cast of
// null or of another class gives null. The enter and reset tables share most classes but order
// them differently, so the same index stands for different actions in the two.
TEST_F(CLevelReadTest, TheActionClassesFollowTheFileOrder)
{
    ASSERT_EQ(Read(LevelBody(Fields({SParamFields{}}))), eOK);
    const SLevelParam& p = *Level().GetParam(0);
    EXPECT_NE(dynamic_cast<CActionShowObjects*>(p.m_pEnterActions[LEVEL_ENTER_SHOW_OBJECTS]), nullptr);
    EXPECT_NE(dynamic_cast<CActionHideObjects*>(p.m_pEnterActions[LEVEL_ENTER_HIDE_OBJECTS]), nullptr);
    EXPECT_NE(dynamic_cast<CActionDisableItems*>(p.m_pEnterActions[LEVEL_ENTER_DISABLE_ITEMS]), nullptr);
    EXPECT_NE(dynamic_cast<CActionEnableItems*>(p.m_pEnterActions[LEVEL_ENTER_ENABLE_ITEMS]), nullptr);
    EXPECT_NE(dynamic_cast<CActionHideTooltips*>(p.m_pEnterActions[LEVEL_ENTER_HIDE_TOOLTIPS]), nullptr);
    EXPECT_NE(dynamic_cast<CActionShowTooltips*>(p.m_pEnterActions[LEVEL_ENTER_SHOW_TOOLTIPS]), nullptr);
    EXPECT_NE(dynamic_cast<CActionHideTooltips*>(p.m_pResetActions[LEVEL_RESET_HIDE_TOOLTIPS]), nullptr);
    EXPECT_NE(dynamic_cast<CActionShowTooltips*>(p.m_pResetActions[LEVEL_RESET_SHOW_TOOLTIPS]), nullptr);
    EXPECT_NE(dynamic_cast<CActionSetLevelState*>(p.m_pResetActions[LEVEL_RESET_SET_LEVEL_STATE]), nullptr);
    EXPECT_NE(dynamic_cast<CActionShowObjects*>(p.m_pResetActions[LEVEL_RESET_SHOW_OBJECTS]), nullptr);
    EXPECT_NE(dynamic_cast<CActionHideObjects*>(p.m_pResetActions[LEVEL_RESET_HIDE_OBJECTS]), nullptr);
    EXPECT_NE(dynamic_cast<CActionDisableItems*>(p.m_pResetActions[LEVEL_RESET_DISABLE_ITEMS]), nullptr);
    EXPECT_NE(dynamic_cast<CActionEnableItems*>(p.m_pResetActions[LEVEL_RESET_ENABLE_ITEMS]), nullptr);
}

// One damaged body. The edit works on the fields before they are written as bytes, and the cut is
// made afterwards on the finished body.
struct SRefusedBody
{
    const char* m_szName;
    void (*m_pfEdit)(SLevelFields& l);
    const char* m_szLog; // the line the refusal leaves, or null
    size_t m_nCut = 0;   // bytes cut from the end of the body
};

// The edits start from a body with two steps and two doors in a game of three levels. Initial step
// 2 is the first one too high, since only 0 and 1 exist. Door target 4 is the first one too high,
// since 3 still means the end of the game.
const SRefusedBody kRefusedBodies[] = {
    {"StepCountBeyondTheBytes", [](SLevelFields& l) { l.m_ParamCount = 0x01000000; }, nullptr},
    {"DoorCountBeyondTheBytes", [](SLevelFields& l) { l.m_DoorCount = 0x20000000; }, nullptr},
    {"InitialStepAtTheCount", [](SLevelFields& l) { l.m_dwInitialParam = 2; },
     "CLevel::ReadRaw failed! level 0: initial step 2 of 2 !!!"},
    {"DoorBeyondTheLevelCount", [](SLevelFields& l) { l.m_Doors[1].second = 4; },
     "CLevel::ReadRaw failed! level 0: door 1 leads to level 4 of 3 !!!"},
    {"ActionCountBeyondTheBytes",
     [](SLevelFields& l) {
         // The last action of the last step names more entries than the body has bytes.
         l.m_Params[1].m_ResetActions[LEVEL_RESET_ENABLE_ITEMS] = SActionEntries(200, 1);
     },
     nullptr, 300},
};

class CRefusedBodyTest : public CLevelReadTest, public ::testing::WithParamInterface<SRefusedBody>
{
};

TEST_P(CRefusedBodyTest, IsRefused)
{
    SLevelFields l = Fields({SParamFields{}, SParamFields{}});
    // The first door leads to 3, the highest target allowed, so a refusal of door 1 cannot be
    // caused by door 0.
    l.m_Doors = {{0, 3}, {0, 1}};
    GetParam().m_pfEdit(l);
    std::vector<uint8_t> body = LevelBody(l);
    // The cut is 0 for most cases, which leaves the body whole.
    body.resize(body.size() - GetParam().m_nCut);
    EXPECT_EQ(Read(body), eFAILED);
    // Cases without a log line are checked by the result alone.
    if (GetParam().m_szLog)
    {
        EXPECT_TRUE(Logged(GetParam().m_szLog));
    }
    // A refused body must not leave its step count in the game state, whichever part of it was
    // wrong.
    EXPECT_EQ(m_World.GameState()->m_dwLevelParamTotal, 0u);
}

INSTANTIATE_TEST_SUITE_P(Level, CRefusedBodyTest, ::testing::ValuesIn(kRefusedBodies),
                         [](const auto& info) { return std::string(info.param.m_szName); });

// The fixture's level class provides the step records; a plain CLevel has none. It refuses a body
// with one step and accepts a body without steps.
TEST_F(CLevelReadTest, TheBaseLevelHoldsNoSteps)
{
    // A level class without its own records cannot read steps.
    CLevel level(m_World.m_pSharedInfos, 7);
    ASSERT_EQ(level.Init(), eOK);
    CVectorStream stream(LevelBody(Fields({SParamFields{}})));
    EXPECT_EQ(level.ReadRaw(&stream), eFAILED);
    EXPECT_EQ(level.ParamCount(), 0u);
    // The first stream has been read from, so the second attempt gets a stream of its own.
    CVectorStream empty(LevelBody(Fields({})));
    EXPECT_EQ(level.ReadRaw(&empty), eOK);
    // This level is not one of the fixture's scenes, so it is freed here.
    level.Free();
}

TEST_F(CLevelReadTest, FreeReleasesTheStepsAndDoors)
{
    SLevelFields l = Fields({FullParam()});
    l.m_Doors = {{0, 1}, {0, 2}};
    // Gives one action entries of its own, so Free also has filled actions to release.
    l.m_Params[0].m_EnterActions[0] = {1, 2};
    ASSERT_EQ(Read(LevelBody(l)), eOK);
    EXPECT_EQ(Level().Free(), eOK);
    EXPECT_EQ(Level().ParamCount(), 0u);
    // A freed level answers null, just like one that was read without steps.
    EXPECT_EQ(Level().GetParam(0), nullptr);
    EXPECT_TRUE(Level().m_Doors.empty());
    // Init succeeds after Free, so the same level object can be started again.
    EXPECT_EQ(Level().Init(), eOK);
}
