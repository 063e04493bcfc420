// The game's start end to end: the program entry, the game world's 35 load steps on the sample data set and
// the screen states up to the main menu, through the game fixture.
#include "tests/support/GameFixture.h"

#include "GameTestSupport.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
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
                  if (run.ScreenState() == GAME_STATE_MAIN_MENU)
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
    EXPECT_GE(states.front(), GAME_STATE_LOGO_1) << "the first frame shows an intro logo";
    EXPECT_LE(states.front(), GAME_STATE_LOGO_4);

    // Each load step's line, in order, and no other.
    const std::string prefix = "# CHiddenObjectsWorld::Load - CManagedWorld::";
    std::vector<std::string> steps;
    for (const SGameLogLine& line : LogLines())
        if (line.m_strText.rfind(prefix, 0) == 0)
            steps.push_back(line.m_strText.substr(prefix.size()));
    std::vector<std::string> expected;
    for (const char* label : game_tests::kLoadStepLabels)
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
    EXPECT_GT(disabled, std::size(game_tests::kLoadStepLabels));
    EXPECT_EQ(LogFileText(), enabled);
}

INSTANTIATE_TEST_SUITE_P(Game, CGameStartTest, ::testing::Values(EGameRenderer::Direct3D, EGameRenderer::OpenGL),
                         [](const ::testing::TestParamInfo<EGameRenderer>& info) {
                             return info.param == EGameRenderer::Direct3D ? "Direct3D" : "OpenGL";
                         });
} // namespace
