// datakit: a level's description (doors, steps, lists, quiz, object links) turned into the level body, the
// occluders' masks from their pictures, the toolbar's picture sizes, and the refusals of what the game could
// not play.
#include "tools/datakit/LevelFiles.h"
#include "tests/datakit/SampleCopy.h"
#include "tools/datakit/SampleScene.h"
#include "tools/datakit/SampleText.h"
#include "tools/datakit/SceneFiles.h"
#include "tools/datakit/ScenePictures.h"

#include "base/BinaryIO.h"
#include "base/Text.h"
#include "engine/core/GameState.h"
#include "engine/core/Packer.h"
#include "engine/core/PackerStream.h"
#include "engine/world/ManagedWorld.h"
#include "game/Action.h"
#include "game/LevelHiddenObjects.h"
#include "game/LevelShoot.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{
const char* const kLevel = R"([LEVEL]
STEPS = 2
INITIAL_STEP = 1
SHAKE = 1
DOORS = 1
DOOR_0_OBJECT = door
DOOR_0_TARGET = END

[STEP_0]
FIRST_LIST = HIDDEN
INTRO_TEXT = QUESTION
INTRO_SOUND = FIND
PICTURE = gem
ENTER_HIDE_OBJECTS = star gem
RESET_SET_LEVEL_STATE = 1
AMBIENT_1_SOUND = CLICK
AMBIENT_1_MIN_DELAY = 2
AMBIENT_1_MAX_DELAY = 4.5
AMBIENT_1_ONCE = 1
DOOR_SOUNDS = CLICK
TOOLBAR_SPEED = 2
REVEAL_LIMIT = 3
ALWAYS_WANTED = star
QUIZ_QUESTION = QUESTION

[STEP_0_HIDDEN]
START_TEXT = GEM
START_REPEAT = 1
FIND_SOUND = FIND
NEXT_LIST = QUIZ
OBJECTS = gem star
MARKER_SHAPE = 7
BURST_SHAPE = 9

[STEP_0_ANSWER_1]
LABEL = YES
CORRECT = 1
RIGHT_TEXT = WELL_DONE
RIGHT_SET_LEVEL_STATE = 1
RIGHT_NEXT_LEVEL = END

[STEP_0_ANSWER_3]
LABEL = NO
WRONG_NEXT_STEP = 0
WRONG_HIDE_OBJECTS = gem

[STEP_0_EXTRA]
NEXT_LEVEL = 0

[STEP_1]
FIRST_LIST = DOORS
QUIZ_LAYOUT = 2

[SCENE]
WIDTH = 1024
HEIGHT = 768
OBJECTS = 4

[OBJECT_0]
NAME = door
KIND = 6
X = 0
Y = 0
WIDTH = 64
HEIGHT = 128
SHAPE = BOX
COLOR = FF000000

[OBJECT_1]
NAME = gem
KIND = 1
KEY = 1
LINKED = star
DEPENDANTS = veil door
NO_BURST = 1
X = 100
Y = 100
WIDTH = 128
HEIGHT = 32
SHAPE = BOX
COLOR = FF00FF00

[OBJECT_2]
NAME = veil
KIND = 11
COLLISION = BOX
X = 90
Y = 90
WIDTH = 32
HEIGHT = 32
SHAPE = BOX
COLOR = FF808080

[OBJECT_3]
NAME = star
KIND = 0
NOT_LISTED = 1
MARKER = 1
X = 300
Y = 300
WIDTH = 16
HEIGHT = 16
SHAPE = ELLIPSE
COLOR = FFFFFF00
)";

const std::vector<std::string> kTexts = {"MEADOW", "GEM", "QUESTION", "YES", "NO", "WELL_DONE"};
const std::vector<std::string> kSounds = {"CLICK", "FIND"};
// Level 1 of a game of two levels without close-ups.
const SLevelContext kContext{1, 2, 0, &kTexts, &kSounds, "levels/level_1"};

// Reads a level text as datakit does; the errors in errors.
bool ReadLevel(const std::string& text, SSceneDesc& scene, SLevelDesc& level, std::vector<std::string>& errors)
{
    CSampleText t(text, "level.params");
    const bool sceneRead = ReadSceneDesc(t, scene);
    const bool levelRead = ReadLevelDesc(t, scene, kContext, level);
    t.CheckKnownKeys();
    errors = t.Errors();
    return sceneRead && levelRead && errors.empty();
}

// The body's fields, read one by one in the file's order.
struct CBodyReader
{
    explicit CBodyReader(std::vector<uint8_t> bytes)
        : m_Bytes(std::move(bytes)), m_Source(m_Bytes.data(), m_Bytes.size()), r(m_Source)
    {
    }
    uint8_t U8()
    {
        uint8_t v = 0xEE;
        EXPECT_TRUE(r.U8(v));
        return v;
    }
    uint16_t U16()
    {
        uint16_t v = 0xEEEE;
        EXPECT_TRUE(r.U16(v));
        return v;
    }
    uint32_t U32()
    {
        uint32_t v = 0xEEEEEEEE;
        EXPECT_TRUE(r.U32(v));
        return v;
    }
    int32_t I32()
    {
        return int32_t(U32());
    }
    float F32()
    {
        float v = -1;
        EXPECT_TRUE(r.F32(v));
        return v;
    }
    // An action: its entries, of size bytes each.
    std::vector<uint32_t> Action(int size)
    {
        std::vector<uint32_t> out(U8());
        for (uint32_t& e : out)
            e = size == 1 ? U8() : size == 2 ? U16() : U32();
        return out;
    }
    // text, repeat, spare, shown
    std::vector<int64_t> Text()
    {
        return {I32(), U8(), U32(), U8()};
    }
    std::vector<uint32_t> Indices()
    {
        std::vector<uint32_t> out(U16());
        for (uint32_t& e : out)
            e = U32();
        return out;
    }
    std::string Name260()
    {
        char name[260];
        EXPECT_TRUE(r.Bytes(name, sizeof(name)));
        return std::string(name, strnlen(name, sizeof(name)));
    }
    bool AtEnd()
    {
        uint8_t extra;
        return !r.U8(extra);
    }

