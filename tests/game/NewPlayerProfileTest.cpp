// The sample's new-player file, which datakit writes with the game's own SaveProfile: its head holds what the
// real Load of the sample data computes, its record and world part are a fresh game's, and a new game takes
// from it only the play time and the per-level times.
#include "GameTestSupport.h"

#include "engine/core/VectorStream.h"
#include "game/ProfileRecord.h"
#include "game/Tooltip.h"
#include "game/interface/Hint.h"

#include <cmath>

using namespace game_tests;

namespace
{
// Each test gets a fixture of its own and so loads the sample game again. That is why a test may
// change records or hide files without disturbing the next one.
class CNewPlayerProfileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on a
        // loaded world.
        ASSERT_EQ(m_Harness.Load(), eOK) << m_Harness.ErrorText();
    }
    // The file's body, after its raw header.
    std::vector<uint8_t> Body()
    {
        // Opens the file through the world's own raw-file reader, which checks version and
        // application name on the way. A file that is missing or can't be read comes back as an
        // empty vector, so callers have to check for that or compare with something that isn't
        // empty.
        CHiddenObjectsWorld& world = m_Harness.World();
        CStream* stream = world.OpenRawFile(u"_raw.full.Win32/_profile.full.raw", kRawFileVersion,
                                            world.m_szApplicationNameA, RESOURCE_SEARCH_ANY);
        std::vector<uint8_t> body;
        if (!stream)
            return body;
        body.resize(stream->Remaining());
        if (!body.empty() && !stream->Read(body.data(), 1, body.size()))
            body.clear();
        // Reached after a failed read as well, so the stream is closed on both paths.
        CloseStream(stream);
        return body;
    }

    // Declared before the harness, so it is built first and destroyed last and is there for the
    // harness's whole life.
    CLogObserver m_Observer;
    CGameWorldHarness m_Harness;
};
} // namespace

TEST_F(CNewPlayerProfileTest, TheHeadHoldsTheCountsOfTheRealLoadAndTheRestIsAFreshGame)
{
    const CHiddenObjectsWorld& world = m_Harness.World();
    const SGameState& gs = m_Harness.State();
    const std::vector<uint8_t> body = Body();
    ASSERT_FALSE(body.empty());
    CBinaryReader r(body.data(), body.size());
    uint16_t version = 0;
    uint32_t levels = 0, closeUps = 0, objects = 0, steps = 0;
    // The reads have to follow the file's order, and && stops at the first one that fails. From
    // here on each field is found by position alone, so a field added to the head must be added
    // here too.
    ASSERT_TRUE(r.U16(version) && r.U32(levels) && r.U32(closeUps) && r.U32(objects) && r.U32(steps));
    EXPECT_EQ(version, 79);
    EXPECT_EQ(levels, world.m_dwLevelCount);
    EXPECT_EQ(closeUps, world.m_dwCloseUpCount);
    EXPECT_EQ(objects, gs.m_dwSceneObjectTotal);
    EXPECT_EQ(steps, gs.m_dwLevelParamTotal);
    // Without these lower bounds a load that found nothing would pass, as 0 equals 0.
    EXPECT_GT(objects, 0u);
    EXPECT_GT(levels, 0u) << "the sample's levels, with their blocks";
    EXPECT_GT(steps, 0u);

    uint8_t flags[3];
    // The variables start with values other than the expected ones, so a read that reports success
    // without storing anything is caught.
    float playTicks = -1.0f, bestTicks = 0.0f;
    uint8_t playMinutes = 9, playHours = 9, bestMinutes = 0, bestHours = 0;
    ASSERT_TRUE(r.Bytes(flags, 3) && r.F32(playTicks) && r.U8(playMinutes) && r.U8(playHours) && r.F32(bestTicks) &&
                r.U8(bestMinutes) && r.U8(bestHours));
    // The bytes are unsigned and are added as int, so a sum of 0 means that each one is 0.
    EXPECT_EQ(flags[0] + flags[1] + flags[2], 0) << "not started, finished or sent";
    EXPECT_EQ(playTicks, 0.0f);
    EXPECT_EQ(playMinutes + playHours, 0);
    EXPECT_TRUE(IsNoTime({bestTicks, bestMinutes, bestHours}));
    ASSERT_TRUE(r.Skip(8 + 8)); // the date with its flag, and the tutorial flags
    // One time per level, as many as the head announced. They must be read even where their values
    // don't matter, because the fields after them start where the last one ends.
    for (uint32_t i = 0; i < levels; ++i)
    {
        float ticks = -1.0f;
        uint8_t minutes = 9, hours = 9;
        ASSERT_TRUE(r.F32(ticks) && r.U8(minutes) && r.U8(hours));
        EXPECT_EQ(ticks, 0.0f) << "level " << i << ": 0, not no time";
        EXPECT_EQ(minutes + hours, 0);
    }
    int32_t current = 0, pending = 0, param = 0, hint = 0, intro = 0, ingame = 0;
    float sinceMiss = 0.0f, zoom = 0.0f, x = 1.0f, y = 1.0f;
    uint8_t misclicks = 0;
    ASSERT_TRUE(r.I32(current) && r.I32(pending) && r.I32(param) && r.F32(sinceMiss) && r.U8(misclicks) &&
                r.F32(zoom) && r.F32(x) && r.F32(y) && r.I32(hint) && r.I32(intro) && r.I32(ingame));
    EXPECT_EQ(current, -1);
    EXPECT_EQ(pending, -1);
    EXPECT_EQ(param, -1);
    EXPECT_EQ(misclicks, 1);
    EXPECT_EQ(zoom, -1.0f);
    EXPECT_EQ(x + y, 0.0f);
    EXPECT_EQ(hint, -1);
    EXPECT_EQ(intro, -1);
    EXPECT_EQ(ingame, -1);
}

