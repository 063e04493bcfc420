// The ten scene actions as one table: what each does to a hidden-object level's object, a close-up's
// object and a mini-game's object, the entries that name nothing, and the file form.
#include "LevelTestSupport.h"

using namespace level_tests;

namespace
{
template <class T> CAction* Make(SSharedInfos* si)
{
    return new T(si);
}

// Level 0 (hidden objects, three steps) and level 1 (a mini-game) hold objects 0 and 1; close-up 1 holds
// objects 0 and 1.
constexpr uint32_t kLevelStart = SCENE_OBJECT_VISIBLE | SCENE_OBJECT_WAITING | SCENE_OBJECT_FADING_IN; // 0x0D
constexpr uint32_t kCloseUpStart = SCENE_OBJECT_VISIBLE | SCENE_OBJECT_FADING_OUT;                     // 0x11

struct SActionCase
{
    const char* m_szName;
    CAction* (*m_pfMake)(SSharedInfos*);
    uint32_t m_dwEntrySize;
    SActionEntries m_Entries;
    int32_t m_nValue;
    RESULT m_Result;
    uint32_t m_dwLevelFlags;   // level 0, object 0
    uint32_t m_dwCloseUpFlags; // close-up 1, object 1
    uint32_t m_dwMiniFlags;    // level 1, object 0
    uint32_t m_dwCurrentParam; // level 0's step afterwards
    std::vector<std::string> m_Journal;
    std::vector<std::string> m_Logged;
};

// Object references: level 0 object 0, close-up 1 object 1, level 1 object 0, then three that name nothing.
const SActionEntries kReferences = {0x0000, 0x8101, 0x0100, 0x0500, 0x0009, 0x8300};
const std::vector<std::string> kReferenceSkips = {"0x500", "0x9", "0x8300"};

std::vector<std::string> Skipped(const char* action, const std::vector<std::string>& entries)
{
    std::vector<std::string> lines;
    for (const std::string& e : entries)
        lines.push_back(std::string(action) + "::Execute skipped entry " + e + ": no such scene or object");
    return lines;
}

const SActionCase kActionCases[] = {
    {"EnableItems",
     Make<CActionEnableItems>,
     2,
     kReferences,
     -1,
     eOK,
     0x0B,
     0x15,
     kLevelStart,
     0,
     {},
     Skipped("CActionEnableItems", kReferenceSkips)},
    {"DisableItems",
     Make<CActionDisableItems>,
     2,
     kReferences,
     -1,
     eOK,
     0x09,
     0x11,
     kLevelStart,
     0,
     {},
     Skipped("CActionDisableItems", kReferenceSkips)},
    {"HideObjects",
     Make<CActionHideObjects>,
     2,
     kReferences,
     -1,
     eOK,
     0x04,
     0x00,
     kLevelStart,
     0,
     {},
     Skipped("CActionHideObjects", kReferenceSkips)},
    {"ShowObjects",
     Make<CActionShowObjects>,
     2,
     kReferences,
     -1,
     eOK,
     0x05,
     0x01,
     kLevelStart,
     0,
     {},
     Skipped("CActionShowObjects", kReferenceSkips)},
    // Level pairs take objects of any level kind.
    {"SetScreenSpace",
     Make<CActionSetScreenSpace>,
     2,
     {0x0000, 0x0100, 0x0500, 0x0009},
     -1,
     eOK,
     0x4D,
     kCloseUpStart,
     0x4D,
     0,
     {},
     Skipped("CActionSetScreenSpace", {"0x500", "0x9"})},
    {"SetAlwaysWanted",
     Make<CActionSetAlwaysWanted>,
     2,
     {0x0000, 0x0100},
     -1,
     eOK,
     0x2D,
     kCloseUpStart,
     0x2D,
     0,
     {},
     {}},
    {"SetLevelState",
     Make<CActionSetLevelState>,
     2,
     {0x0002, 0x0005, 0x0100, 0x0700},
     -1,
     eOK,
     kLevelStart,
     kCloseUpStart,
     kLevelStart,
     2,
     {},
     {"CActionSetLevelState::Execute skipped entry 0x5: level 0 has 3 steps",
      "CActionSetLevelState::Execute skipped entry 0x100: level 1 has 0 steps",
      "CActionSetLevelState::Execute skipped entry 0x700: no such scene or object"}},
    {"StartObject",
     Make<CActionStartObject>,
     4,
     {0x00010007, 0x00050001},
     4,
     eOK,
     kLevelStart,
     kCloseUpStart,
     kLevelStart,
     0,
     {"closeup 1 StartObject 4 7 1"},
     Skipped("CActionStartObject", {"0x50001"})},
    {"StartObjectWithoutLevel",
     Make<CActionStartObject>,
     4,
     {0x00010007},
     -1,
     eFAILED,
     kLevelStart,
     kCloseUpStart,
     kLevelStart,
     0,
     {},
     {}},
    {"ShowTooltips",
     Make<CActionShowTooltips>,
     1,
     {1, 4},
     -1,
     eOK,
     kLevelStart,
     kCloseUpStart,
     kLevelStart,
     0,
     {"ShowCloseUp 1"},
     Skipped("CActionShowTooltips", {"0x4"})},
    {"HideTooltips",
     Make<CActionHideTooltips>,
     1,
     {0},
     -1,
     eOK,
     kLevelStart,
     kCloseUpStart,
     kLevelStart,
     0,
     {"HideCloseUp 0"},
     {}},
    {"Empty", Make<CActionShowObjects>, 2, {}, -1, eOK, kLevelStart, kCloseUpStart, kLevelStart, 0, {}, {}},
};

class CActionTest : public CLevelTest, public ::testing::WithParamInterface<SActionCase>
{
  protected:
    void SetUp() override
    {
        CLevelTest::SetUp();
        MakeScenes(2, 2);
        const std::vector<SObjectFields> objects = {Object(1, kLevelStart), Object(1, SCENE_OBJECT_ACTIVE)};
        ASSERT_EQ(Read(LevelBody(Fields({{}, {}, {}}, objects)), 0), eOK);
        ASSERT_EQ(Read(LevelBody(Fields({}, objects)), 1), eOK);
        Level(0).m_dwKind = SCENE_KIND_LEVEL_HIDDEN_OBJECTS;
        Level(1).m_dwKind = SCENE_KIND_LEVEL_MATCH3;
        ASSERT_EQ(ReadCloseUp(1, {Object(2, 0), Object(2, kCloseUpStart)}), eOK);
        Journal().clear();
    }
};
} // namespace