    std::vector<uint8_t> m_Bytes;
    CSpanSource m_Source;
    CBinaryReader r;
};

using Entries = std::vector<uint32_t>;
using Group = std::vector<int64_t>;

TEST(LevelFiles, TheDescriptionBecomesTheCommonRecordsThenTheHiddenObjectsPartFieldByField)
{
    SSceneDesc scene;
    SLevelDesc level;
    std::vector<std::string> errors;
    ASSERT_TRUE(ReadLevel(kLevel, scene, level, errors)) << errors[0];
    // The occluder's mask is the level's first; the scene value is the step count.
    EXPECT_EQ(scene.m_Objects[2].m_Record.m_nMaskIndex, 0);
    EXPECT_EQ(scene.m_dwValue, 2u);
    const std::vector<std::vector<uint32_t>> masks = {{0x1u, 0x80000000u}};
    CBodyReader b(LevelBodyBytes(scene, level, masks));

    EXPECT_EQ(b.U32(), 2u); // steps
    EXPECT_EQ(b.U32(), 1u); // initial step
    EXPECT_EQ(b.U32(), 1u); // doors
    EXPECT_EQ(b.U32(), 0u); // the door object
    EXPECT_EQ(b.U32(), 2u); // END: the level count
    // Step 0's common record.
    EXPECT_EQ(b.U8(), 0);       // misclick free
    EXPECT_EQ(b.U32(), 0u);     // zoom mode
    for (int i = 0; i < 4; ++i) // handles drag, inverted, HUD hidden, toolbar hidden
        EXPECT_EQ(b.U8(), 0);
    EXPECT_EQ(b.F32(), 0.0f); // extra zoom
    EXPECT_EQ(b.F32(), 2.0f); // toolbar speed
    EXPECT_EQ(b.U8(), 0);     // start edge
    EXPECT_EQ(b.U16(), 1);    // intro sound FIND
    EXPECT_EQ(b.Text(), (Group{2, 0, 0, 0}));
    EXPECT_EQ(b.Name260(), "levels/level_1/gem.png");
    EXPECT_EQ(b.Text(), (Group{-1, 0, 0, 0}));         // enter
    EXPECT_EQ(b.Action(2), Entries{});                 // show objects
    EXPECT_EQ(b.Action(2), (Entries{0x0103, 0x0101})); // hide objects: level 1, objects 3 and 1
    for (int size : {2, 2, 1, 1})
        EXPECT_EQ(b.Action(size), Entries{});
    EXPECT_EQ(b.Text(), (Group{-1, 0, 0, 0})); // the finish text
    EXPECT_EQ(b.U16(), kNoSound);              // step sound
    EXPECT_EQ(b.Text(), (Group{-1, 0, 0, 0})); // leave
    EXPECT_EQ(b.Action(1), Entries{});
    EXPECT_EQ(b.Action(1), Entries{});
    EXPECT_EQ(b.Action(2), Entries{0x0101}); // set level state: level 1, step 1
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(b.Action(2), Entries{});
    for (float v : {0.0f, 0.0f})
        EXPECT_EQ(b.F32(), v);
    EXPECT_EQ(b.U16(), kNoSound);
    EXPECT_EQ(b.U8(), 0);
    EXPECT_EQ(b.F32(), 60.0f); // ticks
    EXPECT_EQ(b.F32(), 135.0f);
    EXPECT_EQ(b.U16(), 0); // CLICK
    EXPECT_EQ(b.U8(), 1);
    EXPECT_EQ(b.U16(), 0); // the door's sound
    EXPECT_EQ(b.U8(), 0);  // door kind 8
    // Step 1's common record is the empty one: 358 + 2 x 1 door bytes.
    for (int i = 0; i < 360; ++i)
        b.U8();

    // Step 0's hidden-object part.
    EXPECT_EQ(b.U32(), 3u);                  // reveal limit
    EXPECT_EQ(b.U32(), 0u);                  // random keep
    EXPECT_EQ(b.U32(), 1u);                  // first list HIDDEN
    EXPECT_EQ(b.Action(2), Entries{0x0103}); // always wanted: the star
    EXPECT_EQ(b.I32(), -1);                  // next step, level, list
    EXPECT_EQ(b.I32(), -1);
    EXPECT_EQ(b.I32(), -1);
    EXPECT_EQ(b.I32(), -1); // the always-wanted text, repeat, spare, shown
    EXPECT_EQ(b.U8(), 0);
    EXPECT_EQ(b.U32(), 0u);
    EXPECT_EQ(b.U8(), 0);
    EXPECT_EQ(b.Action(2), Entries{}); // screen space
    struct
    {
        uint8_t burst, marker;
        Group start;
        int32_t nextStep, nextLevel, nextList;
        Entries objects;
    } lists[4] = {{0, 0, {-1, 0, 0, 0}, -1, 0, -1, {}},
                  {9, 7, {1, 1, 0, 0}, -1, -1, 7, {1, 3}},
                  {0, 0, {-1, 0, 0, 0}, -1, -1, -1, {}},
                  {0, 0, {-1, 0, 0, 0}, -1, -1, -1, {}}};
    for (const auto& l : lists)
    {
        EXPECT_EQ(b.U8(), l.burst);
        EXPECT_EQ(b.U8(), l.marker);
        EXPECT_EQ(b.Text(), l.start);
        EXPECT_EQ(b.Text(), (Group{-1, 0, 0, 0}));
        EXPECT_EQ(b.U8(), 0);   // random subset
        EXPECT_EQ(b.U32(), 0u); // extra seconds
        EXPECT_EQ(b.U8(), 0);   // flashlight
        EXPECT_EQ(b.U8(), 0);   // spare
        EXPECT_EQ(b.U8(), 0);   // kind 8
        EXPECT_EQ(b.I32(), l.nextStep);
        EXPECT_EQ(b.I32(), l.nextLevel);
        EXPECT_EQ(b.I32(), l.nextList);
        EXPECT_EQ(b.Action(1), Entries{});
        EXPECT_EQ(b.Action(1), Entries{});
        EXPECT_EQ(b.Indices(), l.objects);
    }
    for (uint8_t noBurst : {0, 1, 0, 0})
        EXPECT_EQ(b.U8(), noBurst);
    for (uint8_t marker : {0, 0, 0, 1})
        EXPECT_EQ(b.U8(), marker);
    for (const auto& [notListed, linked] :
         {std::pair{0, Entries{}}, std::pair{0, Entries{3}}, std::pair{0, Entries{}}, std::pair{1, Entries{}}})
    {
        EXPECT_EQ(b.U8(), notListed);
        EXPECT_EQ(b.Indices(), linked);
    }
    for (const Entries& dependants : {Entries{}, Entries{2, 0}, Entries{}, Entries{}})
    {
        EXPECT_EQ(b.U16(), 0); // spare
        EXPECT_EQ(b.Indices(), dependants);
    }
    EXPECT_EQ(b.U16(), kNoSound); // kind-8 find sound, marker shape, burst shape
    EXPECT_EQ(b.U8(), 0);
    EXPECT_EQ(b.U8(), 0);
    EXPECT_EQ(b.I32(), 2);  // the question
    EXPECT_EQ(b.U32(), 1u); // one column
    // Answers 0 and 2 do not exist; 1 is right (its right actions are there), 3 wrong.
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_EQ(b.I32(), m == 1 ? 3 : m == 3 ? 4 : -1) << m; // label
        EXPECT_EQ(b.U8(), m == 1) << m;                        // correct
        EXPECT_EQ(b.I32(), m == 1 ? 5 : -1) << m;              // right text
        if (m == 1)
        {
            for (int size : {4, 2, 2, 2, 2})
                EXPECT_EQ(b.Action(size), Entries{});
            EXPECT_EQ(b.Action(2), Entries{0x0101}); // set level state: step 1
        }
        EXPECT_EQ(b.I32(), -1) << m;              // right next step
        EXPECT_EQ(b.I32(), m == 1 ? 2 : -1) << m; // right next level: END
        EXPECT_EQ(b.U16(), kNoSound) << m;
        EXPECT_EQ(b.I32(), -1) << m; // wrong text
        for (int size : {4, 2})
            EXPECT_EQ(b.Action(size), Entries{}) << m;
        EXPECT_EQ(b.Action(2), m == 3 ? Entries{0x0101} : Entries{}) << m; // wrong hide objects: the gem
        for (int size : {2, 2, 2})
            EXPECT_EQ(b.Action(size), Entries{}) << m;
        EXPECT_EQ(b.I32(), m == 3 ? 0 : -1) << m; // wrong next step
        EXPECT_EQ(b.I32(), -1) << m;
        EXPECT_EQ(b.U16(), kNoSound) << m;
    }
    for (uint16_t sound : {kNoSound, uint16_t(1), kNoSound, kNoSound}) // find sounds
        EXPECT_EQ(b.U16(), sound);
    for (int k = 0; k < 4; ++k) // list-complete sounds
        EXPECT_EQ(b.U16(), kNoSound);

    // Step 1's part: door mode first, no question, two columns.
    EXPECT_EQ(b.U32(), 10u);
    EXPECT_EQ(b.U32(), 0u);
    EXPECT_EQ(b.U32(), 6u);
    const size_t listBytes = 4 * 46, objectBytes = 4 + 4 + (4 * 3 + 4) + (4 * 4 + 2 * 4);
    for (size_t i = 0; i < 1 + 16 + 6 + 1 + listBytes + objectBytes + 4; ++i)
        b.U8();
    EXPECT_EQ(b.I32(), -1);
    EXPECT_EQ(b.U32(), 2u);
    for (size_t i = 0; i < 4 * (4 + 1 + 4 + 10 + 4 + 6 + 10) + 16; ++i)
        b.U8();

    // Once for the level: the picture sizes in the toolbar's box, the shake, the masks.
    for (const auto& [w, h] :
         {std::pair{32.0f, 64.0f}, std::pair{64.0f, 16.0f}, std::pair{64.0f, 64.0f}, std::pair{64.0f, 64.0f}})
    {
        EXPECT_EQ(b.F32(), w);
        EXPECT_EQ(b.F32(), h);
    }
    EXPECT_EQ(b.U8(), 1); // shake
    EXPECT_EQ(b.U8(), 0); // not done
    EXPECT_EQ(b.U8(), 1); // one mask of two words
    EXPECT_EQ(b.U32(), 2u);
    EXPECT_EQ(b.U32(), 1u);
    EXPECT_EQ(b.U32(), 0x80000000u);
    EXPECT_TRUE(b.AtEnd());
}

