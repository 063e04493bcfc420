// What the menu tests run on: the game's world set up by hand on the fake renderer with the whole-unit font
// (menu text 10 x 10 units), strings "I<n>" for template n, every picture the menus load known to the fake
// decoder, the world's flow and saved-game calls seen through the log, and the menus loaded.
#pragma once

#include "tests/support/MediaWorldTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include "base/BinaryIO.h"
#include "base/Text.h"
#include "engine/3d/CallbackContainer.h"
#include "engine/3d/Container.h"
#include "engine/3d/ObjectContainer.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/GameState.h"
#include "engine/core/Log.h"
#include "engine/core/MemoryStream.h"
#include "game/HiddenObjectsWorld.h"
#include "game/interface/DialogFrame.h"
#include "game/interface/Menus.h"
#include "game/interface/WebScoring.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace menus_test
{
// The pictures the menus load with the built-in game parameters (the social sheet only with a social page).
inline const std::vector<std::u16string>& MenuPictureNames()
{
    static const std::vector<std::u16string> names = {
        u"dlg_up_left.png",      u"dlg_up.png",           u"dlg_up_right.png",       u"dlg_left.png",
        u"dlg_body.png",         u"dlg_right.png",        u"dlg_bottom_left.png",    u"dlg_bottom.png",
        u"dlg_bottom_right.png", u"buttons.slider.png",   u"buttons.navigation.png", u"buttons.vyx.png",
        u"extended.edition.png", u"buttons.profiles.png", u"buttons.modes.png",      u"buttons.langs.png",
        u"logo_platform.png",
    };
    return names;
}

// Every name is in the packer; the fake decoder says which pictures exist.
inline RESULT AnyEntry(const char16_t* name, SPackerFile* packer)
{
    WStrCopy(packer->m_szName, name);
    return eOK;
}

// The world's own log lines ("# CHiddenObjectsWorld::Quit") as calls ("Quit").
inline std::vector<std::string>& WorldCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

inline void ObserveWorldCalls(const char16_t* line, uint8_t, void*)
{
    const std::string text = Utf16ToUtf8(line);
    const std::string prefix = "# CHiddenObjectsWorld::";
    if (text.rfind(prefix, 0) == 0)
        WorldCalls().push_back(text.substr(prefix.size(), text.size() - prefix.size() - 1));
}

// A scoring client that notes what the menus ask of it.
class CRecordingWebScoring : public CWebScoring
{
  public:
    using CWebScoring::CWebScoring;
    RESULT SendUser() override
    {
        m_Calls.push_back("SendUser");
        return m_SendResult;
    }
    bool HasUnsent() override
    {
        return m_bUnsent;
    }
    void QueueScores() override
    {
        m_Calls.push_back("QueueScores");
    }
    RESULT SendNext() override
    {
        m_Calls.push_back("SendNext");
        return m_SendResult;
    }
    void ClearRequest() override
    {
        m_Calls.push_back("ClearRequest");
    }
    bool IsBusy() override
    {
        return m_bBusy;
    }
    bool HasQueued() override
    {
        return m_bQueued;
    }
    std::vector<std::string> m_Calls;
    RESULT m_SendResult = eOK;
    bool m_bUnsent = false, m_bBusy = false, m_bQueued = false;
};

// The menus with their inner parts in reach.
class CTestMenus : public CMenus
{
  public:
    using CMenus::CMenus;
    using CMenus::m_fItemScale;
    using CMenus::m_ItemStrings;
    using CMenus::m_pActiveText;
    using CMenus::m_pButtonFrame;
    using CMenus::m_pButtonMesh;
    using CMenus::m_pIngameButtons;
    using CMenus::m_pItems;
    using CMenus::m_pNavButtons;
    using CMenus::m_pNavContainer;
    using CMenus::m_pSliderMesh;
    using CMenus::m_pTextFrame;
    using CMenus::m_szEntry;
    using CMenus::m_wClickSound;

    void PlayClickSound() override
    {
        ++m_nClicks;
        CMenus::PlayClickSound();
    }
    int m_nClicks = 0;
};

// The raw body of the dialog: scale, sound, then count string indexes (string n for template n).
inline std::vector<uint8_t> DialogBody(float scale, uint16_t sound, uint32_t count)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.F32(scale);
    w.U16(sound);
    for (uint32_t i = 0; i < count; ++i)
        w.U32(i);
    return sink.m_Bytes;
}

