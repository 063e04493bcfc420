// datakit: a close-up's description (its slide, zones, items, groups, completion, texts, sounds and actions)
// turned into the close-up body and read back by the game's close-ups, the refusals of what the game could
// not play, and the sample's jewel box and old chest as the game reads them.
#include "tools/datakit/CloseUpFiles.h"
#include "engine/core/VectorStream.h"
#include "tests/datakit/SampleCopy.h"
#include "tests/support/BareManagedWorld.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/SampleScene.h"
#include "tools/datakit/SampleText.h"
#include "tools/datakit/SceneFiles.h"

#include "base/BinaryIO.h"
#include "base/Text.h"
#include "engine/core/GameState.h"
#include "engine/core/Packer.h"
#include "engine/core/PackerStream.h"
#include "engine/core/Stream.h"
#include "engine/world/ManagedWorld.h"
#include "game/TooltipFindAll.h"
#include "game/TooltipUseItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
const char* const kChest = R"([CLOSE_UP]
HIDDEN = 1
STATE = OPEN
PANEL_X = 200.5
CLICK_SOUND = CLICK
ZONES = 2
GROUPS = 1

[ZONE_0]
OBJECT = hole
ITEMS = 0:key 1:coin
USES = 2
USE_TEXT = GEM
USE_SOUND = FIND
WRONG_TEXT = NO
WRONG_SOUND = CLICK
USED_UP_TEXT = WELL_DONE

[ZONE_1]
OBJECT = NONE
LEVEL_OBJECT = 1:coin

[GROUP_0]
ZONES = 1 0
TEXT = YES
SOUND = FIND
SET_LEVEL_STATE = 1:1
SHOW_OBJECTS = lid 0:door
HIDE_OBJECTS = hole

[SCENE]
WIDTH = 1024
HEIGHT = 768
OBJECTS = 3

[OBJECT_0]
NAME = tab
KIND = 4
FLAGS = VISIBLE ACTIVE
X = 0
Y = 0
WIDTH = 32
HEIGHT = 64
SHAPE = BOX
COLOR = FF000000

[OBJECT_1]
NAME = hole
KIND = 2
FLAGS = VISIBLE ACTIVE
X = -100
Y = 0
WIDTH = 32
HEIGHT = 32
SHAPE = ELLIPSE
COLOR = FF000000

[OBJECT_2]
NAME = lid
KIND = 7
X = -200
Y = 0
WIDTH = 64
HEIGHT = 32
SHAPE = BOX
COLOR = FF804020
)";

const char* const kBox = R"([CLOSE_UP]
PANEL_X = 128
ZONES = 2
COMPLETION_TEXT = WELL_DONE
COMPLETION_SOUND = FIND
COMPLETION_SET_LEVEL_STATE = 0:1
COMPLETION_ENABLE_ITEMS = 0:key slot

[ZONE_0]
OBJECT = slot
LEVEL_OBJECT = 0:key
TEXT = GEM

[ZONE_1]
OBJECT = NONE

[SCENE]
WIDTH = 1024
HEIGHT = 768
OBJECTS = 1

[OBJECT_0]
NAME = slot
KIND = 2
X = -64
Y = 0
WIDTH = 32
HEIGHT = 32
SHAPE = BOX
COLOR = FF00FF00
)";

const std::vector<std::string> kTexts = {"MEADOW", "GEM", "QUESTION", "YES", "NO", "WELL_DONE"};
const std::vector<std::string> kSounds = {"CLICK", "FIND"};
// A game of two levels; the test's close-up is close-up 3, so its items link to it as CLOSE_UP 4.
const std::vector<SLevelNames> kLevels = {{{"door", "key"}, {6, 2}, {0, 4}, 2}, {{"wall", "coin"}, {7, 2}, {0, 4}, 2}};
const SCloseUpContext kContext{3, &kTexts, &kSounds, &kLevels};

// The description read as datakit reads it; the errors in errors.
bool ReadCloseUp(const std::string& text, uint32_t kind, SSceneDesc& scene, SCloseUpDesc& closeUp,
                 std::vector<std::string>& errors)
{
    CSampleText t(text, "closeup.params");
    const bool sceneRead = ReadSceneDesc(t, scene);
    const bool closeUpRead = ReadCloseUpDesc(t, scene, kContext, kind, closeUp);
    t.CheckKnownKeys();
    errors = t.Errors();
    return sceneRead && closeUpRead && errors.empty();
}

