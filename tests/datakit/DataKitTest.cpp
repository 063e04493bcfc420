// datakit: the description reader, the raw file and scene body, the pictures, the models, and whole runs.
#include "tools/datakit/DataKit.h"
#include "tests/datakit/SampleCopy.h"
#include "tools/datakit/SampleScene.h"
#include "tools/datakit/SceneFiles.h"
#include "tools/datakit/ScenePictures.h"

#include "base/Text.h"
#include "engine/3d/3DObjectRaw.h"
#include "engine/3d/Scene.h"
#include "engine/core/GameState.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/Packer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
const char* const kScene = R"([SCENE]
WIDTH = 640
HEIGHT = 480
VALUE = 3
OBJECTS = 2
ORDER = 1 0

[OBJECT_0]
NAME = sky
KIND = 7
FLAGS = VISIBLE
X = 0
Y = 0
WIDTH = 640
HEIGHT = 480
SHAPE = LANDSCAPE
SKY_TOP = FF000080
SKY_BOTTOM = FF8080FF
GROUND = FF008000
HORIZON = 0.5

[OBJECT_1]
NAME = gem
KIND = 1
KEY = 42
CLASS = 5
FLAGS = VISIBLE  ACTIVE WAITING
PARALLAX_X = 0.5
X = 100
Y = 200
WIDTH = 40
HEIGHT = 60
SHAPE = POLYGON
POINTS = 0.5 0 1 0.5 0.5 1 0 0.5
COLOR = FF20C040
OUTLINE_COLOR = FF000000
OUTLINE_WIDTH = 2
TARGET_Z = 9
)";

// Reads kScene with its first from replaced by to; false when it does not read, with the errors.
bool ReadEdited(const char* from, const char* to, std::vector<std::string>& errors)
{
    std::string text = kScene;
    const size_t at = text.find(from);
    // An EXPECT is used because gtest's ASSERT macros need a function that returns void. When from
    // is not found, the text stays good and reads without error, so a caller that expects false
    // fails as well.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, strlen(from), to);
    SSceneDesc scene;
    // The scene is thrown away, as callers want only the result and the errors. The name passed
    // here is the prefix that the error messages are checked for.
    return ReadSceneDesc(text, "level.params", scene, errors);
}

// Reads kScene unchanged for the tests that need a valid scene. Each error becomes a failure of
// its own, so the log shows all of them, but the scene is returned even then and the calling test
// goes on.
SSceneDesc ReadGood()
{
    SSceneDesc scene;
    std::vector<std::string> errors;
    EXPECT_TRUE(ReadSceneDesc(kScene, "test", scene, errors));
    for (const std::string& e : errors)
        ADD_FAILURE() << e;
    return scene;
}

