// The hidden-object level: its part of the level file, the click (stacked objects, both points, occluder
// masks, the strip's reveal limit, shake, busy and quiz), the find chain (linked, not-listed and dependant
// objects, sounds and effects), markers and the saved state.
#include "HoTestSupport.h"

#include "engine/3d/3DObjectMemory.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
using namespace level_tests;

// A level of hidden objects (kind 1) at x = 100 i, 80 units wide, keys 100 + i.
SHoLevelFields Row(uint32_t count, SHoParamFields step = {})
{
    // Object i gets its target at the middle of its RowShapes rectangle, so the two helpers have
    // to change together. Object 2, for example, has key 102, target (240, 40) and the shape from
    // x 200 to 280.
    std::vector<SObjectFields> objects;
    for (uint32_t i = 0; i < count; ++i)
        objects.push_back(HoObject(1, kShown, 100 + i, 100.0f * i + 40.0f, 40.0f));
    // One step; a test that needs a second one appends to m_Ho and resizes the level part's
    // m_Params as well.
    return HoFields(std::move(objects), {step});
}

// The gap of 20 units between neighbours gives tests a place to click that hits no object, and a
// click at x = 100 i + 40 lands well inside object i.
std::vector<SShape> RowShapes(uint32_t count)
{
    std::vector<SShape> shapes;
    for (uint32_t i = 0; i < count; ++i)
        shapes.push_back(SShape{100.0f * i, 0.0f, 100.0f * i + 80.0f, 80.0f});
    return shapes;
}

class CHoReadTest : public CHoTest
{
};

