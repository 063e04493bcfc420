// What the tests of the screens around play run on: the game's world set up by hand on the fake renderer
// (no data set), its resources from a packer lookup that finds only the names the test declares (each also
// known to the fake decoder), the built-in game parameters or a text of the test's, a temporary data folder,
// and a game state with the background picture's size and identity views.
#pragma once

#include "tests/support/MediaWorldTest.h"
#include "tests/support/TempFolder.h"

#include "base/Text.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/GameState.h"
#include "engine/core/PackerFile.h"
#include "engine/core/ResourceLoading.h"
#include "game/HiddenObjectsWorld.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace screens_test
{
// The packer's entries.
inline std::set<std::u16string>& Entries()
{
    static std::set<std::u16string> entries;
    return entries;
}

// Every name looked up, in order.
inline std::vector<std::u16string>& Lookups()
{
    static std::vector<std::u16string> lookups;
    return lookups;
}

inline RESULT FindEntry(const char16_t* name, SPackerFile* packer)
{
    if (name)
        Lookups().emplace_back(name);
    if (!name || !Entries().count(name))
        return eFAILED;
    WStrCopy(packer->m_szName, name);
    return eOK;
}

// The pictures the components load with the built-in game parameters.
inline const std::vector<std::u16string>& BuiltinPictures()
{
    static const std::vector<std::u16string> names = {
        u"textures/background.png",
        u"textures/loading_small.png",
        u"textures/loading_big.png",
        u"textures/logo_publisher.png",
        u"textures/logo_studio.png",
        u"textures/logo_collection.png",
        u"textures/touch.png",
        u"textures/bubble_up_left.png",
        u"textures/bubble_up_right.png",
        u"textures/bubble_bottom_left.png",
        u"textures/bubble_bottom_right.png",
        u"textures/bubble_body.png",
        u"textures/bubble_arrow.png",
        u"textures/flashlight.png",
    };
    return names;
}

class CScreenTest : public TMediaWorldTest<CHiddenObjectsWorld>
{
  public:
    void SetUp() override
    {
        TMediaWorldTest::SetUp();
        SSharedInfos* si = Infos();
        si->pfGetResPacker = FindEntry;
        m_World.m_dwResourceWord = RES__PACKER << 12;
        si->m_nResourceWord = 0; // as on the desktop: resources keep their whole names
        SetGameParameters(std::string(BuiltinGameParamText()));
        Entries().clear();
        Lookups().clear();
        for (const std::u16string& name : BuiltinPictures())
            Declare(name);
        WStrCopy(si->m_szDataFolder, m_Folder.Engine("").c_str());
        SGameState& gs = State();
        gs.m_fBackgroundTextureWidth = 1024.0f;
        gs.m_fBackgroundTextureHeight = 768.0f;
        for (float* m : {gs.m_matLevelView, gs.m_matTimerView, gs.m_matBackgroundFit, gs.m_matOverlayView})
            m_Math.MatrixIdentity(m);
        WStrCopy(gs.m_szRawPrefix, u"_raw.full.Win32/");
    }
    void TearDown() override
    {
        Entries().clear();
        TMediaWorldTest::TearDown();
    }

    // A packer entry the fake decoder takes as a picture.
    void Declare(const std::u16string& name)
    {
        Entries().insert(name);
        m_pEngine->m_KnownPictures.insert(name);
    }
    // The built-in game parameters with lines added at the end of a section (given as "[SECTION]").
    void AddParameters(const std::string& section, const std::string& lines)
    {
        std::string text(BuiltinGameParamText());
        const size_t at = text.find(section + "\n");
        ASSERT_NE(at, std::string::npos) << section;
        text.insert(at + section.size() + 1, lines);
        SetGameParameters(text);
    }
    SGameState& State()
    {
        return *m_World.GameState();
    }

    CTempFolder m_Folder;
};

// The draws a renderer object recorded since the last call (whole renders and single groups).
inline std::vector<SGroupDraw> TakeGroupDraws(C3DObject* object)
{
    auto* mesh = Recording(object);
    std::vector<SGroupDraw> draws = mesh->m_GroupsDrawn;
    mesh->m_GroupsDrawn.clear();
    return draws;
}
inline std::vector<SDraw> TakeDraws(C3DObject* object)
{
    auto* mesh = Recording(object);
    std::vector<SDraw> draws = mesh->m_Drawn;
    mesh->m_Drawn.clear();
    return draws;
}

// The name a texture keeps, as UTF-8 ("" for none).
inline std::string NameOf(const C3DTexture* texture)
{
    const char16_t* name = texture ? texture->GetName() : nullptr;
    return name ? Utf16ToUtf8(name) : "";
}
} // namespace screens_test