TEST(SampleScene, ReadsTheSceneWithItsDefaults)
{
    const SSceneDesc scene = ReadGood();
    EXPECT_EQ(scene.m_fWidth, 640.0f);
    EXPECT_EQ(scene.m_dwValue, 3u);
    ASSERT_EQ(scene.m_Objects.size(), 2u);
    // Numbers are object indices: object 1, the gem, comes before object 0, the sky.
    EXPECT_EQ(scene.m_Order, (std::vector<uint16_t>{1, 0}));
    const SObjectDesc& sky = scene.m_Objects[0];
    EXPECT_EQ(sky.m_Shape, EShape::Landscape);
    EXPECT_FALSE(sky.m_bCollision); // a landscape is not clickable unless told
    EXPECT_EQ(sky.m_dwSkyTop, 0xFF000080u);
    const SObjectDesc& gem = scene.m_Objects[1];
    EXPECT_EQ(gem.m_Name, "gem");
    EXPECT_TRUE(gem.m_bCollision);
    EXPECT_EQ(gem.m_Record.m_dwKind, 1u);
    EXPECT_EQ(gem.m_Record.m_dwKey, 42u);
    EXPECT_EQ(gem.m_Record.m_nClass, 5);
    EXPECT_EQ(gem.m_Record.m_dwFlags, uint32_t(SCENE_OBJECT_VISIBLE | SCENE_OBJECT_ACTIVE | SCENE_OBJECT_WAITING));
    EXPECT_EQ(gem.m_Record.m_fParallaxX, 0.5f);
    // X 100 plus half of WIDTH 40 gives 120, and Y 200 plus half of HEIGHT 60 gives 230.
    EXPECT_EQ(gem.m_Record.m_vCentre[0], 120.0f); // the middle of the box
    EXPECT_EQ(gem.m_Record.m_vCentre[1], 230.0f);
    EXPECT_EQ(gem.m_Record.m_vTarget[0], 120.0f); // the centre, but for the z given
    EXPECT_EQ(gem.m_Record.m_vTarget[2], 9.0f);
    // With no RADIUS in the text, the default comes from the box: 30 is half of the 60 high side,
    // not half of the 40 wide one.
    EXPECT_EQ(gem.m_Record.m_fRadius, 30.0f);
    // The eight numbers of POINTS pair up into four corners.
    EXPECT_EQ(gem.m_Corners.size(), 4u);
    EXPECT_EQ(gem.m_dwOutlineColor, 0xFF000000u);
    EXPECT_EQ(gem.m_fOutlineWidth, 2.0f);
}

TEST(SampleScene, EveryBadValueIsReportedWithItsKey)
{
    // Each row makes one edit and gives the start or the whole of the message it must cause. An
    // empty replacement deletes the key. The points 0 0, 1 0, 0.2 0.2, 0 1 are concave: the turn
    // at the second corner has cross product 0.2, the one at the third -0.6, and a convex polygon
    // keeps one sign. The row with "; three" shows that a comment cannot follow a value on its
    // line.
    const struct
    {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"NAME = gem", "NAME = Gem", "[OBJECT_1] NAME"},
        {"NAME = gem", "NAME = sky", "[OBJECT_1] NAME: \"sky\" is used by another object"},
        {"KIND = 1\n", "KIND = one\n", "[OBJECT_1] KIND: \"one\" is not a whole number"},
        {"KIND = 1\n", "", "[OBJECT_1] KIND: missing"},
        {"COLOR = FF20C040", "COLOR = 20C040", "[OBJECT_1] COLOR"},
        {"ACTIVE WAITING", "ACTIVE SLEEPING", "[OBJECT_1] FLAGS: \"SLEEPING\" is not a known value"},
        {"POINTS = 0.5 0 1 0.5 0.5 1 0 0.5", "POINTS = 0 0 1 0 0.2 0.2 0 1",
         "[OBJECT_1] POINTS: the polygon must be convex"},
        {"POINTS = 0.5 0 1 0.5 0.5 1 0 0.5", "POINTS = 0 0 1 0", "[OBJECT_1] POINTS: needs at least three"},
        {"POINTS = 0.5 0 1 0.5 0.5 1 0 0.5", "POINTS = 0 0 2 0 0 1",
         "[OBJECT_1] POINTS: corners are fractions of the box"},
        {"ORDER = 1 0", "ORDER = 1", "[SCENE] ORDER: needs one object number per object"},
        {"ORDER = 1 0", "ORDER = 2 0", "[SCENE] ORDER: 2 is outside 0 to 1"},
        {"OBJECTS = 2", "OBJECTS = 0", "[SCENE] OBJECTS: 0 is outside 1 to 65535"},
        {"WIDTH = 40", "WIDTH = 0.5", "[OBJECT_1] WIDTH: must be 1 to 4096"},
        {"WIDTH = 640", "WIDTH = -640", "[SCENE] WIDTH: must be above 0 and at most 4096"},
        {"HEIGHT = 480\nVALUE", "HEIGHT = 0\nVALUE", "[SCENE] HEIGHT: must be above 0 and at most 4096"},
        {"TARGET_Z = 9", "RADIUS = -1", "[OBJECT_1] RADIUS: must be above 0 and at most 4096"},
        {"OBJECTS = 2", "OBJECTS = 70000", "[SCENE] OBJECTS: 70000 is outside 1 to 65535"},
        {"HORIZON = 0.5", "HORIZON = 1,5", "[OBJECT_0] HORIZON: \"1,5\" is not a number"},
        {"SHAPE = POLYGON", "SHAPE = STAR", "[OBJECT_1] SHAPE"},
        {"VALUE = 3", "VALUE = 3 ; three", "[SCENE] VALUE"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> errors;
        EXPECT_FALSE(ReadEdited(c.from, c.to, errors)) << c.to;
        // Must stay an ASSERT, since the next check reads errors[0]. It ends the whole test, so
        // the rows after it are not tried.
        ASSERT_FALSE(errors.empty()) << c.to;
        // Only the first error is compared, so an edit may cause further ones, but the expected
        // one has to come first.
        EXPECT_NE(errors[0].find(std::string("level.params: ") + c.message), std::string::npos)
            << c.to << " gives " << errors[0];
    }
}

