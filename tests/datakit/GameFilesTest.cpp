// datakit: the construct file, the tutorial table, the external parameters and the interface's raw files,
// read back as the game reads them (the raw header through the world's check, scene bodies through the
// engine's scene).
#include "tools/datakit/GameFiles.h"
#include "tests/datakit/SampleCopy.h"
#include "tools/datakit/DataKit.h"

#include "base/BinaryIO.h"
#include "base/Text.h"
#include "engine/3d/3DObjectRaw.h"
#include "engine/3d/Scene.h"
#include "engine/3d/SceneBase.h"
#include "engine/core/GameState.h"
#include "engine/core/Packer.h"
#include "engine/core/PackerStream.h"
#include "engine/core/ParamText.h"
#include "engine/world/ManagedWorld.h"
#include "game/ScreenLabels.h"
#include "game/ScreenTimer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace
{
// Checks the body against an exact byte layout: the number, the count of level kinds and the
// kinds, the count of close-up kinds and the kinds, then two single bytes. Both kind lists are
// given different lengths, so a swapped or missing count shifts what follows and shows.
TEST(GameFiles, ConstructBodyIsCountsKindsAndTheTwoBytes)
{
    SConstructDesc construct;
    // The four bytes of this number all differ, so a wrong byte order cannot pass: stored low byte
    // first it is 04 03 02 01.
    construct.m_dwNumber = 0x01020304;
    construct.m_LevelKinds = {SCENE_KIND_LEVEL_HIDDEN_OBJECTS, SCENE_KIND_LEVEL_MATCH3};
    construct.m_CloseUpKinds = {SCENE_KIND_CLOSE_UP_USE_ITEMS};
    construct.m_nByteA = 7;
    construct.m_nByteB = 9;
    const std::vector<uint8_t> body = ConstructBodyBytes(construct);
    // 4 + 4 + 8 + 4 + 4 + 2 = 26 bytes. This has to be an ASSERT, as the lines below index up to
    // body[25].
    ASSERT_EQ(body.size(), 4u + 4 + 2 * 4 + 4 + 4 + 2);
    EXPECT_EQ(ReadLE32(&body[0]), 0x01020304u);
    EXPECT_EQ(body[0], 0x04); // little-endian
    EXPECT_EQ(ReadLE32(&body[4]), 2u);
    // The kinds are compared with plain numbers, not with the enumerators used above. Renumbering
    // the enumeration would change the file format, and only literal values notice that.
    EXPECT_EQ(ReadLE32(&body[8]), 0x4001u);
    EXPECT_EQ(ReadLE32(&body[12]), 0x4005u);
    EXPECT_EQ(ReadLE32(&body[16]), 1u);
    EXPECT_EQ(ReadLE32(&body[20]), 0x2002u);
    EXPECT_EQ(body[24], 7);
    EXPECT_EQ(body[25], 9);

    // An empty list still writes its count of zero, so the shortest body is 4 + 4 + 4 + 2 = 14
    // bytes. The closing 1, 1 are the description's default bytes, not zeros.
    const std::vector<uint8_t> empty = ConstructBodyBytes(SConstructDesc{});
    EXPECT_EQ(empty, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
}

// One whole run of the sample, and its packer opened as the game opens it.
class GameFilesRunTest : public ::testing::Test, protected CSampleCopy
{
  protected:
    // Leaves the packer open for the test body. The kit itself is local and gone by then, so the
    // tests read only what it left on disk.
    void SetUp() override
    {
        // Goes before the first ASSERT: googletest runs TearDown even when SetUp fails, and
        // TearDown hands the packer in m_Infos to PackerClose.
        InitSharedInfos(m_Infos);
        m_Infos.m_pGameState = &m_State;
        CDataKit kit(Sample(), Data());
        ASSERT_TRUE(kit.Run()) << (kit.Errors().empty() ? "" : kit.Errors()[0]);
        // A run can succeed and still warn. Any warning at all counts as "no models here", which
        // makes the model checks skip instead of fail.
        m_bModels = kit.Warnings().empty();
        ASSERT_EQ(PackerOpen(&m_Infos.m_MainPacker, Utf8ToUtf16(kit.PackerPath()).c_str()), eOK);
    }
    void TearDown() override
    {
        // The stream was built on the address of the packer, so it goes before the packer is
        // closed.
        m_pStream.reset();
        PackerClose(&m_Infos.m_MainPacker);
    }
    // The entry as a stream, or null when it is not there.
    CStream* Open(const std::string& name)
    {
        // There is one stream at a time: the pointer returned by an earlier call dangles from here
        // on, so a test must finish with one entry before it opens the next.
        m_pStream.reset();
        // The find selects the entry in the packer. The stream below is given only the packer and
        // no name, so nothing may look up another entry between the two.
        if (Failed(PackerFindEntry(Utf8ToUtf16(name).c_str(), &m_Infos.m_MainPacker)))
            return nullptr;
        m_pStream = std::make_unique<CPackerStream>(STREAM_READ, &m_Infos.m_MainPacker);
        return Succeeded(m_pStream->Open()) ? m_pStream.get() : nullptr;
    }
    // The raw file's stream on its body, its header checked as the world checks it.
    CStream* OpenRaw(const std::string& name)
    {
        // The header check reads from the stream itself, so callers get it standing on the first
        // byte of the body and can compare Remaining() with the body's size alone.
        CStream* stream = Open(name);
        if (!stream)
        {
            // A method that returns a value cannot use the ASSERT macros, which return nothing. It
            // records the failure and gives null, and the callers stop with their own ASSERT_NE.
            ADD_FAILURE() << name << " is missing";
            return nullptr;
        }
        EXPECT_EQ(CheckRawFileHeader(*stream, kRawFileVersion, "Grimholt"), RAW_HEADER_OK) << name;
        return stream;
    }

    // Declared before m_pStream, so that even without TearDown the stream would be destroyed ahead
    // of the packer it reads.
    SSharedInfos m_Infos;
    // Starts zeroed, and m_Infos points to it. The timer and labels test depends on the zero, as
    // it compares the object total with its own sum.
    SGameState m_State{};
    std::unique_ptr<CPackerStream> m_pStream;
    // True only when the run gave no warnings.
    bool m_bModels = false;
};

// Reads the file in the order ConstructBodyBytes writes it, here with the sample's eight levels
// and two close-ups.
TEST_F(GameFilesRunTest, ConstructFileListsEveryLevelAndCloseUpWithItsKind)
{
    CStream* stream = OpenRaw(kConstructEntry);
    ASSERT_NE(stream, nullptr);
    CStreamSource source(*stream);
    CBinaryReader r(source);
    uint32_t number = 0, levels = 0, kinds[8] = {}, closeUps = 0, closeUp0 = 0, closeUp1 = 0;
    uint8_t a = 0, b = 0;
    ASSERT_TRUE(r.U32(number) && r.U32(levels));
    // The loop below fills a fixed array of eight. With another count the reads would run out of
    // step with the file and the later values would mean nothing.
    ASSERT_EQ(levels, 8u);
    for (uint32_t& kind : kinds)
        ASSERT_TRUE(r.U32(kind));
    ASSERT_TRUE(r.U32(closeUps));
    ASSERT_EQ(closeUps, 2u);
    ASSERT_TRUE(r.U32(closeUp0) && r.U32(closeUp1) && r.U8(a) && r.U8(b));
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(kinds[0], SCENE_KIND_LEVEL_HIDDEN_OBJECTS);
    EXPECT_EQ(kinds[1], SCENE_KIND_LEVEL_HIDDEN_OBJECTS);
    EXPECT_EQ(kinds[2], SCENE_KIND_LEVEL_MATCH3);
    EXPECT_EQ(kinds[3], SCENE_KIND_LEVEL_SLIDING);
    EXPECT_EQ(kinds[4], SCENE_KIND_LEVEL_JIGSAW);
    EXPECT_EQ(kinds[5], SCENE_KIND_LEVEL_SHOOT);
    EXPECT_EQ(kinds[6], SCENE_KIND_LEVEL_HIDDEN_OBJECTS);
    EXPECT_EQ(kinds[7], SCENE_KIND_LEVEL_HIDDEN_OBJECTS);
    EXPECT_EQ(closeUp0, SCENE_KIND_CLOSE_UP_FIND_ALL);
    EXPECT_EQ(closeUp1, SCENE_KIND_CLOSE_UP_USE_ITEMS);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    // Nothing may follow the second byte; without this a longer body would pass unnoticed.
    EXPECT_EQ(stream->Remaining(), 0u);
}

// The table has no count and no names of its own: an entry's position is its meaning, and its
// value is the number of a game string. The test checks some entries by name, then counts the
// different texts in three ranges.
TEST_F(GameFilesRunTest, TutorialFileNamesItsTextsAndTheDefaultElsewhere)
{
    // The key is the entry's position in the table, the value the name of the string it must hold.
    std::map<uint32_t, std::string> named = {{2, "TUTORIAL_WELCOME"},
                                             {3, "TUTORIAL_TOOLBAR_TITLE"},
                                             {9, "TUTORIAL_BUTTONS"},
                                             {16, "TUTORIAL_STAR"},
                                             {17, "TUTORIAL_END"},
                                             {1, "TUTORIAL_SHOOT_END"},
                                             {18, "TUTORIAL_JIGSAW"},
                                             {19, "TUTORIAL_STAR"},
                                             {26, "TUTORIAL_JIGSAW_SOLVE"},
                                             {27, "TUTORIAL_MINI_SKIP"},
                                             {28, "TUTORIAL_SHOOT"},
                                             {32, "TUTORIAL_SHOOT_SOLVE"},
                                             {33, "TUTORIAL_MINI_SKIP"},
                                             {35, "TUTORIAL_SLIDING"},
                                             {36, "TUTORIAL_STAR"},
                                             {38, "TUTORIAL_SLIDING_SOLVE"},
                                             {39, "TUTORIAL_MINI_SKIP"},
                                             {40, "TUTORIAL_MATCH3"},
                                             {45, "TUTORIAL_MATCH3_SLIDE_ONE"},
                                             {48, "TUTORIAL_MINI_SKIP"},
                                             {49, "TUTORIAL_MATCH3_NO_MOVES"}};
    CStream* stream = OpenRaw(kTutorialEntry);
    ASSERT_NE(stream, nullptr);
    // Four bytes an entry and nothing else, so the size alone proves the number of entries.
    ASSERT_EQ(stream->Remaining(), 4u * kTutorialTextCount);
    CStreamSource source(*stream);
    CBinaryReader r(source);
    std::vector<uint32_t> texts(kTutorialTextCount);
    for (uint32_t& text : texts)
        ASSERT_TRUE(r.U32(text));
    for (const auto& [entry, name] : named)
        EXPECT_EQ(int(texts[entry]), TextNumber(name)) << entry;
    // Entries the description does not name get its DEFAULT, which in the sample is TUTORIAL_END.
    for (uint32_t entry : {0u, 8u, 34u})
        EXPECT_EQ(int(texts[entry]), TextNumber("TUTORIAL_END")) << entry;
    // Every entry names a different text but for the default; the mini-games share the star page and the
    // skip step's text.
    std::set<uint32_t> distinct(texts.begin() + 2, texts.begin() + 18);
    // Entries 2 to 17 are sixteen, the end of the range being exclusive. Entry 8 holds the
    // default, TUTORIAL_END, which entry 17 names as well, so fifteen texts differ.
    EXPECT_EQ(distinct.size(), 15u);
    std::set<uint32_t> games(texts.begin() + 35, texts.end());
    // Entries 35 to 49 are fifteen with thirteen different texts. One of the repeats is
    // TUTORIAL_MINI_SKIP, at 39 and 48.
    EXPECT_EQ(games.size(), 13u);
    std::set<uint32_t> jigsawAndGallery(texts.begin() + 18, texts.begin() + 34);
    // Entries 18 to 33 are sixteen with fourteen different texts; here TUTORIAL_MINI_SKIP stands
    // at 27 and 33.
    EXPECT_EQ(jigsawAndGallery.size(), 14u);
}

// Both files have the same form, a single 32-bit index, so one loop reads them; opening the second
// releases the stream of the first.
TEST_F(GameFilesRunTest, HintAndStarsFilesHoldTheSoundListEntryOfTheirSound)
{
    // The sound list numbers HINT 2 and STAR 3.
    for (const auto& [name, sound] : {std::pair{kHintEntry, 2u}, std::pair{kStarsEntry, 3u}})
    {
        CStream* stream = OpenRaw(name);
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(stream->Remaining(), 4u) << name;
        CStreamSource source(*stream);
        CBinaryReader r(source);
        uint32_t index = 0;
        ASSERT_TRUE(r.U32(index));
        EXPECT_EQ(index, sound) << name;
    }
    // The indices 2 and 3 leave the upper three bytes zero. This value has four different bytes
    // and so proves the place of each.
    EXPECT_EQ(SoundIndexBodyBytes(0x0102A0B0), (std::vector<uint8_t>{0xB0, 0xA0, 0x02, 0x01}));
}

TEST(GameFiles, AHintOrStarsSoundOutsideTheSoundListIsNamed)
{
    // Each row gives the file, the text to replace, its replacement and a part of the expected
    // message. The second row leaves the value empty, where naming the key is enough.
    const SBreakingEdit edits[] = {
        {"sample.params", "HINT_SOUND = HINT", "HINT_SOUND = CHIME", "\"CHIME\" is not a sound of the sound list"},
        {"sample.params", "STARS_SOUND = STAR", "STARS_SOUND =", "STARS_SOUND"},
    };
    ExpectEachEditNamed(edits);
}

// Loads both scenes from their raw files and, where the run wrote them, the models as well, then
// checks the positions the two screens work with. Both scenes use the same shared infos and game
// state.
TEST_F(GameFilesRunTest, TheTimerAndLabelsReadAsTheGameReadsThemWithTheirModels)
{
    CScreenTimer timer(&m_Infos, 0);
    CScreenLabels labels(&m_Infos, 0);
    const struct
    {
        std::string m_strRaw;
        CScene* m_pScene;
        uint32_t m_dwObjects;
        std::string m_strModel; // empty: none
        std::string m_strFirstTexture;
    } cases[] = {
        {kTimerEntry, &timer, 2, TimerModelName("Grimholt"), "interface/timer_0/frame.png"},
        {kLabelsEntry, &labels, 2, LabelsModelName("Grimholt"), "interface/labels_0/guide.png"},
    };
    uint32_t total = 0;
    for (const auto& c : cases)
    {
        CStream* stream = OpenRaw(c.m_strRaw);
        ASSERT_NE(stream, nullptr);
        // ReadRaw has to consume the body exactly: the next line fails if it stops short of the
        // end.
        ASSERT_EQ(c.m_pScene->ReadRaw(stream), eOK) << c.m_strRaw;
        EXPECT_EQ(stream->Remaining(), 0u) << c.m_strRaw;
        EXPECT_EQ(c.m_pScene->m_dwObjectCount, c.m_dwObjects) << c.m_strRaw;
        EXPECT_EQ(c.m_pScene->m_fWidth, 1024.0f);
        total += c.m_dwObjects;
        if (c.m_strModel.empty())
            continue;

        EXPECT_EQ(Succeeded(PackerFindEntry(Utf8ToUtf16(c.m_strFirstTexture).c_str(), &m_Infos.m_MainPacker)), true)
            << c.m_strFirstTexture;
        // Comes after the texture check, because the pictures must be in the packer whether or not
        // the models could be written.
        if (!m_bModels)
            continue; // the engine's writer could not write models here
        // LoadFromPacker takes no name either and loads the entry found last, so this find must
        // come directly before it, after the texture's find above.
        ASSERT_EQ(PackerFindEntry(Utf8ToUtf16(c.m_strModel).c_str(), &m_Infos.m_MainPacker), eOK) << c.m_strModel;
        C3DMath math;
        // The math object lives for one pass of the loop only. The model is released and the
        // pointer cleared before the pass ends, or m_Infos would keep the address of a dead
        // object.
        m_Infos.m_p3DMath = &math;
        C3DObjectRaw model(&m_Infos);
        ASSERT_EQ(model.LoadFromPacker(&m_Infos.m_MainPacker), eOK) << c.m_strModel;
        // The model has one group for each scene object, which lets a label refer to its object by
        // group number.
        ASSERT_EQ(model.GetModel()->m_dwGroupCount, c.m_dwObjects);
        EXPECT_EQ(model.GetModel()->m_pTextureNames[0], c.m_strFirstTexture);
        model.Release();
        m_Infos.m_p3DMath = nullptr;
    }
    // Reading a scene adds its objects to the total in the shared state: 2 for the timer and 2 for
    // the labels make 4.
    EXPECT_EQ(m_State.m_dwSceneObjectTotal, total);

    // The time stands in the frame: its point moved by an eighth of the text size is the frame's centre.
    EXPECT_EQ(timer.m_vText[0] + timer.m_fTextSize / 8, 512.0f);
    // In the sample TEXT_Y is 40 and TEXT_SIZE is 32, so 40 + 32 / 8 = 44.
    EXPECT_EQ(timer.m_vText[1] + timer.m_fTextSize / 8, 44.0f);
    EXPECT_EQ(timer.m_dwSpare, 0u);
    // The guide slides in from the left, the keeper from the right, each from out of sight.
    ASSERT_EQ(labels.GetLabelCount(), 2u);
    EXPECT_EQ(labels.m_Labels[0].m_dwGroup, 0u);
    // Side 1 is the left and side 3, checked below for the keeper, the right.
    EXPECT_EQ(labels.GetLabelSide(0), 1);
    // A label's width is separate from its picture's: the guide's object is 128 wide in
    // labels_0.params.
    EXPECT_EQ(labels.GetLabelWidth(0), 160);
    EXPECT_EQ(labels.m_Labels[1].m_dwGroup, 1u);
    EXPECT_EQ(labels.GetLabelSide(1), 3);
    float at[3];
    labels.GetLabelPosition(1, at);
    EXPECT_EQ(at[0], -90.0f);
    EXPECT_EQ(at[1], 170.0f);
    EXPECT_EQ(at[2], 0.0f);
    timer.Free();
    labels.Free();
}

// Uses Open and not OpenRaw, as this entry is plain text without a raw header.
TEST_F(GameFilesRunTest, ExternalParametersOfferTheTimedModeAndLeadNowhere)
{
    CStream* stream = Open(kExternalDesktopEntry);
    ASSERT_NE(stream, nullptr);
    std::string text(size_t(stream->Remaining()), '\0');
    CStreamSource source(*stream);
    CBinaryReader r(source);
    ASSERT_TRUE(r.Bytes(text.data(), text.size()));
    CParamText param(text.data(), uint32_t(text.size()));
    // The default passed in each of these calls differs from the expected value, so a key missing
    // from the file fails the test instead of passing by its default.
    EXPECT_EQ(param.GetBool(u"TIME_ATTACK", u"ENABLE_TIME_ATTACK", 0), 1);
    EXPECT_EQ(param.GetInt(u"BRIGHTNESS", u"DEFAULT_BRIGHTNESS", -1), 127);
    EXPECT_EQ(param.GetInt(u"WEB_SCORING", u"NORMAL_MODE_VERSION", -1), 1);
    EXPECT_EQ(param.GetInt(u"WEB_SCORING", u"TIMED_MODE_VERSION", -1), 1);
    EXPECT_EQ(param.GetBool(u"FACEBOOK", u"ENABLE_FACEBOOK", 1), 0);
    EXPECT_EQ(param.GetBool(u"TWITTER", u"ENABLE_TWITTER", 1), 0);
    const std::pair<const char16_t*, const char16_t*> addresses[] = {{u"WEB_SCORING", u"MAIN_WEB_SITE_URL"},
                                                                     {u"WEB_SCORING", u"WEB_SCORING_SERVER_URL"},
                                                                     {u"FACEBOOK", u"FACEBOOK_URL"},
                                                                     {u"TWITTER", u"TWITTER_URL"}};
    for (const auto& [section, key] : addresses)
    {
        char16_t value[260] = {};
        ASSERT_EQ(param.GetString(section, key, u"", value, 260), eOK) << Utf16ToUtf8(key);
        const std::string address = Utf16ToUtf8(value);
        // rfind with position 0 looks at the start of the string only, so this is a prefix test.
        // An empty address, the default for a missing key, fails it.
        EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
        // The top-level name "invalid" is reserved and never resolves, so the sample cannot reach
        // a real server.
        EXPECT_NE(address.find(".invalid/"), std::string::npos) << address;
    }
}

// Each broken description is refused with its key named, and nothing is written.
TEST(GameFilesErrors, EveryBadValueIsReportedWithItsKey)
{
    // The message is only a part of the full error text. Moving TEXT_17 to TEXT_50 gives a single
    // error because entry 17 then falls back to the default, and the width 120.5 is reported
    // rounded, as 121.
    const struct
    {
        const char* m_szFile;
        const char* m_szFrom;
        const char* m_szTo;
        const char* m_szMessage;
    } cases[] = {
        {"sample.params", "LEVEL_1_KIND = HIDDEN_OBJECTS\n", "LEVEL_1_KIND = MAZE\n",
         "[LEVELS] LEVEL_1_KIND: \"MAZE\" is not a known value"},
        {"sample.params", "LEVEL_1_KIND = HIDDEN_OBJECTS\n", "", "[LEVELS] LEVEL_1_KIND: missing"},
        {"sample.params", "CLOSE_UP_1_KIND = USE_ITEMS", "CLOSE_UP_1_KIND = SHELF",
         "[CLOSE_UPS] CLOSE_UP_1_KIND: \"SHELF\" is not a known value"},
        {"sample.params", "CLOSE_UP_1 = closeups/closeup_1.params\n", "", "[CLOSE_UPS] CLOSE_UP_1: missing"},
        {"sample.params", "BYTE_A = 1", "BYTE_A = 256", "[CONSTRUCT] BYTE_A"},
        {"sample.params", "NUMBER = 1\n", "", "[CONSTRUCT] NUMBER: missing"},
        {"sample.params", "TEXT_2 = TUTORIAL_WELCOME", "TEXT_2 = WELCOME",
         "[TUTORIAL] TEXT_2: \"WELCOME\" names no string of the game table"},
        {"sample.params", "DEFAULT = TUTORIAL_END\n", "", "[TUTORIAL] DEFAULT: missing"},
        {"sample.params", "TEXT_17 = TUTORIAL_END", "TEXT_50 = TUTORIAL_END",
         "[TUTORIAL] TEXT_50: the table has entries 0 to 49"},
        {"external/HiddenObjects.External.Desktop.ini", "MAIN_WEB_SITE_URL = https://", "MAIN_WEB_SITE_URL = file:///",
         "[WEB_SCORING] MAIN_WEB_SITE_URL: \"file:///"},
        {"external/HiddenObjects.External.Desktop.ini", "ENABLE_TIME_ATTACK = 1", "ENABLE_TIME_ATTACK = 2",
         "[TIME_ATTACK] ENABLE_TIME_ATTACK"},
        {"external/HiddenObjects.External.Desktop.ini", "DEFAULT_BRIGHTNESS = 127", "DEFAULT_BRIGHTNESS = 300",
         "[BRIGHTNESS] DEFAULT_BRIGHTNESS"},
        // The timed mode's seconds name a list some step plays: the meadow's step has no collection, the
        // cellar's second step is its quiz, level 3 is the match-3.
        {"external/HiddenObjects.External.Desktop.ini", "LEVEL_1_PARAM_1_EXTRA_SECONDS_ON_XO",
         "LEVEL_1_PARAM_1_EXTRA_SECONDS_ON_CO", "[TIME_ATTACK] LEVEL_1_PARAM_1_EXTRA_SECONDS_ON_CO: names no list"},
        {"external/HiddenObjects.External.Desktop.ini", "LEVEL_2_PARAM_1_EXTRA_SECONDS_ON_HO",
         "LEVEL_2_PARAM_2_EXTRA_SECONDS_ON_HO", "[TIME_ATTACK] LEVEL_2_PARAM_2_EXTRA_SECONDS_ON_HO: names no list"},
        {"external/HiddenObjects.External.Desktop.ini", "LEVEL_1_PARAM_1_EXTRA_SECONDS_ON_HO",
         "LEVEL_3_PARAM_1_EXTRA_SECONDS_ON_HO", "[TIME_ATTACK] LEVEL_3_PARAM_1_EXTRA_SECONDS_ON_HO: names no list"},
        {"external/HiddenObjects.External.Desktop.ini", "LEVEL_7_PARAM_1_EXTRA_SECONDS_ON_HO = 40",
         "LEVEL_7_PARAM_1_EXTRA_SECONDS_ON_HO = -40", "[TIME_ATTACK] LEVEL_7_PARAM_1_EXTRA_SECONDS_ON_HO"},
        {"external/HiddenObjects.External.Desktop.ini", "ENABLE_TWITTER = 0\n", "",
         "[TWITTER] ENABLE_TWITTER: missing"},
        {"external/HiddenObjects.External.Desktop.ini", "; The social", "; The soci\xc3\xa4l", "keep it to ASCII"},
        {"sample.params", "BYTE_B = 1", "BYTE_B = 1\nBYTE_C = 1", "[CONSTRUCT] BYTE_C: not a key of this section"},
        {"external/HiddenObjects.External.Desktop.ini", "[TWITTER]", "[TWITTER]\nTWITTER_HANDLE = grimholt",
         "[TWITTER] TWITTER_HANDLE: not a key of this section"},
        {"interface/timer_0.params", "SHAPE = BOX", "SHAPE = CUBE", "timer_0.params: [OBJECT_0] SHAPE"},
        {"interface/labels_0.params", "WIDTH = 128", "WIDTH = 120.5",
         "labels_0.params: [OBJECT_0] WIDTH: 121 is not a power of two"},
        {"interface/timer_0.params", "TEXT_SIZE = 32", "TEXT_SIZE = 0", "timer_0.params: [TIMER] TEXT_SIZE"},
        {"interface/timer_0.params", "TEXT_Y = 40\n", "", "timer_0.params: [TIMER] TEXT_Y: missing"},
        {"interface/labels_0.params", "LABEL_1_OBJECT = keeper", "LABEL_1_OBJECT = ghost",
         "labels_0.params: [LABELS] LABEL_1_OBJECT: \"ghost\" names no object of the labels"},
        {"interface/labels_0.params", "LABEL_1_SIDE = RIGHT", "LABEL_1_SIDE = UP",
         "labels_0.params: [LABELS] LABEL_1_SIDE"},
    };
    for (const auto& c : cases)
    {
        // A fresh copy for each case keeps the edits from adding up. The edit has to be made
        // before the kit runs on the copy.
        CSampleCopy copy;
        copy.Edit(c.m_szFile, c.m_szFrom, c.m_szTo);
        CDataKit kit(copy.Sample(), copy.Data());
        EXPECT_FALSE(kit.Run()) << c.m_szTo;
        // Exactly one error: a bad value must not draw further complaints after it. The ASSERT
        // also protects the [0] below, and it ends the whole test at the first case that breaks
        // it.
        ASSERT_EQ(kit.Errors().size(), 1u) << c.m_szTo << (kit.Errors().empty() ? "" : ": " + kit.Errors()[0]);
        EXPECT_NE(kit.Errors()[0].find(c.m_szMessage), std::string::npos) << c.m_szTo << " gives " << kit.Errors()[0];
        // A refused run must leave no packer behind, not even a partial one.
        EXPECT_FALSE(std::filesystem::exists(kit.PackerPath()));
    }
}
} // namespace