// A game close-up whose models are found in a packer (or taken on trust without one).
template <class TBase> class TPackedCloseUp : public TBase
{
  public:
    using TBase::TBase;
    RESULT LoadObject(C3DObject*, const char16_t* name) override
    {
        m_Models.push_back(Utf16ToUtf8(name));
        return !m_pPacker || Succeeded(PackerFindEntry(name, m_pPacker)) ? eOK : eFAILED;
    }
    SPackerFile* m_pPacker = nullptr;
    std::vector<std::string> m_Models;
};

// The raw body (scene body and close-up body) read by a game close-up of number 3.
template <class T> void ReadBack(const SSceneDesc& scene, const SCloseUpDesc& desc, T& closeUp)
{
    std::vector<uint8_t> body = SceneBodyBytes(scene);
    const std::vector<uint8_t> part = CloseUpBodyBytes(desc);
    body.insert(body.end(), part.begin(), part.end());
    CVectorStream stream(body);
    ASSERT_EQ(closeUp.ReadRaw(&stream), eOK);
    EXPECT_EQ(stream.Remaining(), 0u);
}

std::vector<uint32_t> Entries(const std::unique_ptr<CAction>& action)
{
    const auto* a = static_cast<const TAction<uint16_t>*>(action.get());
    return a ? std::vector<uint32_t>(a->m_pEntries, a->m_pEntries + a->m_nCount) : std::vector<uint32_t>{};
}

// The shared record of a bare world, which names the models with the application name.
struct SCloseUpWorld
{
    SCloseUpWorld()
    {
        InitSharedInfos(m_Infos);
        m_Infos.m_pGameState = &m_State;
        m_Infos.m_pWorld = &m_World;
        WStrCopy(m_World.m_szApplicationName, u"Grimholt");
    }
    SSharedInfos m_Infos;
    SGameState m_State{};
    CBareManagedWorld m_World;
};

class CloseUpFiles : public ::testing::Test, protected SCloseUpWorld
{
};

