// The toolbar: the strip of objects to find along the bottom of a level and the menubar of buttons on its
// left. Until the toolbar arrives it lists nothing, draws nothing and takes no pointer input.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

// A height mode of the strip: 0 simple texts, 1 images and texts.
struct SToolbarHeightMode
{
    float m_fBarHeight;
    uint32_t m_dwBarColor;  // ARGB
    uint32_t m_dwTextColor; // ARGB
};

class CToolbar : public CWorldComponent
{
  public:
    explicit CToolbar(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }

    // Shows the menubar buttons that fit the world's hint text and view.
    virtual void UpdateMenubarButtons();
    // The world draws, in this order: the strip, the entries, the frame, the menubar.
    virtual void RenderFrame();
    virtual void RenderObjects();
    virtual void RenderMenubarBackground();
    virtual void RenderMenubar();
    // Measures every entry again after a change of language.
    virtual void LayoutTexts();
    // The sum of the counts of all entries.
    virtual uint32_t GetObjectCount();

    // The pointer on the strip drags the entry row; eOK when the toolbar takes the press, move or release.
    virtual RESULT OnMouseDown(float x, float y);
    virtual RESULT OnMouseMove(float x, float y, const float* movement);
    virtual RESULT OnMouseUp(float x, float y);
    // A click on a menubar button (pressed and released on the same one); eOK when one acted.
    virtual RESULT OnClick();
    // eOK when the point lies on the strip or on the menubar.
    virtual RESULT HitTest(float x, float y);

    // The bar height of the current height mode; 0 before the first mode is set.
    float BarHeight() const
    {
        return m_dwHeightMode < 2 ? m_HeightModes[m_dwHeightMode].m_fBarHeight : 0.0f;
    }

    SToolbarHeightMode m_HeightModes[2] = {};
    uint32_t m_dwHeightMode = 2; // none yet
    float m_fMenubarWidth = 0.0f;
    uint8_t m_bDragging = 0;
};
