// The jigsaw and the shooting gallery as levels in the world of recording fakes: their parts of the level
// file read from hand-made bodies (every field, a cut at each, refusals with their log line, nothing left
// half-built), the gallery's targets checked against the scene, its grid and its clicks through the scene's
// hit test, the tutorial's described steps, the sounds asked for, the jigsaw's board built again for a step of
// other sizes, the picture view before the finish rule, and the developer's solve action on each.
#include "LevelTestSupport.h"
#include "ShootJigsawBodyWriter.h"
#include "ShootJigsawSupport.h"

#include "engine/core/VectorStream.h"
#include "game/LevelJigsaw.h"
#include "game/LevelShoot.h"
#include "tests/support/Fake3DEngine.h"

namespace
{
using namespace level_tests;
using namespace shoot_jigsaw_tests;

// The using declarations put BuildBoard and the inherited constructors within the tests' reach.
// BuildBoard has to be callable on its own because a test first gives the display object its boxes
// and only then lets the board be measured from them.
class CTestJigsaw : public CLevelJigsaw
{
  public:
    using CLevelJigsaw::BuildBoard;
    using CLevelJigsaw::CLevelJigsaw;
    // Index 0 is the step's picture and index 1 the mirrored one. The index goes straight into the
    // array, so callers pass only 0 or 1.
    C3DTexture* Picture(int i) const
    {
        return m_pTextures[i];
    }
};
// BuildBoard is opened here for the same reason as on the jigsaw: the tests call it after changing
// the display object's groups, and check its result for targets that have no group.
class CTestShoot : public CLevelShoot
{
  public:
    using CLevelShoot::BuildBoard;
    using CLevelShoot::CLevelShoot;
};

// Menus whose games' button picture is always there.
class CGameMenus : public CFakeMenus
{
  public:
    using CFakeMenus::CFakeMenus;
    // Success is reported with nothing loaded, so a caller that checks the result carries on
    // without a picture file.
    RESULT LoadGamesButtonTexture() override
    {
        return eOK;
    }
    // Nothing was loaded above, so there is nothing to release.
    void FreeGamesButtonTexture() override
    {
    }
};

// Object 0 the background (kind 11), object 1 the jigsaw's board or the first target, then further targets.
std::vector<SObjectFields> GameObjects(uint32_t targets = 1)
{
    // The background takes index 0, which is why target i is object i + 1 everywhere below.
    std::vector<SObjectFields> objects = {Object(11, SCENE_OBJECT_VISIBLE)};
    for (uint32_t i = 0; i < targets; ++i)
    {
        SObjectFields o = Object(20, SCENE_OBJECT_VISIBLE);
        // Target i's box is 100 x 100 at (200 i + 100, 100), its centre in the middle.
        o.m_vCentre[0] = 200.0f * float(i) + 150.0f;
        o.m_vCentre[1] = 150.0f;
        // The radius reaches 10 beyond the half width of 50, so a point can lie within the radius
        // and still be outside the box.
        o.m_fRadius = 60.0f;
        objects.push_back(o);
    }
    return objects;
}

// Builds a whole level body: the common part with one default parameter block per step, then the
// jigsaw's level fields, then its steps. The marks cover only the fields after the common part,
// but they are offsets from the start of the whole body, because everything goes into the same
// buffer. A test can therefore cut the returned bytes at a mark directly.
std::vector<uint8_t> JigsawBody(const std::vector<SJigsawStepFields>& steps, TMarks* marks = nullptr)
{
    SBytes b;
    b.m_Bytes = LevelBody(Fields(std::vector<SParamFields>(steps.size()), GameObjects()));
    WriteJigsawLevel(b, 0, 1, marks);
    for (const SJigsawStepFields& step : steps)
        WriteJigsawStep(b, step, marks);
    return b.m_Bytes;
}

// Each target's own place equals the centre of its object in GameObjects, so a target drawn where
// it belongs needs no shift: target 1 is object 2 at (350, 150).
std::vector<SShootTargetFields> Targets(uint32_t count)
{
    std::vector<SShootTargetFields> targets(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        targets[i].m_dwObject = i + 1;
        targets[i].m_vPosition[0] = 200.0f * float(i) + 150.0f;
        targets[i].m_vPosition[1] = 150.0f;
    }
    return targets;
}

// The scene gets as many target objects as there are targets, so Targets(n) refers to existing
// objects. Each step must be written with the same target count, as its list of target types has
// one byte per target and no length of its own.
std::vector<uint8_t> ShootBody(const std::vector<SShootStepFields>& steps,
                               const std::vector<SShootTargetFields>& targets, TMarks* marks = nullptr)
{
    SBytes b;
    b.m_Bytes = LevelBody(Fields(std::vector<SParamFields>(steps.size()), GameObjects(uint32_t(targets.size()))));
    WriteShootLevel(b, targets, 500.0f, 40.0f, marks);
    for (const SShootStepFields& step : steps)
        WriteShootStep(b, step, targets.size(), marks);
    return b.m_Bytes;
}

// Puts a jigsaw or a gallery in place of level 0 of the fake world and feeds it bodies from
// memory. A test calls Make, then ReadInto, then usually BoxGroups and BuildBoard, and at last
// Enter; Seed comes before the Enter whose shuffle it scripts.
class ShootJigsawLevelTest : public CLevelTest
{
  protected:
    void SetUp() override
    {
        CLevelTest::SetUp();
        // The base's menus are deleted before their replacement is stored. The world's pointer and
        // the fixture's m_pMenus must name the same object, since tests set the button hit through
        // one and the level asks through the other.
        delete m_World.m_pMenus;
        m_World.m_pMenus = m_pMenus = new CGameMenus(m_World.m_pSharedInfos);
        m_World.GameState()->m_fSolveCharge = 1800.0f;
        m_World.GameState()->m_fSkipCharge = 5400.0f;
    }
    void TearDown() override
    {
        // The order runs backwards through the set-up: the script first, then the scenes, and the
        // base's world last, as the levels were built on its shared infos.
        m_pScript.reset();
        ReleaseScenes();
        CLevelTest::TearDown();
    }
    // Three levels: level 0 a fresh T, levels 1 and 2 plain ones.
    template <class T> T& Make()
    {
        MakeScenes(3);
        SSharedInfos* si = m_World.m_pSharedInfos;
        // The plain level made by MakeScenes is freed and deleted before its slot is reused,
        // otherwise it would leak. The new level belongs to the world's array from then on, and
        // the caller holds only a reference. Tests that call Make repeatedly use just the newest
        // one.
        m_World.m_ppLevels[0]->Free();
        delete m_World.m_ppLevels[0];
        auto* level = new T(si, 0);
        m_World.m_ppLevels[0] = level;
        // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value and
        // this function returns a reference.
        EXPECT_EQ(level->Init(), eOK);
        // Tests compare the journal as a whole, so entries left by the set-up must be gone.
        Journal().clear();
        return *level;
    }
    template <class T> RESULT ReadInto(T& level, const std::vector<uint8_t>& body)
    {
        // The stream lives only for this call, so the level is read completely before the function
        // returns.
        CVectorStream stream(body);
        return level.ReadRaw(&stream);
    }
    void Seed(std::vector<uint32_t> values)
    {
        // The old script is destroyed before the new one is built. Assigning alone would construct
        // the new script while the old one still existed and destroy the old one afterwards.
        m_pScript.reset();
        m_pScript = std::make_unique<CScript>(std::move(values));
    }