TEST_F(CloseUpFiles, AnItemCloseUpsDescriptionBecomesTheBodyTheGameReads)
{
    SSceneDesc scene;
    SCloseUpDesc desc;
    std::vector<std::string> errors;
    ASSERT_TRUE(ReadCloseUp(kChest, SCENE_KIND_CLOSE_UP_USE_ITEMS, scene, desc, errors)) << errors[0];
    TPackedCloseUp<CTooltipUseItems> chest(&m_Infos, 3);
    ASSERT_NO_FATAL_FAILURE(ReadBack(scene, desc, chest));
    EXPECT_EQ(chest.m_bHidden, 1);
    EXPECT_EQ(chest.m_dwState, uint32_t(CLOSE_UP_OPEN));
    EXPECT_EQ(chest.m_fPanelX, 200.5f);
    EXPECT_EQ(chest.GetSoundRecord()->m_wClickSound, 0);
    ASSERT_EQ(chest.m_Zones.size(), 2u);
    const SUseItemsZone& hole = chest.m_Zones[0];
    EXPECT_EQ(hole.m_wObject, 1);
    EXPECT_EQ(hole.m_wLevel, 0xFFFF); // names no level object
    EXPECT_EQ(hole.m_Keys, (std::vector<uint32_t>{0 << 16 | 1, 1 << 16 | 1}));
    EXPECT_EQ(hole.m_wUses, 2);
    EXPECT_EQ(hole.m_nUseText, 1);
    EXPECT_EQ(hole.m_wUseSound, 1);
    EXPECT_EQ(hole.m_nWrongText, 4);
    EXPECT_EQ(hole.m_wWrongSound, 0);
    EXPECT_EQ(hole.m_nUsedUpText, 5);
    const SUseItemsZone& none = chest.m_Zones[1];
    EXPECT_EQ(none.m_wObject, kNoZoneObject);
    EXPECT_EQ(none.m_wLevel, 1);
    EXPECT_EQ(none.m_wLevelObject, 1);
    EXPECT_TRUE(none.m_Keys.empty());
    EXPECT_EQ(none.m_wUses, 1);
    EXPECT_EQ(none.m_nUseText, -1);
    EXPECT_EQ(none.m_wUseSound, 0xFFFF);
    ASSERT_EQ(chest.m_Groups.size(), 1u);
    const SUseItemsGroup& g = chest.m_Groups[0];
    EXPECT_EQ(g.m_Zones, (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(g.m_nText, 3);
    EXPECT_EQ(g.m_wSound, 1);
    // Level 1's step 1; the close-up's own lid (bit 15, close-up 3) and level 0's door.
    EXPECT_EQ(Entries(g.m_Actions.m_pActions[CLOSE_UP_SET_LEVEL_STATE]), std::vector<uint32_t>{0x0101});
    EXPECT_EQ(Entries(g.m_Actions.m_pActions[CLOSE_UP_SHOW_OBJECTS]), (std::vector<uint32_t>{0x8302, 0x0000}));
    EXPECT_EQ(Entries(g.m_Actions.m_pActions[CLOSE_UP_HIDE_OBJECTS]), std::vector<uint32_t>{0x8301});
    EXPECT_TRUE(Entries(g.m_Actions.m_pActions[CLOSE_UP_ENABLE_ITEMS]).empty());
    EXPECT_EQ(chest.m_Models, (std::vector<std::string>{"Grimholt_tooltip_3.obj.3dx", "Grimholt_tooltip_3.col.3dx"}));
    chest.Free();

    // The body's first fields, byte by byte: hidden, state, panel x, zone count, click sound, the zones.
    const std::vector<uint8_t> bytes = CloseUpBodyBytes(desc);
    float panel = 200.5f;
    uint8_t p[4];
    std::memcpy(p, &panel, 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 23),
              (std::vector<uint8_t>{1, 0, 0, 0, 0, p[0], p[1], p[2], p[3], 2,    0,   0,
                                    0, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(CloseUpFiles, ACollectingCloseUpsDescriptionBecomesTheBodyTheGameReads)
{
    SSceneDesc scene;
    SCloseUpDesc desc;
    std::vector<std::string> errors;
    ASSERT_TRUE(ReadCloseUp(kBox, SCENE_KIND_CLOSE_UP_FIND_ALL, scene, desc, errors)) << errors[0];
    TPackedCloseUp<CTooltipFindAll> box(&m_Infos, 3);
    ASSERT_NO_FATAL_FAILURE(ReadBack(scene, desc, box));
    EXPECT_EQ(box.m_bHidden, 0);
    EXPECT_EQ(box.m_dwState, uint32_t(CLOSE_UP_CLOSED));
    EXPECT_EQ(box.GetSoundRecord()->m_wClickSound, 0xFFFF);
    ASSERT_EQ(box.m_Zones.size(), 2u);
    EXPECT_EQ(box.m_Zones[0].m_wObject, 0);
    EXPECT_EQ(box.m_Zones[0].m_wLevelObject, 1);
    EXPECT_EQ(box.m_Zones[0].m_nText, 1);
    EXPECT_EQ(box.m_Zones[1].m_wObject, kNoZoneObject);
    EXPECT_EQ(box.m_Zones[1].m_nText, -1);
    EXPECT_EQ(box.Record()->m_nCompletionText, 5);
    EXPECT_EQ(box.Record()->m_wCompletionSound, 1);
    EXPECT_EQ(Entries(box.Record()->m_Actions.m_pActions[CLOSE_UP_SET_LEVEL_STATE]), std::vector<uint32_t>{0x0001});
    EXPECT_EQ(Entries(box.Record()->m_Actions.m_pActions[CLOSE_UP_ENABLE_ITEMS]),
              (std::vector<uint32_t>{0x0001, 0x8300}));
    box.Free();
}

TEST(CloseUpFilesErrors, WhatTheGameCouldNotPlayIsRefusedWithItsKey)
{
    const struct
    {
        const char* m_szText;
        uint32_t m_dwKind;
        const char* m_szFrom;
        const char* m_szTo;
        const char* m_szMessage;
    } cases[] = {
        {kChest, SCENE_KIND_CLOSE_UP_USE_ITEMS, "OBJECT = hole", "OBJECT = lid",
         "[ZONE_0] OBJECT: \"lid\": an item close-up takes items on objects of KIND 2 only"},
        {kChest, SCENE_KIND_CLOSE_UP_USE_ITEMS, "ITEMS = 0:key 1:coin", "ITEMS = 0:door",
         "[ZONE_0] ITEMS: \"0:door\" does not link to this close-up (its CLOSE_UP is not 4)"},
        {kChest, SCENE_KIND_CLOSE_UP_USE_ITEMS, "ITEMS = 0:key 1:coin", "ITEMS = 2:key",
         "[ZONE_0] ITEMS: \"2:key\" is not level:object with a level of the game (0 to 1)"},
        {kChest, SCENE_KIND_CLOSE_UP_USE_ITEMS, "ITEMS = 0:key 1:coin", "ITEMS = 0:lamp",
         "[ZONE_0] ITEMS: \"lamp\" names no object of level 0"},
        {kChest, SCENE_KIND_CLOSE_UP_USE_ITEMS, "ZONES = 1 0", "ZONES = 1 2",
         "[GROUP_0] ZONES: 2 is no zone of the close-up (0 to 1)"},
        {kChest, SCENE_KIND_CLOSE_UP_USE_ITEMS, "SET_LEVEL_STATE = 1:1", "SET_LEVEL_STATE = 1:2",
         "[GROUP_0] SET_LEVEL_STATE: \"1:2\" is not level:step of a step of the game"},
        {kChest, SCENE_KIND_CLOSE_UP_USE_ITEMS, "SHOW_OBJECTS = lid 0:door", "SHOW_OBJECTS = chest",
         "[GROUP_0] SHOW_OBJECTS: \"chest\" names no object of the close-up"},
        {kChest, SCENE_KIND_CLOSE_UP_USE_ITEMS, "USE_TEXT = GEM", "USE_TEXT = GEMS",
         "[ZONE_0] USE_TEXT: \"GEMS\" names no string of the game table"},
        {kChest, SCENE_KIND_CLOSE_UP_USE_ITEMS, "USE_SOUND = FIND", "USE_SOUND = BELL",
         "[ZONE_0] USE_SOUND: \"BELL\" is no sound of the sound list"},
        {kChest, SCENE_KIND_CLOSE_UP_USE_ITEMS, "STATE = OPEN", "STATE = OPENING", "[CLOSE_UP] STATE"},
        {kChest, SCENE_KIND_CLOSE_UP_USE_ITEMS, "PANEL_X = 200.5\n", "", "[CLOSE_UP] PANEL_X: missing"},
        {kChest, SCENE_KIND_CLOSE_UP_USE_ITEMS, "[ZONE_1]", "[ZONE_1]\nTEXT = GEM",
         "[ZONE_1] TEXT: not a key of this section"},
        // An item close-up's keys in a collecting close-up.
        {kChest, SCENE_KIND_CLOSE_UP_FIND_ALL, "GROUPS = 1", "GROUPS = 1",
         "[CLOSE_UP] GROUPS: not a key of this section"},
        {kBox, SCENE_KIND_CLOSE_UP_FIND_ALL, "KIND = 2\n", "KIND = 2\nFLAGS = VISIBLE\n",
         "[ZONE_0] OBJECT: \"slot\": a collecting close-up's zone starts hidden (the find shows it)"},
        {kBox, SCENE_KIND_CLOSE_UP_FIND_ALL, "LEVEL_OBJECT = 0:key", "LEVEL_OBJECT = 0:door",
         "[ZONE_0] LEVEL_OBJECT: \"0:door\" is no collection object (KIND 2)"},
        {kBox, SCENE_KIND_CLOSE_UP_FIND_ALL, "COMPLETION_TEXT = WELL_DONE", "COMPLETION_TEXT = WELL_DONE\nGROUPS = 1",
         "[CLOSE_UP] GROUPS: not a key of this section"},
        {kBox, SCENE_KIND_CLOSE_UP_USE_ITEMS, "COMPLETION_TEXT = WELL_DONE\n", "",
         "[CLOSE_UP] COMPLETION_SOUND: not a key of this section"},
    };
    for (const auto& c : cases)
    {
        std::string text = c.m_szText;
        const size_t at = text.find(c.m_szFrom);
        ASSERT_NE(at, std::string::npos) << c.m_szFrom;
        text.replace(at, std::strlen(c.m_szFrom), c.m_szTo);
        SSceneDesc scene;
        SCloseUpDesc desc;
        std::vector<std::string> errors;
        EXPECT_FALSE(ReadCloseUp(text, c.m_dwKind, scene, desc, errors)) << c.m_szTo;
        ASSERT_FALSE(errors.empty()) << c.m_szTo;
        const bool named = std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
            return e.find(c.m_szMessage) != std::string::npos;
        });
        EXPECT_TRUE(named) << c.m_szTo << " gives " << errors[0];
    }
}

// The sample built once, its close-ups read back by the game's close-ups.
class SampleCloseUpsTest : public ::testing::Test, protected CSampleCopy, protected SCloseUpWorld
{
  protected:
    void SetUp() override
    {
        CDataKit kit(Sample(), Data());
        ASSERT_TRUE(kit.Run()) << (kit.Errors().empty() ? "" : kit.Errors()[0]);
        ASSERT_EQ(PackerOpen(&m_Infos.m_MainPacker, Utf8ToUtf16(kit.PackerPath()).c_str()), eOK);
        m_bModels = kit.Warnings().empty();
    }
    void TearDown() override
    {
        PackerClose(&m_Infos.m_MainPacker);
    }
    template <class T> void Read(uint32_t n, TPackedCloseUp<T>& closeUp)
    {
        // The packer's entry cursor serves the model lookups too: the models are looked for afterwards.
        ASSERT_EQ(PackerFindEntry(Utf8ToUtf16(CloseUpRawName(n)).c_str(), &m_Infos.m_MainPacker), eOK);
        CPackerStream stream(STREAM_READ, &m_Infos.m_MainPacker);
        ASSERT_EQ(stream.Open(), eOK);
        ASSERT_EQ(CheckRawFileHeader(stream, kRawFileVersion, "Grimholt"), RAW_HEADER_OK);
        ASSERT_EQ(closeUp.ReadRaw(&stream), eOK) << "close-up " << n;
        EXPECT_EQ(stream.Remaining(), 0u) << "close-up " << n;
        if (!m_bModels)
            return; // the engine's writer could not write models here
        for (const std::string& model :
             {CloseUpDisplayModelName("Grimholt", n), CloseUpCollisionModelName("Grimholt", n)})
            EXPECT_EQ(PackerFindEntry(Utf8ToUtf16(model).c_str(), &m_Infos.m_MainPacker), eOK) << model;
    }

    bool m_bModels = false;
};

TEST_F(SampleCloseUpsTest, TheJewelBoxWaitsForTheCellarsThreeGems)
{
    TPackedCloseUp<CTooltipFindAll> box(&m_Infos, 0);
    ASSERT_NO_FATAL_FAILURE(Read(0, box));
    EXPECT_EQ(box.m_Models, (std::vector<std::string>{"Grimholt_tooltip_0.obj.3dx", "Grimholt_tooltip_0.col.3dx"}));
    EXPECT_EQ(box.m_bHidden, 1); // until the cellar's treasures show it
    EXPECT_EQ(box.m_fPanelX, 256.0f);
    ASSERT_EQ(box.m_Zones.size(), 3u);
    const uint32_t ruby = 10;
    for (uint32_t z = 0; z < 3; ++z)
    {
        EXPECT_EQ(box.m_Zones[z].m_wLevel, 1) << z;
        EXPECT_EQ(box.m_Zones[z].m_wLevelObject, ruby + z) << z;
        const SSceneObject& slot = box.m_pObjects[box.m_Zones[z].m_wObject];
        EXPECT_FALSE(slot.m_dwFlags & SCENE_OBJECT_VISIBLE) << z;
    }
    EXPECT_EQ(box.Record()->m_nCompletionText, TextNumber("JEWELS_COMPLETE"));
    EXPECT_EQ(box.Record()->m_wCompletionSound, SoundNumber("SOLVED"));
    EXPECT_EQ(box.m_pObjects[1].m_dwKind, kCloseUpKindTab);
    box.Free();
}

TEST_F(SampleCloseUpsTest, TheOldChestTakesTheIronKeyAndItsPadlockNothing)
{
    TPackedCloseUp<CTooltipUseItems> chest(&m_Infos, 1);
    ASSERT_NO_FATAL_FAILURE(Read(1, chest));
    ASSERT_EQ(chest.m_Zones.size(), 2u);
    const uint32_t ironKey = 13;
    const SUseItemsZone& keyhole = chest.m_Zones[0];
    EXPECT_EQ(keyhole.m_Keys, std::vector<uint32_t>{1u << 16 | ironKey});
    EXPECT_EQ(keyhole.m_wUses, 1);
    EXPECT_EQ(keyhole.m_nUseText, TextNumber("KEY_TURNS"));
    EXPECT_EQ(chest.m_pObjects[keyhole.m_wObject].m_dwKind, kCloseUpKindZone);
    const SUseItemsZone& padlock = chest.m_Zones[1];
    EXPECT_TRUE(padlock.m_Keys.empty());
    EXPECT_EQ(padlock.m_nWrongText, TextNumber("PADLOCK_RUSTED"));
    EXPECT_EQ(padlock.m_wWrongSound, SoundNumber("MISS"));
    ASSERT_EQ(chest.m_Groups.size(), 1u);
    EXPECT_EQ(chest.m_Groups[0].m_Zones, std::vector<uint16_t>{0});
    EXPECT_EQ(chest.m_Groups[0].m_nText, TextNumber("CHEST_OPEN"));
    const uint32_t lidOpen = 4, lidClosed = 3;
    EXPECT_EQ(Entries(chest.m_Groups[0].m_Actions.m_pActions[CLOSE_UP_SHOW_OBJECTS]),
              std::vector<uint32_t>{0x8100 | lidOpen});
    EXPECT_EQ(Entries(chest.m_Groups[0].m_Actions.m_pActions[CLOSE_UP_HIDE_OBJECTS]),
              std::vector<uint32_t>{0x8100 | lidClosed});
    chest.Free();
}
} // namespace
