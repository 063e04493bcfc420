// The menus end to end on the sample data set, through the game fixture: from the main menu to the player
// slots, a slot's name edited through its edit part (one typed character per frame, as the shared record
// keeps only the last), the mode choice with the new name on the slot button, back to the main menu, the
// options page's music slider dragged (the volume and the knobs follow, the click sound spaced by 0.075 of
// change, counted by the DirectSound stand-in), and closed back to page 0.
#include "MenusRunSupport.h"

#include "SliderProbe.h"

#include "base/Text.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/CallbackContainer.h"
#include "engine/3d/Container.h"
#include "engine/media/MusicManager.h"
#include "engine/media/SoundBufferDS.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "game/interface/Menus.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace menus_test;

namespace
{
// The text the item of that code shows.
std::u16string ItemText(CGameRun& run, uint32_t id)
{
    C3DContainer* items = Menus(run).GetItemContainer();
    C3DContainer* element = items ? items->FindById(id) : nullptr;
    if (!element)
        return u"";
    auto* text =
        dynamic_cast<C3DCallbackContainer*>(reinterpret_cast<C3DContainer*>(element->GetChildren().GetFirst()));
    return text && text->GetText() ? text->GetText() : u"";
}

class CMenusEndToEnd : public CGameFixture
{
};

TEST_F(CMenusEndToEnd, EditAPlayersNameThenDragTheMusicSliderAndCloseTheOptions)
{
    // Each step runs in the frame that is ready for it and returns true when it is done.
    using FStep = std::function<bool(CGameRun&)>;
    const std::u16string typed = u"Anx\bna\r"; // a letter corrected, then confirmed
    size_t typedAt = 0;
    int dragPass = 0;
    uint32_t playsBefore = 0;
    std::vector<float> volumes;
    std::vector<uint32_t> plays;
    IDirectSoundBuffer* click = nullptr;
    float x = 0, y = 0, sliderY = 0;
    C3DContainer* slider = nullptr;
    const auto page = [](CGameRun& run) { return Menus(run).m_nCurrentPage; };
    const std::vector<FStep> steps = {
        // The main menu, its players button.
        [&](CGameRun& run) {
            if (run.ScreenState() != GAME_STATE_MAIN_MENU || page(run) != MENU_PAGE_MAIN || !ElementAt(run, 4, &x, &y))
                return false;
            run.Click(x, y);
            return true;
        },
        // The player slots: slot 0 is current and has its edit part.
        [&](CGameRun& run) {
            if (page(run) != MENU_PAGE_PLAYERS)
                return false;
            EXPECT_TRUE(ElementAt(run, 0x2002B, &x, &y));
            run.Click(x, y);
            return true;
        },
        // The name, one character a frame; Backspace and Enter are keys (their characters come with them),
        // which on this page only the text sees.
        [&](CGameRun& run) {
            if (page(run) != MENU_PAGE_PLAYER_NAME)
                return false;
            const char16_t c = typed[typedAt++];
            if (c == u'\b')
                run.KeyPress(VK_BACK);
            else if (c == u'\r')
                run.KeyPress(VK_RETURN);
            else
                run.Char(c);
            return typedAt == typed.size();
        },
        // The mode choice shows the new name on the slot button; its close button leads back.
        [&](CGameRun& run) {
            if (page(run) != MENU_PAGE_MODES)
                return false;
            EXPECT_EQ(std::u16string(run.World().GameState()->m_szPlayerNames[0]), u"Anna");
            std::u16string shown = u"Anna";
            run.World().m_pStringsManager->EncodeText(shown.data());
            EXPECT_EQ(ItemText(run, 4), shown);
            run.Click(944, 688);
            return true;
        },
        [&](CGameRun& run) {
            if (page(run) != MENU_PAGE_MAIN || !ElementAt(run, 5, &x, &y))
                return false;
            run.Click(x, y);
            return true;
        },
        // The options: press on the music slider's first cell.
        [&](CGameRun& run) {
            if (page(run) != MENU_PAGE_OPTIONS || !(slider = Menus(run).FindSlider(35)))
                return false;
            CSoundsManager* sounds = run.World().m_pSoundsManager;
            EXPECT_NE(run.World().m_pAudioEngine, nullptr);
            auto* sound = sounds ? dynamic_cast<CSoundBufferDS*>(sounds->ListedSound(0)) : nullptr;
            click = sound ? sound->GetBuffer() : nullptr;
            EXPECT_NE(click, nullptr) << "the click sound is loaded";
            playsBefore = click ? dsound_test::PlayCount(click) : 0;
            float knob[3];
            reinterpret_cast<C3DContainer*>(slider->GetChildren().GetFirst())->GetPosition(knob);
            sliderY = knob[1];
            run.Press(SliderCellX(slider, 0), sliderY);
            return true;
        },
        // Across the slider a quarter cell a frame, then back a little inside the last cell. Each pass sees
        // what the frame before drew (the first, what the page showed before the press).
        [&](CGameRun& run) {
            C3DContainer* now = Menus(run).FindSlider(35);
            EXPECT_EQ(now, slider) << "the page stays";
            const float volume = run.World().m_pMusicManager->m_fVolume;
            if (dragPass > 0)
            {
                volumes.push_back(volume);
                plays.push_back(click ? dsound_test::PlayCount(click) - playsBefore : 0);
            }
            EXPECT_EQ(LitKnobs(slider), static_cast<int>(std::lround(volume * 10)) + 1) << "the knobs follow";
            ++dragPass;
            const float from = SliderCellX(slider, 0), to = SliderCellX(slider, 10);
            const float at = dragPass <= 40 ? from + (to - from) * dragPass / 40.0f : to - 2.0f * (dragPass - 40);
            if (dragPass > 44)
            {
                run.Release(at, sliderY);
                return true;
            }
            run.MoveTo(at, sliderY);
            return false;
        },
        // Closed back to page 0.
        [&](CGameRun& run) {
            if (run.Infos().m_MouseDown[0])
                return false;
            run.Click(944, 688);
            return true;
        },
        [&](CGameRun& run) {
            if (page(run) != MENU_PAGE_MAIN)
                return false;
            run.Quit();
            return true;
        },
    };
    size_t step = 0;
    m_nFrameBudget = 1500;
    EXPECT_EQ(Run([&](CGameRun& run) {
                  if (step < steps.size() && steps[step](run))
                      ++step;
              }),
              0);
    EXPECT_EQ(step, steps.size()) << "the run ended at step " << step;
    ExpectNoBox();

    // The volume went from 0 to 1 in tenths; one click per tenth, none for the value it started at or for
    // the moves inside the last tenth.
    ASSERT_FALSE(volumes.empty());
    EXPECT_FLOAT_EQ(volumes.back(), 1.0f);
    uint32_t changes = 0;
    for (size_t i = 1; i < volumes.size(); ++i)
    {
        EXPECT_GE(volumes[i] + 1e-6f, volumes[i - 1]) << i;
        changes += volumes[i] != volumes[i - 1];
    }
    EXPECT_EQ(changes, 10u);
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays.back(), 10u) << "a click at most once per 0.075 of change";
}
} // namespace
