// The jigsaw's and the shooting gallery's parts of the level file, read from bodies written out field by
// field: every field in its place, a cut at every field, and the values the game refuses.
#include "ShootJigsawBodyWriter.h"

#include "base/BinaryIO.h"
#include "game/JigsawRules.h"
#include "game/ShootRules.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace shoot_jigsaw_tests;

// Succeeds only when the step parses and the reader has used up the whole body, so a reader that
// takes too few bytes fails here even if its values look right. The defaults are the limits the
// flow fields are tested against: with 2 steps the highest next step is 1, and with 3 levels the
// highest next level is 3.
bool ReadJigsaw(const std::vector<uint8_t>& bytes, SJigsawStep& step, const char16_t** reason = nullptr,
                uint32_t steps = 2, uint32_t levels = 3)
{
    CBinaryReader r(bytes.data(), bytes.size());
    return ReadJigsawStep(r, step, steps, levels, reason) && r.Remaining() == 0;
}

TEST(JigsawReadTest, EveryStepFieldComesFromItsPlace)
{
    SJigsawStepFields f;
    f.m_nColumns = 3;
    f.m_nRows = 2;
    // One flag for each of the 3 columns, then one for each of the 2 rows. The lists differ in
    // length and content, so reading one in place of the other shows.
    f.m_HiddenColumns = {0, 1, 0};
    f.m_HiddenRows = {1, 0};
    // The last tile of a 3 x 2 board, 3 x 2 - 1 = 5, and so the highest hole tile that is still
    // read.
    f.m_nHoleTile = 5;
    f.m_wMoveFlags = 0x7F;
    f.m_dwHighlight = 0x80112233;
    f.m_nShuffleLength = 9;
    f.m_strPicture = "textures.Desktop/jigsaw.png";
    f.m_strMirrored = "textures.Desktop/jigsaw.mirror.png";
    f.m_bDrawBoard = 0;
    f.m_nNextStep = 1;
    // Equal to the level count that ReadJigsaw passes, which is accepted as the end of the game.
    f.m_nNextLevel = 3;
    f.m_dwUnused = 0xABCD;
    f.m_wMoveSound = 4;
    f.m_wSolvedSound = 6;
    f.m_wHintReward = 2;
    SBytes b;
    WriteJigsawStep(b, f);
    SJigsawStep s{};
    ASSERT_TRUE(ReadJigsaw(b.m_Bytes, s));
    EXPECT_EQ(s.m_nColumns, 3);
    EXPECT_EQ(s.m_nRows, 2);
    EXPECT_EQ(s.m_HiddenColumns, (std::vector<uint8_t>{0, 1, 0}));
    EXPECT_EQ(s.m_HiddenRows, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(s.m_nHoleTile, 5);
    EXPECT_EQ(s.m_wMoveFlags, 0x7F);
    EXPECT_EQ(s.m_dwHighlightColor, 0x80112233u);
    EXPECT_EQ(s.m_nShuffleLength, 9);
    EXPECT_STREQ(s.m_szPicture, "textures.Desktop/jigsaw.png");
    EXPECT_STREQ(s.m_szMirroredPicture, "textures.Desktop/jigsaw.mirror.png");
    EXPECT_EQ(s.m_bDrawBoard, 0);
    EXPECT_EQ(s.m_nNextStep, 1);
    EXPECT_EQ(s.m_nNextLevel, 3);
    EXPECT_EQ(s.m_dwUnused14, 0xABCDu);
    EXPECT_EQ(s.m_wMoveSound, 4);
    EXPECT_EQ(s.m_wSolvedSound, 6);
    EXPECT_EQ(s.m_wHintReward, 2);
    // The fixed part of a step plus one byte for each hidden flag: 3 columns + 2 rows = 5.
    EXPECT_EQ(b.m_Bytes.size(), kJigsawStepBytes + 5);

    SJigsawLevel level{};
    SBytes l;
    // Two different object numbers, so a reader that swaps them is caught.
    WriteJigsawLevel(l, 7, 9);
    CBinaryReader lr(l.m_Bytes.data(), l.m_Bytes.size());
    ASSERT_TRUE(ReadJigsawLevel(lr, level));
    EXPECT_EQ(level.m_dwBackgroundObject, 7u);
    EXPECT_EQ(level.m_dwBoardObject, 9u);
}

TEST(JigsawReadTest, AStepCutAtAnyFieldIsRefused)
{
    SJigsawStepFields f;
    f.m_nColumns = 2;
    f.m_nRows = 3;
    SBytes b;
    TMarks marks;
    WriteJigsawStep(b, f, &marks);
    // The writer notes offsets in the body as it goes. Each one serves as the length of a
    // shortened body, which has to be refused.
    for (size_t cut : marks)
    {
        SJigsawStep s{};
        // A copy of the first bytes, so the reader's buffer really ends at the cut and the rest of
        // the body does not lie behind it.
        const std::vector<uint8_t> part(b.m_Bytes.begin(), b.m_Bytes.begin() + std::ptrdiff_t(cut));
        const char16_t* reason = nullptr;
        EXPECT_FALSE(ReadJigsaw(part, s, &reason)) << cut;
        // The reason must be the missing bytes, not a value the game refuses, or the cut itself
        // would not be what is tested. The null test comes first because a string cannot be built
        // from a null pointer and EXPECT_FALSE does not end the test.
        EXPECT_TRUE(reason && std::u16string(reason) == u"short") << cut;
    }
    SBytes l;
    WriteJigsawLevel(l, 1, 2, &marks);
    // An empty body, one cut after 4 bytes, and one cut after 7.
    for (size_t cut : {0, 4, 7})
    {
        CBinaryReader r(l.m_Bytes.data(), cut);
        SJigsawLevel level{};
        EXPECT_FALSE(ReadJigsawLevel(r, level));
    }
}

TEST(JigsawReadTest, TheGameRefusesBoardsWithoutCellsHoleTilesOffTheBoardAndFlowsOffTheLevel)
{
    // Each case changes one field of a valid 3 x 2 step, and m_bRead says whether the result must
    // still be read. Most limits are tried on both sides: hole tile 5 is read and 6 is not, next
    // step 1 is read and 2 is not, next level 3 is read and 4 is not. The setters are lambdas
    // without captures, which is what lets them be stored as plain function pointers.
    struct SCase
    {
        const char* m_pName;
        void (*m_pfSet)(SJigsawStepFields&);
        bool m_bRead;
    } cases[] = {
        {"no columns", [](SJigsawStepFields& f) { f.m_nColumns = 0; }, false},
        {"no rows", [](SJigsawStepFields& f) { f.m_nRows = 0; }, false},
        {"hole tile -2", [](SJigsawStepFields& f) { f.m_nHoleTile = -2; }, false},
        {"hole tile C x R", [](SJigsawStepFields& f) { f.m_nHoleTile = 6; }, false},
        {"hole tile C x R - 1", [](SJigsawStepFields& f) { f.m_nHoleTile = 5; }, true},
        {"no hole", [](SJigsawStepFields& f) { f.m_nHoleTile = -1; }, true},
        {"next step beyond the steps", [](SJigsawStepFields& f) { f.m_nNextStep = 2; }, false},
        {"next step -2", [](SJigsawStepFields& f) { f.m_nNextStep = -2; }, false},
        {"the last step next", [](SJigsawStepFields& f) { f.m_nNextStep = 1; }, true},
        {"next level beyond the level count", [](SJigsawStepFields& f) { f.m_nNextLevel = 4; }, false},
        {"the end of the game next", [](SJigsawStepFields& f) { f.m_nNextLevel = 3; }, true},
    };
    for (const SCase& c : cases)
    {
        SJigsawStepFields f;
        f.m_nColumns = 3;
        f.m_nRows = 2;
        // Runs after the board's size is set, so that a case can replace the columns or rows.
        c.m_pfSet(f);
        SBytes b;
        WriteJigsawStep(b, f);
        SJigsawStep s{};
        EXPECT_EQ(ReadJigsaw(b.m_Bytes, s), c.m_bRead) << c.m_pName;
    }
}

// ---- Shooting gallery ----

std::vector<SShootTargetFields> Targets(uint32_t count)
{
    // The values depend on the index, so a target read from the wrong place shows. Target 2, for
    // example, has object 3, is not enabled and lies at x = 20, while target 1 is enabled.
    std::vector<SShootTargetFields> targets(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        targets[i].m_dwObject = i + 1;
        targets[i].m_dwEnabled = i % 2;
        targets[i].m_vPosition[0] = 10.0f * float(i);
        targets[i].m_vPosition[1] = 20.0f;
        targets[i].m_vPosition[2] = -1.0f;
    }
    return targets;
}

TEST(ShootReadTest, EveryLevelAndStepFieldComesFromItsPlace)
{
    SBytes b;
    // The level goes first and the step follows in the same buffer, the order in which the single
    // reader below takes them.
    WriteShootLevel(b, Targets(3), 12.5f, 700.0f);
    SShootStepFields f;
    f.m_bGrid = 1;
    f.m_nColumns = 4;
    f.m_nRows = 2;
    f.m_fGridOffset = 30.0f;
    f.m_strPicture = "textures.Desktop/target.png";
    f.m_nMinInterval = 2;
    f.m_nMaxInterval = 5;
    f.m_nWaveBound = 4;
    f.m_nMinStay = 3;
    f.m_nMaxStay = 6;
    f.m_dwUnused11 = 11;
    f.m_nNextStep = 1;
    f.m_nNextLevel = 2;
    f.m_dwUnused14 = 14;
    f.m_nGoal = 30;
    f.m_nSolvePoints = 7;
    f.m_nLowerBound = -4;
    f.m_fSolveSeconds = 1.5f;
    f.m_wMoveSound = 1;
    f.m_wMissSound = 2;
    f.m_wGoalSound = 3;
    SShootTypeFields t;
    t.m_nEscape = -3;
    t.m_nHit = 5;
    t.m_nBurst = 2;
    t.m_wHitSound = 9;
    t.m_fFadeIn = 0.25f;
    t.m_fFadeOut = 0.75f;
    t.m_nDescription = 321;
    t.m_nUnused8 = 8;
    t.m_dwUnused9 = 9;
    t.m_nUnused10 = 10;
    t.m_nTutorialTarget = 2;
    // The filled type comes second, so its fields are found only if the reader steps over exactly
    // one whole type before it.
    f.m_Types = {SShootTypeFields{}, t};
    // One byte for each of the 3 targets, an index into the 2 types above, so only 0 and 1 are
    // valid.
    f.m_TargetTypes = {1, 0, 1};
    f.m_nRestartText = 55;
    f.m_nUnused26 = 26;
    f.m_dwUnused27 = 27;
    f.m_bNoRestartText = 1;
    f.m_wHintReward = 4;
    // Taken before the step is written, so that the two sizes can be checked apart.
    const size_t levelBytes = b.m_Bytes.size();
    WriteShootStep(b, f, 3);
    // The target count in 4 bytes, the 3 targets, and the two anchor floats in 8 bytes.
    EXPECT_EQ(levelBytes, 4 + 3 * kShootTargetBytes + 8);
    // The fixed part of a step, its 2 types, and one type index for each of the 3 targets.
    EXPECT_EQ(b.m_Bytes.size() - levelBytes, kShootStepBytes + 2 * kShootTypeBytes + 3);

    CBinaryReader r(b.m_Bytes.data(), b.m_Bytes.size());
    SShootLevel level{};
    ASSERT_TRUE(ReadShootLevel(r, level, nullptr));
    ASSERT_EQ(level.m_Targets.size(), 3u);
    EXPECT_EQ(level.m_Targets[2].m_dwObject, 3u);
    EXPECT_EQ(level.m_Targets[1].m_dwEnabled, 1u);
    EXPECT_FLOAT_EQ(level.m_Targets[2].m_vPosition[0], 20.0f);
    EXPECT_FLOAT_EQ(level.m_Targets[2].m_vPosition[2], -1.0f);
    EXPECT_FLOAT_EQ(level.m_fAnchorX, 12.5f);
    EXPECT_FLOAT_EQ(level.m_fAnchorY, 700.0f);
    SShootStep s{};
    // The limits are 3 targets, 2 steps and 3 levels, in that order. The step is read from where
    // the level read stopped, so a level that took too many or too few bytes would shift every
    // field checked below.
    ASSERT_TRUE(ReadShootStep(r, s, 3, 2, 3, nullptr));
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(s.m_bGridMode, 1);
    EXPECT_EQ(s.m_nGridColumns, 4);
    EXPECT_EQ(s.m_nGridRows, 2);
    EXPECT_FLOAT_EQ(s.m_fGridOffset, 30.0f);
    EXPECT_STREQ(s.m_szPicture, "textures.Desktop/target.png");
    EXPECT_EQ(s.m_nMinInterval, 2);
    EXPECT_EQ(s.m_nMaxInterval, 5);
    EXPECT_EQ(s.m_nWaveBound, 4);
    EXPECT_EQ(s.m_nMinStay, 3);
    EXPECT_EQ(s.m_nMaxStay, 6);
    EXPECT_EQ(s.m_dwUnused11, 11u);
    EXPECT_EQ(s.m_nNextStep, 1);
    EXPECT_EQ(s.m_nNextLevel, 2);
    EXPECT_EQ(s.m_dwUnused14, 14u);
    EXPECT_EQ(s.m_nGoal, 30);
    EXPECT_EQ(s.m_nSolvePoints, 7);
    EXPECT_EQ(s.m_nLowerBound, -4);
    EXPECT_FLOAT_EQ(s.m_fSolveSeconds, 1.5f);
    EXPECT_EQ(s.m_wMoveSound, 1);
    EXPECT_EQ(s.m_wMissSound, 2);
    EXPECT_EQ(s.m_wGoalSound, 3);
    // Ends the test on a wrong count, since the next line takes a reference to the second type.
    ASSERT_EQ(s.m_Types.size(), 2u);
    const SShootType& type = s.m_Types[1];
    EXPECT_EQ(type.m_nEscapePoints, -3);
    EXPECT_EQ(type.m_nHitPoints, 5);
    EXPECT_EQ(type.m_nBurstShape, 2);
    EXPECT_EQ(type.m_wHitSound, 9);
    EXPECT_FLOAT_EQ(type.m_fFadeInSeconds, 0.25f);
    EXPECT_FLOAT_EQ(type.m_fFadeOutSeconds, 0.75f);
    EXPECT_EQ(type.m_nDescription, 321);
    EXPECT_EQ(type.m_nUnused8, 8);
    EXPECT_EQ(type.m_dwUnused9, 9u);
    EXPECT_EQ(type.m_nUnused10, 10);
    EXPECT_EQ(type.m_nTutorialTarget, 2);
    EXPECT_EQ(s.m_TargetTypes, (std::vector<uint8_t>{1, 0, 1}));
    EXPECT_EQ(s.m_nRestartText, 55);
    EXPECT_EQ(s.m_nUnused26, 26);
    EXPECT_EQ(s.m_dwUnused27, 27u);
    EXPECT_EQ(s.m_bNoRestartText, 1);
    EXPECT_EQ(s.m_wHintReward, 4);
}

TEST(ShootReadTest, ALevelOrStepCutAtAnyFieldIsRefused)
{
    SBytes l;
    TMarks marks;
    WriteShootLevel(l, Targets(2), 1.0f, 2.0f, &marks);
    for (size_t cut : marks)
    {
        CBinaryReader r(l.m_Bytes.data(), cut);
        SShootLevel level{};
        EXPECT_FALSE(ReadShootLevel(r, level, nullptr)) << cut;
    }
    SShootStepFields f;
    // With two types in the body, the cuts also reach into the part of the step that varies in
    // length.
    f.m_Types.resize(2);
    SBytes b;
    // The offsets so far belong to the level's body. They are dropped so that the loop below cuts
    // the step only at its own fields.
    marks.clear();
    WriteShootStep(b, f, 2, &marks);
    for (size_t cut : marks)
    {
        CBinaryReader r(b.m_Bytes.data(), cut);
        SShootStep s{};
        const char16_t* reason = nullptr;
        EXPECT_FALSE(ReadShootStep(r, s, 2, 1, 1, &reason)) << cut;
        EXPECT_TRUE(reason && std::u16string(reason) == u"short") << cut;
    }
}

TEST(ShootReadTest, TheGameRefusesTooManyTargetsTypesOffTheStepAndTutorialTargetsOffTheLevel)
{
    // 255 targets are read; 256 are not, and neither is a count the bytes cannot hold.
    {
        SBytes b;
        WriteShootLevel(b, Targets(255), 0.0f, 0.0f);
        CBinaryReader r(b.m_Bytes.data(), b.m_Bytes.size());
        SShootLevel level{};
        EXPECT_TRUE(ReadShootLevel(r, level, nullptr));
    }
    // The count written does not match the targets that follow: 100 is claimed over 99 targets,
    // and 256 and the huge count over none. The huge count goes into the body as 0xFFFFFFFE,
    // though a failure prints the loop's 0xFFFFFFFF.
    for (uint32_t count : {256u, 100u, 0xFFFFFFFFu})
    {
        SBytes b;
        WriteShootLevel(b, Targets(count == 100 ? 99 : 0), 0.0f, 0.0f, nullptr,
                        count == 0xFFFFFFFFu ? 0xFFFFFFFE : count);
        CBinaryReader r(b.m_Bytes.data(), b.m_Bytes.size());
        SShootLevel level{};
        EXPECT_FALSE(ReadShootLevel(r, level, nullptr)) << count;
        // A refused count must leave no targets behind in the level.
        EXPECT_TRUE(level.m_Targets.empty());
    }

    // As for the jigsaw, each case changes one field of a valid step. In the names K is the number
    // of types, here 2, and T the number of targets, here 3. The step is read as the only one of
    // its level, so even a next step of 1 lies beyond it, while a next level of 3 is the end of
    // the game.
    struct SCase
    {
        const char* m_pName;
        void (*m_pfSet)(SShootStepFields&);
        bool m_bRead;
    } cases[] = {
        {"a target of type K",
         [](SShootStepFields& f) {
             f.m_TargetTypes = {0, 2, 0};
         },
         false},
        {"a target of type K - 1",
         [](SShootStepFields& f) {
             f.m_TargetTypes = {0, 1, 0};
         },
         true},
        {"a tutorial target T", [](SShootStepFields& f) { f.m_Types[1].m_nTutorialTarget = 3; }, false},
        {"a tutorial target T - 1", [](SShootStepFields& f) { f.m_Types[1].m_nTutorialTarget = 2; }, true},
        {"no types", [](SShootStepFields& f) { f.m_Types.clear(); }, false},
        {"next step beyond", [](SShootStepFields& f) { f.m_nNextStep = 1; }, false},
        {"next level beyond", [](SShootStepFields& f) { f.m_nNextLevel = 4; }, false},
        {"the end of the game next", [](SShootStepFields& f) { f.m_nNextLevel = 3; }, true},
    };
    for (const SCase& c : cases)
    {
        SShootStepFields f;
        // Must come before the case's setter, because the tutorial cases write to the type at
        // index 1.
        f.m_Types.resize(2);
        c.m_pfSet(f);
        SBytes b;
        WriteShootStep(b, f, 3);
        CBinaryReader r(b.m_Bytes.data(), b.m_Bytes.size());
        SShootStep s{};
        // Bytes left over count as a refusal too, as in ReadJigsaw.
        EXPECT_EQ(ReadShootStep(r, s, 3, 1, 3, nullptr) && r.Remaining() == 0, c.m_bRead) << c.m_pName;
    }
    // A level of no targets takes only types without a tutorial target to show: none at all.
    SShootStepFields f;
    // The same empty list is refused above with 3 targets. With none, no target needs a type, so
    // the step is read.
    f.m_Types.clear();
    SBytes b;
    WriteShootStep(b, f, 0);
    CBinaryReader r(b.m_Bytes.data(), b.m_Bytes.size());
    SShootStep s{};
    EXPECT_TRUE(ReadShootStep(r, s, 0, 1, 3, nullptr));
}
} // namespace