TEST_P(CActionTest, ChangesWhatItsEntriesName)
{
    const SActionCase& c = GetParam();
    SSharedInfos* si = m_World.m_pSharedInfos;
    std::unique_ptr<CAction> action(c.m_pfMake(si));
    SBytes bytes;
    WriteAction(bytes, c.m_Entries, c.m_dwEntrySize);
    CVectorStream stream(bytes.m_Bytes);
    ASSERT_EQ(action->Read(&stream), eOK);
    EXPECT_EQ(stream.Remaining(), 0u);
    LogLines().clear();

    EXPECT_EQ(action->Execute(c.m_nValue), c.m_Result);
    EXPECT_EQ(Level(0).m_pObjects[0].m_dwFlags, c.m_dwLevelFlags);
    EXPECT_EQ(Level(0).m_pObjects[1].m_dwFlags, uint32_t(SCENE_OBJECT_ACTIVE)); // named by no entry
    EXPECT_EQ(m_World.m_ppCloseUps[1]->m_pObjects[1].m_dwFlags, c.m_dwCloseUpFlags);
    EXPECT_EQ(Level(1).m_pObjects[0].m_dwFlags, c.m_dwMiniFlags);
    EXPECT_EQ(Level(0).m_dwCurrentParam, c.m_dwCurrentParam);
    EXPECT_EQ(Journal(), c.m_Journal);
    std::vector<std::string> skipped;
    for (const std::string& line : LogLines())
        if (line.find("::Execute skipped") != std::string::npos)
            skipped.push_back(line);
    EXPECT_EQ(skipped, c.m_Logged);

    // The file form comes back as it was read.
    CVectorStream written;
    ASSERT_EQ(action->Write(&written), eOK);
    EXPECT_EQ(written.m_Bytes, bytes.m_Bytes);
}

INSTANTIATE_TEST_SUITE_P(Actions, CActionTest, ::testing::ValuesIn(kActionCases),
                         [](const auto& info) { return std::string(info.param.m_szName); });

TEST(ActionFile, ShortAndOverlongCountsFail)
{
    SSharedInfos infos{};
    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{2, 0x01, 0x00, 0x02}, std::vector<uint8_t>{255, 1, 2, 3}})
    {
        CActionHideObjects action(&infos);
        CVectorStream stream(bytes);
        EXPECT_EQ(action.Read(&stream), eFAILED);
        EXPECT_EQ(action.m_nCount, 0);
        EXPECT_EQ(action.m_pEntries, nullptr);
    }
    // A count of 0 is the whole action.
    CActionShowTooltips empty(&infos);
    CVectorStream one({0, 7});
    EXPECT_EQ(empty.Read(&one), eOK);
    EXPECT_EQ(one.Remaining(), 1u);
    EXPECT_EQ(empty.m_pEntries, nullptr);
}

TEST(ActionFile, FreeEmptiesTheEntries)
{
    SSharedInfos infos{};
    CActionStartObject action(&infos);
    CVectorStream stream({1, 7, 0, 1, 0});
    ASSERT_EQ(action.Read(&stream), eOK);
    EXPECT_EQ(action.m_pEntries[0], 0x00010007u);
    EXPECT_EQ(action.Free(), eOK);
    EXPECT_EQ(action.m_nCount, 0);
    EXPECT_EQ(action.m_pEntries, nullptr);
    CVectorStream written;
    ASSERT_EQ(action.Write(&written), eOK);
    EXPECT_EQ(written.m_Bytes, std::vector<uint8_t>{0});
}
