// The hidden-object level's list sequence: building a list (keys, scene order, random subsets, the
// explicit list, the timed countdown), what follows a list (the next level, step or list, the end of the
// game, targets that do not exist, chains that come back), the always-wanted outcome, the quiz and the
// tutorial steps.
#include "HoTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace level_tests;

// Start only writes the seconds to the journal and does not call the base class, so a test reads
// the length of a countdown as a line such as "timer Start 25".
class CCountdownTimer : public CNotingTimer
{
  public:
    using CNotingTimer::CNotingTimer;
    void Start(uint32_t seconds) override
    {
        Note("timer Start " + std::to_string(seconds));
    }
};

// Fixture for the list tests: it puts the noting timer into the world and builds small scenes.
// Objects are named by their index in the vector given to Keys, and Row gives the shape of the
// same index, so a click position picks a known object.
class CHoListTest : public CHoTest
{
  protected:
    // Entering a step draws the two ambient delays first; the values given follow them.
    void ScriptEntry(std::vector<uint32_t> values)
    {
        // Without these two zeros the ambient delays would use up the first two values of a case,
        // and each draw the case describes would be shifted by two.
        values.insert(values.begin(), {0u, 0u});
        Script(std::move(values));
    }
    void SetUp() override
    {
        CHoTest::SetUp();
        // The base SetUp has to run first, since it provides both the timer deleted here and the
        // shared infos the new one is built from. The world's pointer and the two fixture pointers
        // must then name the same new timer; one left behind would point to the deleted object.
        delete m_World.m_pTimer;
        m_World.m_pTimer = m_pTimer = m_pNotingTimer = new CCountdownTimer(m_World.m_pSharedInfos);
    }
    // Hidden objects (kind 1) with these keys, at x = 100 i.
    static std::vector<SObjectFields> Keys(const std::vector<uint32_t>& keys, uint32_t kind = 1)
    {
        std::vector<SObjectFields> objects;
        for (uint32_t key : keys)
            objects.push_back(HoObject(kind, kShown, key));
        return objects;
    }
    // Boxes 80 wide at a pitch of 100: a click at x = 40 hits object 0, 140 hits object 1 and 240
    // hits object 2, while 80 to 100 is a gap.
    static std::vector<SShape> Row(size_t count)
    {
        std::vector<SShape> shapes;
        for (size_t i = 0; i < count; ++i)
            shapes.push_back(SShape{100.0f * i, 0.0f, 100.0f * i + 80.0f, 80.0f});
        return shapes;
    }
};

// Nine objects go in and two entries come out. Each object left out breaks a different rule, so a
// rule that stopped working would show as an extra entry with its own key.
TEST_F(CHoListTest, AListTakesTheObjectsToFindInTheSceneOrderOneEntryPerKey)
{
    std::vector<SObjectFields> objects = Keys({5, 6, 5, 7, 5, 8, 9, 10, 11});
    // Objects 5 to 8 are each kept out for one reason: not active, waiting, always wanted, and of
    // kind 0 while list 1 is built. Object 1 (key 6) is kept out by its linked record below. What
    // remains is key 5 at objects 0, 2 and 4, and key 7 at object 3.
    objects[5].m_dwFlags &= ~SCENE_OBJECT_ACTIVE;
    objects[6].m_dwFlags |= SCENE_OBJECT_WAITING;
    objects[7].m_dwFlags |= SCENE_OBJECT_ALWAYS_WANTED;
    objects[8].m_dwKind = 0;
    SHoParamFields step;
    step.m_Linked.resize(9);
    step.m_Linked[1].m_bNotListed = 1;
    SHoLevelFields fields = HoFields(objects, {step});
    // The first five objects are reversed in the scene order. Keys 5 and 7 would come out in the
    // same sequence either way, so it is the group of the first entry that tells the two orders
    // apart.
    fields.m_Level.m_Order = {4, 3, 2, 1, 0, 5, 6, 7, 8};
    ASSERT_EQ(LoadHo(fields), eOK);
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    EXPECT_EQ(m_pHo->m_dwMode, 1u);
    EXPECT_EQ(Strip(), (std::vector<std::string>{"5x3", "7x1"}));
    // The entry carries the index of the first object met with its key: object 4 leads the scene
    // order, where plain index order would give 0.
    EXPECT_EQ(Entries()[0].m_wGroup, 4);
    EXPECT_EQ(m_pToolbar->m_bCentre, 0);
    EXPECT_EQ(m_pToolbar->m_dwRevealLimit, 8u);

    // One entry: centred. No object to list: the list does not start.
    ASSERT_EQ(LoadHo(HoFields(Keys({5, 5}), {SHoParamFields{}})), eOK);
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    EXPECT_EQ(Strip(), (std::vector<std::string>{"5x2"}));
    EXPECT_EQ(m_pToolbar->m_bCentre, 1);
    EXPECT_EQ(m_pHo->Enter(0), eFAILED);
    // The mode moves to the list asked for even though the list does not start, so a caller cannot
    // take the mode as proof that Enter succeeded.
    EXPECT_EQ(m_pHo->m_dwMode, 0u);
}