TEST_F(CNewPlayerProfileTest, ANewGameTakesOnlyTheTimesAndEveryBlockReadsWhole)
{
    CHiddenObjectsWorld& world = m_Harness.World();
    SGameState& gs = m_Harness.State();
    // The same mode and slot are given to OnLoadVirginProfile below. The record is filled with
    // values a fresh game doesn't have, so what the call resets can be told from what it keeps.
    SProfileData& record = gs.m_Profiles[GAME_MODE_TIMED][1];
    record.m_bStarted = 1;
    record.m_bFinished = 1;
    record.m_bDateSet = 1;
    record.m_wYear = 2025;
    record.m_BestTime = {12.0f, 3, 4};
    record.m_PlayTime = {5.0f, 6, 7};
    record.m_TutorialDone[2] = 1;
    for (uint32_t i = 0; i < world.m_dwLevelCount; ++i)
        record.m_pLevelTimes[i] = {1.0f, 1, 1};
    ASSERT_EQ(world.OnLoadVirginProfile(GAME_MODE_TIMED, 1), eOK);
    EXPECT_EQ(record.m_PlayTime.m_fTicks + record.m_PlayTime.m_nMinutes + record.m_PlayTime.m_nHours, 0.0f);
    for (uint32_t i = 0; i < world.m_dwLevelCount; ++i)
        EXPECT_EQ(record.m_pLevelTimes[i].m_fTicks + record.m_pLevelTimes[i].m_nMinutes, 0.0f);
    EXPECT_EQ(record.m_bStarted, 1);
    EXPECT_EQ(record.m_bFinished, 1);
    EXPECT_EQ(record.m_bDateSet, 1) << "put back";
    EXPECT_EQ(record.m_wYear, 2025);
    EXPECT_EQ(record.m_BestTime.m_nHours, 4);
    EXPECT_EQ(record.m_TutorialDone[2], 1);
    EXPECT_EQ(world.m_nCurrentLevel, -1);

    // The file leaves the hint's count unset: a new game starts with HINT_START_COUNT hints.
    ASSERT_NE(world.m_pHint, nullptr);
    EXPECT_EQ(world.m_pHint->m_wCount, world.m_pHint->m_wStartCount);
    EXPECT_EQ(world.m_pHint->m_wStartCount, 9);
    // The game as it stands now, with that count unset again, writes the file's body again: every block was
    // read as it was written.
    world.m_pHint->m_wCount = kHintCountUnset;
    // Must live until SaveProfile returns, since the record holds just a raw pointer to it.
    std::vector<SLevelTime> times(world.m_dwLevelCount + 1, SLevelTime{0.0f, 0, 0});
    SProfileData fresh{};
    fresh.m_pLevelTimes = times.data();
    // Value initialisation gives 0, which would count as a real best time; the file's head holds
    // "no time" there.
    fresh.m_BestTime = kNoTime;
    CVectorStream stream;
    ASSERT_EQ(world.SaveProfile(&stream, fresh), eOK);
    // Body() leaves out the raw header, so SaveProfile has to write the bare body to the stream
    // for the two to match.
    EXPECT_EQ(stream.m_Bytes, Body());
}

TEST_F(CNewPlayerProfileTest, WithoutTheFileNoNewGameStarts)
{
    // The entry is in lower case although the path that is opened says "Win32".
    HiddenEntries().insert("_raw.full.win32/_profile.full.raw");
    SProfileData& record = m_Harness.State().m_Profiles[0][0];
    record.m_PlayTime = {5.0f, 6, 7};
    EXPECT_EQ(m_Harness.World().OnLoadVirginProfile(0, 0), eFAILED);
    EXPECT_TRUE(Logged("CHiddenObjectsWorld::OnLoadVirginProfile failed! \"_raw.full.Win32/_profile.full.raw\" is "
                       "missing !!!"));
    // The time set above is still there, so the reset must come after the file has been opened and
    // not before.
    EXPECT_EQ(record.m_PlayTime.m_fTicks, 5.0f);
}
