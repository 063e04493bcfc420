// A text shown in pages, optionally spoken by a character label. The text is split into pages at the
// page-separator symbol and each page is wrapped to the screen width; inline tags at the start of a page
// choose the speaking label; with a speech-bubble label the label fades in and the page is typed out inside
// the bubble. Messages from the game's input step forward and back, finish the typing or close the popup.
//
// Special characters are the strings manager's symbols of "|" (line feed), "#" (page separator), "\" (opens
// and closes a tag block), "," (between tags), "%" (a number in a format) and "$" (ends a formatted number),
// so they work with indexed texts. Tags: "L=n" speaks with label n - 1, "S=name" names a sound (taken out of
// the text, not played).
//
// Usual order: Init once; to open a popup SetText (or Format), then ShowNextChunk(1); every frame Update with
// the frame's popup message, then RenderLabel and Render; Reset or message 999 closes it; HotReload after a
// change of language.
#pragma once

#include "engine/core/WorldComponent.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <initializer_list>

class C3DCallbackContainer;
class CIndexedStrings;
class CManagedWorld;
class CPopupTextHost;

constexpr uint32_t kPopupTextCapacity = 4096; // characters of each buffer, terminator included

// The popup's states.
enum EPopupState : uint32_t
{
    POPUP_LABEL_FADING_IN = 0,
    POPUP_TYPING = 1,
    POPUP_PAGE_SHOWN = 2,
    POPUP_LABEL_FADING_OUT = 3,
};

// Update's messages and answers.
constexpr uint32_t POPUP_MESSAGE_PLACE = 4; // no input; also the answer when the popup took the message
constexpr uint32_t POPUP_MESSAGE_BACK = 996;
constexpr uint32_t POPUP_MESSAGE_FORWARD = 997;
constexpr uint32_t POPUP_MESSAGE_FORWARD_EX = 998;
constexpr uint32_t POPUP_MESSAGE_CLOSE = 999;

class CPopupText : public CWorldComponent
{
  public:
    // host draws the labels, backdrops and bubble and gives the text callback; it outlives the popup.
    CPopupText(SSharedInfos* sharedInfos, CPopupTextHost* host);
    CPopupText(const CPopupText&) = delete;
    CPopupText& operator=(const CPopupText&) = delete;
    // Frees the three buffers.
    ~CPopupText() override;

    // Deletes the text container through the renderer, empties the popup and frees the buffers; 0.
    RESULT Unload() override;
    // Stores the font scales, allocates the three zeroed buffers and makes the text container that draws the
    // display buffer through the world's text callback. eOUT_OF_MEMORY or eFAILED when they cannot be made.
    virtual RESULT Init(float scaleX, float scaleY);

    // Copies the text (at most 4095 characters) with its string index (-1 for none), turns the line-feed
    // markers into line feeds and starts from the first page. Returns the number of markers replaced.
    uint32_t SetText(int32_t stringIndex, const char16_t* text);
    // As SetText with a text printed from format and count integers. Indexed texts (font type 2) put the
    // numbers, encoded, in place of the first count "%" symbols and the letter after each; other texts go
    // through FormatText. Returns the text buffer.
    const char16_t* Format(int32_t stringIndex, const char16_t* format, const int32_t* numbers, uint32_t count);
    const char16_t* Format(int32_t stringIndex, const char16_t* format, std::initializer_list<int32_t> numbers)
    {
        return Format(stringIndex, format, numbers.begin(), static_cast<uint32_t>(numbers.size()));
    }
    // Shows the next page, animated or not; true when it is the first page or when there was no next page.
    bool ShowNextChunk(uint8_t animate);
    // Shows the previous page; false when already on the first page (shown again).
    bool ShowPreviousChunk();
    // Places the text, steps the animation by the frame delta and handles the message: 996 back, 997 and 998
    // forward (or finish the typing), 999 close. Returns the message, or 4 when the popup took it.
    uint32_t Update(uint32_t message, float baseY, uint32_t unused);
    using CWorldComponent::Update;
    // Draws what lies behind the text (the screenshot, the black layer or the text backdrop) and the label.
    void RenderLabel(uint8_t screenshot, uint8_t blackBackdrop, uint8_t textBackdrop);
    // Draws the bubble and the text.
    void Render() override;
    // Reloads the text of the remembered string index (from table when given, else the strings manager) and
    // shows its first page; without an index the text says it cannot be reloaded. ShowNextChunk's answer.
    bool HotReload(CIndexedStrings* table);
    // No label, no string index, no pages, buffers cleared.
    void Reset();