TEST(LevelFiles, OccluderMaskBitsRunFromTheBottomRowAsTheClickTestReadsThem)
{
    // 8 x 5 texels: bit (H - 1 - row) x W + column, 40 bits in two words.
    CPicture picture;
    ASSERT_TRUE(picture.Create(8, 5));
    cairo_t* cr = cairo_create(picture.Surface());
    const struct
    {
        int x, y;
        double alpha;
    } texels[] = {{0, 0, 1.0}, {7, 4, 1.0}, {3, 2, 0.6}, {5, 1, 0.4}};
    for (const auto& t : texels)
    {
        cairo_set_source_rgba(cr, 1, 0, 0, t.alpha);
        cairo_rectangle(cr, t.x, t.y, 1, 1);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    const std::vector<uint32_t> mask = OccluderMask(picture);
    ASSERT_EQ(mask.size(), 2u);
    // The top-left texel is bit 32 (row 4 from the bottom), the bottom-right bit 7, the 60% one at (3, 2)
    // bit 2 x 8 + 3; the 40% one is clear.
    EXPECT_EQ(mask[0], (1u << 7) | (1u << 19));
    EXPECT_EQ(mask[1], 1u);

    // The click test's reading: u, v across the picture, v 0 its top row.
    auto opaque = [&](float u, float v) {
        const uint32_t b = (5 - 1 - uint32_t(5 * v)) * 8 + uint32_t(8 * u);
        return (mask[b / 32] >> (b % 32)) & 1;
    };
    EXPECT_TRUE(opaque(0.01f, 0.01f));
    EXPECT_TRUE(opaque(0.99f, 0.99f));
    EXPECT_FALSE(opaque(0.99f, 0.01f));
    EXPECT_FALSE(opaque(0.7f, 0.3f));
}

TEST(LevelFiles, ToolbarPicturesFitItsBoxKeepingTheirShape)
{
    const struct
    {
        float w, h, expectW, expectH;
    } cases[] = {{128, 64, 64, 32}, {32, 32, 64, 64}, {16, 256, 4, 64}};
    for (const auto& c : cases)
    {
        SObjectDesc o;
        o.m_fWidth = c.w;
        o.m_fHeight = c.h;
        float w = 0, h = 0;
        SilhouetteSize(o, w, h);
        EXPECT_EQ(w, c.expectW) << c.w << " x " << c.h;
        EXPECT_EQ(h, c.expectH) << c.w << " x " << c.h;
    }
}

// Each edit of kLevel is refused with its section and key named.
TEST(LevelFiles, WhatTheGameCouldNotPlayIsRefusedWithItsKey)
{
    const struct
    {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"INTRO_TEXT = QUESTION", "INTRO_TEXT = QUESTON", "[STEP_0] INTRO_TEXT: \"QUESTON\" names no string"},
        {"INTRO_SOUND = FIND", "INTRO_SOUND = BANG", "[STEP_0] INTRO_SOUND: \"BANG\" is no sound"},
        {"ENTER_HIDE_OBJECTS = star gem", "ENTER_HIDE_OBJECTS = star gen",
         "[STEP_0] ENTER_HIDE_OBJECTS: \"gen\" names no object"},
        {"RESET_SET_LEVEL_STATE = 1", "RESET_SET_LEVEL_STATE = 2",
         "[STEP_0] RESET_SET_LEVEL_STATE: \"2\" is not a step of the level (0 to 1)"},
        {"NEXT_LIST = QUIZ", "NEXT_LIST = LATER", "[STEP_0_HIDDEN] NEXT_LIST: \"LATER\" is not EXTRA"},
        {"NEXT_LEVEL = 0", "NEXT_LEVEL = 2", "[STEP_0_EXTRA] NEXT_LEVEL: \"2\" is not NONE, END or a level"},
        {"DOOR_0_TARGET = END", "DOOR_0_TARGET = NONE", "[LEVEL] DOOR_0_TARGET: \"NONE\" is not END or a level"},
        {"DOOR_0_OBJECT = door", "DOOR_0_OBJECT = gem", "[LEVEL] DOOR_0_OBJECT: \"gem\" is not a door (KIND 6)"},
        {"DOOR_SOUNDS = CLICK", "DOOR_SOUNDS = CLICK FIND", "[STEP_0] DOOR_SOUNDS: needs one sound per door"},
        {"INITIAL_STEP = 1", "INITIAL_STEP = 2", "[LEVEL] INITIAL_STEP: is not a step of the level"},
        {"QUIZ_QUESTION = QUESTION\n", "", "[STEP_0] QUIZ_QUESTION: missing: the step plays the quiz"},
        {"QUIZ_LAYOUT = 2\n", "QUIZ_LAYOUT = 2\nEND_TEXT = YES\n", "[STEP_1] END_TEXT: not a key of this section"},
        {"RIGHT_NEXT_LEVEL = END", "WRONG_NEXT_LEVEL = END",
         "[STEP_0_ANSWER_1] WRONG_NEXT_LEVEL: a correct answer takes only RIGHT_ keys"},
        {"LABEL = NO", "LABEL = NONE", "[STEP_0_ANSWER_3] LABEL: an answer needs its text"},
        {"FIRST_LIST = DOORS", "FIRST_LIST = SAME", "[STEP_1] FIRST_LIST: \"SAME\" is not EXTRA"},
        {"FIRST_LIST = DOORS\n", "", "[STEP_1] FIRST_LIST: missing"},
        {"[SCENE]", "[STEP_2]\nFIRST_LIST = HIDDEN\n\n[SCENE]", "[STEP_2]: not a section of this file"},
        {"DEPENDANTS = veil door", "DEPENDANTS = gem", "[OBJECT_1] DEPENDANTS: an object cannot name itself"},
        {"COLLISION = BOX", "COLLISION = BOX\nMASK_INDEX = 3", "[OBJECT_2] MASK_INDEX: datakit numbers"},
        {"OBJECTS = 4", "OBJECTS = 4\nVALUE = 2", "[SCENE] VALUE: a level's scene value is its step count"},
        {"AMBIENT_1_MAX_DELAY = 4.5", "AMBIENT_1_MAX_DELAY = 1.5",
         "[STEP_0] AMBIENT_1_MAX_DELAY: must not be below the minimum"},
        {"START_REPEAT = 1", "START_REPEAT = 2", "[STEP_0_HIDDEN] START_REPEAT: 2 is outside 0 to 1"},
        {"FIRST_LIST = DOORS", "FIRST_LIST = DOORS\nENTER_SHOW_TOOLTIPS = 0",
         "[STEP_1] ENTER_SHOW_TOOLTIPS: \"0\" is not a close-up of the game (it has 0)"},
    };
    for (const auto& c : cases)
    {
        std::string text = kLevel;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, strlen(c.from), c.to);
        SSceneDesc scene;
        SLevelDesc level;
        std::vector<std::string> errors;
        EXPECT_FALSE(ReadLevel(text, scene, level, errors)) << c.to;
        ASSERT_EQ(errors.size(), 1u) << c.to << (errors.empty() ? "" : ": " + errors[0] + " / " + errors.back());
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << c.to << " gives " << errors[0];
    }
}

