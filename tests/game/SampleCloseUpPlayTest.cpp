// The sample's close-ups played in process, through the game fixture: the cellar's treasures step entered
// as the world enters a level in a normal game, the close-ups and the level stepped every frame as the
// playing state steps them, and each click offered as the pointer's release offers it: every close-up's
// closed click, then its click, then the level's.
#include "SampleLevelSupport.h"

#include "base/Text.h"
#include "engine/3d/3DObject.h"
#include "engine/media/StringsManager.h"
#include "game/TooltipFindAll.h"
#include "game/TooltipUseItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The cellar's objects and the close-ups' zones.
constexpr uint32_t kCellar = 1, kTreasures = 2;
constexpr uint32_t kRuby = 10, kIronKey = 13;
constexpr uint32_t kJewelBox = 0, kChest = 1;
constexpr uint32_t kKeyhole = 5, kPadlock = 6, kLidClosed = 3, kLidOpen = 4;
constexpr uint32_t kRubySlot = 3, kGlow = 6;

// The release as the pointer code offers it in play: the close-ups first, then the level. True when one
// took it.
bool Offer(CGameRun& run, CLevel& level, float x, float y)
{
    SSharedInfos& si = run.Infos();
    si.m_fMousePressX = si.m_fMouseX = x;
    si.m_fMousePressY = si.m_fMouseY = y;
    return Succeeded(run.World().ClickCloseUps(x, y)) || Succeeded(level.OnClick(x, y));
}

// Where a close-up object's centre is on screen now.
void CloseUpCentre(CGameRun& run, CTooltip& closeUp, uint32_t object, float& x, float& y)
{
    float at[3];
    run.Infos().m_p3DMath->Vec3TransformCoord(at, closeUp.m_pObjects[object].m_vCentre,
                                              closeUp.m_pDisplayObject->GetMatrix());
    x = at[0];
    y = at[1];
}

// Every text waiting in a queue, which it empties.
template <class T> std::vector<int32_t> Drain(T& queue)
{
    std::vector<int32_t> out;
    for (; queue.PeekText() != -1; queue.PopText())
        out.push_back(queue.PeekText());
    return out;
}

class CSampleCloseUpPlayTest : public CGameFixture
{
};

