#include "StoryChapters.h"

#include "base/Text.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/Container.h"
#include "engine/core/BuiltinParams.h"
#include "engine/media/MusicManager.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "game/LevelHiddenObjects.h"
#include "game/ScreenTimer.h"
#include "game/TooltipFindAll.h"
#include "game/TooltipUseItems.h"
#include "game/interface/Flashlight.h"
#include "game/interface/Hint.h"
#include "game/interface/Menus.h"
#include "game/interface/MoreBonus.h"
#include "game/interface/Toolbar.h"
#include "platform/win32/WinUser.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/SampleText.h"

#include <gtest/gtest.h>

#include <algorithm>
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

SStep ToolbarStrip();

// The level handed over to another, or the game it ended is finished.
bool LeftOrEnded(CGameRun& run, int32_t level)
{
    const SGameState* gs = run.World().GameState();
    return LeftLevel(run, level) || (gs->m_dwMode < kProfileModes && gs->m_nPlayerSlot < kPlayerSlots &&
                                     gs->m_Profiles[gs->m_dwMode][gs->m_nPlayerSlot].m_bFinished);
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

struct SVolumes
{
    float m_fSounds = 1.0f, m_fMusic = 1.0f;
};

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
    // Under the flashlight the scene shows only where the light stands: no colours are compared.
    bool m_bDark = false;
    // Done after this many finds of the record.
    size_t m_nUntil = size_t(-1);
    // The volumes before the silence, for the step that gives them back.
    std::shared_ptr<SVolumes> m_pVolumes = std::make_shared<SVolumes>();
    int32_t m_nObject = -1; // the find in flight
    int m_nWaited = 0;
    uint32_t m_dwPlaysBefore = 0;
    bool m_bChecked = false; // its colour was checked before the click
    uint32_t m_dwLastMode = 0xFFFFFFFF;
    uint32_t m_dwLastSeen = 0;
    uint32_t m_dwStep = 0; // the level's step at the click
    int m_nCalm = 0;       // frames of play since a popup (whose close fades for a frame)
    float m_vView[2] = {}; // the level view's place, and for how many frames it has stood still
    int m_nStill = 0;

    bool operator()(CGameRun& run)
    {
        CHiddenObjectsWorld& world = run.World();
        if (LeftOrEnded(run, m_nLevel))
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
        if (record.m_Found.size() >= m_nUntil)
            return true;
        // A shaking or busy level takes no click.
        if (!Settled(run) || world.m_nCloseUpBusy || level->m_bBusy || (level->m_bShake && level->m_fShakeTimer > 0.0f))
            return false;
        // A view that moves (a shaking level) is let come to rest first.
        float view[3];
        run.Infos().m_p3DMath->MatrixGetTranslation(view, run.Infos().m_pGameState->m_matLevelView);
        if (view[0] != m_vView[0] || view[1] != m_vView[1])
        {
            m_vView[0] = view[0];
            m_vView[1] = view[1];
            m_nStill = 0;
        }
        if (++m_nStill < 3)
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
        m_bChecked = top == m_nObject && !(uint32_t(m_nObject) < m_Marked.size() && m_Marked[m_nObject]) && !m_bDark;
        if (m_bChecked)
        {
            const uint32_t seen = PixelAt(run, x, y);
            EXPECT_TRUE(Near(seen, expected, 10))
                << "object " << m_nObject << " before its find: " << Hex(seen) << ", its picture " << Hex(expected);
        }
        // Silence: the sounds at volume 0, and the music too, which plays through the same device.
        if (record.m_Found.size() == m_nSilentFrom && world.m_pSoundsManager && world.m_pMusicManager)
        {
            m_pVolumes->m_fSounds = world.m_pSoundsManager->m_fVolume;
            m_pVolumes->m_fMusic = world.m_pMusicManager->m_fVolume;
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

struct SFindsOptions
{
    size_t m_nSilentFrom = size_t(-1);
    bool m_bLeaveItems = false;
    bool m_bDark = false;
    size_t m_nUntil = size_t(-1);
};

SStep Finds(int32_t level, std::shared_ptr<SFindRecord> record, const char* name, const SFindsOptions& options = {},
            std::shared_ptr<SVolumes> volumes = std::make_shared<SVolumes>())
{
    SFinds finds{level,
                 std::move(record),
                 options.m_nSilentFrom,
                 std::make_shared<CSceneColours>(uint32_t(level)),
                 options.m_bLeaveItems,
                 {},
                 options.m_bDark,
                 options.m_nUntil,
                 std::move(volumes)};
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
    auto volumes = std::make_shared<SVolumes>();
    return {"the meadow",
            1500,
            {ToPlaying(0),
             ToolbarStrip(),
             NoteHints(record),
             Finds(0, record, "the meadow's finds", {6}, volumes),
             // The player's volumes again for the levels that follow.
             {"the volumes given back",
              [volumes](CGameRun& run) {
                  run.World().m_pSoundsManager->SetVolume(volumes->m_fSounds);
                  run.World().m_pMusicManager->SetVolume(volumes->m_fMusic, 0);
                  return true;
              }},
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
             Finds(1, record, "the treasures and the gems", {size_t(-1), true}),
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

namespace story
{
namespace
{
constexpr uint32_t kOpaqueBlack = 0xFF000000;

// The sample's description of the levels: how many, and the first played under the flashlight.
struct SStoryLevels
{
    int32_t m_nCount = 0;
    int32_t m_nDark = -1;
};
const SStoryLevels& StoryLevels()
{
    static const SStoryLevels levels = [] {
        SStoryLevels out;
        CSampleText sample(HostFileText(std::string(GRIM_SAMPLE_DIR) + "/sample.params"), "sample.params");
        int64_t count = 0;
        EXPECT_TRUE(sample.Int("LEVELS", "COUNT", 1, 1000, count));
        out.m_nCount = int32_t(count);
        for (int32_t n = 0; n < out.m_nCount && out.m_nDark < 0; ++n)
        {
            std::string file;
            sample.String("LEVELS", ("LEVEL_" + std::to_string(n)).c_str(), file, false);
            // A list played under the flashlight says so on a line of its own.
            const std::string text = "\n" + HostFileText(std::string(GRIM_SAMPLE_DIR) + "/" + file);
            if (text.find("\nFLASHLIGHT = 1") != std::string::npos)
                out.m_nDark = n;
        }
        return out;
    }();
    return levels;
}

// Each point shows opaque black.
bool AllBlack(const std::vector<uint32_t>& seen)
{
    for (uint32_t c : seen)
        if (!Near(c, kOpaqueBlack, 2))
            return false;
    return !seen.empty();
}
const std::vector<std::pair<float, float>> kScreenPoints = {{20, 20},  {1000, 20},  {512, 384},
                                                            {20, 740}, {1000, 740}, {300, 600}};

// A step that, while it runs, follows every black fade (the fade to the menu, the end of the game's): each
// frame is no brighter than the one before, and its last frame is black all over; seen counts the fades.
SStep CheckingBlackFades(SStep inner, std::shared_ptr<int> seen)
{
    struct SFade
    {
        std::vector<uint32_t> m_Before, m_Last;
        int32_t m_nState = 0;
    };
    auto fade = std::make_shared<SFade>();
    const auto brightness = [](uint32_t c) { return std::max({(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF}); };
    return {inner.m_strName, [inner, seen, fade, brightness](CGameRun& run) {
                const int32_t state = run.ScreenState();
                if (state == GAME_STATE_FADE_TO_MENU || state == GAME_STATE_END_FADE)
                {
                    const std::vector<uint32_t> pixels = PixelsAt(run, kScreenPoints);
                    for (size_t i = 0; i < pixels.size() && fade->m_nState == state; ++i)
                        EXPECT_LE(brightness(pixels[i]), brightness(fade->m_Last[i]) + 1)
                            << "state " << state << " at point " << i << ": " << Hex(pixels[i]) << " after "
                            << Hex(fade->m_Last[i]);
                    fade->m_Before = fade->m_nState == state ? fade->m_Last : pixels;
                    fade->m_Last = pixels;
                    fade->m_nState = state;
                }
                else if (fade->m_nState)
                {
                    // Its last frame is one step of the fade from black: the frame after it is black.
                    for (size_t i = 0; i < fade->m_Last.size(); ++i)
                    {
                        const uint32_t last = brightness(fade->m_Last[i]), before = brightness(fade->m_Before[i]);
                        EXPECT_LE(last, before - std::min(before, last) + 2)
                            << "the end of the fade of state " << fade->m_nState << " at point " << i << ": "
                            << Hex(fade->m_Before[i]) << " then " << Hex(fade->m_Last[i]);
                    }
                    fade->m_nState = 0;
                    ++*seen;
                }
                return inner.m_Do(run);
            }};
}

// The toolbar's strip right of the menubar shows its height mode's bar colour, as the engine's game
// parameters give it, wherever no entry's text covers it.
SStep ToolbarStrip()
{
    return {"the toolbar strip's colour", [](CGameRun& run) {
                CToolbar& toolbar = *run.World().m_pToolbar;
                EXPECT_LT(toolbar.m_dwHeightMode, 2u);
                if (toolbar.m_dwHeightMode > 1)
                    return true;
                CSampleText builtin(std::string(BuiltinGameParamText()), "the engine's game parameters");
                const std::string key =
                    toolbar.m_dwHeightMode == 0 ? "TOOLBAR_HEIGHT_SIMPLE_TEXTS_" : "TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_";
                int64_t r = 0, g = 0, b = 0, size = 0;
                EXPECT_TRUE(builtin.Int("TOOLBAR", (key + "COLOR_R").c_str(), 0, 255, r) &&
                            builtin.Int("TOOLBAR", (key + "COLOR_G").c_str(), 0, 255, g) &&
                            builtin.Int("TOOLBAR", (key + "COLOR_B").c_str(), 0, 255, b) &&
                            builtin.Int("TOOLBAR", (key + "SIZE").c_str(), 1, 768, size));
                const uint32_t bar = kOpaqueBlack | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
                const float h = run.Infos().m_wVirtualHeight, w = run.Infos().m_wVirtualWidth;
                EXPECT_FLOAT_EQ(toolbar.BarHeight(), float(size));
                std::vector<std::pair<float, float>> points;
                for (float x = toolbar.m_fMenubarWidth + 40; x < w - 40; x += 16)
                    points.push_back({x, h - float(size) / 2});
                const std::vector<uint32_t> seen = PixelsAt(run, points);
                size_t matching = 0;
                for (uint32_t c : seen)
                    matching += Near(c, bar, 6);
                EXPECT_GE(matching, points.size() / 3)
                    << "the bar " << Hex(bar) << ", the middle " << Hex(seen[seen.size() / 2]);
                return true;
            }};
}

// The saved game once the step comes, with what it must hold.
SStep SavedGameHolds(std::string path, int32_t level, uint8_t finished)
{
    return {"the saved game", [path, level, finished](CGameRun&) {
                SSavedGame saved;
                EXPECT_TRUE(ReadSavedGame(path, saved)) << path;
                EXPECT_EQ(saved.m_bStarted, 1);
                EXPECT_EQ(saved.m_bFinished, finished);
                if (level >= 0)
                {
                    EXPECT_EQ(saved.m_nCurrentLevel, level);
                }
                return true;
            }};
}

// Under the flashlight: dark at the start, away from the light; pressed on the first object to find, the
// light comes up there and shows the object's colour, with black beyond its edge; released, the object is
// found.
SStep FlashlightOnFirstFind(int32_t levelIndex, std::shared_ptr<SFindRecord> record)
{
    struct SLight
    {
        int32_t m_nLevel;
        std::shared_ptr<SFindRecord> m_pRecord;
        std::shared_ptr<CSceneColours> m_pColours;
        int m_nPhase = 0, m_nCalm = 0;
        uint32_t m_dwObject = 0;
        float m_fX = 0, m_fY = 0;
        bool operator()(CGameRun& run)
        {
            CHiddenObjectsWorld& world = run.World();
            CLevelHiddenObjects* level = HiddenObjectLevel(run);
            if (m_nPhase == 2)
            {
                if (!(level && (level->m_pObjects[m_dwObject].m_dwFlags & SCENE_OBJECT_WAITING)))
                    return false;
                m_pRecord->m_Found.push_back(m_dwObject);
                return true;
            }
            // Held down on the object, the press is the only input on its way.
            if (ClosePopup(run) || run.ScreenState() != GAME_STATE_PLAYING || !level ||
                world.m_nCurrentLevel != m_nLevel || (m_nPhase == 0 && (!Settled(run) || ++m_nCalm < 4)))
                return false;
            CFlashlight* light = world.m_pFlashlight;
            EXPECT_NE(light, nullptr);
            if (!light)
                return true;
            const float h = run.Infos().m_wVirtualHeight, w = run.Infos().m_wVirtualWidth;
            // Far enough from the light's square to be in the dark around it.
            const auto away = [&](float x, float y) {
                const float ax = x < w / 2 ? w - 80 : 120, ay = y < h / 2 ? h - 140 : 60;
                return std::pair<float, float>{ax, ay};
            };
            if (m_nPhase == 0)
            {
                const std::vector<SToolbarEntry> entries = EntriesToFind(*world.m_pToolbar, true);
                if (entries.empty())
                    return false;
                // Before any press: the light is out.
                const std::pair<float, float> dark = away(light->m_vPosition[0], light->m_vPosition[1]);
                EXPECT_TRUE(AllBlack(PixelsAt(run, {dark, {w / 2, h / 3}}))) << "the dark level at its start";
                m_dwObject = entries.front().m_wGroup;
                ScreenCentre(run, level->m_pObjects[m_dwObject], m_fX, m_fY);
                run.Press(m_fX, m_fY);
                m_nPhase = 1;
                return false;
            }
            if (light->m_dwState != FLASHLIGHT_LIT || light->m_fLevel < 1.0f)
                return false;
            // Lit at the object: its own colour where nothing covers it, black far from it.
            int32_t top = -1;
            std::vector<bool> shown(level->m_dwObjectCount);
            for (uint32_t i = 0; i < level->m_dwObjectCount; ++i)
                shown[i] = level->m_pObjects[i].m_dwFlags & SCENE_OBJECT_VISIBLE;
            const SSceneObject& o = level->m_pObjects[m_dwObject];
            const uint32_t expected = m_pColours->ColourAt(shown, o.m_vCentre[0], o.m_vCentre[1], &top);
            const std::vector<uint32_t> seen = PixelsAt(run, {{m_fX, m_fY}, away(m_fX, m_fY)});
            EXPECT_EQ(top, int32_t(m_dwObject));
            EXPECT_TRUE(Near(seen[0], expected, 12))
                << "object " << m_dwObject << " in the light: " << Hex(seen[0]) << ", its picture " << Hex(expected);
            EXPECT_TRUE(Near(seen[1], kOpaqueBlack, 2)) << "beyond the light: " << Hex(seen[1]);
            ++m_pRecord->m_nPixelChecks;
            run.Release(m_fX, m_fY);
            m_nPhase = 2;
            return false;
        }
    };
    return {"the flashlight on the first find",
            SLight{levelIndex, std::move(record), std::make_shared<CSceneColours>(uint32_t(levelIndex))}};
}

// The level's lists found to their end under the game's own solve action (a mini-game's rules are played
// by its own chapter); done once the level hands over.
SStep SolvedByTheGame(int32_t level)
{
    return {"level " + std::to_string(level) + " solved by the game", [level](CGameRun& run) {
                CHiddenObjectsWorld& world = run.World();
                if (LeftOrEnded(run, level))
                    return true;
                if (world.m_nCurrentLevel == level && Settled(run) && run.Frame() % 4 == 0)
                    world.SolveCurrentStep();
                return false;
            }};
}

// The end of the game: the outro's popups closed until its menu shows; the record is finished.
SStep EndOfGame(std::shared_ptr<int> blackFrames)
{
    return CheckingBlackFades({"the end of the game",
                               [](CGameRun& run) {
                                   CHiddenObjectsWorld& world = run.World();
                                   const int32_t state = run.ScreenState();
                                   if (state == GAME_STATE_OUTRO_MENU && Settled(run))
                                   {
                                       EXPECT_EQ(world.GameState()->m_Profiles[GAME_MODE_NORMAL][0].m_bFinished, 1);
                                       return true;
                                   }
                                   if ((state == GAME_STATE_END_POPUP || state == GAME_STATE_INGAME_POPUP) &&
                                       Settled(run) && run.Frame() % 3 == 0)
                                       run.Click(944, 688);
                                   return false;
                               }},
                              std::move(blackFrames));
}
} // namespace

SChapter StartWithBlackFade(const std::string& savedGame, std::shared_ptr<int> blackFrames)
{
    SChapter chapter = StartChapter(savedGame);
    chapter.m_Steps.front() = CheckingBlackFades(chapter.m_Steps.front(), std::move(blackFrames));
    return chapter;
}

int32_t DarkLevel()
{
    return StoryLevels().m_nDark;
}

int32_t LastLevel()
{
    return StoryLevels().m_nCount - 1;
}

SChapter DarkChapter(std::shared_ptr<SFindRecord> record)
{
    const int32_t dark = DarkLevel();
    return {"the dark level",
            2000,
            {ToPlaying(dark),
             FlashlightOnFirstFind(dark, record),
             Finds(dark, record, "the finds in the dark", {size_t(-1), false, true}),
             {"the dark level hands over", [dark](CGameRun& run) {
                  EXPECT_EQ(run.World().m_nPendingLevel, dark + 1);
                  return LeftLevel(run, dark);
              }}}};
}

SChapter LastChapter(std::shared_ptr<SFindRecord> record, const std::string& savedGame,
                     std::shared_ptr<int> blackFrames)
{
    const int32_t last = LastLevel();
    return {"the last level",
            2500,
            {ToPlaying(last),
             {"the construct's last level",
              [last](CGameRun& run) {
                  EXPECT_EQ(int32_t(run.World().m_dwLevelCount) - 1, last);
                  return true;
              }},
             Finds(last, record, "the last level's finds"),
             EndOfGame(std::move(blackFrames)),
             SavedGameHolds(savedGame, -1, 1)}};
}

SChapter FinishedGameChapter()
{
    std::vector<SStep> steps = StartAtLevel(LastLevel());
    steps.push_back(SolvedByTheGame(LastLevel()));
    steps.push_back(EndOfGame(std::make_shared<int>(0)));
    // The outro's menu closed; the online scores' question answered back.
    steps.push_back({"back to the main menu", [](CGameRun& run) {
                         const int32_t state = run.ScreenState();
                         if (!Settled(run) || run.Frame() % 3 != 0)
                             return false;
                         float x, y;
                         if (state == GAME_STATE_MAIN_MENU && run.World().m_pMenus->m_nCurrentPage == MENU_PAGE_MAIN)
                             return true;
                         // The online scores' questions answered back.
                         if (state == GAME_STATE_MAIN_MENU && ElementAt(run, 61, &x, &y))
                             run.Click(x, y);
                         else if (state == GAME_STATE_OUTRO_MENU || state == GAME_STATE_END_POPUP || InPopup(run))
                             run.Click(944, 688);
                         return false;
                     }});
    return {"a finished game", 3000, std::move(steps)};
}

} // namespace story

namespace story
{
namespace
{
// From the logos, a button of the mode page (through the main menu's play button) to the level playing,
// then the steps given.
std::vector<SStep> FromModeButton(uint32_t id, const char* name, int32_t level, std::vector<SStep> then)
{
    std::vector<SStep> steps = {ToMainMenu(false), ClickItem(MENU_PAGE_MAIN, 0, "the main menu's play button"),
                                ClickItem(MENU_PAGE_MODES, id, name), ToPlaying(level)};
    for (SStep& step : then)
        steps.push_back(std::move(step));
    return steps;
}

// Where the level's current star stands on screen: the level view's translation and the zoomed place the
// level's record gives.
void StarOnScreen(CGameRun& run, const SLevelStar& star, float& x, float& y)
{
    float t[3];
    run.Infos().m_p3DMath->MatrixGetTranslation(t, run.Infos().m_pGameState->m_matLevelView);
    x = t[0] + run.World().m_fZoom * star.m_vPosition[0];
    y = t[1] + run.World().m_fZoom * star.m_vPosition[1];
}
} // namespace

SChapter TimedStarChapter(std::shared_ptr<STimedRecord> record)
{
    auto state = std::make_shared<int>(0);
    return {"the timed mode's star", 1500,
            FromModeButton(10, "the new timed game button", 0,
                           {{"the star found", [record, state](CGameRun& run) {
                                 CHiddenObjectsWorld& world = run.World();
                                 CLevelHiddenObjects* level = HiddenObjectLevel(run);
                                 if (ClosePopup(run) || run.ScreenState() != GAME_STATE_PLAYING || !level ||
                                     !Settled(run) || !world.m_pTimer)
                                     return false;
                                 if (*state == 0)
                                 {
                                     record->m_dwMode = world.GameState()->m_dwMode;
                                     if (level->m_wCurrentStar >= level->m_Stars.size())
                                         return false;
                                     const SLevelStar& star = level->m_Stars[level->m_wCurrentStar];
                                     // Once it shows and takes a click (it may still be fading in).
                                     if (!(star.m_dwFlags & SCENE_OBJECT_ACTIVE) ||
                                         (star.m_dwFlags & SCENE_OBJECT_WAITING) ||
                                         !((star.m_dwFlags & SCENE_OBJECT_VISIBLE) || star.m_fFade > 0.0f))
                                         return false;
                                     record->m_wStar = level->m_wCurrentStar;
                                     record->m_fRemainingBefore = world.m_pTimer->Remaining();
                                     float x, y;
                                     StarOnScreen(run, star, x, y);
                                     run.Click(x, y);
                                     *state = 1;
                                     return false;
                                 }
                                 const SLevelStar& star = level->m_Stars[record->m_wStar];
                                 if (!(star.m_dwFlags & SCENE_OBJECT_WAITING) && ++*state < 20)
                                     return false;
                                 EXPECT_TRUE(star.m_dwFlags & SCENE_OBJECT_WAITING)
                                     << "star " << record->m_wStar << " found";
                                 record->m_fRemainingAfter = world.m_pTimer->Remaining();
                                 record->m_wNextStar = level->m_wCurrentStar;
                                 record->m_dwSecondsPerStar = world.GameState()->m_dwSecondsPerStar;
                                 return true;
                             }}})};
}

SChapter BonusGameChapter(std::shared_ptr<SBonusRecord> record, const std::string& savedGame)
{
    auto solving = std::make_shared<int32_t>(-1);
    return {"a bonus game",
            3000,
            {ClickItem(MENU_PAGE_MAIN, 0, "the main menu's play button"),
             {"the saved game before",
              [record, savedGame](CGameRun&) {
                  record->m_strBefore = FileBytes(savedGame);
                  return true;
              }},
             ClickItem(MENU_PAGE_MODES, 12, "the bonus games button"),
             {"the more-bonus screen's first game",
              [record](CGameRun& run) {
                  CHiddenObjectsWorld& world = run.World();
                  CMoreBonus* screen = world.m_pMoreBonus;
                  if (run.ScreenState() != GAME_STATE_MORE_BONUS || !screen || !Settled(run))
                      return false;
                  for (uint32_t k = 0; k < screen->GetItemCount(); ++k)
                      if (screen->GetItem(k)->m_bEnabled)
                      {
                          record->m_Offered.push_back(
                              static_cast<const SMoreBonusItem*>(screen->GetItem(k))->m_dwLevel);
                          if (record->m_Offered.size() == 1)
                          {
                              float x = 0, y = 0;
                              EXPECT_TRUE(IconAt(*screen, k, &x, &y));
                              run.Click(x, y);
                          }
                      }
                  return true;
              }},
             {"the bonus level solved",
              [record, solving](CGameRun& run) {
                  CHiddenObjectsWorld& world = run.World();
                  const int32_t state = run.ScreenState();
                  if (*solving < 0)
                  {
                      if (state != GAME_STATE_PLAYING && state != GAME_STATE_TUTORIAL &&
                          state != GAME_STATE_LEVEL_INTRO_POPUP)
                          return false;
                      *solving = world.m_nCurrentLevel;
                      record->m_nPlayed = world.m_nCurrentLevel;
                      record->m_dwMode = world.GameState()->m_dwMode;
                  }
                  // Back in the menus once its last step is done.
                  if (state == GAME_STATE_MAIN_MENU || state == GAME_STATE_MORE_BONUS)
                      return Settled(run);
                  if (world.m_nCurrentLevel == *solving && Settled(run) && run.Frame() % 4 == 0)
                      world.SolveCurrentStep();
                  else if (InPopup(run) && Settled(run) && run.Frame() % 3 == 0)
                      run.Click(944, 688);
                  return false;
              }},
             {"the saved game after", [record, savedGame](CGameRun&) {
                  record->m_strAfter = FileBytes(savedGame);
                  return true;
              }}}};
}

SChapter LanguageChapter(uint32_t language, std::shared_ptr<std::u16string> playText)
{
    return {"a language from the options",
            1500,
            {ToMainMenu(false),
             ClickItem(MENU_PAGE_MAIN, 5, "the options button"),
             ClickItem(MENU_PAGE_OPTIONS, 38, "the language button"),
             ClickItem(MENU_PAGE_LANGUAGES, 62 + language, "the language's button"),
             {"the menus in the language", [language, playText](CGameRun& run) {
                  CHiddenObjectsWorld& world = run.World();
                  if (run.ScreenState() != GAME_STATE_MAIN_MENU || !Settled(run) || !world.m_pStringsManager ||
                      world.m_pStringsManager->m_nLanguage != language)
                      return false;
                  // Index 8 of the game table is the main menu's play text.
                  *playText = world.m_pStringsManager->GetString(8);
                  return true;
              }}}};
}

SChapter QuitWithSavedGame(std::shared_ptr<SFindRecord> record, std::shared_ptr<SQuitRecord> quit, size_t finds)
{
    return {"a quit with a saved game",
            2000,
            {Finds(1, record, "the finds before the quit", {size_t(-1), false, false, finds}),
             {"the in-game menu",
              [record, quit](CGameRun& run) {
                  CLevelHiddenObjects* level = HiddenObjectLevel(run);
                  if (ClosePopup(run) || run.ScreenState() != GAME_STATE_PLAYING || !Settled(run) || !level ||
                      (level->m_pObjects[record->m_Found.back()].m_dwFlags & SCENE_OBJECT_VISIBLE))
                      return false;
                  quit->m_dwStep = level->m_dwCurrentParam;
                  run.Click(30, 645); // the toolbar's pause button
                  return true;
              }},
             ClickItem(MENU_PAGE_INGAME, 13, "the in-game menu's main menu button"),
             ClickItem(MENU_PAGE_MAIN, 7, "the quit button"),
             ClickItem(MENU_PAGE_QUIT, 58, "the quit answered yes"),
             // The game ends the run itself; a game that does not runs out of its frames here.
             {"the program ends", [quit](CGameRun&) {
                  quit->m_bAnswered = true;
                  return false;
              }}}};
}

SChapter ContinueChapter(std::shared_ptr<SFindRecord> record, std::shared_ptr<SQuitRecord> quit)
{
    return {"a new start and a continue", 1500,
            FromModeButton(9, "the continue button", 1,
                           {{"the level as it was left", [record, quit](CGameRun& run) {
                                 CLevelHiddenObjects* level = HiddenObjectLevel(run);
                                 if (!level)
                                     return false;
                                 for (uint32_t found : record->m_Found)
                                     EXPECT_FALSE(level->m_pObjects[found].m_dwFlags & SCENE_OBJECT_VISIBLE)
                                         << "object " << found;
                                 EXPECT_EQ(level->m_dwCurrentParam, quit->m_dwStep);
                                 // The rest of the list is still to find.
                                 for (const SToolbarEntry& e : EntriesToFind(*run.World().m_pToolbar))
                                     quit->m_Left.push_back(e.m_wGroup);
                                 return true;
                             }}})};
}
} // namespace story