    CLogObserver m_Observer;
    std::unique_ptr<CScript> m_pScript;
};

// ---- The jigsaw ----

SJigsawStepFields JigsawStep(uint8_t columns, uint8_t rows, uint16_t moves, int32_t next = -1)
{
    SJigsawStepFields f;
    f.m_nColumns = columns;
    f.m_nRows = rows;
    f.m_wMoveFlags = moves;
    f.m_nNextStep = next;
    f.m_wMoveSound = 2;
    f.m_wSolvedSound = 3;
    // A reward other than 0 matters to the skip test: with 0, an unchanged hint count would prove
    // nothing.
    f.m_wHintReward = 1;
    return f;
}

TEST_F(ShootJigsawLevelTest, TheJigsawReadsItsLevelAndStepFieldsAfterTheCommonBody)
{
    CTestJigsaw& level = Make<CTestJigsaw>();
    // The second step differs from the first in size, moves and hole, so a reader that mixed the
    // steps up or lost its place would be noticed. On a 3 x 2 board the tiles are 0 to 5, so hole
    // tile 5 is the last valid one.
    SJigsawStepFields second = JigsawStep(3, 2, kJigsawHoleSlides | kJigsawHorizontal);
    second.m_nHoleTile = 5;
    second.m_HiddenRows = {0, 1};
    ASSERT_EQ(ReadInto(level, JigsawBody({JigsawStep(2, 2, kJigsawSwaps, 1), second})), eOK);
    EXPECT_EQ(level.Fields().m_dwBackgroundObject, 0u);
    EXPECT_EQ(level.Fields().m_dwBoardObject, 1u);
    ASSERT_NE(level.GameStep(1), nullptr);
    EXPECT_EQ(level.GameStep(0)->m_nNextStep, 1);
    EXPECT_EQ(level.GameStep(1)->m_nColumns, 3);
    EXPECT_EQ(level.GameStep(1)->m_nHoleTile, 5);
    EXPECT_EQ(level.GameStep(1)->m_HiddenRows, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(level.GetTutorialIndex(), 4u);
    EXPECT_EQ(level.GetFirstTutorialStep(), 14u);
    EXPECT_EQ(level.GetLastTutorialStep(), 23u);
    EXPECT_FALSE(level.AlwaysShowTutorial());
}

// Each mark is the offset where a field starts, so cutting there leaves every earlier field whole
// and the marked one missing. The first mark lies right after the common body, which is therefore
// complete in every round.
TEST_F(ShootJigsawLevelTest, AJigsawBodyCutAtAnyOfItsFieldsIsRefusedWithNothingLeft)
{
    TMarks marks;
    const std::vector<uint8_t> body = JigsawBody({JigsawStep(2, 2, kJigsawSwaps), JigsawStep(2, 1, 0)}, &marks);
    for (size_t cut : marks)
    {
        // A new level for each cut, so that what is found afterwards cannot stem from an earlier
        // round.
        CTestJigsaw& level = Make<CTestJigsaw>();
        EXPECT_EQ(ReadInto(level, std::vector<uint8_t>(body.begin(), body.begin() + std::ptrdiff_t(cut))), eFAILED)
            << cut;
        // The body names object 1 as the board and gives its steps 2 columns, so the zeros here
        // and below show that fields already read were not kept after the failure.
        EXPECT_EQ(level.Fields().m_dwBoardObject, 0u);
        for (uint32_t i = 0; i < level.ParamCount(); ++i)
            EXPECT_EQ(level.GameStep(i)->m_nColumns, 0) << cut;
    }
}

TEST_F(ShootJigsawLevelTest, ARefusedJigsawStepSaysWhy)
{
    SJigsawStepFields f = JigsawStep(3, 3, kJigsawHoleSlides);
    // A 3 x 3 board has tiles 0 to 8, so 9 is the first number outside it.
    f.m_nHoleTile = 9;
    EXPECT_EQ(ReadInto(Make<CTestJigsaw>(), JigsawBody({f})), eFAILED);
    EXPECT_TRUE(
        Logged("CLevelJigsaw::ReadRaw failed! level 0: step 0: a hole tile that is not a tile of the board !!!"));
    f = JigsawStep(3, 3, kJigsawSwaps);
    // Make sets up three levels, 0 to 2. The value 3 still has a meaning, so 4 is the first one
    // refused.
    f.m_nNextLevel = 4;
    EXPECT_EQ(ReadInto(Make<CTestJigsaw>(), JigsawBody({f})), eFAILED);
    f.m_nNextLevel = 3; // the level count: the end of the game
    EXPECT_EQ(ReadInto(Make<CTestJigsaw>(), JigsawBody({f})), eOK);
}

TEST_F(ShootJigsawLevelTest, AJigsawStepOfOtherSizesBuildsItsBoardAgainAtEnter)
{
    CTestJigsaw& level = Make<CTestJigsaw>();
    ASSERT_EQ(ReadInto(level, JigsawBody({JigsawStep(2, 2, kJigsawSwaps, 1), JigsawStep(4, 2, kJigsawTurns)})), eOK);
    // The background over the screen, the board a 400 x 200 box.
    BoxGroups(level.m_pDisplayObject, {{0, 0, 1024, 768}, {100, 100, 500, 300}});
    level.m_bShown = 1;
    Seed({0x40000000u, 0x80000000u, 0xC0000000u, 0x10000000u});
    // The board is measured from the boxes set above, so they must be in place first. The 400 x
    // 200 box split 2 x 2 gives 4 groups and cells 200 wide.
    ASSERT_EQ(level.BuildBoard(), eOK);
    ASSERT_EQ(level.Enter(kEnterStep), eOK);
    EXPECT_EQ(level.Sprite()->GetGroupCount(), 4u);
    EXPECT_FLOAT_EQ(level.Jigsaw().m_Geometry.m_fCellWidth, 200.0f);
    EXPECT_EQ(level.Jigsaw().m_Tiles.size(), 4u);
    level.m_dwCurrentParam = 1;
    ASSERT_EQ(level.Enter(kEnterStep), eOK);
    // The step is now 4 x 2 on the same box: 8 groups, and cells of 400 / 4 = 100 by 200 / 2 =
    // 100. BuildBoard is not called again by the test, so Enter itself must notice the new sizes.
    EXPECT_EQ(level.Sprite()->GetGroupCount(), 8u);
    EXPECT_FLOAT_EQ(level.Jigsaw().m_Geometry.m_fCellWidth, 100.0f);
    EXPECT_FLOAT_EQ(level.Jigsaw().m_Geometry.m_fCellHeight, 100.0f);
    EXPECT_EQ(level.Jigsaw().m_Tiles.size(), 8u);
    // The turns-only step starts in turn mode: its board pans only with the drag of the level, never.
    EXPECT_TRUE(level.Jigsaw().TurnMode());
    EXPECT_FALSE(level.CanPan());
}

TEST_F(ShootJigsawLevelTest, TheSkipShowsThePictureAndTheStepEndsOnlyOnceTheViewIsClosed)
{
    CTestJigsaw& level = Make<CTestJigsaw>();
    ASSERT_EQ(ReadInto(level, JigsawBody({JigsawStep(2, 2, kJigsawSwaps, 1), JigsawStep(2, 2, kJigsawSwaps)})), eOK);
    Seed({0x40000000u, 0x80000000u, 0xC0000000u});
    ASSERT_EQ(level.Enter(kEnterStep), eOK);
    EXPECT_FALSE(level.Jigsaw().IsSolved());
    const uint32_t hints = m_pNotingHint->m_wCount;
    Journal().clear();
    // The fake menus answer with this button wherever the click lands, so the coordinates passed
    // to OnClick do not matter.
    m_pMenus->m_dwIngameHit = MINI_BUTTON_SKIP;
    EXPECT_EQ(level.OnClick(10.0f, 10.0f), eOK);
    EXPECT_TRUE(level.Jigsaw().IsSolved());
    EXPECT_EQ(Journal(), (std::vector<std::string>{"ShowLevelMenu"}));
    // The world shows the picture view (state 34) at the end of the frame: until it is closed, nothing.
    m_World.m_nPendingGameState = GAME_STATE_LEVEL_MENU;
    // IsBusy is where a finished step moves on. It is called three times: with the picture view
    // pending, with it showing, and after play has resumed. Only the third call may add to the
    // journal; testing the current state alone would let the step end in the first, before the
    // view had appeared.
    level.IsBusy();
    m_World.m_nPendingGameState = GAME_STATE_NONE;
    m_World.m_nGameState = GAME_STATE_LEVEL_MENU;
    level.IsBusy();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"ShowLevelMenu"}));
    m_World.m_nGameState = GAME_STATE_PLAYING;
    level.IsBusy();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"ShowLevelMenu", "SetPendingParam 1", "SetHintTextIndex 0 0"}));
    // No reward for a skip.
    EXPECT_EQ(uint32_t(m_pNotingHint->m_wCount), hints);
}

