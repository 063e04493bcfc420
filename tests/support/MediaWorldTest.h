// A managed world set up by hand on the fake renderer (its textures note every copy from the back buffer),
// for the tests of what draws through the world's font and managers without a data set: the screenshot, the
// popup texts, the gamma and cursor overlay, the interface components. On request it gets a font whose
// glyphs are whole units wide and the world's strings manager with plain or indexed symbols.
//
// Suites using the font link tests/media_font/FontTestSupport.cpp.
#pragma once

#include "tests/media_font/FontTestSupport.h"
#include "tests/support/BareManagedWorld.h"
#include "tests/support/Fake3DEngine.h"

#include "engine/core/Modules.h"
#include "engine/core/ParamText.h"
#include "engine/core/TimerFactor.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"
#include "engine/world/ManagedWorld.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// A texture of the fake renderer that notes its size each time the frame is copied into it.
class CCopyNotingTexture : public CFakeTexture
{
  public:
    using CFakeTexture::CFakeTexture;
    RESULT CopyFromBackBuffer(uint8_t update, uint8_t screenSize, uint8_t grey, int32_t level) override
    {
        m_Copies.push_back(std::to_string(GetWidth()) + "x" + std::to_string(GetHeight()) + " " +
                           std::to_string(update) + std::to_string(screenSize) + std::to_string(grey) +
                           std::to_string(level));
        return eOK;
    }
    std::vector<std::string> m_Copies;
};

class CCopyNotingEngine : public CFake3DEngine
{
  public:
    using CFake3DEngine::CFake3DEngine;
    // The texture made last (the screenshot's, in these tests).
    CCopyNotingTexture* LastTexture() const
    {
        return m_Made.empty() ? nullptr : static_cast<CCopyNotingTexture*>(m_Made.back());
    }

  protected:
    C3DTexture* NewTexture() override
    {
        if (m_bFailNextTexture)
        {
            m_bFailNextTexture = false;
            return nullptr;
        }
        return new (std::nothrow) CCopyNotingTexture(this);
    }
};

// A game-parameter text kept alive with its parameter file.
class CTextParam : private std::string, public CParamText
{
  public:
    explicit CTextParam(const std::string& text) : std::string(text), CParamText(data(), static_cast<uint32_t>(size()))
    {
    }
};

// Indexed texts of the whole-unit font: the printable characters 32 to 126 have the glyph codes 160 to 254,
// every other character keeps its code.
constexpr char16_t kIndexedShift = 128;

// A world of type TWorld (a managed world) on the Win32 platform with the fake renderer loaded for a real
// size on the virtual 1024 x 768, the selected renderer's descriptor (Direct3D 8.1 unless told), the math
// helper and the frame clock. The world's own Unload is never run: each test releases what it made.
template <class TWorld> class TMediaWorldTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SSharedInfos* infos = Infos();
        infos->m_p3DMath = &m_Math;
        infos->m_pTimerFactor = &m_Clock;
        m_Clock.Init();
        infos->m_wVirtualWidth = 1024;
        infos->m_wVirtualHeight = 768;
        infos->m_fViewNear = 1.0f;
        infos->m_fViewFar = 20000.0f;
        infos->m_fScreenNear = -1000.0f;
        infos->m_fScreenFar = 1000.0f;
        infos->m_fFov = 45.0f;
        infos->m_dwOrientation = 1;
        infos->m_dFrameDelta = 1.0;
        SetRealSize(1024, 768);
        SelectRenderer(2);
        m_World.m_dwPlatformIndex = PLATFORM_WIN32;
        m_pEngine = new CCopyNotingEngine(infos);
        ASSERT_EQ(m_pEngine->Load(nullptr), eOK);
        m_World.m_p3DEngine = m_pEngine;
    }
    void TearDown() override
    {
        if (m_pFont)
        {
            m_World.m_pFont = nullptr;
            m_pFont->Release();
            m_pFont.reset();
        }
        if (m_pStrings)
        {
            m_World.m_pStringsManager = nullptr;
            m_pStrings.reset();
        }
        m_pEngine->Unload();
        delete m_pEngine;
        m_World.m_p3DEngine = nullptr;
    }

    SSharedInfos* Infos() const
    {
        return m_World.m_pSharedInfos;
    }
    void SetRealSize(uint16_t width, uint16_t height)
    {
        Infos()->m_wRealWidth = width;
        Infos()->m_wRealHeight = height;
    }
    // Row id of the renderer table: 2 Direct3D 8.1, 4 OpenGL 1.2.
    void SelectRenderer(size_t id)
    {
        Infos()->m_Modules[MODULE_3D].m_pDescriptor = &g_RendererDescriptors[id];
    }
    void SetGameParameters(const std::string& text)
    {
        m_pGameParam = std::make_unique<CTextParam>(text);
        Infos()->m_pGameParam = m_pGameParam.get();
    }

    // The world's font: every printable character and its indexed code one unit wide at scale 1 (16 pixels
    // of a char size 16 font), no other glyph; and the world's strings manager with plain symbols.
    void UseWholeUnitFont()
    {
        m_pFont = std::make_unique<CVesperFont>(Infos(), m_pEngine);
        ASSERT_EQ(m_pFont->Create(FONT_SCREEN, 1024), eOK);
        std::map<uint32_t, SGlyphRect> rects;
        for (uint32_t c = 32; c < 127; ++c)
            rects[c] = rects[c + kIndexedShift] = RectOfWidth(16);
        const std::vector<uint8_t> file = GlyphFile(rects, 16);
        ASSERT_EQ(m_pFont->MakeGlyphTableFromAddress(file.data(), uint32_t(file.size())), eOK);
        m_World.m_pFont = m_pFont.get();
        m_World.m_nFontType = FONT_TYPE_TRUETYPE;
        m_pStrings = std::make_unique<CStringsManager>(Infos());
        UsePlainSymbols();
        m_World.m_pStringsManager = m_pStrings.get();
    }
    void UsePlainSymbols()
    {
        for (uint32_t c = 0; c < 256; ++c)
            m_pStrings->m_Symbols[c] = uint16_t(c);
        m_pStrings->m_Symbols[256] = 0;
    }
    // The paged font's type, with the printable characters encoded as their indexed codes.
    void UseIndexedSymbols()
    {
        m_World.m_nFontType = FONT_TYPE_CHARSET;
        UsePlainSymbols();
        for (uint32_t c = 32; c < 127; ++c)
            m_pStrings->m_Symbols[c] = uint16_t(c + kIndexedShift);
    }
    // A plain text in the indexed codes (line feeds stay).
    static std::u16string Indexed(const std::u16string& text)
    {
        std::u16string out = text;
        for (char16_t& c : out)
            if (c >= 32 && c < 127)
                c = char16_t(c + kIndexedShift);
        return out;
    }

    TWorld m_World;
    C3DMath m_Math;
    CTimerFactor m_Clock{m_World.m_pSharedInfos};
    CCopyNotingEngine* m_pEngine = nullptr;
    std::unique_ptr<CTextParam> m_pGameParam;
    std::unique_ptr<CVesperFont> m_pFont;
    std::unique_ptr<CStringsManager> m_pStrings;
};

using CMediaWorldTest = TMediaWorldTest<CBareManagedWorld>;