TEST(LevelFilesRun, APictureOfALevelThatIsNoPowerOfTwoIsRefused)
{
    CSampleCopy copy;
    copy.Edit("levels/level_0.params", "WIDTH = 64\nHEIGHT = 128\nSHAPE = ELLIPSE\nCOLOR = FFF0C030",
              "WIDTH = 90\nHEIGHT = 120\nSHAPE = ELLIPSE\nCOLOR = FFF0C030");
    CDataKit kit(copy.Sample(), copy.Data());
    EXPECT_FALSE(kit.Run());
    ASSERT_EQ(kit.Errors().size(), 2u);
    EXPECT_EQ(kit.Errors()[0], "levels/level_0.params: [OBJECT_3] WIDTH: 90 is not a power of two (the game takes "
                               "only power-of-two pictures)");
    EXPECT_EQ(kit.Errors()[1], "levels/level_0.params: [OBJECT_3] HEIGHT: 120 is not a power of two (the game "
                               "takes only power-of-two pictures)");
    EXPECT_FALSE(std::filesystem::exists(kit.PackerPath()));
}

// The sample built once, its levels read back by the game's hidden-object level.
class SampleLevelsTest : public ::testing::Test, protected CSampleCopy
{
  protected:
    void SetUp() override
    {
        InitSharedInfos(m_Infos);
        m_Infos.m_pGameState = &m_State;
        CDataKit kit(Sample(), Data());
        ASSERT_TRUE(kit.Run()) << (kit.Errors().empty() ? "" : kit.Errors()[0]);
        ASSERT_EQ(PackerOpen(&m_Infos.m_MainPacker, Utf8ToUtf16(kit.PackerPath()).c_str()), eOK);
    }
    void TearDown() override
    {
        PackerClose(&m_Infos.m_MainPacker);
    }
    // Level n as the world reads it: the header checked, then ReadRaw to the last byte.
    void Read(uint32_t n, CLevel& level)
    {
        ASSERT_EQ(PackerFindEntry(Utf8ToUtf16(LevelRawName(n)).c_str(), &m_Infos.m_MainPacker), eOK);
        CPackerStream stream(STREAM_READ, &m_Infos.m_MainPacker);
        ASSERT_EQ(stream.Open(), eOK);
        ASSERT_EQ(CheckRawFileHeader(stream, kRawFileVersion, "Grimholt"), RAW_HEADER_OK);
        ASSERT_EQ(level.ReadRaw(&stream), eOK) << "level " << n;
        EXPECT_EQ(stream.Remaining(), 0u) << "level " << n;
    }
    // The entries of an action of 16-bit entries.
    static std::vector<uint32_t> Entries(CAction* action)
    {
        const auto* a = static_cast<TAction<uint16_t>*>(action);
        return a ? std::vector<uint32_t>(a->m_pEntries, a->m_pEntries + a->m_nCount) : std::vector<uint32_t>{};
    }

