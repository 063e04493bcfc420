// What the screenshot, popup, gamma and cursor-overlay tests run on: a managed world set up by hand on the
// fake renderer (its textures note every copy from the back buffer), a font whose glyphs are whole units
// wide, the world's strings manager, and a popup host that records every call it gets.
#pragma once

#include "tests/media_font/FontTestSupport.h"
#include "tests/support/BareManagedWorld.h"
#include "tests/support/Fake3DEngine.h"

#include "engine/world/ManagedWorld.h"
#include "engine/core/Modules.h"
#include "engine/core/ParamText.h"
#include "engine/core/TimerFactor.h"
#include "engine/media/PopupTextHost.h"
#include "engine/media/Screenshot.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"

#include <gtest/gtest.h>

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

// A managed world on the Win32 platform with the fake renderer loaded for a real size on the virtual
// 1024 x 768, the selected renderer's descriptor (Direct3D 8.1 unless told), the math helper and the frame
// clock. The world's own Unload is never run: each test releases what it made.
class CMediaWorldTest : public ::testing::Test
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

    CBareManagedWorld m_World;
    C3DMath m_Math;
    CTimerFactor m_Clock{m_World.m_pSharedInfos};
    CCopyNotingEngine* m_pEngine = nullptr;
    std::unique_ptr<CTextParam> m_pGameParam;
};

// One label of the recording host.
struct STestLabel
{
    int32_t m_nKind;
    uint16_t m_wWidth;
    float m_Position[3];
};

// Records every call a popup makes on its host, in order ("label 1 0.5", "bubble layout 5 20 left", ...).
class CRecordingPopupHost : public CPopupTextHost
{
  public:
    uint32_t GetLabelCount() override
    {
        return static_cast<uint32_t>(m_Labels.size());
    }
    int32_t GetLabelKind(uint32_t label) override
    {
        return At(label).m_nKind;
    }
    uint16_t GetLabelWidth(uint32_t label) override
    {
        return At(label).m_wWidth;
    }
    void GetLabelPosition(uint32_t label, float* position) override
    {
        for (int i = 0; i < 3; ++i)
            position[i] = At(label).m_Position[i];
    }
    void RenderLabel(uint32_t label, float progress) override
    {
        Note("label " + std::to_string(label) + " " + Number(progress));
    }
    bool HasTextBackdrop() override
    {
        return m_bTextBackdrop;
    }
    void RenderTextBackdrop() override
    {
        Note("text backdrop");
    }
    void RenderBlackFade(uint32_t alpha) override
    {
        Note("black " + std::to_string(alpha));
    }
    void LayoutBubble(float textWidth, float textHeight, bool arrowOnLeft) override
    {
        Note("bubble layout " + Number(textWidth) + " " + Number(textHeight) + (arrowOnLeft ? " left" : " right"));
    }
    void SetBubblePosition(const float* position) override
    {
        m_BubblePosition = {position[0], position[1], position[2]};
    }
    void RenderBubble(uint32_t alpha) override
    {
        Note("bubble " + std::to_string(alpha));
    }
    void PlayClickSound() override
    {
        Note("click");
    }
    float GetDialogTextWidth() override
    {
        return m_fDialogTextWidth;
    }
    PFN_CONTAINER_CALLBACK GetTextCallback() override
    {
        return &CRecordingPopupHost::DrawText;
    }
    uintptr_t GetTextCallbackData() override
    {
        return reinterpret_cast<uintptr_t>(this);
    }
    uint16_t GetPopupTextFlags() override
    {
        return 12;
    }
    const char16_t* GetTableString(CIndexedStrings*, int32_t index) override
    {
        Note("table string " + std::to_string(index));
        return m_strTableString.c_str();
    }

    // The callback the popup's container calls: notes the text drawn and where.
    static RESULT DrawText(const float* position, uint32_t color, const float*, uint16_t textFlags,
                           const char16_t* text, uintptr_t userData)
    {
        auto* host = reinterpret_cast<CRecordingPopupHost*>(userData);
        host->m_DrawnTexts.push_back(text ? text : u"");
        host->Note("text at " + Number(position[0]) + " " + Number(position[1]) + " flags " +
                   std::to_string(textFlags) + " colour " + std::to_string(color >> 24));
        return eOK;
    }
    static std::string Number(float value)
    {
        char text[32];
        snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }
    void Note(const std::string& line)
    {
        m_Journal.push_back(line);
    }
    const STestLabel& At(uint32_t label) const
    {
        EXPECT_LT(label, m_Labels.size()) << "a label beyond the count was asked for";
        static const STestLabel none{0, 0, {0, 0, 0}};
        return label < m_Labels.size() ? m_Labels[label] : none;
    }

    std::vector<STestLabel> m_Labels;
    bool m_bTextBackdrop = false;
    float m_fDialogTextWidth = 300.0f;
    std::u16string m_strTableString = u"from the table";
    std::vector<std::string> m_Journal;
    std::vector<std::u16string> m_DrawnTexts;
    std::vector<float> m_BubblePosition;
};
