// A level in play: entering a step in each mode, the text rule, Reset, the doors, the end of the game, the
// level's sounds and the tutorial navigation.
#include "LevelTestSupport.h"

using namespace level_tests;

namespace
{
constexpr uint32_t kVisibleActive = SCENE_OBJECT_VISIBLE | SCENE_OBJECT_ACTIVE;

// Level 0 of three, with close-ups 0 and 1 (1 done): a step whose enter and reset actions all name object
// 0 or the close-ups, so their order shows in the result.
class CLevelPlayTest : public CLevelTest
{
  protected:
    void SetUp() override
    {
        CLevelTest::SetUp();
        MakeScenes(3, 2);
        // With close-up 1 done, the expected journals hold CheckAllFound for close-up 0 only.
        m_World.m_ppCloseUps[1]->m_bDone = 1;
    }
    // Enter and Reset mirror each other on the close-ups: entering hides 0 and shows 1, resetting
    // hides 1 and shows 0. The text records read as text, repeat, spare, shown, so text 50 is
    // queued at the first entry only. An ambient record reads as least delay, greatest delay,
    // sound, once.
    SParamFields Step()
    {
        SParamFields p;
        p.m_Enter = {50, 0, 0, 0};
        // Shown then hidden: hidden. Disabled then enabled: active.
        p.m_EnterActions[LEVEL_ENTER_SHOW_OBJECTS] = {0x0000};
        p.m_EnterActions[LEVEL_ENTER_HIDE_OBJECTS] = {0x0000};
        p.m_EnterActions[LEVEL_ENTER_DISABLE_ITEMS] = {0x0000};
        p.m_EnterActions[LEVEL_ENTER_ENABLE_ITEMS] = {0x0000};
        p.m_EnterActions[LEVEL_ENTER_HIDE_TOOLTIPS] = {0};
        p.m_EnterActions[LEVEL_ENTER_SHOW_TOOLTIPS] = {1};
        p.m_ResetActions[LEVEL_RESET_HIDE_TOOLTIPS] = {1};
        p.m_ResetActions[LEVEL_RESET_SHOW_TOOLTIPS] = {0};
        p.m_ResetActions[LEVEL_RESET_SET_LEVEL_STATE] = {0x0001};
        p.m_ResetActions[LEVEL_RESET_SHOW_OBJECTS] = {0x0001};
        p.m_ResetActions[LEVEL_RESET_HIDE_OBJECTS] = {0x0001};
        p.m_Ambient[0] = {30.0f, 90.0f, 0xFFFF, 0};
        p.m_Ambient[1] = {60.0f, 60.0f, 0xFFFF, 0};
        return p;
    }
    // Reads the steps into level 0 and leaves it ready for play. Without objects of its own a test
    // gets two: object 0 visible and object 1 with no flags. The journal is cleared last, so a
    // test sees only the calls it causes itself.
    void ReadSteps(std::vector<SParamFields> steps, std::vector<SObjectFields> objects = {})
    {
        if (objects.empty())
            objects = {Object(1, SCENE_OBJECT_VISIBLE), Object(1, 0)};
        // A failed ASSERT leaves this helper only. The calling test goes on, with the kind not set
        // and the journal not cleared.
        ASSERT_EQ(Read(LevelBody(Fields(std::move(steps), std::move(objects)))), eOK);
        Level().m_dwKind = SCENE_KIND_LEVEL_HIDDEN_OBJECTS;
        Journal().clear();
    }
    // Empties the level's text queue and returns the texts in the order they would be shown.
    // PeekText answers -1 for an empty queue, so a queued -1 would end the loop early as well. A
    // second call finds nothing left.
    std::vector<int32_t> Pending()
    {
        std::vector<int32_t> texts;
        for (; Level().PeekText() != -1; Level().PopText())
            texts.push_back(Level().PeekText());
        return texts;
    }
};

// One way of entering the step: the mode, the reason, the star switches and the number of hints go
// in; the journal, the queued texts, whether the step's actions ran and whether a star was chosen
// come out.
struct SEnterCase
{
    const char* m_szName;
    uint32_t m_dwMode;
    uint32_t m_dwReason;
    bool m_bStarDisabled;
    bool m_bTimedStarDisabled;
    uint32_t m_dwHints;
    std::vector<std::string> m_Journal;
    std::vector<int32_t> m_Texts;
    bool m_bActionsRan;
    bool m_bStarPicked;
};

// What the actions of Step() leave in the journal, in the order they run. The object actions leave
// no entry here; they are checked through the flags of object 0.
const std::vector<std::string> kStepStart = {"SetHintTextIndex 0 0", "HideCloseUp 0", "ShowCloseUp 1",
                                             "closeup 0 CheckAllFound"};

// The first list is taken by value, so joining leaves kStepStart as it is for the next case.
std::vector<std::string> With(std::vector<std::string> first, const std::vector<std::string>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// The star threshold is 8 in each case. In normal mode 8 hints still bring a star and 9 do not. A
// player with no hints gets one when the normal step brings no star, and in timed mode even along
// with a star. Timed mode goes by its own star switch, and with 2 hints left nothing is given.
// Bonus mode and other reasons run no step action and queue no text.
const SEnterCase kEnterCases[] = {
    {"NormalStepPicksAStarAtTheThreshold",
     GAME_MODE_NORMAL,
     kEnterStep,
     false,
     false,
     8,
     With(kStepStart, {"hint SetEnabled 1"}),
     {50},
     true,
     true},
    {"NormalStepAboveTheThresholdShowsNoStar",
     GAME_MODE_NORMAL,
     kEnterStep,
     false,
     false,
     9,
     With(kStepStart, {"hint SetEnabled 1"}),
     {50},
     true,
     false},
    {"NormalStepWithoutStarGivesAHintToNone",
     GAME_MODE_NORMAL,
     kEnterStep,
     true,
     false,
     0,
     With(kStepStart, {"hint AddHints 1", "hint SetEnabled 1"}),
     {50},
     true,
     false},
    {"TimedStepPicksAStarAndGivesAHintToNone",
     GAME_MODE_TIMED,
     kEnterStep,
     false,
     false,
     0,
     With(With({"timer Hide"}, kStepStart), {"hint AddHints 1", "hint SetEnabled 1"}),
     {50},
     true,
     true},
    {"TimedStepWithoutTimedStars",
     GAME_MODE_TIMED,
     kEnterStep,
     false,
     true,
     2,
     With(With({"timer Hide"}, kStepStart), {"hint SetEnabled 1"}),
     {50},
     true,
     false},
    {"BonusQueuesNothingAndLeavesHintsAndStars", GAME_MODE_BONUS, kEnterStep, false, false, 0, {}, {}, false, false},
    {"AnotherReasonOnlyEnablesTheHint", GAME_MODE_NORMAL, 3, false, false, 0, {"hint SetEnabled 1"}, {}, false, false},
};

class CEnterTest : public CLevelPlayTest, public ::testing::WithParamInterface<SEnterCase>
{
};
} // namespace

TEST_P(CEnterTest, StartsTheStep)
{
    const SEnterCase& c = GetParam();
    ReadSteps({Step()});
    // Set after the body is read and before Enter, which chooses its path by the mode.
    m_World.GameState()->m_dwMode = c.m_dwMode;
    Level().m_bStarDisabled = c.m_bStarDisabled;
    Level().m_bTimedStarDisabled = c.m_bTimedStarDisabled;
    m_pNotingHint->m_wCount = static_cast<uint16_t>(c.m_dwHints);
    m_pNotingHint->m_wStarThreshold = 8;
    // The two ambient delays, then the star's place and angle.
    Script({0x40000000u, 0x80000000u, 0, 0xA0000000u});
    // Enter takes the scripted numbers in the order the calls ask for them, so a new draw placed
    // before the ambient delays would change the values expected below.
    EXPECT_EQ(Level().Enter(c.m_dwReason), eOK);
    EXPECT_EQ(Journal(), c.m_Journal);
    EXPECT_EQ(Pending(), c.m_Texts);
    const uint32_t flags = Level().m_pObjects[0].m_dwFlags;
    // Object 0 starts visible and not active. The four object actions turn both flags round; if
    // they are not run, the flag it was read with stays.
    EXPECT_EQ(flags, c.m_bActionsRan ? uint32_t(SCENE_OBJECT_ACTIVE) : uint32_t(SCENE_OBJECT_VISIBLE));
    EXPECT_EQ(Level().m_wCurrentStar != kNoStar, c.m_bStarPicked);
    // The next delays of both ambient sounds: min + r x (max - min).
    EXPECT_FLOAT_EQ(Level().m_AmbientTimers[0].m_fNextDelay, 45.0f);
    // The first draw, 0x40000000, is a quarter of the 32-bit range: 30 + 0.25 x 60 = 45. The
    // second sound has equal limits, so any draw gives 60. Both hold for every case, as the delays
    // are drawn even in bonus mode and for another reason.
    EXPECT_FLOAT_EQ(Level().m_AmbientTimers[1].m_fNextDelay, 60.0f);
}

// GoogleTest builds the test names from these strings, so each must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Level, CEnterTest, ::testing::ValuesIn(kEnterCases),
                         [](const auto& info) { return std::string(info.param.m_szName); });