    SSharedInfos m_Infos;
    SGameState m_State{};
};

TEST_F(SampleLevelsTest, TheMeadowFindsFiveThingsThenTheNightsTwoAndLeadsToTheCellar)
{
    CLevelHiddenObjects level(&m_Infos, 0);
    ASSERT_NO_FATAL_FAILURE(Read(0, level));
    ASSERT_EQ(level.ParamCount(), 1u);
    SHiddenObjectsParam& p = *level.HoParam(0);
    EXPECT_EQ(p.m_Intro.m_nText, TextNumber("INTRO"));
    EXPECT_STREQ(p.m_szPicture, "levels/level_0/meadow.png");
    EXPECT_EQ(p.m_dwFirstListKind, 1u);
    EXPECT_EQ(p.m_dwRevealLimit, 5u);
    const SHiddenObjectsList& hidden = p.m_Lists[1];
    const SHiddenObjectsList& extra = p.m_Lists[0];
    EXPECT_EQ(hidden.m_nNextListKind, 0);
    EXPECT_EQ(hidden.m_nNextLevel, -1);
    EXPECT_EQ(extra.m_nNextLevel, 1);
    EXPECT_EQ(extra.m_Start.m_nText, TextNumber("MOON_RISES"));
    EXPECT_EQ(extra.m_End.m_nText, TextNumber("LEVEL_DONE"));
    EXPECT_EQ(p.m_wFindSounds[0], SoundNumber("FIND"));
    EXPECT_EQ(p.m_wFindSounds[1], SoundNumber("FIND"));
    EXPECT_EQ(p.m_wCompleteSounds[1], SoundNumber("MATCH"));
    EXPECT_EQ(p.m_wCompleteSounds[0], SoundNumber("LEVEL_DONE"));

    // The lantern takes its light along; the light is never listed. The book and the crystal both count
    // for the moon.
    const uint32_t moon = 1, light = 2, lantern = 3, book = 4, crystal = 5, bush = 7;
    EXPECT_EQ(p.m_Linked[lantern].m_Entries, std::vector<uint32_t>{light});
    EXPECT_EQ(p.m_Linked[light].m_bNotListed, 1);
    EXPECT_EQ(p.m_NoBurst[light], 1);
    EXPECT_EQ(p.m_Dependants[book].m_Entries, std::vector<uint32_t>{moon});
    EXPECT_EQ(p.m_Dependants[crystal].m_Entries, std::vector<uint32_t>{moon});
    EXPECT_EQ(p.m_DependencyCounters[moon], 2);
    EXPECT_EQ(level.m_pObjects[moon].m_dwFlags, uint32_t(SCENE_OBJECT_ACTIVE)); // risen by the finds

    // The bush's mask: opaque at its middle, clear beside its leaves over the apple's centre (u, v across
    // its 128 x 64 picture as the click test takes them).
    ASSERT_EQ(level.m_Masks.size(), 1u);
    EXPECT_EQ(level.m_pObjects[bush].m_nMaskIndex, 0);
    const std::vector<uint32_t>& mask = level.m_Masks[0];
    ASSERT_EQ(mask.size(), 128u * 64 / 32);
    auto opaque = [&](float x, float y) {
        const float u = (x - 680) / 128, v = (y - 544) / 64;
        const uint32_t b = (64 - 1 - uint32_t(64 * v)) * 128 + uint32_t(128 * u);
        return (mask[b / 32] >> (b % 32)) & 1;
    };
    EXPECT_TRUE(opaque(744, 576));
    EXPECT_FALSE(opaque(792, 552)); // the apple's centre
    EXPECT_FALSE(opaque(681, 545)); // the box's corner

    // The toolbar draws the lantern at 32 x 64.
    ASSERT_EQ(level.m_PictureSizes.size(), level.m_dwObjectCount);
    EXPECT_EQ(level.m_PictureSizes[lantern].m_fWidth, 32.0f);
    EXPECT_EQ(level.m_PictureSizes[lantern].m_fHeight, 64.0f);
    level.Free();
}

