// The construct file and the scenes it lists, on hand-made bodies written field by field and a factory of
// recording scenes: counts, kinds, truncation, counts beyond the bytes, a gap in the level files, the
// tutorial table; then the timed-mode extras of load step 030.
#include "GameTestSupport.h"

#include "base/BinaryIO.h"
#include "engine/core/Stream.h"
#include "game/HiddenObjectsParam.h"
#include "game/Level.h"
#include "game/SceneFactory.h"
#include "game/ScreenLabels.h"
#include "game/ScreenTimer.h"
#include "game/Tooltip.h"
#include "tests/support/TempFolder.h"
#include "tools/pak/PackerWriter.h"

#include <map>

using namespace game_tests;

namespace
{
// A raw file: the header (version 259, the application name with its terminator), then the body.
std::vector<uint8_t> RawFile(const std::vector<uint8_t>& body)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U16(259);
    // The length 9 counts the eight letters and the terminating zero, which Bytes() then copies
    // from the literal. The header is therefore 2 + 4 + 9 = 15 bytes long. The name is the one
    // Prepare() gives to LoadOptions().
    w.U32(9);
    w.Bytes("Grimholt", 9);
    std::vector<uint8_t> bytes = sink.m_Bytes;
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// The parts of a construct file in the order ConstructBody() writes them. The defaults make the
// smallest whole body: the number, two counts of 0 and the two bytes at the end, 4 + 4 + 4 + 2 =
// 14 bytes.
struct SConstructBody
{
    uint32_t m_dwNumber = 77;
    std::vector<uint32_t> m_Levels;
    std::vector<uint32_t> m_CloseUps;
    bool m_bBytes = true; // the two bytes at the end
};

// Both counts are taken from the vectors, so they agree with the kinds that follow them; bodies
// with a false count are made with Words(). One level and one close-up give 4 + 4 + 4 + 4 + 4 + 2
// = 22 bytes.
std::vector<uint8_t> ConstructBody(const SConstructBody& c)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U32(c.m_dwNumber);
    w.U32(static_cast<uint32_t>(c.m_Levels.size()));
    for (uint32_t kind : c.m_Levels)
        w.U32(kind);
    w.U32(static_cast<uint32_t>(c.m_CloseUps.size()));
    for (uint32_t kind : c.m_CloseUps)
        w.U32(kind);
    if (c.m_bBytes)
    {
        // Two different values, so that the test which reads them back would notice a swap.
        w.U8(5);
        w.U8(9);
    }
    return sink.m_Bytes;
}

// A scene body the recording scenes read: one 32-bit marker.
std::vector<uint8_t> Marker(uint32_t value)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U32(value);
    return sink.m_Bytes;
}

// Entry i holds 100 + i, so a table of 50 runs from 100 to 149 and its first and last entries
// prove that the whole of it was read in order.
std::vector<uint8_t> TutorialBody(uint32_t count)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    for (uint32_t i = 0; i < count; ++i)
        w.U32(100 + i);
    return sink.m_Bytes;
}

// What the recording scenes note: "<what> <number> <operation>", the marker a ReadRaw found.
std::string SceneName(const CScene& scene)
{
    // The mask keeps the family of the kind: 0x4002 gives 0x4000, a level, and 0x2001 gives
    // 0x2000, a close-up. Whatever belongs to neither is told apart by its whole kind, and
    // anything but the timer is called labels. Those two names carry no number, as a world has one
    // of each.
    switch (scene.m_dwKind & 0xF000)
    {
    case 0x4000:
        return "level " + std::to_string(scene.m_wSceneNumber);
    case 0x2000:
        return "closeup " + std::to_string(scene.m_wSceneNumber);
    default:
        return scene.m_dwKind == SCENE_KIND_TIMER ? "timer" : "labels";
    }
}

// Reads one 32-bit word from where the stream stands, so the right marker comes out only if the
// caller has already moved past the raw file's header. With fewer than four bytes left it notes
// "short" and returns eFAILED, which is how a test makes a scene fail.
RESULT RecordRead(CScene& scene, CStream* stream)
{
    CStreamSource source(*stream);
    CBinaryReader r(source);
    uint32_t marker = 0;
    const bool read = r.U32(marker);
    Note(SceneName(scene) + " ReadRaw " + (read ? std::to_string(marker) : "short"));
    return read ? eOK : eFAILED;
}