TEST_F(CLevelPlayTest, TextsRepeatOnlyWhenAskedTo)
{
    SParamFields once, again;
    once.m_Enter = {60, 0, 0, 0};
    once.m_Intro = {61, 0, 0, 0};
    again.m_Enter = {70, 1, 0, 0};
    again.m_Intro = {71, 1, 0, 0};
    SParamFields shown;
    shown.m_Enter = {80, 0, 0, 1}; // already shown
    ReadSteps({once, again, shown});
    // Each step is entered twice in a row. Text 60 is queued at the first entry only, 70 at both
    // because its repeat flag is set, and 80 not at all because it counts as shown from the start.
    for (uint32_t step = 0; step < 3; ++step)
    {
        Level().m_dwCurrentParam = step;
        for (int time = 0; time < 2; ++time)
            Level().Enter(kEnterStep);
    }
    EXPECT_EQ(Pending(), (std::vector<int32_t>{60, 70, 70}));
    // Asking for the intro uses it up: once m_nIntroText is cleared, step 0 answers -1, while step
    // 1 gives 71 again because it repeats.
    EXPECT_EQ(Level().GetIntroText(0), 61);
    Level().m_nIntroText = -1; // the world clears it once shown
    EXPECT_EQ(Level().GetIntroText(0), -1);
    EXPECT_EQ(Level().GetIntroText(1), 71);
    Level().m_nIntroText = -1;
    EXPECT_EQ(Level().GetIntroText(1), 71);
    Level().m_nIntroText = -1;
    Level().m_dwCurrentParam = 2;
    EXPECT_EQ(Level().GetIntroText(-1), -1);
    EXPECT_EQ(Level().GetIntroText(7), -1); // no such step
    // Step 1 would still repeat its intro, so the -1 below comes from the mode alone.
    m_World.GameState()->m_dwMode = GAME_MODE_BONUS;
    EXPECT_EQ(Level().GetIntroText(1), -1);
}

