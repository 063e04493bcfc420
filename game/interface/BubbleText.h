// The speech bubble behind the popup texts that a character speaks: a nine-part frame around the text with
// an arrow hanging under its bottom edge, on the left of the middle or mirrored to the right. The popup lays
// it out whenever its text changes, then places and draws it every frame.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class C3DObject;
class CDialogFrame;

class CBubbleText : public CWorldComponent
{
  public:
    explicit CBubbleText(SSharedInfos* sharedInfos);
    // Frees the frame (Unload has released what it draws with).
    ~CBubbleText() override;

    // The sizes of section BUBBLE_TEXT, the frame from its nine pictures and the arrow; eFAILED at the first
    // failure.
    RESULT Load() override;
    // Releases the frame and deletes the arrow.
    RESULT Unload() override;
    // Lays the frame out around a text of that size (plus 1.5 borders, at least the minimum size) and hangs
    // the arrow under it, on the left of the middle when arrowOnLeft is set, else on the right.
    virtual void Layout(float textWidth, float textHeight, uint8_t arrowOnLeft);
    // Moves the bubble to a point given relative to the screen centre (3 floats).
    virtual void SetPosition(const float* position);
    // The arrow, then the frame, with alpha (0 to 255).
    virtual void RenderAlpha(uint32_t alpha);

    float m_fBorder = 32.0f; // BUUBLE_BORDER
    CDialogFrame* m_pFrame = nullptr;
    float m_fArrowWidth = 50.0f;
    float m_fArrowHeight = 50.0f;
    float m_fUnused = 0.0f; // kept at 0
    C3DObject* m_pArrow = nullptr;
    float m_fMinWidth = 50.0f;
    float m_fMinHeight = 50.0f;
};