// Public throughout: the tables' set-up functions reach into it.
class CMenusTest : public TMediaWorldTest<CHiddenObjectsWorld>
{
  public:
    void SetUp() override
    {
        // Saved games the menus reset go to a folder of the test's own.
        m_Env.Set("XDG_DATA_HOME", m_Home.Host("").c_str());
        TMediaWorldTest::SetUp();
        WorldCalls().clear();
        log_test::SetObserver(ObserveWorldCalls, nullptr);
        SSharedInfos* si = Infos();
        si->pfGetResPacker = AnyEntry;
        m_World.m_dwResourceWord = 0x2422;
        SetGameParameters(GameText());
        UseWholeUnitFont();
        m_World.m_MenuFontSize[0] = m_World.m_MenuFontSize[1] = 10;
        m_World.m_GameFontSize[0] = m_World.m_GameFontSize[1] = 20;
        m_World.m_wPopupBorder = 200;
        FillStrings();
        for (const std::u16string& name : MenuPictureNames())
            m_pEngine->m_KnownPictures.insert(name);
        State().m_bLinks = 1;
        State().m_bWebScoring = 1;
        m_pMenus = std::make_unique<CTestMenus>(si);
        const std::vector<uint8_t> body = DialogBody(8.0f, 0xFFFF, kMenuTemplateCount);
        CMemoryStream stream(STREAM_READ, body.data(), static_cast<uint32_t>(body.size()));
        ASSERT_EQ(stream.Open(), eOK);
        ASSERT_EQ(m_pMenus->ReadRaw(&stream), eOK);
        stream.Close();
        m_World.m_pMenus = m_pMenus.get();
        if (m_bLoad)
        {
            ASSERT_EQ(m_pMenus->Load(), eOK);
        }
    }
    void TearDown() override
    {
        m_World.m_pMenus = nullptr;
        if (m_pMenus)
            m_pMenus->Unload();
        m_pMenus.reset();
        m_World.m_pWebScoring = nullptr;
        m_World.m_pNetworkEngine = nullptr;
        log_test::SetObserver(nullptr, nullptr);
        TMediaWorldTest::TearDown();
    }