// Reset runs the reset actions of the current step, settles fades and waiting objects, drops the
// star and moves on to the next step, whose ambient sounds it starts afresh. A finished level does
// neither the actions nor the move.
TEST_F(CLevelPlayTest, ResetRunsItsActionsAndSettlesTheObjects)
{
    SParamFields second;
    second.m_Ambient[0] = {10.0f, 20.0f, 0xFFFF, 1};
    constexpr uint32_t kWaiting = SCENE_OBJECT_WAITING | SCENE_OBJECT_VISIBLE;
    ReadSteps({Step(), second},
              {Object(1, SCENE_OBJECT_VISIBLE | SCENE_OBJECT_FADING_OUT), Object(3, 0), Object(1, kWaiting),
               Object(2, kWaiting | SCENE_OBJECT_ALWAYS_WANTED | SCENE_OBJECT_SCREEN_SPACE),
               Object(1, SCENE_OBJECT_FADING_IN)});
    // Half way through its fade out. Reset has to bring it to the end, which also takes the
    // visible flag away.
    Level().m_pObjects[0].m_fFade = 0.5f;
    Level().m_pObjects[4].m_fFade = 1.0f; // at its end: nothing to finish
    // Marked as played, so the cleared flag afterwards shows that Reset rearmed the step it moves
    // to.
    Level().GetParam(1)->m_Ambient[0].m_bDone = 1;
    Level().m_wCurrentStar = 2;
    // The one draw is 0, so the new delay is the lower limit: 10 + 0 x 10 = 10.
    Script({0});
    Level().Reset();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"HideCloseUp 1", "ShowCloseUp 0", "closeup 0 CheckAllFound"}));
    EXPECT_EQ(Level().m_dwCurrentParam, 1u);
    // The second step's ambient sounds start again.
    EXPECT_EQ(Level().GetParam(1)->m_Ambient[0].m_bDone, 0);
    EXPECT_FLOAT_EQ(Level().m_AmbientTimers[0].m_fNextDelay, 10.0f);
    const SSceneObject* o = Level().m_pObjects;
    EXPECT_EQ(o[0].m_dwFlags, 0u);                               // its fade out finished
    EXPECT_EQ(o[1].m_dwFlags, 0u);                               // shown, then hidden
    EXPECT_EQ(o[2].m_dwFlags, uint32_t(SCENE_OBJECT_ACTIVE));    // a waiting hidden object comes back, toggled
    // Object 3 was described with two further flags, ALWAYS_WANTED and SCREEN_SPACE, and neither
    // is left at this point.
    EXPECT_EQ(o[3].m_dwFlags, kWaiting);                         // other kinds keep waiting
    EXPECT_EQ(o[4].m_dwFlags, uint32_t(SCENE_OBJECT_FADING_IN)); // a fade at its end is left
    EXPECT_EQ(Level().m_wCurrentStar, kNoStar);

    // A finished level runs no action.
    Journal().clear();
    // Back to step 0, where there are actions to run and a next step to move to; the finished flag
    // is then the only thing holding Reset back.
    Level().m_dwCurrentParam = 0;
    Level().m_bFinished = 1;
    Level().Reset();
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(Level().m_dwCurrentParam, 0u);
}