TEST_F(SampleLevelsTest, TheCellarAsksFourThingsThenItsQuizThenTreasuresAndGemsBeforeItsDoorLeadsOn)
{
    CLevelHiddenObjects level(&m_Infos, 1);
    ASSERT_NO_FATAL_FAILURE(Read(1, level));
    ASSERT_EQ(level.ParamCount(), 3u);
    // The one door leads on to the chest of gems, level 2.
    const uint32_t door = 2, candle = 3, key = 4, bottle = 5, clock = 6;
    ASSERT_EQ(level.m_Doors.size(), 1u);
    EXPECT_EQ(level.m_Doors[0].m_dwObject, door);
    EXPECT_EQ(level.m_Doors[0].m_dwTarget, 2u);

    SHiddenObjectsParam& find = *level.HoParam(0);
    EXPECT_EQ(find.m_dwFirstListKind, 1u);
    EXPECT_EQ(find.m_Lists[1].m_nNextParam, 1);
    EXPECT_EQ(Entries(find.m_pResetActions[LEVEL_RESET_DISABLE_ITEMS]),
              (std::vector<uint32_t>{0x100 | candle, 0x100 | key, 0x100 | bottle, 0x100 | clock}));

    SHiddenObjectsParam& quiz = *level.HoParam(1);
    EXPECT_EQ(quiz.m_dwFirstListKind, kListKindQuiz);
    EXPECT_EQ(quiz.m_nQuizQuestion, TextNumber("QUIZ_QUESTION"));
    EXPECT_EQ(quiz.m_dwQuizLayout, 1u);
    const SQuizAnswer& right = quiz.m_Answers[0];
    EXPECT_EQ(right.m_nLabel, TextNumber("CANDLE"));
    EXPECT_EQ(right.m_bCorrect, 1);
    EXPECT_EQ(right.m_Right.m_nText, TextNumber("QUIZ_RIGHT"));
    EXPECT_EQ(right.m_Right.m_nNextParam, 2);
    EXPECT_EQ(right.m_Right.m_wSound, SoundNumber("SOLVED"));
    EXPECT_EQ(Entries(right.m_Right.m_pActions[QUIZ_ACTION_SHOW_OBJECTS]), std::vector<uint32_t>{0x100 | candle});
    for (uint32_t m : {1u, 2u})
    {
        const SQuizAnswer& wrong = quiz.m_Answers[m];
        EXPECT_EQ(wrong.m_nLabel, TextNumber(m == 1 ? "KEY" : "BOTTLE"));
        EXPECT_EQ(wrong.m_bCorrect, 0);
        EXPECT_EQ(wrong.m_Wrong.m_nText, TextNumber("QUIZ_WRONG"));
        EXPECT_EQ(wrong.m_Wrong.m_nNextParam, 1); // asked again
    }
    EXPECT_EQ(quiz.m_Answers[3].m_nLabel, -1);

    // The two treasures, then the gems for the jewel box (close-up 0) and the iron key for the chest
    // (close-up 1), which show with the step; the chest goes once the gems are found.
    SHiddenObjectsParam& treasures = *level.HoParam(2);
    EXPECT_EQ(treasures.m_dwFirstListKind, 0u);
    EXPECT_EQ(treasures.m_Lists[0].m_nNextListKind, 2);
    EXPECT_EQ(treasures.m_Lists[2].m_nNextListKind, int32_t(kListKindDoors));
    EXPECT_EQ(treasures.m_Lists[2].m_Start.m_nText, TextNumber("CELLAR_GEMS"));
    const uint32_t ruby = 10, ironKey = 13;
    EXPECT_EQ(Entries(treasures.m_pEnterActions[LEVEL_ENTER_SHOW_OBJECTS]),
              (std::vector<uint32_t>{0x100 | ruby, 0x100 | 11, 0x100 | 12, 0x100 | ironKey}));
    const auto* shown = static_cast<TAction<uint8_t>*>(treasures.m_pEnterActions[LEVEL_ENTER_SHOW_TOOLTIPS]);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(shown->m_pEntries, shown->m_pEntries + shown->m_nCount),
              (std::vector<uint8_t>{0, 1}));
    const auto* hidden = static_cast<TAction<uint8_t>*>(treasures.m_Lists[2].m_pHideTooltips);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(hidden->m_pEntries, hidden->m_pEntries + hidden->m_nCount), std::vector<uint8_t>{1});
    EXPECT_EQ(level.m_pObjects[ruby].m_dwKind, 2u);
    EXPECT_EQ(level.m_pObjects[ruby].m_dwKey, uint32_t(TextNumber("RUBY")));
    EXPECT_EQ(level.m_pObjects[ironKey].m_dwKey, uint32_t(TextNumber("IRON_KEY")));
    EXPECT_EQ(level.m_pObjects[ironKey].m_wCloseUpLink, 2);
    ASSERT_NE(treasures.m_pDoorSounds, nullptr);
    EXPECT_EQ(treasures.m_pDoorSounds[0], SoundNumber("DOOR"));
    EXPECT_EQ(treasures.m_Marker[8], 1); // the coin
    level.Free();
}
TEST_F(SampleLevelsTest, TheGalleryLeadsDownIntoTheCryptWhichIsSearchedByTheFlashlightAndLeadsUpToTheTower)
{
    // The gallery's second round no longer ends the game: it leads on to level 6.
    CLevelShoot gallery(&m_Infos, 5);
    ASSERT_NO_FATAL_FAILURE(Read(5, gallery));
    ASSERT_EQ(gallery.ParamCount(), 2u);
    EXPECT_EQ(gallery.GameStep(1)->m_nNextLevel, 6);
    gallery.Free();

    CLevelHiddenObjects crypt(&m_Infos, 6);
    ASSERT_NO_FATAL_FAILURE(Read(6, crypt));
    ASSERT_EQ(crypt.ParamCount(), 2u);
    EXPECT_TRUE(crypt.m_Doors.empty());
    const uint32_t goblet = 3, skull = 4, scroll = 5, dagger = 6, bell = 7, feather = 8;
    SHiddenObjectsParam& find = *crypt.HoParam(0);
    SHiddenObjectsParam& rustle = *crypt.HoParam(1);
    EXPECT_EQ(find.m_Intro.m_nText, TextNumber("CRYPT_INTRO"));
    EXPECT_STREQ(find.m_szPicture, "levels/level_6/crypt_wall.png");
    EXPECT_EQ(find.m_dwFirstListKind, 1u);
    EXPECT_EQ(find.m_Lists[1].m_nNextParam, 1);
    EXPECT_EQ(rustle.m_dwFirstListKind, 0u);
    EXPECT_EQ(rustle.m_Lists[0].m_nNextLevel, 7);
    EXPECT_EQ(rustle.m_Lists[0].m_Start.m_nText, TextNumber("CRYPT_RUSTLE"));
    EXPECT_EQ(rustle.m_Lists[0].m_End.m_nText, TextNumber("CRYPT_STAIRS"));
    // Dark: both lists are played under the flashlight; the level's own seconds are those of the normal
    // description (the timed mode's come from the external parameters).
    EXPECT_EQ(find.m_Lists[1].m_bFlashlight, 1);
    EXPECT_EQ(rustle.m_Lists[0].m_bFlashlight, 1);
    EXPECT_EQ(find.m_Lists[1].m_dwExtraSeconds, 40u);
    // Entries name the level (high byte) and its object.
    EXPECT_EQ(Entries(find.m_pResetActions[LEVEL_RESET_DISABLE_ITEMS]),
              (std::vector<uint32_t>{0x600 | goblet, 0x600 | skull, 0x600 | scroll, 0x600 | dagger}));
    // Water drips in both steps, now and then (4 to 9 seconds, held as ticks), and plays on.
    for (SHiddenObjectsParam* p : {&find, &rustle})
    {
        EXPECT_EQ(p->m_Ambient[0].m_wSound, SoundNumber("DRIP"));
        EXPECT_EQ(p->m_Ambient[0].m_fMinDelay, 4.0f * 30);
        EXPECT_EQ(p->m_Ambient[0].m_fMaxDelay, 9.0f * 30);
        EXPECT_EQ(p->m_Ambient[0].m_bOnce, 0);
        EXPECT_EQ(p->m_Ambient[1].m_wSound, kNoSound);
    }
    // The things to find, with their names and fill colours drawn into the level's pictures.
    const std::pair<uint32_t, const char*> named[] = {{goblet, "GOBLET"}, {skull, "SKULL"}, {scroll, "SCROLL"},
                                                      {dagger, "DAGGER"}, {bell, "BELL"},   {feather, "FEATHER"}};
    for (const auto& [object, name] : named)
    {
        EXPECT_EQ(crypt.m_pObjects[object].m_dwKey, uint32_t(TextNumber(name))) << name;
        EXPECT_EQ(crypt.m_pObjects[object].m_dwKind, object < bell ? 1u : 0u) << name;
        EXPECT_EQ(crypt.m_pObjects[object].m_dwFlags, uint32_t(SCENE_OBJECT_VISIBLE | SCENE_OBJECT_ACTIVE)) << name;
    }
    EXPECT_TRUE(crypt.m_Masks.empty()) << "nothing hides behind the tomb";
    crypt.Free();
}

