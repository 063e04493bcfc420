// What a popup text reaches above the engine: the game's labels element (the speaking characters), its
// background, its speech bubble and its menu dialog, and the world's text callback with the text flags the
// game gives popups. The game world implements it over its own objects and hands it to each popup it makes.
#pragma once

#include "engine/3d/CallbackContainer.h"

#include <cstdint>

class CIndexedStrings;

// Label kinds (the side a label slides in from): 1 and 3 speak through the bubble, with its arrow on the
// left or on the right; 2 speaks inside the menu dialog.
constexpr int32_t POPUP_LABEL_BUBBLE_LEFT = 1;
constexpr int32_t POPUP_LABEL_DIALOG = 2;
constexpr int32_t POPUP_LABEL_BUBBLE_RIGHT = 3;

class CPopupTextHost
{
  public:
    virtual ~CPopupTextHost() = default;

    // The labels element: how many labels it has (0 without the element), and of a label below that count
    // its kind, its width (the distance it slides) and the place (3 floats) where its text stands.
    virtual uint32_t GetLabelCount() = 0;
    virtual int32_t GetLabelKind(uint32_t label) = 0;
    virtual uint16_t GetLabelWidth(uint32_t label) = 0;
    virtual void GetLabelPosition(uint32_t label, float* position) = 0;
    // Draws a label slid in by progress (0 out of sight, 1 in place).
    virtual void RenderLabel(uint32_t label, float progress) = 0;

    // The background: whether it has a text-backdrop picture; draws its overlays with only the text-backdrop
    // flag (the picture, when there is one); draws its black layer with alpha (0 to 255).
    virtual bool HasTextBackdrop() = 0;
    virtual void RenderTextBackdrop() = 0;
    virtual void RenderBlackFade(uint32_t alpha) = 0;

    // The speech bubble: laid out around a text of that size with the arrow on the left or the right, moved
    // to a point given relative to the screen centre, drawn with alpha (0 to 255).
    virtual void LayoutBubble(float textWidth, float textHeight, bool arrowOnLeft) = 0;
    virtual void SetBubblePosition(const float* position) = 0;
    virtual void RenderBubble(uint32_t alpha) = 0;

    // The menu dialog: its click sound, and the width of the text inside it.
    virtual void PlayClickSound() = 0;
    virtual float GetDialogTextWidth() = 0;

    // The world's text callback and its context, and the text flags of popup texts.
    virtual PFN_CONTAINER_CALLBACK GetTextCallback() = 0;
    virtual uintptr_t GetTextCallbackData() = 0;
    virtual uint16_t GetPopupTextFlags() = 0;

    // The string of an indexed string table (the icon-grid screens' own texts).
    virtual const char16_t* GetTableString(CIndexedStrings* table, int32_t index) = 0;
};