// Doors of level 0 of three: object 0 leads to level 2, object 1 to the end of the game, object 2 has no
// door record, object 3 is a door that waits; objects 4 (a door) and 0 overlap, 4 on top.
class CDoorTest : public CLevelPlayTest
{
  protected:
    void SetUp() override
    {
        CLevelPlayTest::SetUp();
        SLevelFields l;
        SParamFields p;
        // One sound for each door record, in the order of the records and not of the objects.
        // 0xFFFF means the third door has none.
        p.m_DoorSounds = {4, 5, 0xFFFF};
        l.m_Params = {p};
        l.m_Objects = {Object(6, kVisibleActive), Object(6, kVisibleActive), Object(6, kVisibleActive),
                       Object(6, kVisibleActive | SCENE_OBJECT_WAITING), Object(6, kVisibleActive)};
        // Each pair is an object and the level it leads to. The base fixture makes three levels,
        // so target 3 is the level count itself. Objects 2 and 3 have no record.
        l.m_Doors = {{0, 2}, {1, 3}, {4, 1}};
        ASSERT_EQ(Read(LevelBody(l)), eOK);
        // One box per object, in object order. The last box lies wholly inside the first, so a
        // point such as 60, 60 hits objects 0 and 4 both.
        BoxCollision(Level(),
                     {{0, 0, 100, 100}, {200, 0, 300, 100}, {400, 0, 500, 100}, {600, 0, 700, 100}, {50, 50, 80, 80}});
        // Door clicks are refused in other modes, so this has to be in place before any click.
        Level().m_dwMode = kLevelModeDoors;
        Journal().clear();
    }
    // Plays a whole click. OnDoorClick is handed only the release point, so the place of the press
    // has to be put into the shared infos, where the level compares the two.
    RESULT Click(float pressX, float pressY, float x, float y)
    {
        SSharedInfos* si = m_World.m_pSharedInfos;
        si->m_fMousePressX = pressX;
        si->m_fMousePressY = pressY;
        si->m_fMouseX = x;
        si->m_fMouseY = y;
        return Level().OnDoorClick(x, y);
    }
};