// Fields get values that differ from one another where possible, so a field read out of order or
// with the wrong width shows up as a wrong value further on.
TEST_F(CHoReadTest, AMinimalBodyReadsEveryStepAndTheLevelPart)
{
    SHoParamFields step;
    step.m_dwRevealLimit = 3;
    step.m_dwRandomKeep = 2;
    step.m_dwFirstListKind = 0;
    step.m_Lists[2].m_Explicit = {1, 0};
    step.m_Lists[2].m_nNextListKind = 3;
    // The first number of a linked record is the not-listed flag. In 0x10001 the low half is
    // object index 1, valid in a level of two objects, and the whole word has to be kept as read,
    // high half included.
    step.m_Linked = {{1, {0x10001}}, {}};
    // Both objects name object 1, so the counters derived while loading come out as 0 for object 0
    // and 2 for object 1.
    step.m_Dependants = {{7, {1}}, {7, {1}}};
    step.m_Answers[0].m_nLabel = 40;
    // The right actions are written for a correct answer, so the flag has to be set for the
    // start-object action below to reach the reader.
    step.m_Answers[0].m_bCorrect = 1;
    step.m_Answers[0].m_Right.m_Actions[0] = {0x00020001};
    step.m_Answers[0].m_Right.m_nNextLevel = 0;
    step.m_Answers[0].m_Wrong.m_Actions[5] = {0x0001};
    step.m_FindSounds = {1, 2, 3, 4};
    SHoLevelFields fields = Row(2, step);
    // A second step with default fields shows that reading goes on correctly after the first one
    // with its filled variable-length lists. The level part's m_Params is resized to the same
    // count, as both parts describe the same steps.
    fields.m_Ho.push_back(SHoParamFields{});
    fields.m_Level.m_Params.resize(2);
    fields.m_PictureSizes = {{30, 40}, {50, 60}};
    fields.m_bShake = 1;
    // The masks have one, no and three words. The empty one in the middle checks that a zero
    // length takes up no words, which would otherwise shift the third mask.
    fields.m_Masks = {{0xF0}, {}, {1, 2, 3}};
    ASSERT_EQ(LoadHo(fields), eOK);

    ASSERT_EQ(m_pHo->ParamCount(), 2u);
    const SHiddenObjectsParam& p = *m_pHo->HoParam(0);
    EXPECT_EQ(p.m_dwRevealLimit, 3u);
    EXPECT_EQ(p.m_dwRandomKeep, 2u);
    EXPECT_EQ(p.m_Lists[2].m_Explicit, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(p.m_Lists[2].m_nNextListKind, 3);
    EXPECT_EQ(p.m_Linked[0].m_bNotListed, 1);
    EXPECT_EQ(p.m_Linked[0].m_Entries, (std::vector<uint32_t>{0x10001}));
    EXPECT_EQ(p.m_Answers[0].m_nLabel, 40);
    ASSERT_NE(p.m_Answers[0].m_Right.m_pActions[QUIZ_ACTION_START_OBJECT], nullptr);
    // An answer not marked correct has no right actions in the file.
    EXPECT_EQ(p.m_Answers[1].m_Right.m_pActions[QUIZ_ACTION_START_OBJECT], nullptr);
    ASSERT_NE(p.m_Answers[1].m_Wrong.m_pActions[QUIZ_ACTION_SET_LEVEL_STATE], nullptr);
    EXPECT_EQ(p.m_wFindSounds[3], 4);
    // Object 1 is named by both objects: its counter starts at 2.
    EXPECT_EQ(p.m_DependencyCounters, (std::vector<uint16_t>{0, 2}));
    EXPECT_EQ(m_pHo->m_PictureSizes[1].m_fHeight, 60.0f);
    EXPECT_EQ(m_pHo->m_bShake, 1);
    ASSERT_EQ(m_pHo->m_Masks.size(), 3u);
    EXPECT_EQ(m_pHo->m_Masks[2], (std::vector<uint32_t>{1, 2, 3}));
}

// The level part is a prefix of the body, so its length is where the hidden-object part begins.
// Truncating at each byte from there on checks that a read past the end is reported instead of
// giving a half-filled level.
TEST_F(CHoReadTest, ABodyCutShortAnywhereInTheHiddenObjectPartIsRefused)
{
    SHoParamFields step;
    // The optional lists and the right actions of a correct answer are filled so that some cuts
    // fall inside them, not just between fixed fields.
    step.m_Lists[1].m_Explicit = {0};
    step.m_SetAlwaysWanted = {1};
    step.m_Linked = {{0, {1}}, {}};
    step.m_Dependants = {{0, {1}}, {}};
    step.m_Answers[2].m_bCorrect = 1;
    SHoLevelFields fields = Row(2, step);
    fields.m_Masks = {{5, 6}};
    const std::vector<uint8_t> body = HoBody(fields);
    const size_t common = LevelBody(fields.m_Level).size();
    // The whole body has to load first; otherwise the refusals below could come from a bad body
    // and not from the cut.
    ASSERT_EQ(LoadHo(body), eOK);
    // The first cut leaves the level part complete with no byte of the hidden-object part; the
    // last one lacks a single byte. The full length is left out because that body is valid.
    for (size_t cut = common; cut < body.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        EXPECT_EQ(LoadHo(std::vector<uint8_t>(body.begin(), body.begin() + cut)), eFAILED);
    }
}

// Two objects make 0 and 1 the valid indices, so 2 is the smallest bad one. The linked case puts 5
// in the high half of 0x50002 to show that the low half is what gets checked.
TEST_F(CHoReadTest, ObjectIndicesBeyondTheObjectCountAreRefused)
{
    const struct
    {
        const char* m_szName;
        // A captureless lambda converts to this plain function pointer, which keeps the case table
        // a simple aggregate.
        void (*m_pfEdit)(SHoParamFields&);
    } cases[] = {
        {"explicit list",
         [](SHoParamFields& p) {
             p.m_Lists[0].m_Explicit = {0, 2};
         }},
        {"linked",
         [](SHoParamFields& p) {
             p.m_Linked = {{}, {0, {0x50002}}};
         }},
        {"dependant",
         [](SHoParamFields& p) {
             p.m_Dependants = {{0, {0xFFFF}}, {}};
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        // A fresh step per case leaves one bad list in it, so a refusal can be put down to the
        // list named in the trace.
        SHoParamFields step;
        c.m_pfEdit(step);
        EXPECT_EQ(LoadHo(Row(2, step)), eFAILED);
    }
    // The high half of a linked or dependant entry is not an object index.
    SHoParamFields step;
    // Low halves 1 and 0 are valid here, though both words as a whole are far above the object
    // count. This is the counterpart that keeps the range check from being too strict.
    step.m_Linked = {{}, {0, {0x50001}}};
    step.m_Dependants = {{0, {0xABCD0000}}, {}};
    EXPECT_EQ(LoadHo(Row(2, step)), eOK);
}

// ---- The click ----

class CHoClickTest : public CHoTest
{
  protected:
    // 0 and 1 stacked at A, 2 at B, 3 under the occluder 4 at C (a 4 x 2 texture whose left half is
    // opaque), 5 beyond the reveal limit of 4 at D, 6 always wanted and not listed at E.
    void Prepare()
    {
        // The position in this list is the object index used by the shapes, the flag checks and
        // the expected results in the table. Inserting an object shifts all of them.
        std::vector<SObjectFields> objects = {
            HoObject(1, kShown, 100),
            HoObject(1, kShown, 101),
            HoObject(1, kShown, 102),
            HoObject(1, kShown, 103),
            HoObject(11, kShown, 0),
            HoObject(1, kShown, 105),
            HoObject(1, kShown | SCENE_OBJECT_ALWAYS_WANTED, 106),
        };
        SHoParamFields step;
        step.m_dwRevealLimit = 4;
        SHoLevelFields fields = HoFields(objects, {step});
        // 0x33 sets bits 0 and 1 of both four-bit rows, thus columns 0 and 1. Over the shape from
        // x 200 to 280, a click at 210 gives 10 / 80 x 4 = 0.5, column 0, opaque; one at 270 gives
        // 3.5, column 3, clear.
        fields.m_Masks = {{0x33}};
        ASSERT_EQ(LoadHo(fields), eOK);
        const SShape a{0, 0, 80, 80}, b{100, 0, 180, 80}, c{200, 0, 280, 80}, d{300, 0, 380, 80}, e{400, 0, 480, 80};
        // Objects 0 and 1 share shape a, and 3 and 4 share shape c. The sizes in the second list
        // go by object index too; the occluder at index 4 has the one that is not zero, which its
        // mask lookup depends on.
        Shapes({a, a, b, c, c, d, e}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {4, 2}});
        ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
        // Object 5 is on the strip although it lies beyond the limit; what sets it apart is its
        // state of 0, checked next. Object 6 is missing from the strip altogether.
        ASSERT_EQ(Strip(), (std::vector<std::string>{"100x1", "101x1", "102x1", "103x1", "105x1"}));
        ASSERT_EQ(m_pToolbar->GetObjectState(105), 0);
    }
};

// The result and the found object are checked separately because eOK does not imply a find: during
// the shake, while busy or in a transition the click is taken with eOK and changes no object,
// while a miss gives eFAILED.
TEST_F(CHoClickTest, TheTableOfClicks)
{
    const struct
    {
        const char* m_szName;
        float m_Press[2], m_Release[2];
        // Runs on the level once it has been entered, to put it into the state the case is about;
        // null leaves it as Prepare made it.
        void (*m_pfBefore)(CLevelHiddenObjects&);
        RESULT m_Result;
        int m_nFound; // -1 none
    } cases[] = {
        {"the upper of two stacked objects", {40, 40}, {40, 40}, nullptr, eOK, 1},
        {"pressed on one object, released on another", {40, 40}, {140, 40}, nullptr, eFAILED, -1},
        {"released off the object pressed", {140, 40}, {190, 40}, nullptr, eFAILED, -1},
        {"an opaque occluder texel over a listed object", {210, 40}, {210, 40}, nullptr, eFAILED, -1},
        {"a clear occluder texel lets the click through", {270, 40}, {270, 40}, nullptr, eOK, 3},
        {"an entry beyond the reveal limit", {340, 40}, {340, 40}, nullptr, eFAILED, -1},
        {"an always-wanted object off the strip", {440, 40}, {440, 40}, nullptr, eOK, 6},
        {"during the shake",
         {40, 40},
         {40, 40},
         [](CLevelHiddenObjects& l) {
             // Flag and timer go together: with 0.5 left the click is swallowed, while the next
             // case keeps the flag set with the timer at 0 and finds object 1 as usual.
             l.m_bShake = 1;
             l.m_fShakeTimer = 0.5f;
         },
         eOK,
         -1},
        {"a shake that has run out",
         {40, 40},
         {40, 40},
         [](CLevelHiddenObjects& l) {
             l.m_bShake = 1;
             l.m_fShakeTimer = 0.0f;
         },
         eOK,
         1},
        {"while busy", {40, 40}, {40, 40}, [](CLevelHiddenObjects& l) { l.m_bBusy = 1; }, eOK, -1},
        {"while a transition runs",
         {40, 40},
         {40, 40},
         [](CLevelHiddenObjects& l) { l.m_nTransitionObject = 6; },
         eOK,
         -1},
        {"in the quiz", {40, 40}, {40, 40}, [](CLevelHiddenObjects& l) { l.m_dwMode = kListKindQuiz; }, eFAILED, -1},
        {"a found object",
         {40, 40},
         {40, 40},
         [](CLevelHiddenObjects& l) { l.m_pObjects[1].m_dwFlags |= SCENE_OBJECT_WAITING; },
         eOK,
         0},
        {"an inactive object",
         {140, 40},
         {140, 40},
         [](CLevelHiddenObjects& l) { l.m_pObjects[2].m_dwFlags &= ~SCENE_OBJECT_ACTIVE; },
         eFAILED,
         -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        // The level is loaded and entered anew for each case, so finds and edited flags from one
        // case cannot affect the next.
        Prepare();
        if (c.m_pfBefore)
            c.m_pfBefore(*m_pHo);
        // Taken after the case's own edit, since some of those change object flags themselves,
        // such as the waiting flag on object 1. Taken earlier, that edit would count as a find.
        const uint32_t before[7] = {Flags(0), Flags(1), Flags(2), Flags(3), Flags(4), Flags(5), Flags(6)};
        EXPECT_EQ(Click(c.m_Press[0], c.m_Press[1], c.m_Release[0], c.m_Release[1]), c.m_Result);
        for (uint32_t i = 0; i < 7; ++i)
        {
            const bool changed = Flags(i) != before[i];
            // Compares both ways at once: the expected object has to change and the others must
            // stay as they were. With m_nFound at -1 no index matches, so any change fails the
            // case.
            EXPECT_EQ(changed, static_cast<int>(i) == c.m_nFound) << "object " << i;
        }
    }
}

// The lookup has to hold u and v inside the texture and treat a missing mask, word or texture as
// clear. With W 64 and H 2, u 0.9 gives column 57 and v 0.1 row 0, so the bit is 1 x 64 + 57 =
// 121: word 3, bit 121 - 96 = 25.
TEST_F(CHoClickTest, TheOccluderMaskIsReadAtTheEdgesAndWhereItIsMissing)
{
    // Every corner of the occluder's shape carries the same (u, v): the release point has those.
    const struct
    {
        const char* m_szName;
        float m_fU, m_fV;
        std::vector<std::vector<uint32_t>> m_Masks;
        uint8_t m_nMaskIndex;
        uint16_t m_wWidth;
        // True when the occluder stops the click, so that the listed object under it stays unfound
        // and the click fails.
        bool m_bAbsorbed;
    } cases[] = {
        // (H - 1 - row) x W + column with H 2: with W 4, u = 1.0 is column 3, v = 1.0 the top row.
        {"u and v 1.0: bit 3", 1.0f, 1.0f, {{0x8}}, 0, 4, true},
        {"u and v 1.0, bit 3 clear", 1.0f, 1.0f, {{0xF7}}, 0, 4, false},
        {"u 1.0, v 0: bit 7", 1.0f, 0.0f, {{0x80}}, 0, 4, true},
        {"u below 0 and v above 1 are held inside", -3.0f, 5.0f, {{0x1}}, 0, 4, true},
        {"the mask index beyond the masks", 0.1f, 0.1f, {{0xFF}}, 1, 4, false},
        {"a mask without words", 0.9f, 0.1f, {{}}, 0, 4, false},
        // W 64: bit 64 + 57 lies in word 3 of a mask of one word.
        {"a bit beyond the mask's words", 0.9f, 0.1f, {{0xFFFFFFFF}}, 0, 64, false},
        {"the same bit within the words", 0.9f, 0.1f, {{0, 0, 0, 1u << 25}}, 0, 64, true},
        {"a level without masks", 0.1f, 0.1f, {}, 0, 4, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        std::vector<SObjectFields> objects = {HoObject(1, kShown, 100), HoObject(11, kShown, 0)};
        // The index belongs to the occluder and picks one of the level's masks; 1 with a single
        // mask is the out-of-range case.
        objects[1].m_nMaskIndex = c.m_nMaskIndex;
        SHoLevelFields fields = HoFields(objects, {SHoParamFields{}});
        fields.m_Masks = c.m_Masks;
        ASSERT_EQ(LoadHo(fields), eOK);
        Shapes({SShape{0, 0, 80, 80}, SShape{0, 0, 80, 80, c.m_fU, c.m_fV, c.m_fU, c.m_fV}}, {{0, 0}, {c.m_wWidth, 2}});
        ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
        EXPECT_EQ(Click(40, 40), c.m_bAbsorbed ? eFAILED : eOK);
        EXPECT_EQ(Found(0), !c.m_bAbsorbed);
    }
    // No texture under the occluder: clear.
    std::vector<SObjectFields> objects = {HoObject(1, kShown, 100), HoObject(11, kShown, 0)};
    SHoLevelFields fields = HoFields(objects, {SHoParamFields{}});
    fields.m_Masks = {{0xFF}};
    ASSERT_EQ(LoadHo(fields), eOK);
    // No texture sizes are passed here. The mask has its low eight bits set, so the click gets
    // through because there is no size to look up with, not because of a clear bit.
    Shapes({SShape{0, 0, 80, 80}, SShape{0, 0, 80, 80}});
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    EXPECT_EQ(Click(40, 40), eOK);
}

// Object 0 is a door leading to level 1, object 1 a kind-8 object. They do not overlap, so each
// click tests one of them.
TEST_F(CHoClickTest, DoorModeTakesKind8ObjectsThenTheDoors)
{
    std::vector<SObjectFields> objects = {HoObject(6, kShown, 0), HoObject(8, kShown, 300)};
    SHoLevelFields fields = HoFields(objects, {SHoParamFields{}});
    fields.m_Level.m_Doors = {{0, 1}};
    // This step setting goes with kind-8 objects being clickable in door mode.
    fields.m_Level.m_Params[0].m_bDoorKind8 = 1;
    ASSERT_EQ(LoadHo(fields, 2), eOK);
    Shapes({SShape{0, 0, 80, 80}, SShape{100, 0, 180, 80}});
    ASSERT_EQ(m_pHo->Enter(kListKindDoors), eOK);
    // The kind-8 object first; where none is hit, the door takes the click.
    EXPECT_EQ(Click(140, 40), eOK);
    // The find and the empty SetPendingLevel list together show that the click was used up by the
    // object and did not go on to a door.
    EXPECT_TRUE(Found(1));
    EXPECT_TRUE(Noted("SetPendingLevel").empty());
    EXPECT_EQ(Click(40, 40), eOK);
    EXPECT_EQ(Noted("SetPendingLevel"), (std::vector<std::string>{"SetPendingLevel 1"}));
    // Elsewhere in door mode: a miss.
    EXPECT_EQ(Click(500, 40), eFAILED);
}

// Clicking an object with a close-up link starts a flight in place of a find: the object stays
// unfound, the level remembers it with its close-up, and a marker is put at its target.
TEST_F(CHoClickTest, AnItemObjectGoesToItsCloseUpWithAMarker)
{
    std::vector<SObjectFields> objects = {HoObject(1, kShown, 100, 10, 20), HoObject(1, kShown, 101, 30, 40)};
    // The link counts from one: link 1 leads to CloseUp(0), as the flight check below shows.
    objects[0].m_wCloseUpLink = 1;
    objects[1].m_wCloseUpLink = 1;
    SHoParamFields step;
    step.m_Lists[1].m_nMarkerShape = 2;
    ASSERT_EQ(LoadHo(HoFields(objects, {step}), 1, 1), eOK);
    Shapes({SShape{0, 0, 80, 80}, SShape{100, 0, 180, 80}});
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    Journal().clear();
    EXPECT_EQ(Click(40, 40), eOK);
    EXPECT_FALSE(Found(0));
    EXPECT_EQ(m_pHo->m_nFlightObject, 0);
    EXPECT_EQ(m_pHo->m_pFlightCloseUp, &CloseUp(0));
    // Shape 18 is the list's marker shape 2 plus 16, and 10,20 is the target of object 0.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"closeup 0 Open 0", "pulse 1 shape 18 start 0 at 10,20"}));
    // Another object selected: the first one's marker goes and it counts as flown.
    Journal().clear();
    // The order in the journal matters: the close-up opens for object 1 and the new marker 2 is
    // made before marker 1 is destroyed.
    EXPECT_EQ(Click(140, 40), eOK);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"closeup 0 Open 1", "pulse 2 shape 18 start 0 at 30,40", "destroy 1"}));
    EXPECT_EQ(m_pHo->HoParam(0)->m_FlightDone[0], 1);
    // A close-up that does not take the item: the object is found at once.
    CloseUp(0).m_bOpens = false;
    EXPECT_EQ(Click(40, 40), eOK);
    EXPECT_TRUE(Found(0));
    EXPECT_EQ(m_pHo->m_pFlightCloseUp, nullptr);
}

// ---- Finding ----

class CHoFindTest : public CHoTest
{
};

// Object 0 links to 1 and 3, and 3 is flagged as not listed. One click finds three objects, yet a
// single find sound is expected, because linked finds are made silently.
TEST_F(CHoFindTest, LinkedObjectsAreFoundWithoutTheirSounds)
{
    WithSounds(8);
    std::vector<SObjectFields> objects = {HoObject(1, kShown, 100), HoObject(1, kShown, 101), HoObject(1, kShown, 102),
                                          HoObject(1, kShown, 103)};
    SHoParamFields step;
    step.m_Linked = {{0, {1, 3}}, {}, {}, {1, {}}};
    // The sounds are looked up by list kind. The objects are of kind 1, so slot 1 is the one
    // filled, with 5 for a find and 6 for the completed list.
    step.m_FindSounds = {0xFFFF, 5, 0xFFFF, 0xFFFF};
    step.m_CompleteSounds = {0xFFFF, 6, 0xFFFF, 0xFFFF};
    ASSERT_EQ(LoadHo(HoFields(objects, {step})), eOK);
    Shapes(RowShapes(4));
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    // The not-listed object never reaches the strip.
    ASSERT_EQ(Strip(), (std::vector<std::string>{"100x1", "101x1", "102x1"}));
    Journal().clear();
    EXPECT_EQ(Click(40, 40), eOK);
    EXPECT_TRUE(Found(0));
    EXPECT_TRUE(Found(1));
    EXPECT_TRUE(Found(3));
    EXPECT_FALSE(Found(2));
    EXPECT_EQ(Noted("sound"), (std::vector<std::string>{"sound 5 Play"}));
    // Both found entries highlight and fade out before they leave.
    EXPECT_EQ(Strip(), (std::vector<std::string>{"100x0", "101x0", "102x1"}));
    // Runs the highlight and fade to their end, after which the entries with count 0 are gone.
    Settle();
    EXPECT_EQ(Strip(), (std::vector<std::string>{"102x1"}));
    // The last listed object empties the list: its find and list-complete sounds.
    Journal().clear();
    EXPECT_EQ(Click(240, 40), eOK);
    EXPECT_EQ(Noted("sound"), (std::vector<std::string>{"sound 5 Play", "sound 6 Play"}));
}

// Object 2 is of the collection kind and is linked from both listed objects. The first find asks
// for it while 101 is still to be found, so it is held back; the second leaves nothing listed and
// lets it through.
TEST_F(CHoFindTest, ALinkedCollectionObjectWaitsForTheEmptyToolbar)
{
    std::vector<SObjectFields> objects = {HoObject(1, kShown, 100), HoObject(1, kShown, 101), HoObject(2, kShown, 102)};
    SHoParamFields step;
    step.m_Linked = {{0, {2}}, {0, {2}}, {}};
    ASSERT_EQ(LoadHo(HoFields(objects, {step})), eOK);
    Shapes(RowShapes(3));
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    EXPECT_EQ(Click(40, 40), eOK);
    EXPECT_FALSE(Found(2));
    EXPECT_EQ(Click(140, 40), eOK);
    EXPECT_TRUE(Found(2));
}

// The counter holds the prerequisites still missing. It starts at 2, as two objects name object 2,
// and falls by one per find; the object is left untouched at 1 and starts to fade in at 0.
TEST_F(CHoFindTest, ADependantWithTwoPrerequisitesTogglesAfterBoth)
{
    std::vector<SObjectFields> objects = {HoObject(1, kShown, 100), HoObject(1, kShown, 101),
                                          HoObject(0, SCENE_OBJECT_ACTIVE, 102)};
    SHoParamFields step;
    step.m_Dependants = {{0, {2}}, {0, {2}}, {}};
    ASSERT_EQ(LoadHo(HoFields(objects, {step})), eOK);
    Shapes(RowShapes(3));
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    // Taken before the first click, so the flags recorded are those with nothing found yet.
    m_pHo->SnapshotFlags();
    EXPECT_EQ(Click(40, 40), eOK);
    EXPECT_EQ(Flags(2), SCENE_OBJECT_ACTIVE);
    EXPECT_EQ(m_pHo->HoParam(0)->m_DependencyCounters[2], 1);
    EXPECT_EQ(Click(140, 40), eOK);
    EXPECT_EQ(Flags(2), SCENE_OBJECT_ACTIVE | SCENE_OBJECT_FADING_IN);
    EXPECT_EQ(m_pHo->HoParam(0)->m_DependencyCounters[2], 0);
    // The list again: the two found objects come back, and so does the count they had taken.
    EXPECT_TRUE(m_pHo->ApplyFlagChanges(1, 0xFFFFFFFF));
    EXPECT_EQ(m_pHo->HoParam(0)->m_DependencyCounters[2], 2);
    EXPECT_TRUE(Flags(2) & SCENE_OBJECT_FADING_OUT);
}

// FindObject is called directly, which keeps clicks and hit tests out of it. The four objects
// cover a plain find, one moved by parallax, an always-wanted one and one of kind 8.
TEST_F(CHoFindTest, TheEffectsOfAFind)
{
    std::vector<SObjectFields> objects = {HoObject(1, kShown, 100, 10, 20), HoObject(1, kShown, 101, 30, 40),
                                          HoObject(1, kShown | SCENE_OBJECT_ALWAYS_WANTED, 102, 50, 60),
                                          HoObject(8, kShown, 103, 70, 80)};
    // With the menu parallax at 5 below, object 1 moves by 2 x 5 = 10, so its burst is expected at
    // x 40 instead of 30.
    objects[1].m_fParallaxX = 2.0f;
    SHoParamFields step;
    step.m_Lists[1].m_nBurstShape = 3;
    step.m_nKind8BurstShape = 1;
    step.m_NoBurst = {0, 0, 0, 0};
    step.m_Marker = {1, 0, 0, 0};
    step.m_Lists[1].m_nMarkerShape = 5;
    ASSERT_EQ(LoadHo(HoFields(objects, {step})), eOK);
    Shapes(RowShapes(4));
    m_World.GameState()->m_vMenuParallax[0] = 5.0f;
    Journal().clear();
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    // The step's markers: the list's shape plus 16, at the object's target.
    EXPECT_EQ(Noted("pulse"), (std::vector<std::string>{"pulse 1 shape 21 start 1 at 10,20"}));
    Journal().clear();
    m_pHo->FindObject(0, 0, 0xFFFF);
    m_pHo->FindObject(1, 0, 0xFFFF);
    m_pHo->FindObject(2, 0, 0xFFFF);
    m_pHo->FindObject(3, 0, 0xFFFF);
    // The list's burst shape plus 4 at the centre moved by the parallax; the always-wanted burst is shape
    // 0 plus 4; kind 8 has its own.
    EXPECT_EQ(Noted("burst"), (std::vector<std::string>{"burst shape 7 at 10,20", "burst shape 7 at 40,40",
                                                        "burst shape 4 at 50,60", "burst shape 5 at 70,80"}));
    // Object 0 alone was given a marker, so finding it is what removes marker 1, and the other
    // three finds destroy nothing.
    EXPECT_EQ(Noted("destroy"), (std::vector<std::string>{"destroy 1"}));
    // The always-wanted object is the one in transition, and the kind-8 find after it does not
    // take its place.
    EXPECT_EQ(m_pHo->m_nTransitionObject, 2);
    // Without bursts.
    Journal().clear();
    m_pHo->HoParam(0)->m_NoBurst.assign(4, 1);
    m_pHo->FindObject(0, 0, 0xFFFF);
    EXPECT_TRUE(Noted("burst").empty());
}

// The close-up's object sits at 15,25 and its panel is moved by 5. With the menubar 100 wide and
// scale 1, the trail has to end at x 100 + 15 + 5 = 120 and y 25.
TEST_F(CHoFindTest, ACollectionObjectFliesToTheCloseUpZoneThatTakesIt)
{
    std::vector<SObjectFields> objects = {HoObject(2, kShown, 100, 10, 20), HoObject(2, kShown, 101, 30, 40)};
    SHoParamFields step;
    step.m_dwFirstListKind = 2;
    step.m_Lists[2].m_nBurstShape = 1;
    ASSERT_EQ(LoadHo(HoFields(objects, {step}), 1, 2), eOK);
    ASSERT_EQ(ReadCloseUp(1, {HoObject(2, 0, 0, 15, 25)}), eOK);
    CloseUp(1).m_nZone = 0;
    CloseUp(1).m_fPanelX = 5.0f;
    m_pToolbar->m_fMenubarWidth = 100.0f;
    Shapes(RowShapes(2));
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    Journal().clear();
    // The last argument is the source object, here 0, which is why the trail starts at 10,20 and
    // not at the 30,40 of the object being found.
    m_pHo->FindObject(1, 0, 0);
    // Every close-up is asked; the trail starts at the source object and flies to the zone scaled to the
    // screen beside the menubar (scale 1 here).
    EXPECT_EQ(Noted("closeup"),
              (std::vector<std::string>{"closeup 0 StartObject 0 1 1", "closeup 1 StartObject 0 1 1"}));
    EXPECT_EQ(Noted("trail"), (std::vector<std::string>{"trail shape 5 from 10,20 to 120,25"}));
    EXPECT_TRUE(Noted("burst").empty());
}

// ---- Hints ----

TEST_F(CHoFindTest, AHintPointsAtAnObjectOfTheModeOnTheStrip)
{
    std::vector<SObjectFields> objects = {HoObject(1, kShown, 100, 10, 20), HoObject(0, kShown, 101, 30, 40),
                                          HoObject(1, kShown, 102, 50, 600)};
    SHoParamFields step;
    ASSERT_EQ(LoadHo(HoFields(objects, {step})), eOK);
    Shapes(RowShapes(3));
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    // Two candidates on the strip once a frame has placed the entries: 0x80000000 picks the second.
    ToolbarFrame(0.0);
    // The random value is scaled over the full 32-bit range: 0x80000000 is half of it, and half of
    // two candidates gives index 1. That is object 2 at 50,600, since object 1 is of kind 0 and no
    // candidate.
    Script({0x80000000u});
    Journal().clear();
    m_pHo->OnHintUsed();
    EXPECT_EQ(Noted("hint ShowAt"), (std::vector<std::string>{"hint ShowAt 50,600,0"}));
    // Nothing of the mode's kind on the strip: nothing happens past the star rule.
    m_pToolbar->ClearObjects();
    Journal().clear();
    m_pHo->OnHintUsed();
    EXPECT_TRUE(Noted("hint ShowAt").empty());
}

// ---- Drawing ----

class CHoDrawTest : public CHoTest
{
  protected:
    // The fixture owns the recorder, so it is released and deleted here once the level no longer
    // points to it. The pointer stays null in a test that ends before Record, hence the check.
    void TearDown() override
    {
        // The level's own display object goes back before the level is released.
        if (m_pRecorder)
        {
            std::swap(m_pHo->m_pDisplayObject, m_pOwn);
            m_pRecorder->Release();
            delete m_pRecorder;
        }
        CHoTest::TearDown();
    }
    // Puts a recording display object in the level's place for its own, with one group per object,
    // so that the group number in the journal is the object index.
    void Record(uint32_t groups)
    {
        m_pRecorder = new CGroupRecorder(m_World.m_pSharedInfos, 4);
        m_pRecorder->SetEngine(m_World.m_p3DEngine);
        m_pRecorder->SetFlags(kSceneObjectFlags, kSceneDisplayRenderFlags);
        ASSERT_EQ(m_pRecorder->Reset(), eOK);
        ASSERT_EQ(m_pRecorder->Create(groups, 4 * groups, 6 * groups), eOK);
        // std::swap needs two variables of the same type, so the recorder goes through the
        // C3DObject pointer. Afterwards m_pOwn holds the level's own object until TearDown swaps
        // it back.
        m_pOwn = m_pRecorder;
        std::swap(m_pHo->m_pDisplayObject, m_pOwn);
    }
    CGroupRecorder* m_pRecorder = nullptr;
    C3DObject* m_pOwn = nullptr;
};

// Object 0 is drawn at 20 from the level view plus 2 x 5 parallax, thus 30. Object 1 is not marked
// visible but is fading in, so it is drawn, its alpha 0.5 x 255 cut to 7F. Object 2 has neither
// and is left out.
TEST_F(CHoDrawTest, TheSceneDrawsWhatIsShownThroughItsViews)
{
    std::vector<SObjectFields> objects = {HoObject(1, kShown, 100),
                                          HoObject(1, SCENE_OBJECT_ACTIVE, 101),
                                          HoObject(1, SCENE_OBJECT_ACTIVE, 102),
                                          HoObject(5, kShown, 0),
                                          HoObject(1, kShown | SCENE_OBJECT_SCREEN_SPACE, 104),
                                          HoObject(6, kShown, 0)};
    objects[0].m_fParallaxX = 2.0f;
    ASSERT_EQ(LoadHo(HoFields(objects, {SHoParamFields{}})), eOK);
    Record(6);
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    // The fade is set after entering, on the running level, and it still holds when door mode is
    // entered below, where group 1 is expected at 7F again.
    m_pHo->m_pObjects[1].m_dwFlags |= SCENE_OBJECT_FADING_IN;
    m_pHo->m_pObjects[1].m_fFade = 0.5f;
    SGameState* gs = m_World.GameState();
    gs->m_vMenuParallax[0] = 5.0f;
    C3DMath* math = m_World.m_pSharedInfos->m_p3DMath;
    math->MatrixSetTranslationXYZ(gs->m_matLevelView, 20, 0, 0);
    math->MatrixSetTranslationXYZ(gs->m_matOverlayView, 0, 300, 0);
    Journal().clear();
    m_pHo->Render();
    // Hidden objects, kinds 5, 6 and 10 are not drawn by the scene pass; screen-space ones through the overlay.
    EXPECT_EQ(Noted("group"), (std::vector<std::string>{"group 0 FFFFFFFF at 30,0", "group 1 7FFFFFFF at 20,0",
                                                        "group 4 FFFFFFFF at 0,300"}));
    // Door mode adds the doors.
    ASSERT_EQ(m_pHo->Enter(kListKindDoors), eOK);
    Journal().clear();
    m_pHo->Render();
    // The door comes after the other objects of the level view and before the overlay group, so
    // the screen-space object stays on top.
    EXPECT_EQ(Noted("group"), (std::vector<std::string>{"group 0 FFFFFFFF at 30,0", "group 1 7FFFFFFF at 20,0",
                                                        "group 5 FFFFFFFF at 20,0", "group 4 FFFFFFFF at 0,300"}));
}

// ---- Saved state ----

class CHoSaveTest : public CHoTest
{
  protected:
    // Used for the level that is saved as well as the one that loads, since a save fits a level
    // with the same objects and steps. The second step is there so that the saved step count is
    // not just 1.
    SHoLevelFields Level()
    {
        std::vector<SObjectFields> objects = {HoObject(1, kShown, 100), HoObject(1, kShown, 101),
                                              HoObject(0, SCENE_OBJECT_ACTIVE, 102)};
        SHoParamFields step;
        step.m_Dependants = {{0, {2}}, {0, {2}}, {}};
        step.m_AlwaysWantedText.m_nText = 7;
        step.m_Lists[1].m_Start.m_nText = 8;
        step.m_Lists[1].m_End.m_nText = 9;
        SHoLevelFields fields = HoFields(objects, {step, SHoParamFields{}});
        return fields;
    }
};

TEST_F(CHoSaveTest, TheStateRoundTrips)
{
    ASSERT_EQ(LoadHo(Level()), eOK);
    Shapes(RowShapes(3));
    ASSERT_EQ(m_pHo->Enter(kEnterStep), eOK);
    EXPECT_EQ(Click(40, 40), eOK);
    SHiddenObjectsParam& p = *m_pHo->HoParam(0);
    // These are set by hand to values a newly loaded level would not have, so a field that is left
    // out of the save cannot pass by chance.
    p.m_FlightDone[1] = 1;
    p.m_nBurstShape = 3;
    p.m_Lists[2].m_Hint = {12, 1};
    m_pHo->m_bBusy = 1;
    m_pHo->m_nTransitionObject = 2;
    m_pHo->m_bTransitionWasVisible = 0;
    CVectorStream saved;
    ASSERT_EQ(m_pHo->SaveState(&saved), eOK);

    // Loading the level again throws away the played state; what the checks below find can then
    // come from the save alone.
    ASSERT_EQ(LoadHo(Level()), eOK);
    // The quiz selection is not carried over. It is set to something else first to show that
    // LoadState puts it back to no answer, rather than leaving it as it was.
    m_pHo->m_nSelectedAnswer = 2;
    m_pHo->m_bAnswerPending = 1;
    CVectorStream in(saved.m_Bytes);
    ASSERT_EQ(m_pHo->LoadState(&in), eOK);
    // Nothing may be left over, which shows that the reader takes exactly as many bytes as the
    // writer put out.
    EXPECT_EQ(in.Remaining(), 0u);
    const SHiddenObjectsParam& q = *m_pHo->HoParam(0);
    EXPECT_EQ(q.m_FlightDone, (std::vector<uint8_t>{0, 1, 0}));
    // Finding object 0 took one of the two prerequisites of object 2, so its counter is saved as 1
    // and must not be worked out afresh as 2.
    EXPECT_EQ(q.m_DependencyCounters, (std::vector<uint16_t>{0, 0, 1}));
    EXPECT_EQ(q.m_nBurstShape, 3);
    EXPECT_EQ(q.m_Lists[2].m_Hint.m_nText, 12);
    EXPECT_EQ(q.m_Lists[2].m_Hint.m_bClear, 1);
    EXPECT_EQ(q.m_Lists[1].m_Start.m_bShown, 1);
    EXPECT_EQ(m_pHo->m_bBusy, 1);
    EXPECT_EQ(m_pHo->m_nTransitionObject, 2);
    EXPECT_EQ(m_pHo->m_bTransitionWasVisible, 0);
    EXPECT_EQ(m_pHo->m_nSelectedAnswer, kNoAnswer);
    EXPECT_EQ(m_pHo->m_bAnswerPending, 0);
    EXPECT_TRUE(Found(0));
    // Writing it again gives the same bytes.
    CVectorStream again;
    ASSERT_EQ(m_pHo->SaveState(&again), eOK);
    // Comparing the bytes also covers saved fields that have no check of their own above.
    EXPECT_EQ(again.m_Bytes, saved.m_Bytes);
}

TEST_F(CHoSaveTest, HostileSavesAreRefused)
{
    ASSERT_EQ(LoadHo(Level()), eOK);
    CVectorStream saved;
    ASSERT_EQ(m_pHo->SaveState(&saved), eOK);
    CVectorStream base;
    // The qualified call skips the override and writes the base level's state by itself. Its
    // length is the offset where this class's own block begins, used for the cuts and the patches.
    ASSERT_EQ(m_pHo->CLevel::SaveState(&base), eOK);
    const size_t ours = base.m_Bytes.size();
    // Every cut of this level's own block.
    for (size_t cut = ours; cut < saved.m_Bytes.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        CVectorStream in(std::vector<uint8_t>(saved.m_Bytes.begin(), saved.m_Bytes.begin() + cut));
        EXPECT_EQ(m_pHo->LoadState(&in), eFAILED);
    }
    // Returns a changed copy with four bytes overwritten, lowest byte first as the stream stores
    // them, and leaves the saved bytes intact for the next use.
    const auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = saved.m_Bytes;
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = uint8_t(value >> (8 * k));
        return bytes;
    };
    // A transition object beyond the objects, or another step count.
    for (const auto& bytes : {patched(ours, 3), patched(ours, 0x80000000u), patched(ours + 6, 3)})
    {
        CVectorStream in(bytes);
        EXPECT_EQ(m_pHo->LoadState(&in), eFAILED);
    }
    CVectorStream good(saved.m_Bytes);
    // The untouched save still has to load into the same level after the refusals, so these
    // neither wear it out nor come from a bad save.
    EXPECT_EQ(m_pHo->LoadState(&good), eOK);
}
} // namespace