// Puts a recorder over a real scene class, so that the world can hold it and call it like any
// other scene. The three overrides do not call the base class: they note the call, and ReadRaw
// consumes just its marker. The order of the journal is therefore the order in which the world
// drove its scenes.
template <class TBase> class TRecordingScene : public TBase
{
  public:
    TRecordingScene(SSharedInfos* sharedInfos, uint16_t number, uint32_t kind) : TBase(sharedInfos, number)
    {
        // The base is a template parameter, so its members are found only through "this->". The
        // kind has to be set here because the base constructor is not given it, and SceneName()
        // depends on it.
        this->m_dwKind = kind;
    }
    RESULT Init() override
    {
        Note(SceneName(*this) + " Init");
        return eOK;
    }
    RESULT ReadRaw(CStream* stream) override
    {
        return RecordRead(*this, stream);
    }
    RESULT LoadMeshes() override
    {
        Note(SceneName(*this) + " LoadMeshes");
        // No mesh is loaded here, but the flag is set as it is for labels and a timer whose models
        // were read.
        this->m_bShown = 1;
        return eOK;
    }
};

using CRecordingLevel = TRecordingScene<CLevel>;
using CRecordingCloseUp = TRecordingScene<CTooltip>;
using CRecordingLabels = TRecordingScene<CScreenLabels>;
using CRecordingTimer = TRecordingScene<CScreenTimer>;

// The factory of the tests: recording scenes for every kind the game knows, nothing for the others.
CScene* RecordingFactory(SSharedInfos* sharedInfos, uint32_t kind, uint16_t number)
{
    switch (kind)
    {
    case SCENE_KIND_LEVEL_HIDDEN_OBJECTS:
    case SCENE_KIND_LEVEL_JIGSAW:
    case SCENE_KIND_LEVEL_SHOOT:
    case SCENE_KIND_LEVEL_SLIDING:
    case SCENE_KIND_LEVEL_MATCH3:
        return new CRecordingLevel(sharedInfos, number, kind);
    // The plain close-up kind is accepted here on purpose. The CloseUpBaseKind case must end
    // without a note, which shows that the world itself refuses the kind and does not rely on a
    // null from the factory.
    case SCENE_KIND_CLOSE_UP:
    case SCENE_KIND_CLOSE_UP_FIND_ALL:
    case SCENE_KIND_CLOSE_UP_USE_ITEMS:
        return new CRecordingCloseUp(sharedInfos, number, kind);
    case SCENE_KIND_LABELS:
        return new CRecordingLabels(sharedInfos, number, kind);
    case SCENE_KIND_TIMER:
        return new CRecordingTimer(sharedInfos, number, kind);
    default:
        // The game's own factory also answers null for kinds it does not know, as the factory test
        // further down checks.
        return nullptr;
    }
}