TEST_F(ShootJigsawLevelTest, TheDevelopersSolvePutsTheJigsawsTilesHomeAndEndsTheStep)
{
    CTestJigsaw& level = Make<CTestJigsaw>();
    // All three kinds of move are allowed, so the shuffle may displace, turn and mirror tiles, and
    // the solve has to undo each of them.
    SJigsawStepFields f = JigsawStep(3, 2, kJigsawSwaps | kJigsawTurns | kJigsawMirroring);
    f.m_nNextLevel = 2;
    ASSERT_EQ(ReadInto(level, JigsawBody({f})), eOK);
    Seed({0x40000000u, 0x80000000u, 0xC0000000u, 0x12345678u, 0x9ABCDEF0u});
    ASSERT_EQ(level.Enter(kEnterStep), eOK);
    ASSERT_FALSE(level.Jigsaw().IsSolved());
    // The solve action is asked for as a developer and during play, so both are set before the
    // call.
    m_World.GameState()->m_bDeveloper = 1;
    m_World.m_nGameState = GAME_STATE_PLAYING;
    Journal().clear();
    m_World.SolveCurrentStep();
    const CJigsawRules& rules = level.Jigsaw();
    // Solved means that the tile at position p has home p, no turns and no mirroring.
    for (uint32_t p = 0; p < rules.m_Tiles.size(); ++p)
    {
        EXPECT_EQ(rules.m_Tiles[p].m_wHome, p);
        EXPECT_EQ(rules.m_Tiles[p].m_nTurns, 0);
        EXPECT_EQ(rules.m_Tiles[p].m_bMirrored, 0);
    }
    EXPECT_EQ(rules.m_bFinished, 1);
    level.IsBusy();
    // The step names a next level, so a level change is queued here and not a step change. Unlike
    // after the skip, no ShowLevelMenu comes first, and a single IsBusy is enough.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"SetPendingLevel 2", "SetHintTextIndex 0 0"}));
}

