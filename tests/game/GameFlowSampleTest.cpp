// The game flow on the sample data set, each start a world of its own over one save folder: new games of
// both modes and their saved games, a game continued where it was left, the end of the game, a bonus game
// that writes nothing and goes back to its screen, a refused new game, a level whose model is missing, and
// the language change.
#include "GameTestSupport.h"

#include "engine/media/PopupText.h"
#include "engine/media/Screenshot.h"
#include "engine/media/StringsManager.h"
#include "game/Level.h"
#include "game/LevelHiddenObjects.h"
#include "game/interface/Menus.h"
#include "game/interface/MoreBonus.h"
#include "platform/win32/Win32TestHooks.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <filesystem>

using namespace game_tests;

namespace
{
// Keeps one temporary home for the whole test while each start builds a new harness. What a later
// start sees of an earlier game has therefore gone through the files in that home.
class CSampleFlowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        win32_test::Reset();
        // Has to be set before a harness loads the game. SavedGame builds its paths from the same
        // folder, so both must point to the same home.
        m_Env.Set("XDG_DATA_HOME", m_Home.Host("").c_str());
    }
    void TearDown() override
    {
        // Drops the world before the platform hooks are reset. Shutdown is not checked here, so a
        // test that cares about what the shutdown writes calls Stop itself.
        m_pHarness.reset();
        win32_test::Reset();
    }
    // A new start of the game; the previous one shuts down first.
    CHiddenObjectsWorld& Start()
    {
        // The old world must be gone before make_unique runs. An assignment alone would build the
        // new harness while the old one is still alive.
        Stop();
        m_pHarness = std::make_unique<CGameWorldHarness>();
        // A gtest ASSERT needs a function that returns void, so a failed load is reported here and
        // the caller still gets its reference.
        EXPECT_EQ(m_pHarness->Load(), eOK) << m_pHarness->ErrorText();
        return m_pHarness->World();
    }
    void Stop()
    {
        // Without a harness this does nothing, which lets Start call it the first time and lets
        // TearDown follow a test that has already stopped.
        if (m_pHarness)
        {
            EXPECT_EQ(m_pHarness->Shutdown(), eOK);
        }
        m_pHarness.reset();
    }
    SGameState& State()
    {
        // Needs a started game. The reference belongs to the current harness and ends with the
        // next Start or Stop.
        return m_pHarness->State();
    }
    std::string SavedGame(const char* mode) const
    {
        // The mode is the word used in the file name: "normal" gives
        // "Grimholt.v2.profile_normal_full_0.sav".
        return m_Home.Host(std::string("Vyx Adventure/Grimholt/Grimholt.v2.profile_") + mode + "_full_0.sav");
    }
    // A game of the mode entered at level 0 and saved at the shutdown; the saved game's bytes.
    std::string SaveAGame(uint32_t mode)
    {
        // Takes the normal or the timed mode. Any value but GAME_MODE_NORMAL reads the timed file
        // below.
        CHiddenObjectsWorld& world = Start();
        EXPECT_EQ(world.NewGame(mode), eOK);
        EXPECT_EQ(world.EnterLevel(0), eOK);
        // The file is read after the shutdown, so the bytes returned include whatever the shutdown
        // itself wrote.
        Stop();
        const std::string bytes = HostFileText(SavedGame(mode == GAME_MODE_NORMAL ? "normal" : "timed"));
        // The callers compare these bytes with a later reading. Two empty texts would match and
        // prove nothing.
        EXPECT_FALSE(bytes.empty());
        return bytes;
    }

    // Members are destroyed in reverse order: the harness goes first, then the observer and the
    // environment, and the folder last, when nothing uses it any more.
    CTempFolder m_Home;
    CScopedEnv m_Env;
    CLogObserver m_Observer;
    std::unique_ptr<CGameWorldHarness> m_pHarness;
};

