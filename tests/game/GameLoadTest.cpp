// The world's load steps on the sample data set: their labels in order, each required entry missing in turn
// giving its step's box text, the keys the steps read with their limits, and a clean shutdown after every
// start, whole or failed.
#include "GameTestSupport.h"

#include "engine/3d/3DObject.h"
#include "engine/media/MusicManager.h"
#include "engine/media/SoundsManager.h"
#include "game/Level.h"
#include "game/LevelHiddenObjects.h"
#include "game/ScreenLabels.h"
#include "game/ScreenTimer.h"
#include "game/Tooltip.h"
#include "game/interface/Background.h"
#include "game/interface/Menus.h"

#include <cstring>

using namespace game_tests;

namespace
{
// Keeps, in log order, what follows the fixed prefix, so "CHiddenObjectsWorld::Load -
// CManagedWorld::LoadSoundsManager 004" gives "LoadSoundsManager 004". The last element is the
// last step the load announced, which the failure tests compare with the step they expect to fail.
std::vector<std::string> StepLabels()
{
    std::vector<std::string> labels;
    const std::string prefix = "CHiddenObjectsWorld::Load - CManagedWorld::";
    // A backward search from position 0 can match only at the start of the line, so a line that
    // holds the prefix further on is left out.
    for (const std::string& line : LogLines())
        if (line.rfind(prefix, 0) == 0)
            labels.push_back(line.substr(prefix.size()));
    return labels;
}

// Whether the renderer found objects left when it was released.
bool LeakReported()
{
    // The phrase counts wherever it stands in a line. The tests ask only after Shutdown(), since
    // the line is written when the renderer is released.
    for (const std::string& line : LogLines())
        if (line.find("detected memory leaks") != std::string::npos)
            return true;
    return false;
}

// Googletest builds a new fixture for each test, so no test sees another's world. The observer is
// declared before the harness, so it is constructed first and destroyed last, and it is there for
// whatever the harness does in its own constructor and destructor.
class CGameLoadTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The journal is not a member of the fixture, so the notes of an earlier test would still
        // be in it.
        Journal().clear();
    }
    CLogObserver m_Observer;
    CGameWorldHarness m_Harness;
};
} // namespace