// A world on a packer of the test's own entries, prepared as the load steps leave it before step 029.
class CPrepareTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Journal().clear();
        // The factory is set for the whole program, not for one world, so TearDown() has to put it
        // back or later tests would get recording scenes.
        game_test::SetSceneFactory(RecordingFactory);
    }
    void TearDown() override
    {
        // Unload closes the main packer, as the program entry's shutdown does.
        m_World.Unload();
        // Null selects the game's own factory again.
        game_test::SetSceneFactory(nullptr);
    }

    // Adds the raw header to the body and replaces an entry of the same name. A test can therefore
    // call AddScenes() first and then put a broken body over one of its files, but not the other
    // way round.
    void Add(const std::string& name, const std::vector<uint8_t>& body)
    {
        m_Entries[name] = RawFile(body);
    }
    // The markers tell the files apart: levels count from 10, close-ups from 20, the labels have
    // 30 and the timer 40. AddScenes(2, 1) gives 10, 11 and 20. More than ten levels would run
    // into the close-ups' markers. The construct file is left to the test, so the files present
    // and the scenes listed can differ.
    void AddScenes(uint32_t levels, uint32_t closeUps)
    {
        for (uint32_t i = 0; i < levels; ++i)
            Add("_raw.full.Win32/_level_" + std::to_string(i) + ".raw", Marker(10 + i));
        for (uint32_t i = 0; i < closeUps; ++i)
            Add("_raw.full.Win32/_tooltip_" + std::to_string(i) + ".raw", Marker(20 + i));
        Add("_raw.full.Win32/_labels_0.raw", Marker(30));
        Add("_raw.full.Win32/_timer_0.raw", Marker(40));
        Add("_raw.full.Win32/_menu_tuto.raw", TutorialBody(50));
    }
    // The world on the entries; OnPrepareGame's result.
    RESULT Prepare()
    {
        CPackerWriter writer;
        // The checks in this method are EXPECT ones because the fatal ASSERT macros return without
        // a value and cannot be used in a function that returns a RESULT.
        for (const auto& [name, bytes] : m_Entries)
            EXPECT_TRUE(writer.AddData(name, bytes.data(), bytes.size())) << name;
        // The packer has to be on disk before SetParameters() is given its path.
        EXPECT_TRUE(writer.Write(m_Folder.Host("test.pak")));
        const std::u16string packer = m_Folder.Engine("test.pak");
        EXPECT_EQ(m_World.SetParameters(&m_Param, &m_Param, nullptr, packer.c_str(), 0, PackerFindEntry, nullptr), eOK);
        // The entries are named for the Win32 raw folder, so the world needs this platform before
        // it looks for them.
        m_World.m_dwPlatformIndex = PLATFORM_WIN32;
        m_World.LoadOptions(u"Grimholt");
        // Called directly and not through Load(), so no earlier step needs its files in the
        // packer.
        return m_World.OnPrepareGame();
    }

    // Members are destroyed in reverse order, so the folder goes last, after the world that reads
    // the packer inside it.
    CTempFolder m_Folder;
    std::map<std::string, std::vector<uint8_t>> m_Entries;
    // One empty text serves as both parameter sets. It stands before the world so that it still
    // exists while the world is destroyed.
    CTextParam m_Param{""};
    CLogObserver m_Observer;
    CHiddenObjectsWorld m_World;
};
} // namespace

TEST_F(CPrepareTest, MakesAndReadsEveryListedSceneInOrder)
{
    SConstructBody c;
    c.m_Levels = {SCENE_KIND_LEVEL_HIDDEN_OBJECTS, SCENE_KIND_LEVEL_MATCH3};
    c.m_CloseUps = {SCENE_KIND_CLOSE_UP_USE_ITEMS};
    Add("_raw.full.Win32/_construct.raw", ConstructBody(c));
    AddScenes(2, 1);
    ASSERT_EQ(Prepare(), eOK);
    // Each scene is read before the next one is initialised: the levels, then the close-ups, then
    // the labels and the timer. Only the last two load their meshes during the preparation.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"level 0 Init", "level 0 ReadRaw 10", "level 1 Init", "level 1 ReadRaw 11",
                                        "closeup 0 Init", "closeup 0 ReadRaw 20", "labels Init", "labels ReadRaw 30",
                                        "labels LoadMeshes", "timer Init", "timer ReadRaw 40", "timer LoadMeshes"}));
    const SGameState& gs = *m_World.GameState();
    EXPECT_EQ(gs.m_dwConstructionNumber, 77u);
    EXPECT_EQ(gs.m_ConstructBytes[0], 5);
    EXPECT_EQ(gs.m_ConstructBytes[1], 9);
    EXPECT_EQ(gs.m_TutorialTexts[0], 100u);
    EXPECT_EQ(gs.m_TutorialTexts[49], 149u);
    ASSERT_EQ(m_World.m_dwLevelCount, 2u);
    EXPECT_EQ(m_World.m_ppLevels[1]->m_dwKind, SCENE_KIND_LEVEL_MATCH3);
    ASSERT_EQ(m_World.m_dwCloseUpCount, 1u);
    EXPECT_EQ(m_World.m_ppCloseUps[0]->m_dwKind, SCENE_KIND_CLOSE_UP_USE_ITEMS);
    // The preparation's lines, 001 to 011 with the seed first.
    EXPECT_TRUE(Logged("CHiddenObjectsWorld::OnPrepareGame 001"));
    EXPECT_TRUE(Logged("CHiddenObjectsWorld::OnPrepareGame 011"));
}