TEST_F(CDoorTest, ADoorLeadsToItsLevel)
{
    // Both points lie in the first box but outside the small one inside it, so object 0 takes the
    // click.
    EXPECT_EQ(Click(10, 10, 20, 20), eOK);
    EXPECT_EQ(Journal(), std::vector<std::string>{"SetPendingLevel 2"});
}

TEST_F(CDoorTest, TheTopmostDoorTakesTheClick)
{
    // Object 0 would lead to level 2; level 1 in the journal shows that the later object was tried
    // first.
    EXPECT_EQ(Click(60, 60, 70, 70), eOK);
    EXPECT_EQ(Journal(), std::vector<std::string>{"SetPendingLevel 1"});
}

TEST_F(CDoorTest, ADoorToTheLevelCountEndsTheGameWithoutAudio)
{
    NoGameLoaded();
    EXPECT_EQ(Click(210, 10, 220, 20), eOK);
    EXPECT_EQ(Journal(), std::vector<std::string>{"FinishGame 0"});
}

TEST_F(CDoorTest, MissesAndDoorsWithoutARecord)
{
    // Success here means only that the click was taken. The empty journal at the end shows that no
    // level change followed.
    EXPECT_EQ(Click(410, 10, 420, 20), eOK) << "a door object without a record takes the click";
    EXPECT_EQ(Click(610, 10, 620, 20), eFAILED) << "a waiting door";
    EXPECT_EQ(Click(10, 10, 220, 20), eFAILED) << "pressed on one door, released on another";
    EXPECT_EQ(Click(150, 10, 150, 20), eFAILED) << "no door";
    // The same click works in door mode, so the mode alone makes it fail.
    Level().m_dwMode = 1;
    EXPECT_EQ(Click(10, 10, 20, 20), eFAILED) << "not in door mode";
    EXPECT_TRUE(Journal().empty());
}

TEST_F(CDoorTest, DoorSoundsPlayWithAnAudioModule)
{
    // Six sounds make the indexes 4 and 5 of the door records valid.
    WithSounds(6);
    NoGameLoaded();
    m_pSounds->m_pSounds[5].m_dwState = SOUND_NOT_LOADED;
    EXPECT_EQ(Click(10, 10, 20, 20), eOK);
    EXPECT_EQ(SoundState(4), SOUND_ASKED_AGAIN);
    EXPECT_EQ(Click(210, 10, 220, 20), eOK);
    EXPECT_EQ(SoundState(5), SOUND_NOT_LOADED); // not marked, played as it is
    // The sound is played before the level change or the end of the game is asked for.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"sound 4 Play", "SetPendingLevel 2", "sound 5 Play", "FinishGame 0"}));
    // Silence plays nothing.
    Journal().clear();
    // At volume 0 the sound is left out, but the door still leads to its level.
    m_pSounds->m_fVolume = 0.0f;
    EXPECT_EQ(Click(10, 10, 20, 20), eOK);
    EXPECT_EQ(Journal(), std::vector<std::string>{"SetPendingLevel 2"});
}

TEST_F(CLevelPlayTest, TheLastStepStopsTheAmbientSoundsAndEndsTheGame)
{
    SParamFields p;
    p.m_Ambient[0].m_wSound = 2;
    p.m_Ambient[1].m_wSound = 9; // beyond the list: its first sound
    ReadSteps({p});
    WithSounds(3);
    NoGameLoaded();
    // Both ambient sounds are stopped before the game is finished. Index 9 does not fit a list of
    // three, so sound 0 is stopped in its place.
    Level().OnLastParamDone();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"sound 2 Stop", "sound 0 Stop", "FinishGame 0"}));
    EXPECT_EQ(SoundState(2), SOUND_ASKED_AGAIN);
    EXPECT_EQ(SoundState(0), SOUND_ASKED_AGAIN);
}