TEST_F(CGameLoadTest, TheSampleDataPassesEveryStepInOrderToTheFirstLogo)
{
    // This check is fatal because everything below reads the loaded world; on a failure the error
    // text is printed with it.
    ASSERT_EQ(m_Harness.Load(), eOK) << m_Harness.ErrorText();
    // Comparing the whole lists makes a missing, an extra and a swapped step fail alike.
    EXPECT_EQ(StepLabels(), std::vector<std::string>(std::begin(kLoadStepLabels), std::end(kLoadStepLabels)));
    CHiddenObjectsWorld& world = m_Harness.World();
    const SGameState& gs = m_Harness.State();
    // Logo 1 has no name, but the data folder's splash picture stands for it and comes first.
    EXPECT_EQ(world.m_nGameState, 1);
    EXPECT_EQ(world.m_pBackground->m_bSplash1, 1);
    EXPECT_EQ(gs.m_dwMode, GAME_MODE_NONE);
    EXPECT_EQ(Utf16ToUtf8(gs.m_szRawPrefix), "_raw.full.Win32/");
    EXPECT_EQ(Utf16ToUtf8(gs.m_szLogoNames[1]), "PUBLISHER");
    EXPECT_EQ(gs.m_wPopupTextFlags, 12);
    EXPECT_EQ(world.m_wPopupBorder, 200);
    // The sample's two hidden-object levels, of one and three steps, then its match-3 and its sliding
    // puzzle, of one step each, its jigsaw and its shooting gallery, of two, then two more hidden-object
    // levels of two steps each, the dark crypt and the tower.
    ASSERT_EQ(world.m_dwLevelCount, 8u);
    const uint32_t kinds[8] = {SCENE_KIND_LEVEL_HIDDEN_OBJECTS, SCENE_KIND_LEVEL_HIDDEN_OBJECTS,
                               SCENE_KIND_LEVEL_MATCH3,         SCENE_KIND_LEVEL_SLIDING,
                               SCENE_KIND_LEVEL_JIGSAW,         SCENE_KIND_LEVEL_SHOOT,
                               SCENE_KIND_LEVEL_HIDDEN_OBJECTS, SCENE_KIND_LEVEL_HIDDEN_OBJECTS};
    for (uint32_t i = 0; i < world.m_dwLevelCount; ++i)
        EXPECT_EQ(world.m_ppLevels[i]->m_dwKind, kinds[i]) << i;
    // The sum of the steps listed above: 1 + 3 + 1 + 1 + 2 + 2 + 2 + 2 = 14.
    EXPECT_EQ(gs.m_dwLevelParamTotal, 14u);
    // The timed mode is offered, so the lists take their seconds from the external parameters (LEVEL_7 is
    // level 6, the crypt).
    ASSERT_EQ(gs.m_bTimeAttack, 1);
    // A static_cast checks nothing at run time. It relies on the kinds table above, whose entries
    // 6 and 1, the two levels cast here, are hidden-object levels.
    auto* crypt = static_cast<CLevelHiddenObjects*>(world.m_ppLevels[6]);
    // Steps count from 0 here but from 1 in the parameter keys, so HoParam(0) of this level goes
    // with LEVEL_7_PARAM_1.
    EXPECT_EQ(crypt->HoParam(0)->m_Lists[1].m_dwExtraSeconds, 40u);
    EXPECT_EQ(crypt->HoParam(1)->m_Lists[0].m_dwExtraSeconds, 20u);
    auto* cellar = static_cast<CLevelHiddenObjects*>(world.m_ppLevels[1]);
    EXPECT_EQ(cellar->HoParam(2)->m_Lists[2].m_dwExtraSeconds, 40u);
    // Its collecting and its item close-up, their models read with them.
    ASSERT_EQ(world.m_dwCloseUpCount, 2u);
    EXPECT_EQ(world.m_ppCloseUps[0]->m_dwKind, SCENE_KIND_CLOSE_UP_FIND_ALL);
    EXPECT_EQ(world.m_ppCloseUps[1]->m_dwKind, SCENE_KIND_CLOSE_UP_USE_ITEMS);
    for (uint32_t i = 0; i < world.m_dwCloseUpCount; ++i)
        EXPECT_EQ(world.m_ppCloseUps[i]->m_pCollisionObject->GetGroupCount(), 7u) << i;
    // Both pointers are checked fatally because the next expectation dereferences them.
    ASSERT_NE(world.m_pLabels, nullptr);
    ASSERT_NE(world.m_pTimer, nullptr);
    EXPECT_TRUE(world.m_pLabels->m_bShown && world.m_pTimer->m_bShown); // both models were read
    EXPECT_EQ(world.m_pMenus->m_nCurrentPage, 0);
    // Every record starts with no time.
    for (const auto& mode : gs.m_Profiles)
        for (const SProfileData& record : mode)
        {
            EXPECT_NE(record.m_pLevelTimes, nullptr);
            EXPECT_EQ(record.m_PlayTime.m_fTicks, kNoTimeTicks);
            EXPECT_EQ(record.m_BestTime.m_nHours, 255);
        }
    // The menus' views fit the background: 1024 x 768 on a 1024 x 768 picture is the identity.
    EXPECT_EQ(gs.m_matBackgroundFit[0], 1.0f);
    EXPECT_EQ(gs.m_matBackgroundFit[5], 1.0f);
    EXPECT_TRUE(world.m_pSharedInfos->m_szErrorText[0] == 0);
    // The shutdown must come before the leak check, or the line that check searches for could not
    // have been written yet.
    EXPECT_EQ(m_Harness.Shutdown(), eOK);
    EXPECT_FALSE(LeakReported());
}

