// Saved games on the recording fakes, in a save folder of the test's own: the file's layout against bytes
// written field by field, round trips per mode and player, the head and every field refused or cut short
// leaving the game as it was, hostile indices, the recorded-time rule, the summaries, the old file names,
// writes that fail (by the writer's seam, for real under a file-size limit, and killed at random points), the
// record helpers and play time.
#include "GameFakes.h"
#include "SaveTestSupport.h"

#include "base/AtomicFileTestHooks.h"
#include "engine/core/VectorStream.h"
#include "game/ProfileRecord.h"
#include "game/SaveFolder.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <cmath>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <sys/resource.h>

using namespace game_tests;

namespace
{
// Ticks are compared as raw bits, so 0.0f and -0.0f count as different and a NaN equals itself,
// unlike with ==. The other two members are compared one by one, so any padding behind them plays
// no part.
bool SameTime(const SLevelTime& a, const SLevelTime& b)
{
    return memcmp(&a.m_fTicks, &b.m_fTicks, 4) == 0 && a.m_nMinutes == b.m_nMinutes && a.m_nHours == b.m_nHours;
}

// The fields of the saved-game layout, as a test writes them by hand.
struct SSaveFields
{
    // The defaults describe a file the loader accepts in the world that SetUp builds. A test
    // spoils one member at a time, so a refusal can be put down to that member.
    uint16_t m_wVersion = 79;
    // These must equal what SetUp gives the world: two levels, one close-up, and the two totals it
    // stores in the game state. The 5 is that stored total, not a sum of the objects handed out,
    // which are two for each of four scenes.
    uint32_t m_Counts[4] = {2, 1, 5, 6}; // levels, close-ups, scene objects, level steps
    uint8_t m_Flags[3] = {1, 0, 1};      // started, finished, scores sent
    SLevelTime m_Play = {900.5f, 7, 1};
    SLevelTime m_Best = kNoTime;
    uint8_t m_Clock[3] = {13, 14, 15};
    uint16_t m_wYear = 2024;
    uint8_t m_nMonth = 5, m_nDay = 6, m_bDateSet = 1;
    uint8_t m_Tutorial[8] = {1, 0, 1, 0, 0, 0, 0, 1};
    SLevelTime m_Levels[2] = {{10.0f, 2, 0}, kNoTime};
    // A file that names a current level also needs the current-state part behind its blocks, so
    // this default goes together with Blocks(true).
    int32_t m_nCurrent = 1, m_nPending = -1, m_nPendingParam = -1;
    float m_fSinceMiss = 12.5f;
    uint8_t m_nMisclicks = 2;
    float m_fZoom = 1.25f, m_fCameraX = 3.0f, m_fCameraY = 4.0f;
    int32_t m_nHintText = 5, m_nIntroText = -1, m_nIngameText = 0;

    // The head, the record and the world part; the blocks follow from the scenes' own writers.
    std::vector<uint8_t> Bytes() const
    {
        // The order of these calls is the file layout. The version and the four counts form the
        // head, the flags up to the level times are the record, and the world part begins at
        // m_nCurrent. A summary read takes just the first two.
        SFields f;
        f.U16(m_wVersion);
        for (uint32_t c : m_Counts)
            f.U32(c);
        f.U8(m_Flags[0]).U8(m_Flags[1]).U8(m_Flags[2]).Time(m_Play).Time(m_Best);
        f.U8(m_Clock[0]).U8(m_Clock[1]).U8(m_Clock[2]).U16(m_wYear).U8(m_nMonth).U8(m_nDay).U8(m_bDateSet);
        for (uint8_t t : m_Tutorial)
            f.U8(t);
        // The array stays at two entries even when a test changes m_Counts[0]; such a file differs
        // in its head alone.
        for (const SLevelTime& t : m_Levels)
            f.Time(t);
        f.I32(m_nCurrent).I32(m_nPending).I32(m_nPendingParam).F32(m_fSinceMiss).U8(m_nMisclicks);
        f.F32(m_fZoom).F32(m_fCameraX).F32(m_fCameraY).I32(m_nHintText).I32(m_nIntroText).I32(m_nIngameText);
        return f.m_Bytes;
    }
};

// The fixture puts a small world of fake scenes on a save folder of its own. Tests write files by
// hand from SSaveFields and Blocks, load them through m_World, and compare the bytes of Game
// before and after. A new saved field therefore has to be added to SSaveFields, and to the game
// that PlaySomething sets up if refusals are to be checked for it.
class CProfileTest : public CStateTest
{
  protected:
    void SetUp() override
    {
        // m_World and m_pTimer, used below, belong to the base class, so its set-up has to run
        // first.
        CStateTest::SetUp();
        // A child of the test works in its parent's folder.
        const char* parent = getenv("GRIM_TEST_SAVE_HOME");
        // The variable counts only in a helper process. An ordinary run ignores one left in the
        // environment and stays in its own temporary folder.
        m_strHome = HelperMode() && parent ? parent : m_Home.Host("");
        m_Env.Set("XDG_DATA_HOME", m_strHome.c_str());
        // SavePath and WriteSave spell out the path that follows from these two names, <home>/Vyx
        // Adventure/Grimholt/Grimholt.<name>, so a change here must be made there too.
        m_World.SetResourceMode(0x2422, u"Vyx Adventure", u"Grimholt", u"", 0);
        SSharedInfos* si = m_World.m_pSharedInfos;
        // Two levels of three steps with objects, one close-up.
        m_pLevels[0] = new CFakeLevel(si, 0);
        m_pLevels[1] = new CFakeLevel(si, 1);
        m_pCloseUp = new CFakeCloseUp(si, 0);
        // The casts give the braced list a single element type, which the loop needs to deduce it
        // from three different pointer types. The timer gets objects as well because its state is
        // part of the blocks.
        for (CScene* scene : {static_cast<CScene*>(m_pLevels[0]), static_cast<CScene*>(m_pLevels[1]),
                              static_cast<CScene*>(m_pCloseUp), static_cast<CScene*>(m_pTimer)})
            GiveObjects(*scene, 2);
        // Three steps per level make 0 to 2 the valid step indices, which the index test relies
        // on, and give the total of 6 stored below.
        for (CFakeLevel* level : m_pLevels)
            ASSERT_EQ(level->AllocParams(3), eOK);
        m_World.m_ppLevels = new CLevel* [2] { m_pLevels[0], m_pLevels[1] };
        m_World.m_dwLevelCount = 2;
        m_World.m_ppCloseUps = new CTooltip* [1] { m_pCloseUp };
        m_World.m_dwCloseUpCount = 1;
        SGameState* gs = m_World.GameState();
        // Both totals are set by hand and must match m_Counts in SSaveFields, or the hand-made
        // files would be refused at their head.
        gs->m_dwSceneObjectTotal = 5;
        gs->m_dwLevelParamTotal = 6;
        // Each record needs an array as long as the level count, since loading and
        // ResetRecord(record, 2) write one time per level through this pointer.
        for (auto& mode : gs->m_Profiles)
            for (SProfileData& record : mode)
            {
                record.m_pLevelTimes = new SLevelTime[2]{kNoTime, kNoTime};
                record.m_PlayTime = record.m_BestTime = kNoTime;
            }
        // Tests compare the journal as a whole, so whatever the set-up recorded must not be in it.
        Journal().clear();
    }
    void TearDown() override
    {
        // A failure armed with FailNext but not used up would otherwise strike the first save of a
        // later test.
        atomic_file_test::Reset();
        CStateTest::TearDown();
    }

