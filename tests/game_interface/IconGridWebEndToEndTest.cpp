// The icon-grid screens and the web-scoring client end to end on the sample data set, through the game
// fixture: the more-games screen from the main menu (a page forward, a description and back, closed to the
// menu); and, against the loopback scoring service the game is pointed at by an external packer, an account
// made from the menus and the scores of a finished game sent from the web-scoring page.
#include "MenusRunSupport.h"
#include "tests/support/GameFixture.h"
#include "tests/support/ScoringService.h"
#include "tests/support/TempFolder.h"

#include "base/Text.h"
#include "engine/3d/Container.h"
#include "engine/core/Languages.h"
#include "engine/core/Packer.h"
#include "engine/core/PackerStream.h"
#include "engine/media/PopupText.h"
#include "engine/media/Screenshot.h"
#include "game/Level.h"
#include "game/interface/Menus.h"
#include "game/interface/MoreGames.h"
#include "game/interface/WebScoring.h"
#include "platform/win32/CredentialTestHooks.h"
#include "platform/win32/WinUser.h"
#include "tools/pak/PackerWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Where the menus' navigation buttons stand: close and next share the right corner.
constexpr float kNavRightX = 944, kNavNextTextX = 838, kNavY = 688;

using FStep = std::function<bool(CGameRun&)>;

int32_t Page(CGameRun& run)
{
    return Menus(run).m_nCurrentPage;
}

// Clicks the page's element once the page and the main menu are up.
FStep ClickItem(int32_t page, uint32_t id)
{
    return [page, id](CGameRun& run) {
        float x, y;
        if (run.ScreenState() != GAME_STATE_MAIN_MENU || Page(run) != page || !ElementAt(run, id, &x, &y))
            return false;
        run.Click(x, y);
        return true;
    };
}

// Types a text on a text-entry page, one character a frame, then Enter.
FStep Type(int32_t page, std::u16string text)
{
    auto at = std::make_shared<size_t>(0);
    return [page, text, at](CGameRun& run) {
        if (Page(run) != page)
            return false;
        if (*at == text.size())
        {
            run.KeyPress(VK_RETURN);
            return true;
        }
        run.Char(text[(*at)++]);
        return false;
    };
}

// Runs the steps in order, each in the frame that is ready for it, then quits.
class CStepRunner
{
  public:
    explicit CStepRunner(std::vector<FStep> steps) : m_Steps(std::move(steps))
    {
    }
    void operator()(CGameRun& run)
    {
        if (m_nStep < m_Steps.size() && m_Steps[m_nStep](run))
            ++m_nStep;
        if (m_nStep == m_Steps.size())
            run.Quit();
    }
    size_t Done() const
    {
        return m_nStep;
    }
    size_t Count() const
    {
        return m_Steps.size();
    }

  private:
    std::vector<FStep> m_Steps;
    size_t m_nStep = 0;
};

class CIconGridWebEndToEnd : public CGameFixture
{
  protected:
    void SetUp() override
    {
        CGameFixture::SetUp();
        cred_test::UseMemoryStore();
    }
    void TearDown() override
    {
        CGameFixture::TearDown();
        cred_test::Reset();
    }
    std::string DataFolder() const
    {
        return Folder() + "/Data_full_Win32/";
    }
    std::string SavedGame() const
    {
        return Folder() + "/data-home/Vyx Adventure/Grimholt/Grimholt.v2.profile_normal_full_0.sav";
    }