// Load() without a setup starts the game without audio. Both managers stay null and the load still
// succeeds, but the label of step 004 is logged all the same, so the list of steps does not depend
// on audio.
TEST_F(CGameLoadTest, WithoutAnAudioModuleTheSoundStepsDoNothing)
{
    ASSERT_EQ(m_Harness.Load(), eOK) << m_Harness.ErrorText();
    EXPECT_EQ(m_Harness.World().m_pSoundsManager, nullptr);
    EXPECT_EQ(m_Harness.World().m_pMusicManager, nullptr);
    EXPECT_TRUE(Logged("CHiddenObjectsWorld::Load - CManagedWorld::LoadSoundsManager 004"));
}

// Prepare() and a direct call of the world's Load() take the place of m_Harness.Load() here,
// because the saved volumes have to be written into the world after it exists and before the load
// steps hand them to the managers.
TEST_F(CGameLoadTest, WithAnAudioModuleTheManagersTakeTheSavedVolumes)
{
    SGameSetup setup;
    setup.m_bAudio = true;
    m_Harness.Prepare(setup);
    CHiddenObjectsWorld& world = m_Harness.World();
    world.m_fSavedSoundVolume = 0.25f;
    world.m_fSavedMusicVolume = 0.5f;
    // The data folder passed is the one the shared infos already hold.
    ASSERT_EQ(world.Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, world.m_pSharedInfos->m_szDataFolder, 0xFFFF, 0xFFFF), eOK)
        << m_Harness.ErrorText();
    ASSERT_NE(world.m_pSoundsManager, nullptr);
    ASSERT_NE(world.m_pMusicManager, nullptr);
    EXPECT_GT(world.m_pSoundsManager->m_nSounds, 0);
    // Both volumes are exact in binary, so they can be compared without a tolerance, and they
    // differ, so managers that took each other's volume would be noticed.
    EXPECT_EQ(world.m_pSoundsManager->m_fVolume, 0.25f);
    EXPECT_EQ(world.m_pMusicManager->m_fVolume, 0.5f);
    EXPECT_EQ(m_Harness.Shutdown(), eOK);
}

// ---- Each required entry missing in turn ----