// ---- The shooting gallery ----

SShootStepFields ShootStep(uint32_t targets, int32_t nextLevel = -1)
{
    SShootStepFields f;
    f.m_nNextLevel = nextLevel;
    f.m_wMoveSound = 1;
    f.m_wMissSound = 2;
    f.m_wGoalSound = 3;
    // The three types differ in what the tests look for: type 0 scores 5 and is described, type 1
    // scores nothing and is described, type 2 has no description. Their hit sounds are 4, 5 and 6,
    // so a sound number tells which type asked for it.
    SShootTypeFields hit, other;
    hit.m_nHit = 5;
    hit.m_wHitSound = 4;
    hit.m_nDescription = 70;
    other.m_nHit = 0;
    other.m_nEscape = -2;
    other.m_wHitSound = 5;
    other.m_nDescription = 71;
    // Type 1 is shown in the tutorial by the last target, which is also the one target given that
    // type below. At least one target is needed: with 0 this would wrap to 255 and back() would
    // have no element.
    other.m_nTutorialTarget = uint8_t(targets - 1);
    SShootTypeFields silent;
    silent.m_wHitSound = 6;
    f.m_Types = {hit, other, silent};
    f.m_TargetTypes.assign(targets, 0);
    f.m_TargetTypes.back() = 1;
    return f;
}

// A step that lays its targets out on a grid of the given size.
SShootStepFields GridStep(uint32_t targets, uint8_t columns, uint8_t rows)
{
    SShootStepFields f = ShootStep(targets);
    f.m_bGrid = 1;
    f.m_nColumns = columns;
    f.m_nRows = rows;
    return f;
}

TEST_F(ShootJigsawLevelTest, TheGalleryReadsItsTargetsAndSteps)
{
    CTestShoot& level = Make<CTestShoot>();
    SShootStepFields grid = GridStep(3, 3, 2);
    ASSERT_EQ(ReadInto(level, ShootBody({ShootStep(3), grid}, Targets(3))), eOK);
    ASSERT_EQ(level.Fields().m_Targets.size(), 3u);
    EXPECT_EQ(level.Fields().m_Targets[2].m_dwObject, 3u);
    EXPECT_FLOAT_EQ(level.Fields().m_Targets[1].m_vPosition[0], 350.0f);
    EXPECT_FLOAT_EQ(level.Fields().m_fAnchorX, 500.0f);
    EXPECT_EQ(level.GameStep(1)->m_bGridMode, 1);
    // The type list is as long as the target list, and ShootStep gives only the last target type
    // 1.
    EXPECT_EQ(level.GameStep(1)->m_TargetTypes, (std::vector<uint8_t>{0, 0, 1}));
    EXPECT_EQ(level.GetTutorialIndex(), 5u);
    EXPECT_EQ(level.GetFirstTutorialStep(), 24u);
    EXPECT_EQ(level.GetLastTutorialStep(), 30u);
    EXPECT_TRUE(level.AlwaysShowTutorial());
    EXPECT_FALSE(level.CanPan());
}