    // The array is value-initialised by the trailing (), and pointer and count are set together. A
    // previous array is not released, so the scene should not have objects yet.
    static void GiveObjects(CScene& scene, uint32_t count)
    {
        scene.m_pObjects = new SSceneObject[count]();
        scene.m_dwObjectCount = count;
    }
    SGameState& State()
    {
        return *m_World.GameState();
    }
    // The order is mode, then slot, as in LoadProfileFile and SaveProfileFile. SaveProfileSlot
    // takes them the other way round.
    SProfileData& Record(uint32_t mode, uint32_t slot)
    {
        return State().m_Profiles[mode][slot];
    }
    // The host path of a file of the save folder.
    std::string SavePath(const std::string& name) const
    {
        return m_strHome + "/Vyx Adventure/Grimholt/Grimholt." + name;
    }
    // This writes below m_Home, while SavePath goes by m_strHome. The two agree in an ordinary run
    // but not in a helper process, where m_strHome is the parent's folder.
    void WriteSave(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        m_Home.Write("Vyx Adventure/Grimholt/Grimholt." + name, bytes);
    }
    // The blocks as the game's components write them.
    std::vector<uint8_t> Blocks(bool withCurrent)
    {
        // The order of the writers is part of the format: timer, close-up, levels, then the
        // current-state parts. It has to follow SaveProfile, because the hand-made file is
        // compared with the game's own output byte by byte.
        CVectorStream blocks;
        m_pTimer->SaveState(&blocks);
        m_pCloseUp->SaveState(&blocks);
        m_pLevels[0]->SaveState(&blocks);
        m_pLevels[1]->SaveState(&blocks);
        // A file whose current level is -1 has no such part. The level's half always comes from
        // level 1, also for files that name level 0; that works because both fake levels are set
        // up alike.
        if (withCurrent)
        {
            m_pLevels[1]->SaveCurrentState(&blocks);
            m_pCloseUp->SaveCurrentState(&blocks);
        }
        return blocks.m_Bytes;
    }
    // The whole game as SaveProfile writes it with record [mode][slot]: what "as it was" compares.
    std::vector<uint8_t> Game(uint32_t mode = 0, uint32_t slot = 0)
    {
        // Two equal results mean that nothing a save holds has changed, for this one record.
        // Members that are not saved, such as the display text, need a check of their own. EXPECT
        // is used because ASSERT cannot stand in a function that returns a value.
        CVectorStream stream;
        EXPECT_EQ(m_World.SaveProfile(&stream, Record(mode, slot)), eOK);
        return stream.m_Bytes;
    }
    // A game in play, different from every file the tests write.
    void PlaySomething()
    {
        // The values differ from those of SSaveFields, for example zoom 2.0 against 1.25 and level
        // 0 against 1, so a load that was refused halfway would show in Game. They also stay
        // within the loader's ranges, so the game can be saved and read back. The record is that
        // of normal mode, slot 1, which the callers must use too.
        m_World.m_nCurrentLevel = 0;
        m_World.m_nPendingLevel = 1;
        m_World.m_nPendingParam = 2;
        m_World.m_fZoom = 2.0f;
        m_World.m_vCamera[0] = -7.0f;
        m_World.m_nMisclickCount = 3;
        m_pLevels[0]->m_pObjects[1].m_dwFlags = 0x13;
        m_pTimer->m_pObjects[0].m_fFade = 0.25f;
        SProfileData& record = Record(0, 1);
        record.m_bStarted = 1;
        record.m_PlayTime = {100.0f, 1, 0};
        record.m_pLevelTimes[1] = {5.0f, 0, 0};
        record.m_TutorialDone[3] = 1;
    }