// Entries are first dropped until the keep count is left, then each survivor draws a place. A
// place already taken is replaced by the lowest free one.
TEST_F(CHoListTest, ARandomSubsetDropsAndPlacesEntriesWithTheDrawsGiven)
{
    // A draw is read as a fraction of the full 32-bit range: 0x40000000 is 0.25, and 0xFFFFFFFF
    // picks the last of the choices. In the first case keys 2 and 5 are dropped; key 1 then takes
    // place 2, key 3 place 0 and key 4 place 1. In the developer case key 1 takes place 4 and the
    // other keys fill 0 to 3 in order.
    const struct
    {
        const char* m_szName;
        uint32_t m_dwKeep;
        uint8_t m_bDeveloper;
        std::vector<uint32_t> m_Draws;
        std::vector<std::string> m_Strip;
    } cases[] = {
        // Drops: 0.25 of 5 is entry 1, 0.75 of 4 is entry 3; places of 3: 2, then 2 taken so 0, then 1.
        {"keep 3 of 5", 3, 0, {0x40000000, 0xC0000000, 0xFFFFFFFF, 0xFFFFFFFF, 0x80000000}, {"3x1", "4x1", "1x1"}},
        // Places 1, 1 (the free place below), 1 (none free below: the first free above).
        {"keep all in another order",
         5,
         0,
         {0x40000000, 0x40000000, 0x40000000, 0, 0},
         {"2x1", "1x1", "3x1", "4x1", "5x1"}},
        // The developer keeps every entry whatever the keep count.
        {"developer", 1, 1, {0xFFFFFFFF}, {"2x1", "3x1", "4x1", "5x1", "1x1"}},
        // More places than objects: as many places as objects.
        {"keep beyond the objects", 1000, 0, {0xFFFFFFFF}, {"2x1", "3x1", "4x1", "5x1", "1x1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        SHoParamFields step;
        step.m_dwRandomKeep = c.m_dwKeep;
        step.m_Lists[1].m_bRandomSubset = 1;
        ASSERT_EQ(LoadHo(HoFields(Keys({1, 2, 3, 4, 5}), {step})), eOK);
        m_World.GameState()->m_bDeveloper = c.m_bDeveloper;
        ScriptEntry(c.m_Draws);
        ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
        EXPECT_EQ(Strip(), c.m_Strip);
    }
}

// The countdown is worked out from the objects that could be listed, not from the entries the
// random subset keeps. The waiting object does not count.
TEST_F(CHoListTest, TheTimedCountdownCountsEveryObjectOfTheKind)
{
    SHoParamFields step;
    step.m_dwRandomKeep = 2;
    step.m_Lists[1].m_bRandomSubset = 1;
    step.m_Lists[1].m_dwExtraSeconds = 10;
    std::vector<SObjectFields> objects = Keys({1, 2, 3, 4, 5, 6});
    objects[5].m_dwFlags |= SCENE_OBJECT_WAITING;
    ASSERT_EQ(LoadHo(HoFields(objects, {step})), eOK);
    SGameState* gs = m_World.GameState();
    gs->m_dwMode = GAME_MODE_TIMED;
    gs->m_SecondsPerKind[1] = 3;
    Script({0});
    Journal().clear();
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    EXPECT_EQ(Strip().size(), 2u);
    // Five objects that are not waiting at 3 seconds each, plus the list's 10 extra seconds, make
    // 25. Counting only the two kept entries would give 16, and counting the waiting object as
    // well would give 28.
    EXPECT_EQ(Noted("timer Start"), (std::vector<std::string>{"timer Start 25"}));
}

// The explicit list names objects by index. Object 2 is waiting, so it is left out even though it
// is named, and the others keep the order of the list rather than that of the scene.
TEST_F(CHoListTest, AnExplicitListKeepsItsOrderAndShowsPictures)
{
    std::vector<SObjectFields> objects = Keys({1, 2, 3, 4});
    objects[2].m_dwFlags |= SCENE_OBJECT_WAITING;
    objects[3].m_dwKind = 0; // any kind may be named
    SHoParamFields step;
    step.m_Lists[1].m_Explicit = {3, 2, 0};
    SHoLevelFields fields = HoFields(objects, {step});
    // The sizes are indexed by object, not by place in the list: entry 0 is object 3 and gets 31
    // by 32, entry 1 is object 0 and gets 11 by 12.
    fields.m_PictureSizes = {{11, 12}, {0, 0}, {0, 0}, {31, 32}};
    ASSERT_EQ(LoadHo(fields), eOK);
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    EXPECT_EQ(Strip(), (std::vector<std::string>{"4x1", "1x1"}));
    EXPECT_EQ(m_pToolbar->m_dwHeightMode, 1u);
    EXPECT_EQ(Entries()[0].m_fPictureWidth, 31.0f);
    EXPECT_EQ(Entries()[1].m_fPictureHeight, 12.0f);
}

// ---- What follows a list ----

TEST_F(CHoListTest, AnEmptyListLeadsToWhatItsRecordNames)
{
    const struct
    {
        const char* m_szName;
        int32_t m_nNextLevel, m_nNextParam, m_nNextListKind;
        std::vector<std::string> m_Flow;
        uint32_t m_dwMode;
        bool m_bLogged;  // a target that does not exist
        bool m_bEndText; // the list's end text is queued
    } cases[] = {
        {"the next level", 1, -1, -1, {"SetPendingLevel 1"}, 1, false, true},
        {"the end of the game", 3, -1, -1, {"FinishGame 0"}, 1, false, true},
        {"a level beyond the count is none", 4, 1, -1, {"SetPendingParam 1"}, 1, true, false},
        {"the next step", -1, 1, -1, {"SetPendingParam 1"}, 1, false, false},
        {"a step beyond the count is none", -1, 2, 0, {}, 0, true, true},
        {"the next list", -1, -1, 0, {}, 0, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        // Object 0 is the only one of kind 1, so a single click empties the list. Object 1 is of
        // kind 0 and gives the next list something to show.
        std::vector<SObjectFields> objects = Keys({100, 200});
        objects[1].m_dwKind = 0;
        SHoParamFields step;
        step.m_Lists[1].m_nNextLevel = c.m_nNextLevel;
        step.m_Lists[1].m_nNextParam = c.m_nNextParam;
        step.m_Lists[1].m_nNextListKind = c.m_nNextListKind;
        step.m_Lists[1].m_End.m_nText = 77;
        // The level count is 3, so levels 0 to 2 exist: a target of 3 equals the count and ends
        // the game, and 4 is beyond it. There are two steps, so step 2 is the first that does not
        // exist.
        ASSERT_EQ(LoadHo(HoFields(objects, {step, SHoParamFields{}}), 3), eOK);
        Shapes(Row(2));
        ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
        CLogObserver observer;
        // Entering the step may write lines too; clearing here leaves only what the click and the
        // frames after it cause.
        Journal().clear();
        ASSERT_EQ(Click(40, 40), eOK);
        // The frame that finds nothing fading moves on.
        Settle();
        std::vector<std::string> flow;
        for (const std::string& line : Journal())
            if (line.rfind("SetPending", 0) == 0 || line.rfind("Finish", 0) == 0)
                flow.push_back(line);
        EXPECT_EQ(flow, c.m_Flow);
        EXPECT_EQ(m_pHo->m_dwMode, c.m_dwMode);
        if (c.m_dwMode == 0)
        {
            EXPECT_EQ(Strip(), (std::vector<std::string>{"200x1"}));
        }
        const bool logged = std::any_of(LogLines().begin(), LogLines().end(), [](const std::string& line) {
            // Only the start of the line is compared and it stops at "no", so the same test
            // catches the message about a missing level and the one about a missing step.
            return line.find("CLevelHiddenObjects::NextList level 0 step 0: no") == 0;
        });
        EXPECT_EQ(logged, c.m_bLogged);
        EXPECT_EQ(m_pHo->PeekText() == 77, c.m_bEndText);
    }
}

// List 1 names list 2 and list 2 names list 1. Once object 0 is found neither has anything to
// show, so following the names would never end. The search has to give up: a level with a door
// goes to door mode, one without stays in its mode and is held.
TEST_F(CHoListTest, AChainThatComesBackEndsInDoorModeOrHeld)
{
    for (bool door : {false, true})
    {
        SCOPED_TRACE(door ? "with a door" : "without a door");
        std::vector<SObjectFields> objects = Keys({100, 0});
        objects[1].m_dwKind = 6;
        SHoParamFields step;
        step.m_Lists[1].m_nNextListKind = 2;
        step.m_Lists[2].m_nNextListKind = 1;
        SHoLevelFields fields = HoFields(objects, {step});
        if (door)
            fields.m_Level.m_Doors = {{1, 0}};
        ASSERT_EQ(LoadHo(fields, 2), eOK);
        Shapes(Row(2));
        ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
        ASSERT_EQ(Click(40, 40), eOK);
        CLogObserver observer;
        m_World.m_pSharedInfos->m_dFrameDelta = 1.0;
        // Far more frames than the fade needs. The extra ones show that the failed search is not
        // started again each frame, which would log its line many times instead of once.
        for (int frame = 0; frame < 100; ++frame)
        {
            ToolbarFrame(1.0);
            m_pHo->IsBusy();
        }
        const auto lines = std::count(LogLines().begin(), LogLines().end(),
                                      "CLevelHiddenObjects::NextList level 0 step 0: no list to play");
        EXPECT_EQ(lines, 1);
        EXPECT_EQ(m_pHo->m_dwMode, door ? kListKindDoors : 1u);
        EXPECT_EQ(m_pHo->m_bHeld, door ? 0 : 1);
    }
    // A kind Enter does not know ends the chain too.
    SHoParamFields step;
    step.m_Lists[1].m_nNextListKind = 5;
    ASSERT_EQ(LoadHo(HoFields(Keys({100}), {step})), eOK);
    Shapes(Row(1));
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    ASSERT_EQ(Click(40, 40), eOK);
    Settle();
    EXPECT_EQ(m_pHo->m_bHeld, 1);
}

// No Enter comes before this call. With the start flag set, NextList itself runs the step's
// actions and enters the step's first list kind, here 0, which holds only object 0.
TEST_F(CHoListTest, TheStartFlagStartsTheStepAgain)
{
    SHoParamFields step;
    step.m_dwFirstListKind = 0;
    step.m_SetAlwaysWanted = {0x0001};
    std::vector<SObjectFields> objects = Keys({100, 200});
    objects[0].m_dwKind = 0;
    ASSERT_EQ(LoadHo(HoFields(objects, {step})), eOK);
    m_pHo->NextList(1, nullptr);
    EXPECT_EQ(m_pHo->m_dwMode, 0u);
    // The step's always-wanted action ran: object 1 of level 0.
    EXPECT_TRUE(Flags(1) & SCENE_OBJECT_ALWAYS_WANTED);
    EXPECT_EQ(Strip(), (std::vector<std::string>{"100x1"}));
}

// ---- The always-wanted outcome ----

TEST_F(CHoListTest, TheAlwaysWantedObjectRunsItsFadesThenTheOutcome)
{
    for (bool again : {false, true})
    {
        SCOPED_TRACE(again ? "the same list again" : "the next level");
        std::vector<SObjectFields> objects = Keys({100, 101, 102});
        objects[2].m_dwFlags |= SCENE_OBJECT_ALWAYS_WANTED;
        SHoParamFields step;
        step.m_AlwaysWantedText.m_nText = 33;
        step.m_nNextLevel = again ? -1 : 1;
        // With list kind 14 the same list starts again; with -1 in its place the level target is
        // followed.
        step.m_nNextListKind = again ? 14 : -1;
        ASSERT_EQ(LoadHo(HoFields(objects, {step}), 2), eOK);
        Shapes(Row(3));
        ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
        // The snapshot must come before the first click. Taken after it, object 0 would already be
        // recorded as found and would not come back when the list starts again.
        m_pHo->SnapshotFlags();
        ASSERT_EQ(Click(40, 40), eOK);
        // Cleared before the click on the always-wanted object, so the level change checked at the
        // end can only come from its outcome.
        Journal().clear();
        ASSERT_EQ(Click(240, 40), eOK);
        EXPECT_EQ(m_pHo->m_nTransitionObject, 2);
        // Fading out, then back in: clicks are swallowed meanwhile.
        SettleLevel();
        EXPECT_EQ(m_pHo->m_nTransitionObject, 2);
        EXPECT_TRUE(Flags(2) & SCENE_OBJECT_FADING_IN);
        EXPECT_EQ(Click(140, 40), eOK);
        EXPECT_FALSE(Found(1));
        Settle();
        EXPECT_EQ(m_pHo->m_nTransitionObject, -1);
        // The object ends in the state it started in, so the fades leave it shown and not waiting.
        EXPECT_EQ(Flags(2) & (SCENE_OBJECT_ACTIVE | SCENE_OBJECT_WAITING | SCENE_OBJECT_VISIBLE), kShown);
        EXPECT_EQ(m_pHo->PeekText(), 33);
        if (again)
        {
            // The objects found since the snapshot come back and the list starts again.
            EXPECT_EQ(Strip(), (std::vector<std::string>{"100x1", "101x1"}));
            EXPECT_FALSE(Found(0));
            EXPECT_TRUE(Noted("SetPendingLevel").empty());
        }
        else
            EXPECT_EQ(Noted("SetPendingLevel"), (std::vector<std::string>{"SetPendingLevel 1"}));
    }
}

// Only IsBusy is called in the loop, with no toolbar frame, so the transition has to advance and
// finish without the toolbar's help.
TEST_F(CHoListTest, WithTheToolbarHiddenTheTransitionStillWaitsForItsFades)
{
    std::vector<SObjectFields> objects = Keys({100, 101});
    objects[1].m_dwFlags |= SCENE_OBJECT_ALWAYS_WANTED;
    SHoParamFields step;
    step.m_nNextLevel = 1;
    SHoLevelFields fields = HoFields(objects, {step});
    fields.m_Level.m_Params[0].m_bToolbarHidden = 1;
    ASSERT_EQ(LoadHo(fields, 2), eOK);
    Shapes(Row(2));
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    ASSERT_EQ(Click(140, 40), eOK);
    m_World.m_pSharedInfos->m_dFrameDelta = 1.0;
    int frames = 0;
    // The limit of 100 turns a transition that never ends into a failed check instead of a test
    // that hangs.
    for (; frames < 100 && m_pHo->m_nTransitionObject >= 0; ++frames)
        m_pHo->IsBusy();
    // A fade of 1 at 0.5 a frame each way.
    EXPECT_GE(frames, 4);
    EXPECT_LT(frames, 100);
    EXPECT_EQ(Noted("SetPendingLevel"), (std::vector<std::string>{"SetPendingLevel 1"}));
}

// ---- The quiz ----

TEST_F(CHoListTest, TheQuizPlacesOneToFourAnswers)
{
    const struct
    {
        uint32_t m_dwAnswers;
        // Shifting by 30 puts v in the top two bits, so the draw picks v out of four. With one
        // answer, 0 1 2 3 becomes 2 1 0 3, which brings answer 0 to place 2. With two, answer 0
        // trades with place 3 and gives 3 1 2 0. With three, the same trade puts the unused number
        // 3 at place 0. With four the drawn order stands.
        std::vector<uint32_t> m_Draws; // the answer-order draws, v << 30
        std::vector<uint8_t> m_Order;
    } cases[] = {
        {1, {3u << 30, 1u << 30, 0, 2u << 30}, {3, 1, 0, 2}}, {1, {0, 1u << 30, 2u << 30, 3u << 30}, {2, 1, 0, 3}},
        {2, {3u << 30, 1u << 30, 0, 2u << 30}, {3, 1, 2, 0}}, {2, {0, 1u << 30, 2u << 30, 3u << 30}, {3, 1, 2, 0}},
        {3, {0, 1u << 30, 2u << 30, 3u << 30}, {3, 1, 2, 0}}, {4, {2u << 30, 0, 3u << 30, 1u << 30}, {2, 0, 3, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_dwAnswers);
        SHoParamFields step;
        step.m_dwFirstListKind = kListKindQuiz;
        step.m_nQuizQuestion = 3;
        for (uint32_t a = 0; a < c.m_dwAnswers; ++a)
            step.m_Answers[a].m_nLabel = static_cast<int32_t>(10 + a);
        ASSERT_EQ(LoadHo(HoFields(Keys({100}), {step})), eOK);
        ScriptEntry(c.m_Draws);
        ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
        EXPECT_TRUE(m_pHo->IsQuizMode());
        EXPECT_EQ(m_pHo->m_bAnswerPending, 1);
        EXPECT_EQ(std::vector<uint8_t>(m_pHo->m_AnswerOrder, m_pHo->m_AnswerOrder + 4), c.m_Order);
        // One answer at place 2; two at 1 and 3; three leave place 0 empty.
        for (uint32_t place = 0; place < 4; ++place)
        {
            const bool shown = m_pHo->m_AnswerOrder[place] < c.m_dwAnswers;
            const bool expected = c.m_dwAnswers == 1   ? place == 2
                                  : c.m_dwAnswers == 2 ? place % 2 == 1
                                  : c.m_dwAnswers == 3 ? place != 0
                                                       : true;
            EXPECT_EQ(shown, expected) << "place " << place;
        }
    }
    // Draws that keep repeating: after 64 tries the lowest unused value.
    SHoParamFields step;
    step.m_dwFirstListKind = kListKindQuiz;
    step.m_nQuizQuestion = 3;
    for (SAnswerFields& a : step.m_Answers)
        a.m_nLabel = 1;
    ASSERT_EQ(LoadHo(HoFields(Keys({100}), {step})), eOK);
    Script({0});
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    EXPECT_EQ(std::vector<uint8_t>(m_pHo->m_AnswerOrder, m_pHo->m_AnswerOrder + 4), (std::vector<uint8_t>{0, 1, 2, 3}));
    // Two draws for the ambient delays, one for the first place, which takes 0 at once, then 64
    // failed tries for each of the other three places: 195 in all.
    EXPECT_EQ(m_pRandom->Draws(), 2u + 1u + 3u * 64u);
}

// The quiz is reached through the world's Render in the playing state, not by calling the level
// directly, so this covers the link between the two.
TEST_F(CHoListTest, ThePlayingStateRunsTheLevelsQuiz)
{
    SHoParamFields step;
    step.m_dwFirstListKind = kListKindQuiz;
    step.m_nQuizQuestion = 3;
    step.m_Answers[0].m_nLabel = 1;
    ASSERT_EQ(LoadHo(HoFields(Keys({100}), {step})), eOK);
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    m_World.m_nGameState = GAME_STATE_PLAYING;
    EndFade();
    Journal().clear();
    m_World.Render();
    // The quiz's black layer at its first alpha: the level drew it.
    EXPECT_EQ(Noted("background black"), (std::vector<std::string>{"background black 1"}));
    // With an answer chosen the navigation buttons follow.
    m_pHo->m_nSelectedAnswer = 0;
    Journal().clear();
    m_World.Render();
    EXPECT_EQ(Noted("nav"), (std::vector<std::string>{"nav 010", "nav render"}));
}

// The step asks for a quiz but leaves the question unset. Enter reports the failure to its caller,
// while NextList treats it like a list that cannot start and falls back to door mode, which is
// possible because the level has a door.
TEST_F(CHoListTest, AQuizWithoutQuestionFallsToDoorMode)
{
    SHoParamFields step;
    step.m_dwFirstListKind = kListKindQuiz;
    SHoLevelFields fields = HoFields(Keys({0}, 6), {step});
    fields.m_Level.m_Doors = {{0, 0}};
    ASSERT_EQ(LoadHo(fields), eOK);
    EXPECT_EQ(m_pHo->Enter(kEnterStep), eFAILED);
    m_pHo->NextList(1, nullptr);
    EXPECT_EQ(m_pHo->m_dwMode, kListKindDoors);
}

// The chosen answer's own record supplies the text and the target: its right branch if it is
// marked correct, otherwise its wrong one. Within a branch an existing level wins over the step.
TEST_F(CHoListTest, AnsweringTakesTheBranchTheChosenAnswerNames)
{
    const struct
    {
        const char* m_szName;
        uint8_t m_nChosen;
        int32_t m_nText;
        std::vector<std::string> m_Flow;
    } cases[] = {
        {"the right answer", 0, 50, {"SetPendingLevel 1"}},
        {"a wrong answer, even with a right one", 1, 61, {"SetPendingParam 1"}},
        {"a wrong branch naming no level", 2, 62, {"SetPendingParam 1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        SHoParamFields step;
        step.m_dwFirstListKind = kListKindQuiz;
        step.m_nQuizQuestion = 3;
        for (uint32_t a = 0; a < 3; ++a)
        {
            SAnswerFields& answer = step.m_Answers[a];
            answer.m_nLabel = 1;
            // This branch names both step 1 and level 1, and the level is taken. The wrong
            // branches name step 1 with either no level (-1) or level 9, which is beyond the two
            // levels loaded, so both end at the step.
            answer.m_Right = {50, {}, 1, 1, 0xFFFF};
            answer.m_Wrong = {static_cast<int32_t>(60 + a), {}, 1, a == 2 ? 9 : -1, 0xFFFF};
        }
        step.m_Answers[0].m_bCorrect = 1;
        ASSERT_EQ(LoadHo(HoFields(Keys({100}), {step, SHoParamFields{}}), 2), eOK);
        ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
        // With no answer selected the call fails and uses nothing up, so the quiz can still be
        // answered below.
        EXPECT_EQ(m_pHo->AnswerQuiz(), eFAILED);
        m_pHo->m_nSelectedAnswer = c.m_nChosen;
        Journal().clear();
        EXPECT_EQ(m_pHo->AnswerQuiz(), eOK);
        EXPECT_EQ(m_pHo->m_bAnswerPending, 0);
        EXPECT_EQ(m_pHo->PeekText(), c.m_nText);
        std::vector<std::string> flow = Noted("SetPending");
        EXPECT_EQ(flow, c.m_Flow);
    }
}

// Reset marks again the sounds it wants to keep. The find sound 7 is marked in every case; a
// door's sound is marked only if the chosen answer's branch leads to the level behind that door.
TEST_F(CHoListTest, AQuizResetKeepsTheChosenDoorsSoundOnlyWithAnAnswer)
{
    WithSounds(8);
    SHoParamFields step;
    step.m_dwFirstListKind = kListKindQuiz;
    step.m_nQuizQuestion = 3;
    step.m_Answers[0] = {1, 1, {50, {}, -1, 1, 0xFFFF}, {}};
    // This answer is wrong and its branch leads to level 0. Door 0 has level 0 as its target and
    // sound 4, so choosing it keeps sound 4.
    step.m_Answers[1] = {1, 0, {}, {51, {}, -1, 0, 0xFFFF}};
    step.m_FindSounds = {7, 0xFFFF, 0xFFFF, 0xFFFF};
    SHoLevelFields fields = HoFields(Keys({0, 0}, 6), {step});
    fields.m_Level.m_Doors = {{0, 0}, {1, 1}};
    fields.m_Level.m_Params[0].m_DoorSounds = {4, 5};
    const auto states = [&] {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < 8; ++i)
            out.push_back(m_World.m_pSoundsManager->m_pSounds[i].m_dwState);
        return out;
    };
    for (int chosen : {-1, 0, 1})
    {
        SCOPED_TRACE(chosen);
        // Each case loads the level afresh, then puts all eight sounds in the same state, so any
        // sound that differs at the end was marked in this round.
        ASSERT_EQ(LoadHo(fields, 2), eOK);
        for (uint32_t i = 0; i < 8; ++i)
            m_World.m_pSoundsManager->m_pSounds[i].m_dwState = SOUND_ASKED;
        ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
        // The selected answer is unsigned, so the -1 of the loop has to be turned into the value
        // that stands for no answer.
        m_pHo->m_nSelectedAnswer = chosen < 0 ? kNoAnswer : static_cast<uint8_t>(chosen);
        m_pHo->m_bFinished = 1;
        m_pHo->Reset();
        std::vector<uint32_t> expected(8, SOUND_ASKED);
        expected[7] = SOUND_ASKED_AGAIN;
        if (chosen == 0)
            expected[5] = SOUND_ASKED_AGAIN; // the right branch leads to level 1, door 1
        if (chosen == 1)
            expected[4] = SOUND_ASKED_AGAIN;
        EXPECT_EQ(states(), expected);
    }
}

// ---- Texts along the way ----

TEST_F(CHoListTest, TheTextsOfListsStepsAndTheFinish)
{
    WithSounds(4);
    SHoParamFields step;
    step.m_Lists[1].m_Start.m_nText = 10;
    step.m_Lists[1].m_End.m_nText = 11;
    SHoLevelFields fields = HoFields(Keys({100, 200}), {step});
    // Object 1 moves to kind 0 so that the later Enter(0) has an entry to list. Entering that list
    // is what leaves list 1 and queues its end text.
    fields.m_Level.m_Objects[1].m_dwKind = 0;
    // This group's text is the one queued when the step finishes, whatever the field is called: it
    // is the 20 in the expected texts.
    fields.m_Level.m_Params[0].m_Spare.m_nText = 20;
    fields.m_Level.m_Params[0].m_wStepSound = 2;
    fields.m_Level.m_Params[0].m_Leave.m_nText = 30;
    ASSERT_EQ(LoadHo(fields), eOK);
    Journal().clear();
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    // The step's and the list's hint pairs start at (0, 0): string 0 is the hint text.
    EXPECT_EQ(Noted("SetHintTextIndex"), (std::vector<std::string>{"SetHintTextIndex 0 0", "SetHintTextIndex 0 0"}));
    ASSERT_EQ(m_pHo->Enter(0), eOK);
    m_pHo->SetFinished();
    m_pHo->OnLeave();
    std::vector<int32_t> texts;
    // PeekText does not remove the text, so the loop ends only because PopText is called each time
    // round; -1 means the queue is empty.
    for (int32_t t = m_pHo->PeekText(); t != -1; t = m_pHo->PeekText())
    {
        texts.push_back(t);
        m_pHo->PopText();
    }
    // Start, end (the list was left), the finish text; the leave text waits while the step is finished.
    EXPECT_EQ(texts, (std::vector<int32_t>{10, 11, 20}));
    EXPECT_EQ(Noted("sound"), (std::vector<std::string>{"sound 2 Play"}));
}

// ---- The tutorial ----

TEST_F(CHoListTest, TheTutorialStepsFollowTheProfileAndTheLevel)
{
    SHoParamFields step;
    step.m_Lists[1].m_bFlashlight = 1;
    SHoLevelFields fields = HoFields(Keys({100}), {step});
    fields.m_bShake = 1;
    ASSERT_EQ(LoadHo(fields), eOK);
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    SGameState* gs = m_World.GameState();
    // Points straight into the current player's profile for the normal mode, so each write changes
    // what the level reads on its next call. The level is loaded once and serves all the cases.
    uint8_t* done = gs->m_Profiles[GAME_MODE_NORMAL][gs->m_nPlayerSlot].m_TutorialDone;
    const struct
    {
        std::vector<uint8_t> m_Done;
        uint32_t m_dwIndex, m_dwFirst, m_dwLast;
    } cases[] = {
        {{0, 0, 0, 0}, 0, 1, 13}, {{1, 0, 0, 0}, 1, 3, 3},
        {{1, 1, 0, 0}, 2, 4, 4},  {{1, 1, 1, 0}, 0, 1, 13}, // step 7 is skipped without an item close-up
        {{1, 1, 1, 1}, 0, 1, 13},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.m_Done));
        std::copy(c.m_Done.begin(), c.m_Done.end(), done);
        EXPECT_EQ(m_pHo->GetTutorialIndex(), c.m_dwIndex);
        EXPECT_EQ(m_pHo->GetFirstTutorialStep(), c.m_dwFirst);
        EXPECT_EQ(m_pHo->GetLastTutorialStep(), c.m_dwLast);
    }
    // The last case left all four marks set. They are cleared because the steps passed over depend
    // on them as well.
    std::fill(done, done + 4, 0);
    gs->m_ConstructBytes[0] = 0;
    // Skipped: 3 (first tutorial not done), 6 (no collecting close-ups), 7, 8 (not timed).
    std::vector<uint32_t> skipped;
    for (uint32_t s = 1; s <= 13; ++s)
        if (m_pHo->IsTutorialStepUsed(s))
            skipped.push_back(s);
    EXPECT_EQ(skipped, (std::vector<uint32_t>{3, 4, 6, 7, 8}));
}
} // namespace
