// The level camera and the pointer on recording fakes: the click rule, who takes a release and in which
// order, the misclick series and the penalty, fit, clamp, rubber band, toggle and wheel zoom, the view
// matrices, the drag glide, auto-centring, orientation and tilt.
#include "GameFakes.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DEngine.h"
#include "game/LevelHiddenObjects.h"

#include <cmath>

using namespace game_tests;

namespace
{
// The fakes' screen is 1024 x 768, so the two bars leave 964 x 723 free. Many expected numbers
// below are built on these widths, so changing one bar changes them too.
constexpr float kMenubar = 60.0f; // R while the level shows the menubar
constexpr float kBar = 45.0f;     // B while the level shows the toolbar

// Notes each pointer call in the journal, then answers from a field the test can set. eFAILED
// stands for "not taken", so with the defaults the toolbar is asked and the release goes on to
// whoever comes next.
class CPointerToolbar : public CFakeToolbar
{
  public:
    using CFakeToolbar::CFakeToolbar;
    RESULT OnMouseDown(float, float) override
    {
        Note("toolbar OnMouseDown");
        // Press and move share one answer, so a test that lets the toolbar take a press also lets
        // it take the moves that follow.
        return m_PressAnswer;
    }
    RESULT OnMouseMove(float, float, const float*) override
    {
        Note("toolbar OnMouseMove");
        return m_PressAnswer;
    }
    RESULT OnMouseUp(float, float) override
    {
        Note("toolbar OnMouseUp");
        return m_ReleaseAnswer;
    }
    RESULT OnClick() override
    {
        Note("toolbar OnClick");
        return m_ClickAnswer;
    }
    RESULT HitTest(float, float) override
    {
        Note("toolbar HitTest");
        return m_HitAnswer;
    }
    RESULT m_PressAnswer = eFAILED, m_ReleaseAnswer = eFAILED, m_ClickAnswer = eFAILED, m_HitAnswer = eFAILED;
};

class CPointerHint : public CFakeHint
{
  public:
    using CFakeHint::CFakeHint;
    RESULT OnClick() override
    {
        Note("hint OnClick");
        return m_Answer;
    }
    RESULT m_Answer = eFAILED;
};

// Only notes the touch and does not call the base class, so no touch effect runs in these tests.
// The casts cut off fractions, which loses nothing with the whole coordinates used here.
class CRecordingTouch : public CTouchScreen
{
  public:
    using CTouchScreen::CTouchScreen;
    void Touch(float x, float y, uint32_t mark) override
    {
        Note("touch " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) + " " +
             std::to_string(mark));
    }
};

// The real inertia, noting each call under its name.
class CRecordingInertia : public CInertiaPosition
{
  public:
    // The name tells the two instances apart in the journal: the fixture makes one called
    // "inertia" for the camera and one called "credits" for the credits page.
    CRecordingInertia(SSharedInfos* si, std::string name) : CInertiaPosition(si), m_strName(std::move(name))
    {
    }
    RESULT BeginDrag(float x, float y) override
    {
        Note(m_strName + " BeginDrag");
        // The base class still does its work, so the journal shows which calls arrived while the
        // real speeds and positions are kept up.
        return CInertiaPosition::BeginDrag(x, y);
    }
    RESULT Drag(float x, float y) override
    {
        Note(m_strName + " Drag");
        return CInertiaPosition::Drag(x, y);
    }
    RESULT EndDrag(float x, float y) override
    {
        Note(m_strName + " EndDrag");
        return CInertiaPosition::EndDrag(x, y);
    }
    std::string m_strName;
};

// Pointer events are noted, but the questions below them are answered silently from fields. How
// often the world asks CanPan or IsQuizMode therefore never shows in an expected call list.
class CCameraLevel : public CFakeLevel
{
  public:
    using CFakeLevel::CFakeLevel;
    RESULT OnClick(float, float) override
    {
        Note("level OnClick");
        return m_ClickAnswer;
    }
    RESULT OnMouseDown(float, float) override
    {
        Note("level OnMouseDown");
        return eOK;
    }
    RESULT OnMouseMove(float, float, uint32_t) override
    {
        Note("level OnMouseMove");
        return eOK;
    }
    RESULT OnMouseUp(float, float) override
    {
        Note("level OnMouseUp");
        return eOK;
    }
    void OnHintUsed() override
    {
        Note("level OnHintUsed");
    }
    bool CanPan() override
    {
        return m_bCanPan;
    }
    bool IsHintDisabled() override
    {
        return m_bHintDisabled;
    }
    uint32_t GetZoomMode() override
    {
        return m_dwZoomMode;
    }
    float GetZoomRatio() override
    {
        return m_fZoomRatio;
    }
    bool HandlesDrag() override
    {
        return m_bHandlesDrag;
    }
    bool IsDragInverted() override
    {
        return m_bInverted;
    }
    bool PinsViewY() override
    {
        return m_bPinsY;
    }
    bool IsStartEdgeFlipped() override
    {
        return m_bStartFlipped;
    }
    bool IsQuizMode() override
    {
        return m_bQuiz;
    }
    bool IsMisclickFree() override
    {
        return m_bMisclickFree;
    }
    // eFAILED makes every click on the level a miss, which the misclick tests rely on. A test sets
    // eOK to turn the click into a hit.
    RESULT m_ClickAnswer = eFAILED;
    bool m_bCanPan = true, m_bHintDisabled = false, m_bHandlesDrag = false, m_bInverted = false, m_bPinsY = false;
    bool m_bStartFlipped = false, m_bQuiz = false, m_bMisclickFree = false;
    uint32_t m_dwZoomMode = 0;
    // At 0 the level has no limit of its own and the game state's m_fMaxZoomRatio applies;
    // TheViewIsFixedWithoutRoomToZoom shows that 1.5 here wins over a game-wide 1.
    float m_fZoomRatio = 0.0f;
};

// Puts the scene number into the journal line, so a test can tell which of the two close-ups was
// asked and in what order.
class CPointerCloseUp : public CFakeCloseUp
{
  public:
    using CFakeCloseUp::CFakeCloseUp;
    RESULT OnClickClosed(float, float) override
    {
        Note("closeup " + std::to_string(m_wSceneNumber) + " OnClickClosed");
        return m_ClosedAnswer;
    }
    RESULT OnClick(float, float) override
    {
        Note("closeup " + std::to_string(m_wSceneNumber) + " OnClick");
        return m_OpenAnswer;
    }
    RESULT m_ClosedAnswer = eFAILED, m_OpenAnswer = eFAILED;
};