    CTempFolder m_Home;
    std::string m_strHome;
    CScopedEnv m_Env;
    CFakeLevel* m_pLevels[2] = {};
    CFakeCloseUp* m_pCloseUp = nullptr;
};

// A game file by hand, and the state the game has after reading it.
TEST_F(CProfileTest, AHandMadeSavedGameReadsAsItsLayoutSays)
{
    // The blocks of a game whose level 1 and close-up objects have these flags and fades.
    m_pLevels[1]->m_pObjects[0] = {};
    m_pLevels[1]->m_pObjects[0].m_dwFlags = SCENE_OBJECT_VISIBLE | SCENE_OBJECT_ACTIVE;
    m_pLevels[1]->m_pObjects[1].m_fFade = 0.5f;
    m_pCloseUp->m_pObjects[1].m_dwFlags = SCENE_OBJECT_WAITING;
    const std::vector<uint8_t> blocks = Blocks(true);
    // The blocks already hold the values set above. Putting the live objects back to zero means
    // that the checks further down can pass only if the load restored them.
    m_pLevels[1]->m_pObjects[0].m_dwFlags = 0;
    m_pLevels[1]->m_pObjects[1].m_fFade = 0.0f;
    m_pCloseUp->m_pObjects[1].m_dwFlags = 0;
    const SSaveFields fields;
    WriteSave("v2.profile_normal_full_1.sav", SFields().Append(fields.Bytes()).Append(blocks).m_Bytes);

    // The last argument asks for the whole game with 1 and for the record alone with 0.
    ASSERT_EQ(m_World.LoadProfileFile(GAME_MODE_NORMAL, 1, 1), eOK);
    const SProfileData& r = Record(0, 1);
    EXPECT_EQ(r.m_bStarted, 1);
    EXPECT_EQ(r.m_bFinished, 0);
    EXPECT_EQ(r.m_bScoresSent, 1);
    EXPECT_TRUE(SameTime(r.m_PlayTime, {900.5f, 7, 1}));
    EXPECT_TRUE(IsNoTime(r.m_BestTime));
    EXPECT_EQ(r.m_nHour, 13);
    EXPECT_EQ(r.m_nMinute, 14);
    EXPECT_EQ(r.m_nSecond, 15);
    EXPECT_EQ(r.m_wYear, 2024);
    EXPECT_EQ(r.m_nMonth, 5);
    EXPECT_EQ(r.m_nDay, 6);
    EXPECT_EQ(r.m_bDateSet, 1);
    EXPECT_EQ(std::vector<uint8_t>(r.m_TutorialDone, r.m_TutorialDone + 8),
              (std::vector<uint8_t>{1, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(SameTime(r.m_pLevelTimes[0], {10.0f, 2, 0}));
    EXPECT_TRUE(IsNoTime(r.m_pLevelTimes[1]));
    EXPECT_EQ(m_World.m_nCurrentLevel, 1);
    EXPECT_EQ(m_World.m_nPendingLevel, -1);
    EXPECT_EQ(m_World.m_nPendingParam, -1);
    EXPECT_EQ(m_World.m_fTimeSinceMiss, 12.5f);
    EXPECT_EQ(m_World.m_nMisclickCount, 2);
    EXPECT_EQ(m_World.m_fZoom, 1.25f);
    EXPECT_EQ(m_World.m_vCamera[0], 3.0f);
    EXPECT_EQ(m_World.m_vCamera[1], 4.0f);
    EXPECT_EQ(m_World.m_nHintTextIndex, 5);
    EXPECT_EQ(m_World.m_pIntroPopup->GetStringIndex(), -1);
    EXPECT_EQ(m_World.m_pIngamePopup->GetStringIndex(), 0);
    EXPECT_EQ(m_pLevels[1]->m_pObjects[0].m_dwFlags, SCENE_OBJECT_VISIBLE | SCENE_OBJECT_ACTIVE);
    EXPECT_EQ(m_pLevels[1]->m_pObjects[1].m_fFade, 0.5f);
    EXPECT_EQ(m_pCloseUp->m_pObjects[1].m_dwFlags, SCENE_OBJECT_WAITING);
    // The game as it stood is kept first, to be put back if the file were refused.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"hint Save", "toolbar Save", "hint Restore", "toolbar Restore"}));

    // And the game writes the same bytes back.
    EXPECT_EQ(m_World.SaveProfileFile(GAME_MODE_NORMAL, 1), eOK);
    // The temporary behind data() lives until the end of the full expression, so the string is
    // built from valid memory. The second call of Bytes returns an equal vector, which supplies
    // the length.
    EXPECT_EQ(HostFileText(SavePath("v2.profile_normal_full_1.sav")),
              std::string(reinterpret_cast<const char*>(fields.Bytes().data()), fields.Bytes().size()) +
                  std::string(blocks.begin(), blocks.end()));
}

TEST_F(CProfileTest, EveryModeAndPlayerRoundTripsWithNoTimeValues)
{
    for (uint32_t mode : {GAME_MODE_NORMAL, GAME_MODE_TIMED})
        for (uint32_t slot = 0; slot < kPlayerSlots; ++slot)
        {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(slot));
            SProfileData& record = Record(mode, slot);
            record.m_bStarted = 1;
            record.m_bFinished = static_cast<uint8_t>(slot & 1);
            // The ticks tell the files apart, so reading the wrong one would show: timed mode with
            // slot 2 gives 102, normal mode with slot 2 gives 2. They stay below the loader's
            // limit of 1800.
            record.m_PlayTime = {static_cast<float>(100 * mode + slot), static_cast<uint8_t>(slot), 3};
            record.m_BestTime = kNoTime;
            record.m_pLevelTimes[0] = kNoTime;
            record.m_pLevelTimes[1] = {1.5f, static_cast<uint8_t>(mode), 0};
            record.m_TutorialDone[slot] = 1;
            record.m_wYear = static_cast<uint16_t>(2000 + slot);
            m_World.m_nCurrentLevel = static_cast<int32_t>(slot % 2);
            m_World.m_fZoom = static_cast<float>(slot) + 0.5f;
            m_pLevels[1]->m_pObjects[0].m_dwFlags = 0x100 + slot;
            const std::vector<uint8_t> saved = Game(mode, slot);
            // Here the slot comes first and the mode second, unlike in the calls around it.
            ASSERT_EQ(m_World.SaveProfileSlot(slot, mode), eOK);
            EXPECT_TRUE(std::filesystem::exists(SavePath("v2.profile_" + std::string(mode ? "timed" : "normal") +
                                                         "_full_" + std::to_string(slot) + ".sav")));

            SProfileData before = record;
            // The game is wiped with values the save does not hold, such as zoom -1 and level -1.
            // Without this, a load that did nothing would still compare equal to the saved bytes.
            ResetRecord(record, 2);
            memset(record.m_TutorialDone, 0, 8);
            record.m_wYear = 0;
            m_World.m_nCurrentLevel = -1;
            m_World.m_fZoom = -1.0f;
            m_pLevels[1]->m_pObjects[0].m_dwFlags = 0;
            ASSERT_EQ(m_World.LoadProfileFile(mode, slot, 1), eOK);
            EXPECT_EQ(Game(mode, slot), saved);
            EXPECT_TRUE(SameTime(record.m_BestTime, before.m_BestTime));
            EXPECT_TRUE(IsNoTime(record.m_pLevelTimes[0]));
        }
    // The bonus mode is never written.
    EXPECT_EQ(m_World.SaveProfileSlot(0, GAME_MODE_BONUS), eOK);
    // The call above answers eOK although it leaves no file, so success from SaveProfileSlot does
    // not prove that one exists.
    EXPECT_FALSE(std::filesystem::exists(SavePath("v2.profile_bonus_full_0.sav")));
}

TEST_F(CProfileTest, AHeadThatDiffersIsRefusedWithItsLine)
{
    // Each case changes one value of the head and leaves the rest right, so the logged line must
    // come from that one check. The log says tooltips for close-ups, element for scene objects and
    // param for level steps.
    const struct
    {
        const char* m_szName;
        void (*m_pfChange)(SSaveFields&);
        const char* m_szLine; // without "# " and the line feed
    } cases[] = {
        {"version 78", [](SSaveFields& f) { f.m_wVersion = 78; },
         "CHiddenObjectsWorld::LoadProfile failed! SAVE profile files version has changed !!!"},
        {"levels", [](SSaveFields& f) { f.m_Counts[0] = 3; },
         "CHiddenObjectsWorld::LoadProfile failed! SAVE profile levels count has changed !!!"},
        {"close-ups", [](SSaveFields& f) { f.m_Counts[1] = 0; },
         "CHiddenObjectsWorld::LoadProfile failed! SAVE profile tooltips count has changed !!!"},
        {"objects", [](SSaveFields& f) { f.m_Counts[2] = 6; },
         "CHiddenObjectsWorld::LoadProfile failed! SAVE profile element count has changed !!!"},
        {"steps", [](SSaveFields& f) { f.m_Counts[3] = 5; },
         "CHiddenObjectsWorld::LoadProfile failed! SAVE profile param count has changed !!!"},
    };
    const std::vector<uint8_t> blocks = Blocks(true);
    // The head is checked for a summary as well as for a full read, and with the same message.
    for (const auto& c : cases)
        for (uint8_t full : {0, 1})
        {
            SCOPED_TRACE(std::string(c.m_szName) + (full ? " full" : " summary"));
            SSaveFields fields;
            c.m_pfChange(fields);
            WriteSave("v2.profile_timed_full_2.sav", SFields().Append(fields.Bytes()).Append(blocks).m_Bytes);
            // Without this, a line logged by an earlier pass could satisfy the check below.
            LogLines().clear();
            const std::vector<uint8_t> before = Game(1, 2);
            EXPECT_EQ(m_World.LoadProfileFile(GAME_MODE_TIMED, 2, full), eFAILED);
            EXPECT_TRUE(Logged(c.m_szLine));
            EXPECT_EQ(Game(1, 2), before);
            EXPECT_EQ(Record(1, 2).m_bStarted, 0) << "the summary stays empty";
        }
}

TEST_F(CProfileTest, ACutFileLeavesTheGameAsItWas)
{
    // The blocks are taken before PlaySomething changes the objects, so file and running game
    // differ in the scenes too.
    const std::vector<uint8_t> file = SFields().Append(SSaveFields().Bytes()).Append(Blocks(true)).m_Bytes;
    PlaySomething();
    const std::vector<uint8_t> before = Game(0, 1);
    // The cuts run from an empty file to one byte short of the whole. The late ones matter most:
    // by then the record, the world part and some of the blocks can be read, so the loader has to
    // put back what it has already replaced.
    for (size_t length = 0; length < file.size(); ++length)
    {
        WriteSave("v2.profile_normal_full_1.sav", std::vector<uint8_t>(file.begin(), file.begin() + length));
        ASSERT_EQ(m_World.LoadProfileFile(GAME_MODE_NORMAL, 1, 1), eFAILED) << length;
        ASSERT_EQ(Game(0, 1), before) << "cut after " << length << " bytes";
    }
    // The uncut file loads, which shows that the refusals came from the missing bytes and not from
    // the contents.
    WriteSave("v2.profile_normal_full_1.sav", file);
    EXPECT_EQ(m_World.LoadProfileFile(GAME_MODE_NORMAL, 1, 1), eOK);
}

TEST_F(CProfileTest, IndicesThatNameNothingOfTheGameAreRefused)
{
    // The table sets the limits for two levels of three steps. Current and pending level may be
    // -1, 0 or 1, and the step -1 or 0 to 2. A step other than -1 also needs a level to belong to:
    // 1, -1, 2 is accepted because level 1 is current, while -1, -1, 0 names a step of no level
    // and is refused.
    const struct
    {
        int32_t m_nCurrent, m_nPending, m_nParam;
        bool m_bAccepted;
    } cases[] = {
        {1, -1, -1, true},          {-1, -1, -1, true},  {0, 1, 2, true},   {1, -1, 2, true},
        {2, -1, -1, false},         {-2, -1, -1, false}, {0, 2, -1, false}, {0, -5, -1, false},
        {1, -1, 3, false},          {-1, -1, 0, false},  {0, 1, -2, false}, {0, 1, 3, false},
        {INT32_MIN, -1, -1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.m_nCurrent) + " " + std::to_string(c.m_nPending) + " " +
                     std::to_string(c.m_nParam));
        SSaveFields fields;
        fields.m_nCurrent = c.m_nCurrent;
        fields.m_nPending = c.m_nPending;
        fields.m_nPendingParam = c.m_nParam;
        WriteSave("v2.profile_normal_full_0.sav",
                  SFields().Append(fields.Bytes()).Append(Blocks(c.m_nCurrent >= 0)).m_Bytes);
        // An accepted case leaves its levels and popup text in the world. Each case starts again
        // from the same state, so that the comparison after a refusal does not depend on the case
        // before it.
        m_World.m_nCurrentLevel = -1;
        m_World.m_nPendingLevel = m_World.m_nPendingParam = -1;
        m_World.m_pIngamePopup->Reset(); // the popups are reset by any read
        const std::vector<uint8_t> before = Game();
        EXPECT_EQ(m_World.LoadProfileFile(GAME_MODE_NORMAL, 0, 1), c.m_bAccepted ? eOK : eFAILED);
        if (!c.m_bAccepted)
        {
            EXPECT_EQ(Game(), before);
        }
    }
}

TEST_F(CProfileTest, RecordedTimesOutsideTheirRangeAreRefused)
{
    // A NaN is neither below 0 nor at least 1800, so a check that looks for values outside the
    // range would let it through. The loader has to ask whether the value is inside.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Ticks must be at least 0 and below 1800, and minutes below 60, while hours may go up to 255.
    // The value for no time is accepted only as a whole: its ticks with other minutes or hours are
    // refused, and so are 255 minutes and 255 hours with 0 ticks.
    const struct
    {
        SLevelTime m_Time;
        bool m_bAccepted;
    } cases[] = {
        {{0.0f, 0, 0}, true},          {{1799.9f, 59, 255}, true}, {kNoTime, true},
        {{1800.0f, 0, 0}, false},      {{-0.5f, 0, 0}, false},     {{nan, 0, 0}, false},
        {{inf, 0, 0}, false},          {{0.0f, 60, 0}, false},     {{kNoTimeTicks, 255, 254}, false},
        {{kNoTimeTicks, 3, 0}, false}, {{0.0f, 255, 255}, false},
    };
    for (const auto& c : cases)
        for (int field = 0; field < 3; ++field) // play, best, a level's
        {
            SCOPED_TRACE(std::to_string(c.m_Time.m_fTicks) + " " + std::to_string(c.m_Time.m_nMinutes) + " " +
                         std::to_string(c.m_Time.m_nHours) + " field " + std::to_string(field));
            SSaveFields fields;
            (field == 0 ? fields.m_Play : field == 1 ? fields.m_Best : fields.m_Levels[1]) = c.m_Time;
            WriteSave("v2.profile_normal_full_0.sav", SFields().Append(fields.Bytes()).Append(Blocks(true)).m_Bytes);
            // The file says started, so after this reset m_bStarted tells whether the record was
            // taken from the file. A refused time must keep out the whole record, not just the bad
            // field.
            ResetRecord(Record(0, 0), 2);
            EXPECT_EQ(m_World.LoadProfileFile(GAME_MODE_NORMAL, 0, 0), c.m_bAccepted ? eOK : eFAILED);
            EXPECT_EQ(Record(0, 0).m_bStarted, c.m_bAccepted ? 1 : 0);
        }
}

TEST_F(CProfileTest, TheSummaryTakesTheRecordOnly)
{
    SSaveFields fields;
    fields.m_nCurrent = 0;
    WriteSave("v2.profile_timed_full_0.sav", SFields().Append(fields.Bytes()).Append(Blocks(true)).m_Bytes);
    WStrCopy(Record(1, 0).m_szDisplay, u"(01:02:03)");
    ASSERT_EQ(m_World.LoadProfileFile(GAME_MODE_TIMED, 0, 0), eOK);
    EXPECT_EQ(Record(1, 0).m_bStarted, 1);
    EXPECT_TRUE(SameTime(Record(1, 0).m_pLevelTimes[0], {10.0f, 2, 0}));
    EXPECT_EQ(Utf16ToUtf8(Record(1, 0).m_szDisplay), "(01:02:03)") << "the display text is not saved";
    EXPECT_EQ(m_World.m_nCurrentLevel, -1);
    // The hint and toolbar are saved and restored only around a full read. A summary leaves them
    // alone, so listing saved games does not disturb the one being played.
    EXPECT_TRUE(Journal().empty());

    // A record not started, read in full, stops before the world part too.
    fields.m_Flags[0] = 0;
    // This file has no blocks at all. For a started game that would be a cut file, so eOK shows
    // that a full read of a record not started never asks for them.
    WriteSave("v2.profile_timed_full_0.sav", SFields().Append(fields.Bytes()).m_Bytes);
    EXPECT_EQ(m_World.LoadProfileFile(GAME_MODE_TIMED, 0, 1), eOK);
    EXPECT_EQ(m_World.m_nCurrentLevel, -1);
    EXPECT_EQ(Record(1, 0).m_bStarted, 0);
}

TEST_F(CProfileTest, AnOldNameMovesToTheNewOneButNeverOverIt)
{
    SSaveFields fields;
    WriteSave("profile_normal_full_0.sav", SFields().Append(fields.Bytes()).Append(Blocks(true)).m_Bytes);
    ASSERT_EQ(m_World.LoadProfileFile(GAME_MODE_NORMAL, 0, 1), eOK);
    EXPECT_FALSE(std::filesystem::exists(SavePath("profile_normal_full_0.sav")));
    EXPECT_TRUE(std::filesystem::exists(SavePath("v2.profile_normal_full_0.sav")));
    EXPECT_EQ(m_World.m_nCurrentLevel, 1);

    // A newer file stays; the old one is left where it is.
    fields.m_nCurrent = 0;
    // The file names level 0 but lacks the current-state part that goes with it. If the loader
    // took it instead of the newer file, it would come up short of bytes and the load would fail.
    const std::vector<uint8_t> older = SFields().Append(fields.Bytes()).Append(Blocks(false)).m_Bytes;
    WriteSave("profile_normal_full_0.sav", older);
    const std::string newer = HostFileText(SavePath("v2.profile_normal_full_0.sav"));
    ASSERT_EQ(m_World.LoadProfileFile(GAME_MODE_NORMAL, 0, 1), eOK);
    EXPECT_EQ(m_World.m_nCurrentLevel, 1);
    EXPECT_EQ(HostFileText(SavePath("v2.profile_normal_full_0.sav")), newer);
    EXPECT_EQ(HostFileText(SavePath("profile_normal_full_0.sav")), std::string(older.begin(), older.end()));

    // Writers never move: an old file of a name not yet written stays.
    WriteSave("profile_timed_full_0.sav", older);
    EXPECT_EQ(m_World.SaveProfileFile(GAME_MODE_TIMED, 0), eOK);
    EXPECT_TRUE(std::filesystem::exists(SavePath("profile_timed_full_0.sav")));
}

TEST_F(CProfileTest, TheSaveFolderRefusesAPathThatDoesNotFit)
{
    // A single name of 240 letters is still below the usual Linux limit of 255, so the folder can
    // be created. It is the full path that becomes too long for Build.
    const std::string deep = m_Home.Host("") + "/" + std::string(240, 'd');
    std::filesystem::create_directories(deep);
    m_Env.Set("XDG_DATA_HOME", deep.c_str());
    // The text put here makes the check for an empty path meaningful: Build must clear the buffer
    // when it fails, not leave an earlier path for a caller to use.
    WStrCopy(m_World.m_pSharedInfos->m_szScratchPath, u"something");
    EXPECT_EQ(SaveFolder::Build(m_World.m_pSharedInfos, u"Grimholt", u"options.sav", 0), eFAILED);
    EXPECT_EQ(m_World.m_pSharedInfos->m_szScratchPath[0], 0);
    EXPECT_EQ(m_World.SaveProfileFile(GAME_MODE_NORMAL, 0), eFAILED);

    // A file where the folder should be: no path either.
    m_Env.Set("XDG_DATA_HOME", m_Home.Host("").c_str());
    m_Home.Write("Vyx Adventure", std::string("a file"));
    EXPECT_EQ(SaveFolder::Build(m_World.m_pSharedInfos, u"Grimholt", u"options.sav", 1), eFAILED);
    EXPECT_EQ(m_World.m_pSharedInfos->m_szScratchPath[0], 0);
}

TEST_F(CProfileTest, AFailedWriteKeepsTheOldSaveAndSaysSo)
{
    using atomic_file_test::EStep;
    PlaySomething();
    ASSERT_EQ(m_World.SaveProfileFile(GAME_MODE_NORMAL, 1), eOK);
    const std::string old = HostFileText(SavePath("v2.profile_normal_full_1.sav"));
    // The game now differs from the saved one, so a write that went through despite the armed
    // failure would change the file.
    Record(0, 1).m_PlayTime = {5.0f, 9, 9};
    // The steps are those of replacing a file atomically. The new bytes take over the name at the
    // rename, so a failure there or earlier must leave the old contents. FailNext arms a single
    // failure and is therefore called again for each step.
    for (EStep step : {EStep::Create, EStep::Write, EStep::Sync, EStep::Rename})
    {
        atomic_file_test::FailNext(step, EIO);
        EXPECT_EQ(m_World.SaveProfileFile(GAME_MODE_NORMAL, 1), eFAILED) << static_cast<int>(step);
        EXPECT_EQ(HostFileText(SavePath("v2.profile_normal_full_1.sav")), old);
    }
    // A block writer that fails leaves no half file either.
    delete m_World.m_pHint;
    m_World.m_pHint = nullptr;
    EXPECT_EQ(m_World.SaveProfileFile(GAME_MODE_NORMAL, 1), eFAILED);
    EXPECT_EQ(HostFileText(SavePath("v2.profile_normal_full_1.sav")), old);
    // Both the world's pointer and the test's own are set to the new hint, so the tear-down finds
    // a live object through either.
    m_World.m_pHint = m_pHint = new CFakeHint(m_World.m_pSharedInfos);
}

// A real write failure: the child may write no more than a few bytes (its file-size limit, with SIGXFSZ
// ignored so the write fails with EFBIG), as a full disk would; a read-only folder would not stop root.
TEST_F(CProfileTest, AWriteBeyondTheFileSizeLimitKeepsTheOldSave)
{
    // The child runs this same test body in a new process and takes this branch; SetUp has already
    // pointed it at the parent's folder. The limit belongs in a child because a lowered hard limit
    // cannot be raised again without privileges.
    if (HelperMode())
    {
        PlaySomething();
        Record(0, 1).m_PlayTime = {5.0f, 9, 9};
        // The signal must be ignored before the write, since its default action ends the process
        // and the child would then report nothing.
        signal(SIGXFSZ, SIG_IGN);
        // The version and the four counts alone take 2 + 4 * 4 = 18 bytes, so 16 stops the save
        // inside its head.
        const rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        HelperReport(m_World.SaveProfileFile(GAME_MODE_NORMAL, 1) == eFAILED ? "refused" : "written");
        return;
    }
    PlaySomething();
    ASSERT_EQ(m_World.SaveProfileFile(GAME_MODE_NORMAL, 1), eOK);
    const std::string old = HostFileText(SavePath("v2.profile_normal_full_1.sav"));
    // The first argument names the test the child is to run, so it has to be changed together with
    // the test's name.
    CHelperProcess child("CProfileTest.AWriteBeyondTheFileSizeLimitKeepsTheOldSave", "limited", {},
                         {{"GRIM_TEST_SAVE_HOME", m_strHome}});
    EXPECT_EQ(child.ReadLine(), "refused");
    // Waiting first makes sure the child is done with the folder before the file is compared.
    child.Wait();
    EXPECT_EQ(HostFileText(SavePath("v2.profile_normal_full_1.sav")), old);
}

// A child saves two different games over and over and is killed at random moments: the save is always one of
// the two, whole.
TEST_F(CProfileTest, AKilledSaveNeverLeavesAMissingOrBrokenFile)
{
    // The two games differ in two places, the play time in the record near the start of the file
    // and an object's flags in the blocks further on. A file mixed from both saves would therefore
    // equal neither.
    const auto game = [this](int which) {
        PlaySomething();
        Record(0, 1).m_PlayTime = {static_cast<float>(which), 0, 0};
        m_pLevels[1]->m_pObjects[0].m_dwFlags = static_cast<uint32_t>(which);
    };
    if (HelperMode())
    {
        // The report comes before the first save, so the parent's random delay starts when the
        // loop is about to run and not while the process is still starting up.
        HelperReport("saving");
        // The loop has no end of its own; the parent's Kill stops it, and the code below it runs
        // only in the parent.
        for (int i = 0;; ++i)
        {
            game(i & 1);
            m_World.SaveProfileFile(GAME_MODE_NORMAL, 1);
        }
    }
    game(0);
    const std::vector<uint8_t> first = Game(0, 1);
    game(1);
    const std::vector<uint8_t> second = Game(0, 1);
    // A whole save must exist before the first child starts, because a child may be killed before
    // it has finished any. The file then still holds the second game.
    ASSERT_EQ(m_World.SaveProfileFile(GAME_MODE_NORMAL, 1), eOK);
    // The fixed seed repeats the same delays in each run of the test. Where in a save the kill
    // lands still depends on the system's timing.
    std::mt19937 random(20260101);
    for (int run = 0; run < 25; ++run)
    {
        CHelperProcess child("CProfileTest.AKilledSaveNeverLeavesAMissingOrBrokenFile", "saving", {},
                             {{"GRIM_TEST_SAVE_HOME", m_strHome}});
        ASSERT_EQ(child.ReadLine(), "saving");
        // The delay is in microseconds, so a child gets up to 20 ms of saving.
        usleep(std::uniform_int_distribution<int>(0, 20000)(random));
        child.Kill();
        const std::string bytes = HostFileText(SavePath("v2.profile_normal_full_1.sav"));
        const std::vector<uint8_t> found(bytes.begin(), bytes.end());
        // Comparing inside ASSERT_TRUE keeps a failure message short, with the run and the size
        // instead of two whole files. The runs share one folder, so each also shows that what an
        // earlier killed child left behind does not harm later saves.
        ASSERT_TRUE(found == first || found == second) << "run " << run << ": " << found.size() << " bytes";
        ASSERT_EQ(m_World.LoadProfileFile(GAME_MODE_NORMAL, 1, 1), eOK);
    }
}

TEST_F(CProfileTest, ResetEmptiesTheFileAndTheRecord)
{
    PlaySomething();
    // These two are set to show what a reset leaves alone: the play time, level times and tutorial
    // flags go, while the best time and the date flag stay. The second player's name below does
    // the same for the other slots.
    Record(0, 1).m_BestTime = {3.0f, 2, 1};
    Record(0, 1).m_bDateSet = 1;
    WStrCopy(State().m_szPlayerNames[1], u"Ada");
    WStrCopy(State().m_szPlayerNames[2], u"Bea");
    ASSERT_EQ(m_World.SaveProfileFile(GAME_MODE_NORMAL, 1), eOK);
    m_World.ResetProfileFile(GAME_MODE_NORMAL, 1, 1);
    EXPECT_EQ(HostFileText(SavePath("v2.profile_normal_full_1.sav")), "");
    const SProfileData& r = Record(0, 1);
    EXPECT_EQ(r.m_bStarted, 0);
    EXPECT_TRUE(IsNoTime(r.m_PlayTime));
    EXPECT_TRUE(IsNoTime(r.m_pLevelTimes[1]));
    EXPECT_EQ(r.m_TutorialDone[3], 0);
    EXPECT_TRUE(SameTime(r.m_BestTime, {3.0f, 2, 1})) << "the best time stays";
    EXPECT_EQ(r.m_bDateSet, 1);
    EXPECT_EQ(State().m_szPlayerNames[1][0], 0);
    EXPECT_EQ(Utf16ToUtf8(State().m_szPlayerNames[2]), "Bea");
    EXPECT_EQ(m_World.LoadProfileFile(GAME_MODE_NORMAL, 1, 0), eFAILED) << "an empty file is no saved game";
}

// ---- Play time and the record helpers ----

TEST(ProfileRecord, PlayTimeCarriesIntoMinutesAndHours)
{
    // A minute holds 1800 ticks: 1799 + 2 gives 1801, which becomes 1 minute and 1 tick. A carry
    // can run on into the hours, as 59 minutes plus 1800 ticks gives 1 hour. No time counts as 0,
    // and a delta that is zero, negative or NaN changes nothing. The last case adds 108000 ticks,
    // or 60 minutes, in one call.
    const struct
    {
        SLevelTime m_Start;
        double m_dDelta;
        SLevelTime m_End;
    } cases[] = {
        {{1799.0f, 0, 0}, 2.0, {1.0f, 1, 0}},       {{0.0f, 59, 0}, 1800.0, {0.0f, 0, 1}},
        {{1799.0f, 59, 2}, 1.0, {0.0f, 0, 3}},      {kNoTime, 1.0, {1.0f, 0, 0}},
        {{5.0f, 1, 0}, 0.0, {5.0f, 1, 0}},          {{5.0f, 1, 0}, -3.0, {5.0f, 1, 0}},
        {{5.0f, 1, 0}, std::nan(""), {5.0f, 1, 0}}, {{0.0f, 0, 0}, 3600.0 * 30, {0.0f, 0, 1}},
    };
    for (const auto& c : cases)
    {
        SLevelTime time = c.m_Start;
        AddPlayTime(time, c.m_dDelta);
        EXPECT_TRUE(SameTime(time, c.m_End)) << c.m_Start.m_fTicks << " + " << c.m_dDelta << " gives " << time.m_fTicks
                                             << " " << int(time.m_nMinutes) << " " << int(time.m_nHours);
    }
    // A time no saved game can hold carries at most once per 1800 ticks of the delta: no endless loop.
    SLevelTime huge = {3.0e38f, 0, 0};
    // At this size a float does not change when 1800 is taken away, so a loop that subtracts until
    // the ticks are below 1800 would never finish. Bounded by the delta of 1, it carries once.
    AddPlayTime(huge, 1.0);
    EXPECT_EQ(huge.m_nMinutes, 1);
}

TEST(ProfileRecord, BestTimeKeepsTheBetterAndATieReplacesIt)
{
    // Hours weigh more than minutes, and minutes more than ticks: 1 hour 2 minutes is worse than 1
    // hour 1 minute with 1700 ticks, and 1 hour is worse than 59 minutes. A tie answers eOK like
    // an improvement, so a caller cannot take eOK to mean strictly better.
    const struct
    {
        SLevelTime m_Best, m_Play;
        RESULT m_Result;
    } cases[] = {
        {{100.0f, 2, 1}, {100.0f, 2, 1}, eOK},    {kNoTime, {1.0f, 0, 0}, eOK},
        {{100.0f, 2, 1}, {99.0f, 2, 1}, eOK},     {{100.0f, 2, 1}, {101.0f, 2, 1}, eFAILED},
        {{1700.0f, 1, 1}, {0.0f, 2, 1}, eFAILED}, {{0.0f, 59, 0}, {0.0f, 0, 1}, eFAILED},
    };
    for (const auto& c : cases)
    {
        SProfileData record{};
        record.m_BestTime = c.m_Best;
        record.m_PlayTime = c.m_Play;
        EXPECT_EQ(UpdateBestTime(record), c.m_Result);
        EXPECT_TRUE(SameTime(record.m_BestTime, c.m_Result == eOK ? c.m_Play : c.m_Best));
    }
}

TEST(ProfileRecord, HelpersResetStampAndCopy)
{
    // The record borrows this local array, so the test can look at the level times directly and
    // has nothing to free.
    SLevelTime times[2] = {{1.0f, 2, 3}, {4.0f, 5, 6}};
    SProfileData record{};
    record.m_pLevelTimes = times;
    record.m_bStarted = record.m_bFinished = record.m_bScoresSent = 1;
    record.m_BestTime = {7.0f, 8, 9};
    record.m_wYear = 1999;
    WStrCopy(record.m_szDisplay, u"(00:00:01)");
    ResetRecord(record, 2);
    EXPECT_EQ(record.m_bStarted + record.m_bFinished + record.m_bScoresSent, 0);
    EXPECT_TRUE(IsNoTime(record.m_PlayTime) && IsNoTime(times[0]) && IsNoTime(times[1]));
    EXPECT_TRUE(SameTime(record.m_BestTime, {7.0f, 8, 9}));
    EXPECT_EQ(record.m_wYear, 1999);
    EXPECT_EQ(record.m_szDisplay[0], 0);

    const time_t before = time(nullptr);
    DateStamp(record);
    tm local{};
    localtime_r(&before, &local);
    // The date is in local time. The C library counts years from 1900 and months from 0, so a
    // tm_year of 124 and a tm_mon of 4 stand for May 2024.
    EXPECT_EQ(record.m_wYear, local.tm_year + 1900);
    EXPECT_EQ(record.m_nMonth, local.tm_mon + 1);
    EXPECT_EQ(record.m_nDay, local.tm_mday);
    EXPECT_EQ(record.m_bDateSet, 1);

    SLevelTime otherTimes[2] = {{11.0f, 1, 0}, {12.0f, 1, 0}};
    SProfileData other{};
    other.m_pLevelTimes = otherTimes;
    other.m_PlayTime = {13.0f, 1, 0};
    other.m_bStarted = 1;
    CopyRecordTimes(record, other, 2);
    EXPECT_EQ(record.m_bDateSet, 0);
    EXPECT_TRUE(SameTime(record.m_PlayTime, {13.0f, 1, 0}));
    // The check reads the local array and not record.m_pLevelTimes. It would fail if
    // CopyRecordTimes merely took over the other record's pointer instead of copying the times
    // into the record's own array.
    EXPECT_TRUE(SameTime(times[1], {12.0f, 1, 0}));
    EXPECT_EQ(record.m_bStarted, 0) << "only the times and the date-set flag";
}

TEST_F(CProfileTest, PlayTimeIsCountedInThePopupPlayingAndPenaltyStates)
{
    SGameState& gs = State();
    // Mode and slot select the record that Update adds to, so they must name the same one as
    // Record(1, 2) below.
    gs.m_dwMode = GAME_MODE_TIMED;
    gs.m_nPlayerSlot = 2;
    m_World.m_nCurrentLevel = 1;
    for (int32_t state = 1; state <= 37; ++state)
    {
        // Update adds to what is there, so both times are put back for each state; otherwise the
        // ticks would pile up from one counted state to the next.
        Record(1, 2).m_PlayTime = {0.0f, 0, 0};
        Record(1, 2).m_pLevelTimes[1] = kNoTime;
        m_World.m_nGameState = state;
        m_World.m_nPendingGameState = 0;
        m_World.m_pSharedInfos->m_dFrameDelta = 2.0;
        m_World.m_pScreenshot->m_fRatio = 0.0f;
        m_World.Update();
        // The five counted states are written out as numbers, and the loop also checks that the
        // other 32 add nothing. A state that starts or stops counting has to be changed here as
        // well.
        const bool counted = state == 29 || state == 31 || state == 32 || state == 33 || state == 35;
        EXPECT_EQ(Record(1, 2).m_PlayTime.m_fTicks, counted ? 2.0f : 0.0f) << state;
        EXPECT_EQ(IsNoTime(Record(1, 2).m_pLevelTimes[1]), !counted) << state;
        if (counted)
        {
            EXPECT_EQ(Record(1, 2).m_pLevelTimes[1].m_fTicks, 2.0f) << "a level's time counts from 0";
        }
    }
}
} // namespace
