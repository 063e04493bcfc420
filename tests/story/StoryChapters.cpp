#include "StoryChapters.h"

#include "base/Text.h"
#include "engine/3d/3DObject.h"
#include "engine/media/MusicManager.h"
#include "engine/media/SoundsManager.h"
#include "game/LevelHiddenObjects.h"
#include "game/TooltipFindAll.h"
#include "game/TooltipUseItems.h"
#include "game/interface/Hint.h"
#include "game/interface/Menus.h"
#include "game/interface/Toolbar.h"
#include "platform/win32/WinUser.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/SampleText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

namespace story
{
namespace
{
// The sound list's find sound.
constexpr uint32_t kFindSound = 1;
// A find's trail and burst are over this many frames after the click.
constexpr int kFindFrames = 30;

bool InPopup(CGameRun& run)
{
    const int32_t state = run.ScreenState();
    return state == GAME_STATE_LEVEL_INTRO_POPUP || state == GAME_STATE_INGAME_POPUP ||
           state == GAME_STATE_HINT_POPUP || state == GAME_STATE_TUTORIAL;
}

// A popup that came up in play is closed once it settles.
bool ClosePopup(CGameRun& run)
{
    if (!InPopup(run))
        return false;
    if (Settled(run) && run.Frame() % 3 == 0)
        run.Click(944, 688);
    return true;
}

// The item close-up an object of the level is used in, or null.
CTooltipUseItems* ItemCloseUp(CHiddenObjectsWorld& world, const SSceneObject& object)
{
    const uint32_t link = object.m_wCloseUpLink;
    return link && link <= world.m_dwCloseUpCount ? dynamic_cast<CTooltipUseItems*>(world.m_ppCloseUps[link - 1])
                                                  : nullptr;
}

// Where a close-up object's centre is on screen now.
void CloseUpCentre(CTooltip& closeUp, uint32_t object, CGameRun& run, float& x, float& y)
{
    float at[3];
    run.Infos().m_p3DMath->Vec3TransformCoord(at, closeUp.m_pObjects[object].m_vCentre,
                                              closeUp.m_pDisplayObject->GetMatrix());
    x = at[0];
    y = at[1];
}

std::vector<bool> Shown(const CLevelHiddenObjects& level)
{
    std::vector<bool> shown(level.m_dwObjectCount);
    for (uint32_t i = 0; i < level.m_dwObjectCount; ++i)
        shown[i] = level.m_pObjects[i].m_dwFlags & SCENE_OBJECT_VISIBLE;
    return shown;
}

// The finds of a level's lists, one at a time: the toolbar's first entry still to find, its object clicked
// at its centre from the level's record. Before the click its colour shows there, after the find's fade the
// scene behind it; the find sound plays once and is heard. Done when the level hands over or its list is
// not a find list (door mode, the quiz). From the find numbered silentFrom on, the sound volume is 0: no
// find sound plays and nothing is heard.
struct SFinds
{
    int32_t m_nLevel;
    std::shared_ptr<SFindRecord> m_pRecord;
    size_t m_nSilentFrom = size_t(-1);
    std::shared_ptr<CSceneColours> m_pColours;
    // An item for an item close-up is used there, not found here: the finds end once only such are left.
    bool m_bLeaveItems = false;
    // Objects the level marks with a sign of its own over them: their colour is not theirs before the find.
    std::vector<bool> m_Marked;
    int32_t m_nObject = -1; // the find in flight
    int m_nWaited = 0;
    uint32_t m_dwPlaysBefore = 0;
    bool m_bChecked = false; // its colour was checked before the click
    uint32_t m_dwLastMode = 0xFFFFFFFF;
    uint32_t m_dwLastSeen = 0;
    uint32_t m_dwStep = 0; // the level's step at the click
    int m_nCalm = 0;       // frames of play since a popup (whose close fades for a frame)