    // The built-in game parameters, with extra lines after the text when given.
    virtual std::string GameText()
    {
        return std::string(BuiltinGameParamText());
    }
    // Strings "I0" to "I100", one per template.
    void FillStrings()
    {
        std::u16string text;
        std::vector<uint16_t> offsets;
        for (uint32_t i = 0; i < kMenuTemplateCount; ++i)
        {
            offsets.push_back(static_cast<uint16_t>(text.size()));
            text += u"I" + Utf8ToUtf16(std::to_string(i));
            text += u'\0';
        }
        m_pStrings->m_pText = new char16_t[text.size()];
        std::copy(text.begin(), text.end(), m_pStrings->m_pText);
        m_pStrings->m_pOffsets = new uint16_t[offsets.size()];
        std::copy(offsets.begin(), offsets.end(), m_pStrings->m_pOffsets);
        m_pStrings->m_nStrings = static_cast<uint32_t>(offsets.size());
        m_pStrings->m_nLanguage = 0;
        m_pStrings->m_bLanguageFound[0] = 1;
        m_pStrings->m_bLanguageFound[12] = 1;
    }
    SGameState& State()
    {
        return *m_World.GameState();
    }
    CHiddenObjectsWorld& World()
    {
        return m_World;
    }
    CStringsManager& Strings()
    {
        return *m_pStrings;
    }
    SSharedInfos& Shared()
    {
        return *Infos();
    }
    // An in-game button by its id.
    C3DContainer* IngameButton(uint32_t id)
    {
        CList& buttons = m_pMenus->m_pIngameButtons->GetChildren();
        for (uintptr_t v = buttons.GetFirst(); v; v = buttons.GetNext())
            if (reinterpret_cast<C3DContainer*>(v)->GetId() == id)
                return reinterpret_cast<C3DContainer*>(v);
        return nullptr;
    }
    // A network module and a recording scoring client (the module is never called).
    CRecordingWebScoring& UseNetwork()
    {
        m_pWebScoring = std::make_unique<CRecordingWebScoring>(Infos());
        m_World.m_pWebScoring = m_pWebScoring.get();
        m_World.m_pNetworkEngine = reinterpret_cast<CNetworkEngine*>(&m_NetworkToken);
        return *m_pWebScoring;
    }
    // The ids, in order, of the page's background elements (one per item).
    std::vector<uint32_t> ElementIds()
    {
        std::vector<uint32_t> ids;
        C3DContainer* page = PageElement();
        if (!page)
            return ids;
        CList& children = page->GetChildren();
        for (uintptr_t v = children.GetFirst(); v; v = children.GetNext())
            ids.push_back(reinterpret_cast<C3DContainer*>(v)->GetId());
        return ids;
    }
    C3DContainer* PageElement()
    {
        if (!m_pMenus->m_pItems)
            return nullptr;
        return reinterpret_cast<C3DContainer*>(m_pMenus->m_pItems->GetChildren().GetFirst());
    }
    // The visible navigation buttons' ids, in the order 999, 998, 997, 996.
    std::vector<uint32_t> NavShown()
    {
        std::vector<uint32_t> shown;
        for (C3DObjectContainer* button : m_pMenus->m_pNavButtons)
            if (button && button->IsVisible())
                shown.push_back(button->GetId());
        return shown;
    }
    // Where the page's element of that id stands; false when there is none.
    bool FindElement(uint32_t id, float* at)
    {
        C3DContainer* element = m_pMenus->GetItemContainer() ? m_pMenus->GetItemContainer()->FindById(id) : nullptr;
        if (!element)
            return false;
        float p[3];
        element->GetPosition(p);
        at[0] = p[0];
        at[1] = p[1];
        return true;
    }
    // The world position of an element.
    static std::pair<float, float> Where(C3DContainer* element)
    {
        float p[3];
        element->GetPosition(p);
        return {p[0], p[1]};
    }
    // A click this frame at a point: pressed and released there.
    void ClickAt(float x, float y)
    {
        SSharedInfos* si = Infos();
        si->m_fMousePressX = si->m_fMouseX = x;
        si->m_fMousePressY = si->m_fMouseY = y;
        si->m_MouseReleased[0] = 1;
        si->m_MouseDown[0] = 0;
    }
    void EndFrame()
    {
        SSharedInfos* si = Infos();
        si->m_MouseReleased[0] = 0;
        si->m_wLastChar = 0;
        std::fill(std::begin(si->m_KeyPressed), std::end(si->m_KeyPressed), uint8_t(0));
    }

    // The saved game of a mode ("normal" or "timed") and slot in the test's data folder.
    std::string SavedGame(const char* mode, uint32_t slot) const
    {
        return m_Home.Host("Vyx Adventure/Grimholt/Grimholt.v2.profile_" + std::string(mode) + "_full_" +
                           std::to_string(slot) + ".sav");
    }

    CTempFolder m_Home;
    CScopedEnv m_Env;
    std::unique_ptr<CTestMenus> m_pMenus;
    std::unique_ptr<CRecordingWebScoring> m_pWebScoring;
    int m_NetworkToken = 0;
    bool m_bLoad = true;
};
} // namespace menus_test