// The normal mode has to come first. In its turn no timed file may exist yet, while in the timed
// turn the normal file is already there from the turn before.
TEST_F(CSampleFlowTest, ANewGameOfEachModeEntersLevelZeroAndWritesItsOwnSavedGame)
{
    for (const uint32_t mode : {uint32_t(GAME_MODE_NORMAL), uint32_t(GAME_MODE_TIMED)})
    {
        const char* name = mode == GAME_MODE_NORMAL ? "normal" : "timed";
        SCOPED_TRACE(name);
        CHiddenObjectsWorld& world = Start();
        EXPECT_EQ(State().m_dwMode, uint32_t(GAME_MODE_NONE)) << "no game after the start";
        ASSERT_EQ(world.NewGame(mode), eOK);
        EXPECT_EQ(State().m_dwMode, mode);
        // NewGame only makes level 0 pending. EnterLevel then makes it the current one and sets
        // the pending level back to -1.
        EXPECT_EQ(world.m_nPendingLevel, 0);
        // Checked between the two calls to show that the new game alone writes no file and that
        // the entry does.
        EXPECT_FALSE(std::filesystem::exists(SavedGame(name)));
        ASSERT_EQ(world.EnterLevel(0), eOK);
        EXPECT_EQ(world.m_nCurrentLevel, 0);
        EXPECT_EQ(world.m_nPendingLevel, -1);
        EXPECT_EQ(world.m_ppLevels[0]->m_bShown, 1);
        EXPECT_EQ(State().m_Profiles[mode][0].m_bStarted, 1);
        EXPECT_TRUE(std::filesystem::exists(SavedGame(name))) << "written on entry";
        if (mode == GAME_MODE_NORMAL)
        {
            EXPECT_FALSE(std::filesystem::exists(SavedGame("timed")));
        }
    }
}

TEST_F(CSampleFlowTest, ContinuingResumesTheSavedLevelWithoutResettingIt)
{
    CHiddenObjectsWorld& world = Start();
    ASSERT_EQ(world.NewGame(GAME_MODE_NORMAL), eOK);
    ASSERT_EQ(world.EnterLevel(0), eOK);
    auto* level = dynamic_cast<CLevelHiddenObjects*>(world.m_ppLevels[0]);
    ASSERT_NE(level, nullptr);
    // The first object of the list being played is found.
    uint32_t found = level->m_dwObjectCount;
    // The object count stands for "none found yet", which also ends the loop at the first match. A
    // match is an object whose kind is the list now played and which is not yet flagged as found.
    for (uint32_t i = 0; i < level->m_dwObjectCount && found == level->m_dwObjectCount; ++i)
        if (level->m_pObjects[i].m_dwKind == level->m_dwMode &&
            !(level->m_pObjects[i].m_dwFlags & SCENE_OBJECT_WAITING))
            found = i;
    ASSERT_LT(found, level->m_dwObjectCount);
    level->FindObject(found, 0, 0xFFFF);
    // Copied now, because the next Start destroys this level together with its world.
    const uint32_t mode = level->m_dwMode, step = level->m_dwCurrentParam;
    world.ReturnToMainMenu();
    EXPECT_EQ(world.m_nPendingGameState, 5);

    CHiddenObjectsWorld& again = Start();
    ASSERT_EQ(again.ContinueGame(GAME_MODE_NORMAL), eOK);
    EXPECT_EQ(State().m_dwMode, uint32_t(GAME_MODE_NORMAL));
    EXPECT_EQ(again.m_nPendingLevel, 0);
    ASSERT_EQ(again.EnterLevel(0), eOK);
    auto* resumed = static_cast<CLevelHiddenObjects*>(again.m_ppLevels[0]);
    EXPECT_EQ(resumed->m_bShown, 1);
    // The index still names the same object, since both starts load the same level data.
    // FindObject set this flag, and it has to come back from the saved game.
    EXPECT_NE(resumed->m_pObjects[found].m_dwFlags & SCENE_OBJECT_WAITING, 0u) << "still found";
    EXPECT_EQ(resumed->m_dwMode, mode) << "the list goes on";
    EXPECT_EQ(resumed->m_dwCurrentParam, step);
    EXPECT_EQ(again.m_nPendingLevel, -1);
}

TEST_F(CSampleFlowTest, TheEndOfTheGameFinishesDatesAndSavesTheRecord)
{
    CHiddenObjectsWorld& world = Start();
    ASSERT_EQ(world.NewGame(GAME_MODE_NORMAL), eOK);
    ASSERT_EQ(world.EnterLevel(0), eOK);
    SProfileData& record = State().m_Profiles[GAME_MODE_NORMAL][0];
    // The second field is the minutes. With no better time recorded, FinishGame takes this play
    // time over as the best time, so 3 minutes are expected there.
    record.m_PlayTime = {600.0f, 3, 0};
    world.FinishGame(0);
    EXPECT_EQ(record.m_bFinished, 1);
    EXPECT_EQ(record.m_bDateSet, 1);
    EXPECT_EQ(record.m_BestTime.m_nMinutes, 3);
    EXPECT_EQ(world.m_nPendingGameState, 20);
    // The file's record: after the version and the four counts, started and finished.
    const std::string bytes = HostFileText(SavedGame("normal"));
    // Guards the two reads below. The record starts at offset 18, so byte 18 is the started mark
    // and byte 19 the finished one. The game is still running here, so FinishGame itself has
    // written them.
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(bytes[18], 1);
    EXPECT_EQ(bytes[19], 1);
}