TEST_F(ShootJigsawLevelTest, AGalleryBodyCutAtAnyOfItsFieldsOrRefusedLeavesNothing)
{
    TMarks marks;
    const std::vector<uint8_t> body = ShootBody({ShootStep(2), ShootStep(2)}, Targets(2), &marks);
    // As with the jigsaw, each round ends the body just before one field and starts from a new
    // level, so both the target list and the steps' types must be empty after the failure.
    for (size_t cut : marks)
    {
        CTestShoot& level = Make<CTestShoot>();
        EXPECT_EQ(ReadInto(level, std::vector<uint8_t>(body.begin(), body.begin() + std::ptrdiff_t(cut))), eFAILED)
            << cut;
        EXPECT_TRUE(level.Fields().m_Targets.empty());
        for (uint32_t i = 0; i < level.ParamCount(); ++i)
            EXPECT_TRUE(level.GameStep(i)->m_Types.empty()) << cut;
    }
    SShootStepFields f = ShootStep(2);
    // The step has types 0 to 2, so type 3 is the first that does not exist.
    f.m_TargetTypes = {0, 3};
    EXPECT_EQ(ReadInto(Make<CTestShoot>(), ShootBody({f}, Targets(2))), eFAILED);
    EXPECT_TRUE(Logged("CLevelShoot::ReadRaw failed! level 0: step 0: a target of a type the step does not have !!!"));
    SBytes many;
    many.m_Bytes = LevelBody(Fields({SParamFields{}}, GameObjects()));
    // Only the count says 256; no targets follow it. The log line checked below shows that the
    // count itself was refused, not a body that ended too early.
    WriteShootLevel(many, {}, 0.0f, 0.0f, nullptr, 256);
    EXPECT_EQ(ReadInto(Make<CTestShoot>(), many.m_Bytes), eFAILED);
    EXPECT_TRUE(Logged("CLevelShoot::ReadRaw failed! level 0: more than 255 targets !!!"));
}

TEST_F(ShootJigsawLevelTest, TheTargetsMustBeObjectsOfTheScenesBothTablesAndTheGridFollowsTheScreen)
{
    // Three targets on objects 1 to 3 of four objects.
    const std::vector<std::array<float, 4>> boxes = {
        {0, 0, 1024, 768}, {100, 100, 200, 200}, {300, 100, 400, 200}, {500, 100, 600, 200}};
    {
        CTestShoot& level = Make<CTestShoot>();
        ASSERT_EQ(ReadInto(level, ShootBody({ShootStep(3)}, Targets(3))), eOK);
        BoxGroups(level.m_pDisplayObject, boxes);
        EXPECT_EQ(level.BuildBoard(), eOK);
        // The display object without the last target's group.
        BoxGroups(level.m_pDisplayObject, {boxes[0], boxes[1], boxes[2]});
        // Three groups are numbered 0 to 2, and target 2 is object 3, so the same level that was
        // accepted with four groups is now refused.
        EXPECT_EQ(level.BuildBoard(), eFAILED);
        EXPECT_TRUE(
            Logged("CLevelShoot::BuildTargets failed! level 0: target 2 is object 3, not one of its 3 objects !!!"));
    }
    {
        // A target beyond the scene's objects.
        CTestShoot& level = Make<CTestShoot>();
        std::vector<SShootTargetFields> targets = Targets(3);
        // The scene has objects 0 to 3. The display object is given a fifth group below, so group
        // 4 exists and only the scene's own table can cause the refusal.
        targets[1].m_dwObject = 4;
        ASSERT_EQ(ReadInto(level, ShootBody({ShootStep(3)}, targets)), eOK);
        BoxGroups(level.m_pDisplayObject, {boxes[0], boxes[1], boxes[2], boxes[3], boxes[3]});
        EXPECT_EQ(level.BuildBoard(), eFAILED);
    }
    {
        // The grid beside a menubar of 100.
        CTestShoot& level = Make<CTestShoot>();
        SShootStepFields grid = GridStep(3, 3, 1);
        ASSERT_EQ(ReadInto(level, ShootBody({grid}, Targets(3))), eOK);
        BoxGroups(level.m_pDisplayObject, boxes);
        // The menubar's width enters the grid positions, so it is set before BuildBoard computes
        // them.
        m_pToolbar->m_fMenubarWidth = 100.0f;
        ASSERT_EQ(level.BuildBoard(), eOK);
        const std::vector<float>& at = level.Shoot().GridPositions();
        // Three columns by one row make 3 slots of three floats each, hence 9.
        ASSERT_EQ(at.size(), 9u);
        // The first of three columns lies at a quarter of the width: 256, scaled to the 924 left
        // beside the menubar gives 231, and shifted by 100 gives 331. The single row lies halfway
        // down, at 384.
        EXPECT_FLOAT_EQ(at[0], 1024.0f / 4.0f * (924.0f / 1024.0f) + 100.0f);
        EXPECT_FLOAT_EQ(at[1], 768.0f / 2.0f);
    }
}

// The background and two targets side by side, as drawn and as hit; the board built and the step entered.
void EnterTwoTargets(CTestShoot& level)
{
    const std::vector<std::array<float, 4>> boxes = {{0, 0, 1024, 768}, {100, 100, 200, 200}, {300, 100, 400, 200}};
    BoxGroups(level.m_pDisplayObject, boxes);
    BoxCollision(level, boxes);
    // The boxes come first because BuildBoard checks each target against the display object's
    // groups. An ASSERT only leaves this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(level.BuildBoard(), eOK);
    ASSERT_EQ(level.Enter(kEnterStep), eOK);
}

