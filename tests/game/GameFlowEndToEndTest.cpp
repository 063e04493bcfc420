// The game flow end to end on the sample data set, through the game fixture (the real start, input as window
// messages): a new normal game from the main menu enters level 0 and writes its saved game; an object is
// found; the toolbar's pause button opens the in-game menu, whose options page changes the music volume with
// its slider; "main menu" saves the game and goes back; "continue" resumes level 0 as it was; the credits and
// the legal pages open and close; the legal page's link, answered yes on the quit confirmation, ends the game
// and reaches the shell once.
#include "SampleLevelSupport.h"

#include "tests/game_interface/MenusRunSupport.h"
#include "tests/game_interface/SliderProbe.h"

#include "base/Text.h"
#include "engine/3d/Container.h"
#include "engine/media/MusicManager.h"
#include "engine/media/Screenshot.h"
#include "game/interface/Menus.h"
#include "platform/win32/Win32TestHooks.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace menus_test;

namespace
{
std::vector<std::string>& Opened()
{
    static std::vector<std::string> opened;
    return opened;
}

void NoteOpened(const char16_t* address)
{
    Opened().push_back(Utf16ToUtf8(address));
}

class CGameFlowEndToEnd : public CGameFixture
{
  protected:
    std::string SavedGame() const
    {
        return Folder() + "/data-home/Vyx Adventure/Grimholt/Grimholt.v2.profile_normal_full_0.sav";
    }
};

TEST_F(CGameFlowEndToEnd, ANewGameItsMenuAContinueTheCreditsTheLegalPagesAndTheirLink)
{
    Opened().clear();
    win32_test::SetShellExecuteHook(NoteOpened);
    // Each step runs in the frame that is ready for it and returns true when it is done.
    using FStep = std::function<bool(CGameRun&)>;
    std::string enteredSave, leftSave;
    uint32_t found = 0, step0 = 0, mode0 = 0;
    float volumeBefore = -1.0f, sliderY = 0, x = 0, y = 0;
    C3DContainer* slider = nullptr;
    int dragPass = 0, idle = 0;
    const auto page = [](CGameRun& run) { return Menus(run).m_nCurrentPage; };
    const auto level = [](CGameRun& run) { return static_cast<CLevelHiddenObjects*>(run.World().m_ppLevels[0]); };
    // Clicks an item of the page shown, once it is settled on that page.
    const auto clickItem = [&](int32_t onPage, uint32_t id) {
        return [&, onPage, id](CGameRun& run) {
            if (run.ScreenState() != GAME_STATE_MAIN_MENU && run.ScreenState() != GAME_STATE_PAUSE)
                return false;
            if (!Settled(run) || page(run) != onPage || !ElementAt(run, id, &x, &y))
                return false;
            run.Click(x, y);
            return true;
        };
    };
    // Through the level's popups and tutorial (each closed by the button at the close and next place) to
    // play; true once playing and settled.
    const auto playing = [&](CGameRun& run) {
        const int32_t state = run.ScreenState();
        if (state == GAME_STATE_PLAYING)
            return Settled(run) && ++idle > 3;
        idle = 0;
        if ((state == GAME_STATE_LEVEL_INTRO_POPUP || state == GAME_STATE_INGAME_POPUP ||
             state == GAME_STATE_HINT_POPUP || state == GAME_STATE_TUTORIAL) &&
            Settled(run) && run.Frame() % 3 == 0)
            run.Click(944, 688);
        return false;
    };
    const std::vector<FStep> steps = {
        // A new normal game from the main menu.
        clickItem(MENU_PAGE_MAIN, 0),
        clickItem(MENU_PAGE_MODES, 8),
        [&](CGameRun& run) {
            if (!playing(run))
                return false;
            EXPECT_EQ(run.World().m_nCurrentLevel, 0);
            EXPECT_EQ(run.World().GameState()->m_dwMode, uint32_t(GAME_MODE_NORMAL));
            enteredSave = HostFileText(SavedGame());
            EXPECT_FALSE(enteredSave.empty()) << "written on entry";
            return true;
        },
        // One object of the list, clicked at its centre.
        [&](CGameRun& run) {
            const std::vector<SToolbarEntry> entries = EntriesToFind(*run.World().m_pToolbar, true);
            if (entries.empty())
                return false;
            found = entries.front().m_wGroup;
            ScreenCentre(run, level(run)->m_pObjects[found], x, y);
            run.Click(x, y);
            return true;
        },
        [&](CGameRun& run) {
            if (!Settled(run))
                return false;
            EXPECT_TRUE(level(run)->m_pObjects[found].m_dwFlags & SCENE_OBJECT_WAITING) << "object " << found;
            step0 = level(run)->m_dwCurrentParam;
            mode0 = level(run)->m_dwMode;
            // The toolbar's pause button.
            run.Click(30, 645);
            return true;
        },
        // The in-game menu and its options.
        [&](CGameRun& run) {
            if (run.ScreenState() != GAME_STATE_PAUSE || !Settled(run))
                return false;
            EXPECT_EQ(page(run), MENU_PAGE_INGAME);
            return true;
        },
        clickItem(MENU_PAGE_INGAME, 5),
        [&](CGameRun& run) {
            if (!Settled(run) || page(run) != MENU_PAGE_INGAME_OPTIONS || !(slider = Menus(run).FindSlider(35)))
                return false;
            volumeBefore = run.World().m_pMusicManager ? run.World().m_pMusicManager->m_fVolume : -1.0f;
            float knob[3];
            reinterpret_cast<C3DContainer*>(slider->GetChildren().GetFirst())->GetPosition(knob);
            sliderY = knob[1];
            run.Press(SliderCellX(slider, 0), sliderY);
            return true;
        },
        // The knob dragged from the first cell to the sixth, a quarter cell a frame.
        [&](CGameRun& run) {
            ++dragPass;
            const float from = SliderCellX(slider, 0), to = SliderCellX(slider, 5);
            const float at = from + (to - from) * std::min(dragPass, 20) / 20.0f;
            if (dragPass > 22)
            {
                run.Release(at, sliderY);
                return true;
            }
            run.MoveTo(at, sliderY);
            return false;
        },
        [&](CGameRun& run) {
            if (run.Infos().m_MouseDown[0])
                return false;
            const CMusicManager* music = run.World().m_pMusicManager;
            EXPECT_NE(music, nullptr) << "the fixture plays with sound";
            if (music)
            {
                EXPECT_FLOAT_EQ(music->m_fVolume, 0.5f);
                EXPECT_NE(music->m_fVolume, volumeBefore);
            }
            run.Click(944, 688); // closed back to the in-game menu
            return true;
        },
        // "Main menu": saved, back to the main menu.
        clickItem(MENU_PAGE_INGAME, 13),
        [&](CGameRun& run) {
            if (run.ScreenState() != GAME_STATE_MAIN_MENU || !Settled(run))
                return false;
            leftSave = HostFileText(SavedGame());
            EXPECT_NE(leftSave, enteredSave) << "saved with the object found";
            EXPECT_EQ(page(run), MENU_PAGE_MAIN);
            return true;
        },
        // "Continue": level 0 as it was.
        clickItem(MENU_PAGE_MAIN, 0),
        clickItem(MENU_PAGE_MODES, 9),
        [&](CGameRun& run) {
            if (!playing(run))
                return false;
            EXPECT_EQ(run.World().m_nCurrentLevel, 0);
            EXPECT_TRUE(level(run)->m_pObjects[found].m_dwFlags & SCENE_OBJECT_WAITING) << "not reset";
            EXPECT_EQ(level(run)->m_dwCurrentParam, step0);
            EXPECT_EQ(level(run)->m_dwMode, mode0);
            run.Click(30, 645);
            return true;
        },
        clickItem(MENU_PAGE_INGAME, 13),
        // The credits, from the main menu's options; the legal pages' button once the switch is set.
        [&](CGameRun& run) {
            if (run.ScreenState() != GAME_STATE_MAIN_MENU || !Settled(run) || page(run) != MENU_PAGE_MAIN)
                return false;
            run.World().GameState()->m_bLegals = 1;
            return true;
        },
        clickItem(MENU_PAGE_MAIN, 5),
        clickItem(MENU_PAGE_OPTIONS, 39),
        [&](CGameRun& run) {
            if (run.ScreenState() != GAME_STATE_CREDITS || !Settled(run) || ++idle < 10)
                return false;
            idle = 0;
            EXPECT_NE(run.World().m_pCreditsText, nullptr);
            EXPECT_GT(run.World().m_fTextBlockHeight, 0.0f);
            run.Click(944, 688);
            return true;
        },
        [&](CGameRun& run) {
            if (run.ScreenState() != GAME_STATE_MAIN_MENU || !Settled(run))
                return false;
            EXPECT_EQ(run.World().m_pCreditsText, nullptr) << "freed";
            return true;
        },
        clickItem(MENU_PAGE_OPTIONS, 40),
        // The legal pages: their link line, clicked.
        [&](CGameRun& run) {
            if (run.ScreenState() != GAME_STATE_LEGALS || !Settled(run) || ++idle < 5)
                return false;
            idle = 0;
            float top = run.World().m_fCreditsScroll;
            CList& lines = run.World().m_listLegals;
            for (uintptr_t value = lines.GetFirst(); value; value = lines.GetNext())
            {
                const auto* line = reinterpret_cast<const SLegalLine*>(value);
                if (line->m_bLink && line->m_szAddress[0])
                {
                    run.Click(run.Infos().m_wVirtualWidth * 0.1f + line->m_fWidth * 0.5f, top + line->m_fHeight * 0.5f);
                    return true;
                }
                top += line->m_fHeight;
            }
            ADD_FAILURE() << "no link line";
            run.Quit();
            return true;
        },
        // The quit confirmation, answered yes.
        [&](CGameRun& run) {
            if (run.ScreenState() != GAME_STATE_MAIN_MENU || !Settled(run) || page(run) != MENU_PAGE_QUIT)
                return false;
            EXPECT_EQ(Utf16ToUtf8(run.World().GameState()->m_szPendingUrl), "https://www.grimholt.invalid/legal/");
            EXPECT_TRUE(Opened().empty()) << "not before the answer";
            EXPECT_TRUE(ElementAt(run, 58, &x, &y));
            run.Click(x, y);
            return true;
        },
    };
    size_t step = 0;
    m_nFrameBudget = 4000;
    EXPECT_EQ(Run([&](CGameRun& run) {
                  if (step < steps.size() && steps[step](run))
                      ++step;
              }),
              0);
    EXPECT_EQ(step, steps.size()) << "the run ended at step " << step;
    ExpectNoBox();
    EXPECT_EQ(Opened(), std::vector<std::string>{"https://www.grimholt.invalid/legal/"}) << "once";
}
} // namespace