TEST_F(CSampleFlowTest, AStepTextStillQueuedWhenTheGameEndsDoesNotTakeTheEndFadesPlace)
{
    CHiddenObjectsWorld& world = Start();
    ASSERT_EQ(world.NewGame(GAME_MODE_NORMAL), eOK);
    ASSERT_EQ(world.EnterLevel(0), eOK);
    world.m_nGameState = GAME_STATE_PLAYING;
    // A ratio of 0 means that no fade is under way, so the next Render is not held back by one.
    world.m_pScreenshot->m_fRatio = 0.0f;
    CLevel* level = world.m_ppLevels[0];
    // A step's text waits to be shown when the last find ends the game in the same frame.
    level->QueueText(0);
    world.FinishGame(0);
    // Render meets both the queued text and the pending end of the game. A popup asked for here
    // would replace the pending state before it is applied.
    world.Render();
    world.ApplyPendingState();
    EXPECT_EQ(world.m_nGameState, GAME_STATE_END_FADE) << "not the popup";
}

TEST_F(CSampleFlowTest, ABonusGameWritesNothingAndGoesBackToItsScreenWithoutItsLevel)
{
    // Both files must exist beforehand, so that a bonus game writing to either of them would show
    // up as changed bytes.
    const std::string normal = SaveAGame(GAME_MODE_NORMAL);
    const std::string timed = SaveAGame(GAME_MODE_TIMED);

    CHiddenObjectsWorld& world = Start();
    // The level count is one past the last index, so it is the smallest index to be refused. The
    // refusal must also leave the mode at none.
    EXPECT_EQ(world.StartBonusGame(world.m_dwLevelCount), eFAILED) << "not a level";
    EXPECT_EQ(State().m_dwMode, uint32_t(GAME_MODE_NONE));
    ASSERT_EQ(world.StartBonusGame(1), eOK);
    EXPECT_EQ(State().m_dwMode, uint32_t(GAME_MODE_BONUS));
    EXPECT_EQ(world.m_nPendingLevel, 1);
    ASSERT_EQ(world.EnterLevel(1), eOK);
    EXPECT_EQ(State().m_Profiles[GAME_MODE_BONUS][0].m_bStarted, 1);
    world.FinishGame(0);
    EXPECT_EQ(State().m_Profiles[GAME_MODE_BONUS][0].m_bFinished, 1);
    // The screen that started the level is made again, which takes its level with it.
    world.m_pMoreBonus = new CMoreBonus(world.m_pSharedInfos);
    world.ShowMoreBonus();
    EXPECT_EQ(world.m_nPendingGameState, 14);
    world.ApplyPendingState();
    // Ends the fade, so this Render can make the screen and release the level. The expectations
    // below hold only after it.
    world.m_pScreenshot->m_fRatio = 0.0f;
    world.Render();
    EXPECT_EQ(world.m_ppLevels[1]->m_bShown, 0);
    EXPECT_EQ(world.m_nCurrentLevel, -1);
    world.ReturnToMainMenu();
    // The comparison waits for the shutdown, so a write made while closing would be caught too.
    Stop();
    EXPECT_EQ(HostFileText(SavedGame("normal")), normal) << "byte for byte";
    EXPECT_EQ(HostFileText(SavedGame("timed")), timed);
}

TEST_F(CSampleFlowTest, ARefusedNewGameLeavesNoGameAndTheSavedGameUntouched)
{
    const std::string saved = SaveAGame(GAME_MODE_NORMAL);
    CHiddenObjectsWorld& world = Start();
    // Hidden after the start, so the load succeeds and the new game is the first to miss the
    // entry. The name is in lower case here, while the logged message keeps its capital.
    HiddenEntries().insert("_raw.full.win32/_profile.full.raw");
    EXPECT_EQ(world.NewGame(GAME_MODE_NORMAL), eFAILED);
    EXPECT_EQ(State().m_dwMode, uint32_t(GAME_MODE_NONE));
    EXPECT_EQ(world.m_nPendingLevel, -1);
    // A bonus game needs the same blank profile, so it is refused too and leaves no game behind.
    EXPECT_EQ(world.StartBonusGame(1), eFAILED);
    EXPECT_EQ(State().m_dwMode, uint32_t(GAME_MODE_NONE));
    EXPECT_TRUE(Logged(
        "CHiddenObjectsWorld::OnLoadVirginProfile failed! \"_raw.full.Win32/_profile.full.raw\" is missing !!!"));
    Stop();
    EXPECT_EQ(HostFileText(SavedGame("normal")), saved);
}