TEST_F(ShootJigsawLevelTest, AClickOnAShownTargetGoesThroughTheScenesHitTest)
{
    CTestShoot& level = Make<CTestShoot>();
    ASSERT_EQ(ReadInto(level, ShootBody({ShootStep(2)}, Targets(2))), eOK);
    ASSERT_NO_FATAL_FAILURE(EnterTwoTargets(level));
    CShootRules& rules = level.Shoot();
    // Target 0 is put into slot 1, so mixing up slot and target numbers would show. Its box spans
    // x 100 to 200: the click at 205 is 55 from the centre, within the radius of 60, yet 5 outside
    // the box, while 190 is inside.
    rules.m_Slots[1] = SShootSlot{0, 1.0f, 3, SHOOT_SHOWN};
    // Near the target's place but off its object: a miss.
    EXPECT_EQ(level.OnClick(205.0f, 150.0f), eFAILED);
    EXPECT_EQ(rules.m_Slots[1].m_dwState, SHOOT_SHOWN);
    EXPECT_EQ(level.OnClick(190.0f, 150.0f), eOK);
    EXPECT_EQ(rules.m_Slots[1].m_dwState, SHOOT_HIT);
    ASSERT_EQ(rules.Popups().size(), 1u);
    // The popup carries the points of type 0, the type of target 0.
    EXPECT_EQ(rules.Popups()[0].m_nPoints, 5);
    // Finished, the gallery takes no click in door mode.
    rules.m_bFinished = 1;
    level.m_dwMode = kMiniGameModeDoors;
    // Target 1 is shown under the click at (350, 150), the middle of its box, so the refusal comes
    // from the finished state in door mode and not from a miss.
    rules.m_Slots[0] = SShootSlot{1, 1.0f, 3, SHOOT_SHOWN};
    EXPECT_EQ(level.OnClick(350.0f, 150.0f), eFAILED);
    EXPECT_EQ(rules.m_Slots[0].m_dwState, SHOOT_SHOWN);
}

TEST_F(ShootJigsawLevelTest, TheGallerysTutorialAddsAStepPerDescribedTypeAndAClosingText)
{
    CTestShoot& level = Make<CTestShoot>();
    ASSERT_EQ(ReadInto(level, ShootBody({ShootStep(2)}, Targets(2))), eOK);
    ASSERT_EQ(level.Enter(kEnterStep), eOK);
    SGameState* gs = m_World.GameState();
    ASSERT_EQ(level.BeginTutorial(nullptr, 5), eOK);
    std::vector<uint32_t> steps = {gs->m_dwTutorialStep};
    std::vector<int32_t> described;
    while (level.HasNextTutorialStep())
    {
        ASSERT_EQ(level.NextTutorialStep(), eOK);
        steps.push_back(gs->m_dwTutorialStep);
        described.push_back(level.Shoot().m_nDescribed);
    }
    // Steps 25 and 26 do not occur. From 30 on there is one step per described type, 30 for type 0
    // and 31 for type 1, then the closing text at 32; type 2 has no description and adds none. The
    // described list is one shorter because it is noted only after each advance, and -1 means that
    // no type is being described.
    EXPECT_EQ(steps, (std::vector<uint32_t>{24, 27, 28, 29, 30, 31, 32}));
    EXPECT_EQ(described, (std::vector<int32_t>{-1, -1, -1, 0, 1, -1}));
    EXPECT_EQ(level.NextTutorialStep(), eFAILED);
    // Back from the closing text.
    gs->m_dwTutorialStep = 32;
    EXPECT_TRUE(level.HasPreviousTutorialStep());
}

TEST_F(ShootJigsawLevelTest, TheGalleryAsksForTheHitSoundsOfItsEnabledTargetsAndItsOwnSounds)
{
    // Eight sounds give the numbers 0 to 7, so every number used here exists.
    WithSounds(8);
    CTestShoot& level = Make<CTestShoot>();
    std::vector<SShootTargetFields> targets = Targets(3);
    targets[2].m_dwEnabled = 0;
    SShootStepFields f = ShootStep(3);
    f.m_TargetTypes = {0, 0, 2}; // type 2 only on the disabled target
    ASSERT_EQ(ReadInto(level, ShootBody({f}, targets)), eOK);
    level.PreloadSounds();
    // Sounds 1 to 3 are the step's own and 4 is the hit sound of type 0, carried by the two
    // enabled targets.
    for (uint32_t sound : {1u, 2u, 3u, 4u})
        EXPECT_NE(SoundState(sound), uint32_t(SOUND_NOT_ASKED)) << sound;
    // Sound 5 belongs to type 1, which no target has here, and 6 to type 2, whose only target is
    // disabled.
    for (uint32_t sound : {5u, 6u})
        EXPECT_EQ(SoundState(sound), uint32_t(SOUND_NOT_ASKED)) << sound;
}

TEST_F(ShootJigsawLevelTest, TheDevelopersSolveEndsTheGallerysStepAsTheSkipDoes)
{
    CTestShoot& level = Make<CTestShoot>();
    ASSERT_EQ(ReadInto(level, ShootBody({ShootStep(2, 2)}, Targets(2))), eOK);
    ASSERT_EQ(level.Enter(kEnterStep), eOK);
    m_World.GameState()->m_bDeveloper = 1;
    m_World.m_nGameState = GAME_STATE_PLAYING;
    Journal().clear();
    m_World.SolveCurrentStep();
    EXPECT_EQ(level.Shoot().m_bFinished, 1);
    level.IsBusy();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"SetPendingLevel 2", "SetHintTextIndex 0 0"}));
    // The skip button the same way on a fresh step.
    ASSERT_EQ(level.Enter(kEnterStep), eOK);
    Journal().clear();
    m_pMenus->m_dwIngameHit = MINI_BUTTON_SKIP;
    EXPECT_EQ(level.OnClick(10.0f, 10.0f), eOK);
    // One call is enough after the gallery's skip, since no picture view stands between it and the
    // end of the step as in the jigsaw.
    level.IsBusy();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"SetPendingLevel 2"}));
}
// ---- Drawing ----

std::vector<SGroupDraw> Draws(C3DObject* object)
{
    // Taking the list also empties it, so each call returns only what was drawn since the last
    // one. That is why tests call this and drop the result just before a Render. The cast holds
    // only for meshes of the recording fake.
    auto* mesh = static_cast<CRecordingMesh*>(object);
    return std::exchange(mesh->m_GroupsDrawn, {});
}