TEST_F(CPrepareTest, AGameWithoutLevelsOrCloseUpsPrepares)
{
    // The empty braces are a default SConstructBody, so both counts are 0 and the two final bytes
    // are present. The labels and the timer are not in the lists and must be made all the same.
    Add("_raw.full.Win32/_construct.raw", ConstructBody({}));
    AddScenes(0, 0);
    ASSERT_EQ(Prepare(), eOK);
    EXPECT_EQ(m_World.m_dwLevelCount, 0u);
    EXPECT_EQ(m_World.m_dwCloseUpCount, 0u);
    EXPECT_NE(m_World.m_pLabels, nullptr);
    EXPECT_NE(m_World.m_pTimer, nullptr);
}

namespace
{
// A construct file that must be refused, with the notes made before the refusal. The file is the
// body followed by the extra bytes; a raw row leaves the body at its defaults and gives all of its
// bytes in m_Extra.
struct SConstructCase
{
    const char* m_szName;
    SConstructBody m_Body;
    std::vector<uint8_t> m_Extra;        // bytes written after the body (or in its place, when raw)
    bool m_bRawOnly;                     // m_Extra is the whole body
    std::vector<std::string> m_Expected; // the scenes' notes
};

void PrintTo(const SConstructCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

// Writes the words as they are, which allows a count that does not match the kinds after it.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    for (uint32_t word : words)
        w.U32(word);
    return sink.m_Bytes;
}

// A whole body with one level more than 16-bit scene numbers can name.
std::vector<uint8_t> SceneNumbersPlusOne()
{
    // 0x10001 is 65537 levels, while 16-bit numbers name 65536, from 0 to 65535; the last level
    // would wrap to number 0. All the kinds are really written, so the refusal has to come from
    // the limit on scene numbers and not from a lack of bytes.
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U32(77);
    w.U32(0x10001);
    for (uint32_t i = 0; i < 0x10001; ++i)
        w.U32(SCENE_KIND_LEVEL_HIDDEN_OBJECTS);
    w.U32(0);
    w.U8(1);
    w.U8(1);
    return sink.m_Bytes;
}

// A short body fails before its first level is made, hence the empty notes of rows that list a
// good level, while the unknown kind is met only after level 0 has been read. In HugeCloseUpCount
// the count of 0x40000000 kinds at 4 bytes each makes 2^32 bytes, which is 0 in 32-bit arithmetic,
// so the size check must not wrap. OneByteMissing adds only the first of the two final bytes.
const SConstructCase kRefusedCases[] = {
    {"UnknownLevelKindAfterAGoodLevel",
     {77, {SCENE_KIND_LEVEL_HIDDEN_OBJECTS, 0x4006}, {}, true},
     {},
     false,
     {"level 0 Init", "level 0 ReadRaw 10"}},
    {"CloseUpBaseKind", {77, {}, {SCENE_KIND_CLOSE_UP}, true}, {}, false, {}},
    {"LevelKindAsCloseUp", {77, {}, {SCENE_KIND_LEVEL_HIDDEN_OBJECTS}, true}, {}, false, {}},
    {"CloseUpKindAsLevel", {77, {SCENE_KIND_CLOSE_UP_FIND_ALL}, {}, true}, {}, false, {}},
    {"TheTwoBytesMissing", {77, {SCENE_KIND_LEVEL_HIDDEN_OBJECTS}, {}, false}, {}, false, {}},
    {"OneByteMissing", {77, {SCENE_KIND_LEVEL_HIDDEN_OBJECTS}, {}, false}, {5}, false, {}},
    {"CutInsideTheLevelKinds", {}, Words({77, 3, SCENE_KIND_LEVEL_HIDDEN_OBJECTS}), true, {}},
    {"HugeLevelCount", {}, Words({77, 0xFFFFFFFFu, 0, 0}), true, {}},
    {"HugeCloseUpCount", {}, Words({77, 0, 0x40000000u, 1, 2}), true, {}},
    {"LevelCountBeyondSceneNumbers", {}, SceneNumbersPlusOne(), true, {}},
    {"EmptyBody", {}, {}, true, {}},
};

class CRefusedConstructTest : public CPrepareTest, public ::testing::WithParamInterface<SConstructCase>
{
};
} // namespace