TEST_F(CLevelPlayTest, PreloadsTheStepAmbientAndDoorSounds)
{
    SLevelFields l;
    SParamFields p;
    p.m_wStepSound = 1;
    p.m_Ambient[0] = {0.0f, 0.0f, 2, 1};
    // The first door has no sound and the second has sound 3, so the loading has to go on past the
    // empty entry.
    p.m_DoorSounds = {0xFFFF, 3};
    l.m_Params = {p};
    l.m_Doors = {{0, 1}, {0, 2}};
    ASSERT_EQ(Read(LevelBody(l)), eOK);
    WithSounds(4);
    for (uint32_t i = 0; i < 4; ++i)
        m_pSounds->m_pSounds[i].m_dwState = SOUND_NOT_LOADED;
    Journal().clear();
    Level().PreloadSounds();
    // The order is step sound, ambient sound, door sound, and only the ambient one is loaded with
    // loop 1.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"sound 1 load loop 0", "sound 2 load loop 1", "sound 3 load loop 0"}));
    // No record names sound 0. It would be loaded if 0xFFFF were replaced by the first sound, as
    // an index beyond the list is when the game ends.
    EXPECT_EQ(SoundState(0), SOUND_NOT_LOADED);
    // Nothing in bonus mode.
    m_pSounds->m_pSounds[1].m_dwState = SOUND_NOT_LOADED;
    m_World.GameState()->m_dwMode = GAME_MODE_BONUS;
    Level().PreloadSounds();
    // Sound 1 was put back to not loaded before this second call, so its state alone tells whether
    // bonus mode loads anything.
    EXPECT_EQ(SoundState(1), SOUND_NOT_LOADED);
}

TEST_F(CLevelPlayTest, AmbientSoundsPlayAfterTheirDelay)
{
    SParamFields p;
    p.m_Ambient[0] = {2.0f, 4.0f, 1, 0};
    p.m_Ambient[1] = {3.0f, 3.0f, 2, 0}; // equal delays: once
    ReadSteps({p});
    WithSounds(3);
    Script({0});
    // Reason 3 does not start the step, but it still draws the ambient delays. The scripted 0
    // gives sound 1 its shortest delay, 2.
    Level().Enter(3);
    Journal().clear();
    // Each update adds 1 to the elapsed time, so the frames below can be counted in delays.
    m_World.m_pSharedInfos->m_dFrameDelta = 1.0;
    for (int frame = 0; frame < 8; ++frame)
        Level().UpdateAmbientSounds();
    // Sound 1 every 3 frames (elapsed must pass the delay of 2), sound 2 once after 4.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"sound 1 Play", "sound 2 Play", "sound 1 Play"}));
    // The record's once flag is 0; the equal delays alone make the sound count as done after one
    // play.
    EXPECT_EQ(Level().GetParam(0)->m_Ambient[1].m_bDone, 1);
    // A playing sound is not started again.
    Journal().clear();
    // Sound 1 last played in frame 6, so its elapsed time is 2 after frame 8 and passes the delay
    // in the first of these three updates. Only the playing flag keeps it silent.
    m_Sounds[1]->m_bPlaying = true;
    for (int frame = 0; frame < 3; ++frame)
        Level().UpdateAmbientSounds();
    EXPECT_TRUE(Journal().empty());
    // Rearming brings back the done sounds that play once only.
    Level().GetParam(0)->m_Ambient[0].m_bOnce = 1;
    Level().GetParam(0)->m_Ambient[0].m_bDone = 1;
    // Rearming goes by the once flag. Record 0 has it and is cleared, while record 1, done through
    // its equal delays, stays done.
    Level().RearmAmbientSounds();
    EXPECT_EQ(Level().GetParam(0)->m_Ambient[0].m_bDone, 0);
    EXPECT_EQ(Level().GetParam(0)->m_Ambient[1].m_bDone, 1);
    // Rearming draws no new delay; it leaves 0 in the timer.
    EXPECT_EQ(Level().m_AmbientTimers[0].m_fNextDelay, 0.0f);
}