TEST_F(ShootJigsawLevelTest, TheGalleryDrawsItsTargetsFadingAndTheOverlayColoursThem)
{
    CTestShoot& level = Make<CTestShoot>();
    SShootStepFields grid = GridStep(2, 3, 1);
    ASSERT_EQ(ReadInto(level, ShootBody({ShootStep(2), grid}, Targets(2))), eOK);
    ASSERT_NO_FATAL_FAILURE(EnterTwoTargets(level));
    CShootRules& rules = level.Shoot();
    // Half faded in gives an alpha of 0.5 x 255 = 127.5, cut to 0x7F. The other slot has 0.25 but
    // is already shown, so it must come out fully opaque: the fraction counts only while a target
    // fades.
    rules.m_Slots[0] = SShootSlot{0, 0.5f, 3, SHOOT_APPEARING};
    rules.m_Slots[1] = SShootSlot{1, 0.25f, 3, SHOOT_SHOWN};
    Draws(level.m_pDisplayObject);
    level.Render();
    std::vector<SGroupDraw> drawn = Draws(level.m_pDisplayObject);
    ASSERT_EQ(drawn.size(), 3u); // the background (kind 11), then the two targets
    EXPECT_EQ(drawn[0].m_dwGroup, 0u);
    EXPECT_EQ(drawn[1].m_dwGroup, 1u);
    EXPECT_EQ(drawn[1].m_dwColor, 0x7FFFFFFFu);
    EXPECT_EQ(drawn[2].m_dwGroup, 2u);
    EXPECT_EQ(drawn[2].m_dwColor, 0xFFFFFFFFu);
    // Outside grid mode a target is drawn at its own place, so the matrix does not move it.
    EXPECT_FLOAT_EQ(drawn[2].m_Matrix[12], 0.0f);
    EXPECT_TRUE(Draws(level.m_pCollisionObject).empty());

    // The developer overlay: a hit target orange, one that scores green, one that does not red.
    SGameState* gs = m_World.GameState();
    gs->m_bDeveloper = 1;
    gs->m_bDeveloperOverlay = 1;
    level.Render();
    drawn = Draws(level.m_pCollisionObject);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].m_dwGroup, 1u);
    EXPECT_EQ(drawn[0].m_dwColor, 0xFF00FF00u);
    EXPECT_EQ(drawn[1].m_dwGroup, 2u);
    EXPECT_EQ(drawn[1].m_dwColor, 0xFFFF0000u);
    // Target 0 scores and was green a moment ago, so orange shows that the hit state takes
    // precedence over the points.
    rules.m_Slots[0].m_dwState = SHOOT_HIT;
    level.Render();
    drawn = Draws(level.m_pCollisionObject);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].m_dwColor, 0xFFFF9600u);

    // In a grid slot the target is moved by (slot - own place).
    gs->m_bDeveloperOverlay = 0;
    level.m_dwCurrentParam = 1;
    ASSERT_EQ(level.Enter(kEnterStep), eOK);
    // Target 0 goes into slot 2, whose position starts at float 2 x 3 = 6. Its own place is (150,
    // 150), which is subtracted because the mesh already has the target there.
    level.Shoot().m_Slots[2] = SShootSlot{0, 1.0f, 3, SHOOT_SHOWN};
    Draws(level.m_pDisplayObject);
    level.Render();
    drawn = Draws(level.m_pDisplayObject);
    ASSERT_EQ(drawn.size(), 2u);
    const std::vector<float>& g = level.Shoot().GridPositions();
    EXPECT_FLOAT_EQ(drawn[1].m_Matrix[12], g[6] - 150.0f);
    EXPECT_FLOAT_EQ(drawn[1].m_Matrix[13], g[7] - 150.0f);
}

TEST_F(ShootJigsawLevelTest, TheGallerysTutorialShowsTheDescribedTypesTargetAQuarterDownTheMiddle)
{
    CTestShoot& level = Make<CTestShoot>();
    ASSERT_EQ(ReadInto(level, ShootBody({ShootStep(2)}, Targets(2))), eOK);
    BoxGroups(level.m_pDisplayObject, {{0, 0, 1024, 768}, {100, 100, 200, 200}, {300, 100, 400, 200}});
    ASSERT_EQ(level.BuildBoard(), eOK);
    ASSERT_EQ(level.Enter(kEnterStep), eOK);
    // Step 31 describes type 1, whose tutorial target is target 1 (object 2 at (350, 150)).
    m_World.GameState()->m_dwTutorialStep = 31;
    // The step number was written into the game state by hand, without NextTutorialStep, so
    // ShowTutorialStep runs before the drawing to take it up.
    level.ShowTutorialStep();
    Draws(level.m_pDisplayObject);
    level.RenderTutorialStep();
    const std::vector<SGroupDraw> drawn = Draws(level.m_pDisplayObject);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_dwGroup, 2u);
    EXPECT_EQ(drawn[0].m_dwColor, 0xFFFFFFFFu);
    // The shift is the wanted place less the target's own: 512 - 350 = 162 across and 192 - 150 =
    // 42 down, with 192 being a quarter of 768.
    EXPECT_FLOAT_EQ(drawn[0].m_Matrix[12], 512.0f - 350.0f);
    EXPECT_FLOAT_EQ(drawn[0].m_Matrix[13], 192.0f - 150.0f);
    // The closing step draws no target.
    m_World.GameState()->m_dwTutorialStep = 32;
    level.ShowTutorialStep();
    level.RenderTutorialStep();
    EXPECT_TRUE(Draws(level.m_pDisplayObject).empty());
}

