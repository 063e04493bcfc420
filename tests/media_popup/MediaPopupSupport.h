// What the screenshot, popup, gamma and cursor-overlay tests run on: the managed world of
// tests/support/MediaWorldTest.h, and a popup host that records every call it gets.
#pragma once

#include "tests/support/MediaWorldTest.h"

#include "engine/media/PopupTextHost.h"
#include "engine/media/Screenshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// One label of the recording host.
struct STestLabel
{
    // One of the POPUP_LABEL_ values; the popup picks fades, bubble and wrap width by it.
    int32_t m_nKind;
    // Taken off the wrap width for bubble labels; a dialog label uses GetDialogTextWidth instead.
    uint16_t m_wWidth;
    float m_Position[3];
};

// Records every call a popup makes on its host, in order ("label 1 0.5", "bubble layout 5 20 left", ...).
class CRecordingPopupHost : public CPopupTextHost
{
  public:
    uint32_t GetLabelCount() override
    {
        // Labels count from zero here but from one in text tags, so the tag L=2 means label 1.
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
        // The caller's array must have room for three floats.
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
        // Copied, so the test can compare it after the call; it is not journalled, which keeps the
        // expected journals free of positions.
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
        // A plain function pointer carries no object, so DrawText is static and finds its host
        // through the user data below.
        return &CRecordingPopupHost::DrawText;
    }
    uintptr_t GetTextCallbackData() override
    {
        return reinterpret_cast<uintptr_t>(this);
    }
    uint16_t GetPopupTextFlags() override
    {
        // Tests recognise this value in the journal as "flags 12" when the popup passes its own
        // flags on.
        return 12;
    }
    const char16_t* GetTableString(CIndexedStrings*, int32_t index) override
    {
        // The table argument is ignored, so a test may pass a pointer that is no real table.
        Note("table string " + std::to_string(index));
        // The pointer stays good until m_strTableString is changed or the host is destroyed.
        return m_strTableString.c_str();
    }

    // The callback the popup's container calls: notes the text drawn and where.
    static RESULT DrawText(const float* position, uint32_t color, const float*, uint16_t textFlags,
                           const char16_t* text, uintptr_t userData)
    {
        auto* host = reinterpret_cast<CRecordingPopupHost*>(userData);
        // A string cannot be built from a null pointer, so null text is recorded as empty.
        host->m_DrawnTexts.push_back(text ? text : u"");
        // The shift leaves the top byte, the alpha: 0xFFFFFFFF is noted as 255.
        host->Note("text at " + Number(position[0]) + " " + Number(position[1]) + " flags " +
                   std::to_string(textFlags) + " colour " + std::to_string(color >> 24));
        return eOK;
    }
    static std::string Number(float value)
    {
        char text[32];
        // %g drops trailing zeros, so 1.0f becomes "1" and 0.5f "0.5", the form the expected
        // journals use.
        snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }
    void Note(const std::string& line)
    {
        m_Journal.push_back(line);
    }
    const STestLabel& At(uint32_t label) const
    {
        // A bad index fails the test but does not stop it, so the function still has to return
        // something: a static empty label, which outlives the call.
        EXPECT_LT(label, m_Labels.size()) << "a label beyond the count was asked for";
        static const STestLabel none{0, 0, {0, 0, 0}};
        return label < m_Labels.size() ? m_Labels[label] : none;
    }

    std::vector<STestLabel> m_Labels;
    bool m_bTextBackdrop = false;
    float m_fDialogTextWidth = 300.0f;
    std::u16string m_strTableString = u"from the table";
    // Calls in the order they came; tests compare it whole, so empty it before the step under
    // test.
    std::vector<std::string> m_Journal;
    std::vector<std::u16string> m_DrawnTexts;
    std::vector<float> m_BubblePosition;
};