TEST_F(SampleLevelsTest, TheTowerShakesAsksFourThingsThenTheCrownAndTheOwlAtSunriseAndEndsTheGame)
{
    CLevelHiddenObjects tower(&m_Infos, 7);
    ASSERT_NO_FATAL_FAILURE(Read(7, tower));
    ASSERT_EQ(tower.ParamCount(), 2u);
    EXPECT_EQ(tower.m_bShake, 1);
    const uint32_t hourglass = 3, globe = 4, potion = 5, map = 6, crown = 7, owl = 8;
    SHiddenObjectsParam& find = *tower.HoParam(0);
    SHiddenObjectsParam& sunrise = *tower.HoParam(1);
    EXPECT_EQ(find.m_Intro.m_nText, TextNumber("TOWER_INTRO"));
    EXPECT_EQ(find.m_dwFirstListKind, 1u);
    EXPECT_EQ(find.m_Lists[1].m_nNextParam, 1);
    EXPECT_EQ(find.m_Lists[1].m_bFlashlight, 0);
    EXPECT_EQ(Entries(find.m_pResetActions[LEVEL_RESET_DISABLE_ITEMS]),
              (std::vector<uint32_t>{0x700 | hourglass, 0x700 | globe, 0x700 | potion, 0x700 | map}));
    // The last list ends the game: its next level is the level count.
    EXPECT_EQ(sunrise.m_dwFirstListKind, 0u);
    EXPECT_EQ(sunrise.m_Lists[0].m_nNextLevel, 8);
    EXPECT_EQ(sunrise.m_Lists[0].m_Start.m_nText, TextNumber("TOWER_SUNRISE"));
    EXPECT_EQ(sunrise.m_wCompleteSounds[0], SoundNumber("LEVEL_DONE"));
    // The crown and the owl wait, hidden, for the sun.
    EXPECT_EQ(Entries(sunrise.m_pEnterActions[LEVEL_ENTER_SHOW_OBJECTS]),
              (std::vector<uint32_t>{0x700 | crown, 0x700 | owl}));
    for (uint32_t object : {crown, owl})
        EXPECT_EQ(tower.m_pObjects[object].m_dwFlags, uint32_t(SCENE_OBJECT_ACTIVE)) << object;
    EXPECT_EQ(tower.m_pObjects[map].m_dwKey, uint32_t(TextNumber("MAP")));
    EXPECT_EQ(tower.m_pObjects[owl].m_dwKey, uint32_t(TextNumber("OWL")));
    tower.Free();
}
} // namespace