TEST_F(ShootJigsawLevelTest, TheJigsawDrawsEachTileWithItsPictureTurnAndSelection)
{
    CTestJigsaw& level = Make<CTestJigsaw>();
    SJigsawStepFields f = JigsawStep(2, 2, kJigsawSwaps | kJigsawTurns | kJigsawMirroring);
    // Column 1 is hidden, which on this 2 x 2 board means tiles 1 and 3. It affects only the
    // picture view: all four tiles are still drawn in play.
    f.m_HiddenColumns = {0, 1};
    f.m_dwHighlight = 0xFF123456;
    ASSERT_EQ(ReadInto(level, JigsawBody({f})), eOK);
    BoxGroups(level.m_pDisplayObject, {{0, 0, 1024, 768}, {100, 100, 300, 300}});
    Seed({0x40000000u, 0x80000000u, 0xC0000000u});
    ASSERT_EQ(level.BuildBoard(), eOK);
    ASSERT_EQ(level.Enter(kEnterStep), eOK);
    CJigsawRules& rules = level.Jigsaw();
    // The shuffled tiles are replaced by a known layout: tiles 0 and 1 swapped, tile 2 mirrored,
    // tile 3 turned once. The first number is the tile's home and the index its position, so
    // position 0 draws group 1.
    rules.m_Tiles = {{1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {2, 1, 0, 0, 0}, {3, 0, 1, 0, 0}};
    rules.m_nSelected = 3;
    Draws(level.Sprite());
    level.Render();
    const std::vector<SGroupDraw> drawn = Draws(level.Sprite());
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].m_dwGroup, 1u);
    EXPECT_EQ(drawn[0].m_pTexture, level.Picture(0));
    // Position 0's centre: cells of 100 from (100, 100).
    EXPECT_FLOAT_EQ(drawn[0].m_Matrix[12], 150.0f);
    EXPECT_FLOAT_EQ(drawn[0].m_Matrix[13], 150.0f);
    // The mirrored tile shows the second picture; without a mirrored picture that one is empty (white).
    EXPECT_EQ(drawn[2].m_dwGroup, 2u);
    EXPECT_EQ(drawn[2].m_pTexture, level.Picture(1));
    EXPECT_FALSE(level.Picture(1)->IsCreated());
    // The selected tile in the highlight colour, turned a quarter.
    EXPECT_EQ(drawn[3].m_dwColor, 0xFF123456u);
    // A quarter turn has cosine 0 and sine 1 or -1; the absolute value below leaves the direction
    // of the turn open.
    EXPECT_NEAR(drawn[3].m_Matrix[0], 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(drawn[3].m_Matrix[1]), 1.0f, 1e-6f);

    // The picture view: every tile home with the picture, but not those of the hidden column.
    level.RenderLevelMenu();
    const std::vector<SGroupDraw> view = Draws(level.Sprite());
    ASSERT_EQ(view.size(), 2u);
    EXPECT_EQ(view[0].m_dwGroup, 0u);
    EXPECT_EQ(view[1].m_dwGroup, 2u);
    // Tile 2 is mirrored on the board, yet the view shows it with the plain picture and unturned,
    // so the view does not follow the tiles' current state.
    EXPECT_EQ(view[1].m_pTexture, level.Picture(0));
    EXPECT_FLOAT_EQ(view[1].m_Matrix[0], 1.0f);
}

TEST_F(ShootJigsawLevelTest, TheHoleIsNeverDrawnAndASlidingTileArrivesFromItsCell)
{
    CTestJigsaw& level = Make<CTestJigsaw>();
    SJigsawStepFields f = JigsawStep(3, 1, kJigsawHoleSlides | kJigsawHorizontal);
    f.m_nHoleTile = 2;
    ASSERT_EQ(ReadInto(level, JigsawBody({f})), eOK);
    BoxGroups(level.m_pDisplayObject, {{0, 0, 1024, 768}, {0, 0, 300, 100}});
    Seed({0x00000000u, 0xC0000000u, 0x80000000u});
    ASSERT_EQ(level.BuildBoard(), eOK);
    ASSERT_EQ(level.Enter(kEnterStep), eOK);
    CJigsawRules& rules = level.Jigsaw();
    // The hole, tile 2, is put at position 1 between tile 0 and tile 1. Cells are 100 wide, so the
    // centres are at 50, 150 and 250, and the click at 250 takes tile 1.
    rules.m_Tiles = {{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {1, 0, 0, 0, 0}};
    // Tile 1 slides left into the hole at position 1.
    ASSERT_EQ(level.OnClick(250.0f, 50.0f), eOK);
    ASSERT_TRUE(rules.Animating());
    // The progress is set by hand so that the drawing does not depend on time: three quarters of a
    // cell remain, so the tile is expected at 150 + 75 = 225.
    rules.m_fProgress = 0.25f;
    Draws(level.Sprite());
    level.Render();
    const std::vector<SGroupDraw> drawn = Draws(level.Sprite());
    // Two draws for three tiles: the hole is skipped even while another tile slides into its
    // place.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].m_dwGroup, 0u);
    EXPECT_EQ(drawn[1].m_dwGroup, 1u);
    // At a quarter of the way from position 2 (x 250) to position 1 (x 150).
    EXPECT_FLOAT_EQ(drawn[1].m_Matrix[12], 150.0f + 0.75f * 100.0f);
    // The picture view leaves the hole tile out.
    level.RenderLevelMenu();
    // With every tile at home the hole tile would be the third, so only groups 0 and 1 remain.
    const std::vector<SGroupDraw> view = Draws(level.Sprite());
    ASSERT_EQ(view.size(), 2u);
    EXPECT_EQ(view[1].m_dwGroup, 1u);
}
} // namespace