    bool operator()(CGameRun& run)
    {
        CHiddenObjectsWorld& world = run.World();
        if (LeftLevel(run, m_nLevel))
            return true;
        if (ClosePopup(run) || run.ScreenState() != GAME_STATE_PLAYING)
            return m_nCalm = 0, false;
        ++m_nCalm;
        CLevelHiddenObjects* level = HiddenObjectLevel(run);
        if (!level || world.m_nCurrentLevel != m_nLevel)
            return false;
        SFindRecord& record = *m_pRecord;
        if (m_nObject >= 0)
            return Landed(run, *level), false;
        if (!Settled(run) || world.m_nCloseUpBusy)
            return false;
        if (level->m_dwMode != m_dwLastMode)
        {
            m_dwLastMode = level->m_dwMode;
            record.m_Modes.push_back(level->m_dwMode);
            if (level->m_dwMode == kListKindDoors || level->m_dwMode == kListKindQuiz)
                return true;
            std::vector<uint32_t> list;
            for (const SToolbarEntry& e : EntriesToFind(*world.m_pToolbar))
                list.push_back(e.m_wGroup);
            record.m_Lists.push_back(list);
        }
        if (level->m_dwMode == kListKindDoors || level->m_dwMode == kListKindQuiz)
            return true;
        std::vector<SToolbarEntry> entries = EntriesToFind(*world.m_pToolbar, true);
        if (m_bLeaveItems)
        {
            const size_t all = EntriesToFind(*world.m_pToolbar).size();
            std::vector<SToolbarEntry> finds;
            for (const SToolbarEntry& e : entries)
                if (!ItemCloseUp(world, level->m_pObjects[e.m_wGroup]))
                    finds.push_back(e);
            if (finds.empty() && all != 0 && all == entries.size())
                return true;
            entries = finds;
        }
        if (entries.empty())
            return false;
        const SSceneObject& o = level->m_pObjects[entries.front().m_wGroup];
        // One that rises is found once it is all there.
        if (o.m_dwFlags & SCENE_OBJECT_FADING_IN)
            return false;
        m_nObject = entries.front().m_wGroup;
        float x, y;
        ScreenCentre(run, o, x, y);
        // Its own colour where nothing of the scene covers it.
        int32_t top = -1;
        const uint32_t expected = m_pColours->ColourAt(Shown(*level), o.m_vCentre[0], o.m_vCentre[1], &top);
        m_bChecked = top == m_nObject && !(uint32_t(m_nObject) < m_Marked.size() && m_Marked[m_nObject]);
        if (m_bChecked)
        {
            const uint32_t seen = PixelAt(run, x, y);
            EXPECT_TRUE(Near(seen, expected, 10))
                << "object " << m_nObject << " before its find: " << Hex(seen) << ", its picture " << Hex(expected);
        }
        // Silence: the sounds at volume 0, and the music too, which plays through the same device.
        if (record.m_Found.size() == m_nSilentFrom && world.m_pSoundsManager && world.m_pMusicManager)
        {
            world.m_pSoundsManager->SetVolume(0.0f);
            world.m_pMusicManager->SetVolume(0.0f, 0);
        }
        m_dwPlaysBefore = Plays(run, kFindSound);
        m_dwStep = level->m_dwCurrentParam;
        run.Click(x, y);
        m_nWaited = 0;
        return false;
    }

