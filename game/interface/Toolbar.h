// The toolbar: the strip of objects to find along the bottom of a level and the menubar of buttons on its
// left. Until the toolbar arrives it keeps the list of objects to find without drawing or animating it (an
// entry within the reveal limit is on the strip at once, one counted down to 0 leaves at once), and takes
// no pointer input.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>
#include <vector>

// A height mode of the strip: 0 simple texts, 1 images and texts.
struct SToolbarHeightMode
{
    float m_fBarHeight;
    uint32_t m_dwBarColor;  // ARGB
    uint32_t m_dwTextColor; // ARGB
};

// One entry of the list: the objects of one key still to find.
struct SToolbarEntry
{
    uint32_t m_dwCount;
    uint8_t m_bShown; // placed on the strip
    uint32_t m_dwKey; // game-string index of the objects' name
    uint16_t m_wScene;
    uint16_t m_wGroup; // the picture's group in the scene's silhouette
    float m_fPictureWidth, m_fPictureHeight;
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

    // The list of objects to find.
    // A mode other than the current one: eOK (the caller fits the level view again); eFAILED otherwise.
    RESULT SetHeightMode(uint32_t mode);
    void ClearObjects();
    // One more object of key (a new entry at the end for a new key); size is the picture's width and height.
    void AddObject(uint32_t key, uint16_t scene, uint16_t group, const float* size, uint8_t fade);
    // One object of key fewer; true when the list is empty now.
    bool RemoveObject(uint32_t key, uint8_t fade);
    // The shown byte of the entry with key, 0 when there is none.
    uint8_t GetObjectState(uint32_t key) const;
    void MarkObjectFound(uint32_t key);
    void ResetScroll();
    // The tutorial's pieces: a user-interface string on the entry row, one menubar button at a position.
    void RenderUiString(int32_t stringIndex);
    void RenderMenubarButton(uint32_t button, const float* position);
    // Places the entries within the reveal limit on the strip.
    void Update() override;

    // The bar height of the current height mode; 0 before the first mode is set.
    float BarHeight() const
    {
        return m_dwHeightMode < 2 ? m_HeightModes[m_dwHeightMode].m_fBarHeight : 0.0f;
    }

    SToolbarHeightMode m_HeightModes[2] = {};
    uint32_t m_dwHeightMode = 2; // none yet
    float m_fMenubarWidth = 0.0f;
    uint8_t m_bDragging = 0;
    std::vector<SToolbarEntry> m_Entries;
    uint8_t m_bReplace = 1;
    uint32_t m_dwRevealLimit = 0; // entries shown at once
    uint8_t m_bCentre = 0;
    float m_fSpeedFactor = 1.0f;
    uint32_t m_dwRunningCount = 0; // entries on the strip at the last update

  private:
    void Reveal();
};