TEST_P(CRefusedConstructTest, FailsWithoutAllocatingBeyondTheFile)
{
    const SConstructCase& c = GetParam();
    // A raw row must not go through ConstructBody(), because its default body would put 14 valid
    // bytes in front of the raw ones.
    std::vector<uint8_t> body = c.m_bRawOnly && c.m_Body.m_Levels.empty() && c.m_Body.m_CloseUps.empty()
                                    ? std::vector<uint8_t>{}
                                    : ConstructBody(c.m_Body);
    body.insert(body.end(), c.m_Extra.begin(), c.m_Extra.end());
    Add("_raw.full.Win32/_construct.raw", body);
    // No valid list in the table is longer than two, so every listed scene has its file and a
    // refusal cannot be due to a missing one.
    AddScenes(2, 2);
    EXPECT_EQ(Prepare(), eFAILED);
    EXPECT_EQ(Journal(), c.m_Expected);
    // A refused list is never taken: the counts stay 0 unless scenes were made.
    if (c.m_Expected.empty())
    {
        // The labels are made after both lists, so a null pointer shows that the preparation
        // stopped before them.
        EXPECT_EQ(m_World.m_pLabels, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(GamePrepare, CRefusedConstructTest, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<SConstructCase>& info) { return info.param.m_szName; });

TEST_F(CPrepareTest, AGapInTheLevelFilesFailsAtTheMissingLevel)
{
    SConstructBody c;
    c.m_Levels.assign(5, SCENE_KIND_LEVEL_HIDDEN_OBJECTS);
    Add("_raw.full.Win32/_construct.raw", ConstructBody(c));
    AddScenes(5, 0);
    // Five levels are listed, but only the files 0, 1, 2 and 4 remain.
    m_Entries.erase("_raw.full.Win32/_level_3.raw");
    EXPECT_EQ(Prepare(), eFAILED);
    // Level 3 has its Init noted but no ReadRaw: a scene is made and initialised before its file
    // is looked for.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"level 0 Init", "level 0 ReadRaw 10", "level 1 Init", "level 1 ReadRaw 11",
                                        "level 2 Init", "level 2 ReadRaw 12", "level 3 Init"}));
    EXPECT_TRUE(Logged("CHiddenObjectsWorld::OnPrepareGame failed! \"_raw.full.Win32/_level_3.raw\" is missing !!!"));
    // The levels made stay in the world for Unload to release.
    ASSERT_EQ(m_World.m_dwLevelCount, 5u);
    EXPECT_NE(m_World.m_ppLevels[3], nullptr);
    // The count is the listed 5, although only four levels were made. Code that walks the array
    // after a failed preparation, as Unload() in TearDown() may, has to expect null entries at its
    // end.
    EXPECT_EQ(m_World.m_ppLevels[4], nullptr);
}

TEST_F(CPrepareTest, AMissingConstructFileLeavesTheRawFileText)
{
    AddScenes(0, 0);
    EXPECT_EQ(Prepare(), eFAILED);
    // The log names the file, while the text for the player stays general.
    EXPECT_TRUE(Logged("CHiddenObjectsWorld::OnPrepareGame failed! \"_raw.full.Win32/_construct.raw\" is missing !!!"));
    EXPECT_EQ(Utf16ToUtf8(m_World.m_pSharedInfos->m_szErrorText),
              "Invalid construction,\na new construction must be made");
}

