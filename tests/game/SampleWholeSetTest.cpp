// The sample data set is whole: the game loads it with its sounds, and every step of every level is entered
// in both modes, with no file missing on the way; the program itself, started through the game fixture,
// shows its splash and logos, its menus, every level of the story and the end of the game without one
// either. The timed mode starts each hidden-object list with the seconds of the external parameters and
// puts a star in the picture.
#include "GameTestSupport.h"
#include "SampleLevelSupport.h"

#include "game/Level.h"
#include "game/LevelHiddenObjects.h"
#include "game/ScreenTimer.h"
#include "platform/win32/Win32TestHooks.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

using namespace game_tests;

namespace
{
// The lines that name a file the game looked for and did not find.
bool NamesAMissingFile(const std::string& line)
{
    return line.find("is missing") != std::string::npos || line.find("Missing file") != std::string::npos;
}
std::vector<std::string> MissingFileLines()
{
    std::vector<std::string> out;
    for (const std::string& line : LogLines())
        if (NamesAMissingFile(line))
            out.push_back(line);
    return out;
}

class CSampleWholeSetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        win32_test::Reset();
        m_Env.Set("XDG_DATA_HOME", m_Home.Host("").c_str());
        SGameSetup setup;
        setup.m_bAudio = true;
        ASSERT_EQ(m_Harness.Load(setup), eOK) << m_Harness.ErrorText();
    }
    void TearDown() override
    {
        win32_test::Reset();
    }

    CTempFolder m_Home;
    CScopedEnv m_Env;
    CLogObserver m_Observer;
    CGameWorldHarness m_Harness;
};

TEST_F(CSampleWholeSetTest, EveryStepOfEveryLevelIsEnteredInBothModesWithNoFileMissing)
{
    CHiddenObjectsWorld& world = m_Harness.World();
    ASSERT_NE(world.m_pAudioEngine, nullptr) << "the sounds are loaded and looked for";
    EXPECT_EQ(MissingFileLines(), std::vector<std::string>{}) << "at start";
    for (uint32_t mode : {GAME_MODE_NORMAL, GAME_MODE_TIMED})
    {
        ASSERT_EQ(world.NewGame(mode), eOK);
        for (uint32_t n = 0; n < world.m_dwLevelCount; ++n)
        {
            CLevel* level = world.m_ppLevels[n];
            for (uint32_t step = 0; step < level->ParamCount(); ++step)
            {
                world.m_nPendingParam = int32_t(step);
                ASSERT_EQ(world.EnterLevel(int32_t(n)), eOK) << "level " << n << " step " << step;
                EXPECT_EQ(level->m_dwCurrentParam, step);
                EXPECT_EQ(MissingFileLines(), std::vector<std::string>{}) << "level " << n << " step " << step;
            }
        }
        world.ReturnToMainMenu();
    }
    EXPECT_EQ(m_Harness.ErrorText(), "");
}

TEST_F(CSampleWholeSetTest, TimedListsStartWithTheExternalSecondsAndEachHiddenObjectLevelShowsAStar)
{
    CHiddenObjectsWorld& world = m_Harness.World();
    const SGameState& gs = m_Harness.State();
    ASSERT_EQ(world.NewGame(GAME_MODE_TIMED), eOK);
    // The countdown of a list's start: its seconds, then those of each object still to find (5 each; the
    // meadow's six hidden objects count the lantern's light, found with the lantern).
    const struct
    {
        uint32_t m_dwLevel;
        uint32_t m_dwSeconds;
    } levels[] = {{0, 30 + 6 * 5}, {1, 30 + 4 * 5}, {6, 40 + 4 * 5}, {7, 40 + 4 * 5}};
    for (const auto& c : levels)
    {
        ASSERT_EQ(world.EnterLevel(int32_t(c.m_dwLevel)), eOK) << c.m_dwLevel;
        CLevel* level = world.m_ppLevels[c.m_dwLevel];
        ASSERT_NE(world.m_pTimer, nullptr);
        EXPECT_EQ(world.m_pTimer->Remaining(), float(c.m_dwSeconds * 30)) << "level " << c.m_dwLevel;
        // A star waits at one of the level's places, inside the picture.
        ASSERT_NE(level->m_wCurrentStar, kNoStar) << "level " << c.m_dwLevel;
        ASSERT_LT(level->m_wCurrentStar, level->m_Stars.size());
        const SLevelStar& star = level->m_Stars[level->m_wCurrentStar];
        EXPECT_GT(star.m_vPosition[0], 0.0f);
        EXPECT_LT(star.m_vPosition[0], gs.m_fBackgroundTextureWidth);
        EXPECT_GT(star.m_vPosition[1], 0.0f);
        EXPECT_LT(star.m_vPosition[1], gs.m_fBackgroundTextureHeight);
        EXPECT_NE(star.m_dwFlags & SCENE_OBJECT_ACTIVE, 0u);
    }
}

class CSampleWholeRunTest : public CGameFixture
{
};

// The states in which a level plays (or shows its popups and tutorial over it).
bool InLevel(int32_t state)
{
    return state >= GAME_STATE_LEVEL_INTRO_POPUP && state <= GAME_STATE_TUTORIAL;
}

TEST_F(CSampleWholeRunTest, TheProgramShowsItsStartEveryLevelAndTheEndWithNoFileMissing)
{
    m_dFrameDelta = 10.0; // the logos and fades pass in few frames
    m_nFrameBudget = 3000;
    bool started = false, finished = false;
    int32_t target = 0;
    std::vector<int32_t> entered;
    EXPECT_EQ(Run([&](CGameRun& run) {
                  CHiddenObjectsWorld& world = run.World();
                  const int32_t state = run.ScreenState();
                  if (!started && state == GAME_STATE_MAIN_MENU)
                  {
                      ASSERT_EQ(world.NewGame(GAME_MODE_NORMAL), eOK);
                      started = true;
                  }
                  else if (started && !finished && InLevel(state) && world.m_nCurrentLevel == target &&
                           world.m_nPendingLevel == -1)
                  {
                      // Each level on from the one before, as a level's last step leads on.
                      entered.push_back(target);
                      if (uint32_t(++target) < world.m_dwLevelCount)
                          world.SetPendingLevel(target);
                      else
                      {
                          world.FinishGame(0);
                          finished = true;
                      }
                  }
                  else if (finished && state == GAME_STATE_OUTRO_MENU)
                      run.Quit();
                  // A popup or a tutorial page waits for its close (or next) button before the next level
                  // can come.
                  if ((state == GAME_STATE_LEVEL_INTRO_POPUP || state == GAME_STATE_INGAME_POPUP ||
                       state == GAME_STATE_HINT_POPUP || state == GAME_STATE_TUTORIAL ||
                       state == GAME_STATE_END_POPUP) &&
                      Settled(run) && run.Frame() % 3 == 0)
                      run.Click(944, 688);
              }),
              0);
    ExpectNoBox();
    EXPECT_EQ(entered, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(finished);
    for (const SGameLogLine& line : LogLines())
        EXPECT_FALSE(NamesAMissingFile(line.m_strText)) << line.m_strText;
}
} // namespace