namespace
{
// One entry to hide and what the failed load must leave behind: the error text and the last step
// label. The name becomes part of the generated test name, so it must be unique and made of
// letters, digits and underscores.
struct SMissingCase
{
    const char* m_szName;
    const char* m_szEntry;
    const char* m_szBox;       // the error text the box shows
    const char* m_szLastLabel; // the step that failed
};

// Googletest finds this function by argument-dependent lookup when it prints a parameter; without
// it a failure would show the bytes of the struct.
void PrintTo(const SMissingCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

// This text names neither the file nor the step, so the rows that share it can be told apart only
// by their last label, and those of step 029 not even by that.
constexpr const char* kRawMissingText = "Invalid construction,\na new construction must be made";

// The rows follow the load steps, from 001 to 029. One step can need several entries: two rows end
// at "LoadFont 002" and six at "OnPrepareGame 029". In step 029 a missing raw file and a missing
// model give different texts.
const SMissingCase kMissingCases[] = {
    {"ExternalParameters", "HiddenObjects.External.Desktop.ini",
     "CHiddenObjectsWorld::Load failed! \"HiddenObjects.External.Desktop.ini\" is missing !!!",
     "LoadExternalPacker 001"},
    {"CharsetFile", "fonts/main.charset", "CHiddenObjectsWorld::Load failed! CManagedWorld::LoadFont 002",
     "LoadFont 002"},
    {"CharsetPage", "fonts/main.charset.0.png", "CHiddenObjectsWorld::Load failed! CManagedWorld::LoadFont 002",
     "LoadFont 002"},
    {"MenuDialog", "_raw.full.Win32/_menu_dialog.raw", kRawMissingText, "CMenus 010"},
    {"Symbols", "strings/_symbols.utf8.indexed.ucs2.raw",
     "CHiddenObjectsWorld::Load failed! CManagedWorld::LoadStringsManager 011", "LoadStringsManager 011"},
    {"Hint", "_raw.full.Win32/_menu_hint.raw", kRawMissingText, "CHint 017"},
    {"Stars", "_raw.full.Win32/_menu_stars.raw", kRawMissingText, "CStars 018"},
    {"IntroMenu", "_raw.full.Win32/_menu_0.raw", kRawMissingText, "CScreenLayeredMenu 026"},
    {"OutroMenu", "_raw.full.Win32/_menu_1.raw", kRawMissingText, "CScreenLayeredMenu 027"},
    {"Construct", "_raw.full.Win32/_construct.raw", kRawMissingText, "OnPrepareGame 029"},
    {"Labels", "_raw.full.Win32/_labels_0.raw", kRawMissingText, "OnPrepareGame 029"},
    {"LabelsModel", "Grimholt_labels_0.obj.3dx", "CHiddenObjectsWorld::Load failed! OnPrepareGame error",
     "OnPrepareGame 029"},
    {"Timer", "_raw.full.Win32/_timer_0.raw", kRawMissingText, "OnPrepareGame 029"},
    {"TimerModel", "Grimholt_timer_0.obj.3dx", "CHiddenObjectsWorld::Load failed! OnPrepareGame error",
     "OnPrepareGame 029"},
    {"Tutorial", "_raw.full.Win32/_menu_tuto.raw", kRawMissingText, "OnPrepareGame 029"},
};

// The load fixture with GetParam() added. The class is empty, but TEST_P needs a parameterized
// fixture of its own, so that the plain tests of CGameLoadTest stay without a parameter.
class CMissingEntryTest : public CGameLoadTest, public ::testing::WithParamInterface<SMissingCase>
{
};
} // namespace

TEST_P(CMissingEntryTest, FailsItsStepWithItsTextAndShutsDownCleanly)
{
    const SMissingCase& c = GetParam();
    // The entry is hidden before Load(), because the steps look for it while they run.
    HiddenEntries().insert(Folded(c.m_szEntry));
    // The checks on the result and the text are not fatal, so a wrong text still lets the test go
    // on to the shutdown and the leak check.
    EXPECT_EQ(m_Harness.Load(), eFAILED);
    EXPECT_EQ(m_Harness.ErrorText(), c.m_szBox);
    const std::vector<std::string> labels = StepLabels();
    // Calling back() on an empty vector is undefined, so the test has to stop here if no step was
    // logged.
    ASSERT_FALSE(labels.empty());
    // A step logs its label before it can fail, so the last label is that of the failed step.
    EXPECT_EQ(labels.back(), c.m_szLastLabel);
    // The program entry then unloads and deletes the world; nothing is left in the renderer.
    EXPECT_EQ(m_Harness.Shutdown(), eOK);
    EXPECT_FALSE(LeakReported());
}

// The lambda names each case after its row, so a failure shows as ".../Hint" and not as a number.
INSTANTIATE_TEST_SUITE_P(GameLoad, CMissingEntryTest, ::testing::ValuesIn(kMissingCases),
                         [](const ::testing::TestParamInfo<SMissingCase>& info) { return info.param.m_szName; });

// This entry needs a test of its own: the table's test loads without a setup, and without audio
// step 004 does nothing, so hiding the sound list there would not fail the load.
TEST_F(CGameLoadTest, AMissingSoundListFailsItsStepWithAudio)
{
    HiddenEntries().insert(Folded("strings/_sounds.ascii.ucs2.raw"));
    SGameSetup setup;
    setup.m_bAudio = true;
    EXPECT_EQ(m_Harness.Load(setup), eFAILED);
    EXPECT_EQ(m_Harness.ErrorText(), "CHiddenObjectsWorld::Load failed! CManagedWorld::LoadSoundsManager 004");
    EXPECT_EQ(m_Harness.Shutdown(), eOK);
}

TEST_F(CGameLoadTest, AFailedStartNeverSavesAGame)
{
    HiddenEntries().insert(Folded("_raw.full.Win32/_menu_dialog.raw"));
    EXPECT_EQ(m_Harness.Load(), eFAILED);
    // Cleared between the load and the shutdown, so that only what the shutdown notes is examined
    // below.
    Journal().clear();
    EXPECT_EQ(m_Harness.Shutdown(), eOK);
    for (const std::string& line : Journal())
        EXPECT_EQ(line.rfind("SaveProfile", 0), std::string::npos) << line;
}

// ---- The keys ----

namespace
{
// One key of the game text set to one value. A row that loads must give a check function, because
// the test calls it without looking for null; the rows that fail leave it null and are never asked
// for it.
struct SKeyCase
{
    const char* m_szName;
    const char* m_szKey;
    const char* m_szValue;
    bool m_bLoads;
    // Checks the game state after a load that passed step 013.
    void (*m_pfCheck)(const CHiddenObjectsWorld& world);
};

void PrintTo(const SKeyCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

// The particle index must lie from 1 to 4 and is stored less one: "1" gives 0, "4" gives 3, and
// "0" and "5" stop the load. The other keys are corrected, not refused: click counts 0 and 1 are
// raised to 2, a zoom ratio of 0.5 is raised to 1, and seconds lose their fraction, 2.5 giving 2.
const SKeyCase kKeyCases[] = {
    {"ParticleIndex0Fails", "ON_BUTTON_PARTICULE_INDEX", "0", false, nullptr},
    {"ParticleIndex5Fails", "ON_BUTTON_PARTICULE_INDEX", "5", false, nullptr},
    {"ParticleIndex1StoresZero", "ON_BUTTON_PARTICULE_INDEX", "1", true,
     [](const CHiddenObjectsWorld& w) { EXPECT_EQ(w.GameState()->m_nButtonParticleIndex, 0); }},
    {"ParticleIndex4StoresThree", "ON_BUTTON_PARTICULE_INDEX", "4", true,
     [](const CHiddenObjectsWorld& w) { EXPECT_EQ(w.GameState()->m_nButtonParticleIndex, 3); }},
    {"OverClick0GivesTwo", "ABUSE_OVER_CLICK", "0", true,
     [](const CHiddenObjectsWorld& w) { EXPECT_EQ(w.GameState()->m_nMisclicksBeforePenalty, 2); }},
    {"OverClick1GivesTwo", "ABUSE_OVER_CLICK", "1", true,
     [](const CHiddenObjectsWorld& w) { EXPECT_EQ(w.GameState()->m_nMisclicksBeforePenalty, 2); }},
    {"PenaltyOf2Point5SecondsGivesTwo", "ABUSE_SECONDS_SHOWED", "2.5", true,
     [](const CHiddenObjectsWorld& w) { EXPECT_EQ(w.GameState()->m_fPenaltySeconds, 2.0f); }},
    {"ZoomRatioBelowOneGivesOne", "MAX_ZOOM_REF_RATIO", "0.5", true,
     [](const CHiddenObjectsWorld& w) { EXPECT_EQ(w.GameState()->m_fMaxZoomRatio, 1.0f); }},
    {"ZeroBackgroundWidthLeavesTheHeightRatio", "BACKGROUND_TEXTURE_WIDTH", "0", true,
     [](const CHiddenObjectsWorld& w) {
         EXPECT_EQ(w.GameState()->m_matBackgroundFit[0], 1.0f);
         EXPECT_EQ(w.GameState()->m_matBackgroundFit[15], 1.0f);
     }},
    {"ZeroBackgroundHeightLeavesTheWidthRatio", "BACKGROUND_TEXTURE_HEIGHT", "0", true,
     [](const CHiddenObjectsWorld& w) { EXPECT_EQ(w.GameState()->m_matBackgroundFit[5], 1.0f); }},
    {"MissWindowStartsTheTimeSinceTheLastMiss", "IS_ABUSING_UNDER_SECONDS", "1.9", true,
     [](const CHiddenObjectsWorld& w) {
         // The fraction is cut off, not rounded: 1.9 gives 1, where rounding would give 2.
         EXPECT_EQ(w.GameState()->m_fMissWindowSeconds, 1.0f);
         EXPECT_EQ(w.m_fTimeSinceMiss, 30.0f);
     }},
};

class CKeyTest : public CGameLoadTest, public ::testing::WithParamInterface<SKeyCase>
{
};
} // namespace

TEST_P(CKeyTest, IsReadWithItsLimits)
{
    const SKeyCase& c = GetParam();
    SGameSetup setup;
    setup.m_strGameText = GameTextWith({{c.m_szKey, c.m_szValue}});
    const RESULT result = m_Harness.Load(setup);
    if (!c.m_bLoads)
    {
        EXPECT_EQ(result, eFAILED);
        // The text names the particle index key outright, so a row in which another key stops the
        // load would need its own text in SKeyCase.
        EXPECT_EQ(m_Harness.ErrorText(), "CHiddenObjectsWorld::Load error ON_BUTTON_PARTICULE_INDEX invalid index !!!");
        // The key is read after the label of step 013 is logged and before that of the next step,
        // so a refused value leaves 013 as the last label.
        EXPECT_EQ(StepLabels().back(), "CWebScoring 013");
    }
    else
    {
        // Fatal, because the row's check reads values that only a finished load has set.
        ASSERT_EQ(result, eOK) << m_Harness.ErrorText();
        c.m_pfCheck(m_Harness.World());
    }
    EXPECT_EQ(m_Harness.Shutdown(), eOK);
}

INSTANTIATE_TEST_SUITE_P(GameLoad, CKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<SKeyCase>& info) { return info.param.m_szName; });

TEST_F(CGameLoadTest, TheBuiltInTextGivesTheGameItsValues)
{
    ASSERT_EQ(m_Harness.Load(), eOK) << m_Harness.ErrorText();
    const SGameState& gs = m_Harness.State();
    // 1.3, 0.0003 and 0.005 have no exact binary form, so they are compared with the small
    // tolerance of EXPECT_FLOAT_EQ; the other numbers here are exact and use EXPECT_EQ.
    EXPECT_FLOAT_EQ(gs.m_fMaxZoomRatio, 1.3f);
    EXPECT_FLOAT_EQ(gs.m_fStarFadeInSpeed, 0.0003f);
    EXPECT_EQ(gs.m_dwSecondsPerStar, 15u);
    EXPECT_EQ(gs.m_fPenaltySeconds, 2.0f);
    EXPECT_EQ(gs.m_fMissWindowSeconds, 1.0f);
    EXPECT_EQ(gs.m_nMisclicksBeforePenalty, 3);
    EXPECT_EQ(gs.m_fSolveCharge, 1800.0f);
    // Skipping costs three times as much as solving, 5400 against 1800.
    EXPECT_EQ(gs.m_fSkipCharge, 3 * 1800.0f);
    // The index is stored less one, as the key cases show, so 2 stands for a key value of 3.
    EXPECT_EQ(gs.m_nButtonParticleIndex, 2);
    EXPECT_EQ(gs.m_wQuizQuestionBorder, 50);
    EXPECT_EQ(gs.m_wQuizAnswersBorder, 25);
    EXPECT_EQ(gs.m_dwHighlightColor, 0xFFFF9600u);
    EXPECT_EQ(gs.m_TimerFontSize[0], 30.0f);
    EXPECT_FLOAT_EQ(m_Harness.World().m_fAutoCentreSpeed, 0.005f);
    // The external parameter file's timed-mode switch and addresses.
    EXPECT_EQ(gs.m_bTimeAttack, 1);
    // The top-level domain .invalid is reserved and never resolves, so the sample's scoring
    // address cannot lead to a real server.
    EXPECT_NE(Utf16ToUtf8(gs.m_szScoringServerUrl).find(".invalid"), std::string::npos);
}

TEST_F(CGameLoadTest, WithoutABackgroundSizeTheFitStaysTheIdentity)
{
    SGameSetup setup;
    setup.m_strGameText = GameTextWith({{"BACKGROUND_TEXTURE_WIDTH", "0"}, {"BACKGROUND_TEXTURE_HEIGHT", "0"}});
    ASSERT_EQ(m_Harness.Load(setup), eOK) << m_Harness.ErrorText();
    const float* fit = m_Harness.State().m_matBackgroundFit;
    // The 16 floats are a 4 x 4 matrix, whose diagonal is at 0, 5, 10 and 15, the multiples of 5;
    // everything else must be 0.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(fit[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}