// A tutorial of steps 2 to 6 where steps 3 and 5 are passed over.
class CTutorialLevel : public CTestLevel
{
  public:
    using CTestLevel::CTestLevel;
    // First and last step both belong to the tutorial, so the steps that can be shown are 2, 4 and
    // 6.
    uint32_t GetFirstTutorialStep() override
    {
        return 2;
    }
    uint32_t GetLastTutorialStep() override
    {
        return 6;
    }
    // A true answer makes the navigation pass over the step, so 3 and 5 are the ones skipped.
    bool IsTutorialStepUsed(uint32_t step) override
    {
        return step == 3 || step == 5;
    }
    // Writes down the step found in the game state, so the journal also shows that the state was
    // changed before the step was shown.
    void ShowTutorialStep() override
    {
        Note("show " + std::to_string(m_pSharedInfos->m_pGameState->m_dwTutorialStep));
    }
};

TEST_F(CLevelPlayTest, TheTutorialPassesOverSkippedSteps)
{
    CTutorialLevel level(m_World.m_pSharedInfos, 0);
    SGameState* gs = m_World.GameState();
    EXPECT_EQ(level.BeginTutorial(nullptr, 0), eOK);
    EXPECT_FALSE(level.HasPreviousTutorialStep());
    EXPECT_TRUE(level.HasNextTutorialStep());
    // From 2 the step goes to 3, which is passed over, and stops at 4.
    EXPECT_EQ(level.NextTutorialStep(), eOK);
    EXPECT_EQ(gs->m_dwTutorialStep, 4u);
    EXPECT_EQ(level.NextTutorialStep(), eOK);
    EXPECT_EQ(gs->m_dwTutorialStep, 6u);
    EXPECT_FALSE(level.HasNextTutorialStep());
    EXPECT_EQ(level.NextTutorialStep(), eFAILED);
    EXPECT_EQ(gs->m_dwTutorialStep, 7u); // the step stays changed
    // The failed move left 7 behind, so the last step is put back by hand before going the other
    // way.
    gs->m_dwTutorialStep = 6;
    EXPECT_EQ(level.PreviousTutorialStep(), eOK);
    EXPECT_EQ(gs->m_dwTutorialStep, 4u);
    EXPECT_EQ(level.PreviousTutorialStep(), eOK);
    EXPECT_EQ(gs->m_dwTutorialStep, 2u);
    // Neither failed move showed anything, as the journal below has no entry beyond 6 or before 2.
    EXPECT_EQ(level.PreviousTutorialStep(), eFAILED);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"show 2", "show 4", "show 6", "show 4", "show 2"}));
}

TEST_F(CLevelPlayTest, PanningNeedsAFreeViewThatZooms)
{
    SParamFields fixed, dragging;
    fixed.m_dwZoomMode = 1;
    dragging.m_bHandlesDrag = 1;
    // Step 0 keeps the default fields, the free view; each of the other two has one field changed
    // that forbids panning.
    ReadSteps({SParamFields{}, fixed, dragging});
    SGameState* gs = m_World.GameState();
    gs->m_fMaxZoomRatio = 1.5f;
    EXPECT_TRUE(Level().CanPan());
    // At a ratio of 1 the picture cannot be enlarged, so even the free step does not pan.
    gs->m_fMaxZoomRatio = 1.0f;
    EXPECT_FALSE(Level().CanPan());
    // Zooming is possible again, so the two refusals below come from the steps' own fields.
    gs->m_fMaxZoomRatio = 1.5f;
    Level().m_dwCurrentParam = 1;
    EXPECT_FALSE(Level().CanPan());
    Level().m_dwCurrentParam = 2;
    EXPECT_FALSE(Level().CanPan());
}