TEST_F(CPrepareTest, AShortTutorialTableFails)
{
    Add("_raw.full.Win32/_construct.raw", ConstructBody({}));
    AddScenes(0, 0);
    // Replaces the full table from AddScenes(), so it must come after that call. The table needs
    // 50 entries, and this one is a single entry short.
    Add("_raw.full.Win32/_menu_tuto.raw", TutorialBody(49));
    EXPECT_EQ(Prepare(), eFAILED);
}

TEST_F(CPrepareTest, AFailingSceneReadStopsThePreparation)
{
    SConstructBody c;
    c.m_Levels = {SCENE_KIND_LEVEL_HIDDEN_OBJECTS, SCENE_KIND_LEVEL_HIDDEN_OBJECTS};
    Add("_raw.full.Win32/_construct.raw", ConstructBody(c));
    AddScenes(2, 0);
    // Replaces the marker AddScenes() wrote. Two bytes follow the header where the scene reads
    // four, so its ReadRaw returns eFAILED.
    Add("_raw.full.Win32/_level_0.raw", {1, 2}); // too short for its marker
    EXPECT_EQ(Prepare(), eFAILED);
    // Level 1 is never initialised, although its file is present and whole.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"level 0 Init", "level 0 ReadRaw short"}));
}

TEST_F(CPrepareTest, TheGameFactoryMakesTheKindsThatExistAndRefusesTheOthers)
{
    // Undoes the choice made in SetUp(), so that CreateScene() uses the game's own factory.
    game_test::SetSceneFactory(nullptr);
    for (uint32_t kind : {0x2000u, 0x8001u, 0x1234u})
        EXPECT_EQ(CreateScene(m_World.m_pSharedInfos, kind, 0), nullptr) << std::hex << kind;
    for (uint32_t kind : {0x4001u, 0x4002u, 0x4003u, 0x4004u, 0x4005u, 0x2001u, 0x2002u, 0x8002u, 0x8003u})
    {
        CScene* scene = CreateScene(m_World.m_pSharedInfos, kind, 0);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->m_dwKind, kind);
        // These scenes are never put into the world, so Unload() would not release them; the test
        // deletes each one itself.
        delete scene;
    }
}

// ---- The timed-mode extras ----

namespace
{
// A hidden-object level whose steps are the records the test fills.
class CStepsLevel : public CLevel
{
  public:
    CStepsLevel(SSharedInfos* sharedInfos, uint16_t number, uint32_t kind, uint32_t steps)
        : CLevel(sharedInfos, number), m_Params(steps)
    {
        m_dwKind = kind;
        // The scene value is the number of steps here and must agree with the size of m_Params.
        m_dwSceneValue = steps;
    }
    SLevelParam* GetParam(uint32_t index) override
    {
        // An index past the last step gives null. The pointer leads into the vector, which keeps
        // the size it got in the constructor, so it stays valid as long as the level does.
        return index < m_Params.size() ? &m_Params[index] : nullptr;
    }
    std::vector<SHiddenObjectsParam> m_Params;
};

// A parameter text that notes the keys asked.
class CAskedParam : public CTextParam
{
  public:
    using CTextParam::CTextParam;
    // Only integer look-ups are noted before they are passed on. The zoom is read by another
    // method, so its key never shows in the journal.
    int32_t GetInt(const char16_t* section, const char16_t* key, int32_t value) const override
    {
        Note(Utf16ToUtf8(key));
        return CTextParam::GetInt(section, key, value);
    }
};

// The 99 is there to be overwritten: a visited list gets its key's number, or 0 when the key is
// missing, so a remaining 99 would show a list the walk skipped. The argument is the kind of the
// next list, which is also its index in m_Lists, or -1 at the end of the chain.
SHiddenObjectsList List(int32_t next)
{
    SHiddenObjectsList list{};
    list.m_dwExtraSeconds = 99;
    list.m_nNextListKind = next;
    return list;
}
} // namespace