    // "Grimholt_external_Win32.pak" beside the main packer: the sample's external parameter file with the
    // scoring server and the salt given, and the language tables (which the game looks for only in an
    // external packer once there is one).
    void WriteExternalPacker(const std::string& server, const std::string& salt)
    {
        SPackerFile main{};
        ASSERT_EQ(PackerOpen(&main, Utf8ToUtf16(DataFolder() + "Grimholt_full_Win32.pak").c_str()), eOK);
        const auto entry = [&main](const std::string& name) {
            std::string bytes;
            if (Failed(PackerFindEntry(Utf8ToUtf16(name).c_str(), &main)))
                return bytes;
            CPackerStream stream(STREAM_READ, &main);
            if (Succeeded(stream.Open()))
            {
                bytes.resize(stream.Remaining());
                if (!stream.Read(bytes.data(), 1, bytes.size()))
                    bytes.clear();
                stream.Close();
            }
            return bytes;
        };
        CPackerWriter writer;
        std::string ini = entry("HiddenObjects.External.Desktop.ini");
        const std::string key = "WEB_SCORING_SERVER_URL = ";
        const size_t at = ini.find(key);
        ASSERT_NE(at, std::string::npos);
        ini.replace(at, ini.find('\n', at) - at, key + server + "\nWEB_SCORING_SALT = " + salt);
        ASSERT_TRUE(writer.AddData("HiddenObjects.External.Desktop.ini", ini.data(), ini.size()));
        for (uint32_t language = 0; language < kLanguageCount; ++language)
            for (const char* part : {"", ".commons"})
                for (const char* form : {".utf8.indexed.ucs2.raw", ".utf8.ucs2.raw"})
                {
                    const std::string name = "strings/_strings." + Utf16ToUtf8(LanguageCode(language)) + part + form;
                    const std::string bytes = entry(name);
                    ASSERT_FALSE(bytes.empty()) << name;
                    ASSERT_TRUE(writer.AddData(name, bytes.data(), bytes.size()));
                }
        PackerClose(&main);
        std::string error;
        ASSERT_TRUE(writer.Write(DataFolder() + "Grimholt_external_Win32.pak", &error)) << error;
    }
};

TEST_F(CIconGridWebEndToEnd, TheMoreGamesScreenPagesShowsADescriptionAndClosesToTheMenu)
{
    CMoreGames* screen = nullptr;
    uint32_t pages = 0;
    std::u16string description;
    // The screen is up and its cross-fade over (the world takes its close button only then).
    const auto shown = [&screen](CGameRun& run) {
        screen = run.World().m_pMoreGames;
        const CScreenshot* fade = run.World().m_pScreenshot;
        return run.ScreenState() == GAME_STATE_MORE_GAMES && screen && !run.World().m_nPendingGameState &&
               (!fade || fade->m_fRatio == 0.0f);
    };
    CStepRunner steps({
        ClickItem(MENU_PAGE_MAIN, 6),
        // The grid: seventeen games (the program's own is not one), more than a page.
        [&](CGameRun& run) {
            if (!shown(run))
                return false;
            pages = screen->GetPageCount();
            EXPECT_EQ(screen->GetCurrentPage(), 0u);
            uint32_t enabled = 0;
            for (uint32_t k = 0; k < screen->GetItemCount(); ++k)
                enabled += screen->GetItem(k)->m_bEnabled;
            EXPECT_EQ(enabled, 17u);
            EXPECT_FALSE(screen->GetItem(7)->m_bEnabled) << "Grimholt itself";
            run.Click(kNavNextTextX, kNavY);
            return true;
        },
        // The second page; its first item opens the description.
        [&](CGameRun& run) {
            if (!shown(run) || screen->GetCurrentPage() != 1)
                return false;
            const uint32_t first = screen->GetLayout().m_dwPerPage;
            uint32_t index = 0;
            for (uint32_t seen = 0; index < screen->GetItemCount(); ++index)
                if (screen->GetItem(index)->m_bEnabled && seen++ == first)
                    break;
            float x = 0, y = 0;
            EXPECT_TRUE(IconAt(*screen, index, &x, &y));
            run.Click(x, y);
            return true;
        },
        [&](CGameRun& run) {
            if (!shown(run) || screen->GetSelected() < 0)
                return false;
            description = screen->GetPopup()->GetText();
            run.Click(kNavRightX, kNavY); // next: the description's only page, back to the grid
            return true;
        },
        [&](CGameRun& run) {
            if (!shown(run) || screen->GetSelected() >= 0)
                return false;
            EXPECT_EQ(screen->GetCurrentPage(), 1u);
            run.Click(kNavRightX, kNavY); // close
            return true;
        },
        [&](CGameRun& run) {
            if (run.ScreenState() != GAME_STATE_MAIN_MENU || run.World().m_pMoreGames)
                return false;
            EXPECT_EQ(Page(run), MENU_PAGE_MAIN);
            return true;
        },
    });
    m_nFrameBudget = 1500;
    EXPECT_EQ(Run([&](CGameRun& run) { steps(run); }), 0);
    EXPECT_EQ(steps.Done(), steps.Count());
    EXPECT_GE(pages, 2u);
    EXPECT_FALSE(description.empty());
    ExpectNoBox();
}