    // The popup's state, for the owners' navigation buttons and the tests.
    uint32_t GetState() const
    {
        return m_nState;
    }
    bool HasNextPage() const
    {
        return m_pNextPage != nullptr;
    }
    const char16_t* GetText() const
    {
        return m_pText;
    }
    const char16_t* GetPage() const
    {
        return m_pPage;
    }
    const char16_t* GetDisplayText() const
    {
        return m_pDisplay;
    }
    int32_t GetLabel() const
    {
        return m_nLabel;
    }
    int32_t GetFadingLabel() const
    {
        return m_nFadingLabel;
    }
    int32_t GetStringIndex() const
    {
        return m_nStringIndex;
    }
    C3DCallbackContainer* GetContainer() const
    {
        return m_pContainer;
    }

  private:
    CManagedWorld* World() const;
    // The glyph code of a special character (the character itself without a strings manager).
    char16_t Symbol(char16_t c) const;
    bool Indexed() const;
    // The kind of a label below the labels' count, 0 for none.
    int32_t LabelKind(int32_t label) const;
    bool SpeaksInBubble(int32_t label) const;
    void FreeBuffers();
    // Line-feed markers to line feeds, from the first page; the number replaced.
    uint32_t StartText(int32_t stringIndex);
    void FormatIndexed(const char16_t* format, const int32_t* numbers, uint32_t count);
    // Reads the tag block at the page start; returns where the page's text begins and narrows width.
    const char16_t* ReadTags(const char16_t* position, int32_t& width);
    // A tag name at position: true, with position past the name. A value of 1 to 259 characters, ended by
    // "," or the closing symbol, is taken: copied to value, position past its end, closed when the block
    // ends there.
    static constexpr uint32_t kTagValueCapacity = 260; // a tag value holds at most 259 characters
    bool ReadTag(const char16_t*& position, const char16_t* name, char16_t (&value)[kTagValueCapacity], bool& taken,
                 bool& closed);
    // The strings manager's encoding to glyph codes and back, and its lookup by index.
    void EncodeSymbols(char16_t* text) const;
    void DecodeSymbols(char16_t* text) const;
    const char16_t* LookUpString(int32_t index) const;
    void ShowWholePage();

    CPopupTextHost* m_pHost;
    char16_t* m_pCurrentPage = nullptr; // where the page on screen starts, in the text buffer
    char16_t* m_pNextPage = nullptr;    // where the next page starts; null when there is none
    int32_t m_nLabel = -1;
    int32_t m_nFadingLabel = -1;
    char16_t* m_pText = nullptr;    // the whole text
    char16_t* m_pPage = nullptr;    // the page on screen, wrapped
    char16_t* m_pDisplay = nullptr; // the part of the page typed so far, drawn by the container
    uint32_t m_nPageLength = 0;
    uint32_t m_nTyped = 0;
    int32_t m_nStringIndex = -1;
    float m_fScaleX = 1.0f, m_fScaleY = 1.0f;
    C3DCallbackContainer* m_pContainer = nullptr;
    uint32_t m_nState = POPUP_PAGE_SHOWN;
    float m_fRatio = 0.0f;
    D3DVECTOR m_vOffset = {0, 0, 0};
};
