// The game's start end to end: the program entry, the game world's 35 load steps on the sample data set and
// the screen states up to the main menu, through the game fixture.
#include "tests/support/GameFixture.h"

#include "base/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int32_t kMainMenuState = 10;

// The load steps' labels, in order, as their log lines name them.
const char* const kLoadSteps[] = {
    "Load 001",
    "LoadExternalPacker 001",
    "LoadFont 002",
    "LoadScreenshot 003",
    "LoadSoundsManager 004",
    "LoadMusicManager 005",
    "LoadConstructParam 006",
    "LoadStringsManager 007",
    "PARAM_NAME_FACEBOOK_PLATFORM 008",
    "PARAM_NAME_ASK_RATING_PLATFORM 009",
    "CMenus 010",
    "LoadStringsManager 011",
    "LoadBrightnessManager 012",
    "CWebScoring 013",
    "PARAM_NAME_MORE_GAMES_PLATFORM 014",
    "CToolbar 015",
    "CBorders 016",
    "CHint 017",
    "CStars 018",
    "CBackground 019",
    "CParticules 020",
    "CFlashlight 021",
    "CBubbleText 022",
    "CTouchScreen 023",
    "CInertiaPosition 024",
    "CInertiaPosition 025",
    "CScreenLayeredMenu 026",
    "CScreenLayeredMenu 027",
    "CPopupText 028",
    "OnPrepareGame 029",
    "OnPrepareGame 030",
    "OnPrepareGame 031",
    "OnPrepareGame 032",
    "OnPrepareGame 033",
    "OnLoadProfile 034",
    "eOK 035",
};

class CGameStartTest : public CGameFixture, public ::testing::WithParamInterface<EGameRenderer>
{
};

TEST_P(CGameStartTest, PassesEveryLoadStepAndReachesTheMainMenu)
{
    m_Renderer = GetParam();
    int mainMenuFrame = 0;
    std::vector<int32_t> states;
    EXPECT_EQ(Run([&](CGameRun& run) {
                  if (states.empty() || states.back() != run.ScreenState())
                      states.push_back(run.ScreenState());
                  if (run.ScreenState() == kMainMenuState)
                  {
                      mainMenuFrame = run.Frame();
                      run.Quit();
                  }
              }),
              0);
    for (const SGameBox& box : Boxes())
        ADD_FAILURE() << "box: " << Utf16ToUtf8(box.m_strText);
    EXPECT_GT(mainMenuFrame, 0);
    ASSERT_FALSE(states.empty());
    EXPECT_LT(states.front(), 5) << "the first frame shows an intro logo";

    // Each load step's line, in order, and no other.
    const std::string prefix = "# CHiddenObjectsWorld::Load - CManagedWorld::";
    std::vector<std::string> steps;
    for (const SGameLogLine& line : LogLines())
        if (line.m_strText.rfind(prefix, 0) == 0)
            steps.push_back(line.m_strText.substr(prefix.size()));
    std::vector<std::string> expected;
    for (const char* label : kLoadSteps)
        expected.push_back(std::string(label) + "\n");
    EXPECT_EQ(steps, expected);

    // The log file holds the enabled lines and nothing else.
    std::string enabled;
    size_t disabled = 0;
    for (const SGameLogLine& line : LogLines())
    {
        if (line.m_bEnable)
            enabled += line.m_strText;
        else
            ++disabled;
    }
    EXPECT_GT(disabled, std::size(kLoadSteps));
    EXPECT_EQ(LogFileText(), enabled);
}

INSTANTIATE_TEST_SUITE_P(Game, CGameStartTest, ::testing::Values(EGameRenderer::Direct3D, EGameRenderer::OpenGL),
                         [](const ::testing::TestParamInfo<EGameRenderer>& info) {
                             return info.param == EGameRenderer::Direct3D ? "Direct3D" : "OpenGL";
                         });
} // namespace