// The account from the menus, then a new game from the menus: once its first level is up the game is sent
// on to the story's last level (the tower, a hidden-object level), whose steps the developer's solve action
// completes; the end of the game leads to the web-scoring page, whose send reaches the service.
TEST_F(CIconGridWebEndToEnd, AnAccountFromTheMenusAndTheScoresOfAFinishedGame)
{
    CScoringService service("QZP");
    WriteExternalPacker(service.ServerUrl(), "QZP");

    std::vector<int64_t> times;
    std::string savedBeforeSend;
    bool finished = false;
    int32_t last = -1;
    int played = 0;
    CStepRunner steps({
        // The account: the online scores, continue, the login, the password (with a space), the e-mail
        // (with a plus).
        ClickItem(MENU_PAGE_MAIN, 1),
        ClickItem(MENU_PAGE_WEB_ASK_ACCOUNT, 60),
        Type(MENU_PAGE_WEB_LOGIN, u"ada"),
        Type(MENU_PAGE_WEB_PASSWORD, u"open sesame"),
        Type(MENU_PAGE_WEB_EMAIL, u"ada+scores@example.invalid"),
        [&](CGameRun& run) {
            if (Page(run) != 25)
                return false;
            EXPECT_EQ(run.World().GameState()->m_bLoggedIn, 1);
            run.Click(kNavRightX, kNavY);
            return true;
        },
        // A new game of the story; once its first level is entered, on to the last.
        ClickItem(MENU_PAGE_MAIN, 0),
        ClickItem(MENU_PAGE_MODES, 8),
        [&](CGameRun& run) {
            CHiddenObjectsWorld& world = run.World();
            if (world.m_nPendingGameState || world.m_nCurrentLevel != 0 || world.m_nPendingLevel != -1)
                return false;
            if (run.ScreenState() != GAME_STATE_PLAYING)
            {
                world.SolveCurrentStep(); // its intro popup and tutorial
                return false;
            }
            last = int32_t(world.m_dwLevelCount) - 1;
            world.SetPendingLevel(last);
            return true;
        },
        // The last level's popups, tutorial and steps solved, one a frame, until the game ends.
        [&](CGameRun& run) {
            CHiddenObjectsWorld& world = run.World();
            if (world.GameState()->m_Profiles[GAME_MODE_NORMAL][0].m_bFinished)
                return true;
            if (world.m_nPendingGameState || world.m_nPendingLevel != -1 || world.m_nCurrentLevel != last)
                return false;
            // Three seconds of play first, so that the level's time shows in the scores; a step's text
            // queued as it starts shows before its objects are found, as for a player.
            if (run.ScreenState() != GAME_STATE_PLAYING || (++played > 90 && world.m_ppLevels[last]->PeekText() == -1))
                world.SolveCurrentStep();
            return false;
        },
        // The end of the game: its popup, the outro menu's close, then the web-scoring page asks to send.
        [&](CGameRun& run) {
            CHiddenObjectsWorld& world = run.World();
            finished = finished || world.GameState()->m_Profiles[GAME_MODE_NORMAL][0].m_bFinished;
            if (world.m_nPendingGameState)
                return false;
            const int32_t state = run.ScreenState();
            if (state == GAME_STATE_INGAME_POPUP || state == GAME_STATE_TUTORIAL || state == GAME_STATE_END_POPUP ||
                state == GAME_STATE_OUTRO_MENU)
                run.Click(kNavRightX, kNavY);
            return state == GAME_STATE_MAIN_MENU && Page(run) == MENU_PAGE_WEB_ASK_SEND;
        },
        [&](CGameRun& run) {
            const SProfileData& record = run.World().GameState()->m_Profiles[GAME_MODE_NORMAL][0];
            EXPECT_EQ(record.m_bScoresSent, 0);
            savedBeforeSend = HostFileText(SavedGame());
            times.clear();
            for (uint32_t i = 0; i < run.World().m_dwLevelCount; ++i)
            {
                const SLevelTime& t = record.m_pLevelTimes[i];
                times.push_back(WebScoreSeconds(t.m_fTicks, t.m_nMinutes, t.m_nHours));
            }
            return ClickItem(MENU_PAGE_WEB_ASK_SEND, 60)(run);
        },
        [&](CGameRun& run) {
            if (Page(run) != 23)
                return false;
            EXPECT_EQ(run.World().GameState()->m_Profiles[GAME_MODE_NORMAL][0].m_bScoresSent, 1);
            return true;
        },
    });
    m_nFrameBudget = 3000;
    EXPECT_EQ(Run([&](CGameRun& run) { steps(run); }), 0);
    EXPECT_EQ(steps.Done(), steps.Count()) << "the run ended at step " << steps.Done();
    ExpectNoBox();
    EXPECT_TRUE(finished);

    // The account as typed.
    ASSERT_EQ(service.Accounts().size(), 1u);
    EXPECT_EQ(service.Accounts()[0].m_Login, "ada");
    EXPECT_EQ(service.Accounts()[0].m_Password, "open sesame");
    EXPECT_EQ(service.Accounts()[0].m_Email, "ada+scores@example.invalid");
    EXPECT_EQ(service.Requests("set_user").size(), 1u);
    // One set_score, accepted with the external file's salt, with the record's level times.
    ASSERT_EQ(service.Requests("set_score").size(), 1u);
    ASSERT_EQ(service.Scores().size(), 1u);
    const SScoringScore score = service.Scores()[0];
    EXPECT_EQ(score.m_Login, "ada");
    EXPECT_EQ(score.m_Platform, "WIN32");
    EXPECT_EQ(score.m_Game, "Grimholt");
    EXPECT_EQ(score.m_nVersion, 1);
    EXPECT_EQ(score.m_Scores, times);
    EXPECT_EQ(score.m_Modes, std::vector<std::string>(times.size(), "story"));
    ASSERT_EQ(times.size(), 8u) << "one time per level of the story";
    for (size_t i = 1; i + 1 < times.size(); ++i)
        EXPECT_EQ(times[i], 0) << "level " << i << ", never played";
    EXPECT_GE(times.back(), 3) << "the last level, played";
    // The saved game: finished and not submitted before the send; started, finished, its scores sent after.
    ASSERT_GT(savedBeforeSend.size(), 20u);
    EXPECT_EQ(savedBeforeSend[18], 1);
    EXPECT_EQ(savedBeforeSend[19], 1);
    EXPECT_EQ(savedBeforeSend[20], 0);
    const std::string bytes = HostFileText(SavedGame());
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(bytes[18], 1);
    EXPECT_EQ(bytes[19], 1);
    EXPECT_EQ(bytes[20], 1);
    // Neither the password nor the salt nor an address reached the log.
    for (const SGameLogLine& line : LogLines())
        for (const char* secret : {"sesame", "QZP", "action="})
            EXPECT_EQ(line.m_strText.find(secret), std::string::npos) << line.m_strText;
}
} // namespace