// The world in play on a level of 964 x 723 (exactly the free screen at zoom 1), with the menubar 60 wide,
// the toolbar 45 high, two close-ups, MAX_ZOOM_REF_RATIO 1.3 and the built-in penalty settings.
class CCameraTest : public CStateTest
{
  protected:
    // Swaps the base fixture's plain fakes for the recording ones. Each old object is deleted
    // before its pointer is overwritten, and the typed members are only extra views of the objects
    // the world now points to.
    void SetUp() override
    {
        CStateTest::SetUp();
        SSharedInfos* si = m_World.m_pSharedInfos;
        delete m_World.m_pToolbar;
        // The world's pointer, the inherited one and the typed one must all name the same object;
        // leaving one out would keep it on the toolbar deleted a line earlier.
        m_World.m_pToolbar = m_pToolbar = m_pPointerToolbar = new CPointerToolbar(si);
        m_pPointerToolbar->m_fMenubarWidth = kMenubar;
        m_pPointerToolbar->m_HeightModes[0].m_fBarHeight = kBar;
        m_pPointerToolbar->m_dwHeightMode = 0;
        delete m_World.m_pHint;
        m_World.m_pHint = m_pHint = m_pPointerHint = new CPointerHint(si);
        delete m_World.m_pTouchScreen;
        m_World.m_pTouchScreen = new CRecordingTouch(si);
        delete m_World.m_pInertia;
        m_World.m_pInertia = m_pInertia = new CRecordingInertia(si, "inertia");
        m_pInertia->Load();
        delete m_World.m_pCreditsInertia;
        m_World.m_pCreditsInertia = m_pCreditsInertia = new CRecordingInertia(si, "credits");
        m_pCreditsInertia->Load();

        m_pCameraLevel = new CCameraLevel(si, 0);
        m_pCameraLevel->m_fWidth = 964.0f;
        m_pCameraLevel->m_fHeight = 723.0f;
        m_pCloseUps[0] = new CPointerCloseUp(si, 0);
        m_pCloseUps[1] = new CPointerCloseUp(si, 1);
        // The array sizes must match the counts set beside them. Both arrays hold the same objects
        // as the typed members, so deleting an entry also invalidates the fixture's own pointer.
        m_World.m_ppLevels = new CLevel* [1] { m_pCameraLevel };
        m_World.m_dwLevelCount = 1;
        m_World.m_nCurrentLevel = 0;
        m_World.m_ppCloseUps = new CTooltip* [2] { m_pCloseUps[0], m_pCloseUps[1] };
        m_World.m_dwCloseUpCount = 2;

        SGameState* gs = m_World.GameState();
        // With a fit zoom of 1 on the standard level this makes 1.3 the largest zoom.
        gs->m_fMaxZoomRatio = 1.3f;
        gs->m_fBackgroundTextureWidth = 1024.0f;
        gs->m_fBackgroundTextureHeight = 768.0f;
        // Seconds here, but the world counts in ticks at 30 a second: the penalty of 2 s shows up
        // as a countdown of 60, and the miss window of 1 s is 30 ticks.
        gs->m_fPenaltySeconds = 2.0f;
        gs->m_fMissWindowSeconds = 1.0f;
        gs->m_nMisclicksBeforePenalty = 3;
        // Exactly one full window, so the first miss of a test counts as a slow one and opens a
        // series instead of adding to it.
        m_World.m_fTimeSinceMiss = 30.0f;
        m_World.m_fAutoCentreSpeed = 0.1f;
        m_World.m_nGameState = GAME_STATE_PLAYING;
        // Last step on purpose: whatever the setup itself noted must not appear in the call lists
        // the tests compare.
        Journal().clear();
    }

    // A press and a release, as the managed world hands them on.
    void Press(float x, float y)
    {
        // The button flag has to be set before the handler runs and stay set until Release,
        // because a move without it is ignored (see WithoutTheButtonHeldAMoveDoesNothing).
        m_World.m_pSharedInfos->m_MouseDown[0] = 1;
        m_World.OnMouseDown(x, y, 0);
    }
    void MoveTo(float x, float y)
    {
        m_World.OnMouseMove(x, y, 0);
    }
    void Release(float x, float y)
    {
        // Cleared before OnMouseUp, the reverse of Press, so the world sees the button already up
        // while it handles the release.
        m_World.m_pSharedInfos->m_MouseDown[0] = 0;
        m_World.OnMouseUp(x, y, 0);
    }
    // Press and release share one point, so the distance is 0 and the click rule always sees a
    // click, never a drag.
    void ClickAt(float x, float y)
    {
        Press(x, y);
        Release(x, y);
    }
    // Time passes in play: Update alone, so that a pending state stays pending.
    void Pass(double ticks)
    {
        // Time is given in ticks, 30 to the second: Pass(20) is two thirds of the one-second miss
        // window.
        m_World.m_pSharedInfos->m_dFrameDelta = ticks;
        m_World.Update();
    }
    // The journal's lines that start with one of the prefixes.
    std::vector<std::string> Calls(std::initializer_list<const char*> prefixes) const
    {
        std::vector<std::string> calls;
        // Keeps the journal's order, so comparing the result checks both which calls were made and
        // their sequence. Calls outside the prefixes are dropped, and a test that leaves some out
        // says nothing about them.
        for (const std::string& line : Journal())
            for (const char* prefix : prefixes)
                if (line.rfind(prefix, 0) == 0)
                {
                    calls.push_back(line);
                    // Stops at the first matching prefix; without it a line that fits two prefixes
                    // would be listed twice.
                    break;
                }
        return calls;
    }
    void ExpectCamera(float x, float y, float zoom) const
    {
        // The positions come from products such as 452 x 1.3, so they are compared with a
        // tolerance. The zoom gets a tighter one, since it is multiplied by picture sizes of up to
        // 2000.
        EXPECT_NEAR(m_World.m_vCamera[0], x, 1e-3f);
        EXPECT_NEAR(m_World.m_vCamera[1], y, 1e-3f);
        EXPECT_NEAR(m_World.m_fZoom, zoom, 1e-5f);
    }

    CPointerToolbar* m_pPointerToolbar = nullptr;
    CPointerHint* m_pPointerHint = nullptr;
    CRecordingInertia* m_pInertia = nullptr;
    CRecordingInertia* m_pCreditsInertia = nullptr;
    CCameraLevel* m_pCameraLevel = nullptr;
    CPointerCloseUp* m_pCloseUps[2] = {};
};

// ---- The click rule ----

