// What the toolbar, hint and stars tests run on: the game world of the level tests (the fake renderer whose
// textures accept any picture, recording fakes for the other components, noting sounds on demand) with the
// real toolbar, hint and stars in place of their fakes, a font whose glyphs are one unit wide at scale 1,
// a strings manager holding the test's names, and the log lines of the world's calls.
#pragma once

#include "tests/game/LevelTestSupport.h"
#include "tests/media_font/FontTestSupport.h"

#include "base/Text.h"
#include "engine/core/ResourceLoading.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"
#include "game/interface/Hint.h"
#include "game/interface/Stars.h"
#include "game/interface/Toolbar.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace interface_tests
{
using namespace game_tests;
using namespace level_tests;

// A level that notes when the hint tells it the charge is full.
class CChargeLevel : public CTestLevel
{
  public:
    using CTestLevel::CTestLevel;
    int32_t OnHintCharged() override
    {
        ++m_nCharged;
        return 0;
    }
    int m_nCharged = 0;
};

// Every packer entry is there: the fake renderer makes a picture of any name.
inline RESULT FindAnyEntry(const char16_t* name, SPackerFile* packer)
{
    WStrCopy(packer->m_szName, name);
    return eOK;
}

class CInterfaceTest : public CLevelTest
{
  protected:
    void SetUp() override
    {
        CLevelTest::SetUp();
        SSharedInfos* si = m_World.m_pSharedInfos;
        // The real components in place of the fakes (the world unloads and deletes them).
        delete m_World.m_pToolbar;
        m_World.m_pToolbar = m_pBar = new CToolbar(si);
        CStateTest::m_pToolbar = nullptr;
        delete m_World.m_pHint;
        m_World.m_pHint = m_pRealHint = new CHint(si);
        CStateTest::m_pHint = nullptr;
        m_pNotingHint = nullptr;
        delete m_World.m_pStars;
        m_World.m_pStars = m_pRealStars = new CStars(si);
        CLevelTest::m_pStars = nullptr;

        // One unit per glyph at scale 1.
        auto* font = new CVesperFont(si, m_World.m_p3DEngine);
        ASSERT_EQ(font->Create(FONT_SCREEN, 1024), eOK);
        std::map<uint32_t, SGlyphRect> rects;
        for (uint32_t c = 32; c < 127; ++c)
            rects[c] = RectOfWidth(16);
        const std::vector<uint8_t> file = GlyphFile(rects, 16);
        ASSERT_EQ(font->MakeGlyphTableFromAddress(file.data(), uint32_t(file.size())), eOK);
        m_World.m_pFont = font;
        m_World.m_nFontType = FONT_TYPE_TRUETYPE;
        m_World.m_GameFontSize[0] = 12;
        m_World.m_GameFontSize[1] = 24;
        SGameState* gs = m_World.GameState();
        gs->m_ToolbarFontSize[0] = 10.0f;
        gs->m_ToolbarFontSize[1] = 20.0f;
        SetNames({u"lamp", u"key", u"a very long name"});
        // The pictures come from the packer, where every name is found.
        m_World.m_dwResourceWord = RES__PACKER << 12;
        si->pfGetResPacker = FindAnyEntry;
        Journal().clear();
        LogLines().clear();
    }

    // The game table's strings 0, 1, 2, ... (no commons); the plain symbols.
    void SetNames(const std::vector<std::u16string>& names)
    {
        auto* strings = new CStringsManager(m_World.m_pSharedInfos);
        std::u16string text;
        std::vector<uint16_t> offsets;
        for (const std::u16string& name : names)
        {
            offsets.push_back(uint16_t(text.size()));
            text += name;
            text.push_back(0);
        }
        strings->m_pText = new char16_t[text.size() + 1]();
        std::copy(text.begin(), text.end(), strings->m_pText);
        strings->m_pOffsets = new uint16_t[offsets.size() + 1]();
        std::copy(offsets.begin(), offsets.end(), strings->m_pOffsets);
        strings->m_nStrings = uint32_t(names.size());
        for (uint32_t c = 0; c < kSymbolCount - 1; ++c)
            strings->m_Symbols[c] = uint16_t(c);
        if (m_World.m_pStringsManager)
        {
            m_World.m_pStringsManager->Unload();
            delete m_World.m_pStringsManager;
        }
        m_World.m_pStringsManager = strings;
    }
    // The game parameters: the built-in text with these keys given other values.
    void SetGameKeys(const std::vector<std::pair<std::string, std::string>>& edits)
    {
        m_pEditedGame = std::make_unique<CTextParam>(GameTextWith(edits));
        m_World.m_pSharedInfos->m_pGameParam = m_pEditedGame.get();
    }
    // The external parameter file of the world (it deletes it).
    void SetExternal(const std::string& text)
    {
        delete m_World.m_pExternalParam;
        m_World.m_pExternalParam = new CTextParam(text);
    }
    // The release's two points: the press and the pointer.
    void Pointer(float pressX, float pressY, float x, float y)
    {
        SSharedInfos* si = m_World.m_pSharedInfos;
        si->m_fMousePressX = pressX;
        si->m_fMousePressY = pressY;
        si->m_fMouseX = x;
        si->m_fMouseY = y;
    }
    void Delta(double ticks)
    {
        m_World.m_pSharedInfos->m_dFrameDelta = ticks;
    }
    bool Called(const std::string& call) const
    {
        return Logged("CHiddenObjectsWorld::" + call);
    }
    // Copies of the toolbar's entries, in order.
    std::vector<SToolbarEntry> Entries() const
    {
        std::vector<SToolbarEntry> out;
        for (const SToolbarEntry* e = m_pBar->FirstEntry(); e; e = m_pBar->NextEntry())
            out.push_back(*e);
        return out;
    }
    std::vector<uint32_t> Keys() const
    {
        std::vector<uint32_t> out;
        for (const SToolbarEntry& e : Entries())
            out.push_back(e.m_dwKey);
        return out;
    }

    CToolbar* m_pBar = nullptr;
    CHint* m_pRealHint = nullptr;
    CStars* m_pRealStars = nullptr;
    std::unique_ptr<CTextParam> m_pEditedGame;
};
} // namespace interface_tests