TEST(GameTimedExtras, WalkTheListKindsOfEveryHiddenObjectStep)
{
    Journal().clear();
    CHiddenObjectsWorld world;
    auto* param = new CAskedParam("[TIME_ATTACK]\n"
                                  "LEVEL_1_PARAM_1_EXTRA_SECONDS_ON_HO = 12\n"
                                  "LEVEL_1_PARAM_1_EXTRA_SECONDS_ON_CO = 7\n"
                                  "LEVEL_1_PARAM_2_EXTRA_SECONDS_ON_XO = 3\n"
                                  "[ZOOM_RATIO]\n"
                                  "LEVEL_1_PARAM_1_EXTRA_ZOOM = 1.5\n");
    world.m_pExternalParam = param;
    // Level number 0 and step index 0 go with the keys of LEVEL_1_PARAM_1, as the keys count from
    // 1.
    auto* hidden = new CStepsLevel(world.m_pSharedInfos, 0, SCENE_KIND_LEVEL_HIDDEN_OBJECTS, 3);
    auto* jigsaw = new CStepsLevel(world.m_pSharedInfos, 1, SCENE_KIND_LEVEL_JIGSAW, 1);
    // Step 1: hidden, then collection, then the end of the chain.
    hidden->m_Params[0].m_dwFirstListKind = 1;
    hidden->m_Params[0].m_Lists[1] = List(2);
    hidden->m_Params[0].m_Lists[2] = List(-1);
    // Step 2: extra objects that come back to themselves and to bonus objects: four kinds at most.
    hidden->m_Params[1].m_dwFirstListKind = 0;
    // The chain runs 0, 3, 0, 3 and has no end, so only the limit of four stops the walk. The
    // journal below shows it as the XO and BO keys asked twice in turn.
    hidden->m_Params[1].m_Lists[0] = List(3);
    hidden->m_Params[1].m_Lists[3] = List(0);
    // Step 3 starts with the quiz: no item kind, no zoom.
    hidden->m_Params[2].m_dwFirstListKind = 7;
    // A value of its own, to show that the step is skipped altogether: reading its missing zoom
    // key would turn the 4 into 0, as it does for step 2.
    hidden->m_Params[2].m_fExtraZoom = 4.0f;
    world.m_ppLevels = new CLevel* [2] { hidden, jigsaw };
    // The count must match the array above, because nothing else tells the world how long it is.
    world.m_dwLevelCount = 2;
    world.ReadTimedExtras();

    EXPECT_EQ(hidden->m_Params[0].m_Lists[1].m_dwExtraSeconds, 12u);
    EXPECT_EQ(hidden->m_Params[0].m_Lists[2].m_dwExtraSeconds, 7u);
    EXPECT_EQ(hidden->m_Params[0].m_Lists[0].m_dwExtraSeconds, 0u); // not listed, untouched
    EXPECT_EQ(hidden->m_Params[0].m_fExtraZoom, 1.5f);
    EXPECT_EQ(hidden->m_Params[1].m_Lists[0].m_dwExtraSeconds, 3u);
    EXPECT_EQ(hidden->m_Params[1].m_Lists[3].m_dwExtraSeconds, 0u); // a key that is missing gives 0
    // Step 2 has item lists but no zoom key in the text, so it gets 0.
    EXPECT_EQ(hidden->m_Params[1].m_fExtraZoom, 0.0f);
    EXPECT_EQ(hidden->m_Params[2].m_fExtraZoom, 4.0f);
    EXPECT_EQ(jigsaw->m_Params[0].m_fExtraZoom, 0.0f);
    // Two keys for step 1 and four for step 2. There is none for step 3, which starts with the
    // quiz, and none for LEVEL_2, because the jigsaw is not a hidden-object level.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"LEVEL_1_PARAM_1_EXTRA_SECONDS_ON_HO", "LEVEL_1_PARAM_1_EXTRA_SECONDS_ON_CO",
                                        "LEVEL_1_PARAM_2_EXTRA_SECONDS_ON_XO", "LEVEL_1_PARAM_2_EXTRA_SECONDS_ON_BO",
                                        "LEVEL_1_PARAM_2_EXTRA_SECONDS_ON_XO", "LEVEL_1_PARAM_2_EXTRA_SECONDS_ON_BO"}));
}