    void Landed(CGameRun& run, CLevelHiddenObjects& level)
    {
        const SSceneObject& o = level.m_pObjects[m_nObject];
        if (++m_nWaited == 2)
        {
            SFindRecord& record = *m_pRecord;
            EXPECT_TRUE(o.m_dwFlags & SCENE_OBJECT_WAITING) << "object " << m_nObject << " found";
            const bool silent = record.m_Found.size() >= m_nSilentFrom;
            EXPECT_EQ(Plays(run, kFindSound) - m_dwPlaysBefore, silent ? 0u : 1u)
                << "the find sound of object " << m_nObject;
            EXPECT_EQ(MixHeard(run), !silent) << "object " << m_nObject;
            record.m_Found.push_back(uint32_t(m_nObject));
        }
        if (m_nWaited < kFindFrames || (o.m_dwFlags & SCENE_OBJECT_VISIBLE) || !Settled(run) || m_nCalm < 3 ||
            level.PeekText() != -1)
            return;
        // Gone: the scene behind it shows.
        float x, y;
        ScreenCentre(run, o, x, y);
        const uint32_t seen = PixelAt(run, x, y);
        // A frame that changes the whole screen (a popup on its way) passes: the scene holds still.
        if (std::exchange(m_dwLastSeen, seen) != seen)
            return;
        const uint32_t behind = m_pColours->ColourAt(Shown(level), o.m_vCentre[0], o.m_vCentre[1]);
        // The last find of a step leads on to a screen of its own (the quiz's dark): nothing to compare.
        if (m_bChecked && level.m_dwMode == m_dwLastMode && level.m_dwCurrentParam == m_dwStep)
        {
            EXPECT_TRUE(Near(seen, behind, 10))
                << "object " << m_nObject << " after its fade: " << Hex(seen) << ", the scene " << Hex(behind);
            ++m_pRecord->m_nPixelChecks;
        }
        m_pRecord->m_Frames.push_back(std::to_string(m_nObject) + ":" + Hex(seen) + ":" +
                                      std::to_string(run.ScreenState()) + ":" + std::to_string(run.Frame()));
        m_nObject = -1;
        m_dwLastSeen = 0;
    }
};

SStep Finds(int32_t level, std::shared_ptr<SFindRecord> record, const char* name, size_t silentFrom = size_t(-1),
            bool leaveItems = false)
{
    SFinds finds{level, std::move(record), silentFrom, std::make_shared<CSceneColours>(uint32_t(level)), leaveItems,
                 {}};
    const std::string label = "levels/level_" + std::to_string(level) + ".params";
    CSampleText text(HostFileText(std::string(GRIM_SAMPLE_DIR) + "/" + label), label);
    for (uint32_t i = 0; i < finds.m_pColours->Scene().m_Objects.size(); ++i)
    {
        int64_t marker = 0;
        text.Int(("OBJECT_" + std::to_string(i)).c_str(), "MARKER", 0, 1, marker, false);
        finds.m_Marked.push_back(marker != 0);
    }
    EXPECT_TRUE(finds.m_pColours->Ready()) << "level " << level << "'s description";
    return {name, finds};
}

SStep NoteHints(std::shared_ptr<SFindRecord> record)
{
    return {"the hint count", [record](CGameRun& run) {
                CHint* hint = run.World().m_pHint;
                EXPECT_NE(hint, nullptr);
                record->m_wHints = hint ? hint->m_wCount : 0;
                return true;
            }};
}
// The quiz as the player answers it: the right answer clicked where the one-column layout shows it, then
// the confirming button.
SStep AnswerQuiz(int32_t level)
{
    auto phase = std::make_shared<int>(0);
    return {"the quiz answered", [level, phase](CGameRun& run) {
                CLevelHiddenObjects* ho = HiddenObjectLevel(run);
                if (ClosePopup(run) || run.ScreenState() != GAME_STATE_PLAYING || !ho ||
                    run.World().m_nCurrentLevel != level || !Settled(run))
                    return false;
                if (!ho->IsQuizMode())
                    return *phase == 2;
                const SHiddenObjectsParam* param = ho->CurrentHoParam();
                if (*phase == 0 && param && ho->m_fProgress >= 1.0f)
                {
                    const float places[4] = {0.25f, 0.40625f, 0.5625f, 0.71875f};
                    for (uint32_t k = 0; k < 4; ++k)
                        if (param->m_Answers[ho->m_AnswerOrder[k]].m_bCorrect)
                            run.Click(512, places[k] * run.Infos().m_wVirtualHeight + 12);
                    *phase = 1;
                }
                else if (*phase == 1 && ho->m_nSelectedAnswer != kNoAnswer && run.Frame() % 3 == 0)
                {
                    EXPECT_TRUE(param->m_Answers[ho->m_nSelectedAnswer].m_bCorrect);
                    run.Click(944, 688);
                    *phase = 2;
                }
                return false;
            }};
}
} // namespace

SChapter StartChapter(const std::string& savedGame)
{
    auto typed = std::make_shared<size_t>(0);
    const std::u16string name = u"Rowan\r";
    std::vector<SStep> steps = {
        ToMainMenu(true),
        ClickItem(MENU_PAGE_MAIN, 4, "the players button"),
        ClickItem(MENU_PAGE_PLAYERS, 0x2002B, "slot 0's name"),
        {"the name typed",
         [typed, name](CGameRun& run) {
             if (run.World().m_pMenus->m_nCurrentPage != MENU_PAGE_PLAYER_NAME)
                 return false;
             const char16_t c = name[(*typed)++];
             if (c == u'\r')
                 run.KeyPress(VK_RETURN);
             else
                 run.Char(c);
             return *typed == name.size();
         }},
        {"the mode page with the name",
         [](CGameRun& run) {
             if (run.World().m_pMenus->m_nCurrentPage != MENU_PAGE_MODES || !Settled(run))
                 return false;
             EXPECT_EQ(Utf16ToUtf8(run.World().GameState()->m_szPlayerNames[0]), "Rowan");
             return true;
         }},
        ClickItem(MENU_PAGE_MODES, 8, "the new game button"),
        ToPlaying(0),
        {"the saved game on entry",
         [savedGame](CGameRun& run) {
             SSavedGame saved;
             EXPECT_TRUE(ReadSavedGame(savedGame, saved)) << savedGame;
             EXPECT_EQ(saved.m_bStarted, 1);
             EXPECT_EQ(saved.m_bFinished, 0);
             EXPECT_EQ(saved.m_nCurrentLevel, 0);
             EXPECT_EQ(saved.m_dwLevels, run.World().m_dwLevelCount);
             EXPECT_EQ(run.World().GameState()->m_dwMode, uint32_t(GAME_MODE_NORMAL));
             return true;
         }},
    };
    return {"start", 900, std::move(steps)};
}

SChapter MeadowChapter(std::shared_ptr<SFindRecord> record)
{
    return {"the meadow",
            1500,
            {ToPlaying(0),
             NoteHints(record),
             Finds(0, record, "the meadow's finds", 6),
             {"the meadow hands over", [](CGameRun& run) { return run.World().m_nPendingLevel == 1; }}}};
}
} // namespace story