TEST_F(CSampleCloseUpPlayTest, TheChestTakesTheIronKeyAndTheJewelBoxFillsWithTheCellarsGems)
{
    m_nFrameBudget = 1500;
    CLevelHiddenObjects* level = nullptr;
    CTooltipFindAll* box = nullptr;
    CTooltipUseItems* chest = nullptr;
    std::vector<int32_t> levelTexts, boxTexts;
    int32_t completionText = -2;
    int phase = 0, waited = 0, completions = 0;
    auto text = [&](CGameRun& run, const char16_t* name) {
        // The game table's index of the text, by its English words.
        CStringsManager* strings = run.World().m_pStringsManager;
        for (int32_t i = 0; strings && i < 200; ++i)
            if (std::u16string(strings->GetString(i)) == name)
                return i;
        return -2;
    };
    EXPECT_EQ(
        Run([&](CGameRun& run) {
            CHiddenObjectsWorld& world = run.World();
            if (!level)
            {
                if (run.ScreenState() != GAME_STATE_MAIN_MENU)
                    return;
                // A normal game, as NewGame starts it: the step's entry actions run.
                world.GameState()->m_dwMode = GAME_MODE_NORMAL;
                ASSERT_EQ(world.m_dwCloseUpCount, 2u);
                box = static_cast<CTooltipFindAll*>(world.m_ppCloseUps[kJewelBox]);
                chest = static_cast<CTooltipUseItems*>(world.m_ppCloseUps[kChest]);
                EXPECT_TRUE(box->m_bHidden && chest->m_bHidden);
                level = EnterSampleLevel(world, kCellar, kTreasures);
                ASSERT_NE(level, nullptr);
                // The step shows both close-ups and its gems and key; its first list closes the item close-up again.
                EXPECT_FALSE(box->m_bHidden || chest->m_bHidden);
                EXPECT_EQ(box->m_dwState, uint32_t(CLOSE_UP_OPENING));
                EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_CLOSING));
                EXPECT_TRUE(level->m_pObjects[kIronKey].m_dwFlags & SCENE_OBJECT_VISIBLE);
                return;
            }
            // The playing state's steps: the close-ups, then the level.
            int32_t closeUpBusy = 0;
            for (uint32_t i = 0; i < world.m_dwCloseUpCount; ++i)
                if (const int32_t busy = world.m_ppCloseUps[i]->UpdateCloseUp())
                    closeUpBusy = busy;
            world.m_nCloseUpBusy = closeUpBusy;
            world.m_pToolbar->Update();
            world.m_nLevelBusy = level->IsBusy();
            float x = 0, y = 0;
            switch (phase)
            {
            case 0: // the two treasures, one a frame
                if (level->m_dwMode == 2)
                    ++phase;
                else if (const std::vector<SToolbarEntry> entries = EntriesToFind(*world.m_pToolbar, true);
                         !entries.empty())
                {
                    const uint32_t treasure = entries.front().m_wGroup;
                    ScreenCentre(run, level->m_pObjects[treasure], x, y);
                    EXPECT_TRUE(Offer(run, *level, x, y)) << treasure;
                    EXPECT_TRUE(level->m_pObjects[treasure].m_dwFlags & SCENE_OBJECT_WAITING) << treasure;
                }
                return;
            case 1: // the iron key is picked up: the chest opens, the jewel box closes
                ScreenCentre(run, level->m_pObjects[kIronKey], x, y);
                EXPECT_TRUE(Offer(run, *level, x, y));
                EXPECT_FALSE(level->m_pObjects[kIronKey].m_dwFlags & SCENE_OBJECT_WAITING);
                EXPECT_EQ(chest->m_nSelectedItem, int32_t(kCellar << 16 | kIronKey));
                EXPECT_EQ(level->m_pFlightCloseUp, chest);
                EXPECT_TRUE(chest->IsOpen());
                EXPECT_EQ(box->m_dwState, uint32_t(CLOSE_UP_CLOSING));
                ++phase;
                return;
            case 2: // the slide, then the padlock: it does not take the key
            case 4: // the slide, then the keyhole: it does
                if (world.m_nCloseUpBusy)
                {
                    ++waited;
                    return;
                }
                EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_OPEN));
                CloseUpCentre(run, *chest, phase == 2 ? kPadlock : kKeyhole, x, y);
                if (phase == 2)
                {
                    Drain(*level); // the lists' texts so far
                    EXPECT_FALSE(Offer(run, *level, x, y));
                    levelTexts = Drain(*level);
                    EXPECT_EQ(levelTexts,
                              std::vector<int32_t>{text(run, u"The padlock is rusted shut. The key does not fit it.")});
                    EXPECT_EQ(chest->m_nSelectedItem, int32_t(kCellar << 16 | kIronKey)); // kept
                    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_CLOSING));
                    // Picked up again, the key opens the chest once more.
                    ScreenCentre(run, level->m_pObjects[kIronKey], x, y);
                    EXPECT_TRUE(Offer(run, *level, x, y));
                    EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_OPENING));
                    phase = 4;
                    return;
                }
                EXPECT_TRUE(Offer(run, *level, x, y));
                // The keyhole's one use: gone; the chest's group opened its lid; the level found the
                // key; the close-up closes and holds no item.
                EXPECT_EQ(chest->m_Zones[0].m_wUses, 0);
                EXPECT_FALSE(chest->m_pObjects[kKeyhole].m_dwFlags & SCENE_OBJECT_VISIBLE);
                EXPECT_EQ(chest->m_Groups[0].m_wPending, 0);
                EXPECT_TRUE(chest->m_pObjects[kLidOpen].m_dwFlags & SCENE_OBJECT_VISIBLE);
                EXPECT_FALSE(chest->m_pObjects[kLidClosed].m_dwFlags & SCENE_OBJECT_VISIBLE);
                EXPECT_TRUE(level->m_pObjects[kIronKey].m_dwFlags & SCENE_OBJECT_WAITING);
                EXPECT_EQ(chest->m_nSelectedItem, -1);
                EXPECT_EQ(chest->m_dwState, uint32_t(CLOSE_UP_CLOSING));
                levelTexts = Drain(*level);
                EXPECT_EQ(levelTexts,
                          (std::vector<int32_t>{text(run, u"The iron key turns in the lock."),
                                                text(run, u"The lid creaks open: the old chest is full of gold!")}));
                phase = 5;
                return;
            case 5: // the gems, one a frame, each into its slot of the jewel box
                if (level->m_dwMode == kListKindDoors)
                {
                    ++phase;
                    return;
                }
                if (const std::vector<SToolbarEntry> entries = EntriesToFind(*world.m_pToolbar, true); !entries.empty())
                {
                    const uint32_t gem = entries.front().m_wGroup;
                    ScreenCentre(run, level->m_pObjects[gem], x, y);
                    EXPECT_TRUE(Offer(run, *level, x, y)) << gem;
                    EXPECT_TRUE(box->m_pObjects[kRubySlot + gem - kRuby].m_dwFlags & SCENE_OBJECT_WAITING) << gem;
                    EXPECT_TRUE(box->IsOpen());
                    EXPECT_FALSE(box->m_bDone);
                }
                return;
            default: // the list ended: the box completed, once, and the chest went
                boxTexts = Drain(*box);
                completions = box->m_bDone;
                EXPECT_TRUE(box->m_pObjects[kGlow].m_dwFlags & SCENE_OBJECT_VISIBLE);
                EXPECT_TRUE(chest->m_bHidden);
                EXPECT_FALSE(box->m_bHidden);
                completionText = text(run, u"The jewel box is full and glows softly.");
                // A later check of the close-ups does not complete it again.
                level->CheckCloseUps();
                EXPECT_TRUE(Drain(*box).empty());
                run.Quit();
            }
        }),
        0);
    for (const SGameBox& b : Boxes())
        ADD_FAILURE() << "box: " << Utf16ToUtf8(b.m_strText);
    EXPECT_EQ(phase, 6);
    EXPECT_EQ(waited > 0, true); // the slides took their frames
    EXPECT_EQ(completions, 1);
    // The completion's text, once; the gems' zones have none.
    EXPECT_EQ(boxTexts, std::vector<int32_t>{completionText});
}
} // namespace