struct SClickCase
{
    const char* m_szName;
    // Travelled along x only, between press and release.
    float m_fDistance;
    bool m_bCanPan;
    RESULT m_LevelAnswer;
    // The journal lines expected among the two that matter here, the level's click and the end of
    // the drag; empty when neither may come.
    std::vector<std::string> m_Expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in a
// failure, where it would otherwise dump the bytes of the struct.
void PrintTo(const SClickCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

// Both comparisons with 3 are strict: 2.9 is a click, 3.1 ends a drag, and exactly 3 does neither.
// On a level that cannot pan the distance does not matter, so even 50 is a click.
const SClickCase kClickCases[] = {
    {"JustUnderThreeIsAClick", 2.9f, true, eFAILED, {"level OnClick"}},
    {"ExactlyThreeIsNeither", 3.0f, true, eFAILED, {}},
    {"JustOverThreeEndsADrag", 3.1f, true, eFAILED, {"inertia EndDrag"}},
    {"FiftyOnALevelThatCannotPanIsAClick", 50.0f, false, eOK, {"level OnClick"}},
};

class CClickRuleTest : public CCameraTest, public ::testing::WithParamInterface<SClickCase>
{
};

TEST_P(CClickRuleTest, TellsAClickFromADrag)
{
    const SClickCase& c = GetParam();
    m_pCameraLevel->m_bCanPan = c.m_bCanPan;
    m_pCameraLevel->m_ClickAnswer = c.m_LevelAnswer;
    Press(500.0f, 400.0f);
    Release(500.0f + c.m_fDistance, 400.0f);
    // The release is offered to the toolbar, hint and close-ups too; the filter leaves them out,
    // as their order is the subject of the next group.
    EXPECT_EQ(Calls({"level OnClick", "inertia EndDrag"}), c.m_Expected);
}

// The generator turns the case name into part of the test name, so names must be unique and made
// of letters and digits only, without spaces.
INSTANTIATE_TEST_SUITE_P(Distances, CClickRuleTest, ::testing::ValuesIn(kClickCases),
                         [](const ::testing::TestParamInfo<SClickCase>& info) { return info.param.m_szName; });

// ---- Who takes a release ----

enum class ETaker
{
    // The takers after this one stand in the order in which a release is offered to them.
    None,
    ToolbarDrag,
    MenubarButton,
    HintButton,
    ClosedCloseUp,
    OpenCloseUp,
    ToolbarList,
    Level,
};

struct SReleaseCase
{
    const char* m_szName;
    ETaker m_Taker;
    // Each flag removes some takers from the round. They are independent of m_Taker, and the cases
    // that set one let nobody take the click, so the whole remaining round is visible.
    bool m_bHudHidden, m_bToolbarHidden, m_bHintDisabled;
    std::vector<std::string> m_Expected;
};

void PrintTo(const SReleaseCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

// The full round when nobody takes the click. The close-ups come in two passes, first every one as
// closed and then every one as open, so the tab of close-up 1 goes before the open window of
// close-up 0. This vector must stay above kReleaseCases: objects in one source file are
// initialised from top to bottom, and the table copies from it.
const std::vector<std::string> kEveryTaker = {"toolbar OnMouseUp",       "toolbar OnClick",         "hint OnClick",
                                              "closeup 0 OnClickClosed", "closeup 1 OnClickClosed", "closeup 0 OnClick",
                                              "closeup 1 OnClick",       "toolbar HitTest",         "level OnClick"};

// Builds the list for a round that stops early: the first count entries of kEveryTaker, then
// whatever the taker sets off. FirstTakers(3, {"level OnHintUsed"}) gives the toolbar's two calls,
// the hint's click and then the message to the level. A count above 9 would read past the end of
// the list.
std::vector<std::string> FirstTakers(size_t count, std::vector<std::string> extra = {})
{
    std::vector<std::string> takers(kEveryTaker.begin(), kEveryTaker.begin() + static_cast<std::ptrdiff_t>(count));
    takers.insert(takers.end(), extra.begin(), extra.end());
    return takers;
}

// A taker's own call is the last of the round, so its count is its position in kEveryTaker: an
// open close-up 0 is sixth, hence FirstTakers(6). Hiding the HUD drops the menubar button and both
// close-up passes but still asks the toolbar. Hiding the toolbar drops its drag and its list,
// while the menubar's OnClick stays, although the same fake answers it.
const SReleaseCase kReleaseCases[] = {
    {"NoneTakesIt", ETaker::None, false, false, false, kEveryTaker},
    {"TheToolbarEndsItsOwnDrag", ETaker::ToolbarDrag, false, false, false, FirstTakers(1)},
    {"AMenubarButtonPlaysTheClick", ETaker::MenubarButton, false, false, false, FirstTakers(2, {"click"})},
    {"TheHintButtonTellsTheLevel", ETaker::HintButton, false, false, false, FirstTakers(3, {"level OnHintUsed"})},
    {"AClosedCloseUpsTab", ETaker::ClosedCloseUp, false, false, false, FirstTakers(4)},
    {"AnOpenCloseUpAfterEveryClosedOne", ETaker::OpenCloseUp, false, false, false, FirstTakers(6)},
    {"TheToolbarList", ETaker::ToolbarList, false, false, false, FirstTakers(8)},
    {"TheLevelLast", ETaker::Level, false, false, false, kEveryTaker},
    {"AHiddenHudSkipsTheMenubarAndTheCloseUps",
     ETaker::None,
     true,
     false,
     false,
     {"toolbar OnMouseUp", "hint OnClick", "toolbar HitTest", "level OnClick"}},
    {"AHiddenToolbarIsNotAsked",
     ETaker::None,
     false,
     true,
     false,
     {"toolbar OnClick", "hint OnClick", "closeup 0 OnClickClosed", "closeup 1 OnClickClosed", "closeup 0 OnClick",
      "closeup 1 OnClick", "level OnClick"}},
    {"ADisabledHintIsNotAsked",
     ETaker::None,
     false,
     false,
     true,
     {"toolbar OnMouseUp", "toolbar OnClick", "closeup 0 OnClickClosed", "closeup 1 OnClickClosed", "closeup 0 OnClick",
      "closeup 1 OnClick", "toolbar HitTest", "level OnClick"}},
};

class CReleaseOrderTest : public CCameraTest, public ::testing::WithParamInterface<SReleaseCase>
{
};

TEST_P(CReleaseOrderTest, OffersItInTurnUntilOneTakesIt)
{
    const SReleaseCase& c = GetParam();
    // Set for every case, also when false, so each row of the table fully describes the level.
    m_pCameraLevel->m_bHudHidden = c.m_bHudHidden;
    m_pCameraLevel->m_bToolbarHidden = c.m_bToolbarHidden;
    m_pCameraLevel->m_bHintDisabled = c.m_bHintDisabled;
    switch (c.m_Taker)
    {
    case ETaker::ToolbarDrag:
        m_pPointerToolbar->m_ReleaseAnswer = eOK;
        break;
    case ETaker::MenubarButton:
        m_pPointerToolbar->m_ClickAnswer = eOK;
        break;
    case ETaker::HintButton:
        m_pPointerHint->m_Answer = eOK;
        break;
    case ETaker::ClosedCloseUp:
        m_pCloseUps[0]->m_ClosedAnswer = eOK;
        break;
    case ETaker::OpenCloseUp:
        m_pCloseUps[1]->m_ClosedAnswer = eFAILED;
        // Close-up 0 refuses as a closed tab and takes the click as an open window, so close-up 1
        // must already have been asked in the first pass.
        m_pCloseUps[0]->m_OpenAnswer = eOK;
        break;
    case ETaker::ToolbarList:
        m_pPointerToolbar->m_HitAnswer = eOK;
        break;
    case ETaker::Level:
        m_pCameraLevel->m_ClickAnswer = eOK;
        break;
    // Every answer keeps its eFAILED default, so the release travels the whole round.
    case ETaker::None:
        break;
    }
    ClickAt(300.0f, 300.0f);
    // The toolbar's calls are named one by one because the press has already noted "toolbar
    // OnMouseDown", which a plain "toolbar" prefix would let in.
    EXPECT_EQ(Calls({"toolbar OnMouseUp", "toolbar OnClick", "toolbar HitTest", "click", "hint", "closeup", "level"}),
              c.m_Expected);
}

INSTANTIATE_TEST_SUITE_P(Takers, CReleaseOrderTest, ::testing::ValuesIn(kReleaseCases),
                         [](const ::testing::TestParamInfo<SReleaseCase>& info) { return info.param.m_szName; });

TEST_F(CCameraTest, NoTakerIsAskedOutsidePlayOrWithAStatePending)
{
    // The state is still PLAYING for this first click, so only the pending state can be what keeps
    // the takers from being asked.
    m_World.m_nPendingGameState = GAME_STATE_INGAME_POPUP;
    ClickAt(300.0f, 300.0f);
    // Cleared again so that the second click tests the game state alone.
    m_World.m_nPendingGameState = GAME_STATE_NONE;
    m_World.m_nGameState = GAME_STATE_LEVEL_MENU;
    ClickAt(300.0f, 300.0f);
    EXPECT_TRUE(Calls({"toolbar OnMouseUp", "toolbar OnClick", "toolbar HitTest", "hint", "closeup", "level"}).empty());
}

// ---- Misclicks ----

struct SMisclickCase
{
    const char* m_szName;
    // Goes into the game state's m_nMisclicksBeforePenalty: the number of misses in one series
    // that starts the penalty.
    uint8_t m_nAbuseOverClick;
    uint32_t m_dwMode;
    bool m_bMisclickFree;
    bool m_bQuiz;
    std::vector<std::pair<double, bool>> m_Clicks; // ticks before the click, hit
    bool m_bPenalty;
    // The misclick count after the last click, not the number of misses in the list: a series that
    // starts again goes back to 1.
    uint8_t m_nCount;
};

void PrintTo(const SMisclickCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

// A miss counts as quick while fewer than 30 ticks have passed since the series began. With 10 and
// 10 the third miss comes at tick 20, reaches 3 and starts the penalty. With 20 and 20 it comes at
// tick 40, so it opens a new series and the count is 1. The pair 29 and 31 brackets the limit. In
// the last three cases the quick misses add nothing and the count stays at 1.
const SMisclickCase kMisclickCases[] = {
    {"AFirstMissStartsASeries", 3, 1, false, false, {{0, false}}, false, 1},
    {"ThreeMissesInsideTheWindowStartThePenalty", 3, 1, false, false, {{0, false}, {10, false}, {10, false}}, true, 3},
    // A quick miss leaves the timer running: the third miss counts from the first, 40 ticks before.
    {"TheWindowRunsFromTheSeriesFirstMiss", 3, 1, false, false, {{0, false}, {20, false}, {20, false}}, false, 1},
    {"WithAbuseOverClickTwoTheSecondQuickMissStartsIt", 2, 1, false, false, {{0, false}, {29, false}}, true, 2},
    {"WithAbuseOverClickTwoASlowSecondMissStartsAgain", 2, 1, false, false, {{0, false}, {31, false}}, false, 1},
    {"AHitEndsTheSeries", 3, 1, false, false, {{0, false}, {5, false}, {5, true}, {5, false}}, false, 1},
    {"DoorModeNeverStartsIt", 2, 6, false, false, {{0, false}, {1, false}, {1, false}, {1, false}}, false, 1},
    {"AMisclickFreeStepNeverCounts", 2, 1, true, false, {{0, false}, {1, false}, {1, false}}, false, 1},
    {"TheQuizNeverCounts", 2, 7, false, true, {{0, false}, {1, false}, {1, false}}, false, 1},
};

class CMisclickTest : public CCameraTest, public ::testing::WithParamInterface<SMisclickCase>
{
};

// Plays the list of clicks on one spot. Once the penalty is pending the world asks no taker any
// more, so in the penalty cases the click that triggers it has to be the last one.
TEST_P(CMisclickTest, CountsQuickMissesTowardsThePenalty)
{
    const SMisclickCase& c = GetParam();
    m_World.GameState()->m_nMisclicksBeforePenalty = c.m_nAbuseOverClick;
    m_pCameraLevel->m_dwMode = c.m_dwMode;
    m_pCameraLevel->m_bMisclickFree = c.m_bMisclickFree;
    m_pCameraLevel->m_bQuiz = c.m_bQuiz;
    for (const auto& [ticks, hit] : c.m_Clicks)
    {
        // The first click of each case has 0 ticks, and then no Update runs at all, so it meets
        // the world just as SetUp left it.
        if (ticks > 0)
            Pass(ticks);
        m_pCameraLevel->m_ClickAnswer = hit ? eOK : eFAILED;
        ClickAt(400.0f, 300.0f);
    }
    EXPECT_EQ(m_World.m_nPendingGameState, c.m_bPenalty ? GAME_STATE_PENALTY : GAME_STATE_NONE);
    // 2 seconds at 30 ticks each make 60; without a penalty the countdown is never touched.
    EXPECT_EQ(m_World.m_fPenaltyCountdown, c.m_bPenalty ? 60.0f : 0.0f);
    EXPECT_EQ(m_World.m_nMisclickCount, c.m_nCount);
}

INSTANTIATE_TEST_SUITE_P(Series, CMisclickTest, ::testing::ValuesIn(kMisclickCases),
                         [](const ::testing::TestParamInfo<SMisclickCase>& info) { return info.param.m_szName; });

// A hidden-object level whose selected object belongs to an item close-up.
class CLinkedLevel : public CLevelHiddenObjects
{
  public:
    using CLevelHiddenObjects::CLevelHiddenObjects;
    // Takes every click, so in the test below a miss can only mean that the level was not asked.
    RESULT OnClick(float, float) override
    {
        Note("level OnClick");
        return eOK;
    }
    // Unload and Free do nothing here because this level is only constructed and never loaded, so
    // there is no content to release.
    RESULT Unload() override
    {
        return eOK;
    }
    RESULT Free() override
    {
        return eOK;
    }
};

class CLinkedCloseUpTest : public CCameraTest, public ::testing::WithParamInterface<uint32_t>
{
};

TEST_P(CLinkedCloseUpTest, TheLevelIsAskedOnlyWhileItsCloseUpIsClosedOrClosing)
{
    const uint32_t state = GetParam();
    auto* level = new CLinkedLevel(m_World.m_pSharedInfos, 0);
    level->m_dwMode = 1;
    // Ties the level to close-up 1, whose state then decides whether the level may take the click.
    // Close-up 0 is not linked and plays no part.
    level->m_pFlightCloseUp = m_pCloseUps[1];
    m_pCloseUps[1]->m_dwState = state;
    // This frees the object m_pCameraLevel points to, so the rest of the test must not use that
    // member. The world's array keeps its single slot and gets the new level.
    delete m_World.m_ppLevels[0];
    m_World.m_ppLevels[0] = level;
    m_World.m_fTimeSinceMiss = 0.0f; // a miss now is a quick one
    ClickAt(400.0f, 300.0f);
    // Opening counts like open and closing like closed: the level is shut out from the moment its
    // close-up starts to open and is back as soon as it starts to close.
    const bool asked = state == CLOSE_UP_CLOSED || state == CLOSE_UP_CLOSING;
    EXPECT_EQ(Calls({"level OnClick"}).size(), asked ? 1u : 0u);
    // The timer was set to 0, so a miss is quick and raises the count from 1 to 2, while a hit
    // leaves 1. The count thus shows indirectly that the unasked click was judged a miss.
    EXPECT_EQ(m_World.m_nMisclickCount, asked ? 1 : 2) << "a click the level is not asked is a miss";
}

INSTANTIATE_TEST_SUITE_P(States, CLinkedCloseUpTest,
                         ::testing::Values(CLOSE_UP_OPEN, CLOSE_UP_CLOSED, CLOSE_UP_OPENING, CLOSE_UP_CLOSING));

// ---- Fit and clamp ----

struct SClampCase
{
    const char* m_szName;
    float m_fWidth, m_fHeight;
    bool m_bBarsHidden; // neither menubar nor toolbar: the whole screen is free
    float m_fZoom;      // -1: fit
    // The zoom-hold timer going in. At 1, with the pointer held, it opens the rubber band beyond
    // the normal limits.
    float m_fHold;
    bool m_bHeld;
    // The start is the position handed in. Values of 65535 lie far outside any limit, so the
    // result is the limit itself.
    float m_fStartX, m_fStartY;
    // Position and zoom after the call. For the 512 x 384 picture at 1.3 the size is 665.6 x
    // 499.2, so x may run from 0 to 1024 - 665.6 = 358.4 and y from 0 to 268.8: a start of (500,
    // -50) ends at (358.4, 0), while (100, 100) stays.
    float m_fX, m_fY, m_fExpectedZoom;
};

void PrintTo(const SClampCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

// At fit a 2000 x 1000 picture takes 0.723 (the height fills 723): x runs from 1024 - 1446 to the menubar.
const SClampCase kClampCases[] = {
    {"AWidePictureAtFitStopsAtItsRightEdge", 2000, 1000, false, -1, 0, false, -65535, -65535, -422, 0, 0.723f},
    {"AWidePictureAtFitStopsAtTheMenubar", 2000, 1000, false, -1, 0, false, 65535, 65535, kMenubar, 0, 0.723f},
    {"AWidePictureInsideItsLimitsStays", 2000, 1000, false, -1, 0, false, -200, 0, -200, 0, 0.723f},
    // 512 x 384 fits at 2, above the zoom limit: at 1.3 it is narrower than the screen.
    {"ANarrowPictureStaysBetweenItsLimits", 512, 384, true, 1.3f, 0, false, 500, -50, 358.4f, 0, 1.3f},
    {"ANarrowPictureInsideItsLimitsStays", 512, 384, true, 1.3f, 0, false, 100, 100, 100, 100, 1.3f},
    {"TheFreeScreenAtFitCannotPanLeft", 964, 723, false, -1, 0, false, -65535, -65535, kMenubar, 0, 1.0f},
    {"TheFreeScreenAtFitCannotPanRight", 964, 723, false, -1, 0, false, 65535, 65535, kMenubar, 0, 1.0f},
    // At 1.3 it pans by 30 % of its size at fit: 289.2 across, 216.9 down.
    {"TheFreeScreenAtTheLimitPansByThirtyPercent", 964, 723, false, 1.3f, 0, false, -65535, -65535, kMenubar - 289.2f,
     -216.9f, 1.3f},
    {"TheFreeScreenAtTheLimitStillStopsAtTheMenubar", 964, 723, false, 1.3f, 0, false, 65535, 65535, kMenubar, 0, 1.3f},
    // Held: a quarter of the free screen beyond the edges, at the zoom.
    {"WhileHeldTheRubberBandGivesAQuarterMore", 964, 723, false, 1.3f, 1, true, 65535, 65535, kMenubar + 313.3f,
     234.975f, 1.3f},
    {"AtFitThereIsNoRubberBand", 964, 723, false, -1, 1, true, 65535, 65535, kMenubar, 0, 1.0f},
};

class CClampTest : public CCameraTest, public ::testing::WithParamInterface<SClampCase>
{
};

// The fit zoom is the larger of the two ratios of free screen to picture, so the picture covers
// the free screen and overhangs on one axis. For 2000 x 1000 the ratios are 0.482 and 0.723; at
// 0.723 the height fits exactly and the width of 1446 can be panned.
TEST_P(CClampTest, KeepsThePictureOnTheFreeScreen)
{
    const SClampCase& c = GetParam();
    m_pCameraLevel->m_fWidth = c.m_fWidth;
    m_pCameraLevel->m_fHeight = c.m_fHeight;
    m_pCameraLevel->m_bHudHidden = m_pCameraLevel->m_bToolbarHidden = c.m_bBarsHidden;
    float position[3] = {c.m_fStartX, c.m_fStartY, 0.0f};
    // Copies, because UpdateCamera writes through the pointers and the table is const. A zoom of
    // -1 comes back as the fit zoom.
    float zoom = c.m_fZoom, hold = c.m_fHold;
    ASSERT_EQ(m_World.UpdateCamera(position, &zoom, 0.0f, 0, &hold, c.m_bHeld ? 1 : 0), eOK);
    EXPECT_NEAR(position[0], c.m_fX, 1e-3f);
    EXPECT_NEAR(position[1], c.m_fY, 1e-3f);
    EXPECT_NEAR(zoom, c.m_fExpectedZoom, 1e-6f);
    EXPECT_EQ(hold, c.m_fHold) << "a held pointer keeps the zoom-hold timer";
}

INSTANTIATE_TEST_SUITE_P(Pictures, CClampTest, ::testing::ValuesIn(kClampCases),
                         [](const ::testing::TestParamInfo<SClampCase>& info) { return info.param.m_szName; });

// Both starting values are inside or near the pan range, so the result tells pinning from
// clamping: -300 lies well within -1205 to 0, yet y goes to 0. With m_bPinsY it goes to the bottom
// edge instead.
TEST_F(CCameraTest, ALevelThatTakesItsDragsPinsTheView)
{
    m_pCameraLevel->m_fWidth = 1000.0f;
    m_pCameraLevel->m_fHeight = 2000.0f; // fit 0.964: y runs from 723 - 1928 to 0
    m_pCameraLevel->m_bHandlesDrag = true;
    float position[3] = {-5.0f, -300.0f, 0.0f};
    float zoom = -1.0f;
    m_World.UpdateCamera(position, &zoom, 0.0f, 0, nullptr, 0);
    EXPECT_NEAR(position[0], kMenubar, 1e-3f);
    EXPECT_NEAR(position[1], 0.0f, 1e-3f);
    m_pCameraLevel->m_bPinsY = true;
    // Takes over position and zoom from the first call, so the view moves from the top edge to the
    // bottom edge on the flag alone.
    m_World.UpdateCamera(position, &zoom, 0.0f, 0, nullptr, 0);
    EXPECT_NEAR(position[1], 723.0f - 1928.0f, 1e-3f);
}

// Mode 2 holds the zoom at the limit of 1.3, mode 1 at the fit of 1. The quiz holds it at fit even
// with mode 0. Each call also asks for a zoom step of 0.05, and the second for a toggle, to show
// that neither gets through.
TEST_F(CCameraTest, AFixedZoomModeOrTheQuizHoldsTheZoom)
{
    float position[3] = {0.0f, 0.0f, 0.0f};
    float zoom = 1.1f;
    m_pCameraLevel->m_dwZoomMode = 2;
    m_World.UpdateCamera(position, &zoom, 0.05f, 0, nullptr, 0);
    EXPECT_EQ(zoom, 1.3f);
    m_pCameraLevel->m_dwZoomMode = 1;
    m_World.UpdateCamera(position, &zoom, 0.05f, 1, nullptr, 0);
    EXPECT_EQ(zoom, 1.0f);
    m_pCameraLevel->m_dwZoomMode = 0;
    m_pCameraLevel->m_bQuiz = true;
    zoom = 1.2f;
    m_World.UpdateCamera(position, &zoom, 0.05f, 0, nullptr, 0);
    EXPECT_EQ(zoom, 1.0f);
}

// A size of 0 would mean dividing by zero when fitting, so the fit functions answer 0 and the
// frame leaves position, zoom and view matrix alone.
TEST_F(CCameraTest, APictureWithoutASizeLeavesTheCameraAndTheViewsAsTheyAre)
{
    m_pCameraLevel->m_fWidth = 0.0f;
    m_World.m_vCamera[0] = 12.0f;
    m_World.m_vCamera[1] = -7.0f;
    m_World.m_fWheelZoom = 0.05f;
    float* view = m_World.GameState()->m_matLevelView;
    // A marker value no scale in this test would produce, so any write to the matrix would show.
    std::fill(view, view + 16, 2.0f);
    Frame();
    // The zoom of -1 is what the world held before the frame; the test never sets it.
    ExpectCamera(12.0f, -7.0f, -1.0f);
    EXPECT_EQ(view[0], 2.0f);
    EXPECT_EQ(m_World.FitZoom(0.0f, 723.0f, 0, 0), 0.0f);
    EXPECT_EQ(m_World.FitZoomX(0.0f, 0), 0.0f);
    EXPECT_EQ(m_World.FitZoomY(0.0f, 0), 0.0f);
}

TEST_F(CCameraTest, FitZoomLeavesOutWhatItIsToldToIgnore)
{
    // The third argument leaves the toolbar out of the sum and the fourth the menubar. With both
    // bars counted the height gives 723 / 1000; without them it gives 768 / 1000. In the third
    // line only the menubar is left out, so the width gives 1024 / 1000.
    EXPECT_FLOAT_EQ(m_World.FitZoom(2000.0f, 1000.0f, 0, 0), 0.723f);
    EXPECT_FLOAT_EQ(m_World.FitZoom(2000.0f, 1000.0f, 1, 1), 0.768f);
    EXPECT_FLOAT_EQ(m_World.FitZoom(1000.0f, 2000.0f, 0, 1), 1.024f);
    EXPECT_FLOAT_EQ(m_World.FitZoomX(964.0f, 0), 1.0f);
    EXPECT_FLOAT_EQ(m_World.FitZoomX(1024.0f, 1), 1.0f);
    EXPECT_FLOAT_EQ(m_World.FitZoomY(723.0f, 0), 1.0f);
    EXPECT_FLOAT_EQ(m_World.FitZoomY(384.0f, 1), 2.0f);
}

TEST_F(CCameraTest, TheViewIsFixedWithoutRoomToZoom)
{
    EXPECT_FALSE(m_World.IsViewFixed());
    m_pCameraLevel->m_dwZoomMode = 1;
    EXPECT_TRUE(m_World.IsViewFixed());
    m_pCameraLevel->m_dwZoomMode = 0;
    m_World.GameState()->m_fMaxZoomRatio = 1.0f;
    EXPECT_TRUE(m_World.IsViewFixed());
    m_pCameraLevel->m_fZoomRatio = 1.5f;
    EXPECT_FALSE(m_World.IsViewFixed());
    m_World.m_nCurrentLevel = -1;
    EXPECT_TRUE(m_World.IsViewFixed());
}

// ---- Toggle and wheel ----

TEST_F(CCameraTest, TheToggleGoesToTheLimitAboutTheCentreAndBack)
{
    m_World.RestartLevelCamera();
    ExpectCamera(kMenubar, 0.0f, 1.0f);
    // A click on the zoom button: the zoom-hold timer is full, so the rubber band lets the view grow about
    // the centre.
    m_World.m_fZoomHold = 1.0f;
    m_World.ToggleZoom();
    Frame();
    // The zoom is taken about the middle of the whole screen, (512, 384). With the picture
    // starting at x = 60, level point 452 lies there, so the new left edge is 512 - 587.6 = -75.6,
    // and the top is 384 - 499.2 = -115.2.
    ExpectCamera(512.0f - 452.0f * 1.3f, 384.0f - 384.0f * 1.3f, 1.3f);
    EXPECT_EQ(m_World.m_dwZoomToggle, 0u) << "one-shot";
    // More frames than the timer needs to run out, at 0.2 a frame. The position must not jump once
    // the rubber band is gone, and it does not, as -75.6 and -115.2 lie inside the normal limits
    // of -229.2 to 60 and -216.9 to 0.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(m_World.m_fZoomHold, 0.0f);
    ExpectCamera(512.0f - 452.0f * 1.3f, 384.0f - 384.0f * 1.3f, 1.3f);
    m_World.ToggleZoom();
    Frame();
    // At fit only one position is left for a level of exactly the free screen, so the way back
    // always ends at the menubar and the top.
    ExpectCamera(kMenubar, 0.0f, 1.0f);
}

// One decay step is 0.1. A frame in play takes two, from 1 to 0.8, and a frame in the level menu
// takes one, from 0.8 to 0.7. A held pointer stops the decay, so the rubber band lasts as long as
// the drag does.
TEST_F(CCameraTest, TheZoomHoldDecaysTwiceAFrameInPlayAndOnceElsewhere)
{
    m_World.m_fZoomHold = 1.0f;
    Frame();
    EXPECT_FLOAT_EQ(m_World.m_fZoomHold, 0.8f);
    m_World.m_nGameState = GAME_STATE_LEVEL_MENU;
    Frame();
    EXPECT_FLOAT_EQ(m_World.m_fZoomHold, 0.7f);
    m_World.m_bPointerHeld = 1;
    Frame();
    EXPECT_FLOAT_EQ(m_World.m_fZoomHold, 0.7f) << "held, it stays";
}

// The level menu accepts the toggle as well as play does, which the last step shows. The main menu
// and the penalty refuse it, and so does any state with a change pending.
TEST_F(CCameraTest, TheToggleWaitsForPlayAndNoPendingState)
{
    for (int32_t state : {GAME_STATE_MAIN_MENU, GAME_STATE_PENALTY})
    {
        m_World.m_nGameState = state;
        m_World.ToggleZoom();
        EXPECT_EQ(m_World.m_dwZoomToggle, 0u) << state;
    }
    m_World.m_nGameState = GAME_STATE_LEVEL_MENU;
    m_World.m_nPendingGameState = GAME_STATE_PLAYING;
    m_World.ToggleZoom();
    EXPECT_EQ(m_World.m_dwZoomToggle, 0u);
    m_World.m_nPendingGameState = GAME_STATE_NONE;
    m_World.ToggleZoom();
    EXPECT_EQ(m_World.m_dwZoomToggle, 1u);
}

TEST_F(CCameraTest, AWheelStepZoomsAboutThePointerAndStopsAtTheLimit)
{
    SSharedInfos* si = m_World.m_pSharedInfos;
    // Close to the limit on purpose: a step of 0.05 would reach 1.33 and is cut to 1.3, so the
    // test also shows that the position is worked out with the limited zoom and not the requested
    // one.
    m_World.m_fZoom = 1.28f;
    m_World.m_vCamera[0] = m_World.m_vCamera[1] = -100.0f;
    si->m_fMouseX = 300.0f;
    si->m_fMouseY = 200.0f;
    m_World.m_bAutoCentre = 1;
    m_World.OnMouseWheel(0.05f);
    // Checked before the frame runs: the wheel itself stops the auto-centre, not the camera update
    // that follows.
    EXPECT_EQ(m_World.m_bAutoCentre, 0);
    Frame();
    // The level point under the pointer, (312.5, 234.375), stays under it.
    ExpectCamera(300.0f - 312.5f * 1.3f, 200.0f - 234.375f * 1.3f, 1.3f);
    EXPECT_EQ(m_World.m_fWheelZoom, 0.0f) << "one-shot";
    // At the limit a further step changes nothing. If the position moved while the zoom stood
    // still, the picture would creep away under the pointer.
    m_World.OnMouseWheel(0.05f);
    Frame();
    ExpectCamera(300.0f - 312.5f * 1.3f, 200.0f - 234.375f * 1.3f, 1.3f);
}

// A refused step leaves m_fWheelZoom at 0 and is not kept for later. A fixed view and the penalty
// both refuse; the level menu accepts, and a negative step keeps its sign.
TEST_F(CCameraTest, TheWheelAsksNothingWhereTheViewCannotZoom)
{
    m_pCameraLevel->m_dwZoomMode = 1;
    m_World.OnMouseWheel(0.05f);
    EXPECT_EQ(m_World.m_fWheelZoom, 0.0f);
    m_pCameraLevel->m_dwZoomMode = 0;
    m_World.m_nGameState = GAME_STATE_PENALTY;
    m_World.OnMouseWheel(0.05f);
    EXPECT_EQ(m_World.m_fWheelZoom, 0.0f);
    m_World.m_nGameState = GAME_STATE_LEVEL_MENU;
    m_World.OnMouseWheel(-0.05f);
    EXPECT_EQ(m_World.m_fWheelZoom, -0.05f);
}

// The points form 3-4-5 triangles, so the distances come out whole: 60 and 80 give 100, then 84
// and 112 give 140. The growth of 40 asks for a zoom step of 0.2, that is 0.005 for each unit. The
// mouse position is set to the midpoint, so the zoom that follows is about the middle of the
// fingers.
TEST_F(CCameraTest, APinchZoomsByTheChangeOfItsSpread)
{
    SSharedInfos* si = m_World.m_pSharedInfos;
    m_World.OnPinch(100.0f, 100.0f, 160.0f, 180.0f); // 100 apart
    EXPECT_EQ(m_World.m_fWheelZoom, 0.0f) << "the first pinch only measures";
    EXPECT_EQ(si->m_fMouseX, 130.0f);
    EXPECT_EQ(si->m_fMouseY, 140.0f);
    m_World.OnPinch(100.0f, 100.0f, 184.0f, 212.0f); // 140 apart
    EXPECT_FLOAT_EQ(m_World.m_fWheelZoom, 0.2f);
    EXPECT_EQ(Calls({"touch"}),
              (std::vector<std::string>{"touch 100 100 0", "touch 160 180 1", "touch 100 100 0", "touch 184 212 1"}));
    // Forgets the distance, so that the next pinch measures first again and does not compare
    // itself with a finger spread from an earlier gesture.
    m_World.OnMouseReset();
    EXPECT_EQ(m_World.m_fPinchDistance, 0.0f);
}

// ---- View matrices ----

std::vector<float> ScaledAndMoved(float s, float x, float y)
{
    // Sixteen values with the scale on the diagonal and the shift in elements 12 to 14, which is
    // why a test further down reads the vertical shift from element 13.
    return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, x, y, 0, 1};
}

void ExpectMatrix(const float* actual, const std::vector<float>& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[static_cast<size_t>(i)], 1e-5f) << "element " << i;
}

// The level view takes the camera as it is, while the timer and overlay views ignore it and use
// the fit zoom, so they stay put when the player pans or zooms.
TEST_F(CCameraTest, InPlayTheViewsFollowTheCameraAndTheFit)
{
    SGameState* gs = m_World.GameState();
    m_pCameraLevel->m_fWidth = 2000.0f;
    m_pCameraLevel->m_fHeight = 1000.0f;
    m_World.m_vCamera[0] = -100.0f;
    m_World.m_vCamera[1] = -20.0f;
    m_World.m_fZoom = 0.8f;
    m_World.UpdateViewMatrices();
    ExpectMatrix(gs->m_matLevelView, ScaledAndMoved(0.8f, -100.0f, -20.0f));
    ExpectMatrix(gs->m_matTimerView, ScaledAndMoved(0.723f, kMenubar, 0.0f));
    ExpectMatrix(gs->m_matOverlayView, ScaledAndMoved(0.723f, kMenubar, 0.0f));
    // Without the toolbar, and with a background of the screen's size, the timer stays at the left edge.
    m_pCameraLevel->m_bToolbarHidden = true;
    // Without the toolbar the full 768 is free, so the fit rises from 0.723 to 0.768. The overlay
    // still starts at the menubar; only the timer view goes to x = 0, since the background is 1024
    // x 768.
    m_World.UpdateViewMatrices();
    ExpectMatrix(gs->m_matTimerView, ScaledAndMoved(0.768f, 0.0f, 0.0f));
    ExpectMatrix(gs->m_matOverlayView, ScaledAndMoved(0.768f, kMenubar, 0.0f));
    // A background of another size on both axes moves it again.
    gs->m_fBackgroundTextureWidth = 2048.0f;
    gs->m_fBackgroundTextureHeight = 1536.0f;
    m_World.UpdateViewMatrices();
    ExpectMatrix(gs->m_matTimerView, ScaledAndMoved(0.768f, kMenubar, 0.0f));
}

TEST_F(CCameraTest, InTheMenusEveryViewIsTheBackgroundScale)
{
    SGameState* gs = m_World.GameState();
    m_World.m_nGameState = GAME_STATE_MAIN_MENU;
    // The larger ratio wins here too: 1024 / 512 = 2 against 768 / 512 = 1.5. A background without
    // a size falls back to scale 1 and avoids a division by zero.
    gs->m_fBackgroundTextureWidth = 512.0f;
    gs->m_fBackgroundTextureHeight = 512.0f;
    m_World.UpdateViewMatrices();
    for (const float* view : {gs->m_matLevelView, gs->m_matTimerView, gs->m_matOverlayView})
        ExpectMatrix(view, ScaledAndMoved(2.0f, 0.0f, 0.0f));
    gs->m_fBackgroundTextureWidth = gs->m_fBackgroundTextureHeight = 0.0f;
    m_World.UpdateViewMatrices();
    ExpectMatrix(gs->m_matLevelView, ScaledAndMoved(1.0f, 0.0f, 0.0f));
}

// ---- The drag and its glide ----

TEST_F(CCameraTest, ADragPansTheLevelAndFeedsTheInertia)
{
    m_World.m_fZoom = 1.3f;
    m_World.m_vCamera[0] = -100.0f;
    m_World.m_vCamera[1] = -100.0f;
    Press(500.0f, 400.0f);
    EXPECT_EQ(m_World.m_fZoomHold, 1.0f);
    EXPECT_EQ(m_World.m_bPointerHeld, 1);
    MoveTo(480.0f, 390.0f);
    EXPECT_EQ(m_World.m_vCamera[0], -120.0f);
    EXPECT_EQ(m_World.m_vCamera[1], -110.0f);
    const float* parallax = m_World.GameState()->m_vMenuParallax;
    // The parallax follows the same movement as a share of the screen, times 5: 20 to the left
    // gives about -0.098.
    EXPECT_FLOAT_EQ(parallax[0], -20.0f / 1024.0f * 5.0f);
    EXPECT_FLOAT_EQ(parallax[1], -10.0f / 768.0f * 5.0f);
    // Switched in the middle of the drag: the pointer goes on by (-10, -5), but the camera now
    // moves by (+10, +5), from (-120, -110) to (-110, -105).
    m_pCameraLevel->m_bInverted = true;
    MoveTo(470.0f, 385.0f);
    EXPECT_EQ(m_World.m_vCamera[0], -110.0f);
    EXPECT_EQ(m_World.m_vCamera[1], -105.0f);
    Release(470.0f, 385.0f);
    EXPECT_EQ(m_World.m_bPointerHeld, 0);
    // The release ends 30 across and 15 down from the press, so it is a drag: the toolbar is still
    // offered it, but "level OnClick" must not appear. The touch effect comes with press and move,
    // not with the release.
    EXPECT_EQ(Calls({"inertia", "touch", "toolbar", "level"}),
              (std::vector<std::string>{"toolbar OnMouseDown", "touch 500 400 0", "inertia BeginDrag",
                                        "toolbar OnMouseMove", "touch 480 390 0", "inertia Drag", "toolbar OnMouseMove",
                                        "touch 470 385 0", "inertia Drag", "toolbar OnMouseUp", "toolbar OnClick",
                                        "toolbar HitTest", "inertia EndDrag"}));
}

// Calls the handler without Press, so the button flag stays 0, as when the mouse only hovers.
TEST_F(CCameraTest, WithoutTheButtonHeldAMoveDoesNothing)
{
    m_World.m_vCamera[0] = -100.0f;
    m_World.OnMouseMove(480.0f, 390.0f, 0);
    EXPECT_EQ(m_World.m_vCamera[0], -100.0f);
    EXPECT_TRUE(Calls({"inertia", "touch", "toolbar"}).empty());
}

// Once the toolbar has taken the press, neither the touch effect nor the inertia hears of it, and
// the same goes for the move. The fake answers regardless of position; y = 740 only matches the
// toolbar's strip below 723.
TEST_F(CCameraTest, ThePressTheToolbarTakesIsNoLevelDrag)
{
    m_pPointerToolbar->m_PressAnswer = eOK;
    Press(500.0f, 740.0f);
    MoveTo(520.0f, 740.0f);
    EXPECT_EQ(Calls({"inertia", "touch", "toolbar"}),
              (std::vector<std::string>{"toolbar OnMouseDown", "toolbar OnMouseMove"}));
}

// The level replaces the camera's inertia for the whole gesture. The release is 40 away from the
// press, so it reaches the level as OnMouseUp and not as a click.
TEST_F(CCameraTest, ALevelThatTakesItsDragsGetsThePointer)
{
    m_pCameraLevel->m_bHandlesDrag = true;
    Press(500.0f, 400.0f);
    MoveTo(520.0f, 400.0f);
    Release(540.0f, 400.0f);
    EXPECT_EQ(Calls({"inertia", "level"}),
              (std::vector<std::string>{"level OnMouseDown", "level OnMouseMove", "level OnMouseUp"}));
}

// Only the vertical part counts: 20 up takes the scroll from 100 to 80, and the 5 across has no
// effect. The camera's own inertia and the touch effect stay out of it.
TEST_F(CCameraTest, TheCreditsScrollWithTheirOwnInertia)
{
    m_World.m_nGameState = GAME_STATE_CREDITS;
    m_World.m_fCreditsScroll = 100.0f;
    Press(500.0f, 400.0f);
    MoveTo(505.0f, 380.0f);
    EXPECT_EQ(m_World.m_fCreditsScroll, 80.0f);
    EXPECT_EQ(m_World.m_vCamera[0], 0.0f) << "only play moves the camera";
    Release(505.0f, 380.0f);
    EXPECT_EQ(Calls({"credits", "inertia", "touch"}),
              (std::vector<std::string>{"credits BeginDrag", "credits Drag", "credits EndDrag"}));
}

TEST_F(CCameraTest, OnlyAGlideAlongBothAxesMovesTheCamera)
{
    // Outside play the camera is not clamped, so the glide can be read directly; in play an x of
    // 10 would be pulled to the menubar at 60.
    m_World.m_nGameState = GAME_STATE_MAIN_MENU;
    m_World.m_vCamera[0] = 10.0f;
    m_World.m_vCamera[1] = 20.0f;
    m_pInertia->m_fSpeedX = 5.0f;
    m_pInertia->m_fSpeedY = 0.0f;
    // A speed of 0 on one axis stops both, so x stays at 10 despite its speed of 5.
    Frame();
    EXPECT_EQ(m_World.m_vCamera[0], 10.0f);
    EXPECT_EQ(m_World.m_vCamera[1], 20.0f);
    m_pInertia->m_fSpeedX = 5.0f;
    m_pInertia->m_fSpeedY = 2.0f;
    // Two ticks at (5, 2) move the camera by (10, 4). The speed is damped to 0.95 of itself once
    // for the frame, not once per tick, which is why the next frame moves by 5 x 0.95 and 2 x
    // 0.95.
    Frame(2.0);
    EXPECT_EQ(m_World.m_vCamera[0], 20.0f);
    EXPECT_EQ(m_World.m_vCamera[1], 24.0f);
    // An inverted level subtracts the glide, as it does the drag, so the picture keeps rolling the
    // way it was pulled.
    m_pCameraLevel->m_bInverted = true;
    Frame(1.0);
    EXPECT_FLOAT_EQ(m_World.m_vCamera[0], 20.0f - 5.0f * 0.95f);
    EXPECT_FLOAT_EQ(m_World.m_vCamera[1], 24.0f - 2.0f * 0.95f);
}

// ---- Auto-centring and the level entry ----

TEST_F(CCameraTest, TheLevelEntryShowsTheStartEdgeAtFit)
{
    m_pCameraLevel->m_fWidth = 1000.0f;
    m_pCameraLevel->m_fHeight = 2000.0f; // fit 0.964: y runs from -1205 to 0
    m_World.m_fWheelZoom = 0.05f;
    m_World.RestartLevelCamera();
    // A tall picture starts at its bottom edge, 723 - 1928 = -1205, unless the level flips the
    // start to the top edge at 0.
    ExpectCamera(kMenubar, 723.0f - 1928.0f, 0.964f);
    // A wheel step left over from before must not zoom the freshly entered level. The matrix is
    // checked without a frame, so the restart brings the views up to date itself.
    EXPECT_EQ(m_World.m_fWheelZoom, 0.0f);
    EXPECT_NEAR(m_World.GameState()->m_matLevelView[13], 723.0f - 1928.0f, 1e-3f);
    m_pCameraLevel->m_bStartFlipped = true;
    m_World.RestartLevelCamera();
    ExpectCamera(kMenubar, 0.0f, 0.964f);
    // While an auto-centre runs the view is only clamped.
    m_World.m_bAutoCentre = 1;
    // Inside the pan range of -1205 to 0, so clamping leaves it alone and a jump to the start edge
    // would be noticed.
    m_World.m_vCamera[1] = -500.0f;
    m_World.RestartLevelCamera();
    ExpectCamera(kMenubar, -500.0f, 0.964f);
}

TEST_F(CCameraTest, TheAutoCentreGlidesToItsClampedTarget)
{
    m_World.m_fZoom = 1.3f;
    // The far corner at zoom 1.3: 60 - 289.2 across and -216.9 down, the longest way to the top
    // left.
    m_World.m_vCamera[0] = -229.2f;
    m_World.m_vCamera[1] = -216.9f;
    m_World.AutoCentreTopLeft();
    ASSERT_EQ(m_World.m_bAutoCentre, 1);
    EXPECT_NEAR(m_World.m_vAutoCentreTarget[0], kMenubar, 1e-3f);
    EXPECT_EQ(m_World.m_vAutoCentreTarget[1], 0.0f);
    EXPECT_EQ(m_World.m_fAutoCentreZoom, 1.0f);
    // A busy level holds it.
    m_World.m_nLevelBusy = 3;
    m_World.m_pSharedInfos->m_dFrameDelta = 1.0;
    m_World.Update();
    EXPECT_EQ(m_World.m_fAutoCentreProgress, 0.0f);
    m_World.m_nLevelBusy = 0;
    // Stops as soon as the glide reports its end. The bound of 12 ticks, at the speed of 0.1 set
    // in SetUp, keeps a glide that never ends from hanging the test.
    for (int i = 0; i < 12 && m_World.m_bAutoCentre; ++i)
        Pass(1.0);
    EXPECT_EQ(m_World.m_bAutoCentre, 0);
    ExpectCamera(kMenubar, 0.0f, 1.0f);
    // The bottom edge, then a press stops the glide.
    m_World.AutoCentreBottomLeft();
    EXPECT_EQ(m_World.m_bAutoCentre, 0) << "already there";
    m_World.m_fZoom = 1.3f;
    m_World.AutoCentreBottomLeft();
    ASSERT_EQ(m_World.m_bAutoCentre, 1);
    Press(10.0f, 10.0f);
    EXPECT_EQ(m_World.m_bAutoCentre, 0);
}

// The request differs from the current view, so only the fixed zoom mode can be the reason that
// nothing starts.
TEST_F(CCameraTest, AFixedViewNeverStartsAnAutoCentre)
{
    m_pCameraLevel->m_dwZoomMode = 2;
    m_World.m_fZoom = 1.0f;
    m_World.StartAutoCentre(-100.0f, 100.0f, 0.0f, 1.3f);
    EXPECT_EQ(m_World.m_bAutoCentre, 0);
}

// ---- Orientation and tilt ----

TEST_F(CCameraTest, TheOrientationTurnsThePictureUpsideDownOnly)
{
    C3DCamera* camera = m_World.m_p3DEngine->GetCamera();
    ASSERT_NE(camera, nullptr);
    // Set by hand to see whether SetOrientation clears it. A real turn has to, so that the next
    // tilt reading becomes the new reference.
    m_World.m_bTiltReference = 1;
    m_World.SetOrientation(ORIENTATION_UPSIDE_DOWN);
    EXPECT_EQ(camera->GetOrientation(), ORIENTATION_UPSIDE_DOWN);
    EXPECT_FLOAT_EQ(camera->GetAngle(), 3.1415927f);
    EXPECT_EQ(m_World.m_bTiltReference, 0);
    m_World.m_bTiltReference = 1;
    // The quarter turn is ignored. Had it been stored, the following upside-down call would be a
    // real change and would clear the reference, which must still be 1 here.
    m_World.SetOrientation(ORIENTATION_QUARTER_CCW);
    m_World.SetOrientation(ORIENTATION_UPSIDE_DOWN);
    EXPECT_EQ(camera->GetOrientation(), ORIENTATION_UPSIDE_DOWN);
    EXPECT_EQ(m_World.m_bTiltReference, 1) << "nothing changed";
    m_World.SetOrientation(ORIENTATION_NORMAL);
    EXPECT_EQ(camera->GetAngle(), 0.0f);
}

// The first reading only sets the reference. After it, the second parallax axis follows the
// distance of the first reading from the reference, and the first axis follows twice the second
// reading: 2 x 0.2 gives 0.4. The third reading has no effect, as 9 and -9 show.
TEST_F(CCameraTest, TheTiltMovesTheParallaxFromItsReference)
{
    const float* parallax = m_World.GameState()->m_vMenuParallax;
    m_World.OnTilt(0.3f, 0.1f, 9.0f);
    EXPECT_EQ(m_World.m_bTiltReference, 1);
    EXPECT_EQ(parallax[0], 0.0f) << "the first reading is the reference";
    m_World.OnTilt(0.4f, 0.2f, -9.0f); // c = 0.1 x 5 + 0.1
    EXPECT_NEAR(parallax[0], -0.4f, 1e-6f);
    EXPECT_NEAR(parallax[1], -0.6f, 1e-6f);
    EXPECT_EQ(parallax[2], 0.0f);
    // The first value is held at 0.3 + 0.2 = 0.5, which gives 0.2 x 5 + 0.1 = 1.1, and the
    // parallax stops at 1. The second is held at 0.5 and reaches 1 by doubling.
    m_World.OnTilt(1.3f, 0.9f, 0.0f); // clamped to the reference + 0.2 and to 0.5
    EXPECT_NEAR(parallax[0], -1.0f, 1e-6f);
    EXPECT_NEAR(parallax[1], -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m_World.m_fTiltX, 0.5f);
    EXPECT_FLOAT_EQ(m_World.m_fTiltY, 0.5f);
    m_World.m_p3DEngine->GetCamera()->SetOrientation(ORIENTATION_QUARTER_CCW);
    // In the quarter turn both signs flip: 2 x -0.2 = -0.4 and -0.25 + 0.1 = -0.15 are taken as
    // they are, where the normal orientation would negate them. The reference of 0.3 still holds,
    // since the camera was turned directly and not through SetOrientation of the world.
    m_World.OnTilt(0.25f, -0.2f, 0.0f); // c = -0.05 x 5 + 0.1
    EXPECT_NEAR(parallax[0], -0.4f, 1e-6f);
    EXPECT_NEAR(parallax[1], -0.15f, 1e-6f);
    m_World.m_p3DEngine->GetCamera()->SetOrientation(ORIENTATION_NORMAL);
}
} // namespace
