// The match-3 and sliding-puzzle levels in the world of recording fakes: their level file parts read field
// by field (truncated at each field, and the values they refuse), the board geometry from the scene, the
// common slot answers, Enter, the click prefix and the buttons, the current-state framing, the tutorial
// steps, the leave text (shown once as a finished game hands over to the next level), and the developer's
// solve action.
#include "LevelTestSupport.h"
#include "MiniGameTestSupport.h"

#include "engine/core/VectorStream.h"
#include "engine/media/StringsManager.h"
#include "game/LevelMatch3.h"
#include "game/LevelSliding.h"
#include "platform/win32/WinUser.h"
#include "tests/support/Fake3DEngine.h"

namespace
{
using namespace level_tests;
using namespace minigame_tests;

// The menus' bar and the games' button picture, noted.
class CNotingMenus : public CFakeMenus
{
  public:
    using CFakeMenus::CFakeMenus;
    // Notes go to the journal in call order, which is how the drawing tests check that the bar is
    // hidden first, then given its buttons, then drawn.
    void HideIngameButtons() override
    {
        Note("bar hide");
    }
    void ShowIngameButtonList(const uint32_t* codes, uint32_t count) override
    {
        // The codes are joined into one line in the order they were passed, so a list of 0, 3 and
        // 5 reads "bar show 0 3 5" and a test pins both the set and its order.
        std::string line = "bar show";
        for (uint32_t i = 0; i < count; ++i)
            line += " " + std::to_string(codes[i]);
        Note(line);
    }
    // Leaves no note, so the "bar" lines of this class come from hide, show and render alone.
    void UpdateIngameButtons() override
    {
    }
    void RenderIngameButtons() override
    {
        Note("bar render");
    }
    RESULT LoadGamesButtonTexture() override
    {
        // Noted before the result is given, so a load that is told to fail still appears in the
        // journal.
        Note("menus LoadGamesButtonTexture");
        return m_GamesResult;
    }
    void FreeGamesButtonTexture() override
    {
        Note("menus FreeGamesButtonTexture");
    }
    // What the next button picture load answers; a test sets it to eFAILED to see Enter pass the
    // failure on.
    RESULT m_GamesResult = eOK;
};

// Turns each burst into a journal line with its place and particle group, so a test can tell which
// button burst and how often.
class CNotingBursts : public CFakeParticules
{
  public:
    using CFakeParticules::CFakeParticules;
    RESULT ExplosionAround(const D3DVECTOR& at, uint32_t, uint32_t group, uint32_t, float, uint32_t,
                           const float*) override
    {
        // The position is cut to whole units, so the expected text does not hang on float
        // rounding: 972.4 would read 972.
        Note("burst " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + " group " +
             std::to_string(group));
        return eOK;
    }
};

// The levels with their board builder in reach.
class CTestMatch3 : public CLevelMatch3
{
  public:
    using CLevelMatch3::BuildBoard;
    using CLevelMatch3::CLevelMatch3;
};
// The using-declarations make the board builder and the base constructors callable from the tests;
// nothing is overridden, so the code under test is the game's own.
class CTestSliding : public CLevelSliding
{
  public:
    using CLevelSliding::BuildBoard;
    using CLevelSliding::CLevelSliding;
};

// The scene of the mini-game bodies: object 0 the background (kind 11), object 1 the board (kind 12).
std::vector<SObjectFields> GameObjects()
{
    // The order matters: Match3Body's defaults and SlidingBody name the background as object 0 and
    // the board as object 1.
    return {Object(11, SCENE_OBJECT_VISIBLE), Object(12, SCENE_OBJECT_VISIBLE)};
}

// The common part of a mini-game level with one parameter record per game step; the body builders
// append exactly as many step records after it, and the two counts must agree.
SLevelFields GameLevel(size_t steps)
{
    SLevelFields l;
    l.m_Objects = GameObjects();
    l.m_Params.resize(steps);
    return l;
}

// Appends part to bytes; fieldEnds, when given, gets where each of its fields ends (partEnds, within part).
void Append(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& part, const std::vector<size_t>& partEnds,
            std::vector<size_t>* fieldEnds)
{
    // The ends are shifted before the insert, while bytes.size() is still the place where part
    // will begin. With 100 bytes already there and partEnds {4, 8}, fieldEnds gets 104 and 108;
    // after the insert the same sum would point too far.
    if (fieldEnds)
        for (size_t e : partEnds)
            fieldEnds->push_back(bytes.size() + e);
    bytes.insert(bytes.end(), part.begin(), part.end());
}

// The game level's own fields after the common body: the background and board objects, then for match-3 the
// anchors.
void AppendGameLevel(std::vector<uint8_t>& bytes, uint32_t background, uint32_t board,
                     const std::vector<float>& anchors, std::vector<size_t>* fieldEnds)
{
    // Built in a buffer of its own so that the recorded ends count from the start of this part;
    // Append then moves them to their place in the whole body. Match-3 adds two anchors and so
    // yields four ends, the sliding puzzle passes none and yields two.
    SBytes level;
    std::vector<size_t> ends;
    level.U32(background);
    ends.push_back(level.m_Bytes.size());
    level.U32(board);
    ends.push_back(level.m_Bytes.size());
    for (float anchor : anchors)
    {
        level.F32(anchor);
        ends.push_back(level.m_Bytes.size());
    }
    Append(bytes, level.m_Bytes, ends, fieldEnds);
}

// A whole match-3 level file part: common body, level fields, then one record per step. fieldEnds
// covers only what follows the common body, so the truncation test cuts inside the game's own
// part. background and board can be set to objects the scene lacks.
std::vector<uint8_t> Match3Body(const std::vector<SMatch3StepFields>& steps, std::vector<size_t>* fieldEnds = nullptr,
                                uint32_t background = 0, uint32_t board = 1)
{
    std::vector<uint8_t> bytes = LevelBody(GameLevel(steps.size()));
    AppendGameLevel(bytes, background, board, {500.0f, 60.0f}, fieldEnds);
    for (const SMatch3StepFields& step : steps)
    {
        std::vector<size_t> ends;
        const std::vector<uint8_t> part = Match3StepBytes(step, &ends);
        Append(bytes, part, ends, fieldEnds);
    }
    return bytes;
}

// The sliding counterpart of Match3Body, with no anchors between the object numbers and the steps.
std::vector<uint8_t> SlidingBody(const std::vector<SSlidingStepFields>& steps, std::vector<size_t>* fieldEnds = nullptr)
{
    std::vector<uint8_t> bytes = LevelBody(GameLevel(steps.size()));
    AppendGameLevel(bytes, 0, 1, {}, fieldEnds);
    for (const SSlidingStepFields& step : steps)
    {
        std::vector<size_t> ends;
        const std::vector<uint8_t> part = SlidingStepBytes(step, &ends);
        Append(bytes, part, ends, fieldEnds);
    }
    return bytes;
}

// A sliding step of one key piece (two cells across) and its two targets.
SSlidingStepFields KeyStep()
{
    // The board has 4 x 4 cells: the piece lies on cells 0 and 1 of the top row and the targets
    // are cells 2 and 3.
    SSlidingStepFields f;
    f.kinds = {{{{0, 0}, {1, 0}}, kSlidingHorizontal}};
    f.start.assign(16, EmptyCell());
    f.start[0] = Piece(0, 0, 0, 0, 1, kSlidingKeyPiece);
    f.start[1] = Piece(0, 0, 1, 0, 1, kSlidingKeyPiece);
    f.start[2].m_wFlags = f.start[3].m_wFlags = kSlidingTarget;
    // Copied once start is complete, so both layouts begin equal; a test that later changes one of
    // them leaves the other valid.
    f.easier = f.start;
    return f;
}

// Fixture for both games: it swaps in the noting fakes, sets the game state the mini-games read,
// and puts a freshly read game into the world's level slot 0. A playing test goes through Load,
// then Models, then BuildBoard or Enter.
class CMiniGameLevelTest : public CLevelTest
{
  protected:
    void SetUp() override
    {
        // The base must run first, since it sets up the world whose menus and particles are
        // replaced below.
        CLevelTest::SetUp();
        SSharedInfos* si = m_World.m_pSharedInfos;
        delete m_World.m_pMenus;
        // All three pointers name the same object: the world's, the base fixture's, and a typed
        // one through which a test reaches m_GamesResult.
        m_World.m_pMenus = m_pMenus = m_pNotingMenus = new CNotingMenus(si);
        delete m_World.m_pParticules;
        m_World.m_pParticules = m_pParticules = new CNotingBursts(si);
        m_pToolbar->m_fMenubarWidth = 0.0f;
        SGameState* gs = m_World.GameState();
        // The charges are the full countdowns that Enter copies into the counters; the tutorial
        // test reads the 1800 as 1 minute.
        gs->m_fSolveCharge = 1800.0f;
        gs->m_fSkipCharge = 5400.0f;
        gs->m_nButtonParticleIndex = 2;
        // Matches the background rectangle that Models builds, so a position divided by 1024 gives
        // its texture coordinate: 712 becomes 712 / 1024.
        gs->m_fBackgroundObjectWidth = 1024.0f;
        gs->m_fBackgroundObjectHeight = 1024.0f;
        gs->m_TimerFontSize[0] = gs->m_TimerFontSize[1] = 30.0f;
        // An identity table, so a tutorial text's number can be read straight off the step: step
        // 38 shows string 40, step 44 string 46.
        for (uint32_t i = 0; i < kTutorialTexts; ++i)
            gs->m_TutorialTexts[i] = i;
        Script({0x12345678, 0x9ABCDEF0, 0x55555555, 0xDEADBEEF});
    }
    // levels levels, level 0 a game of class T read from body (its ReadRaw's result).
    template <class T> RESULT Load(const std::vector<uint8_t>& body, uint32_t levels = 3)
    {
        // The world gets its full set of levels before one is replaced, because the level count
        // bounds the next-level field: with 3 levels, 3 is still accepted as the end of the game
        // and 4 is refused.
        MakeScenes(levels, 0);
        CLevel* old = m_World.m_ppLevels[0];
        // The plain level made for slot 0 is released before the game takes its place in the same
        // slot, so the world never holds two levels for one index.
        old->Free();
        delete old;
        T* level = new T(m_World.m_pSharedInfos, 0);
        m_pGame = level;
        m_World.m_ppLevels[0] = level;
        EXPECT_EQ(level->Init(), eOK);
        // Cleared after Init, so the journal starts with what the reading itself notes.
        Journal().clear();
        CVectorStream stream(body);
        // The result is handed back unchecked, because many tests expect eFAILED here; m_pGame is
        // set either way, so they can look at what a refused read left behind.
        return level->ReadRaw(&stream);
    }
    CTestMatch3& Match3()
    {
        // An unchecked cast: it holds only while the last Load was for CTestMatch3. After a Load
        // of the sliding puzzle, use Sliding() instead.
        return *static_cast<CTestMatch3*>(m_pGame);
    }
    CTestSliding& Sliding()
    {
        // The same condition as for Match3(): the last Load must have been for CTestSliding.
        return *static_cast<CTestSliding*>(m_pGame);
    }
    // The display model of the two objects: the background over the whole background object, the board a
    // rectangle of its own texture coordinates [0, 1]; groups display groups.
    void Models(float x0 = 312.0f, float y0 = 184.0f, float x1 = 712.0f, float y1 = 584.0f, uint32_t groups = 2)
    {
        C3DObject* display = m_pGame->m_pDisplayObject;
        // One row per scene object, so groups may be 1 or 2 and no more. The default board is 400
        // x 400 units, which gives 80-unit cells on a 5 x 5 board and 100-unit cells on a 4 x 4
        // one.
        const float boxes[2][4] = {{0, 0, 1024, 1024}, {x0, y0, x1, y1}};
        // A failed assertion returns from this helper only, not from the test that called it; a
        // test that must stop there wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(display->Create(groups, 4 * groups, 4 * groups), eOK);
        display->Lock();
        for (uint32_t g = 0; g < groups; ++g)
        {
            const float* b = boxes[g];
            // Corner order is top left, top right, bottom left, bottom right, as a strip of two
            // triangles needs. The texture coordinates run from 0 to 1 over each rectangle, so the
            // tile cuts can be checked as plain fractions.
            display->SetVertex(4 * g + 0, b[0], b[1], 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
            display->SetVertex(4 * g + 1, b[2], b[1], 0, 0xFFFFFFFF, 1, 0, 0, 0, 0, 0);
            display->SetVertex(4 * g + 2, b[0], b[3], 0, 0xFFFFFFFF, 0, 1, 0, 0, 0, 0);
            display->SetVertex(4 * g + 3, b[2], b[3], 0, 0xFFFFFFFF, 1, 1, 0, 0, 0, 0);
            display->FillIndexRange(4 * g, 4);
            display->SetPrimitiveGroup(g, int32_t(4 * g), 4, int32_t(4 * g), 4, 2, PRIMITIVE_TRIANGLE_STRIP, CULL_NONE,
                                       -1);
        }
        display->Unlock(0);
        // Marks the level's models as loaded, since they were built here by hand.
        m_pGame->m_bShown = 1;
    }
    // Strings "S0", "S1", ... and these texts at their indices.
    void Strings(const std::vector<std::pair<uint32_t, std::u16string>>& texts)
    {
        // A reference to the world's own pointer, so a manager made here stays in the world and
        // later calls refill it.
        CStringsManager*& strings = m_World.m_pStringsManager;
        if (!strings)
            strings = new CStringsManager(m_World.m_pSharedInfos);
        std::u16string text;
        std::vector<uint16_t> offsets;
        for (uint32_t i = 0; i < 60; ++i)
        {
            // An offset is counted in 16-bit characters, the closing zero included: "S0" starts at
            // 0 and takes 3, so "S1" starts at 3. The sum has to stay below 65536, which 60 short
            // strings do.
            offsets.push_back(uint16_t(text.size()));
            std::u16string s = u"S" + Utf8ToUtf16(std::to_string(i));
            // There is no early exit, so if an index is given twice the later text wins.
            for (const auto& [index, t] : texts)
                if (index == i)
                    s = t;
            text += s;
            text += u'\0';
        }
        strings->OnRawSymbols(0, u"strings/");
        // The manager's old arrays are released before the pointers are overwritten; the new ones
        // come from new[] as well, so a second call can release them the same way.
        delete[] strings->m_pText;
        delete[] strings->m_pOffsets;
        strings->m_pText = new char16_t[text.size()];
        std::copy(text.begin(), text.end(), strings->m_pText);
        strings->m_pOffsets = new uint16_t[offsets.size()];
        std::copy(offsets.begin(), offsets.end(), strings->m_pOffsets);
        strings->m_nStrings = uint32_t(offsets.size());
    }
    std::vector<std::string> Noted(const std::string& prefix) const
    {
        // Searching backwards from position 0 can match only at the start, so this is a "begins
        // with" test. The lines keep their journal order, which lets a test compare the whole
        // sequence.
        std::vector<std::string> out;
        for (const std::string& line : Journal())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

    // The game made by the last Load, the same object as the world's level 0. The next Load points
    // it at a new one, so references to steps or boards must be fetched again.
    CLevelMiniGame* m_pGame = nullptr;
    CNotingMenus* m_pNotingMenus = nullptr;
};
} // namespace

// ---- The level file ----

TEST_F(CMiniGameLevelTest, TheMatch3ReadsItsLevelFieldsThenEachStepsFields)
{
    // Step a keeps the defaults and step b differs in most fields, so reading a step into the
    // wrong slot would show. The kinds of b just fit: 5 kinds from tile 3 on end at tile 8, the
    // size of the default 4 x 2 picture.
    SMatch3StepFields a, b;
    b.c = 7;
    b.r = 2;
    b.k = 5;
    b.f = 3;
    b.picture = "gems.b.png";
    b.nextLevel = 3; // the level count: the end of the game
    b.hintReward = 4;
    ASSERT_EQ(Load<CTestMatch3>(Match3Body({a, b})), eOK);
    EXPECT_EQ(Match3().Fields().m_dwBackgroundObject, 0u);
    EXPECT_EQ(Match3().Fields().m_dwBoardObject, 1u);
    EXPECT_EQ(Match3().Fields().m_fAnchorX, 500.0f);
    const SMatch3Step* step = Match3().GameStep(1);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->m_nColumns, 7);
    EXPECT_EQ(step->m_nRows, 2);
    EXPECT_EQ(step->m_nFirstKind, 3);
    EXPECT_STREQ(step->m_szPicture, "gems.b.png");
    EXPECT_EQ(step->m_nNextLevel, 3);
    EXPECT_EQ(step->m_wHintReward, 4);
    // Not set above, so this is the default of the step fields, read from its place behind the
    // changed ones.
    EXPECT_EQ(step->m_wMatchSound, 3);
    EXPECT_EQ(Match3().m_dwKind, uint32_t(SCENE_KIND_LEVEL_MATCH3));
}

TEST_F(CMiniGameLevelTest, AMatch3BodyCutAtAnyFieldIsRefusedAndLeavesNoGamePart)
{
    std::vector<size_t> ends;
    const std::vector<uint8_t> body = Match3Body({SMatch3StepFields{}, SMatch3StepFields{}}, &ends);
    // Four level fields and 24 fields for each of the two steps. If a field is added to the format
    // without its end being recorded, this count is what notices.
    ASSERT_EQ(ends.size(), 4u + 2 * 24);
    // Each field is cut twice: one byte short of its end, so the field itself is incomplete, and
    // exactly at its end, so the next one is missing altogether.
    for (size_t end : ends)
        for (size_t cut : {end - 1, end})
        {
            // The end of the last field is the end of the body; cutting there would give a
            // complete file, which must load.
            if (cut >= body.size())
                continue;
            const std::vector<uint8_t> part(body.begin(), body.begin() + std::ptrdiff_t(cut));
            EXPECT_EQ(Load<CTestMatch3>(part), eFAILED) << cut;
            // The board object is checked and not the background, because the body writes 1 for
            // the board but 0 for the background, and a 0 there would prove nothing.
            EXPECT_EQ(Match3().Fields().m_dwBoardObject, 0u) << cut;
            for (uint32_t i = 0; i < 2; ++i)
            {
                // A body cut early may leave no steps at all, so a null step is accepted. Where
                // there is one it must be blank, even step 0 when the cut fell in step 1.
                if (const SMatch3Step* step = Match3().GameStep(i))
                {
                    EXPECT_EQ(step->m_nColumns, 0) << cut;
                }
            }
        }
}

TEST_F(CMiniGameLevelTest, AMatch3StepThatCouldNotBePlayedIsRefused)
{
    // Returns a valid default step with one change applied, so each case below has a single reason
    // to be refused.
    const auto with = [](auto change) {
        SMatch3StepFields f;
        change(f);
        return f;
    };
    // Each limit is tried on both sides where it has two. The default picture has 4 x 2 = 8 tiles
    // and 4 kinds: a first kind of 4 ends exactly at 8 and is accepted, 5 would need a ninth tile.
    // With two steps and three levels, the next step may be -1 to 1 and the next level -1 to 3.
    const struct
    {
        const char* what;
        SMatch3StepFields step;
        RESULT result;
    } cases[] = {
        {"no board columns", with([](auto& f) { f.c = 0; }), eFAILED},
        {"no board rows", with([](auto& f) { f.r = 0; }), eFAILED},
        {"no picture columns", with([](auto& f) { f.a = 0; }), eFAILED},
        {"no picture rows", with([](auto& f) { f.b = 0; }), eFAILED},
        {"no kinds", with([](auto& f) { f.k = 0; }), eFAILED},
        {"kinds beyond the picture", with([](auto& f) { f.f = 5; }), eFAILED},
        {"kinds to the picture's end", with([](auto& f) { f.f = 4; }), eOK},
        {"no run can form", with([](auto& f) { f.c = f.r = 2; }), eFAILED},
        {"a run along the columns", with([](auto& f) { f.c = 2, f.r = 3; }), eOK},
        {"a run along a row", with([](auto& f) { f.c = 3, f.r = 1; }), eOK},
        {"next step beyond", with([](auto& f) { f.nextStep = 2; }), eFAILED},
        {"next step last", with([](auto& f) { f.nextStep = 1; }), eOK},
        {"next step below -1", with([](auto& f) { f.nextStep = -2; }), eFAILED},
        {"next level beyond the end", with([](auto& f) { f.nextLevel = 4; }), eFAILED},
        {"next level: the end", with([](auto& f) { f.nextLevel = 3; }), eOK},
        {"next level below -1", with([](auto& f) { f.nextLevel = -2; }), eFAILED},
    };
    for (const auto& c : cases)
    {
        // The changed step comes second, after a valid one, so the reader has already been through
        // a good step when it meets the bad one.
        EXPECT_EQ(Load<CTestMatch3>(Match3Body({SMatch3StepFields{}, c.step})), c.result) << c.what;
        if (c.result == eFAILED)
        {
            // Step 0 was valid by itself and is still blank: a refusal drops every step, not just
            // the one at fault.
            EXPECT_EQ(Match3().GameStep(0)->m_nColumns, 0) << c.what << ": nothing half-built";
        }
    }
}

TEST_F(CMiniGameLevelTest, ASlidingBodyCutAtAnyFieldIsRefusedAndLeavesNoGamePart)
{
    std::vector<size_t> ends;
    const std::vector<uint8_t> body = SlidingBody({KeyStep()}, &ends);
    // Two level fields, as this game has no anchors, and 18 fields for the single step.
    ASSERT_EQ(ends.size(), 2u + 18);
    for (size_t end : ends)
        for (size_t cut : {end - 1, end})
        {
            if (cut >= body.size())
                continue;
            const std::vector<uint8_t> part(body.begin(), body.begin() + std::ptrdiff_t(cut));
            EXPECT_EQ(Load<CTestSliding>(part), eFAILED) << cut;
            if (const SSlidingStep* step = Sliding().GameStep(0))
            {
                // The three lists are filled at different points of the read, so all of them must
                // be empty again whichever field the cut fell in.
                EXPECT_TRUE(step->m_Start.empty() && step->m_Kinds.empty() && step->m_TileMask.empty()) << cut;
            }
        }
    // The same bytes uncut are accepted, which shows that the refusals above came from the cut and
    // not from the body.
    ASSERT_EQ(Load<CTestSliding>(body), eOK);
    EXPECT_EQ(Sliding().GameStep(0)->m_Start.size(), 16u);
    EXPECT_EQ(Sliding().GameStep(0)->m_Kinds[0].m_Shape.size(), 2u);
    EXPECT_EQ(Sliding().GameStep(0)->m_Kinds[0].m_Shape[1].m_nColumn, 1);
}

TEST_F(CMiniGameLevelTest, ASlidingStepWithCellsOrCountsOutOfRangeIsRefused)
{
    // Starts from the valid KeyStep: a 4 x 4 board, 16 picture tiles and one piece kind, so tile
    // 16, kind 1 and row 4 are each the first value out of range. Some cases change the easier
    // layout, to show that it is checked as the start layout is.
    const auto with = [](auto change) {
        SSlidingStepFields f = KeyStep();
        change(f);
        return f;
    };
    const struct
    {
        const char* what;
        SSlidingStepFields step;
        RESULT result;
    } cases[] = {
        {"no picture columns", with([](auto& f) { f.a = 0; }), eFAILED},
        {"no picture rows", with([](auto& f) { f.b = 0; }), eFAILED},
        {"no board columns", with([](auto& f) { f.c = 0; }), eFAILED},
        {"no board rows", with([](auto& f) { f.r = 0; }), eFAILED},
        {"a tile beyond the picture", with([](auto& f) { f.start[1].m_wTile = 16; }), eFAILED},
        {"the last tile", with([](auto& f) { f.start[1].m_wTile = 15; }), eOK},
        {"an easier tile beyond", with([](auto& f) { f.easier[0].m_wTile = 100; }), eFAILED},
        {"a kind beyond the step's", with([](auto& f) { f.start[0].m_wKind = 1; }), eFAILED},
        {"an anchor off the board", with([](auto& f) { f.easier[1].m_nAnchorRow = 4; }), eFAILED},
        {"an empty cell keeps any kind", with([](auto& f) { f.start[5].m_wKind = 9; }), eOK},
        {"next step beyond", with([](auto& f) { f.nextStep = 1; }), eFAILED},
        {"next level beyond the end", with([](auto& f) { f.nextLevel = 4; }), eFAILED},
        {"next level: the end", with([](auto& f) { f.nextLevel = 3; }), eOK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Load<CTestSliding>(SlidingBody({c.step})), c.result) << c.what;

    // Counts that the bytes left cannot hold are refused before anything is allocated.
    for (size_t at : {size_t(0), size_t(2)})
    {
        std::vector<uint8_t> body = SlidingBody({KeyStep()});
        // Where the step's record begins: behind the common body and the sliding level's own
        // fields. The picture's two 16-bit counts come first, at offsets 0 and 2.
        const size_t game = LevelBody(GameLevel(1)).size() + kSlidingLevelBytes;
        body[game + at] = body[game + at + 1] = 0xFF; // 65535 tiles across or down
        EXPECT_EQ(Load<CTestSliding>(body), eFAILED) << at;
    }
    std::vector<uint8_t> body = SlidingBody({KeyStep()});
    // Skips the first 36 bytes of the step to reach its count of piece kinds; the 16 bits after
    // that are the cell count of the first kind.
    const size_t kinds = LevelBody(GameLevel(1)).size() + kSlidingLevelBytes + 4 + 32;
    body[kinds] = body[kinds + 1] = 0xFF; // 65535 piece kinds
    EXPECT_EQ(Load<CTestSliding>(body), eFAILED);
    // Built anew so that the kind count is valid again and only the cell count is wrong.
    body = SlidingBody({KeyStep()});
    body[kinds + 2] = body[kinds + 3] = 0xFF; // 65535 cells in the first kind
    EXPECT_EQ(Load<CTestSliding>(body), eFAILED);
}

// ---- The board from the scene ----

TEST_F(CMiniGameLevelTest, TheBoardComesFromTheBoardObjectsRectangleAndTheBackgroundsPicture)
{
    ASSERT_EQ(Load<CTestMatch3>(Match3Body({SMatch3StepFields{}})), eOK);
    Models();
    SMatch3Step& step = *Match3().GameStep(0);
    // An empty name makes the board use the texture already there. It has to be cleared before
    // BuildBoard, which otherwise looks for the named picture and fails.
    step.m_szPicture[0] = 0; // the texture as it is
    ASSERT_EQ(Match3().BuildBoard(), eOK);
    const SBoardGeometry& g = Match3().Match3().m_Geometry;
    // The level fills the screen at scale 1: 400 units over 5 cells.
    EXPECT_FLOAT_EQ(g.m_fCellWidth, 80.0f);
    EXPECT_FLOAT_EQ(g.m_fCellHeight, 80.0f);
    EXPECT_FLOAT_EQ(g.m_fOriginX, 312.0f);
    EXPECT_FLOAT_EQ(g.m_fOriginY, 184.0f);
    // One quad per tile of the 4 x 2 gem picture, cut from the board's texture rectangle.
    C3DObject* sprite = Match3().Sprite();
    ASSERT_EQ(sprite->GetGroupCount(), 8u);
    float p[3], uv[2];
    // Vertex 3 of tile 5. The quads are centred on the origin, so an 80-unit cell puts this corner
    // at 40, 40 and drawing only has to move the quad to a cell's middle.
    sprite->GetVertexPosition(p, 4 * 5 + 3);
    EXPECT_EQ(p[0], 40.0f);
    EXPECT_EQ(p[1], 40.0f);
    sprite->GetVertexUV(uv, 4 * 5 + 0);
    // Tile 5 in a picture of 4 columns is column 1 of row 1, so it spans 1/4 to 2/4 across and 1/2
    // to 2/2 down.
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[1], 0.5f);
    sprite->GetVertexUV(uv, 4 * 5 + 3);
    EXPECT_FLOAT_EQ(uv[0], 0.5f);
    EXPECT_FLOAT_EQ(uv[1], 1.0f);
    // The frame runs around the board, in the background's texture coordinates.
    C3DObject* frame = m_pGame->Frame();
    ASSERT_EQ(frame->GetVertexCount(), 10u);
    // Vertex 3 lies on the board's top right corner, while vertex 4 below carries the background's
    // far corner (1, 1): the strip runs between the board's edge and the background's.
    frame->GetVertexPosition(p, 3);
    EXPECT_EQ(std::vector<float>({p[0], p[1]}), std::vector<float>({712.0f, 184.0f}));
    frame->GetVertexUV(uv, 4);
    EXPECT_EQ(std::vector<float>({uv[0], uv[1]}), std::vector<float>({1.0f, 1.0f}));
    C3DObject* quad = m_pGame->BoardQuad();
    ASSERT_EQ(quad->GetVertexCount(), 4u);
    // The board quad shows the piece of background that lies under it, so its last corner is the
    // board's bottom right at 712, 584 divided by the background's 1024.
    quad->GetVertexUV(uv, 3);
    EXPECT_FLOAT_EQ(uv[0], 712.0f / 1024.0f);
    EXPECT_FLOAT_EQ(uv[1], 584.0f / 1024.0f);
}

TEST_F(CMiniGameLevelTest, ABoardThatCannotBeBuiltFailsTheLoad)
{
    // The scene has objects 0 and 1, yet reading accepts a board object of 2; the number is
    // checked when the board is built. Each case loads a new level, so only one thing is wrong at
    // a time.
    ASSERT_EQ(Load<CTestMatch3>(Match3Body({SMatch3StepFields{}}, nullptr, 0, 2)), eOK);
    Models();
    Match3().GameStep(0)->m_szPicture[0] = 0;
    EXPECT_EQ(Match3().BuildBoard(), eFAILED) << "a board object beyond the scene's two";
    ASSERT_EQ(Load<CTestMatch3>(Match3Body({SMatch3StepFields{}})), eOK);
    // With one display group only the background has a model, so board object 1 exists in the
    // scene but has no rectangle to measure.
    Models(312, 184, 712, 584, 1);
    Match3().GameStep(0)->m_szPicture[0] = 0;
    EXPECT_EQ(Match3().BuildBoard(), eFAILED) << "a board object beyond the display object's groups";
    ASSERT_EQ(Load<CTestMatch3>(Match3Body({SMatch3StepFields{}})), eOK);
    Models();
    Match3().GameStep(0)->m_szPicture[0] = 0;
    Match3().m_fWidth = 0.0f;
    EXPECT_EQ(Match3().BuildBoard(), eFAILED) << "a level of no width";
    ASSERT_EQ(Load<CTestMatch3>(Match3Body({SMatch3StepFields{}})), eOK);
    Models();
    // The picture name is left in place here, so this failure is the missing file; the cases above
    // clear it to keep that cause out.
    EXPECT_EQ(Match3().BuildBoard(), eFAILED) << "a gem picture that is not there";
}

TEST_F(CMiniGameLevelTest, TheSlidingPuzzlesUnusedTilesGetNoQuad)
{
    SSlidingStepFields f = KeyStep();
    f.picture.clear();
    // One entry per picture tile, all used except tile 2.
    f.mask.assign(16, 1);
    f.mask[2] = 0;
    ASSERT_EQ(Load<CTestSliding>(SlidingBody({f})), eOK);
    Models(312, 184, 712, 584);
    ASSERT_EQ(Sliding().BuildBoard(), eOK);
    C3DObject* sprite = Sliding().Sprite();
    // Tile 2 still has its group, so a tile's number remains its group number and the tiles behind
    // it do not move up.
    ASSERT_EQ(sprite->GetGroupCount(), 16u);
    float p[3];
    sprite->GetVertexPosition(p, 4 * 2 + 3);
    // The unused tile's corner stays at the origin, giving a quad of no size, while tile 3 has the
    // half cell of 50 that 400 units over 4 cells make.
    EXPECT_EQ(std::vector<float>({p[0], p[1]}), std::vector<float>({0.0f, 0.0f}));
    sprite->GetVertexPosition(p, 4 * 3 + 3);
    EXPECT_EQ(std::vector<float>({p[0], p[1]}), std::vector<float>({50.0f, 50.0f}));
    EXPECT_EQ(m_pGame->Frame(), nullptr) << "the puzzle has no frame";
}

// ---- Playing ----

TEST_F(CMiniGameLevelTest, TheMiniGamesAnswerAlikeInTheLevelsSlots)
{
    ASSERT_EQ(Load<CTestMatch3>(Match3Body({SMatch3StepFields{}})), eOK);
    // Asked through a CLevel pointer, so the answers come by way of the virtual slots the world
    // itself uses.
    for (CLevel* level : {static_cast<CLevel*>(m_pGame)})
    {
        EXPECT_EQ(level->GetZoomMode(), 1u);
        EXPECT_FALSE(level->IsQuizMode());
        EXPECT_TRUE(level->IsMisclickFree());
        EXPECT_TRUE(level->HandlesDrag());
        EXPECT_FALSE(level->IsHudHidden());
        EXPECT_TRUE(level->IsToolbarHidden());
        EXPECT_TRUE(level->IsHintPaused());
        EXPECT_TRUE(level->IsHintDisabled());
        EXPECT_FALSE(level->IsHintEnabled());
        EXPECT_TRUE(level->IsStarDisabled());
        EXPECT_TRUE(level->IsTimedStarDisabled());
        EXPECT_FALSE(level->PinsViewX());
        EXPECT_FALSE(level->PinsViewY());
        EXPECT_FALSE(level->AlwaysShowTutorial());
        EXPECT_EQ(level->GetTutorialIndex(), 7u);
        // Steps 38 to 46 are the nine match-3 tutorial steps; the sliding puzzle has the five from
        // 31 to 35. The tutorial test below walks the same ranges.
        EXPECT_EQ(level->GetFirstTutorialStep(), 38u);
        EXPECT_EQ(level->GetLastTutorialStep(), 46u);
    }
    ASSERT_EQ(Load<CTestSliding>(SlidingBody({KeyStep()})), eOK);
    EXPECT_EQ(m_pGame->GetTutorialIndex(), 6u);
    EXPECT_EQ(m_pGame->GetFirstTutorialStep(), 31u);
    EXPECT_EQ(m_pGame->GetLastTutorialStep(), 35u);
    EXPECT_TRUE(m_pGame->CanPan());
    EXPECT_EQ(m_pGame->m_dwKind, uint32_t(SCENE_KIND_LEVEL_SLIDING));
}

TEST_F(CMiniGameLevelTest, EnterStartsTheGameAfreshWithFullChargesAndTheButtonPicture)
{
    SMatch3StepFields small, large;
    // The second step differs in board and picture size: 8 x 8 cells from a picture of 8 tiles in
    // one row.
    large.c = 8;
    large.r = 8;
    large.a = 8;
    large.b = 1;
    small.picture.clear();
    large.picture.clear();
    ASSERT_EQ(Load<CTestMatch3>(Match3Body({small, large})), eOK);
    Models();
    ASSERT_EQ(Match3().BuildBoard(), eOK);
    // Leftovers of an earlier game: a set finish flag and a nearly spent countdown. Enter must
    // clear the first and refill the second.
    m_pGame->m_bFinished = 1;
    m_World.GameState()->m_fSolveCounter = 3.0f;
    ASSERT_EQ(m_pGame->Enter(kEnterStep), eOK);
    EXPECT_EQ(m_pGame->m_bFinished, 0);
    EXPECT_EQ(m_World.GameState()->m_fSolveCounter, 1800.0f);
    EXPECT_EQ(m_World.GameState()->m_fSkipCounter, 5400.0f);
    EXPECT_EQ(Match3().Match3().m_dwAnimation, uint32_t(MATCH3_FALLING_IN));
    EXPECT_EQ(Noted("menus LoadGames"), (std::vector<std::string>{"menus LoadGamesButtonTexture"}));
    EXPECT_EQ(Noted("hint SetEnabled"), (std::vector<std::string>{"hint SetEnabled 0"}));
    // A step of other sizes keeps the meshes but gets its own board.
    m_pGame->m_dwCurrentParam = 1;
    ASSERT_EQ(m_pGame->Enter(kEnterStep), eOK);
    // The group count is 8 either way, 4 x 2 before and 8 x 1 now, so the cell size below is the
    // real proof of a new board: 400 units over 8 columns give 50.
    EXPECT_EQ(Match3().Sprite()->GetGroupCount(), 8u);
    EXPECT_FLOAT_EQ(Match3().Match3().m_Geometry.m_fCellWidth, 50.0f);
    EXPECT_EQ(Match3().Match3().m_Cells.size(), 64u);
    // The button picture that does not load fails the entry.
    m_pNotingMenus->m_GamesResult = eFAILED;
    EXPECT_EQ(m_pGame->Enter(kEnterStep), eFAILED);
}

TEST_F(CMiniGameLevelTest, TheBarTakesTheClickBeforeTheBoardAndInDoorModeOnlyTheDoorsCount)
{
    SSlidingStepFields f = KeyStep();
    f.picture.clear();
    ASSERT_EQ(Load<CTestSliding>(SlidingBody({f})), eOK);
    Models();
    ASSERT_EQ(m_pGame->Enter(kEnterStep), eOK);
    Journal().clear();
    // The fake menus report this button as hit whatever the position, so the click counts as one
    // on the bar.
    m_pNotingMenus->m_dwIngameHit = MINI_BUTTON_SKIP;
    EXPECT_EQ(m_pGame->OnClick(10.0f, 10.0f), eOK);
    EXPECT_EQ(Sliding().Sliding().m_bFinished, 1);
    m_pNotingMenus->m_dwIngameHit = MINI_BUTTON_NONE;
    // The point lies inside the board, which spans 312 to 712 and 184 to 584, and no button is
    // reported; eFAILED here means that the click was not used.
    EXPECT_EQ(m_pGame->OnClick(400.0f, 300.0f), eFAILED) << "the puzzle's board takes no click";
    // Door mode: the bar is gone, the doors are drawn.
    m_pGame->m_dwMode = kMiniGameModeDoors;
    Journal().clear();
    m_pGame->Render();
    EXPECT_TRUE(Noted("bar").empty());
    m_pGame->m_dwMode = kMiniGameModePlaying;
    m_pGame->Render();
    // The whole sequence is compared, so a button too many, a missing one or drawing before the
    // list is set would all fail.
    EXPECT_EQ(Noted("bar"), (std::vector<std::string>{"bar hide", "bar show 0 3 5", "bar render"}));
}

TEST_F(CMiniGameLevelTest, TheChargesCountInTheLevelsUpdateAndBurstAtTheirButtons)
{
    ASSERT_EQ(Load<CTestMatch3>(Match3Body({SMatch3StepFields{}})), eOK);
    Models();
    Match3().GameStep(0)->m_szPicture[0] = 0;
    ASSERT_EQ(Match3().BuildBoard(), eOK);
    // Has to be set before Enter, which copies the charge into the running counter.
    m_World.GameState()->m_fSolveCharge = 2.0f;
    ASSERT_EQ(m_pGame->Enter(kEnterStep), eOK);
    Journal().clear();
    // Two updates of 1.0 use up the solve charge of 2, while the skip charge of 5400 is barely
    // touched. That is why exactly one burst is expected, and the solve button is the one shown.
    m_World.m_pSharedInfos->m_dFrameDelta = 1.0;
    m_pGame->Update();
    m_pGame->Update();
    EXPECT_EQ(Noted("burst"), (std::vector<std::string>{"burst 972,591 group 6"}));
    EXPECT_TRUE(Match3().Match3().IsShown(MINI_BUTTON_SOLVE));
}

TEST_F(CMiniGameLevelTest, TheCurrentStateEndsInTheButtonsAndTheCountdowns)
{
    ASSERT_EQ(Load<CTestMatch3>(Match3Body({SMatch3StepFields{}})), eOK);
    Models();
    Match3().GameStep(0)->m_szPicture[0] = 0;
    ASSERT_EQ(Match3().BuildBoard(), eOK);
    ASSERT_EQ(m_pGame->Enter(kEnterStep), eOK);
    // Two marks at different places in the block: the score in the game's fields and the skip
    // countdown at the very end. Both are zeroed before loading, so the values found afterwards
    // must come from the stream.
    Match3().Match3().m_nScore = 42;
    m_World.GameState()->m_fSkipCounter = 99.0f;
    CVectorStream out;
    ASSERT_EQ(m_pGame->SaveCurrentState(&out), eOK);
    const std::vector<uint8_t> saved = out.m_Bytes;
    // The level's own part, then the game's block: 25 cells, 24 bytes, 10 buttons, two countdowns.
    ASSERT_GE(saved.size(), 25u * 16 + 24 + 10 + 8);
    // 99 as a 32-bit float is 1.546875 x 64, which is stored as 0x42C60000. Finding it in the last
    // four bytes pins the skip countdown as the final field.
    EXPECT_EQ(ReadLE32(&saved[saved.size() - 4]), 0x42C60000u) << "the skip countdown, 99";
    Match3().Match3().m_nScore = 0;
    m_World.GameState()->m_fSkipCounter = 0.0f;
    CVectorStream in(saved);
    ASSERT_EQ(m_pGame->LoadCurrentState(&in), eOK);
    EXPECT_EQ(Match3().Match3().m_nScore, 42);
    EXPECT_EQ(m_World.GameState()->m_fSkipCounter, 99.0f);
    // A block cut short fails the load.
    CVectorStream cut(std::vector<uint8_t>(saved.begin(), saved.end() - 1));
    EXPECT_EQ(m_pGame->LoadCurrentState(&cut), eFAILED);
}

TEST_F(CMiniGameLevelTest, TheTutorialsFirstStepShowsTheRewardAndTheOthersTheirNumbersAndButtons)
{
    SMatch3StepFields f;
    f.hintReward = 2;
    f.tutorialNumber = 17;
    ASSERT_EQ(Load<CTestMatch3>(Match3Body({f})), eOK);
    m_pHint->m_wMaxCount = 9;
    // Each text belongs to the step two below its index, so 40, 47 and 41 serve steps 38, 45 and
    // 39. The first takes two numbers, the step's hint reward and then the hint maximum.
    Strings({{40, u"Gems give %d hints (at most %d)"}, {47, u"Solve in %d minute"}, {41, u"Number %d"}});
    SGameState* gs = m_World.GameState();
    gs->m_dwTutorialStep = 38;
    m_pGame->ShowTutorialStep();
    EXPECT_EQ(std::u16string(m_World.m_pTutorialPopup->GetText()), u"Gems give 2 hints (at most 9)");
    gs->m_dwTutorialStep = 45;
    m_pGame->ShowTutorialStep();
    EXPECT_EQ(std::u16string(m_World.m_pTutorialPopup->GetText()), u"Solve in 1 minute");
    gs->m_dwTutorialStep = 39;
    m_pGame->ShowTutorialStep();
    EXPECT_EQ(std::u16string(m_World.m_pTutorialPopup->GetText()), u"Number 17");
    // String 46 has no replacement text and no number to fill in, so it is shown as it stands.
    gs->m_dwTutorialStep = 44;
    m_pGame->ShowTutorialStep();
    EXPECT_EQ(std::u16string(m_World.m_pTutorialPopup->GetText()), u"S46");
    Journal().clear();
    m_pGame->RenderTutorialStep();
    EXPECT_EQ(Noted("bar"), (std::vector<std::string>{"bar hide", "bar show 14", "bar render"}));
    // The swap steps follow the step's move flags; the number and the stars are never shown.
    const auto passed = [&](uint8_t flags) {
        Match3().GameStep(0)->m_nMoveFlags = flags;
        std::string s;
        for (uint32_t step = 38; step <= 46; ++step)
            s += m_pGame->IsTutorialStepUsed(step) ? 'x' : '.';
        return s;
    };
    // Read from step 38: steps 39 and 40 are x in all three results, and of steps 41, 42 and 43
    // exactly one stays open: 41 for swapping, 42 for sliding a line, 43 for a slide held to one.
    EXPECT_EQ(passed(kMatch3Swap), ".xx.xx...");
    EXPECT_EQ(passed(kMatch3LineSlide), ".xxx.x...");
    EXPECT_EQ(passed(kMatch3LineSlide | kMatch3HeldToOne), ".xxxx....");
    // The sliding puzzle passes over its stars only.
    ASSERT_EQ(Load<CTestSliding>(SlidingBody({KeyStep()})), eOK);
    std::string s;
    for (uint32_t step = 31; step <= 35; ++step)
        s += m_pGame->IsTutorialStepUsed(step) ? 'x' : '.';
    // Only step 32 is passed over.
    EXPECT_EQ(s, ".x...");
}

TEST_F(CMiniGameLevelTest, TheLeaveTextIsQueuedOncePerLeaveUnlessTheLevelIsFinished)
{
    SLevelFields level = GameLevel(1);
    level.m_Params[0].m_Leave.m_nText = 12;
    level.m_Params[0].m_Leave.m_bRepeat = 1;
    std::vector<uint8_t> body = LevelBody(level);
    const std::vector<uint8_t> rest = Match3Body({SMatch3StepFields{}});
    // Joins a common body that has a leave text to the game part of a plain one. The part to skip
    // is measured on GameLevel(1), the very body Match3Body put in front, so this works even if
    // the leave text changes the common body's length.
    body.insert(body.end(), rest.begin() + std::ptrdiff_t(LevelBody(GameLevel(1)).size()), rest.end());
    ASSERT_EQ(Load<CTestMatch3>(body), eOK);
    Journal().clear();
    m_pGame->OnLeave();
    m_pGame->OnLeave();
    // The text is marked as repeating, so two leaves queue it twice.
    EXPECT_EQ(m_pGame->m_PendingTexts.Count(), 2u) << "a repeated text each time";
    EXPECT_EQ(Noted("SetHintTextIndex"), (std::vector<std::string>{"SetHintTextIndex 0 0", "SetHintTextIndex 0 0"}));
    m_pGame->SetFinished();
    m_pGame->OnLeave();
    // Still two: leaving a finished level adds nothing, even for a repeating text.
    EXPECT_EQ(m_pGame->m_PendingTexts.Count(), 2u);
}

TEST_F(CMiniGameLevelTest, AFinishedGamesRepeatedLeaveTextShowsOnceAndTheNextLevelThenLoads)
{
    SLevelFields level = GameLevel(1);
    level.m_Params[0].m_Leave.m_nText = 12;
    level.m_Params[0].m_Leave.m_bRepeat = 1;
    SMatch3StepFields f;
    f.nextLevel = 2;
    f.picture.clear();
    std::vector<uint8_t> body = LevelBody(level);
    const std::vector<uint8_t> rest = Match3Body({f});
    body.insert(body.end(), rest.begin() + std::ptrdiff_t(LevelBody(GameLevel(1)).size()), rest.end());
    ASSERT_EQ(Load<CTestMatch3>(body), eOK);
    Strings({{12, u"Onwards"}});
    // The next level: one step, its models taken as loaded.
    ASSERT_EQ(Read(LevelBody(Fields({SParamFields{}})), 2), eOK);
    Level(2).m_bShown = 1;
    ASSERT_NO_FATAL_FAILURE(Models());
    ASSERT_EQ(m_pGame->Enter(kEnterStep), eOK);
    // Played with its tutorial seen; the player reads on in every popup.
    SGameState* gs = m_World.GameState();
    // With the tutorial marked as seen it does not come up, and the one popup the test expects is
    // the leave text.
    gs->m_Profiles[gs->m_dwMode][gs->m_nPlayerSlot].m_TutorialDone[m_pGame->GetTutorialIndex()] = 1;
    m_World.m_nGameState = GAME_STATE_PLAYING;
    // The fake answers every popup with "forward", so a popup closes by itself and the frames go
    // on.
    m_pNotingMenus->m_dwNavHit = POPUP_MESSAGE_FORWARD;
    EndFade();
    // Sets the game's own finish flag instead of playing it out; the frames below must draw the
    // consequences from it.
    Match3().Match3().m_bFinished = 1;
    // Frame by frame as the world plays it: the finish rule asks for the next level, the leave text shows,
    // the fade ends, the level loads.
    Journal().clear();
    std::vector<std::string> shown;
    int32_t previous = m_World.m_nGameState;
    // The limit of 100 frames ends the loop even if the next level never comes; the checks after
    // it then fail instead of the test hanging.
    for (int frame = 0; frame < 100 && m_World.m_nCurrentLevel == 0; ++frame)
    {
        Frame();
        // Counts the change into the popup state, not the frames spent in it, so a text that stays
        // up for ten frames is listed once and one shown twice is listed twice.
        if (m_World.m_nGameState == GAME_STATE_INGAME_POPUP && previous != GAME_STATE_INGAME_POPUP)
            shown.push_back(Utf16ToUtf8(m_World.m_pIngamePopup->GetText()));
        previous = m_World.m_nGameState;
    }
    EXPECT_EQ(shown, std::vector<std::string>{"Onwards"});
    // Left once before the next level came in: one hand-over of the leave hint, none again each frame.
    std::vector<std::string> flow;
    // Keeps only the three kinds of line that make up the hand-over, in their order, so unrelated
    // notes between them do not matter.
    for (const std::string& line : Journal())
        if (line.rfind("SetPending", 0) == 0 || line.rfind("SetHintTextIndex", 0) == 0 ||
            line.rfind("EnterLevel", 0) == 0)
            flow.push_back(line);
    // Checked before the resize, which would otherwise fill a short list with empty strings.
    ASSERT_GE(flow.size(), 3u);
    flow.resize(3); // the next level's own entry follows
    EXPECT_EQ(flow, (std::vector<std::string>{"SetPendingLevel 2", "SetHintTextIndex 0 0", "EnterLevel 2"}));
    // Counted over the whole journal, since the list above was cut to its first three lines and
    // would hide a second entry.
    EXPECT_EQ(Noted("EnterLevel").size(), 1u);
    EXPECT_EQ(m_World.m_nCurrentLevel, 2);
    EXPECT_EQ(m_World.m_nPendingLevel, -1);
    EXPECT_EQ(m_World.m_nGameState, GAME_STATE_PLAYING);
}

TEST_F(CMiniGameLevelTest, TheSolveKeyEndsEachGamesStepAsTheSkipButtonDoes)
{
    MSG key{};
    key.message = WM_KEYDOWN;
    key.wParam = VK_F4;
    // The key message below is a developer's action, so the flag is set before it is sent.
    m_World.GameState()->m_bDeveloper = 1;
    SMatch3StepFields f;
    f.nextStep = 1;
    ASSERT_EQ(Load<CTestMatch3>(Match3Body({f, SMatch3StepFields{}})), eOK);
    m_World.m_nGameState = GAME_STATE_PLAYING;
    Journal().clear();
    m_World.OnMessage(&key);
    EXPECT_EQ(Match3().Match3().m_bFinished, 1);
    m_World.m_pSharedInfos->m_dFrameDelta = 1.0;
    // The end of the step is acted on through IsBusy. It is asked twice, and the check below still
    // finds a single request for step 1.
    EXPECT_EQ(m_pGame->IsBusy(), 0);
    EXPECT_EQ(m_pGame->IsBusy(), 0);
    EXPECT_EQ(Noted("SetPending"), (std::vector<std::string>{"SetPendingParam 1"}));

    SSlidingStepFields s = KeyStep();
    s.nextLevel = 2;
    ASSERT_EQ(Load<CTestSliding>(SlidingBody({s})), eOK);
    m_World.m_nGameState = GAME_STATE_PLAYING;
    Journal().clear();
    m_World.OnMessage(&key);
    EXPECT_EQ(Sliding().Sliding().m_bFinished, 1);
    // The puzzle ends as finished but not as solved, which tells this way out from the key piece
    // reaching its targets.
    EXPECT_EQ(Sliding().Sliding().m_bSolved, 0) << "no exit: the skip's way";
    m_pGame->IsBusy();
    // This step names a next level and not a next step, so the request is for level 2.
    EXPECT_EQ(Noted("SetPending"), (std::vector<std::string>{"SetPendingLevel 2"}));
}

TEST_F(CMiniGameLevelTest, ASpriteTheObjectLacksIsNotDrawn)
{
    SMatch3StepFields f;
    f.picture.clear();
    // A 2 x 2 picture makes a sprite of 4 groups, fewer than the nine tiles the level menu asks
    // for.
    f.a = 2;
    f.b = 2;
    f.k = 2;
    f.c = 3;
    f.r = 3;
    ASSERT_EQ(Load<CTestMatch3>(Match3Body({f})), eOK);
    Models();
    ASSERT_EQ(Match3().BuildBoard(), eOK);
    ASSERT_EQ(m_pGame->Enter(kEnterStep), eOK);
    // The level menu lays tiles 0 to 8 out; the picture has 4.
    auto* sprite = static_cast<CRecordingMesh*>(Match3().Sprite());
    // Clears the draws recorded so far, so the list holds those of the menu alone.
    sprite->m_GroupsDrawn.clear();
    m_pGame->RenderLevelMenu();
    std::vector<uint32_t> drawn;
    for (const SGroupDraw& draw : sprite->m_GroupsDrawn)
        drawn.push_back(draw.m_dwGroup);
    // Tiles 4 to 8 have no group and are left out without stopping the others, which are drawn in
    // order.
    EXPECT_EQ(drawn, (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST_F(CMiniGameLevelTest, ASoundPlaysOnlyWithAnAudioModuleAndAVolumeAndTheStepsSoundsAreAskedFor)
{
    ASSERT_EQ(Load<CTestMatch3>(Match3Body({SMatch3StepFields{}})), eOK);
    // Gives the game a board without any models, which is enough for pressing buttons and playing
    // sounds.
    Match3().Match3().NewBoard(true);
    Journal().clear();
    Match3().Host().PlaySound(1);
    EXPECT_TRUE(Noted("sound").empty()) << "no audio module";
    WithSounds(8);
    // Set to not loaded so that preloading has something to ask for.
    for (uint32_t i = 0; i < 8; ++i)
        m_pSounds->m_pSounds[i].m_dwState = SOUND_NOT_LOADED;
    m_pGame->PreloadSounds();
    // One request for each sound the step names, none of them looping; the other five sounds are
    // left alone.
    EXPECT_EQ(Noted("sound"),
              (std::vector<std::string>{"sound 1 load loop 0", "sound 2 load loop 0", "sound 3 load loop 0"}));
    Journal().clear();
    Match3().Match3().PressButton(MINI_BUTTON_SKIP);
    EXPECT_EQ(Noted("sound"), (std::vector<std::string>{"sound 1 Play"}));
    // The same button is pressed again, so the volume is the only difference from the press that
    // played sound 1.
    m_pSounds->m_fVolume = 0.0f;
    Journal().clear();
    Match3().Match3().PressButton(MINI_BUTTON_SKIP);
    EXPECT_TRUE(Noted("sound").empty()) << "at volume 0";
    // The volume is restored first, so the silence below is due to kNoSound alone.
    m_pSounds->m_fVolume = 1.0f;
    Match3().Host().PlaySound(kNoSound);
    EXPECT_TRUE(Noted("sound").empty());
}

TEST_F(CMiniGameLevelTest, UnloadFreesTheButtonPictureAndTheBoardsContents)
{
    ASSERT_EQ(Load<CTestMatch3>(Match3Body({SMatch3StepFields{}})), eOK);
    Models();
    Match3().GameStep(0)->m_szPicture[0] = 0;
    ASSERT_EQ(Match3().BuildBoard(), eOK);
    // Makes the zero counts below meaningful: there must be something to free.
    ASSERT_GT(m_pGame->Sprite()->GetGroupCount(), 0u);
    Journal().clear();
    EXPECT_EQ(m_pGame->Unload(), eOK);
    EXPECT_EQ(Noted("menus FreeGames"), (std::vector<std::string>{"menus FreeGamesButtonTexture"}));
    // The mesh objects themselves outlive Unload and can still be asked; only their contents are
    // gone.
    EXPECT_EQ(m_pGame->Sprite()->GetGroupCount(), 0u);
    EXPECT_EQ(m_pGame->Frame()->GetGroupCount(), 0u);
}