namespace story
{
namespace
{
// An item of the level taken to its close-up: the first toolbar entry still to find whose object is an item
// is clicked (the close-up opens with it selected), then, once the close-up stands open, the zone that takes
// it. Its group fires: what it shows shows, what it hides goes; the level finds the item.
SStep UseItem(int32_t levelIndex)
{
    struct SUse
    {
        int32_t m_nLevel;
        int m_nPhase = 0;
        uint32_t m_dwItem = 0;
        CTooltipUseItems* m_pCloseUp = nullptr;
        int m_nWaited = 0, m_nTries = 0;
        bool operator()(CGameRun& run)
        {
            CHiddenObjectsWorld& world = run.World();
            CLevelHiddenObjects* level = HiddenObjectLevel(run);
            if (ClosePopup(run) || run.ScreenState() != GAME_STATE_PLAYING || !level ||
                world.m_nCurrentLevel != m_nLevel || !Settled(run) || world.m_nCloseUpBusy)
                return false;
            float x = 0, y = 0;
            if (m_nPhase == 0)
            {
                for (const SToolbarEntry& e : EntriesToFind(*world.m_pToolbar, true))
                    if ((m_pCloseUp = ItemCloseUp(world, level->m_pObjects[e.m_wGroup])))
                    {
                        m_dwItem = e.m_wGroup;
                        break;
                    }
                if (!m_pCloseUp)
                    return false;
                ScreenCentre(run, level->m_pObjects[m_dwItem], x, y);
                run.Click(x, y);
                m_nPhase = 1;
                return false;
            }
            const int32_t key = int32_t(uint32_t(m_nLevel) << 16 | m_dwItem);
            if (m_nPhase == 1)
            {
                // Picked up: the close-up holds it and opens.
                EXPECT_EQ(m_pCloseUp->m_nSelectedItem, key);
                if (m_pCloseUp->m_dwState != CLOSE_UP_OPEN)
                    return false;
                const int32_t zone = [&] {
                    for (uint32_t z = 0; z < m_pCloseUp->m_Zones.size(); ++z)
                        if (CTooltipUseItems::Accepts(m_pCloseUp->m_Zones[z], key))
                            return int32_t(z);
                    return -1;
                }();
                EXPECT_GE(zone, 0) << "a zone of the close-up takes object " << m_dwItem;
                if (zone < 0)
                    return true;
                CloseUpCentre(*m_pCloseUp, m_pCloseUp->m_Zones[zone].m_wObject, run, x, y);
                run.Click(x, y);
                m_nPhase = 2;
                return false;
            }
            // Used: the item is the level's find, the close-up holds nothing, every group has fired with
            // its objects shown and hidden.
            // A popup that came up over the click took it: the zone is clicked again.
            if (m_pCloseUp->m_nSelectedItem != -1 && ++m_nWaited < 10)
                return false;
            if (m_pCloseUp->m_nSelectedItem != -1 && ++m_nTries < 3)
            {
                m_nPhase = 1;
                m_nWaited = 0;
                return false;
            }
            EXPECT_EQ(m_pCloseUp->m_nSelectedItem, -1);
            EXPECT_TRUE(level->m_pObjects[m_dwItem].m_dwFlags & SCENE_OBJECT_WAITING) << "object " << m_dwItem;
            const uint32_t index = level->m_pObjects[m_dwItem].m_wCloseUpLink - 1;
            const std::string label = "closeups/closeup_" + std::to_string(index) + ".params";
            CSampleText text(HostFileText(std::string(GRIM_SAMPLE_DIR) + "/" + label), label);
            SSceneDesc scene;
            EXPECT_TRUE(ReadSceneDesc(text, scene)) << label;
            const auto named = [&](const std::string& name) {
                for (uint32_t i = 0; i < scene.m_Objects.size(); ++i)
                    if (scene.m_Objects[i].m_Name == name)
                        return i;
                ADD_FAILURE() << label << " has no " << name;
                return 0u;
            };
            for (uint32_t g = 0; g < m_pCloseUp->m_Groups.size(); ++g)
            {
                EXPECT_EQ(m_pCloseUp->m_Groups[g].m_wPending, 0) << "group " << g;
                const std::string section = "GROUP_" + std::to_string(g);
                for (const char* key : {"SHOW_OBJECTS", "HIDE_OBJECTS"})
                {
                    std::string names;
                    text.String(section.c_str(), key, names, false);
                    std::istringstream words(names);
                    for (std::string name; words >> name;)
                        EXPECT_EQ((m_pCloseUp->m_pObjects[named(name)].m_dwFlags & SCENE_OBJECT_VISIBLE) != 0,
                                  key[0] == 'S')
                            << label << " " << key << " " << name;
                }
            }
            return true;
        }
    };
    return {"an item used in its close-up", SUse{levelIndex}};
}

// Door mode: the level's first door clicked at its object's centre; done once the level hands over to the
// door's target.
SStep TakeDoor(int32_t levelIndex)
{
    auto clicked = std::make_shared<bool>(false);
    return {"the door taken", [levelIndex, clicked](CGameRun& run) {
                CHiddenObjectsWorld& world = run.World();
                CLevelHiddenObjects* level = HiddenObjectLevel(run);
                if (*clicked)
                {
                    if (world.m_nPendingLevel == -1)
                        return false;
                    EXPECT_EQ(uint32_t(world.m_nPendingLevel), level ? level->m_Doors.front().m_dwTarget : 0u);
                    return true;
                }
                if (ClosePopup(run) || run.ScreenState() != GAME_STATE_PLAYING || !level ||
                    world.m_nCurrentLevel != levelIndex || !Settled(run) || world.m_nCloseUpBusy ||
                    level->m_dwMode != kListKindDoors || level->m_Doors.empty())
                    return false;
                float x, y;
                ScreenCentre(run, level->m_pObjects[level->m_Doors.front().m_dwObject], x, y);
                run.Click(x, y);
                *clicked = true;
                return false;
            }};
}
} // namespace

SChapter CellarChapter(std::shared_ptr<SFindRecord> record)
{
    return {"the cellar",
            2500,
            {ToPlaying(1),
             Finds(1, record, "the cellar's four things"),
             AnswerQuiz(1),
             {"the treasures' step",
              [](CGameRun& run) {
                  CLevelHiddenObjects* ho = HiddenObjectLevel(run);
                  if (!ho || ho->m_dwCurrentParam != 2)
                      return ClosePopup(run), false;
                  // The right answer brought the candle back.
                  EXPECT_TRUE(ho->m_pObjects[3].m_dwFlags & SCENE_OBJECT_VISIBLE);
                  return true;
              }},
             Finds(1, record, "the treasures and the gems", size_t(-1), true),
             UseItem(1),
             Finds(1, record, "the finds after the key"),
             {"the jewel box full",
              [](CGameRun& run) {
                  CHiddenObjectsWorld& world = run.World();
                  for (uint32_t i = 0; i < world.m_dwCloseUpCount; ++i)
                      if (auto* box = dynamic_cast<CTooltipFindAll*>(world.m_ppCloseUps[i]))
                      {
                          EXPECT_TRUE(box->m_bDone) << "close-up " << i;
                          // Each zone shows the gem it took.
                          for (const SFindAllZone& zone : box->m_Zones)
                          {
                              const bool shown = zone.m_wObject == kNoZoneObject ||
                                                 (box->m_pObjects[zone.m_wObject].m_dwFlags & SCENE_OBJECT_VISIBLE);
                              EXPECT_TRUE(shown) << "zone object " << zone.m_wObject;
                          }
                      }
                  return true;
              }},
             TakeDoor(1)}};
}
} // namespace story