TEST_F(CSampleFlowTest, ALevelWhoseModelIsMissingGoesBackToTheMenuAndContinueTriesItAgain)
{
    const std::string saved = SaveAGame(GAME_MODE_NORMAL);
    // The second turn shows that the first failure did not spoil the saved game: it can be
    // continued and fails in the same way.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SCOPED_TRACE(attempt);
        CHiddenObjectsWorld& world = Start();
        HiddenEntries().insert("grimholt_level_0.obj.3dx");
        // Without this the line logged by the first attempt could satisfy the check of the second.
        LogLines().clear();
        ASSERT_EQ(world.ContinueGame(GAME_MODE_NORMAL), eOK);
        EXPECT_EQ(world.m_nPendingLevel, 0) << "the level is tried";
        // Any page but 0, so that the return to page 0 after the failure can be seen.
        world.m_pMenus->m_nCurrentPage = 1;
        EXPECT_EQ(world.EnterLevel(0), eFAILED);
        EXPECT_TRUE(Logged("CHiddenObjectsWorld::EnterLevel failed! level 0 cannot be played !!!"));
        EXPECT_EQ(world.m_nCurrentLevel, -1);
        EXPECT_EQ(world.m_nPendingLevel, -1);
        EXPECT_EQ(world.m_nPendingParam, -1);
        EXPECT_EQ(world.m_ppLevels[0]->m_bShown, 0);
        EXPECT_EQ(State().m_dwMode, uint32_t(GAME_MODE_NONE));
        EXPECT_EQ(world.m_pMenus->m_nCurrentPage, 0);
        EXPECT_EQ(world.m_nPendingGameState, 5);
        EXPECT_EQ(HostFileText(SavedGame("normal")), saved) << "nothing written on entry";
        Stop();
        EXPECT_EQ(HostFileText(SavedGame("normal")), saved) << "nor at the shutdown";
    }
}

TEST_F(CSampleFlowTest, TheLanguageChangesThroughItsStateAndThePopupsFollowForTheDeveloperOnly)
{
    constexpr int32_t kPlay = 8; // "Play", "Jouer"
    for (const uint8_t developer : {0, 1})
    {
        SCOPED_TRACE(int(developer));
        CHiddenObjectsWorld& world = Start();
        State().m_bDeveloper = developer;
        // The options of the previous start keep its language.
        ASSERT_EQ(world.ReloadLanguage(0), eOK);
        // Kept as a string of its own, to be compared after the manager has loaded the other
        // language.
        const std::u16string english = world.m_pStringsManager->GetString(kPlay);
        CPopupText* popup = world.m_pIngamePopup;
        popup->SetText(kPlay, english.c_str());
        popup->ShowNextChunk(0);
        world.m_nGameState = 7; // a state that draws nothing
        world.m_nPendingGameState = 0;
        // The request only makes state 11 pending. The first Render enters it, the second waits
        // while the fade's ratio is above 0, and the third, with the ratio at 0, reloads the
        // strings and returns to state 7.
        world.RequestLanguage(1);
        EXPECT_EQ(world.m_nPendingGameState, 11);
        world.Render();
        ASSERT_EQ(world.m_nGameState, 11);
        world.Render();
        EXPECT_EQ(world.m_nGameState, 11) << "the reload waits for the fade";
        EXPECT_EQ(world.m_pStringsManager->m_nLanguage, 0u);
        world.m_pScreenshot->m_fRatio = 0.0f;
        world.Render();
        EXPECT_EQ(world.m_pStringsManager->m_nLanguage, 1u);
        EXPECT_EQ(world.m_nWantedLanguage, 1);
        EXPECT_EQ(world.m_nGameState, 7) << "back where it was";
        const std::u16string french = world.m_pStringsManager->GetString(kPlay);
        ASSERT_NE(french, english);
        // The text put into the popup before the change is replaced in the developer's turn and
        // stays English in the other.
        EXPECT_EQ(std::u16string(popup->GetText()), developer ? french : english);
    }
}
} // namespace