TEST(SampleScene, KeysAndSectionsNoReaderKnowsAreErrors)
{
    // Here a row lists every error its edit causes, since one misspelling can be reported twice:
    // as the missing key and as the unknown one.
    const struct
    {
        const char* from;
        const char* to;
        std::vector<std::string> messages;
    } cases[] = {
        // A misspelt required key is missing and unknown; a misspelt optional one would pass unseen.
        {"KIND = 1\n", "KNID = 1\n", {"[OBJECT_1] KIND: missing", "[OBJECT_1] KNID: not a key of this section"}},
        {"OUTLINE_WIDTH = 2", "OUTLINE_WDITH = 2", {"[OBJECT_1] OUTLINE_WDITH: not a key of this section"}},
        {"TARGET_Z = 9\n", "TARGET_Z = 9\n[OBJECT_2]\nNAME = more\n", {"[OBJECT_2]: not a section of this file"}},
        {"TARGET_Z = 9\n",
         "TARGET_Z = 9\n[OBJECT_0]\nNAME = again\n",
         {"[OBJECT_0]: given again on line 39 (the engine reads only the one on line 8)"}},
        {"VALUE = 3", "VALUE 3", {"level.params:4: neither a [SECTION], a KEY = value nor a comment"}},
        {"[SCENE]\n", "WIDTH = 1\n[SCENE]\n", {"level.params:1: WIDTH stands outside any section"}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> errors;
        EXPECT_FALSE(ReadEdited(c.from, c.to, errors)) << c.to;
        // The errors are joined so that a message is found whatever its position. The newline
        // after each keeps a match from running across two errors.
        std::string all;
        for (const std::string& e : errors)
            all += e + "\n";
        for (const std::string& m : c.messages)
            EXPECT_NE(all.find(m), std::string::npos) << c.to << " gives " << all;
        // The equal count rules out extra errors. The stray [OBJECT_2] also holds a NAME line, yet
        // the section is reported once and its key not at all.
        EXPECT_EQ(errors.size(), c.messages.size()) << all;
    }
}

TEST(SampleText, DeclaredPatternsStandForNumbersOrAnyText)
{
    // A # stands for one or more digits, so STRING_ and VOICE__PAN fail, while * also accepts
    // empty text. The pattern has to cover the whole name: LEVEL_0 does not match LEVEL_01.
    const struct
    {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"STRING_12", "STRING_#", true},
        {"STRING_", "STRING_#", false},
        {"STRING_1X", "STRING_#", false},
        {"VOICE_3_PAN", "VOICE_#_*", true},
        {"VOICE__PAN", "VOICE_#_*", false},
        {"ANY", "*", true},
        {"", "*", true},
        {"LEVEL_0", "LEVEL_0", true},
        {"LEVEL_01", "LEVEL_0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesNamePattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

TEST(SceneFiles, RawHeaderIsVersionLengthAndTheTerminatedName)
{
    // Two version bytes, then the length as four bytes, lowest first. The length counts the
    // terminator: eight letters and the zero make 9.
    const std::vector<uint8_t> expected = {0x03, 0x01, 9, 0, 0, 0, 'G', 'r', 'i', 'm', 'h', 'o', 'l', 't', 0};
    EXPECT_EQ(RawFileHeader("Grimholt"), expected);
}

TEST(SceneFiles, TheEnginesSceneReadsTheBodyBack)
{
    const SSceneDesc scene = ReadGood();
    const std::vector<uint8_t> body = SceneBodyBytes(scene);
    // 16 bytes of scene values, two records of 53 bytes and two order entries of 2 bytes make 126.
    ASSERT_EQ(body.size(), 16u + 2 * 53 + 2 * 2);
    // Record 1 starts at 16 + 53: class, kind, then the flags before the key.
    EXPECT_EQ(body[69], 5);
    EXPECT_EQ(ReadLE32(&body[70]), 1u);
    // The gem's three flags together give 7. The class takes byte 69, the kind 70 to 73, the flags
    // 74 to 77 and the key 78 to 81.
    EXPECT_EQ(ReadLE32(&body[74]), 7u);
    EXPECT_EQ(ReadLE32(&body[78]), 42u);

    SSharedInfos infos;
    InitSharedInfos(infos);
    // Declared before the scene, so it is destroyed after it and the pointer in infos stays valid
    // for as long as the scene lives.
    SGameState state{};
    infos.m_pGameState = &state;
    CScene read(&infos, 0);
    CMemoryStream stream(STREAM_READ, body.data(), uint32_t(body.size()));
    ASSERT_EQ(stream.Open(), eOK);
    ASSERT_EQ(read.ReadRaw(&stream), eOK);
    // Nothing may be left over: a writer and a reader that disagree on the size of a record would
    // show here even if the first fields matched.
    EXPECT_EQ(stream.Remaining(), 0u);
    EXPECT_EQ(read.m_fHeight, 480.0f);
    EXPECT_EQ(read.m_dwSceneValue, 3u);
    ASSERT_EQ(read.m_dwObjectCount, 2u);
    const SSceneObject& a = read.m_pObjects[1];
    const SSceneObject& b = scene.m_Objects[1].m_Record;
    EXPECT_EQ(a.m_dwFlags, b.m_dwFlags);
    EXPECT_EQ(a.m_dwKey, b.m_dwKey);
    EXPECT_EQ(a.m_vTarget[2], b.m_vTarget[2]);
    EXPECT_EQ(a.m_fParallaxX, b.m_fParallaxX);
    EXPECT_EQ(read.m_pOrder[0], 1);
}

TEST(ScenePictures, ShapesAreFilledInsideTheirOutlineAndTransparentOutside)
{
    const SSceneDesc scene = ReadGood();
    CPicture gem;
    std::string error;
    ASSERT_TRUE(DrawObjectPicture(scene.m_Objects[1], gem, error)) << error;
    EXPECT_EQ(gem.Width(), 40);
    EXPECT_EQ(gem.Height(), 60);
    // The middle of the 40 by 60 picture, well away from the outline, so the fill colour is exact.
    EXPECT_EQ(gem.Pixel(20, 30), 0xFF20C040u);
    // The upper left edge of the diamond runs from 20,0 to 0,30, which leaves this corner pixel
    // empty, with zero alpha and zero colour.
    EXPECT_EQ(gem.Pixel(1, 1), 0u);           // outside the diamond
    EXPECT_EQ(gem.Pixel(20, 1), 0xFF000000u); // on its outline, at the top corner

    CPicture sky;
    ASSERT_TRUE(DrawObjectPicture(scene.m_Objects[0], sky, error)) << error;
    // The mask drops the lowest byte, which is blue. Alpha, red and green still have to match
    // exactly.
    EXPECT_EQ(sky.Pixel(320, 0) & 0xFFFFFF00u, 0xFF000000u); // the sky's top colour, blue channel rounded
    // HORIZON 0.5 puts the horizon at half of the 480 rows, so row 470 is far down in the ground.
    EXPECT_EQ(sky.Pixel(10, 470), 0xFF008000u);              // the meadow
}

TEST(ScenePictures, PngKeepsEveryPixel)
{
    const SSceneDesc scene = ReadGood();
    CPicture gem, back;
    std::string error;
    ASSERT_TRUE(DrawObjectPicture(scene.m_Objects[1], gem, error));
    std::vector<uint8_t> png;
    ASSERT_TRUE(gem.EncodePng(png));
    // A PNG file starts with an eight byte signature whose second to fourth bytes spell PNG. The
    // size is asserted first because the next line indexes the data.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    ASSERT_TRUE(back.DecodePng(png));
    ASSERT_EQ(back.Width(), 40);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // Opaque and empty pixels survive exactly; the edges' partial alpha is rounded twice.
            if ((gem.Pixel(x, y) >> 24) == 255 || gem.Pixel(x, y) == 0)
            {
                // An ASSERT stops at the first wrong pixel, where an EXPECT could log up to 2400
                // failures.
                ASSERT_EQ(back.Pixel(x, y), gem.Pixel(x, y)) << x << "," << y;
            }
        }
}

TEST(SceneFiles, ModelsHaveOneGroupPerObjectThatDrawsItself)
{
    const SSceneDesc scene = ReadGood();
    SSharedInfos infos;
    InitSharedInfos(infos);
    C3DMath math;
    // The maths object is put into infos before the two models are constructed from it, and being
    // declared earlier it outlives them.
    infos.m_p3DMath = &math;
    C3DObjectRaw display(&infos), collision(&infos);
    // Level 4 is an arbitrary choice that shows up again in the texture name checked below.
    ASSERT_TRUE(BuildDisplayModel(scene, LevelTextureFolder(4), display));
    ASSERT_TRUE(BuildCollisionModel(scene, collision));

    const SObjectRawModel* d = display.GetModel();
    ASSERT_EQ(d->m_dwGroupCount, 2u);
    // Six vertices per object, two triangles of three, with no vertex shared between them.
    EXPECT_EQ(d->m_dwVertexCount, 12u);
    EXPECT_EQ(d->m_dwIndexType, uint32_t(INDEX_16));
    EXPECT_STREQ(d->m_pTextureNames[1], "levels/level_4/gem.png");
    EXPECT_STREQ(d->m_pGroupNames[1], "gem");
    EXPECT_EQ(d->m_pKindFlags[1], 1u);
    EXPECT_EQ(d->m_pTextureFlags[1], 82u);
    const SPrimitiveGroup& g = d->m_pGroups[1];
    EXPECT_EQ(g.m_nDrawId, 1);
    // Object 0 takes vertices 0 to 5 and indices 0 to 5, so the gem's share of both buffers starts
    // at 6.
    EXPECT_EQ(g.m_nBaseVertex, 6);
    EXPECT_EQ(g.m_nStartIndex, 6);
    EXPECT_EQ(g.m_nPrimitiveCount, 2);
    EXPECT_EQ(g.m_nPrimitiveType, PRIMITIVE_TRIANGLE_LIST);
    // Vertex 6 is the top-left of the gem's box, where v is 0 (v runs down the picture).
    EXPECT_EQ(d->m_pPositions[18], 100.0f);
    // Positions hold three floats per vertex and texture coordinates two, so vertex 6 starts at 6
    // * 3 = 18 in one array and at 6 * 2 = 12 in the other.
    EXPECT_EQ(d->m_pPositions[19], 200.0f);
    EXPECT_EQ(d->m_pTexCoords[12], 0.0f);
    EXPECT_EQ(d->m_pTexCoords[13], 0.0f);

    const SObjectRawModel* c = collision.GetModel();
    ASSERT_EQ(c->m_dwGroupCount, 2u);
    // The group is kept although it is empty, so that group numbers still equal object numbers and
    // the gem stays group 1 with draw id 1.
    EXPECT_EQ(c->m_pGroups[0].m_nIndexCount, 0); // the landscape takes no clicks
    EXPECT_EQ(c->m_pGroups[1].m_nIndexCount, 6); // the diamond's two fan triangles
    EXPECT_EQ(c->m_pGroups[1].m_nDrawId, 1);
    // The collision model has no picture: its texture name is present but empty.
    EXPECT_EQ(c->m_pTextureNames[1][0], 0);
    // Comes after the last read through d and c, which were obtained from these two objects.
    display.Release();
    collision.Release();
}

// gtest constructs a new fixture object for every TEST_F, so the base is set up afresh each time
// and a test may edit or delete files under Sample(). Protected inheritance is enough, because
// each test body belongs to a class derived from this one.
class DataKitRunTest : public ::testing::Test, protected CSampleCopy
{
};

TEST_F(DataKitRunTest, TheSampleBuildsItsPackerEntries)
{
    CDataKit kit(Sample(), Data());
    // Errors() may be empty even when the run fails, so the message checks that before taking the
    // first one.
    ASSERT_TRUE(kit.Run()) << (kit.Errors().empty() ? "" : kit.Errors()[0]);
    EXPECT_EQ(kit.PackerPath(), Data() + "/Grimholt_full_Win32.pak");
    SPackerFile packer{};
    ASSERT_EQ(PackerOpen(&packer, Utf8ToUtf16(kit.PackerPath()).c_str()), eOK);
    for (const char16_t* name : {u"_raw.full.Win32/_level_0.raw", u"levels/level_0/meadow.png",
                                 u"levels/level_0/lantern.png", u"levels/level_0/shield.png"})
        EXPECT_EQ(PackerFindEntry(name, &packer), eOK) << Utf16ToUtf8(name);
    // The models are there exactly when the engine's writer wrote them.
    const bool models = kit.Warnings().empty();
    // Compared as equal rather than just expected, so a missing model without a warning fails, and
    // so does a warning when the models are there.
    EXPECT_EQ(Succeeded(PackerFindEntry(u"Grimholt_level_0.obj.3dx", &packer)), models);
    EXPECT_EQ(Succeeded(PackerFindEntry(u"Grimholt_level_0.col.3dx", &packer)), models);
    PackerClose(&packer);
}

TEST_F(DataKitRunTest, ABrokenDescriptionWritesNothingAndNamesEveryProblem)
{
    {
        // This run makes the pack file whose time is compared later. The block ends the first
        // kit's life before that time is taken.
        CDataKit first(Sample(), Data());
        ASSERT_TRUE(first.Run());
    }
    const auto before = fs::last_write_time(Data() + "/Grimholt_full_Win32.pak");
    std::string text;
    ASSERT_TRUE(ReadHostFile(Sample() + "/levels/level_0.params", text));
    // Two mistakes in different objects, made in one go, show that reading continues after the
    // first bad value.
    text.replace(text.find("KIND = 1"), 8, "KIND = x");
    text.replace(text.find("SHAPE = BOX"), 11, "SHAPE = CUBE");
    // The temporary stream is flushed and closed at the end of this statement, so the kit below
    // reads the complete file. Binary mode leaves the line ends as they were.
    std::ofstream(Sample() + "/levels/level_0.params", std::ios::binary) << text;

    CDataKit kit(Sample(), Data());
    EXPECT_FALSE(kit.Run());
    ASSERT_EQ(kit.Errors().size(), 2u);
    EXPECT_NE(kit.Errors()[0].find("levels/level_0.params: [OBJECT_2] KIND"), std::string::npos) << kit.Errors()[0];
    EXPECT_NE(kit.Errors()[1].find("[OBJECT_4] SHAPE"), std::string::npos) << kit.Errors()[1];
    // An unchanged time shows that the failed run left the earlier pack file alone.
    EXPECT_EQ(fs::last_write_time(Data() + "/Grimholt_full_Win32.pak"), before);
}

TEST(DataKitRun, UnknownKeysAndBadSizesOfEveryFileAreNamedByFileSectionAndKey)
{
    // Each row gives the file, the text to replace, its replacement and the expected message.
    // Unknown sections go in front of the real one, with its header repeated after them, so the
    // real keys keep their section and the added header is the only mistake.
    const SBreakingEdit cases[] = {
        {"sample.params", "COUNT = 8\n", "COUNT = 8\nCUONT = 1\n",
         "sample.params: [LEVELS] CUONT: not a key of this section"},
        {"sample.params", "[SOUNDS]", "[SONUDS]", "sample.params: [SONUDS]: not a section of this file"},
        {"sample.params", "CHARSET_CHAR_SIZE = 32", "CHARSET_CHAR_SIZE = -32",
         "sample.params: [FONTS] CHARSET_CHAR_SIZE: -32 is outside 1 to 255"},
        {"levels/level_0.params", "WIDTH = 1024", "WIDTH = -1024",
         "levels/level_0.params: [SCENE] WIDTH: must be above 0 and at most 4096"},
        {"sounds/sounds.params", "VOICE_0_DECAY = 0.012", "VOICE_0_DEACY = 0.012",
         "sounds/sounds.params: [CLICK] VOICE_0_DEACY: not a key of this section"},
        {"sounds/sounds.params", "VOICES = 1", "VOICES = 100",
         "sounds/sounds.params: [CLICK] VOICES: 100 is outside 1 to 8"},
        {"strings/strings.params", "COUNT = 14\n", "COUNT = -2\n",
         "strings/strings.params: [COMMONS] COUNT: -2 is outside 0 to 65535"},
        {"strings/strings.params", "\n[COMMONS]", "\n[EXTRA]\n[COMMONS]",
         "strings/strings.params: [EXTRA]: not a section"},
        {"strings/en.params", "\n[TEXTS]", "\n[TEXT]\n[TEXTS]", "strings/en.params: [TEXT]: not a section"},
        {"fonts/glyphs.params", "\n[CODES]", "\n[CODE]\n0300 = a\n[CODES]",
         "fonts/glyphs.params: [CODE]: not a section"},
    };
    ExpectEachEditNamed(cases);
}

TEST_F(DataKitRunTest, WritesDataEveryUserReadsAndGivesTheReasonWhenItCannot)
{
    // The mask is fixed so that the result does not depend on who runs the test: 0666 without the
    // bits of 022 is 0644, the mode expected below. A file made as 0600 and then moved into place
    // would fail.
    const mode_t mask = umask(022);
    CDataKit kit(Sample(), Data());
    const bool ok = kit.Run();
    // Restored before the first ASSERT, which returns from the test on failure and would leave the
    // changed mask to the other tests of this process.
    umask(mask);
    ASSERT_TRUE(ok) << (kit.Errors().empty() ? "" : kit.Errors()[0]);
    for (const char* file : {"Grimholt_full_Win32.pak", "sounds/click.wav"})
        EXPECT_EQ(fs::status(Data() + "/" + file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read)
            << file;

    // A data folder below a file cannot be made.
    CDataKit blocked(Sample(), Sample() + "/sample.params/Data_full_Win32");
    EXPECT_FALSE(blocked.Run());
    ASSERT_EQ(blocked.Errors().size(), 1u);
    EXPECT_NE(blocked.Errors()[0].find("cannot be made: Not a directory"), std::string::npos) << blocked.Errors()[0];
}

TEST_F(DataKitRunTest, AMissingLevelFileIsReported)
{
    fs::remove(Sample() + "/levels/level_0.params");
    CDataKit kit(Sample(), Data());
    EXPECT_FALSE(kit.Run());
    // Exactly one error: the file that cannot be read must not bring follow-up complaints about
    // the keys it would have held.
    ASSERT_EQ(kit.Errors().size(), 1u);
    EXPECT_NE(kit.Errors()[0].find("level_0.params: cannot be read"), std::string::npos);
}
} // namespace
