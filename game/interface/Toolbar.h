// The toolbar: the strip of objects to find along the bottom of a level and the menubar of buttons on its
// left. Until the toolbar arrives it lists nothing and draws nothing.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class CStream;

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
    // 1: images and texts, 0: simple texts.
    virtual void SetHeightMode(uint32_t mode);
    // The toolbar's part of a saved game; nothing until the toolbar arrives.
    virtual RESULT Save(CStream* stream);
    virtual RESULT Restore(CStream* stream);
};
